/*
 * Writes a whole sample catalogue from a plan: the folder is checked and emptied, the sheets are
 * saved, one model is built per art, and the remaining output becomes a list of jobs run on a
 * thread pool. The jobs share the models read-only and report through one Writer, whose counters
 * are atomic, and a mutex guards the list of failures. Folders must exist before the jobs start,
 * because the Writer does not create them. A failing job does not stop the others; their messages
 * are joined into one error at the end.
 */
#include "samplecatalogue.h"

#include "cardart.h"
#include "catalogueplanner.h"
#include "cataloguesheets.h"
#include "drawingwriter.h"
#include "playgroundmodel.h"
#include "samplevideo.h"
#include "scenerenderer.h"
#include "toollogging.h"

#include "content/contentschema.h"
#include "content/htmlentities.h"
#include "platform/settings.h"
#include "recognition/recognitionreference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <QHash>

#include <opencv2/core/utility.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace {

// One independent piece of drawing work. It may run on any pool thread and in any order, so run
// must not rely on the output of another job; it returns false and fills the string on failure.
struct Job
{
    int cost; // rough relative cost, so the slowest jobs start first
    std::function<bool(QString *)> run;
    int kind = 0; // SampleCatalogue::Report::Kind
};

// Writes finished files below the output folder and keeps the totals for the report. One instance
// is shared by the running jobs, which is why the totals are atomic and nothing else in it changes
// after construction.
class Writer
{
public:
    explicit Writer(const QString &outDir) : _out(outDir) {}

    QString local(const QString &contentPath) const { return _out + contentPath; }

    // Takes a path relative to the output folder, unlike bytes(), which takes the full path. The
    // picture goes through a QSaveFile, so it appears under its own name only after commit(); an
    // early return discards the temporary file.
    bool image(const QImage &img, const QString &contentPath, int quality, QString *error)
    {
        const QString path = local(contentPath);
        // The format is passed explicitly from the target name; any name not ending in ".png" is
        // written as JPEG.
        const QByteArray format = path.endsWith(QLatin1String(".png")) ? "png" : "jpeg";
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return false;
        }
        QImageWriter writer(&file, format);
        writer.setQuality(quality);
        if (!writer.write(img) || !file.commit()) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
            return false;
        }
        // Counted only after commit(), because count() reads the size from the file on disk.
        count(path);
        return true;
    }

    bool bytes(const QByteArray &data, const QString &path, QString *error)
    {
        QSaveFile file(path);
        // A short write counts as a failure too, and the order matters: commit() is reached only
        // when the whole array was accepted.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return false;
        }
        count(path);
        return true;
    }

    // Also called directly by the jobs whose files are written by SampleVideo or DrawingWriter,
    // which do not pass through this class. The file must be complete by then, since its size is
    // added to the total.
    void count(const QString &path)
    {
        ++_files;
        _bytes += QFileInfo(path).size();
    }

    int files() const { return _files; }
    qint64 totalBytes() const { return _bytes; }

private:
    QString _out;
    std::atomic<int> _files{0};
    std::atomic<qint64> _bytes{0};
};

// The printable picture goes to OUT/prints/, its features to the recognition folder.
bool writeReference(Writer &files, const QString &out, const SampleReference &ref,
                    const QImage &picture, QString *e)
{
    // The print takes the reference's file name without its last suffix, so the two can be matched
    // by name.
    const QString base = QFileInfo(ref.file).completeBaseName();
    if (!files.image(picture, QStringLiteral("/prints/") + base + QStringLiteral(".jpg"), 90, e))
        return false;
    // The features are taken from the picture in memory, not from the JPEG just saved. An empty
    // result means failure, and the printable picture is then already in place.
    const QByteArray bytes = RecognitionReference::fromPicture(picture);
    if (bytes.isEmpty()) {
        *e = QStringLiteral("the picture for %1 has too little detail to recognise").arg(ref.file);
        return false;
    }
    return files.bytes(bytes, out + ContentSchema::RECOGNITION_ROOT + ref.file, e);
}

