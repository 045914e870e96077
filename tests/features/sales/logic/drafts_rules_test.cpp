/*
 * Checks the rules behind the drafts screens without opening one: how dates, locks and levels are
 * worded, how a list answer is read, what the draft dialog offers, how an edit becomes a request
 * body, and what the mandate card shows. Most tests are tables of JSON answers with the expected
 * outcome, including values of the wrong type. The edit test goes the whole way, from a draft
 * through typed text to the exact body. The fixture sets the French locale first, as the expected
 * texts are French.
 */
#include <gtest/gtest.h>

#include "features/sales/logic/drafts_rules.h"
#include "l10n/app_locale.h"
#include "support/pinned_zone.h"

using namespace kv;
using namespace kv::drafts;
using namespace Qt::StringLiterals;

namespace {

class Drafts : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(Drafts, DatesShowTheirOwnDayAndInstantsTheUsersDay)
{
    // A New York user on a Brussels machine.
    kvtest::MachineZone machine("Europe/Brussels");
    const QString zone = u"America/New_York"_s;
    // A plain date keeps its day. An instant moves to the user's zone: 03:00 UTC on 5 March is
    // 22:00 on 4 March in New York, though already 04:00 on the 5th in Brussels, so using the
    // machine's zone would show the wrong day.
    struct C {
        Json value;
        const char* shown;
    } cases[] = {
        {"2024-03-05", "05/03/2024"},
        {"2024-03-05T03:00:00Z", "04/03/2024"},
        {"2024-03-05T12:00:00Z", "05/03/2024"},
        {"not a date", ""},
        {nullptr, ""},
        {42, ""},
    };
    for (const C& c : cases)
        EXPECT_EQ(dateText(&c.value, zone), QString::fromLatin1(c.shown)) << c.value.dump();
    // A null pointer is a field that is absent, apart from the JSON null in the table; both give
    // an empty text.
    EXPECT_EQ(dateText(nullptr, zone), QString());
}

TEST_F(Drafts, LabelsAndLevels)
{
    EXPECT_EQ(lockLabel(Json{{"holder_type", "shop"}}), u"En cours de modification dans la boutique"_s);
    EXPECT_EQ(lockLabel(Json{{"holder_type", "user"}, {"holder_name", "Ann"}}), u"En cours de modification par Ann"_s);
    // The result follows a fixed order, view before send, whatever the order in the answer. A
    // level is granted by the JSON boolean true alone: the string "true" and the number 1 are
    // ignored.
    struct C {
        const char* levels;
        QStringList granted;
    } cases[] = {
        {R"({"send": true, "view": true})", {u"view"_s, u"send"_s}},
        {R"({"view": "true", "edit": 1, "send": true})", {u"send"_s}},
        {R"(null)", {}},
    };
    for (const C& c : cases) {
        const Json levels = Json::parse(c.levels);
        EXPECT_EQ(grantedLevels(&levels), c.granted) << c.levels;
    }
    EXPECT_EQ(levelsText({u"view"_s, u"send"_s}), u"Voir, Envoyer"_s);
    EXPECT_EQ(blockedText(u"no_email"_s), u"Envoi impossible : le client n'a pas d'adresse e-mail."_s);
    // A code without a text of its own is shown as it came.
    EXPECT_EQ(blockedText(u"shop_closed"_s), u"shop_closed"_s);
    // At least one decimal is kept, so a whole 2 becomes "2.0".
    EXPECT_EQ(realText(2), u"2.0"_s);
    EXPECT_EQ(realText(0.5), u"0.5"_s);
    EXPECT_EQ(realText(1.1), u"1.1"_s);
}

TEST_F(Drafts, ListAnswer)
{
    // Without a mandate object the answer is no list at all, which differs from the empty list
    // below, where a mandate is present and data is null.
    EXPECT_FALSE(readList(Json::parse(R"({"data": []})")).has_value());
    EXPECT_FALSE(readList(Json::parse(R"({"mandate": null, "data": []})")).has_value());
    EXPECT_FALSE(readList(Json::parse(R"([])")).has_value());
    const auto empty = readList(Json::parse(R"({"mandate": {}, "data": null})"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->drafts.empty());
    Json many = Json{{"mandate", Json::object()}, {"data", Json::array()}};
    for (int i = 0; i < 250; ++i)
        many["data"].push_back(Json{{"token", "t" + std::to_string(i)}});
    // An entry that is no object goes in front. It is skipped and does not use up one of the
    // hundred places: the last draft kept is t99, not t98.
    many["data"].insert(many["data"].begin(), 5);
    const auto first = readList(many);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->drafts.size(), 100u);
    EXPECT_EQ(selectionKey(first->drafts.front()), u"draft:t0"_s);
    EXPECT_EQ(selectionKey(first->drafts.back()), u"draft:t99"_s);
}

TEST_F(Drafts, WhatTheDialogOffers)
{
    // A lock reason replaces the read-only note, and it is kept even when editing is allowed.
    // Sending needs can_send to be true, a channel, and no blocked code; the code itself is passed
    // on only when can_send is true. As with the levels, the string "true" does not count.
    struct C {
        const char* draft;
        bool edit, readOnly;
        const char* reason;
        bool sendable;
        bool peppol;
        const char* blocked;
    } cases[] = {
        {R"({"can_edit": false, "edit_lock_reason": "Verrouillé"})", false, false, "Verrouillé", false, false, ""},
        {R"({"can_edit": true, "edit_lock_reason": "Partiel"})", true, false, "Partiel", false, false, ""},
        {R"({"can_edit": "true"})", false, true, "", false, false, ""},
        {R"({"can_send": true, "send": {"channel": "peppol"}})", false, true, "", true, true, ""},
        {R"({"can_send": true, "send": {"channel": "email", "blocked": "no_email"}})", false, true, "", false, false,
         "no_email"},
        {R"({"can_send": false, "send": {"channel": "email", "blocked": "no_email"}})", false, true, "", false, false,
         ""},
        // Nothing to send over: the button stays off instead of sending nothing.
        {R"({"can_send": true})", false, true, "", false, false, ""},
    };
    for (const C& c : cases) {
        const DraftOffer offer = offerOf(Json::parse(c.draft));
        EXPECT_EQ(offer.canEdit, c.edit) << c.draft;
        EXPECT_EQ(offer.showReadOnly, c.readOnly) << c.draft;
        EXPECT_EQ(offer.lockReason, QString::fromUtf8(c.reason)) << c.draft;
        EXPECT_EQ(offer.sendEnabled(false), c.sendable) << c.draft;
        EXPECT_EQ(offer.peppol, c.peppol) << c.draft;
        EXPECT_EQ(offer.blockedCode, QString::fromLatin1(c.blocked)) << c.draft;
    }
    // Passing true switches the button off although the draft has a channel and nothing blocks it.
    EXPECT_FALSE(offerOf(Json::parse(R"({"can_send": true, "send": {"channel": "email"}})")).sendEnabled(true));
}

TEST_F(Drafts, EditReadsTheDraftAndSendsTheBody)
{
    // The third line has no id, type, quantity, price or rate, to show which defaults an
    // incomplete line gets.
    const Json draft = Json::parse(R"({"token": "d1", "number": "V-1", "customer": {"id": 4, "name": "Acme"},
        "date": "2024-03-05", "updated_at": "2024-03-06T10:00:00Z",
        "lines": [{"id": 1, "type": "product", "product_name": "Pain", "quantity": 2, "sale_price": 1.5,
                   "discount": 0, "tax_rate": 6},
                  {"id": 2, "type": "text", "text": "Merci"},
                  {"product_name": "Sans taux"}]})");
    DraftEdit edit = DraftEdit::fromDraft(draft);
    EXPECT_EQ(edit.customerId, 4);
    EXPECT_EQ(edit.date, QDate(2024, 3, 5));
    ASSERT_EQ(edit.lines.size(), 3u);
    EXPECT_EQ(edit.lines[0].quantity, u"2.0"_s);
    // A line read without a rate gets 0.0, while a line made new starts at 21.0; the two defaults
    // must not be merged.
    EXPECT_EQ(edit.lines[2].vat, u"0.0"_s);
    EXPECT_EQ(LineEdit{}.vat, u"21.0"_s);

