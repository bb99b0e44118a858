// Picture decoding bounded by what is shown: real files cut and scaled, and files whose
// headers claim sizes no screen needs refused with a placeholder and a log line, before
// anything of their size is allocated; the loader hands the placeholder on.

#include "platform/imagedecoder.h"
#include "platform/imageloader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32Of(body), crc.data());
    png += length + body + crc;
}

// A PNG that is only its header: what a reader learns of its size before any pixel.
QByteArray pngHeader(quint32 width, quint32 height, int bitDepth = 8)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = char(bitDepth);
    ihdr[9] = 6; // RGBA
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", QByteArray());
    appendChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A real small JPEG whose frame header is made to claim another size.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg = encoded(image, "JPEG");
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        if (quint8(jpeg[i]) == 0xFF && quint8(jpeg[i + 1]) == 0xC0) {
            qToBigEndian(height, jpeg.data() + i + 5);
            qToBigEndian(width, jpeg.data() + i + 7);
            break;
        }
    }
    return jpeg;
}

QImage scene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 100 && y < size.height(); ++y)
        for (int x = 0; x < 100 && x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace

class TestImageDecoder : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning() << "cannot write" << path;
        return path;
    }

private slots:
    void refusesWhatNoScreenNeeds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QSize>("placeholder");

        QTest::newRow("PNG header of 100000 square, shown whole")
            << pngHeader(100000, 100000) << QSize() << QRect() << QSize(1024, 1024);
        QTest::newRow("PNG of 9000 by 3000, fitted into a thumbnail")
            << pngHeader(9000, 3000) << QSize(300, 300) << QRect() << QSize(300, 100);
        QTest::newRow("JPEG header of 60000 square, a tile's corner")
            << jpegClaiming(60000, 60000) << QSize() << QRect(0, 0, 294, 164) << QSize(294, 164);
        // Below the pixel limit, but a PNG decodes whole before it is cut: 4500 square in
        // 32 bits is 77 MB, 3000 square in 64 bits 69 MB.
        QTest::newRow("PNG of 4500 square, a tile's corner")
            << pngHeader(4500, 4500) << QSize() << QRect(0, 0, 294, 164) << QSize(294, 164);
        QTest::newRow("16-bit PNG of 3000 square")
            << pngHeader(3000, 3000, 16) << QSize(969, 768) << QRect() << QSize(768, 768);
    }
    void refusesWhatNoScreenNeeds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, maxSize);
        QFETCH(QRect, clip);
        QFETCH(QSize, placeholder);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^picture refused: "));
        const ImageDecoder::Result result = ImageDecoder::decodeData(bytes, maxSize, clip);
        QVERIFY(result.refused);
        QVERIFY(result.error.contains("too large"));
        QCOMPARE(result.image.size(), placeholder);
        QCOMPARE(result.image.pixelColor(placeholder.width() / 2, placeholder.height() / 2),
                 ImageDecoder::placeholder(QSize(10, 10)).pixelColor(5, 5));
    }

    // Just under the limits nothing is refused: such a header with no pixels behind it
    // is an ordinary failure.
    void headersWithinTheLimitsAreRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("8-bit PNG of 3000 square (36 MB)") << pngHeader(3000, 3000);
        QTest::newRow("JPEG header of 8000 square, cut to a tile") << jpegClaiming(8000, 8000);
    }
    void headersWithinTheLimitsAreRead()
    {
        QFETCH(QByteArray, bytes);
        const ImageDecoder::Result result =
            ImageDecoder::decodeData(bytes, QSize(), QRect(0, 0, 294, 164));
        QVERIFY(!result.refused);
        QVERIFY(!result.error.contains("too large"));
    }

    void decodesOnlyWhatIsShown_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("JPEG of 5000 square, a tile's corner")
            << "JPEG" << QSize(5000, 5000) << QSize() << QRect(0, 0, 294, 164) << QSize(294, 164);
        QTest::newRow("JPEG of 5000 square, fitted into the screen")
            << "JPEG" << QSize(5000, 5000) << QSize(1024, 768) << QRect() << QSize(768, 768);
        QTest::newRow("PNG smaller than the clip")
            << "PNG" << QSize(200, 80) << QSize() << QRect(0, 0, 294, 164) << QSize(200, 80);
        QTest::newRow("PNG clipped, then fitted") << "PNG" << QSize(1200, 900) << QSize(100, 100)
                                                  << QRect(0, 0, 400, 200) << QSize(100, 50);
    }
    void decodesOnlyWhatIsShown()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(QSize, maxSize);
        QFETCH(QRect, clip);
        QFETCH(QSize, decoded);
        const QString path = write(QStringLiteral("shown.") + format.toLower(),
                                   encoded(scene(size), qPrintable(format)));
        const ImageDecoder::Result result = ImageDecoder::decodeFile(path, maxSize, clip);
        QCOMPARE(result.error, QString());
        QVERIFY(!result.refused);
        QCOMPARE(result.image.size(), decoded);
        // The top-left corner of the picture is where the cut begins.
        const QColor corner = result.image.pixelColor(1, 1);
        QVERIFY2(corner.red() > 200 && corner.blue() < 60, qPrintable(corner.name()));
    }

    // The loader delivers a refused picture as its placeholder, once, and says so.
    void loaderDeliversThePlaceholder()
    {
        const QString path = write(QStringLiteral("bomb.png"), pngHeader(50000, 50000));
        ImageLoader loader;
        QSignalSpy loaded(&loader, &ImageLoader::loaded);
        QSignalSpy failed(&loader, &ImageLoader::failed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^picture refused: .*bomb.png"));
        loader.load(path, QSize(294, 164));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(loader.isRefused());
        QCOMPARE(loader.image().size(), QSize(164, 164));
        QVERIFY(loader.errorString().contains("50000 by 50000"));

        // The next load of an ordinary picture is not refused.
        const QString fine = write(QStringLiteral("fine.png"), encoded(scene({300, 200}), "PNG"));
        loader.load(fine, QSize(150, 100));
        QVERIFY(loaded.wait(10000));
        QVERIFY(!loader.isRefused());
        QCOMPARE(loader.image().size(), QSize(150, 100));
    }
};

QTEST_GUILESS_MAIN(TestImageDecoder)
#include "tst_imagedecoder.moc"
