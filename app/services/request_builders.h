#pragma once
// Builders shared by the method groups: the UTF-8 text of a body value and of a day, a
// request, a live request (one that bypasses the offline layer) and the paths of a firm and
// of a dossier.
#include <QDate>
#include <QString>

#include <optional>
#include <string>
#include <utility>

#include "models/json_read.h"
#include "services/http/http_client.h"
#include "services/path_segment.h"

namespace kv::requests {

inline std::string u8(const QString& s) { return s.toStdString(); }

// A day as the service reads it in queries and bodies: "2025-03-31".
inline std::string isoDate(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

inline HttpRequest request(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                           Json query = Json::object())
{
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.json = std::move(body);
    r.query = std::move(query);
    return r;
}

// The same request, marked to bypass the offline layer: never answered nor queued there.
inline HttpRequest live(HttpRequest request)
{
    request.extra.offlineBypass = true;
    return request;
}

inline HttpRequest live(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                        Json query = Json::object())
{
    return live(request(method, path, std::move(body), std::move(query)));
}

// The dossier prefix of a path that may or may not belong to one: "/companies/<company>",
// nothing for the empty text.
inline QString scope(const QString& company)
{
    return company.isEmpty() ? QString() : QStringLiteral("/companies/") + seg(company);
}

inline QString scope(const DossierToken& dossier) { return scope(dossier.text()); }

// "/firms/<firm>" followed by `tail`.
inline QString firmPath(const QString& firm, const QString& tail = {})
{
    return QStringLiteral("/firms/") + seg(firm) + tail;
}

// "/companies/<company>" followed by `tail`.
inline QString companyPath(const QString& company, const QString& tail = {})
{
    return QStringLiteral("/companies/") + seg(company) + tail;
}

inline QString companyPath(const DossierToken& dossier, const QString& tail = {})
{
    return companyPath(dossier.text(), tail);
}

} // namespace kv::requests
