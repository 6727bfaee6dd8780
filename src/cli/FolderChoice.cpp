/*
 * Gives each store a label, prints the contact folders with those labels, and turns what the user
 * typed back into folder ids. LabelStores comes first, since both the listing and the selection
 * look labels up by StoreID. An index is a position in the folder list, so it holds only while the
 * same folders are listed in the same order.
 */
#include "cli/FolderChoice.h"

#include "cli/Console.h"

#include "outlook/CodePage.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

using namespace outlook;

std::string PathOf(const FolderIds& ids) {
    return Utf16ToUtf8(ids.FolderPath);
}

// A store without a label yields an empty string, so its folders are still listed.
std::string LabelOf(const StoreLabels& labels, const FolderIds& ids) {
    auto found = labels.find(ids.StoreId);
    return found == labels.end() ? std::string() : found->second;
}

// At most nine digits, so std::stoul cannot overflow; a longer run of digits is tried as a path.
// The cast is needed because isdigit is undefined for negative char values, which UTF-8 bytes can
// be.
bool IsIndex(const std::string& choice) {
    return !choice.empty() && choice.size() < 10 && std::all_of(choice.begin(), choice.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// The index of every folder that the choice names; a path is tried whole before it is
// split at a ":\" into file and path, because a folder's own name may hold ":\" too.
std::vector<std::size_t> Matches(const std::vector<ContactFolder>& folders, const std::string& choice,
                                 const StoreLabels& labels) {
    std::vector<std::size_t> found;
    if (IsIndex(choice)) {
        const std::size_t index = std::stoul(choice);
        // An index past the end matches nothing and is not retried as a path.
        if (index < folders.size())
            found.push_back(index);
        return found;
    }
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (PathOf(folders[i].Ids) == choice)
            found.push_back(i);
    // Tries each ":\" from the left until a split matches. For "E:\a.pst:\Contacts" the first
    // split gives file "E" and usually finds nothing; the second gives "E:\a.pst" and "\Contacts",
    // the path keeping its backslash.
    for (std::size_t colon = choice.find(":\\"); found.empty() && colon != std::string::npos;
         colon = choice.find(":\\", colon + 1)) {
        const std::string file = choice.substr(0, colon);
        const std::string path = choice.substr(colon + 1);
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (PathOf(folders[i].Ids) == path && SameFile(LabelOf(labels, folders[i].Ids), file))
                found.push_back(i);
    }
    return found;
}

} // namespace

StoreLabels LabelStores(NameSpace& session, const std::map<std::u16string, std::string>& files) {
    StoreLabels labels;
    std::unique_ptr<OutlookFolders> roots = session.Folders();
    for (std::unique_ptr<MAPIFolder> root = roots->GetFirst(); root; root = roots->GetNext()) {
        const std::u16string store = root->StoreID();
        auto file = files.find(store);
        labels[store] = file != files.end() ? file->second : Utf16ToUtf8(root->Name());
    }
    return labels;
}

std::vector<std::string> FolderListing(const std::vector<ContactFolder>& folders, const StoreLabels& labels) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Counts the steps up to a folder with a negative Parent: a top folder has depth 0, its
        // child 1.
        int depth = 0;
        for (int p = folders[i].Parent; p >= 0; p = folders[static_cast<std::size_t>(p)].Parent)
            ++depth;
        lines.push_back(std::to_string(i) + "\t" + std::to_string(depth) + "\t" + PathOf(folders[i].Ids) + "\t" +
                        LabelOf(labels, folders[i].Ids));
    }
    return lines;
}

std::optional<std::string> SelectFolders(const std::vector<ContactFolder>& folders,
                                         const std::vector<std::string>& choices, const StoreLabels& labels,
                                         std::vector<FolderIds>& chosen) {
    // Ticking positions instead of collecting ids drops repeats and keeps list order: "-f 2 -f 0
    // -f 2" yields folders 0 and 2.
    std::vector<bool> ticked(folders.size(), false);
    for (const std::string& choice : choices) {
        const std::vector<std::size_t> found = Matches(folders, choice, labels);
        if (found.empty())
            return choice;
        for (std::size_t i : found)
            ticked[i] = true;
    }
    // Reached only when every choice matched; it discards the full set RunImport put in
    // beforehand.
    chosen.clear();
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (ticked[i])
            chosen.push_back(folders[i].Ids);
    return std::nullopt;
}

} // namespace cli
