/*
 * Runs the update dialog: it turns the application-wide updater events into one of eight states,
 * and the user's taps into calls on the update manager. The first state comes from the type the
 * dialog was opened with; after that handleUpdateEvents() maps each event to enterState(), which
 * rewrites the title, icon, text and buttons and then lays the dialog out. The fields that
 * enterState() reads, such as the offer, the kind of download and the failure count, have to be
 * set before it is called. States without buttons are closed by a timer, the others by a tap.
 * Every way out goes through close(), which cuts the event connection, fades the dialog and then
 * deletes it.
 */
#include "update/updatepopup.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "platform/accessibleitem.h"
#include "platform/clock.h"
#include "platform/stage.h"
#include "platform/tween.h"
#include "update/frostedpanel.h"
#include "update/logging.h"
#include "update/popupbutton.h"
#include "update/popupstyle.h"
#include "update/progressbar.h"
#include "update/stageblocker.h"
#include "update/updatemanager.h"
#include "update/updatepopuptext.h"
#include "update/updaterevent.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr qreal PAD = 32;
constexpr qreal ICON = 56;
// The text column starts right of the icon: 32 + 56 + 22 = 110. TEXT_WIDTH is then WIDTH less 142,
// which leaves PAD free at the right edge.
constexpr qreal TEXT_X = PAD + ICON + 22;
constexpr qreal TEXT_WIDTH = UpdatePopup::WIDTH - TEXT_X - PAD;
constexpr qreal BUTTON_GAP = 12;
constexpr qreal PERCENT_WIDTH = 64;
// The checking icon turns once in 1.5 s at 30 frames a second.
constexpr qreal SPIN_PER_FRAME = 8;

// Each name is a button's object name, its key in _buttons and the value handleButtonClick()
// branches on, so the three uses must stay the same.
const QString HIDE = QStringLiteral("hide_btn");
const QString CLOSE = QStringLiteral("close_btn");
const QString CONTINUE = QStringLiteral("continue_btn");
const QString OK = QStringLiteral("ok_btn");

// The first three are keys of _fields. PROGRESS_TXT and TITLE_TXT have no entry there; text()
// answers them from the percent and title items.
const QString DIALOG_TXT = QStringLiteral("update_dialog_txt");
const QString FAILED_TXT = QStringLiteral("update_failed_txt");
const QString MESSAGE_TXT = QStringLiteral("message_txt");
const QString PROGRESS_TXT = QStringLiteral("file_progress_txt");
const QString TITLE_TXT = QStringLiteral("title_txt");

// Builds a hidden text item that takes no mouse presses. The document margin is zero so that the
// glyphs start exactly at TEXT_X, in line with the title. The y of 0 is provisional, as layout()
// places the field under the title once it is shown.
QGraphicsTextItem *makeField(const QString &name, QGraphicsItem *parent)
{
    auto *field = new QGraphicsTextItem(parent);
    field->setObjectName(name);
    field->setAcceptedMouseButtons(Qt::NoButton);
    field->setFont(Artwork::font(16, QFont::Medium));
    field->setDefaultTextColor(PopupStyle::INK);
    field->document()->setDocumentMargin(0);
    field->setTextWidth(TEXT_WIDTH);
    field->setPos(TEXT_X, 0);
    field->setVisible(false);
    return field;
}
} // namespace

