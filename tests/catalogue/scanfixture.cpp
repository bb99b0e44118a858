/*
 * Makes matching pairs for the scan tests: recognition references in the packaged content, and
 * image files of the same pictures to play as camera frames. Both start from picture(), which
 * derives its drawing from the seed alone, so the reference for seed 3 and the print of seed 3
 * show the same art.
 */
#include "scanfixture.h"

#include "recognition/recognitionreference.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

void ScanFixture::makeScanCatalogue(const QList<FixtureDesign> &designs,
                                    const QList<FixtureReference> &references) const
{
    // Creates the database file, so it has to run before the statements below add the recognition
    // table to it.
    makeCatalogue(designs);
    QString script = QStringLiteral(
        "CREATE TABLE image_recognition (id INTEGER PRIMARY KEY AUTOINCREMENT, data_file TEXT, "
        "linked_design_ids TEXT);\n");
    for (const FixtureReference &r : references) {
        script += QStringLiteral("INSERT INTO image_recognition (data_file, linked_design_ids) "
                                 "VALUES (%1, %2);\n")
                      .arg(SqliteFiles::quoted(r.dataFile), SqliteFiles::quoted(r.linkedIds));
        if (r.picture > 0) {
            const QByteArray bytes = RecognitionReference::fromPicture(picture(r.picture));
            // A failed check returns from this function only; the calling test goes on unless it
            // looks at the failure itself.
            QVERIFY(!bytes.isEmpty());
            writeBytes(QStringLiteral("/app/2014/_image_recognition/") + r.dataFile, bytes);
        }
    }
    // The script is cut at line ends, so each statement must stay on one line, including the
    // values put into it.
    for (const QString &statement : script.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        SqliteFiles::query(packagedDb(), statement);
    QCOMPARE(
        SqliteFiles::query(packagedDb(), QStringLiteral("SELECT * FROM image_recognition")).size(),
        references.size());
}

QImage ScanFixture::picture(int seed)
{
    // Blocks, rings, bars and a caption in colours of the seed: many strong corners,
    // and a layout of light and dark of its own.
    QRandomGenerator rng(quint32(seed) * 2654435761u + 7u);
    // Maps a random number from 0 up to 1 onto a to b: 0.5 with 12 and 90 gives 51.
    auto real = [&](double a, double b) { return a + (b - a) * rng.generateDouble(); };
    QImage image(480, 360, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(rng.bounded(360)), 40, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 70; ++i) {
        const QColor c = QColor::fromHsv(int(rng.bounded(360)), 90 + int(rng.bounded(160)),
                                         40 + int(rng.bounded(200)));
        const QRectF r(real(-20, 460), real(-20, 340), real(12, 90), real(12, 90));
        switch (rng.bounded(4)) {
        case 0:
            p.fillRect(r, c);
            break;
        case 1:
            p.setPen(QPen(c, real(3, 9)));
            // The painter keeps its brush between shapes; without this, a ring drawn after a
            // filled triangle would be filled too.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r);
            break;
        case 2:
            p.setPen(QPen(c, real(2, 7)));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        default:
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), r.bottomLeft()}));
            break;
        }
    }
    // The last shape may have been a triangle, which leaves no pen, and text drawn without a pen
    // would not show.
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 300, 480, 50), Qt::AlignCenter, QStringLiteral("PRINT %1").arg(seed));
    return image;
}

QString ScanFixture::printFile(int seed) const
{
    const QString file = path(QStringLiteral("prints/print-%1.png").arg(seed));
    // The print on a white border, as it comes out of a printer.
    const QImage art = picture(seed);
    // A picture of 480 x 360 gives a print of 520 x 400, with 20 pixels of white on each side.
    QImage print(art.width() + 40, art.height() + 40, QImage::Format_RGB32);
    print.fill(Qt::white);
    // The temporary painter ends with this statement, so the image is complete before it is
    // written.
    QPainter(&print).drawImage(20, 20, art);
    TestFiles::writeImage(file, print, "PNG");
    return file;
}

QString ScanFixture::emptyDeskFile() const
{
    const QString file = path(QStringLiteral("prints/desk.png"));
    QImage desk(640, 480, QImage::Format_RGB32);
    desk.fill(QColor(150, 110, 80));
    QPainter p(&desk);
    p.setPen(QPen(QColor(120, 85, 60), 3));
    // Draws 21 lines, from y = 10 to y = 470, each dropping 7 pixels across the desk.
    for (int y = 10; y < 480; y += 23)
        p.drawLine(0, y, 640, y + 7);
    TestFiles::writeImage(file, desk, "PNG");
    return file;
}

// Sets the id, title and tile path and leaves the other fields at their defaults; the tile picture
// itself is not written here.
FixtureDesign ScanFixture::design(const QString &id)
{
    FixtureDesign d;
    d.id = id;
    d.title = QStringLiteral("Design %1").arg(id);
    d.thumbnail = tilePath(id);
    return d;
}
