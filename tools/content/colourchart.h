#pragma once

#include "catalogueplan.h"

#include <QColor>
#include <QList>
#include <QString>

// The maker's colour chart as the sample catalogue ships it: the "colors" sheet, and
// the colours that the drawn equipment is painted in.
namespace ColourChart {
const QList<SampleColour> &colours();
QColor colour(const QString &name); // invalid when the chart has no such name
} // namespace ColourChart
