/*
 * Fits form controls to the font in use and paints a few small decorative widgets. The resizing
 * runs over all descendants of a window, labels first and then check boxes and radio buttons, and
 * never shrinks one. Each painted widget keeps one piece of state: its setter stores the value and
 * requests a repaint, and the paint handler reads it later. The clickable label pairs a press with
 * a release before it emits its signal.
 */
#include "Controls.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

namespace wizard {

void AutoSizeLabels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->property(kFixedSizeProperty).toBool())
            continue;
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) <= label->height())
                continue;
            // Nothing stands to the right of a wrapped label in these forms, so widen it
            // first, up to the window's edge; grow it downwards only when that is not enough.
            const int right = root->width() - 8 - label->mapTo(root, QPoint(0, 0)).x();
            int width = label->width();
            // With root 272 wide and the label at x 40, right is 224: a width of 100 grows in
            // steps of 4 until the text fits or 224 is reached. A label already past that limit
            // keeps its width.
            while (width < right && label->heightForWidth(width) > label->height())
                width = std::min(right, width + 4);
            label->resize(width, std::max(label->height(), label->heightForWidth(width)));
        } else {
            const QSize hint = label->sizeHint();
            label->resize(std::max(label->width(), hint.width()), std::max(label->height(), hint.height()));
        }
    }
    // Check boxes and radio buttons grow to the right as well, and step back to the left
    // where growing would take them past their parent's edge.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button) == nullptr && qobject_cast<QRadioButton*>(button) == nullptr)
            continue;
        const int wanted = button->sizeHint().width();
        if (wanted <= button->width())
            continue;
        int left = button->x();
        // In a parent 300 wide, a button at 200 that wants 120 moves to 180. One wider than its
        // parent starts at 0.
        if (button->parentWidget() != nullptr)
            left = std::max(0, std::min(left, button->parentWidget()->width() - wanted));
        button->setGeometry(left, button->y(), wanted, button->height());
    }
}

TBevel::TBevel(QWidget* parent) : QWidget(parent) {}

void TBevel::SetBottomEdge(bool on) {
    bottomEdge_ = on;
    update();
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The etched pair takes two rows, so a bottom edge in a height of 10 uses rows 8 and 9.
    const int y = bottomEdge_ ? height() - 2 : 0;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, y, width() - 1, y);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, y + 1, width() - 1, y + 1);
}

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the flag, so the left release no
    // longer counts as a click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The flag is reset and the base handler has run before the signal goes out, so no member is
    // touched after the slots.
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

} // namespace wizard
