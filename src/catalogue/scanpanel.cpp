/*
 * Carries a scan from the tap on the button to the result tiles, driven by the stage's frame
 * ticks. build() makes the items once; the first showing then loads the references, while later
 * ones only pick the camera up again. During a scan onFrameTick() feeds new frames to the
 * recognizer, whose report passes through onDetected() to runDesignQuery() and endScan(), and the
 * rows come back to showResults(). _attached, _scanning and _recognizing are separate states: a
 * scan can still be running while the camera is detached and no frame is examined. endScan()
 * empties the result row, so a detection's tiles have to be made after it.
 */
#include "catalogue/scanpanel.h"

#include "artwork/artwork.h"
#include "catalogue/logging.h"
#include "catalogue/playgroundresult.h"
#include "catalogue/scanbutton.h"
#include "catalogue/scancameraview.h"
#include "catalogue/scanreferencereader.h"
#include "catalogue/scanstatusicon.h"
#include "content/contentschema.h"
#include "content/database.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "platform/clock.h"
#include "platform/framesource.h"
#include "platform/securestore.h"
#include "platform/stage.h"
#include "recognition/imagerecognizer.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/hbox.h"

#include <QGraphicsTextItem>
#include <QTextDocument>
#include <QTextOption>

namespace {

constexpr int STATUS_GAP = 14; // between the camera picture and the status line
constexpr int BUTTON_GAP = 28; // between the emblem and the button
constexpr qreal STATUS_FONT = 18;
constexpr qreal HINT_FONT = 17;

// Without a store the value lives only in the DataStore copy that onDetected() sets beside it.
void setPersistedFlag(const QString &key, bool value)
{
    if (SecureStore *store = SecureStore::instance())
        store->setBoolean(key, value);
    else
        qCWarning(lcCatalogue) << "no encrypted store: the flag" << key << "is not kept";
}

// The parent item owns the text. The fixed width is what the centring and the word wrap work
// against, so a text without it would not be centred in its column.
QGraphicsTextItem *makeText(qreal pixelSize, QColor colour, qreal width, QGraphicsItem *parent)
{
    auto *text = new QGraphicsTextItem(parent);
    text->setFont(Artwork::font(pixelSize, QFont::Medium));
    text->setDefaultTextColor(colour);
    text->setTextWidth(width);
    QTextOption option = text->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    text->document()->setDefaultTextOption(option);
    // Without the document's own margin the bounding height is that of the text, which build()
    // relies on to centre the hint in the strip.
    text->document()->setDocumentMargin(0);
    // Clicks pass through the text to whatever lies under it.
    text->setAcceptedMouseButtons(Qt::NoButton);
    return text;
}

} // namespace

// Three ids give "?,?,?" with LIMIT 3. The arg() calls apply to the appended part only, so the
// select text in front is never searched for place markers. An idCount of 0 would give an empty IN
// list; runDesignQuery() answers that case without a query.
QString ScanPanel::designQuery(int idCount)
{
    QStringList marks;
    for (int i = 0; i < idCount; ++i)
        marks.append(QStringLiteral("?"));
    return ContentSchema::CASE_STUDY_ROWS_SELECT +
           QStringLiteral(" AND case_studies.design_id IN (%1) LIMIT %2")
               .arg(marks.join(QLatin1Char(',')))
               .arg(RESULT_LIMIT);
}

ScanPanel::ScanPanel(FrameSource *source, QGraphicsItem *parent)
    : DisplayObject(parent), _source(source)
{
    // The stage handlers use the items made here, so they are connected only afterwards.
    build();
    connect(this, &DisplayObject::addedToStage, this, &ScanPanel::onAddedToStage);
    connect(this, &DisplayObject::removedFromStage, this, &ScanPanel::onRemovedFromStage);
    // Made straight into the display: the first entry runs once construction is over.
    if (scene())
        QMetaObject::invokeMethod(this, &ScanPanel::onAddedToStage, Qt::QueuedConnection);
}

