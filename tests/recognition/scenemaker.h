#pragma once

#include <QImage>
#include <QPolygonF>
#include <QSize>

// Draws the pictures and camera frames the recognition tests and benchmark run on, all
// from seeds, so every run sees the same pixels.
//
// Catalogue pictures are alike the way a maker's photographs are: sky, a tree line,
// grass or safety surfacing, and play structures of posts, decks, roofs, slides, nets
// and panels in one palette; the seed decides the layout, the textures and the park.
// Frames are what the scan screen hands the recognizer: a 640 x 480 camera picture of a
// print (the picture on a white border) held in front of a cluttered desk, under an
// uneven light, then scaled to 320 x 240.
class SceneMaker
{
public:
    static QImage playground(quint32 seed, QSize size = QSize(480, 360));
    // The two pricing cards: same header and heading, different body.
    static QImage pricingCard(bool on, QSize size = QSize(480, 360));
    // A picture with no playground: documents, shelves, patterns, a street.
    static QImage unrelated(quint32 seed, QSize size = QSize(480, 360));
    // A desk with papers, cups, pens and a keyboard, as seen behind a held print.
    static QImage desk(quint32 seed, QSize size = QSize(640, 480));

    struct View
    {
        double tiltDegrees = 0;     // angle between the print and the image plane
        double tiltAxisDegrees = 0; // direction, in the print, of the axis it tilts about
        double rollDegrees = 0;     // turn of the print in the image
        double coverage = 0.5;      // share of the frame the picture (without border) covers
        double offsetX = 0;         // -1..1: how far the print sits from the centre, as a
        double offsetY = 0;         //   share of the room left
        double focalScale = 1.0;    // camera focal length against the app's model
        double outside = 0;         // 0..0.6: share of the picture's width and height
                                    //   pushed out of the frame, towards offsetX/offsetY
    };

    struct Conditions
    {
        quint32 seed = 1;        // desk, light direction and noise
        bool clutter = true;     // a desk behind the print, or a plain grey wall
        double gradient = 0;     // 0..1: light falling off across the frame
        double blurSigma = 0;    // camera pixels
        double noiseSigma = 0;   // grey levels
        int jpegQuality = 0;     // 0: no compression
        double border = 0.08;    // white border around the picture, share of its width
        int glare = 0;           // bright reflections on the print (each clips to white)
        double glareSize = 0.12; // radius of a reflection, share of the print's width
        double shadow = 0;       // 0..1: how dark a soft shadow across part of the print is
        double motionLength = 0; // camera pixels of motion blur during the exposure
        double motionAngle = 0;  // its direction, degrees
    };

    // The 320 x 240 frame; outline (if given) receives the picture's corners in it,
    // clockwise from its top left.
    static QImage frame(const QImage &picture, const View &view, const Conditions &conditions,
                        QPolygonF *outline = nullptr);
    // A frame with nothing held up: the desk alone.
    static QImage emptyFrame(const Conditions &conditions);

    // The camera model the frames are made with: the recognizer's default for a
    // 320 x 240 frame, in 640 x 480 camera pixels.
    static double focalLength640();
};
