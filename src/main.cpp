// Corvella: the application. Parses the command line, prepares the settings, the
// encrypted store and the display, registers the screens and starts the shell.

#include "appscreens.h"
#include "artwork/artwork.h"
#include "content/databasewriter.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "platform/timings.h"
#include "core/constants.h"
#include "shell/demoscript.h"
#include "shell/orvapp.h"
#include "update/localimageresolver.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGraphicsView>
#include <QScreen>
#include <cstdio>

namespace {
int usageError(const QString &message)
{
    std::fprintf(stderr, "corvella: %s\n", message.toUtf8().constData());
    return 64;
}
} // namespace

int main(int argc, char *argv[])
{
    Timings::sinceStart();
    QApplication::setApplicationName(QStringLiteral("corvella"));
    QApplication::setOrganizationName(QStringLiteral("brantwells"));
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Offline catalogue of built playground designs"));
    parser.addHelpOption();
    const QCommandLineOption appDir(QStringLiteral("app-dir"), QStringLiteral("Packaged content folder."), QStringLiteral("DIR"));
    const QCommandLineOption storageDir(QStringLiteral("storage-dir"), QStringLiteral("Private storage folder."), QStringLiteral("DIR"));
    const QCommandLineOption documentsDir(QStringLiteral("documents-dir"), QStringLiteral("Documents folder."), QStringLiteral("DIR"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Content server address."), QStringLiteral("URL"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Window size."), QStringLiteral("WxH"), QStringLiteral("1024x768"));
    const QCommandLineOption android(QStringLiteral("android"), QStringLiteral("Behave as on Android."));
    const QCommandLineOption printOpens(QStringLiteral("print-opens"), QStringLiteral("Print addresses instead of opening them."));
    const QCommandLineOption timings(QStringLiteral("timings"), QStringLiteral("Print start-up timings on stderr."));
    const QCommandLineOption setting(QStringLiteral("setting"), QStringLiteral("Override a build setting."), QStringLiteral("NAME=VALUE"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Drive the app from a script."), QStringLiteral("FILE"));
    parser.addOptions({appDir, storageDir, documentsDir, server, screen, android, printOpens, timings, setting, script});
    parser.process(app);

    Timings::setEnabled(parser.isSet(timings));

    Settings &settings = Settings::current();
    for (const QString &assignment : parser.values(setting)) {
        const int eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0 || !settings.assign(assignment.left(eq), assignment.mid(eq + 1)))
            return usageError(QStringLiteral("unknown setting %1").arg(assignment));
    }
    if (parser.isSet(appDir))
        settings.appDir = QDir(parser.value(appDir)).absolutePath();
    if (parser.isSet(storageDir))
        settings.storageDir = QDir(parser.value(storageDir)).absolutePath();
    if (parser.isSet(documentsDir))
        settings.documentsDir = QDir(parser.value(documentsDir)).absolutePath();
    if (parser.isSet(server))
        settings.assign(QStringLiteral("serverUrl"), parser.value(server));
    if (parser.isSet(android)) {
        settings.manufacturer = QStringLiteral("Android");
        // Android keeps copies handed to other apps in the shared documents folder.
        if (!parser.isSet(documentsDir))
            settings.documentsDir = QDir(settings.storageDir).filePath(QStringLiteral("Documents"));
    }

    const QStringList wh = parser.value(screen).split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.size() == 2 ? wh.value(1).toInt() : 0);
    if (size.width() < 320 || size.height() < 240)
        return usageError(QStringLiteral("--screen takes WxH, for example 1024x768"));

    if (parser.isSet(printOpens))
        SystemServices::instance()->setMode(SystemServices::Mode::Print);

    QDir().mkpath(settings.storageDir);
    SecureStore store(QDir(settings.storageDir).filePath(QStringLiteral("corvella.store")));
    SecureStore::setInstance(&store);

    Artwork::loadFonts();
    QApplication::setFont(Artwork::font(14));

    Stage stage(size);
    QGraphicsView *view = stage.createView();
    view->setWindowTitle(QStringLiteral("Corvella"));

    registerAppScreens();

    AppServices services;
    services.initContentPaths = [] { LocalImageResolver::init(); };
    services.openDatabase = [](std::function<void()> ready) {
        auto *writer = new DatabaseWriter(qApp);
        QObject::connect(writer, &DatabaseWriter::complete, qApp, ready, Qt::SingleShotConnection);
        writer->init();
    };
    auto *orv = new ORVApp(services);
    orv->setParentItem(stage.root());

    if (settings.isAndroid() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        view->showFullScreen();
    else
        view->show();

    if (parser.isSet(script)) {
        auto *runner = new DemoScript(orv, view, &app);
        QString error;
        if (!runner->load(parser.value(script), &error))
            return usageError(error);
        QObject::connect(runner, &DemoScript::finished, &app, [](int code) { QCoreApplication::exit(code); });
        runner->start();
    }
    const int code = app.exec();
    delete orv;
    SecureStore::setInstance(nullptr);
    return code;
}
