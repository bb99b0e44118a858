#pragma once

#include "recognition/featureset.h"

#include <QByteArray>
#include <QString>

#include <opencv2/core.hpp>

#include <optional>

class QImage;

// A picture the recognizer can learn: the ORB features and a small grey thumbnail of a
// catalogue picture or pricing card, computed once by the content tool so that the app
// learns 150 of them in milliseconds instead of decoding and analysing 150 pictures.
//
// Reference file format, version 1 (all numbers little-endian):
//
//   offset  size  field
//   0       4     magic "CRVR"
//   4       2     version (1)
//   6       2     point count N (1 to 2048)
//   8       2     width of the analysed picture in pixels (1 to 4096)
//   10      2     height of the analysed picture in pixels (1 to 4096)
//   12      1     thumbnail width TW (8 to 255)
//   13      1     thumbnail height TH (8 to 255)
//   14      2     reserved, 0
//   16      56*N  points in the order a recognizer keeping fewer should keep them
//                 (the extractor's size bands interleaved, each strongest first), each:
//                   float32 x, float32 y     position in the analysed picture
//                   float32 size             diameter of the described patch
//                   float32 angle            orientation in degrees, 0 to 360
//                   float32 response         corner strength
//                   uint8 octave             pyramid level
//                   3 bytes reserved, 0
//                   32 bytes                 ORB descriptor (256 bits)
//   16+56*N TW*TH thumbnail: the analysed picture in 8-bit grey scaled to TW x TH,
//                 row by row from the top
//   end-4   4     CRC-32 (IEEE) of every byte before it
//
// The analysed picture is the source picture scaled so that its longer side has
// FeatureExtractor::PICTURE_LONG_SIDE pixels; its aspect ratio is the source's. A file
// whose length, checksum or values do not fit is refused as a whole.
class RecognitionReference
{
public:
    static constexpr quint16 VERSION = 1;
    static constexpr int HEADER_SIZE = 16;
    static constexpr int RECORD_SIZE = 56;
    static constexpr int MAX_POINTS = 2048;
    static constexpr int MAX_SIDE = 4096;
    // A picture with fewer points than this (a blank or nearly flat picture) cannot be
    // told apart from others and is not made into a reference.
    static constexpr int MIN_POINTS = 40;

    RecognitionReference() = default;
    RecognitionReference(FeatureSet features, cv::Mat thumbnail);

    const FeatureSet &features() const { return _features; }
    const cv::Mat &thumbnail() const { return _thumbnail; }
    bool isNull() const { return _features.isEmpty(); }

    QByteArray toBytes() const;

    // True when bytes start like a reference file (whatever their validity).
    static bool hasReferenceMagic(const QByteArray &bytes);
    static std::optional<RecognitionReference> parse(const QByteArray &bytes,
                                                     QString *error = nullptr);

    // A reference from either a reference file or an encoded JPEG or PNG picture.
    static std::optional<RecognitionReference> fromData(const QByteArray &bytes,
                                                        QString *error = nullptr);

    // The features of a picture; nullopt when it has too little detail.
    static std::optional<RecognitionReference> analyse(const QImage &picture,
                                                       QString *error = nullptr);

    // The reference file bytes of a picture; empty when it has too little detail.
    static QByteArray fromPicture(const QImage &picture);

    // Reads the picture at picturePath and writes its reference file to refPath
    // (atomically). On failure returns false with a reason in error.
    static bool writeFile(const QString &picturePath, const QString &refPath,
                          QString *error = nullptr);

private:
    FeatureSet _features;
    cv::Mat _thumbnail;
};
