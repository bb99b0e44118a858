/*
 * Keeps a list of the existing listings, which the constructor and destructor maintain, and
 * answers the script command from it. The command looks up the shown listing each time it runs, so
 * it can be added before any screen exists.
 */
#include "core/resultlisting.h"

#include "core/scriptcommands.h"

#include <QList>

namespace {
QList<ResultListing *> &listings()
{
    static QList<ResultListing *> all;
    return all;
}
} // namespace

ResultListing::ResultListing()
{
    listings().append(this);
}

ResultListing::~ResultListing()
{
    listings().removeAll(this);
}

ResultListing *ResultListing::shown()
{
    // Asked in order of construction, so the older one wins if two say they are shown.
    for (ResultListing *listing : std::as_const(listings())) {
        if (listing->isListingShown())
            return listing;
    }
    return nullptr;
}

void ResultListing::addScriptCommand()
{
    ScriptCommands::add(QStringLiteral("results"),
                        [](const QStringList &args, const ScriptCommands::Done &done) {
                            if (!args.isEmpty())
                                return done(QStringLiteral("results takes no arguments"));
                            const ResultListing *listing = shown();
                            if (!listing)
                                return done(QStringLiteral("no screen with results is shown"));
                            const QStringList ids = listing->resultIds();
                            // A listing without rows prints only "results: 0", which differs from
                            // the error given when no listing is shown.
                            for (const QString &id : ids)
                                ScriptCommands::print(QStringLiteral("result: %1").arg(id));
                            ScriptCommands::print(QStringLiteral("results: %1").arg(ids.size()));
                            done({});
                        });
}
