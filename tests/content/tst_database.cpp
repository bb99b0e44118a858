/*
 * Checks how the application's database connection chooses its file, prepares it and answers
 * statements. A start opens the stored copy or replaces it with the packaged one, depending on the
 * version in the store and on the state of the file; statements handed to Database are answered
 * later through callbacks, whatever the connection was doing when they came. The connection is
 * reached through static calls and so is shared, which is why each test first builds a
 * ContentFixture and lays out files and version before anything opens. Most tests then use
 * openAndWait and ask, which turn the asynchronous calls into plain steps, while SqliteFiles works
 * on the same files from outside.
 */
#include "contentfixture.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"

#include "content/database.h"
#include "content/databaseopenjob.h"
#include "content/databasewriter.h"
#include "core/datastore.h"
#include "platform/securestore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Opening a database rewrites values in case_studies, so the table is here even for tests that
// look only at another one. The script ends with a semicolon so that more statements can be
// appended.
const QString kMinimal = QStringLiteral(
    "CREATE TABLE case_studies (id INTEGER PRIMARY KEY AUTOINCREMENT, design_id TEXT, "
    "design_title TEXT, design_type TEXT, age_range TEXT, system_type TEXT, "
    "solution_type TEXT, location_city TEXT, location_state TEXT, location_country TEXT, "
    "minimum_area TEXT, max_fall_height TEXT, price_approx INTEGER, ipema_csa TEXT, story TEXT, "
    "disclaimer TEXT, color_palette TEXT, partner_logo TEXT, partner_url TEXT, share_url TEXT, "
    "share2d_url TEXT, search_keywords TEXT);");

// Gives a database one word by which a test can tell which copy was opened. The word is put
// between single quotes as it stands, so it must not contain one itself.
QString marker(const QString &which)
{
    return QStringLiteral("CREATE TABLE marker (which TEXT); INSERT INTO marker VALUES ('%1');")
        .arg(which);
}

// Runs a query through the application's connection and waits for its answer.
SQLResult ask(const QString &sql, const QVariantList &params = {}, SQLError *error = nullptr)
{
    // The callbacks below hold references to these locals, so the answer has to arrive before this
    // function returns.
    SQLResult answer;
    bool done = false;
    Database::executeSQL(
        sql,
        [&](const SQLResult &result) {
            answer = result;
            done = true;
        },
        [&](const SQLError &e) {
            // A caller that passes no error gets just an empty answer when the statement fails, so
            // it should check the rows or the count.
            if (error)
                *error = e;
            done = true;
        },
        params);
    // Runs until nothing is outstanding, so callbacks of statements submitted earlier have run too
    // when ask returns.
    Database::waitForIdle();
    if (!done)
        qWarning() << "no answer for" << sql;
    return answer;
}

// Gives the empty text when no row came back, so a file without the marker table cannot pass for
// one of the copies.
QString markerNow()
{
    const SQLResult result = ask(QStringLiteral("SELECT which FROM marker"));
    return result.hasRows() ? result.rows().first().toMap().value("which").toString() : QString();
}

// The recursion makes 200000 rows without needing a table. That keeps the statement busy while the
// test goes on to close the connection.
const QString kSlowSelect = QStringLiteral(
    "SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n "
    "WHERE x < 200000) SELECT x FROM n)");

// The situations a statement can be submitted in, as seen by its callbacks.
enum class Submitted {
    WhileOpen,
    WhileClosed,
    // The opening has been asked for and has not ended, so the statement has to be kept until it
    // does.
    WhileOpening,
    WhileOpeningThatFails,
    WithRefusedName,
    // The statement is submitted on an open connection, and close is called while its answer is
    // still due.
    BeforeClose,
    // Here close comes before the opening has ended, so the statement has not run when the opening
    // is given up.
    BeforeCloseCancelsOpening,
    AfterCloseAndReopen,
};

