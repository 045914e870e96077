// The dossier transfers without a widget: which transfers wait, the badge's tooltip, the dates
// of a request (a bare planned date stays the day it names, wherever the machine and the user
// are), and which notice an accept earns against the user's today.
#include <gtest/gtest.h>

#include "features/company_data/logic/transfer_rules.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "support/pinned_zone.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A machine far east of every user zone below, so that reading a bare date as the machine's
// midnight would land on the day before in each of them.
class TransferTexts : public kvtest::PinnedZoneTest {
protected:
    TransferTexts() : PinnedZoneTest("Pacific/Auckland") {}
    void SetUp() override
    {
        PinnedZoneTest::SetUp();
        AppLocale::instance().code.set(u"fr"_s);
    }
};

TEST_F(TransferTexts, PendingMeansIncomingAndPendingAndOnlyObjectsCount)
{
    const Json answer = Json::parse(R"({"can_manage": "true", "items": [
        {"token": "a", "direction": "incoming", "status": "pending"},
        {"token": "b", "direction": "incoming", "status": "pending"},
        {"token": "c", "direction": "incoming", "status": "accepted"},
        {"token": "d", "direction": "outgoing", "status": "pending"},
        "not a transfer", 42, null,
        {"token": "e", "status": "pending"}
    ]})");
    EXPECT_EQ(transfers::itemsOf(answer).size(), 5u);
    EXPECT_EQ(transfers::pendingCount(answer), 2);
    EXPECT_FALSE(transfers::canManage(answer)) << "only the boolean true lets the user answer";
    EXPECT_TRUE(transfers::canManage(Json{{"can_manage", true}}));
    EXPECT_EQ(transfers::pendingCount(Json::object()), 0);

    EXPECT_EQ(transfers::buttonTooltip(0), Strings::of(u"tr.button"_s));
    EXPECT_EQ(transfers::buttonTooltip(2), Strings::of(u"tr.button"_s) + u" · En attente (2)"_s);
}

