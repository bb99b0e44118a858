/*
 * Checks the text rules of the content library against tables of input and expected output. The
 * entity, age, location, media and list rules each have a _data method, whose rows Qt Test feeds
 * one by one into the method of the same name. smallRules() checks the short functions directly.
 * The functions are called with plain values and judged by what they return, so no database or
 * fixture is needed.
 */
#include "content/contentschema.h"
#include "content/htmlentities.h"

#include <QTest>

using namespace ContentSchema;

class TestContentRules : public QObject
{
    Q_OBJECT
private slots:
    void decodesEntities_data();
    void decodesEntities();
    void formatsAgeRange_data();
    void formatsAgeRange();
    void formatsLocation_data();
    void formatsLocation();
    void classifiesMedia_data();
    void classifiesMedia();
    void splitsLists_data();
    void splitsLists();
    void smallRules();
};

void TestContentRules::decodesEntities_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("ampersand") << "Harbour &amp; Hill"
                               << "Harbour & Hill";
    QTest::newRow("common names") << "&lt;b&gt; &quot;q&quot; &apos;a&apos; &nbsp;"
                                  << QString::fromUtf8("<b> \"q\" 'a' \xC2\xA0");
    // Where a digit follows an escape the literal is split, as between \xAC and 5; otherwise the 5
    // would be read as part of the escape.
    QTest::newRow("accents and symbols") << "Caf&eacute; &copy; &euro;5 &mdash; &frac12;"
                                         << QString::fromUtf8("Caf\xC3\xA9 \xC2\xA9 \xE2\x82\xAC"
                                                              "5 \xE2\x80\x94 \xC2\xBD");
    // HTML defines both "amp" and "AMP" but no "Amp", so the last stays as written.
    QTest::newRow("letter case matters") << "&AMP; &Amp;"
                                         << "& &Amp;";
    QTest::newRow("two code points")
        << "&NotEqualTilde;" << QString::fromUtf8("\xE2\x89\x82\xCC\xB8");
    QTest::newRow("outside the basic plane") << "&Afr;" << QString::fromUtf8("\xF0\x9D\x94\x84");
    QTest::newRow("decimal") << "&#38; &#8217;s" << QString::fromUtf8("& \xE2\x80\x99s");
    QTest::newRow("hexadecimal") << "&#x26;&#X1F600;" << QString::fromUtf8("&\xF0\x9F\x98\x80");
    // A number may lack its semicolon; a name may not, as "&copy 2016" shows further down.
    QTest::newRow("numeric without semicolon")
        << "&#169 2016" << QString::fromUtf8("\xC2\xA9 2016");
    // These numbers are read as windows-1252: 150 becomes the en dash U+2013, and hexadecimal 92,
    // which is 146, the apostrophe U+2019.
    QTest::newRow("windows-1252 range")
        << "&#150;&#x92;" << QString::fromUtf8("\xE2\x80\x93\xE2\x80\x99");
    // Zero, a surrogate and a number above hexadecimal 10FFFF name no character, and each gives
    // one U+FFFD.
    QTest::newRow("no character") << "&#0;&#xD800;&#99999999;"
                                  << QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    QTest::newRow("not references") << "AT&T, fish & chips, &copy 2016, &unknown;, &#;, &#x;, &"
                                    << "AT&T, fish & chips, &copy 2016, &unknown;, &#;, &#x;, &";
    // The result of a replacement isn't scanned again; otherwise this would end as a lone
    // ampersand.
    QTest::newRow("decoded once") << "&amp;amp;"
                                  << "&amp;";
    // A name of 40 letters matches no entity and must come back whole, with its ampersand and
    // semicolon.
    QTest::newRow("over-long name") << "&" + QString(40, QLatin1Char('a')) + ";"
                                    << "&" + QString(40, QLatin1Char('a')) + ";";
    QTest::newRow("empty") << ""
                           << "";
}

void TestContentRules::decodesEntities()
{
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(HtmlEntities::decode(encoded), decoded);
}

// The tilde separates the ages and becomes a line break, while "yr" and "mo" become " Years" and "
// Months".
void TestContentRules::formatsAgeRange_data()
{
    QTest::addColumn<QString>("ageRange");
    QTest::addColumn<QString>("text");
    QTest::newRow("two ages") << "2-5yr~5-12yr"
                              << "2-5 Years\n5-12 Years";
    QTest::newRow("months") << "6-23mo"
                            << "6-23 Months";
    QTest::newRow("empty") << ""
                           << "";
}

void TestContentRules::formatsAgeRange()
{
    QFETCH(QString, ageRange);
    QFETCH(QString, text);
    QCOMPARE(formatAgeRange(ageRange), text);
}

