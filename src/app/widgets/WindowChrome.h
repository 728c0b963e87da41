// The main window's own chrome once it draws without a system frame: the skinned
// background painted once into ImageBk, the rounded window shape, the title strip
// that drags the window, the minimise and close buttons, and the drop shadow.
//
// The window builds its named controls and hands them over; the chrome only styles
// and drives them. UI thread only; a child of the window, gone with it.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace orbisk {

class FormShadow;

class WindowChrome : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QLabel* imageBk;
        QLabel* imageBkPic;
        QLabel* labelFormTop;
        QPushButton* btnSysMinSize;
        QPushButton* btnSysClose;
    };

    WindowChrome(QWidget& window, const Parts& parts);
    ~WindowChrome() override;

    // Called with the window's new left and top on the first mouse movement over the
    // title strip after a drag, so windows that keep beside it can catch up.
    void SetOnDragged(std::function<void(int left, int top)> handler) { m_onDragged = std::move(handler); }

    // From a press on the title strip until the drag's end is seen.
    bool Dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintBackground();
    void StyleSystemButtons();
    // The drag with `button` pressed at `global`: the window system's own move
    // where it ends on that button's release, else the chrome moves the window.
    void StartDrag(Qt::MouseButton button, QPoint global);
    void EndDrag();

    QWidget& m_window;
    Parts m_parts;
    QPointer<QLabel> m_dragStrip;  // the filtered label, which may go first
    std::unique_ptr<FormShadow> m_shadow;
    std::function<void(int, int)> m_onDragged;
    // The chrome's own move: the button that holds it and where the pointer
    // grips the window; NoButton while none runs.
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_grip;
    // Either move: the window system's ends unseen, so the first movement
    // over the strip after it ends it here.
    bool m_dragging = false;
};

}  // namespace orbisk
