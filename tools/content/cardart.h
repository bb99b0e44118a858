#pragma once

#include "catalogueplan.h"

#include <QImage>
#include <QList>
#include <QString>

// The sample catalogue's pictures that are not photographs of a structure: partner
// logos, default thumbnails, the info page's picture, the two pricing cards, printed
// pictures for recognition and the caption of a featured slide.
namespace CardArt {

QImage partnerLogo(const SamplePartner &partner);

enum class DefaultKind { Gallery, Plan2D, View3D };
QImage defaultThumbnail(DefaultKind kind);

QImage certification();

// "PRICING ON" or "PRICING OFF": bold lettering on a pattern of its own, so that the
// recognizer tells the two cards apart from each other and from any photograph.
QImage pricingCard(bool on);

// A photograph as printed in the catalogue: white margin and a caption line.
QImage print(const QImage &photo, const QString &caption);
// A catalogue page with up to four designs, each with its caption.
QImage cataloguePage(const QList<QImage> &pictures, const QStringList &captions,
                     const QString &heading);

// Writes the design's name and place over the lower part of a slide, above where the
// explore list rests.
void captionSlide(QImage &slide, const QString &title, const QString &location);

} // namespace CardArt
