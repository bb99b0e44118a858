/*
 * Pins down the binary format and the refusal rules of reference files with a picture drawn once
 * at the start. That picture and the file made from it are shared by the tests; those that need
 * damage change a copy. The layout test reads the bytes by hand at fixed offsets, and the damage
 * rows use the same offsets to break one thing at a time, most of them signed again with an
 * independent checksum helper. The remaining tests go through the public calls and check which
 * input is accepted, what size it is analysed at and which message a refusal gives.
 */
#include "scenemaker.h"

#include "artwork/artwork.h"
#include "recognition/featureextractor.h"
#include "recognition/recognitionreference.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// CRC-32 as zip and PNG use it, written out here so that the file format is pinned to
// the standard checksum rather than to whatever the code computes.
quint32 standardCrc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        // Eight shifts handle one byte, low bit first. The term 0 - (crc & 1) is all ones when the
        // bit about to fall out is 1 and zero otherwise, so the polynomial is mixed in without a
        // branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Re-signs a file after the test has changed it, so that only the change is judged.
QByteArray resigned(QByteArray bytes)
{
    // The last four bytes are the checksum and it covers everything before them, so the input must
    // be at least four bytes long. What those four held before does not matter.
    const QByteArray body = bytes.left(bytes.size() - 4);
    qToLittleEndian<quint32>(standardCrc32(body), bytes.data() + bytes.size() - 4);
    return bytes;
}

// Returns the image as the bytes a picture file would hold. The quality of 90 matters for JPEG;
// PNG keeps the pixels exact whatever the number.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace

