#pragma once

#include <QList>
#include <QString>

class CatalogueFixture;

// One design of the search tests' catalogue, with every column the search looks at.
struct SearchDesign
{
    QString id;
    QString title;
    QString type = QStringLiteral("Custom");
    QString ages = QStringLiteral("5-12yr");
    QString system;
    QString solution;
    QString city;
    QString state;
    QString country;
    int price = 0;
    QString story;
    QString colors;
    QString keywords;
    QString ipema;
    QString thumbnail; // the tile picture's content path; empty: one of the design's own
    bool hasDefault = true;
};

namespace SearchCatalogue {

// Six designs covering the search's rules (see the .cpp for what each is for).
QList<SearchDesign> sample();
// n plain designs "Park 100" ... of the 5-12 section, sharing one tile picture.
QList<SearchDesign> many(int n);

// Writes the packaged database with these designs and their tile pictures.
void write(const CatalogueFixture &fixture, const QList<SearchDesign> &designs);

} // namespace SearchCatalogue
