#pragma once

#include <QMetaType>
#include <QPolygonF>
#include <QString>

// One reference found in a frame, as the recognizer reports it.
struct DetectedReference
{
    int id = -1;           // as returned when the reference was added
    QString detectType;    // "_detect" (found afresh) or "_track" (followed from the last frame)
    int matchedPoints = 0; // points that agree with the picture's position in the frame
    QPolygonF outline;     // the picture's corners in the frame, clockwise from its top left
};

Q_DECLARE_METATYPE(DetectedReference)
