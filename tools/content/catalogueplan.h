#pragma once

#include "playgroundlook.h"
#include "playgroundmodel.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

// The sample catalogue as planned before anything is written: the rows of every sheet
// and the files the rows point at. CataloguePlanner makes it; CatalogueSheets turns it
// into CSV sheets and SampleCatalogue draws its files.

struct SampleColour
{
    QString name;
    QString hex; // six digits, no prefix
};

struct SampleMedia
{
    QString type;
    QString url;
    QString thumbnail;
};

struct SampleRelated
{
    QString title;     // "~"-list of design numbers
    QString designUrl; // the related design's sheet (PDF)
    QString price;     // text; shown only when it holds a digit
    QString thumbnail;
};

// The pictures, videos and drawings of one design folder. In a large catalogue several
// designs share one art set.
struct DesignArt
{
    QString id;     // the design number the files are named after
    QString title;  // decoded title, for captions and drawings
    QString folder; // "/app/2014/<id>"
    PlaygroundLook look;
    QList<QSize> photoSizes;
    int videos = 0;
    bool drawings = false; // a 2d top view and a 3d view
    bool brochure = false;

    QString tilePath() const;
    QString backgroundPath() const;
    QString photoPath(int index) const;
    QString photoThumbnailPath(int index) const;
    QString videoPath(int index) const;
    QString videoThumbnailPath(int index) const; // its "-w.jpg" variant sits beside it
    QString planPath() const;
    QString viewPath() const;
    QString brochurePath() const;
    QString sheetPath() const; // the one-page design sheet that related items open
};

struct SampleDesign
{
    QString id;
    QString title; // entity-encoded
    QString type;
    QString ages;
    QString systemType;
    QString solutionType;
    QString city;
    QString state;
    QString country;
    QString minimumArea;
    QString maxFallHeight;
    QString price; // the cell as written: "125,000", "93500", "0" or empty
    QString ipemaCsa;
    QString story;
    QString disclaimer;
    QString palette;
    QString partnerLogo;
    QString partnerUrl;
    QString shareUrl;
    QString share2dUrl;
    QString keywords;
    QString notes; // a column the import skips
    int art = 0;
    // A tile picture of the design's own (content path), drawn from its art set's model
    // from a viewpoint of its own; empty when the design shows its art set's tile.
    QString ownTile;
    quint32 ownTileSeed = 0;
    QList<SampleMedia> media;
    QList<PlayComponent> components;
    QList<SampleRelated> related;
};

struct SampleSlide
{
    QString image;
    QString designId;
    int sortOrder = 0;
    int art = 0;
};

struct SampleInfo
{
    QString topic;
    QString copy; // entity-encoded HTML
};

struct SampleContact
{
    QString label;
    QString url;
    int sortOrder = 0;
};

struct SamplePartner
{
    QString name;
    QString logo; // content path
    QString url;
    QColor colour;
};

// A recognition reference: a print of one design, a catalogue page showing several,
// or one of the two pricing cards.
struct SampleReference
{
    enum Kind { Design, Page, PricingOn, PricingOff };
    Kind kind = Design;
    QString file; // below "/app/2014/_image_recognition/"
    QString linkedIds;
    QList<int> arts;
    QString caption;
};

struct CataloguePlan
{
    quint32 seed = 1;
    QList<SampleColour> colours;
    QList<DesignArt> art;
    QList<SampleDesign> designs;
    QList<SampleSlide> slides;
    QList<SampleInfo> info;
    QList<SampleContact> contacts;
    QList<SamplePartner> partners;
    QList<SampleReference> references;
    QList<int> sheets; // art sets whose design sheet a related item opens
};
