/*
 * Tests how matched points become the outline of a picture in the frame: robust fitting in
 * HomographyRansac, the checks that a homography could be a view of a flat held picture, and
 * HomographyVerifier::verify(), which accepts or refuses a set of matches. Where the answer is
 * known, a test builds a true homography with view() or scaleAbout(), sends points through it with
 * apply(), adds noise or outliers, and compares the result with the truth. addPair() fills the
 * feature sets that verify() reads. Some cases hinge on their seed, so changing the random draws
 * can change what they show.
 */
#include "recognition/cameraparameters.h"
#include "recognition/homographyransac.h"
#include "recognition/homographyverifier.h"

#include <QRandomGenerator>
#include <QTest>

#include <opencv2/calib3d.hpp>

#include <cmath>

// QTest can carry a cv::Matx33d in a data column only if the type is declared to Qt's meta-type
// system before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(cv::Matx33d)

namespace {

constexpr int REF_W = 320;
constexpr int REF_H = 240;
constexpr int FRAME_W = 320;
constexpr int FRAME_H = 240;

// The homography of a flat picture REF_W pixels wide, tilted about the axis at
// axisDegrees in its plane, turned by rollDegrees, at a distance where it is widthShare
// of the frame wide, seen through camera.
cv::Matx33d view(const CameraParameters &camera, double tiltDegrees, double axisDegrees,
                 double rollDegrees, double widthShare)
{
    const double axis = axisDegrees * CV_PI / 180;
    cv::Matx33d tilt;
    // Rodrigues expects a vector along the axis whose length is the angle in radians. The axis
    // lies in the picture's plane, hence the third component of 0.
    cv::Rodrigues(cv::Vec3d(std::cos(axis), std::sin(axis), 0) * (tiltDegrees * CV_PI / 180), tilt);
    const double roll = rollDegrees * CV_PI / 180;
    const cv::Matx33d rz(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0,
                         0, 1);
    // The tilt is applied first and the roll after it, so axisDegrees is measured in the picture
    // and not in the turned image.
    const cv::Matx33d r = rz * tilt;
    // The picture is one unit wide, so square-on at distance z it shows fx / z pixels wide: a
    // widthShare of 0.5 gives 160 of 320. Because z grows with fx, a longer lens keeps the size
    // and only weakens the perspective.
    const double z = camera.fx / (widthShare * FRAME_W);
    const cv::Matx33d k(camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1);
    // Points of the picture have a third coordinate of 0, so the rotation's third column drops out
    // and the translation (0, 0, z) takes its place.
    const cv::Matx33d rt(r(0, 0), r(0, 1), 0, r(1, 0), r(1, 1), 0, r(2, 0), r(2, 1), z);
    const double s = 1.0 / REF_W;
    // Goes from pixels to plane units around the picture's centre: (0, 0) becomes (-0.5, -0.375)
    // and (320, 240) becomes (0.5, 0.375).
    const cv::Matx33d toPlane(s, 0, -0.5, 0, s, -0.5 * REF_H / REF_W, 0, 0, 1);
    return k * rt * toPlane;
}

// Keeps the centre (160, 120) in place: 0.5 puts the corners at (80, 60) and (240, 180). A
// negative sx mirrors the picture, which reverses the direction its corners run in.
cv::Matx33d scaleAbout(double sx, double sy)
{
    return cv::Matx33d(sx, 0, FRAME_W / 2.0 - sx * REF_W / 2.0, 0, sy,
                       FRAME_H / 2.0 - sy * REF_H / 2.0, 0, 0, 1);
}

cv::Point2f apply(const cv::Matx33d &h, const cv::Point2f &p)
{
    const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
    // The division brings the point back from homogeneous coordinates, so v[2] must not be 0. It
    // is 1 for the maps of scaleAbout() and varies across the picture for a tilted view().
    return cv::Point2f(float(v[0] / v[2]), float(v[1] / v[2]));
}

// Adds one matched pair: a reference point at (x, y) and its frame point at q.
void addPair(FeatureSet &ref, FeatureSet &frame, std::vector<PointMatch> &matches, float x, float y,
             cv::Point2f q)
{
    FeaturePoint p;
    p.x = x;
    p.y = y;
    FeaturePoint f;
    f.x = q.x;
    f.y = q.y;
    // One index serves both sets, which holds only while points and matches grow together: the
    // sets and the match list must start out empty and be filled through this function alone.
    const int i = int(matches.size());
    ref.points.push_back(p);
    frame.points.push_back(f);
    // The pairing is given by the match itself, so the descriptors stay blank; they only keep this
    // list as long as the points.
    ref.descriptors.push_back({});
    frame.descriptors.push_back({});
    matches.push_back({i, i, 10});
}

} // namespace

