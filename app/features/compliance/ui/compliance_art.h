#pragma once
// The illustrations of the compliance screens' empty states: square drawings in shades of the
// theme's accent, made for the theme in force when asked.
#include <QByteArray>

namespace kv::cpart {

// A document card with a shield badge: no client file yet.
QByteArray noDossier();
// A large shield with a tick: nothing to report.
QByteArray allClear();
// A bell: no notification.
QByteArray bell();

} // namespace kv::cpart
