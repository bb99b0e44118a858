/*
 * Drives the content tool from end to end: a small sample catalogue is written and imported once,
 * then checked as a database, as pictures, videos and PDF drawings, and through the recognizer.
 * initTestCase() runs the tool's sample and import commands and then plans the same catalogue
 * again in this process, so later tests compare what lies on disk with _plan. That works only
 * while the tool and the planner are given the same options. Tests that damage sheets or need
 * another catalogue write to their own subfolders of the temporary directory, so _app stays as the
 * first import left it.
 */
#include "toolfixture.h"

#include "catalogueplanner.h"
#include "contentimport.h"
#include "samplevideo.h"

#include "content/contentschema.h"
#include "platform/settings.h"
#include "recognition/imagerecognizer.h"
#include "recognition/recognitionreference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/videoio.hpp>
#include <sqlite3.h>

using namespace ToolFixture;

namespace {

// These two values go both to the tool and to the planner. The tests also expect the resulting
// plan to contain certain cases, such as a video, a brochure and a price with separators, so
// another count or seed can make them fail for lack of such a case.
const int Designs = 10;
const quint32 Seed = 7;

// Read-only access to an imported database. It owns the connection and closes it when it goes out
// of scope.
class Db
{
public:
    explicit Db(const QString &file)
    {
        // Without the create flag a missing file is an error; otherwise SQLite would make an empty
        // database and the test would fail later and less clearly.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &_db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // as well. Null then makes isOpen() false, and closing null in the destructor does
            // nothing.
            sqlite3_close(_db);
            _db = nullptr;
        }
    }
    ~Db() { sqlite3_close(_db); }
    bool isOpen() const { return _db != nullptr; }

    // Rows of a query, each cell as text with its SQLite type name in front ("integer:5").
    QList<QStringList> rows(const QString &sql, const QString &bind = QString()) const
    {
        QList<QStringList> out;
        sqlite3_stmt *st = nullptr;
        // A statement that does not compile gives an empty list, the same as a query without rows.
        // databaseHoldsEverySheetRow() uses this to notice a missing table.
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return out;
        const QByteArray value = bind.toUtf8();
        // Only a null string means that the query has no parameter; an empty but non-null string
        // is still bound, as empty text.
        if (!bind.isNull())
            sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The type must be read before sqlite3_column_text(), which may convert the cell
                // and leave its type undefined.
                const int type = sqlite3_column_type(st, c);
                const QString name = type == SQLITE_INTEGER ? QStringLiteral("integer")
                                     : type == SQLITE_TEXT  ? QStringLiteral("text")
                                     : type == SQLITE_NULL  ? QStringLiteral("null")
                                                            : QStringLiteral("other");
                // A null cell has no text, which fromUtf8() turns into an empty string. It
                // therefore reads "null:" and stays distinct from an empty text cell, "text:".
                row.append(
                    name + QLatin1Char(':') +
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            }
            out.append(row);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3 *_db = nullptr;
};

// Gives the form in which Db::rows() must return a price from a sheet: "1,250,000" becomes
// "integer:1250000" and an empty cell "integer:0". Because of the prefix, a price stored as text
// fails the comparison even if its digits are right.
QString integerOfPriceCell(const QString &cell)
{
    QString digits = cell;
    digits.remove(QLatin1Char(','));
    return QStringLiteral("integer:") + (digits.isEmpty() ? QStringLiteral("0") : digits);
}

} // namespace

// Qt Test runs initTestCase() first and skips the other tests if it fails, so they may rely on
// _app and _plan being filled.
class TestContentTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sampleImportValidateSucceed();
    void databaseHoldsEverySheetRow();
    void designRowsKeepTheirValues();
    void picturesHaveTheSizesTheScreensUse();
    void videosAreShortH264Files();
    void documentsArePdfDrawings();
    void printsAreRecognisedAsTheirReference();
    void recognizeCommandNamesTheReference();
    void sampleIsDeterministicForASeed();
    void sampleRefusesAFolderItDidNotWrite();
    void commandLineErrors_data();
    void commandLineErrors();
    void failedImportKeepsThePreviousDatabase();
    void importShowsProgressOnATerminal();