    // The fields hold text as typed. In the body "1,5" becomes 1.5, " 2 " becomes 2.0, a blank
    // discount becomes 0.0 and the description is trimmed.
    edit.lines[0].quantity = u"1,5"_s;
    edit.lines[0].price = u" 2 "_s;
    edit.lines[0].discount = u""_s;
    edit.lines[0].description = u"  Pain  "_s;
    ASSERT_TRUE(edit.savable());
    const Json body = edit.body();
    // The whole text is compared, so key order and the ".0" of real numbers count too. A text line
    // sends just its id, type and text, a line without an id sends none, and expected_updated_at
    // repeats the updated_at the draft was read with.
    EXPECT_EQ(body.dump(),
              R"({"date":"2024-03-05","customer_id":4,"notes":"","expected_updated_at":"2024-03-06T10:00:00Z",)"
              R"("lines":[{"id":1,"description":"Pain","quantity":1.5,"unit_price":2.0,"discount_percent":0.0,)"
              R"("tax_rate":6.0},{"id":2,"type":"text","text":"Merci"},{"description":"Sans taux","quantity":1.0,)"
              R"("unit_price":0.0,"discount_percent":0.0,"tax_rate":0.0}]})");

    // Letters hold the save back instead of sending a 0.
    for (const char* typed : {"abc", "1,5x", "1.2.3"}) {
        // A copy of the savable edit, so the price is the one thing that can make savable() false.
        DraftEdit bad = edit;
        bad.lines[0].price = QString::fromLatin1(typed);
        EXPECT_FALSE(bad.savable()) << typed;
    }
    DraftEdit textOnly = DraftEdit::fromDraft(Json::parse(R"({"lines": [{"id": 2, "type": "text", "text": "x"}]})"));
    EXPECT_TRUE(textOnly.savable());
    // A draft without updated_at still sends the key, as null.
    EXPECT_TRUE(textOnly.body()["expected_updated_at"].is_null());
    textOnly.lines.clear();
    // With its last line gone, the same draft can no longer be saved.
    EXPECT_FALSE(textOnly.savable());
}