TEST_F(TransferTexts, DatesOfARequestInTheUsersZone)
{
    struct Case {
        const char* name;
        Json value;
        const char* zone;
        QString shown;
    };
    const Case cases[] = {
        // A bare date is the day it names, in every zone.
        {"bare date, user in New York", "2026-12-18", "America/New_York", u"18/12/2026"_s},
        {"bare date, user in Brussels", "2026-12-18", "Europe/Brussels", u"18/12/2026"_s},
        // An instant falls on the user's day, not the machine's nor UTC's.
        {"instant late in UTC, user east", "2026-12-18T23:30:00Z", "Europe/Brussels", u"19/12/2026"_s},
        {"instant early in UTC, user west", "2026-12-18T03:00:00Z", "America/New_York", u"17/12/2026"_s},
        {"instant with an offset", "2026-12-18T00:30:00+01:00", "Europe/Brussels", u"18/12/2026"_s},
        {"unreadable", "bientôt", "Europe/Brussels", QString()},
        {"impossible day", "2026-02-30", "Europe/Brussels", QString()},
        {"null", nullptr, "Europe/Brussels", QString()},
        {"a number", 20261218, "Europe/Brussels", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json item = {{"effective_on", c.value}};
        EXPECT_EQ(transfers::dateText(json::at(item, "effective_on"), QString::fromLatin1(c.zone)), c.shown);
    }
}

TEST_F(TransferTexts, AnAcceptIsLaterOnlyAfterTheUsersToday)
{
    // 23:30 UTC on the 18th: already the 19th in Brussels, still the 18th in New York.
    const QDateTime now(QDate(2026, 12, 18), QTime(23, 30), Qt::UTC);
    struct Case {
        const char* name;
        Json effectiveOn;
        const char* zone;
        const char* key;
    };
    const Case cases[] = {
        {"planned today (Brussels)", "2026-12-19", "Europe/Brussels", "tr.accepted"},
        {"planned today, user still on the day before", "2026-12-19", "America/New_York", "tr.accepted_later"},
        {"planned yesterday", "2026-12-18", "Europe/Brussels", "tr.accepted"},
        {"planned tomorrow", "2026-12-20", "Europe/Brussels", "tr.accepted_later"},
        {"an instant later today", "2026-12-19T22:00:00Z", "Europe/Brussels", "tr.accepted"},
        {"an instant on a later day", "2026-12-20T10:00:00Z", "Europe/Brussels", "tr.accepted_later"},
        {"in the past", "2025-01-31", "Europe/Brussels", "tr.accepted"},
        {"as soon as accepted", nullptr, "Europe/Brussels", "tr.accepted"},
        {"unreadable", "bientôt", "Europe/Brussels", "tr.accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zone = QString::fromLatin1(c.zone);
        const QDate today = UserTime::wallIn(zone, now).date();
        EXPECT_EQ(transfers::acceptedTextKey(Json{{"effective_on", c.effectiveOn}}, today, zone),
                  QString::fromLatin1(c.key));
    }
}

TEST_F(TransferTexts, RequestCardAndHistoryLines)
{
    const QString zone = u"Europe/Brussels"_s;
    const Json full = Json::parse(R"({"token": "t1", "direction": "incoming", "status": "pending",
        "shop_name": "Garage Lemaire", "shop_vat": "BE0811222333", "from_name": "Bureau Verhoeven",
        "requested_by": "Anne Lemaire", "requested_at": "2026-12-06T23:10:00Z",
        "effective_on": "2026-12-18", "include_messenger": true})");
    EXPECT_EQ(transfers::vatLine(full), u"TVA BE0811222333"_s);
    EXPECT_EQ(transfers::fromLine(full), u"Actuellement chez Bureau Verhoeven"_s);
    // Requested just after midnight in Brussels: the 7th there.
    EXPECT_EQ(transfers::requestedLine(full, zone), u"Demandé par Anne Lemaire le 07/12/2026"_s);
    EXPECT_EQ(transfers::plannedLine(full, zone), u"Transfert prévu le 18/12/2026"_s);
    EXPECT_EQ(transfers::messengerLine(full), Strings::of(u"tr.messenger_yes"_s));

    const Json bare = Json::parse(R"({"direction": "outgoing", "status": "on_hold", "shop_vat": null,
        "requested_by": null, "effective_on": null, "include_messenger": "true", "to_name": "Cabinet Moreau",
        "completed_at": null})");
    EXPECT_TRUE(transfers::vatLine(bare).isEmpty());
    // A missing name or day leaves no hole in the sentence.
    EXPECT_EQ(transfers::requestedLine(bare, zone), u"Demande reçue"_s);
    const struct {
        Json who, at;
        QString line;
    } requests[] = {
        {nullptr, "2026-12-06T23:10:00Z", u"Demandé le 07/12/2026"_s},
        {"  ", "2026-12-06T23:10:00Z", u"Demandé le 07/12/2026"_s},
        {"Anne Lemaire", nullptr, u"Demandé par Anne Lemaire"_s},
        {"Anne Lemaire", "soon", u"Demandé par Anne Lemaire"_s},
    };
    for (const auto& r : requests) {
        Json item = full;
        item["requested_by"] = r.who;
        item["requested_at"] = r.at;
        EXPECT_EQ(transfers::requestedLine(item, zone), r.line) << item.dump();
    }
    EXPECT_EQ(transfers::plannedLine(bare, zone), Strings::of(u"tr.date_now"_s));
    EXPECT_EQ(transfers::messengerLine(bare), Strings::of(u"tr.messenger_no"_s));
    EXPECT_EQ(transfers::historyFirmLine(bare), u"Parti vers Cabinet Moreau"_s);
    // A held transfer reads as such; a status the catalogue does not know reads as unknown,
    // never as its lookup key.
    EXPECT_EQ(transfers::statusText(bare), u"En suspens"_s);
    for (const Json& status : {Json("dormant"), Json(nullptr), Json(12)}) {
        Json odd = bare;
        odd["status"] = status;
        EXPECT_EQ(transfers::statusText(odd), u"Statut inconnu"_s) << status.dump();
    }
    EXPECT_TRUE(transfers::historyDate(bare, zone).isEmpty());
    Json asked = bare;
    asked["requested_at"] = "2026-03-02T10:00:00Z";
    EXPECT_EQ(transfers::historyDate(asked, zone), u"02/03/2026"_s) << "no completion: the request's day";

    Json done = full;
    done["status"] = "completed";
    done["completed_at"] = "2026-12-17T23:30:00Z";
    EXPECT_EQ(transfers::historyFirmLine(done), u"Reçu de Bureau Verhoeven"_s);
    EXPECT_EQ(transfers::statusText(done), u"Effectué"_s);
    EXPECT_EQ(transfers::historyDate(done, zone), u"18/12/2026"_s) << "the completion, in the user's zone";
}

} // namespace
