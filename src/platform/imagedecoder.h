#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QImageReader;

// Decodes pictures from content at the size they are shown, and refuses those whose
// decode would take memory out of all proportion to any screen.
//
// Only the part asked for is decoded (a clip, in the picture's own pixels) and only as
// large as asked for (a size to fit inside, keeping the aspect ratio, never enlarged);
// formats that decode at a reduced size themselves (JPEG) never hold the full picture.
// A picture is refused when its header gives more than MAX_PIXELS, or when one
// allocation of its decode would pass ALLOCATION_LIMIT_MB (formats without a reduced
// decode allocate the whole picture first). A refused picture is logged once with its
// name and size and answered with placeholder(): the screen shows a plain page where
// the picture would be, never an unbounded allocation. Safe on any thread.
namespace ImageDecoder {

// 8192 by 8192: more than any picture a screen of this application shows needs, well
// below what a hostile header can claim.
inline constexpr qint64 MAX_PIXELS = 8192LL * 8192;
// One decoded image: a 4096-by-4096 picture in 32 bits.
inline constexpr int ALLOCATION_LIMIT_MB = 64;
// The side a placeholder for a picture shown whole is fitted into.
inline constexpr int PLACEHOLDER_SIDE = 1024;

struct Result
{
    QImage image;  // the picture, or the placeholder when refused
    QString error; // why there is no picture (empty when there is one)
    bool refused = false;
};

Result decode(QImageReader &reader, const QSize &maxSize = QSize(), const QRect &clip = QRect());
Result decodeFile(const QString &path, const QSize &maxSize = QSize(), const QRect &clip = QRect());
Result decodeData(const QByteArray &data, const QSize &maxSize = QSize(),
                  const QRect &clip = QRect());

// The size a picture of pictureSize is shown at: cut to the clip, fitted into maxSize.
QSize shownSize(const QSize &pictureSize, const QSize &maxSize, const QRect &clip);
// A plain light page with a thin frame, opaque.
QImage placeholder(const QSize &size);

} // namespace ImageDecoder
