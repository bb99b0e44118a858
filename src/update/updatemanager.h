#pragma once

#include "core/updateservice.h"
#include "platform/displayobject.h"
#include "update/comparisonreply.h"
#include "update/contentinventory.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class DatabaseDownload;
class DownloadChains;
class FileLoader;
class JsonRequest;
class OneShotTimer;

// Keeps the content current: one object for the whole application (getInstance()).
//
// A check (checkForUpdate, when due or forced) asks the server's version gate, sends the
// inventory of the content files the device holds, and acts on the comparison reply:
// deletions, the offer of the changed files (UPDATE_ALERT), or "no update". A fresh
// copy of the database is fetched at every check, with the ETag it was installed with,
// so an unchanged database costs a 304. The user's Continue (startFilesUpdate) fetches
// the listed files with up to three chains; downloadFile/startFileDownload fetch one file
// a screen needs. All work is announced as UpdaterEvent types on the application-wide
// target, and every path ends: a content update ends when every listed file has been
// written or has failed (UPDATE_COMPLETED, failedFileCount() says how many failed, and
// they are listed again at the next check), a failed single file with UPDATE_IO_ERROR.
//
// Downloads are streamed to hidden temporary files, checked against the reply's size
// and SHA-256 and renamed into place; the database is replaced only whole and proven
// (DatabaseDownload). Names from the reply and addresses given to downloadFile become
// paths only when they stay inside the storage content root. A check is not started
// while another check or a download is under way. Timers follow Clock.
class UpdateManager : public UpdateService
{
    Q_OBJECT
public:
    static UpdateManager *getInstance();
    // Deletes the instance, so that the next getInstance() builds a new one (tests).
    static void destroyInstance();

    void setStage(DisplayObject *root) override;
    void checkForUpdate(bool force = false) override;
    // lastUpdate = now; work under way goes on.
    void hideUpdate();
    // lastUpdate = now + the postponement; UPDATE_COMPLETED.
    void delayUpdate();
    // The user's Continue on the content prompt.
    void startFilesUpdate();
    // Offers the download of one file of the content server (UPDATE_FILE). False, and
    // nothing raised, for an address of another server or outside the content root.
    bool downloadFile(const QString &url);
    // The user's Continue on the single-file prompt.
    void startFileDownload();

    // A content update started by the user runs.
    bool updating() const { return _updating; }
    // A check or a download is under way.
    bool isBusy() const;
    // Download chains of the content update that are fetching now.
    int activeChains() const;

    int filesToDownload() const { return _filesToDownload; }
    // The reply's "size": the total shown in the prompt.
    qint64 fileBytesToDownload() const { return _fileBytesToDownload; }
    int filesDownloaded() const { return _filesDownloaded; }
    qint64 fileBytesDownloaded() const { return _fileBytesDownloaded; }
    // Progress of the update or single file under way, 0 to 100: the bytes of the listed
    // files received or settled (a failed file counts as settled).
    int progressPercent() const;
    // Files of the last content update that could not be fetched.
    int failedFileCount() const { return _failedFiles; }
    // Why the last update or single file failed, for the dialog ("not enough space ...").
    QString failureReason() const { return _failureReason; }

    std::optional<qint64> lastUpdate() const;
    const std::optional<ComparisonReply> &updateData() const { return _updateData; }
    ContentInventory::Inventory folders() const { return _folders; }
    QString fileToDownload() const { return _fileToDownload; }
    DisplayObject *stage() const { return _stage; }
    bool offlineMode() const { return _offlineMode; }

    static constexpr qint64 MILLISECONDS_IN_HOUR = 3600000;
    static constexpr int COMPARISON_DELAY_MS = 500;
    static constexpr int COMPARISON_TIMEOUT_MS = 10000;
    static constexpr int MAX_CONNECTIONS = 3;

    qint64 checkIntervalMS = 432000000; // 5 days
    qint64 delayMS = 14400000;          // 4 hours

private:
    explicit UpdateManager(QObject *parent = nullptr);
    ~UpdateManager() override;

    QString serverBase() const;
    qint64 interval() const;
    qint64 postponement() const;
    void writeLastUpdate(qint64 ms);
    ContentInventory::ListingOptions listingOptions(std::optional<qint64> last) const;

    void initUpdate();
    void onVersionAnswered();
    void listFiles();
    void handleFolderListings(const ContentInventory::Inventory &inventory);
    void onComparisonAnswered();
    void handleServerUpdateCheck(const ComparisonReply &reply);
    void applyDeletions(const QList<ComparisonReply::File> &deletions);
    void IOErrorTimeout();
    void finishNoUpdate();
    void finishUpdate();
    void endQuietly();

    void firstRunDBUpdate();
    void startDBUpdate(const ComparisonReply &reply);
    void startDatabaseDownload(const QString &name, qint64 size, const QByteArray &sha256);
    void onDatabaseDownloadFinished();
    void onExtraFileFinished(FileLoader *loader, qint64 size);

    void onContentFileFinished(bool written, qint64 size, qint64 bytes);
    void settle(qint64 bytes);
    void checkContentUpdateEnd();
    void onSingleFileFinished();
    void raiseProgress(bool fileCompleted);
    void updateAwake();

    QPointer<DisplayObject> _stage;
    QString _dbName;
    QString appFiles;   // packaged ".../app/2014"
    QString storageDir; // stored ".../app/2014"
    bool _forced = false;
    bool _offlineMode = false;
    ContentInventory::Inventory _baseline;
    ContentInventory::Inventory _folders;
    std::optional<ComparisonReply> _updateData;

    // The check: version gate, inventory, comparison.
    JsonRequest *_versionRequest = nullptr;
    JsonRequest *_comparisonRequest = nullptr;
    OneShotTimer *_comparisonDelay = nullptr;
    OneShotTimer *_ioErrorTimeout = nullptr;
    quint64 _check = 0; // one per check, so a listing of an earlier one is dropped
    bool _exchangeRunning = false;
    bool _listing = false;
    bool _quietEndPending = false; // nothing offered: end once the database work is done
    bool _completedThisCheck = false;
    // lastUpdate as it was when the check began: the refresh of this check may write a
    // newer one before the inventory is listed.
    std::optional<qint64> _lastUpdateAtStart;
    // Files of this run's updates that could not be fetched ("folder/name"): listed with
    // the oldest date, so that the server offers them again also where every file
    // carries the time of the last update.
    QSet<QString> _retry;

    // The database: one download at a time, the refresh or a listed file.
    DatabaseDownload *_dbJob = nullptr;
    bool _dbJobRefresh = false;
    bool _dbJobListed = false;
    qint64 _dbListedSize = -1;
    bool _dbUpdated = false;
    QList<FileLoader *> _extraJobs; // other files listed under "_database"

    // The content update.
    DownloadChains *_chains = nullptr;
    bool _updating = false;
    bool _showUpdateProgress = true;
    int _connectionCount = 0;

    // The single file.
    FileLoader *_single = nullptr;
    QString _fileToDownload;
    QString _singleDestination;
    qint64 _singleTotal = -1;

    int _filesToDownload = 0;
    qint64 _fileBytesToDownload = 0;
    int _filesDownloaded = 0;
    qint64 _fileBytesDownloaded = 0;
    qint64 _progressTotal = 0;
    qint64 _progressSettled = 0;
    int _shownPercent = -1;
    int _failedFiles = 0;
    QString _failureReason;
    bool _awake = false;
};
