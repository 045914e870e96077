// The Peppol identifier a dossier would be registered under, and the contact details found in
// its settings.
#include <gtest/gtest.h>

#include "features/vat/logic/peppol_rules.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(PlannedParticipant, BelgianEnterpriseNumberElseTheCountrysVatScheme)
{
    struct Case {
        Json company;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {{{"enterprise_number", "0417.497.106"}, {"vat_number", "BE0417497106"}}, u"0208:0417497106"_s},
        {{{"enterprise_number", "0202.239.951"}}, u"0208:0202239951"_s},
        // No enterprise number at all: the VAT number's digits stand in for it.
        {{{"vat_number", "BE 0417.497.106"}}, u"0208:0417497106"_s},
        // An empty one is a given one: the VAT scheme applies.
        {{{"enterprise_number", ""}, {"vat_number", "be 0417.497.106"}}, u"9925:BE0417497106"_s},
        {{{"country_pack", "FR"}, {"vat_number", "FR 03 552 081 317"}}, u"9957:FR03552081317"_s},
        {{{"country_pack", "FR"}, {"enterprise_number", "0417497106"}}, std::nullopt}, // 0208 is Belgian
        {{{"country_pack", "ES"}, {"vat_number", "ESB12345678"}}, std::nullopt},       // no scheme known
        {{{"enterprise_number", "041749710"}}, std::nullopt},                          // nine digits, no VAT
    };
    for (const Case& c : cases) {
        Json j = {{"id", 1}, {"public_token", "tok"}, {"name", "Dossier"}};
        for (auto it = c.company.begin(); it != c.company.end(); ++it)
            j[it.key()] = it.value();
        EXPECT_EQ(plannedParticipantId(Company::fromJson(j)), c.id) << c.company.dump();
    }
}

TEST(PeppolSettings, OwnEntryFirstThenDepthFirstSkippingBlanksAndLists)
{
    const Json settings = Json::parse(R"({
        "email": "   ",
        "billing": {"contact": {"email": " first@example.be "}, "email": 3},
        "lists": [{"email": "never@example.be"}],
        "other": {"email": "second@example.be"}
    })");
    EXPECT_EQ(findSetting(settings, "email"), u"first@example.be"_s);
    EXPECT_EQ(findSetting(Json::parse(R"({"phone": " 02 ", "x": {"phone": "03"}})"), "phone"), u"02"_s);
    EXPECT_EQ(findSetting(Json::parse(R"({"x": [{"phone": "03"}]})"), "phone"), std::nullopt);
    EXPECT_EQ(findSetting(Json(nullptr), "phone"), std::nullopt);
}

} // namespace
