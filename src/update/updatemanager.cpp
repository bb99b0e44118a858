/*
 * Runs the content updater as a chain of asynchronous steps: a version request, a short delay, a
 * listing of storage on a worker thread, a comparison with the server, then the downloads.
 * checkForUpdate() starts the chain, and startFilesUpdate() later fetches the content files named
 * in the stored reply. The end of each job runs a handler that adjusts shared counters and flags
 * and decides whether the check is over. Progress and results go out as raised events, and the
 * stored last-update time decides when the next check is due.
 */
#include "update/updatemanager.h"

#include "core/datastore.h"
#include "platform/clock.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/systemservices.h"
#include "update/contentpath.h"
#include "update/databasedownload.h"
#include "update/downloadchains.h"
#include "update/fileloader.h"
#include "update/jsonrequest.h"
#include "update/logging.h"
#include "update/updaterevent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <utility>

namespace {

UpdateManager *g_instance = nullptr;

const QString kAppVersion = QStringLiteral("appVersion");
const QString kBaseFilesArray = QStringLiteral("baseFilesArray");
const QString kLastUpdate = QStringLiteral("lastUpdate");
const QString kOfflineMode = QStringLiteral("offline_mode");

constexpr int kVersionTimeoutMs = 10000;
// The comparison's own time-out is the Clock timer; this only ends a reply that stalls.
constexpr int kComparisonTransferTimeoutMs = 30000;

// The result can be null; callers test for that and then work without saved state.
SecureStore *store()
{
    return SecureStore::instance();
}

QVariantMap updateSettings()
{
    return DataStore::getMap(QStringLiteral("update_data"));
}

void raise(const QString &type)
{
    qCDebug(lcUpdate) << "event:" << type;
    UpdaterEvent::raise(type);
}

// Accepts the number 1 and the text "1". The text "1.0", true and null do not count.
bool isVersionOne(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble() == 1.0;
    return value.isString() && value.toString() == QLatin1String("1");
}

} // namespace

// The application object becomes the parent, so the manager is deleted with it at the latest.
UpdateManager *UpdateManager::getInstance()
{
    if (!g_instance)
        g_instance = new UpdateManager(QCoreApplication::instance());
    return g_instance;
}

void UpdateManager::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

// Loads or builds the baseline, the listing of the packaged files that each check starts from,
// then creates the timers, requests and download jobs once and wires their ends to the handlers
// below.
UpdateManager::UpdateManager(QObject *parent) : UpdateService(parent)
{
    _dbName = DataStore::getString(QStringLiteral("database_name"));
    if (_dbName.isEmpty())
        _dbName = QStringLiteral("orv-db.db");
    const Settings &settings = Settings::current();
    // The root ends in "/", which is cut off here: later joins add their own separator, and the
    // code that cuts an entry out of a destination counts on exactly one.
    appFiles = QDir(settings.appDir).filePath(QLatin1String(ContentPath::ROOT)).chopped(1);
    storageDir = QDir(settings.storageDir).filePath(QLatin1String(ContentPath::ROOT)).chopped(1);
    QDir().mkpath(storageDir);

    SecureStore *persisted = store();
    if (persisted) {
        const std::optional<QString> version = persisted->text(kAppVersion);
        // Another application version can bring other packaged files, so the saved listing is
        // dropped. Dropping the last-update time as well makes the next check a forced one.
        if (!version || *version != settings.version) {
            persisted->setText(kAppVersion, settings.version);
            persisted->removeItem(kBaseFilesArray);
            persisted->removeItem(kLastUpdate);
        }
        const std::optional<QByteArray> stored = persisted->item(kBaseFilesArray);
        std::optional<ContentInventory::Inventory> baseline;
        if (stored)
            baseline = ContentInventory::fromJson(*stored);
        // A listing that is absent or cannot be parsed is built from the packaged files and saved,
        // which spares later starts the directory walk.
        if (baseline) {
            _baseline = *baseline;
        } else {
            ContentInventory::list(appFiles, listingOptions(lastUpdate()), _baseline);
            persisted->setItem(kBaseFilesArray, ContentInventory::toJson(_baseline));
        }
        // Later changes of the info page's switch take effect at the next start.
        _offlineMode = persisted->boolean(kOfflineMode).value_or(false);
    } else {
        ContentInventory::list(appFiles, listingOptions(lastUpdate()), _baseline);
    }
    // Stands until the first check replaces it with a listing that includes storage.
    _folders = _baseline;

    _comparisonDelay = new OneShotTimer(this);
    connect(_comparisonDelay, &OneShotTimer::timeout, this, &UpdateManager::listFiles);
    _ioErrorTimeout = new OneShotTimer(this);
    connect(_ioErrorTimeout, &OneShotTimer::timeout, this, &UpdateManager::IOErrorTimeout);

    _versionRequest = new JsonRequest(this);
    connect(_versionRequest, &JsonRequest::finished, this, &UpdateManager::onVersionAnswered);
    _comparisonRequest = new JsonRequest(this);
    connect(_comparisonRequest, &JsonRequest::finished, this, &UpdateManager::onComparisonAnswered);

    _dbJob = new DatabaseDownload(this);
    connect(_dbJob, &DatabaseDownload::finished, this, &UpdateManager::onDatabaseDownloadFinished);
    connect(_dbJob, &DatabaseDownload::progressed, this, [this] { raiseProgress(false); });

    _chains = new DownloadChains(this);
    connect(_chains, &DownloadChains::fileFinished, this,
            [this](const DownloadChains::Item &item, bool written, qint64 bytes, const QString &) {
                // With storageDir "/data/app/2014", the destination "/data/app/2014/img/a.png"
                // gives "img/a.png". Failed entries stay in _retry until a later download of them
                // succeeds, and listFiles() treats them specially.
                const QString entry = item.destination.mid(storageDir.size() + 1);
                if (written)
                    _retry.remove(entry);
                else
                    _retry.insert(entry);
                onContentFileFinished(written, item.size, bytes);
            });
    connect(_chains, &DownloadChains::progressed, this, [this] { raiseProgress(false); });

    _single = new FileLoader(this);
    connect(_single, &FileLoader::finished, this, &UpdateManager::onSingleFileFinished);
    connect(_single, &FileLoader::progressed, this, [this](qint64, qint64 total) {
        // Kept for progressPercent(), which has no other source for the size of a single file.
        _singleTotal = total;
        raiseProgress(false);
    });
}

