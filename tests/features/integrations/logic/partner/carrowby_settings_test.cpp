/*
 * Checks the partner settings in both directions: settingsOf feeds literal JSON to readCarrowby,
 * and the last test passes a struct filled by hand to carrowbyBody. Reading accepts missing keys
 * and wrong types and falls back on defaults, while the body of a save is compared whole, keys and
 * values alike.
 */
#include <gtest/gtest.h>

#include "features/integrations/logic/partner/carrowby_settings.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::partner;

namespace {

CarrowbySettings settingsOf(const char* json) { return readCarrowby(Json::parse(json)); }

} // namespace

TEST(CarrowbySettingsReading, DefaultsAndTolerantKeys)
{
    const CarrowbySettings empty = settingsOf("{}");
    EXPECT_FALSE(empty.enabled);
    EXPECT_FALSE(empty.sendPdf);
    EXPECT_TRUE(empty.includeXml);
    EXPECT_FALSE(empty.autoSend);
    EXPECT_EQ(empty.days, 7);
    EXPECT_TRUE(empty.rules.empty());

    EXPECT_TRUE(settingsOf(R"({"include_xml":null})").includeXml);
    EXPECT_TRUE(settingsOf(R"({"include_xml":0})").includeXml) << "only false turns it off";
    EXPECT_FALSE(settingsOf(R"({"include_xml":false})").includeXml);
    // Here the JSON boolean is needed: the text "true" leaves the flag off.
    EXPECT_FALSE(settingsOf(R"({"enabled":"true","send_pdf":1})").enabled);

    // Numbers and numeric texts lose their fraction, so 2.9 gives 2 and "3.5" gives 3. What is no
    // number, or too large for an int such as 1e300, gives the default 7.
    const std::pair<const char*, int> days[] = {
        {"14.0", 14},       {"2.9", 2},  {"45", 45}, {R"("30")", 30}, {R"("3.5")", 3},
        {R"("weekly")", 7}, {"true", 7}, {"[]", 7},  {"null", 7},     {"1e300", 7},
    };
    for (const auto& [value, expected] : days)
        EXPECT_EQ(settingsOf((std::string(R"({"auto_send_days":)") + value + "}").c_str()).days, expected) << value;
}

TEST(CarrowbySettingsReading, RulesKeepTheirTypes)
{
    const CarrowbySettings read = settingsOf(R"({"email_rules":[
        {"email":"compta@example.be"},
        {"email":"achats@example.be","types":[]},
        {"email":"tout@example.be","types":["invoices","receipts","invoices"]},
        {"types":["purchases"]}, "x", 4]})");
    // The text "x" and the number 4 are dropped; the object without an email stays, with an empty
    // one.
    ASSERT_EQ(read.rules.size(), 4u);
    // A missing "types" means the whole of carrowbyTypes(), an empty list means none.
    EXPECT_EQ(read.rules[0].types, carrowbyTypes());
    EXPECT_TRUE(read.rules[1].types.isEmpty());
    // The second "invoices" is dropped and the order of first appearance kept.
    EXPECT_EQ(read.rules[2].types, (QStringList{u"invoices"_s, u"receipts"_s}));
    EXPECT_EQ(read.rules[3].email, QString());
    EXPECT_TRUE(settingsOf(R"({"email_rules":{"email":"a@b.c"}})").rules.empty());
}

TEST(CarrowbySettingsReading, TheBodyOfASave)
{
    CarrowbySettings settings;
    settings.enabled = true;
    settings.days = 45;
    // The first address is sent trimmed and the blank one is left out, but a rule with no types is
    // still sent.
    settings.rules = {{u"  compta@example.be "_s, {u"purchases"_s, u"invoices"_s}},
                      {u"   "_s, carrowbyTypes()},
                      {u"vide@example.be"_s, {}}};
    const Json body = carrowbyBody(settings);
    EXPECT_EQ(body, Json::parse(R"({"enabled":true,"send_pdf":false,"include_xml":true,"auto_send_enabled":false,
        "auto_send_days":45,"email_rules":[{"email":"compta@example.be","types":["purchases","invoices"]},
                                          {"email":"vide@example.be","types":[]}]})"));
}
