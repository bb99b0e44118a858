#pragma once

#include "playgroundmodel.h"

#include <QList>
#include <QString>

class QPainter;
class QRectF;

// Writes the PDF documents of a design from its model: the top-view plan ("2d"), the
// three-dimensional view ("3d"), the one-page design sheet that related items open,
// and a two-page brochure. Vector drawings on Letter pages with a title block. The
// bytes are the same on every run (the creation date is fixed).
class DrawingWriter
{
public:
    struct Subject
    {
        QString id;
        QString title; // decoded
        QString location;
        QString story; // decoded
        QString minimumArea;
        QString maxFallHeight;
        QList<PlayComponent> components;
    };

    static bool writePlan(const QString &file, const PlaygroundModel &model, const Subject &subject,
                          QString *error);
    static bool writeView(const QString &file, const PlaygroundModel &model, const Subject &subject,
                          QString *error);
    static bool writeSheet(const QString &file, const PlaygroundModel &model,
                           const Subject &subject, QString *error);
    static bool writeBrochure(const QString &file, const PlaygroundModel &model,
                              const Subject &subject, QString *error);

    // Draws the structure as a shaded technical illustration fitted into area.
    static void drawView(QPainter &painter, const PlaygroundModel &model, const QRectF &area,
                         float azimuth, bool outlines);
    // Draws the top view fitted into area; returns the scale used (1:n).
    static int drawPlan(QPainter &painter, const PlaygroundModel &model, const QRectF &area);
};
