#pragma once

#include "studyfixture.h"

#include "detail/casestudyview.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>

class CaseStudyPanel;
class ManualAnimationDriver;
class QGraphicsItem;

// A view of a set size, standing in for a content view where only its size matters.
class SizedView : public CaseStudyView
{
public:
    explicit SizedView(QSizeF size) : _size(size) {}
    void activate() override { ++activations; }
    qreal viewWidth() const override { return _size.width(); }
    qreal viewHeight() const override { return _size.height(); }
    void grow(QSizeF size)
    {
        _size = size;
        sizeChanged();
        emit resized();
    }
    int activations = 0;

private:
    QSizeF _size;
};

// The designs of the case-study screen's tests: two age codes, a disclaimer, a share
// address with "&", "?" and "#" and a 2D drawing (harbour); featured, without location,
// a title with line breaks, one video (meadow); one age code, related designs, no state
// (pine); a row whose photograph is missing (brokenPicture); a design without its
// 'Default' media row (noDefaultPicture).
namespace StudyDesigns {
StudyDesign harbour();
StudyDesign meadow();
StudyDesign pine();
StudyDesign brokenPicture();
StudyDesign noDefaultPicture();
QList<StudyDesign> all();
} // namespace StudyDesigns

// The case-study screen on the fixture's stage, over a catalogue of StudyDesigns::all()
// whose first three designs form the "all" list. Tweens run on the given manual driver.
class StudyScreen
{
public:
    explicit StudyScreen(ManualAnimationDriver *animation);
    ~StudyScreen();

    bool isReady() const { return _ready; }
    CaseStudyPanel *panel() const { return _panel; }
    StudyFixture &fixture() const { return *_fixture; }

    void settle(int ms = 1200);
    // Opens a design as a list screen does and waits for its photograph.
    bool open(const QString &id, uint index, bool transition = false);
    void tap(QGraphicsItem *item);

    static QColor pixel(const QImage &image, int x, int y) { return image.pixelColor(x, y); }
    static bool near(QColor a, QColor b, int tolerance = 24);

private:
    std::unique_ptr<StudyFixture> _fixture;
    ManualAnimationDriver *_animation;
    CaseStudyPanel *_panel = nullptr;
    bool _ready = false;
};
