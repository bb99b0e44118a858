/*
 * Exercises an encrypted item store that lives in one file, with its key beside it under ".key"
 * and an unreadable predecessor set aside under ".bak". The encoders are compared with exact
 * bytes, because stored values depend on that layout. The other tests write through one
 * SecureStore and then look at the raw files or open a second store on the same path, so that what
 * they see has come from disk. Damage must never stop the store: it starts empty and goes on
 * accepting values. Each test has its own temporary directory, so no key or file carries over.
 */
#include "platform/securestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestSecureStore : public QObject
{
    Q_OBJECT
private slots:
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("true") << SecureStore::encodeBoolean(true) << QByteArray("\x01", 1);
        // The explicit length matters: without it the zero byte would end the literal and the
        // expected array would be empty.
        QTest::newRow("false") << SecureStore::encodeBoolean(false) << QByteArray("\x00", 1);
        QTest::newRow("raw utf-8") << SecureStore::encodeText("1.6.8") << QByteArray("1.6.8");
        // Raw text carries no length, and the count is in bytes: ë takes two, so three characters
        // become four bytes.
        QTest::newRow("raw utf-8 non-ascii")
            << SecureStore::encodeText(QString::fromUtf8("Zoë")) << QByteArray("Zo\xc3\xab");
        // The prefix is the byte count in two bytes, high byte first: 13 digits give 00 0d, 15
        // bytes in total. The literal is split because a hex escape would otherwise swallow the
        // digits that follow it.
        QTest::newRow("length prefixed") << SecureStore::encodePrefixedText("1458000000000")
                                         << QByteArray("\x00\x0d"
                                                       "1458000000000",
                                                       15);
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes, expected);
    }

    void decoding()
    {
        // Decoding is wider than encoding: only 1 is written for true, but 7 reads as true as
        // well.
        QVERIFY(SecureStore::decodeBoolean(QByteArray("\x07", 1)));
        QVERIFY(!SecureStore::decodeBoolean(QByteArray("\x00", 1)));
        QCOMPARE(SecureStore::decodePrefixedText(SecureStore::encodePrefixedText("abc")).value(),
                 QString("abc"));
        // The prefix promises nine bytes and three follow, so there must be no value instead of a
        // short one. Here too the split literal keeps "abc" from being read as hex digits.
        QVERIFY(!SecureStore::decodePrefixedText(QByteArray("\x00\x09"
                                                            "abc",
                                                            5))
                     .has_value());
        // A version stored with a length prefix does not read as the raw version.
        QVERIFY(SecureStore::decodeText(SecureStore::encodePrefixedText("1.6.8")) !=
                QString("1.6.8"));
    }

    void survivesReopeningAndIsEncrypted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("app.store");
        {
            // The inner scope ends this store before the file is examined, so nothing below can be
            // answered from its memory.
            SecureStore store(path);
            store.setBoolean("pricing_on", true);
            store.setText("appVersion", "1.6.8");
            store.setPrefixedText("lastUpdate", "1458000000000");
        }
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The file's opening mark is readable as it stands; item names must be hidden as well as
        // their values.
        QVERIFY(bytes.startsWith("CVSS"));
        QVERIFY(!bytes.contains("1.6.8"));
        QVERIFY(!bytes.contains("appVersion"));
        // Whoever can read the key can open the store, so neither group nor others may have read
        // permission. An empty set after masking means both bits are off.
        QCOMPARE(QFile(path + ".key").permissions() &
                     (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        SecureStore again(path);
        QCOMPARE(again.boolean("pricing_on").value(), true);
        QCOMPARE(again.text("appVersion").value(), QString("1.6.8"));
        QCOMPARE(again.prefixedText("lastUpdate").value(), QString("1458000000000"));
        // An item that was never written has no value, which callers can tell apart from a stored
        // false.
        QVERIFY(!again.boolean("offline_mode").has_value());
        again.removeItem("pricing_on");
        // A removal reaches the disk at once: the fresh store no longer finds the item although
        // the first one is still open.
        QVERIFY(!SecureStore(path).contains("pricing_on"));
    }

    void everySaveUsesANewNonce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("app.store");
        SecureStore store(path);
        store.setText("k", "v");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray first = f.readAll();
        // The file is opened again by its path after the second save, because a handle kept open
        // could go on showing the old contents if the file were replaced.
        f.close();
        // Name, value and key are the same as before, so a save that reused its nonce would leave
        // identical bytes.
        store.setText("k", "v");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() != first);
    }

    void damagedFilesReadAsEmpty_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("flipped ciphertext byte") << 0;
        QTest::newRow("truncated") << 1;
        QTest::newRow("not a store at all") << 2;
        QTest::newRow("key replaced") << 3;
    }
    void damagedFilesReadAsEmpty()
    {
        QFETCH(int, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath("app.store");
        {
            SecureStore store(path);
            store.setText("appVersion", "1.6.8");
        }
        // Replacing the key leaves the store file itself intact; it is unreadable only because it
        // no longer matches its key.
        if (damage == 3) {
            QFile key(path + ".key");
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write(QByteArray(32, 'k'));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            if (damage == 0)
                bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5a);
            else if (damage == 1)
                bytes.truncate(20);
            else
                bytes = "SQLite format 3\0 garbage garbage garbage garbage garbage";
            // Emptying the file first leaves no old tail behind shorter contents, such as the 20
            // bytes of the truncated case, and takes the write position back to the start.
            f.resize(0);
            f.write(bytes);
        }
        SecureStore reopened(path);
        QVERIFY(reopened.keys().isEmpty());
        // The file that could not be read is set aside, not discarded.
        QVERIFY(QFile::exists(path + ".bak"));
        // It keeps working after the damage.
        reopened.setBoolean("offline_mode", false);
        // value() needs an item to be there, so this also shows that the new file can be read back
        // after the damage.
        QCOMPARE(SecureStore(path).boolean("offline_mode").value(), false);
    }

    void removeKeptAsideDeletesOnlyTheUnreadableCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("app.store");
        SecureStore store(path);
        QVERIFY(store.removeKeptAside()); // nothing kept aside
        store.setText("appVersion", "1.6.8");
        // The copy is planted by hand, so the live store stays readable and any loss from it would
        // be the removal's doing.
        QFile aside(path + ".bak");
        QVERIFY(aside.open(QIODevice::WriteOnly));
        aside.write("an unreadable store");
        aside.close();
        QVERIFY(store.removeKeptAside());
        QVERIFY(!QFile::exists(path + ".bak"));
        QVERIFY(QFile::exists(path));
        // Without its key the remaining store would be lost too, which the read below confirms
        // from disk.
        QVERIFY(QFile::exists(path + ".key"));
        QCOMPARE(SecureStore(path).text("appVersion").value(), QString("1.6.8"));
    }

    void unreadableFileReadsAsEmpty()
    {
        // Something that cannot be read as a file stands where the store should be.
        QTemporaryDir dir;
        const QString path = dir.filePath("app.store");
        // A directory at the store's path makes both reading and writing fail, and the one inside
        // it keeps it from being empty, so a plain directory removal would fail as well.
        QVERIFY(QDir().mkpath(path + "/inside"));
        // Expected messages have to be announced before the call that logs them; the test fails if
        // one does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("secure store unreadable"));
        SecureStore store(path);
        QVERIFY(store.keys().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("secure store cannot be written"));
        store.setBoolean("offline_mode", true);
        // Kept for this run, and what stood there is left alone.
        QCOMPARE(store.boolean("offline_mode").value(), true);
        QVERIFY(QFileInfo(path + "/inside").isDir());
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_securestore.moc"