ScanPanel::~ScanPanel()
{
    // Frames stop while the camera view still exists: it is a child item, deleted later by the
    // base class, and the frame handler draws into it.
    if (_source)
        _source->stop();
}

QRectF ScanPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::DESIGN_HEIGHT);
}

// The z values fix the stacking whatever the order of creation: background 0, camera 1, frosted
// strip 2, side column and texts 3, result tiles 4.
void ScanPanel::build()
{
    const int fullWidth = Constants::SCREEN_WIDTH_FULL;
    _background =
        new FilledRect(QSizeF(fullWidth, Constants::DESIGN_HEIGHT), QColor(BACKGROUND), this);
    _background->setZValue(0);

    // A source without a valid size, or no source at all, gets the standard capture size, so the
    // column and the status line still have a picture to be placed against. A picture 480 high
    // puts the status line at 41 + 480 + 14 = 535.
    const QSize cameraSize = _source && _source->frameSize().isValid()
                                 ? _source->frameSize()
                                 : QSize(FrameSource::CAPTURE_WIDTH, FrameSource::CAPTURE_HEIGHT);
    _cameraView = new ScanCameraView(cameraSize, this);
    _cameraView->setPos(CAMERA_X, CAMERA_Y);
    _cameraView->setZValue(1);

    // The strip is frosted from the plain background once; nothing moves under it.
    _froster = new GlassFroster(this);
    _froster->setZValue(2);
    _froster->frost(_background, FROST_ID);
    _froster->resize(0, STRIP_TOP, fullWidth, STRIP_HEIGHT);

    _sidebar = new DisplayObject(this);
    _sidebar->setZValue(3);
    _statusIcon = new ScanStatusIcon(_sidebar);
    _statusIcon->setPos((COLUMN_WIDTH - ScanStatusIcon::SIZE) / 2.0, 0);
    _statusIcon->setState(ScanStatusIcon::READY);
    _scanButton = new ScanButton(_sidebar);
    _scanButton->setPos((COLUMN_WIDTH - ScanButton::WIDTH) / 2.0,
                        ScanStatusIcon::SIZE + BUTTON_GAP);
    const qreal columnHeight = ScanStatusIcon::SIZE + BUTTON_GAP + ScanButton::HEIGHT;
    // Right of the camera picture, centred in the room it leaves, and on its middle.
    _sidebar->setPos(COLUMN_BASE_X + (fullWidth - FrameSource::CAPTURE_WIDTH - COLUMN_WIDTH) / 2.0,
                     CAMERA_Y + (cameraSize.height() - columnHeight) / 2.0);
    setButtonWired(true);

    _statusTxt = makeText(STATUS_FONT, Qt::white, cameraSize.width(), this);
    _statusTxt->setPos(CAMERA_X, CAMERA_Y + cameraSize.height() + STATUS_GAP);
    _statusTxt->setZValue(3);

    _hintTxt =
        makeText(HINT_FONT, QColor(0x33, 0x33, 0x33), fullWidth - Constants::SIDEBAR_WIDTH, this);
    // tr() finds the translation by the English text. The UTF-8 copy lives until the statement
    // ends, long enough for the call. The text is set before the position because the centring
    // needs its height: a hint 20 high lands at 668 + (100 - 20) / 2 = 708.
    _hintTxt->setPlainText(tr(HINT_TEXT.toUtf8().constData()));
    _hintTxt->setZValue(3);
    _hintTxt->setPos(Constants::SIDEBAR_WIDTH,
                     STRIP_TOP + (STRIP_HEIGHT - _hintTxt->boundingRect().height()) / 2);

    _resultsBox = new HBox(this);
    _resultsBox->setGap(RESULTS_GAP);
    _resultsBox->setZValue(4);
    // The row is centred by its width, so each change of size has to place it again.
    connect(_resultsBox, &LayoutContainer::resized, this, &ScanPanel::placeResults);
    placeResults();

    _scanTimeout = new OneShotTimer(this);
    connect(_scanTimeout, &OneShotTimer::timeout, this, &ScanPanel::endScan);

    if (_source) {
        // A frame that arrives after detachCamera() is dropped; otherwise it would bring back the
        // picture just cleared.
        connect(_source.get(), &FrameSource::frameArrived, this, [this](const QVideoFrame &frame) {
            if (_attached)
                _cameraView->setFrame(frame);
        });
        connect(_source.get(), &FrameSource::failed, this, &ScanPanel::showSourceUnavailable);
    }
    // Comes after the camera view, the button and the status line are made, since
    // showSourceUnavailable() changes all three.
    if (!_source || !_source->isAvailable())
        showSourceUnavailable(_source ? _source->unavailableText() : QString());
    // Connected for the life of the screen; onFrameTick() decides from the state flags whether a
    // tick counts.
    if (Stage *stage = Stage::instance())
        connect(stage, &Stage::frame, this, &ScanPanel::onFrameTick);
}

