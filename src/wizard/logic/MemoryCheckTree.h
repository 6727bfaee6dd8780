// A check-box tree held in memory: the folder tree of the tests, with the same index
// order and tick rules as the windows' widgets.
#pragma once

#include "wizard/logic/CheckTree.h"

#include <memory>
#include <string>
#include <vector>

namespace wizard {

class MemoryCheckTree : public CheckTree {
public:
    MemoryCheckTree();
    ~MemoryCheckTree() override;
    MemoryCheckTree(const MemoryCheckTree&) = delete;
    MemoryCheckTree& operator=(const MemoryCheckTree&) = delete;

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

    // What a mouse click on the node's box does in the widget: toggles that node alone.
    void ClickBox(CheckTreeNode node);
    // The index of node in pre-order, -1 for a node of another tree.
    int IndexOf(CheckTreeNode node) const;

private:
    struct Node;
    Node& Get(CheckTreeNode node) const;
    const std::vector<Node*>& Order() const;

    std::vector<std::unique_ptr<Node>> topLevel_;
    mutable std::vector<Node*> order_; // pre-order, rebuilt after an addition
    mutable bool orderValid_ = true;
};

} // namespace wizard
