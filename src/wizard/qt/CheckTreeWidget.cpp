#include "wizard/qt/CheckTreeWidget.h"

#include "wizard/qt/TextCodec.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

namespace wizard {

namespace {
// The node text as the 8-bit bytes it was given, so Text() returns them unchanged.
constexpr int kTextBytesRole = Qt::UserRole + 1;
} // namespace

CheckTreeWidget::CheckTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

CheckTreeWidget::~CheckTreeWidget() = default;

const std::vector<QTreeWidgetItem*>& CheckTreeWidget::PreOrder() const {
    if (!preOrderValid_) {
        preOrder_.clear();
        for (QTreeWidgetItemIterator it(const_cast<CheckTreeWidget*>(this)); *it != nullptr; ++it)
            preOrder_.push_back(*it);
        preOrderValid_ = true;
    }
    return preOrder_;
}

int CheckTreeWidget::Count() const {
    return static_cast<int>(PreOrder().size());
}

CheckTreeNode CheckTreeWidget::NodeAt(int index) const {
    return NodeInPreOrder(PreOrder(), index);
}

CheckTreeNode CheckTreeWidget::AddNode(CheckTreeNode parent, const std::string& text,
                                       std::unique_ptr<FolderIds> record) {
    auto* item = parent ? new QTreeWidgetItem(Item(parent)) : new QTreeWidgetItem(this);
    // Checkable on its own: no ItemIsAutoTristate, so a tick never spreads up or down.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setText(0, FromAnsi(text));
    item->setData(0, kTextBytesRole, QByteArray::fromStdString(text));
    item->setCheckState(0, Qt::Unchecked);
    if (record)
        records_[item] = std::move(record);
    preOrderValid_ = false;
    return CheckTreeNode{item};
}

std::string CheckTreeWidget::Text(CheckTreeNode node) const {
    return Item(node)->data(0, kTextBytesRole).toByteArray().toStdString();
}

CheckTreeNode CheckTreeWidget::Parent(CheckTreeNode node) const {
    return CheckTreeNode{Item(node)->parent()};
}

bool CheckTreeWidget::Checked(CheckTreeNode node) const {
    return Item(node)->checkState(0) == Qt::Checked;
}

void CheckTreeWidget::SetChecked(CheckTreeNode node, bool on) {
    Item(node)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void CheckTreeWidget::Expand(CheckTreeNode node) {
    Item(node)->setExpanded(true);
}

bool CheckTreeWidget::Expanded(CheckTreeNode node) const {
    return Item(node)->isExpanded();
}

const FolderIds* CheckTreeWidget::Record(CheckTreeNode node) const {
    const auto found = records_.find(Item(node));
    return found == records_.end() ? nullptr : found->second.get();
}

std::unique_ptr<FolderIds> CheckTreeWidget::TakeRecord(CheckTreeNode node) {
    const auto found = records_.find(Item(node));
    if (found == records_.end())
        return nullptr;
    auto record = std::move(found->second);
    records_.erase(found);
    return record;
}

void CheckTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The item view toggles a box on release, so the click is reported after it.
    QTreeWidget::mouseReleaseEvent(event);
    emit treeClicked();
}

void CheckTreeWidget::keyPressEvent(QKeyEvent* event) {
    // Space ticks the current node as a click on its box would; Next must follow the
    // ticks whichever way they were changed.
    QTreeWidgetItem* item = currentItem();
    const Qt::CheckState before = item ? item->checkState(0) : Qt::Unchecked;
    QTreeWidget::keyPressEvent(event);
    if (item && item == currentItem() && item->checkState(0) != before)
        emit treeClicked();
}

} // namespace wizard