// Only the opened signal is watched, so a failed opening is noticed after the full five seconds
// and gives false. The files and the stored version have to be in place before the call.
bool openAndWait()
{
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    Database::connect(QStringLiteral("orv-db.db"));
    // wait sees only signals that arrive while it runs. The count covers one that was already sent
    // during connect.
    return opened.wait(5000) || opened.count() == 1;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void firstStartCopiesPackagedDatabase();
    void laterStartOpensStoredCopyUnchanged();
    void versionChangeReplacesStoredCopy_data();
    void versionChangeReplacesStoredCopy();
    void normalisesDesignTableOnOpen();
    void changedFileIsPreparedAgain();
    void damagedFileIsCaughtDespiteEarlierCheck();
    void callbacksRunInSubmissionOrder();
    void exactlyOneCallbackPerStatement_data();
    void exactlyOneCallbackPerStatement();
    void statementsKeptWhileClosedAllRunInOrder();
    void reopenAfterCloseRunsKeptStatements();
    void noRowsGivesEmptyNotEmptyList();
    void valuesComeBackTyped();
    void largeAnswersKeepOrderAndTypes();
    void boundValuesAreNeverStatementText();
    void errorsReachTheErrorCallback();
    void destroyedContextSkipsCallbacks();
    void transactionRollsBackAndNestedBeginJoins();
    void corruptStoredFileFallsBackToPackagedCopy_data();
    void corruptStoredFileFallsBackToPackagedCopy();
    void noDatabaseAnywhereOpensNothing();
    void readOnlyPackagedCopyGivesWritableStoredCopy();
    void writerInitEndsOnce_data();
    void writerInitEndsOnce();
};

void TestDatabase::firstStartCopiesPackagedDatabase()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("packaged"));
    // Pins down the starting point: without a stored file and a stored version, whatever is found
    // later was put there by this opening.
    QVERIFY(!QFile::exists(f.storedDb()));
    QVERIFY(!f.store()->contains("dbVersion"));

    QVERIFY(openAndWait());
    QVERIFY(Database::isOpen());
    QVERIFY(QFile::exists(f.storedDb()));
    QCOMPARE(markerNow(), QStringLiteral("packaged"));
    // Raw UTF-8, no length prefix.
    QCOMPARE(f.store()->item("dbVersion").value_or(QByteArray()), QByteArray("1.6.8"));
}

void TestDatabase::laterStartOpensStoredCopyUnchanged()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("packaged"));
    SqliteFiles::create(f.storedDb(), kMinimal + marker("downloaded"));
    // The matching version is what makes the stored copy win over the packaged one. With another
    // version, or none, it would be replaced.
    f.store()->setText("dbVersion", "1.6.8");

    QVERIFY(openAndWait());
    QCOMPARE(markerNow(), QStringLiteral("downloaded"));
}

void TestDatabase::versionChangeReplacesStoredCopy_data()
{
    QTest::addColumn<QByteArray>("storedVersion");
    QTest::newRow("older version") << QByteArray("1.6.7");
    // A null array stands for no entry at all; the test then leaves the store untouched instead of
    // writing an empty version.
    QTest::newRow("never stored") << QByteArray();
    // The length is given because the bytes start with a zero, where a plain literal would end:
    // two bytes of prefix and five characters make 7. The literal is in two parts so that the 1 is
    // not read as a digit of the hex escape. With its prefix the entry does not count as the
    // current version.
    QTest::newRow("length-prefixed current version") << QByteArray("\x00\x05"
                                                                   "1.6.8",
                                                                   7);
}

void TestDatabase::versionChangeReplacesStoredCopy()
{
    QFETCH(QByteArray, storedVersion);
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("packaged"));
    SqliteFiles::create(f.storedDb(), kMinimal + marker("old stored"));
    if (!storedVersion.isNull())
        f.store()->setItem("dbVersion", storedVersion);

    QVERIFY(openAndWait());
    QCOMPARE(markerNow(), QStringLiteral("packaged"));
    // The plain version has to be stored along with the new copy, or each later start would
    // replace the file again.
    QCOMPARE(f.store()->text("dbVersion").value_or(QString()), QStringLiteral("1.6.8"));
}

