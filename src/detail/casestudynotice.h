#pragma once

#include "platform/displayobject.h"

#include <QString>

class CaseStudyText;
class FilledRect;

// A short line over the case-study screen's photograph that tells the user a design
// could not be opened, with the reason in plain words where the record's error names
// one. It stands centred in the content region on a dark band, fades in when shown and
// out when dismissed, and takes no touches, so paging and the sidebar keep working.
class CaseStudyNotice : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int FADE_IN_MS = 500;
    static constexpr int FADE_OUT_MS = 250;

    explicit CaseStudyNotice(QGraphicsItem *parent = nullptr);

    void showFailure(const QString &errorText);
    void dismiss();

    // Shown or fading in; false once a dismissal has begun.
    bool isShown() const { return _shown; }
    QString text() const;

    QRectF boundingRect() const override;

private:
    // "This design could not be opened.", followed by the plain-words reason when the
    // record's error is one the user can make sense of.
    static QString lineFor(const QString &errorText);

    FilledRect *_band;
    CaseStudyText *_text;
    bool _shown = false;
};
