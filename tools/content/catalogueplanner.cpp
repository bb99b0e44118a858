/*
 * Turns a seed and a few options into a complete sample catalogue held in memory. One random
 * generator supplies the variety, so a draw that is added, removed or moved changes what is drawn
 * after it. Each row first takes a group, which steers its title, type, ages, look and price; it
 * then gets an art set, new or shared, and a model built from that set's look supplies its
 * measurements and equipment. Related items, slides and recognition references follow in later
 * passes, because they index the finished design and art lists.
 */
#include "catalogueplanner.h"

#include "colourchart.h"
#include "playgroundmodel.h"

#include "content/htmlentities.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Featured and Signature count as custom work, which goes without a price. PreSchool,
// InfantPreSchool and Infant take their titles from the suffixes for young children, while
// SchoolPreSchool keeps the school suffixes although it covers both ages.
enum class Group {
    Featured,
    Signature,
    School,
    SchoolPreSchool,
    PreSchool,
    InfantPreSchool,
    Infant
};

// How 48 designs fall into the groups; larger catalogues repeat the proportions.
QList<Group> groupSlots()
{
    // The counts add up to 48. The planner takes its modulus from the size of this table, so a
    // changed count needs no edit elsewhere. The order here is not the order of the rows, since
    // the table is shuffled before use.
    QList<Group> table;
    auto add = [&](Group g, int n) {
        for (int i = 0; i < n; ++i)
            table.append(g);
    };
    add(Group::Featured, 6);
    add(Group::Signature, 2);
    add(Group::School, 14);
    add(Group::SchoolPreSchool, 6);
    add(Group::PreSchool, 10);
    add(Group::InfantPreSchool, 3);
    add(Group::Infant, 7);
    return table;
}

// metric picks the units for the minimum area and the fall height. City or state may be empty. The
// country is compared with the exact texts USA and Canada to choose the certification mark, so
// those spellings must stay as they are.
struct Place
{
    const char *city;
    const char *state;
    const char *country;
    bool metric;
};

// Entity-encoded as the sheets carry them.
const Place Places[] = {
    {"Portland", "Oregon", "USA", false},
    {"Madison", "Wisconsin", "USA", false},
    {"Austin", "Texas", "USA", false},
    {"Boise", "Idaho", "USA", false},
    {"Raleigh", "North Carolina", "USA", false},
    {"Sacramento", "California", "USA", false},
    {"Burlington", "Vermont", "USA", false},
    {"Naperville", "Illinois", "USA", false},
    {"Ann Arbor", "Michigan", "USA", false},
    {"Santa Fe", "New Mexico", "USA", false},
    {"Duluth", "Minnesota", "USA", false},
    {"Savannah", "Georgia", "USA", false},
    {"Spokane", "Washington", "USA", false},
    {"Chattanooga", "Tennessee", "USA", false},
    {"Montr&eacute;al", "Qu&eacute;bec", "Canada", true},
    {"Calgary", "Alberta", "Canada", true},
    {"Halifax", "Nova Scotia", "Canada", true},
    {"Kelowna", "British Columbia", "Canada", true},
    {"Trois-Rivi&egrave;res", "Qu&eacute;bec", "Canada", true},
    {"Saskatoon", "Saskatchewan", "Canada", true},
    {"Galway", "", "Ireland", true},
    {"Aarhus", "", "Denmark", true},
    {"Wellington", "", "New Zealand", true},
    {"Z&uuml;rich", "", "Switzerland", true},
    {"Reykjav&iacute;k", "", "Iceland", true},
    {"", "Ontario", "Canada", true},
};

// Already entity-encoded, because a title is put together from these parts without any further
// encoding. A plain ampersand here would reach the design's title unencoded.
const char *const NameParts[] = {
    "Riverside",
    "Maple Grove",
    "Lakeview",
    "Cedar Hollow",
    "Sunnyside",
    "Willow Creek",
    "Fox &amp; Hound",
    "Pinecrest",
    "Meadowbrook",
    "Silver Lake",
    "Oak Ridge",
    "Bayshore",
    "Heritage",
    "Prairie Wind",
    "Stonebridge",
    "Kingsway",
    "Juniper",
    "Bluebell",
    "Quarry",
    "Lighthouse",
    "Orchard",
    "Beacon Hill",
    "Thornbury",
    "Red Fern",
    "Miller&rsquo;s Pond",
    "Aspen",
    "Greenfield",
    "Clearwater",
    "Wildflower",
    "Rosewood",
    "Birchwood",
    "Summit",
    "Copperleaf",
    "Hawthorn",
    "Fairview",
    "Timberline",
    "Mill Race",
    "Westgate",
    "Brookside",
    "Glenwood",
    "Ashford",
    "Crescent",
    "Northshore",
    "Lantern",
    "Sandpiper",
    "Harbourfront",
    "Bramble &amp; Briar",
    "Caf&eacute; Square",
};

const char *const SchoolSuffixes[] = {"Park",
                                      "Commons",
                                      "Community Park",
                                      "Elementary School",
                                      "Adventure Playground",
                                      "Recreation Centre",
                                      "Green",
                                      "Discovery Park"};
