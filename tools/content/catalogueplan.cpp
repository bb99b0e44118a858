/*
 * Builds the content paths of one art set's files from its folder and id, so both must be set
 * before a path is asked for.
 */
#include "catalogueplan.h"

QString DesignArt::tilePath() const
{
    return folder + QStringLiteral("/%1-tile.jpg").arg(id);
}

QString DesignArt::backgroundPath() const
{
    return folder + QStringLiteral("/%1-background.jpg").arg(id);
}

// Indexes count from 0 and file names from 1, so index 0 of design 30112 gives 30112-photo-1.jpg.
QString DesignArt::photoPath(int index) const
{
    return folder + QStringLiteral("/%1-photo-%2.jpg").arg(id).arg(index + 1);
}

QString DesignArt::photoThumbnailPath(int index) const
{
    return folder + QStringLiteral("/%1-photo-%2-thumb.jpg").arg(id).arg(index + 1);
}

QString DesignArt::videoPath(int index) const
{
    return folder + QStringLiteral("/%1-video-%2.mp4").arg(id).arg(index + 1);
}

QString DesignArt::videoThumbnailPath(int index) const
{
    return folder + QStringLiteral("/%1-video-%2.jpg").arg(id).arg(index + 1);
}

QString DesignArt::planPath() const
{
    return folder + QStringLiteral("/%1-2d-top-view.pdf").arg(id);
}

QString DesignArt::viewPath() const
{
    return folder + QStringLiteral("/%1-3d-view.pdf").arg(id);
}

QString DesignArt::brochurePath() const
{
    return folder + QStringLiteral("/%1-brochure.pdf").arg(id);
}

// Lies outside folder: the design sheets share one directory and differ only by id.
QString DesignArt::sheetPath() const
{
    return QStringLiteral("/app/2014/related/%1-design-sheet.pdf").arg(id);
}