// Builds all items once, hidden where they depend on the state; later states only switch and
// refill them. Because _state starts as PROMPT, a dialog opened on an offer emits no stateChanged
// for that first state.
UpdatePopup::UpdatePopup(UpdateManager *manager, QGraphicsItem *parent)
    : DisplayObject(parent), _manager(manager), _updateType(UpdaterEvent::UPDATE_CHECKING),
      _state(PROMPT)
{
    // Without this flag Qt does not report position changes to itemChange(), and the blocker would
    // not follow a moved dialog.
    setFlag(ItemSendsGeometryChanges, true);
    setFlag(ItemIsFocusable, false);

    const QSizeF screen = Stage::instance()
                              ? QSizeF(Stage::instance()->size())
                              : QSizeF(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
    _blocker = new StageBlocker(screen, this);
    // The blocker lies lowest, the panel above it, and the icon, texts and buttons at the default
    // 0 on top of both.
    _blocker->setZValue(-2);
    _panel = new FrostedPanel(this);
    _panel->setZValue(-1);

    _icon = new QGraphicsPixmapItem(this);
    _icon->setPos(PAD, PAD);
    // Turns the icon about its own centre, (28, 28), instead of its top left corner.
    _icon->setTransformOriginPoint(ICON / 2, ICON / 2);
    _icon->setTransformationMode(Qt::SmoothTransformation);

    _title = new QGraphicsSimpleTextItem(this);
    _title->setFont(Artwork::font(24, QFont::Bold));
    _title->setBrush(PopupStyle::HEADING);
    _title->setPos(TEXT_X, PAD + 2);

    for (const QString &name : {DIALOG_TXT, FAILED_TXT, MESSAGE_TXT})
        _fields.insert(name, makeField(name, this));

    // The bar gives up the 64 of the percent column and a gap of 14, so the two share one row of
    // the text column.
    _bar = new ProgressBar(TEXT_WIDTH - PERCENT_WIDTH - 14, this);
    _bar->setVisible(false);
    _percent = new QGraphicsSimpleTextItem(this);
    _percent->setFont(Artwork::font(18, QFont::Bold));
    _percent->setBrush(PopupStyle::HEADING);
    _percent->setVisible(false);

    const auto addButton = [this](const QString &name, const QString &label,
                                  PopupButton::Kind kind) {
        auto *button = new PopupButton(label, kind, this);
        button->setObjectName(name);
        button->setVisible(false);
        connect(button, &PopupButton::clicked, this, [this, name] { handleButtonClick(name); });
        _buttons.insert(name, button);
    };
    addButton(HIDE, tr("Hide"), PopupButton::Kind::Secondary);
    addButton(CLOSE, tr("Close"), PopupButton::Kind::Secondary);
    addButton(CONTINUE, tr("Continue"), PopupButton::Kind::Primary);
    addButton(OK, tr("OK"), PopupButton::Kind::Primary);

    AccessibleItem *accessible = AccessibleItem::describe(this, QAccessible::Dialog);
    accessible->setName([this] { return _title->text(); });
    // The title and description are given as functions because both change with the state.
    // DIALOG_TXT is shown in PROMPT alone, so the description is empty in the other states.
    accessible->setDescription([this] {
        const QGraphicsTextItem *message = _fields.value(DIALOG_TXT);
        return message && message->isVisible() ? message->toPlainText() : QString();
    });

    _closeTimer = new OneShotTimer(this);
    connect(_closeTimer, &OneShotTimer::timeout, this, &UpdatePopup::close);
    connect(this, &DisplayObject::addedToStage, this, &UpdatePopup::onShown);
}

// QObject would drop these connections too, but only in its own destructor, when the members of
// this class are already gone. Cutting them here keeps a late event or frame from reaching a
// half-destroyed dialog.
UpdatePopup::~UpdatePopup()
{
    disconnect(_events);
    disconnect(_frames);
}

bool UpdatePopup::closePending() const
{
    return _closeTimer->isActive();
}

// Follows the panel's size, so whoever resizes the panel must call prepareGeometryChange() first,
// as layout() does.
QRectF UpdatePopup::boundingRect() const
{
    return QRectF(QPointF(0, 0), _panel->size());
}

// Draws nothing itself; the child items make up the whole picture.
void UpdatePopup::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}

QVariant UpdatePopup::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged)
        placeBlocker();
    return DisplayObject::itemChange(change, value);
}

void UpdatePopup::placeBlocker()
{
    // The blocker covers the whole screen wherever the dialog stands.
    _blocker->setPos(mapFromScene(QPointF(0, 0)));
}

