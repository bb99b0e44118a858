#pragma once

#include <QMetaType>
#include <QString>

// What the gallery overlay announces each time one of its photographs has arrived: the
// type "gallery_load" and the id of the media record whose picture it is. Record ids are
// compared as text wherever they key a map.
class GalleryEvent
{
public:
    static inline const QString GALLERY_LOAD = QStringLiteral("gallery_load");

    GalleryEvent() = default;
    explicit GalleryEvent(const QString &imageId) : _imageId(imageId) {}

    QString type() const { return GALLERY_LOAD; }
    QString imageId() const { return _imageId; }

private:
    QString _imageId;
};

Q_DECLARE_METATYPE(GalleryEvent)
