#include "catalogue/tiletextstyle.h"

#include "artwork/artwork.h"

#include <map>
#include <memory>
#include <utility>

const TileTextStyle &TileTextStyle::get(qreal pixelSize, QFont::Weight weight)
{
    // Kept by node, so references stay valid as styles are added.
    static std::map<std::pair<qreal, int>, std::unique_ptr<TileTextStyle>> styles;
    std::unique_ptr<TileTextStyle> &style = styles[{pixelSize, int(weight)}];
    if (!style)
        style.reset(new TileTextStyle(Artwork::font(pixelSize, weight)));
    return *style;
}
