#pragma once

#include "content/contentjob.h"

#include <QString>

// Waits until the application's database connection is open: connects (the file named
// by the data-store key database_name) unless the database is open or opening already.
// Succeeds at the next "open" announcement, or soon after start() when the database is
// open already; fails with OpenFailed and the reason when no usable file could be
// opened. Later openings and closings are not its business (DatabaseNotifier tells
// those).
class DatabaseOpenJob : public ContentJob
{
    Q_OBJECT
public:
    enum Error { OpenFailed = FirstJobError };

    using ContentJob::ContentJob;

protected:
    void doStart() override;
};
