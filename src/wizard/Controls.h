// Small widgets that stand in for the form designer's bevels, shapes, pictures and
// clickable labels.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QWidget>

namespace wizard {

// An etched line along the top or the bottom edge of its rectangle.
class TBevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool bottomEdge READ BottomEdge WRITE SetBottomEdge)
public:
    explicit TBevel(QWidget* parent = nullptr);
    bool BottomEdge() const { return bottomEdge_; }
    void SetBottomEdge(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool bottomEdge_ = false;
};

// A filled rectangle whose outline has the fill's colour.
class TShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit TShape(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{255, 251, 240};
};

// A picture drawn unscaled from the top-left corner, clipped by the widget.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// A label that reports a left-button click.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// Grows the labels under root that their text does not fit: a word-wrapped label
// widens towards root's right edge and then grows downwards, any other label widens.
// The forms are drawn for a font that a Linux desktop usually replaces by a wider one.
// Call it once root has its final size.
// A label with this property set to true keeps its size.
inline constexpr char kFixedSizeProperty[] = "fixedSize";
void AutoSizeLabels(QWidget* root);

} // namespace wizard
