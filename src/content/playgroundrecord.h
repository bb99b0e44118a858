#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

// The values of one design as the case study shows them (see PlaygroundData for what
// each holds). Texts are never null; lists are empty when the design has no such rows.
struct PlaygroundRecord
{
    QString design_id, design_title, design_type, age_range, system_type;
    QString location_city, location_state, location_country;
    QString minimum_area, max_fall_height;
    qint64 price_approx = 0;
    QString ipema_csa, story, disclaimer, color_palette;
    QString partner_logo, partner_url, share_url;
    QString thumbnail_url, full_background_url;
    QVariantList media, components, related;
};
