#pragma once

#include "platform/displayobject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVideoFrame>
#include <memory>

class FilledRect;
class FrameSource;
class GlassFroster;
class HBox;
class ImageRecognizer;
class OneShotTimer;
class PlaygroundResult;
class QGraphicsTextItem;
class ScanButton;
class ScanCameraView;
class ScanStatusIcon;
struct DetectedReference;

// The scan screen: the user holds a printed picture of a playground in front of the
// camera, taps Scan, and gets up to three tiles of the designs linked to the picture.
// Two pricing cards switch pricing mode on and off instead.
//
// Parts: a grey background, the camera picture at (55, 41) at the camera's size, a
// frosted strip over the bottom 100 points, the side column with the status emblem and
// the Scan button, the status line under the camera picture and the row of result
// tiles over the strip.
//
// The first time the screen is shown it asks for the image_recognition rows, sets up the
// one ImageRecognizer, reads every row's reference file in parallel (ScanReferenceReader)
// and learns each as it arrives, pairing the id it gets with the row's linked_design_ids;
// it then starts the camera. Later showings restart the camera; leaving stops it, puts
// the application back to 30 frames a second and stops the recognition.
//
// A scan (startScan(), the button's tap) lasts at most 5 s at 5 frames a second: on each
// frame tick the latest camera frame's grey, halved to 320 x 240, goes to the recognizer.
// The first detection whose linked ids differ from the last acted upon ends it: pricing
// tags set the persisted and shared pricing flags and the status line; otherwise the
// designs are queried (ids as bound values, at most 3 rows) and shown as tiles, published
// as caseStudiesSwipeGroupScan. A scan that finds nothing ends with a failure message.
// A scan goes on when the screen is left; its time-out ends it as usual.
//
// The screen owns its frame source. A source that cannot deliver (no camera) leaves the
// Scan button unusable and says why on the status line.
class ScanPanel : public DisplayObject
{
    Q_OBJECT
public:
    // Recognition set-up.
    static constexpr qreal DOWNSCALE = 0.5;
    static constexpr int WORK_WIDTH = 320;
    static constexpr int WORK_HEIGHT = 240;
    static constexpr int MAX_POINTS = 300;
    static constexpr int MAX_REFERENCES = 150;
    static constexpr int MAX_DISTANCE = 50;
    static constexpr int INDEX_TABLES = 12;
    static constexpr int INDEX_KEY_BITS = 10;
    static constexpr int REFERENCES_PER_FRAME = 12;
    // A scan.
    static constexpr int SCAN_TIMEOUT_MS = 5000;
    static constexpr int SCAN_FRAME_RATE = 5;
    static constexpr int FRAME_RATE = 30;
    static constexpr int RESULT_LIMIT = 3;
    // Layout.
    static constexpr QRgb BACKGROUND = 0x333333;
    static constexpr int CAMERA_X = 55;
    static constexpr int CAMERA_Y = 41;
    static constexpr int STRIP_TOP = 668;
    static constexpr int STRIP_HEIGHT = 100;
    static constexpr int COLUMN_WIDTH = 240;
    static constexpr int COLUMN_BASE_X = 675;
    static constexpr int RESULTS_GAP = 15;
    static constexpr int RESULTS_BOTTOM_MARGIN = 14;

    static inline const QString FROST_ID = QStringLiteral("scanBackground");
    static inline const QString PAGING_KEY = QStringLiteral("caseStudiesSwipeGroupScan");
    // The English texts; the screen shows them translated.
    static inline const QString PRICING_ENABLED_TEXT = QStringLiteral(QT_TRANSLATE_NOOP(
        "ScanPanel", "Pricing is now enabled. You may turn pricing on/off via the Info section."));
    static inline const QString NOT_DETECTED_TEXT = QStringLiteral(
        QT_TRANSLATE_NOOP("ScanPanel", "Could not detect a playground image. Please scan again."));
    static inline const QString HINT_TEXT = QStringLiteral(QT_TRANSLATE_NOOP(
        "ScanPanel",
        "Hold a printed picture of a playground in front of the camera, then tap Scan."));
    static inline const QString REFERENCES_QUERY =
        QStringLiteral("SELECT * FROM image_recognition");

