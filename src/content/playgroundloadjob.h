#pragma once

#include "content/contentjob.h"
#include "content/playgroundrecord.h"

#include <QHash>
#include <QString>

struct SQLError;
struct SQLResult;

// Reads one design for the case study: its row joined with its 'Default' media row,
// its other media, its components and its related items, and the colour chart when
// asked to, as five queries between begin() and commit(). It succeeds once every
// query has answered with record() (and colorTable()) filled, and fails with
// NoSuchDesign, NoDefaultMedia or QueryFailed (the first failing query's error).
// Answers that arrive after the job has ended are ignored.
class PlaygroundLoadJob : public ContentJob
{
    Q_OBJECT
public:
    enum Error {
        NoSuchDesign = FirstJobError,
        NoDefaultMedia,
        QueryFailed,
    };

    PlaygroundLoadJob(const QString &designId, bool withColors, QObject *parent = nullptr);

    QString designId() const { return _designId; }
    const PlaygroundRecord &record() const { return _record; }
    bool hasColorTable() const { return _withColors; }
    const QHash<QString, QString> &colorTable() const { return _colorTable; }

protected:
    void doStart() override;

private:
    enum Part { Study, Media, Components, Related, Colors };

    // Runs one query of the load; its answer goes to fill unless the job has ended.
    void ask(Part part, const QString &sql, const QVariantList &params,
             void (PlaygroundLoadJob::*fill)(const SQLResult &));
    void answered();
    void failed(Part part, const SQLError &error);
    void fillStudy(const SQLResult &result);
    void fillMedia(const SQLResult &result);
    void fillComponents(const SQLResult &result);
    void fillRelated(const SQLResult &result);
    void fillColors(const SQLResult &result);
    void explainMissingStudy(const SQLResult &result);

    QString _designId;
    bool _withColors;
    bool _studyFound = false;
    int _waiting = 0; // queries not yet answered
    PlaygroundRecord _record;
    QHash<QString, QString> _colorTable;
};
