#pragma once

#include "cataloguefixture.h"

#include <QImage>
#include <QList>
#include <QString>

// One image_recognition row: the reference's file name in the recognition folder and the
// linked design ids (or pricing tags); picture is the seed of the printed picture whose
// reference file is written there (0: no file is written).
struct FixtureReference
{
    QString dataFile;
    QString linkedIds;
    int picture = 0;
};

// The scan screen's sandbox: a catalogue with an image_recognition table, reference files
// made from drawn pictures by the recognition's own reference maker, and the printed
// pictures as files to play as camera frames.
class ScanFixture : public CatalogueFixture
{
public:
    // Writes the catalogue and the reference files.
    void makeScanCatalogue(const QList<FixtureDesign> &designs,
                           const QList<FixtureReference> &references) const;

    // The printed picture of a seed (the pricing cards are seeds 1 and 2), and a file of
    // it to play as the camera's frames.
    static QImage picture(int seed);
    QString printFile(int seed) const;
    // A file showing no printed picture: an empty desk.
    QString emptyDeskFile() const;

    static FixtureDesign design(const QString &id);
};
