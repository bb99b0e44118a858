/*
 * Launches the application as a child process and turns what it prints and consumes into an
 * AppRun. runApp forks, reads the child's standard error until end of file while stamping each
 * finished line, and only then reaps the child and loads its standard output from a temporary
 * file. The lookup methods search those stored results afterwards, so they touch no live process.
 * Script files must be written before the run that names them in its arguments.
 */
#include "apprun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

qint64 AppRun::timing(const QString &name) const
{
    // Multiline mode lets ^ and $ match at each line of the captured text, and escaping makes the
    // name match literally. The first match wins.
    const QRegularExpression line(
        QStringLiteral("^timing: %1 (\\d+) ms$").arg(QRegularExpression::escape(name)),
        QRegularExpression::MultilineOption);
    const auto match = line.match(err);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

qint64 AppRun::arrivalMs(const QString &name) const
{
    const QString prefix = QStringLiteral("timing: %1 ").arg(name);
    for (const auto &line : errArrivals) {
        if (line.first.startsWith(prefix))
            return line.second;
    }
    return -1;
}

QString buildDir()
{
    const QString fromEnv = qEnvironmentVariable("CORVELLA_BINARY_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // bench/app/bench_x lives two folders below the build folder.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
}

QString corvellaBinary()
{
    return QDir(buildDir()).filePath(QStringLiteral("corvella"));
}

AppRun runApp(const QString &binary, const QStringList &arguments, int cpus)
{
    AppRun run;
    QTemporaryDir dir;
    const QByteArray outPath = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    std::vector<QByteArray> args{QFile::encodeName(binary)};
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    // These pointers lead into the buffers of args, so args must stay alive and unchanged until
    // execv.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    // Takes the lowest-numbered allowed processors: with 2, 3 and 5 allowed and cpus 2, it pins to
    // 2 and 3. Fewer allowed than asked for means all of them.
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &pinned);
            ++taken;
        }
    }

    // Standard error comes through a pipe, read as it is written, so that each line's
    // arrival is timed; standard output goes to a file.
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof(pinned), &pinned);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        close(errPipe[1]);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the parent then sees exit code 127. _exit skips flushing
        // stdio buffers inherited from the parent, which would print their text twice.
        _exit(127);
    }
    // While the parent held this write end open, read would never report end of file.
    close(errPipe[1]);
    if (pid < 0) {
        close(errPipe[0]);
        return run;
    }
    QByteArray errBytes;
    QByteArray partial;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(errPipe[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Lines completed by the same read share one arrival time.
        const qint64 at = clock.elapsed();
        errBytes.append(buffer, got);
        partial.append(buffer, got);
        // After "ab\ncd", "ab" is recorded and "cd" waits for its newline. An unterminated last
        // line reaches err but not errArrivals.
        for (qsizetype nl = partial.indexOf('\n'); nl >= 0; nl = partial.indexOf('\n')) {
            run.errArrivals.append({QString::fromUtf8(partial.left(nl)), at});
            partial.remove(0, nl + 1);
        }
    }
    close(errPipe[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs = clock.elapsed();
    // A child ended by a signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakRssKb = usage.ru_maxrss;
    // Microseconds are summed before dividing: 1.6 s user and 0.5 s system give 1000 + 1100 = 2100
    // ms.
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    QFile out(QString::fromLocal8Bit(outPath));
    if (out.open(QIODevice::ReadOnly))
        run.out = QString::fromUtf8(out.readAll());
    run.err = QString::fromUtf8(errBytes);
    return run;
}

QString writeScript(const QString &dir, const QString &name, const QStringList &lines)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return path;
}
