/*
 * Adds script commands that open a gallery medium, print the overlay's state and close the
 * overlay. Each reports through its done callback: an empty text means success, any other text is
 * the error. Opening and closing take time, so they do not block but poll with waitUntil() until
 * the expected state is reached or a deadline passes. Tiles, views and overlays can disappear
 * between two polls, which is why the callbacks hold them in QPointers.
 */
#include "detail/galleryscript.h"

#include "core/constants.h"
#include "core/scriptcommands.h"
#include "detail/casestudygallerypanel.h"
#include "detail/casestudypanel.h"
#include "detail/casestudyscript.h"
#include "detail/casestudysections.h"
#include "detail/gallerythumbnail.h"
#include "media/gallerypanel.h"
#include "platform/clock.h"
#include "platform/stage.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsView>
#include <QPointer>
#include <memory>

namespace GalleryScript {

namespace {

// At one check every 20 ms, a full wait comes to at most about 1000 checks.
constexpr int TIMEOUT_MS = 20000;
constexpr int POLL_MS = 20;

// Calls check every POLL_MS until it returns true or the time-out has passed.
void waitUntil(QObject *context, std::function<bool()> check, std::function<void(bool)> end,
               qint64 deadline)
{
    // The check comes before the deadline, so a condition met at the very last poll still counts.
    // If it holds at the first call, end runs before waitUntil() returns.
    if (check())
        return end(true);
    if (Clock::now() >= deadline)
        return end(false);
    Clock::singleShot(POLL_MS, context, [context, check, end, deadline] {
        waitUntil(context, check, end, deadline);
    });
}

CaseStudyGalleryPanel *galleryOnShow()
{
    CaseStudyPanel *screen = CaseStudyScript::panel();
    if (!screen || !screen->isOnStage())
        return nullptr;
    auto *gallery = qobject_cast<CaseStudyGalleryPanel *>(screen->view(CaseStudySections::GALLERY));
    // The view is on show, or about to be once the one before it has faded out.
    if (!gallery || screen->subState() != Constants::STUDY_GALLERY)
        return nullptr;
    return gallery;
}

GalleryThumbnail *pick(CaseStudyGalleryPanel *gallery, const QString &which)
{
    // A number is an index from 0 over tiles of all types, so "2" is the third tile; one out of
    // range gives null. A word picks the first tile that matches.
    const QList<GalleryThumbnail *> tiles = gallery->tiles();
    bool numeric = false;
    const int n = which.toInt(&numeric);
    if (numeric)
        return n >= 0 && n < tiles.size() ? tiles[n] : nullptr;
    for (GalleryThumbnail *tile : tiles) {
        const QString type = tile->mediaType();
        // Whatever is neither photo nor video counts as a document, so a tile of type "pdf" is
        // found by "document" as well as by "pdf".
        const bool document = type != QLatin1String("photo") && type != QLatin1String("video");
        if (type == which || (which == QLatin1String("document") && document))
            return tile;
    }
    return nullptr;
}

void open(const QStringList &args, const ScriptCommands::Done &done)
{
    static const QStringList kinds = {QStringLiteral("photo"), QStringLiteral("video"),
                                      QStringLiteral("document")};
    bool numeric = false;
    // toInt() is called for its flag alone. "-1" is a number and passes here, but pick() finds no
    // tile for it and the command ends with the message below.
    if (args.size() != 1 ||
        (!kinds.contains(args.first()) && (args.first().toInt(&numeric), !numeric)))
        return done(QStringLiteral("media-open takes N, photo, video or document"));
    CaseStudyGalleryPanel *gallery = galleryOnShow();
    if (!gallery)
        return done(QStringLiteral("no gallery is on show (section gallery first)"));
    QPointer<GalleryThumbnail> tile = pick(gallery, args.first());
    if (!tile)
        return done(QStringLiteral("the gallery has no thumbnail %1").arg(args.first()));
    QPointer<CaseStudyGalleryPanel> view(gallery);
    // Both waits share this deadline: if the tile takes 5 of the 20 seconds, 15 are left for the
    // medium.
    const qint64 deadline = Clock::now() + TIMEOUT_MS;
    // A photograph's tile takes taps once the strip has its picture.
    waitUntil(
        gallery, [tile] { return !tile || tile->opacity() >= 1.0; },
        [view, tile, done, deadline](bool ready) {
            // The wait also ends when the tile has gone, so ready alone does not prove that there
            // is one to open.
            if (!view || !tile || !ready)
                return done(QStringLiteral("the thumbnail did not become ready"));
            const MediaLaunch::Outcome outcome = view->openTile(tile);
            // An offered download completes the command, as does a medium handed over: neither
            // waits for the overlay to show anything.
            if (outcome == MediaLaunch::Outcome::DownloadOffered) {
                ScriptCommands::print(QStringLiteral("media: download offered"));
                return done({});
            }
            if (outcome == MediaLaunch::Outcome::HandedOver)
                return done({});
            if (outcome == MediaLaunch::Outcome::Failed)
                return done(QStringLiteral("the medium could not be opened"));
            // What remains counts as opened once the overlay says that its medium is shown.
            QPointer<GalleryPanel> overlay = view->overlay();
            waitUntil(
                view, [overlay] { return !overlay || overlay->isMediumShown(); },
                [done](bool shown) {
                    done(shown ? QString() : QStringLiteral("the medium did not show"));
                },
                deadline);
        },
        deadline);
}

void state(const QStringList &, const ScriptCommands::Done &done)
{
    // Having no overlay is an answer too, not an error: the command prints "none" and succeeds.
    GalleryPanel *overlay = GalleryPanel::shownOverlay();
    if (!overlay)
        ScriptCommands::print(QStringLiteral("media: none"));
    else
        ScriptCommands::print(QStringLiteral("media: %1 %2 %3")
                                  .arg(overlay->kindName(), overlay->stateName())
                                  .arg(overlay->position()));
    done({});
}

void close(const QStringList &, const ScriptCommands::Done &done)
{
    QPointer<GalleryPanel> overlay = GalleryPanel::shownOverlay();
    // Nothing to close counts as success, so a script may call this without asking for the state
    // first.
    if (!overlay)
        return done({});
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view)
        return done(QStringLiteral("no view to tap on"));
    // The overlay is closed by a tap on its button, which is why a view is needed. If the tap
    // cannot be made, its error text becomes the command's result.
    const QString error =
        ScriptCommands::tapItem(view, overlay->closeButton(), QStringLiteral("the close button"));
    if (!error.isEmpty())
        return done(error);
    // An overlay that was deleted and one that is merely hidden both count as closed.
    waitUntil(
        overlay, [overlay] { return !overlay || !overlay->isVisible(); },
        [done](bool closed) {
            done(closed ? QString() : QStringLiteral("the overlay did not close"));
        },
        Clock::now() + TIMEOUT_MS);
}

} // namespace

void registerCommands()
{
    ScriptCommands::add(QStringLiteral("media-open"), open);
    ScriptCommands::add(QStringLiteral("media-state"), state);
    ScriptCommands::add(QStringLiteral("media-close"), close);
}

} // namespace GalleryScript
