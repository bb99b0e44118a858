#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The real corvella-content-server, started on 127.0.0.1 with a free port for one test
// or benchmark. Header-only so that every test folder and the benchmarks can use it.
class ContentServerProcess
{
public:
    ~ContentServerProcess() { stop(); }

    // In the build tree: CORVELLA_BINARY_DIR, else two folders above this program
    // (build/tests/FOLDER/ or build/bench/FOLDER/).
    static QString binaryPath()
    {
        const QString build =
            qEnvironmentVariable("CORVELLA_BINARY_DIR",
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
        return build + QStringLiteral("/tools/server/corvella-content-server");
    }

    // Starts the server on root (the folder holding app/2014/) and waits for its first
    // line, "listening on http://HOST:PORT". A port other than 0 starts it again on an
    // address a client already knows, for example without the faults of the last run.
    bool start(const QString &root, const QStringList &extra = {}, quint16 port = 0)
    {
        stop();
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.start(binaryPath(),
                       QStringList{"--root", root, "--port", QString::number(port)} + extra);
        if (!_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!_process.canReadLine()) {
            if (deadline.hasExpired() || _process.state() != QProcess::Running)
                return false;
            _process.waitForReadyRead(100);
        }
        const QString line = QString::fromUtf8(_process.readLine()).trimmed();
        const QString prefix = QStringLiteral("listening on ");
        if (!line.startsWith(prefix))
            return false;
        _baseUrl = line.mid(prefix.size());
        return true;
    }

    void stop()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    QString baseUrl() const { return _baseUrl; }
    quint16 port() const { return quint16(_baseUrl.section(QLatin1Char(':'), -1).toUInt()); }
    bool isRunning() const { return _process.state() == QProcess::Running; }

    // Everything the server has written to standard error so far.
    QByteArray accessLog()
    {
        _log += _process.readAllStandardError();
        return _log;
    }

    QProcess &process() { return _process; }

private:
    QProcess _process;
    QString _baseUrl;
    QByteArray _log;
};