// Chooses the first state from _updateType, since events are received only from the connection
// made further down. The _shown guard makes a second addedToStage harmless: without it the events
// would be connected twice and the fade would start again.
void UpdatePopup::onShown()
{
    if (_shown)
        return;
    _shown = true;
    placeBlocker();

    const QString type = _updateType;
    if (type == UpdaterEvent::UPDATE_ALERT) {
        enterPrompt(Offer::Content);
    } else if (type == UpdaterEvent::UPDATE_FILE) {
        enterPrompt(Offer::SingleFile);
    } else if (type == UpdaterEvent::UPDATE_APP_ALERT) {
        enterState(APP_UPDATE);
    } else if (type == UpdaterEvent::UPDATE_FAILED) {
        enterState(FAILED);
    } else if (type == UpdaterEvent::UPDATE_STARTED) {
        // Opened again on a download that went on while the dialog was hidden.
        _download = _manager && _manager->updating() ? Download::Content : Download::SingleFile;
        enterState(UPDATING);
    } else {
        // An unexpected type is logged and treated as a running check, so the dialog never opens
        // without content.
        if (type != UpdaterEvent::UPDATE_CHECKING)
            qCWarning(lcUpdate) << "update dialog opened by" << type << "shows the check";
        enterState(CHECKING);
    }

    _events = connect(UpdaterEvent::target(), &UpdaterEvent::raised, this,
                      &UpdatePopup::handleUpdateEvents);
    setOpacity(0);
    // The glass is taken again once the dialog stands: what lay behind it at the first
    // moment (the start-up screen fading away, say) may have gone.
    Tween::fadeIn(this, FADE_MS, [this] {
        if (Stage::instance())
            _panel->refresh(Stage::instance()->root());
    });
    _blocker->setVeil(0);
    Tween::to(_blocker, "veil", 1.0, FADE_MS);
}

// Maps events to states while the dialog is open. Once close() has begun nothing may change the
// fading dialog, hence the guard.
void UpdatePopup::handleUpdateEvents(const QString &type)
{
    if (_closing)
        return;
    if (type == UpdaterEvent::UPDATE_APP_ALERT) {
        enterState(APP_UPDATE);
    } else if (type == UpdaterEvent::UPDATE_ALERT) {
        enterPrompt(Offer::Content);
    } else if (type == UpdaterEvent::UPDATE_FILE) {
        enterPrompt(Offer::SingleFile);
    } else if (type == UpdaterEvent::UPDATE_STARTED) {
        // A tap on Continue here has already recorded the kind of download. It is None when the
        // download was started elsewhere, and then the manager tells a content update from a
        // single file.
        if (_download == Download::None)
            _download = _manager && _manager->updating() ? Download::Content : Download::SingleFile;
        enterState(UPDATING);
    } else if (type == UpdaterEvent::UPDATE_COMPLETED) {
        // A database refresh that ends while the user decides does not dismiss the offer.
        if (_state == PROMPT)
            return;
        enterCompleted();
    } else if (type == UpdaterEvent::NO_UPDATE) {
        // This state has no buttons, so the timer set next is what ends it.
        enterState(NO_UPDATES);
        closeLater(SHORT_CLOSE_MS);
    } else if (type == UpdaterEvent::UPDATE_IO_ERROR) {
        enterIoError();
    } else if (type == UpdaterEvent::UPDATE_CHECKING) {
        // A close still pending (after "ioError") stays pending.
        _download = Download::None;
        enterState(CHECKING);
    } else if (type == UpdaterEvent::UPDATE_PROGRESS) {
        // Progress can be the first sign of a download. The state is entered only once, so later
        // progress events update the bar without a new layout.
        if (_state != UPDATING)
            enterState(UPDATING);
        showProgress();
    }
    // "update_failed" changes an open dialog in no way; "database_update" is not its.
}

// Starts a fresh offer. _continued has to be cleared before enterState(), which uses it to decide
// whether Continue can be tapped; a second offer in the same dialog would otherwise show a dead
// button.
void UpdatePopup::enterPrompt(Offer offer)
{
    _offer = offer;
    _continued = false;
    _download = Download::None;
    enterState(PROMPT);
}

// Counts failures only for a content update; a database refresh or a single file gives 0. With 3
// failed files the title is "Update finished" with the failed icon and the long delay, with 0 it
// is "Update complete" and the short one.
void UpdatePopup::enterCompleted()
{
    _failedFiles = _download == Download::Content && _manager ? _manager->failedFileCount() : 0;
    enterState(COMPLETED);
    // A sentence about failed files needs the longer reading time.
    closeLater(_failedFiles > 0 ? LONG_CLOSE_MS : SHORT_CLOSE_MS);
}

