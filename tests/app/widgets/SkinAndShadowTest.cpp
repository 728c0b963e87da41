// The borderless look by its pixels: the nine-slice skin, the window's rounded shape,
// the shadow's blur and colouring against hand-computed values, and the shadow window
// following its owner.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/SkinPainter.h"
#include "base/ShadowPicture.h"
#include "base/widgets/FormShadow.h"

// Widget tests need a QApplication rather than the bare core application that the return type
// allows, and the caller owns the returned object.
std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

namespace orbisk {
namespace {

// Each pixel gets red, green and blue all set to its grey level, and every pixel shares one alpha.
// The width comes from the first row, so rows must be non-empty and all of equal length.
QImage GreyPicture(const std::vector<std::vector<int>>& rows, int alpha) {
    QImage picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int v = rows[y][x];
            picture.setPixel(x, y, qRgba(v, v, v, alpha));
        }
    }
    return picture;
}

// Smooth stretching of uniform pixels may be off by one in a channel.
bool Near(QRgb a, QRgb b) {
    // Only the colour channels are compared, so alpha is left out of this check.
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// The quotient truncates rather than rounds. For example, 128 x 128 = 16384 / 255 = 64.25 gives
// 64, 200 x 100 = 20000 / 255 = 78.4 gives 78, and 1 x 254 / 255 = 0.996 gives 0.
TEST(ShadowPicture, MulDiv255IsTheIntegerQuotient) {
    struct Case {
        int i, j, expected;
    };
    for (const Case& c :
         {Case{255, 255, 255}, Case{128, 128, 64}, Case{1, 254, 0}, Case{200, 100, 78}, Case{0, 255, 0}}) {
        EXPECT_EQ(MulDiv255(c.i, c.j), c.expected) << c.i << " x " << c.j;
    }
}

TEST(ShadowPicture, BlurPassWorksInPlaceWithClampedCorners) {
    // One bright pixel in a 3 x 3 picture, radius 1. Worked by hand, row by row, each
    // pixel reading its already rewritten neighbours above and to the left.
    QImage picture = GreyPicture({{0, 0, 0}, {0, 200, 0}, {0, 0, 0}}, 77);
    BlurShadow(picture, 1);
    // These values hold only for the in-place pass with clamped edges described above. A blur that
    // read from a copy of the picture would produce other numbers.
    const int expected[3][3] = {{50, 12, 53}, {15, 25, 16}, {10, 10, 12}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const QRgb p = picture.pixel(x, y);
            EXPECT_EQ(qBlue(p), expected[y][x]) << x << "," << y;
            EXPECT_EQ(qRed(p), expected[y][x]) << x << "," << y;
            // Green is not checked here. Alpha is checked, because the blur must leave the alpha
            // of 77 as it was.
            EXPECT_EQ(qAlpha(p), 77) << "alpha is not the blur's";
        }
    }
}

