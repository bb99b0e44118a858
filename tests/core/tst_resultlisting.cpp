// The "results" script command asks the result listing on show for its rows.

#include "core/resultlisting.h"
#include "core/scriptcommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {
// Constructing one is enough to make it a candidate for ResultListing::shown(), and destroying it
// withdraws it, so the tests control what is on show through the scope of their locals.
class FakeListing : public ResultListing
{
public:
    explicit FakeListing(QStringList ids, bool shown = false) : ids(std::move(ids)), shown(shown) {}
    QStringList resultIds() const override { return ids; }
    bool isListingShown() const override { return shown; }
    QStringList ids;
    bool shown;
};

// Runs the command with stdout going to a file; returns what it printed and its error.
QPair<QString, QString> runResults(const QStringList &args)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.txt");
    // Text still buffered from earlier output would otherwise end up in the file. The duplicated
    // descriptor keeps the real stdout so that it can be restored below.
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    if (!std::freopen(QFile::encodeName(file).constData(), "w", stdout))
        return {};
    // Tells a command that never reported back from one that succeeded, which reports an empty
    // error.
    QString error = QStringLiteral("not called");
    ScriptCommands::find("results")(args, [&](const QString &e) { error = e; });
    // The command's output must be flushed before the descriptor is switched back, or it would go
    // to the real stdout and be missing from the file.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    QFile out(file);
    out.open(QIODevice::ReadOnly);
    return {QString::fromUtf8(out.readAll()), error};
}
} // namespace

class TestResultListing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ResultListing::addScriptCommand(); }

    void printsEveryRowOfTheListingOnShow()
    {
        FakeListing hidden({"1", "2"});
        // The repeated id and the unsorted order are deliberate test data: rows are printed as
        // given, and the count of 3 includes the duplicate.
        FakeListing onShow({"B00002", "B00001", "B00002"}, true);
        QCOMPARE(ResultListing::shown(), &onShow);
        const auto [printed, error] = runResults({});
        QCOMPARE(error, QString());
        QCOMPARE(printed, QString("result: B00002\nresult: B00001\nresult: B00002\nresults: 3\n"));
    }

    void emptyListingPrintsItsCount()
    {
        FakeListing onShow({}, true);
        const auto [printed, error] = runResults({});
        QCOMPARE(error, QString());
        QCOMPARE(printed, QString("results: 0\n"));
    }

    void nothingOnShowIsAnError()
    {
        // One listing is alive but not shown, the other was shown but is destroyed at the end of
        // the inner scope. Neither may be returned.
        FakeListing hidden({"1"});
        {
            FakeListing gone({"2"}, true);
        }
        QCOMPARE(ResultListing::shown(), nullptr);
        QCOMPARE(runResults({}).second, QString("no screen with results is shown"));
        QCOMPARE(runResults({"x"}).second, QString("results takes no arguments"));
    }
};

QTEST_GUILESS_MAIN(TestResultListing)
#include "tst_resultlisting.moc"