private:
    // Joins the two by plain concatenation, so contentPath has to bring its own leading slash, as
    // "/app/2014/defaults/" does.
    QString content(const QString &contentPath) const { return _app + contentPath; }

    // Holds the catalogues the tests write, each in its own subfolder, and removes them from disk
    // when the test object is destroyed.
    QTemporaryDir _dir;
    QString _app;
    // The source of the expected values: paths, sizes, texts and counts are taken from here and
    // looked up in _app.
    CataloguePlan _plan;
};

void TestContentTool::initTestCase()
{
    QVERIFY(_dir.isValid());
    _app = _dir.filePath(QStringLiteral("app"));
    const Run sample =
        runTool({QStringLiteral("sample"), QStringLiteral("--designs"), QString::number(Designs),
                 QStringLiteral("--seed"), QString::number(Seed), _app});
    QVERIFY2(sample.code == 0, qPrintable(sample.err));
    const Run import = runTool({QStringLiteral("import"), _app});
    QVERIFY2(import.code == 0, qPrintable(import.err));

    // The tool ran in another process, so its plan is made again here. The addresses come from the
    // current settings, which must agree with those the tool saw, or planned text built from them
    // would differ from the sheets.
    CataloguePlanner::Options options;
    options.designs = Designs;
    options.seed = Seed;
    options.makerUrl = Settings::current().makerUrl;
    options.catalogueUrl = Settings::current().catalogueUrl;
    options.certificationUrl = Settings::current().certificationUrl;
    _plan = CataloguePlanner::make(options);
    QCOMPARE(_plan.designs.size(), Designs);
}

void TestContentTool::sampleImportValidateSucceed()
{
    const Run validate = runTool({QStringLiteral("validate"), _app});
    QVERIFY2(validate.code == 0, qPrintable(validate.out + validate.err));
    QVERIFY(validate.out.contains(QStringLiteral("validate: 0 errors")));
}

void TestContentTool::databaseHoldsEverySheetRow()
{
    const Db db(ContentImport::databasePath(_app));
    QVERIFY(db.isOpen());
    for (const QString &table : ContentSchema::allTables()) {
        QStringList lines =
            readLines(_app + QStringLiteral("/config/") + table + QStringLiteral(".csv"));
        // The first two lines of a sheet are not rows, so a sheet of 12 lines must give a count of
        // 10. Asking for more than two lines makes sure that the comparison below never passes on
        // a table without rows.
        QVERIFY2(lines.size() > 2, qPrintable(table));
        // SQL cannot bind a table name as a parameter, so it is joined into the statement; it
        // comes from the schema and not from a sheet.
        const QList<QStringList> count = db.rows(QStringLiteral("SELECT count(*) FROM ") + table);
        // count(*) gives one row even for an empty table, so no row at all means that the
        // statement failed.
        QVERIFY2(!count.isEmpty(), qPrintable(table + QStringLiteral(" is missing")));
        QCOMPARE(count.first().first(), QStringLiteral("integer:%1").arg(lines.size() - 2));
    }
    // The column marked for exclusion in the header is not imported.
    const QList<QStringList> columns = db.rows(QStringLiteral("PRAGMA table_info(case_studies)"));
    QStringList names;
    // table_info gives one row per column, with the column's name in the second cell. Cutting the
    // type prefix turns "text:price_approx" into "price_approx".
    for (const QStringList &c : columns)
        names.append(c.value(1).section(QLatin1Char(':'), 1));
    QVERIFY(names.contains(QStringLiteral("price_approx")));
    QVERIFY(!names.contains(QStringLiteral("DB_EXCLUDE")));
    QCOMPARE(names.size(), 22); // id and the 21 declared columns
}

