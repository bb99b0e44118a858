#pragma once

#include "platform/displayobject.h"

#include <QString>

class MissingPartNotice;

// The scan screen of an installation whose scan part (ScanModule) cannot be opened: the
// scan screen's grey background with one centred paragraph saying that scanning is
// missing and what to do about it. The reason is in the log.
class ScanMissingPanel : public DisplayObject
{
    Q_OBJECT
public:
    // The English text; the screen shows it translated.
    static inline const QString MISSING_TEXT = QStringLiteral(QT_TRANSLATE_NOOP(
        "ScanMissingPanel", "Scanning is not available: this part of the application is missing. "
                            "Please reinstall the application."));

    explicit ScanMissingPanel(QGraphicsItem *parent = nullptr);

    QString text() const;

    QRectF boundingRect() const override;

private:
    MissingPartNotice *_notice;
};
