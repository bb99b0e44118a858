/*
 * Plays one local video at a time with a media player that is built in open() and deleted in
 * close(). _state drives the rest: setState() changes the play button, shows the replay button at
 * the end and tells listeners, while scheduleHide() reads it to decide whether the controls may
 * fade. The player's signals feed back through onPositionChanged(), which moves the seek bar and
 * the times, and the video sink's through onFrame(), which ends loading. Playback calls made
 * without a player do nothing.
 */
#include "media/videopane.h"

#include "artwork/artwork.h"
#include "media/logging.h"
#include "media/mediagesturearea.h"
#include "media/seekbar.h"
#include "platform/clock.h"
#include "platform/tween.h"
#include "toolkit/filledrect.h"
#include "toolkit/picturebutton.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBrush>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsVideoItem>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>

namespace {
constexpr qreal TIME_WIDTH = 64;
constexpr qreal MARGIN = 14;
} // namespace

// Initialisers run in the order of the fields in the class, so _controls must stay declared before
// the items that take it as parent. The z values put the gesture area (1) over the picture, the
// controls (2) over that and the replay button (3) on top, where the gesture area cannot take its
// presses.
VideoPane::VideoPane(QSizeF size, QGraphicsItem *parent)
    : AbstractVideoPane(parent), _size(size), _video(new QGraphicsVideoItem(this)),
      _gestures(new MediaGestureArea(QSizeF(size.width(), size.height() - BAR_HEIGHT), this)),
      _controls(new DisplayObject(this)),
      _barBackground(
          new FilledRect(QSizeF(size.width(), BAR_HEIGHT), QColor(0, 0, 0, 150), _controls)),
      _playButton(new PictureButton(QStringLiteral("media/pause.svg"), QSize(), _controls)),
      _replayButton(new PictureButton(QStringLiteral("media/replay.svg"), QSize(), this)),
      _seekBar(new SeekBar(100, _controls)), _elapsed(new QGraphicsSimpleTextItem(_controls)),
      _total(new QGraphicsSimpleTextItem(_controls)), _hideTimer(new OneShotTimer(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    _video->setAcceptedMouseButtons(Qt::NoButton);
    _video->setAspectRatioMode(Qt::KeepAspectRatio);
    _video->setSize(QSizeF(size.width(), size.height() - BAR_HEIGHT));

    _controls->setAcceptedMouseButtons(Qt::NoButton);
    _controls->setPos(0, size.height() - BAR_HEIGHT);
    _controls->setZValue(2);
    _barBackground->setAcceptedMouseButtons(Qt::LeftButton); // a press on the bar is the bar's
    _playButton->setObjectName(QStringLiteral("play_btn"));
    _playButton->setTappable(true);
    _playButton->setPos(MARGIN, (BAR_HEIGHT - _playButton->height()) / 2);
    for (QGraphicsSimpleTextItem *text : {_elapsed, _total}) {
        text->setFont(Artwork::font(14, QFont::DemiBold));
        text->setBrush(Qt::white);
    }
    const qreal timesLeft = _playButton->x() + _playButton->width() + MARGIN;
    _elapsed->setPos(timesLeft, (BAR_HEIGHT - _elapsed->boundingRect().height()) / 2);
    _seekBar->setPos(timesLeft + TIME_WIDTH, (BAR_HEIGHT - SeekBar::HEIGHT) / 2);
    // The seek bar takes what the fixed parts leave: with a pane 640 wide and a play button 32
    // wide it starts at 60 + 64 = 124 and gets 640 - 124 - 64 - 14 = 438.
    _seekBar->setWidth(size.width() - _seekBar->x() - TIME_WIDTH - MARGIN);
    _total->setPos(size.width() - TIME_WIDTH - MARGIN + 10,
                   (BAR_HEIGHT - _total->boundingRect().height()) / 2);

    _replayButton->setObjectName(QStringLiteral("replay_btn"));
    _replayButton->setTappable(true);
    _replayButton->setPos(std::floor((size.width() - _replayButton->width()) / 2),
                          std::floor((size.height() - BAR_HEIGHT - _replayButton->height()) / 2));
    _replayButton->setZValue(3);
    _replayButton->setVisible(false);
    _gestures->setZValue(1);

    connect(_playButton, &PictureButton::clicked, this, &VideoPane::togglePlay);
    connect(_replayButton, &PictureButton::clicked, this, &VideoPane::replay);
    connect(_gestures, &MediaGestureArea::tapped, this, &VideoPane::onTapped);
    connect(_seekBar, &SeekBar::seekRequested, this, [this](qreal progress) {
        // The first request that finds the video playing pauses it and notes that dragFinished()
        // must resume it. A video already paused stays paused afterwards.
        if (_state == State::Playing) {
            _resumeAfterSeek = true;
            pause();
        }
        seek(qint64(progress * duration()));
    });
    connect(_seekBar, &SeekBar::dragFinished, this, [this] {
        if (_resumeAfterSeek) {
            _resumeAfterSeek = false;
            play();
        }
    });
    connect(_hideTimer, &OneShotTimer::timeout, this, [this] {
        if (_state == State::Playing && !_seekBar->isDragging())
            showControls(false);
    });
    connect(_video->videoSink(), &QVideoSink::videoFrameChanged, this, &VideoPane::onFrame);
    updateTimes();
}

VideoPane::~VideoPane()
{
    // The player must go while the video item it draws into still exists; the base classes delete
    // the child items later.
    close();
}

QRectF VideoPane::boundingRect() const
{
    return QRectF(QPointF(), _size);
}

void VideoPane::open(const QString &nativePath)
{
    close();
    _player = new QMediaPlayer(this);
    // Without a sound device the video plays silently rather than failing.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        _audio = new QAudioOutput(_player);
        _player->setAudioOutput(_audio);
    }
    _player->setVideoOutput(_video);
    connect(_player, &QMediaPlayer::positionChanged, this, &VideoPane::onPositionChanged);
    connect(_player, &QMediaPlayer::durationChanged, this, [this] { updateTimes(); });
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia) {
            // Ended goes first: position() then returns the full duration, so the elapsed time
            // matches the total.
            setState(State::Ended);
            onPositionChanged(duration());
        }
    });
    connect(_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) {
                qCWarning(lcMedia) << "video not played:" << text;
                emit failed(text);
            });
    _firstFrame = false;
    _seekBar->setProgress(0);
    _replayButton->setVisible(false);
    showControls(true);
    // Loading must be set before play(), which keeps that state until a frame has come; onFrame()
    // then moves on to Playing.
    setState(State::Loading);
    _player->setSource(QUrl::fromLocalFile(nativePath));
    play();
}