void TestContentTool::designRowsKeepTheirValues()
{
    // What the sheets carry (quoted commas, entities, separators in prices) reads back
    // from the database exactly as planned.
    const Db db(ContentImport::databasePath(_app));
    // These record whether the plan contained the awkward values at all. Without the checks after
    // the loop, the comparisons could pass on plain text and prove nothing about quoting or
    // separators.
    bool sawSeparators = false, sawCommaInStory = false, sawEntity = false;
    for (const SampleDesign &d : _plan.designs) {
        const QList<QStringList> rows =
            db.rows(QStringLiteral("SELECT design_title, story, price_approx, location_city, "
                                   "color_palette, minimum_area, "
                                   "share_url FROM case_studies WHERE design_id = ?"),
                    d.id);
        // The design id must find exactly one row, which also makes it valid to take the first one
        // below.
        QCOMPARE(rows.size(), 1);
        const QStringList &r = rows.first();
        QCOMPARE(r[0], QStringLiteral("text:") + d.title);
        QCOMPARE(r[1], QStringLiteral("text:") + d.story);
        // The price is the one cell here that changes on import, from text with separators to an
        // integer; the other six must come back unchanged.
        QCOMPARE(r[2], integerOfPriceCell(d.price));
        QCOMPARE(r[3], QStringLiteral("text:") + d.city);
        QCOMPARE(r[4], QStringLiteral("text:") + d.palette);
        QCOMPARE(r[5], QStringLiteral("text:") + d.minimumArea);
        QCOMPARE(r[6], QStringLiteral("text:") + d.shareUrl);
        sawSeparators |= d.price.contains(QLatin1Char(','));
        sawCommaInStory |= d.story.contains(QLatin1Char(','));
        sawEntity |= d.story.contains(QLatin1Char('&')) || d.title.contains(QLatin1Char('&'));
        // Counting per design also catches media rows linked to the wrong design, which the total
        // for the table would not show.
        const QList<QStringList> media =
            db.rows(QStringLiteral("SELECT count(*) FROM media WHERE linked_design_id = ?"), d.id);
        QCOMPARE(media.first().first(), QStringLiteral("integer:%1").arg(d.media.size()));
    }
    QVERIFY(sawSeparators);
    QVERIFY(sawCommaInStory);
    QVERIFY(sawEntity);
}

