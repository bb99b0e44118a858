#pragma once

#include <QColor>
#include <QtGlobal>

// The age group a structure is built for: it sets deck heights and the kinds of
// equipment that appear.
enum class PlayAge { Infant, PreSchool, School };

// What a drawn playground looks like: its colours (taken from the colour chart),
// its surfacing, the light of the day and the seed that places the equipment. The
// same look always gives the same structure.
struct PlaygroundLook
{
    quint32 seed = 1;
    PlayAge age = PlayAge::School;
    QColor posts;
    QColor roofs;
    QColor slides;
    QColor panels;
    QColor surfacing;
    QColor surfacingAccent;
    bool woodChips = false;
    int timeOfDay = 1; // 0 morning, 1 midday, 2 late afternoon
};
