/*
 * Keeps a separate frameless, input-transparent top-level window behind an owner window on X11,
 * sized to the owner's frame plus the shadow margin and painting a picture from
 * RenderShadowPicture. An event filter on the owner drives RefreshOwnerFrame. That method hides
 * the shadow unless the owner is shown in its normal state, the shadow is wanted and a compositor
 * runs. Otherwise it renders when the size or owner changed, then places, shows and restacks the
 * shadow below the owner's top-level frame through xcb. During a move made by the window system, a
 * timer polls the pointer and the owner's position until no button is held.
 */
#include "base/widgets/FormShadow.h"

#include "base/ShadowPicture.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <optional>

#include <xcb/xcb.h>

namespace orbisk {

namespace {

// Set by OverrideShadowsSupported. Once set, ShadowsSupported answers from it for every instance
// without asking the X server.
std::optional<bool> g_supportedOverride;

xcb_connection_t* X11Connection() {
    // Null on any platform other than xcb, so every X11 step in this file is skipped there.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A compositing manager announces itself by owning the selection _NET_WM_CM_S<screen>.
bool CompositorRunning(xcb_connection_t* connection) {
    const QByteArray name = "_NET_WM_CM_S0";
    // Only screen 0's selection is asked about. With only_if_exists set, a name that no client has
    // created comes back as XCB_ATOM_NONE instead of being made.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    // xcb allocates each reply and the caller frees it, here once its fields are copied out.
    free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return running;
}

// The window a window manager placed `window` in: its ancestor just below the root.
xcb_window_t TopLevelAncestor(xcb_connection_t* connection, xcb_window_t window) {
    // At most 16 steps up the tree are taken; for a deeper nesting, the window reached after them
    // is returned.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) {
            return window;
        }
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = parent;
    }
    return window;
}

}  // namespace

// Bypassing the window manager leaves placing and stacking to this class. Input transparency lets
// clicks reach whatever lies beneath.
FormShadow::FormShadow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setObjectName("FormShadow");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // About a frame of the screen: smooth, and no burden on the window system.
    m_systemMove.setInterval(15);
    connect(&m_systemMove, &QTimer::timeout, this, &FormShadow::SystemMoveStep);
}

// Detaching removes the event filter from an owner that outlives the shadow.
FormShadow::~FormShadow() { SetOwnerForm(nullptr); }

void FormShadow::SetOwnerForm(QWidget* owner) {
    if (owner == m_owner) {
        return;
    }
    if (m_owner) {
        m_owner->removeEventFilter(this);
    }
    m_owner = owner;
    if (m_owner) {
        m_owner->installEventFilter(this);
    }
    // A new owner, or none, forces a fresh picture at the next render even when the size is
    // unchanged.
    m_dirty = true;
    RefreshOwnerFrame();
}

void FormShadow::SetShadowVisible(bool visible) {
    if (visible == m_shown) {
        return;
    }
    m_shown = visible;
    RefreshOwnerFrame();
}

void FormShadow::SetShadowColor(QRgb colour) {
    if (colour == m_colour) {
        return;
    }
    m_colour = colour;
    // Recolours without blurring again. The bytes are relabelled as plain ARGB32 so that
    // ComposeShadow, with takeAlpha false, recomputes each colour byte from the new colour and the
    // kept alpha. With no picture yet, the colour is used at the next render.
    if (!m_picture.isNull()) {
        m_picture.reinterpretAsFormat(QImage::Format_ARGB32);
        ComposeShadow(m_picture, m_colour, false);
        m_picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        update();
    }
}

QRect FormShadow::ShadowGeometry(const QRect& ownerFrame) {
    return ownerFrame.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
}

bool FormShadow::ShadowsSupported() {
    if (g_supportedOverride) {
        return *g_supportedOverride;
    }
    // Asked each time: a compositor can be started or stopped while the program runs.
    xcb_connection_t* connection = X11Connection();
    return connection && CompositorRunning(connection);
}

void FormShadow::OverrideShadowsSupported(bool supported) { g_supportedOverride = supported; }

