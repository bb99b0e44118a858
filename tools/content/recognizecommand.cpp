/*
 * Learns a folder of reference files with an image recognizer, then runs it over still pictures
 * and prints what it found in each and how long detection took. The arguments are checked first,
 * the folder is learnt once, and each picture is then cut and scaled to the recognizer's frame
 * size before detection. Results come back through a signal whose handler fills a list shared with
 * the frame loop, so it is connected before the first detection and the list is emptied before
 * each one. Results go to the output stream, and errors and learning progress to the error stream.
 */
#include "recognizecommand.h"

#include "recognition/imagerecognizer.h"
#include "recognition/recognitionreference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

namespace {

// Both the recognizer's setup and toFrame use this size, so the frames passed in match what it was
// initialised for.
constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 240;
constexpr int MAX_POINTS = 300;
constexpr int MAX_REFERENCES = 150;
constexpr int MAX_DISTANCE = 50;

const char USAGE[] = "usage: corvella-content recognize --refs DIR FRAME...\n";

// Looks only at the extension, in any case, so "A.JPG" passes; whether the content is usable is
// decided later by RecognitionReference::fromData.
bool isPictureName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
           suffix == QLatin1String("png");
}

// The frame the scan screen would hand over for a camera picture of this content.
QImage toFrame(const QImage &picture)
{
    QImage image = picture;
    const qint64 w = image.width();
    const qint64 h = image.height();
    // Cross-multiplying compares the aspect ratios without rounding. For 1920x1080, 460800 exceeds
    // 345600, so the width is cut to 1440 with 240 columns dropped on each side.
    if (w * FRAME_HEIGHT > h * FRAME_WIDTH) {
        const int cropped = int(h * FRAME_WIDTH / FRAME_HEIGHT);
        image = image.copy(int((w - cropped) / 2), 0, cropped, int(h));
    } else if (w * FRAME_HEIGHT < h * FRAME_WIDTH) {
        // Too tall: 600x800 keeps the middle 450 rows, starting at row 175.
        const int cropped = int(w * FRAME_HEIGHT / FRAME_WIDTH);
        image = image.copy(0, int((h - cropped) / 2), int(w), cropped);
    }
    if (image.size() != QSize(FRAME_WIDTH, FRAME_HEIGHT))
        image = image.scaled(FRAME_WIDTH, FRAME_HEIGHT, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Returns 0 when every frame could be read, even if nothing was recognized, 1 when at least one
// could not, and 2 when bad arguments or setup stop it before any detection.
int runRecognizeCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString refsDir;
    QStringList frames;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << USAGE;
            out.flush();
            return 0;
        }
        if (a == QLatin1String("--refs")) {
            if (i + 1 >= args.size()) {
                err << "--refs needs a folder\n" << USAGE;
                err.flush();
                return 2;
            }
            refsDir = args[++i];
        } else if (a.startsWith(QLatin1String("--refs="))) {
            // Skips the 7 characters of "--refs="; an empty remainder is caught by the check after
            // the loop.
            refsDir = a.mid(7);
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "unknown option " << a << "\n" << USAGE;
            err.flush();
            return 2;
        } else {
            frames << a;
        }
    }
    if (refsDir.isEmpty() || frames.isEmpty()) {
        err << USAGE;
        err.flush();
        return 2;
    }
    const QDir dir(refsDir);
    if (!dir.exists()) {
        err << "no such folder: " << refsDir << "\n";
        err.flush();
        return 2;
    }

    std::unique_ptr<ImageRecognizer> recognizer = ImageRecognizer::create();
    if (!recognizer) {
        err << "an image recognizer is already in use\n";
        err.flush();
        return 2;
    }
    recognizer->initialise(FRAME_WIDTH, FRAME_HEIGHT, MAX_POINTS, MAX_REFERENCES, MAX_DISTANCE);
    recognizer->resetDetection();
    recognizer->setupIndexing(12, 10, true);
    recognizer->setMatchThreshold();
    recognizer->setUseDictionary(false);
    recognizer->setMaxReferencesPerFrame(12);
    recognizer->applyCameraParameters();

    QHash<int, QString> names;
    QElapsedTimer learning;
    learning.start();
    // Sorting by name makes the learning order repeatable, and with it the choice of files left
    // out once the limit is reached.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : entries) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            err << "skipped " << info.fileName() << ": " << file.errorString() << "\n";
            continue;
        }
        // Reference files are known by their first bytes; pictures by their name.
        const QByteArray head = file.peek(8);
        if (!RecognitionReference::hasReferenceMagic(head) && !isPictureName(info.fileName()))
            continue;
        // Only accepted references count towards the limit, since names grows after addReference
        // succeeds.
        if (names.size() >= MAX_REFERENCES) {
            err << "skipped " << info.fileName() << ": the app learns at most " << MAX_REFERENCES
                << " references\n";
            continue;
        }
        QString reason;
        // The earlier peek did not move the read position, so this still gets the whole file.
        const std::optional<RecognitionReference> ref =
            RecognitionReference::fromData(file.readAll(), &reason);
        if (!ref) {
            err << "skipped " << info.fileName() << ": " << reason << "\n";
            continue;
        }
        const int id = recognizer->addReference(*ref);
        if (id < 0) {
            err << "skipped " << info.fileName() << ": refused by the recognizer\n";
            continue;
        }
        names.insert(id, info.fileName());
    }
    recognizer->prepare();
    if (names.isEmpty()) {
        err << "no references in " << refsDir << "\n";
        err.flush();
        return 2;
    }
    err << "learnt " << names.size() << " references in "
        << QString::number(learning.nsecsElapsed() / 1e6, 'f', 1) << " ms\n";
    err.flush();

    QStringList detected;
    // Without a receiver object the handler runs directly inside the emitting call, so names
    // emitted during detect() are in the list when it returns.
    QObject::connect(recognizer.get(), &ImageRecognizer::detected,
                     [&](const QList<DetectedReference> &refs) {
                         // Reported weakest first; authors read the most certain first.
                         for (auto it = refs.crbegin(); it != refs.crend(); ++it)
                             detected << names.value(it->id);
                     });
    int status = 0;
    for (const QString &path : frames) {
        QImageReader reader(path);
        // Applies the orientation stored in the picture before toFrame measures width and height.
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            err << "cannot read " << path << ": " << reader.errorString() << "\n";
            err.flush();
            status = 1;
            continue;
        }
        const QImage frame = toFrame(picture);
        // The handler only appends, so without this the previous frame's names would be printed
        // again.
        detected.clear();
        recognizer->resetDetection();
        // Started after decoding and scaling, so the printed time covers detection alone.
        QElapsedTimer timer;
        timer.start();
        recognizer->detect(frame);
        const double ms = timer.nsecsElapsed() / 1e6;
        out << path << ": "
            << (detected.isEmpty() ? QStringLiteral("none") : detected.join(QStringLiteral(", ")))
            << " " << QString::number(ms, 'f', 1) << " ms\n";
        out.flush();
    }
    return status;
}
