#pragma once

#include "media/abstractvideopane.h"

#include <QString>

class FilledRect;
class MediaGestureArea;
class OneShotTimer;
class PictureButton;
class QAudioOutput;
class QGraphicsSimpleTextItem;
class QGraphicsVideoItem;
class QMediaPlayer;
class SeekBar;

// A video played in the media overlay: the picture fitted into the pane (aspect kept),
// and below it a bar of controls: play/pause, the elapsed time, a seek bar and the total
// time. While the video plays the controls fade out after CONTROLS_HIDE_MS; a tap on the
// picture brings them back (or sends them away). At the end the last frame stays and a
// replay control stands over it.
//
// The player exists only between open() and close(): close() stops playback and frees
// the player and its pipeline. shown() follows once the video plays with its first frame
// on screen; failed() a file the player cannot play.
class VideoPane : public AbstractVideoPane
{
    Q_OBJECT
public:
    enum class State { None, Loading, Playing, Paused, Ended };

    static constexpr int CONTROLS_HIDE_MS = 3000;
    static constexpr int CONTROLS_FADE_MS = 250;
    static constexpr qreal BAR_HEIGHT = 56;

    explicit VideoPane(QSizeF size, QGraphicsItem *parent = nullptr);
    ~VideoPane() override;

    void open(const QString &nativePath) override;
    void close() override;

    void play();
    void pause();
    void togglePlay();
    void replay();
    void seek(qint64 ms);

    State state() const { return _state; }
    // "playing", "paused", "ended", "shown" (loading) or "none".
    QString stateName() const override;
    qint64 position() const override;
    qint64 duration() const;
    bool hasFirstFrame() const override { return _firstFrame; }
    bool controlsShown() const { return _controlsShown; }
    void showControls(bool show);

    QString elapsedText() const;
    QString totalText() const;
    // "m:ss", or "h:mm:ss" from an hour on.
    static QString timeText(qint64 ms);

    QGraphicsVideoItem *videoItem() const { return _video; }
    PictureButton *playButton() const { return _playButton; }
    PictureButton *replayButton() const { return _replayButton; }
    SeekBar *seekBar() const { return _seekBar; }
    MediaGestureArea *gestureArea() const { return _gestures; }

    QRectF boundingRect() const override;

signals:
    void stateChanged(VideoPane::State state);

private:
    void setState(State state);
    void onPositionChanged(qint64 ms);
    void onFrame();
    void updateTimes();
    void updatePlayButton();
    void scheduleHide();
    void onTapped();

    QSizeF _size;
    QMediaPlayer *_player = nullptr;
    QAudioOutput *_audio = nullptr;
    QGraphicsVideoItem *_video;
    MediaGestureArea *_gestures;
    DisplayObject *_controls;
    FilledRect *_barBackground;
    PictureButton *_playButton;
    PictureButton *_replayButton;
    SeekBar *_seekBar;
    QGraphicsSimpleTextItem *_elapsed;
    QGraphicsSimpleTextItem *_total;
    OneShotTimer *_hideTimer;
    State _state = State::None;
    bool _firstFrame = false;
    bool _controlsShown = true;
    bool _resumeAfterSeek = false;
};