// The manager's reason is fetched only when a download was under way. For a check that got no
// answer it stays empty, so a reason left from an earlier download is not shown.
void UpdatePopup::enterIoError()
{
    _failureReason.clear();
    if (_download != Download::None)
        _failureReason = _manager ? _manager->failureReason() : QString();
    enterState(IO_ERROR);
    closeLater(LONG_CLOSE_MS);
}

// Rebuilds the whole content for a state. Entering the current state again is allowed and
// refreshes texts and buttons, for example when a second offer replaces the first, but
// stateChanged is emitted only for a real change.
void UpdatePopup::enterState(const QString &state)
{
    // A state that waits for the user or for downloads is not closed from under them: a
    // close set up by an earlier state (the refresh that ended the check) is dropped.
    if (state == PROMPT || state == APP_UPDATE || state == UPDATING)
        _closeTimer->stop();
    const bool changed = state != _state;
    _state = state;

    QString title;
    QString icon;
    QString field = MESSAGE_TXT;
    QString body;
    // COMPLETED, NO_UPDATES and IO_ERROR leave this empty; they go away by timer.
    QStringList buttons;
    QString hideLabel = tr("Hide");
    const bool downloadFailed = _download != Download::None;

    if (state == CHECKING) {
        title = tr("Checking for updates");
        icon = QStringLiteral("checking");
        body = tr("Corvella is comparing its catalogue with the content server.");
        buttons = {HIDE};
    } else if (state == PROMPT) {
        const bool content = _offer == Offer::Content;
        title = content ? tr("Update available") : tr("Download needed");
        icon = QStringLiteral("download");
        field = DIALOG_TXT;
        body = content
                   ? UpdatePopupText::contentText(_manager ? _manager->fileBytesToDownload() : 0)
                   : UpdatePopupText::singleFileText();
        buttons = {CLOSE, CONTINUE};
    } else if (state == APP_UPDATE) {
        title = tr("New app version needed");
        icon = QStringLiteral("app_update");
        body = tr("The latest catalogue needs a newer version of Corvella. Please update the app "
                  "from your app store; until then the designs you have stay available.");
        // The Hide button serves as OK here, so a tap takes the same path as Hide. The label is
        // set anew at each state, which brings "Hide" back afterwards.
        hideLabel = tr("OK");
        buttons = {HIDE};
    } else if (state == UPDATING) {
        const bool single = _download == Download::SingleFile;
        title = single ? tr("Downloading the file") : tr("Downloading the update");
        icon = QStringLiteral("download");
        body = tr("Hide this to keep browsing; the download goes on.");
        buttons = {HIDE};
    } else if (state == COMPLETED) {
        icon = _failedFiles > 0 ? QStringLiteral("failed") : QStringLiteral("completed");
        title = _failedFiles > 0 ? tr("Update finished") : tr("Update complete");
        body = _failedFiles > 0 ? UpdatePopupText::failedFilesText(_failedFiles)
                                : tr("The catalogue is up to date.");
    } else if (state == NO_UPDATES) {
        title = tr("Catalogue up to date");
        icon = QStringLiteral("up_to_date");
        body = tr("Corvella already has the latest designs.");
    } else if (state == IO_ERROR) {
        // The single file is tested first, because downloadFailed is true for it as well; the next
        // branch is thereby left to content updates.
        if (_download == Download::SingleFile) {
            title = tr("Download failed");
            icon = QStringLiteral("failed");
            body = tr("The file could not be downloaded. Please try again when you are online.");
        } else if (downloadFailed) {
            // The manager says why in words meant for the user (too little free space).
            title = tr("Update stopped");
            icon = QStringLiteral("failed");
            body = _failureReason.isEmpty()
                       ? tr("The update could not be downloaded. Corvella will offer it again "
                            "at the next check.")
                       : _failureReason;
        } else {
            title = tr("No answer from the server");
            icon = QStringLiteral("offline");
            body = tr("The content server could not be reached. Corvella will try again later; "
                      "the catalogue stays as it is.");
        }
    } else if (state == FAILED) {
        // Reached only from onShown(), when the dialog is opened with UPDATE_FAILED.
        title = tr("Unable to update");
        icon = QStringLiteral("failed");
        field = FAILED_TXT;
        body = UpdatePopupText::failureText(_manager ? _manager->lastUpdate() : std::nullopt);
        buttons = {OK};
    }

    _title->setText(title);
    _icon->setPixmap(
        Artwork::pixmap(QStringLiteral("update/%1.svg").arg(icon), QSize(int(ICON), int(ICON))));
    // All states share one icon item, so a spin stopped at, say, 40 degrees would leave the next
    // icon tilted.
    _icon->setRotation(0);
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it)
        it.value()->setVisible(it.key() == field);
    setField(field, body);
    _buttons.value(HIDE)->setLabel(hideLabel);
    _buttons.value(CONTINUE)->setTappable(!_continued);
    showButtons(buttons);
    _bar->setVisible(state == UPDATING);
    _percent->setVisible(state == UPDATING);
    if (state == UPDATING)
        showProgress();

    // Disconnected first in every case: entering CHECKING twice would otherwise connect twice and
    // turn the icon at double speed.
    disconnect(_frames);
    if (state == CHECKING && Stage::instance())
        _frames = connect(Stage::instance(), &Stage::frame, this, &UpdatePopup::onFrame);

    // Comes after the labels, texts and visibility are set, because it measures them. The signal
    // follows last, so listeners find the dialog complete.
    layout();
    if (changed)
        emit stateChanged(state);
}

