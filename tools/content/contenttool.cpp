/*
 * Runs the content commands: picks one by the first argument, checks its arguments, calls the
 * class or function that does the work and turns the result into an exit code. The COMMANDS table
 * is the one source for the general usage text, each command's help and the test whether a name is
 * a command at all. run() answers requests for help before it dispatches, and needsApplication()
 * applies the same tests beforehand so that the caller knows whether real work will follow. Text
 * goes to the two streams passed in, which run() flushes before it returns.
 */
#include "contenttool.h"

#include "cataloguevalidator.h"
#include "contentimport.h"
#include "samplecatalogue.h"

#include "recognizecommand.h"

#include "platform/settings.h"

#include <QCommandLineParser>
#include <QLocale>

#include <unistd.h>

namespace ContentTool {

namespace {

const char TOOL[] = "corvella-content";
const char EXIT_STATUS[] = "Exit status: 0 success, 1 failure (errors found, or the command "
                           "failed), 2 bad usage.\n";

// The commands and their help: --help lists the synopses, COMMAND --help the details.
struct CommandHelp
{
    // The synopsis starts with the command's name but leaves out the program's, which the callers
    // put in front where they need it. The details may hold place markers that commandHelp() fills
    // in.
    const char *name;
    const char *synopsis;
    const char *summary;
    const char *details;
};

// A new command needs an entry here and a branch in run(). With the entry alone it would pass the
// lookup, reach no branch and end with code 2 and no message.
const CommandHelp COMMANDS[] = {
    {"sample", "sample [--designs N] [--seed S] [--threads T] [--distinct-pictures] OUT",
     "write a sample catalogue into OUT/app/2014 and OUT/config",
     "Draws the pictures, videos, documents, recognition references and sheets of a sample\n"
     "catalogue; the same seed and number of designs give the same files.\n"
     "  --designs N   number of designs, 1 to 100000 (default: %1)\n"
     "  --seed S      seed of the catalogue, a whole number (default: %2)\n"
     "  --threads T   drawing threads, 0 for one per core (default: %3)\n"
     "  --distinct-pictures\n"
     "                a tile picture of its own for every design, also where a large\n"
     "                catalogue shares the other pictures of its first designs\n"},
    {"import", "import APPDIR",
     "build APPDIR/app/2014/_database/orv-db.db from APPDIR/config/*.csv",
     "Imports every sheet with the application's own importer and adds the recognition\n"
     "table. A failed import leaves the previous database as it was.\n"},
    {"validate", "validate APPDIR",
     "report rows that point at missing files and other content errors",
     "Prints one line per problem (errors and warnings), then the counts; exits 1 when\n"
     "there is an error.\n"},
    {"recognize", "recognize --refs DIR FRAME...",
     "learn the references in DIR and report which of them each picture shows",
     "Learns every reference file and .jpg/.jpeg/.png picture in DIR (at most 150), then\n"
     "prints for each FRAME the references detected in it, most certain first, or\n"
     "\"none\", with the time detection took. Exits 1 when a frame cannot be read, 2 when\n"
     "DIR holds no reference that can be learnt.\n"},
};

// Returns a pointer into the static table, so it stays valid and must not be freed; null for an
// unknown name. The comparison is exact, without abbreviations or other letter case.
const CommandHelp *findCommand(const QString &name)
{
    for (const CommandHelp &c : COMMANDS) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// The name must be one that findCommand() knows, because the entry is used without a test. run()
// looks it up before each call.
QString commandHelp(const QString &name)
{
    const CommandHelp *c = findCommand(name);
    QString details = QLatin1String(c->details);
    if (name == QLatin1String("sample")) {
        // The defaults shown come from a fresh Options, the same source sample() uses for its
        // parser, so the help and the behaviour cannot drift apart. Each arg() fills the lowest
        // marker left: designs, then seed, then threads.
        const SampleCatalogue::Options defaults;
        details = details.arg(defaults.designs).arg(defaults.seed).arg(defaults.threads);
    }
    // The summaries are stored in lower case for the command list; here the text stands as a
    // sentence, so it gets a capital and a full stop.
    QString summary = QLatin1String(c->summary);
    summary[0] = summary[0].toUpper();
    return QStringLiteral("usage: %1 %2\n%3.\n")
               .arg(QLatin1String(TOOL), QLatin1String(c->synopsis), summary) +
           details + QLatin1String(EXIT_STATUS);
}

// Like commandHelp(), this needs a command that is in the table. It returns 2, so that callers can
// report and leave in one statement.
int usageError(const QString &command, const QString &error, QTextStream &err)
{
    err << TOOL << " " << command << ": " << error << "\n"
        << "usage: " << TOOL << " " << findCommand(command)->synopsis << "\n"
        << "Try '" << TOOL << " " << command << " --help' for more information.\n";
    return 2;
}

// The one APPDIR of import and validate: -1 when it is there, else the exit code.
int folderArgument(const QString &command, const QStringList &args, QTextStream &err)
{
    for (const QString &a : args) {
        // Neither command has options of its own, so each argument with a leading dash is refused,
        // before the count is checked. A lone "-" passes as a folder name; a folder called "-x"
        // has to be given as "./-x".
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usageError(command, QStringLiteral("unknown option %1").arg(a), err);
    }
    if (args.size() != 1)
        return usageError(command, QStringLiteral("needs one APPDIR"), err);
    return -1;
}

int sample(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Supplies the parser's default values only; the values to use are read back from the parser
    // into options below.
    const SampleCatalogue::Options defaults;
    QCommandLineParser parser;
    const QCommandLineOption designs(QStringLiteral("designs"),
                                     QStringLiteral("Number of designs."), QStringLiteral("N"),
                                     QString::number(defaults.designs));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the catalogue."),
                                  QStringLiteral("S"), QString::number(defaults.seed));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Drawing threads (0: one per core)."),
                                     QStringLiteral("T"), QString::number(defaults.threads));
    const QCommandLineOption distinct(QStringLiteral("distinct-pictures"),
                                      QStringLiteral("A tile picture of its own per design."));
    parser.addOptions({designs, seed, threads, distinct});
    // The parser takes the first entry for the program name and skips it, so the command name
    // fills that place. parse() only reports an error, where process() would end the program, so
    // the message and exit code stay with usageError().
    if (!parser.parse(QStringList{QStringLiteral("sample")} + args))
        return usageError(QStringLiteral("sample"), parser.errorText(), err);
    if (parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("sample"), QStringLiteral("needs one OUT folder"), err);
    // A separate flag per number tells unreadable text apart from a valid 0: "--threads 0" is
    // accepted, "--threads x" is not. toUInt() also refuses a negative seed.
    bool okDesigns = false, okSeed = false, okThreads = false;
    SampleCatalogue::Options options;
    options.outDir = parser.positionalArguments().first();
    options.designs = parser.value(designs).toInt(&okDesigns);
    options.seed = parser.value(seed).toUInt(&okSeed);
    options.threads = parser.value(threads).toInt(&okThreads);
    options.distinctPictures = parser.isSet(distinct);
    // The numbers are checked together before anything is written, so a bad value leaves OUT
    // untouched. "--designs 0" and "--designs 100001" both end here with code 2.
    if (!okDesigns || options.designs < 1 || options.designs > 100000 || !okSeed || !okThreads ||
        options.threads < 0) {
        return usageError(QStringLiteral("sample"),
                          QStringLiteral("--designs takes 1 to 100000, --seed a whole number, "
                                         "--threads 0 or more"),
                          err);
    }
    SampleCatalogue::Report report;
    QString error;
    const bool ok = SampleCatalogue::write(options, &report, &error);
    if (!ok) {
        err << "sample: " << error << "\n";
        return 1;
    }
    // The size is given in units of 1024 * 1024 bytes with one decimal: 1572864 bytes print as 1.5
    // MB.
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
    // folderArgument() gives -1 to go on, so a code of 0 or more means the usage error was already
    // printed. After this, args holds one entry and first() may be used.
    if (const int code = folderArgument(QStringLiteral("validate"), args, err); code >= 0)
        return code;
    const QList<CatalogueValidator::Problem> problems = CatalogueValidator::validate(args.first());
    for (const CatalogueValidator::Problem &p : problems)
        out << p.toString() << "\n";
    // What is not an error counts as a warning: 5 problems with 1 error print "1 error, 4
    // warnings". Warnings alone still give exit code 0.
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
    if (const int code = folderArgument(QStringLiteral("import"), args, err); code >= 0)
        return code;
    // The progress bar is drawn on the error stream, so that is the one tested: redirecting
    // standard output keeps the bar, redirecting standard error drops it.
    return ContentImport::run(args.first(), out, err, isatty(STDERR_FILENO));
}

} // namespace