// The country is used only when the state is empty: Lakeside, Ontario, Canada gives "Lakeside,
// Ontario", and Ontario with Canada gives "Ontario". Empty parts leave no stray comma.
void TestContentRules::formatsLocation_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("location");
    QTest::newRow("all three") << "Lakeside"
                               << "Ontario"
                               << "Canada"
                               << "Lakeside, Ontario";
    QTest::newRow("city and country") << "Bath"
                                      << ""
                                      << "UK"
                                      << "Bath, UK";
    QTest::newRow("city alone") << "Bath"
                                << ""
                                << ""
                                << "Bath";
    QTest::newRow("state and country") << ""
                                       << "Ontario"
                                       << "Canada"
                                       << "Ontario";
    QTest::newRow("country alone") << ""
                                   << ""
                                   << "Canada"
                                   << "Canada";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void TestContentRules::formatsLocation()
{
    QFETCH(QString, city);
    QFETCH(QString, state);
    QFETCH(QString, country);
    QFETCH(QString, location);
    QCOMPARE(formatLocation(city, state, country), location);
}

// Case doesn't matter, and a type outside the named ones, such as "brochure", counts as a
// Document. Drawings open as documents too, though they have kinds of their own.
void TestContentRules::classifiesMedia_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("document");
    QTest::newRow("Default") << "Default" << int(MediaKind::Default) << false;
    QTest::newRow("DEFAULT") << "DEFAULT" << int(MediaKind::Default) << false;
    QTest::newRow("Photo") << "Photo" << int(MediaKind::Photo) << false;
    QTest::newRow("VIDEO") << "VIDEO" << int(MediaKind::Video) << false;
    QTest::newRow("2D") << "2D" << int(MediaKind::Drawing2D) << true;
    QTest::newRow("3d") << "3d" << int(MediaKind::Drawing3D) << true;
    QTest::newRow("brochure") << "brochure" << int(MediaKind::Document) << true;
}

void TestContentRules::classifiesMedia()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(bool, document);
    QCOMPARE(int(mediaKind(type)), kind);
    QCOMPARE(opensAsDocument(type), document);
}

void TestContentRules::splitsLists_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << "a~b c~d" << false << QStringList{"a", "b c", "d"};
    QTest::newRow("empty") << "" << false << QStringList{};
    QTest::newRow("empty items dropped") << "a~~b~" << false << QStringList{"a", "b"};
    QTest::newRow("trailing space kept") << "Rope ~Net" << false << QStringList{"Rope ", "Net"};
    // Only the end of an item is trimmed, so " Net" keeps its leading space. Trimming comes before
    // empty items are dropped: the last item is all spaces and vanishes.
    QTest::newRow("trailing space trimmed")
        << "Rope \t~ Net ~  " << true << QStringList{"Rope", " Net"};
}

void TestContentRules::splitsLists()
{
    QFETCH(QString, value);
    QFETCH(bool, trim);
    QFETCH(QStringList, items);
    QCOMPARE(splitList(value, trim), items);
}

void TestContentRules::smallRules()
{
    QCOMPARE(colorKey("Forest Green"), QStringLiteral("Forest_Green"));
    QCOMPARE(colorKey("Sky\tBlue Light"), QStringLiteral("Sky_Blue_Light"));
    // "-w" goes before ".jpg"; the ".png" path gets no wide form but an empty string, so callers
    // must be ready for that.
    QCOMPARE(wideThumbnail("/app/2014/1001/v1.jpg"), QStringLiteral("/app/2014/1001/v1-w.jpg"));
    QCOMPARE(wideThumbnail("/app/2014/1001/v1.png"), QString());
    QVERIFY(hasDigit("approx. 45,000"));
    QVERIFY(!hasDigit("call for price"));
    QVERIFY(isSignature("the SIGNATURE line"));
    QVERIFY(!isFeatured("Signature"));
    // An empty system type is replaced by the design type for a featured design but not for a
    // custom one; a system type that is set wins, as "Rope" does.
    QCOMPARE(displaySystemType("", "Featured"), QStringLiteral("Featured"));
    QCOMPARE(displaySystemType("", "Custom"), QString());
    QCOMPARE(displaySystemType("Rope", "featured"), QStringLiteral("Rope"));
    QCOMPARE(contentPath("1001", "bg.jpg"), QStringLiteral("/app/2014/1001/bg.jpg"));
    // Fixed totals: adding or removing an import sheet or a normalised column makes these fail
    // until the numbers are changed too.
    QCOMPARE(importSheets().size(), 8);
    QCOMPARE(normalisedTextColumns().size(), 20);
}

QTEST_GUILESS_MAIN(TestContentRules)
#include "tst_contentrules.moc"
