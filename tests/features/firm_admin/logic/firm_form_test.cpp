/*
 * Exercises the form behind the firm's settings without a widget or a request, on records parsed
 * from JSON text. A record goes in through fill(), edits through setValue() and setCountry(), and
 * the result comes out through saveBody(), while refusals are spread over the fields by
 * takeFieldErrors(). fill() has to come first, since it sets the stored values that edits are
 * compared with.
 */
#include <gtest/gtest.h>

#include "firm_fixture.h"

#include "features/firm_admin/logic/firm_form.h"

using namespace kv;
using namespace kv::firm_settings;
using namespace Qt::StringLiterals;
using kvtest::firmOf;
using kvtest::memberOf;

namespace {

TEST(FirmForm, RefillsOnlyForAnotherVersion)
{
    const Firm first = firmOf(R"({"public_token":"f1","name":"Fidu","synced_at":"2026-01-02T10:00:00Z"})");
    struct C {
        const char* name;
        const char* answer;
        bool force;
        bool refilled;
    } cases[] = {
        {"same token and date keep the edits",
         R"({"public_token":"f1","name":"Other","synced_at":"2026-01-02T10:00:00Z"})", false, false},
        {"a new sync date refills", R"({"public_token":"f1","name":"Other","synced_at":"2026-01-03T10:00:00Z"})", false,
         true},
        {"another firm refills", R"({"public_token":"f2","name":"Other","synced_at":"2026-01-02T10:00:00Z"})", false,
         true},
        {"forced (a save or a reset) refills",
         R"({"public_token":"f1","name":"Other","synced_at":"2026-01-02T10:00:00Z"})", true, true},
    };
    // Each case starts from the same record with one edit typed over it. A refill replaces "Typed"
    // by "Other" and leaves the form clean; otherwise the edit stays and the form is still dirty.
    for (const auto& c : cases) {
        FirmForm form;
        ASSERT_TRUE(form.fill(first, false));
        form.setValue(u"name"_s, u"Typed"_s);
        EXPECT_EQ(form.fill(firmOf(c.answer), c.force), c.refilled) << c.name;
        EXPECT_EQ(form.dirty(), !c.refilled) << c.name;
        EXPECT_EQ(form.value(u"name"_s), c.refilled ? u"Other"_s : u"Typed"_s) << c.name;
    }
    // The key joins the token and the sync date, and a firm without a date gets 0 in its place.
    EXPECT_EQ(fillKey(firmOf(R"({"public_token":"f1"})")), u"f1-0"_s);
}

TEST(FirmForm, SaveBody)
{
    FirmForm form;
    form.fill(firmOf(R"({"public_token":"f1","name":"Fidu","email":"a@b.be","city":"Namur",
                        "country_code":"IT","locale":"es"})"),
              false);
    // Texts are trimmed, and one that is blank after trimming goes out as null, like the fields
    // the record never had.
    form.setValue(u"name"_s, u"  Fidu Lux  "_s);
    form.setValue(u"email"_s, u"   "_s);
    form.setValue(u"phone"_s, u" 081 "_s);
    // A country and a language the lists do not offer go back as stored.
    EXPECT_EQ(form.saveBody().dump(),
              Json::parse(R"({"name":"Fidu Lux","enterprise_number":null,"vat_number":null,"itaa_number":null,
                              "email":null,"phone":"081","website":null,"address":null,"postal_code":null,
                              "city":"Namur","country_code":"IT","locale":"es"})")
                  .dump());
    form.setCountry(u"LU"_s);
    EXPECT_EQ(form.saveBody()["country_code"], "LU");
    // No country at all falls back to BE, unlike an unlisted one, which is kept.
    form.setCountry(QString());
    EXPECT_EQ(form.saveBody()["country_code"], "BE");

    // The name is never null, and blank it is refused before any request.
    form.setValue(u"name"_s, u"   "_s);
    EXPECT_EQ(form.saveBody()["name"], "");
    EXPECT_EQ(form.nameError(), u"firm.required"_s);

    // A stored country outside the offered list is added at its end so that it can still be shown.
    // LU is already offered, so it is not added twice.
    EXPECT_EQ(countriesFor(u"IT"_s), (QStringList{u"BE"_s, u"FR"_s, u"LU"_s, u"NL"_s, u"DE"_s, u"IT"_s}));
    EXPECT_EQ(countriesFor(u"LU"_s), offeredCountries());
    EXPECT_EQ(languagesFor(u"es"_s).last(), u"es"_s);
}

TEST(FirmForm, RefusalsSpreadOverTheFields)
{
    struct C {
        const char* name;
        FieldErrors errors;
        bool shown;
        QString firmText;
        QString nameText;
    } cases[] = {
        {"only the firm's", {{u"firm"_s, {u"Locked."_s, u"Ask."_s}}}, true, u"Locked.\nAsk."_s, QString()},
        {"none: the service's message alone", {}, false, QString(), QString()},
        {"a field's", {{u"name"_s, {u"Required."_s}}}, true, QString(), u"Required."_s},
    };
    for (const auto& c : cases) {
        FirmForm form;
        // The result tells whether a field took any of the errors. When it is false, the caller
        // still has to show the service's message. Several messages for one field are joined by
        // line breaks.
        EXPECT_EQ(form.takeFieldErrors(c.errors), c.shown) << c.name;
        EXPECT_EQ(form.errorText(u"firm"_s), c.firmText) << c.name;
        EXPECT_EQ(form.errorText(u"name"_s), c.nameText) << c.name;
    }
}

TEST(FirmForm, HeaderLine)
{
    struct C {
        const char* website;
        QString shown;
    } cases[] = {
        {"https://fidu.be", u"fidu.be"_s},
        {"http://fidu.be/x", u"fidu.be/x"_s},
        {"HTTPS://fidu.be", u"HTTPS://fidu.be"_s},
        {"www.fidu.be", u"www.fidu.be"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(websiteShown(QString::fromUtf8(c.website)), c.shown) << c.website;
    EXPECT_EQ(headerLine(firmOf(R"({"city":"Namur","website":"https://fidu.be"})")), u"Namur · fidu.be"_s);
}

} // namespace
