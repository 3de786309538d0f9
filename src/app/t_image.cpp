#include "app/t_image.h"

#include <QImage>
#include <QPainter>

TImage::TImage(const kestrune::Picture& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

void TImage::paintEvent(QPaintEvent*) {
    const kestrune::Surface* surface = picture_.surface();
    if (!surface) return;
    // The surface's pixels are 0xFFRRGGBB words: a 32-bit RGB image as it is, no copy.
    constexpr int size = kestrune::Surface::kSize;
    QImage image(reinterpret_cast<const uchar*>(surface->bits()), size, size, qsizetype{size} * 4,
                 QImage::Format_RGB32);
    // One picture pixel to one screen pixel on any screen scale: a stimulus
    // must never be resampled. (On a scaled screen this copies the image.)
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter(this).drawImage(0, 0, image);
}