void ScanPanel::onAddedToStage()
{
    // The call queued by the constructor may run after the screen has left the display again.
    if (!isOnStage())
        return;
    if (!_initialized)
        firstEntry();
    else
        laterEntry();
}

// _scanning and the time-out are left alone, so laterEntry() can resume a scan if the user is back
// within its 5 seconds.
void ScanPanel::onRemovedFromStage()
{
    setFrameRate(FRAME_RATE);
    detachCamera();
    setRecognizing(false);
}

// Runs once. _initialized is set whatever the outcome, so a failed query or a missing recognizer
// is not tried again on the next showing.
void ScanPanel::firstEntry()
{
    Database::executeSQL(
        REFERENCES_QUERY, [this](const SQLResult &result) { onReferenceRows(result.rows()); },
        [this](const SQLError &error) {
            qCWarning(lcCatalogue).noquote()
                << "recognition references query failed:" << error.toString();
            emit referencesLoaded(0);
        },
        {}, this);

    _recognizer = ImageRecognizer::create();
    if (_recognizer) {
        // The recognizer is set up before a reference is learnt: the files answer through the
        // event loop, after this method has returned.
        _recognizer->initialise(WORK_WIDTH, WORK_HEIGHT, MAX_POINTS, MAX_REFERENCES, MAX_DISTANCE);
        _recognizer->resetDetection();
        _recognizer->setupIndexing(INDEX_TABLES, INDEX_KEY_BITS, true);
        _recognizer->setMatchThreshold();
        _recognizer->setUseDictionary(false);
        _recognizer->setMaxReferencesPerFrame(REFERENCES_PER_FRAME);
        connect(_recognizer.get(), &ImageRecognizer::detected, this, &ScanPanel::onDetected);
    } else {
        // The reference files are still read and counted without a recognizer, so
        // referencesLoaded() is emitted with 0, and a scan runs until its time-out.
        qCWarning(lcCatalogue) << "no image recognizer for the scan screen; no scan can succeed";
    }
    _initialized = true;
}

void ScanPanel::onReferenceRows(const QVariantList &rows)
{
    // Without references no scan can succeed; the camera stays off until the next visit.
    if (rows.isEmpty()) {
        emit referencesLoaded(0);
        return;
    }
    // The full count is set before the first read starts, so it reaches zero only with the last
    // answer.
    _pendingReads = int(rows.size());
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        const QString dataFile = map.value(ContentSchema::Column::DATA_FILE).toString();
        const QString linked = map.value(ContentSchema::Column::LINKED_DESIGN_IDS).toString();
        // The lambda copies the row's values, because the answer comes after this loop has ended.
        // Answers may arrive in another order than the rows.
        ScanReferenceReader::read(
            dataFile, this,
            [this, linked, dataFile](const QByteArray &bytes, const QString &error) {
                if (!error.isEmpty())
                    qCWarning(lcCatalogue).noquote()
                        << "recognition reference" << dataFile << "left out:" << error;
                onReferenceRead(linked, bytes, error);
            });
    }
    // The camera starts without waiting for the files, so the user sees a picture while the
    // references are still being learnt.
    activate();
}

