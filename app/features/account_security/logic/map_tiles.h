#pragma once
// Web-Mercator arithmetic of the login map: where a point falls on the tiles of a zoom level,
// which tiles a view of a given size around it needs, and where each one is drawn.
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <vector>

namespace kv {

inline constexpr int kMapTileSize = 256;
inline constexpr int kLoginMapZoom = 9;
// Beyond this latitude the projection runs off the square of tiles.
inline constexpr double kMercatorLimit = 85.05112878;

// The point in world pixels at `zoom` (0..2^zoom * 256 both ways).
QPointF worldPixel(double latitude, double longitude, int zoom);

struct MapTile {
    int x = 0; // wrapped around the antimeridian
    int y = 0;
    QPoint topLeft; // where it is drawn in the view
    bool operator==(const MapTile&) const = default;
};

// The tiles that cover a view of `size` centred on the point, with their places.
std::vector<MapTile> tilesAround(double latitude, double longitude, int zoom, QSize size);

// "/{z}/{x}/{y}.png" under the server's address (its trailing "/" dropped); empty without one.
QString tileAddress(const QString& server, int zoom, int x, int y);

} // namespace kv
