/*
 * Builds a command line for the application, starts it as a child process on a script file and
 * collects its exit code, output and running time. run() waits for the end and uses start() for
 * the launch, which in turn uses writeScript() and argumentsFor(). Script files and storage
 * folders take their numbers from one shared counter, so no name comes twice from one object.
 */
#include "support/appscriptrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

QStringList AppScriptRun::Result::values(const QString &prefix) const
{
    // The colon and space belong to the match: for "state", the line "state: ready" gives "ready",
    // while "states: 2" is passed over.
    const QString start = prefix + QStringLiteral(": ");
    QStringList found;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(start))
            found << line.mid(start.size());
    return found;
}

QString AppScriptRun::Result::value(const QString &prefix) const
{
    // value(0) returns an empty string for an empty list, where operator[] would be out of range.
    return values(prefix).value(0);
}

AppScriptRun::AppScriptRun(const QString &scratch) : _scratch(scratch)
{
    QDir().mkpath(_scratch);
}

QString AppScriptRun::binary()
{
    return qEnvironmentVariable("CORVELLA_BINARY_DIR") + QStringLiteral("/corvella");
}

QString AppScriptRun::sampleAppDir()
{
    return qEnvironmentVariable("CORVELLA_BINARY_DIR") + QStringLiteral("/appdir");
}

QString AppScriptRun::newStorage()
{
    // Only names the folder, without creating it. The script is written first, so a first run uses
    // s1.script and storage2.
    return QDir(_scratch).filePath(QStringLiteral("storage%1").arg(++_runs));
}

QString AppScriptRun::writeScript(const QStringList &lines)
{
    const QString path = QDir(_scratch).filePath(QStringLiteral("s%1.script").arg(++_runs));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
    return path;
}

QStringList AppScriptRun::argumentsFor(const QString &script, const QStringList &arguments)
{
    QStringList all{QStringLiteral("--app-dir"), sampleAppDir()};
    // Finds the option only as an argument of its own, so callers pass the name and the folder as
    // two list entries.
    if (!arguments.contains(QStringLiteral("--storage-dir")))
        all << QStringLiteral("--storage-dir") << newStorage();
    if (!_updateChecks)
        all << QStringLiteral("--no-update-check");
    // The tests compare the English texts, whatever the machine's language, unless they
    // choose one (or the system's, with an empty language).
    if (!_language.isEmpty() && !arguments.contains(QStringLiteral("--language")))
        all << QStringLiteral("--language") << _language;
    return all + arguments + QStringList{QStringLiteral("--script"), script};
}

void AppScriptRun::start(QProcess &process, const QStringList &lines, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(_scratch);
    process.start(binary(), argumentsFor(writeScript(lines), arguments));
}

AppScriptRun::Result AppScriptRun::run(const QStringList &lines, const QStringList &arguments,
                                       int timeoutMs)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    start(process, lines, arguments);
    Result result;
    // On a timeout the process is killed and waited for again, so that it has ended before its
    // output is read. The code stays -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.code = process.exitCode();
    }
    result.ms = clock.elapsed();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
