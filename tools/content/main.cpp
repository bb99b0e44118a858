#include "contenttool.h"

#include "artwork/artwork.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The tool draws pictures and documents but never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("corvella-content"));
    Artwork::loadFonts();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ContentTool::run(QGuiApplication::arguments().mid(1), out, err);
}
