#pragma once

#include "platform/displayobject.h"

#include <QString>

// A video pane as the media overlay sees it (MediaViewer): the pane itself, VideoPane,
// is made by the playback part (PlaybackModule), which holds the multimedia libraries.
// shown() follows once the video plays with its first frame on screen; failed() a file
// that cannot be played.
class AbstractVideoPane : public DisplayObject
{
    Q_OBJECT
public:
    using DisplayObject::DisplayObject;

    virtual void open(const QString &nativePath) = 0;
    virtual void close() = 0;

    virtual bool hasFirstFrame() const = 0;
    // "playing", "paused", "ended", "shown" (loading) or "none".
    virtual QString stateName() const = 0;
    virtual qint64 position() const = 0;

signals:
    void shown();
    void failed(const QString &error);
};
