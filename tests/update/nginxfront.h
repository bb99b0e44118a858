/*
 * Runs a real nginx process for a test, on a loopback port of its own, in front of a content
 * server whose port the caller passes in. start() fills in the site template, wraps it in a
 * complete nginx configuration inside the scratch folder, launches the program and returns once
 * the port accepts a connection. requests() reads the access log which that configuration asks
 * for, so it relies on the folder start() stored. The destructor ends the process.
 */
#pragma once

#include "updatefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// nginx on 127.0.0.1 in front of a content server, configured by the deployment's own
// site file (tools/server/deploy): it serves the tree's files and passes the version gate
// and the comparison to the server. Runs in the foreground from a scratch folder and
// logs every request.
class NginxFront
{
public:
    static QString program() { return QStringLiteral("/usr/sbin/nginx"); }
    static bool available() { return QFileInfo(program()).isExecutable(); }

    ~NginxFront() { stop(); }

    bool start(const QString &root, quint16 serverPort, const QString &scratch)
    {
        _dir = scratch;
        QDir().mkpath(_dir);
        _port = freePort();
        QFile site(qEnvironmentVariable("CORVELLA_SOURCE_DIR") +
                   QStringLiteral("/tools/server/deploy/corvella-site.conf.template"));
        if (!site.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(site.readAll());
        // Only the exact ${CORVELLA_...} placeholders are replaced, so nginx's own $variables in
        // the template stay as they are.
        text.replace(QStringLiteral("${CORVELLA_ROOT}"), root);
        text.replace(QStringLiteral("${CORVELLA_LISTEN}"),
                     QStringLiteral("127.0.0.1:%1").arg(_port));
        text.replace(QStringLiteral("${CORVELLA_UPSTREAMS}"),
                     QStringLiteral("server 127.0.0.1:%1;").arg(serverPort));
        // "daemon off" keeps nginx the direct child of _process, so state(), terminate() and
        // kill() act on it. Both arguments go in with one arg() call, so a %1 inside the site text
        // is not substituted again.
        const QString config =
            QStringLiteral("daemon off;\nuser root;\nworker_processes 1;\npid %1/nginx.pid;\n"
                           "error_log %1/error.log warn;\nevents { worker_connections 256; }\n"
                           "http {\n  log_format requests '$remote_addr \"$request\" $status';\n"
                           "  access_log %1/access.log requests;\n"
                           "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                           "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n"
                           "  scgi_temp_path %1/scgi;\n%2\n}\n")
                .arg(_dir, text);
        QFile out(_dir + QStringLiteral("/nginx.conf"));
        if (!out.open(QIODevice::WriteOnly) || out.write(config.toUtf8()) < 0)
            return false;
        out.close();
        _process.setProcessChannelMode(QProcess::ForwardedChannels);
        _process.start(program(), {QStringLiteral("-p"), _dir, QStringLiteral("-c"),
                                   _dir + QStringLiteral("/nginx.conf")});
        if (!_process.waitForStarted(5000))
            return false;
        // A process that has already ended, for instance over a configuration error, stops the
        // wait early with true; the state check in the return statement then turns that into
        // false.
        const bool up = QTest::qWaitFor(
            [this] {
                if (_process.state() != QProcess::Running)
                    return true;
                QTcpSocket probe;
                probe.connectToHost(QStringLiteral("127.0.0.1"), _port);
                return probe.waitForConnected(200);
            },
            10000);
        return up && _process.state() == QProcess::Running;
    }
    void stop()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }
    quint16 port() const { return _port; }

    // The requests answered since the last call, as "METHOD PATH STATUS".
    QStringList requests()
    {
        QFile log(_dir + QStringLiteral("/access.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // Only the bytes past _seen are parsed: with 300 bytes read last time and 420 now, the
        // last 120 are passed on.
        const QByteArray all = log.readAll();
        const QByteArray fresh = all.mid(_seen);
        _seen = all.size();
        return UpdateFixture::requestsIn(fresh);
    }

private:
    static quint16 freePort()
    {
        // Without a port number listen() lets the system pick an unused one; the probe closes on
        // return, which frees it for nginx.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    QProcess _process;
    QString _dir;
    quint16 _port = 0;
    qsizetype _seen = 0;
};