void TestDatabase::normalisesDesignTableOnOpen()
{
    ContentFixture f;
    // The three designs cover the word at the beginning of the type, the word in capitals in the
    // middle, and a type without it. NULL and filled texts are mixed in for the second half of the
    // preparation.
    SqliteFiles::create(
        f.packagedDb(),
        kMinimal +
            QStringLiteral(
                "INSERT INTO case_studies (design_id, design_type, system_type, story) "
                "VALUES ('1', 'Signature Series', 'Rope', NULL), "
                "('2', 'the SIGNATURE line', NULL, 'kept'), ('3', 'Custom', 'Rope', NULL);"));
    QVERIFY(openAndWait());
    const SQLResult result = ask(QStringLiteral(
        "SELECT design_id, design_type, system_type, story, share2d_url FROM case_studies "
        "ORDER BY design_id"));
    const QVariantList rows = result.rows();
    QCOMPARE(rows.size(), 3);
    const QVariantMap first = rows.at(0).toMap(), second = rows.at(1).toMap(),
                      third = rows.at(2).toMap();
    // A design type that contains "signature", in whatever case, sets both columns to Featured.
    // Design 1 loses its Rope by this and design 2 gets a value where it had NULL, while design 3
    // keeps its type.
    QCOMPARE(first.value("design_type").toString(), QStringLiteral("Featured"));
    QCOMPARE(first.value("system_type").toString(), QStringLiteral("Featured"));
    QCOMPARE(second.value("design_type").toString(), QStringLiteral("Featured"));
    QCOMPARE(second.value("system_type").toString(), QStringLiteral("Featured"));
    QCOMPARE(third.value("design_type").toString(), QStringLiteral("Custom"));
    // NULL texts read as the empty text, not as nothing.
    QCOMPARE(first.value("story").metaType().id(), QMetaType::QString);
    QCOMPARE(first.value("story").toString(), QString());
    QCOMPARE(third.value("share2d_url").metaType().id(), QMetaType::QString);
    QCOMPARE(second.value("story").toString(), QStringLiteral("kept"));
}

void TestDatabase::changedFileIsPreparedAgain()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(),
                        kMinimal + QStringLiteral("INSERT INTO case_studies (design_id, story) "
                                                  "VALUES ('1', NULL);"));
    QVERIFY(openAndWait());
    QVERIFY(Database::waitForIdle());
    // The stamp is read only once the queue is idle; the opened signal is not taken as proof that
    // it has been stored.
    const QString firstStamp = f.store()->text("dbPrepared").value_or(QString());
    QVERIFY(!firstStamp.isEmpty());

    // The file is written behind the application's back between two starts.
    Database::close();
    // The connection has to let go of the file before another one writes to it.
    QVERIFY(Database::waitForIdle());
    // Brings back both things the preparation removes, a NULL text and a Signature type. If the
    // earlier stamp still counted, both would be found again after the next opening.
    SqliteFiles::query(f.storedDb(), QStringLiteral("UPDATE case_studies SET story = NULL, "
                                                    "design_type = 'Signature Slide'"));
    QVERIFY(openAndWait());
    const QVariantList rows =
        ask(QStringLiteral("SELECT story, design_type FROM case_studies")).rows();
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first().toMap();
    QCOMPARE(row.value("story").metaType().id(), QMetaType::QString);
    QCOMPARE(row.value("design_type").toString(), QStringLiteral("Featured"));
    QVERIFY(Database::waitForIdle());
    const QString secondStamp = f.store()->text("dbPrepared").value_or(QString());
    QVERIFY(!secondStamp.isEmpty());
    // The stamp has to follow the file's state. With equal stamps a changed file would pass for a
    // prepared one.
    QVERIFY(secondStamp != firstStamp);

    // Unchanged since, the next start finds it prepared and keeps the stamp.
    Database::close();
    QVERIFY(Database::waitForIdle());
    QVERIFY(openAndWait());
    QVERIFY(Database::waitForIdle());
    QCOMPARE(f.store()->text("dbPrepared").value_or(QString()), secondStamp);
}

void TestDatabase::damagedFileIsCaughtDespiteEarlierCheck()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("packaged"));
    SqliteFiles::create(f.storedDb(), kMinimal + marker("downloaded"));
    f.store()->setText("dbVersion", "1.6.8");
    QVERIFY(openAndWait());
    QVERIFY(Database::waitForIdle());
    // The stamp of the first opening is on record, which is the case of interest: the next start
    // must not trust it blindly.
    QVERIFY(f.store()->contains("dbPrepared"));
    Database::close();
    QVERIFY(Database::waitForIdle());

    // Garbage over every page after the first, the file's size kept.
    QFile file(f.storedDb());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // A file of a single page would leave nothing to overwrite below.
    QVERIFY(size > 4096);
    // 4096 bytes is SQLite's default page size. The first page with the file header stays whole,
    // so the file still begins like a database and the damage shows only further in.
    QVERIFY(file.seek(4096));
    // Writes exactly as many bytes as were there, so a look at the size alone would not give the
    // damage away.
    QVERIFY(file.write(QByteArray(int(size - 4096), '\x5a')) == size - 4096);
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stored database .* fails its check"));
    QVERIFY(openAndWait());
    // The stored version still matches, so it is the failed check alone that brings the packaged
    // copy back.
    QCOMPARE(markerNow(), QStringLiteral("packaged"));
}

