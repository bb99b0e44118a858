// Runs the real application in German and in English and checks what it says on screen:
// the language chosen on the command line, the one the system prefers, and English where
// the catalogue has no translation for the language asked for.

#include "support/appscriptrun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString BROWSER_DE =
    QStringLiteral("Kein Webbrowser auf diesem Gerät kann diese Seite öffnen.");
const QString BROWSER_EN = QStringLiteral("No web browser on this device can open this page.");
const QString MAIL_DE =
    QStringLiteral("Keine E-Mail-App auf diesem Gerät kann diese Nachricht senden.");
const QString MAIL_EN = QStringLiteral("No e-mail app on this device can send this message.");

// Sets an environment variable for the lifetime of the object (the application started
// meanwhile inherits it), and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    const char *_name;
    bool _had;
    QByteArray _old;
};
} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

    QTemporaryDir _tmp;
    // The system's language unless a case names one: these runs are about choosing it.
    AppScriptRun _app = [this] {
        AppScriptRun app(_tmp.path());
        app.setLanguage(QString());
        return app;
    }();

    // The "notice: " lines of a run that taps what the script says on a system without
    // a browser or mail app.
    QStringList notices(const QStringList &taps, const QStringList &arguments)
    {
        const AppScriptRun::Result r =
            _app.run(QStringList{"wait-ready"} + taps + QStringList{"wait 400", "notice"},
                     QStringList{"--no-opener"} + arguments);
        if (r.code != 0)
            qWarning().noquote() << r.err;
        return r.values(QStringLiteral("notice"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(AppScriptRun::binary()), qPrintable(AppScriptRun::binary()));
        QVERIFY2(QFile::exists(AppScriptRun::sampleAppDir() + "/app/2014/_database/orv-db.db"),
                 "sample catalogue not built");
    }

    // The sidebar's catalogue button and the case study's share button, each in the
    // language chosen by --language or, without it, by the system's locale.
    void noticeSpeaksTheLanguage_data()
    {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lang"); // LANGUAGE and LC_ALL for the run; null: C
        QTest::addColumn<QString>("text");
        const QStringList catalogue{"tap 27 320"};
        const QStringList share{"open @3", "section share"};
        QTest::newRow("--language de")
            << catalogue << QStringList{"--language", "de"} << QString() << BROWSER_DE;
        QTest::newRow("--language de_AT: the German of Germany")
            << catalogue << QStringList{"--language", "de_AT"} << QString() << BROWSER_DE;
        QTest::newRow("--language en")
            << catalogue << QStringList{"--language", "en"} << QString() << BROWSER_EN;
        QTest::newRow("--language en over a German system")
            << catalogue << QStringList{"--language", "en"} << "de_DE.UTF-8" << BROWSER_EN;
        QTest::newRow("German system") << catalogue << QStringList{} << "de_DE.UTF-8" << BROWSER_DE;
        QTest::newRow("C locale: English") << catalogue << QStringList{} << QString() << BROWSER_EN;
        QTest::newRow("no catalogue for fr: English")
            << catalogue << QStringList{"--language", "fr"} << QString() << BROWSER_EN;
        QTest::newRow("share, --language de")
            << share << QStringList{"--language", "de"} << QString() << MAIL_DE;
        QTest::newRow("share, --language en")
            << share << QStringList{"--language", "en"} << QString() << MAIL_EN;
    }
    void noticeSpeaksTheLanguage()
    {
        QFETCH(QStringList, taps);
        QFETCH(QStringList, arguments);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        const QString locale = lang.isNull() ? QStringLiteral("C") : lang;
        ScopedEnv all("LC_ALL", locale);
        ScopedEnv language("LANGUAGE", lang.isNull() ? QString() : lang.section('.', 0, 0));
        ScopedEnv messages("LC_MESSAGES", locale);
        QCOMPARE(notices(taps, arguments), QStringList{text});
    }

    void badLanguageCodeIsAUsageError_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << QString("");
        QTest::newRow("path") << QString("../de");
        QTest::newRow("one letter") << QString("d");
    }
    void badLanguageCodeIsAUsageError()
    {
        QFETCH(QString, code);
        const AppScriptRun::Result r = _app.run({"quit"}, {"--language", code});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--language"), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
