#include "wizard/win32/TreeViewCheckTree.h"

#include "wizard/win32/Win32Text.h"

#include <stdexcept>

namespace wizard::win32 {

HTREEITEM TreeViewCheckTree::Item(CheckTreeNode node) {
    if (!node)
        throw std::invalid_argument("TreeViewCheckTree: empty node reference");
    return static_cast<HTREEITEM>(node.p);
}

const std::vector<HTREEITEM>& TreeViewCheckTree::PreOrder() const {
    if (!preOrderValid_) {
        preOrder_.clear();
        std::vector<HTREEITEM> stack;
        for (HTREEITEM top = TreeView_GetRoot(tree_); top != nullptr; top = TreeView_GetNextSibling(tree_, top)) {
            // Depth first, children before the next sibling.
            stack.push_back(top);
            while (!stack.empty()) {
                const HTREEITEM item = stack.back();
                stack.pop_back();
                preOrder_.push_back(item);
                std::vector<HTREEITEM> children;
                for (HTREEITEM c = TreeView_GetChild(tree_, item); c != nullptr; c = TreeView_GetNextSibling(tree_, c))
                    children.push_back(c);
                stack.insert(stack.end(), children.rbegin(), children.rend());
            }
        }
        preOrderValid_ = true;
    }
    return preOrder_;
}

int TreeViewCheckTree::Count() const {
    return static_cast<int>(PreOrder().size());
}

CheckTreeNode TreeViewCheckTree::NodeAt(int index) const {
    return NodeInPreOrder(PreOrder(), index);
}

CheckTreeNode TreeViewCheckTree::AddNode(CheckTreeNode parent, const std::string& text,
                                         std::unique_ptr<FolderIds> record) {
    std::wstring wide = FromAnsi(text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? Item(parent) : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = wide.data();
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (item == nullptr)
        throw std::runtime_error("Cannot add the folder " + text + " to the tree");
    texts_[item] = text;
    if (record)
        records_[item] = std::move(record);
    preOrderValid_ = false;
    return CheckTreeNode{item};
}

std::string TreeViewCheckTree::Text(CheckTreeNode node) const {
    const auto it = texts_.find(Item(node));
    return it == texts_.end() ? std::string() : it->second;
}

CheckTreeNode TreeViewCheckTree::Parent(CheckTreeNode node) const {
    return CheckTreeNode{TreeView_GetParent(tree_, Item(node))};
}

bool TreeViewCheckTree::Checked(CheckTreeNode node) const {
    return TreeView_GetCheckState(tree_, Item(node)) == 1;
}

void TreeViewCheckTree::SetChecked(CheckTreeNode node, bool on) {
    TreeView_SetCheckState(tree_, Item(node), on);
}

void TreeViewCheckTree::Expand(CheckTreeNode node) {
    TreeView_Expand(tree_, Item(node), TVE_EXPAND);
    expanded_.insert(Item(node));
}

bool TreeViewCheckTree::Expanded(CheckTreeNode node) const {
    return expanded_.count(Item(node)) != 0;
}

const FolderIds* TreeViewCheckTree::Record(CheckTreeNode node) const {
    const auto it = records_.find(Item(node));
    return it == records_.end() ? nullptr : it->second.get();
}

std::unique_ptr<FolderIds> TreeViewCheckTree::TakeRecord(CheckTreeNode node) {
    const auto it = records_.find(Item(node));
    if (it == records_.end())
        return nullptr;
    return std::move(it->second);
}

} // namespace wizard::win32