void TestContentTool::picturesHaveTheSizesTheScreensUse()
{
    // Asks the reader for the size instead of decoding the whole picture. A file that cannot be
    // read gives an invalid size, which matches none of the expected ones.
    auto sizeOf = [this](const QString &path) { return QImageReader(content(path)).size(); };
    bool larger = false, smaller = false;
    int videos = 0;
    for (const DesignArt &art : _plan.art) {
        QCOMPARE(sizeOf(art.tilePath()), QSize(294, 163));
        QCOMPARE(sizeOf(art.backgroundPath()), QSize(969, 768));
        for (int p = 0; p < art.photoSizes.size(); ++p) {
            const QSize size = sizeOf(art.photoPath(p));
            QCOMPARE(size, art.photoSizes[p]);
            // A photograph counts as larger when either side goes beyond 1024 x 768: 1200 x 700 is
            // larger, while 1024 x 768 itself is not. The plan must hold both kinds, so that
            // neither goes untested.
            larger |= size.width() > 1024 || size.height() > 768;
            smaller |= size.width() <= 1024 && size.height() <= 768;
            QCOMPARE(sizeOf(art.photoThumbnailPath(p)).width(), 348);
        }
        for (int v = 0; v < art.videos; ++v) {
            const QString thumb = art.videoThumbnailPath(v);
            const QSize square = sizeOf(thumb);
            // An unreadable file has the size -1 x -1, which would pass as a square, so validity
            // is checked first.
            QVERIFY(square.isValid());
            QCOMPARE(square.width(), square.height());
            // Each video has a second, wide thumbnail whose path is derived from that of the
            // square one. It is 164 pixels high, one more than a design's tile.
            QCOMPARE(sizeOf(ContentSchema::wideThumbnail(thumb)), QSize(294, 164));
            ++videos;
        }
    }
    QVERIFY(larger);
    QVERIFY(smaller);
    QVERIFY(videos > 0);
    for (const SampleSlide &s : _plan.slides)
        QCOMPARE(sizeOf(s.image), QSize(969, 768));
    QVERIFY(_plan.slides.size() >= 6 && _plan.slides.size() <= 10);
    for (const QString &d : {QStringLiteral("2d-thumb.png"), QStringLiteral("3d-thumb.png"),
                             QStringLiteral("gallery-thumb.png")})
        QVERIFY2(!QImage(content(QStringLiteral("/app/2014/defaults/") + d)).isNull(),
                 qPrintable(d));
    for (const SamplePartner &p : _plan.partners) {
        const QImage logo(content(p.logo));
        QVERIFY(!logo.isNull());
        // A logo saved in a format without transparency, such as JPEG, fails here.
        QVERIFY(logo.hasAlphaChannel());
    }
    // A drawn photograph is no flat box: its colours spread widely.
    const QImage bg(content(_plan.art.first().backgroundPath()));
    // Takes every seventh pixel both ways, which makes 139 x 110 = 15290 samples for a 969 x 768
    // picture. The mask keeps the upper four bits of red, green and blue and drops alpha, so
    // nearly equal shades count as one and at most 4096 different values can occur.
    QSet<QRgb> colours;
    for (int y = 0; y < bg.height(); y += 7) {
        for (int x = 0; x < bg.width(); x += 7)
            colours.insert(bg.pixel(x, y) & 0xF0F0F0);
    }
    QVERIFY2(colours.size() > 150, qPrintable(QString::number(colours.size())));
}

void TestContentTool::videosAreShortH264Files()
{
    int checked = 0;
    for (const DesignArt &art : _plan.art) {
        for (int v = 0; v < art.videos; ++v) {
            const QString path = content(art.videoPath(v));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // An MP4 file starts with a four-byte box length followed by the box type, so bytes 4
            // to 7 must read "ftyp". The H.264 mark "avc1" has to turn up within these first 64
            // KiB.
            const QByteArray head = f.read(64 * 1024);
            QVERIFY2(head.mid(4, 4) == "ftyp", qPrintable(path));
            QVERIFY(head.contains("avc1"));
            cv::VideoCapture capture(QFile::encodeName(path).toStdString());
            QVERIFY(capture.isOpened());
            QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), SampleVideo::WIDTH);
            QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_HEIGHT)), SampleVideo::HEIGHT);
            int frames = 0;
            // These two are compared after the loop. The L1 norm adds up the differences of all
            // channels while total() counts pixels, so the limit of 5 is per pixel: a change of 2
            // in each of three channels already gives 6.
            cv::Mat frame, first, last;
            // Decodes the whole video and counts what really comes out, so a file whose frames are
            // cut off or cannot be decoded fails even if its header looks right.
            while (capture.read(frame)) {
                // read() may reuse the buffer of frame, and assigning a Mat shares its data.
                // Without clone(), first and last could end up as the same picture.
                if (frames == 0)
                    first = frame.clone();
                last = frame.clone();
                ++frames;
            }
            QCOMPARE(frames, SampleVideo::FPS * SampleVideo::SECONDS);
            // The camera moves: the last frame is not the first.
            QVERIFY(cv::norm(first, last, cv::NORM_L1) / double(first.total()) > 5);
            ++checked;
        }
    }
    QVERIFY(checked > 0);
}

