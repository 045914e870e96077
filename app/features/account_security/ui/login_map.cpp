/*
 * Draws the place of a sign-in: map tiles under a pin when there is a point and a tile server,
 * else a gradient with a pin, a flag or a globe. paintEvent() asks MapTileCache for each tile in
 * view; one already held is drawn, a missing one starts a download and leaves the gradient visible
 * there. When it arrives, the cache's signal schedules a repaint, which then finds it. Tiles are
 * kept in memory only, in a cache that several maps can share.
 */
#include "features/account_security/ui/login_map.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

#include "features/account_security/logic/map_tiles.h"
#include "features/account_security/logic/session_labels.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "theme/palette.h"
#include "theme/theme.h"

#ifndef KV_LOGIN_MAP_TILES
#define KV_LOGIN_MAP_TILES ""
#endif

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kCorner = 14;
constexpr int kPinHeight = 40;
constexpr int kLargeFlag = 64;
constexpr int kGlobe = 48;
constexpr int kBoxMargin = 10;
constexpr int kBoxRadius = 8;
constexpr int kBoxFlag = 22;
constexpr int kAttributionSize = 9;
} // namespace

MapTileCache::MapTileCache(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // No cookies, no disk cache: nothing of where the user signed in stays behind.
    m_network->setCookieJar(nullptr);
}

// Answers at once and never waits for the network, so it can be called while painting. No value
// means that the tile is still coming or that its request failed; the caller draws the same for
// both.
std::optional<QImage> MapTileCache::tile(const QString& address)
{
    if (const auto found = m_tiles.constFind(address); found != m_tiles.constEnd())
        return *found;
    if (m_asked.contains(address))
        return std::nullopt;
    // Marked before the request goes out, so repaints during the download start no second one. The
    // mark stays after a failure, so an address is asked for once in the cache's life.
    m_asked.insert(address, true);
    ++m_requested;
    QNetworkRequest request{QUrl(address)};
    // Identifies the application to the tile server (its usage rules ask it); no token.
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(u"Kestravon/"_s + QCoreApplication::applicationVersion() + u" (desktop; login map)"_s));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    // Stops a body that is too large while it is still arriving. abort() ends the reply with an
    // error, so the handler below stores nothing.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMostTileBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        // Comes before the checks, so each early return releases the reply too; deferred, because
        // the reply is still emitting its signal.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        // Reads one byte more than allowed, to tell a body of exactly the limit, which is kept,
        // from a longer one, which is dropped.
        const QByteArray bytes = reply->read(kMostTileBytes + 1);
        if (bytes.size() > kMostTileBytes)
            return;
        QImage image;
        if (!image.loadFromData(bytes, "PNG") || image.width() > 512 || image.height() > 512)
            return;
        // Stored before the signal, so a receiver that asks for the address at once gets the
        // image.
        m_tiles.insert(address, image);
        Q_EMIT arrived(address);
    });
    return std::nullopt;
}

QString LoginMap::buildTileServer() { return QStringLiteral(KV_LOGIN_MAP_TILES); }

LoginMap::LoginMap(Place place, QWidget* parent) : QWidget(parent), m_place(std::move(place))
{
    setObjectName(u"loginMap"_s);
    setFixedHeight(m_place.height);
    setMinimumWidth(kLargeFlag * 2);
    // Takes no input at all: clicks pass through to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A cache made here is the map's child and goes with it. With a shared one, a tile fetched for
    // one map serves the others, and each of them repaints at every arrival, whichever map asked.
    m_cache = m_place.cache ? m_place.cache : new MapTileCache(this);
    connect(m_cache, &MapTileCache::arrived, this, qOverload<>(&QWidget::update));
}

// Tests whether coordinates are present, not their values, so a point at zero degrees counts.
// Without a point no tile is asked for.
bool LoginMap::showsTiles() const
{
    return m_place.latitude && m_place.longitude && !m_place.tileServer.trimmed().isEmpty();
}

void LoginMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCorner, kCorner);
    // Set before anything is drawn, so that the tiles too are cut to the rounded corners.
    p.setClipPath(clip);
    const bool point = m_place.latitude && m_place.longitude;

    // 1. and 2.: the tiles around the point, or the gradient (also under tiles still coming).
    QLinearGradient ground(rect().topLeft(), rect().bottomRight());
    ground.setColorAt(0, roleColour(palette, PaletteRole::accentSoft));
    ground.setColorAt(1, palette.accent());
    p.fillRect(rect(), ground);
    if (point && showsTiles()) {
        for (const MapTile& tile : tilesAround(*m_place.latitude, *m_place.longitude, kLoginMapZoom, size())) {
            const QString address = tileAddress(m_place.tileServer, kLoginMapZoom, tile.x, tile.y);
            if (const std::optional<QImage> image = m_cache->tile(address))
                p.drawImage(QRect(tile.topLeft, QSize(kMapTileSize, kMapTileSize)), *image);
        }
    }
    if (point) {
        // The pin's tip on the point, which stands in the middle of the view.
        const QRectF pin(width() / 2.0 - kPinHeight / 2.0, height() / 2.0 - kPinHeight, kPinHeight, kPinHeight);
        // In a view of 300 by 160 the box starts at (130, 40) and is 40 wide and high, so the
        // middle of its lower edge is at (150, 80), the centre.
        drawIcon(p, pin, u"location_on", palette.accent());
    } else {
        const QPoint centre = rect().center();
        if (flagCode(m_place.country)) {
            // The flag is three quarters as high as it is wide, 64 by 48, so it starts 32 to the
            // left of the centre and 24 above it.
            const QRect flag(centre.x() - kLargeFlag / 2, centre.y() - kLargeFlag * 3 / 8, kLargeFlag,
                             kLargeFlag * 3 / 4);
            // The flag is a widget that is never shown, only grabbed as a picture. It has to be
            // resized first, since grab() takes the widget's current size.
            CountryFlag picture(m_place.country.trimmed(), kLargeFlag, 6);
            picture.resize(flag.size());
            p.drawPixmap(flag.topLeft(), picture.grab());
        } else {
            drawIcon(p, QRectF(centre.x() - kGlobe / 2.0, centre.y() - kGlobe / 2.0, kGlobe, kGlobe), u"public",
                     palette.onAccent());
        }
    }
    // 3. The place along the bottom.
    if (point || !m_place.label.trimmed().isEmpty()) {
        const QFont font = TextStyles::font(TextStyle::bodySmall);
        const QFontMetrics metrics(font);
        // The taller of text and flag decides, plus 12 pixels of room: the flag counts as 22 * 3 /
        // 4 = 16, so a text 15 high gives a box of 28.
        const int boxHeight = std::max(metrics.height(), kBoxFlag * 3 / 4) + 12;
        QRect box(kBoxMargin, height() - kBoxMargin - boxHeight, width() - 2 * kBoxMargin, boxHeight);
        QColor surface = palette.surface();
        surface.setAlphaF(0.92);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), kBoxRadius, kBoxRadius);
        p.fillPath(path, surface);
        int x = box.left() + 10;
        if (flagCode(m_place.country)) {
            CountryFlag small(m_place.country.trimmed(), kBoxFlag, 3);
            small.resize(small.sizeHint());
            p.drawPixmap(x, box.center().y() - small.height() / 2, small.grab());
            x += kBoxFlag + 8;
        }
        p.setFont(font);
        p.setPen(palette.ink());
        // The text takes what the flag leaves. In a view 300 wide the box spans 10 to 289, so the
        // text starts at 20 and has 259 pixels, or starts at 50 and has 229 beside a flag. A
        // longer label is cut to that width with an ellipsis.
        const QRect textBox(x, box.top(), box.right() - 10 - x, box.height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(m_place.label, Qt::ElideRight, textBox.width()));
    }
    // 4. The map's attribution.
    if (point && showsTiles()) {
        // Depends on tiles being wanted, not on their having arrived, so the credit stands from
        // the first paint. It is drawn last and so lies over the tiles.
        QFont small = TextStyles::font(TextStyle::labelSmall);
        small.setPixelSize(kAttributionSize);
        p.setFont(small);
        QColor ink = palette.ink();
        ink.setAlphaF(0.54);
        p.setPen(ink);
        p.drawText(rect().adjusted(0, 2, -4, 0), Qt::AlignTop | Qt::AlignRight, u"© OpenStreetMap"_s);
    }
}

} // namespace kv
