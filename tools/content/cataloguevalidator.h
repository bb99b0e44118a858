#pragma once

#include <QList>
#include <QString>

// The "validate" command: reads the sheets of an application directory exactly as the
// importer does and reports, with sheet and line, what would break or vanish in the
// application: content paths naming missing files or pictures that do not decode,
// designs without a Default media row, unknown age codes, palette colours missing from
// the colour chart, duplicate design ids, malformed lists, refused headers (the same
// SheetPlan as the import, so the two agree on every sheet, its column limit included),
// rows the import would skip, links of kinds the application does not open, and
// recognition references it cannot read.
// Problems that only degrade the display (a related item of an unknown design, a
// missing wide video thumbnail) are warnings.
class CatalogueValidator
{
public:
    struct Problem
    {
        enum Severity { Error, Warning };
        Severity severity = Error;
        QString sheet; // "media.csv"; empty for the content folder itself
        int line = 0;  // 1-based line of the sheet; 0 for the whole sheet
        QString message;

        QString toString() const;
    };

    static QList<Problem> validate(const QString &appDir);
    static int errorCount(const QList<Problem> &problems);
};