// Decoding comes first so that a line break produced by an entity is turned into a space as well;
// the result is used in captions that must stay on one line.
QString oneLine(const QString &encoded)
{
    QString s = HtmlEntities::decode(encoded);
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

bool prepareFolder(const QString &outDir, QString *error)
{
    QDir out(outDir);
    // Either folder is enough to count as a catalogue. Without the marker the run stops here,
    // before anything is removed.
    const bool hasContent =
        out.exists(QStringLiteral("app/2014")) || out.exists(QStringLiteral("config"));
    if (hasContent && !out.exists(SampleCatalogue::markerName())) {
        *error = QStringLiteral("%1 already holds a catalogue that this command did not write; "
                                "choose an empty folder")
                     .arg(outDir);
        return false;
    }
    // Only these three folders are cleared, so files of an earlier plan do not linger among the
    // new ones; anything else in the output folder stays.
    for (const QString &sub :
         {QStringLiteral("app/2014"), QStringLiteral("config"), QStringLiteral("prints")}) {
        QDir d(out.filePath(sub));
        if (d.exists() && !d.removeRecursively()) {
            *error = QStringLiteral("cannot clear %1").arg(d.path());
            return false;
        }
    }
    // The output folder itself may not exist yet, and the marker below needs it.
    if (!out.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create %1").arg(outDir);
        return false;
    }
    // The marker is written before any content. If a later step fails, the half-filled folder is
    // still recognised as this command's own and the next run can clear it.
    QSaveFile marker(out.filePath(SampleCatalogue::markerName()));
    if (!marker.open(QIODevice::WriteOnly) || marker.write("corvella-content sample\n") < 0 ||
        !marker.commit()) {
        *error = QStringLiteral("cannot write into %1").arg(outDir);
        return false;
    }
    return true;
}

} // namespace

