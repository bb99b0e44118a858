// The built application and its two loadable modules: at the explore screen none of the
// libraries only a scan, a video or a document needs is loaded; the scan screen loads
// the scan module with the computer-vision and multimedia libraries, a document the
// playback module with the PDF library. A scan module that is missing, is not a library
// or is another module leaves a scan screen that says so, a "scan" that fails with that
// text and the loader's reason, and the rest of the application working.

#include "catalogue/scanmissingpanel.h"
#include "support/appscriptrun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The shared objects the dynamic linker reports loading (LD_DEBUG=files) in err, split at
// the first line that contains marker: before it and after it.
struct Loaded
{
    QStringList before;
    QStringList after;
};

Loaded loadedObjects(const QString &err, const QString &marker)
{
    static const QRegularExpression file(QStringLiteral("\\bfile=(\\S+) \\[\\d+\\];"));
    Loaded loaded;
    bool past = false;
    const QStringList lines = err.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(marker))
            past = true;
        const QRegularExpressionMatch m = file.match(line);
        if (m.hasMatch())
            (past ? loaded.after : loaded.before).append(m.captured(1));
    }
    return loaded;
}

bool anyContains(const QStringList &objects, const QString &part)
{
    for (const QString &object : objects)
        if (object.contains(part))
            return true;
    return false;
}

} // namespace

class TestLoadableModules : public QObject
{
    Q_OBJECT

    QTemporaryDir _tmp;
    AppScriptRun _app{_tmp.path()};

    AppScriptRun::Result runWithLoaderLog(const QStringList &lines)
    {
        qputenv("LD_DEBUG", "files");
        const AppScriptRun::Result r = _app.run(lines, {QStringLiteral("--timings")});
        qunsetenv("LD_DEBUG");
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_tmp.isValid());
        QVERIFY2(QFile::exists(AppScriptRun::binary()), qPrintable(AppScriptRun::binary()));
        const QString dir = QFileInfo(AppScriptRun::binary()).path();
        for (const QString &module : {QStringLiteral("scan"), QStringLiteral("playback")})
            QVERIFY2(QFile::exists(dir + QStringLiteral("/corvella-%1.so").arg(module)),
                     qPrintable(module));
    }

    void theStartLoadsNeitherModule()
    {
        const AppScriptRun::Result r = runWithLoaderLog({"wait-ready", "quit"});
        QVERIFY2(r.code == 0, qPrintable(r.err.right(2000)));
        const Loaded loaded = loadedObjects(r.err, QStringLiteral("timing: explore ready"));
        QVERIFY2(anyContains(loaded.before, QStringLiteral("libQt6Widgets")),
                 "the loader's log is missing");
        for (const QString &library :
             {QStringLiteral("corvella-scan"), QStringLiteral("corvella-playback"),
              QStringLiteral("libopencv_"), QStringLiteral("libQt6Multimedia"),
              QStringLiteral("libQt6Pdf")})
            QVERIFY2(!anyContains(loaded.before + loaded.after, library), qPrintable(library));
    }

    void eachModuleLoadsWhenFirstUsed_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QStringList>("leaves");
        QTest::newRow("scan screen")
            << QStringList{"wait-ready", "state panel_scan", "wait 300", "screen", "quit"}
            << QStringList{"corvella-scan.so", "libopencv_features2d", "libQt6Multimedia"}
            << QStringList{"corvella-playback.so", "libQt6Pdf", "libQt6MultimediaWidgets"};
        QTest::newRow("document") << QStringList{"wait-ready",      "open @0",
                                                 "section gallery", "media-open document",
                                                 "media-state",     "quit"}
                                  << QStringList{"corvella-playback.so", "libQt6Pdf"}
                                  << QStringList{"corvella-scan.so", "libopencv_"};
    }
    void eachModuleLoadsWhenFirstUsed()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, loads);
        QFETCH(QStringList, leaves);
        const AppScriptRun::Result r = runWithLoaderLog(lines);
        QVERIFY2(r.code == 0, qPrintable(r.err.right(2000)));
        const Loaded loaded = loadedObjects(r.err, QStringLiteral("timing: explore ready"));
        for (const QString &library : loads) {
            QVERIFY2(!anyContains(loaded.before, library), qPrintable(library));
            QVERIFY2(anyContains(loaded.after, library), qPrintable(library));
        }
        for (const QString &library : leaves)
            QVERIFY2(!anyContains(loaded.before + loaded.after, library), qPrintable(library));
    }

    void aBrokenScanModuleLeavesTheRestWorking_data()
    {
        QTest::addColumn<QString>("content"); // what the folder's corvella-scan.so is
        QTest::addColumn<QString>("reason");  // a part of the loader's reason
        QTest::newRow("missing") << QString() << "corvella-scan.so is in none of";
        QTest::newRow("not a library") << "text"
                                       << "invalid ELF header";
        QTest::newRow("another module") << "playback"
                                        << "has no entry point corvella_scan_module";
    }
    void aBrokenScanModuleLeavesTheRestWorking()
    {
        QFETCH(QString, content);
        QFETCH(QString, reason);
        QTemporaryDir modules;
        QVERIFY(modules.isValid());
        const QString scan = modules.filePath(QStringLiteral("corvella-scan.so"));
        if (content == QLatin1String("text")) {
            QFile file(scan);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 20; ++i)
                file.write("this is text, not a shared object\n");
        } else if (content == QLatin1String("playback")) {
            const QString dir = QFileInfo(AppScriptRun::binary()).path();
            QVERIFY(QFile::copy(dir + QStringLiteral("/corvella-playback.so"), scan));
        }
        qputenv("CORVELLA_MODULE_DIR", modules.path().toUtf8());
        const AppScriptRun::Result r =
            _app.run({"wait-ready", "state panel_scan", "wait 300", "screen", "state panel_search",
                      "wait 1500", "results", "state panel_scan", "scan"});
        qunsetenv("CORVELLA_MODULE_DIR");

        // The scan screen is shown, the search screen still lists its designs.
        QCOMPARE(r.values(QStringLiteral("screen")).value(0), QStringLiteral("panel_scan"));
        QVERIFY2(r.value(QStringLiteral("results")).toInt() > 0, qPrintable(r.out));
        // "scan" fails, on the last line, with the screen's text and the reason; the log
        // has the reason too.
        QVERIFY(r.code != 0);
        const QString error =
            QStringLiteral("script error: line 9: %1 (").arg(ScanMissingPanel::MISSING_TEXT);
        const qsizetype at = r.err.indexOf(error);
        QVERIFY2(at >= 0, qPrintable(r.err.right(2000)));
        QVERIFY2(r.err.indexOf(reason, at) > at, qPrintable(r.err.mid(at)));
        QVERIFY2(r.err.contains(QStringLiteral("module scan not loaded:")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestLoadableModules)
#include "tst_loadablemodules.moc"