void VideoPane::close()
{
    _hideTimer->stop();
    if (_player) {
        // Cut the signals first, so that nothing sent while stopping reaches a pane that is
        // closing.
        _player->disconnect(this);
        _player->stop();
        _player->setVideoOutput(static_cast<QObject *>(nullptr));
        delete _player;
        _player = nullptr;
        // The audio output is a child of the player and went with it, so only the pointer is
        // cleared.
        _audio = nullptr;
    }
    _firstFrame = false;
    _resumeAfterSeek = false;
    if (_state != State::None)
        setState(State::None);
}

void VideoPane::play()
{
    if (!_player)
        return;
    _replayButton->setVisible(false);
    _player->play();
    // A video still waiting for its first frame stays Loading. One paused before that frame goes
    // straight to Playing, and onFrame() still emits shown() later.
    if (_state != State::Loading || _firstFrame)
        setState(State::Playing);
    scheduleHide();
}

void VideoPane::pause()
{
    // Ended is kept, since position() relies on it to report the full length and togglePlay() to
    // start a replay.
    if (!_player || _state == State::Ended)
        return;
    _player->pause();
    setState(State::Paused);
    showControls(true);
}

void VideoPane::togglePlay()
{
    if (_state == State::Playing || _state == State::Loading)
        pause();
    else if (_state == State::Ended)
        replay();
    else
        play();
}

void VideoPane::replay()
{
    if (!_player)
        return;
    _player->setPosition(0);
    setState(State::Playing);
    play();
}

