#pragma once

#include "scenerenderer.h"

#include <QImage>
#include <QString>

class PlaygroundModel;

// A short H.264 video of a design: a slow camera pan across the structure, 3 seconds
// at 480 by 270 pixels and 15 frames per second, written with OpenCV's video writer.
// Also gives the video's thumbnails: a square one and its wide variant.
class SampleVideo
{
public:
    static constexpr int WIDTH = 480;
    static constexpr int HEIGHT = 270;
    static constexpr int FPS = 10;
    static constexpr int SECONDS = 3;

    struct Result
    {
        QImage thumbnail; // square
        QImage wide;      // 294 by 164
    };

    static bool write(const QString &file, const PlaygroundModel &model, const SceneView &view,
                      Result *result, QString *error);
};
