/*
 * Builds the identifying request headers afresh on each call, so a change in the version
 * BuildIdentity reports appears in the next set.
 */
#include "security/session_context.h"

#include "security/build_identity.h"

namespace kv {

using namespace Qt::StringLiterals;

const QString SessionContext::kBuildToken = u"kv7qa"_s;

QString SessionContext::appVersion() { return BuildIdentity::version(); }

HttpHeaders SessionContext::headers()
{
    HttpHeaders h;
    h.set(u"X-App-Version"_s, appVersion());
    h.set(u"X-Build-Token"_s, kBuildToken);
    h.set(u"X-App-Platform"_s, platform());
    return h;
}

} // namespace kv
