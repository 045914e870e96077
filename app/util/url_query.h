#pragma once
// The query part of an address, as the service and the offline cache's keys write it: items
// "name=value" joined by "&", each side percent-encoded with "+" for a blank.
#include <QMap>
#include <QString>

namespace kv {

// One name or value, encoded (a blank as "+").
QString encodeQueryComponent(const QString& text);
// The items of a query text ("a=x+y&b=2"), decoded; a repeated name keeps its last value, a
// name without "=" an empty one, and empty items are skipped.
QMap<QString, QString> decodeQuery(const QString& text);

} // namespace kv