UpdateManager::~UpdateManager()
{
    // Gives back the keep-awake request that updateAwake() may have left in force.
    if (_awake)
        SystemServices::instance()->keepAwake(false);
    // The application object can delete the manager without destroyInstance(), and getInstance()
    // must not return the dead object afterwards.
    if (g_instance == this)
        g_instance = nullptr;
}

void UpdateManager::setStage(DisplayObject *root)
{
    _stage = root;
}

// A domain in the update settings takes precedence over the one in the run-time settings.
QString UpdateManager::serverBase() const
{
    const QString domain = updateSettings().value(QStringLiteral("domain")).toString();
    return QStringLiteral("http://") +
           (domain.isEmpty() ? Settings::current().serverDomain() : domain);
}

// Fractions of an hour work: 0.5 gives half of MILLISECONDS_IN_HOUR. A value that is present but
// not a number reads as 0, which makes a check due as soon as any time has passed.
qint64 UpdateManager::interval() const
{
    const QVariantMap settings = updateSettings();
    const QString key = QStringLiteral("app_update_freq_hours");
    if (settings.contains(key))
        return qint64(settings.value(key).toDouble() * MILLISECONDS_IN_HOUR);
    return checkIntervalMS;
}

// Follows the same rule as interval(), for the time that delayUpdate() adds.
qint64 UpdateManager::postponement() const
{
    const QVariantMap settings = updateSettings();
    const QString key = QStringLiteral("app_update_delay_hours");
    if (settings.contains(key))
        return qint64(settings.value(key).toDouble() * MILLISECONDS_IN_HOUR);
    return delayMS;
}

// Gives nothing when there is no store, no entry or no valid number in it; checkForUpdate() treats
// all three as a first run.
std::optional<qint64> UpdateManager::lastUpdate() const
{
    SecureStore *persisted = store();
    if (!persisted)
        return std::nullopt;
    const std::optional<QString> text = persisted->prefixedText(kLastUpdate);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 ms = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(ms) : std::nullopt;
}

// Without a store nothing is kept, so each later check counts as a first run.
void UpdateManager::writeLastUpdate(qint64 ms)
{
    if (SecureStore *persisted = store())
        persisted->setPrefixedText(kLastUpdate, QString::number(ms));
}

// Before the first update the fixed date stands in, the same one that listFiles() gives to files
// whose download failed.
ContentInventory::ListingOptions UpdateManager::listingOptions(std::optional<qint64> last) const
{
    ContentInventory::ListingOptions options;
    options.android = DataStore::getBool(QStringLiteral("isAndroid"));
    options.defaultDate =
        last ? QDateTime::fromMSecsSinceEpoch(*last) : ContentInventory::fixedDate();
    return options;
}

