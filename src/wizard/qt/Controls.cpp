/*
 * Measures the text of labels, check boxes and radio buttons in their current font, resizes the
 * controls to hold it, and paints the small custom widgets. AutoSizeLabels hands the controls
 * under a root to FitLabel or FitButton, which first return to the geometry kept in the control's
 * dynamic properties, so fitting can be repeated. MissingRoom measures with the same helpers but
 * changes nothing. PathLabel and CheckBox use the same line breaking for measuring and for
 * painting, so a computed height matches what is drawn.
 */
#include "wizard/qt/Controls.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace wizard {

namespace {

constexpr char kDesignedGeometry[] = "designedGeometry";
constexpr char kDesignedWordWrap[] = "designedWordWrap";
// What a control keeps free towards its parent's right edge when it grows.
constexpr int kRightMargin = 4;
// High enough that only the width limits wrapped text while it is measured.
constexpr int kBigHeight = 100000;

// Puts the control back to the size the form gave it, so that fitting a new text never
// builds on the room an earlier text took.
void RestoreDesign(QWidget* control) {
    // The first call only records, so it must come once the control has its designed size; later
    // calls also undo any move or resize made since.
    const QVariant designed = control->property(kDesignedGeometry);
    if (!designed.isValid()) {
        control->setProperty(kDesignedGeometry, control->geometry());
        if (auto* label = qobject_cast<QLabel*>(control))
            control->setProperty(kDesignedWordWrap, label->wordWrap());
        return;
    }
    control->setGeometry(designed.toRect());
    // FitLabel may have turned wrapping on; left on, a later short text would take the
    // word-wrapped branch.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setWordWrap(control->property(kDesignedWordWrap).toBool());
}

// The room a word-wrapped label's text takes at this width: across, its widest line
// (wider than the width when a piece cannot be broken), and down, its lines.
QSize WrappedSize(const QLabel* label, int width) {
    // A PathLabel breaks at blanks only, so it measures itself. At width 100, a text 240 wide
    // whose widest piece is 130 reports 130 across, which WrappedFits rejects.
    if (auto* path = qobject_cast<const PathLabel*>(label))
        return {std::max(path->WidestPiece(), std::min(width, path->sizeHint().width())), path->heightForWidth(width)};
    const QRect bounds = label->fontMetrics().boundingRect(
        QRect(0, 0, width, kBigHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
    return bounds.size();
}

bool WrappedFits(const QLabel* label, int width, int height) {
    const QSize need = WrappedSize(label, width);
    return need.width() <= width && need.height() <= height;
}

// The width a check box or radio button needs for its text on one line.
int ButtonOneLineWidth(const QAbstractButton* button) {
    if (auto* box = qobject_cast<const CheckBox*>(button))
        return box->OneLineWidth();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Only the left edge of the contents is used, so the width of 1000 just has to be ample.
    option.rect = QRect(0, 0, 1000, button->height());
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    const QRect contents = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    // Contents starting at 20 with a text 75 wide need 20 + 75 + 1 = 96.
    return contents.left() + button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + 1;
}

} // namespace

void FitLabel(QLabel* label, QWidget* root) {
    if (label->property(kFixedSizeProperty).toBool())
        return;
    // Comes before the limit is worked out, which depends on the label's width and position.
    RestoreDesign(label);
    // Nothing stands to the right of a grown label in these forms, so it may take the
    // room up to the window's edge.
    const int right = std::max(label->width(), root->width() - 8 - label->mapTo(root, QPoint(0, 0)).x());
    if (!label->wordWrap()) {
        const QSize hint = label->sizeHint();
        if (hint.width() <= right) {
            label->resize(std::max(label->width(), hint.width()), std::max(label->height(), hint.height()));
            return;
        }
        label->setWordWrap(true);
        // The height is not limited by root; text that runs out below it shows up in MissingRoom.
        label->resize(right, std::max(label->height(), WrappedSize(label, right).height()));
        return;
    }
    if (WrappedFits(label, label->width(), label->height()))
        return;
    // Widen first, up to the edge; grow downwards only when that is not enough.
    int width = label->width();
    // Steps of 4 stop at the first width that fits: from 100 with a limit of 110 it tries 104, 108
    // and 110. An unbreakable piece can still be too wide at the limit.
    while (width < right && !WrappedFits(label, width, label->height()))
        width = std::min(right, width + 4);
    label->resize(width, std::max(label->height(), WrappedSize(label, width).height()));
}

void FitButton(QAbstractButton* button) {
    RestoreDesign(button);
    const int wanted = ButtonOneLineWidth(button);
    if (wanted <= button->width())
        return;
    // The forms line their controls up by the left edge, so a button grows rightwards
    // only; what the parent has no room for wraps, where the button can wrap.
    int room = button->width();
    // In a parent 300 wide, a button at x 20 may become 300 - 4 - 20 = 276 wide, but never
    // narrower than designed.
    if (QWidget* parent = button->parentWidget())
        room = std::max(room, parent->width() - kRightMargin - button->x());
    const int width = std::min(wanted, room);
    int height = button->height();
    // Only CheckBox paints wrapped text, so other buttons keep their height and can stay cut off.
    if (auto* box = qobject_cast<CheckBox*>(button); box != nullptr && width < wanted)
        height = std::max(height, box->heightForWidth(width));
    button->resize(width, height);
}

void AutoSizeLabels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>())
        FitLabel(label, root);
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // Push buttons are found here too and must keep their designed size.
        if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
            FitButton(button);
    }
}

