// The case study's HTML fields go through the same sanitiser as the drawer's pages:
// component names with hostile markup, nested tables among them, are laid out as their
// text, and the sample catalogue's lists and line breaks look as before.

#include "artwork/artwork.h"
#include "detail/casestudycomponentspanel.h"
#include "detail/casestudydetailspanel.h"
#include "detail/casestudynarrowfield.h"
#include "detail/casestudytext.h"

#include <QTest>
#include <QTextDocument>

class TestFieldMarkup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Artwork::loadFonts(); }

    void componentListsAreSanitised_data()
    {
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<QString>("text");
        // Each component takes a line of its own, so the names are joined by a newline in the
        // plain text.
        QTest::newRow("plain names") << QStringList{"Square Deck at 60 in.", "Octagonal Roof"}
                                     << "Square Deck at 60 in.\nOctagonal Roof";
        QTest::newRow("ampersand") << QStringList{"Slide & Swing"} << "Slide & Swing";
        // Thirty levels must come down to the one word inside, with no blank lines left by the
        // cells.
        QTest::newRow("nested tables, 30 deep")
            << QStringList{QString("<table><tr><td>").repeated(30) + "Deck" +
                           QString("</td></tr></table>").repeated(30)}
            << "Deck";
        QTest::newRow("script and handlers")
            << QStringList{"<script>alert(1)</script><b onclick=\"x()\">Roof</b>"} << "Roof";
    }
    void componentListsAreSanitised()
    {
        QFETCH(QStringList, components);
        QFETCH(QString, text);
        CaseStudyNarrowField field(CaseStudyComponentsPanel::COLUMN_WIDTH);
        // The heading is sanitised as well: its table is never closed, yet the text inside
        // survives and the entity is decoded once, giving "Decks & Roofs".
        field.setContent("Decks <table><tr><td>&amp; Roofs",
                         CaseStudyComponentsPanel::htmlList(components));
        QCOMPARE(field.content_txt()->toPlainText(), text);
        QCOMPARE(field.heading_txt()->toPlainText(), QString("Decks & Roofs"));
        // The plain text could match even with a table in the layout, so the document's own HTML
        // is checked too.
        QVERIFY(!field.content_txt()->toHtml().contains("<table"));
    }

    void detailsFieldsKeepTheirBreaks()
    {
        CaseStudyNarrowField field(CaseStudyDetailsPanel::COLUMN_WIDTH);
        // The tilde becomes the line break, while the ampersand and the angle brackets are
        // ordinary characters here. <Featured> must therefore show as text and not vanish as an
        // unknown tag.
        field.setContent("Playsystem Type",
                         CaseStudyDetailsPanel::systemTypeText("Play & Learn~<Featured>"));
        QCOMPARE(field.content_txt()->toPlainText(), QString("Play & Learn\n<Featured>"));
    }
};

QTEST_MAIN(TestFieldMarkup)
#include "tst_fieldmarkup.moc"
