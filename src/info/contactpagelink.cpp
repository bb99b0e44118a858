/*
 * Shows a contact entry as a right-aligned label with a mark after it for the kind of link.
 * Whether the address can be opened is settled once, in the constructor, and decides everything
 * else: an entry that cannot be opened takes no taps, is drawn in the muted colour and has no
 * mark. The label is a child text item that lays itself out; bounds and mark position are derived
 * from it.
 */
#include "info/contactpagelink.h"

#include "artwork/artwork.h"
#include "content/htmlsanitizer.h"
#include "info/infostyle.h"
#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QUrl>
#include <cmath>

namespace {
// " TEL:123" gives the phone mark, since spaces and letter case do not count. Any other scheme, or
// none, gives the web mark.
QString markFor(const QString &url)
{
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return QStringLiteral("info/link_mail.svg");
    if (scheme == QLatin1String("tel"))
        return QStringLiteral("info/link_phone.svg");
    return QStringLiteral("info/link_web.svg");
}
} // namespace

ContactPageLink::ContactPageLink(const QString &label, const QString &url, QGraphicsItem *parent)
    : TapButton(parent), _label(label), _url(url), _openable(HtmlSanitizer::isOpenableLink(url))
{
    // An item with this flag set is never painted, and the mark is drawn in paint().
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(_openable ? Qt::LeftButton : Qt::NoButton);
    setTakesTaps(_openable);
    // A finger on the entry dims it, as on any link.
    connect(tapHandler(), &TapHandler::pressedChanged, this,
            [this](bool pressed) { setOpacity(pressed ? 0.6 : 1.0); });

    _label_txt = new QGraphicsTextItem(this);
    // The child lies over the entry; if it took presses, they would not reach the entry's own tap
    // handling.
    _label_txt->setAcceptedMouseButtons(Qt::NoButton);
    _label_txt->setTextInteractionFlags(Qt::NoTextInteraction);
    _label_txt->setFlag(ItemIsFocusable, false);
    _label_txt->setFont(Artwork::font(20, QFont::Medium));
    _label_txt->setDefaultTextColor(_openable ? QColor(Qt::white) : InfoStyle::MUTED);
    QTextDocument *document = _label_txt->document();
    // Without a margin the first line starts at the very top, which paint() counts on when it
    // places the mark.
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    document->setDefaultTextOption(QTextOption(Qt::AlignRight));
    _label_txt->setHtml(HtmlSanitizer::sanitize(label));
    // Measured after the text is set. An ideal width of 120.3 gives 121 + 1 = 122, the spare unit
    // guarding against a wrap caused by rounding; a longer label is held to MAX_WIDTH and wraps
    // there.
    _label_txt->setTextWidth(std::min(MAX_WIDTH, std::ceil(document->idealWidth()) + 1));

    if (_openable)
        _mark = Artwork::pixmap(markFor(url), QSize(MARK_SIZE, MARK_SIZE));
    AccessibleItem::describe(this, QAccessible::Link, _label_txt->toPlainText());
}

QString ContactPageLink::labelText() const
{
    return _label_txt->toPlainText();
}

QRectF ContactPageLink::boundingRect() const
{
    const QRectF label = _label_txt->boundingRect();
    // Room for the mark is kept even when there is none, so labels with and without a mark line
    // up.
    return QRectF(0, 0, label.width() + MARK_GAP + MARK_SIZE, std::max(label.height(), MARK_SIZE));
}

void ContactPageLink::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (_mark.isNull())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The mark sits level with the label's first line.
    const qreal firstLine = _label_txt->document()->begin().layout()->lineCount() > 0
                                ? _label_txt->document()->begin().layout()->lineAt(0).height()
                                : MARK_SIZE;
    const qreal x = _label_txt->boundingRect().width() + MARK_GAP;
    painter->drawPixmap(QPointF(x, std::max(0.0, (firstLine - MARK_SIZE) / 2)), _mark);
}
