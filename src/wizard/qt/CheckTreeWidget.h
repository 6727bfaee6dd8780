// The folders page's tree: a tree widget with an independent check box on every node
// (no tristate, no propagation to parents or children) behind the CheckTree interface.
#pragma once

#include "wizard/logic/CheckTree.h"

#include <QTreeWidget>

#include <memory>
#include <unordered_map>
#include <vector>

namespace wizard {

class CheckTreeWidget : public QTreeWidget, public CheckTree {
    Q_OBJECT
public:
    explicit CheckTreeWidget(QWidget* parent = nullptr);
    ~CheckTreeWidget() override;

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

    static QTreeWidgetItem* Item(CheckTreeNode node) { return static_cast<QTreeWidgetItem*>(node.p); }

signals:
    // After every mouse click in the tree, with the clicked box already toggled, and after
    // a tick changed from the keyboard.
    void treeClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const std::vector<QTreeWidgetItem*>& PreOrder() const;

    std::unordered_map<QTreeWidgetItem*, std::unique_ptr<FolderIds>> records_;
    mutable std::vector<QTreeWidgetItem*> preOrder_;
    mutable bool preOrderValid_ = false;
};

} // namespace wizard
