/*
 * Paints the four 16 by 16 task-list pictures at run time with QPainter instead of loading image
 * files, and hands them out by index. Each Draw* function paints one picture in pixmap
 * coordinates, and Draw runs it on a transparent, antialiased pixmap and wraps the result in a
 * QIcon. TaskIcon paints all four once, on its first call, and keeps them in a function-local
 * static array in the order video, audio, picture, unusable, which is the order an index selects.
 * Any index outside IconVideo to IconUnusable gets the unusable picture.
 */
#include "tasks/widgets/TaskIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

#include "tasks/TaskFiles.h"

namespace orbisk {

namespace {

// Width and height of every pixmap; the coordinates in the Draw functions are laid out for this
// 16-pixel square, so changing it alone would not scale the pictures.
constexpr int kSize = 16;

// A strip of film: dark frame with sprocket holes and a blue picture.
void DrawVideo(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 48, 60));
    p.drawRoundedRect(QRectF(1, 2, 14, 12), 2, 2);
    p.setBrush(QColor(230, 235, 240));
    // Five holes along each edge, at x = 2, 5, 8, 11 and 14, above and below the picture area.
    for (int x = 2; x < 15; x += 3) {
        p.drawRect(QRectF(x, 3, 2, 1.5));
        p.drawRect(QRectF(x, 11.5, 2, 1.5));
    }
    // The gradient runs from y = 5 to y = 11, the same span as the rectangle it fills below, so
    // the sky goes from light at its top to dark at its bottom.
    QLinearGradient sky(0, 5, 0, 11);
    sky.setColorAt(0, QColor(90, 170, 235));
    sky.setColorAt(1, QColor(30, 100, 180));
    p.setBrush(sky);
    p.drawRect(QRectF(2, 5, 12, 6));
}

// A pair of quavers.
void DrawAudio(QPainter& p) {
    const QColor ink(40, 110, 60);
    p.setPen(QPen(ink, 1.6));
    p.drawLine(QPointF(6, 12), QPointF(6, 3));
    p.drawLine(QPointF(13, 11), QPointF(13, 2));
    // The beam joining the two stem tops is drawn with a thicker pen than the stems.
    p.setPen(QPen(ink, 2.2));
    p.drawLine(QPointF(6, 3.2), QPointF(13, 2.2));
    // The note heads are filled shapes with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(2, 10.5, 5, 4));
    p.drawEllipse(QRectF(9, 9.5, 5, 4));
}

// A framed landscape: sun and hills.
void DrawPicture(QPainter& p) {
    p.setPen(QPen(QColor(120, 90, 40), 1));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 180, 30));
    p.drawEllipse(QRectF(9, 4, 3.5, 3.5));
    QPainterPath hills;
    hills.moveTo(2, 13);
    hills.lineTo(6, 7);
    hills.lineTo(9, 10.5);
    hills.lineTo(11, 9);
    hills.lineTo(14, 13);
    // Closing the path draws the straight edge from (14, 13) back to (2, 13), which forms the
    // bottom of the hills.
    hills.closeSubpath();
    p.setBrush(QColor(70, 140, 60));
    p.drawPath(hills);
}

// A grey sheet crossed out in red: nothing this program can convert.
void DrawUnusable(QPainter& p) {
    p.setPen(QPen(QColor(130, 130, 130), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(2.5, 1.5, 10, 13));
    // Round caps soften the ends of the two strokes of the cross.
    p.setPen(QPen(QColor(205, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(13, 13));
    p.drawLine(QPointF(13, 5), QPointF(5, 13));
}

// The fill is needed because a new QPixmap's content is undefined, and painting is ended before
// the pixmap goes into the QIcon.
QIcon Draw(void (*paint)(QPainter&)) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon TaskIcon(int index) {
    // Built once, on the first call; QPixmap needs the application object, so the first call must
    // come after it exists.
    static const std::array<QIcon, 4> icons{Draw(DrawVideo), Draw(DrawAudio), Draw(DrawPicture), Draw(DrawUnusable)};
    // For example, -1 or 7 both give the unusable picture.
    if (index < IconVideo || index > IconUnusable) index = IconUnusable;
    return icons[static_cast<size_t>(index)];
}

}  // namespace orbisk