void VideoPane::seek(qint64 ms)
{
    if (!_player)
        return;
    // Leave Ended before the update below, or position() would still report the full duration. The
    // video then waits, paused, at the new point.
    if (_state == State::Ended)
        setState(State::Paused);
    _replayButton->setVisible(false);
    _player->setPosition(std::max<qint64>(0, ms));
    // Moves the bar without waiting for the player's signal; during a drag the bar ignores it. The
    // elapsed text comes from position(), not from ms.
    onPositionChanged(std::max<qint64>(0, ms));
}

qint64 VideoPane::position() const
{
    if (!_player)
        return 0;
    return _state == State::Ended ? duration() : _player->position();
}

qint64 VideoPane::duration() const
{
    return _player ? _player->duration() : 0;
}

QString VideoPane::stateName() const
{
    switch (_state) {
    case State::None:
        return QStringLiteral("none");
    case State::Loading:
        return QStringLiteral("shown");
    case State::Playing:
        return QStringLiteral("playing");
    case State::Paused:
        return QStringLiteral("paused");
    case State::Ended:
        return QStringLiteral("ended");
    }
    return {};
}

void VideoPane::setState(State state)
{
    if (_state == state)
        return;
    // Set before the calls below, because updatePlayButton() and scheduleHide() read it, and
    // before the signal, so that listeners see the new state.
    _state = state;
    updatePlayButton();
    if (state == State::Ended) {
        _hideTimer->stop();
        _replayButton->setVisible(true);
        showControls(true);
    }
    emit stateChanged(state);
}

void VideoPane::onFrame()
{
    // Frames keep coming, but only the first valid one after open() counts. If the video was
    // paused meanwhile, it stays Paused and shown() is still emitted.
    if (_firstFrame || !_player || !_video->videoSink()->videoFrame().isValid())
        return;
    _firstFrame = true;
    if (_state == State::Loading)
        setState(State::Playing);
    emit shown();
}

void VideoPane::onPositionChanged(qint64 ms)
{
    const qint64 total = duration();
    // A duration of 0, as before it is known, must not be divided by; 30000 of 120000 ms gives
    // 0.25.
    _seekBar->setProgress(total > 0 ? qreal(ms) / qreal(total) : 0.0);
    updateTimes();
}

// Whole seconds, rounded down, with negative input taken as 0: 65999 gives "1:05", and 3725000
// gives 1 h, 62 % 60 = 2 min and 5 s, so "1:02:05".
QString VideoPane::timeText(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString VideoPane::elapsedText() const
{
    return timeText(position());
}

QString VideoPane::totalText() const
{
    return timeText(duration());
}

void VideoPane::updateTimes()
{
    _elapsed->setText(elapsedText());
    _total->setText(totalText());
}

void VideoPane::updatePlayButton()
{
    // Loading shows the pause picture because togglePlay() pauses in that state too.
    const bool playing = _state == State::Playing || _state == State::Loading;
    _playButton->setPixmap(
        Artwork::pixmap(playing ? QStringLiteral("media/pause.svg")
                                : (_state == State::Ended ? QStringLiteral("media/replay_small.svg")
                                                          : QStringLiteral("media/play.svg"))));
}

void VideoPane::showControls(bool show)
{
    // Changes as the fade begins, not when it ends, so a tap halfway through a fade turns it
    // round.
    _controlsShown = show;
    if (show) {
        Tween::fadeIn(_controls, CONTROLS_FADE_MS);
        scheduleHide();
    } else {
        _hideTimer->stop();
        Tween::fadeOut(_controls, CONTROLS_FADE_MS);
    }
}

void VideoPane::scheduleHide()
{
    // When paused, ended or closed, the controls must stay, so a pending hide is cancelled.
    if (_state == State::Playing || _state == State::Loading)
        _hideTimer->start(CONTROLS_HIDE_MS);
    else
        _hideTimer->stop();
}

void VideoPane::onTapped()
{
    if (_state == State::None)
        return;
    // Hides only when the controls are shown and the video is playing; in any other case the tap
    // shows them.
    showControls(!_controlsShown || _state != State::Playing);
}