void ScanPanel::onReferenceRead(const QString &linkedIds, const QByteArray &bytes,
                                const QString &error)
{
    // A failed read counts down too; otherwise one bad file would keep the count above zero and
    // referencesLoaded() would never come.
    --_pendingReads;
    if (error.isEmpty() && _recognizer) {
        const int id = _recognizer->addReference(bytes);
        // A negative id means the recognizer did not take the file. It gets no entry and is not
        // counted as learnt.
        if (id >= 0)
            _references.insert(id, linkedIds);
    }
    if (_pendingReads == 0) {
        // The point index is built now rather than on the first frame of a scan.
        if (_recognizer)
            _recognizer->prepare();
        emit referencesLoaded(int(_references.size()));
    }
}

void ScanPanel::activate()
{
    if (_recognizer)
        _recognizer->applyCameraParameters();
    // The rows may answer after the user has left; the camera then waits for laterEntry().
    if (isOnStage())
        attachCamera();
    clearResults();
}

void ScanPanel::laterEntry()
{
    if (_recognizer)
        _recognizer->applyCameraParameters();
    attachCamera();
    // A scan that timed out while the screen was away has cleared _scanning, so it falls to the
    // other branch and the emblem is made ready again.
    if (_scanning) {
        // Back while a scan still runs: it goes on where it left off.
        setFrameRate(SCAN_FRAME_RATE);
        setRecognizing(true);
    } else {
        _statusIcon->setState(ScanStatusIcon::READY);
    }
}

void ScanPanel::attachCamera()
{
    if (!_source || !_source->isAvailable() || _attached)
        return;
    // Set before start(), so that a frame reported from inside it is shown, and a failure reported
    // there can clear the flag without being overwritten.
    _attached = true;
    _source->start();
    // A frame the source already holds is shown at once instead of an empty picture until the next
    // one arrives.
    if (_source->latestFrame().isValid())
        _cameraView->setFrame(_source->latestFrame());
}

void ScanPanel::detachCamera()
{
    if (!_attached)
        return;
    // Cleared first, so a frame delivered during stop() is not drawn.
    _attached = false;
    if (_source)
        _source->stop();
    _cameraView->clearFrame();
}

void ScanPanel::showSourceUnavailable(const QString &text)
{
    // Nothing sets this back to true, so the button stays unusable for the life of the screen.
    // During a scan startScan() has already disabled it, and endScan() reads this flag and leaves
    // it so.
    _sourceUsable = false;
    _cameraView->clearFrame();
    _cameraView->setUnavailable(true);
    _attached = false;
    if (!_scanning)
        _scanButton->setUsable(false);
    setStatusText(text);
}

void ScanPanel::setFrameRate(int framesPerSecond)
{
    if (Stage *stage = Stage::instance())
        stage->setFrameRate(framesPerSecond);
}

// Only opens or closes the gate in onFrameTick(); the ticks themselves go on.
void ScanPanel::setRecognizing(bool on)
{
    _recognizing = on;
}

void ScanPanel::startScan()
{
    if (_scanning || !_sourceUsable || !_scanButton->isUsable())
        return;
    _scanning = true;
    // Marks the answer of an earlier detection as out of date, so its tiles cannot appear during
    // this scan.
    ++_queryGeneration;
    _statusIcon->play();
    // 5000 ms at 5 ticks a second allows about 25 looks at the camera.
    _scanTimeout->start(SCAN_TIMEOUT_MS);
    setFrameRate(SCAN_FRAME_RATE);
    setStatusText(QString());
    // Also forgets the last detection, so scanning the same picture twice in a row works both
    // times.
    clearResults();
    _scanButton->setUsable(false);
    setButtonWired(false);
    // The frame on show is not taken: detection starts with the next one.
    _lastFrameSeen = _source ? _source->frameCount() : 0;
    setRecognizing(true);
    emit scanStarted();
}

