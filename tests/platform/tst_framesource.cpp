// Camera frames: the grey taken from frames of each pixel layout, pictures and videos
// played as camera frames, and the camera's choice of capture mode.

#include "platform/cameraframesource.h"
#include "platform/clock.h"
#include "platform/imageframesource.h"

#include <QCameraDevice>
#include <QDir>
#include <QImage>
#include <QMediaDevices>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

// Lets lists of Mode be stored as a column of the test table for the mode choice.
Q_DECLARE_METATYPE(CameraFrameSource::Mode)

namespace {

// A picture whose grey rises from left to right, with a dark square in its middle.
QImage testPicture(QSize size, QColor tint = QColor(255, 255, 255))
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Runs from 30 in the first column to 230 in the last. std::max keeps a picture one
            // pixel wide from dividing by zero. The tint scales each channel, so white leaves a
            // plain grey and pure red leaves the red channel alone.
            const int v = 30 + 200 * x / std::max(1, size.width() - 1);
            image.setPixel(
                x, y, qRgb(v * tint.red() / 255, v * tint.green() / 255, v * tint.blue() / 255));
        }
    }
    QPainter p(&image);
    // Covers the middle fifth in both directions: in a 640 x 480 picture, columns 256 to 383 and
    // rows 192 to 287. The tests pick their ramp samples outside this area.
    p.fillRect(
        QRect(size.width() * 2 / 5, size.height() * 2 / 5, size.width() / 5, size.height() / 5),
        QColor(10, 10, 10));
    return image;
}

int greyAt(const QImage &gray, int x, int y)
{
    // Grayscale8 has one byte per pixel, so x is the byte index. Nothing checks the range: x and y
    // must lie inside the image.
    return gray.constScanLine(y)[x];
}

// A frame in a packed or RGB layout, filled from a grey picture of the frame's size.
QVideoFrame packedFrame(QVideoFrameFormat::PixelFormat format, const QImage &gray)
{
    QVideoFrameFormat f(gray.size(), format);
    // With full range the samples are the grey values themselves. In video range 16 would stand
    // for black and 235 for white, and the result would no longer match the source grey.
    f.setColorRange(QVideoFrameFormat::ColorRange_Full);
    QVideoFrame frame(f);
    // A frame that cannot be mapped comes back as an invalid one, which the caller has to check
    // for.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < gray.height(); ++y) {
        // Rows of a frame may be padded, so each start is computed from the frame's own line
        // length and not from the width.
        uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        const uchar *src = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            switch (format) {
            case QVideoFrameFormat::Format_YUYV:
                // Two bytes per pixel, luminance first: pixel 3 has its grey in byte 6 and a
                // colour sample in byte 7. The value 128 is neutral, so the frame has no colour.
                row[2 * x] = src[x];
                row[2 * x + 1] = 128;
                break;
            case QVideoFrameFormat::Format_UYVY:
                row[2 * x] = 128;
                row[2 * x + 1] = src[x];
                break;
            case QVideoFrameFormat::Format_Y8:
                row[x] = src[x];
                break;
            default: // 32-bit RGB in memory order B, G, R, A or A, R, G, B: all equal
                // The alpha byte gets 255, opaque, and the other three get the grey. Alpha is byte
                // 3 in BGRA8888 and byte 0 in ARGB8888; equal colour bytes make their order
                // irrelevant.
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] =
                        k == 3 && format == QVideoFrameFormat::Format_BGRA8888
                            ? 255
                            : (k == 0 && format == QVideoFrameFormat::Format_ARGB8888 ? 255
                                                                                      : src[x]);
                break;
            }
        }
    }
    // Ends the write access, which must happen before anything maps the frame for reading or
    // converts it.
    frame.unmap();
    return frame;
}

QImage grayRamp(QSize size)
{
    QImage gray(size, QImage::Format_Grayscale8);
    // Rises from 0 to 255 across the width and by one more per row, modulo 256: the right end of
    // row 0 is 255, that of row 1 wraps to 0. The row term makes the rows differ, so the samples
    // depend on y as well as x.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            gray.scanLine(y)[x] = uchar((x * 255 / std::max(1, size.width() - 1) + y) % 256);
    return gray;
}

