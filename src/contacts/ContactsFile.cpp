/*
 * Compares names character by character in their native form and finds the file a save should
 * replace. ContactsFileIn tries the exact spelling first and reads the folder only when that is
 * missing; with no match there, or a folder that cannot be read, it falls back to the exact
 * spelling.
 */
#include "contacts/ContactsFile.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace contacts {

namespace fs = std::filesystem;

namespace {

constexpr char kName[] = "CONTACTS.XML";

bool IsFile(const fs::path& path) {
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception.
    return fs::is_regular_file(path, ec);
}

} // namespace

bool IsContactsFileName(const fs::path& name) {
    const fs::path::string_type& native = name.native();
    using Char = fs::path::value_type;
    // sizeof counts the closing NUL, so the length wanted is 13 - 1 = 12; checking it first also
    // keeps kName[i] in range.
    if (native.size() != sizeof kName - 1)
        return false;
    for (std::size_t i = 0; i < native.size(); ++i) {
        Char c = native[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<Char>(c - 'a' + 'A');
        if (c != static_cast<Char>(kName[i]))
            return false;
    }
    return true;
}

bool IsContactsFileTarget(const fs::path& path) {
    return !path.empty() && IsContactsFileName(path.filename()) && IsFile(path);
}

fs::path ContactsFileIn(const fs::path& folder) {
    using Text = fs::path::string_type;
    Text prefix = folder.native();
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += '/';
    const Text name(kName, kName + sizeof kName - 1);
    if (IsFile(fs::path(prefix + name)))
        return prefix + name;
    std::vector<Text> present;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsContactsFileName(it->path().filename()) && IsFile(it->path()))
            present.push_back(it->path().filename().native());
    }
    if (present.empty())
        return prefix + name;
    // Directory order is unspecified, so the smallest name is taken: of contacts.xml and
    // Contacts.xml the latter, as C sorts before c.
    return prefix + *std::min_element(present.begin(), present.end());
}

} // namespace contacts
