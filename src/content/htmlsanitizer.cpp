/*
 * Rebuilds the markup from parsed pieces instead of copying input tags through. sanitize() walks
 * from one '<' to the next, readTag() parses a tag into a name and decoded attributes, and Writer
 * emits escaped text and the tags that startTag() composes. Pending text is flushed before each
 * tag, comment or declaration is handled, which keeps the output in order. Writer's stack of open
 * elements decides which end tags are written. The link and picture checks used by startTag() can
 * also be called on their own.
 */
#include "content/htmlsanitizer.h"

#include "content/htmlentities.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace HtmlSanitizer {
namespace {

// Names are in lower case because readTag() produces them so. An element added here is written as
// a bare tag unless startTag() has a branch for it, and one that takes no end tag also belongs in
// isVoid().
const QStringList kKept = {QStringLiteral("b"),      QStringLiteral("i"),  QStringLiteral("em"),
                           QStringLiteral("strong"), QStringLiteral("br"), QStringLiteral("p"),
                           QStringLiteral("ul"),     QStringLiteral("ol"), QStringLiteral("li"),
                           QStringLiteral("span"),   QStringLiteral("a"),  QStringLiteral("img")};

// Elements whose content is code, styling or a document of its own: dropped whole.
const QStringList kDroppedWithContent = {
    QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("textarea"),
    QStringLiteral("title"),    QStringLiteral("xmp"),      QStringLiteral("iframe"),
    QStringLiteral("noembed"),  QStringLiteral("noframes"), QStringLiteral("noscript"),
    QStringLiteral("template"), QStringLiteral("object"),   QStringLiteral("embed"),
    QStringLiteral("svg"),      QStringLiteral("math"),     QStringLiteral("head")};

// These elements never enter Writer's stack, so no end tag is written for them.
bool isVoid(const QString &name)
{
    return name == QLatin1String("br") || name == QLatin1String("img");
}

// The colon keeps a prefixed name whole: "o:p" is one unknown name, not the kept element p.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
           c == QLatin1Char(':');
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Works character by character, so the ampersand of an entity just added is not escaped again.
// Quotes are left alone, as they have no special meaning in text.
QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

// Quotes are replaced after escapeText(), since the other order would turn "&quot;" into
// "&amp;quot;". Single quotes need no escaping because startTag() puts values in double quotes.
QString escapeAttribute(const QString &value)
{
    QString out = escapeText(value);
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

// Control characters never belong in an address; browsers skip them, which is how they
// are used to hide a scheme ("java\tscript:").
QString cleanLink(const QString &href)
{
    // For example "java\tscript:x" becomes "javascript:x", so isOpenableLink() sees the scheme a
    // browser would see and rejects it.
    QString out;
    out.reserve(href.size());
    for (QChar c : href) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        out += c;
    }
    return out.trimmed();
}

struct Attribute
{
    QString name;
    QString value;
};

// One parsed tag. The name and the attribute names are in lower case, the values entity-decoded.
// next is set only when readTag() returns Read::Tag.
struct Tag
{
    QString name;
    bool end = false;
    bool selfClosing = false;
    QList<Attribute> attributes;
    qsizetype next = 0; // just past the closing '>'
};

enum class Read { Tag, NotATag, Incomplete };

// Reads the tag that begins at text[pos] == '<'. NotATag when no tag name follows (the
// '<' is text); Incomplete when the text ends inside the tag.
Read readTag(QStringView text, qsizetype pos, Tag &tag)
{
    const qsizetype n = text.size();
    qsizetype i = pos + 1;
    if (i < n && text[i] == QLatin1Char('/')) {
        tag.end = true;
        ++i;
    }
    if (i >= n || !text[i].isLetter())
        return Read::NotATag;
    const qsizetype nameStart = i;
    while (i < n && isNameChar(text[i]))
        ++i;
    tag.name = text.mid(nameStart, i - nameStart).toString().toLower();

    // Each pass skips spaces and slashes, then either ends at the closing bracket or reads one
    // attribute. Running out of text anywhere means Incomplete.
    while (i < n) {
        while (i < n && (isSpace(text[i]) || text[i] == QLatin1Char('/'))) {
            if (text[i] == QLatin1Char('/'))
                tag.selfClosing = true;
            ++i;
        }
        if (i >= n)
            return Read::Incomplete;
        if (text[i] == QLatin1Char('>')) {
            tag.next = i + 1;
            return Read::Tag;
        }
        // A slash counts as self-closing only when nothing but spaces and slashes stands between
        // it and the bracket, so an attribute after it cancels it.
        tag.selfClosing = false;
        const qsizetype attrStart = i;
        while (i < n && !isSpace(text[i]) && text[i] != QLatin1Char('=') &&
               text[i] != QLatin1Char('>') && text[i] != QLatin1Char('/'))
            ++i;
        Attribute attribute;
        attribute.name = text.mid(attrStart, i - attrStart).toString().toLower();
        while (i < n && isSpace(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i];
                // Within quotes a '>' belongs to the value and does not end the tag; only the same
                // quote character ends the value.
                const qsizetype valueStart = ++i;
                while (i < n && text[i] != quote)
                    ++i;
                if (i >= n)
                    return Read::Incomplete;
                attribute.value = text.mid(valueStart, i - valueStart).toString();
                ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isSpace(text[i]) && text[i] != QLatin1Char('>'))
                    ++i;
                attribute.value = text.mid(valueStart, i - valueStart).toString();
            }
            // Decoded before any check, so "java&#115;cript:" is judged as "javascript:".
            // startTag() escapes the values it keeps when it writes them out.
            attribute.value = HtmlEntities::decode(attribute.value);
        }
        // A stray '=' gives an empty name. Its value has been consumed by now, so the loop still
        // advances, and the attribute is dropped.
        if (!attribute.name.isEmpty())
            tag.attributes.append(attribute);
    }
    return Read::Incomplete;
}

