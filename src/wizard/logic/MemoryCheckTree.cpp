/*
 * Keeps checkable nodes in a tree where parents own their children, and answers index questions
 * from a cached flat list. References handed out carry the node's own address, so calls reach a
 * node by a cast, not a search. AddNode marks the list stale, and the next Count, NodeAt or
 * IndexOf rebuilds it. No method removes a node, so a reference holds as long as the tree.
 */
#include "wizard/logic/MemoryCheckTree.h"

#include <stdexcept>

namespace wizard {

struct MemoryCheckTree::Node {
    std::string text;
    std::unique_ptr<FolderIds> record;
    bool checked = false;
    bool expanded = false;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

MemoryCheckTree::MemoryCheckTree() = default;
// Defined here because deleting the owned nodes needs the complete Node type.
MemoryCheckTree::~MemoryCheckTree() = default;

namespace {

// Parents go before their children, siblings in order of addition: A with child A1, then B, gives
// A, A1, B.
template <typename NodePtrs, typename Out> void AppendPreOrder(const NodePtrs& nodes, Out& out) {
    for (const auto& node : nodes) {
        out.push_back(node.get());
        AppendPreOrder(node->children, out);
    }
}

} // namespace

const std::vector<MemoryCheckTree::Node*>& MemoryCheckTree::Order() const {
    if (!orderValid_) {
        order_.clear();
        AppendPreOrder(topLevel_, order_);
        orderValid_ = true;
    }
    return order_;
}

// Only an empty reference throws; any other must come from this tree, since the cast cannot check
// it.
MemoryCheckTree::Node& MemoryCheckTree::Get(CheckTreeNode node) const {
    if (!node) {
        throw std::invalid_argument("MemoryCheckTree: empty node reference");
    }
    return *static_cast<Node*>(node.p);
}

int MemoryCheckTree::Count() const {
    return static_cast<int>(Order().size());
}

CheckTreeNode MemoryCheckTree::NodeAt(int index) const {
    return NodeInPreOrder(Order(), index);
}

CheckTreeNode MemoryCheckTree::AddNode(CheckTreeNode parent, const std::string& text,
                                       std::unique_ptr<FolderIds> record) {
    auto node = std::make_unique<Node>();
    node->text = text;
    node->record = std::move(record);
    // Taken before the move empties node; the address stays valid when the owning vector grows.
    Node* added = node.get();
    if (parent) {
        Node& p = Get(parent);
        node->parent = &p;
        p.children.push_back(std::move(node));
    } else {
        topLevel_.push_back(std::move(node));
    }
    orderValid_ = false;
    return CheckTreeNode{added};
}

std::string MemoryCheckTree::Text(CheckTreeNode node) const {
    return Get(node).text;
}

CheckTreeNode MemoryCheckTree::Parent(CheckTreeNode node) const {
    return CheckTreeNode{Get(node).parent};
}

bool MemoryCheckTree::Checked(CheckTreeNode node) const {
    return Get(node).checked;
}

void MemoryCheckTree::SetChecked(CheckTreeNode node, bool on) {
    Get(node).checked = on;
}

void MemoryCheckTree::Expand(CheckTreeNode node) {
    Get(node).expanded = true;
}

bool MemoryCheckTree::Expanded(CheckTreeNode node) const {
    return Get(node).expanded;
}

const FolderIds* MemoryCheckTree::Record(CheckTreeNode node) const {
    return Get(node).record.get();
}

std::unique_ptr<FolderIds> MemoryCheckTree::TakeRecord(CheckTreeNode node) {
    // The node stays in the tree with a null record, so a second take gives null.
    return std::move(Get(node).record);
}

void MemoryCheckTree::ClickBox(CheckTreeNode node) {
    Node& n = Get(node);
    n.checked = !n.checked;
}

int MemoryCheckTree::IndexOf(CheckTreeNode node) const {
    const auto& order = Order();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Compares addresses without Get, so an empty reference gives -1 instead of throwing.
        if (order[i] == node.p) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace wizard
