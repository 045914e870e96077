#pragma once
// Builders shared by the method groups: the UTF-8 text of a body value and of a day, a
// request, a live request (one that bypasses the offline layer) and the paths of a firm and
// of a dossier.
#include <QDate>
#include <QString>

#include <optional>
#include <string>
#include <utility>

#include "services/api_client.h"

namespace kv::requests {

inline std::string u8(const QString& s)
{
    return s.toStdString();
}

// A day as the service reads it in queries and bodies: "2025-03-31".
inline std::string isoDate(const QDate& d)
{
    return d.toString(Qt::ISODate).toStdString();
}

inline HttpRequest request(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                           Json query = Json::object())
{
    return ApiClient::request_(method, path, std::move(body), std::move(query));
}

inline HttpRequest live(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                        Json query = Json::object())
{
    return ApiClient::live_(ApiClient::request_(method, path, std::move(body), std::move(query)));
}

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

} // namespace kv::requests
