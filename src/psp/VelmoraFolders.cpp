/*
 * Searches volumes for the known folder layouts and returns each match with its volume and
 * contacts file. Candidate roots come from the mount table first, then from two levels below each
 * media root. A root is walked one path part at a time by listing folders instead of opening a
 * fixed path, which is what makes letter case irrelevant. Identities drop repeats twice, among
 * roots and among found folders, and the first route to a folder is the one reported. Sorting
 * comes last.
 */
#include "psp/VelmoraFolders.h"

#include <algorithm>
#include <set>

namespace psp {

namespace {

constexpr const char* kContactsFileName = "CONTACTS.XML";

// FAT folds case for the letters A to Z only as far as these ASCII names are concerned.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes outside a to z compare exactly, whatever the locale: "psp" equals "PSP", while an
        // accented letter must match byte for byte.
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::string Join(const std::string& folder, const std::string& name) {
    // A root of "/" already ends in the separator; adding another would give "//PSP".
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

std::string WithoutTrailingSlash(std::string path) {
    // The length test keeps "/" itself, which would otherwise become an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "PSP/GAME303/Velmora/Data" gives four parts. Empty parts are kept, so a doubled or trailing '/'
// yields a part that matches no folder name.
std::vector<std::string> SplitPath(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Every folder below `root` whose path matches `parts` in any case. A case-sensitive volume
// may hold both "PSP" and "psp"; each is followed.
std::vector<std::string> MatchFolders(const std::string& root, const std::vector<std::string>& parts,
                                      const FileSystem& files) {
    std::vector<std::string> current{root};
    for (const std::string& part : parts) {
        std::vector<std::string> next;
        for (const std::string& folder : current)
            for (const FolderEntry& entry : files.List(folder))
                if (entry.IsFolder && EqualsIgnoringCase(entry.Name, part))
                    next.push_back(Join(folder, entry.Name));
        // After each round current holds the full paths that match the parts so far, one level
        // deeper than before. The root itself is not checked: a missing one lists as empty and
        // ends the search here.
        current = std::move(next);
        if (current.empty())
            break;
    }
    return current;
}

std::optional<std::string> FindContactsFile(const std::string& dataFolder, const FileSystem& files) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : files.List(dataFolder))
        if (!entry.IsFolder && EqualsIgnoringCase(entry.Name, kContactsFileName))
            names.push_back(entry.Name);
    if (names.empty())
        return std::nullopt;
    // On a case-sensitive copy several spellings can exist; the exact one wins, else the first
    // in byte order, so that the choice does not depend on the listing's order.
    std::sort(names.begin(), names.end());
    auto exact = std::find(names.begin(), names.end(), kContactsFileName);
    return Join(dataFolder, exact != names.end() ? *exact : names.front());
}

void AddSubfolders(const std::string& folder, const FileSystem& files, std::vector<std::string>& out) {
    for (const FolderEntry& entry : files.List(folder))
        if (entry.IsFolder)
            out.push_back(Join(folder, entry.Name));
}

} // namespace

const std::vector<std::string>& VelmoraDataPaths() {
    static const std::vector<std::string> paths{"PSP/GAME/__SCE__Velmora/Data", "PSP/GAME150/__SCE__Velmora/Data",
                                                "PSP/GAME303/Velmora/Data"};
    return paths;
}

std::vector<std::string> DefaultRemovableMediaRoots() {
#ifdef _WIN32
    // Removable drives come from the drive letters alone.
    return {};
#else
    return {"/media", "/run/media"};
#endif
}

std::vector<VelmoraDataFolder> FindVelmoraDataFoldersIn(const std::string& volumeRoot, const FileSystem& files) {
    std::vector<VelmoraDataFolder> found;
    const std::string root = WithoutTrailingSlash(volumeRoot);
    for (const std::string& layout : VelmoraDataPaths())
        for (const std::string& path : MatchFolders(root, SplitPath(layout), files))
            found.push_back(VelmoraDataFolder{path, root, layout, FindContactsFile(path, files)});
    return found;
}

std::vector<VelmoraDataFolder> FindVelmoraDataFolders(const MountTable& mounts, const FileSystem& files,
                                                      const std::vector<std::string>& removableMediaRoots) {
    std::vector<std::string> roots;
    for (const MountEntry& entry : mounts.Entries())
        if (!IsSkippedFileSystemType(entry.Type) && !entry.MountPoint.empty())
            roots.push_back(entry.MountPoint);
    for (const std::string& mediaRoot : removableMediaRoots) {
        // The first level needs a list of its own, because appending to roots while iterating over
        // it would invalidate the iteration.
        std::vector<std::string> firstLevel;
        AddSubfolders(mediaRoot, files, firstLevel);
        for (const std::string& folder : firstLevel) {
            roots.push_back(folder);
            AddSubfolders(folder, files, roots);
        }
    }

    std::vector<VelmoraDataFolder> result;
    std::set<std::string> seenRoots;
    std::set<std::string> seenFolders;
    for (const std::string& root : roots) {
        // The path serves as key when there is no identity, so such a root is still searched.
        // insert() reports false in second for a key already present; as the table's mounts come
        // first, their spelling is the one that ends up in VolumeRoot.
        if (!seenRoots.insert(files.Identity(root).value_or(WithoutTrailingSlash(root))).second)
            continue;
        // Two different roots may still lead to one folder, say through a symbolic link inside one
        // of them. The key is taken from Path before the entry is moved.
        for (VelmoraDataFolder& found : FindVelmoraDataFoldersIn(root, files))
            if (seenFolders.insert(files.Identity(found.Path).value_or(found.Path)).second)
                result.push_back(std::move(found));
    }
    std::sort(result.begin(), result.end(),
              [](const VelmoraDataFolder& a, const VelmoraDataFolder& b) { return a.Path < b.Path; });
    return result;
}

std::vector<VelmoraDataFolder> FindVelmoraDataFolders() {
    return FindVelmoraDataFolders(SystemMountTable{}, PosixFileSystem{}, DefaultRemovableMediaRoots());
}

} // namespace psp