class TestRecognitionReference : public QObject
{
    Q_OBJECT
private:
    // Both are set in initTestCase() and only read afterwards. Qt calls a _data function just
    // before its test, so the rows can build on them.
    QImage _picture;
    QByteArray _file;

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        _picture = SceneMaker::playground(3);
        _file = RecognitionReference::fromPicture(_picture);
        // A failure here makes Qt skip the tests, which would otherwise read at offsets in an
        // empty array.
        QVERIFY(!_file.isEmpty());
    }

    // This is the published check value for CRC-32. The layout test and the signed damage rows
    // rest on the helper, so it is proved on its own first.
    void standardCrc32HelperIsRight() { QCOMPARE(standardCrc32("123456789"), 0xCBF43926u); }

    void fileLayoutIsTheDocumentedOne()
    {
        const char *p = _file.constData();
        QCOMPARE(QByteArray(p, 4), QByteArray("CRVR"));
        QCOMPARE(qFromLittleEndian<quint16>(p + 4), quint16(1));
        // The point count fixes the size of the file: 16 header bytes, 56 for each point, one byte
        // for each thumbnail pixel and 4 for the checksum. With a 48 x 36 thumbnail that is 1748 +
        // 56 * n, so 100 points give 7348 bytes.
        const int n = qFromLittleEndian<quint16>(p + 6);
        QVERIFY(n >= RecognitionReference::MIN_POINTS && n <= FeatureExtractor::PICTURE_POINTS);
        // A 480 x 360 picture is analysed at 320 x 240.
        QCOMPARE(qFromLittleEndian<quint16>(p + 8), quint16(320));
        QCOMPARE(qFromLittleEndian<quint16>(p + 10), quint16(240));
        const int tw = quint8(p[12]);
        const int th = quint8(p[13]);
        QCOMPARE(tw, 48);
        QCOMPARE(th, 36);
        QCOMPARE(_file.size(), qsizetype(16 + 56 * n + tw * th + 4));
        QCOMPARE(qFromLittleEndian<quint32>(p + _file.size() - 4),
                 standardCrc32(_file.left(_file.size() - 4)));
        // The size bands come interleaved, each strongest first, so that any leading part
        // holds every band: a recognizer keeping fewer points keeps all sizes.
        const auto band = [](int octave) { return octave < 3 ? 0 : (octave < 6 ? 1 : 2); };
        // Each band has its own falling sequence. Starting at infinity lets the first point of a
        // band pass whatever its response.
        float last[3] = {INFINITY, INFINITY, INFINITY};
        int inFirst60[3] = {};
        for (int i = 0; i < n; ++i) {
            const char *r = p + 16 + 56 * i;
            float response;
            // The float is stored as its bit pattern in little-endian order, so it is read as an
            // integer and then copied into a float. A plain cast of the pointer would depend on
            // the machine's byte order and alignment.
            const quint32 bits = qFromLittleEndian<quint32>(r + 16);
            std::memcpy(&response, &bits, 4);
            const int b = band(quint8(r[20]));
            QVERIFY(response <= last[b]);
            last[b] = response;
            if (i < 60)
                ++inFirst60[b];
        }
        // The three minimums add up to 50 of the first 60 points, which leaves 10 places that may
        // fall to whichever band the file gives them.
        QVERIFY2(
            inFirst60[0] >= 24 && inFirst60[1] >= 16 && inFirst60[2] >= 10,
            qPrintable(
                QStringLiteral("%1 %2 %3").arg(inFirst60[0]).arg(inFirst60[1]).arg(inFirst60[2])));
    }

    void parsingGivesBackWhatWasWritten()
    {
        const std::optional<RecognitionReference> first = RecognitionReference::parse(_file);
        QVERIFY(first);
        // Writing a parsed file again must give the same bytes, so parsing may neither round a
        // value nor change the order of the points.
        QCOMPARE(first->toBytes(), _file);
        const FeatureSet &f = first->features();
        QCOMPARE(f.width, 320);
        QCOMPARE(f.height, 240);
        QCOMPARE(first->thumbnail().cols, 48);
        QCOMPARE(first->thumbnail().rows, 36);
        for (const FeaturePoint &p : f.points) {
            // Points may lie up to 4 pixels outside the 320 x 240 picture.
            QVERIFY(p.x >= -4 && p.x <= 324);
            QVERIFY(p.y >= -4 && p.y <= 244);
        }
    }

    void damagedFilesAreRefusedWhole_data()
    {
        // Each row pairs the bytes with a piece of the expected message, so a file refused for the
        // wrong reason also fails.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QByteArray f = _file;
        QTest::newRow("empty") << QByteArray() << "not a reference file";
        QTest::newRow("a picture's bytes") << encoded(_picture, "PNG") << "not a reference file";
        QTest::newRow("magic only") << QByteArray("CRVR") << "truncated";
        QTest::newRow("one byte short") << f.left(f.size() - 1) << "length";
        QTest::newRow("one byte more") << (f + 'x') << "length";
        QByteArray flipped = f;
        // Byte 200 is 16 + 56 * 3 + 16, inside the record of point 3. The file is not signed
        // again, so the checksum has to catch the single bit.
        flipped[200] = char(flipped[200] ^ 0x10);
        QTest::newRow("one bit changed") << flipped << "checksum";
        QByteArray version = f;
        qToLittleEndian<quint16>(2, version.data() + 4);
        QTest::newRow("later version") << resigned(version) << "version 2";
        // Builds a file whose length is right for zero points: 16 + 48 * 36 + 4 = 1748 bytes. Only
        // the count is then left to object to. The last four zeros are room for the checksum that
        // resigned() writes.
        QByteArray none = f.left(16);
        qToLittleEndian<quint16>(0, none.data() + 6);
        none += QByteArray(48 * 36, '\0') + QByteArray(4, '\0');
        none[12] = char(48);
        none[13] = char(36);
        QTest::newRow("no points") << resigned(none) << "out of range";
        QByteArray count = f;
        // One more point in the header asks for 56 bytes that the file does not have.
        qToLittleEndian<quint16>(quint16(qFromLittleEndian<quint16>(f.constData() + 6) + 1),
                                 count.data() + 6);
        QTest::newRow("count larger than the points") << resigned(count) << "length";
        QByteArray thumb = f;
        // A width of 4 also makes the length wrong, by 44 * 36 = 1584 bytes. The expected message
        // is about the range, so the header values must be judged before the length.
        thumb[12] = char(4);
        QTest::newRow("thumbnail too small") << resigned(thumb) << "out of range";
        QByteArray far = f;
        const float away = 5000.f;
        quint32 bits;
        std::memcpy(&bits, &away, 4);
        // Offset 0 of a record is a coordinate. Point 3 starts at 16 + 56 * 3 = 184, and the
        // message must name the point by its index counted from 0.
        qToLittleEndian<quint32>(bits, far.data() + 16 + 56 * 3);
        QTest::newRow("point outside the picture") << resigned(far) << "point 3";
        QByteArray nan = f;
        // NaN compares false with every bound, so a check that merely asks whether a value is too
        // small or too large would let it through. It goes into point 5 at offset 12, which is
        // byte 308.
        const float notANumber = NAN;
        std::memcpy(&bits, &notANumber, 4);
        qToLittleEndian<quint32>(bits, nan.data() + 16 + 56 * 5 + 12);
        QTest::newRow("angle not a number") << resigned(nan) << "point 5";
    }

    void damagedFilesAreRefusedWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!RecognitionReference::parse(bytes, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void picturesAreAcceptedWhereReferencesAre_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("reference file") << _file << true;
        QTest::newRow("PNG picture") << encoded(_picture, "PNG") << true;
        QTest::newRow("JPEG picture") << encoded(_picture, "JPG") << true;
        QTest::newRow("text") << QByteArray("playground") << false;
        // A single colour has nothing to find points on. It decodes as a valid picture and must
        // still be refused.
        QImage flat(400, 300, QImage::Format_RGB32);
        flat.fill(QColor(120, 160, 90));
        QTest::newRow("flat picture") << encoded(flat, "PNG") << false;
    }

    void picturesAreAcceptedWhereReferencesAre()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        const std::optional<RecognitionReference> ref = RecognitionReference::fromData(bytes);
        QCOMPARE(bool(ref), accepted);
        if (accepted)
            QVERIFY(ref->features().size() >= RecognitionReference::MIN_POINTS);
    }

    void portraitPicturesKeepTheirShape()
    {
        const QImage portrait = SceneMaker::playground(4, QSize(300, 450));
        const std::optional<RecognitionReference> ref = RecognitionReference::analyse(portrait);
        QVERIFY(ref);
        // The longer side becomes 320, so the width is 300 * 320 / 450 = 213.3, cut to 213. The
        // thumbnail follows the same rule with 48: 300 * 48 / 450 = 32.
        QCOMPARE(ref->features().width, 213);
        QCOMPARE(ref->features().height, 320);
        QCOMPARE(ref->thumbnail().cols, 32);
        QCOMPARE(ref->thumbnail().rows, 48);
    }

    void transparentPartsCountAsPaper()
    {
        // A card with a transparent surround analyses like the same card on white.
        const QImage card = SceneMaker::pricingCard(true, QSize(400, 300));
        QImage cut(card.size(), QImage::Format_ARGB32);
        cut.fill(Qt::transparent);
        QImage white(card.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        // Leaves a margin of 30 pixels on each side that is transparent in one image and white in
        // the other. The inner pixels are the same in both.
        for (int y = 30; y < 270; ++y) {
            for (int x = 30; x < 370; ++x) {
                cut.setPixel(x, y, card.pixel(x, y));
                white.setPixel(x, y, card.pixel(x, y));
            }
        }
        QCOMPARE(RecognitionReference::fromPicture(cut), RecognitionReference::fromPicture(white));
    }

    void writeFileMakesAReferenceOrSaysWhyNot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("design 12.jpg");
        QVERIFY(_picture.save(picture, "JPG", 92));
        const QString ref = dir.filePath("design 12.ref");
        QString error;
        QVERIFY2(RecognitionReference::writeFile(picture, ref, &error), qPrintable(error));
        QFile written(ref);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(RecognitionReference::parse(written.readAll()));

        // The target path already holds a good file and error is empty or unused so far, so the
        // message checked here comes from this call.
        QVERIFY(!RecognitionReference::writeFile(dir.filePath("missing.jpg"), ref, &error));
        QVERIFY2(error.contains("cannot read picture"), qPrintable(error));

        QImage flat(400, 300, QImage::Format_RGB32);
        flat.fill(Qt::darkGreen);
        const QString flatPath = dir.filePath("flat.png");
        QVERIFY(flat.save(flatPath));
        QVERIFY(!RecognitionReference::writeFile(flatPath, dir.filePath("flat.ref"), &error));
        QVERIFY2(error.contains("too little detail"), qPrintable(error));
        // A refused picture must leave nothing behind that could later be taken for a reference.
        QVERIFY(!QFile::exists(dir.filePath("flat.ref")));

        // The picture itself is good here, so the failure comes from the target. Missing folders
        // are not created.
        QVERIFY(!RecognitionReference::writeFile(picture, dir.filePath("no/such/folder/x.ref"),
                                                 &error));
        QVERIFY2(error.contains("cannot write"), qPrintable(error));
    }
};

QTEST_MAIN(TestRecognitionReference)
#include "tst_recognitionreference.moc"