void ScanPanel::onFrameTick()
{
    if (!_recognizing || !_attached || !_recognizer || !_source)
        return;
    // Each camera frame is looked at once; a tick without a new one has nothing to add.
    if (_source->frameCount() == _lastFrameSeen)
        return;
    // Noted before the conversion, so a frame that cannot be converted is skipped and not tried
    // again on the next tick.
    _lastFrameSeen = _source->frameCount();
    _cameraBuffer = _source->latestFrame();
    _workBuffer = FrameSource::grayFrame(_cameraBuffer, QSize(WORK_WIDTH, WORK_HEIGHT));
    if (_workBuffer.isNull())
        return;
    emit frameExamined();
    // A detection report arrives inside detect() and may end the scan there.
    _recognizer->detect(_workBuffer);
}

void ScanPanel::onDetected(const QList<DetectedReference> &detected)
{
    // A report that comes after the scan has ended is ignored.
    if (!_scanning || detected.isEmpty())
        return;
    QString lastText;
    for (const DetectedReference &reference : detected) {
        // An id that was never learnt gives an empty text, which holds no tag and no designs.
        const QString text = _references.value(reference.id);
        // The tags of every reference in the report are applied, in order. A text holding both
        // tags ends with pricing off, as that test comes second.
        if (text.contains(ContentSchema::TAG_PRICING_ON)) {
            setPersistedFlag(QStringLiteral("pricing_enabled"), true);
            setPersistedFlag(QStringLiteral("pricing_on"), true);
            // The shared store uses another key than the encrypted one for the second flag:
            // is_pricing_turned_on here, pricing_on there.
            DataStore::set(QStringLiteral("pricing_enabled"), true);
            DataStore::set(QStringLiteral("is_pricing_turned_on"), true);
            setStatusText(tr(PRICING_ENABLED_TEXT.toUtf8().constData()));
        }
        if (text.contains(ContentSchema::TAG_PRICING_OFF)) {
            setPersistedFlag(QStringLiteral("pricing_enabled"), false);
            setPersistedFlag(QStringLiteral("pricing_on"), false);
            DataStore::set(QStringLiteral("pricing_enabled"), false);
            DataStore::set(QStringLiteral("is_pricing_turned_on"), false);
            setStatusText(QString());
        }
        _currentTrackedObject = text;
        lastText = text;
    }
    // startScan() has emptied _lastTrackedObject, so within a scan only a reference without linked
    // ids compares equal. It is passed over and the scan goes on.
    if (_currentTrackedObject == _lastTrackedObject)
        return;
    _lastTrackedObject = _currentTrackedObject;
    // With several references in one report only the last one's designs are asked for: for "12"
    // followed by "34" the query is for 34.
    runDesignQuery(lastText.split(ContentSchema::LIST_SEPARATOR, Qt::SkipEmptyParts));
    // Has to come before endScan(), which tells success from failure by the emblem's state.
    _statusIcon->setState(ScanStatusIcon::SUCCESS);
    endScan();
}

void ScanPanel::runDesignQuery(const QStringList &ids)
{
    // Copied now and compared when the rows arrive. A detection made in generation 3 is dropped
    // without a signal if a new scan has raised the number to 4.
    const quint64 generation = _queryGeneration;
    // The answer is queued so that scanEnded() goes out before resultsAnswered(); the script
    // commands rely on that order.
    if (ids.isEmpty()) {
        // Nothing to ask for ("~" alone): answered like a query without rows.
        QMetaObject::invokeMethod(
            this, [this] { emit resultsAnswered(0); }, Qt::QueuedConnection);
        return;
    }
    // One text value for each question mark of designQuery(), in the same order.
    QVariantList params;
    for (const QString &id : ids)
        params.append(id);
    Database::executeSQL(
        designQuery(int(ids.size())),
        [this, generation](const SQLResult &result) {
            // A new scan started meanwhile: these tiles belong to the one before.
            if (generation != _queryGeneration)
                return;
            showResults(result.rows());
        },
        [this](const SQLError &error) {
            qCWarning(lcCatalogue).noquote() << "scan design query failed:" << error.toString();
            emit resultsAnswered(0);
        },
        params, this);
}

