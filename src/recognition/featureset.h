#pragma once

#include "recognition/descriptor256.h"
#include "recognition/featurepoint.h"

#include <vector>

// The features of one picture or frame: points[i] has descriptors[i]. width and height
// are the size of the picture the point coordinates refer to.
struct FeatureSet
{
    int width = 0;
    int height = 0;
    std::vector<FeaturePoint> points;
    std::vector<Descriptor256> descriptors;

    int size() const { return int(points.size()); }
    bool isEmpty() const { return points.empty(); }
    // Keeps the first count points (extractors order them strongest first).
    void truncate(int count)
    {
        if (count >= 0 && count < size()) {
            points.resize(count);
            descriptors.resize(count);
        }
    }
};
