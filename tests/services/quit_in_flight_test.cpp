// Quitting while a request waits for its answer, many times over: the request ends with the
// application (its caller hears of it), and the answer that comes afterwards finds nothing
// left of the request to run into. Run under AddressSanitizer, a late answer reaching a
// network thread the application left behind fails here.
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_service_fixture.h"
#include "support/wait.h"

namespace {

class QuitInFlightTest : public kvtest::TestServiceTest {};

TEST_F(QuitInFlightTest, QuittingDuringAHeldAnswerEndsTheRequest)
{
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        service().clearRequests();
        service().holdAnswers("/v1/app-config", std::chrono::minutes(1), 1);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KV_QUIT_CHILD), {QString::fromStdString(service().rootUrl())});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return !service().requestsTo("/v1/app-config").empty() || child.state() == QProcess::NotRunning; }));
        child.write("quit\n");
        ASSERT_TRUE(kvtest::runUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }));
        EXPECT_EQ(child.readLine().trimmed(), QByteArray("gone"));
        // The held answer goes out after the application has gone.
        service().releaseDelays();
        child.closeWriteChannel();
        ASSERT_TRUE(kvtest::runUntil([&] { return child.state() == QProcess::NotRunning; }));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << "3: the request outlived the application";
    }
}

} // namespace
