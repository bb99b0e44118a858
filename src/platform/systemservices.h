#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The one way the application hands something to the operating system: opening web
// and mail addresses, keeping the device awake. In tests and automated runs the
// addresses are recorded (and optionally printed as "open: ADDRESS") instead of being
// launched. Only http, https, mailto and tel addresses are opened.
class SystemServices : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Launch, Record, Print };

    static SystemServices *instance();

    void setMode(Mode mode) { _mode = mode; }
    Mode mode() const { return _mode; }

    // False when the address is refused (empty or of another scheme).
    bool openUrl(const QUrl &url);
    bool openUrl(const QString &address) { return openUrl(QUrl(address)); }
    // Hands a local file to the system's viewer for its type, recorded and printed as its
    // file URL like an address. False when the file does not exist or nothing opens it.
    bool openFile(const QString &nativePath);

    QList<QUrl> opened() const { return _opened; }
    void clearOpened() { _opened.clear(); }

    void keepAwake(bool awake);
    bool isKeptAwake() const { return _awake; }

    static bool isOpenable(const QUrl &url);

signals:
    void urlOpened(const QUrl &url);

private:
    explicit SystemServices(QObject *parent = nullptr);

    Mode _mode = Mode::Launch;
    QList<QUrl> _opened;
    bool _awake = false;
};
