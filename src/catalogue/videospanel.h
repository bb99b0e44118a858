#pragma once

#include "catalogue/sectionlist.h"
#include "platform/displayobject.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>

class FilledRect;
class IPhoneScroll;
class QGraphicsObject;
class RecyclingList;
class TapGate;
class TouchArea;
class VBox;
class VideosResult;
class VideosSection;

// The videos screen: every design video of the catalogue as a tile, in the explore list's
// sections and order ("Featured Designs", "5-12 Years", "2-5 Years", "6-23 Months";
// ExploreGrouping), over a dark background, in a vertically scrolling list.
//
// The screen builds itself the first time it is shown: it runs the videos query (one row
// per design and video, by design title and then by the video's media row, so two videos
// of one design keep their order), makes a tile per row and section, and publishes the
// rows in tile order as caseStudiesSwipeGroupVideos, which the case study pages through; a
// tile's index is its row's place there. Tiles exist only near the screen: a
// RecyclingList gives the places within about a screen above and below the visible area a
// tile and recycles the tiles the list moves away from, so memory and frame work follow
// the screen, not the catalogue. It is rebuilt by reload(): handleUpdateEvents()
// does so for the content updater's "database_update" and "update_complete"; only the
// answer to the latest query builds. Each build replaces every section and tile, numbers
// the paging list from 0 and puts the list back at its top; a failed query keeps what was
// shown. Moving between screens keeps the scroll position. While the list scrolls its
// tiles take no taps.
class VideosPanel : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString AGE_FEATURED = QStringLiteral("featured");
    static inline const QString AGE_5_12 = QStringLiteral("5-12yr");
    static inline const QString AGE_2_5 = QStringLiteral("2-5yr");
    static inline const QString AGE_6_23 = QStringLiteral("6-23mo");

    static constexpr int SECTION_GAP = SectionList::SECTION_GAP;
    static constexpr int BOX_PADDING = SectionList::BOX_PADDING;
    static constexpr int BOX_X = SectionList::BOX_X;
    static constexpr int BOX_Y = SectionList::BOX_Y;
    static constexpr int PANE_WIDTH = SectionList::PANE_WIDTH;
    static inline const QColor BACKGROUND = QColor(0x58, 0x58, 0x58);
    static inline const QString VIDEOS_QUERY = QStringLiteral(
        "SELECT case_studies.*, media.thumbnail_url AS thumbnail_url, media.url AS url "
        "FROM case_studies INNER JOIN media ON case_studies.design_id = media.linked_design_id "
        "WHERE media.media_type LIKE 'video' ORDER BY case_studies.design_title, media.id");
    static inline const QString PAGING_KEY = QStringLiteral("caseStudiesSwipeGroupVideos");

    explicit VideosPanel(QGraphicsItem *parent = nullptr);

    void reload();
    void handleUpdateEvents(const QString &type);
    // Replaces every section and tile with those of the rows.
    void buildList(const QVariantList &rows);

    bool isInitialized() const { return _initialized; }
    QVariantList sortedResults() const { return _sortedResults; }
    QList<VideosSection *> sections() const;
    // The tiles that exist, in tile order: those near the screen.
    QList<VideosResult *> tiles() const;
    // The tile of a place in the paging list, brought into the window first (scripts).
    VideosResult *showTile(int index);
    RecyclingList *recyclingList() const { return _tiles; }
    TapGate *tapGate() const;
    IPhoneScroll *scroller() const { return _scroller; }
    DisplayObject *content() const { return _content; }

    QRectF boundingRect() const override;

signals:
    // A build has finished, with that many tiles.
    void built(int tiles);

private:
    void onAddedToStage();
    void initialize();
    void setTilesTakeTaps(bool take);
    QGraphicsObject *makeTile();
    void bindTile(QGraphicsObject *item, int slot);

    FilledRect *_background = nullptr;
    FilledRect *_canvas = nullptr;
    DisplayObject *_content = nullptr;
    TouchArea *_hitArea = nullptr;
    VBox *_vBox = nullptr;
    IPhoneScroll *_scroller = nullptr;
    RecyclingList *_tiles = nullptr;

    QVariantList _sortedResults;
    int _resultIndex = 0;
    bool _initialized = false;
    quint64 _query = 0;
};