const char *const YoungSuffixes[] = {"Early Learning Centre", "Preschool",
                                     "Child Care Centre",     "Tot Lot",
                                     "Family Park",           "Montessori School"};
// Each non-empty entry brings its own leading space, since it is appended straight after the
// suffix. The empty first entry keeps the early attempts at a title plain.
const char *const Quarters[] = {"", " West", " East", " North", " South", " Upper", " Lower"};

// Entries are joined with a tilde, so none may contain one. At least two different entries are
// needed, or the search for two distinct systems would never end.
const char *const SystemTypes[] = {"Modular Play", "Post &amp; Platform", "Net &amp; Rope",
                                   "Nature Play",  "Themed Play",         "Inclusive Play",
                                   "Freestanding"};
const char *const SolutionTypes[] = {"Parks and Recreation", "Schools",
                                     "Early Childhood",      "Faith-Based",
                                     "Multi-Family Housing", "Commercial"};

const char *const Disclaimers[] = {
    "Colours shown may differ from the installed product.",
    "Shade sails, benches and site furnishings shown are not included.",
    "Surfacing shown is for illustration only; consult your representative for site requirements.",
    "Images show a custom installation &ndash; some components are no longer offered.",
};

// Two of the six entries are empty, so about a third of the designs carry no note.
const char *const Notes[] = {"photographed spring 2015", "site visit, rep north-east",
                             "replaces 2012 listing",    "",
                             "check photo releases",     ""};

// Rounds to whole inches before splitting them, so the inches part stays within 0 to 11 and never
// reads 12. For 1.5 m, 1.5 / 0.0254 rounds to 59 inches, which gives 4 feet 11 inches; the metric
// form is "1.5 m".
QString fallHeight(float metres, bool metric)
{
    if (metric)
        return QStringLiteral("%1 m").arg(metres, 0, 'f', 1);
    const int inches = qRound(metres / 0.0254f);
    return QStringLiteral("%1&#39; %2&quot;").arg(inches / 12).arg(inches % 12);
}

QString area(const QRectF &footprint, bool metric)
{
    const double w = footprint.width() + 3.6, d = footprint.height() + 3.6; // with the use zone
    if (metric)
        return QStringLiteral("%1 m &times; %2 m").arg(w, 0, 'f', 1).arg(d, 0, 'f', 1);
    return QStringLiteral("%1' x %2'").arg(qRound(w / 0.3048)).arg(qRound(d / 0.3048));
}

