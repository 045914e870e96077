// The activity tab's model: the words of a line and the filters it sends.
#include <algorithm>

#include <gtest/gtest.h>

#include "features/books/logic/activity_state.h"
#include "history_client.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The rows here start from an item with no time, user or origin, and each later case adds a few
// fields to a copy of it. The empty item fixes the fallbacks: a dash for the time, a French phrase
// for the user and no badge.
TEST(ActivityRowText, TimeUserAndBadge)
{
    // The expected words are French and the locale sits in a shared instance, so it has to be set
    // before the first row text is built.
    AppLocale::instance().code.set(u"fr"_s);
    ActivityItem bare;
    bare.actionLabel = u"Connexion"_s;
    const ActivityRowText none = activityRowText(bare, u"Europe/Brussels"_s);
    EXPECT_EQ(none.time, u"-"_s);
    EXPECT_EQ(none.user, u"Utilisateur inconnu"_s);
    EXPECT_TRUE(none.badge.isEmpty());

    ActivityItem system = bare;
    system.origin = u"system"_s;
    // The instant is given in UTC. Brussels is two hours ahead in July, so 23:30 on the 15th reads
    // 01:30 on the 16th: the day must be taken after the zone change, not before.
    system.at = QDateTime::fromString(u"2025-07-15T23:30:00Z"_s, Qt::ISODate);
    const ActivityRowText systemRow = activityRowText(system, u"Europe/Brussels"_s);
    EXPECT_EQ(systemRow.time, u"16/07/2025 01:30"_s);
    EXPECT_EQ(systemRow.badge, u"Système"_s);
    EXPECT_FALSE(systemRow.offlineBadge);

    ActivityItem offline = bare;
    offline.origin = u"offline_sync"_s;
    offline.userName = u"Sophie"_s;
    offline.deviceName = u"MacBook Air"_s;
    const ActivityRowText offlineRow = activityRowText(offline, u"Europe/Brussels"_s);
    EXPECT_TRUE(offlineRow.offlineBadge);
    EXPECT_EQ(offlineRow.badge, u"Saisi hors ligne puis synchronisé"_s);
    EXPECT_EQ(offlineRow.user, u"Sophie"_s);
    EXPECT_EQ(offlineRow.device, u"MacBook Air"_s);
}

class ActivityStateTest : public kvtest::HistoryClientTest {};

TEST_F(ActivityStateTest, ClearingThePeriodRemovesItsKeys)
{
    ActivityTabState state(*api, DossierToken{dossier()});
    const std::string path = "/v1/companies/" + dossier().toStdString() + "/activity";
    // A value may still be there from an earlier load, so the wait also asks that loading has
    // ended before a test looks at the last request.
    auto settled = [&] { return kvtest::runUntil([&] { return state.query().value() && !state.query().loading(); }); };
    // A period of one day still sends both keys, each with the same date.
    state.setPeriod(DateRange{QDate(2025, 7, 15), QDate(2025, 7, 15)});
    ASSERT_TRUE(settled());
    EXPECT_EQ(service().requestsTo(path).back().queryValue("from"), "2025-07-15");
    EXPECT_EQ(service().requestsTo(path).back().queryValue("to"), "2025-07-15");
    EXPECT_EQ(state.query().value()->size(), 3u);

    state.setUser(seed().admin.id);
    ASSERT_TRUE(settled());
    EXPECT_EQ(service().requestsTo(path).back().queryValue("user_id"), std::to_string(seed().admin.id));

    // Marks where the earlier requests end, so that none of them can satisfy the check below.
    const auto before = service().requestsTo(path).size();
    state.setUser(std::nullopt);
    state.setPeriod(std::nullopt);
    ASSERT_TRUE(settled());
    // Each change asks again, and the two requests may reach the service in either order.
    const auto requests = service().requestsTo(path);
    ASSERT_GT(requests.size(), before);
    // The request sent after the user is cleared may still carry the period. It is enough that one
    // of the new requests lacks all three keys, which shows that they are left out and not sent
    // empty.
    EXPECT_TRUE(std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(), [](const auto& r) {
        return !r.hasQueryKey("from") && !r.hasQueryKey("to") && !r.hasQueryKey("user_id");
    })) << "no request without the period and the user";

    auto users = kvtest::run(state.loadUsers());
    ASSERT_TRUE(users.value);
    EXPECT_FALSE(state.users().empty());
}

} // namespace