// True during any stage of the work. _exchangeRunning is needed besides the jobs because it also
// spans the delay between the version answer and the listing, when no request is running.
bool UpdateManager::isBusy() const
{
    return _exchangeRunning || _listing || _versionRequest->isRunning() ||
           _comparisonRequest->isRunning() || _dbJob->isRunning() || !_extraJobs.isEmpty() ||
           _updating || _single->isLoading();
}

int UpdateManager::activeChains() const
{
    return _chains->running();
}

// To be called after a change to anything isBusy() reads. Only a real change is passed on, so each
// request to stay awake is matched by one release.
void UpdateManager::updateAwake()
{
    const bool awake = isBusy();
    if (awake == _awake)
        return;
    _awake = awake;
    SystemServices::instance()->keepAwake(awake);
}

// --- the check ---------------------------------------------------------------------

void UpdateManager::checkForUpdate(bool force)
{
    // Due when more than interval() has passed since the stored time. A postponed update stores a
    // time in the future, so the difference is negative at first and the check stays away.
    const std::optional<qint64> last = lastUpdate();
    // The reply reads _forced when it arrives, so every call sets it.
    _forced = force || !last;
    const bool due = !last || Clock::now() - *last > interval();
    if (!due && !_forced)
        return;
    if (isBusy()) {
        // A second check would reset the counters of the work under way.
        qCDebug(lcUpdate) << "check not started: one is under way";
        return;
    }
    initUpdate();
}

void UpdateManager::initUpdate()
{
    // A listing that comes back from the worker thread compares this number to learn whether its
    // check is still the current one.
    ++_check;
    // Remembered now because the database refresh can finish before the files are listed and write
    // a new time, while the listing needs the old one.
    _lastUpdateAtStart = lastUpdate();
    _exchangeRunning = true;
    _quietEndPending = false;
    _completedThisCheck = false;
    // The request does not report from inside this call, so the counters below are reset before
    // any answer is handled.
    _versionRequest->get(QUrl(serverBase() + QStringLiteral("/metadata.json")), kVersionTimeoutMs);
    _filesToDownload = 0;
    _fileBytesToDownload = 0;
    _filesDownloaded = 0;
    _fileBytesDownloaded = 0;
    _progressTotal = 0;
    _progressSettled = 0;
    // No real percentage equals -1, so the first progress report is not held back as unchanged.
    _shownPercent = -1;
    raise(UpdaterEvent::UPDATE_CHECKING);
    updateAwake();
}

void UpdateManager::onVersionAnswered()
{
    if (!_exchangeRunning)
        return;
    // A request that fails, or a reply without the member, passes the gate: only a
    // server that names another version stops the check.
    const QJsonValue required = _versionRequest->object()
                                    .value(QStringLiteral("metadata"))
                                    .toObject()
                                    .value(QStringLiteral("major_version_required"));
    if (!_versionRequest->hasFailed() && !required.isUndefined() && !isVersionOne(required)) {
        qCInfo(lcUpdate) << "the server requires another application version:" << required;
        // The check is over, and the database of a server that wants another
        // application is not fetched.
        _exchangeRunning = false;
        // Counts as a completed check, so the next unforced one waits a full interval.
        writeLastUpdate(Clock::now());
        raise(UpdaterEvent::UPDATE_APP_ALERT);
        updateAwake();
        return;
    }
    // The database refresh does not wait for the comparison; the two run side by side, and either
    // may end first.
    firstRunDBUpdate();
    _comparisonDelay->start(COMPARISON_DELAY_MS);
}

void UpdateManager::listFiles()
{
    if (!_exchangeRunning)
        return;
    // Set until the result is back, so that isBusy() covers the time on the worker thread.
    _listing = true;
    const quint64 check = _check;
    // The worker gets copies of all it needs and touches no member, since the UI thread may change
    // them meanwhile.
    const QString root = storageDir;
    const ContentInventory::ListingOptions options = listingOptions(_lastUpdateAtStart);
    ContentInventory::Inventory inventory = _baseline;
    const QSet<QString> retry = _retry;
    // The storage tree can hold many files: it is listed off the UI thread.
    QtConcurrent::run([root, options, inventory, retry]() mutable {
        ContentInventory::list(root, options, inventory);
        const QString oldest = ContentInventory::dateText(ContentInventory::fixedDate());
        for (const QString &entry : retry) {
            // "img/a.png" splits into the folder "img" and the name "a.png". A file whose last
            // download failed is reported with the oldest date, so that an older copy does not
            // pass for a current one. Entries that are not in the listing stay out of it.
            const QString folder = entry.section(QLatin1Char('/'), 0, 0);
            const QString name = entry.section(QLatin1Char('/'), 1);
            auto files = inventory.find(folder);
            if (files != inventory.end() && files->contains(name))
                files->insert(name, oldest);
        }
        return inventory;
    }).then(this, [this, check](const ContentInventory::Inventory &listed) {
        // The continuation runs on this object's thread. A result from an earlier check is dropped
        // without touching _listing, which then belongs to the newer check.
        if (check != _check)
            return;
        _listing = false;
        handleFolderListings(listed);
    });
}

