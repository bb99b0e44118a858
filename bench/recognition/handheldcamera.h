#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

#include <vector>

// Films a printed picture held up to a tablet's camera in a room, 640 x 480: a second
// generator beside the tests' SceneMaker, made independently of it (its own camera
// model, drawn with QPainter's perspective transforms, its own room, light and faults),
// so that figures measured on its frames are not figures of one generator's habits.
//
// The room has a wall with a bright window, shelves and a table; the print has a white
// margin and is held by a thumb over one edge. Faults of a tablet camera are applied in
// this order: a reflection of the window on the glossy print, uneven light and auto
// exposure, motion blur from the hand's speed, lens shading, defocus, sensor noise.
class HandheldCamera
{
public:
    // Where the print is: its centre in frame pixels, its width in frame pixels, its
    // turn in the image and how far it leans away from the camera about its two axes.
    struct Pose
    {
        QPointF centre{320, 240};
        double width = 300;
        double roll = 0;  // degrees
        double pitch = 0; // degrees, top edge away from the camera when positive
        double yaw = 0;   // degrees, right edge away when positive
    };

    // How the frame is spoiled.
    struct Look
    {
        quint32 seed = 1;               // room, thumb and noise
        double exposure = 1.0;          // the camera's gain
        double reflection = 0;          // 0..1: strength of the window's reflection
        QPointF reflectionAt{0.5, 0.4}; // where on the print, in print units
        double shade = 0;               // 0..1: light falling off across the frame
        QPointF motion;                 // frame pixels the print moves during the exposure
        double defocus = 0;             // blur radius in frame pixels
        double noise = 2;               // grey levels
        bool thumb = true;
    };

    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;

    // One frame of the print (any size; null for an empty room) seen so.
    static QImage shot(const QImage &print, const Pose &pose, const Look &look);

    // A hand bringing the print in from one side and holding it, at 30 frames a second
    // for the given time: it moves in over the first second with motion blur, settles
    // at 30 to 60 % of the frame with a slight lean, and trembles; the exposure adjusts
    // and the window's reflection drifts over the print as it turns.
    // every > 1 keeps only every n-th frame (the frames a scan at 5 a second looks at).
    static std::vector<QImage> film(const QImage &print, double seconds, quint32 seed,
                                    int every = 1);

    // The frame a 640 x 480 shot becomes for the recognizer: halved by area.
    static QImage half(const QImage &frame);
};
