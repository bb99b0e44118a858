#pragma once

#include <QObject>
#include <QString>

class CaseStudyText;
class GlassFroster;
class QGraphicsItem;

// The large title and location of the case-study screen (park_name_upper_txt and
// park_location_upper_txt) at the top left, on their own frosted box, the title layer.
// The location stands right below the title; the box reaches 40 past the longer of the
// two and down to the location's top (or 10 below the title's top without a location).
// The texts and the box fade in and out together.
//
// Long texts fit the screen: a title wider than maxTextWidth() is set smaller, down to
// TITLE_MIN_PX, and what is still too wide is cut with an ellipsis (each of its lines);
// a long location is cut.
//
// While paging, the new texts wait until revealPending(): the old ones fade out, then the
// new ones fade in, so that the two never stand over each other.
class CaseStudyTitleBox : public QObject
{
    Q_OBJECT
public:
    static constexpr int FADE_MS = 500;
    // Each half of the change of texts while paging.
    static constexpr int SWAP_FADE_MS = 250;
    static constexpr int TITLE_MIN_PX = 18;

    // The texts become children of screen; the layer is the screen's title layer.
    CaseStudyTitleBox(GlassFroster *layer, QGraphicsItem *screen, QObject *parent = nullptr);

    // Hides the texts and the box at once, places the texts and empties them.
    void setUp();
    // Shows the texts at once; with afterSwap, they wait for revealPending() while the
    // texts on show stay (at once when none are on show).
    void setTitle(const QString &title, const QString &location, bool afterSwap = false);
    // Fades the texts on show out, then shows the waiting ones and fades them in.
    void revealPending();
    bool hasPending() const { return _pending; }
    bool isSwapping() const { return _swapping; }
    void fade(bool in);

    // The widest a text may be at this screen width.
    static qreal maxTextWidth();

    CaseStudyText *title() const { return _title; }
    CaseStudyText *location() const { return _location; }

private:
    void apply(const QString &title, const QString &location);
    void fadeTexts(bool in, int ms);

    GlassFroster *_layer;
    CaseStudyText *_title;
    CaseStudyText *_location;
    bool _in = false;
    bool _pending = false;
    bool _swapping = false;
    quint64 _swap = 0;
    QString _pendingTitle;
    QString _pendingLocation;
};