// Inserts commas from the right, so the positions still to be visited are not shifted by earlier
// insertions. 1125000 has seven digits: commas go in at 4 and then at 1, giving 1,125,000. Three
// digits or fewer stay unchanged. The value must not be negative, as a minus sign would be counted
// as a digit.
QString thousands(int value)
{
    QString digits = QString::number(value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

// The first component of the type wins, so the result depends on the order of the list. An empty
// list gives the fallback, which lets a story be written for a design that lists no components.
QString componentNamed(const QList<PlayComponent> &components, const QString &type,
                       const QString &fallback)
{
    for (const PlayComponent &c : components) {
        if (c.type == type)
            return c.name.toLower();
    }
    return fallback;
}

// Joins one opening, one middle and one closing, each picked by its own draw. The sentences are
// entity-encoded already and the place is inserted as it stands, so it must be encoded too. City
// and state have to be filled in before the call.
QString story(QRandomGenerator &rng, const SampleDesign &d, const QList<PlayComponent> &components,
              const QStringList &colourNames)
{
    // Falls back from city to state to a neutral phrase, so the sentence still reads well for the
    // entry that has only a province and for the design without a location.
    const QString where =
        d.city.isEmpty() ? (d.state.isEmpty() ? QStringLiteral("the town") : d.state) : d.city;
    const QString slide =
        componentNamed(components, QStringLiteral("Slides"), QStringLiteral("slide"));
    const QString climber =
        componentNamed(components, QStringLiteral("Climbers"), QStringLiteral("climbing wall"));
    const QString panel = componentNamed(components, QStringLiteral("Activity Panels"),
                                         QStringLiteral("play panels"));
    // Names at most three colours; mid accepts a shorter list and returns what there is.
    const QString colours = colourNames.mid(0, 3).join(QStringLiteral(", ")).toLower();
    const QString openings[] = {
        QStringLiteral("When families in %1 asked for a place where children of every ability "
                       "could play together, "
                       "the parks team worked with Brantwells on a new structure.")
            .arg(where),
        QStringLiteral("The old timber fort at this site had served %1 for thirty years; its "
                       "replacement keeps the "
                       "shade of the mature trees and the views across the lawn.")
            .arg(where),
        QStringLiteral(
            "Teachers, parents &amp; children in %1 sketched their dream playground together, "
            "and the designers turned the drawings into this layout.")
            .arg(where),
        QStringLiteral(
            "Built on a former parking lot in the heart of %1, the playground is now the busiest "
            "corner of the neighbourhood.")
            .arg(where),
    };
    const QString middles[] = {
        QStringLiteral("Children climb the %1, cross between the decks and race down the %2.")
            .arg(climber, slide),
        QStringLiteral("The %1 is the favourite, while younger visitors stay busy at the %2.")
            .arg(slide, panel),
        QStringLiteral(
            "A %1 leads up to the decks; from there the %2 brings everyone back down in seconds.")
            .arg(climber, slide),
    };
    const QString closings[] = {
        QStringLiteral("Colours (%1) were picked from the park&rsquo;s own signage.").arg(colours),
        QStringLiteral(
            "&quot;It is full from the first warm morning,&quot; says the recreation supervisor."),
        QStringLiteral(
            "The installation took eleven days &ndash; including the poured-in-place surfacing."),
        QStringLiteral("Benches around the edge let parents watch every part of the structure."),
    };
    QString s = openings[rng.bounded(4)] + QLatin1Char(' ') + middles[rng.bounded(3)] +
                QLatin1Char(' ') + closings[rng.bounded(4)];
    return s;
}

// Collects the distinct words of the component names in the order they are met, then adds words
// for the group. Words of three letters or fewer and words with an opening bracket are left out.
QString keywordsOf(const QList<PlayComponent> &components, Group group)
{
    QStringList words;
    for (const PlayComponent &c : components) {
        for (const QString &w : c.name.toLower().split(QLatin1Char(' '))) {
            if (w.size() > 3 && !w.contains(QLatin1Char('(')) && !words.contains(w))
                words.append(w);
        }
    }
    if (group == Group::Infant || group == Group::InfantPreSchool)
        words << QStringLiteral("toddler") << QStringLiteral("infant");
    if (group == Group::Featured || group == Group::Signature)
        words << QStringLiteral("signature") << QStringLiteral("custom");
    // The limit of eight counts from the front, so names take precedence over group words. If the
    // names of an infant design give seven words, "toddler" still fits and "infant" is dropped.
    return words.mid(0, 8).join(QLatin1Char(' '));
}

// Gives the single age the structure is built for, even where a group spans two. SchoolPreSchool
// alternates by row: even rows get a school structure, odd rows a preschool one.
PlayAge playAgeOf(Group g, int index)
{
    switch (g) {
    case Group::Featured:
    case Group::Signature:
    case Group::School:
        return PlayAge::School;
    case Group::SchoolPreSchool:
        return index % 2 ? PlayAge::PreSchool : PlayAge::School;
    case Group::PreSchool:
        return PlayAge::PreSchool;
    case Group::InfantPreSchool:
    case Group::Infant:
        return PlayAge::Infant;
    }
    return PlayAge::School;
}

// Gives the ages cell, with several ranges joined by a tilde. Only Featured uses a draw.
// SchoolPreSchool goes by row instead and swaps the order of its two ranges on every third row (2,
// 5, 8 and so on), so readers of the cell meet both orders.
QString agesOf(Group g, QRandomGenerator &rng, int index)
{
    switch (g) {
    case Group::Featured:
        return rng.bounded(2) ? QStringLiteral("2-5yr~5-12yr") : QStringLiteral("5-12yr");
    case Group::Signature:
    case Group::School:
        return QStringLiteral("5-12yr");
    case Group::SchoolPreSchool:
        return index % 3 == 2 ? QStringLiteral("5-12yr~2-5yr") : QStringLiteral("2-5yr~5-12yr");
    case Group::PreSchool:
        return QStringLiteral("2-5yr");
    case Group::InfantPreSchool:
        return QStringLiteral("6-23mo~2-5yr");
    case Group::Infant:
        return QStringLiteral("6-23mo");
    }
    return {};
}

QString htmlEncode(const QString &html)
{
    QString s = html;
    // The ampersand has to go first. Replaced last, it would also hit the entities made by the
    // other steps, and a "<" would end up as "&amp;lt;" instead of "&lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

// Only the bodies pass through htmlEncode; the topics are stored as written, tags included. The
// addresses from the options are inserted before encoding, so they are encoded together with the
// markup around them.
QList<SampleInfo> infoSections(const CataloguePlanner::Options &o)
{
    // Bodies are written as HTML here and stored entity-encoded, as the info page
    // expects; a literal ampersand in the text is therefore encoded twice.
    return {
        {QStringLiteral("About <b>Brantwells</b>"),
         htmlEncode(QStringLiteral(
             "<p>Brantwells has designed and built playgrounds since 1971. Every structure in this "
             "catalogue is a real installation &ndash; photographed after opening day, with the "
             "families who use it.</p><p>Browse by age group, search by design number or keyword, "
             "and share any design with your committee by e-mail.</p>"))},
        {QStringLiteral("Safety &amp; Certification"),
         htmlEncode(
             QStringLiteral(
                 "<p><img src=\"/app/2014/info/certification.jpg\" width=\"360\" "
                 "height=\"240\"/></p>"
                 "<p>Designs marked IPEMA or CSA are certified by an independent body to the "
                 "current "
                 "public playground standards.</p><ul><li>Fall heights are measured from the "
                 "highest "
                 "designated play surface.</li><li>The minimum area includes the use zone around "
                 "the "
                 "equipment.</li><li>Surfacing must be chosen for the fall height &ndash; ask us "
                 "about "
                 "poured-in-place rubber &amp; engineered wood fibre.</li></ul>"
                 "<p>Read more at <a href=\"%1\">the certification body&rsquo;s site</a>.</p>")
                 .arg(o.certificationUrl))},
        {QStringLiteral("Using This App"),
         htmlEncode(QStringLiteral(
             "<ul><li>Swipe the featured pictures, or push the list up to browse every design.</li>"
             "<li>Tap a design to open its case study; use the arrows to page through the "
             "list.</li>"
             "<li>Scan a printed catalogue picture with the camera to find its design.</li>"
             "<li>Videos play full screen; drawings open as PDF documents.</li></ul>"))},
        {QStringLiteral("Pricing"),
         htmlEncode(QStringLiteral(
             "<p>Prices are approximate, in US dollars, for the equipment only &ndash; freight, "
             "installation &amp; surfacing are quoted separately. &quot;Featured&quot; and "
             "signature "
             "designs are custom projects and are priced on request.</p>"))},
        {QStringLiteral("Inclusive <i>Play</i>"),
         htmlEncode(
             QStringLiteral("<p>Ramps, transfer stations and ground-level play let children of all "
                            "abilities play side "
                            "by side. Look for the keyword <b>inclusive</b> in the search.</p>"))},
        {QStringLiteral("Content Updates"),
         htmlEncode(
             QStringLiteral(
                 "<p>New designs are added throughout the year. The app checks for new content "
                 "when it "
                 "starts; in offline mode it asks before downloading anything.</p><p>Questions? "
                 "<a href=\"%1/support\">Visit our support pages</a>.</p>")
                 .arg(o.makerUrl))},
    };
}

// In sort order the entries run: representative, customer service, sales, design studio, catalogue
// online. The numbers must stay distinct for that order to be definite.
QList<SampleContact> contacts(const CataloguePlanner::Options &o)
{
    // Written out of order: the contact page sorts by sort_order.
    return {
        {QStringLiteral("<b>Customer Service</b><br/>1-800-555-0142"),
         QStringLiteral("tel:+18005550142"), 2},
        {QStringLiteral("<b>Find a Representative</b>"), o.makerUrl + QStringLiteral("/find-a-rep"),
         1},
        {QStringLiteral("E-mail <b>Sales</b>"), QStringLiteral("mailto:sales@brantwells.example"),
         3},
        {QStringLiteral("Catalogue Online"), o.catalogueUrl, 5},
        {QStringLiteral("Design Studio, Ideas &amp; Inspiration"),
         o.makerUrl + QStringLiteral("/studio"), 4},
    };
}

} // namespace

// Builds the plan in passes whose order matters: colours and partners first, then the designs with
// their art, then whatever refers to designs by index. A count of zero or less gives no designs,
// slides or related items, but the info sections, contacts and pricing cards are still there.
CataloguePlan CataloguePlanner::make(const Options &o)
{
    CataloguePlan plan;
    plan.seed = o.seed;
    plan.colours = ColourChart::colours();
    QRandomGenerator rng(o.seed);
    const int count = std::max(0, o.designs);

    QList<Group> table = groupSlots();
    // Shuffles the groups in place, swapping each slot with a random one at or below it. A
    // catalogue shorter than the table therefore gets a random selection of groups, with no
    // promise that each one occurs; a longer one repeats the same shuffled order.
    for (qsizetype i = table.size() - 1; i > 0; --i)
        std::swap(table[i], table[qsizetype(rng.bounded(quint32(i + 1)))]);

    plan.partners = {
        {QStringLiteral("Greenway Parks Trust"),
         QStringLiteral("/app/2014/partners/greenway-parks-trust.png"),
         QStringLiteral("https://greenwayparks.example.org"), QColor(46, 125, 80)},
        {QStringLiteral("Kids at Play Alliance"),
         QStringLiteral("/app/2014/partners/kids-at-play-alliance.png"),
         QStringLiteral("https://kidsatplay.example.org"), QColor(230, 120, 30)},
        {QStringLiteral("Lakeshore Rotary Club"),
         QStringLiteral("/app/2014/partners/lakeshore-rotary-club.png"),
         QStringLiteral("https://lakeshore-rotary.example.org"), QColor(30, 80, 160)},
        // A partner without a web address: its logo shows but opens nothing.
        {QStringLiteral("Hometown Builders Fund"),
         QStringLiteral("/app/2014/partners/hometown-builders-fund.png"), QString(),
         QColor(150, 40, 60)},
    };

    // Up to maxArtSets designs, each has art of its own. Above that only the first sharedArtSets
    // designs do, and later rows reuse those sets in turn: with 20 sets, row 45 uses set 5.
    // sharedArtSets must be at least 1 in that case, because the row number is taken modulo it.
    const bool shared = count > o.maxArtSets;
    const int artSets = shared ? o.sharedArtSets : count;
    const QList<SampleColour> &chart = plan.colours;
    const int chartSize = int(chart.size());
    const QStringList surfaceNames = {QStringLiteral("Terra Cotta"), QStringLiteral("Sky Blue"),
                                      QStringLiteral("Kelly Green"), QStringLiteral("Charcoal"),
                                      QStringLiteral("Sandstone")};
    // Gallery photographs come in mixed sizes and shapes, some larger than the screen.
    const QSize photoSizes[] = {{1280, 960}, {1024, 683}, {800, 600},
                                {640, 480},  {768, 1024}, {1200, 800}};

    int nextId = 30100;
    int featuredSeen = 0;
    QList<Group> groups;
    QStringList usedTitles;
    for (int i = 0; i < count; ++i) {
        const Group group = table[i % table.size()];
        groups.append(group);
        SampleDesign d;
        // Steps by 3 to 39, so the numbers rise strictly and no two designs share one. That
        // matters because file names and links are built from them. The first design lands between
        // 30103 and 30139.
        nextId += 3 + int(rng.bounded(37));
        d.id = QString::number(nextId);
        d.art = shared ? i % artSets : i;

        // Title: a name and a kind of place; large catalogues add a quarter of town.
        const bool young =
            group == Group::Infant || group == Group::InfantPreSchool || group == Group::PreSchool;
        const int nameCount = int(std::size(NameParts));
        QString title;
        // Draws a new name and suffix while the title is already taken, up to 64 times. The limit
        // keeps the loop finite when a large catalogue has used up most combinations.
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString name = QString::fromUtf8(NameParts[rng.bounded(nameCount)]);
            const QString suffix = QString::fromUtf8(
                young ? YoungSuffixes[rng.bounded(int(std::size(YoungSuffixes)))]
                      : SchoolSuffixes[rng.bounded(int(std::size(SchoolSuffixes)))]);
            // The quarter changes every eight attempts: 0 to 7 add nothing, 8 to 15 add West, and
            // so on up to Lower at 48 to 55. The last eight wrap round to no quarter again.
            const QString quarter =
                QString::fromUtf8(Quarters[attempt / 8 % int(std::size(Quarters))]);
            title = name + QLatin1Char(' ') + suffix + quarter;
            if (!usedTitles.contains(title))
                break;
        }
        // Reached only when all attempts hit taken titles; the row number then tells this one
        // apart.
        if (usedTitles.contains(title))
            title += QStringLiteral(" No. %1").arg(i + 1);
        // A few long titles break onto a second line (an encoded line feed).
        if (i % 17 == 5)
            title.replace(QStringLiteral(" Adventure"), QStringLiteral("&#10;Adventure"))
                .replace(QStringLiteral(" Community"), QStringLiteral("&#10;Community"))
                .replace(QStringLiteral(" Recreation"), QStringLiteral("&#10;Recreation"));
        usedTitles.append(title);
        d.title = title;

        const Place &place = Places[rng.bounded(int(std::size(Places)))];
        // The place itself stays in use below for its units, even when the three texts are cleared
        // for the last design.
        d.city = QString::fromUtf8(place.city);
        d.state = QString::fromUtf8(place.state);
        d.country = QString::fromUtf8(place.country);
        if (i == count - 1 && count > 3) {
            // One design without any location.
            d.city.clear();
            d.state.clear();
            d.country.clear();
        }
        // Comes after the clearing above, so a design without a location gets no mark. In the USA
        // four designs in five are marked on average, in Canada every one, and elsewhere none.
        d.ipemaCsa =
            d.country == QLatin1String("USA")
                ? (rng.bounded(5) ? QStringLiteral("IPEMA") : QString())
                : (d.country == QLatin1String("Canada") ? QStringLiteral("CSA") : QString());

        switch (group) {
        case Group::Featured:
            // The first featured design spells its type in capitals, so the catalogue holds the
            // same type in two letter cases. The counter is raised here, before the system type
            // below tests it for the second featured design.
            d.type = featuredSeen == 0 ? QStringLiteral("FEATURED") : QStringLiteral("Featured");
            ++featuredSeen;
            break;
        case Group::Signature:
            d.type = rng.bounded(2) ? QStringLiteral("Signature Series")
                                    : QStringLiteral("signature custom");
            break;
        default: {
            const char *types[] = {"Standard", "Modular", "Custom"};
            d.type = QString::fromUtf8(types[rng.bounded(3)]);
            break;
        }
        }
        d.ages = agesOf(group, rng, i);

        QStringList systems;
        // One or two systems, redrawn until they differ. They are drawn even for the design whose
        // cell is then left empty.
        const int systemCount = 1 + int(rng.bounded(2));
        while (systems.size() < systemCount) {
            const QString s =
                QString::fromUtf8(SystemTypes[rng.bounded(int(std::size(SystemTypes)))]);
            if (!systems.contains(s))
                systems.append(s);
        }
        // One featured design has no play-system type: it then reads as "Featured".
        d.systemType = (group == Group::Featured && featuredSeen == 2)
                           ? QString()
                           : systems.join(QLatin1Char('~'));
        QStringList solutions;
        solutions.append(
            QString::fromUtf8(young ? (rng.bounded(2) ? "Early Childhood" : "Faith-Based")
                                    : SolutionTypes[rng.bounded(int(std::size(SolutionTypes)))]));
        // One design in three draws a second solution. If it repeats the first it is dropped
        // rather than redrawn, so slightly fewer designs than that really show two.
        if (rng.bounded(3) == 0) {
            const QString extra =
                QString::fromUtf8(SolutionTypes[rng.bounded(int(std::size(SolutionTypes)))]);
            if (!solutions.contains(extra))
                solutions.append(extra);
        }
        d.solutionType = solutions.join(QLatin1Char('~'));

        // Look and equipment: only designs with their own art get a new structure.
        if (!shared || i < artSets) {
            // These rows come first and each appends exactly one set, so set n always belongs to
            // design n. The tests for art equal to row number further down rely on this, as does
            // the lookup of a shared palette.
            DesignArt art;
            art.id = d.id;
            art.folder = QStringLiteral("/app/2014/") + d.id;
            PlaygroundLook &look = art.look;
            // Computed from the catalogue seed and the row instead of being drawn, so this seed
            // does not change when draws are added elsewhere. The arithmetic is unsigned and wraps
            // on overflow.
            look.seed = o.seed * 2654435761u + quint32(i) * 40503u + 17u;
            look.age = playAgeOf(group, i);
            QList<int> picks;
            // Picks four different chart entries, in the order posts, roofs, slides, panels. The
            // test for white and black applies only while the list is empty, that is to the posts.
            // The chart needs at least four entries, one of them neither white nor black, or the
            // loop would not end.
            while (picks.size() < 4) {
                const int c = int(rng.bounded(chartSize));
                // Posts avoid white and black; all four roles differ.
                if (!picks.contains(c) &&
                    !(picks.isEmpty() && (chart[c].name == QLatin1String("White") ||
                                          chart[c].name == QLatin1String("Black"))))
                    picks.append(c);
            }
            // The chart stores bare hex digits, while QColor needs the leading # to read them as a
            // colour.
            look.posts = QColor(QLatin1Char('#') + chart[picks[0]].hex);
            look.roofs = QColor(QLatin1Char('#') + chart[picks[1]].hex);
            look.slides = QColor(QLatin1Char('#') + chart[picks[2]].hex);
            look.panels = QColor(QLatin1Char('#') + chart[picks[3]].hex);
            const int surface = int(rng.bounded(int(surfaceNames.size())));
            look.surfacing = ColourChart::colour(surfaceNames[surface]).darker(112);
            // The offset from the base surface is 1 to 3 in a list of five, so the accent never
            // has the same name as the surface. With surface 3 and a draw of 2, (3 + 1 + 2) % 5
            // gives 1, Sky Blue.
            look.surfacingAccent = ColourChart::colour(
                surfaceNames[(surface + 1 + int(rng.bounded(3))) % surfaceNames.size()]);
            look.woodChips = rng.bounded(10) < 3;
            // Wood chips, in three sets out of ten on average, replace the main surfacing but
            // leave the accent as chosen.
            if (look.woodChips)
                look.surfacing = QColor(142, 104, 68);
            look.timeOfDay = int(rng.bounded(3));

            // Rows 7, 30, 53 and so on have no photographs, and with them no videos or drawings;
            // other sets get two or three. Row 7 would have had a video by its number, but ends up
            // with only its brochure, which does not depend on photographs.
            const int photoCount = (i % 23 == 7) ? 0 : 2 + int(rng.bounded(2));
            // The step of 3 plus a draw of 0 or 1 keeps neighbouring photographs at different
            // sizes. For row 4, photograph 1 and a draw of 1, (4 + 3 + 1) % 6 gives 2, which is
            // 800 by 600.
            for (int p = 0; p < photoCount; ++p)
                art.photoSizes.append(
                    photoSizes[(i + p * 3 + int(rng.bounded(2))) % int(std::size(photoSizes))]);
            // Fixed shares, so that even a small catalogue has each kind of media.
            art.videos = photoCount == 0 ? 0 : (i % 6 == 1 ? 1 : (i % 12 == 3 ? 2 : 0));
            art.drawings = photoCount > 0 && (i % 5 == 0 || i % 5 == 3);
            art.brochure = i % 5 == 2;
            art.title = d.title;
            plan.art.append(art);

            // Lists the picked colours by name in the order of their roles, leaving out a name the
            // chart might hold twice.
            QStringList names;
            for (int c : picks) {
                if (!names.contains(chart[c].name))
                    names.append(chart[c].name);
            }
            d.palette = names.join(QLatin1Char('~'));
        } else {
            // Shared art: the palette names the colours its pictures show.
            d.palette = plan.designs[d.art].palette;
        }

        // The set exists by now in both cases: either it was just appended for this row, or it
        // belongs to an earlier one.
        const DesignArt &art = plan.art[d.art];
        // Rebuilt from the look, so designs that share a set also share equipment, footprint and
        // deck height. Their cells may still differ, because the units follow each design's own
        // place.
        const PlaygroundModel model(art.look);
        // Rows 11, 30, 49 and so on list no components. Their story then uses the fallback words,
        // while the keywords below still come from the model.
        d.components = (i % 19 == 11) ? QList<PlayComponent>() : model.components();
        const bool metric = place.metric;
        d.minimumArea = area(model.footprint(), metric);
        d.maxFallHeight = fallHeight(model.highestDeck(), metric);

        const bool custom = group == Group::Featured || group == Group::Signature;
        // Custom designs never show a price, and about one in twelve of the others does not
        // either. Both ways of writing a missing price, "0" and an empty cell, occur.
        if (custom || rng.bounded(12) == 0) {
            d.price = rng.bounded(2) ? QStringLiteral("0") : QString();
        } else {
            // The age comes from the art set, not from the group, so the price fits the structure
            // that is pictured.
            const int base = art.look.age == PlayAge::School
                                 ? 42000
                                 : (art.look.age == PlayAge::PreSchool ? 24000 : 9000);
            const int spread = art.look.age == PlayAge::School ? 140000 : 60000;
            // Integer division rounds down to a multiple of 500: 42000 plus a draw of 51730 is
            // 93730, which becomes 93500. School prices thus run from 42000 to 181500.
            const int price = (base + int(rng.bounded(spread))) / 500 * 500;
            // Most prices carry thousands separators (the cell is then quoted); a few
            // large custom projects run past a million.
            if (i % 29 == 13)
                d.price = thousands(1125000 + price);
            else
                d.price = rng.bounded(4) ? thousands(price) : QString::number(price);
        }

        // Needs the location, components and palette, so it has to follow all three.
        d.story = story(rng, d, d.components, d.palette.split(QLatin1Char('~')));
        if (rng.bounded(100) < 35)
            d.disclaimer = QString::fromUtf8(Disclaimers[rng.bounded(int(std::size(Disclaimers)))]);
        if (rng.bounded(100) < 28) {
            const SamplePartner &partner = plan.partners[rng.bounded(int(plan.partners.size()))];
            d.partnerLogo = partner.logo;
            d.partnerUrl = partner.url;
        }
        if (rng.bounded(100) < 88)
            d.shareUrl = o.makerUrl + QStringLiteral("/designs/") + d.id;
        // Follows the art set's drawings, so a design offers the link only where a top view
        // exists. The link carries the design's own number even when the art is shared.
        if (art.drawings)
            d.share2dUrl =
                o.makerUrl + QStringLiteral("/cad/") + d.id + QStringLiteral("-top-view.dwg");
        d.keywords = keywordsOf(model.components(), group);
        d.notes = QString::fromUtf8(Notes[rng.bounded(int(std::size(Notes)))]);

        // Only a design that borrows another's art needs a tile of its own. The file goes into the
        // folder of the shared set but is named after this design, so it cannot overwrite the
        // set's tile.
        if (o.distinctPictures && d.art != i) {
            d.ownTile = art.folder + QStringLiteral("/") + d.id + QStringLiteral("-tile.jpg");
            // The multiplier is odd, so different rows give different products even after
            // wrapping. Designs sharing a set therefore get different seeds, and none equals the
            // set's own, as row 0 never gets here.
            d.ownTileSeed = art.look.seed ^ (quint32(i) * 2654435761u);
        }
        // The default entry comes first and is present for every design, so the media list is
        // never empty. It pairs the shared background with the design's own tile where there is
        // one.
        d.media.append({QStringLiteral("Default"), art.backgroundPath(),
                        d.ownTile.isEmpty() ? art.tilePath() : d.ownTile});
        for (int p = 0; p < art.photoSizes.size(); ++p)
            d.media.append({p == 1 ? QStringLiteral("Photo") : QStringLiteral("photo"),
                            art.photoPath(p), art.photoThumbnailPath(p)});
        for (int v = 0; v < art.videos; ++v)
            d.media.append({QStringLiteral("video"), art.videoPath(v), art.videoThumbnailPath(v)});
        if (art.drawings) {
            // Drawings have no picture of their own: the gallery shows its default
            // thumbnails for an empty path or one that names no image.
            d.media.append({QStringLiteral("2d"), art.planPath(), QString()});
            d.media.append({QStringLiteral("3d"), art.viewPath(), art.viewPath()});
        }
        if (art.brochure)
            d.media.append({QStringLiteral("pdf"), art.brochurePath(), QString()});
        plan.designs.append(d);
    }

    // Related items point at other designs of a similar age, each with its design sheet.
    for (int i = 0; i < count; ++i) {
        SampleDesign &d = plan.designs[i];
        // Between none and three items, and none at all when there is no other design to point at.
        const int wanted = count < 2 ? 0 : int(rng.bounded(4));
        for (int r = 0; r < wanted; ++r) {
            int j = int(rng.bounded(count));
            // Redraws up to twelve times for another design of the same group. After that a design
            // of a different group is accepted, since a small catalogue may hold no match.
            for (int attempt = 0; attempt < 12 && (j == i || groups[j] != groups[i]); ++attempt)
                j = int(rng.bounded(count));
            // Still the design itself after all attempts: the item is left out, so a design may
            // end up with fewer items than wanted. The same other design may also be drawn more
            // than once.
            if (j == i)
                continue;
            const SampleDesign &other = plan.designs[j];
            const DesignArt &art = plan.art[other.art];
            SampleRelated rel;
            rel.title = other.id;
            // One item in four lists two numbers, such as 30112~30112-T, so that the title cell
            // also occurs as a real list.
            if (rng.bounded(4) == 0)
                rel.title += QLatin1Char('~') + other.id + QStringLiteral("-T");
            const int p = int(rng.bounded(10));
            // Six in ten get a number rounded down to hundreds, from 18000 to 107900. Two in ten
            // get words without a digit, which by the rule for this field are not shown, and the
            // rest stay empty.
            rel.price = p < 6 ? QString::number((18000 + int(rng.bounded(90000))) / 100 * 100)
                              : (p < 8 ? QStringLiteral("Call for pricing") : QString());
            // Sheet and thumbnail come from the art set, so they carry the number of the set's
            // design, which differs from the title when the art is shared.
            rel.designUrl = art.sheetPath();
            rel.thumbnail = art.tilePath();
            // Each set is noted once, in order of first use, however many items open its sheet.
            if (!plan.sheets.contains(other.art))
                plan.sheets.append(other.art);
            d.related.append(rel);
        }
    }

    // Featured slides: the featured designs first, then others, 6 to 10 in all.
    QList<int> slideDesigns;
    for (int i = 0; i < count && slideDesigns.size() < 10; ++i) {
        if (groups[i] == Group::Featured || groups[i] == Group::Signature)
            slideDesigns.append(i);
    }
    // Tops up to six with the earliest rows not yet chosen. A catalogue of fewer than six designs
    // simply shows all of them.
    for (int i = 0; i < count && slideDesigns.size() < 6; ++i) {
        if (!slideDesigns.contains(i))
            slideDesigns.append(i);
    }
    for (int k = 0; k < slideDesigns.size(); ++k) {
        const SampleDesign &d = plan.designs[slideDesigns[k]];
        // The picture is named after the art set and the link after the design, so two slides may
        // share a picture. Sort numbers run 10, 20, 30 in the order chosen above.
        plan.slides.append(
            {QStringLiteral("/app/2014/features/slide-%1.jpg").arg(plan.art[d.art].id), d.id,
             (k + 1) * 10, d.art});
    }
    // Stored out of order: the slider reads them by sort_order.
    std::reverse(plan.slides.begin(), plan.slides.end());
    // Plain reversal would still be a sorted order. Six slides stand at 60, 50, 40, 30, 20, 10
    // after it, and at 30, 50, 40, 60, 20, 10 after the swap.
    if (plan.slides.size() > 2)
        std::swap(plan.slides[0], plan.slides[plan.slides.size() / 2]);

    // These two depend only on the options and use no draws.
    plan.info = infoSections(o);
    plan.contacts = contacts(o);

    // Recognition: a print per design with art of its own, two catalogue pages and the
    // two pricing cards, within what the recognizer learns.
    const int pages = count >= 6 ? 2 : 0;
    // Holds back two places for the pricing cards and one for each catalogue page, so that design
    // prints cannot crowd them out. Sets beyond the limit get no print.
    const int designRefs = std::min(int(plan.art.size()), MAX_REFERENCES - 2 - pages);
    for (int a = 0; a < designRefs; ++a) {
        const DesignArt &art = plan.art[a];
        // The title is entity-encoded, and a long one may hold an encoded line feed. Decoding
        // turns that into a real line break, which becomes a space to keep the caption on one
        // line.
        QString title = HtmlEntities::decode(art.title);
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        plan.references.append({SampleReference::Design,
                                QStringLiteral("design-%1.ref").arg(art.id),
                                art.id,
                                {a},
                                QStringLiteral("Design No. %1  \u2013  %2").arg(art.id, title)});
    }
    if (pages > 0) {
        // Page one takes the first four rows that are not custom work and own their art; it may
        // hold fewer if the catalogue has no more.
        QList<int> four, two;
        for (int i = 0; i < count && four.size() < 4; ++i) {
            if (groups[i] != Group::Featured && groups[i] != Group::Signature &&
                plan.designs[i].art == i)
                four.append(i);
        }
        // Page two takes rows from the end, custom ones included, and skips those on page one so
        // that no design appears on both. The later row comes first.
        for (int i = count - 1; i >= 0 && two.size() < 2; --i) {
            if (!four.contains(i) && plan.designs[i].art == i)
                two.append(i);
        }
        // Ids and art sets are appended in step, so the n-th id belongs to the n-th set of the
        // page.
        auto page = [&](const QList<int> &members, int number) {
            SampleReference ref;
            ref.kind = SampleReference::Page;
            ref.file = QStringLiteral("catalogue-page-%1.ref").arg(number);
            QStringList ids;
            for (int m : members) {
                ids.append(plan.designs[m].id);
                ref.arts.append(plan.designs[m].art);
            }
            ref.linkedIds = ids.join(QLatin1Char('~'));
            ref.caption = QStringLiteral("Catalogue page %1").arg(number);
            plan.references.append(ref);
        };
        page(four, 1);
        page(two, 2);
    }
    // For the two pricing cards linkedIds holds a command word in place of design numbers, and the
    // list of art sets stays empty.
    plan.references.append({SampleReference::PricingOn,
                            QStringLiteral("pricing-on.ref"),
                            QStringLiteral("SHOWON_TARIFFS"),
                            {},
                            QStringLiteral("Pricing on")});
    plan.references.append({SampleReference::PricingOff,
                            QStringLiteral("pricing-off.ref"),
                            QStringLiteral("HIDEOFF_TARIFFS"),
                            {},
                            QStringLiteral("Pricing off")});
    return plan;
}
