// What the settings cards read, send and show of the dossier's settings document.
#include <gtest/gtest.h>

#include "features/company_data/logic/settings_forms.h"
#include "models/json_read.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Malformed text throws, so a typo in a test's JSON fails that test instead of passing as an empty
// document.
Json parsed(const char* text) { return Json::parse(text); }

// GoogleTest's ASSERT macros need a void function, so an unknown id is only reported here before
// the pointer is followed. Pass ids that exist in the tables.
const SettingsSubForm& form(const QString& id)
{
    const SettingsSubForm* found = findSubForm(id);
    EXPECT_NE(found, nullptr) << id.toStdString();
    return *found;
}

// The ids are compared as an ordered list, so moving a sub-form fails just as adding or removing
// one does.
TEST(SettingsTables, EightSubFormsWithTheirKeys)
{
    QStringList ids;
    // The tables are walked through pointers, which avoids copying them into the initializer list.
    for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
        for (const SettingsSubForm& f : *table)
            ids << f.id();
    EXPECT_EQ(ids, (QStringList{u"vat"_s, u"vat.declarant"_s, u"vat.sender_281_50"_s, u"vat.filer"_s,
                                u"auto_entries.vat"_s, u"auto_entries.invoices_to_receive"_s,
                                u"auto_entries.reconciliation_difference"_s, u"auto_entries.transfers"_s}));
    // Every option of a choice has its label.
    for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
        for (const SettingsSubForm& f : *table)
            for (const SettingField& field : f.fields())
                EXPECT_EQ(field.options.size(), field.optionKeys.size()) << f.id().toStdString();
    // Only a form with a regime sends "vat_regime" when saved; the body tests below rely on this
    // difference.
    EXPECT_TRUE(form(u"vat"_s).hasRegime());
    EXPECT_FALSE(form(u"vat.declarant"_s).hasRegime());
    // Fourth row, third field: the label key is "settings.", the form's id, a dot and the field's
    // key. Rearranging the declarant's rows means changing these indexes.
    EXPECT_EQ(form(u"vat.declarant"_s).labelKey(form(u"vat.declarant"_s).rows[3][2]), u"settings.vat.declarant.email");
}

// Loading never fails on a badly shaped document: whatever cannot be read as an object gives null
// for its fields.
TEST(SettingsValues, LoadedValuesTakeTheSubObjectOrNothing)
{
    // Three shapes in one document: a sub-object that is text, a proper one, and a whole section
    // that is an array.
    const Json settings = parsed(R"({"vat": {"office_number": 12, "declarant": "oops", "filer": {"name": "Fidu"}},
                                    "auto_entries": []})");
    EXPECT_EQ(loadedValues(form(u"vat"_s), settings).at(u"office_number"_s), Json(12));
    // at() throws on a missing key, so this also shows that a field absent from the document still
    // gets an entry, holding null.
    EXPECT_TRUE(loadedValues(form(u"vat"_s), settings).at(u"administration_cell"_s).is_null());
    // A sub-object that is not an object reads as empty, and so does a section that is not one.
    EXPECT_TRUE(loadedValues(form(u"vat.declarant"_s), settings).at(u"company_name"_s).is_null());
    EXPECT_EQ(loadedValues(form(u"vat.filer"_s), settings).at(u"name"_s), Json("Fidu"));
    EXPECT_TRUE(loadedValues(form(u"auto_entries.vat"_s), settings).at(u"journal_id"_s).is_null());
    // Here the document itself is an array, one level above the cases before.
    EXPECT_TRUE(loadedValues(form(u"vat"_s), parsed("[1]")).at(u"office_number"_s).is_null());
}

