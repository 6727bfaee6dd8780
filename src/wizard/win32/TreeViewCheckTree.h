// The folders page's tree on a tree-view control with check boxes: every node's tick is
// its own (no propagation to parents or children); nodes are indexed in pre-order.
#pragma once

#include "wizard/logic/CheckTree.h"

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace wizard::win32 {

class TreeViewCheckTree : public CheckTree {
public:
    explicit TreeViewCheckTree(HWND tree) : tree_(tree) {}

    int Count() const override;
    CheckTreeNode NodeAt(int index) const override;
    CheckTreeNode AddNode(CheckTreeNode parent, const std::string& text, std::unique_ptr<FolderIds> record) override;
    std::string Text(CheckTreeNode node) const override;
    CheckTreeNode Parent(CheckTreeNode node) const override;
    bool Checked(CheckTreeNode node) const override;
    void SetChecked(CheckTreeNode node, bool on) override;
    void Expand(CheckTreeNode node) override;
    bool Expanded(CheckTreeNode node) const override;
    const FolderIds* Record(CheckTreeNode node) const override;
    std::unique_ptr<FolderIds> TakeRecord(CheckTreeNode node) override;

private:
    static HTREEITEM Item(CheckTreeNode node);
    const std::vector<HTREEITEM>& PreOrder() const;

    HWND tree_;
    // The texts as given (ANSI), so Text() returns the same bytes the control shows.
    std::map<HTREEITEM, std::string> texts_;
    std::map<HTREEITEM, std::unique_ptr<FolderIds>> records_;
    // A leaf keeps no expanded state in the control, yet the logic reads it back.
    std::set<HTREEITEM> expanded_;
    mutable std::vector<HTREEITEM> preOrder_;
    mutable bool preOrderValid_ = false;
};

} // namespace wizard::win32
