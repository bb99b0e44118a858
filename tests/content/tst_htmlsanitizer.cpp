// The HTML sanitiser: what it keeps, what it drops, links and pictures, well-formedness,
// and the bounds on nesting and length that keep hostile markup cheap.

#include "content/htmlentities.h"
#include "content/htmlsanitizer.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Takes both arguments as QString, so callers can pass plain literals. The cast narrows Qt's size
// type to the int that the comparisons use.
int count(const QString &text, const QString &what)
{
    return int(text.count(what));
}

// The deepest nesting of start and end tags in well-formed output.
int depth(const QString &html)
{
    // Relies on sanitised output: names are lower case, and the first '>' ends the tag. Group 1
    // holds the slash of an end tag, group 2 the name.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z]+)[^>]*>"));
    int level = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2);
        // These two have no end tag, so counting them would raise the level for good.
        if (name == QLatin1String("br") || name == QLatin1String("img"))
            continue;
        // For "<p><b>x</b></p>" the level runs 1, 2, 1, 0, so the result is 2.
        level += m.captured(1).isEmpty() ? 1 : -1;
        deepest = std::max(deepest, level);
    }
    return deepest;
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The slots share no state, so their
// order does not matter.
class TestHtmlSanitizer : public QObject
{
    Q_OBJECT
private slots:
    void sanitizes_data();
    void sanitizes();
    void links_data();
    void links();
    void pictures_data();
    void pictures();
    void sampleMarkupIsKept();
    void nestingIsCapped_data();
    void nestingIsCapped();
    void lengthIsCapped();
};

void TestHtmlSanitizer::sanitizes_data()
{
    // Column names and types must match the QFETCH calls in sanitizes(), since the lookup happens
    // by name at run time.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("sanitized");

    QTest::newRow("kept markup") << "<p><b>B</b> <i>I</i> <em>E</em> <strong>S</strong></p>"
                                 << "<p><b>B</b> <i>I</i> <em>E</em> <strong>S</strong></p>";
    QTest::newRow("lists and breaks") << "<ul><li>a</li><li>b<br/>c</li></ul><ol><li>d</li></ol>"
                                      << "<ul><li>a</li><li>b<br>c</li></ul><ol><li>d</li></ol>";
    QTest::newRow("tag names in any case") << "<B>x</B><BR><P>y</p>"
                                           << "<b>x</b><br><p>y</p>";
    // The three attributes cover the three ways of writing a value: double quotes, single quotes
    // and none.
    QTest::newRow("other attributes dropped") << "<p onclick=\"steal()\" class='c' id=x>t</p>"
                                              << "<p>t</p>";
    // The style is rebuilt, not copied: the colour comes out in lower case, each colon is followed
    // by one space, and the last semicolon goes.
    QTest::newRow("span style: only safe properties")
        << "<span style=\"color:#C00; font-weight:bold; background:url(http://x/y)\">t</span>"
        << "<span style=\"color: #c00; font-weight: bold\">t</span>";
    QTest::newRow("span style with nothing safe") << "<span style=\"position:fixed\">t</span>"
                                                  << "<span>t</span>";
    // The "<b>" inside the script must not be read as markup, or a bold element would appear in
    // the output.
    QTest::newRow("script dropped with its content") << "a<script>alert('<b>')</script>b"
                                                     << "ab";
    QTest::newRow("style dropped with its content") << "<style>p{color:red}</style>x"
                                                    << "x";
    QTest::newRow("script end tag in any case") << "a<SCRIPT type=x>1</Script >b"
                                                << "ab";
    QTest::newRow("unclosed script drops the rest") << "a<script>b<p>c"
                                                    << "a";
    // Nothing takes the place of a dropped tag, so "Title" and "x" run together.
    QTest::newRow("unknown tags dropped, text kept") << "<div><h1>Title</h1><font>x</font></div>"
                                                     << "Titlex";
    QTest::newRow("tables dropped, text kept") << "<table><tr><td>Deck</td></tr></table>"
                                               << "Deck";
    QTest::newRow("comments and declarations dropped")
        << "<!DOCTYPE html>a<!-- <script>x</script> -->b<?php echo 1 ?>c"
        << "abc";
    QTest::newRow("text escaped") << "1 < 2 & 3 > 2"
                                  << "1 &lt; 2 &amp; 3 &gt; 2";
    // The decoded "<b>" is text and has to be escaped again, or it would turn into a real tag. The
    // expected bytes are UTF-8, hence fromUtf8.
    QTest::newRow("entities decoded and escaped again")
        << "&lt;b&gt; Tom &amp; Jerry &ndash; caf&eacute;"
        << QString::fromUtf8("&lt;b&gt; Tom &amp; Jerry \xE2\x80\x93 caf\xC3\xA9");
    QTest::newRow("ampersand that is no reference") << "AT&T"
                                                    << "AT&amp;T";
    QTest::newRow("open elements closed") << "<p><b>x"
                                          << "<p><b>x</b></p>";
    QTest::newRow("stray end tags dropped") << "x</b></li>y"
                                            << "xy";
    // The </b> closes the inner <i> first. The later </i> then matches nothing open and is
    // dropped, which leaves "y" plain.
    QTest::newRow("misnested tags closed in order") << "<b><i>x</b>y</i>"
                                                    << "<b><i>x</i></b>y";
    // The double quote stays as it is, because escaping of text covers only '<', '>' and '&'.
    QTest::newRow("tag cut off at the end shown as text") << "a <b class=\"x"
                                                          << "a &lt;b class=\"x";
    QTest::newRow("quoted '>' stays inside the tag") << "<span title=\"a>b\">t</span>"
                                                     << "<span>t</span>";
    QTest::newRow("empty") << ""
                           << "";
}