void TestDatabase::callbacksRunInSubmissionOrder()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("x"));
    QVERIFY(openAndWait());
    QStringList order;
    // Every third statement counts 20000 generated rows, the next one fails and the one after is
    // trivial. An error or a quick SELECT 1 must not overtake the slow count before it.
    for (int i = 0; i < 40; ++i) {
        // Alternate slow and fast statements, successes and failures.
        const QString sql = i % 3 == 0 ? QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE n(x) "
                                                        "AS (SELECT 1 UNION ALL SELECT x+1 FROM n "
                                                        "WHERE x < 20000) SELECT x FROM n)")
                            : i % 3 == 1 ? QStringLiteral("SELECT * FROM no_such_table")
                                         : QStringLiteral("SELECT 1");
        // Both callbacks note the same number, so each statement leaves its mark whether it
        // succeeds or fails.
        Database::executeSQL(
            sql, [&order, i](const SQLResult &) { order << QString::number(i); },
            [&order, i](const SQLError &) { order << QString::number(i); });
    }
    QVERIFY(Database::waitForIdle());
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        expected << QString::number(i);
    // Equal lists also show that no callback was lost and none ran twice.
    QCOMPARE(order, expected);
}

void TestDatabase::exactlyOneCallbackPerStatement_data()
{
    QTest::addColumn<Submitted>("submitted");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected"); // the callbacks, and "closed" for onClosed

    const QString ok = QStringLiteral("SELECT 1");
    QTest::newRow("open, success") << Submitted::WhileOpen << ok << QStringList{"result"};
    QTest::newRow("open, SQL error")
        << Submitted::WhileOpen << QStringLiteral("SELECT * FROM nowhere")
        << QStringList{"error execute"};
    // Two placeholders and no values: the mismatch has to be reported as an error and not filled
    // up with NULLs.
    QTest::newRow("open, wrong parameter count")
        << Submitted::WhileOpen << QStringLiteral("SELECT ?, ?") << QStringList{"error execute"};
    QTest::newRow("closed: starts the opening")
        << Submitted::WhileClosed << ok << QStringList{"result"};
    QTest::newRow("opening") << Submitted::WhileOpening << ok << QStringList{"result"};
    // The statement never reached a database. It still gets its one answer, told apart from an SQL
    // error by the message "not open".
    QTest::newRow("opening that fails")
        << Submitted::WhileOpeningThatFails << ok << QStringList{"error not open"};
    QTest::newRow("closed, refused database name")
        << Submitted::WithRefusedName << ok << QStringList{"error not open"};
    // Closing waits for what has been submitted: the slow statement still gives its result, and
    // onClosed comes after it.
    QTest::newRow("outstanding when the connection closes")
        << Submitted::BeforeClose << kSlowSelect << QStringList{"result", "closed"};
    // Nothing can run any more once the opening is cancelled, so the kept statement is answered
    // with an error, and that before onClosed.
    QTest::newRow("kept when close cancels the opening")
        << Submitted::BeforeCloseCancelsOpening << ok << QStringList{"error not open", "closed"};
    QTest::newRow("closed, then reopened by the statement")
        << Submitted::AfterCloseAndReopen << ok << QStringList{"result"};
}

