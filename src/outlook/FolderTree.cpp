#include "outlook/FolderTree.h"

#include "outlook/CodePage.h"

namespace outlook {

namespace {

// The folder of the chosen file: its name up to and including the last separator. On
// this platform a path may use '/' as well as the '\' and ':' of a Windows name.
std::string FolderOfFile(const std::string& fileName) {
    const std::size_t last = fileName.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : fileName.substr(0, last + 1);
}

} // namespace

ContactFolderTree::ContactFolderTree(OutlookApplication& application, CheckTree& tree, FolderPageView& view,
                                     FolderPageState& state)
    : application_(application), tree_(tree), view_(view), state_(state) {}

void ContactFolderTree::FillFoldersTree() {
    if (state_.Tag == 1) {
        jvtvFoldersTreeClick();
        return;
    }
    // Set before anything can fail: whatever happens, the build is tried once per run.
    state_.Tag = 1;
    state_.ContactsFolder = view_.NewFileMode() ? std::string() : FolderOfFile(view_.OpenDialogFileName());
    view_.SetNextEnabled(false);
    view_.SetCheckAllEnabled(false);
    view_.SetUncheckAllEnabled(false);
    try {
        application_.Connect();
        state_.OutlookSession = application_.Session();
        std::unique_ptr<OutlookFolders> stores = state_.OutlookSession->Folders();
        AddContactFolders(*stores, CheckTreeNode{}, std::u16string());
        const int added = tree_.Count();
        for (int i = 0; i < added; ++i) {
            tree_.Expand(tree_.NodeAt(i));
        }
        const bool any = tree_.Count() > 0;
        view_.SetCheckAllEnabled(any);
        view_.SetUncheckAllEnabled(any);
        if (any) {
            SetAllChecked(true);
        }
        jvtvFoldersTreeClick();
    } catch (const ERangeError&) {
        // Swallowed on purpose: the tree stays as far as the build got, and the
        // recount on later clicks lets the user go on with the folders found.
    } catch (...) {
        view_.ShowErrorBox("Cannot access the Outlook Contacts Folders.", "Error");
        view_.CloseMainWindow();
    }
}

void ContactFolderTree::AddContactFolders(OutlookFolders& folders, CheckTreeNode parent, std::u16string path) {
    CheckTreeNode node = parent;
    for (std::unique_ptr<MAPIFolder> folder = folders.GetFirst(); folder; folder = folders.GetNext()) {
        if (folder->DefaultItemType() == olContactItem) {
            auto record = std::make_unique<TFolderIds>();
            record->EntryId = folder->EntryID();
            record->StoreId = folder->StoreID();
            record->FolderPath = path + u"\\" + folder->Name();
            node = tree_.AddNode(node, ToSystemCodePage(folder->Name()), std::move(record));
        }
        std::unique_ptr<OutlookFolders> subFolders = folder->Folders();
        if (subFolders->Count() < 1) {
            // A folder without subfolders ends the current branch for the folders after it.
            path.clear();
            node = CheckTreeNode{};
        } else {
            AddContactFolders(*subFolders, node, path + u"\\" + folder->Name());
        }
    }
}

void ContactFolderTree::SetAllChecked(bool on) {
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i) {
        tree_.SetChecked(tree_.NodeAt(i), on);
    }
}

void ContactFolderTree::jvtvFoldersTreeClick() {
    int ticked = 0;
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i) {
        if (tree_.Checked(tree_.NodeAt(i))) {
            ++ticked;
        }
    }
    view_.SetNextEnabled(ticked > 0);
}

void ContactFolderTree::btnCheckAllClick() {
    SetAllChecked(true);
    jvtvFoldersTreeClick();
}

void ContactFolderTree::btnUncheckAllClick() {
    SetAllChecked(false);
    jvtvFoldersTreeClick();
}

void ContactFolderTree::ReleaseRecords() {
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i) {
        const CheckTreeNode node = tree_.NodeAt(i);
        if (tree_.Record(node)) {
            tree_.TakeRecord(node).reset();
        }
    }
}

} // namespace outlook
