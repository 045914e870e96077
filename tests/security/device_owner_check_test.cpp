// The polkit owner check reports itself unavailable, quickly and without throwing, when polkit
// does not answer for our action (no system bus, no polkit, or the action not installed).
#include <gtest/gtest.h>

#include <QFileInfo>

#include "security/device_owner_check.h"
#include "support/run_task.h"

namespace {

TEST(PolkitOwnerCheck, UnavailableWithoutTheInstalledAction)
{
    if (QFileInfo::exists(QStringLiteral("/usr/share/polkit-1/actions/eu.kestravon.client.policy")))
        GTEST_SKIP() << "the action is installed on this computer";
    kv::PolkitOwnerCheck check(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000));
    const auto out = kvtest::run(check.available());
    ASSERT_TRUE(out.done);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.value, false);
}

} // namespace
