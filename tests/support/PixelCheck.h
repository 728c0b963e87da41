// Judging a drawn picture by its pixels: a colour within a tolerance, since
// resampling blends only the edges between flat areas and lossy media shift
// colours a little.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>

namespace orbisk::test {

// The sum of the three channel differences is at most `tolerance`.
inline ::testing::AssertionResult ColourNear(const QImage& image, int x, int y, const QColor& expected, int tolerance) {
    const QColor actual = image.pixelColor(x, y);
    const int diff = std::abs(actual.red() - expected.red()) + std::abs(actual.green() - expected.green()) +
                     std::abs(actual.blue() - expected.blue());
    if (diff <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

}  // namespace orbisk::test
