#include "preview/widgets/TrackBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "support/PixelCheck.h"

std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    // The build lists the tests by running this program, with no display and
    // without the environment ctest gives it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

namespace orbisk {
namespace {

// The slider as the preview lays it out: 436 wide, 1000 steps, thumb at the start.
class TrackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        slider.resize(436, 24);
        slider.setMaximum(1000);
        slider.setValue(0);
        slider.setEnabled(true);
    }
    QImage Drawn() { return slider.grab().toImage(); }
    // Middle of the groove, at step `position`.
    QPoint OnGroove(int position) const {
        const double travel = slider.width() - 2.0 * thumbHalf;
        return QPoint(thumbHalf + static_cast<int>(travel * position / slider.maximum()), slider.height() / 2);
    }
    QColor Highlight() const { return slider.palette().color(QPalette::Active, QPalette::Highlight); }

    TrackBar slider;
    // Far enough from both ends that the thumb at 0 never covers a probed point.
    const int thumbHalf = 12;
};

TEST_F(TrackBarTest, SelectionIsHighlightedOnTheGrooveBetweenItsMarks) {
    slider.SetSelection(300, 700);
    const QImage drawn = Drawn();
    for (int position : {320, 500, 680})
        EXPECT_TRUE(test::ColourNear(drawn, OnGroove(position).x(), OnGroove(position).y(), Highlight(), 12))
            << "inside the clip, step " << position;
    for (int position : {150, 850}) {
        const QPoint point = OnGroove(position);
        EXPECT_FALSE(test::ColourNear(drawn, point.x(), point.y(), Highlight(), 60))
            << "outside the clip, step " << position;
    }
    // Nothing of it outside the groove: the rows above and below stay the ground.
    const QPoint middle = OnGroove(500);
    for (int y : {1, slider.height() - 2})
        EXPECT_FALSE(test::ColourNear(drawn, middle.x(), y, Highlight(), 60)) << "row " << y;
}

TEST_F(TrackBarTest, NoSelectionLeavesTheGroovePlain) {
    slider.SetSelection(0, 0);
    const QImage empty = Drawn();
    slider.SetSelection(700, 300);  // an end before the start shows nothing either
    const QImage reversed = Drawn();
    for (int position : {150, 500, 850}) {
        const QPoint point = OnGroove(position);
        EXPECT_FALSE(test::ColourNear(empty, point.x(), point.y(), Highlight(), 60)) << position;
        EXPECT_FALSE(test::ColourNear(reversed, point.x(), point.y(), Highlight(), 60)) << position;
    }
}

TEST_F(TrackBarTest, ThumbStaysOnTopOfTheSelection) {
    slider.SetSelection(0, 1000);
    slider.setValue(500);
    const QImage drawn = Drawn();
    const QPoint thumb = OnGroove(500);
    EXPECT_FALSE(test::ColourNear(drawn, thumb.x(), thumb.y(), Highlight(), 60)) << "the thumb covers the clip";
    EXPECT_TRUE(test::ColourNear(drawn, OnGroove(200).x(), OnGroove(200).y(), Highlight(), 12));
}

}  // namespace
}  // namespace orbisk
