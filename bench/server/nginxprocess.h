#pragma once

#include <QProcess>
#include <QString>

// nginx serving a folder on 127.0.0.1, as the baseline of the benchmark. Its
// configuration, pid file and logs live in a scratch folder. A POST to a path answers
// with the static file of that path, so a precomputed comparison reply can stand in
// for the comparison.
class NginxProcess
{
public:
    ~NginxProcess();
    static bool available();
    bool start(const QString &root, const QString &scratch, int workers);
    void stop();
    int port() const { return _port; }

private:
    QProcess _process;
    int _port = 0;
};
