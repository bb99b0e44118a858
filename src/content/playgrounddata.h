#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

class QObject;
class PlaygroundDataEvents;

// The one design the case-study screen shows: the design's row, its other media, its
// components, its related items and the colour chart. Static.
//
// loadPlaygroundData() runs five queries in one transaction (the colour chart only
// once per run) and, when all have answered, makes their answers the current record
// and sets the data-store key current_playground_data to the record's token, which
// notifies its listeners once per completed load. A design without a row or without a
// 'Default' media row, or a failing query, completes nothing: the previous record stays.
// A new load supersedes one still under way: answers of the earlier load are ignored,
// so a record is never announced with parts of two designs. index() and
// useTransition() take the new values at once, so that paging counts from the design
// last asked for.
class PlaygroundData
{
public:
    static inline const QString DATA_KEY = QStringLiteral("current_playground_data");

    static void loadPlaygroundData(const QString &designId, uint index, bool transition = false);

    static uint index();
    static bool useTransition();

    static QString design_id();
    static QString design_title(); // entities decoded
    static QString design_type();
    static QString age_range();        // "~"-list of age codes
    static QString system_type();      // entities decoded; a featured design's type if empty
    static QString location_city();    // entities decoded
    static QString location_state();   // entities decoded
    static QString location_country(); // entities decoded
    static QString minimum_area();     // entities decoded
    static QString max_fall_height();  // entities decoded
    static qint64 price_approx();      // 0 when there is none
    static QString ipema_csa();
    static QString story();      // entities decoded
    static QString disclaimer(); // entities decoded
    static QString color_palette();
    static QString solution_type();
    static QString partner_logo();
    static QString partner_url();
    static QString share_url();
    static QString share2d_url();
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

    // Forgets the record, the colour chart and any load under way.
    static void resetForTests();
};
