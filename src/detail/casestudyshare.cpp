/*
 * Builds a share message as plain text and then as a "mailto:" link. mailtoLink() encodes the
 * subject and the result of body() separately, so the separators it adds between them stay
 * unescaped. The caller supplies the top-view flag.
 */
#include "detail/casestudyshare.h"

#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

namespace CaseStudyShare {

namespace {
// RFC 6068: everything but the unreserved characters is escaped, and a line break in a
// body is the pair CR LF.
QString encodeField(const QString &text)
{
    // Pairs are first reduced to a single LF; otherwise the CR and the LF of one pair would each
    // become a pair, giving two line breaks.
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QString::fromLatin1(QUrl::toPercentEncoding(crlf));
}
} // namespace

QString singleLine(const QString &title)
{
    // The pair comes first in the pattern, so CR LF gives one space and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString line = title;
    return line.replace(lineBreak, QStringLiteral(" "));
}

bool hasTopView(const QVariantList &media)
{
    for (const QVariant &item : media) {
        if (item.toMap().value(QStringLiteral("media_type")).toString().toLower() ==
            QLatin1String("2d"))
            return true;
    }
    return false;
}

QString body(const QString &title, const QString &shareUrl, bool topView)
{
    QString text = BODY_START + singleLine(title) + BODY_HERE + QLatin1Char('\n') + shareUrl;
    if (topView)
        text += QStringLiteral("\n\n") + TOP_VIEW_LINE;
    return text;
}

QString mailtoLink(const QString &title, const QString &shareUrl, bool topView)
{
    return QStringLiteral("mailto:?subject=") + encodeField(SUBJECT) + QStringLiteral("&body=") +
           encodeField(body(title, shareUrl, topView));
}

} // namespace CaseStudyShare