void TestContentTool::documentsArePdfDrawings()
{
    QStringList files;
    int brochures = 0;
    for (const DesignArt &art : _plan.art) {
        if (art.drawings)
            files << art.planPath() << art.viewPath();
        // Brochures are checked apart from the other documents because they must have exactly two
        // pages; the drawings below need at least one and are also looked at for ink.
        if (art.brochure) {
            QPdfDocument doc;
            QCOMPARE(doc.load(content(art.brochurePath())), QPdfDocument::Error::None);
            QCOMPARE(doc.pageCount(), 2);
            ++brochures;
        }
    }
    // The sheets are indexes into _plan.art, not designs themselves.
    for (int a : _plan.sheets)
        files << _plan.art[a].sheetPath();
    QVERIFY(!files.isEmpty());
    QVERIFY(brochures > 0);
    for (const QString &file : files) {
        QPdfDocument doc;
        QCOMPARE(doc.load(content(file)), QPdfDocument::Error::None);
        QVERIFY(doc.pageCount() >= 1);
        QImage page(200, 160, QImage::Format_RGB32);
        // A rendered page can have a transparent background. Painted over white it stays white;
        // read directly, its empty parts could pass for black ink.
        page.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels of the page are read.
            QPainter p(&page);
            p.drawImage(0, 0, doc.render(0, QSize(200, 160)));
        }
        int inked = 0;
        // Counts pixels darker than grey 200. The page has 200 x 160 = 32000 pixels, so the limit
        // of 500 asks for ink on about 1.6 percent of it. If rendering fails, the page stays white
        // and the count is 0.
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                inked += qGray(page.pixel(x, y)) < 200;
        }
        QVERIFY2(inked > 500, qPrintable(file)); // a drawing, not an empty page
    }
}

void TestContentTool::printsAreRecognisedAsTheirReference()
{
    // The two pricing cards and the design prints must each be told apart by the
    // recognizer the scan screen uses, with its scan-screen set-up.
    auto recognizer = ImageRecognizer::create();
    QVERIFY(recognizer);
    QVERIFY(recognizer->initialise(320, 240, 300, 150, 50));
    recognizer->setupIndexing(12, 10, true);
    recognizer->setMatchThreshold();
    recognizer->setMaxReferencesPerFrame(12);
    QStringList files;
    for (const SampleReference &ref : _plan.references) {
        QFile f(content(ContentSchema::RECOGNITION_ROOT + ref.file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(RecognitionReference::parse(bytes).has_value(), qPrintable(ref.file));
        // Ids must be handed out as 0, 1, 2 and so on in the order of adding. files grows in the
        // same order, which lets files.value(id) below turn a detected id back into a file name.
        QCOMPARE(recognizer->addReference(bytes), int(files.size()));
        files.append(ref.file);
    }
    QList<DetectedReference> detected;
    int reports = 0;
    // No event loop runs in this test, so the signal has to arrive while detect() is still
    // running; the results are read directly after that call.
    connect(recognizer.get(), &ImageRecognizer::detected, this,
            [&](const QList<DetectedReference> &refs) {
                detected = refs;
                ++reports;
            });
    for (int i = 0; i < _plan.references.size(); ++i) {
        const SampleReference &ref = _plan.references[i];
        // Page references have been learnt with the others, so a print can still be mistaken for
        // one of them, but they are not shown to the recognizer here.
        if (ref.kind == SampleReference::Page)
            continue;
        // The print has the base name of its reference: "pricing-off.ref" belongs to
        // "prints/pricing-off.jpg".
        const QString print = _app + QStringLiteral("/prints/") +
                              QFileInfo(ref.file).completeBaseName() + QStringLiteral(".jpg");
        const QImage picture(print);
        QVERIFY2(!picture.isNull(), qPrintable(print));
        // As the camera sees it: the print filling most of a 320 x 240 frame.
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(QColor(90, 90, 90));
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Fits the print into 300 x 224 without distorting it, so some grey is left on every
            // side. A square print becomes 224 x 224 and is drawn at (48, 8).
            const QImage scaled =
                picture.scaled(300, 224, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage((320 - scaled.width()) / 2, (240 - scaled.height()) / 2, scaled);
        }
        // Recognizer, counter and list start afresh for each print, so the result of the one
        // before cannot stand in for a missing one.
        recognizer->resetDetection();
        reports = 0;
        detected.clear();
        recognizer->detect(frame);
        QVERIFY2(reports == 1 && !detected.isEmpty(),
                 qPrintable(ref.file + QStringLiteral(" was not recognised")));
        // The last entry of the report is taken as the answer. For an id out of range value()
        // gives an empty name, which fails the comparison instead of stopping the test.
        QCOMPARE(files.value(detected.last().id), ref.file);
    }
}

void TestContentTool::recognizeCommandNamesTheReference()
{
    const QString refs = content(ContentSchema::RECOGNITION_ROOT);
    const DesignArt &art = _plan.art.first();
    // Both pictures go through one run, and each must get its own line. The checks match the end
    // of the picture's path and the reference's name, so the location of the temporary folder does
    // not matter.
    const Run run =
        runTool({QStringLiteral("recognize"), QStringLiteral("--refs"), refs,
                 _app + QStringLiteral("/prints/pricing-off.jpg"), content(art.backgroundPath())});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("pricing-off.jpg: pricing-off.ref")),
             qPrintable(run.out));
    // The case-study photograph is the picture the catalogue prints for its design.
    QVERIFY2(run.out.contains(QStringLiteral("-background.jpg: design-%1.ref").arg(art.id)),
             qPrintable(run.out));
}

