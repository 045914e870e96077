/*
 * Projects a latitude and longitude to world pixels, then works out which square tiles cover a
 * view centred there. Columns wrap around the globe while rows stop at the poles' edge. The
 * functions are pure; tileAddress turns a tile's numbers into the address to fetch.
 */
#include "features/account_security/logic/map_tiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv {

using namespace Qt::StringLiterals;

QPointF worldPixel(double latitude, double longitude, int zoom)
{
    // At zoom 9 the world is 256 * 512 = 131072 pixels wide.
    const double world = double(kMapTileSize) * std::ldexp(1.0, zoom);
    const double lat = std::clamp(latitude, -kMercatorLimit, kMercatorLimit) * std::numbers::pi / 180.0;
    double lng = std::fmod(longitude + 180.0, 360.0);
    // fmod keeps the sign: a longitude of -190 gives -10 and is brought to 350, the same meridian
    // as 170.
    if (lng < 0)
        lng += 360.0;
    const double x = lng / 360.0 * world;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * world;
    // Near the latitude limit rounding can push y just outside the square, hence the clamp.
    return {x, std::clamp(y, 0.0, world)};
}

std::vector<MapTile> tilesAround(double latitude, double longitude, int zoom, QSize size)
{
    const QPointF centre = worldPixel(latitude, longitude, zoom);
    const int count = 1 << zoom;
    const double left = centre.x() - size.width() / 2.0;
    const double top = centre.y() - size.height() / 2.0;
    const int firstX = int(std::floor(left / kMapTileSize));
    // The -1 aims at the last pixel inside the view: with left 0 and width 256 it gives column 0,
    // where the bare sum would add column 1.
    const int lastX = int(std::floor((left + size.width() - 1) / kMapTileSize));
    const int firstY = std::max(0, int(std::floor(top / kMapTileSize)));
    const int lastY = std::min(count - 1, int(std::floor((top + size.height() - 1) / kMapTileSize)));
    std::vector<MapTile> tiles;
    for (int ty = firstY; ty <= lastY; ++ty)
        for (int tx = firstX; tx <= lastX; ++tx) {
            MapTile tile;
            // C++ % keeps the sign, so count is added before the second one: column -1 of 512
            // becomes 511. The drawing place below uses the unwrapped tx, which keeps that tile
            // left of column 0.
            tile.x = ((tx % count) + count) % count;
            tile.y = ty;
            tile.topLeft =
                QPoint(int(std::lround(tx * kMapTileSize - left)), int(std::lround(ty * kMapTileSize - top)));
            tiles.push_back(tile);
        }
    return tiles;
}

QString tileAddress(const QString& server, int zoom, int x, int y)
{
    QString base = server.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        return {};
    return base + u'/' + QString::number(zoom) + u'/' + QString::number(x) + u'/' + QString::number(y) + u".png"_s;
}

} // namespace kv
