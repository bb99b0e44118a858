#pragma once

#include <QString>
#include <QVariantList>

// The e-mail with which a design is shared: a fixed subject and a body that names the
// design and carries its share address, plus a line offering the top-view CAD file when
// the design has a 2D drawing.
//
// The link is a proper "mailto:" address: subject and body are percent-encoded, and line
// breaks travel as "%0D%0A", so a share address holding "&", "#" or "?" or a title with
// line breaks reaches the mail client intact.
namespace CaseStudyShare {

inline const QString SUBJECT =
    QStringLiteral("Thought you would be interested in this playground design");
inline const QString BODY_START =
    QStringLiteral("Get the story and view images of the Brantwells' playground at ");
inline const QString BODY_HERE = QStringLiteral(" here: ");
inline const QString TOP_VIEW_LINE =
    QStringLiteral("Here you also can download the Top View (2D) CAD file.");

// The title on one line: every line break (CR LF, CR or LF) becomes one space.
QString singleLine(const QString &title);

// Whether any media record (maps with "media_type") is a 2D drawing, in any letter case.
bool hasTopView(const QVariantList &media);

// The message body as the reader sees it, lines separated by "\n".
QString body(const QString &title, const QString &shareUrl, bool topView);

// The complete, encoded "mailto:" address.
QString mailtoLink(const QString &title, const QString &shareUrl, bool topView);

} // namespace CaseStudyShare
