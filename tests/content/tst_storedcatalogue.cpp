/*
 * Starts the database layer on files each test has prepared and checks which copy it ends up
 * serving. A test lays down a packaged catalogue, often a stored one as well, then damages the
 * secure store, the stored file or the storage folder, and connects. Opening reports through
 * notifier signals, so the helpers wait for a signal or for the database to go idle before a
 * marker row is read to tell the copies apart. The database and the secure store instance are
 * shared by the whole process, so spies are set up before connecting and a replaced store instance
 * is put back before it is destroyed.
 */
#include "contentfixture.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"

#include "content/database.h"
#include "platform/securestore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include <sys/mount.h>
#include <unistd.h>

// What the next start makes of what a device has stored: a secure store that lost its
// contents, a stored database that is damaged, and a storage folder that takes no files.
namespace {

// Every table of the catalogue, a marker telling the copies apart and one signature
// design, which the opening files as featured.
QString catalogue(const QString &which, const QString &extra = {})
{
    // The arg() call binds to the middle literal alone and extra is appended afterwards, so a
    // percent sign in extra, such as the one in printf('%.300c', 'a'), is never taken for a
    // placeholder. Being last, extra can also insert into the tables created here.
    return SqliteFiles::catalogueTables() + SqliteFiles::featuresTable() +
           QStringLiteral("CREATE TABLE contact (id INTEGER PRIMARY KEY, label TEXT, url TEXT, "
                          "sort_order INTEGER);"
                          "CREATE TABLE info (id INTEGER PRIMARY KEY, topic TEXT, copy TEXT);"
                          "CREATE TABLE marker (which TEXT); INSERT INTO marker VALUES ('%1');"
                          "INSERT INTO case_studies (design_id, design_type) VALUES "
                          "('1', 'Signature Series');")
               .arg(which) +
           extra;
}

QByteArray readAll(const QString &file)
{
    // A file that cannot be opened gives an empty array, the same as an empty file. Comparisons
    // against known, non-empty bytes therefore fail when the file is missing.
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Every file below folder, hidden ones too.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Turns the callback query into a blocking one. The callback writes to a local by reference, so
// the wait has to come before the return: without it the answer could still be empty, and a late
// callback would write to a variable that no longer exists.
SQLResult ask(const QString &sql)
{
    SQLResult answer;
    Database::executeSQL(sql, [&](const SQLResult &result) { answer = result; });
    Database::waitForIdle();
    return answer;
}

QString markerNow()
{
    // No rows gives an empty string, which matches none of the marker names, so a failed query
    // shows up as a failed comparison in the caller.
    const SQLResult result = ask(QStringLiteral("SELECT which FROM marker"));
    return result.hasRows() ? result.rows().first().toMap().value("which").toString() : QString();
}

// Shows whether opening normalised the data: catalogue() inserts design 1 as 'Signature Series',
// and the tests expect to read 'Featured' back.
QString featuredType()
{
    const SQLResult result =
        ask(QStringLiteral("SELECT design_type FROM case_studies WHERE design_id = '1'"));
    return result.hasRows() ? result.rows().first().toMap().value("design_type").toString()
                            : QString();
}

bool openAndWait()
{
    // Both spies exist before connect() so that a signal sent early is still counted. Either
    // signal ends the wait, which keeps a failed opening from costing the full 10 seconds; the
    // result is true only for exactly one opened signal.
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    QSignalSpy failed(Database::getInstance(), &DatabaseNotifier::openFailed);
    Database::connect(QStringLiteral("orv-db.db"));
    return QTest::qWaitFor([&] { return opened.count() + failed.count() > 0; }, 10000) &&
           opened.count() == 1;
}

// Puts a file in place of the stored database the way the update installer does, so that
// it is the file this version opened last.
bool installDownloaded(const ContentFixture &f, const QString &which)
{
    // The new database is built under another name first, so the stored path is touched only
    // inside the replaceFile() callback.
    const QString downloaded = f.path(QStringLiteral("downloaded.db"));
    SqliteFiles::create(downloaded, catalogue(which));
    const QString stored = f.storedDb();
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    // The paths are captured by value, so the callback does not depend on this function's locals.
    // QFile::rename() does not overwrite an existing file, hence the removal first. An empty
    // string from the callback stands for success, other text for the cause of failure.
    Database::replaceFile(QStringLiteral("orv-db.db"), [downloaded, stored] {
        QFile::remove(stored);
        return QFile::rename(downloaded, stored) ? QString() : QStringLiteral("rename failed");
    });
    return opened.wait(10000);
}

// A small file system mounted over a folder for the length of a test; unmounted (lazily,
// so open files do not keep it) when it goes.
class Mount
{
public:
    // Mounting needs privileges the test process may lack, so failure is only remembered in _ok
    // for the caller to check. The options go to tmpfs as they are, for example "size=64k".
    Mount(const QString &folder, const QByteArray &options) : _folder(folder)
    {
        _ok = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                      options.constData()) == 0;
    }
    ~Mount()
    {
        // Unmounts only what this object mounted; after a failed mount the call could otherwise
        // detach something else found at that path.
        if (_ok)
            ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
    }
    bool ok() const { return _ok; }
    bool makeReadOnly()
    {
        // Changes the existing mount in place, so files written before stay readable. Whatever a
        // test wants stored must be written before this call.
        return ::mount(nullptr, QFile::encodeName(_folder).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QString _folder;
    bool _ok = false;
};

// Ways to spoil a secure store: the first two rewrite its bytes, the third removes the ".key" file
// next to it and the last removes the store itself.
enum class Damage { Tampered, Truncated, KeyMissing, StoreMissing };

// Applies one kind of damage to the store file on disk. A failing QVERIFY returns from this helper
// only, not from the test that called it.
void damage(const QString &storePath, Damage how)
{
    QFile file(storePath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Keeps the edits below meaningful: the third byte from the end exists, and half of the
    // content is still more than nothing.
    QVERIFY(bytes.size() > 40);
    switch (how) {
    case Damage::Tampered:
        // XOR with 0x20 flips a single bit, so the byte is certain to change, for example 0x41 to
        // 0x61, while the length stays the same.
        bytes[bytes.size() - 3] = char(bytes.at(bytes.size() - 3) ^ 0x20);
        break;
    case Damage::Truncated:
        bytes.truncate(bytes.size() / 2);
        break;
    case Damage::KeyMissing:
        // This case and the next return early, because the write-back after the switch is meant
        // for changed bytes and would need the file open.
        file.close();
        QVERIFY(QFile::remove(storePath + QStringLiteral(".key")));
        return;
    case Damage::StoreMissing:
        file.close();
        QVERIFY(QFile::remove(storePath));
        return;
    }
    // Reading left the position at the old end. Emptying the file makes a truncated copy really
    // shorter, and going back to 0 keeps the write from leaving a gap of zero bytes in front.
    file.resize(0);
    file.seek(0);
    file.write(bytes);
}

} // namespace

class TestStoredCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void lostStoreKeepsDownloadedDatabase_data();
    void lostStoreKeepsDownloadedDatabase();
    void damagedStoredDatabaseIsSetAside_data();
    void damagedStoredDatabaseIsSetAside();
    void unusableStorageRunsOnACopyInMemory_data();
    void unusableStorageRunsOnACopyInMemory();
    void unusableStorageWithoutPackagedCopyFailsWithTheCause();
};

void TestStoredCatalogue::lostStoreKeepsDownloadedDatabase_data()
{
    // An empty openedBy leaves the version noted in the stored database as the opening wrote it;
    // other text overwrites it before the restart.
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("openedBy"); // the version the stored database noted
    QTest::addColumn<QString>("expected");
    QTest::newRow("tampered store") << int(Damage::Tampered) << QString() << "downloaded";
    QTest::newRow("truncated store") << int(Damage::Truncated) << QString() << "downloaded";
    QTest::newRow("key missing") << int(Damage::KeyMissing) << QString() << "downloaded";
    QTest::newRow("store missing") << int(Damage::StoreMissing) << QString() << "downloaded";
    // A database that an older version opened belongs to that version: the packaged copy
    // of this one replaces it, as after any version change.
    QTest::newRow("stored database of an older version") << int(Damage::Truncated) << "1.6.7"
                                                         << "packaged";
}

void TestStoredCatalogue::lostStoreKeepsDownloadedDatabase()
{
    QFETCH(int, damage);
    QFETCH(QString, openedBy);
    QFETCH(QString, expected);
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), catalogue("packaged"));
    QVERIFY(openAndWait());
    QVERIFY(installDownloaded(f, "downloaded"));
    QCOMPARE(markerNow(), QStringLiteral("downloaded"));
    // The file is about to be edited through SqliteFiles and then opened afresh, so the running
    // connection has to be closed and its pending work finished first.
    Database::close();
    QVERIFY(Database::waitForIdle());
    if (!openedBy.isEmpty())
        SqliteFiles::query(
            f.storedDb(), QStringLiteral("UPDATE opened_version SET version = '%1'").arg(openedBy));