TEST_F(Drafts, MandateCard)
{
    // linked false hides the card even when a mandate is there; a missing linked does not. Without
    // a mandate the request is offered, also while an earlier one is pending. An active mandate
    // lists its granted levels, view before send, and leaves out those set to false.
    struct C {
        const char* answer;
        bool hidden;
        QString state;
        bool request;
    } cases[] = {
        {R"({"linked": false, "mandate": {"levels": {"view": true}}})", true, {}, false},
        {R"({"mandate": null, "request": null})", false,
         u"Ce client n'a pas donné de mandat. Vous ne voyez pas ses brouillons."_s, true},
        {R"({"linked": true, "request": {"levels": {}}})", false, u"Demande en attente de réponse."_s, true},
        {R"({"mandate": {"levels": {"send": true, "view": true, "edit": false}}})", false,
         u"Mandat actif : Voir, Envoyer."_s, false},
        {R"({"mandate": {}})", false, u"Mandat actif : ."_s, false},
    };
    for (const C& c : cases) {
        const MandateCardView view = mandateCardView(Json::parse(c.answer));
        EXPECT_EQ(view.hidden, c.hidden) << c.answer;
        EXPECT_EQ(view.state, c.state) << c.answer;
        EXPECT_EQ(view.offersRequest, c.request) << c.answer;
    }
    // No answer at all hides the card, rather than showing it as a customer without a mandate.
    EXPECT_TRUE(mandateCardView(std::nullopt).hidden);
}

} // namespace
