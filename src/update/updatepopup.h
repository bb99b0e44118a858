#pragma once

#include "platform/displayobject.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class FrostedPanel;
class OneShotTimer;
class PopupButton;
class ProgressBar;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class StageBlocker;
class UpdateManager;

// The modal update dialog. It shows what the update manager announces: once shown it
// enters the state for the type of the event that opened it (updateType), then follows
// the updater events on the application-wide target until it closes itself or the user
// dismisses it. Eight states: "checking", "prompt", "appUpdate", "updating", "completed",
// "noUpdates", "ioError" and "failed"; every state that can last shows hide or close.
//
// The buttons call the manager: hide and ok hideUpdate(), close delayUpdate(), continue
// starts the content update or the single file, whichever the prompt on show offers, and
// acts once per prompt. "completed" and "noUpdates" close the dialog 1000 ms later,
// "ioError" 3000 ms later; the pending close belongs to this dialog and goes with it, and
// entering "prompt", "appUpdate" or "updating" cancels it. Closing fades the dialog out
// over 0.5 s, removes it from the display and deletes it; from the moment it begins it
// listens to nothing more and takes no touches (closing()).
//
// While it is open a full-screen blocker under the frosted panel takes every touch.
class UpdatePopup : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString CHECKING = QStringLiteral("checking");
    static inline const QString PROMPT = QStringLiteral("prompt");
    static inline const QString APP_UPDATE = QStringLiteral("appUpdate");
    static inline const QString UPDATING = QStringLiteral("updating");
    static inline const QString COMPLETED = QStringLiteral("completed");
    static inline const QString NO_UPDATES = QStringLiteral("noUpdates");
    static inline const QString IO_ERROR = QStringLiteral("ioError");
    static inline const QString FAILED = QStringLiteral("failed");

    static constexpr qreal WIDTH = 612;
    static constexpr int FADE_MS = 500;
    static constexpr int SHORT_CLOSE_MS = 1000;
    static constexpr int LONG_CLOSE_MS = 3000;

    // manager may be null (no updater in this build): the buttons then only close.
    explicit UpdatePopup(UpdateManager *manager, QGraphicsItem *parent = nullptr);
    ~UpdatePopup() override;

    // The type of the event that opened the dialog (default "update_checking"); read when
    // the dialog is shown. "update_started" opens it on the download under way.
    QString updateType() const { return _updateType; }
    void setUpdateType(const QString &type) { _updateType = type; }

    QString state() const { return _state; }
    bool isClosing() const { return _closing; }
    bool closePending() const;

    // The text of a named field ("update_dialog_txt", "file_progress_txt",
    // "update_failed_txt", "title_txt", "message_txt"), empty when it is not on show.
    QString text(const QString &field) const;
    // The buttons by name: "hide_btn", "close_btn", "continue_btn", "ok_btn".
    QGraphicsObject *button(const QString &name) const;
    // On show in this state and taking taps.
    bool isButtonOnShow(const QString &name) const;
    QStringList buttonsOnShow() const;

    void handleUpdateEvents(const QString &type);
    void handleButtonClick(const QString &name);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void stateChanged(const QString &state);
    // The user hid the dialog (hide or ok) while it showed state; work goes on.
    void hiddenByUser(const QString &state);
    // Closing has begun: the dialog takes no more events or taps and fades out.
    void closing();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    enum class Offer { Content, SingleFile };
    enum class Download { None, Content, SingleFile };

    void onShown();
    void enterState(const QString &state);
    void enterPrompt(Offer offer);
    void enterCompleted();
    void enterIoError();
    void showProgress();
    void closeLater(int ms);
    void close();
    void removeFromDisplay();

    void layout();
    void setField(const QString &field, const QString &text);
    void showButtons(const QStringList &names);
    void placeBlocker();
    void onFrame();

    QPointer<UpdateManager> _manager;
    QString _updateType;
    QString _state;
    Offer _offer = Offer::Content;
    Download _download = Download::None;
    bool _continued = false;
    int _failedFiles = 0;
    QString _failureReason;
    bool _shown = false;
    bool _closing = false;

    StageBlocker *_blocker = nullptr;
    FrostedPanel *_panel = nullptr;
    QGraphicsPixmapItem *_icon = nullptr;
    QGraphicsSimpleTextItem *_title = nullptr;
    QHash<QString, QGraphicsTextItem *> _fields;
    QGraphicsSimpleTextItem *_percent = nullptr;
    ProgressBar *_bar = nullptr;
    QHash<QString, PopupButton *> _buttons;
    QStringList _shownButtons;
    OneShotTimer *_closeTimer = nullptr;
    QMetaObject::Connection _events;
    QMetaObject::Connection _frames;
};
