/*
 * Decodes pictures from files or from bytes in memory, cut to a clip and shrunk to a largest size.
 * decodeFile() and decodeData() both set up a reader for decode(), which first judges the picture
 * by the size the reader reports and answers one that is too large with a placeholder and an
 * error. Cutting and scaling are given to the reader where possible, so that less has to be
 * decoded, and are done on the finished image otherwise.
 */
#include "platform/imagedecoder.h"

#include "platform/logging.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace ImageDecoder {
namespace {

QString nameOf(const QImageReader &reader)
{
    const QString file = reader.fileName();
    return file.isEmpty() ? QStringLiteral("a downloaded picture") : file;
}

// Bytes a pixel takes once decoded: 16-bit pictures decode to 64-bit pixels.
qint64 bytesPerPixel(const QImageReader &reader)
{
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid)
        return 4;
    // A 64-bit format counts 8 bytes; 8-bit grey and 24-bit colour are both counted as 4, so the
    // estimate for them is on the high side.
    return std::max<qint64>(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The largest single image the decode allocates. JPEG decodes the clip, and at a reduced
// scale, itself; the other formats decode the whole picture before it is cut and scaled.
qint64 allocationOf(const QImageReader &reader, const QSize &picture, const QSize &shown)
{
    const bool reducesItself = reader.format() == "jpeg" || reader.format() == "jpg";
    const QSize allocated = reducesItself ? shown : picture;
    // Multiplied as qint64: 60000 x 60000 pixels at 4 bytes are 14.4 billion, beyond an int.
    return qint64(allocated.width()) * allocated.height() * bytesPerPixel(reader);
}

Result refuse(const QImageReader &reader, const QSize &picture, const QSize &shown,
              const QString &why)
{
    qCWarning(lcPlatform).noquote()
        << "picture refused:" << nameOf(reader) << "is"
        << QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()) << "pixels," << why;
    Result out;
    out.refused = true;
    out.error = QStringLiteral("the picture is too large (%1 by %2 pixels)")
                    .arg(picture.width())
                    .arg(picture.height());
    // The caller still gets an image to show, in the size worked out by shownSize().
    out.image = placeholder(shown);
    return out;
}

} // namespace

QSize shownSize(const QSize &pictureSize, const QSize &maxSize, const QRect &clip)
{
    QSize size = pictureSize;
    if (clip.isValid())
        size = (clip & QRect(QPoint(0, 0), pictureSize)).size();
    // Tested first because scale() would also enlarge a picture smaller than maxSize.
    if (maxSize.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height()))
        size.scale(maxSize, Qt::KeepAspectRatio);
    // With neither a clip nor a largest size, a refused picture would otherwise get a placeholder
    // as large as itself.
    if (!clip.isValid() && !maxSize.isValid() &&
        (size.width() > PLACEHOLDER_SIDE || size.height() > PLACEHOLDER_SIDE))
        size.scale(PLACEHOLDER_SIDE, PLACEHOLDER_SIDE, Qt::KeepAspectRatio);
    // Integer scaling can reach zero: 10000 x 1 scaled into 100 x 100 gives 100 x 0, which becomes
    // 100 x 1. A clip beside the picture ends as 1 x 1.
    return size.expandedTo(QSize(1, 1));
}

QImage placeholder(const QSize &size)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    if (image.width() > 2 && image.height() > 2) {
        QPainter painter(&image);
        painter.setPen(QColor(0xB4, 0xB4, 0xB4));
        // A one-pixel pen draws one column and one row beyond the rectangle's width and height,
        // hence the -1 to keep the right and bottom edges inside.
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    return image;
}

Result decode(QImageReader &reader, const QSize &maxSize, const QRect &clip)
{
    reader.setAutoTransform(true);
    // A backstop under the estimate below: Qt refuses any single allocation above it.
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);
    const QSize picture = reader.size();
    // A reader that cannot tell the size beforehand passes by both checks, and the allocation
    // limit set above remains.
    if (picture.isValid()) {
        // A turned picture is cut and scaled after the turn, in the picture as shown.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize upright = turned ? picture.transposed() : picture;
        const QSize shown = shownSize(upright, maxSize, clip);
        if (qint64(picture.width()) * picture.height() > MAX_PIXELS)
            return refuse(reader, upright, shown,
                          QStringLiteral("more than %1 million").arg(MAX_PIXELS / 1000000));
        if (allocationOf(reader, picture, shown) > qint64(ALLOCATION_LIMIT_MB) * 1024 * 1024)
            return refuse(
                reader, upright, shown,
                QStringLiteral("its decode would take more than %1 MB").arg(ALLOCATION_LIMIT_MB));
    }

    QSize size = picture;
    // The clip is in the picture as it is shown; a picture stored turned or mirrored is
    // decoded whole and cut afterwards.
    bool cutAfter = false;
    if (clip.isValid()) {
        // Stored as 400 x 300 and turned, a picture is shown as 300 x 400; a clip around y = 350
        // is then inside the shown picture but outside the stored one, so it cannot go to the
        // reader.
        if (size.isValid() && reader.transformation() == QImageIOHandler::TransformationNone) {
            const QRect part = clip & QRect(QPoint(0, 0), size);
            if (part.isEmpty())
                return {QImage(), QStringLiteral("the picture lies outside the part asked for")};
            if (part.size() != size)
                reader.setClipRect(part);
            // The scaling below starts from the clipped part, as the reader scales after it clips.
            size = part.size();
        } else {
            cutAfter = true;
        }
    }
    if (maxSize.isValid() && !cutAfter) {
        if (size.isValid() &&
            (size.width() > maxSize.width() || size.height() > maxSize.height())) {
            size.scale(maxSize, Qt::KeepAspectRatio);
            reader.setScaledSize(size.expandedTo(QSize(1, 1)));
        }
    }
    Result out;
    if (!reader.read(&out.image)) {
        out.error = reader.errorString();
        return out;
    }
    if (cutAfter) {
        const QRect part = clip & out.image.rect();
        if (part.isEmpty())
            return {QImage(), QStringLiteral("the picture lies outside the part asked for")};
        if (part != out.image.rect())
            out.image = out.image.copy(part);
    }
    // Catches what the reader could not fit: pictures of unknown size, those cut afterwards, and
    // turned ones. Stored as 4000 x 3000 with a limit of 800 x 600, a turned picture is read at
    // 800 x 600, comes out as 600 x 800 and is shrunk here to 450 x 600.
    if (maxSize.isValid() &&
        (out.image.width() > maxSize.width() || out.image.height() > maxSize.height()))
        out.image = out.image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return out;
}

Result decodeFile(const QString &path, const QSize &maxSize, const QRect &clip)
{
    QImageReader reader(path);
    return decode(reader, maxSize, clip);
}

Result decodeData(const QByteArray &data, const QSize &maxSize, const QRect &clip)
{
    // QBuffer takes a pointer to a non-const array; this copy shares its bytes with data. It is
    // declared before the buffer and the reader, so it outlives both.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, maxSize, clip);
}

} // namespace ImageDecoder
