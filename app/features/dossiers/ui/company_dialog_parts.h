#pragma once
// The painted icons of the dossier dialogs (new dossier, fiscal year, lead code) and of the
// fiscal year selector.
#include <QColor>
#include <QIcon>
#include <QString>

namespace kv::dossierdialogs {

// Line icons drawn on a 24-unit grid, so they look the same on every system:
// "new_folder", "calendar", "lock", "lock_open", "expand_more", "check", "task_done",
// "qr_code", "add", "link". An unknown name draws a small rounded square.
QIcon icon(const QString& name, const QColor& colour);

} // namespace kv::dossierdialogs