// Typed text becomes what is sent. Amounts go as text with a point and two decimals: "1 234,5"
// loses its space, its comma becomes a point, and it is sent as "1234.50". Unreadable input is
// passed on as typed, not turned into zero or null.
TEST(SettingsValues, ValueOf)
{
    // "held" is the value loaded from the service. Switches, journals and accounts send it back as
    // it is, type included, while typed kinds ignore it: a text field emptied over "old" sends
    // null. The number 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would come
    // back changed if parsing went through floating point.
    const struct {
        SettingKind kind;
        QString typed;
        Json held;
        Json sent;
    } cases[] = {
        {SettingKind::amount, u"1 234,5"_s, nullptr, "1234.50"},
        {SettingKind::amount, u"12.5"_s, nullptr, "12.50"},
        {SettingKind::amount, u"0,125"_s, nullptr, "0.13"}, // half away from zero
        {SettingKind::amount, u"-0,125"_s, nullptr, "-0.13"},
        {SettingKind::amount, u"4a"_s, nullptr, "4a"},
        {SettingKind::amount, u"1e3"_s, nullptr, "1e3"},
        {SettingKind::amount, u"NaN"_s, nullptr, "NaN"},
        {SettingKind::amount, u"Infinity"_s, nullptr, "Infinity"},
        {SettingKind::amount, u"  "_s, nullptr, nullptr},
        {SettingKind::number, u" 42 "_s, nullptr, 42},
        {SettingKind::number, u"4a"_s, nullptr, "4a"},
        {SettingKind::number, u"9007199254740993"_s, nullptr, std::int64_t(9007199254740993)},
        {SettingKind::number, u""_s, nullptr, nullptr},
        {SettingKind::text, u"  Fidu  "_s, nullptr, "Fidu"},
        {SettingKind::text, u""_s, "old", nullptr},
        // An untouched switch goes back as the service sent it.
        {SettingKind::toggle, u""_s, "1", "1"},
        {SettingKind::journal, u""_s, 7, 7},
        {SettingKind::account, u""_s, nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOf(c.kind, c.typed, c.held), c.sent) << c.typed.toStdString() << " -> " << c.sent.dump();
}

// What cannot be read as a number or an amount is held back and shown in error; an empty field
// and every other kind are readable.
TEST(SettingsValues, WhatCannotBeReadIsHeldBack)
{
    // This check is needed beside valueOf because valueOf lets "4a" through unchanged. A general
    // floating-point parser would accept 1e3 and NaN, but neither counts as an amount here. The
    // kind matters too: "4,5" is no valid number, since that kind takes whole numbers only, and
    // "4a" is fine as text.
    const struct {
        SettingKind kind;
        QString typed;
        bool unreadable;
    } cases[] = {
        {SettingKind::amount, u"1 234,5"_s, false}, {SettingKind::amount, u"-0,125"_s, false},
        {SettingKind::amount, u"  "_s, false},      {SettingKind::amount, u"4a"_s, true},
        {SettingKind::amount, u"1e3"_s, true},      {SettingKind::amount, u"NaN"_s, true},
        {SettingKind::amount, u"12,5,0"_s, true},   {SettingKind::number, u" 42 "_s, false},
        {SettingKind::number, u""_s, false},        {SettingKind::number, u"4a"_s, true},
        {SettingKind::number, u"4,5"_s, true},      {SettingKind::text, u"4a"_s, false},
        {SettingKind::toggle, u"x"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unreadable(c.kind, c.typed), c.unreadable) << c.typed.toStdString();
}

// The service may send the same setting as a boolean, a number or text, so these readers accept
// several forms. The word "true" is not one of them and reads as off.
TEST(SettingsValues, SwitchesAndJournals)
{
    EXPECT_TRUE(switchOn(Json(true)));
    EXPECT_TRUE(switchOn(Json(1)));
    EXPECT_TRUE(switchOn(Json("1")));
    EXPECT_FALSE(switchOn(Json("true")));
    EXPECT_FALSE(switchOn(Json(nullptr)));
    EXPECT_EQ(journalIdOf(Json("12")), 12);
    EXPECT_EQ(journalIdOf(Json(12)), 12);
    // Text that is not a number gives no id rather than 0, which could be mistaken for a real one.
    EXPECT_FALSE(journalIdOf(Json("VEN")).has_value());
    EXPECT_EQ(shownText(Json(12)), u"12");
    EXPECT_EQ(shownText(Json("1")), u"1");
    // Null shows as an empty field, never as the word "null".
    EXPECT_EQ(shownText(Json(nullptr)), u"");

    Journal misc;
    misc.id = 1;
    misc.type = u"miscellaneous"_s;
    Journal bank;
    bank.id = 2;
    bank.type = u"financial"_s;
    // With both kinds present, only one of the two journals is offered.
    EXPECT_EQ(journalChoices({bank, misc}).size(), 1u);
    EXPECT_EQ(journalChoices({bank}).size(), 1u); // none miscellaneous: every journal
    EXPECT_EQ(periodicityOf(parsed(R"({"vat": {"periodicity": "monthly"}})")), u"monthly");
    // A periodicity outside the known ones reads as none, so the caller has to handle an absent
    // value.
    EXPECT_FALSE(periodicityOf(parsed(R"({"vat": {"periodicity": "weekly"}})")).has_value());
}

// Saving writes the page's values over the loaded section and sends that section whole, so keys
// the page does not show must be carried along.
TEST(SettingsBodies, VatPageSendsTheSectionAndTheRegime)
{
    const Json base = parsed(R"({"vat": {"administration_cell": "A", "office_number": "9", "extra": true,
                                         "declarant": {"company_name": "Old", "kept": 1}}})");
    // A null is written, not skipped: "office_number" goes from "9" to null, which is how an
    // emptied field is cleared.
    const SettingValues values{{u"administration_cell"_s, "B"},
                               {u"structured_communication"_s, nullptr},
                               {u"directorate_number"_s, "12"},
                               {u"office_number"_s, nullptr}};
    // The whole body is compared, so a stray key would fail too. "extra" and the declarant object
    // come through untouched, and the regime sits beside "settings", not inside it.
    EXPECT_EQ(saveBody(form(u"vat"_s), base, values, u"monthly"_s), parsed(R"({"settings": {"vat": {
        "administration_cell": "B", "office_number": null, "extra": true,
        "declarant": {"company_name": "Old", "kept": 1},
        "structured_communication": null, "directorate_number": "12"}}, "vat_regime": "monthly"})"));
}