class TestHomographyVerifier : public QObject
{
    Q_OBJECT
private slots:
    void outlinesOfHeldPicturesAreAcceptedOthersNot_data()
    {
        const CameraParameters camera = CameraParameters::defaultsFor(FRAME_W, FRAME_H);
        QTest::addColumn<cv::Matx33d>("homography");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("square-on, half the width") << scaleAbout(0.5, 0.5) << true;
        QTest::newRow("tilted 40, turned 25") << view(camera, 40, 30, 25, 0.6) << true;
        QTest::newRow("tilted 60 at close range") << view(camera, 60, 0, 0, 0.7) << true;
        QTest::newRow("upside down") << view(camera, 20, 0, 180, 0.5) << true;
        QTest::newRow("mirrored") << scaleAbout(-0.5, 0.5) << false;
        QTest::newRow("a speck") << scaleAbout(0.1, 0.1) << false;
        QTest::newRow("far larger than the frame") << scaleAbout(3, 3) << false;
        // The sizes that are refused: the speck is 32 x 24 pixels, the oversized one 960 x 720,
        // and this one 256 x 29, far from the picture's 4 : 3.
        QTest::newRow("squashed flat") << scaleAbout(0.8, 0.12) << false;
        // The divisor is 0.004 (x - 240) + 1: 1.32 at the right edge but only 0.04 at the left.
        // The left corners are thrown to (-1000, 1500) and (-1000, 4500), while the right ones
        // stay near x = 91.
        QTest::newRow("folded") << cv::Matx33d(0.5, 0, 80, 0, 0.5, 60, 0.004, 0, 1) *
                                       cv::Matx33d(1, 0, -240, 0, 1, 0, 0, 0, 1)
                                << false;
        // The cosine of 84 degrees is about 0.1, so an outline of 160 x 120 pixels seen square-on
        // shrinks to a height of about 13.
        QTest::newRow("nearly edge-on") << view(camera, 84, 0, 0, 0.5) << false;
    }

    void outlinesOfHeldPicturesAreAcceptedOthersNot()
    {
        QFETCH(cv::Matx33d, homography);
        QFETCH(bool, plausible);
        std::array<cv::Point2f, 4> corners;
        const char *reason = "";
        QCOMPARE(HomographyVerifier::plausibleOutline(homography, REF_W, REF_H, FRAME_W, FRAME_H,
                                                      corners, reason),
                 plausible);
    }

    void cameraModelAcceptsViewsOfFlatPicturesOnly_data()
    {
        QTest::addColumn<double>("tilt");
        QTest::addColumn<double>("axis");
        QTest::addColumn<double>("focalScale"); // real camera against the model
        QTest::addColumn<double>("stretch");    // picture stretched across before the view
        QTest::addColumn<bool>("plausible");
        QTest::newRow("square-on") << 0.0 << 0.0 << 1.0 << 1.0 << true;
        QTest::newRow("tilted 45") << 45.0 << 0.0 << 1.0 << 1.0 << true;
        QTest::newRow("tilted 45 on a diagonal") << 45.0 << 45.0 << 1.0 << 1.0 << true;
        QTest::newRow("tilted 45, lens half as long") << 45.0 << 20.0 << 0.5 << 1.0 << true;
        QTest::newRow("tilted 45, lens twice as long") << 45.0 << 70.0 << 2.0 << 1.0 << true;
        QTest::newRow("stretched 2.5 times") << 10.0 << 0.0 << 1.0 << 2.5 << false;
        QTest::newRow("tilted 40, lens a tenth as long") << 40.0 << 0.0 << 0.1 << 1.0 << false;
    }