    // The fetched variable damage hides the function of the same name in this scope, hence the
    // leading :: in the call.
    const QString storePath = f.store()->path();
    ::damage(storePath, Damage(damage));
    // A second store object reads the damaged files from disk, as a new start would. The check
    // proves the noted version is really lost; otherwise the test would pass without exercising
    // the recovery.
    SecureStore reopened(storePath);
    QVERIFY(!reopened.contains("dbVersion"));
    SecureStore::setInstance(&reopened);

    QVERIFY(openAndWait());
    QCOMPARE(markerNow(), expected);
    QCOMPARE(featuredType(), QStringLiteral("Featured"));
    // The version is written again, so the start after this one needs no guess.
    QCOMPARE(reopened.text("dbVersion").value_or(QString()), QStringLiteral("1.6.8"));
    // reopened is declared after the fixture and so is destroyed before it. Switching back keeps
    // the shared instance from pointing at a dead object.
    SecureStore::setInstance(f.store());
}

void TestStoredCatalogue::damagedStoredDatabaseIsSetAside_data()
{
    QTest::addColumn<QByteArray>("storedBytes");
    QTemporaryDir dir;
    const QString file = dir.filePath("made.db");

    // Enough rows for the design table to fill many pages, then every page after the
    // first overwritten: the schema still reads, the rows do not.
    SqliteFiles::create(
        file,
        catalogue("damaged", "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE "
                             "x < 400) INSERT INTO case_studies (design_id, story) SELECT x, "
                             "printf('%.300c', 'a') FROM n;"));
    QByteArray bytes = readAll(file);
    // The 400 rows of 300 characters come to about 120,000 bytes, some 29 pages of 4096, well
    // above the ten demanded here. With fewer pages there might be no row data outside the intact
    // first page.
    const int page = 4096;
    QVERIFY(bytes.size() > 10 * page);
    // A fixed pattern instead of random bytes gives the same damage on each run: offset 4096
    // becomes 0x00, 4097 becomes 0x83 and 4098 becomes 0x06.
    for (qsizetype i = page; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) & 0xFF);
    QTest::newRow("first page intact, the rest damaged") << bytes;

    SqliteFiles::create(file, QStringLiteral("CREATE TABLE notes (text TEXT);"));
    QTest::newRow("valid database without the catalogue") << readAll(file);

    // Renaming the table in the script leaves a sound database that differs from a full catalogue
    // only by the missing info table.
    QString withoutInfo = catalogue("no info");
    withoutInfo.replace(QStringLiteral("CREATE TABLE info"), QStringLiteral("CREATE TABLE other"));
    SqliteFiles::create(file, withoutInfo);
    QTest::newRow("one catalogue table missing") << readAll(file);
}