// Returns false if the encoder cannot be opened, the one failure reported here. Later write()
// calls give no result to check.
bool writeVideo(const QString &file, int frames, QSize size)
{
    cv::VideoWriter writer(file.toStdString(), cv::VideoWriter::fourcc('a', 'v', 'c', '1'), 30.0,
                           cv::Size(size.width(), size.height()));
    if (!writer.isOpened())
        return false;
    for (int i = 0; i < frames; ++i) {
        // Bright on the left half, dark on the right: a fitted frame keeps that.
        cv::Mat bgr(size.height(), size.width(), CV_8UC3, cv::Scalar(40, 40, 40));
        bgr(cv::Rect(0, 0, size.width() / 2, size.height())) = cv::Scalar(220, 220, 220);
        // The frame number is red, as OpenCV orders colours blue, green, red. It sits in the
        // bottom left corner, clear of the middle row where the video test samples the grey.
        cv::putText(bgr, std::to_string(i), cv::Point(10, size.height() - 10),
                    cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0, 0, 255), 2);
        writer.write(bgr);
    }
    // The writer is released on leaving the function, which completes the file, so the caller can
    // open it straight away.
    return true;
}

} // namespace

// Qt Test runs a slot once for each row of the table built by the slot of the same name ending in
// _data. QFETCH reads the row's values by column name, so the names and types must match those
// given to addColumn.
class TestFrameSource : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and table row. Without it the manual time of the picture loop test
    // would remain set for the video test, which waits in real time and never advances the clock.
    void cleanup() { Clock::setAutomatic(); }

    void pictureFramesGiveTheirGreyFromTheLuminancePlane_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown"); // where the picture lies in the 320 x 240 grey
        QTest::newRow("4:3 fills the frame") << QSize(640, 480) << QRect(0, 0, 320, 240);
        QTest::newRow("large 4:3 is shrunk") << QSize(1600, 1200) << QRect(0, 0, 320, 240);
        // Fitting 800 x 300 into 320 x 240 scales by 0.4 to 320 x 120. The 120 rows left over are
        // split into 60 above and 60 below.
        QTest::newRow("wide: grey above and below") << QSize(800, 300) << QRect(0, 60, 320, 120);
        // 300 x 600 is limited by its height: the scale 0.4 gives 120 x 240 and leaves 100 columns
        // on each side.
        QTest::newRow("tall: grey left and right") << QSize(300, 600) << QRect(100, 0, 120, 240);
    }
    void pictureFramesGiveTheirGreyFromTheLuminancePlane()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        const QImage image = testPicture(picture);
        const QVideoFrame frame = ImageFrameSource::frameOf(image);
        QVERIFY(frame.isValid());
        // The frame has this size for every row, whatever the picture's size or shape.
        QCOMPARE(frame.size(), QSize(640, 480));
        QCOMPARE(frame.pixelFormat(), QVideoFrameFormat::Format_YUV420P);

        const QImage gray = FrameSource::grayFrame(frame, QSize(320, 240));
        QCOMPARE(gray.size(), QSize(320, 240));
        QCOMPARE(gray.format(), QImage::Format_Grayscale8);
        // Video-range levels come back to the picture's own: the ramp's ends and the
        // dark square, within rounding of the two conversions and the scaling.
        const int y = shown.top() + shown.height() / 8;
        // One column in from the left the ramp has reached about 31. The sampled row lies an
        // eighth of the way down, above the dark square, which starts at two fifths: row 30
        // against row 96 when the picture fills the grey.
        QVERIFY2(qAbs(greyAt(gray, shown.left() + 1, y) - 31) <= 6,
                 qPrintable(QString::number(greyAt(gray, shown.left() + 1, y))));
        // QRect::right() is the last column inside, 319 for a full width, so this samples column
        // 318: 30 + 200 * 318 / 319 gives 229.
        QVERIFY2(qAbs(greyAt(gray, shown.right() - 1, y) - 229) <= 6,
                 qPrintable(QString::number(greyAt(gray, shown.right() - 1, y))));
        QVERIFY(greyAt(gray, shown.center().x(), shown.center().y()) <= 16);
        // Bars exist just in the wide and tall rows. Half of top or left lands in the middle of a
        // bar, such as row 30 of 60, away from blending at the picture's edge.
        if (shown.top() > 0)
            QVERIFY(qAbs(greyAt(gray, 160, shown.top() / 2) - FrameSource::BACKDROP_GREY) <= 2);
        if (shown.left() > 0)
            QVERIFY(qAbs(greyAt(gray, shown.left() / 2, 120) - FrameSource::BACKDROP_GREY) <= 2);

        // The colour picture of the frame is the same fit.
        const QImage colour = frame.toImage();
        QCOMPARE(colour.size(), QSize(640, 480));
        // The frame is twice the grey's size in both directions, so coordinates in the grey are
        // doubled to find the same spot.
        const QColor centre = colour.pixelColor(shown.center() * 2);
        // value() is the largest of the three channels, so a dark but strongly coloured centre
        // would fail as well.
        QVERIFY(centre.value() < 40);
    }

    void framesOfOtherLayoutsGiveTheSameGrey_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("YUYV, halved") << int(QVideoFrameFormat::Format_YUYV) << QSize(640, 480);
        QTest::newRow("UYVY, halved") << int(QVideoFrameFormat::Format_UYVY) << QSize(640, 480);
        QTest::newRow("Y8, halved") << int(QVideoFrameFormat::Format_Y8) << QSize(640, 480);
        // The frame already has the wanted size, so the expected grey is the ramp itself, without
        // scaling.
        QTest::newRow("YUYV, 320 x 240 as is")
            << int(QVideoFrameFormat::Format_YUYV) << QSize(320, 240);
        QTest::newRow("BGRA, converted")
            << int(QVideoFrameFormat::Format_BGRA8888) << QSize(640, 480);
        QTest::newRow("ARGB, converted")
            << int(QVideoFrameFormat::Format_ARGB8888) << QSize(640, 480);
    }
    void framesOfOtherLayoutsGiveTheSameGrey()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        const QImage ramp = grayRamp(size);
        const QVideoFrame frame = packedFrame(QVideoFrameFormat::PixelFormat(format), ramp);
        QVERIFY(frame.isValid());
        const QImage gray = FrameSource::grayFrame(frame, QSize(320, 240));
        QCOMPARE(gray.size(), QSize(320, 240));
        // The reference comes from Qt's smooth scaling of the same ramp, independent of the
        // frame's layout. Each sample may differ from it by up to 3 levels.
        const QImage expected =
            ramp.size() == QSize(320, 240)
                ? ramp
                : ramp.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The ramp wraps from 255 to 0 in places, where scaling blurs the jump: nearly
        // every sample must agree.
        int close = 0, total = 0;
        // The steps give 35 rows of 64 samples, 2240 in total. At 97 percent at least 2173 must be
        // close, so up to 67 may fall on a blurred jump.
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 320; x += 5, ++total)
                close += qAbs(greyAt(gray, x, y) - greyAt(expected, x, y)) <= 3 ? 1 : 0;
        QVERIFY2(close * 100 >= total * 97,
                 qPrintable(QStringLiteral("%1 of %2").arg(close).arg(total)));
        // luminance() keeps the frame's own size, where grayFrame() scales to the size asked for.
        // This holds for the RGB rows too.
        QCOMPARE(FrameSource::luminance(frame).size(), size);
    }

    void invalidFramesGiveNoGrey()
    {
        QVERIFY(FrameSource::grayFrame(QVideoFrame(), QSize(320, 240)).isNull());
        // The frame here is valid, so the null result comes from the empty target size alone.
        QVERIFY(
            FrameSource::grayFrame(ImageFrameSource::frameOf(testPicture(QSize(64, 48))), QSize())
                .isNull());
        QVERIFY(ImageFrameSource::frameOf(QImage()).isValid() == false);
    }

    void whatAPathPlays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // The expected length of pictureFiles(). It is 0 for a video, although that source is
        // available.
        QTest::addColumn<int>("pictures");
        QTest::newRow("folder: its pictures, others left out")
            << "prints" << int(ImageFrameSource::Kind::Pictures) << 3;
        QTest::newRow("one picture")
            << "prints/b.png" << int(ImageFrameSource::Kind::Pictures) << 1;
        QTest::newRow("a video by its suffix")
            << "clip.mp4" << int(ImageFrameSource::Kind::Video) << 0;
        QTest::newRow("a file that is neither")
            << "notes.txt" << int(ImageFrameSource::Kind::Nothing) << 0;
        QTest::newRow("a folder without pictures")
            << "empty" << int(ImageFrameSource::Kind::Nothing) << 0;
        QTest::newRow("nothing there")
            << "missing.jpg" << int(ImageFrameSource::Kind::Nothing) << 0;
    }
    void whatAPathPlays()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(int, pictures);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("prints"));
        QDir(dir.path()).mkpath(QStringLiteral("empty"));
        // The pictures are written in the order c, a, b, while the checks below require a first
        // and c last, the order of their names.
        testPicture(QSize(200, 150)).save(dir.filePath(QStringLiteral("prints/c.jpg")));
        testPicture(QSize(200, 150)).save(dir.filePath(QStringLiteral("prints/a.png")));
        testPicture(QSize(200, 150)).save(dir.filePath(QStringLiteral("prints/b.png")));
        QFile notes(dir.filePath(QStringLiteral("prints/readme.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        // Must come before the copies, so that the buffered text is in the file when it is copied.
        notes.close();
        QFile::copy(notes.fileName(), dir.filePath(QStringLiteral("notes.txt")));
        // This file holds plain text, so the video kind can come from its name but not from its
        // contents. The source still counts as available, as playing is not tried here.
        QFile::copy(notes.fileName(), dir.filePath(QStringLiteral("clip.mp4")));

        ImageFrameSource source(dir.filePath(name));
        QCOMPARE(int(source.kind()), kind);
        QCOMPARE(source.pictureFiles().size(), pictures);
        QCOMPARE(source.isAvailable(), kind != int(ImageFrameSource::Kind::Nothing));
        // The text is empty exactly when the source is available, so a caller can show it whenever
        // it is not.
        QCOMPARE(source.unavailableText().isEmpty(), source.isAvailable());
        if (pictures == 3) {
            QVERIFY(source.pictureFiles()[0].endsWith(QLatin1String("a.png")));
            QVERIFY(source.pictureFiles()[2].endsWith(QLatin1String("c.jpg")));
        }
        // Starting an unavailable source must do no harm: it stays inactive and sends no frame.
        if (!source.isAvailable()) {
            QSignalSpy frames(&source, &FrameSource::frameArrived);
            source.start();
            QVERIFY(!source.isActive());
            QCOMPARE(frames.count(), 0);
        }
    }

    void picturesFollowEachOtherAtThirtyFramesASecondAndLoop()
    {
        QTemporaryDir dir;
        // Three pictures of different tints: the order of the frames shows in their colour.
        const QColor tints[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        for (int i = 0; i < 3; ++i)
            testPicture(QSize(320, 240), tints[i])
                .save(dir.filePath(QStringLiteral("frame-%1.png").arg(i)));
        // Manual time is set before the source starts, so its frames are due on a clock that moves
        // just when the test advances it.
        Clock::setManual(1000);
        ImageFrameSource source(dir.path());
        QVERIFY(source.isAvailable());
        QSignalSpy frames(&source, &FrameSource::frameArrived);
        source.start();
        QVERIFY(source.isActive());
        QCOMPARE(frames.count(), 1); // the first at once
        // Thirty frames are due within 1000 ms, and with the first one that makes 31. The interval
        // must not be rounded up to a fixed 34 ms: 29 intervals already take 986 ms, so a 30th
        // frame would come too late.
        Clock::advance(1000);
        QCOMPARE(frames.count(), 31);
        QCOMPARE(source.frameCount(), quint64(31));
        // Seven frames cover two full rounds of the three pictures and the start of a third, so
        // the step from last to first is checked twice.
        for (int i = 0; i < 7; ++i) {
            const QImage colour = frames[i].first().value<QVideoFrame>().toImage();
            // Near the right end the ramp is bright, about 218 of 255, so the tint shows clearly.
            // The column also lies beyond the dark square, which ends at 383.
            const QColor c = colour.pixelColor(600, 240);
            // Gives 0 for red, 1 for green and 2 for blue, the same order as the tints and so as
            // the file names.
            const int strongest = c.red() > c.green() && c.red() > c.blue() ? 0
                                  : c.green() > c.blue()                    ? 1
                                                                            : 2;
            QCOMPARE(strongest, i % 3);
        }
        QCOMPARE(source.latestFrame().size(), QSize(640, 480));

        source.stop();
        QVERIFY(!source.isActive());
        Clock::advance(1000);
        QCOMPARE(frames.count(), 31);
        QVERIFY(source.latestFrame().isValid()); // the last frame stays
        // A restart sends a frame at once again, without time being advanced.
        source.start();
        QCOMPARE(frames.count(), 32);
    }

    void picturesThatCannotBeDecodedFailAtStart()
    {
        QTemporaryDir dir;
        // Looks like a JPEG from its first bytes, but breaks off.
        QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffdb"));
        broken.close();
        ImageFrameSource source(broken.fileName());
        // Whether the damaged file is refused on construction depends on the image reader. If it
        // is, no failure is left for start() to report.
        if (!source.isAvailable())
            QSKIP("the image reader already refuses the file");
        QSignalSpy failed(&source, &FrameSource::failed);
        QSignalSpy frames(&source, &FrameSource::frameArrived);
        source.start();
        // No event loop runs between start() and this check, so the signal must be sent from
        // within start().
        QCOMPARE(failed.count(), 1);
        QCOMPARE(frames.count(), 0);
        QVERIFY(!source.isAvailable());
        QVERIFY(!source.unavailableText().isEmpty());
    }

    void aVideoPlaysAsCameraFramesAndLoops()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("print.mp4"));
        // 20 frames of 320 x 240: fitted into 640 x 480 and played from the start again.
        QVERIFY(writeVideo(file, 20, QSize(320, 240)));
        ImageFrameSource source(file);
        QCOMPARE(source.kind(), ImageFrameSource::Kind::Video);
        QSignalSpy frames(&source, &FrameSource::frameArrived);
        QSignalSpy failed(&source, &FrameSource::failed);
        source.start();
        // With 20 frames in the file, 45 means two full rounds and five frames of a third. At 30 a
        // second that takes about 1.5 s; the limit leaves room for a slow decoder. A failure ends
        // the wait early and is reported by the next check.
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 45 || failed.count() > 0, 15000);
        QCOMPARE(failed.count(), 0);
        const QVideoFrame last = source.latestFrame();
        QCOMPARE(last.size(), QSize(640, 480));
        const QImage gray = FrameSource::grayFrame(last, QSize(320, 240));
        // Column 40 lies in the bright half, written as 220, and column 280 in the dark one,
        // written as 40. The wide limits allow for losses from compression and conversion.
        QVERIFY2(greyAt(gray, 40, 120) > 170, qPrintable(QString::number(greyAt(gray, 40, 120))));
        QVERIFY2(greyAt(gray, 280, 120) < 80, qPrintable(QString::number(greyAt(gray, 280, 120))));
        source.stop();
        // The first wait lets frames already on their way when stop() was called arrive. From then
        // on the count must stand still for 300 ms, time enough for about nine frames.
        QTest::qWait(300);
        const int stopped = frames.count();
        QTest::qWait(300);
        QCOMPARE(frames.count(), stopped);
    }

    void cameraModeIsChosenForFrameRateThenSize_data()
    {
        using M = CameraFrameSource::Mode;
        using F = QVideoFrameFormat;
        QTest::addColumn<QList<M>>("modes");
        // The index of the expected mode in the list, or -1 for none.
        QTest::addColumn<int>("chosen");
        QTest::newRow("exact size at 30") << QList<M>{{QSize(1280, 720), 30, F::Format_NV12},
                                                      {QSize(640, 480), 30, F::Format_NV12},
                                                      {QSize(320, 240), 30, F::Format_NV12}}
                                          << 1;
        // The exact size loses because it gives 15 frames a second, while the larger mode reaches
        // the wanted 30.
        QTest::newRow("rate before size") << QList<M>{{QSize(640, 480), 15, F::Format_YUYV},
                                                      {QSize(800, 600), 30, F::Format_YUYV}}
                                          << 1;
        // If 29.97 were taken as short of 30, the first mode would win on rate despite its size.
        QTest::newRow("29.97 counts as 30") << QList<M>{{QSize(1920, 1080), 30, F::Format_NV12},
                                                        {QSize(640, 480), 29.97f, F::Format_NV12}}
                                            << 1;
        // 800 x 600 is the smallest size that covers 640 x 480. The mode of 320 x 240 would have
        // to be enlarged, so it comes last.
        QTest::newRow("smallest larger, then largest smaller")
            << QList<M>{{QSize(320, 240), 30, F::Format_NV12},
                        {QSize(1920, 1080), 30, F::Format_NV12},
                        {QSize(800, 600), 30, F::Format_NV12}}
            << 2;
        QTest::newRow("only smaller ones") << QList<M>{{QSize(160, 120), 30, F::Format_NV12},
                                                       {QSize(352, 288), 30, F::Format_NV12}}
                                           << 1;
        // Below the wanted rate speed still goes before size: 15 beats 10, although the slower
        // mode has the exact size.
        QTest::newRow("none reaches 30: the fastest")
            << QList<M>{{QSize(640, 480), 10, F::Format_NV12},
                        {QSize(1280, 960), 15, F::Format_NV12}}
            << 1;
        // Size and rate are equal, so the layout decides. YUYV carries luminance samples that can
        // be read directly, while JPEG must be decoded and BGRA converted.
        QTest::newRow("luminance plane before a picture to decode")
            << QList<M>{{QSize(640, 480), 30, F::Format_Jpeg},
                        {QSize(640, 480), 30, F::Format_YUYV},
                        {QSize(640, 480), 30, F::Format_BGRA8888}}
            << 1;
        // A caller must check for -1 before using the result as an index.
        QTest::newRow("no modes") << QList<M>{} << -1;
    }
    void cameraModeIsChosenForFrameRateThenSize()
    {
        QFETCH(QList<CameraFrameSource::Mode>, modes);
        QFETCH(int, chosen);
        QCOMPARE(CameraFrameSource::chooseMode(modes, QSize(640, 480), 30), chosen);
    }

    void aDeviceWithoutCameraGivesAnUnavailableSource()
    {
        // With a camera attached the source could be available, so the checks below would not
        // apply.
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        CameraFrameSource source;
        QVERIFY(!source.isAvailable());
        QCOMPARE(source.unavailableText(), CameraFrameSource::NO_CAMERA_TEXT);
        QSignalSpy frames(&source, &FrameSource::frameArrived);
        source.start();
        QVERIFY(!source.isActive());
        // stop() must be harmless on a source that never became active.
        source.stop();
        QCOMPARE(frames.count(), 0);

        // The source of a run without replayed frames is the camera.
        std::unique_ptr<FrameSource> made(FrameSource::create(QString()));
        // The caller owns what create() returns, hence the unique_ptr. qobject_cast gives null for
        // any other class, so this checks the concrete type.
        QVERIFY(qobject_cast<CameraFrameSource *>(made.get()));
        std::unique_ptr<FrameSource> replay(FrameSource::create(QStringLiteral("x.mp4")));
        // No step of this test writes x.mp4: the class is chosen from the path given, before the
        // file is known to be playable.
        QVERIFY(qobject_cast<ImageFrameSource *>(replay.get()));
    }
};

QTEST_MAIN(TestFrameSource)
#include "tst_framesource.moc"