TEST(SettingsBodies, DeclarantPageWritesOverItsOwnObjectOnly)
{
    const SettingsSubForm& declarant = form(u"vat.declarant"_s);
    SettingValues values;
    // Every field starts as null and two are then filled in, as on a page left mostly empty.
    // "company_name" is a field, so "Old" must become null; "kept" is not one, so its 1 must
    // survive.
    for (const SettingField& f : declarant.fields())
        values[f.key] = nullptr;
    values[u"applicable"_s] = "1";
    values[u"email"_s] = "d@x.be";
    const Json base = parsed(R"({"vat": {"office_number": "9", "declarant": {"company_name": "Old", "kept": 1}},
                                "auto_entries": {"vat": {}}})");
    // A regime is passed in although this form has none, to show that it is ignored and not sent.
    const Json body = saveBody(declarant, base, values, u"quarterly"_s);
    EXPECT_FALSE(body.contains("vat_regime"));
    EXPECT_EQ(body["settings"].size(), 1u); // the other section is not sent
    // A reference into body, valid only as long as body is neither changed nor destroyed.
    const Json& vat = body["settings"]["vat"];
    EXPECT_EQ(vat["office_number"], Json("9"));
    EXPECT_EQ(vat["declarant"]["kept"], Json(1));
    EXPECT_EQ(vat["declarant"]["applicable"], Json("1"));
    EXPECT_EQ(vat["declarant"]["email"], Json("d@x.be"));
    EXPECT_TRUE(vat["declarant"]["company_name"].is_null());
    // A declarant sent as something else than an object starts afresh.
    EXPECT_EQ(saveBody(declarant, parsed(R"({"vat": {"declarant": 3}})"), values,
                       u"x"_s)["settings"]["vat"]["declarant"]["email"],
              Json("d@x.be"));
}

// The same field can be reported under several keys. The longest path that fits this form wins:
// its own path first, then the section's "vat.email", then the bare "email".
TEST(SettingsErrors, MostPreciseKeyFirst)
{
    const SettingsSubForm& declarant = form(u"vat.declarant"_s);
    // In the second row both keys match and only the full path's messages are shown, joined by a
    // line break; "plain" is not added to them.
    const struct {
        FieldErrors errors;
        QString key;
        std::optional<QString> shown;
    } cases[] = {
        {{{u"vat.declarant.email"_s, {u"Invalid e-mail."_s}}}, u"email"_s, u"Invalid e-mail."_s},
        {{{u"email"_s, {u"plain"_s}}, {u"settings.vat.declarant.email"_s, {u"first"_s, u"second"_s}}},
         u"email"_s,
         u"first\nsecond"_s},
        {{{u"vat.email"_s, {u"section"_s}}, {u"email"_s, {u"plain"_s}}}, u"email"_s, u"section"_s},
        // Another sub-form's key is not this page's.
        {{{u"vat.filer.email"_s, {u"filer"_s}}}, u"email"_s, std::nullopt},
        {{}, u"email"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorFor(declarant, c.key, c.errors), c.shown) << (c.shown ? c.shown->toStdString() : "none");
}

} // namespace