void UpdateManager::handleFolderListings(const ContentInventory::Inventory &inventory)
{
    // Rebuilt from the baseline and storage at every check, so a file removed from
    // storage is not claimed any more.
    _folders = inventory;
    // The inventory travels as text inside the JSON object, so it is encoded twice: once by
    // toJson() and again as a string value.
    const QJsonObject data{
        {QStringLiteral("action"), QStringLiteral("compare")},
        {QStringLiteral("basepath"), QString::fromLatin1(ContentPath::ROOT).prepend(u'/')},
        {QStringLiteral("values"), QString::fromUtf8(ContentInventory::toJson(_folders))}};
    _comparisonRequest->postForm(
        QUrl(serverBase() + QStringLiteral("/compareFilesController.php")), QStringLiteral("data"),
        QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)),
        kComparisonTransferTimeoutMs);
    _ioErrorTimeout->start(COMPARISON_TIMEOUT_MS);
}

void UpdateManager::onComparisonAnswered()
{
    // A failed request and a reply that does not parse take the same path, with the reason in
    // error.
    QString error;
    std::optional<ComparisonReply> reply;
    if (_comparisonRequest->hasFailed())
        error = _comparisonRequest->errorString();
    else
        reply = ComparisonReply::parse(_comparisonRequest->object(), &error);
    if (!reply) {
        // The time-out keeps running and ends the check.
        qCInfo(lcUpdate).noquote() << "comparison failed:" << error;
        // _exchangeRunning stays set, so new checks are refused until the timer fires and
        // IOErrorTimeout() clears it.
        raise(UpdaterEvent::UPDATE_FAILED);
        updateAwake();
        return;
    }
    handleServerUpdateCheck(*reply);
}

// Starts the database downloads the reply asks for, then takes one of three ways: no content files
// ends the check, a forced check or offline mode offers the update, and otherwise the check ends
// quietly after the database work.
void UpdateManager::handleServerUpdateCheck(const ComparisonReply &reply)
{
    _ioErrorTimeout->stop();
    _exchangeRunning = false;
    // Kept after the check, because startFilesUpdate() reads it when the user goes on.
    _updateData = reply;
    for (const QString &name : reply.refused)
        qCWarning(lcUpdate) << "refused a name from the server:" << name;

    // Drops the count made for the refresh; startDBUpdate() counts the database files of the reply
    // anew.
    _filesToDownload = 0;
    _fileBytesToDownload = reply.size;
    // Progress counts the files that will be fetched; the reply's total stands in when
    // it does not give every file's size.
    qint64 known = 0;
    bool allKnown = true;
    for (const auto *list : {&reply.files, &reply.databaseFiles}) {
        for (const ComparisonReply::File &file : *list) {
            known += qMax<qint64>(file.size, 0);
            allKnown = allKnown && file.size >= 0;
        }
    }
    // Sizes of 100 and 300 give a total of 400. If one of them is negative, meaning unknown, the
    // reply's own total is used.
    _progressTotal = allKnown ? known : reply.size;
    _progressSettled = 0;
    _shownPercent = -1;

    // A changed database takes one off the count, however many database files are listed: a count
    // of 3 leaves 2, and a count of 1 leaves nothing to offer.
    int filecount = reply.filecount;
    if (reply.databaseChanged) {
        filecount -= 1;
        startDBUpdate(reply);
    }
    if (filecount <= 0) {
        // Deletions are not applied in this case.
        finishNoUpdate();
        return;
    }
    if (_forced || _offlineMode) {
        raise(UpdaterEvent::UPDATE_ALERT);
    } else {
        // Nothing is offered: the check ends once the database work has.
        _quietEndPending = true;
    }
    applyDeletions(reply.deletions);
    // The database work may be over already, and then no later handler would end the check.
    if (_quietEndPending && !_dbJob->isRunning() && _extraJobs.isEmpty())
        endQuietly();
    updateAwake();
}

