/*
 * Works on plain strings and raw pixels, with no network access and no image decoding. The address
 * rules share urlParameter, so the cache key and the SVG test look at the same inner address of a
 * proxy link. backdropFor reads the alpha byte first and the colours of the sufficiently opaque
 * pixels after it.
 */
#include "features/messenger/logic/messenger_avatar_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include "models/name_initials.h"

using namespace Qt::StringLiterals;

namespace kv::messenger {

namespace {

// Empty when the address is invalid under strict parsing or has no such parameter; callers then
// fall back to the address itself.
std::optional<QString> urlParameter(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(u"url"_s))
        return std::nullopt;
    return query.queryItemValue(u"url"_s, QUrl::FullyDecoded);
}

} // namespace

QString avatarKey(const QString& url) { return urlParameter(url).value_or(url); }

bool avatarIsSvg(const QString& url)
{
    QString target;
    if (const auto inner = urlParameter(url))
        target = *inner;
    else if (const QUrl parsed(url, QUrl::StrictMode); parsed.isValid())
        target = parsed.path();
    else
        target = url;
    // Lower case lets "LOGO.SVG" match, and cutting at "?" lets "logo.svg?v=2" match.
    target = target.toLower();
    if (const qsizetype q = target.indexOf(u'?'); q >= 0)
        target.truncate(q);
    return target.endsWith(u".svg"_s);
}

QString initialsOf(const QString& name)
{
    static const QRegularExpression separators(u"[\\s,.\\-]+"_s);
    const QStringList parts = name.trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return u"?"_s;
    if (parts.size() == 1)
        return detail::leadingCharacters(parts.front(), 2).toUpper();
    return (detail::leadingCharacters(parts.at(0), 1) + detail::leadingCharacters(parts.at(1), 1)).toUpper();
}

Backdrop backdropFor(const QByteArray& rgba)
{
    const qsizetype pixels = rgba.size() / 4;
    if (pixels == 0)
        return Backdrop::None;
    // 1,000,000 pixels give a step of 250; the lower bound of 1 keeps the loop advancing for
    // pictures under 4000 pixels.
    const qsizetype step = std::clamp<qsizetype>(pixels / 4000, 1, 1'048'576);
    int sampled = 0;
    int transparent = 0;
    double luminance = 0;
    int opaque = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(rgba.constData());
    for (qsizetype i = 0; i < pixels; i += step) {
        const unsigned char* px = p + i * 4;
        ++sampled;
        if (px[3] < 40) {
            ++transparent;
            continue;
        }
        ++opaque;
        luminance += (0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2]) / 255.0;
    }
    // Of 4000 samples, 159 transparent ones still mean no backdrop; 160 are enough for one.
    if (sampled == 0 || transparent < sampled * 0.04)
        return Backdrop::None;
    // Without opaque samples the mean is 0, which gives White. A uniform grey of 159 gives 0.624
    // and Dark, 158 gives 0.6196 and White.
    const double mean = opaque > 0 ? luminance / opaque : 0.0;
    return mean > 0.62 ? Backdrop::Dark : Backdrop::White;
}

} // namespace kv::messenger