    // The design query for idCount ids, one bound value each.
    static QString designQuery(int idCount);

    // Takes ownership of source.
    explicit ScanPanel(FrameSource *source, QGraphicsItem *parent = nullptr);
    ~ScanPanel() override;

    // The Scan button's action; nothing while a scan runs or when the button is unusable.
    void startScan();

    bool isInitialized() const { return _initialized; }
    bool isScanning() const { return _scanning; }
    bool isCameraAttached() const { return _attached; }
    bool isRecognizing() const { return _recognizing; }
    // References learnt: recognizer id to the row's linked_design_ids.
    QHash<int, QString> references() const { return _references; }
    int pendingReferenceReads() const { return _pendingReads; }
    QString currentTrackedObject() const { return _currentTrackedObject; }
    QString lastTrackedObject() const { return _lastTrackedObject; }

    QString statusText() const;
    QString hintText() const;
    QList<PlaygroundResult *> resultTiles() const;
    QImage workBuffer() const { return _workBuffer; }

    FrameSource *frameSource() const { return _source.get(); }
    ImageRecognizer *recognizer() const { return _recognizer.get(); }
    ScanButton *scanButton() const { return _scanButton; }
    ScanStatusIcon *statusIcon() const { return _statusIcon; }
    ScanCameraView *cameraView() const { return _cameraView; }
    GlassFroster *froster() const { return _froster; }
    HBox *resultsBox() const { return _resultsBox; }

    QRectF boundingRect() const override;

signals:
    // Every reference file of the first showing has been learnt or left out.
    void referencesLoaded(int learnt);
    void scanStarted();
    // A camera frame of the running scan is about to go to the recognizer.
    void frameExamined();
    void scanEnded(bool success);
    // The design query of a detection has answered; rows tiles are shown (0 for none).
    void resultsAnswered(int rows);

private:
    void build();
    void onAddedToStage();
    void onRemovedFromStage();
    void firstEntry();
    void laterEntry();
    void onReferenceRows(const QVariantList &rows);
    void onReferenceRead(const QString &linkedIds, const QByteArray &bytes, const QString &error);
    void activate();
    void attachCamera();
    void detachCamera();
    void showSourceUnavailable(const QString &text);
    void setFrameRate(int framesPerSecond);
    void setRecognizing(bool on);
    void onFrameTick();
    void onDetected(const QList<DetectedReference> &detected);
    void runDesignQuery(const QStringList &ids);
    void showResults(const QVariantList &rows);
    void endScan();
    void clearResults();
    void setStatusText(const QString &text);
    void setButtonWired(bool wired);
    void placeResults();
    void updateHint();

    std::unique_ptr<FrameSource> _source;
    std::unique_ptr<ImageRecognizer> _recognizer;

    FilledRect *_background = nullptr;
    ScanCameraView *_cameraView = nullptr;
    GlassFroster *_froster = nullptr;
    DisplayObject *_sidebar = nullptr; // scan_sidebar_mc
    ScanButton *_scanButton = nullptr;
    ScanStatusIcon *_statusIcon = nullptr;
    QGraphicsTextItem *_statusTxt = nullptr;
    QGraphicsTextItem *_hintTxt = nullptr;
    HBox *_resultsBox = nullptr;
    OneShotTimer *_scanTimeout = nullptr;

    QHash<int, QString> _references;
    QVideoFrame _cameraBuffer;
    QImage _workBuffer;
    quint64 _lastFrameSeen = 0;
    QString _currentTrackedObject;
    QString _lastTrackedObject;
    int _pendingReads = 0;
    quint64 _queryGeneration = 0;
    bool _initialized = false;
    bool _attached = false;
    bool _scanning = false;
    bool _recognizing = false;
    bool _buttonWired = false;
    bool _sourceUsable = true;
};