// The field must be a key of _fields. setPlainText() replaces the whole document, so the line
// height of 125 percent has to be merged again after each new text.
void UpdatePopup::setField(const QString &field, const QString &text)
{
    QGraphicsTextItem *item = _fields.value(field);
    item->setPlainText(text);
    QTextBlockFormat spacing;
    spacing.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(item->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(spacing);
}

// The order of the names is kept in _shownButtons, as layout() places the buttons left to right in
// that order.
void UpdatePopup::showButtons(const QStringList &names)
{
    _shownButtons = names;
    for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it)
        it.value()->setVisible(names.contains(it.key()));
}

// Stacks title, visible text, progress row and buttons from top to bottom, moving "bottom" along,
// and sizes the panel to the result. Hidden parts take no room, so the height changes with the
// state.
void UpdatePopup::layout()
{
    const qreal titleBottom = _title->pos().y() + _title->boundingRect().height();
    qreal bottom = titleBottom;
    for (QGraphicsTextItem *field : std::as_const(_fields)) {
        if (!field->isVisible())
            continue;
        field->setPos(TEXT_X, titleBottom + 10);
        bottom = field->pos().y() + field->boundingRect().height();
    }
    if (_bar->isVisible()) {
        const qreal row = bottom + 22;
        _bar->setPos(TEXT_X, row + 8);
        _percent->setPos(TEXT_X + TEXT_WIDTH - PERCENT_WIDTH, row);
        bottom = row + _percent->boundingRect().height();
    }
    // A short text must not cut into the icon: bottom is at least 32 + 56 = 88, which makes a
    // dialog without buttons at least 120 high.
    bottom = qMax(bottom, PAD + ICON);

    qreal height = bottom + PAD;
    if (!_shownButtons.isEmpty()) {
        const qreal top = bottom + 26;
        qreal right = WIDTH - PAD;
        // Walks the names backwards from the right edge. For Close and Continue, Continue ends at
        // WIDTH - 32, and Close ends 12 left of where Continue begins.
        for (auto it = _shownButtons.crbegin(); it != _shownButtons.crend(); ++it) {
            PopupButton *button = _buttons.value(*it);
            right -= button->width();
            button->setPos(right, top);
            right -= BUTTON_GAP;
        }
        height = top + PopupButton::HEIGHT + PAD - 4;
    }

    // Must come before setSize(), since boundingRect() reads the panel's size and the scene has to
    // learn of the change beforehand.
    prepareGeometryChange();
    _panel->setSize(QSizeF(WIDTH, height));
    if (scene() && Stage::instance())
        _panel->refresh(Stage::instance()->root());
}

void UpdatePopup::showProgress()
{
    const int percent = _manager ? _manager->progressPercent() : 0;
    _bar->setPercent(percent);
    _percent->setText(UpdatePopupText::percentText(percent));
}

