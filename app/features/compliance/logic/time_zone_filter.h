#pragma once
// The zones the time-zone picker lists for what the user typed.
#include <QString>
#include <QStringList>

namespace kv {

// The names that contain the query, both in lower case, in the list's order; an empty query
// keeps them all.
QStringList zonesMatching(const QStringList& zones, const QString& query);

} // namespace kv
