// Where Velmora's contacts file is: a file named CONTACTS.XML in any ASCII letter case,
// since a PSP reads it whatever its case.
#pragma once

#include <filesystem>

namespace contacts {

// The name, with only the ASCII letters upper-cased, is CONTACTS.XML. Compared on the
// native form of the name, which every file name has (a name outside the ANSI code page
// has no narrow form on Windows).
bool IsContactsFileName(const std::filesystem::path& name);

// An existing file (not a folder) with that name: what the existing-file mode accepts.
bool IsContactsFileTarget(const std::filesystem::path& path);

// The file in folder that a save replaces: the one already there under any letter case
// (that exact spelling first when several are there; a second one would only hide the
// first), else the path of a new CONTACTS.XML there.
std::filesystem::path ContactsFileIn(const std::filesystem::path& folder);

} // namespace contacts
