#pragma once

#include "support/testsandbox.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class Stage;

// One design of a test catalogue, with every column the case-study screen reads.
struct StudyDesign
{
    QString id;
    QString title;
    QString type = QStringLiteral("Custom");
    QString ages = QStringLiteral("5-12yr");
    QString systemType = QStringLiteral("Classic");
    QString city = QStringLiteral("Lakeside");
    QString state = QStringLiteral("Ontario");
    QString country = QStringLiteral("Canada");
    QString minimumArea;
    QString maxFallHeight;
    qint64 price = 0;
    QString ipemaCsa;
    QString story = QStringLiteral("A playground by the lake.");
    QString disclaimer;
    QString palette;
    QString partnerLogo;
    QString partnerUrl;
    QString shareUrl;
    // Default picture: a photograph written at bg.jpg unless photo is false; the row
    // points at it either way.
    bool photo = true;
    // Without it the design has no 'Default' media row at all.
    bool defaultRow = true;
    QColor colour = QColor(40, 120, 200);
    QStringList media;                         // other media types ("photo", "video", "2d")
    QList<QPair<QString, QString>> components; // (component_type, component)
    int related = 0;
    // thumbnail_url of the 'Default' media row.
    QString defaultThumbnail;
    // Media rows with their own paths: {media_type, url, thumbnail_url}.
    QList<QStringList> mediaRows;
    // Related rows: {title, design_url, price_approx, thumbnail_url}.
    QList<QStringList> relatedRows;
};

// The case-study screen's sandbox (see TestSandbox; the content server is a closed port),
// with content path resolution, screen size, navigation states and opened links reset
// before and after, and a stage with its ticker stopped. Photographs are real JPEG files.
class StudyFixture : public TestSandbox
{
public:
    StudyFixture();
    ~StudyFixture();

    static QString photoPath(const QString &designId);

    void writePhoto(const QString &contentPath, QSize size, QColor colour) const;
    void makeCatalogue(const QList<StudyDesign> &designs,
                       const QList<QPair<QString, QString>> &colours = {}) const;

    // Loads a design into the playground record and waits for its announcement.
    static bool load(const QString &designId, uint index = 0, bool transition = false);
    // The case-study rows of the designs, in the given order, as a list screen publishes.
    static QVariantList rows(const QList<StudyDesign> &designs);

    Stage *stage() const { return _stage.get(); }

private:
    std::unique_ptr<Stage> _stage;
};