void TestStoredCatalogue::damagedStoredDatabaseIsSetAside()
{
    QFETCH(QByteArray, storedBytes);
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), catalogue("packaged"));
    TestFiles::writeFile(f.storedDb(), storedBytes);
    f.store()->setText("dbVersion", "1.6.8"); // the stored copy would normally win

    // Must be registered before the opening. Qt Test also fails the test if an expected message
    // never arrives, so this line asserts the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stored database .* fails its check"));
    QVERIFY(openAndWait());
    QCOMPARE(markerNow(), QStringLiteral("packaged"));
    // The rejected file is kept beside the stored one with its bytes unchanged. Falling back to
    // the packaged copy this way does not count as a storage problem.
    QCOMPARE(readAll(f.storedDb() + ".bad"), storedBytes);
    QCOMPARE(Database::storageProblem(), QString());
}

void TestStoredCatalogue::unusableStorageRunsOnACopyInMemory_data()
{
    QTest::addColumn<QString>("storage"); // "read-only", "file", "full"
    QTest::addColumn<bool>("storedCopy"); // a downloaded copy is stored already
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("expected");
    // The causes are the system's own error texts, so these rows check that the underlying error
    // reaches the reported reason.
    QTest::newRow("read-only folder") << "read-only" << false << "Read-only file system"
                                      << "packaged";
    QTest::newRow("read-only folder with a stored copy")
        << "read-only" << true << "Read-only file system"
        << "downloaded";
    QTest::newRow("a file where the folder should be")
        << "file" << false << "is a file, not a folder"
        << "packaged";
    QTest::newRow("full disk") << "full" << false << "No space left on device"
                               << "packaged";
}