void UpdatePopup::onFrame()
{
    _icon->setRotation(_icon->rotation() + SPIN_PER_FRAME);
}

// Gives the text the user can see: a hidden field, a hidden percentage or an unknown name yields
// an empty string. The title is returned in every state.
QString UpdatePopup::text(const QString &field) const
{
    if (field == TITLE_TXT)
        return _title->text();
    if (field == PROGRESS_TXT)
        return _percent->isVisible() ? _percent->text() : QString();
    QGraphicsTextItem *item = _fields.value(field);
    return item && item->isVisible() ? item->toPlainText() : QString();
}

// Returns a button even while it is hidden, and null for an unknown name.
QGraphicsObject *UpdatePopup::button(const QString &name) const
{
    return _buttons.value(name);
}

// Goes by the list of the current state and not by item visibility, so it turns false as soon as
// the dialog starts closing, and for Continue once it has been tapped.
bool UpdatePopup::isButtonOnShow(const QString &name) const
{
    PopupButton *button = _buttons.value(name);
    return button && !_closing && _shownButtons.contains(name) && button->isTappable();
}

QStringList UpdatePopup::buttonsOnShow() const
{
    QStringList names;
    for (const QString &name : _shownButtons) {
        if (isButtonOnShow(name))
            names << name;
    }
    return names;
}

// Ignores taps during the fade and taps on a button that the current state does not list, such as
// one delivered just after the state changed.
void UpdatePopup::handleButtonClick(const QString &name)
{
    if (_closing || !_shownButtons.contains(name))
        return;
    // close() runs before delayUpdate() because the latter raises UPDATE_COMPLETED; by then the
    // dialog no longer listens and cannot react to it.
    if (name == CLOSE) {
        // The offer is put off: lastUpdate moves on and the update counts as over.
        close();
        if (_manager)
            _manager->delayUpdate();
    } else if (name == CONTINUE) {
        // One start per prompt: a second tap before "update_started" starts nothing more.
        if (_continued)
            return;
        _continued = true;
        _buttons.value(CONTINUE)->setTappable(false);
        // Recorded before the manager is called, so that a start or an error raised during the
        // call already finds the right kind of download.
        _download = _offer == Offer::SingleFile ? Download::SingleFile : Download::Content;
        if (!_manager) {
            qCWarning(lcUpdate) << "no update manager to start the download";
            return;
        }
        if (_offer == Offer::SingleFile)
            _manager->startFileDownload();
        else
            _manager->startFilesUpdate();
    } else if (name == HIDE || name == OK) {
        // Work already under way goes on in the background.
        const QString shown = _state;
        // The state was copied first, so hiddenByUser reports what the user saw even if this call
        // leads to another state.
        if (_manager)
            _manager->hideUpdate();
        emit hiddenByUser(shown);
        close();
    }
}

// The timer leads straight to close(): unlike a tap, it neither moves lastUpdate through the
// manager nor emits hiddenByUser.
void UpdatePopup::closeLater(int ms)
{
    _closeTimer->start(ms);
}

// Runs once; a tap and the timer may both ask for it. The dialog stays alive until the fade ends,
// and _closing keeps taps and events out meanwhile.
void UpdatePopup::close()
{
    if (_closing)
        return;
    _closing = true;
    _closeTimer->stop();
    disconnect(_events);
    disconnect(_frames);
    // Dismissed is dismissed: the screen takes touches again while the dialog fades.
    _blocker->setAcceptedMouseButtons(Qt::NoButton);
    _panel->setAcceptedMouseButtons(Qt::NoButton);
    for (PopupButton *button : std::as_const(_buttons))
        button->setAcceptedMouseButtons(Qt::NoButton);
    emit closing();
    Tween::to(_blocker, "veil", 0.0, FADE_MS);
    Tween::fadeOut(this, FADE_MS, [this] { removeFromDisplay(); });
}

// removeItem() hands the item back to the caller, so it has to be deleted here. deleteLater() is
// used because this runs inside the fade's callback, which is still working on the dialog.
void UpdatePopup::removeFromDisplay()
{
    if (QGraphicsScene *displayed = scene())
        displayed->removeItem(this);
    setParentItem(nullptr);
    deleteLater();
}
