#pragma once

#include "catalogueplan.h"
#include "csvsheet.h"

#include <QList>

// The sheets of a planned catalogue: the eight content sheets in import order, then
// the image_recognition sheet.
namespace CatalogueSheets {
QList<CsvSheet> make(const CataloguePlan &plan);
}
