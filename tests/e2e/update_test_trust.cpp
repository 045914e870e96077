// The update journey's program is the shipped host over the same App, with one difference: it
// trusts the test service's feed and this build folder's test key. Its definition here takes
// the place of App's for the whole process (the program exports it; App's calls of it go
// through the dynamic linker), so neither the shipped program nor App ever carries the key.
#include "features/account_security/logic/update/update_trust.h"

// The build's signed-text tag (app/CMakeLists.txt) and the test key (tests/e2e/CMakeLists.txt).
#include "update_build_trust.h"
#include "update_test_key.h"

namespace kv {

UpdateTrust UpdateTrust::builtIn(const QString& serviceRoot)
{
    return loopback(serviceRoot, QStringLiteral(KV_UPDATE_TEST_PUBLIC_KEY), QByteArrayLiteral(KV_UPDATE_TAG));
}

} // namespace kv
