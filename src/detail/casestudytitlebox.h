#pragma once

#include <QObject>

class CaseStudyText;
class GlassFroster;
class QGraphicsItem;

// The large title and location of the case-study screen (park_name_upper_txt and
// park_location_upper_txt) at the top left, on their own frosted box, the title layer.
// The location stands right below the title; the box reaches 40 past the longer of the
// two and down to the location's top (or 10 below the title's top without a location).
// The texts and the box fade in and out together.
class CaseStudyTitleBox : public QObject
{
    Q_OBJECT
public:
    static constexpr int FADE_MS = 500;

    // The texts become children of screen; the layer is the screen's title layer.
    CaseStudyTitleBox(GlassFroster *layer, QGraphicsItem *screen, QObject *parent = nullptr);

    // Hides the texts and the box at once, places the texts and empties them.
    void setUp();
    void setTitle(const QString &title, const QString &location);
    void fade(bool in);

    CaseStudyText *title() const { return _title; }
    CaseStudyText *location() const { return _location; }

private:
    GlassFroster *_layer;
    CaseStudyText *_title;
    CaseStudyText *_location;
};
