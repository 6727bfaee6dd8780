// The contact folders of an Outlook session, listed as the folders page shows them: a
// tree in pre-order, each entry with its display text, its parent and the ids that find
// the folder again.
#pragma once

#include "outlook/ObjectModel.h"

#include <string>
#include <vector>

namespace outlook {

// What finds a folder again through the session, and names it in the import log.
struct FolderIds {
    std::u16string EntryId;
    std::u16string StoreId;
    std::u16string FolderPath; // "\Store\Folder\Sub", its parts joined by '\'
    bool operator==(const FolderIds&) const = default;
};

struct ContactFolder {
    std::string Text; // the folder's name in the system code page
    int Parent = -1;  // index of the parent entry in the list, -1 for a top-level entry
    FolderIds Ids;
};

struct ContactFolderList {
    std::vector<ContactFolder> Folders; // pre-order: a parent comes before its children
    // False when an RangeError cut the walk short: Folders then holds what was found
    // before it, in the same order, and the error itself goes no further.
    bool Complete = true;
};

// Walks every store of the session. The shape follows the folders page that users know:
// a folder without subfolders ends the current branch for the folders after it (they
// start again at the top level, with the path cleared), and consecutive contact folders
// of one level nest under the one added before. Errors other than RangeError reach the
// caller.
ContactFolderList ListContactFolders(NameSpace& session);

} // namespace outlook
