// Small widgets that stand in for the form designer's bevels, shapes, pictures and
// clickable labels.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace wizard {

// An etched line along the top or the bottom edge of its rectangle.
class Bevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool bottomEdge READ BottomEdge WRITE SetBottomEdge)
public:
    explicit Bevel(QWidget* parent = nullptr);
    bool BottomEdge() const { return bottomEdge_; }
    void SetBottomEdge(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool bottomEdge_ = false;
};

// A filled rectangle whose outline has the fill's colour.
class Shape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit Shape(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{255, 251, 240};
};

// A picture drawn unscaled from the top-left corner, clipped by the widget.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// A label that reports a left-button click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A word-wrapped label that breaks its lines at blanks only: the folder paths in its
// text stay whole on one line, for the user to read and type them as they are.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(QWidget* parent = nullptr);
    // The text's lines at this width; a piece wider than the width keeps its own line.
    QStringList Lines(int width) const;
    // The width of the widest piece that is never broken.
    int WidestPiece() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose text wraps below its first line when its width is too small for
// one line, instead of being cut off.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    // The width that shows the text on one line: the indicator, its gap and the text.
    int OneLineWidth() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRect TextRect(int width) const;
};

// Fits one label to its text, starting each time from the size it was designed with:
// a word-wrapped label widens towards root's right edge and then grows downwards; any
// other label widens, and wraps downwards once the edge is reached.
// A label with kFixedSizeProperty set to true keeps its size.
inline constexpr char kFixedSizeProperty[] = "fixedSize";
void FitLabel(QLabel* label, QWidget* root);
// Fits one check box or radio button: it widens without moving, up to its parent's
// right edge less a margin; a CheckBox that still lacks room wraps downwards.
void FitButton(QAbstractButton* button);
// FitLabel and FitButton for every label and button under root. The forms are drawn
// for a font that a Linux desktop replaces by one of other metrics; call it once root
// and its layout have their final sizes.
void AutoSizeLabels(QWidget* root);

// How much room the text of a label, check box or radio button lacks, in pixels across
// and down (both 0 when it fits whole inside the control and the control inside root).
QSize MissingRoom(QWidget* control, QWidget* root);

} // namespace wizard