// The first attribute of a name wins when it is repeated, as in browsers. found tells an empty
// value from a missing attribute, a difference that matters for alt.
QString attributeValue(const Tag &tag, const QString &name, bool *found = nullptr)
{
    for (const Attribute &a : tag.attributes) {
        if (a.name == name) {
            if (found)
                *found = true;
            return a.value;
        }
    }
    if (found)
        *found = false;
    return {};
}

// Returns bare digits: " 120px " gives "120", while "50%", "0" and "4001" give an empty string and
// the side is left out. The limit of five digits keeps toInt() from overflowing.
QString pictureSide(const Tag &tag, const QString &name)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{1,5})\\s*(px)?\\s*$"));
    const auto match = digits.match(attributeValue(tag, name));
    if (!match.hasMatch())
        return {};
    const int side = match.captured(1).toInt();
    return side > 0 && side <= MAX_PICTURE_SIDE ? QString::number(side) : QString();
}

// A declaration survives only when its property is one of four and its whole value fits that
// property's rule, so "color: RED; position: fixed" gives "color: red". No rule admits
// parentheses, which rules out url() and other functions.
QString safeStyle(const QString &style)
{
    // Colour words are checked by shape alone, not against a list of known names.
    static const QRegularExpression colour(
        QStringLiteral("^(#[0-9a-f]{3}|#[0-9a-f]{6}|[a-z]{1,20})$"));
    static const QRegularExpression weight(QStringLiteral("^(normal|bold|[1-9]00)$"));
    static const QRegularExpression slant(QStringLiteral("^(normal|italic)$"));
    static const QRegularExpression decoration(QStringLiteral("^(none|underline|line-through)$"));
    QStringList kept;
    for (const QString &declaration : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed().toLower();
        const QRegularExpression *rule = nullptr;
        if (property == QLatin1String("color"))
            rule = &colour;
        else if (property == QLatin1String("font-weight"))
            rule = &weight;
        else if (property == QLatin1String("font-style"))
            rule = &slant;
        else if (property == QLatin1String("text-decoration"))
            rule = &decoration;
        if (rule && rule->match(value).hasMatch())
            kept.append(property + QLatin1String(": ") + value);
    }
    return kept.join(QLatin1String("; "));
}