    void cameraModelAcceptsViewsOfFlatPicturesOnly()
    {
        QFETCH(double, tilt);
        QFETCH(double, axis);
        QFETCH(double, focalScale);
        QFETCH(double, stretch);
        QFETCH(bool, plausible);
        const CameraParameters model = CameraParameters::defaultsFor(FRAME_W, FRAME_H);
        CameraParameters real = model;
        // The view is made with one lens and judged with another, so the rows show how much error
        // in the focal length the check puts up with: half and twice as long pass at 45 degrees, a
        // tenth at 40 does not.
        real.fx *= focalScale;
        real.fy *= focalScale;
        // Stretches about the middle column: x = 160 stays, and a stretch of 2.5 moves the edges
        // to -240 and 560. It acts before the view, so the result has a distortion that tilting
        // the unstretched picture does not give.
        const cv::Matx33d stretched(stretch, 0, -(stretch - 1) * REF_W / 2, 0, 1, 0, 0, 0, 1);
        const cv::Matx33d h = view(real, tilt, axis, 10, 0.5) * stretched;
        QCOMPARE(model.isPlausiblePlane(h), plausible);
        // Without a model, the check does not apply.
        QVERIFY(CameraParameters().isPlausiblePlane(h));
    }

    void ransacRecoversAHomographyAmongOutliers_data()
    {
        QTest::addColumn<double>("outlierShare");
        QTest::addColumn<int>("points");
        QTest::newRow("no outliers") << 0.0 << 30;
        QTest::newRow("a third outliers") << 0.33 << 60;
        QTest::newRow("half outliers") << 0.5 << 80;
        QTest::newRow("60 percent outliers") << 0.6 << 100;
    }

    void ransacRecoversAHomographyAmongOutliers()
    {
        QFETCH(double, outlierShare);
        QFETCH(int, points);
        const cv::Matx33d truth =
            view(CameraParameters::defaultsFor(FRAME_W, FRAME_H), 35, 20, 15, 0.6);
        // The braces matter: with round brackets this line would declare a function called rng
        // taking a quint32, not a generator.
        QRandomGenerator rng{quint32(points)};
        std::vector<cv::Point2f> src, dst;
        std::vector<bool> outlier;
        for (int i = 0; i < points; ++i) {
            const cv::Point2f p(float(rng.bounded(double(REF_W))),
                                float(rng.bounded(double(REF_H))));
            src.push_back(p);
            // The outliers come first in the list: a share of 0.33 of 60 points gives 19. They
            // land anywhere in the frame, while the other points get at most half a pixel of noise
            // on each axis.
            const bool out = i < int(points * outlierShare);
            outlier.push_back(out);
            dst.push_back(out ? cv::Point2f(float(rng.bounded(double(FRAME_W))),
                                            float(rng.bounded(double(FRAME_H))))
                              : apply(truth, p) + cv::Point2f(float(rng.bounded(1.0) - 0.5),
                                                              float(rng.bounded(1.0) - 0.5)));
        }
        const HomographyRansac::Result r = HomographyRansac::fit(src, dst, 3.0, 1000);
        QVERIFY(r.found);
        // Counts both kinds of mistake, an outlier taken as an inlier and a true match left out,
        // since the two flags are equal in either case.
        int wrong = 0;
        for (int i = 0; i < points; ++i)
            wrong += (r.inlierMask[size_t(i)] != 0) == outlier[size_t(i)] ? 1 : 0;
        // Outliers that happen to land near their true place may count as inliers.
        QVERIFY2(wrong <= 2, qPrintable(QString::number(wrong)));
        for (const cv::Point2f &corner : {cv::Point2f(0, 0), cv::Point2f(REF_W, 0),
                                          cv::Point2f(REF_W, REF_H), cv::Point2f(0, REF_H)})
            QVERIFY(cv::norm(apply(r.homography, corner) - apply(truth, corner)) < 2.0);
        // Same input, same answer.
        const HomographyRansac::Result again = HomographyRansac::fit(src, dst, 3.0, 1000);
        QCOMPARE(again.inliers, r.inliers);
        QVERIFY(again.homography == r.homography);
    }

