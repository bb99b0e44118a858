/*
 * Serves a fixed list of named colours, kept as pairs of name and hex digits, in two ways:
 * colours() hands out the whole list and colour() turns one name into a QColor. Both read the same
 * static list, so a colour looked up by name agrees with its entry there.
 */
#include "colourchart.h"

namespace ColourChart {

const QList<SampleColour> &colours()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The hex strings carry no '#'; colour() puts it in front.
    static const QList<SampleColour> chart = {
        {QStringLiteral("Red"), QStringLiteral("D52B1E")},
        {QStringLiteral("Cherry Red"), QStringLiteral("B3122E")},
        {QStringLiteral("Burgundy"), QStringLiteral("7B1E3A")},
        {QStringLiteral("Tangerine"), QStringLiteral("F58220")},
        {QStringLiteral("Terra Cotta"), QStringLiteral("C8643C")},
        {QStringLiteral("Sunflower Yellow"), QStringLiteral("F6C200")},
        {QStringLiteral("Lemon"), QStringLiteral("F4E04D")},
        {QStringLiteral("Lime Green"), QStringLiteral("8CC63F")},
        {QStringLiteral("Kelly Green"), QStringLiteral("2F9E44")},
        {QStringLiteral("Forest Green"), QStringLiteral("2E6B3A")},
        {QStringLiteral("Teal"), QStringLiteral("008C95")},
        {QStringLiteral("Turquoise"), QStringLiteral("30C5C0")},
        {QStringLiteral("Sky Blue"), QStringLiteral("4FA3E0")},
        {QStringLiteral("Dark Blue"), QStringLiteral("203A8C")},
        {QStringLiteral("Navy Blue"), QStringLiteral("1F3A6B")},
        {QStringLiteral("Purple"), QStringLiteral("6A3D9A")},
        {QStringLiteral("Lavender"), QStringLiteral("A38CC6")},
        {QStringLiteral("Pink"), QStringLiteral("E86AA6")},
        {QStringLiteral("Beige"), QStringLiteral("D8C8A8")},
        {QStringLiteral("Sandstone"), QStringLiteral("C9B38A")},
        {QStringLiteral("Brown"), QStringLiteral("7A4E2D")},
        {QStringLiteral("Charcoal"), QStringLiteral("3C3C3C")},
        {QStringLiteral("Light Grey"), QStringLiteral("C8CACB")},
        {QStringLiteral("Silver"), QStringLiteral("A7A9AC")},
        {QStringLiteral("Black"), QStringLiteral("231F20")},
        {QStringLiteral("White"), QStringLiteral("F4F4F2")},
    };
    return chart;
}

QColor colour(const QString &name)
{
    // The match is exact and case sensitive: "Teal" gives #008C95, that is red 0, green 140, blue
    // 149, while "teal" falls through to the invalid colour.
    for (const SampleColour &c : colours()) {
        if (c.name == name)
            return QColor(QLatin1Char('#') + c.hex);
    }
    return {};
}

} // namespace ColourChart