void TestDatabase::exactlyOneCallbackPerStatement()
{
    QFETCH(Submitted, submitted);
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    ContentFixture f;
    // The missing file is what makes the opening fail. The case with the refused name gets a file
    // like the others, so there only the name can be the cause.
    if (submitted != Submitted::WhileOpeningThatFails)
        SqliteFiles::create(f.packagedDb(), kMinimal);
    QStringList seen;
    switch (submitted) {
    case Submitted::WhileOpen:
    case Submitted::BeforeClose:
        QVERIFY(openAndWait());
        break;
    case Submitted::AfterCloseAndReopen:
        QVERIFY(openAndWait());
        Database::close();
        QVERIFY(Database::waitForIdle());
        break;
    case Submitted::WhileOpening:
    case Submitted::BeforeCloseCancelsOpening:
        Database::connect(ContentFixture::databaseName());
        // Makes sure the opening is still under way. If it had ended already, this row would test
        // the open state under another name.
        QVERIFY(Database::isOpening());
        break;
    case Submitted::WhileOpeningThatFails:
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("database not opened"));
        Database::connect(ContentFixture::databaseName());
        break;
    case Submitted::WithRefusedName:
        // Nothing calls connect in this case. The statement starts the opening itself, and the
        // name it uses comes from DataStore.
        DataStore::set(QStringLiteral("database_name"), QStringLiteral("../elsewhere.db"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused database name"));
        break;
    case Submitted::WhileClosed:
        break;
    }

    Database::executeSQL(
        sql, [&](const SQLResult &) { seen << "result"; },
        [&](const SQLError &e) {
            // An error without an open database is marked by its message, other errors by the
            // operation that failed, so the expected lists can tell the two apart.
            seen << (e.message == QLatin1String("not open") ? "error not open"
                                                            : "error " + e.operation);
        });
    // A callback that ran inside the call would surprise callers that finish their own setup only
    // after executeSQL returns.
    QVERIFY2(seen.isEmpty(), "a callback ran inside executeSQL");
    // Follows at once, without a turn of the event loop in between, so the statement is still
    // unanswered when close is called.
    if (submitted == Submitted::BeforeClose || submitted == Submitted::BeforeCloseCancelsOpening)
        Database::close([&] { seen << "closed"; });

    QVERIFY(Database::waitForIdle());
    QTest::qWait(20); // a second answer would have arrived by now
    QVERIFY(Database::waitForIdle());
    QCOMPARE(seen, expected);
}

void TestDatabase::statementsKeptWhileClosedAllRunInOrder()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + QStringLiteral("CREATE TABLE log (n INTEGER);"));
    QStringList order;
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    // Closed: the first statement also starts the opening.
    Database::executeSQL(QStringLiteral("INSERT INTO log VALUES (1)"),
                         [&](const SQLResult &) { order << "first"; });
    // The next two statements therefore arrive during the opening and are kept along with the
    // first.
    QVERIFY(Database::isOpening());
    Database::executeSQL(QStringLiteral("INSERT INTO log VALUES (2)"),
                         [&](const SQLResult &) { order << "second"; });
    // The answer is "1,2" only if both inserts ran before this statement, so it checks the order
    // in the database and not just the order of the callbacks.
    Database::executeSQL(
        QStringLiteral("SELECT group_concat(n) AS all_n FROM log"),
        [&](const SQLResult &r) { order << r.rows().first().toMap().value("all_n").toString(); });
    QVERIFY(Database::waitForIdle());
    // Three statements lead to one opening: the later ones join the one already under way.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(order, QStringList({"first", "second", "1,2"}));
}

void TestDatabase::reopenAfterCloseRunsKeptStatements()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("before"));
    // The version has to be on record at the second opening. Otherwise the file written below
    // would give way to the packaged copy and the answer would be "before".
    f.store()->setText("dbVersion", "1.6.8");
    QVERIFY(openAndWait());

    bool released = false;
    Database::close([&] { released = true; });
    // isOpen turns false with the call itself, while the callback comes later. The file may be
    // replaced only after the callback.
    QVERIFY(!Database::isOpen());
    QVERIFY(Database::waitForIdle());
    QVERIFY(released);

    // The installer writes a new file while the connection is closed, then reconnects;
    // statements that arrive in between wait for the new file.
    SqliteFiles::create(f.storedDb(), kMinimal + marker("downloaded"));
    QStringList seen;
    // The first statement starts the opening and the second is kept during it. Both have to read
    // the new file.
    for (int i = 0; i < 2; ++i) {
        Database::executeSQL(QStringLiteral("SELECT which FROM marker"), [&](const SQLResult &r) {
            seen << r.rows().first().toMap().value("which").toString();
        });
    }
    QVERIFY(Database::waitForIdle());
    QCOMPARE(seen, QStringList({"downloaded", "downloaded"}));
}

void TestDatabase::noRowsGivesEmptyNotEmptyList()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    const SQLResult none = ask(QStringLiteral("SELECT * FROM case_studies"));
    QVERIFY(!none.hasRows());
    // Without rows, data is an invalid QVariant and not an empty list, so code that tests it for
    // validity can tell that nothing was found.
    QVERIFY(!none.data.isValid());
    const SQLResult insert =
        ask(QStringLiteral("INSERT INTO case_studies (design_id) VALUES ('9')"));
    QVERIFY(!insert.data.isValid());
    QCOMPARE(insert.rowsAffected, 1);
    const SQLResult read = ask(QStringLiteral("SELECT * FROM case_studies"));
    QVERIFY(read.hasRows());
    // SQLite goes on reporting the count of the last change after a SELECT. The 1 of the insert
    // must not turn up here.
    QCOMPARE(read.rowsAffected, 0);
}