void UpdateManager::applyDeletions(const QList<ComparisonReply::File> &deletions)
{
    for (const ComparisonReply::File &file : deletions) {
        const QString path =
            storageDir + QLatin1Char('/') + file.folder + QLatin1Char('/') + file.name;
        // A file that cannot be removed is only logged, and the remaining deletions go on.
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            qCInfo(lcUpdate) << "cannot remove" << path;
        // Done even when no finished file exists, since an interrupted download can have left a
        // partial one.
        FileLoader::discardPartial(path);
    }
}

// Ends a check that got no usable comparison reply in time. The time is written here too, so the
// failure is not followed at once by another unforced check.
void UpdateManager::IOErrorTimeout()
{
    _exchangeRunning = false;
    writeLastUpdate(Clock::now());
    raise(UpdaterEvent::UPDATE_IO_ERROR);
    updateAwake();
}

void UpdateManager::finishNoUpdate()
{
    writeLastUpdate(Clock::now());
    raise(UpdaterEvent::NO_UPDATE);
    _completedThisCheck = true;
    updateAwake();
}

// The common end of an update, a database refresh and a single file. State is settled first and
// events go out last, so a listener may start new work.
void UpdateManager::finishUpdate()
{
    writeLastUpdate(Clock::now());
    // Listeners of the events below already see the update over.
    _completedThisCheck = true;
    _updating = false;
    _connectionCount = 0;
    // Read and cleared before the events, so that a listener leading back here does not announce
    // the same database twice.
    const bool databaseUpdated = std::exchange(_dbUpdated, false);
    updateAwake();
    // The new database is announced before the completion.
    if (databaseUpdated)
        raise(UpdaterEvent::DATABASE_UPDATE);
    raise(UpdaterEvent::UPDATE_COMPLETED);
}

void UpdateManager::endQuietly()
{
    _quietEndPending = false;
    // finishUpdate() has already run for this check and no newer database has arrived since, so a
    // second completion event would be a repeat.
    if (_completedThisCheck && !_dbUpdated) {
        // The refresh has already ended the check in the dialog's eyes.
        writeLastUpdate(Clock::now());
        updateAwake();
        return;
    }
    finishUpdate();
}

// Puts the next unforced check a full interval away, without an event.
void UpdateManager::hideUpdate()
{
    writeLastUpdate(Clock::now());
}

void UpdateManager::delayUpdate()
{
    // The stored time lies ahead: with a postponement of 2 hours and an interval of 24, the next
    // unforced check is due after 26 hours.
    writeLastUpdate(Clock::now() + postponement());
    raise(UpdaterEvent::UPDATE_COMPLETED);
    updateAwake();
}

// --- the database ------------------------------------------------------------------

void UpdateManager::firstRunDBUpdate()
{
    // Fetches the main database at each check without waiting for the comparison, so its size and
    // hash are not known yet.
    _filesToDownload += 1;
    _showUpdateProgress = false;
    if (_dbJob->isRunning())
        return;
    // _dbJobRefresh marks a download begun by the check itself; _dbJobListed marks one that the
    // reply names as well. Only a listed one counts towards progress and failures.
    _dbJobRefresh = true;
    _dbJobListed = false;
    _dbListedSize = -1;
    startDatabaseDownload(_dbName, -1, {});
}

// Sorts the listed database files: the main one goes to _dbJob, side files are skipped, and others
// get a loader each.
void UpdateManager::startDBUpdate(const ComparisonReply &reply)
{
    for (const ComparisonReply::File &file : reply.databaseFiles) {
        _filesToDownload += 1;
        _showUpdateProgress = false;
        if (file.name == _dbName) {
            // A refresh still running is just marked as listed. If it has already ended, a new
            // download starts, now with the size and hash from the reply.
            _dbJobListed = true;
            _dbListedSize = file.size;
            // The refresh under way fetches the same file.
            if (!_dbJob->isRunning()) {
                _dbJobRefresh = false;
                startDatabaseDownload(file.name, file.size, file.sha256);
            }
            continue;
        }
        // SQLite's own files beside the database would be read as part of it.
        if (file.name.startsWith(_dbName + QLatin1Char('-'))) {
            // With the database "orv-db.db" this catches "orv-db.db-wal" and "orv-db.db-journal".
            // The size is still settled, because it is part of the progress total.
            qCWarning(lcUpdate) << "refused a database side file from the server:" << file.name;
            settle(qMax<qint64>(file.size, 0));
            continue;
        }
        auto *loader = new FileLoader(this);
        // Copied for the lambda, because file refers into the reply, which may be gone when the
        // download ends.
        const qint64 size = file.size;
        connect(loader, &FileLoader::finished, this,
                [this, loader, size] { onExtraFileFinished(loader, size); });
        // While the list holds an entry, neither a quiet end nor the end of a content update can
        // happen.
        _extraJobs.append(loader);
        FileLoader::Options options;
        options.expectedSize = file.size;
        options.expectedSha256 = file.sha256;
        loader->saveTo(QNetworkRequest(
                           QUrl(serverBase() + QLatin1Char('/') + QLatin1String(ContentPath::ROOT) +
                                ComparisonReply::DATABASE_FOLDER + QLatin1Char('/') + file.name)),
                       storageDir + QLatin1Char('/') + ComparisonReply::DATABASE_FOLDER +
                           QLatin1Char('/') + file.name,
                       options);
    }
}