// The start tag as written out, or empty when the element cannot be kept as asked.
QString startTag(const Tag &tag)
{
    if (tag.name == QLatin1String("a")) {
        // The cleaned address is both the one checked and the one written, so what was approved is
        // what the reader opens.
        const QString href = cleanLink(attributeValue(tag, QStringLiteral("href")));
        if (!isOpenableLink(href))
            return {};
        return QStringLiteral("<a href=\"%1\">").arg(escapeAttribute(href));
    }
    if (tag.name == QLatin1String("img")) {
        const QString src = attributeValue(tag, QStringLiteral("src")).trimmed();
        if (!isContentPath(src))
            return {};
        QString out = QStringLiteral("<img src=\"%1\"").arg(escapeAttribute(src));
        for (const QString &side : {QStringLiteral("width"), QStringLiteral("height")}) {
            const QString value = pictureSide(tag, side);
            if (!value.isEmpty())
                out += QStringLiteral(" %1=\"%2\"").arg(side, value);
        }
        bool hasAlt = false;
        // An alt that is present but empty is still written; a missing one is not added. The text
        // is cut to 200 characters before escaping, so the cut cannot split an entity.
        const QString alt = attributeValue(tag, QStringLiteral("alt"), &hasAlt);
        if (hasAlt)
            out += QStringLiteral(" alt=\"%1\"").arg(escapeAttribute(alt.left(200)));
        return out + QLatin1Char('>');
    }
    // A span whose style is left with nothing is still written, as a bare tag, so that its end tag
    // has a partner.
    if (tag.name == QLatin1String("span")) {
        const QString style = safeStyle(attributeValue(tag, QStringLiteral("style")));
        if (!style.isEmpty())
            return QStringLiteral("<span style=\"%1\">").arg(escapeAttribute(style));
    }
    // Only the name is written, which drops whatever attributes the element had. Writer is handed
    // names from kKept alone, so the name needs no escaping.
    return QLatin1Char('<') + tag.name + QLatin1Char('>');
}

// Index just past the end tag of a dropped element's content, or the end of the text.
qsizetype skipContent(QStringView text, qsizetype from, const QString &name)
{
    const QString closing = QLatin1String("</") + name;
    qsizetype at = from;
    while (true) {
        at = text.indexOf(closing, at, Qt::CaseInsensitive);
        if (at < 0)
            return text.size();
        const qsizetype after = at + closing.size();
        // The name must end here: when skipping script, "</scripts" is not the end tag, and the
        // search goes on behind it.
        if (after >= text.size() || !isNameChar(text[after])) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), after);
            return close < 0 ? text.size() : close + 1;
        }
        at = after;
    }
}

// Collects the output and keeps it well formed. _open lists the elements written but not yet
// closed, outermost first; a name goes in only together with its start tag and comes out only
// together with its end tag.
class Writer
{
public:
    // Decoding and then escaping gives text one uniform form: "&lt;b&gt;" comes out as the same
    // visible characters and never turns into a tag.
    void text(QStringView raw)
    {
        if (!raw.isEmpty())
            _out += escapeText(HtmlEntities::decode(raw.toString()));
    }

    void start(const Tag &tag)
    {
        // Void elements hold nothing, so they are written at any depth and not pushed. A rejected
        // picture adds an empty string here.
        if (isVoid(tag.name)) {
            _out += startTag(tag);
            return;
        }
        // Links do not nest: a new one ends the one that is open.
        if (tag.name == QLatin1String("a") && _open.contains(tag.name))
            close(tag.name);
        // With 12 elements open, a thirteenth is not written or pushed, and its text lands in the
        // twelfth.
        if (_open.size() >= MAX_DEPTH)
            return;
        const QString written = startTag(tag);
        // A rejected link is not pushed either. Any earlier link was closed above, so the rejected
        // one's end tag finds no open link and is dropped.
        if (written.isEmpty())
            return;
        _out += written;
        _open.append(tag.name);
    }

    void end(const QString &name)
    {
        if (_open.contains(name))
            close(name);
    }

