// The check-box tree of the folders page as the page logic sees it: each window brings
// its own widget behind this interface, the tests an in-memory tree.
#pragma once

#include "outlook/ContactFolders.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace wizard {

// What a tree node keeps to find its folder again and to name it in the import log.
using outlook::FolderIds;

// Opaque reference to a node of a CheckTree; valid until the tree is destroyed.
struct CheckTreeNode {
    void* p = nullptr;
    explicit operator bool() const { return p != nullptr; }
    bool operator==(const CheckTreeNode&) const = default;
};

// A tree whose nodes carry a text, a FolderIds record and an independent tick
// (ticking a node never changes its parent or children). Index order is pre-order.
class CheckTree {
public:
    virtual ~CheckTree() = default;
    virtual int Count() const = 0;
    // An index outside the tree raises outlook::RangeError (NodeInPreOrder).
    virtual CheckTreeNode NodeAt(int index) const = 0;
    // Adds the node as the last child of parent, or as the last top-level node when
    // parent is empty.
    virtual CheckTreeNode AddNode(CheckTreeNode parent, const std::string& text, std::unique_ptr<FolderIds> record) = 0;
    virtual std::string Text(CheckTreeNode node) const = 0;
    virtual CheckTreeNode Parent(CheckTreeNode node) const = 0;
    virtual bool Checked(CheckTreeNode node) const = 0;
    virtual void SetChecked(CheckTreeNode node, bool on) = 0;
    // Expands the node alone, not its descendants.
    virtual void Expand(CheckTreeNode node) = 0;
    virtual bool Expanded(CheckTreeNode node) const = 0;
    virtual const FolderIds* Record(CheckTreeNode node) const = 0; // nullptr once released
    virtual std::unique_ptr<FolderIds> TakeRecord(CheckTreeNode node) = 0;
};

// The node at index of a tree's nodes in pre-order. An index outside them raises the
// error of a list index out of bounds, which the folder walk swallows, so every tree
// fails alike.
template <typename Item> CheckTreeNode NodeInPreOrder(const std::vector<Item>& order, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= order.size())
        throw outlook::RangeError("List index out of bounds (" + std::to_string(index) + ")");
    return CheckTreeNode{order[static_cast<std::size_t>(index)]};
}

} // namespace wizard
