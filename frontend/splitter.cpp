/*
 * Turns a left-button drag into one new height for the control: the press records the start and
 * the upper limit, moves shift only the band, and the release emits the result. Nothing here moves
 * the bar or the control meanwhile, so positions keep one origin.
 */
#include "splitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The bar drawn where the border will go: a half-tone hatch over whatever lies
// below, letting the mouse through.
class THatchedBand : public QWidget {
public:
    explicit THatchedBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

}  // namespace

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) { setCursor(Qt::SplitVCursor); }

void TSplitter::setControl(QWidget* control) { control_ = control; }

int TSplitter::SplitSize(qreal y) const {
    const int size = control_->height() + static_cast<int>(std::lround(y - downY_));
    // In a low parent maxSize_ can fall below kMinSize; the inner max keeps the bounds in the
    // order std::clamp requires.
    return std::clamp(size, kMinSize, std::max(kMinSize, maxSize_));
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || control_ == nullptr || parentWidget() == nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    downY_ = event->position().y();
    // A parent 400 high with a bar of 5 gives 365.
    maxSize_ = parentWidget()->height() - height() - kMinSize;
    if (band_ == nullptr) band_ = new THatchedBand(parentWidget());
    band_->setGeometry(geometry());
    band_->raise();
    band_->show();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    band_->move(x(), control_->y() + SplitSize(event->position().y()));
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    band_->hide();
    int size = SplitSize(event->position().y());
    // SplitSize never returns less than kMinSize, so a drag up to 12 arrives here as 30 and
    // becomes 0.
    if (size <= kMinSize) size = 0;
    if (size != control_->height()) emit moved(size);
}
