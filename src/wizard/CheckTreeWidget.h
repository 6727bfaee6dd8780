// The folders page's tree: a tree widget with an independent check box on every node
// (no tristate, no propagation to parents or children) behind the CheckTree interface.
#pragma once

#include "outlook/FolderTree.h"

#include <QTreeWidget>

#include <memory>
#include <unordered_map>
#include <vector>

namespace wizard {

class TCheckTree : public QTreeWidget, public outlook::CheckTree {
    Q_OBJECT
public:
    explicit TCheckTree(QWidget* parent = nullptr);
    ~TCheckTree() override;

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

    static QTreeWidgetItem* Item(outlook::CheckTreeNode node) { return static_cast<QTreeWidgetItem*>(node.p); }

signals:
    // After every mouse click in the tree, with the clicked box already toggled, and after
    // a tick changed from the keyboard.
    void treeClicked();
    void treeDoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const std::vector<QTreeWidgetItem*>& PreOrder() const;

    std::unordered_map<QTreeWidgetItem*, std::unique_ptr<outlook::TFolderIds>> records_;
    mutable std::vector<QTreeWidgetItem*> preOrder_;
    mutable bool preOrderValid_ = false;
};

} // namespace wizard
