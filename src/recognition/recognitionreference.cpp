/*
 * Turns pictures into compact binary references and reads them back. Pictures go through
 * analyse(), which extracts the features and thumbnail; toBytes() then lays them out as header,
 * point records, thumbnail and checksum. parse() reverses that layout, so the offsets in the two
 * methods must change together, along with VERSION. fromData() looks at the first bytes to choose
 * between parse() and analyse(). Failures come back as an empty result or false, with a reason for
 * callers that passed an error string.
 */
#include "recognition/recognitionreference.h"

#include "recognition/appearancecheck.h"
#include "recognition/featureextractor.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr char MAGIC[4] = {'C', 'R', 'V', 'R'};

const std::array<quint32, 256> &crcTable()
{
    // Built on the first call and then shared; C++ guarantees that a local static is initialised
    // once even when threads race for it.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // Eight shifts handle the eight bits of the index, lowest bit first. For i = 128,
            // seven plain shifts bring c to 1, and the eighth shifts it out and leaves 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Table-driven CRC-32, one byte per step. The inverted start value makes leading zero bytes count,
// and the result is inverted again at the end: the text "123456789" gives 0xCBF43926, and no data
// gives 0.
quint32 crc32(const char *data, qsizetype size)
{
    const auto &table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Stores the float's bit pattern in little-endian order, whatever the host's byte order: 1.0 has
// the bits 0x3F800000 and becomes the bytes 00 00 80 3F. memcpy reads the bits without breaking
// the aliasing rules.
void putFloat(char *at, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    qToLittleEndian(bits, at);
}

float getFloat(const char *at)
{
    const quint32 bits = qFromLittleEndian<quint32>(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Returns false in every case, so functions returning bool can report and leave in one statement;
// those returning an optional call it and then return nullopt. A null error drops the reason.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

RecognitionReference::RecognitionReference(FeatureSet features, cv::Mat thumbnail)
    : _features(std::move(features)), _thumbnail(std::move(thumbnail))
{}

// Points and descriptors are read with the same index, so both lists need at least n entries.
// Points beyond MAX_POINTS are dropped from the end, which keeps the ones placed first.
QByteArray RecognitionReference::toBytes() const
{
    const int n = std::min(_features.size(), MAX_POINTS);
    // Each thumbnail side has a single byte in the header, hence the limit of 255. A thumbnail
    // that is empty, too large or not 8-bit grey is written as 0 by 0 with no pixels.
    const bool thumb = !_thumbnail.empty() && _thumbnail.type() == CV_8UC1 &&
                       _thumbnail.cols <= 255 && _thumbnail.rows <= 255;
    const int tw = thumb ? _thumbnail.cols : 0;
    const int th = thumb ? _thumbnail.rows : 0;
    // The zero fill also supplies the reserved bytes, which nothing below writes. With 100 points
    // and a 32 by 32 thumbnail the size is 16 + 5600 + 1024 + 4 = 6644 bytes.
    QByteArray out(HEADER_SIZE + RECORD_SIZE * n + tw * th + 4, '\0');
    char *p = out.data();
    std::memcpy(p, MAGIC, 4);
    qToLittleEndian<quint16>(VERSION, p + 4);
    qToLittleEndian<quint16>(quint16(n), p + 6);
    qToLittleEndian<quint16>(quint16(std::clamp(_features.width, 0, MAX_SIDE)), p + 8);
    qToLittleEndian<quint16>(quint16(std::clamp(_features.height, 0, MAX_SIDE)), p + 10);
    // A side above 127 may turn negative in a signed char, but the byte is the same; parse() reads
    // it through quint8, so 200 comes back as 200.
    p[12] = char(tw);
    p[13] = char(th);
    for (int i = 0; i < n; ++i) {
        char *r = p + HEADER_SIZE + RECORD_SIZE * i;
        const FeaturePoint &fp = _features.points[size_t(i)];
        putFloat(r, fp.x);
        putFloat(r + 4, fp.y);
        putFloat(r + 8, fp.size);
        putFloat(r + 12, fp.angle);
        putFloat(r + 16, fp.response);
        r[20] = char(std::clamp(fp.octave, 0, 255));
        for (int w = 0; w < 4; ++w)
            qToLittleEndian<quint64>(_features.descriptors[size_t(i)].w[w], r + 24 + 8 * w);
    }
    char *t = p + HEADER_SIZE + RECORD_SIZE * n;
    // Copied row by row because a cv::Mat may have padding between rows, while the file has none.
    for (int y = 0; y < th; ++y)
        std::memcpy(t + y * tw, _thumbnail.ptr(y), size_t(tw));
    const qsizetype body = out.size() - 4;
    // The checksum has to come last, since it covers every byte written above.
    qToLittleEndian<quint32>(crc32(p, body), p + body);
    return out;
}

bool RecognitionReference::hasReferenceMagic(const QByteArray &bytes)
{
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), MAGIC, 4) == 0;
}

// The checks run in a fixed order, each one making the next possible: the magic, enough bytes for
// the header, the version, the header ranges, the exact length, the checksum and finally each
// point. The first failure ends the parse, so no partly filled reference is returned.
std::optional<RecognitionReference> RecognitionReference::parse(const QByteArray &bytes,
                                                                QString *error)
{
    if (!hasReferenceMagic(bytes)) {
        fail(error, QStringLiteral("not a reference file"));
        return std::nullopt;
    }
    // From here on at least 20 bytes exist, so the header fields can be read at their fixed
    // offsets.
    if (bytes.size() < HEADER_SIZE + 4) {
        fail(error, QStringLiteral("truncated reference file"));
        return std::nullopt;
    }
    const char *p = bytes.constData();
    const quint16 version = qFromLittleEndian<quint16>(p + 4);
    // Checked before the other fields, because their meaning depends on the version.
    if (version != VERSION) {
        fail(error, QStringLiteral("unsupported reference file version %1").arg(version));
        return std::nullopt;
    }
    const int n = qFromLittleEndian<quint16>(p + 6);
    const int width = qFromLittleEndian<quint16>(p + 8);
    const int height = qFromLittleEndian<quint16>(p + 10);
    const int tw = quint8(p[12]);
    const int th = quint8(p[13]);
    if (n < 1 || n > MAX_POINTS || width < 1 || width > MAX_SIDE || height < 1 ||
        height > MAX_SIDE || tw < AppearanceCheck::THUMBNAIL_MIN_SIDE ||
        th < AppearanceCheck::THUMBNAIL_MIN_SIDE) {
        fail(error, QStringLiteral("reference file header out of range"));
        return std::nullopt;
    }
    // The length must match exactly, so extra bytes at the end are refused too. This check keeps
    // the record and thumbnail reads below inside the buffer.
    if (bytes.size() !=
        qsizetype(HEADER_SIZE) + qsizetype(RECORD_SIZE) * n + qsizetype(tw) * th + 4) {
        fail(error, QStringLiteral("reference file length does not match its point count"));
        return std::nullopt;
    }
    const qsizetype body = bytes.size() - 4;
    // A matching checksum only shows that the bytes are as they were written; the values are still
    // checked point by point below.
    if (qFromLittleEndian<quint32>(p + body) != crc32(p, body)) {
        fail(error, QStringLiteral("reference file checksum mismatch"));
        return std::nullopt;
    }
    FeatureSet set;
    set.width = width;
    set.height = height;
    set.points.resize(size_t(n));
    set.descriptors.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const char *r = p + HEADER_SIZE + RECORD_SIZE * i;
        FeaturePoint &fp = set.points[size_t(i)];
        fp.x = getFloat(r);
        fp.y = getFloat(r + 4);
        fp.size = getFloat(r + 8);
        fp.angle = getFloat(r + 12);
        fp.response = getFloat(r + 16);
        fp.octave = quint8(r[20]);
        // Coordinates feed the homography: anything outside the picture (give or take
        // the edge corners) or not a number would make the geometry meaningless.
        const bool sane = std::isfinite(fp.x) && std::isfinite(fp.y) && std::isfinite(fp.size) &&
                          std::isfinite(fp.angle) && std::isfinite(fp.response) && fp.x >= -4 &&
                          fp.x <= width + 4 && fp.y >= -4 && fp.y <= height + 4 && fp.angle >= -1 &&
                          fp.angle <= 361 && fp.size >= 0 && fp.octave < 32;
        // One bad point rejects the whole file. With a width of 640, x = -3.5 passes and x = 645
        // does not. An angle of -1 is allowed because OpenCV uses it for a keypoint without
        // orientation.
        if (!sane) {
            fail(error, QStringLiteral("reference file point %1 out of range").arg(i));
            return std::nullopt;
        }
        for (int w = 0; w < 4; ++w)
            set.descriptors[size_t(i)].w[w] = qFromLittleEndian<quint64>(r + 24 + 8 * w);
    }
    // The matrix allocates its own pixels, so the reference does not depend on bytes after the
    // return. cv::Mat takes rows before columns.
    cv::Mat thumbnail(th, tw, CV_8UC1);
    const char *t = p + HEADER_SIZE + RECORD_SIZE * n;
    for (int y = 0; y < th; ++y)
        std::memcpy(thumbnail.ptr(y), t + y * tw, size_t(tw));
    return RecognitionReference(std::move(set), std::move(thumbnail));
}

std::optional<RecognitionReference> RecognitionReference::fromData(const QByteArray &bytes,
                                                                   QString *error)
{
    // Data with the magic is only ever treated as a reference file: if parse() refuses it, it is
    // not tried as a picture, and the caller gets the precise reason.
    if (hasReferenceMagic(bytes))
        return parse(bytes, error);
    QImage picture;
    if (!picture.loadFromData(bytes)) {
        fail(error, QStringLiteral("neither a reference file nor a readable picture"));
        return std::nullopt;
    }
    return analyse(picture, error);
}

std::optional<RecognitionReference> RecognitionReference::analyse(const QImage &picture,
                                                                  QString *error)
{
    if (picture.isNull()) {
        fail(error, QStringLiteral("empty picture"));
        return std::nullopt;
    }
    // Features and thumbnail both come from this one scaled picture, so point coordinates, width,
    // height and thumbnail describe the same image.
    const cv::Mat analysed = FeatureExtractor::analysedPicture(picture);
    FeatureSet set = FeatureExtractor::extractPicture(analysed);
    // 39 points are refused and 40 are enough.
    if (set.size() < MIN_POINTS) {
        fail(error,
             QStringLiteral("picture has too little detail to be recognised (%1 points, %2 needed)")
                 .arg(set.size())
                 .arg(MIN_POINTS));
        return std::nullopt;
    }
    return RecognitionReference(std::move(set), AppearanceCheck::thumbnailOf(analysed));
}

// Drops the reason for a failure; an empty array stands for a null picture as well as for one with
// too few points.
QByteArray RecognitionReference::fromPicture(const QImage &picture)
{
    const std::optional<RecognitionReference> ref = analyse(picture);
    return ref ? ref->toBytes() : QByteArray();
}

bool RecognitionReference::writeFile(const QString &picturePath, const QString &refPath,
                                     QString *error)
{
    QImageReader reader(picturePath);
    // Applies the orientation stored in the picture's metadata, which QImageReader ignores by
    // default; without it a photo stored sideways would be analysed sideways.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return fail(
            error,
            QStringLiteral("cannot read picture %1: %2").arg(picturePath, reader.errorString()));
    QString reason;
    const std::optional<RecognitionReference> ref = analyse(picture, &reason);
    if (!ref)
        return fail(error, QStringLiteral("%1: %2").arg(picturePath, reason));
    // Opened only after the analysis succeeded. QSaveFile writes to a temporary file and replaces
    // refPath on commit(), so an earlier reference survives any failure.
    QSaveFile file(refPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(refPath, file.errorString()));
    // The result need not be checked here: QSaveFile remembers a write error and commit() then
    // returns false.
    file.write(ref->toBytes());
    if (!file.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(refPath, file.errorString()));
    return true;
}
