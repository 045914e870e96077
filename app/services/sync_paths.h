#pragma once
// The service's own paths that the offline engine reads and calls whatever the features: a
// dossier's root, the synchronisation protocol below it, the reachability probe, the answers
// that name the signed-in user and a file's signed address. What a feature's screens read and
// write is the feature's to declare (offline/offline_contract.h); app/offline names no path.
#include <QString>

namespace kv::syncpaths {

// A dossier's path: "/companies/" and the token as given (encoded, or as it stands in a path).
inline QString dossier(const QString& token) { return QStringLiteral("/companies/") + token; }
// The pattern of a dossier's path and what follows it: the token, then the rest (or nothing).
inline QString dossierPattern() { return QStringLiteral("/companies/([^/]+)(/.*)?"); }

// Below a dossier's path: the synchronisation protocol and a file's signed address.
inline QString push() { return QStringLiteral("/sync/push"); }
inline QString pull() { return QStringLiteral("/sync/pull"); }
inline QString bootstrap() { return QStringLiteral("/sync/bootstrap"); }
inline QString conflicts() { return QStringLiteral("/sync/conflicts"); }
inline QString resolveConflict(qint64 conflictId)
{
    return QStringLiteral("/sync/conflicts/%1/resolve").arg(conflictId);
}
inline QString filePreviewUrl() { return QStringLiteral("/files/preview-url"); }

// Outside a dossier: the reachability probe, and the answers that name the signed-in user.
inline QString ping() { return QStringLiteral("/ping"); }
inline QString signIn() { return QStringLiteral("/auth/login"); }
inline QString currentUser() { return QStringLiteral("/auth/me"); }

} // namespace kv::syncpaths
