#include "features/help/logic/help_addresses.h"

#include "util/service_address.h"

// The build's KV_DOCS_URL and its neighbours, written by the build into this one header.
#include "help_build_settings.h"

namespace kv {

namespace {

QUrl siteOf(const char* variable, const char* buildDefault)
{
    const QString override = qEnvironmentVariable(variable);
    if (!override.isEmpty())
        if (auto accepted = acceptedServiceAddress(override))
            return *accepted;
    return acceptedServiceAddress(QString::fromUtf8(buildDefault)).value_or(QUrl());
}

} // namespace

HelpAddresses HelpAddresses::ofThisBuild()
{
    return {.docs = siteOf("KESTRAVON_DOCS_URL", KV_DOCS_URL),
            .web = siteOf("KESTRAVON_WEB_URL", KV_WEB_URL),
            .supportMail = QString::fromUtf8(KV_SUPPORT_MAIL),
            .privacyMail = QString::fromUtf8(KV_PRIVACY_MAIL),
            .phone = QString::fromUtf8(KV_PUBLISHER_PHONE)};
}

} // namespace kv
