/*
 * Fills a check-box tree with the Outlook contact folders and keeps the Next button enabled only
 * while some folder is ticked. Entering the page runs Begin, Open and Fill in that order the first
 * time; later entries keep the tree and only recount its ticks. The folder records held by the
 * nodes are what TickedFolders reads, so it has to run before ReleaseRecords.
 */
#include "wizard/logic/FoldersPage.h"

#include "outlook/ContactFolders.h"

namespace wizard {

FoldersPage::FoldersPage(outlook::OutlookApplication& application, CheckTree& tree, FolderPageButtons& buttons)
    : application_(application), tree_(tree), buttons_(buttons) {}

bool FoldersPage::Enter() {
    if (built_) {
        jvtvFoldersTreeClick();
        return true;
    }
    Begin();
    outlook::ContactFolderList found;
    std::exception_ptr error;
    try {
        found = Open();
    } catch (...) {
        error = std::current_exception();
    }
    return Fill(found, error);
}

void FoldersPage::Begin() {
    // Set before anything can fail: whatever happens, the build is tried once per run.
    built_ = true;
    // All three buttons stay off unless Fill gets far enough to turn them on, so an early exit
    // leaves them disabled.
    buttons_.SetNextEnabled(false);
    buttons_.SetCheckAllEnabled(false);
    buttons_.SetUncheckAllEnabled(false);
}

outlook::ContactFolderList FoldersPage::Open() {
    try {
        application_.Connect();
        session_ = application_.Session();
        return outlook::ListContactFolders(*session_);
    } catch (const outlook::RangeError&) {
        // Out of the walk's own reach (the connection): taken as within it.
        return {{}, false};
    }
}

// False means the build failed. A RangeError still counts as success and keeps the nodes added so
// far.
bool FoldersPage::Fill(const outlook::ContactFolderList& found, std::exception_ptr error) {
    if (error)
        return false;
    try {
        std::vector<CheckTreeNode> nodes;
        nodes.reserve(found.Folders.size());
        // Parent is an index into this same list, and nodes grows in step with it, so a parent
        // must precede its children: -1 makes a top-level node, 0 hangs the folder under the first
        // one added.
        for (const outlook::ContactFolder& folder : found.Folders) {
            const CheckTreeNode parent =
                folder.Parent < 0 ? CheckTreeNode{} : nodes[static_cast<std::size_t>(folder.Parent)];
            nodes.push_back(tree_.AddNode(parent, folder.Text, std::make_unique<FolderIds>(folder.Ids)));
        }
        // A list index out of range cut the walk short: the tree stays as far as it got,
        // unticked, and the recount on later clicks lets the user go on with the folders found.
        if (!found.Complete)
            return true;
        const int added = tree_.Count();
        for (int i = 0; i < added; ++i)
            tree_.Expand(tree_.NodeAt(i));
        const bool any = tree_.Count() > 0;
        buttons_.SetCheckAllEnabled(any);
        buttons_.SetUncheckAllEnabled(any);
        if (any)
            SetAllChecked(true);
        jvtvFoldersTreeClick();
    } catch (const outlook::RangeError&) {
    } catch (...) {
        return false;
    }
    return true;
}

void FoldersPage::SetAllChecked(bool on) {
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i)
        tree_.SetChecked(tree_.NodeAt(i), on);
}

// Recounts from the tree itself: one tick among three folders enables Next, while none, or an
// empty tree, disables it.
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
        // A node whose record was released is skipped even if still ticked.
        const FolderIds* ids = tree_.Record(node);
        if (ids != nullptr && tree_.Checked(node))
            folders.push_back(*ids);
    }
    return folders;
}

// The nodes stay in the tree without their records, so a second call finds nothing to free.
void FoldersPage::ReleaseRecords() {
    const int count = tree_.Count();
    for (int i = 0; i < count; ++i) {
        const CheckTreeNode node = tree_.NodeAt(i);
        if (tree_.Record(node))
            tree_.TakeRecord(node).reset();
    }
}

} // namespace wizard
