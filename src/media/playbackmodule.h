#pragma once

#include <QSizeF>
#include <QString>

class AbstractVideoPane;
class DocumentRenderer;
class QGraphicsItem;
class QObject;

// What the playback part of the application offers the media overlay: the video pane
// (VideoPane) and the document renderer. The part holds the libraries only playing a
// video or showing a document needs (the multimedia and the PDF ones). Desktop builds
// make it a loadable module (corvella-playback), opened the first time a video or a
// document is shown; builds for systems that cannot load modules of their own link it
// in, and get() then answers at once.
class PlaybackModule
{
public:
    // The entry point the module exports: corvella_playback_module() below.
    static constexpr const char *ENTRY = "corvella_playback_module";

    virtual ~PlaybackModule() = default;

    virtual AbstractVideoPane *createVideoPane(QSizeF size, QGraphicsItem *parent) = 0;
    virtual DocumentRenderer *createDocumentRenderer(QObject *parent) = 0;

    // The part, opened on the first ask; nullptr, with the reason in *error, when it
    // cannot be had.
    static PlaybackModule *get(QString *error);
};

extern "C" PlaybackModule *corvella_playback_module();
