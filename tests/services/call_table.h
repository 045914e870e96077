#pragma once
// Table-driven checks of endpoint methods against the in-process test service.
//
// Each row runs one call (a coroutine that also checks the answer it got), then checks the
// request on both sides: what the client built (live flag, time-outs, response type, cache
// key: recorded by a hook added last to the client's HTTP client) and what the service
// received (method, path, query keys in order, JSON body keys in order, multipart parts).
//
//     CallTableTest::runTable("ApiClientMcp", {
//         {"mcpStatus", "reads the row", [](CallContext& c) -> QCoro::Task<void> { ... },
//          {.method = "GET", .path = "/v1/mcp/status"}},
//     });
//
// g++ 12 refuses a braced list of a temporary (Json{{"k", "v"}}, {id}, {u"x"_s}) inside the
// same expression as a co_await in these lambdas ("array used as initializer"): build such
// values in a declaration of their own first.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/demo_mode.h"
#include "util/preferences.h"
#include "util/user_time.h"

// Fatal checks inside a row's coroutine (gtest's ASSERT_* cannot return from a coroutine).
#define CO_ASSERT_TRUE(cond)                                                                                           \
    do {                                                                                                               \
        EXPECT_TRUE(cond);                                                                                             \
        if (!(cond))                                                                                                   \
            co_return;                                                                                                 \
    } while (0)
#define CO_ASSERT_EQ(a, b)                                                                                             \
    do {                                                                                                               \
        EXPECT_EQ(a, b);                                                                                               \
        if (!((a) == (b)))                                                                                             \
            co_return;                                                                                                 \
    } while (0)
#define CO_ASSERT_NE(a, b)                                                                                             \
    do {                                                                                                               \
        EXPECT_NE(a, b);                                                                                               \
        if ((a) == (b))                                                                                                \
            co_return;                                                                                                 \
    } while (0)

namespace calltable {

using kv::Json;

// A forced answer of `body` as JSON (or as raw text when `body` is a JSON text).
inline kvts::ForcedAnswer jsonAnswer(Json body, int status = 200)
{
    kvts::ForcedAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

// Every request the client let through its hooks, as it went out; once its answer (or
// failure) comes back, the entry also holds the full address and the headers sent.
class RecordingHook : public kv::HttpInterceptor {
public:
    QCoro::Task<kv::HookOutcome> onRequest(kv::HttpRequest& request) override
    {
        sent.push_back(request);
        co_return kv::HookOutcome::next();
    }
    QCoro::Task<kv::HookOutcome> onResponse(kv::HttpResponse& response) override
    {
        complete(response.request);
        co_return kv::HookOutcome::next();
    }
    QCoro::Task<kv::HookOutcome> onError(kv::HttpError& error) override
    {
        complete(error.request);
        co_return kv::HookOutcome::next();
    }
    std::vector<kv::HttpRequest> sent;

private:
    void complete(const kv::HttpRequest& request)
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->url.isEmpty() && it->method == request.method && it->path == request.path) {
                *it = request;
                return;
            }
    }
};

struct CallContext {
    kv::ApiClient& api;
    kvts::TestService& service;
    const kvts::SeedFacts& seed;
    RecordingHook& hook;
    // Values a row leaves for a later one (ids the service made).
    std::map<std::string, Json> saved;

    QString firm() const { return QString::fromStdString(seed.firmToken); }
    QString company(std::size_t index = 0) const { return QString::fromStdString(seed.dossiers.at(index).publicToken); }
    kv::DossierToken dossier(std::size_t index = 0) const { return kv::DossierToken{company(index)}; }
    // What the books of that dossier hold now.
    kvts::DossierBooks books(std::size_t index = 0) const
    {
        return service.data().books(seed.dossiers.at(index).publicToken);
    }
};

struct Expect {
    std::string method;
    // The path as the service saw it (percent-decoded, with "/v1"); empty: no request at all.
    // "{key}" stands for a value an earlier row saved.
    std::string path;
    // Query keys exactly, in the order sent.
    std::vector<std::string> query{};
    // JSON body keys exactly, in order; none: no body was sent.
    std::optional<std::vector<std::string>> body{};
    // Multipart part names in order (then there is no JSON body).
    std::vector<std::string> parts{};
    bool live = false;
    std::optional<int> receiveSeconds{};
    std::optional<int> sendSeconds{};
    kv::ResponseType responseType = kv::ResponseType::Json;
};

struct Row {
    std::string operation;
    std::string name;
    std::function<QCoro::Task<void>(CallContext&)> call;
    Expect expect;
};

class CallTableTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(QStringLiteral("fr"));
        auto* http = kv::ApiClient::dioFor(QString::fromStdString(service().rootUrl()));
        hook = std::make_shared<RecordingHook>();
        http->addInterceptor(hook);
        client = std::make_unique<kv::ApiClient>(http, prefs, vault, device, adminToken());
        // What the signed-in session would install (that layer sits above this one).
        client->setDemoMode(&demoFlag);
        client->setUserTime(&userTime);
    }

    // A file to upload, in a folder of this test.
    QString fileWith(const QString& name, const QByteArray& content)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Where fileWith() writes.
    QString filePath(const QString& name) const { return m_files.filePath(name); }

    // Runs every row in order and prints how many operations the table called.
    void runTable(const std::string& group, const std::vector<Row>& rows)
    {
        CallContext context{*client, service(), seed(), *hook, {}};
        std::set<std::string> operations;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.operation + ": " + row.name);
            operations.insert(row.operation);
            service().clearRequests();
            service().clearFaults();
            hook->sent.clear();
            auto out = kvtest::run(row.call(context));
            ASSERT_TRUE(out.done) << "the call did not finish";
            if (out.error) {
                try {
                    std::rethrow_exception(out.error);
                } catch (const kv::ApiException& e) {
                    ADD_FAILURE() << "unexpected ApiException: " << e.message.toStdString();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "unexpected failure: " << e.what();
                }
            }
            checkRequest(row.expect, context);
        }
        std::cout << "[ operations ] " << group << ": " << operations.size() << " called\n";
    }

    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    kv::DemoMode demoFlag;
    kv::UserTime userTime;
    std::shared_ptr<RecordingHook> hook;
    std::unique_ptr<kv::ApiClient> client;

private:
    QTemporaryDir m_files;

    static std::string withSaved(std::string path, const CallContext& context)
    {
        for (const auto& [key, value] : context.saved) {
            const std::string mark = "{" + key + "}";
            for (auto at = path.find(mark); at != std::string::npos; at = path.find(mark))
                path.replace(at, mark.size(), value.is_string() ? value.get<std::string>() : value.dump());
        }
        return path;
    }

    void checkRequest(const Expect& e, const CallContext& context)
    {
        const auto logged = service().requests();
        if (e.path.empty()) {
            EXPECT_TRUE(logged.empty()) << "a request reached the service: " << logged.front().path;
            EXPECT_TRUE(hook->sent.empty()) << "the client sent a request";
            return;
        }
        ASSERT_EQ(logged.size(), 1u);
        const auto& r = logged.front();
        EXPECT_EQ(r.method, e.method);
        EXPECT_EQ(r.path, withSaved(e.path, context));

        std::vector<std::string> keys;
        for (const auto& item : r.query)
            keys.push_back(item.key);
        EXPECT_EQ(keys, e.query) << "query " << r.rawQuery;

        if (!e.parts.empty()) {
            // The service's log keeps parts by name, so their order is checked on the form the
            // client built (fields go out before files unless the form puts its files first).
            std::vector<std::string> received;
            for (const auto& p : r.parts)
                received.push_back(p.name);
            std::vector<std::string> wanted = e.parts;
            std::sort(received.begin(), received.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(received, wanted);
            std::vector<std::string> built;
            if (!hook->sent.empty() && hook->sent.front().multipart) {
                const auto& form = *hook->sent.front().multipart;
                for (const auto& file : form.files)
                    if (form.filesFirst)
                        built.push_back(file.field.toStdString());
                for (const auto& [name, value] : form.fields)
                    built.push_back(name.toStdString());
                for (const auto& file : form.files)
                    if (!form.filesFirst)
                        built.push_back(file.field.toStdString());
            }
            EXPECT_EQ(built, e.parts) << "parts in the order built";
        } else if (!e.body) {
            EXPECT_TRUE(r.body.empty()) << "unexpected body " << r.body;
        } else {
            const Json body = r.jsonBody();
            ASSERT_TRUE(body.is_object()) << r.body;
            std::vector<std::string> bodyKeys;
            for (auto it = body.begin(); it != body.end(); ++it)
                bodyKeys.push_back(it.key());
            EXPECT_EQ(bodyKeys, *e.body) << r.body;
        }

        ASSERT_EQ(hook->sent.size(), 1u);
        const kv::HttpRequest& sent = hook->sent.front();
        EXPECT_EQ(sent.extra.offlineBypass, e.live) << "live flag";
        auto seconds = [](const std::optional<std::chrono::milliseconds>& d) -> std::optional<int> {
            if (!d)
                return std::nullopt;
            return static_cast<int>(d->count() / 1000);
        };
        EXPECT_EQ(seconds(sent.receiveTimeout), e.receiveSeconds) << "receive time-out";
        EXPECT_EQ(seconds(sent.sendTimeout), e.sendSeconds) << "send time-out";
        EXPECT_EQ(sent.responseType, e.responseType) << "response type";
    }
};

// The first logged request's JSON body (for rows that check values, not only keys).
inline Json sentBody(CallContext& c)
{
    const auto logged = c.service.requests();
    return logged.empty() ? Json() : logged.front().jsonBody();
}

// The multipart part of that name that the service received; an empty part when none.
inline kvts::LoggedPart partNamed(CallContext& c, const std::string& name)
{
    const auto logged = c.service.requests();
    if (!logged.empty())
        for (const auto& p : logged.front().parts)
            if (p.name == name)
                return p;
    return {};
}

inline std::string str(const QString& s) { return s.toStdString(); }

} // namespace calltable
