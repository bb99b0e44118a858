#include "contenttool.h"

#include "cataloguevalidator.h"
#include "contentimport.h"
#include "samplecatalogue.h"

#include "recognizecommand.h"

#include <QCommandLineParser>
#include <QLocale>

#include <unistd.h>

namespace ContentTool {

namespace {

int sample(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    const QCommandLineOption designs(QStringLiteral("designs"),
                                     QStringLiteral("Number of designs."), QStringLiteral("N"),
                                     QStringLiteral("48"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the catalogue."),
                                  QStringLiteral("S"), QStringLiteral("2016"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Drawing threads (0: one per core)."),
                                     QStringLiteral("T"), QStringLiteral("0"));
    parser.addOptions({designs, seed, threads});
    parser.addPositionalArgument(QStringLiteral("OUT"),
                                 QStringLiteral("Application directory to write."));
    if (!parser.parse(QStringList{QStringLiteral("sample")} + args) ||
        parser.positionalArguments().size() != 1) {
        err << (parser.errorText().isEmpty() ? QStringLiteral("sample needs one OUT folder")
                                             : parser.errorText())
            << "\n"
            << usage();
        return 2;
    }
    bool okDesigns = false, okSeed = false, okThreads = false;
    SampleCatalogue::Options options;
    options.outDir = parser.positionalArguments().first();
    options.designs = parser.value(designs).toInt(&okDesigns);
    options.seed = parser.value(seed).toUInt(&okSeed);
    options.threads = parser.value(threads).toInt(&okThreads);
    if (!okDesigns || options.designs < 1 || options.designs > 100000 || !okSeed || !okThreads ||
        options.threads < 0) {
        err << "sample: --designs takes 1 to 100000, --seed a whole number, --threads 0 or more\n"
            << usage();
        return 2;
    }
    SampleCatalogue::Report report;
    QString error;
    const bool ok = SampleCatalogue::write(options, &report, &error);
    if (!ok) {
        err << "sample: " << error << "\n";
        return 1;
    }
    out << QStringLiteral("sample: %1 designs, %2 files (%3 MB) in %4 ms (planning %5 ms, drawing "
                          "%6 ms on %7 threads)\n")
               .arg(report.designs)
               .arg(report.files)
               .arg(double(report.bytes) / (1024 * 1024), 0, 'f', 1)
               .arg(report.totalMs)
               .arg(report.planMs)
               .arg(report.drawMs)
               .arg(report.threads);
    out << QStringLiteral("sample: busy time: pictures %1 ms, videos %2 ms, documents %3 ms, "
                          "references %4 ms\n")
               .arg(report.busyMs[SampleCatalogue::Report::Pictures])
               .arg(report.busyMs[SampleCatalogue::Report::Videos])
               .arg(report.busyMs[SampleCatalogue::Report::Documents])
               .arg(report.busyMs[SampleCatalogue::Report::References]);
    return 0;
}

int validate(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "validate needs one APPDIR\n" << usage();
        return 2;
    }
    const QList<CatalogueValidator::Problem> problems = CatalogueValidator::validate(args.first());
    for (const CatalogueValidator::Problem &p : problems)
        out << p.toString() << "\n";
    const int errors = CatalogueValidator::errorCount(problems);
    out << QStringLiteral("validate: %1 error%2, %3 warning%4\n")
               .arg(errors)
               .arg(errors == 1 ? "" : "s")
               .arg(problems.size() - errors)
               .arg(problems.size() - errors == 1 ? "" : "s");
    return errors == 0 ? 0 : 1;
}

int import(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "import needs one APPDIR\n" << usage();
        return 2;
    }
    return ContentImport::run(args.first(), out, err, isatty(STDERR_FILENO));
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "usage: corvella-content COMMAND ...\n"
        "  sample [--designs N] [--seed S] [--threads T] OUT\n"
        "      write a sample catalogue into OUT/app/2014 and OUT/config\n"
        "  import APPDIR\n"
        "      build APPDIR/app/2014/_database/orv-db.db from APPDIR/config/*.csv\n"
        "  validate APPDIR\n"
        "      report rows that point at missing files and other content errors\n"
        "  recognize --refs DIR FRAME...\n"
        "      learn the references in DIR and report which of them each picture shows\n");
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.isEmpty()) {
        err << usage();
        return 2;
    }
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    int code = 2;
    if (command == QLatin1String("sample"))
        code = sample(rest, out, err);
    else if (command == QLatin1String("validate"))
        code = validate(rest, out, err);
    else if (command == QLatin1String("import"))
        code = import(rest, out, err);
    else if (command == QLatin1String("recognize"))
        code = runRecognizeCommand(rest, out, err);
    else if (command == QLatin1String("help") || command == QLatin1String("--help") ||
             command == QLatin1String("-h")) {
        out << usage();
        code = 0;
    } else
        err << "unknown command " << command << "\n" << usage();
    out.flush();
    err.flush();
    return code;
}

} // namespace ContentTool