void ScanPanel::showResults(const QVariantList &rows)
{
    clearResults();
    if (rows.isEmpty()) {
        emit resultsAnswered(0);
        return;
    }
    // The whole list is published, and each tile gets its own position in it, counted from 0.
    DataStore::set(PAGING_KEY, rows);
    for (int i = 0; i < rows.size(); ++i) {
        auto *tile = new PlaygroundResult;
        tile->setData(rows[i].toMap(), uint(i));
        _resultsBox->addChild(tile);
    }
    // The tiles are laid out before the row is placed, as its width is known only then. The signal
    // comes last, so its receivers find the tiles in position.
    _resultsBox->layout();
    placeResults();
    updateHint();
    emit resultsAnswered(int(rows.size()));
}

// Reached from the time-out and from onDetected(); whichever comes first clears _scanning and the
// other does nothing.
void ScanPanel::endScan()
{
    if (!_scanning)
        return;
    // Off the stage the rate is left alone: onRemovedFromStage() has already put it back, and
    // another screen may have set its own since.
    if (isOnStage())
        setFrameRate(FRAME_RATE);
    const bool success = _statusIcon->state() == ScanStatusIcon::SUCCESS;
    if (!success) {
        _statusIcon->setState(ScanStatusIcon::FAILED);
        setStatusText(tr(NOT_DETECTED_TEXT.toUtf8().constData()));
    }
    _scanTimeout->stop();
    setRecognizing(false);
    _scanning = false;
    if (_sourceUsable) {
        _scanButton->setUsable(true);
        setButtonWired(true);
    }
    // Empties the row and the tracked ids before the signal, so its receivers see a finished scan.
    // The tiles of a success arrive later through showResults().
    clearResults();
    emit scanEnded(success);
}

void ScanPanel::clearResults()
{
    // The box only lets go of the tiles; they are deleted here. The hint is updated afterwards
    // because it depends on the number of children left.
    for (QGraphicsItem *tile : _resultsBox->removeAllChildren())
        delete tile;
    updateHint();
    _currentTrackedObject.clear();
    _lastTrackedObject.clear();
    if (_recognizer)
        _recognizer->resetDetection();
}

void ScanPanel::setStatusText(const QString &text)
{
    _statusTxt->setPlainText(text);
}

QString ScanPanel::statusText() const
{
    return _statusTxt->toPlainText();
}

QString ScanPanel::hintText() const
{
    // Empty as well when a parent item is hidden, since isVisible() takes that into account.
    return _hintTxt->isVisible() ? _hintTxt->toPlainText() : QString();
}

void ScanPanel::setButtonWired(bool wired)
{
    // Connecting twice would make one click call startScan() twice.
    if (wired == _buttonWired)
        return;
    _buttonWired = wired;
    if (wired)
        connect(_scanButton, &ScanButton::clicked, this, &ScanPanel::startScan);
    else
        disconnect(_scanButton, &ScanButton::clicked, this, &ScanPanel::startScan);
}

QList<PlaygroundResult *> ScanPanel::resultTiles() const
{
    QList<PlaygroundResult *> tiles;
    for (QGraphicsItem *child : _resultsBox->children()) {
        // A child that is not a graphics object gives nullptr here, which the cast passes on, so
        // it is left out.
        if (auto *tile = qobject_cast<PlaygroundResult *>(child->toGraphicsObject()))
            tiles.append(tile);
    }
    return tiles;
}

void ScanPanel::placeResults()
{
    // Centred beside the sidebar, standing on the strip near the screen's foot.
    const qreal width = _resultsBox->width();
    // An empty or low row is treated as one tile high, so its top never lies below that of a row
    // of tiles.
    const qreal height = std::max<qreal>(_resultsBox->height(), PlaygroundResult::HEIGHT);
    _resultsBox->setPos(Constants::SIDEBAR_WIDTH + (Constants::SCREEN_WIDTH - width) / 2,
                        Constants::DESIGN_HEIGHT - RESULTS_BOTTOM_MARGIN - height);
}

void ScanPanel::updateHint()
{
    _hintTxt->setVisible(_resultsBox->numChildren() == 0);
}
