#pragma once

#include <QString>

// A failed statement: message is the general kind of failure, details what the engine
// said about this statement, operation what was attempted ("execute", "begin",
// "commit", "open", "close"). code is the engine's result code (0 when not from it).
struct SQLError
{
    QString message;
    QString details;
    QString operation;
    int code = 0;

    QString toString() const
    {
        return operation + QStringLiteral(": ") + message + QStringLiteral(" (") + details +
               QStringLiteral(")");
    }
};
