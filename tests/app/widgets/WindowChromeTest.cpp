// The main window drawn without a system frame: its skinned ground and rounded
// shape, the title strip that drags it, its own minimise and close buttons, and
// the shadow that follows it.
#include "support/WindowFixture.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "app/SkinPainter.h"
#include "app/widgets/WindowChrome.h"
#include "base/widgets/FormShadow.h"

namespace orbisk::test {
namespace {

class WindowChromeTest : public WindowTest {
protected:
    void SetUp() override {
        FormShadow::OverrideShadowsSupported(true);
        OpenWindow();
        window->show();
        QApplication::processEvents();
    }
    const WindowChrome& Chrome() const { return *window->findChild<WindowChrome*>(); }
};

TEST_F(WindowChromeTest, DrawsItsOwnSkinnedFrame) {
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->mask(), SkinWindowShape(842, 544));

    const QImage ground = Find<QLabel>("ImageBk")->pixmap().toImage();
    ASSERT_EQ(ground.size(), QSize(842, 544));
    const QColor band = ground.pixelColor(421, 16);
    EXPECT_GT(band.blue(), 150) << "the title band runs across the top";
    EXPECT_LT(band.red(), 40);
    EXPECT_EQ(ground.pixelColor(421, 300), QColor(220, 228, 237)) << "the body";

    auto* minimise = Find<QPushButton>("BtnSysMinSize");
    auto* close = Find<QPushButton>("BtnSysClose");
    EXPECT_TRUE(minimise->isVisible());
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(minimise->geometry(), QRect(742, 1, 33, 20));
    EXPECT_EQ(close->geometry(), QRect(775, 1, 47, 20));
    EXPECT_EQ(minimise->toolTip(), "Minimize");
    EXPECT_EQ(close->toolTip(), "Close");
    EXPECT_EQ(minimise->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowChromeTest, ShadowFollowsTheWindowAndItsButtonsMinimiseAndClose) {
    // The shadow is a window of its own, not a child widget: find it among the top levels.
    FormShadow* shadow = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* candidate = dynamic_cast<FormShadow*>(top); candidate && candidate->OwnerForm() == window.get())
            shadow = candidate;
    }
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(), FormShadow::ShadowGeometry(window->frameGeometry()));
    EXPECT_EQ(shadow->ShadowColor(), qRgb(128, 128, 128));

    QTest::mouseClick(Find<QPushButton>("BtnSysMinSize"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(shadow->isVisible()) << "a minimised window casts no shadow";

    window->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(shadow->isVisible());

    QTest::mouseClick(Find<QPushButton>("BtnSysClose"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(WindowChromeTest, TitleStripMarksADragUntilThePointerMovesAgain) {
    auto* strip = Find<QLabel>("LabelFormTop");
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 842, 31));
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(strip, button, {}, QPoint(300, 10));
        EXPECT_TRUE(Chrome().Dragging()) << "any mouse button starts the move";
        QTest::mouseRelease(strip, button, {}, QPoint(300, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(310, 12), strip->mapToGlobal(QPointF(310, 12)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        EXPECT_FALSE(Chrome().Dragging()) << "the first movement after the drag ends it";
    }
}

// Without a window system's move (the offscreen platform here, X11 for any
// button but the first) the chrome moves the window itself: it follows the
// pointer while the pressing button is down, the shadow with it at every step,
// and that button's release ends the move.
TEST_F(WindowChromeTest, ADragWithAnyButtonEndsOnThatButtonsRelease) {
    auto* strip = Find<QLabel>("LabelFormTop");
    FormShadow* shadow = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* candidate = dynamic_cast<FormShadow*>(top); candidate && candidate->OwnerForm() == window.get())
            shadow = candidate;
    ASSERT_NE(shadow, nullptr);

    QPoint grip;  // where the pointer was pressed, on the screen
    auto move = [&](QPoint by, Qt::MouseButtons held) {
        const QPointF global(grip + by);
        QMouseEvent event(QEvent::MouseMove, strip->mapFromGlobal(global), global, Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
        SCOPED_TRACE(static_cast<int>(button));
        const QPoint start = window->pos();
        grip = strip->mapToGlobal(QPoint(300, 10));
        QTest::mousePress(strip, button, {}, QPoint(300, 10));
        move({40, 25}, button);
        EXPECT_EQ(window->pos(), start + QPoint(40, 25));
        EXPECT_EQ(shadow->geometry(), FormShadow::ShadowGeometry(window->frameGeometry()))
            << "the shadow moves with each step, not at the end";
        move({-30, 60}, button);
        EXPECT_EQ(window->pos(), start + QPoint(-30, 60));

        // A click of another button meanwhile neither ends nor restarts the move.
        const Qt::MouseButton other = button == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
        QTest::mouseClick(strip, other, {}, QPoint(300, 10));
        move({-20, 50}, button);
        EXPECT_EQ(window->pos(), start + QPoint(-20, 50));

        QTest::mouseRelease(strip, button, {}, QPoint(300, 10));
        EXPECT_FALSE(Chrome().Dragging()) << "the release ends the move";
        const QPoint ended = window->pos();
        move({100, 100}, Qt::NoButton);
        EXPECT_EQ(window->pos(), ended) << "the window no longer follows the pointer";
        EXPECT_EQ(shadow->geometry(), FormShadow::ShadowGeometry(window->frameGeometry()));
    }
}

TEST_F(WindowChromeTest, LanguageSelectorOnTheStripTakesItsOwnClicks) {
    auto* label = Find<QLabel>("LabelLanguage");
    EXPECT_EQ(window->childAt(label->geometry().center()), label);
    auto* flag = Find<QLabel>("ImageLanguage");
    EXPECT_EQ(window->childAt(flag->geometry().center()), flag);
    EXPECT_EQ(window->childAt(Find<QLabel>("LabelTitle")->geometry().center()), Find<QLabel>("LabelFormTop"))
        << "the title's text drags the window like the rest of the strip";

    // A real click, routed by the window system's coordinates, opens the menu.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, label->geometry().center());
    auto* menu = Find<QMenu>("PopupMenuLanguage");
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

}  // namespace
}  // namespace orbisk::test
