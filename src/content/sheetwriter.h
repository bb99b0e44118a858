#pragma once

#include "content/databaseconnection.h"
#include "content/sheetplan.h"

#include <QString>
#include <QStringList>

// Writes one planned sheet into its table as a single transaction: the table is
// dropped, created again and filled. Rows that fail are skipped and reported; when the
// table cannot be dropped, created or committed, everything is rolled back and the
// previous table stays as it was. Used by the application's importer (on the database
// worker) and by the blocking import of the content tool alike.
class SheetWriter
{
public:
    struct Result
    {
        bool ok = false;
        QString table;
        int rowsWritten = 0;
        QStringList skipped; // one message per row left out, naming sheet and line
        QString error;       // why the table was not written
    };

    static Result write(DatabaseConnection &connection, const SheetPlan &plan);
};
