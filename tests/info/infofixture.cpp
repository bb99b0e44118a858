/*
 * Turns rows given by a test into a real SQLite catalogue, and gives the tests a tap that answers
 * with pass or fail. tables() writes the SQL, and writeDatabase() appends it to the shared
 * catalogue tables in the sandbox's packaged file, so a test writes its rows before it opens the
 * database.
 */
#include "infofixture.h"

#include "core/scriptcommands.h"
#include "support/sqlitefiles.h"
#include "support/testsandbox.h"

#include <QTest>

namespace InfoFixture {

QString tables(const QList<InfoRow> &info, const QList<ContactRow> &contacts)
{
    const auto quoted = &SqliteFiles::quoted;
    QString script = QStringLiteral(
        "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, topic TEXT, copy TEXT);\n"
        "CREATE TABLE contact (id INTEGER PRIMARY KEY AUTOINCREMENT, label TEXT, url TEXT, "
        "sort_order);\n");
    // The multi-argument arg() fills both markers in one pass, so a %2 inside a topic stays as
    // text.
    for (const InfoRow &row : info)
        script += QStringLiteral("INSERT INTO info (topic, copy) VALUES (%1, %2);\n")
                      .arg(quoted(row.topic), quoted(row.copy));
    for (const ContactRow &row : contacts) {
        // sort_order has no declared type, so SQLite keeps the kind of literal it gets: the text
        // "10" goes in quoted and stays text, the number 10 goes in bare.
        const QString order = row.sortOrder.typeId() == QMetaType::QString
                                  ? quoted(row.sortOrder.toString())
                                  : row.sortOrder.toString();
        script +=
            QStringLiteral("INSERT INTO contact (label, url, sort_order) VALUES (%1, %2, %3);\n")
                .arg(quoted(row.label), quoted(row.url), order);
    }
    return script;
}

void writeDatabase(const TestSandbox &sandbox, const QList<InfoRow> &info,
                   const QList<ContactRow> &contacts)
{
    SqliteFiles::create(sandbox.packagedDb(),
                        SqliteFiles::catalogueTables() + tables(info, contacts));
}

QString encoded(const QString &html)
{
    return html.toHtmlEscaped();
}

QString longCopy(int paragraphs)
{
    const QString paragraph = QStringLiteral(
        "<p>Every structure in this catalogue is a real installation, photographed after "
        "opening day with the families who use it, and described by the team that built "
        "it.</p>");
    return paragraph.repeated(paragraphs);
}

bool tap(QGraphicsView *view, QGraphicsItem *item)
{
    const QString error = ScriptCommands::tapItem(view, item, QStringLiteral("the item"));
    // The boolean alone would lose the reason, so it goes to the test log.
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty();
}

} // namespace InfoFixture
