// The decision between the service and the device: which way each answer of the service
// leads, and what the caller sees when the device then fails.
#include <gtest/gtest.h>

#include "local_export/export_flow.h"
#include "services/api_exception.h"
#include "services/http/http_client.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The fake service and the fake device behave as each row says, and resolveExport is judged by
// three things: how often it called either side, the path it reports, and the file or error that
// comes out. A refusal such as the 404 ends the export, while a 503 or a time-out hands it to the
// device.
TEST(ResolveExport, ServiceFirstDeviceWhenOutOfReachOrCached)
{
    enum class Served { fresh, cached, notFound, unavailable, timedOut };
    enum class Made { ok, denied, unavailable, cancelled };
    enum class Ends { local, server, cachedServer, fallback, serviceError, deviceError };
    struct Case {
        const char* name;
        bool forceLocal;
        bool online;
        Served served;
        Made made;
        Ends ends;
        int serverCalls;
        int localCalls;
    };
    // Where a call count is 0, that side's behaviour in the row plays no part. "Known unreachable"
    // ends as local, not as fallback: fallback means the service was asked first. With a cached
    // answer the device is still tried, and the cached copy is given out when the device is
    // denied, unavailable or cancelled; after a 503 there is no copy, so the device's own error
    // comes through.
    const Case cases[] = {
        {"forced while reachable", true, true, Served::fresh, Made::ok, Ends::local, 0, 1},
        {"known unreachable", false, false, Served::fresh, Made::ok, Ends::local, 0, 1},
        {"known unreachable, device fails", false, false, Served::fresh, Made::denied, Ends::deviceError, 0, 1},
        {"fresh answer", false, true, Served::fresh, Made::ok, Ends::server, 1, 0},
        {"404 with a message", false, true, Served::notFound, Made::ok, Ends::serviceError, 1, 0},
        {"503", false, true, Served::unavailable, Made::ok, Ends::fallback, 1, 1},
        {"time-out", false, true, Served::timedOut, Made::ok, Ends::fallback, 1, 1},
        {"503, device denied", false, true, Served::unavailable, Made::denied, Ends::deviceError, 1, 1},
        {"cached answer, device makes it", false, true, Served::cached, Made::ok, Ends::fallback, 1, 1},
        {"cached answer, device denied", false, true, Served::cached, Made::denied, Ends::cachedServer, 1, 1},
        {"cached answer, unavailable", false, true, Served::cached, Made::unavailable, Ends::cachedServer, 1, 1},
        {"cached answer, cancelled", false, true, Served::cached, Made::cancelled, Ends::cachedServer, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int serverCalls = 0;
        int localCalls = 0;
        // The lambda is a coroutine, so its captures live in the closure and not in the
        // coroutine's frame: the closure must outlive the task. The throws below surface where the
        // task is awaited, not at the call.
        ServerExportCall server = [&serverCalls, served = c.served]() -> QCoro::Task<DownloadedFile> {
            ++serverCalls;
            if (served == Served::notFound)
                throw ApiException(u"No such export"_s, 404);
            if (served == Served::unavailable)
                throw ApiException(u"Unavailable"_s, 503);
            if (served == Served::timedOut)
                throw HttpError(HttpError::Kind::ReceiveTimeout, {}, {});
            co_return DownloadedFile{u"served.pdf"_s, "SERVED", served == Served::cached};
        };
        LocalExportCall local = [&localCalls, made = c.made]() -> QCoro::Task<LocalExportResult> {
            ++localCalls;
            if (made == Made::denied)
                throw LocalExportDenied(u"lx.denied.outside"_s);
            if (made == Made::unavailable)
                throw LocalExportUnavailable(u"audit-trail"_s, u"audit_log"_s);
            if (made == Made::cancelled)
                throw LocalExportCancelled();
            LocalExportResult result;
            result.filename = u"device.pdf"_s;
            result.bytes = "DEVICE";
            co_return result;
        };
        const auto out = kvtest::run(resolveExport(c.forceLocal, local, c.online, server));
        EXPECT_EQ(serverCalls, c.serverCalls);
        EXPECT_EQ(localCalls, c.localCalls);
        switch (c.ends) {
        case Ends::local:
        case Ends::fallback:
            // An ASSERT leaves the whole test, so the rows after a failing one are not run; it
            // stands before the dereference that would otherwise read an empty value.
            ASSERT_TRUE(out.value);
            EXPECT_EQ(out.value->path, c.ends == Ends::local ? ExportPath::local : ExportPath::fallback);
            ASSERT_TRUE(out.value->localResult);
            EXPECT_EQ(out.value->localResult->bytes, QByteArray("DEVICE"));
            EXPECT_FALSE(out.value->serverFile);
            break;
        case Ends::server:
        case Ends::cachedServer:
            ASSERT_TRUE(out.value);
            EXPECT_EQ(out.value->path, ExportPath::server);
            ASSERT_TRUE(out.value->serverFile);
            // A fresh and a cached service file share ExportPath::server, and fromCache tells them
            // apart.
            EXPECT_EQ(out.value->serverFile->fromCache, c.ends == Ends::cachedServer);
            EXPECT_FALSE(out.value->localResult) << "no note on a local export for the service's file";
            break;
        case Ends::serviceError:
            ASSERT_TRUE(out.errorAs<ApiException>());
            EXPECT_EQ(out.errorAs<ApiException>()->statusCode, 404);
            break;
        case Ends::deviceError:
            // After a 503 the error seen is the device's denial, not the service's ApiException.
            ASSERT_TRUE(out.errorAs<LocalExportDenied>());
            break;
        }
    }
}

} // namespace
