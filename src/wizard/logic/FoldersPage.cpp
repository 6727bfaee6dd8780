#include "wizard/logic/FoldersPage.h"

#include "outlook/CodePage.h"

namespace wizard {

FoldersPage::FoldersPage(outlook::OutlookApplication& application, CheckTree& tree, FolderPageButtons& buttons)
    : application_(application), tree_(tree), buttons_(buttons) {}

bool FoldersPage::Enter() {
    if (built_) {
        jvtvFoldersTreeClick();
        return true;
    }
    // Set before anything can fail: whatever happens, the build is tried once per run.
    built_ = true;
    buttons_.SetNextEnabled(false);
    buttons_.SetCheckAllEnabled(false);
    buttons_.SetUncheckAllEnabled(false);
    try {
        application_.Connect();
        session_ = application_.Session();
        std::unique_ptr<outlook::OutlookFolders> stores = session_->Folders();
        AddContactFolders(*stores, CheckTreeNode{}, std::u16string());
        const int added = tree_.Count();
        for (int i = 0; i < added; ++i)
            tree_.Expand(tree_.NodeAt(i));
        const bool any = tree_.Count() > 0;
        buttons_.SetCheckAllEnabled(any);
        buttons_.SetUncheckAllEnabled(any);
        if (any)
            SetAllChecked(true);
        jvtvFoldersTreeClick();
    } catch (const outlook::ERangeError&) {
        // Swallowed on purpose: the tree stays as far as the build got, and the
        // recount on later clicks lets the user go on with the folders found.
    } catch (...) {
        return false;
    }
    return true;
}

void FoldersPage::AddContactFolders(outlook::OutlookFolders& folders, CheckTreeNode parent, std::u16string path) {
    CheckTreeNode node = parent;
    for (std::unique_ptr<outlook::MAPIFolder> folder = folders.GetFirst(); folder; folder = folders.GetNext()) {
        if (folder->DefaultItemType() == outlook::olContactItem) {
            auto record = std::make_unique<FolderIds>();
            record->EntryId = folder->EntryID();
            record->StoreId = folder->StoreID();
            record->FolderPath = path + u"\\" + folder->Name();
            // Consecutive contact folders nest: each becomes the parent of the next.
            node = tree_.AddNode(node, outlook::ToSystemCodePage(folder->Name()), std::move(record));
        }
        std::unique_ptr<outlook::OutlookFolders> subFolders = folder->Folders();
        if (subFolders->Count() < 1) {
            // A folder without subfolders ends the current branch for the folders after it.
            path.clear();
            node = CheckTreeNode{};
        } else {
            AddContactFolders(*subFolders, node, path + u"\\" + folder->Name());
        }
    }
}

void FoldersPage::SetAllChecked(bool on) {
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i)
        tree_.SetChecked(tree_.NodeAt(i), on);
}

void FoldersPage::jvtvFoldersTreeClick() {
    int ticked = 0;
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i)
        if (tree_.Checked(tree_.NodeAt(i)))
            ++ticked;
    buttons_.SetNextEnabled(ticked > 0);
}

void FoldersPage::btnCheckAllClick() {
    SetAllChecked(true);
    jvtvFoldersTreeClick();
}

void FoldersPage::btnUncheckAllClick() {
    SetAllChecked(false);
    jvtvFoldersTreeClick();
}

std::vector<FolderIds> FoldersPage::TickedFolders() const {
    std::vector<FolderIds> folders;
    for (int i = 0; i < tree_.Count(); ++i) {
        const CheckTreeNode node = tree_.NodeAt(i);
        const FolderIds* ids = tree_.Record(node);
        if (ids != nullptr && tree_.Checked(node))
            folders.push_back(*ids);
    }
    return folders;
}

void FoldersPage::ReleaseRecords() {
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i) {
        const CheckTreeNode node = tree_.NodeAt(i);
        if (tree_.Record(node))
            tree_.TakeRecord(node).reset();
    }
}

} // namespace wizard