void TestStoredCatalogue::unusableStorageRunsOnACopyInMemory()
{
    QFETCH(QString, storage);
    QFETCH(bool, storedCopy);
    QFETCH(QString, cause);
    QFETCH(QString, expected);
    ContentFixture f;
    // Larger than the full disk's room.
    SqliteFiles::create(f.packagedDb(),
                        catalogue("packaged", "CREATE TABLE padding (b BLOB); INSERT INTO padding "
                                              "VALUES (randomblob(300000));"));
    // Declared after the fixture so that it is destroyed first, which uncovers the storage folder
    // before the fixture goes.
    std::unique_ptr<Mount> mount;
    if (storage == QLatin1String("file")) {
        QVERIFY(QDir(f.storageDir()).removeRecursively());
        TestFiles::writeFile(f.storageDir(), "not a folder");
    } else {
        // 64k is 65,536 bytes, too little for the 300,000 bytes of padding in the packaged copy.
        // 4m leaves ample room, so in the other rows only the read-only state can stop the write.
        mount = std::make_unique<Mount>(f.storageDir(), storage == QLatin1String("full")
                                                            ? QByteArray("size=64k")
                                                            : QByteArray("size=4m"));
        if (!mount->ok())
            QSKIP("mounting a small file system needs root");
        // The stored copy and its version have to be in place before the remount below, after
        // which the folder takes no more files.
        if (storedCopy) {
            SqliteFiles::create(f.storedDb(), catalogue("downloaded"));
            f.store()->setText("dbVersion", "1.6.8");
        }
        if (storage == QLatin1String("read-only"))
            QVERIFY(mount->makeReadOnly());
    }

    QSignalSpy readOnly(Database::getInstance(), &DatabaseNotifier::openedReadOnly);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("the catalogue cannot be stored .*" + cause));
    // A run from memory still counts as opened: openAndWait() needs the opened signal, and
    // openedReadOnly comes once in addition, carrying the reason.
    QVERIFY(openAndWait());
    QCOMPARE(readOnly.count(), 1);
    const QString reason = readOnly.first().at(0).toString();
    QVERIFY2(reason.contains(cause), qPrintable(reason));
    QCOMPARE(Database::storageProblem(), reason);
    QCOMPARE(markerNow(), expected);
    // Normalised like any opening, and writable for the run.
    QCOMPARE(featuredType(), QStringLiteral("Featured"));
    // Nothing of it reached storage, and the version is not noted: the next start tries
    // storage again.
    if (!storedCopy) {
        // With a stored copy the test noted the version itself, so its absence can be checked only
        // without one. In the "file" case there is no folder to list.
        QVERIFY(!f.store()->contains("dbVersion"));
        if (storage != QLatin1String("file"))
            QCOMPARE(filesBelow(f.storageDir()), QStringList());
    }
    Database::close();
    QVERIFY(Database::waitForIdle());
}

void TestStoredCatalogue::unusableStorageWithoutPackagedCopyFailsWithTheCause()
{
    // No packaged database is created here, so with the storage folder blocked as well there is
    // nothing left to open.
    ContentFixture f;
    QVERIFY(QDir(f.storageDir()).removeRecursively());
    TestFiles::writeFile(f.storageDir(), "not a folder");
    QSignalSpy failed(Database::getInstance(), &DatabaseNotifier::openFailed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the catalogue cannot be stored"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("database not opened"));
    Database::connect(QStringLiteral("orv-db.db"));
    QVERIFY(failed.wait(10000));
    // The reason has to name both causes: why storage could not be used and that no packaged copy
    // was there to replace it.
    const QString reason = failed.first().at(0).toString();
    QVERIFY2(reason.contains("is a file, not a folder") && reason.contains("no packaged database"),
             qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestStoredCatalogue)
#include "tst_storedcatalogue.moc"
