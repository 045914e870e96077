/*
 * Streams a token as its QString, so QDebug's quoting setting applies.
 */
#include "models/dossier_token.h"

#include <QDebug>

namespace kv {

QDebug operator<<(QDebug debug, const DossierToken& token) { return debug << token.text(); }

} // namespace kv
