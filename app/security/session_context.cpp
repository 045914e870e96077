#include "security/session_context.h"

#include <QCoreApplication>
#include <QVariant>

// The built-in version and build number (app/CMakeLists.txt).
#include "build_identity_values.h"

namespace kv {

using namespace Qt::StringLiterals;

const QString SessionContext::kBuildToken = u"kv7qa"_s;

namespace {
// The application object carries the installed build beside its version: both belong to the
// running program, and no other place of the process holds them.
constexpr const char* kInstalledBuild = "kestravon.installed_build";
} // namespace

QString SessionContext::appVersion()
{
    const QString installed = QCoreApplication::applicationVersion();
    return installed.isEmpty() ? QStringLiteral(KV_BUILT_VERSION) : installed;
}

qint64 SessionContext::appBuild()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const qint64 installed = app->property(kInstalledBuild).toLongLong();
        if (installed > 0)
            return installed;
    }
    return KV_BUILT_BUILD;
}

void SessionContext::setInstalled(const QString& version, qint64 build)
{
    if (!version.isEmpty())
        QCoreApplication::setApplicationVersion(version);
    if (build > 0 && QCoreApplication::instance())
        QCoreApplication::instance()->setProperty(kInstalledBuild, build);
}

QString SessionContext::buildLabel() { return appVersion() + u" \u00b7 "_s + kBuildToken; }

HttpHeaders SessionContext::headers()
{
    HttpHeaders h;
    h.set(u"X-App-Version"_s, appVersion());
    h.set(u"X-Build-Token"_s, kBuildToken);
    h.set(u"X-App-Platform"_s, platform());
    return h;
}

} // namespace kv