void UpdateManager::startDatabaseDownload(const QString &name, qint64 size,
                                          const QByteArray &sha256)
{
    _dbJob->start(QUrl(serverBase() + QLatin1Char('/') + QLatin1String(ContentPath::ROOT) +
                       ComparisonReply::DATABASE_FOLDER + QLatin1Char('/') + name),
                  name, size, sha256);
    updateAwake();
}

// Books the result, then decides what the end of the database means: it may end the check, let a
// content update finish, or leave the announcement to work still running.
void UpdateManager::onDatabaseDownloadFinished()
{
    const DatabaseDownload::Outcome outcome = _dbJob->outcome();
    // An unchanged database counts as arrived: the local copy is current.
    const bool arrived = outcome != DatabaseDownload::Outcome::Failed;
    if (outcome == DatabaseDownload::Outcome::Installed) {
        _dbUpdated = true;
        _filesDownloaded += 1;
        _fileBytesDownloaded += _dbJob->bytesReceived();
    } else if (outcome == DatabaseDownload::Outcome::NotModified) {
        _filesDownloaded += 1; // arrived with 0 bytes
    } else {
        _filesToDownload -= 1;
    }
    // Copied because both flags are cleared before the branches below, where
    // checkContentUpdateEnd() and event listeners can read them.
    const bool listed = _dbJobListed;
    const bool refreshBeforeReply = _dbJobRefresh && _exchangeRunning;
    _dbJobListed = false;
    _dbJobRefresh = false;
    if (listed) {
        if (!arrived)
            ++_failedFiles;
        // The listed size is settled even after a failure or an unchanged answer; otherwise the
        // bar would stop short of the end.
        settle(_dbListedSize >= 0 ? _dbListedSize : _dbJob->bytesReceived());
    }

    if (refreshBeforeReply) {
        // The refresh arrived before the comparison reply: it ends the check, and the
        // reply is still handled when it comes.
        if (arrived)
            finishUpdate();
    } else if (_updating) {
        // The content files may all be done, with the update waiting for just this download.
        checkContentUpdateEnd();
    } else if (_single->isLoading()) {
        // The single file's end reports the new database.
    } else if (_quietEndPending) {
        // The extra files are still due otherwise, and the last of them ends the check.
        if (_extraJobs.isEmpty())
            endQuietly();
    } else if (_dbUpdated) {
        // Screens must reload from the new database, also while a prompt waits (it
        // ignores the completion).
        finishUpdate();
    }
    updateAwake();
}

// Ends one extra database file. The last one can release a content update or a quiet check that
// was waiting for it.
void UpdateManager::onExtraFileFinished(FileLoader *loader, qint64 size)
{
    _extraJobs.removeOne(loader);
    loader->deleteLater();
    if (loader->error() == FileLoader::Error::None) {
        _filesDownloaded += 1;
        _fileBytesDownloaded += loader->fileSize();
    } else {
        _filesToDownload -= 1;
        ++_failedFiles;
    }
    // Failed files are settled as well, so the total can still be reached.
    settle(size >= 0 ? size : loader->fileSize());
    if (_updating)
        checkContentUpdateEnd();
    else if (_quietEndPending && !_dbJob->isRunning() && _extraJobs.isEmpty())
        endQuietly();
    updateAwake();
}

// --- the content update ------------------------------------------------------------

