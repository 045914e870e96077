// The compliance vocabulary and its two date texts. The machine's own clock is pinned to
// Brussels while the user's zone varies, so a day read in the machine's zone shows.
#include <gtest/gtest.h>

#include "l10n/strings.h"
#include "models/compliance_words.h"
#include "support/pinned_zone.h"

using namespace Qt::StringLiterals;
using kv::CpTone;
using kv::Json;

namespace {

class ComplianceWordsTest : public kvtest::PinnedZoneTest {
protected:
    ComplianceWordsTest() : kvtest::PinnedZoneTest("Europe/Brussels") {}
};

TEST_F(ComplianceWordsTest, TonesAreTheSameForEveryKindOfCheck)
{
    const std::pair<QString, CpTone> cases[] = {
        {u"ok"_s, CpTone::ok},
        {u"active"_s, CpTone::ok},
        {u"registered"_s, CpTone::ok},
        {u"ceased"_s, CpTone::bad},
        {u"debt"_s, CpTone::bad},
        {u"critical"_s, CpTone::bad},
        {u"warning"_s, CpTone::warn},
        {u"not_in_vies"_s, CpTone::warn},
        {u"unregistered"_s, CpTone::warn},
        {u"info"_s, CpTone::info},
        {u"unknown"_s, CpTone::neutral},
        {u"unchecked"_s, CpTone::neutral},
        {u"not_in_domain"_s, CpTone::neutral},
        {QString(), CpTone::neutral},
        {u"Active"_s, CpTone::neutral},
    };
    for (const auto& [word, tone] : cases)
        EXPECT_EQ(kv::cpToneOf(word), tone) << word.toStdString();
}

TEST_F(ComplianceWordsTest, AMissingStatusReadsUnknown)
{
    EXPECT_EQ(kv::cpStatusLabel(u"vat"_s, QString()), kv::Strings::of(u"cp.vat.unknown"_s));
    EXPECT_EQ(kv::Strings::in(u"fr"_s, u"cp.vat.unknown"_s), u"Non vérifiée"_s);
    EXPECT_EQ(kv::Strings::in(u"fr"_s, u"cp.pp.registered"_s), u"Enregistré"_s);
    // A word the catalogue lacks shows its key rather than nothing.
    EXPECT_EQ(kv::cpStatusLabel(u"bce"_s, u"dormant"_s), u"cp.bce.dormant"_s);
}

// Instants move into the user's zone once; a day without a time is that day wherever the
// user is (read as the machine's midnight, it showed the day before west of the machine).
TEST_F(ComplianceWordsTest, DatesShowInstantsInTheUsersZoneAndDaysAsSent)
{
    struct C {
        Json value;
        const char* zone;
        QString expected;
    } cases[] = {
        {"2024-01-31T23:30:00Z", "Europe/Brussels", u"01/02/2024"_s},
        {"2024-01-31T23:30:00Z", "Europe/London", u"31/01/2024"_s},
        {"2024-01-31T23:30:00Z", "UTC", u"31/01/2024"_s},
        // the night the clocks go forward: 00:30 summer time in London too
        {"2024-03-31T23:30:00Z", "Europe/London", u"01/04/2024"_s},
        {"2024-06-30T23:30:00+00:00", "Europe/Brussels", u"01/07/2024"_s},
        {"2024-03-05", "Europe/London", u"05/03/2024"_s},
        {"2024-03-05", "Europe/Brussels", u"05/03/2024"_s},
        {"2024-12-31", "UTC", u"31/12/2024"_s},
        {nullptr, "Europe/Brussels", QString()},
        {"", "Europe/Brussels", QString()},
        {"soon", "Europe/Brussels", QString()},
        {12, "Europe/Brussels", QString()},
        {Json::object(), "Europe/Brussels", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::cpDate(c.value, QString::fromLatin1(c.zone)), c.expected) << c.value.dump() << " " << c.zone;
    EXPECT_EQ(kv::cpDate(nullptr, u"UTC"_s), QString());
}

TEST_F(ComplianceWordsTest, AgoAtEachBoundary)
{
    const QDateTime now(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);
    const auto before = [&now](qint64 seconds) {
        return Json(now.addSecs(-seconds).toString(Qt::ISODate).toStdString());
    };
    const auto n = [](const char* key, int count) {
        return kv::Strings::of(QString::fromLatin1(key), {{u"n"_s, QString::number(count)}});
    };
    const QString justNow = kv::Strings::of(u"cp.ago.now"_s);
    struct C {
        Json value;
        QString expected;
    } cases[] = {
        {before(0), justNow},
        {before(59), justNow},
        {before(60), n("cp.ago.min", 1)},
        {before(59 * 60 + 59), n("cp.ago.min", 59)},
        {before(3600), n("cp.ago.h", 1)},
        {before(23 * 3600 + 59 * 60), n("cp.ago.h", 23)},
        {before(24 * 3600), n("cp.ago.d", 1)},
        {before(7 * 86400 + 23 * 3600), n("cp.ago.d", 7)},
        {before(8 * 86400), u"02/06/2024"_s},
        {before(-3600), justNow},
        {before(-30 * 86400), justNow},
        {nullptr, QString()},
        {"not a date", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::cpAgo(c.value, now, u"Europe/Brussels"_s), c.expected) << c.value.dump();
}

} // namespace
