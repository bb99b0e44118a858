/*
 * Holds the current playground record and the load that is to replace it. loadPlaygroundData()
 * abandons the load under way, then starts and returns a new job. When that job ends,
 * onLoadFinished() either stores the record and sets the token in the data store, or emits
 * loadFailed and keeps the old record. The getters read this shared state, so record fields stay
 * as they were until a load succeeds, while index and the transition flag change as soon as a load
 * is requested. No lock guards the state, so calls must stay on one thread.
 */
#include "content/playgrounddata.h"

#include "content/contentschema.h"
#include "content/database.h"
#include "content/logging.h"
#include "content/playgrounddataevents.h"
#include "content/playgrounddatatoken.h"
#include "content/playgroundloadjob.h"
#include "core/datastore.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

using namespace ContentSchema;

struct State
{
    PlaygroundRecord current;
    QPointer<PlaygroundLoadJob> pending; // the latest load, until it has ended
    uint index = 0;
    bool useTransition = false;
    QHash<QString, QString> colorTable;
    // Set by the first successful load that brings a colour table, and passed on, negated, to each
    // new job.
    bool colorsLoaded = false;
    QPointer<PlaygroundDataToken> token;
};

State &state()
{
    static State s;
    return s;
}

void onLoadFinished(ContentJob *job)
{
    State &s = state();
    // The cast holds because this function is connected only to PlaygroundLoadJob objects.
    auto *load = static_cast<PlaygroundLoadJob *>(job);
    if (load != s.pending)
        return; // superseded or reset: the newer load speaks for itself
    s.pending = nullptr;
    if (load->error() != ContentJob::NoError) {
        qCWarning(lcContent).noquote() << "playground record not loaded:" << load->errorText();
        emit PlaygroundData::events()->loadFailed(load->designId(), load->errorText());
        return;
    }
    // The record and colours are stored before the data-store key is set, so code reacting to the
    // key reads the new values.
    s.current = load->record();
    if (load->hasColorTable()) {
        s.colorTable = load->colorTable();
        s.colorsLoaded = true;
    }
    DataStore::set(PlaygroundData::DATA_KEY, QVariant::fromValue<QObject *>(s.token.data()));
}

void abandonPending(const QString &reason)
{
    State &s = state();
    if (PlaygroundLoadJob *old = s.pending) {
        // Cleared before abandon(), so if that ends the old job at once, onLoadFinished() no
        // longer takes it for the current load and emits no loadFailed.
        s.pending = nullptr;
        old->abandon(reason);
    }
}

} // namespace

PlaygroundLoadJob *PlaygroundData::loadPlaygroundData(const QString &designId, uint index,
                                                      bool transition)
{
    State &s = state();
    if (!s.token) {
        s.token = new PlaygroundDataToken(QCoreApplication::instance());
        Database::begin();
        Database::commit();
    }
    s.index = index;
    s.useTransition = transition;
    abandonPending(QStringLiteral("superseded by the load of design %1").arg(designId));

    auto *job = new PlaygroundLoadJob(designId, !s.colorsLoaded, events());
    // Must precede start(): onLoadFinished() ignores a job that is not the pending one, and
    // connecting first means its end cannot be missed.
    s.pending = job;
    QObject::connect(job, &ContentJob::finished, events(), &onLoadFinished);
    job->start();
    return job;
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

// Worked out from the raw record at each call, like the formatted age range and the location, so a
// new record needs no refresh step.
QString PlaygroundData::system_type()
{
    const PlaygroundRecord &r = state().current;
    return displaySystemType(r.system_type, r.design_type);
}

QString PlaygroundData::age_range_formatted()
{
    return formatAgeRange(state().current.age_range);
}

QString PlaygroundData::location()
{
    const PlaygroundRecord &r = state().current;
    return formatLocation(r.location_city, r.location_state, r.location_country);
}

// Created on first use and the same object from then on. It is also the context object for the
// connection to onLoadFinished().
PlaygroundDataEvents *PlaygroundData::events()
{
    static PlaygroundDataEvents *instance = new PlaygroundDataEvents(QCoreApplication::instance());
    return instance;
}

// Already false while loadFailed is emitted or the data-store key is set, since onLoadFinished()
// clears pending first.
bool PlaygroundData::isLoading()
{
    return !state().pending.isNull();
}

// Null until the first loadPlaygroundData() call.
QObject *PlaygroundData::token()
{
    return state().token.data();
}

void PlaygroundData::resetForTests()
{
    // Abandoned first, because replacing the state alone would only forget the job and leave it
    // running.
    abandonPending(QStringLiteral("the record was reset"));
    State &s = state();
    // The token is carried over, so the object already handed to the data store stays the one in
    // use. The colour table is not, so the next load asks for it again.
    const QPointer<PlaygroundDataToken> token = s.token;
    s = State();
    s.token = token;
}
