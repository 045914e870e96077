#include "security/build_identity.h"

#include <QCoreApplication>
#include <QVariant>

#include "security/session_context.h"

// The built-in version and build number (app/CMakeLists.txt).
#include "build_identity_values.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// The application object carries the installed build beside its version: both belong to the
// running program, and no other place of the process holds them.
constexpr const char* kInstalledBuild = "kestravon.installed_build";
} // namespace

QString BuildIdentity::version()
{
    const QString installed = QCoreApplication::applicationVersion();
    return installed.isEmpty() ? QStringLiteral(KV_BUILT_VERSION) : installed;
}

qint64 BuildIdentity::build()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const qint64 installed = app->property(kInstalledBuild).toLongLong();
        if (installed > 0)
            return installed;
    }
    return KV_BUILT_BUILD;
}

void BuildIdentity::setInstalled(const QString& version, qint64 build)
{
    if (!version.isEmpty())
        QCoreApplication::setApplicationVersion(version);
    if (build > 0 && QCoreApplication::instance())
        QCoreApplication::instance()->setProperty(kInstalledBuild, build);
}

QString BuildIdentity::label() { return version() + u" \u00b7 "_s + SessionContext::kBuildToken; }

} // namespace kv