void TestDatabase::valuesComeBackTyped()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    const QVariantMap row =
        ask(QStringLiteral("SELECT 42 AS i, 2.5 AS r, 'text' AS t, NULL AS n, x'0102' AS b"))
            .rows()
            .first()
            .toMap();
    // SQLite's integers have up to 64 bits, so even a small number comes back as LongLong and not
    // as int.
    QCOMPARE(row.value("i").metaType().id(), QMetaType::LongLong);
    QCOMPARE(row.value("i").toLongLong(), 42);
    QCOMPARE(row.value("r").toDouble(), 2.5);
    QCOMPARE(row.value("t").metaType().id(), QMetaType::QString);
    // A NULL keeps its key in the row and has an invalid value. Looking at the value alone could
    // not tell it from a column that is not there.
    QVERIFY(row.contains("n"));
    QVERIFY(!row.value("n").isValid());
    QCOMPARE(row.value("b").toByteArray(), QByteArray("\x01\x02"));
}

void TestDatabase::largeAnswersKeepOrderAndTypes()
{
    // Enough rows that two threads share making them.
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    const int count = 20000;
    // One column for each of SQLite's storage classes, all but the NULL derived from the row's
    // number. Index 4, for example, has to hold 5, "r5", 2.5, NULL and "b5", so a row out of place
    // gives itself away.
    const SQLResult result = ask(
        QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
            "SELECT x, 'r' || x AS t, x * 0.5 AS h, NULL AS z, CAST('b' || x AS BLOB) AS b FROM n"),
        {count});
    const QVariantList rows = result.rows();
    QCOMPARE(rows.size(), count);
    for (int i = 0; i < count; ++i) {
        const QVariantMap row = rows.at(i).toMap();
        const QString n = QString::number(i + 1);
        // Halves are exact in binary, so the doubles can be compared directly. A single condition
        // with QFAIL reports the index and content of the first wrong row.
        if (row.value("x").toLongLong() != i + 1 || row.value("t").toString() != "r" + n ||
            row.value("h").toDouble() != (i + 1) * 0.5 || row.value("z").isValid() ||
            row.value("b").toByteArray() != "b" + n.toLatin1() ||
            row.value("x").metaType().id() != QMetaType::LongLong ||
            row.value("b").metaType().id() != QMetaType::QByteArray)
            QFAIL(qPrintable(
                QStringLiteral("row %1 is wrong: %2").arg(i).arg(QDebug::toString(row))));
    }
}

void TestDatabase::boundValuesAreNeverStatementText()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    // Pasted between quotes, this value would end the text and drop the table. Bound, it has to be
    // stored and found again letter for letter.
    const QString hostile = QStringLiteral("x'); DROP TABLE case_studies; --");
    ask(QStringLiteral(
            "INSERT INTO case_studies (design_id, story, price_approx) VALUES (?, ?, ?)"),
        {hostile, QString(""), 12});
    // value(0) gives an invalid value for an empty list, where first() must not be called, so a
    // missing row fails the comparisons below and not the whole program.
    const QVariantMap row =
        ask(QStringLiteral("SELECT * FROM case_studies WHERE design_id = ?"), {hostile})
            .rows()
            .value(0)
            .toMap();
    QCOMPARE(row.value("design_id").toString(), hostile);
    QCOMPARE(row.value("price_approx").toLongLong(), 12);
    QCOMPARE(row.value("story").metaType().id(), QMetaType::QString); // empty text, not NULL
}

void TestDatabase::errorsReachTheErrorCallback()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    SQLError error;
    ask(QStringLiteral("SELECT * FROM missing_table"), {}, &error);
    // The operation tells which step failed, and the details have to name the table so that the
    // cause can be found.
    QCOMPARE(error.operation, QStringLiteral("execute"));
    QVERIFY(!error.message.isEmpty());
    QVERIFY2(error.details.contains("missing_table"), qPrintable(error.details));

    SQLError wrongCount;
    ask(QStringLiteral("SELECT ?"), {}, &wrongCount);
    QVERIFY(!wrongCount.message.isEmpty());

    // Later statements still run.
    QVERIFY(ask(QStringLiteral("SELECT 1")).hasRows());
}