    void ransacFindsNothingInCollinearOrTooFewPoints()
    {
        std::vector<cv::Point2f> src, dst;
        // Both sides lie on a line of slope 1/2. Points on one line fit perfectly but leave the
        // homography undetermined away from it, so a good fit alone must not count as found.
        for (int i = 0; i < 20; ++i) {
            src.emplace_back(float(10 * i), float(5 * i));
            dst.emplace_back(float(8 * i + 3), float(4 * i + 1));
        }
        QVERIFY(!HomographyRansac::fit(src, dst, 3.0, 300).found);
        // Three pairs are one short of the four a homography needs.
        src.resize(3);
        dst.resize(3);
        QVERIFY(!HomographyRansac::fit(src, dst, 3.0, 300).found);
    }

    void affineFitIsPreferredForMatchesInAStrip()
    {
        // Twenty matches along one line of text, the picture seen square-on, with a pixel of
        // noise: a homography through them is free to swing the far corners about; the
        // verifier's choice must keep them near where they are.
        FeatureSet ref;
        ref.width = REF_W;
        ref.height = REF_H;
        FeatureSet frame;
        frame.width = FRAME_W;
        frame.height = FRAME_H;
        std::vector<PointMatch> matches;
        const cv::Matx33d truth = scaleAbout(0.7, 0.7);
        QRandomGenerator rng(5);
        for (int i = 0; i < 20; ++i) {
            // The matches fill a strip 280 pixels wide and 16 high. The top left corner lies at
            // least 170 rows above it, so a small error in the fit across the strip grows about
            // tenfold there.
            const float x = float(20 + rng.bounded(280.0));
            const float y = float(170 + rng.bounded(16.0));
            const cv::Point2f q = apply(truth, cv::Point2f(x, y));
            const float dx = float(rng.bounded(2.4) - 1.2);
            const float dy = float(rng.bounded(2.4) - 1.2);
            addPair(ref, frame, matches, x, y, q + cv::Point2f(dx, dy));
        }
        HomographyVerifier::Options options;
        // So thin a strip covers little of the picture; a minimum of 0 keeps the spread from
        // deciding, and the test is about the choice of fit alone.
        options.minSpread = 0;
        const HomographyVerifier::Result r =
            HomographyVerifier::verify(ref, frame, matches, options);
        QVERIFY2(r.accepted, r.rejection);
        const cv::Point2f topLeft = apply(truth, cv::Point2f(0, 0));
        const double error = cv::norm(r.corners[0] - topLeft);
        // The homography alone, for comparison.
        std::vector<cv::Point2f> src, dst;
        for (int i = 0; i < 20; ++i) {
            src.emplace_back(ref.points[size_t(i)].x, ref.points[size_t(i)].y);
            dst.emplace_back(frame.points[size_t(i)].x, frame.points[size_t(i)].y);
        }
        const HomographyRansac::Result h = HomographyRansac::fit(src, dst, 3.0, 250);
        // This keeps the test meaningful: if the plain homography also put the corner about right,
        // passing would no longer show that the choice of fit matters. The last check asks that it
        // be more than three times as far off.
        const double homographyError = cv::norm(apply(h.homography, cv::Point2f(0, 0)) - topLeft);
        qInfo("corner off by %.1f px; by the homography alone %.1f px", error, homographyError);
        QVERIFY(error < 12.0);
        QVERIFY(homographyError > 3 * error);
    }

