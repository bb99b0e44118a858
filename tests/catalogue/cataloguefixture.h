#pragma once

#include "support/testsandbox.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

// One design of a test catalogue: its case_studies row and its 'Default' media row
// (left out when hasDefault is false).
struct FixtureDesign
{
    QString id;
    QString title;
    QString type = QStringLiteral("Custom");
    QString ages = QStringLiteral("5-12yr");
    QString thumbnail; // content path of the tile picture; may be empty
    QString city = QStringLiteral("Lakeside");
    QString state = QStringLiteral("Ontario");
    QString country = QStringLiteral("Canada");
    bool hasDefault = true;
};

struct FixtureFeature
{
    QString image;    // content path of the slide picture
    QString designId; // linked_design_id
    int sortOrder = 0;
};

// The catalogue screens' sandbox (see TestSandbox; the content server is a closed port),
// with content path resolution, screen size and navigation states reset before and after.
// Pictures are real files.
class CatalogueFixture : public TestSandbox
{
public:
    CatalogueFixture();
    ~CatalogueFixture();

    void writePicture(const QString &contentPath, QSize size, QColor colour) const;
    void writeBytes(const QString &contentPath, const QByteArray &bytes) const;

    // Writes the packaged database with these designs and features.
    void makeCatalogue(const QList<FixtureDesign> &designs,
                       const QList<FixtureFeature> &features = {}) const;

    // The navigation states the catalogue screens change to, registered on a fresh
    // machine with no current state.
    static void registerNavStates();

    // A content path for a test picture of a design.
    static QString tilePath(const QString &designId);
    static QString slidePath(int n);
};
