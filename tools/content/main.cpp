#include "contenttool.h"

#include "artwork/artwork.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHashSeed>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    // Writers that walk hashes (the PDF writer's fonts) then give the same bytes on
    // every run, so that a sample is reproducible from its seed.
    QHashSeed::setDeterministicGlobalSeed();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Help, the version and usage errors are answered without an application object.
    if (!ContentTool::needsApplication(arguments))
        return ContentTool::run(arguments, out, err);
    // The tool draws pictures and documents but never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Build machines often run without a session; use the folder Qt would fall back to,
    // without its warning on every run.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir =
            QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(getuid());
        ::mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("corvella-content"));
    Artwork::loadFonts();
    return ContentTool::run(QGuiApplication::arguments().mid(1), out, err);
}