void TestDatabase::destroyedContextSkipsCallbacks()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    int calls = 0;
    // The context is deleted right after the two calls, before their answers can be delivered.
    // Both kinds of callback then have to be dropped, as the objects they refer to may be gone.
    auto *context = new QObject;
    Database::executeSQL(
        QStringLiteral("SELECT 1"), [&](const SQLResult &) { ++calls; }, {}, {}, context);
    Database::executeSQL(
        QStringLiteral("SELECT x FROM nowhere"), {}, [&](const SQLError &) { ++calls; }, {},
        context);
    delete context;
    // The callback of the living context adds 10 instead of 1, so the sum tells what ran: 10 is
    // right, while 11 or 12 would mean that callbacks of the deleted context ran as well.
    auto *alive = new QObject;
    Database::executeSQL(
        QStringLiteral("SELECT 1"), [&](const SQLResult &) { calls += 10; }, {}, {}, alive);
    QVERIFY(Database::waitForIdle());
    QCOMPARE(calls, 10);
    delete alive;
}

void TestDatabase::transactionRollsBackAndNestedBeginJoins()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    QVERIFY(openAndWait());
    Database::begin();
    Database::begin(); // fails quietly; what follows is in the first transaction
    ask(QStringLiteral("INSERT INTO case_studies (design_id) VALUES ('a')"));
    bool committed = false;
    // SQLite does not nest transactions: the second BEGIN fails and leaves the first one open. One
    // commit is therefore enough to end it and keep the insert.
    Database::commit([&](const SQLResult &) { committed = true; });
    QVERIFY(Database::waitForIdle());
    QVERIFY(committed);

    SQLError error;
    bool failed = false;
    // If the second begin had opened a level of its own, this commit would succeed. It has to fail
    // and name its own operation.
    Database::commit({}, [&](const SQLError &e) {
        error = e;
        failed = true;
    });
    QVERIFY(Database::waitForIdle());
    QVERIFY(failed); // no transaction is open
    QCOMPARE(error.operation, QStringLiteral("commit"));
    // Counts through another connection, which sees only what has been committed. The writing
    // connection would find its row even in an open transaction.
    QCOMPARE(SqliteFiles::query(f.storedDb(), "SELECT count(*) AS n FROM case_studies")
                 .first()
                 .toMap()
                 .value("n")
                 .toInt(),
             1);
}

void TestDatabase::corruptStoredFileFallsBackToPackagedCopy_data()
{
    QTest::addColumn<QByteArray>("storedBytes");
    QTest::newRow("text file")
        << QByteArray("this is not a database at all, just some text\n").repeated(200);
    // SQLite opens an empty file without complaint as a new database without tables, so a
    // successful open is not enough of a check.
    QTest::newRow("empty file") << QByteArray("");
    // The length is given so that the zero byte at the end is counted: 15 characters and the zero
    // make the 16 bytes every SQLite file starts with. Looking at these alone would let the file
    // through.
    QByteArray header("SQLite format 3\0", 16);
    QTest::newRow("header then garbage") << header + QByteArray(4096, '\x7f');
}

void TestDatabase::corruptStoredFileFallsBackToPackagedCopy()
{
    QFETCH(QByteArray, storedBytes);
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal + marker("packaged"));
    TestFiles::writeFile(f.storedDb(), storedBytes);
    f.store()->setText("dbVersion", "1.6.8"); // the stored copy would normally win

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stored database .* fails its check"));
    QVERIFY(openAndWait());
    QCOMPARE(markerNow(), QStringLiteral("packaged"));
    // The damaged file is kept under another name while the packaged copy takes its place.
    QVERIFY(QFile::exists(f.storedDb() + ".bad"));
}

