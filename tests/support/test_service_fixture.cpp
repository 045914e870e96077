/*
 * Owns the in-process test service and starts it on port 0 as soon as the runner is built, so the
 * addresses and tokens a test asks for come from a service that is already started.
 */
#include "support/test_service_fixture.h"

namespace kvtest {

TestServiceRunner::TestServiceRunner() : TestServiceRunner(kvts::TestService::Options{}) {}

TestServiceRunner::TestServiceRunner(kvts::TestService::Options options) : m_service(std::move(options))
{
    m_service.start(0);
}

QString TestServiceRunner::baseUrl() const { return QString::fromStdString(m_service.baseUrl()); }

QUrl TestServiceRunner::baseQUrl() const { return QUrl(baseUrl()); }

QString TestServiceRunner::rootUrl() const { return QString::fromStdString(m_service.rootUrl()); }

QString TestServiceRunner::tokenFor(const std::string& email)
{
    return QString::fromStdString(m_service.issueToken(email));
}

} // namespace kvtest
