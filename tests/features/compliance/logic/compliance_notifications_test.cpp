// The notification texts, the bell's badge and the panel's list between answers.
#include <gtest/gtest.h>

#include "features/compliance/logic/compliance_notifications.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::Strings;

namespace {

// Compares notification labels, badge texts and list counts with what the compliance code returns
// for small JSON samples. label runs a sample through notificationLabel in the Brussels zone,
// while st and change build the expected text from the same string catalogue, so these cases do
// not depend on the current language. A single French sentence is spelled out in full to pin the
// wording itself. The list test is one sequence in which each step relies on the items and unread
// count left by the one before.
QString label(const char* json) { return kv::notificationLabel(Json::parse(json), u"Europe/Brussels"_s); }
QString st(const char* kind, const char* word)
{
    return kv::cpStatusLabel(QString::fromLatin1(kind), QString::fromLatin1(word));
}
QString change(const char* type, const QString& from, const QString& to)
{
    return Strings::of(u"cp.n."_s + QString::fromLatin1(type), {{u"from"_s, from}, {u"to"_s, to}});
}

TEST(ComplianceNotificationsTest, EveryLabel)
{
    // A previous state that is absent, "unknown" or "unchecked" is no real change, so the text
    // names just the new state. Data that is not an object reads as empty, which makes the new
    // state "unknown". Types that are alerts take the alert's own text and ignore data.
    const std::pair<const char*, QString> cases[] = {
        {R"({"type": "vat_changed", "data": {"from": "valid", "to": "invalid"}})",
         change("vat_changed", st("vat", "valid"), st("vat", "invalid"))},
        {R"({"type": "vat_changed", "data": {"from": "unknown", "to": "invalid"}})",
         Strings::of(u"cp.n.first"_s, {{u"to"_s, st("vat", "invalid")}})},
        {R"({"type": "retainment_changed", "data": {"from": "unchecked", "to": "debt"}})",
         Strings::of(u"cp.n.first"_s, {{u"to"_s, st("ret", "debt")}})},
        {R"({"type": "peppol_changed", "data": {"to": "registered"}})",
         Strings::of(u"cp.n.first"_s, {{u"to"_s, st("pp", "registered")}})},
        {R"({"type": "retainment_changed", "data": {"from": "clear", "to": "debt"}})",
         change("retainment_changed", st("ret", "clear"), st("ret", "debt"))},
        {R"({"type": "peppol_changed", "data": {"from": "registered", "to": "unregistered"}})",
         change("peppol_changed", st("pp", "registered"), st("pp", "unregistered"))},
        {R"({"type": "bce_changed", "data": {"from": "active", "to": "ceased", "since": "2024-03-05"}})",
         change("bce_changed", st("bce", "active"), st("bce", "ceased")) + u" (05/03/2024)"_s},
        {R"({"type": "bce_changed", "data": {"from": "active", "to": "ceased"}})",
         change("bce_changed", st("bce", "active"), st("bce", "ceased"))},
        // a day is only added to a cessation
        {R"({"type": "bce_changed", "data": {"from": "ceased", "to": "active", "since": "2024-03-05"}})",
         change("bce_changed", st("bce", "ceased"), st("bce", "active"))},
        {R"({"type": "bce_changed", "data": "nonsense"})",
         Strings::of(u"cp.n.first"_s, {{u"to"_s, st("bce", "unknown")}})},
        {R"({"type": "peppol_unregistered"})", Strings::of(u"cp.alert.peppol_unregistered"_s)},
        {R"({"type": "ceased", "data": {"from": "active"}})", Strings::of(u"cp.alert.ceased"_s)},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(label(json), expected) << json;
    EXPECT_EQ(Strings::in(u"fr"_s, u"cp.n.vat_changed"_s, {{u"from"_s, u"Valide"_s}, {u"to"_s, u"Non valide"_s}}),
              u"TVA (VIES) : Valide → Non valide"_s);
}

TEST(ComplianceNotificationsTest, Badge)
{
    // Links add to the total when countsLinks is set: 12 and 3 give 15, otherwise 12. The cap
    // starts above 99, so 98 + 5 = 103 shows "99+" while 99 shows as is. Zero or a negative total
    // gives no badge.
    struct C {
        int unread, pending;
        bool countsLinks;
        QString badge;
    } cases[] = {
        {0, 0, true, QString()},  {12, 3, true, u"15"_s},  {12, 3, false, u"12"_s},  {99, 0, true, u"99"_s},
        {100, 0, true, u"99+"_s}, {98, 5, true, u"99+"_s}, {-4, 0, true, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::bellBadgeText(kv::bellTotal(c.unread, c.pending, c.countsLinks)), c.badge) << c.unread;
}

TEST(ComplianceNotificationsTest, ListCountsNeverGoBelowZero)
{
    kv::NotificationList list;
    EXPECT_FALSE(list.loaded());
    // The entry "junk" is dropped, leaving indexes 0 to 2 for ids 1, 2 and 3. The unread count is
    // the one sent, 1, and not recounted from the rows, of which two are unread.
    list.load(
        Json::parse(R"({"data": [{"id": 1, "read": false}, {"id": 2, "read": true}, "junk", {"id": 3, "read": "yes"}],
                              "unread": 1})"));
    ASSERT_EQ(list.items().size(), 3u);
    EXPECT_EQ(list.unread(), 1);
    // shown returns indexes into items(), not ids.
    EXPECT_EQ(list.shown(true), (std::vector<int>{0, 2})); // only exactly true counts as read
    EXPECT_TRUE(list.anyRead());

    // remove takes an index, so later items move down: after this, id 2 is at 0 and id 3 at 1.
    list.remove(0); // unread: 1 -> 0
    EXPECT_EQ(list.unread(), 0);
    list.remove(1); // "yes" is unread, yet the count stays at 0
    EXPECT_EQ(list.unread(), 0);
    // toggleRead returns whether the item was read before the call. Id 2 goes from read to unread
    // (true, count 1), then back to read (false, count 0).
    EXPECT_FALSE(list.toggleRead(0) == false); // it was read
    EXPECT_EQ(list.unread(), 1);
    EXPECT_FALSE(list.toggleRead(0));
    EXPECT_EQ(list.unread(), 0);
    // An index past the end changes nothing.
    list.remove(7);
    EXPECT_EQ(list.items().size(), 1u);

    // A load without data empties the list but still counts as loaded, and an unread count sent as
    // text is read as a number.
    list.load(Json::parse(R"({"unread": "3"})"));
    EXPECT_TRUE(list.loaded());
    EXPECT_TRUE(list.items().empty());
    EXPECT_EQ(list.unread(), 3);
    // An id is less lenient than the count: the text "7" gives no id, the number 7 does.
    EXPECT_EQ(kv::notificationId(Json::parse(R"({"id": "7"})")), std::nullopt);
    EXPECT_EQ(kv::notificationId(Json::parse(R"({"id": 7})")), 7);
}

} // namespace
