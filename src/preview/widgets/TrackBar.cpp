#include "preview/widgets/TrackBar.h"

#include <QPainter>
#include <algorithm>
#include <QStyle>
#include <QStyleOptionSlider>

namespace orbisk {

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName("TrackBarPlay");
    setRange(0, 100);
    setValue(0);
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::StrongFocus);
}

void TTrackBar::SetSelStart(int position) {
    if (m_selStart == position) return;
    m_selStart = position;
    update();
}

void TTrackBar::SetSelEnd(int position) {
    if (m_selEnd == position) return;
    m_selEnd = position;
    update();
}

void TTrackBar::SetSelection(int start, int end) {
    m_selStart = start;
    m_selEnd = end;
    update();
}

int TTrackBar::PixelOf(int position) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = width() - handle.width();
    return handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), position, span, option.upsideDown);
}

void TTrackBar::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (m_selEnd <= m_selStart) return;
    QPainter painter(this);
    const int left = PixelOf(m_selStart);
    const int right = PixelOf(m_selEnd);
    const QColor band = isEnabled() ? QColor(40, 120, 215) : QColor(150, 160, 175);
    painter.fillRect(QRect(left, height() - 4, std::max(1, right - left), 3), band);
}

}  // namespace orbisk
