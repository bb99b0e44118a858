/*
 * Tests AppearanceCheck, which scores how far a frame resembles a stored thumbnail once a
 * homography says where the picture should lie. Frames come from show(), which pastes an analysed
 * picture onto plain grey and hands back the homography it used, so the true placement is known.
 * The picture from seed 21 and its thumbnail are made once in initTestCase() and shared by the
 * tests after it. The right picture must score high, a wrong or shifted one low, and one with too
 * little left in view exactly -1.
 */
#include "scenemaker.h"

#include "artwork/artwork.h"
#include "recognition/appearancecheck.h"
#include "recognition/featureextractor.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

// A frame (320 x 240 grey) showing analysed, scaled by 0.6 about the frame centre and
// moved by (dx, dy); its homography from the analysed picture.
struct Shown
{
    cv::Mat frame;
    cv::Matx33d homography;
};

Shown show(const cv::Mat &analysed, double dx = 0, double dy = 0, double gradient = 0)
{
    const double s = 0.6;
    // Puts the picture's centre on (160 + dx, 120 + dy). A picture 320 wide is shown 192 wide, so
    // with dx = 0 it spans x = 64 to 256.
    const cv::Matx33d h(s, 0, 160 - s * analysed.cols / 2 + dx, 0, s,
                        120 - s * analysed.rows / 2 + dy, 0, 0, 1);
    Shown out;
    // BORDER_TRANSPARENT leaves frame pixels the picture does not reach as they are, so the grey
    // must be filled in first, at the size and type the warp writes.
    out.frame = cv::Mat(240, 320, CV_8UC1, cv::Scalar(130));
    cv::warpPerspective(analysed, out.frame, cv::Mat(h), out.frame.size(), cv::INTER_AREA,
                        cv::BORDER_TRANSPARENT);
    if (gradient > 0) {
        // The factor is 1 at the left edge and falls linearly: a gradient of 0.7 leaves 0.65 at x
        // = 160 and about 0.3 at the right edge.
        for (int y = 0; y < out.frame.rows; ++y)
            for (int x = 0; x < out.frame.cols; ++x)
                out.frame.at<uchar>(y, x) = cv::saturate_cast<uchar>(out.frame.at<uchar>(y, x) *
                                                                     (1.0 - gradient * x / 320.0));
    }
    out.homography = h;
    return out;
}

} // namespace

class TestAppearanceCheck : public QObject
{
    Q_OBJECT
private:
    cv::Mat _picture;
    cv::Mat _thumbnail;

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        _picture = FeatureExtractor::analysedPicture(SceneMaker::playground(21));
        _thumbnail = AppearanceCheck::thumbnailOf(_picture);
        QCOMPARE(_thumbnail.cols, AppearanceCheck::THUMBNAIL_LONG_SIDE);
    }

    void theSamePictureInPlaceLooksAlike_data()
    {
        QTest::addColumn<double>("gradient");
        QTest::addColumn<double>("blur");
        QTest::newRow("as it is") << 0.0 << 0.0;
        QTest::newRow("light falling off by 70 percent") << 0.7 << 0.0;
        QTest::newRow("blurred") << 0.0 << 2.0;
    }

    void theSamePictureInPlaceLooksAlike()
    {
        QFETCH(double, gradient);
        QFETCH(double, blur);
        Shown s = show(_picture, 0, 0, gradient);
        if (blur > 0)
            cv::GaussianBlur(s.frame, s.frame, cv::Size(), blur);
        const double similarity = AppearanceCheck::similarity(s.frame, s.homography, _picture.cols,
                                                              _picture.rows, _thumbnail);
        QVERIFY2(similarity > 0.8, qPrintable(QString::number(similarity)));
    }

    void otherOrMisplacedPicturesDoNot_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<double>("dx");
        QTest::newRow("another catalogue picture") << 22 << 0.0;
        QTest::newRow("a third catalogue picture") << 23 << 0.0;
        QTest::newRow("the same picture, a fifth of its width off") << 21 << 38.0;
    }

    void otherOrMisplacedPicturesDoNot()
    {
        QFETCH(int, seed);
        QFETCH(double, dx);
        const cv::Mat other =
            FeatureExtractor::analysedPicture(SceneMaker::playground(quint32(seed)));
        // The frame shows `other` (moved by dx), the check assumes _picture in place.
        Shown s = show(other, dx);
        // Only the homography of this one is used: it is the claim that _picture lies in the
        // centre. Passing s.homography instead would follow the shift by dx, and the shifted row
        // would match.
        const Shown placed = show(_picture);
        const double similarity = AppearanceCheck::similarity(
            s.frame, placed.homography, _picture.cols, _picture.rows, _thumbnail);
        QVERIFY2(similarity < 0.35, qPrintable(QString::number(similarity)));
    }

    void partlyHiddenPicturesAreJudgedByWhatShows_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<bool>("glare");
        QTest::addColumn<double>("atLeast");
        // A third of the picture off the frame's edge: judged by the rest.
        QTest::newRow("a third outside") << 125.0 << false << 0.8;
        QTest::newRow("a reflection clipping a third of it") << 0.0 << true << 0.8;
        // For a picture 320 wide, dx = 90 spans x = 154 to 346: 26 columns fall off the right edge
        // and the reflection takes 64 on the left, leaving 102 of 192, about 53 percent.
        QTest::newRow("both") << 90.0 << true << 0.7;
        // Under 30 % left: too little to judge.
        QTest::newRow("four fifths outside") << 215.0 << false << -1.0;
    }
    void partlyHiddenPicturesAreJudgedByWhatShows()
    {
        QFETCH(double, dx);
        QFETCH(bool, glare);
        QFETCH(double, atLeast);
        Shown s = show(_picture, dx, 0);
        if (glare) {
            // Clipped white over the left third of where the picture lies.
            const cv::Vec3d left = s.homography * cv::Vec3d(0, 0, 1);
            // The homography has no perspective part, so left[2] is 1 and left[0] needs no
            // division. The 0.6 repeats the scale in show() and must change with it.
            cv::rectangle(s.frame,
                          cv::Rect(int(left[0]), 0, int(_picture.cols * 0.6 / 3), s.frame.rows),
                          cv::Scalar(255), cv::FILLED);
        }
        const double similarity = AppearanceCheck::similarity(s.frame, s.homography, _picture.cols,
                                                              _picture.rows, _thumbnail);
        if (atLeast < 0)
            QCOMPARE(similarity, -1.0);
        else
            QVERIFY2(similarity >= atLeast, qPrintable(QString::number(similarity)));
    }

    void anotherPictureUnderAReflectionStillDiffers()
    {
        const cv::Mat other = FeatureExtractor::analysedPicture(SceneMaker::playground(22));
        Shown s = show(other);
        const cv::Vec3d left = s.homography * cv::Vec3d(0, 0, 1);
        cv::rectangle(s.frame, cv::Rect(int(left[0]), 0, int(other.cols * 0.6 / 2), s.frame.rows),
                      cv::Scalar(255), cv::FILLED);
        const double similarity = AppearanceCheck::similarity(s.frame, s.homography, _picture.cols,
                                                              _picture.rows, _thumbnail);
        QVERIFY2(similarity < 0.35, qPrintable(QString::number(similarity)));
    }
};

// Qt's font handling needs an application object, which QTEST_MAIN creates before the test slots
// run.
QTEST_MAIN(TestAppearanceCheck)
#include "tst_appearancecheck.moc"
