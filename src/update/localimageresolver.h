#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Turns content paths ("/app/2014/" + folder + "/" + file) into the locator of the best
// copy: the one in private storage, else the packaged one, else the content server's.
// Falling back to the server also starts a background fetch of the file into storage,
// so that a later resolution finds it locally. Local results are file URLs (native
// paths from getNativePath); remote results always begin with the HTTP scheme.
//
// A path whose relative part would leave the content root resolves to nothing local
// and is never fetched or written. Fetched files are streamed to a hidden temporary
// file and renamed into place.
//
// Static: all state is class-wide, used from the UI thread. The one instance exists
// only to announce finished fetches.
class LocalImageResolver : public QObject
{
    Q_OBJECT
public:
    // The content server's web folder ("http://host[:port]", no trailing "/"), the
    // packaged application directory and the private storage directory; the two
    // directories hold the content tree "app/2014/".
    static inline QString WEB_IMAGE_FOLDER;
    static inline QString APPLICATION_DIRECTORY;
    static inline QString STORAGE_DIRECTORY;

    // Takes the three roots from the run-time settings. Every other operation runs it
    // first when it has not run yet.
    static void init();
    static bool isInitialized() { return _initialized; }

    // Storage, packaged, then server URL (with a background fetch). Removes line feeds,
    // carriage returns and tabs from the path first.
    static QString resolve(const QString &path);
    // As resolve, without the clean-up.
    static QString getNativeURL(const QString &path);
    // As getNativeURL, but a local copy is returned as its native file-system path.
    static QString getNativePath(const QString &path);
    // Starts the background fetch of one server URL into storage. done, when given, is
    // called exactly once, later (never from inside this call), with an empty text once
    // the file is stored or with the reason it is not. A fetch of a file already being
    // fetched joins that download.
    using Done = std::function<void(const QString &error)>;
    static void writeToAppStorage(const QString &url, Done done = {});

    // Overrides for tests and tools; each makes sure init() has run first.
    static void setWebImageFolder(const QString &folder);
    static void setApplicationDirectory(const QString &dir);
    static void setStorageDirectory(const QString &dir);

    // Announces the outcome of background fetches.
    static LocalImageResolver *notifier();

signals:
    // A fetched file has been written to storage at nativePath.
    void fileStored(const QString &contentPath, const QString &nativePath);
    void fetchFailed(const QString &url, const QString &error);

private:
    LocalImageResolver() = default;

    enum class Form { Url, NativePath };
    static QString locate(const QString &path, bool cleanBreaks, Form form);

    static inline bool _initialized = false;
};
