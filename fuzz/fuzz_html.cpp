// The HTML sanitiser, on markup as content authors write it, and the rich-text layout
// of what it lets through (where deeply nested markup used to take exponential time).

#include "content/htmlsanitizer.h"
#include "fuzzsupport.h"

#include <QGuiApplication>
#include <QString>
#include <QTextDocument>

using FuzzSupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::silenceQtMessages();
    // Layout needs fonts, and fonts need a GUI application.
    static int argc = 1;
    static char name[] = "fuzz_html";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end: Qt's font caches are not all freed with the application.
    static QGuiApplication *const app = new QGuiApplication(argc, argv);
    Q_UNUSED(offscreen);
    Q_UNUSED(app);

    const QString html = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const QString safe = HtmlSanitizer::sanitize(html);
    // The result is already in the sanitiser's own form: a second pass keeps it.
    if (safe.size() < HtmlSanitizer::MAX_LENGTH)
        require(HtmlSanitizer::sanitize(safe) == safe);

    QTextDocument document;
    document.setHtml(safe);
    document.setTextWidth(400);
    (void)document.size();

    (void)HtmlSanitizer::isOpenableLink(html);
    (void)HtmlSanitizer::isContentPath(html);
    return 0;
}
