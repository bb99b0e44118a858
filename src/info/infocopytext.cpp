/*
 * Shows sanitised HTML in a text document that gets its pictures from this item. When the document
 * needs a picture, CopyDocument::loadResource() calls picture(), which starts one loader per path
 * and answers with a placeholder; onPictureLoaded() later puts the real image into the document
 * and relayout() makes room for it. The map _pictures ties paths, images and loaders together, and
 * clearPictures() empties it. For taps, sceneEvent() notes where the press was and onTapped()
 * looks up the link there.
 */
#include "info/infocopytext.h"

#include "artwork/artwork.h"
#include "content/htmlsanitizer.h"
#include "info/infostyle.h"
#include "info/logging.h"
#include "platform/imageloader.h"
#include "toolkit/taphandler.h"
#include "update/localimageresolver.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsSceneMouseEvent>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QUrl>
#include <functional>

namespace {
constexpr int MAX_PICTURE_HEIGHT = 4000;
// In percent, as ProportionalHeight expects: lines stand 1.4 times their natural height.
constexpr qreal LINE_HEIGHT = 140;

// Holds a picture's place while it loads, and stands for one that cannot be shown, so
// that the rich-text layout draws no broken-image mark.
QImage emptyPicture()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The document of the text: its resources are pictures by content path and nothing
// else. The default document would read any local file an address names.
class CopyDocument : public QTextDocument
{
public:
    using Pictures = std::function<QImage(const QString &)>;

    CopyDocument(Pictures pictures, QObject *parent)
        : QTextDocument(parent), _pictures(std::move(pictures))
    {}

protected:
    // Reached when the document holds no resource of that name. Style sheets and other kinds get
    // an invalid value, and an image address that is no content path gets the placeholder without
    // a loader being started.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return {};
        const QString path = name.toString();
        if (!HtmlSanitizer::isContentPath(path))
            return emptyPicture();
        return _pictures(path);
    }

private:
    Pictures _pictures;
};
} // namespace

InfoCopyText::InfoCopyText(qreal width, QGraphicsItem *parent)
    : QGraphicsTextItem(parent), _width(width)
{
    // The document has to be in place before the settings below, as the margin, undo, style sheet
    // and text width belong to it.
    setDocument(new CopyDocument([this](const QString &path) { return picture(path); }, this));
    setFont(Artwork::font(15, QFont::Normal));
    setDefaultTextColor(InfoStyle::INK);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAcceptHoverEvents(false);
    setFlag(ItemIsFocusable, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    // Applies only to HTML set afterwards, so it must come before the first setContents().
    document()->setDefaultStyleSheet(STYLE_SHEET);
    setTextWidth(width);

    _tap = new TapHandler(this);
    connect(_tap, &TapHandler::tapped, this, &InfoCopyText::onTapped);
}

InfoCopyText::~InfoCopyText()
{
    clearPictures();
}

void InfoCopyText::setContents(const QString &html)
{
    _contents = HtmlSanitizer::sanitize(html);
    prepareGeometryChange();
    setHtml(_contents);
    // Airy lines for the copy; a line that holds a picture keeps the picture's height.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(QChar::ObjectReplacementCharacter))
            continue;
        QTextCursor cursor(block);
        QTextBlockFormat format;
        format.setLineHeight(LINE_HEIGHT, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(format);
    }
    // Sent after the line heights are set, so that a listener reads the final height.
    emit resized();
}

qreal InfoCopyText::textHeight() const
{
    // An empty document still measures one line, so no contents are reported as 0 explicitly.
    return _contents.isEmpty() ? 0 : document()->size().height();
}

QString InfoCopyText::anchorAt(QPointF pos) const
{
    return document()->documentLayout()->anchorAt(pos);
}

QList<QPair<QString, QRectF>> InfoCopyText::links() const
{
    QList<QPair<QString, QRectF>> found;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            // The fragment's first line: enough to aim a tap at.
            const int offset = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(offset);
            if (!line.isValid())
                continue;
            const qreal x1 = line.cursorToX(offset);
            // Cuts a wrapped link at the end of its first line: offset 12 and length 30 on a line
            // ending at 40 give 40, not 42.
            const int end =
                std::min(offset + fragment.length(), line.textStart() + line.textLength());
            const qreal x2 = line.cursorToX(end);
            // The smaller x and the absolute width keep the rectangle valid in right-to-left text,
            // where the end lies left of the start.
            const QRectF rect(blockRect.left() + std::min(x1, x2), blockRect.top() + line.y(),
                              std::abs(x2 - x1), line.height());
            if (!found.isEmpty() && found.last().first == format.anchorHref() &&
                found.last().second.bottom() >= rect.top())
                continue; // the same link, split into fragments by its markup
            found.append({format.anchorHref(), rect});
        }
    }
    return found;
}