void TestHtmlSanitizer::sanitizes()
{
    QFETCH(QString, html);
    QFETCH(QString, sanitized);
    QCOMPARE(HtmlSanitizer::sanitize(html), sanitized);
    // Sanitising twice changes nothing more.
    QCOMPARE(HtmlSanitizer::sanitize(sanitized), sanitized);
}

void TestHtmlSanitizer::links_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("kept");

    QTest::newRow("https") << "https://www.example.com/a?b=1&c=2" << true;
    QTest::newRow("http") << "http://example.com" << true;
    QTest::newRow("mailto") << "mailto:sales@example.com" << true;
    QTest::newRow("tel") << "tel:+18005550142" << true;
    // The scheme is matched without regard to case, but the address is written out with its
    // capitals.
    QTest::newRow("scheme in capitals") << "HTTPS://example.com" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("javascript in mixed case") << "JaVaScRiPt:alert(1)" << false;
    // The reference decodes to a tab, which browsers ignore inside a scheme, so the check has to
    // work on the decoded address.
    QTest::newRow("javascript behind a tab") << "java&#x09;script:alert(1)" << false;
    QTest::newRow("javascript behind spaces") << "  javascript:alert(1)" << false;
    QTest::newRow("entity-encoded scheme") << "&#106;avascript:alert(1)" << false;
    QTest::newRow("vbscript") << "vbscript:msgbox" << false;
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("relative") << "/support" << false;
    QTest::newRow("http without host") << "http:///x" << false;
    // The attribute is still present here, with an empty value, because links() always writes an
    // href.
    QTest::newRow("no href") << "" << false;
}

void TestHtmlSanitizer::links()
{
    QFETCH(QString, href);
    QFETCH(bool, kept);
    // The address goes in unescaped, so a row must not contain a double quote, which would end the
    // attribute early. The onclick makes every row also check that other attributes are dropped.
    const QString html = QStringLiteral("See <a href=\"%1\" onclick=\"x()\">here</a>.").arg(href);
    const QString out = HtmlSanitizer::sanitize(html);
    if (kept) {
        // Decoding comes before trimming, so that spaces written as references are trimmed too.
        // For the "https" row the '&' is then escaped once, giving "b=1&amp;c=2".
        const QString cleaned = HtmlEntities::decode(href).trimmed();
        QCOMPARE(out, QStringLiteral("See <a href=\"%1\">here</a>.").arg(cleaned.toHtmlEscaped()));
        QVERIFY(HtmlSanitizer::isOpenableLink(cleaned));
    } else {
        // Shown as its text, with no link around it.
        QCOMPARE(out, QStringLiteral("See here."));
        // The address is passed untrimmed, so isOpenableLink() must itself refuse a script address
        // with spaces in front.
        QVERIFY(!HtmlSanitizer::isOpenableLink(HtmlEntities::decode(href)));
    }
}

void TestHtmlSanitizer::pictures_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("sanitized");

    QTest::newRow("content path with its sizes")
        << "<img src=\"/app/2014/info/a.jpg\" width=\"360\" height=\"240\" alt=\"A &amp; B\"/>"
        << "<img src=\"/app/2014/info/a.jpg\" width=\"360\" height=\"240\" alt=\"A &amp; B\">";
    QTest::newRow("event handlers dropped")
        << "<img src=\"/app/2014/info/a.jpg\" onerror=\"alert(1)\">"
        << "<img src=\"/app/2014/info/a.jpg\">";
    // A bad size costs only that attribute; the picture stays.
    QTest::newRow("absurd sizes dropped")
        << "<img src=\"/app/2014/info/a.jpg\" width=\"99999\" height=\"-3\">"
        << "<img src=\"/app/2014/info/a.jpg\">";
    // A picture whose source is refused disappears whole, leaving no empty tag.
    QTest::newRow("web address") << "<img src=\"http://tracker.example/p.gif\">"
                                 << "";
    QTest::newRow("file address") << "<img src=\"file:///etc/passwd\">"
                                  << "";
    // The path begins with the accepted root, so a test of the prefix alone would pass it. Its two
    // ".." steps climb from /app/2014 to "/", which gives /etc/passwd.
    QTest::newRow("leaves the content root") << "<img src=\"/app/2014/../../etc/passwd\">"
                                             << "";
    QTest::newRow("hidden segment") << "<img src=\"/app/2014/info/.secret.jpg\">"
                                    << "";
    // The C++ escape yields a single backslash in the path.
    QTest::newRow("backslash") << "<img src=\"/app/2014/info\\a.jpg\">"
                               << "";
    QTest::newRow("query") << "<img src=\"/app/2014/info/a.jpg?x=1\">"
                           << "";
    QTest::newRow("other root") << "<img src=\"/app/2015/info/a.jpg\">"
                                << "";
    QTest::newRow("no src") << "<img width=\"10\">"
                            << "";
}

