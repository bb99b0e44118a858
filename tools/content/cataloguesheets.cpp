/*
 * Turns a planned catalogue into CSV sheets held in memory, one builder function per sheet. Each
 * builder names its sheet, declares the columns as name:type, gives a line of plain captions for
 * whoever edits the sheet, and then copies plan records into rows in plan order. Design data is
 * spread over several sheets: one row per design in case_studies, and a row per component, medium
 * or related item in sheets of their own, tied back by the design's id. make() runs the builders
 * and fixes the order of the result; the plan is only read.
 */
#include "cataloguesheets.h"

namespace CatalogueSheets {

namespace {

// One row per design. A row is a bare list of cells matched to the columns by position, so a
// column added, dropped or moved here needs the same change in the addRow() call below, or later
// values land under the wrong heading.
CsvSheet caseStudies(const CataloguePlan &plan)
{
    // DB_EXCLUDE is the one column declared without a type: it carries d.notes, which its caption
    // marks as not imported.
    CsvSheet sheet(
        QStringLiteral("case_studies"),
        {QStringLiteral("design_id:text"),        QStringLiteral("design_title:text"),
         QStringLiteral("design_type:text"),      QStringLiteral("age_range:text"),
         QStringLiteral("system_type:text"),      QStringLiteral("solution_type:text"),
         QStringLiteral("location_city:text"),    QStringLiteral("location_state:text"),
         QStringLiteral("location_country:text"), QStringLiteral("minimum_area:text"),
         QStringLiteral("max_fall_height:text"),  QStringLiteral("price_approx:integer"),
         QStringLiteral("ipema_csa:text"),        QStringLiteral("story:text"),
         QStringLiteral("disclaimer:text"),       QStringLiteral("DB_EXCLUDE"),
         QStringLiteral("color_palette:text"),    QStringLiteral("partner_logo:text"),
         QStringLiteral("partner_url:text"),      QStringLiteral("share_url:text"),
         QStringLiteral("share2d_url:text"),      QStringLiteral("search_keywords:text")},
        QStringLiteral(
            "Design No.,Title (HTML entities; &#10; breaks the line),Type (Featured, Signature "
            "...),"
            "Ages (6-23mo~2-5yr~5-12yr),Play systems (~),Solutions (~),City,State / province,"
            "Country (shown without a state),Minimum area,Max. fall height,Approx. price (USD),"
            "IPEMA or CSA,Story,Disclaimer,\"Internal notes, not imported\",Colours (~ names from "
            "the chart),Partner logo,Partner web site,Share link,2D CAD link,Search keywords"));
    for (const SampleDesign &d : plan.designs) {
        sheet.addRow(
            {d.id,         d.title,    d.type,       d.ages,        d.systemType,    d.solutionType,
             d.city,       d.state,    d.country,    d.minimumArea, d.maxFallHeight, d.price,
             d.ipemaCsa,   d.story,    d.disclaimer, d.notes,       d.palette,       d.partnerLogo,
             d.partnerUrl, d.shareUrl, d.share2dUrl, d.keywords});
    }
    return sheet;
}

// The names written here are what the palette column of case_studies refers to. The validator
// reports a palette name that has no match in this sheet, and a hex value that is not exactly six
// digits.
CsvSheet colours(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("colors"),
                   {QStringLiteral("color_name:text"), QStringLiteral("hex:text")},
                   QStringLiteral("Colour name (as used in palettes),RGB hex without #"));
    for (const SampleColour &c : plan.colours)
        sheet.addRow({c.name, c.hex});
    return sheet;
}

// Flattens the components of the designs: a design with three components gives three rows that
// repeat its id, and one with none gives no row. The heading is repeated on each row too.
CsvSheet components(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("components"),
                   {QStringLiteral("linked_design_id:text"), QStringLiteral("component_type:text"),
                    QStringLiteral("component:text")},
                   QStringLiteral("Design No.,Heading,Component"));
    for (const SampleDesign &d : plan.designs) {
        for (const PlayComponent &c : d.components)
            sheet.addRow({d.id, c.type, c.name});
    }
    return sheet;
}

