#pragma once

#include <QRect>
#include <cstdint>

class QImage;

// The pixel work of the frosted-glass layer, on premultiplied ARGB32 images.
//
// The blur is one box-filter pass 32 pixels wide and 32 high (each output pixel is the
// mean of the 32 by 32 pixels from 16 before to 15 after it, edge pixels repeated),
// computed with running sums in integers. Whitening is the colour transform "every
// colour channel times 5 plus 255, alpha times 0.75" drawn over the pixel with the
// screen blend mode: the transformed pixel is white at three quarters of the pixel's
// alpha, so an opaque pixel ends three quarters of the way to white.
namespace FrostFilter {

constexpr int kBoxSize = 32;

// Blur then whiten, in place, within rect (clipped to the image), in one pass over it.
void frost(QImage &image, const QRect &rect);

void boxBlur(QImage &image, const QRect &rect);
void whiten(QImage &image, const QRect &rect);

// One premultiplied pixel (0xAARRGGBB) whitened.
uint32_t whitenPixel(uint32_t premultiplied);

} // namespace FrostFilter