QImage InfoCopyText::picture(const QString &contentPath)
{
    auto it = _pictures.find(contentPath);
    // A null image means still loading or failed. Both show the placeholder, so a failed picture
    // is not tried again until clearPictures() forgets it.
    if (it != _pictures.end())
        return it->image.isNull() ? emptyPicture() : it->image;

    const qreal dpr = Artwork::displayRatio();
    auto *loader = new ImageLoader(this);
    // Entered before load() is called, so that onPictureLoaded() finds the entry however soon the
    // answer comes, and a repeated request starts no second loader.
    _pictures.insert(contentPath, Picture{QImage(), loader});
    ++_loading;
    connect(loader, &ImageLoader::loaded, this, [this, contentPath, loader](const QImage &image) {
        onPictureLoaded(contentPath, loader, image);
    });
    connect(loader, &ImageLoader::failed, this, [this, contentPath, loader](const QString &error) {
        qCInfo(lcInfo).noquote() << "info picture" << contentPath << "not shown:" << error;
        onPictureLoaded(contentPath, loader, QImage());
    });
    // The bounds are in device pixels: a text 400 wide at display ratio 2 asks for at most 800 by
    // 8000.
    loader->load(LocalImageResolver::resolve(contentPath),
                 QSize(qRound(_width * dpr), qRound(MAX_PICTURE_HEIGHT * dpr)));
    return emptyPicture();
}

void InfoCopyText::onPictureLoaded(const QString &contentPath, ImageLoader *loader,
                                   const QImage &image)
{
    auto it = _pictures.find(contentPath);
    // After clearPictures() the entry is gone or belongs to a newer loader; an answer from the old
    // one must touch neither the image nor the count.
    if (it == _pictures.end() || it->loader != loader)
        return;
    ImageLoader::discard(it->loader, this);
    --_loading;
    if (image.isNull())
        return;
    QImage shown = image;
    // Lets a picture decoded 800 pixels wide for ratio 2 take up 400 in the layout.
    shown.setDevicePixelRatio(Artwork::displayRatio());
    it->image = shown;
    document()->addResource(QTextDocument::ImageResource, QUrl(contentPath), shown);
    relayout();
}

void InfoCopyText::relayout()
{
    prepareGeometryChange();
    // The text itself has not changed, so the layout must be told to measure again; otherwise the
    // picture would keep the placeholder's size.
    document()->markContentsDirty(0, document()->characterCount());
    update();
    emit resized();
}

void InfoCopyText::clearPictures()
{
    for (auto it = _pictures.begin(); it != _pictures.end(); ++it) {
        if (it->loader)
            ImageLoader::discard(it->loader, this);
        // The document asks again the next time it lays the picture out.
        document()->addResource(QTextDocument::ImageResource, QUrl(it.key()), QVariant());
    }
    // From here on a late answer finds no entry, which is why the count can go straight to 0.
    _pictures.clear();
    _loading = 0;
}

bool InfoCopyText::sceneEvent(QEvent *event)
{
    // The tapped signal brings no position to onTapped(), so the press point is kept before the
    // handler sees the event.
    if (event->type() == QEvent::GraphicsSceneMousePress)
        _pressPos = static_cast<QGraphicsSceneMouseEvent *>(event)->pos();
    if (_tap->handleEvent(event))
        return true;
    // Presses that arm no tap still belong to the text: it has no editing or selection.
    return QGraphicsObject::sceneEvent(event);
}

void InfoCopyText::onTapped()
{
    const QString href = anchorAt(_pressPos);
    if (!href.isEmpty())
        emit linkTapped(href);
}
