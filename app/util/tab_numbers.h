#pragma once
// Workspace tabs were once named by number, and numbers are still what the preferences store
// for the tab a dossier opens on. This is the one table between those numbers and the tabs'
// ids; nothing else knows a tab by number.
#include <QString>

#include <optional>

namespace kv {

// The id of the tab stored under `number`; none for a number no tab had.
std::optional<QString> tabIdOfNumber(int number);
// The number a tab is stored under; none for a tab that never had one.
std::optional<int> tabNumberOf(const QString& id);

} // namespace kv