bool FormShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_owner) {
        switch (event->type()) {
            case QEvent::Show:
                SetShadowVisible(true);
                // SetShadowVisible refreshes only when visibility changes. This call covers an
                // owner shown again while the shadow was already wanted.
                RefreshOwnerFrame();
                break;
            case QEvent::Hide: SetShadowVisible(false); break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
            case QEvent::WindowActivate: RefreshOwnerFrame(); break;
            default: break;
        }
    }
    // Owner events are never consumed here.
    return QWidget::eventFilter(watched, event);
}

void FormShadow::FollowOwner() { RefreshOwnerFrame(); }

void FormShadow::FollowSystemMove() {
    // The timer stops itself in SystemMoveStep once the move ends or the owner is gone.
    if (isVisible() && X11Connection()) {
        m_systemMove.start();
    }
}

void FormShadow::SystemMoveStep() {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !m_owner || !isVisible()) {
        m_systemMove.stop();
        return;
    }
    const auto window = static_cast<xcb_window_t>(m_owner->winId());
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr);
    if (!pointer) {
        m_systemMove.stop();
        return;
    }
    const xcb_window_t root = pointer->root;
    // Any of the first three pointer buttons counts as held.
    const bool held = (pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
    free(pointer);
    // Where the window system has the owner now; Qt's own figure waits for its report.
    xcb_translate_coordinates_reply_t* place =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (place) {
        // The reply is in device pixels, so dividing by the owner's ratio gives Qt's logical
        // pixels; 1 stands in when the ratio is not positive. Example: dst_x 300 at ratio 1.5
        // places the owner at x 200.
        const qreal ratio = m_owner->devicePixelRatioF() > 0 ? m_owner->devicePixelRatioF() : 1;
        const QPoint topLeft(qRound(place->dst_x / ratio), qRound(place->dst_y / ratio));
        free(place);
        // Only the position comes from X; the size is still Qt's frame size.
        setGeometry(ShadowGeometry(QRect(topLeft, m_owner->frameGeometry().size())));
    }
    if (!held) {
        // The move has ended: from here Qt's figures are right again.
        m_systemMove.stop();
        RefreshOwnerFrame();
    }
}

void FormShadow::RefreshOwnerFrame() {
    // A minimized, maximized or full-screen owner gets no shadow.
    const bool ownerNormal =
        m_owner && m_owner->isVisible() &&
        !(m_owner->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (!ownerNormal || !m_shown || !ShadowsSupported()) {
        hide();
        return;
    }
    // Rendering comes before the geometry and show, so the picture already fits the new size when
    // the window appears.
    RenderShadow();
    setGeometry(ShadowGeometry(m_owner->frameGeometry()));
    if (!isVisible()) {
        show();
    }
    // The shadow is restacked on every refresh, including each owner activation.
    PlaceBehindOwner();
}

void FormShadow::RenderShadow() {
    // The picture follows the owner's widget size plus the margin on every side.
    const QSize wanted = m_owner->size() + QSize(2 * kShadowMargin, 2 * kShadowMargin);
    if (m_picture.size() != wanted) {
        m_dirty = true;
    }
    if (!m_dirty) {
        return;
    }
    m_dirty = false;
    // An owner without a mask gives an empty region, which RenderShadowPicture treats as the full
    // rectangle.
    m_picture = RenderShadowPicture(m_owner->size(), m_owner->mask(), m_colour);
    ++m_renderCount;
    update();
}

void FormShadow::PlaceBehindOwner() {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !m_owner || !m_owner->windowHandle() || !windowHandle()) {
        return;
    }
    // The shadow bypasses the window manager, so it is stacked directly against the
    // frame the manager put the owner in.
    const xcb_window_t ownerTop = TopLevelAncestor(connection, static_cast<xcb_window_t>(m_owner->winId()));
    // With the owner's top-level frame as sibling and stack mode below, the shadow goes directly
    // beneath that frame.
    const uint32_t values[] = {ownerTop, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, static_cast<xcb_window_t>(winId()),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    // xcb queues requests; the flush sends the restack at once.
    xcb_flush(connection);
}

std::unique_ptr<FormShadow> MakeWindowShadow(QWidget& owner) {
    auto shadow = std::make_unique<FormShadow>();
    shadow->SetOwnerForm(&owner);
    shadow->SetShadowColor(qRgb(128, 128, 128));
    return shadow;
}

void FormShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode copies the premultiplied pixels, alpha included, instead of blending them over
    // the translucent background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_picture);
}

}  // namespace orbisk
