#pragma once

// A candidate correspondence between a reference point and a frame point.
struct PointMatch
{
    int refPoint;
    int framePoint;
    int distance;
};
