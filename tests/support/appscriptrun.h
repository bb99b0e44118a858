#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The built application run offscreen on the build's sample catalogue with a script,
// for the tests that drive the whole program. Each run writes its script into the given
// scratch folder and, unless the arguments name one, gets a storage folder of its own
// there (a first start on the packaged catalogue).
class AppScriptRun
{
public:
    struct Result
    {
        int code = -1; // -1: timed out or crashed
        QString out;
        QString err;
        qint64 ms = 0;

        // The lines of standard output that start with "PREFIX: ", without the prefix.
        QStringList values(const QString &prefix) const;
        // The first of them (empty when there is none).
        QString value(const QString &prefix) const;
    };

    explicit AppScriptRun(const QString &scratch);

    static QString binary();       // CORVELLA_BINARY_DIR/corvella
    static QString sampleAppDir(); // CORVELLA_BINARY_DIR/appdir

    // Runs the script to its end with these extra arguments (after --app-dir and a fresh
    // --storage-dir unless they name one, --no-update-check unless updateChecks is set,
    // and --language with language() unless they name one; before --script).
    Result run(const QStringList &lines, const QStringList &arguments = {}, int timeoutMs = 120000);
    // Starts the script in `process` without waiting (for tests that end the process
    // themselves).
    void start(QProcess &process, const QStringList &lines, const QStringList &arguments = {});

    // A fresh storage folder name below the scratch folder.
    QString newStorage();
    void setUpdateChecks(bool on) { _updateChecks = on; }
    // The language runs show ("en" by default; empty: the system's).
    void setLanguage(const QString &code) { _language = code; }
    QString language() const { return _language; }

private:
    QString writeScript(const QStringList &lines);
    QStringList argumentsFor(const QString &script, const QStringList &arguments);

    QString _scratch;
    int _runs = 0;
    bool _updateChecks = false;
    QString _language = QStringLiteral("en");
};
