// Corvella: the application. Parses the command line, prepares the settings, the
// encrypted store and the display, registers the screens and starts the shell.

#include "analytics/analyticstracker.h"
#include "analytics/trackingpoints.h"
#include "appoptions.h"
#include "appscreens.h"
#include "artwork/artwork.h"
#include "catalogue/explorescroller.h"
#include "content/contentschema.h"
#include "content/database.h"
#include "content/databaseopenjob.h"
#include "content/databasewriter.h"
#include "core/constants.h"
#include "core/updateservice.h"
#include "platform/allocatortuning.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "platform/timings.h"
#include "shell/demoscript.h"
#include "shell/orvapp.h"
#include "update/localimageresolver.h"
#include "update/updatemanager.h"
#include "update/updaterscript.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QIcon>
#include <QLoggingCategory>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

namespace {
// The built-in catalogues live in the resources under :/i18n as corvella_<code>.qm. An
// explicit language is tried as given (de_DE, then de); otherwise the system's list of
// languages in its order of preference. English is the language of the source texts,
// so "en" needs no catalogue and none is loaded for it.
void installTranslator(QCoreApplication &app, const QString &language)
{
    const QString dir = QStringLiteral(":/i18n");
    const QStringList wanted =
        language.isEmpty() ? QLocale::system().uiLanguages() : QStringList{language};
    auto *translator = new QTranslator(&app);
    for (QString code : wanted) {
        code.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (code.section(QLatin1Char('_'), 0, 0)
                .compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            break;
        if (translator->load(QLocale(code), QStringLiteral("corvella"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

int printTo(std::FILE *stream, const QString &text, int exitCode)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return exitCode;
}
} // namespace

int main(int argc, char *argv[])
{
    Timings::sinceStart();
    AllocatorTuning::apply();
    QApplication::setApplicationName(QStringLiteral("corvella"));
    QApplication::setOrganizationName(QStringLiteral("brantwells"));

    // The command line is read before QApplication exists: --help, --version and usage
    // errors need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const AppOptions options = AppOptions::parse(arguments);
    switch (options.action) {
    case AppOptions::Action::Help:
        return printTo(stdout, AppOptions::helpText(), AppOptions::EXIT_OK);
    case AppOptions::Action::Version:
        return printTo(stdout, AppOptions::versionText(), AppOptions::EXIT_OK);
    case AppOptions::Action::UsageError:
        return printTo(stderr, options.errorText(), AppOptions::EXIT_BAD_USAGE);
    case AppOptions::Action::Run:
        break;
    }
    if (!options.displayUsable()) {
        // A script needs no window; anything else would only fail inside Qt.
        if (options.script.isEmpty() || options.platformChosen())
            return printTo(stderr, options.noDisplayText() + QLatin1Char('\n'),
                           AppOptions::EXIT_FAILURE_AT_RUN_TIME);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (options.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("corvella.*.info=true\n"
                                                        "corvella.*.debug=true"));

    QApplication app(argc, argv);
    installTranslator(app, options.language);
    Timings::setEnabled(options.timings);
    Settings &settings = Settings::current();
    options.applyTo(settings);
    if (options.printOpens)
        SystemServices::instance()->setMode(SystemServices::Mode::Print);
    if (options.noOpener)
        SystemServices::instance()->setMode(SystemServices::Mode::Unavailable);
    // The update manager is made when the shell first asks for it, once the shared values
    // it reads are set. Without automatic checks the shell keeps the stand-in; scripts can
    // still ask for a check.
    UpdaterScript::install(options.printEvents);
    if (!options.noUpdateCheck)
        UpdateService::setFactory([] { return UpdateManager::getInstance(); });

    QDir().mkpath(settings.storageDir);
    SecureStore store(QDir(settings.storageDir).filePath(QStringLiteral("corvella.store")));
    SecureStore::setInstance(&store);
    // The catalogue opens, and the explore list's rows are read, on the database's
    // worker while the display is built; the shell's own opening then finds it open or
    // under way. Nothing of it is answered before the event loop runs, by which time the
    // shell listens for a read-only or failed opening.
    Database::connect(ContentSchema::DATABASE_NAME);
    ExploreScroller::prefetch();

    Artwork::loadFonts();
    QApplication::setFont(Artwork::font(14));

    // Full screen, the stage takes the screen's size; in a window, the one asked for.
    const bool fullScreen =
        settings.isAndroid() && QGuiApplication::platformName() != QLatin1String("offscreen");
    const QSize window = fullScreen && QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->size()
                             : options.screen;
    Stage stage(Stage::sceneSizeFor(window), window);
    QGraphicsView *view = stage.createView();
    view->setWindowTitle(QStringLiteral("Corvella"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/shell/app_icon.svg")));

    registerAppScreens();

    AppServices services;
    TrackingPoints::connectShell(services);
    services.initContentPaths = [] { LocalImageResolver::init(); };
    services.openDatabase = [](std::function<void()> ready) {
        auto *writer = new DatabaseWriter(qApp);
        // A database that cannot be opened is logged; start-up then waits.
        QObject::connect(writer->init(), &ContentJob::finished, qApp, [ready](ContentJob *job) {
            if (job->error() == ContentJob::NoError)
                ready();
        });
    };
    auto *orv = new ORVApp(services);
    orv->setParentItem(stage.root());

    if (fullScreen)
        view->showFullScreen();
    else
        view->show();

    if (!options.script.isEmpty()) {
        auto *runner = new DemoScript(orv, view, &app);
        QString error;
        if (!runner->load(options.script, &error)) {
            delete orv;
            AnalyticsTracker::shutdown();
            SecureStore::setInstance(nullptr);
            return printTo(stderr, QStringLiteral("corvella: %1\n").arg(error),
                           AppOptions::EXIT_BAD_USAGE);
        }
        QObject::connect(runner, &DemoScript::finished, &app,
                         [](int code) { QCoreApplication::exit(code); });
        runner->start();
    }
    const int code = app.exec();
    delete orv;
    // Hits not yet sent stay in the queue for the next run.
    AnalyticsTracker::shutdown();
    SecureStore::setInstance(nullptr);
    return code;
}
