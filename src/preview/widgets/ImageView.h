// ImagePrev: shows one picture on a sky-blue ground, shrunk to fit when it is
// larger than the view and centred; never enlarged, never scrolled. A picture
// handed over at its ShownPixels (with that pixel ratio) is drawn as it is,
// without resampling at paint.
#pragma once

#include <QImage>
#include <QWidget>

namespace orbisk {

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return m_picture; }
    // The size a picture of `picture`'s size takes on this view: its own when it
    // fits, else shrunk to fit with its shape kept.
    QSize ShownSize(QSize picture) const;
    // The screen's pixels that size covers (more than it on a screen of a higher
    // pixel ratio), never more than the picture's own: the size a copy made for
    // this view needs to look sharp.
    QSize ShownPixels(QSize picture) const;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

}  // namespace orbisk