// Cells are text, so the integer position goes through QString::number() although the column is
// declared as an integer.
CsvSheet contacts(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("contact"),
                   {QStringLiteral("label:text"), QStringLiteral("url:text"),
                    QStringLiteral("sort_order:integer")},
                   QStringLiteral("Label (HTML),Link (http/https/mailto/tel),Position"));
    for (const SampleContact &c : plan.contacts)
        sheet.addRow({c.label, c.url, QString::number(c.sortOrder)});
    return sheet;
}

// The slides come from the plan's own list, not from the designs, and point at a design by id. The
// validator warns when that design has no Default media row.
CsvSheet features(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("features"),
                   {QStringLiteral("image_url:text"), QStringLiteral("linked_design_id:text"),
                    QStringLiteral("sort_order:integer")},
                   QStringLiteral("Slide picture (969 x 768),Design No. opened on tap,Position"));
    for (const SampleSlide &s : plan.slides)
        sheet.addRow({s.image, s.designId, QString::number(s.sortOrder)});
    return sheet;
}

// One row per medium, in the order the design holds them. A design's Default row matters most: its
// thumbnail is the tile picture, and the validator reports a design without such a row as an
// error.
CsvSheet media(const CataloguePlan &plan)
{
    CsvSheet sheet(
        QStringLiteral("media"),
        {QStringLiteral("linked_design_id:text"), QStringLiteral("media_type:text"),
         QStringLiteral("url:text"), QStringLiteral("thumbnail_url:text")},
        QStringLiteral(
            "Design No.,Type (Default / photo / video / 2d / 3d / other),File,Thumbnail"));
    for (const SampleDesign &d : plan.designs) {
        for (const SampleMedia &m : d.media)
            sheet.addRow({d.id, m.type, m.url, m.thumbnail});
    }
    return sheet;
}

// Here d.id is the design whose case study shows the item, while the item itself is described by
// r. The price is declared as text, unlike the integer column in case_studies, since it is shown
// as written.
CsvSheet related(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("yml"),
                   {QStringLiteral("linked_design_id:text"), QStringLiteral("title:text"),
                    QStringLiteral("design_url:text"), QStringLiteral("price_approx:text"),
                    QStringLiteral("thumbnail_url:text")},
                   QStringLiteral("Shown in the case study of,Design No. lines (~),Design sheet,"
                                  "Approx. price (shown when it has a digit),Picture"));
    for (const SampleDesign &d : plan.designs) {
        for (const SampleRelated &r : d.related)
            sheet.addRow({d.id, r.title, r.designUrl, r.price, r.thumbnail});
    }
    return sheet;
}

// The body is copied as it stands in the plan, so it must already be entity-encoded there; nothing
// is escaped in this function.
CsvSheet info(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("info"),
                   {QStringLiteral("topic:text"), QStringLiteral("copy:text")},
                   QStringLiteral("Section title (HTML),Body (HTML, entity-encoded)"));
    for (const SampleInfo &i : plan.info)
        sheet.addRow({i.topic, i.copy});
    return sheet;
}

// linkedIds holds either design numbers or one of the two tariff tags named in the caption. The
// validator checks the design numbers but skips that check for rows with a tag.
CsvSheet recognition(const CataloguePlan &plan)
{
    CsvSheet sheet(QStringLiteral("image_recognition"),
                   {QStringLiteral("data_file:text"), QStringLiteral("linked_design_ids:text")},
                   QStringLiteral("Reference file in _image_recognition,Design Nos. (~) or "
                                  "SHOWON_TARIFFS / HIDEOFF_TARIFFS"));
    for (const SampleReference &r : plan.references)
        sheet.addRow({r.file, r.linkedIds});
    return sheet;
}

} // namespace

// A new sheet needs a builder above and a place in this list; the position decides where a caller
// finds it.
QList<CsvSheet> make(const CataloguePlan &plan)
{
    return {caseStudies(plan), colours(plan), components(plan), contacts(plan),   features(plan),
            media(plan),       related(plan), info(plan),       recognition(plan)};
}

} // namespace CatalogueSheets
