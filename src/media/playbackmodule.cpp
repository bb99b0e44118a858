/*
 * Hands out one shared factory for video panes and document renderers through an entry point with
 * an unmangled name.
 */
#include "media/playbackmodule.h"

#include "media/documentrenderer.h"
#include "media/videopane.h"

namespace {

class PlaybackPart final : public PlaybackModule
{
public:
    AbstractVideoPane *createVideoPane(QSizeF size, QGraphicsItem *parent) override
    {
        return new VideoPane(size, parent);
    }

    DocumentRenderer *createDocumentRenderer(QObject *parent) override
    {
        return DocumentRenderer::createThreaded(parent);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT PlaybackModule *corvella_playback_module()
{
    // Built on the first call; callers share it and must not delete it.
    static PlaybackPart part;
    return &part;
}
