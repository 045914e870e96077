#pragma once
// How the endpoint groups write values into queries and bodies: texts as UTF-8, dates as
// YYYY-MM-DD, amounts as text with exactly two decimals, identifier lists as numbers.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "models/json_read.h"
#include "util/decimal.h"

namespace kv::values {

inline std::string text(const QString& s) { return s.toStdString(); }

// An invalid date is no date: JSON null, which a query writes as the bare key.
inline Json date(const QDate& d) { return d.isValid() ? Json(d.toString(Qt::ISODate).toStdString()) : Json(); }

inline Json amount(const Decimal& d) { return Json(d.toString(2).toStdString()); }

inline Json ids(const std::vector<std::int64_t>& list)
{
    Json out = Json::array();
    for (const auto id : list)
        out.push_back(id);
    return out;
}

inline Json texts(const QStringList& list)
{
    Json out = Json::array();
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace kv::values