void UpdateManager::startFilesUpdate()
{
    // Works in three stages: group the files of the stored reply by folder, compare the bytes
    // still needed with the free space, then queue the groups and start the chains.
    if (_updating) {
        qCDebug(lcUpdate) << "the content update already runs";
        return;
    }
    if (!_updateData) {
        qCWarning(lcUpdate) << "no comparison reply to download from";
        return;
    }
    _showUpdateProgress = true;
    _failedFiles = 0;
    _failureReason.clear();

    // One group of downloads per folder of the reply, in its order.
    QList<QList<DownloadChains::Item>> folders;
    QString current;
    qint64 needed = 0;
    for (const ComparisonReply::File &file : _updateData->files) {
        // Only neighbours are grouped: the folders a, a, b, a give three groups.
        if (folders.isEmpty() || file.folder != current) {
            folders.append(QList<DownloadChains::Item>());
            current = file.folder;
        }
        DownloadChains::Item item;
        item.url = QUrl(serverBase() + QLatin1Char('/') + QLatin1String(ContentPath::ROOT) +
                        file.folder + QLatin1Char('/') + file.name);
        item.destination =
            storageDir + QLatin1Char('/') + file.folder + QLatin1Char('/') + file.name;
        item.size = file.size;
        item.sha256 = file.sha256;
        folders.last().append(item);
        // A file of 100 bytes with 30 already in its partial file needs 70 more. Files of unknown
        // size add nothing, and a partial file that is too long adds 0 instead of a negative
        // amount.
        if (file.size > 0)
            needed += qMax<qint64>(
                0, file.size - QFileInfo(FileLoader::partialPath(item.destination)).size());
    }

    const QStorageInfo volume(storageDir);
    // When the volume cannot be examined, the download goes ahead without this test.
    if (volume.isValid() && needed > volume.bytesAvailable()) {
        const auto mb = [](qint64 bytes) {
            return QString::number(double(bytes) / 1048576.0, 'f', 1);
        };
        //: Shown in the update dialog; %1 and %2 are megabytes with one decimal
        _failureReason = tr("Not enough free space: %1 MB needed, %2 MB free.")
                             .arg(mb(needed), mb(volume.bytesAvailable()));
        qCWarning(lcUpdate).noquote() << _failureReason;
        // _updating is still false and the reply is kept, so the user can free some space and
        // start again.
        writeLastUpdate(Clock::now());
        raise(UpdaterEvent::UPDATE_IO_ERROR);
        updateAwake();
        return;
    }

    // Set before the first event and download, since progress reports and checkContentUpdateEnd()
    // ignore content work while it is false.
    _updating = true;
    if (folders.isEmpty()) {
        // Only the database was listed: the update ends with it.
        raise(UpdaterEvent::UPDATE_STARTED);
    }
    for (const QList<DownloadChains::Item> &items : std::as_const(folders)) {
        // Each folder asks for at most one more chain until MAX_CONNECTIONS is reached; later
        // folders just join the queue. The count goes back to 0 in finishUpdate().
        _chains->enqueue(items);
        raise(UpdaterEvent::UPDATE_STARTED);
        if (_connectionCount < MAX_CONNECTIONS && _chains->startChain())
            ++_connectionCount;
    }
    updateAwake();
    // Deferred, so that an update with nothing left to fetch never ends inside the
    // dialog's Continue handler.
    QMetaObject::invokeMethod(this, &UpdateManager::checkContentUpdateEnd, Qt::QueuedConnection);
}

// Runs at the end of each content file. A failure is counted but does not stop the others.
void UpdateManager::onContentFileFinished(bool written, qint64 size, qint64 bytes)
{
    if (written) {
        _filesDownloaded += 1;
        _fileBytesDownloaded += bytes;
    } else {
        ++_failedFiles;
    }
    settle(size >= 0 ? size : bytes);
    // The last file leads to the end of the update instead of one more progress event.
    if (_chains->idle() && !_dbJobListed && _extraJobs.isEmpty()) {
        checkContentUpdateEnd();
        return;
    }
    raiseProgress(true);
}

// To be called once for each listed file, whether it was fetched, failed or refused: a missed call
// leaves the bar short, a second one drives it ahead.
void UpdateManager::settle(qint64 bytes)
{
    _progressSettled += bytes;
}

void UpdateManager::checkContentUpdateEnd()
{
    // Handlers may call this at any time, and only the call that finds all work done gets through.
    // A database refresh that the reply does not list does not hold the update back.
    if (!_updating || !_chains->idle() || (_dbJob->isRunning() && _dbJobListed) ||
        !_extraJobs.isEmpty())
        return;
    // Failures do not prevent completion; the files concerned are already in _retry.
    if (_failedFiles > 0)
        qCInfo(lcUpdate) << _failedFiles
                         << "files were not fetched; they are listed again next time";
    finishUpdate();
}

