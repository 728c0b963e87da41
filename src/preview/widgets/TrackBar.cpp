#include "preview/widgets/TrackBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace orbisk {

namespace {

constexpr int kChannelHeight = 6;

}  // namespace

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName("TrackBarPlay");
    setRange(0, 100);
    setValue(0);
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::StrongFocus);
}

void TrackBar::SetSelection(int start, int end) {
    m_selStart = start;
    m_selEnd = end;
    update();
}

SliderState TrackBar::State() const { return SliderState{maximum(), value(), m_selStart, m_selEnd}; }

void TrackBar::Restore(const SliderState& state) {
    setMaximum(state.Max);
    setValue(state.Pos);
    SetSelection(state.SelStart, state.SelEnd);
}

int TrackBar::PixelOf(int position) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = width() - handle.width();
    return handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), position, span, option.upsideDown);
}

QRect TrackBar::ChannelRect() const {
    const int left = PixelOf(minimum());
    const int right = PixelOf(maximum());
    return QRect(left - 2, (height() - kChannelHeight) / 2, right - left + 5, kChannelHeight);
}

// The channel is drawn here rather than by the style, because the selection
// lies in it: the clip is the stretch of the groove between its two marks, and
// the style's own groove fills the part left of the thumb with the same
// highlight, which would hide where the clip begins. The thumb is the style's,
// drawn last so it stays on top of the clip.
void TrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect channel = ChannelRect();
    painter.setPen(colours.color(QPalette::Dark));
    painter.setBrush(isEnabled() ? colours.color(QPalette::Base) : colours.color(QPalette::Window));
    painter.drawRect(channel.adjusted(0, 0, -1, -1));

    if (m_selEnd > m_selStart) {
        const int left = std::max(PixelOf(m_selStart), channel.left() + 1);
        const int right = std::min(PixelOf(m_selEnd), channel.right() - 1);
        const QColor band = isEnabled() ? colours.color(QPalette::Active, QPalette::Highlight)
                                        : colours.color(QPalette::Disabled, QPalette::Highlight);
        painter.fillRect(QRect(left, channel.top() + 1, std::max(1, right - left + 1), channel.height() - 2), band);
    }

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    if (isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

}  // namespace orbisk
