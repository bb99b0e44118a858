#pragma once

#include <QGraphicsTextItem>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QString>

class ImageLoader;
class TapHandler;

// The info page's section text (content_txt): sanitised HTML under the page's style
// sheet, wrapped to a fixed width and growing downwards; it never scrolls itself, the
// page's kinetic scroller moves it.
//
// Pictures are content paths only (HtmlSanitizer keeps no other source, and the document
// asks for nothing else): each is resolved through LocalImageResolver and decoded off the
// UI thread at most at the text's width; until it arrives its place stays empty, then the
// text lays itself out again and resized() follows. Nothing else is ever fetched or read.
//
// A tap on a link (TapHandler: a drag moves the text instead) raises linkTapped() with
// the link's address; the text itself opens nothing.
class InfoCopyText : public QGraphicsTextItem
{
    Q_OBJECT
public:
    static inline const QString STYLE_SHEET =
        QStringLiteral("li { color: #FFFFFF; margin-right: 5px; margin-bottom: 6px; } "
                       "a { color: #F2A93B; text-decoration: underline; } "
                       "p { margin-top: 0px; margin-bottom: 12px; } "
                       "ul, ol { margin-top: 0px; margin-bottom: 12px; }");

    explicit InfoCopyText(qreal width, QGraphicsItem *parent = nullptr);
    ~InfoCopyText() override;

    // Shows the HTML, sanitised.
    void setContents(const QString &html);
    // The sanitised HTML on show.
    QString contents() const { return _contents; }
    qreal textHeight() const;

    // The address of the link at a point of the text, or empty.
    QString anchorAt(QPointF pos) const;
    // Where each link of the text lies, in reading order: for taps from scripts and tests.
    QList<QPair<QString, QRectF>> links() const;

    // Content paths of the pictures asked for, and those of them still loading.
    QStringList pictures() const { return _pictures.keys(); }
    int picturesLoading() const { return _loading; }
    // Drops the pictures kept so far (a content update may have replaced them).
    void clearPictures();

signals:
    void linkTapped(const QString &href);
    void resized();

protected:
    bool sceneEvent(QEvent *event) override;

private:
    QImage picture(const QString &contentPath);
    void onPictureLoaded(const QString &contentPath, ImageLoader *loader, const QImage &image);
    void relayout();
    void onTapped();

    struct Picture
    {
        QImage image;
        ImageLoader *loader = nullptr;
    };

    qreal _width;
    QString _contents;
    QHash<QString, Picture> _pictures;
    int _loading = 0;
    QPointF _pressPos;
    TapHandler *_tap = nullptr;
};
