#pragma once
// The one way a value from outside becomes part of a service path, apart from the client, so
// that what builds paths (the method groups' request builders) needs no more than this.
#include <QString>

#include <cstdint>

#include "models/dossier_token.h"

namespace kv {

// A path segment: percent-encoded; "." and ".." (and the empty text) are refused with an
// ApiException, so a value from outside never changes which resource a path names.
QString seg(const QString& value);
QString seg(std::int64_t value);
// A dossier's segment: its token's text, encoded and checked as any other.
inline QString seg(const DossierToken& dossier) { return seg(dossier.text()); }

} // namespace kv
