// Runs the real application binary offscreen on the sample catalogue with scripts that
// drive the search screen and read its results back.

#include "support/appscriptrun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

class TestSearchScript : public QObject
{
    Q_OBJECT

    QString _binary;
    QString _appDir;
    QTemporaryDir _tmp;
    // Every design that has a tile picture, by id, with its title.
    QMap<QString, QString> _titles;

    AppScriptRun _app{_tmp.path()};

    // A storage folder of its own for each run: every run starts from the packaged
    // catalogue.
    int run(const QStringList &lines, QString *out, QString *err)
    {
        const AppScriptRun::Result r = _app.run(lines);
        *out = r.out;
        *err = r.err;
        return r.code;
    }

    // The "result: ID" lines and the count of the "results: N" line after them, of the
    // index-th "results" command of a run.
    static QStringList results(const QString &out, int index, int *count)
    {
        QList<QStringList> lists{{}};
        QList<int> counts;
        static const QRegularExpression line(QStringLiteral("^results?: (.*)$"),
                                             QRegularExpression::MultilineOption);
        auto it = line.globalMatch(out);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QLatin1String("results: "))) {
                counts.append(m.captured(1).toInt());
                lists.append(QStringList());
            } else {
                lists.last().append(m.captured(1));
            }
        }
        *count = counts.value(index, -1);
        return lists.value(index);
    }

private slots:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("CORVELLA_BINARY_DIR");
        _binary = bin + "/corvella";
        _appDir = bin + "/appdir";
        const QString db = _appDir + "/app/2014/_database/orv-db.db";
        QVERIFY2(QFile::exists(_binary), qPrintable(_binary));
        QVERIFY2(QFile::exists(db), "sample catalogue not built");
        sqlite3 *handle = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(db).constData(), &handle, SQLITE_OPEN_READONLY,
                                 nullptr),
                 SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(
                     handle,
                     "SELECT design_id, design_title FROM case_studies WHERE design_id IN "
                     "(SELECT linked_design_id FROM media WHERE lower(media_type) = 'default')",
                     -1, &stmt, nullptr),
                 SQLITE_OK);
        auto text = [stmt](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
        };
        while (sqlite3_step(stmt) == SQLITE_ROW)
            _titles.insert(text(0), text(1));
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        QVERIFY2(_titles.size() > 20, "the sample catalogue has too few designs");
    }

    // "results" waits for the listing on its way: the screen's first one, right after the
    // state change that shows it, and the search Clear All starts.
    void resultsWaitForTheListing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("every");
        QTest::newRow("right after the screen is shown")
            << QStringList{"wait-ready", "state panel_search", "results", "quit"} << true;
        QTest::newRow("a keyword that finds nothing")
            << QStringList{"wait-ready", "state panel_search", "keyword zzqxv", "results", "quit"}
            << false;
        QTest::newRow("Clear All after it") << QStringList{"wait-ready",    "state panel_search",
                                                           "keyword zzqxv", "clear-all",
                                                           "results",       "quit"}
                                            << true;
    }
    void resultsWaitForTheListing()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, every);
        QString out, err;
        QCOMPARE(run(lines, &out, &err), 0);
        int count = -1;
        const QStringList ids = results(out, 0, &count);
        QCOMPARE(count, ids.size());
        if (!every) {
            QCOMPARE(count, 0);
            return;
        }
        QCOMPARE(count, _titles.size());
        QStringList sorted = ids;
        sorted.sort();
        QStringList expected = _titles.keys();
        expected.sort();
        QCOMPARE(sorted, expected);
        // In title order.
        for (int i = 1; i < ids.size(); ++i)
            QVERIFY2(_titles.value(ids[i - 1]) <= _titles.value(ids[i]),
                     qPrintable(ids[i - 1] + " before " + ids[i]));
    }
};

QTEST_GUILESS_MAIN(TestSearchScript)
#include "tst_searchscript.moc"
