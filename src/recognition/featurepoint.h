#pragma once

// One detected point of a picture or frame: position in pixels, orientation in degrees,
// the pyramid level it was found on and its corner strength.
struct FeaturePoint
{
    float x = 0;
    float y = 0;
    float size = 0;
    float angle = 0;
    float response = 0;
    int octave = 0;
};