void TestHtmlSanitizer::pictures()
{
    QFETCH(QString, tag);
    QFETCH(QString, sanitized);
    QCOMPARE(HtmlSanitizer::sanitize(tag), sanitized);
}

void TestHtmlSanitizer::sampleMarkupIsKept()
{
    // An info body as the sample catalogue stores it, once its entities are decoded:
    // everything it uses survives.
    const QString body = HtmlEntities::decode(QStringLiteral(
        "&lt;p&gt;&lt;img src=&quot;/app/2014/info/certification.jpg&quot; width=&quot;360&quot; "
        "height=&quot;240&quot;/&gt;&lt;/p&gt;&lt;p&gt;Designs marked IPEMA.&lt;/p&gt;&lt;ul&gt;"
        "&lt;li&gt;Ask about rubber &amp;amp; wood fibre &amp;ndash; both.&lt;/li&gt;&lt;/ul&gt;"
        "&lt;p&gt;Read more at &lt;a href=&quot;https://www.playsafety-cert.example&quot;&gt;the "
        "body&amp;rsquo;s site&lt;/a&gt;.&lt;/p&gt;"));
    // The body was decoded once above, so "&amp;amp;" became "&amp;" and "&amp;ndash;" became
    // "&ndash;". The sanitiser decodes that second layer, keeping the ampersand escaped and
    // writing the dash as a character.
    QCOMPARE(HtmlSanitizer::sanitize(body),
             QString::fromUtf8("<p><img src=\"/app/2014/info/certification.jpg\" width=\"360\" "
                               "height=\"240\"></p><p>Designs marked IPEMA.</p><ul><li>Ask about "
                               "rubber &amp; wood fibre \xE2\x80\x93 both.</li></ul><p>Read more "
                               "at <a href=\"https://www.playsafety-cert.example\">the "
                               "body\xE2\x80\x99s site</a>.</p>"));
    QCOMPARE(HtmlSanitizer::sanitize(QStringLiteral("<b>Customer Service</b><br/>1-800-555-0142")),
             QStringLiteral("<b>Customer Service</b><br>1-800-555-0142"));
}

void TestHtmlSanitizer::nestingIsCapped_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("levels");

    // Table tags are dropped at any depth, so this row yields bare text at depth 0.
    QTest::newRow("nested tables, 30 deep") << "<table><tr><td>"
                                            << "</td></tr></table>" << 30;
    // Each level opens two elements, 10,000 in all, and the text sits 40,000 characters in. It
    // must survive although most of the tags around it go.
    QTest::newRow("nested lists, 5000 deep") << "<ul><li>"
                                             << "</li></ul>" << 5000;
    // With no end tags in the input, the sanitiser has to close whatever it kept open.
    QTest::newRow("nested bold, 5000 deep, never closed") << "<b>"
                                                          << "" << 5000;
}

void TestHtmlSanitizer::nestingIsCapped()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(int, levels);
    const QString html = open.repeated(levels) + QStringLiteral("deep") + close.repeated(levels);
    const QString out = HtmlSanitizer::sanitize(html);
    QVERIFY(out.contains(QLatin1String("deep")));
    // The message reports the depth found, which the bare condition would not show.
    QVERIFY2(depth(out) <= HtmlSanitizer::MAX_DEPTH, qPrintable(QString::number(depth(out))));
    // Angle brackets in text are escaped, so equal counts mean that no tag was cut in half.
    QCOMPARE(out.count(QLatin1Char('<')), out.count(QLatin1Char('>')));
    QVERIFY(!out.contains(QLatin1String("<table")));
}

void TestHtmlSanitizer::lengthIsCapped()
{
    const QString unit = QStringLiteral("<b>word</b> ");
    // The unit is 12 characters long. The division rounds down before the tripling: a limit of
    // 1000 would give 83 * 3 = 249 units, or 2988 characters, well past the limit.
    const QString html = unit.repeated(int(HtmlSanitizer::MAX_LENGTH / unit.size()) * 3);
    const QString out = HtmlSanitizer::sanitize(html);
    // The slack leaves room for end tags added after the cut: at most MAX_DEPTH elements are open,
    // and even "</strong>" takes only 9 characters.
    QVERIFY(out.size() <= HtmlSanitizer::MAX_LENGTH + HtmlSanitizer::MAX_DEPTH * 10);
    QVERIFY(out.startsWith(unit));
    // The cut may fall inside a bold element, which must still be closed.
    QCOMPARE(count(out, "<b>"), count(out, "</b>"));
}

// Runs the tests under QCoreApplication, so no display is needed. The include below brings in the
// meta-object code, needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestHtmlSanitizer)
#include "tst_htmlsanitizer.moc"