// A running single file takes precedence over the content update. With 300 bytes settled, 50 in
// flight and a total of 1000 the result is 35; rounding up makes 1 byte of 1000 show as 1 %.
int UpdateManager::progressPercent() const
{
    qint64 done = 0;
    qint64 total = 0;
    if (_single->isLoading()) {
        done = _single->fileSize();
        total = _singleTotal;
    } else {
        done = _progressSettled + _chains->bytesInFlight() +
               (_dbJobListed && _dbJob->isRunning() ? _dbJob->bytesReceived() : 0);
        total = _progressTotal;
    }
    // With no usable total there is nothing to divide by: running work shows 0, and finished work
    // shows 100.
    if (total <= 0)
        return isBusy() ? 0 : 100;
    const double percent = std::ceil(100.0 * double(done) / double(total));
    // The reply's total can be smaller than the bytes that really arrive, so the result is capped.
    return int(qBound(0.0, percent, 100.0));
}

void UpdateManager::raiseProgress(bool fileCompleted)
{
    // Database work of a check stays silent: firstRunDBUpdate() and startDBUpdate() clear
    // _showUpdateProgress, and startFilesUpdate() sets it.
    const bool active = (_updating && _showUpdateProgress) || _single->isLoading();
    if (!active)
        return;
    const int percent = progressPercent();
    // After each file, and in between whenever the shown percentage would change, so a
    // large file does not freeze the display.
    if (!fileCompleted && percent == _shownPercent)
        return;
    _shownPercent = percent;
    raise(UpdaterEvent::UPDATE_PROGRESS);
}

// --- the single file ---------------------------------------------------------------

bool UpdateManager::downloadFile(const QString &url)
{
    // Checks the address and puts the file on offer; nothing is fetched until startFileDownload().
    const QUrl address(url);
    const QUrl server(serverBase());
    // Decoded first, so that an encoded "%2e%2e" is examined as "..".
    const QString relative = ContentPath::relative(address.path(QUrl::FullyDecoded));
    const QStringList parts = relative.mid(int(qstrlen(ContentPath::ROOT))).split(QLatin1Char('/'));
    // An address without a port equals one with port 80.
    const bool sameServer = address.scheme() == QLatin1String("http") &&
                            address.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
                            address.port(80) == server.port(80) && address.userInfo().isEmpty() &&
                            !address.hasQuery() && !address.hasFragment();
    // Exactly one folder and one name must follow the root: "img/a.png" passes, "img/sub/a.png"
    // does not. The database folder is left to the database download, which handles its files in
    // its own way.
    const bool inRoot = ContentPath::staysInRoot(relative) && parts.size() == 2 &&
                        ContentPath::isPlainName(parts.at(0)) &&
                        ContentPath::isPlainName(parts.at(1)) &&
                        parts.at(0) != ComparisonReply::DATABASE_FOLDER;
    if (!address.isValid() || !sameServer || !inRoot) {
        qCWarning(lcUpdate) << "refused to download" << url;
        return false;
    }
    // Built from the checked parts instead of the text passed in, so address and destination name
    // the same file.
    _fileToDownload = serverBase() + QLatin1Char('/') + relative;
    _singleDestination =
        storageDir + QLatin1Char('/') + parts.at(0) + QLatin1Char('/') + parts.at(1);
    raise(UpdaterEvent::UPDATE_FILE);
    return true;
}

void UpdateManager::startFileDownload()
{
    // One single file at a time: a second call during a download does nothing.
    if (_fileToDownload.isEmpty() || _single->isLoading())
        return;
    raise(UpdaterEvent::UPDATE_STARTED);
    _filesToDownload = 1;
    _filesDownloaded = 0;
    _failureReason.clear();
    // With the size unknown, progressPercent() gives 0 until the loader reports a total.
    _singleTotal = -1;
    _shownPercent = -1;
    _single->saveTo(QNetworkRequest(QUrl(_fileToDownload)), _singleDestination);
    updateAwake();
}

void UpdateManager::onSingleFileFinished()
{
    // The file stays on offer after a failure, so startFileDownload() can be called again.
    if (_single->error() != FileLoader::Error::None) {
        _failureReason = _single->errorString();
        qCInfo(lcUpdate).noquote()
            << "single file not fetched:" << _fileToDownload << _failureReason;
        raise(UpdaterEvent::UPDATE_IO_ERROR);
        updateAwake();
        return;
    }
    _filesDownloaded += 1;
    _fileBytesDownloaded += _single->fileSize();
    // A file offered meanwhile stays on offer.
    if (_fileToDownload == _single->url().toString())
        _fileToDownload.clear();
    if (_updating) {
        // A content update runs on: it alone may end it.
        writeLastUpdate(Clock::now());
        raise(UpdaterEvent::UPDATE_COMPLETED);
        updateAwake();
        return;
    }
    // Also announces a new database that arrived while this file was loading, since
    // onDatabaseDownloadFinished() leaves that to this call.
    finishUpdate();
}
