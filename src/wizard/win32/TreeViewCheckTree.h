// The folders page's tree on a tree-view control with check boxes: every node's tick is
// its own (no propagation to parents or children); nodes are indexed in pre-order.
#pragma once

#include "outlook/FolderTree.h"

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace wizard::win32 {

class TreeViewCheckTree : public outlook::CheckTree {
public:
    explicit TreeViewCheckTree(HWND tree) : tree_(tree) {}

    int Count() const override;
    outlook::CheckTreeNode NodeAt(int index) const override;
    outlook::CheckTreeNode AddNode(outlook::CheckTreeNode parent, const std::string& text,
                                   std::unique_ptr<outlook::TFolderIds> record) override;
    std::string Text(outlook::CheckTreeNode node) const override;
    outlook::CheckTreeNode Parent(outlook::CheckTreeNode node) const override;
    bool Checked(outlook::CheckTreeNode node) const override;
    void SetChecked(outlook::CheckTreeNode node, bool on) override;
    void Expand(outlook::CheckTreeNode node) override;
    bool Expanded(outlook::CheckTreeNode node) const override;
    const outlook::TFolderIds* Record(outlook::CheckTreeNode node) const override;
    std::unique_ptr<outlook::TFolderIds> TakeRecord(outlook::CheckTreeNode node) override;

private:
    static HTREEITEM Item(outlook::CheckTreeNode node);
    const std::vector<HTREEITEM>& PreOrder() const;

    HWND tree_;
    // The texts as given (ANSI), so Text() returns the same bytes the control shows.
    std::map<HTREEITEM, std::string> texts_;
    std::map<HTREEITEM, std::unique_ptr<outlook::TFolderIds>> records_;
    // A leaf keeps no expanded state in the control, yet the logic reads it back.
    std::set<HTREEITEM> expanded_;
    mutable std::vector<HTREEITEM> preOrder_;
    mutable bool preOrderValid_ = false;
};

} // namespace wizard::win32