QString usage()
{
    QString text = QStringLiteral("usage: %1 COMMAND [OPTION]... ARGUMENT...\n"
                                  "       %1 --help | --version | help COMMAND\n"
                                  "Commands:\n")
                       .arg(QLatin1String(TOOL));
    for (const CommandHelp &c : COMMANDS)
        text += QStringLiteral("  %1\n      %2\n")
                    .arg(QLatin1String(c.synopsis), QLatin1String(c.summary));
    text += QStringLiteral("'%1 COMMAND --help' shows a command's options and their defaults.\n")
                .arg(QLatin1String(TOOL));
    return text + QLatin1String(EXIT_STATUS);
}

QString versionText()
{
    return QStringLiteral("%1 %2\n").arg(QLatin1String(TOOL), Settings::defaults().version);
}

// Must follow the order of tests in run(): an unknown first word, "help" and "--version" included,
// or a help option anywhere means text only. A usage error found later, such as "import" without a
// folder, still counts as needing the application.
bool needsApplication(const QStringList &arguments)
{
    if (arguments.isEmpty() || !findCommand(arguments.first()))
        return false;
    return !arguments.contains(QLatin1String("--help")) && !arguments.contains(QLatin1String("-h"));
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    // Stays 2 for the branches that only print a usage error; the others set it.
    int code = 2;
    if (arguments.isEmpty()) {
        err << usage();
    } else if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        out << usage();
        code = 0;
    } else if (command == QLatin1String("--version")) {
        out << versionText();
        code = 0;
    } else if (command == QLatin1String("help")) {
        if (rest.isEmpty()) {
            out << usage();
            code = 0;
        } else if (findCommand(rest.first())) {
            out << commandHelp(rest.first());
            code = 0;
        } else {
            err << TOOL << ": unknown command " << rest.first() << "\n" << usage();
        }
    } else if (!findCommand(command)) {
        // From here on the command is known to be in the table, which commandHelp() and
        // usageError() rely on.
        err << TOOL << ": unknown command " << command << "\n" << usage();
    } else if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        // Tested before the commands, so "import DIR --help" prints the help and imports nothing.
        out << commandHelp(command);
        code = 0;
    } else if (command == QLatin1String("sample")) {
        code = sample(rest, out, err);
    } else if (command == QLatin1String("validate")) {
        code = validate(rest, out, err);
    } else if (command == QLatin1String("import")) {
        code = import(rest, out, err);
    } else if (command == QLatin1String("recognize")) {
        code = runRecognizeCommand(rest, out, err);
    }
    out.flush();
    err.flush();
    return code;
}

} // namespace ContentTool
