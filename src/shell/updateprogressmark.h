#pragma once

#include "toolkit/tapbutton.h"

#include <QMetaObject>

// The sidebar's mark of a download that goes on while the update dialog is hidden: a
// ring filled to the download's percentage around a download arrow, the percentage
// below it. follow() fades it in and keeps it current from the updater events until the
// download ends ("update_complete" or "update_error") or stopFollowing() is called; it
// takes no taps while it is not shown. A tap on it asks for the dialog again.
class UpdateProgressMark : public TapButton
{
    Q_OBJECT
public:
    static constexpr int WIDTH = 55;
    static constexpr int HEIGHT = 60;
    static constexpr int FADE_MS = 250;

    explicit UpdateProgressMark(QGraphicsItem *parent = nullptr);
    ~UpdateProgressMark() override;

    void follow();
    void stopFollowing();
    bool isFollowing() const { return _following; }
    int percent() const { return _percent; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void openRequested();

private:
    void onUpdaterEvent(const QString &type);
    void refresh();

    QMetaObject::Connection _events;
    bool _following = false;
    int _percent = 0;
};
