// FormShadow: the soft grey drop shadow around a borderless window, drawn by a
// translucent, input-transparent window of its own that stays just behind its
// owner and follows its moves, size, minimising and visibility.
//
// Where the window system cannot show it as meant, it is never shown at all (a
// shadow window without per-pixel transparency would be a black rectangle): that
// is the case without a compositing manager on X11, and on Wayland, where a
// program cannot place its own windows.
//
// Ownership: the owner window's code creates the shadow and frees it when the
// window closes; the shadow watches the owner through an event filter and lets go
// of it when destroyed or given another owner. UI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace orbisk {

class FormShadow : public QWidget {
public:
    FormShadow();
    ~FormShadow() override;

    // Attaches the shadow to `owner` (nullptr detaches). The same owner again does
    // nothing.
    void SetOwnerForm(QWidget* owner);
    // Whether the shadow may show; it also follows the owner's own showing and hiding.
    void SetShadowVisible(bool visible);
    // The shadow's colour; the existing picture is recoloured, not rebuilt.
    void SetShadowColor(QRgb colour);

    QWidget* OwnerForm() const { return m_owner; }
    QRgb ShadowColor() const { return m_colour; }
    const QImage& Picture() const { return m_picture; }
    // How many times the picture was built from the owner's shape; a plain move of
    // the owner must not add to it.
    int RenderCount() const { return m_renderCount; }

    // Takes the owner's place and size at once, for a move the program makes
    // itself (Qt reports a top-level's move only when the window system confirms it).
    void FollowOwner();
    // The window system moves the owner now (its own move, started on a button
    // press): the shadow keeps up with every step while a pointer button is down,
    // which Qt would report only at the end. Only on X11, where shadows show.
    void FollowSystemMove();

    // The shadow window's place for an owner whose outer frame is `ownerFrame`.
    static QRect ShadowGeometry(const QRect& ownerFrame);
    // Whether shadows can be shown here at all (a compositing manager on X11).
    static bool ShadowsSupported();
    // Tests on a platform without a window system decide it themselves.
    static void OverrideShadowsSupported(bool supported);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void RefreshOwnerFrame();
    void RenderShadow();
    void PlaceBehindOwner();
    void SystemMoveStep();

    QPointer<QWidget> m_owner;
    bool m_shown = false;
    bool m_dirty = true;
    QRgb m_colour = qRgb(0, 0, 0);
    QImage m_picture;
    int m_renderCount = 0;
    QTimer m_systemMove;
};

// The shadow both windows carry: attached to `owner`, in the program's grey.
std::unique_ptr<FormShadow> MakeWindowShadow(QWidget& owner);

}  // namespace orbisk
