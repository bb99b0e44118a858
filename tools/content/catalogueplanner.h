#pragma once

#include "catalogueplan.h"

#include <QString>

// Plans a sample catalogue: designs across the four groups with their texts, media,
// components, colours, related items and prices, the featured slides, info sections,
// contact links, partners and recognition references. Deterministic for a seed; with
// more designs than maxArtSets the designs share the pictures of the first ones (with
// distinctPictures, all but their tile pictures).
class CataloguePlanner
{
public:
    struct Options
    {
        int designs = 48;
        quint32 seed = 2016;
        int maxArtSets = 96;    // beyond this many designs, art is shared
        int sharedArtSets = 48; // how many art sets a shared catalogue draws
        // Designs that share art still get a tile picture of their own, so that no two
        // tiles of the catalogue show the same picture.
        bool distinctPictures = false;
        QString makerUrl;
        QString catalogueUrl;
        QString certificationUrl;
    };

    static CataloguePlan make(const Options &options);
    static constexpr int MAX_REFERENCES = 150; // what the scan screen's recognizer learns
};
