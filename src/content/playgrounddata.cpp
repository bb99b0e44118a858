#include "content/playgrounddata.h"

#include "content/contentschema.h"
#include "content/database.h"
#include "content/htmlentities.h"
#include "content/logging.h"
#include "content/playgrounddataevents.h"
#include "content/playgrounddatatoken.h"
#include "core/datastore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

namespace {

using namespace ContentSchema;

struct Record
{
    QString design_id, design_title, design_type, age_range, system_type;
    QString location_city, location_state, location_country;
    QString minimum_area, max_fall_height;
    qint64 price_approx = 0;
    QString ipema_csa, story, disclaimer, color_palette, solution_type;
    QString partner_logo, partner_url, share_url, share2d_url;
    QString thumbnail_url, full_background_url;
    QVariantList media, components, related;
};

struct Flags
{
    bool studies = false;
    bool media = false;
    bool components = false;
    bool related = false;
    bool colors = false;

    bool all() const { return studies && media && components && related && colors; }
};

struct State
{
    Record current;
    Record incoming; // the load under way fills this; it becomes current when complete
    Flags flags;
    bool loading = false;
    quint64 generation = 0;
    uint index = 0;
    bool useTransition = false;
    QHash<QString, QString> colorTable;
    bool colorsLoaded = false;
    bool colorsInFlight = false;
    QPointer<PlaygroundDataToken> token;
};

State &state()
{
    static State s;
    return s;
}

QString text(const QVariantMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isValid() ? value.toString() : QString(QLatin1String(""));
}

QString decoded(const QVariantMap &row, const QString &column)
{
    return HtmlEntities::decode(text(row, column));
}

qint64 number(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return qRound64(value.toDouble());
    case QMetaType::QString: {
        QString digits = value.toString();
        digits.remove(QLatin1Char(','));
        bool ok = false;
        const qint64 parsed = digits.trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    default:
        return 0;
    }
}

QVariantList rowsOf(const SQLResult &result)
{
    return result.hasRows() ? result.rows() : QVariantList();
}

void checkComplete()
{
    State &s = state();
    if (!s.loading || !s.flags.all())
        return;
    s.loading = false;
    s.current = std::move(s.incoming);
    s.incoming = Record();
    DataStore::set(PlaygroundData::DATA_KEY, QVariant::fromValue<QObject *>(s.token.data()));
}

// Wraps an answer handler so that it runs only for the load that asked.
Database::ResultCallback forLoad(quint64 generation, std::function<void(const SQLResult &)> fn)
{
    return [generation, fn = std::move(fn)](const SQLResult &result) {
        State &s = state();
        if (generation != s.generation || !s.loading)
            return;
        fn(result);
        checkComplete();
    };
}

Database::ErrorCallback logFailure(const char *query)
{
    return [query](const SQLError &error) {
        qCWarning(lcContent).noquote()
            << "playground record" << query << "query failed:" << error.toString();
    };
}

void fillStudy(const SQLResult &result)
{
    State &s = state();
    if (!result.hasRows()) {
        qCInfo(lcContent) << "no design with a Default media row for this id; record unchanged";
        return;
    }
    using namespace ContentSchema::Column;
    const QVariantMap row = result.rows().first().toMap();
    Record &r = s.incoming;
    r.design_id = text(row, DESIGN_ID);
    r.design_title = decoded(row, DESIGN_TITLE);
    r.design_type = text(row, DESIGN_TYPE);
    r.age_range = text(row, AGE_RANGE);
    r.system_type = decoded(row, SYSTEM_TYPE);
    r.location_city = decoded(row, LOCATION_CITY);
    r.location_state = decoded(row, LOCATION_STATE);
    r.location_country = decoded(row, LOCATION_COUNTRY);
    r.minimum_area = decoded(row, MINIMUM_AREA);
    r.max_fall_height = decoded(row, MAX_FALL_HEIGHT);
    r.price_approx = number(row.value(PRICE_APPROX));
    r.ipema_csa = text(row, IPEMA_CSA);
    r.story = decoded(row, STORY);
    r.disclaimer = decoded(row, DISCLAIMER);
    r.color_palette = text(row, COLOR_PALETTE);
    r.solution_type = text(row, SOLUTION_TYPE);
    r.partner_logo = text(row, PARTNER_LOGO);
    r.partner_url = text(row, PARTNER_URL);
    r.share_url = text(row, SHARE_URL);
    r.share2d_url = text(row, SHARE2D_URL);
    r.thumbnail_url = text(row, THUMBNAIL_URL);
    r.full_background_url = text(row, URL);
    s.flags.studies = true;
}

void requestColors()
{
    State &s = state();
    s.colorsInFlight = true;
    // The chart is the same for every design: its answer serves whichever load is under
    // way when it arrives.
    Database::executeSQL(
        QStringLiteral("SELECT * FROM colors"),
        [](const SQLResult &result) {
            State &st = state();
            st.colorsInFlight = false;
            QHash<QString, QString> table;
            for (const QVariant &row : rowsOf(result)) {
                const QVariantMap map = row.toMap();
                table.insert(colorKey(text(map, Column::COLOR_NAME)), text(map, Column::HEX));
            }
            st.colorTable = table;
            st.colorsLoaded = true;
            st.flags.colors = true;
            checkComplete();
        },
        [](const SQLError &error) {
            state().colorsInFlight = false;
            logFailure("colors")(error);
        });
}

} // namespace