void TestContentTool::sampleIsDeterministicForASeed()
{
    const QString a = _dir.filePath(QStringLiteral("same-a")),
                  b = _dir.filePath(QStringLiteral("same-b"));
    const QString c = _dir.filePath(QStringLiteral("other"));
    // The first two folders share a seed and must match in every digest; the third has another
    // seed and must differ.
    for (const auto &[dir, seed] : {std::pair{a, 11}, std::pair{b, 11}, std::pair{c, 12}}) {
        const Run run =
            runTool({QStringLiteral("sample"), QStringLiteral("--designs"), QStringLiteral("3"),
                     QStringLiteral("--seed"), QString::number(seed), dir});
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }
    const QStringList first = digests(a);
    // Two empty lists would compare equal, so this first makes sure that there are files to
    // compare.
    QVERIFY(first.size() > 40);
    QCOMPARE(digests(b), first);
    // One differing sheet is enough to show that the seed has an effect.
    QVERIFY(readLines(a + QStringLiteral("/config/case_studies.csv")) !=
            readLines(c + QStringLiteral("/config/case_studies.csv")));
}

void TestContentTool::sampleRefusesAFolderItDidNotWrite()
{
    const QString dir = _dir.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/config")));
    // The folder has a sheet where the tool would write its own, but with foreign content. The
    // refusal must come before anything is written, so this line has to be all that the file holds
    // afterwards.
    QVERIFY(writeLines(dir + QStringLiteral("/config/case_studies.csv"), {QStringLiteral("mine")}));
    const Run run =
        runTool({QStringLiteral("sample"), QStringLiteral("--designs"), QStringLiteral("2"), dir});
    QCOMPARE(run.code, 1);
    QVERIFY(run.err.contains(QStringLiteral("did not write")));
    QCOMPARE(readLines(dir + QStringLiteral("/config/case_studies.csv")),
             QStringList{QStringLiteral("mine")});
}