void TestDatabase::noDatabaseAnywhereOpensNothing()
{
    ContentFixture f;
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    QSignalSpy failed(Database::getInstance(), &DatabaseNotifier::openFailed);
    bool ran = false;
    QStringList errors;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("database not opened"));
    // There is no call to connect; the statement itself sets off the opening that fails.
    Database::executeSQL(
        QStringLiteral("SELECT 1"), [&](const SQLResult &) { ran = true; },
        [&](const SQLError &e) { errors << e.message; });
    // The statement does not wait for ever: it is answered with an error.
    QVERIFY(Database::waitForIdle(2000));
    // One failed opening shows in two places: a single signal with the reason, and the error given
    // to the statement that was waiting.
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.first().at(0).toString().contains("no database file"),
             qPrintable(failed.first().at(0).toString()));
    QCOMPARE(opened.count(), 0);
    QVERIFY(!ran);
    QCOMPARE(errors, QStringList{"not open"});
    QVERIFY(!Database::isOpen());
    // SQLite creates a missing file when it opens one for writing. An empty file left here would
    // be found as the stored copy at the next start.
    QVERIFY(!QFile::exists(f.storedDb()));
}

void TestDatabase::readOnlyPackagedCopyGivesWritableStoredCopy()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), kMinimal);
    // QFile::copy carries the permissions of its source over, so a plain copy of this file could
    // not be written to.
    QFile::setPermissions(f.packagedDb(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QVERIFY(openAndWait());
    QVERIFY(QFileInfo(f.storedDb()).permissions() & QFileDevice::WriteOwner);
    SQLError error;
    ask(QStringLiteral("INSERT INTO case_studies (design_id) VALUES ('w')"), {}, &error);
    // The error stays empty only if the insert went through, which checks the permission in use
    // and not just as a flag.
    QVERIFY2(error.message.isEmpty(), qPrintable(error.toString()));
    QFile::setPermissions(f.packagedDb(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestDatabase::writerInitEndsOnce_data()
{
    QTest::addColumn<QString>("before"); // "closed", "open", "opening"
    QTest::addColumn<bool>("databaseFile");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<int>("error");
    QTest::newRow("opens") << "closed" << true << "orv-db.db" << int(ContentJob::NoError);
    // The opened signal was sent before the job began, so there is nothing left to wait for. The
    // job still has to end, and not before init has returned.
    QTest::newRow("already open") << "open" << true << "orv-db.db" << int(ContentJob::NoError);
    QTest::newRow("already opening")
        << "opening" << true << "orv-db.db" << int(ContentJob::NoError);
    QTest::newRow("no database file")
        << "closed" << false << "orv-db.db" << int(DatabaseOpenJob::OpenFailed);
    // The file exists, so it is the path in front of the name that makes the opening fail.
    QTest::newRow("refused name") << "closed" << true << "../orv-db.db"
                                  << int(DatabaseOpenJob::OpenFailed);
}

void TestDatabase::writerInitEndsOnce()
{
    QFETCH(QString, before);
    QFETCH(bool, databaseFile);
    QFETCH(QString, databaseName);
    QFETCH(int, error);
    ContentFixture f;
    if (databaseFile)
        SqliteFiles::create(f.packagedDb(), kMinimal);
    if (before == QLatin1String("open"))
        QVERIFY(openAndWait());
    else if (before == QLatin1String("opening"))
        Database::connect(ContentFixture::databaseName());
    // init takes no name, so the one to test is handed over through DataStore. It has to be set
    // before the writer starts.
    DataStore::set(QStringLiteral("database_name"), databaseName);
    if (!databaseFile)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("database not opened"));
    if (databaseName.contains(QLatin1Char('/')))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused database name"));

    DatabaseWriter writer;
    DatabaseOpenJob *job = writer.init();
    // Keeps the job beyond its end, as its error and text are read afterwards and the test deletes
    // it itself.
    job->setAutoDelete(false);
    QSignalSpy finished(job, &ContentJob::finished);
    QCOMPARE(finished.count(), 0); // never from inside init()
    QVERIFY(finished.wait(5000));
    QCOMPARE(job->error(), error);
    // Compares two truths: there is a text exactly when there is an error.
    QCOMPARE(job->errorText().isEmpty(), error == ContentJob::NoError);
    QCOMPARE(Database::isOpen(), error == ContentJob::NoError);

    if (error == ContentJob::NoError) {
        // Later openings (after the installer closes and reopens) are not the job's.
        QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
        // A job that went on listening to the notifier would finish again at this second opening,
        // and the count below would be 2.
        Database::close();
        Database::connect(ContentFixture::databaseName());
        QVERIFY(opened.wait(5000));
    }
    QVERIFY(Database::waitForIdle());
    QCOMPARE(finished.count(), 1);
    delete job;
}

// The tests need an event loop for signals and callbacks but no window system, so an application
// object without GUI is enough.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
