#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

class QObject;
class PlaygroundDataEvents;
class PlaygroundLoadJob;

// The one design the case-study screen shows: the design's row, its other media, its
// components, its related items and the colour chart. Static.
//
// loadPlaygroundData() starts a PlaygroundLoadJob (five queries in one transaction, the
// colour chart only until it has been read once) and returns it; callers that only
// want the record may ignore it; its finished() reaches them after the outcome below
// has been announced. Every load ends exactly once:
// - complete: its answers become the current record and the data-store key
//   current_playground_data is set to the record's token, which notifies its listeners;
// - failed (no such design, no 'Default' media row, a failing query): the previous
//   record stays current and events()->loadFailed(designId, errorText) is emitted;
// - superseded by a newer load before it ended: its job ends with Abandoned, nothing is
//   announced for it and its late answers are ignored, so a record is never made of
//   parts of two designs and a stale failure never speaks for the newer load.
// isLoading() is true from the call until the latest load has completed or failed.
// index() and useTransition() take the new values at once, so that paging counts from
// the design last asked for.
class PlaygroundData
{
public:
    static inline const QString DATA_KEY = QStringLiteral("current_playground_data");

    static PlaygroundLoadJob *loadPlaygroundData(const QString &designId, uint index,
                                                 bool transition = false);

    static uint index();
    static bool useTransition();

    static QString design_id();
    static QString design_title(); // entities decoded
    static QString design_type();
    static QString age_range();       // "~"-list of age codes
    static QString system_type();     // entities decoded; a featured design's type if empty
    static QString minimum_area();    // entities decoded
    static QString max_fall_height(); // entities decoded
    static qint64 price_approx();     // 0 when there is none
    static QString ipema_csa();
    static QString story();      // entities decoded
    static QString disclaimer(); // entities decoded
    static QString color_palette();
    static QString partner_logo();
    static QString partner_url();
    static QString share_url();
    static QString thumbnail_url();       // of the 'Default' media row
    static QString full_background_url(); // url of the 'Default' media row

    // Rows (QVariantMap) of the design's other media by media_type descending, its
    // components by component_type descending, and its related ("yml") items; empty
    // when the design has none.
    static QVariantList media();
    static QVariantList components();
    static QVariantList related();
    // Colour key (colour name with white space as "_") to hex digits.
    static QHash<QString, QString> colorTable();

    static QString age_range_formatted();
    static QString location();

    static bool isLoading();
    static QObject *token(); // null before the first load
    static PlaygroundDataEvents *events();

    // Forgets the record and the colour chart; a load under way is abandoned.
    static void resetForTests();
};