void TestContentTool::commandLineErrors_data()
{
    // Code 2 stands for a command line that makes no sense, code 1 for a proper command whose work
    // fails.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::newRow("no command") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("draw")} << 2;
    QTest::newRow("sample without folder") << QStringList{QStringLiteral("sample")} << 2;
    QTest::newRow("no designs") << QStringList{QStringLiteral("sample"),
                                               QStringLiteral("--designs"), QStringLiteral("0"),
                                               QStringLiteral("x")}
                                << 2;
    QTest::newRow("designs not a number")
        << QStringList{QStringLiteral("sample"), QStringLiteral("--designs"),
                       QStringLiteral("many"), QStringLiteral("x")}
        << 2;
    QTest::newRow("import without folder") << QStringList{QStringLiteral("import")} << 2;
    QTest::newRow("validate two folders")
        << QStringList{QStringLiteral("validate"), QStringLiteral("a"), QStringLiteral("b")} << 2;
    // The command line is well formed here, so a missing folder is a failure of the work and not a
    // usage error.
    QTest::newRow("validate a missing folder")
        << QStringList{QStringLiteral("validate"), QStringLiteral("/nonexistent/corvella")} << 1;
    QTest::newRow("import a folder without sheets")
        << QStringList{QStringLiteral("import"), QStringLiteral("/nonexistent/corvella")} << 1;
    QTest::newRow("help") << QStringList{QStringLiteral("help")} << 0;
}

void TestContentTool::commandLineErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    const Run run = runTool(arguments);
    QCOMPARE(run.code, code);
    // Only code 2 has to come with the usage text; the rows with 0 and 1 are checked by their code
    // alone.
    if (code == 2)
        QVERIFY(run.err.contains(QStringLiteral("usage:")));
}

void TestContentTool::failedImportKeepsThePreviousDatabase()
{
    const QString app = _dir.filePath(QStringLiteral("failing"));
    // The sheets are enough for an import, so the pictures and videos are left out of the copy.
    QVERIFY(copyTree(_app + QStringLiteral("/config"), app + QStringLiteral("/config")));
    QVERIFY(runTool({QStringLiteral("import"), app}).code == 0);
    QFile db(ContentImport::databasePath(app));
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray before = db.readAll();
    // Closed before the second import and opened again by name afterwards, so the comparison reads
    // whatever file then lies at that path, even if the import replaced it.
    db.close();

    // A header that tries to smuggle a statement into the table's definition.
    const QString sheet = app + QStringLiteral("/config/yml.csv");
    QStringList lines = readLines(sheet);
    // The first line is the header, and the changed cell is its second, hence B1 in the message.
    // If "title:text" were not found, the sheet would stay valid and the import would succeed,
    // failing the check of the code below.
    lines[0].replace(QStringLiteral("title:text"),
                     QStringLiteral("title:text); DROP TABLE media; --"));
    QVERIFY(writeLines(sheet, lines));
    const Run run = runTool({QStringLiteral("import"), app});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("B1")), qPrintable(run.err)); // names the cell
    QVERIFY(db.open(QIODevice::ReadOnly));
    // Comparing bytes is stricter than comparing rows: the failed import may not touch the file at
    // all.
    QVERIFY(db.readAll() == before);
}

void TestContentTool::importShowsProgressOnATerminal()
{
    const QString app = _dir.filePath(QStringLiteral("progress"));
    QVERIFY(copyTree(_app + QStringLiteral("/config"), app + QStringLiteral("/config")));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The import is called in this process because the output of a tool started by a test is no
    // terminal. The last argument switches the progress display on.
    QCOMPARE(ContentImport::run(app, out, err, true), 0);
    out.flush();
    err.flush();
    QVERIFY(errText.contains(QStringLiteral("] 0/9 case_studies")));
    QVERIFY(errText.contains(QStringLiteral("[##############################] 9/9 done")));
    QVERIFY(outText.contains(QStringLiteral("image_recognition %1").arg(_plan.references.size())));

    // The same import without the progress display must leave the error stream empty, also when a
    // database is already there from the first run.
    errText.clear();
    QCOMPARE(ContentImport::run(app, out, err, false), 0);
    err.flush();
    QVERIFY(errText.isEmpty());
}

QTEST_MAIN(TestContentTool)
#include "tst_contenttool.moc"
