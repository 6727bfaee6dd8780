// The check-box tree of Outlook contact folders (folders page): its build from the
// folder walk, the tick helpers, the recount that drives Next, and the record release.
#pragma once

#include "outlook/ObjectModel.h"

#include <memory>
#include <string>

namespace outlook {

// What a tree node keeps to find its folder again and to name it in the import log.
struct TFolderIds {
    std::u16string EntryId;
    std::u16string StoreId;
    std::u16string FolderPath;
};

// Opaque reference to a node of a CheckTree; valid until the tree is destroyed.
struct CheckTreeNode {
    void* p = nullptr;
    explicit operator bool() const { return p != nullptr; }
    bool operator==(const CheckTreeNode&) const = default;
};

// A tree whose nodes carry a text, a TFolderIds record and an independent tick
// (ticking a node never changes its parent or children). Index order is pre-order.
class CheckTree {
public:
    virtual ~CheckTree() = default;
    virtual int Count() const = 0;
    virtual CheckTreeNode NodeAt(int index) const = 0;
    // Adds the node as the last child of parent, or as the last top-level node when
    // parent is empty.
    virtual CheckTreeNode AddNode(CheckTreeNode parent, const std::string& text,
                                  std::unique_ptr<TFolderIds> record) = 0;
    virtual std::string Text(CheckTreeNode node) const = 0;
    virtual CheckTreeNode Parent(CheckTreeNode node) const = 0;
    virtual bool Checked(CheckTreeNode node) const = 0;
    virtual void SetChecked(CheckTreeNode node, bool on) = 0;
    // Expands the node alone, not its descendants.
    virtual void Expand(CheckTreeNode node) = 0;
    virtual bool Expanded(CheckTreeNode node) const = 0;
    virtual const TFolderIds* Record(CheckTreeNode node) const = 0; // nullptr once released
    virtual std::unique_ptr<TFolderIds> TakeRecord(CheckTreeNode node) = 0;
};

// The controls of the main window that the folder-tree logic reads or changes.
class FolderPageView {
public:
    virtual ~FolderPageView() = default;
    virtual bool NewFileMode() const = 0;               // rdNew selected
    virtual std::string OpenDialogFileName() const = 0; // file last chosen through OpenDialog1 ("" if never)
    virtual void SetNextEnabled(bool on) = 0;           // btnNext
    virtual void SetCheckAllEnabled(bool on) = 0;       // btnCheckAll
    virtual void SetUncheckAllEnabled(bool on) = 0;     // btnUncheckAll
    // A modal box with the error icon and one OK button.
    virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
    virtual void CloseMainWindow() = 0;
};

// The main window's state that the folder page shares with the rest of the wizard.
struct FolderPageState {
    int Tag = 0;                               // build flag: 1 once the first build has begun
    std::shared_ptr<NameSpace> OutlookSession; // set by the build
    std::string ContactsFolder;                // 8-bit text
};

// The folders page's logic; the wizard plugs in its tree widget and controls.
class ContactFolderTree {
public:
    ContactFolderTree(OutlookApplication& application, CheckTree& tree, FolderPageView& view, FolderPageState& state);

    void FillFoldersTree();
    void AddContactFolders(OutlookFolders& folders, CheckTreeNode parent, std::u16string path);
    void SetAllChecked(bool on);
    void jvtvFoldersTreeClick(); // the recount
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void ReleaseRecords(); // first step of FormClose

private:
    OutlookApplication& application_;
    CheckTree& tree_;
    FolderPageView& view_;
    FolderPageState& state_;
};

// A CheckTree in memory, for tests and the command-line importer.
class MemoryCheckTree;

} // namespace outlook
