#pragma once

#include <QGraphicsTextItem>

class QRectF;

// The words that stand in the place of a part of the application that cannot be opened
// (a video, a document, the scan screen without their module): one white paragraph,
// centred in the area it is shown in and wrapped to most of its width.
class MissingPartNotice : public QGraphicsTextItem
{
public:
    explicit MissingPartNotice(QGraphicsItem *parent = nullptr);

    // Shows text centred in area (in the parent's coordinates).
    void showIn(const QRectF &area, const QString &text);
    // The text while shown; empty when hidden.
    QString shownText() const;
};
