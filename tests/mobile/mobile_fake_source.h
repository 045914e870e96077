/*
 * Feeds a real `kv::MobileData` with canned answers, so that tests of the phone's hub need neither
 * a network nor real time. A test fills the fake source in the set-up function of the hub, calls
 * `refresh()`, and then reads the data, the badges and the count of notices. The source stays
 * reachable after that, so answers and errors can be changed between two refreshes. An inbox
 * answer can also be held back, which leaves the hub waiting in the middle of a load until the
 * test releases it.
 */
#pragma once
// A hub source for the phone's tests: answers set by the test, an inbox whose answers may be
// held until the test lets them go, and the calls counted.
#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <qcoro/qcorosignal.h>

#include "mobile/logic/mobile_data.h"
#include "services/api_exception.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

namespace kvtest {

struct MobileFakeSource : kv::MobileDataSource {
    // The gate's name change is the signal `inbox()` waits for. Release it only after `inbox()`
    // has started waiting: a signal sent earlier is heard by nobody, and setting the same name
    // again sends none.
    struct Held {
        kv::Json body;
        std::unique_ptr<QObject> gate = std::make_unique<QObject>();
        // Lets the held answer arrive.
        void release() { gate->setObjectName(QStringLiteral("released")); }
    };

    std::vector<kv::Company> companyList;
    // When set, the error wins over the body, here and for the inbox and the overview.
    std::exception_ptr companiesError;
    kv::Json inboxBody = kv::Json{{"items", kv::Json::array()}};
    std::exception_ptr inboxError;
    // Answers that wait for release(), taken in order before `inboxBody`.
    std::deque<std::shared_ptr<Held>> held;
    kv::Json overviewBody = kv::Json{{"companies", kv::Json::array()}};
    std::exception_ptr overviewError;
    std::map<QString, kv::Firm> firmsByToken;
    std::set<QString> failingFirms;
    std::vector<kv::FirmRef> userFirms;
    int inboxCalls = 0;

    QCoro::Task<std::vector<kv::Company>> companies() override
    {
        if (companiesError)
            std::rethrow_exception(companiesError);
        // Hands out a copy, so the next call finds the same answer.
        co_return std::vector<kv::Company>(companyList);
    }
    QCoro::Task<kv::Json> inbox() override
    {
        // Counted first, so calls that are held or that fail are included.
        ++inboxCalls;
        if (!held.empty()) {
            // The local pointer keeps the gate alive across the wait. The entry leaves the queue
            // before the wait, so a second call made meanwhile takes the next answer and not this
            // one.
            std::shared_ptr<Held> h = held.front();
            held.pop_front();
            co_await qCoro(h->gate.get(), &QObject::objectNameChanged);
            co_return kv::Json(h->body);
        }
        // Reached only when nothing is held: a held answer arrives even while `inboxError` is set.
        if (inboxError)
            std::rethrow_exception(inboxError);
        co_return kv::Json(inboxBody);
    }
    QCoro::Task<kv::Json> overview() override
    {
        if (overviewError)
            std::rethrow_exception(overviewError);
        co_return kv::Json(overviewBody);
    }
    QCoro::Task<kv::Firm> firm(QString token) override
    {
        if (failingFirms.count(token))
            throw kv::ApiException(QStringLiteral("offline"));
        // A token that is in neither container throws `std::out_of_range` and not an
        // `ApiException`, so a test has to seed every firm it refers to.
        co_return kv::Firm(firmsByToken.at(token));
    }
    std::vector<kv::FirmRef> firms() const override { return userFirms; }
};

// Text is read as UTF-8, so accented literals work; other fields, such as the city, are set by the
// test afterwards.
inline kv::Company mobileCompany(const char* token, const char* name, std::optional<QString> enterprise = {},
                                 std::optional<QString> firm = {})
{
    kv::Company c;
    c.publicToken = QString::fromUtf8(token);
    c.name = QString::fromUtf8(name);
    c.enterpriseNumber = std::move(enterprise);
    c.firmPublicToken = std::move(firm);
    return c;
}

inline kv::FirmRef mobileFirmRef(const char* token, const char* name)
{
    kv::FirmRef f;
    f.publicToken = QString::fromUtf8(token);
    f.name = QString::fromUtf8(name);
    return f;
}

// A hub over a fake source and a fake clock, counting its notices and badges.
struct MobileTestHub {
    // Declared before `data` so that it is destroyed after it, as `data` is built with this
    // clock's ticker.
    FakeClock clock;
    // Does not own: the source is moved into `data`, and the pointer is good only as long as that
    // lives.
    MobileFakeSource* source = nullptr;
    std::unique_ptr<kv::MobileData> data;
    std::vector<std::int64_t> badges;
    int notified = 0;

    // The callbacks capture `this`, so a hub must stay where it was built and not be moved.
    explicit MobileTestHub(std::function<void(MobileFakeSource&)> setUp = {})
    {
        auto s = std::make_unique<MobileFakeSource>();
        source = s.get();
        if (setUp)
            setUp(*source);
        data = std::make_unique<kv::MobileData>(
            std::move(s), kv::MobileData::Options{.ticker = clock.factory(),
                                                  .badge = [this](std::int64_t n) { badges.push_back(n); }});
        QObject::connect(data.get(), &kv::MobileData::changed, [this] { ++notified; });
    }
    // Checks that the task ended, not that each answer was good.
    void refresh() { EXPECT_TRUE(run(data->refresh()).done); }
};

// One inbox item of the dossier `company`, with the members of `extra`.
inline kv::Json mobileItem(const char* company, kv::Json extra = kv::Json::object())
{
    kv::Json j{{"company", company}, {"name", std::string("Dossier ") + company}};
    // Members of `extra` replace the defaults: {"name", "Dupont"} for "dp" overrides "Dossier dp".
    // It has to be an object, since `key()` throws for an array.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

} // namespace kvtest
