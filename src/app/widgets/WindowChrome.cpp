#include "app/widgets/WindowChrome.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "app/SkinPainter.h"
#include "base/widgets/FormShadow.h"

namespace orbisk {

namespace {

enum class SystemGlyph { Minimise, Close };

// A title button's picture: a white glyph, drawn so the window needs no files.
QIcon SystemButtonIcon(SystemGlyph glyph, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(pixmap.rect()).center();
    if (glyph == SystemGlyph::Minimise) {
        painter.drawLine(QPointF(c.x() - 5, c.y() + 3), QPointF(c.x() + 5, c.y() + 3));
    } else {
        painter.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
        painter.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
    }
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

WindowChrome::WindowChrome(QWidget& window, const Parts& parts) : QObject(&window), m_window(window), m_parts(parts) {
    m_window.setWindowFlag(Qt::FramelessWindowHint);
    // Without a frame the window manager may place it anywhere; the design centres it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_window.move(screen->availableGeometry().center() - m_window.rect().center());
    }
    PaintBackground();
    StyleSystemButtons();

    // The strip takes every mouse button; it tracks the pointer so that the first
    // movement after a drag (the window system owns the pointer during it) is seen.
    m_parts.labelFormTop->setMouseTracking(true);
    m_dragStrip = m_parts.labelFormTop;
    m_dragStrip->installEventFilter(this);
    m_parts.labelFormTop->raise();
    m_parts.btnSysMinSize->raise();
    m_parts.btnSysClose->raise();

    m_shadow = MakeWindowShadow(m_window);
}

WindowChrome::~WindowChrome() {
    if (m_dragStrip) m_dragStrip->removeEventFilter(this);
}

void WindowChrome::PaintBackground() {
    const QImage skin = MakeSkinPicture();
    m_parts.imageBkPic->setPixmap(QPixmap::fromImage(skin));
    const QSize size = m_parts.imageBk->size();
    QImage background(size, QImage::Format_RGB32);
    PaintSkinBackground(background, skin, size.width(), size.height());
    m_parts.imageBk->setPixmap(QPixmap::fromImage(background));
    m_parts.imageBk->lower();
    m_window.setMask(SkinWindowShape(size.width(), size.height()));
}

void WindowChrome::StyleSystemButtons() {
    // The hot look is the lit ground under the glyph while the pointer is on it.
    const struct {
        QPushButton* button;
        SystemGlyph glyph;
        const char* hot;
    } buttons[] = {{m_parts.btnSysMinSize, SystemGlyph::Minimise, "rgba(255, 255, 255, 60)"},
                   {m_parts.btnSysClose, SystemGlyph::Close, "rgb(212, 64, 54)"}};
    for (const auto& entry : buttons) {
        QPushButton* button = entry.button;
        button->setFocusPolicy(Qt::NoFocus);
        button->setFlat(true);
        button->setStyleSheet(QString("QPushButton { border: none; background: transparent; padding: 0; }"
                                      "QPushButton:hover { background: %1; }")
                                  .arg(entry.hot));
        button->setIcon(SystemButtonIcon(entry.glyph, button->size()));
        button->setIconSize(button->size());
        button->show();
    }
}

void WindowChrome::StartDrag(Qt::MouseButton button, QPoint global) {
    m_dragging = true;
    // The window system's own move works where a program may not place its
    // windows itself (Wayland). X11's move ends only on the release of the
    // first button, so a drag with another one is the chrome's own there.
    const bool systemEndsOnIt = button == Qt::LeftButton || QGuiApplication::platformName() != QLatin1String("xcb");
    QWindow* handle = m_window.windowHandle();
    if (systemEndsOnIt && handle && handle->startSystemMove()) {
        if (m_shadow) {
            m_shadow->FollowSystemMove();
        }
        return;
    }
    m_dragButton = button;
    m_grip = global - m_window.pos();
}

void WindowChrome::EndDrag() {
    m_dragButton = Qt::NoButton;
    m_dragging = false;
    if (m_onDragged) {
        m_onDragged(m_window.x(), m_window.y());
    }
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_parts.labelFormTop) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<const QMouseEvent*>(event);
            // A second button during the chrome's own move changes nothing.
            if (m_dragButton == Qt::NoButton) {
                StartDrag(press->button(), press->globalPosition().toPoint());
            }
            return true;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<const QMouseEvent*>(event);
            if (m_dragButton != Qt::NoButton) {
                m_window.move(move->globalPosition().toPoint() - m_grip);
                // Qt reports a top-level's move when the window system confirms it;
                // the shadow goes along at once.
                if (m_shadow) {
                    m_shadow->FollowOwner();
                }
                return true;
            }
            // The first movement seen after the window system's move is its end.
            if (m_dragging) {
                EndDrag();
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (m_dragButton != Qt::NoButton && static_cast<const QMouseEvent*>(event)->button() == m_dragButton) {
                EndDrag();
                return true;
            }
            return m_dragButton != Qt::NoButton;
        default: return false;
    }
}

}  // namespace orbisk