void PlaygroundData::loadPlaygroundData(const QString &designId, uint index, bool transition)
{
    State &s = state();
    if (!s.token) {
        s.token = new PlaygroundDataToken(QCoreApplication::instance());
        Database::begin();
        Database::commit();
    }
    s.index = index;
    s.useTransition = transition;
    s.flags = Flags();
    s.incoming = Record();
    s.loading = true;
    const quint64 generation = ++s.generation;
    const QVariantList id{designId};

    Database::begin();
    Database::executeSQL(CASE_STUDY_ROWS_SELECT + QStringLiteral(" AND case_studies.design_id = ?"),
                         forLoad(generation, fillStudy), logFailure("design"), id);
    Database::executeSQL(
        QStringLiteral("SELECT * FROM media WHERE linked_design_id = ? AND "
                       "media_type NOT LIKE 'Default' ORDER BY media_type DESC, id"),
        forLoad(generation,
                [](const SQLResult &result) {
                    state().incoming.media = rowsOf(result);
                    state().flags.media = true;
                }),
        logFailure("media"), id);
    Database::executeSQL(QStringLiteral("SELECT * FROM components WHERE linked_design_id = ? "
                                        "ORDER BY component_type DESC, id"),
                         forLoad(generation,
                                 [](const SQLResult &result) {
                                     state().incoming.components = rowsOf(result);
                                     state().flags.components = true;
                                 }),
                         logFailure("components"), id);
    Database::executeSQL(QStringLiteral("SELECT * FROM yml WHERE linked_design_id = ? ORDER BY id"),
                         forLoad(generation,
                                 [](const SQLResult &result) {
                                     state().incoming.related = rowsOf(result);
                                     state().flags.related = true;
                                 }),
                         logFailure("related"), id);
    if (s.colorsLoaded)
        s.flags.colors = true;
    else if (!s.colorsInFlight)
        requestColors();
    Database::commit();
}

uint PlaygroundData::index()
{
    return state().index;
}
bool PlaygroundData::useTransition()
{
    return state().useTransition;
}
QString PlaygroundData::design_id()
{
    return state().current.design_id;
}
QString PlaygroundData::design_title()
{
    return state().current.design_title;
}
QString PlaygroundData::design_type()
{
    return state().current.design_type;
}
QString PlaygroundData::age_range()
{
    return state().current.age_range;
}
QString PlaygroundData::location_city()
{
    return state().current.location_city;
}
QString PlaygroundData::location_state()
{
    return state().current.location_state;
}
QString PlaygroundData::location_country()
{
    return state().current.location_country;
}
QString PlaygroundData::minimum_area()
{
    return state().current.minimum_area;
}
QString PlaygroundData::max_fall_height()
{
    return state().current.max_fall_height;
}
qint64 PlaygroundData::price_approx()
{
    return state().current.price_approx;
}
QString PlaygroundData::ipema_csa()
{
    return state().current.ipema_csa;
}
QString PlaygroundData::story()
{
    return state().current.story;
}
QString PlaygroundData::disclaimer()
{
    return state().current.disclaimer;
}
QString PlaygroundData::color_palette()
{
    return state().current.color_palette;
}
QString PlaygroundData::solution_type()
{
    return state().current.solution_type;
}
QString PlaygroundData::partner_logo()
{
    return state().current.partner_logo;
}
QString PlaygroundData::partner_url()
{
    return state().current.partner_url;
}
QString PlaygroundData::share_url()
{
    return state().current.share_url;
}
QString PlaygroundData::share2d_url()
{
    return state().current.share2d_url;
}
QString PlaygroundData::thumbnail_url()
{
    return state().current.thumbnail_url;
}
QString PlaygroundData::full_background_url()
{
    return state().current.full_background_url;
}
QVariantList PlaygroundData::media()
{
    return state().current.media;
}
QVariantList PlaygroundData::components()
{
    return state().current.components;
}
QVariantList PlaygroundData::related()
{
    return state().current.related;
}
QHash<QString, QString> PlaygroundData::colorTable()
{
    return state().colorTable;
}

QString PlaygroundData::system_type()
{
    const Record &r = state().current;
    return displaySystemType(r.system_type, r.design_type);
}

QString PlaygroundData::age_range_formatted()
{
    return formatAgeRange(state().current.age_range);
}

QString PlaygroundData::location()
{
    const Record &r = state().current;
    return formatLocation(r.location_city, r.location_state, r.location_country);
}

PlaygroundDataEvents *PlaygroundData::events()
{
    static PlaygroundDataEvents *instance = new PlaygroundDataEvents(QCoreApplication::instance());
    return instance;
}

bool PlaygroundData::isLoading()
{
    return state().loading;
}

QObject *PlaygroundData::token()
{
    return state().token.data();
}

void PlaygroundData::resetForTests()
{
    State &s = state();
    const QPointer<PlaygroundDataToken> token = s.token;
    const quint64 generation = s.generation;
    s = State();
    s.token = token;
    s.generation = generation + 1; // answers still queued belong to no load
}
