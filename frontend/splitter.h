// A splitter bar in the manner of the classic desktop toolkits. It sits right
// below the area it resizes (its control), the rest of its parent being filled
// by a second area. While it is dragged a hatched bar shows where the border
// will go; when the mouse button is released it reports the control's new
// height, and its parent lays the areas out.
#pragma once

#include <QWidget>

class TSplitter : public QWidget {
    Q_OBJECT

public:
    explicit TSplitter(QWidget* parent = nullptr);

    // The area above the bar whose height the bar sets.
    void setControl(QWidget* control);

    // The hatched bar, shown only while the splitter is dragged.
    const QWidget* band() const { return band_; }

signals:
    // The mouse button was released: the control is to be newHeight high.
    void moved(int newHeight);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The least height either area keeps. A drag that would leave the control
    // this high or lower closes it completely (height 0).
    static constexpr int kMinSize = 30;

    // The control's height for the mouse at y (in the bar's coordinates),
    // held between kMinSize and the height that leaves the other area kMinSize.
    int SplitSize(qreal y) const;

    QWidget* control_ = nullptr;
    QWidget* band_ = nullptr;
    qreal downY_ = 0;
    int maxSize_ = 0;
    bool dragging_ = false;
};