    // Closes whatever is still open from the innermost outwards, which empties the stack, so call
    // it once, after the last piece of input.
    QString finish()
    {
        while (!_open.isEmpty())
            _out += QLatin1String("</") + _open.takeLast() + QLatin1Char('>');
        return _out;
    }

private:
    // Closes the innermost open element of that name and everything opened inside it.
    void close(const QString &name)
    {
        // With b and then i open, an end tag for b closes i first and then b. The i is not
        // reopened, and its own end tag, arriving later, is ignored.
        while (!_open.isEmpty()) {
            const QString last = _open.takeLast();
            _out += QLatin1String("</") + last + QLatin1Char('>');
            if (last == name)
                return;
        }
    }

    QString _out;
    QStringList _open;
};

} // namespace

// Cleans the address itself because other callers may pass a raw one; for startTag(), which has
// already cleaned it, the second pass changes nothing.
bool isOpenableLink(const QString &href)
{
    const QString cleaned = cleanLink(href);
    if (cleaned.isEmpty())
        return false;
    // StrictMode refuses a malformed address where the default mode would try to repair it.
    const QUrl url(cleaned, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // These schemes have no host; their target is the path, so "tel:123" has the path "123" and a
    // bare "tel:" is refused. A relative address has no scheme and falls through to false.
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))
        return !url.path().isEmpty();
    return false;
}

// Works on the text alone and does not look for the file. "/app/2014/a/b.png" passes;
// "/app/2014/a//b.png" and "/app/2014/a/" fail because each has an empty segment.
bool isContentPath(const QString &src)
{
    static const QString root = QStringLiteral("/app/2014/");
    if (!src.startsWith(root) || src.size() == root.size())
        return false;
    // A question mark or hash would end the path early in a URL, and a backslash or colon could be
    // read as a separator or a scheme.
    for (QChar c : src) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\') ||
            c == QLatin1Char(':') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return false;
    }
    // No empty or hidden segment, so no "." or ".." either.
    for (const QString &segment : src.mid(root.size()).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment.startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

QString sanitize(const QString &html)
{
    // The cut can fall inside a tag, which readTag() then reports as Incomplete, so the fragment
    // is shown as text.
    const QStringView text = QStringView(html).left(std::min(html.size(), MAX_LENGTH));
    const qsizetype n = text.size();
    Writer writer;
    // textStart marks the first character not yet written, i the search position. They differ
    // after a '<' that starts no tag: in "a < b" only i moves past it, and the whole stretch is
    // later written as one text.
    qsizetype textStart = 0;
    qsizetype i = 0;
    while (i < n) {
        i = text.indexOf(QLatin1Char('<'), i);
        if (i < 0)
            break;
        const QStringView rest = text.mid(i);
        qsizetype next = -1;
        if (rest.startsWith(QLatin1String("<!--"))) {
            // A comment ends only at its own closing mark, so a '>' inside it does not count. Left
            // open, it swallows the rest of the text.
            const qsizetype close = text.indexOf(QLatin1String("-->"), i + 4);
            next = close < 0 ? n : close + 3;
        } else if (rest.startsWith(QLatin1String("<!")) || rest.startsWith(QLatin1String("<?"))) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 2);
            next = close < 0 ? n : close + 1;
        } else {
            Tag tag;
            const Read read = readTag(text, i, tag);
            if (read == Read::NotATag) {
                ++i;
                continue;
            }
            // A tag the text ends inside is shown as written: no later '<' can start
            // one, and reading on from each would cost the square of the length.
            if (read == Read::Incomplete)
                break;
            writer.text(text.mid(textStart, i - textStart));
            next = tag.next;
            // An element in neither list takes neither branch: its tag vanishes, and the text
            // after it is written as usual. The same goes for a stray end tag of a dropped
            // element.
            if (!tag.end && kDroppedWithContent.contains(tag.name)) {
                if (!tag.selfClosing)
                    next = skipContent(text, next, tag.name);
            } else if (kKept.contains(tag.name)) {
                if (tag.end)
                    writer.end(tag.name);
                else
                    writer.start(tag);
            }
            textStart = i = next;
            continue;
        }
        writer.text(text.mid(textStart, i - textStart));
        textStart = i = next;
    }
    // Writes the text after the last tag, including a tag the input ends inside, whose '<' is
    // escaped here.
    writer.text(text.mid(textStart));
    return writer.finish();
}

} // namespace HtmlSanitizer
