/*
 * Checks the text and the mailto link that CaseStudyShare builds for passing on a case study. The
 * body tests compare plain text, while the link tests decode the finished link as a mail client
 * would and compare it with the result of body(), so both paths have to agree. The media tests
 * feed small record lists to hasTopView(), whose answer decides whether the line about the drawing
 * is added. No state is shared between the tests, so they can run in any order.
 */
#include "detail/casestudyshare.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace {
// Keeps the order and the duplicates of the types: {"2d", "2D"} gives two records, which the test
// of the single CAD line depends on.
QVariantList mediaOfTypes(const QStringList &types)
{
    QVariantList list;
    for (const QString &t : types)
        list << QVariantMap{{"media_type", t}, {"url", "/app/2014/x/" + t}};
    return list;
}

// What a mail client reads out of the link: the decoded query items.
QString decodedItem(const QString &link, const QString &key)
{
    // Strict mode does not repair bad encoding. A link with a raw character that a URL may not
    // hold becomes invalid and yields an empty item, so the comparison fails instead of passing by
    // accident.
    const QUrl url(link, QUrl::StrictMode);
    // Full decoding also turns %25 back into a percent sign. A plus sign stays a plus, since
    // QUrlQuery does not read it as a space.
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}
} // namespace

class TestCaseStudyShare : public QObject
{
    Q_OBJECT
private slots:
    void bodyText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shareUrl");
        QTest::addColumn<bool>("topView");
        QTest::addColumn<QString>("expected");
        // Ends with a space because the title follows directly.
        const QString start = "Get the story and view images of the Brantwells' playground at ";
        QTest::newRow("plain, no drawing")
            << "Maple Park"
            << "http://s.example/1" << false << start + "Maple Park here: \nhttp://s.example/1";
        QTest::newRow("2d drawing adds the CAD line once")
            << "Maple Park"
            << "A" << true
            << start +
                   "Maple Park here: \nA\n\nHere you also can download the Top View (2D) CAD file.";
        // The pair \r\n must count as one break: "Community\r\nPlay" gives one space between the
        // words, not two.
        QTest::newRow("line breaks of every kind become spaces")
            << "Riverside\nCommunity\r\nPlay\rArea"
            << "A" << false << start + "Riverside Community Play Area here: \nA";
        QTest::newRow("ampersand kept as a character")
            << "Park & Pond"
            << "A" << false << start + "Park & Pond here: \nA";
    }
    void bodyText()
    {
        QFETCH(QString, title);
        QFETCH(QString, shareUrl);
        QFETCH(bool, topView);
        QFETCH(QString, expected);
        QCOMPARE(CaseStudyShare::body(title, shareUrl, topView), expected);
    }

    // The mail client must get back exactly the subject and body, whatever characters the
    // title and the share address hold.
    void linkRoundTrips_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shareUrl");
        QTest::addColumn<bool>("topView");
        QTest::newRow("ampersand in title, drawing") << "Park & Pond"
                                                     << "A" << true;
        // The address brings its own ?, & and #. Left unencoded, "&lang=en" would become a third
        // query item and "#photos" would cut off the rest of the link as a fragment.
        QTest::newRow("query and fragment in address")
            << "Maple Park"
            << "https://share.example/d?id=12&lang=en#photos" << false;
        // The %20 in this address has to come back as those three characters, not as a space, so
        // its percent sign needs encoding of its own.
        QTest::newRow("plus, percent and quotes") << "50% \"Fun\" + Games"
                                                  << "http://s.example/a+b%20c" << false;
        QTest::newRow("multi-line title") << "North\nShore\nCommons"
                                          << "http://s.example/x" << true;
        QTest::newRow("non-ASCII") << "Parc Émile-Légaré"
                                   << "http://s.example/é" << false;
    }
    void linkRoundTrips()
    {
        QFETCH(QString, title);
        QFETCH(QString, shareUrl);
        QFETCH(bool, topView);
        const QString link = CaseStudyShare::mailtoLink(title, shareUrl, topView);
        QVERIFY(link.startsWith("mailto:?subject="));
        QVERIFY2(QUrl(link, QUrl::StrictMode).isValid(), qPrintable(link));
        QCOMPARE(decodedItem(link, "subject"), CaseStudyShare::SUBJECT);
        QString expectedBody = CaseStudyShare::body(title, shareUrl, topView);
        // body() separates lines with \n alone, while the link carries \r\n, written %0D%0A, so
        // the expected text is converted before comparing.
        expectedBody.replace("\n", "\r\n");
        QCOMPARE(decodedItem(link, "body"), expectedBody);
        // Nothing but the two fields: no stray "&" or "#" from the content splits them.
        QCOMPARE(QUrlQuery(QUrl(link)).queryItems().size(), 2);
        QVERIFY(!link.contains('#'));
        QVERIFY(!link.contains(' '));
        QVERIFY(!link.contains('\n'));
    }

    void encodedForm()
    {
        const QString link = CaseStudyShare::mailtoLink("Park & Pond", "A", true);
        QVERIFY(link.startsWith("mailto:?subject=Thought%20you%20would%20be%20interested"));
        QVERIFY(link.contains("&body=Get%20the%20story"));
        // The title's ampersand is encoded once, not twice.
        QVERIFY(link.contains("Park%20%26%20Pond%20here%3A%20%0D%0AA%0D%0A%0D%0AHere%20you"));
        // A second pass would encode the percent sign of %26 and turn it into %2526.
        QVERIFY(!link.contains("%2526"));
        // QUrl keeps the encoded form intact on its way to the system.
        QCOMPARE(QString::fromLatin1(QUrl(link).toEncoded()), link);
    }

    void noDrawingEndsWithTheShareAddress()
    {
        // Without a drawing nothing may follow the address, not even a line break, and its own
        // ?q=1 must survive decoding.
        const QString link = CaseStudyShare::mailtoLink("T", "http://s.example/p?q=1", false);
        QVERIFY(decodedItem(link, "body").endsWith("http://s.example/p?q=1"));
    }

    void topViewDetection_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("expected");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("photos and video") << QStringList{"photo", "video"} << false;
        QTest::newRow("lower 2d") << QStringList{"photo", "2d"} << true;
        QTest::newRow("upper 2D") << QStringList{"2D"} << true;
        QTest::newRow("3d only") << QStringList{"3d"} << false;
        QTest::newRow("two drawings") << QStringList{"2d", "2D"} << true;
    }
    void topViewDetection()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, expected);
        QCOMPARE(CaseStudyShare::hasTopView(mediaOfTypes(types)), expected);
    }

    void twoDrawingsAddTheLineOnce()
    {
        const QVariantList media = mediaOfTypes({"2d", "2D"});
        const QString text = CaseStudyShare::body("T", "A", CaseStudyShare::hasTopView(media));
        QCOMPARE(text.count(CaseStudyShare::TOP_VIEW_LINE), 1);
    }
};

// A QCoreApplication is enough here, as the tests handle only strings, variants and URLs.
QTEST_GUILESS_MAIN(TestCaseStudyShare)
#include "tst_casestudyshare.moc"