bool SampleCatalogue::write(const Options &options, Report *report, QString *error)
{
    QElapsedTimer total;
    total.start();
    if (!prepareFolder(options.outDir, error))
        return false;
    // Taken once as an absolute path, so the paths built from it do not depend on the current
    // directory while the jobs run.
    const QString out = QDir(options.outDir).absolutePath();

    const Settings &settings = Settings::current();
    CataloguePlanner::Options planOptions;
    planOptions.designs = options.designs;
    planOptions.seed = options.seed;
    planOptions.distinctPictures = options.distinctPictures;
    planOptions.makerUrl = settings.makerUrl;
    planOptions.catalogueUrl = settings.catalogueUrl;
    planOptions.certificationUrl = settings.certificationUrl;
    const CataloguePlan plan = CataloguePlanner::make(planOptions);

    for (const CsvSheet &sheet : CatalogueSheets::make(plan)) {
        if (!sheet.save(out + QStringLiteral("/config"), error))
            return false;
    }

    // Models are built once and only read by the drawing jobs.
    QList<std::shared_ptr<const PlaygroundModel>> models;
    // Kept in the order of plan.art, so an art index from a design, slide, sheet or reference also
    // selects its model. The jobs hold shared pointers to them.
    for (const DesignArt &art : plan.art)
        models.append(std::make_shared<const PlaygroundModel>(art.look));
    // Also parallel to plan.art. Several designs may share one art, but its drawings are made once
    // and need one set of texts.
    QList<DrawingWriter::Subject> subjects(plan.art.size());
    for (const SampleDesign &d : plan.designs) {
        DrawingWriter::Subject &s = subjects[d.art];
        // The first design that uses an art supplies its texts; a filled id marks the subject as
        // taken. With designs A and B both on art 3, the drawings carry A's location and story.
        if (!s.id.isEmpty())
            continue;
        s.id = plan.art[d.art].id;
        s.title = HtmlEntities::decode(plan.art[d.art].title);
        s.location = ContentSchema::formatLocation(HtmlEntities::decode(d.city),
                                                   HtmlEntities::decode(d.state),
                                                   HtmlEntities::decode(d.country));
        s.story = HtmlEntities::decode(d.story);
        s.minimumArea = HtmlEntities::decode(d.minimumArea);
        s.maxFallHeight = HtmlEntities::decode(d.maxFallHeight);
        s.components = models[d.art]->components();
    }
    // Covers everything up to here: clearing the folder, planning, saving the sheets and building
    // the models.
    report->planMs = total.elapsed();

    // Created up front on this thread so that no job has to create or check a folder. Folders
    // already present are no error for mkpath().
    QStringList folders = {
        QStringLiteral("/app/2014/defaults"),  QStringLiteral("/app/2014/partners"),
        QStringLiteral("/app/2014/info"),      QStringLiteral("/app/2014/features"),
        QStringLiteral("/app/2014/related"),   QStringLiteral("/app/2014/_image_recognition"),
        QStringLiteral("/app/2014/_database"), QStringLiteral("/prints")};
    for (const DesignArt &art : plan.art)
        folders.append(art.folder);
    for (const QString &f : folders) {
        if (!QDir().mkpath(out + f)) {
            *error = QStringLiteral("cannot create %1").arg(out + f);
            return false;
        }
    }

    // The jobs capture this object by reference. That holds because blockingMap() below returns
    // only when they have all finished, while both are still in scope.
    Writer files(out);
    QList<Job> jobs;
    auto add = [&jobs](SampleCatalogue::Report::Kind kind, int cost,
                       std::function<bool(QString *)> run) {
        jobs.append({cost, std::move(run), kind});
    };
    // Maps an art index to its design reference, so the background job can make the print from the
    // picture it has already drawn. Such a reference needs at least one art, as the first one is
    // its key.
    QHash<int, SampleReference> prints;
    for (const SampleReference &ref : plan.references) {
        if (ref.kind == SampleReference::Design)
            prints.insert(ref.arts.first(), ref);
    }
    auto printOf = [&prints](int art) -> std::optional<SampleReference> {
        const auto it = prints.constFind(art);
        if (it == prints.constEnd())
            return std::nullopt;
        return *it;
    };
    for (int a = 0; a < plan.art.size(); ++a) {
        const DesignArt &art = plan.art[a];
        const auto model = models[a];
        const quint32 seed = art.look.seed;
        // Everything that belongs to the loop is captured by value, since the job runs long after
        // this iteration has ended. Viewpoint 1 is also the one used for the pictures on catalogue
        // pages.
        add(SampleCatalogue::Report::Pictures, 2, [&files, model, art, seed](QString *e) {
            const QImage tile = SceneRenderer::render(
                *model, SceneRenderer::viewpoint(*model, 1, seed), {294, 163});
            return files.image(tile, art.tilePath(), 90, e);
        });
        // The design's print for the scan screen is its background photograph, as the
        // catalogue prints it: drawn once for both.
        const std::optional<SampleReference> print = printOf(a);
        add(SampleCatalogue::Report::Pictures, 10,
            [&files, out, model, art, seed, print](QString *e) {
                const QImage bg = SceneRenderer::render(
                    *model, SceneRenderer::viewpoint(*model, 0, seed), {969, 768});
                if (!files.image(bg, art.backgroundPath(), 85, e))
                    return false;
                // An art without a design reference is finished once its background is saved.
                if (!print)
                    return true;
                // The print is made from a smaller copy: 969 x 768 becomes 640 pixels wide and
                // about 507 high. This work is timed under Pictures, not References, because it
                // shares the background's job.
                const QImage picture =
                    CardArt::print(bg.scaledToWidth(640, Qt::SmoothTransformation), print->caption);
                return writeReference(files, out, *print, picture, e);
            });
        for (int p = 0; p < art.photoSizes.size(); ++p) {
            const QSize size = art.photoSizes[p];
            // The cost follows the pixel count, on the same scale as the fixed costs: a 969 x 768
            // photo gives 744192 / 70000 = 10, the cost set for a background of that size.
            add(SampleCatalogue::Report::Pictures, size.width() * size.height() / 70000,
                [&files, model, art, seed, p, size](QString *e) {
                    // The view index keeps the pictures of one art apart: photos start at 2 and
                    // videos at 10, while the background uses 0 and the tile 1.
                    const QImage photo = SceneRenderer::render(
                        *model, SceneRenderer::viewpoint(*model, 2 + p, seed), size);
                    // The thumbnail is scaled from the photo just drawn instead of being rendered
                    // again, and is skipped when the photo cannot be saved.
                    return files.image(photo, art.photoPath(p), 85, e) &&
                           files.image(photo.scaledToWidth(348, Qt::SmoothTransformation),
                                       art.photoThumbnailPath(p), 85, e);
                });
        }
        for (int v = 0; v < art.videos; ++v) {
            add(SampleCatalogue::Report::Videos, 30, [&files, model, art, seed, v](QString *e) {
                SampleVideo::Result thumbs;
                const QString path = files.local(art.videoPath(v));
                // The video file is written by SampleVideo itself and therefore counted by hand;
                // its two thumbnails go through the Writer, which counts them.
                if (!SampleVideo::write(path, *model,
                                        SceneRenderer::viewpoint(*model, 10 + v, seed), &thumbs, e))
                    return false;
                files.count(path);
                const QString thumb = art.videoThumbnailPath(v);
                return files.image(thumbs.thumbnail, thumb, 88, e) &&
                       files.image(thumbs.wide, ContentSchema::wideThumbnail(thumb), 88, e);
            });
        }
        const DrawingWriter::Subject subject = subjects[a];
        if (art.drawings) {
            add(SampleCatalogue::Report::Documents, 6, [&files, model, art, subject](QString *e) {
                const QString path = files.local(art.planPath());
                if (!DrawingWriter::writePlan(path, *model, subject, e))
                    return false;
                files.count(path);
                return true;
            });
            add(SampleCatalogue::Report::Documents, 6, [&files, model, art, subject](QString *e) {
                const QString path = files.local(art.viewPath());
                if (!DrawingWriter::writeView(path, *model, subject, e))
                    return false;
                files.count(path);
                return true;
            });
        }
        if (art.brochure) {
            add(SampleCatalogue::Report::Documents, 8, [&files, model, art, subject](QString *e) {
                const QString path = files.local(art.brochurePath());
                if (!DrawingWriter::writeBrochure(path, *model, subject, e))
                    return false;
                files.count(path);
                return true;
            });
        }
    }
    for (const SampleDesign &d : plan.designs) {
        // An empty path means the design has no tile of its own and needs no job here.
        if (d.ownTile.isEmpty())
            continue;
        const auto model = models[d.art];
        const QString path = d.ownTile;
        const quint32 seed = d.ownTileSeed;
        add(SampleCatalogue::Report::Pictures, 2, [&files, model, path, seed](QString *e) {
            // Another spot around the same structure: a picture of the design's own.
            const QImage tile = SceneRenderer::render(
                *model, SceneRenderer::viewpoint(*model, 7, seed), {294, 163});
            return files.image(tile, path, 90, e);
        });
    }
    for (int a : plan.sheets) {
        const auto model = models[a];
        const DesignArt art = plan.art[a];
        const DrawingWriter::Subject subject = subjects[a];
        add(SampleCatalogue::Report::Documents, 6, [&files, model, art, subject](QString *e) {
            const QString path = files.local(art.sheetPath());
            if (!DrawingWriter::writeSheet(path, *model, subject, e))
                return false;
            files.count(path);
            return true;
        });
    }
    // Slides reuse the model and seed of their art with view 5. The caption is drawn into the
    // rendered picture before it is saved.
    for (const SampleSlide &slide : plan.slides) {
        const auto model = models[slide.art];
        const DrawingWriter::Subject subject = subjects[slide.art];
        const quint32 seed = plan.art[slide.art].look.seed;
        add(SampleCatalogue::Report::Pictures, 10,
            [&files, model, slide, subject, seed](QString *e) {
                QImage img = SceneRenderer::render(
                    *model, SceneRenderer::viewpoint(*model, 5, seed), {969, 768});
                CardArt::captionSlide(img, subject.title, subject.location);
                return files.image(img, slide.image, 85, e);
            });
    }
    for (const SampleReference &ref : plan.references) {
        if (ref.kind == SampleReference::Design)
            continue; // drawn with the design's background
        // These three lists run in step with ref.arts, so entry i of each describes the same art.
        // They are filled here so that the job does not need to reach into the plan.
        QList<std::shared_ptr<const PlaygroundModel>> refModels;
        QStringList captions;
        QList<quint32> seeds;
        for (int a : ref.arts) {
            refModels.append(models[a]);
            captions.append(QStringLiteral("Design No. %1  \u2013  %2")
                                .arg(plan.art[a].id, oneLine(plan.art[a].title)));
            seeds.append(plan.art[a].look.seed);
        }
        add(SampleCatalogue::Report::References, 6,
            [&files, out, ref, refModels, captions, seeds](QString *e) {
                QImage picture;
                switch (ref.kind) {
                // Not reached, as design references are skipped before a job is added; the case
                // keeps the switch complete.
                case SampleReference::Design:
                    break;
                case SampleReference::Page: {
                    QList<QImage> pictures;
                    for (int i = 0; i < refModels.size(); ++i)
                        pictures.append(SceneRenderer::render(
                            *refModels[i], SceneRenderer::viewpoint(*refModels[i], 1, seeds[i]),
                            {460, 256}));
                    picture = CardArt::cataloguePage(pictures, captions, ref.caption);
                    break;
                }
                case SampleReference::PricingOn:
                // The two pricing cards differ only in the flag passed on, and use neither the
                // models nor the captions collected above.
                case SampleReference::PricingOff:
                    picture = CardArt::pricingCard(ref.kind == SampleReference::PricingOn);
                    break;
                }
                return writeReference(files, out, ref, picture, e);
            });
    }
    for (const SamplePartner &partner : plan.partners) {
        add(SampleCatalogue::Report::Pictures, 1, [&files, partner](QString *e) {
            return files.image(CardArt::partnerLogo(partner), partner.logo, 100, e);
        });
    }
    // Pictures that do not depend on the plan, written for each catalogue alike.
    const std::pair<CardArt::DefaultKind, QString> defaults[] = {
        {CardArt::DefaultKind::Gallery, QStringLiteral("/app/2014/defaults/gallery-thumb.png")},
        {CardArt::DefaultKind::Plan2D, QStringLiteral("/app/2014/defaults/2d-thumb.png")},
        {CardArt::DefaultKind::View3D, QStringLiteral("/app/2014/defaults/3d-thumb.png")},
    };
    // clang 14, the compiler of the mobile toolchains, cannot capture structured
    // bindings: the lambda captures plain copies.
    for (const auto &entry : defaults) {
        const CardArt::DefaultKind kind = entry.first;
        const QString path = entry.second;
        add(SampleCatalogue::Report::Pictures, 2, [&files, kind, path](QString *e) {
            return files.image(CardArt::defaultThumbnail(kind), path, 100, e);
        });
    }
    add(SampleCatalogue::Report::Pictures, 1, [&files](QString *e) {
        return files.image(CardArt::certification(),
                           QStringLiteral("/app/2014/info/certification.jpg"), 90, e);
    });

    // Expensive jobs go first so that a video does not start last and keep one thread busy while
    // the others are idle. The sort is stable, so jobs of equal cost keep the order in which they
    // were added.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job &a, const Job &b) { return a.cost > b.cost; });

    QThreadPool pool;
    pool.setMaxThreadCount(options.threads > 0 ? options.threads : QThread::idealThreadCount());
    // The jobs are the parallel work; OpenCV's own threads inside each would only
    // compete with them.
    const int openCvThreads = cv::getNumThreads();
    // Zero makes OpenCV run its functions in the calling thread. The setting is global to the
    // process, so the previous count is put back after the jobs.
    cv::setNumThreads(0);
    QMutex lock;
    QStringList failures;
    QElapsedTimer drawing;
    drawing.start();
    // Microseconds of elapsed time per kind of job. Collecting these and dividing by 1000 only at
    // the end keeps short jobs from vanishing: ten jobs of 0.4 ms add up to 4 ms instead of 0.
    std::atomic<qint64> cpu[SampleCatalogue::Report::KindCount] = {};
    QtConcurrent::blockingMap(&pool, jobs, [&](Job &job) {
        QString e;
        QElapsedTimer timer;
        timer.start();
        const bool ok = job.run(&e);
        cpu[job.kind] += timer.nsecsElapsed() / 1000;
        if (!ok) {
            // Logged at once, so a failure is visible while the remaining jobs are still running.
            qCWarning(lcContentTool) << "sample:" << e;
            QMutexLocker locker(&lock);
            failures.append(e);
        }
    });
    cv::setNumThreads(openCvThreads);
    report->drawMs = drawing.elapsed();
    for (int k = 0; k < SampleCatalogue::Report::KindCount; ++k)
        report->busyMs[k] = cpu[k] / 1000;
    report->threads = pool.maxThreadCount();
    report->designs = int(plan.designs.size());
    report->files = files.files() + 9; // and the sheets
    report->bytes = files.totalBytes();
    report->totalMs = total.elapsed();
    // The report is already filled in at this point, so the caller gets its figures for a failed
    // run too.
    if (!failures.isEmpty()) {
        // Jobs fail in whatever order the threads reach them; sorting makes the combined message
        // the same from run to run.
        failures.sort();
        *error = failures.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}
