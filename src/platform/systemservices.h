#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The one way the application hands something to the operating system: opening web
// and mail addresses, keeping the device awake. In tests and automated runs the
// addresses are recorded (and optionally printed as "open: ADDRESS") instead of being
// launched. Only http, https, mailto and tel addresses are opened. When the system has
// nothing to open an address with (no browser, no mail app), openFailed() says so, for
// the notice the user sees.
class SystemServices : public QObject
{
    Q_OBJECT
public:
    // Unavailable: as a system without any app for addresses or files (every launch
    // fails), for tests and demos of what the user then sees.
    enum class Mode { Launch, Record, Print, Unavailable };

    static SystemServices *instance();

    void setMode(Mode mode) { _mode = mode; }
    Mode mode() const { return _mode; }

    // False when the address is refused (empty or of another scheme) or nothing on the
    // system opens it.
    bool openUrl(const QUrl &url);
    bool openUrl(const QString &address) { return openUrl(QUrl(address)); }
    // Hands a local file to the system's viewer for its type, recorded and printed as its
    // file URL like an address. False when the file does not exist or nothing opens it.
    bool openFile(const QString &nativePath);

    QList<QUrl> opened() const { return _opened; }

    // The short line for the user when an address cannot be opened.
    static QString failureText(const QUrl &url);
    void clearOpened() { _opened.clear(); }

    void keepAwake(bool awake);
    bool isKeptAwake() const { return _awake; }

    static bool isOpenable(const QUrl &url);

signals:
    void urlOpened(const QUrl &url);
    // An address or file the system could not open (the address was not refused: it
    // was valid, but no app took it).
    void openFailed(const QUrl &url);

private:
    explicit SystemServices(QObject *parent = nullptr);
    // Hands an address that passed the checks to the system, or prints or records it.
    bool launch(const QUrl &url);

    Mode _mode = Mode::Launch;
    QList<QUrl> _opened;
    bool _awake = false;
};