TEST(ShadowPicture, ComposeTakesAlphaFromBlueAndPremultipliesTheColour) {
    QImage picture = GreyPicture({{128, 255, 0}}, 255);
    // Each pixel's blue becomes its alpha, and the colour is scaled by that alpha. Grey 128 gives
    // alpha 128 and colour 128 x 128 / 255 = 64, 255 gives the full colour, and 0 gives a fully
    // clear pixel.
    ComposeShadow(picture, qRgb(128, 128, 128), true);
    EXPECT_EQ(picture.pixel(0, 0), qRgba(64, 64, 64, 128));
    EXPECT_EQ(picture.pixel(1, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(picture.pixel(2, 0), qRgba(0, 0, 0, 0));

    // Recolouring keeps the alpha that is there.
    ComposeShadow(picture, qRgb(255, 0, 0), false);
    // With the last argument false, the alpha of 128 stays. Red becomes 255 x 128 / 255 = 128, and
    // green and blue become 0.
    EXPECT_EQ(picture.pixel(0, 0), qRgba(128, 0, 0, 128));
}

TEST(ShadowPicture, HaloFadesOutsideTheOwnerAndLeavesItsAreaClear) {
    // An empty region means the owner is treated as its whole 40 x 30 rectangle.
    const QImage picture = RenderShadowPicture(QSize(40, 30), QRegion(), qRgb(128, 128, 128));
    // The picture is the owner's 40 x 30 plus 16 pixels on each side, giving 72 x 62.
    ASSERT_EQ(picture.size(), QSize(72, 62));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = kShadowMargin; y < kShadowMargin + 30; ++y) {
        for (int x = kShadowMargin; x < kShadowMargin + 40; ++x) {
            ASSERT_EQ(qAlpha(picture.pixel(x, y)), 0) << "shadow under the owner at " << x << "," << y;
        }
    }
    // Row 31 lies inside the owner's rows, 16 to 45. This puts x 15, 12 and 2 at 1, 4 and 14
    // pixels left of the owner's left edge.
    const int row = 31;
    const int nearEdge = qAlpha(picture.pixel(15, row));
    const int fartherOut = qAlpha(picture.pixel(12, row));
    EXPECT_GT(nearEdge, fartherOut);
    EXPECT_GT(fartherOut, 0);
    EXPECT_EQ(qAlpha(picture.pixel(2, row)), 0) << "the three passes reach six pixels at most";
    const QRgb edge = picture.pixel(15, row);
    // Blue is compared because grey 128 premultiplied by the pixel's own alpha must equal
    // MulDiv255 of the two.
    EXPECT_EQ(qBlue(edge), MulDiv255(128, nearEdge)) << "colour premultiplied by alpha";
}

TEST(ShadowPicture, RoundedOwnerCastsShadowIntoItsCutCorners) {
    const QRegion shape = SkinWindowShape(60, 40);
    const QImage picture = RenderShadowPicture(QSize(60, 40), shape, qRgb(128, 128, 128));
    // (1, 1) of the owner is outside its rounded shape, so the halo shows there.
    EXPECT_GT(qAlpha(picture.pixel(kShadowMargin + 1, kShadowMargin + 1)), 0);
    // The owner's centre is inside its shape, so no shadow may show there.
    EXPECT_EQ(qAlpha(picture.pixel(kShadowMargin + 30, kShadowMargin + 20)), 0);
}

TEST(Skin, WindowShapeLeavesTheKeyRingOutsideAndRoundsTheCorners) {
    // The shape drops the outermost pixel ring on every side, at x 0 and 841 and at y 0 and 543.
    // It also cuts further into the corners: (1, 1) is outside, while (6, 6) is inside.
    const QRegion shape = SkinWindowShape(842, 544);
    struct Case {
        QPoint point;
        bool inside;
    };
    for (const Case& c : {Case{{0, 100}, false}, Case{{1, 100}, true}, Case{{840, 100}, true}, Case{{841, 100}, false},
                          Case{{100, 0}, false}, Case{{100, 1}, true}, Case{{100, 542}, true}, Case{{100, 543}, false},
                          Case{{1, 1}, false}, Case{{840, 542}, false}, Case{{840, 1}, false}, Case{{6, 6}, true},
                          Case{{835, 537}, true}}) {
        EXPECT_EQ(shape.contains(c.point), c.inside) << c.point.x() << "," << c.point.y();
    }
}

TEST(Skin, NineSlicesKeepTheCornersAndStretchTheTitleBand) {
    const QImage skin = MakeSkinPicture();
    ASSERT_EQ(skin.size(), QSize(100, 100));
    QImage target(842, 544, QImage::Format_RGB32);
    // Green fills the target first, so any pixel the painter skips differs from the skin.
    target.fill(Qt::green);
    PaintSkinBackground(target, skin, 842, 544);

    // Corner blocks must match the skin exactly, which proves they are copied unscaled.
    auto sameBlock = [&](QPoint targetAt, QPoint skinAt, int size) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (target.pixel(targetAt + QPoint(x, y)) != skin.pixel(skinAt + QPoint(x, y))) {
                    return ::testing::AssertionFailure() << "differs at " << x << "," << y;
                }
            }
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(sameBlock({0, 0}, {0, 0}, 40)) << "top-left 40-pixel corner";
    // The right corners start at 842 - 40 = 802 in the target and at 100 - 40 = 60 in the skin.
    // The bottom ones start at 544 - 20 = 524 and at 100 - 20 = 80.
    EXPECT_TRUE(sameBlock({802, 0}, {60, 0}, 40)) << "top-right 40-pixel corner";
    EXPECT_TRUE(sameBlock({0, 524}, {0, 80}, 20)) << "bottom-left 20-pixel corner";
    EXPECT_TRUE(sameBlock({822, 524}, {80, 80}, 20)) << "bottom-right 20-pixel corner";

    // The title band runs across the whole width of the top 40 rows.
    for (int y = 0; y < 40; ++y) {
        // A step of 37 samples the stretched middle slice along its length. Each sample is
        // compared with the skin's middle column, 50, within the one-step tolerance that smooth
        // scaling needs.
        for (int x = 40; x < 802; x += 37) {
            ASSERT_TRUE(Near(target.pixel(x, y), skin.pixel(50, y))) << x << "," << y;
        }
    }
    const QColor band = target.pixelColor(421, 16);
    EXPECT_GT(band.blue(), 150);
    EXPECT_LT(band.red(), 40);
    EXPECT_TRUE(Near(target.pixel(421, 32), qRgb(255, 255, 255))) << "the white line";
    EXPECT_TRUE(Near(target.pixel(421, 300), qRgb(220, 228, 237))) << "the body";
    EXPECT_TRUE(Near(target.pixel(421, 542), qRgb(6, 37, 62))) << "the frame along the bottom";
    // The bottom row is the colour that the window shape cuts away.
    EXPECT_TRUE(Near(target.pixel(421, 543), qRgb(255, 0, 255))) << "the key ring, outside the shape";
}

class FormShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The override is global state, so each test sets it again rather than relying on the
        // previous test.
        FormShadow::OverrideShadowsSupported(true);
        m_owner.setGeometry(300, 200, 200, 100);
        m_owner.show();
        // Showing, moving and resizing reach the shadow through queued events, and several passes
        // of the event loop let them all arrive.
        Settle();
    }
    // This is reset after every test, because one test turns support off and the change would
    // otherwise carry into later tests.
    void TearDown() override { FormShadow::OverrideShadowsSupported(true); }
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    QWidget m_owner{nullptr, Qt::FramelessWindowHint};
};

TEST_F(FormShadowTest, SitsSixteenPixelsAroundItsOwnerAndFollowsIt) {
    FormShadow shadow;
    shadow.SetOwnerForm(&m_owner);
    shadow.SetShadowColor(qRgb(128, 128, 128));
    shadow.SetShadowVisible(true);
    Settle();
    EXPECT_TRUE(shadow.isVisible());
    // The shadow's rectangle is the owner's grown by 16 on each side: 300 - 16 = 284, 200 - 16 =
    // 184, 200 + 32 = 232 and 100 + 32 = 132.
    EXPECT_EQ(shadow.geometry(), QRect(284, 184, 232, 132));
    EXPECT_EQ(shadow.Picture().size(), QSize(232, 132));
    EXPECT_EQ(shadow.RenderCount(), 1);

    m_owner.move(400, 260);
    Settle();
    EXPECT_EQ(shadow.geometry().topLeft(), QPoint(384, 244));
    // Only the position changes here, to 400 - 16 and 260 - 16, so the render count must stay at
    // 1.
    EXPECT_EQ(shadow.RenderCount(), 1) << "a plain move must not rebuild the picture";

    m_owner.resize(220, 100);
    Settle();
    // A width of 220 makes the picture 220 + 32 = 252 wide, and this size change forces the second
    // render.
    EXPECT_EQ(shadow.Picture().size(), QSize(252, 132));
    EXPECT_EQ(shadow.RenderCount(), 2);

    m_owner.hide();
    Settle();
    EXPECT_FALSE(shadow.isVisible());
    m_owner.show();
    Settle();
    EXPECT_TRUE(shadow.isVisible());
}

TEST_F(FormShadowTest, SameColourOrOwnerAgainDoesNothingAndRecolouringKeepsTheShape) {
    FormShadow shadow;
    shadow.SetOwnerForm(&m_owner);
    shadow.SetShadowVisible(true);
    shadow.SetShadowColor(qRgb(128, 128, 128));
    Settle();
    const QImage before = shadow.Picture();
    const int renders = shadow.RenderCount();

    // Setting the same colour, owner and visibility again must change neither the picture nor the
    // render count.
    shadow.SetShadowColor(qRgb(128, 128, 128));
    shadow.SetOwnerForm(&m_owner);
    shadow.SetShadowVisible(true);
    EXPECT_EQ(shadow.Picture(), before);
    EXPECT_EQ(shadow.RenderCount(), renders);

    shadow.SetShadowColor(qRgb(255, 0, 0));
    EXPECT_EQ(shadow.RenderCount(), renders) << "recoloured, not rebuilt";
    // (15, 60) lies just left of the owner inside the picture, where the halo has some alpha.
    const QPoint edge(15, 60);
    EXPECT_EQ(qAlpha(shadow.Picture().pixel(edge)), qAlpha(before.pixel(edge)));
    // With a red shadow colour, green is 0 whatever the alpha, while alpha must equal what the
    // grey shadow had.
    EXPECT_EQ(qGreen(shadow.Picture().pixel(edge)), 0);

    shadow.SetOwnerForm(nullptr);
    m_owner.move(10, 10);
    Settle();
    EXPECT_FALSE(shadow.isVisible()) << "a detached shadow no longer follows";
}

TEST_F(FormShadowTest, NeverShowsWhereTheWindowSystemCannotBlendIt) {
    // Support is turned off before the shadow is built, and TearDown turns it back on.
    FormShadow::OverrideShadowsSupported(false);
    FormShadow shadow;
    shadow.SetOwnerForm(&m_owner);
    shadow.SetShadowVisible(true);
    Settle();
    EXPECT_FALSE(shadow.isVisible());
}

}  // namespace
}  // namespace orbisk
