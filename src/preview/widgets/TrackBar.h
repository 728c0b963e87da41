// TrackBarPlay: a horizontal slider that also shows a selection range (the
// clip marks), highlighted on its groove between the two marks.
#pragma once

#include <QSlider>

#include "tasks/TaskSettings.h"

namespace orbisk {

class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);

    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }
    void SetSelection(int start, int end);

    // The range, thumb and selection as a task keeps them, and back.
    SliderState State() const;
    void Restore(const SliderState& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int PixelOf(int position) const;
    // The groove: from the thumb's centre at the minimum to its centre at the maximum.
    QRect ChannelRect() const;

    int m_selStart = 0;
    int m_selEnd = 0;
};

}  // namespace orbisk
