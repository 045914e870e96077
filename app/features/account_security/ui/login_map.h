#pragma once
// Where a sign-in came from, on a small map: the public map's tiles around the point at zoom 9
// with a pin on it, or without a point a gradient with the country's flag; the place along the
// bottom. The map takes no input. Its tiles are asked without the session's token, with our
// own User-Agent, and kept in memory only (the places are the user's): never on disk.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kv {

// The tiles fetched while a page lives, by address.
class MapTileCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMostTileBytes = 512 * 1024;
    explicit MapTileCache(QObject* parent = nullptr);
    // The tile when it is here; otherwise asks for it once and answers none (`arrived` follows).
    std::optional<QImage> tile(const QString& address);
    int requested() const { return m_requested; }

Q_SIGNALS:
    void arrived(const QString& address);

private:
    QNetworkAccessManager* m_network;
    QHash<QString, QImage> m_tiles;
    QHash<QString, bool> m_asked;
    int m_requested = 0;
};

class LoginMap : public QWidget {
    Q_OBJECT
public:
    struct Place {
        std::optional<double> latitude;
        std::optional<double> longitude;
        QString country;
        QString label;
        int height = 180;
        QString tileServer;            // empty: no tiles, the gradient only
        MapTileCache* cache = nullptr; // none: the map keeps its own
    };
    explicit LoginMap(Place place, QWidget* parent = nullptr);

    bool showsTiles() const;
    // The server's address the build names (KV_LOGIN_MAP_TILES), empty when none.
    static QString buildTileServer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Place m_place;
    MapTileCache* m_cache = nullptr;
};

} // namespace kv