    void aPictureSeenByOneCornerFallsBackToAnAffineView()
    {
        // A small picture whose matches all lie in its lower left (a reflection hides the
        // rest), two pixels of noise: the homography through them explains a couple more
        // matches than an affine map but throws the far corners into a view no held
        // picture gives. The affine map is then taken, and it puts the picture where it is.
        FeatureSet ref;
        ref.width = REF_W;
        ref.height = REF_H;
        FeatureSet frame = ref;
        std::vector<PointMatch> matches;
        std::vector<cv::Point2f> src, dst;
        const cv::Matx33d truth = scaleAbout(0.35, 0.35);
        // The seed is part of the case: these draws must give a homography with more inliers than
        // the affine map and an impossible outline, which the two checks after the fits confirm
        // before verify() is tried.
        QRandomGenerator rng(29);
        for (int i = 0; i < 16; ++i) {
            const float x = float(10 + rng.bounded(110.0));
            const float y = float(150 + rng.bounded(80.0));
            const cv::Point2f noise(float(rng.bounded(4.0) - 2.0), float(rng.bounded(4.0) - 2.0));
            const cv::Point2f q = apply(truth, cv::Point2f(x, y)) + noise;
            addPair(ref, frame, matches, x, y, q);
            src.emplace_back(x, y);
            dst.push_back(q);
        }
        const HomographyRansac::Result homography = HomographyRansac::fit(src, dst, 3.0, 250);
        // The comparison below asks for more than a ninth again as many inliers from the
        // homography: 16 against 14 passes (144 > 140), 15 against 14 does not (135 < 140).
        const HomographyRansac::Result affine = HomographyRansac::fitAffine(src, dst, 3.0, 250);
        std::array<cv::Point2f, 4> corners;
        const char *reason = "";
        // What makes the case: the homography wins on points and fails as a view.
        QVERIFY(homography.inliers * 9 > affine.inliers * 10);
        QVERIFY(!HomographyVerifier::plausibleOutline(homography.homography, REF_W, REF_H, FRAME_W,
                                                      FRAME_H, corners, reason));
        HomographyVerifier::Options options;
        options.orientationFilter = false;
        options.minSpread = 0;
        const HomographyVerifier::Result r =
            HomographyVerifier::verify(ref, frame, matches, options);
        QVERIFY2(r.accepted, r.rejection);
        // The homography had more inliers, so a count equal to that of the affine fit shows which
        // of the two was taken.
        QCOMPARE(r.inliers, affine.inliers);
        for (int i = 0; i < 4; ++i) {
            // Gives the corners in the order of r.corners: (0, 0), (320, 0), (320, 240), (0, 240),
            // clockwise from the top left.
            const cv::Point2f c =
                apply(truth, cv::Point2f(i == 1 || i == 2 ? REF_W : 0, i >= 2 ? REF_H : 0));
            QVERIFY2(cv::norm(r.corners[size_t(i)] - c) < 15.0, qPrintable(QString::number(i)));
        }
    }

    void bunchedOrTooFewMatchesAreRefused()
    {
        FeatureSet ref;
        ref.width = REF_W;
        ref.height = REF_H;
        // Copies only the size, since ref has no points yet; both sets are then filled side by
        // side.
        FeatureSet frame = ref;
        std::vector<PointMatch> matches;
        const cv::Matx33d truth = scaleAbout(0.6, 0.6);
        QRandomGenerator rng(6);
        // All in a 30 x 30 patch of the reference.
        for (int i = 0; i < 30; ++i) {
            // The patch is about 1.2 percent of the picture's area. The pairs follow the truth
            // without noise, so the refusal comes from their spread and not from a poor fit.
            const float x = float(100 + rng.bounded(30.0));
            const float y = float(100 + rng.bounded(30.0));
            addPair(ref, frame, matches, x, y, apply(truth, cv::Point2f(x, y)));
        }
        HomographyVerifier::Options options;
        HomographyVerifier::Result r = HomographyVerifier::verify(ref, frame, matches, options);
        QVERIFY(!r.accepted);
        // rejection is a C string, and wrapping both sides in QByteArray makes sure the text is
        // compared and not the address.
        QCOMPARE(QByteArray(r.rejection),
                 QByteArray("inliers bunched in a small part of the picture"));
        // The sets keep their 30 points, and the eight matches left still index into them. They
        // are as bunched as before but now refused for their number, so the count is checked
        // before the spread.
        matches.resize(8);
        r = HomographyVerifier::verify(ref, frame, matches, options);
        QVERIFY(!r.accepted);
        QCOMPARE(QByteArray(r.rejection), QByteArray("too few matches"));
    }
};

QTEST_APPLESS_MAIN(TestHomographyVerifier)
#include "tst_homographyverifier.moc"
