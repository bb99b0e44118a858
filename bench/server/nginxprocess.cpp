/*
 * Runs nginx as a child process with a configuration written for the occasion. start() picks a
 * port, writes the file, launches the program and polls until a connection succeeds; port() is of
 * use only after it has returned true. A start() that gives up waiting can leave the process
 * running, which stop() or the destructor then ends.
 */
#include "nginxprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *const kNginx = "/usr/sbin/nginx";

// Binding to port 0 makes the kernel choose a free port, and getsockname() reads it back. The
// socket is closed again so that nginx can bind the port, which is not reserved in the meantime.
// Returns 0 on failure.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// A completed connect shows that something listens on the port, not that it answers HTTP.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Stopping first gives nginx the chance to exit by itself; the QProcess destructor would kill it
// outright.
NginxProcess::~NginxProcess()
{
    stop();
}

bool NginxProcess::available()
{
    return QFileInfo(kNginx).isExecutable();
}

bool NginxProcess::start(const QString &root, const QString &scratch, int workers)
{
    _port = freePort();
    QDir().mkpath(scratch + "/nginx");
    const QString prefix = scratch + "/nginx";
    // "daemon off" keeps nginx the direct child, so that _process controls the server itself. Each
    // arg() fills the lowest marker left, so the calls must follow the numbering: workers, prefix,
    // port, root.
    const QString config = QString(R"(daemon off;
user root;
worker_processes %1;
pid %2/nginx.pid;
error_log %2/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_requests 100;
    keepalive_timeout 5s;
    client_max_body_size 64m;
    client_body_buffer_size 4m;
    client_body_temp_path %2/body;
    proxy_temp_path %2/proxy;
    fastcgi_temp_path %2/fastcgi;
    uwsgi_temp_path %2/uwsgi;
    scgi_temp_path %2/scgi;
    types {
        image/jpeg jpg jpeg; image/png png; video/mp4 mp4; application/pdf pdf;
        application/json json; application/vnd.sqlite3 db;
    }
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:%3 backlog=1024;
        root %4;
        # A POST is answered with the static file of its path.
        error_page 405 =200 $uri;
    }
}
)")
                               .arg(workers)
                               .arg(prefix)
                               .arg(_port)
                               .arg(root);
    QFile file(prefix + "/nginx.conf");
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return false;
    // Closing flushes the buffered text before nginx reads it.
    file.close();
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(kNginx, {"-p", prefix, "-c", prefix + "/nginx.conf"});
    if (!_process.waitForStarted(5000))
        return false;
    // The program having started does not mean it listens yet, so this tries 100 times, 50 ms
    // apart: about 5 seconds.
    for (int i = 0; i < 100; ++i) {
        if (accepts(_port))
            return true;
        if (_process.state() != QProcess::Running)
            return false;
        QThread::msleep(50);
    }
    return false;
}

void NginxProcess::stop()
{
    // Makes repeated calls harmless, such as stop() followed by the destructor.
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}
