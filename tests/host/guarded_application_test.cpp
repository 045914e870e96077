// The event loop's last guard: a slot that throws is logged and noticed, and the program goes
// on (run in a program of its own, whose application object is the host's).
#include <gtest/gtest.h>

#include <QProcess>

#include "support/wait.h"

namespace {

TEST(GuardedApplication, AThrowingSlotIsLoggedAndNoticedAndTheProgramGoesOn)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(KV_GUARDED_CHILD), {});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(kvtest::runUntil([&] { return child.state() == QProcess::NotRunning; }));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString log = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("caught 2 noticed 2"));
    EXPECT_TRUE(log.contains(QStringLiteral("uncaught failure in the event loop: a slot failed"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("decimal out of range"))) << log.toStdString();
}

} // namespace