// Reports the larger of two shortfalls: how far the control or an ancestor sticks out of its
// parent, and how much the text exceeds the control.
QSize MissingRoom(QWidget* control, QWidget* root) {
    int across = 0;
    int down = 0;
    // Whatever lies outside a parent is cut off, up to root.
    for (QWidget* w = control; w != nullptr && w != root; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (parent == nullptr)
            break;
        const QRect inParent = QRect(w->mapTo(parent, QPoint(0, 0)), w->size());
        // QRect::right() is the last pixel inside, hence the 1: at x 90 and 20 wide in a parent
        // 100 wide, 109 + 1 - 100 = 10 are missing.
        across = std::max(across, inParent.right() + 1 - parent->width());
        down = std::max(down, inParent.bottom() + 1 - parent->height());
    }
    // Starts as -1 by -1, so a control that is neither label nor button counts only for what its
    // parents cut off.
    QSize need;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            need = QSize(0, 0);
        else if (label->wordWrap())
            need = WrappedSize(label, label->width());
        else
            need = label->fontMetrics().size(0, label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const int oneLine = ButtonOneLineWidth(button);
        auto* box = qobject_cast<CheckBox*>(button);
        // A CheckBox too narrow for one line wraps, so its text is counted as lacking height, not
        // width.
        if (box != nullptr && oneLine > button->width())
            need = QSize(button->width(), box->heightForWidth(button->width()));
        else
            need = QSize(oneLine, button->fontMetrics().height());
    }
    across = std::max(across, need.width() - control->width());
    down = std::max(down, need.height() - control->height());
    return {std::max(across, 0), std::max(down, 0)};
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

// Fills each line greedily. At width 100, pieces of 60, 30 and 50 with blanks of 5 give 95 for the
// first two; the third would make 150 and starts a new line.
QStringList PathLabel::Lines(int width) const {
    const QFontMetrics metrics = fontMetrics();
    QStringList lines;
    QString line;
    for (const QString& piece : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? piece : line + QLatin1Char(' ') + piece;
        // An empty line takes its piece whatever the width, so no blank line precedes a piece that
        // is too wide.
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        lines.append(line);
        line = piece;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

int PathLabel::WidestPiece() const {
    int widest = 0;
    for (const QString& piece : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(piece));
    return widest;
}

// Text without any piece has no lines and so height 0.
int PathLabel::heightForWidth(int width) const {
    return static_cast<int>(Lines(width).size()) * fontMetrics().lineSpacing();
}

QSize PathLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()};
}

QSize PathLabel::minimumSizeHint() const {
    return {WidestPiece(), fontMetrics().height()};
}

// Replaces QLabel's painting, which would break lines by its own rules; the label's alignment and
// any pixmap are ignored.
void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    int y = 0;
    for (const QString& line : Lines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop, line);
        y += metrics.lineSpacing();
    }
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {}

// The left edge is where the style starts the text after the indicator; the minimum of 1 keeps the
// rectangle valid at tiny widths.
QRect CheckBox::TextRect(int width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, std::max(width, 1), height());
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    return {contents.left(), 0, std::max(1, width - contents.left()), kBigHeight};
}

int CheckBox::OneLineWidth() const {
    return TextRect(1000).left() + fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 1;
}

int CheckBox::heightForWidth(int width) const {
    // Must stay the same test as in paintEvent, or the height would be meant for the other way of
    // drawing.
    if (width >= OneLineWidth())
        return QCheckBox::sizeHint().height();
    const QRect text = TextRect(width);
    const QRect bounds = fontMetrics().boundingRect(
        text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, this->text());
    return std::max(QCheckBox::sizeHint().height(), bounds.height() + 2);
}

void CheckBox::paintEvent(QPaintEvent* event) {
    if (width() >= OneLineWidth()) {
        QCheckBox::paintEvent(event);
        return;
    }
    // The indicator stays beside the first line; the text runs on below it.
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int line = fontMetrics().height();
    // One row high rather than the whole widget, so the style places the indicator beside the
    // first line.
    option.rect = QRect(0, 0, width(), std::max(line, QCheckBox::sizeHint().height()));
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &indicator, &painter, this);
    const QRect text = TextRect(width()).intersected(rect());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // Centres the first line in that row: a row of 20 and a line of 16 start the text at 2.
    const int top = std::max(0, (option.rect.height() - line) / 2);
    const QRect shown = text.adjusted(0, top, 0, 0);
    style()->drawItemText(&painter, shown, flags, palette(), isEnabled(), this->text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(shown, flags, this->text()).adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// Accepts the whole widget, so a click on a wrapped lower line toggles the box too.
bool CheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

Bevel::Bevel(QWidget* parent) : QWidget(parent) {}

void Bevel::SetBottomEdge(bool on) {
    bottomEdge_ = on;
    update();
}

void Bevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The groove is two pixels high: at height 20 the bottom edge uses rows 18 and 19.
    const int y = bottomEdge_ ? height() - 2 : 0;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, y, width() - 1, y);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, y + 1, width() - 1, y + 1);
}

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

// A null image empties the view, since paintEvent then draws nothing.
void ImageView::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // Any other button pressed meanwhile clears the flag and so cancels a pending click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label also cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, with the flag already reset, so a slot may open a dialog or start another
    // click.
    if (click)
        emit clicked();
}

} // namespace wizard
