// The journals, journal rules and document series of a dossier as the journals view uses them:
// deletions go to the trash and come back with the same id, a journal holding entries is kept
// with the service's message, a canned rule remembers its switch, and a series follows the
// first active rule that matches it.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

// Drives one dossier's journals, journal rules and document series over HTTP and checks the writes
// by reading the lists again. The writing calls go through one helper that returns the status and
// keeps the answer's text, from which the tests take the ids the service gave. Reads fetch a fresh
// list and pick one item out of it by a key, so they show the state after the latest write. Within
// a test the steps build on one another: a deletion needs the id of an earlier creation, and a
// restore needs that deletion, so their order matters.
class JournalRoutes : public DossierRoutesTest {
protected:
    // Gives the HTTP status, or 0 when no answer came, so a lost connection fails the caller's
    // status check instead of reading an empty result. Any method other than POST and PATCH goes
    // out as DELETE, and then the body is not sent.
    int send(const char* method, const std::string& tail, const Json& body = Json::object())
    {
        const std::string p = dossier.path() + tail;
        httplib::Result r =
            std::string(method) == "POST"    ? client->Post(p.c_str(), auth, body.dump(), "application/json")
            : std::string(method) == "PATCH" ? client->Patch(p.c_str(), auth, body.dump(), "application/json")
                                             : client->Delete(p.c_str(), auth);
        lastBody = r ? r->body : std::string();
        return r ? r->status : 0;
    }
    // The item of `list` whose `key` is `value` (a copy), or null.
    static Json find(const Json& list, const char* key, const Json& value)
    {
        // The null default lets an item without the key be passed over instead of throwing. The
        // first match wins.
        for (const Json& item : list)
            if (item.value(key, Json()) == value)
                return item;
        return nullptr;
    }
    // Asks the service anew on each call, so the same provider can be compared before and after a
    // rule changes. A provider without a series gives null.
    Json seriesWith(const std::string& provider)
    {
        const Json series = get("/documents/series");
        return find(series.value("data", Json::array()), "payment_provider", provider);
    }

    // Holds the answer of the latest send() only, and is empty when none came. An id must be read
    // out of it before the next send() overwrites it.
    std::string lastBody;
};

TEST_F(JournalRoutes, DeletedJournalComesBackFromTheTrashWithItsId)
{
    ASSERT_EQ(send("POST", "/journals",
                   Json{{"code", "TMP"},
                        {"label", "Temporaire"},
                        {"type", "financial"},
                        {"iban", "BE68539007547034"},
                        {"description", nullptr}}),
              201);
    const std::int64_t id = Json::parse(lastBody)["id"];
    ASSERT_EQ(send("PATCH", "/journals/" + std::to_string(id),
                   Json{{"description", "Caisse"}, {"control_account_id", nullptr}, {"is_default", true}}),
              200);
    EXPECT_EQ(Json::parse(lastBody)["description"], "Caisse");
    EXPECT_EQ(send("POST", "/journals", Json{{"code", "tmp"}, {"label", "x"}, {"type", "sale"}}), 422)
        << "codes are taken whatever their case";

    ASSERT_EQ(send("DELETE", "/journals/" + std::to_string(id)), 204);
    EXPECT_TRUE(find(get("/journals"), "id", id).is_null());
    // Created while TMP still lies in the trash: were its id handed out again here, the restore
    // below would clash with the new journal.
    ASSERT_EQ(send("POST", "/journals", Json{{"code", "NEXT"}, {"label", "Suivant"}, {"type", "sale"}}), 201);
    EXPECT_GT(Json::parse(lastBody)["id"].get<std::int64_t>(), id) << "the trashed journal's id stays free";
    ASSERT_EQ(send("POST", "/trash/journals/" + std::to_string(id) + "/restore"), 200);
    const Json back = find(get("/journals"), "id", id);
    // Must stop the test on null, since the const operator[] used below requires an object that
    // has the key.
    ASSERT_FALSE(back.is_null());
    EXPECT_EQ(back["code"], "TMP");
    EXPECT_EQ(back["iban"], "BE68539007547034");
    EXPECT_EQ(back["is_default"], true);
    EXPECT_EQ(send("POST", "/trash/journals/" + std::to_string(id) + "/restore"), 404) << "restored once";

    // The refusal is checked twice: by status and message, then by finding the journal still in
    // the list.
    EXPECT_EQ(send("DELETE", "/journals/" + std::to_string(dossier.firstEntryJournal)), 422);
    EXPECT_EQ(Json::parse(lastBody)["message"], "Ce journal contient des écritures et ne peut pas être supprimé.");
    EXPECT_FALSE(find(get("/journals"), "id", dossier.firstEntryJournal).is_null());
}

TEST_F(JournalRoutes, RulesKeepTheirSwitchGoToTheTrashAndRouteTheirSeries)
{
    // A canned rule's id is 700000 plus its journal's id, so a sale journal with id 3 would have
    // rule 700003.
    const std::int64_t canned = 700000 + dossier.saleJournal;
    ASSERT_FALSE(find(get("/journal-rules"), "id", canned).is_null());
    ASSERT_EQ(send("PATCH", "/journal-rules/" + std::to_string(canned), Json{{"is_active", false}}), 200);
    EXPECT_EQ(find(get("/journal-rules"), "id", canned)["is_active"], false) << "the switch is remembered";
    ASSERT_EQ(send("DELETE", "/journal-rules/" + std::to_string(canned)), 204);
    EXPECT_TRUE(find(get("/journal-rules"), "id", canned).is_null());
    ASSERT_EQ(send("POST", "/trash/journal_rules/" + std::to_string(canned) + "/restore"), 200);
    EXPECT_FALSE(find(get("/journal-rules"), "id", canned).is_null());

    // A Stripe series goes to the type's journal until a rule routes it elsewhere.
    EXPECT_EQ(seriesWith("stripe")["journal"]["type"], "sale");
    ASSERT_EQ(send("POST", "/journals", Json{{"code", "VST"}, {"label", "Ventes Stripe"}, {"type", "sale"}}), 201);
    const std::int64_t vst = Json::parse(lastBody)["id"];
    EXPECT_TRUE(find(get("/journal-rules"), "id", 700000 + vst).is_null()) << "a new journal brings no rule";
    ASSERT_EQ(send("POST", "/journal-rules",
                   Json{{"journal_id", vst},
                        {"direction", "sale"},
                        {"match_field", "payment_provider"},
                        {"match_value", "stripe"},
                        {"priority", 50},
                        {"is_active", true}}),
              201);
    // Kept now, because the DELETE below replaces lastBody and the restore needs the same id.
    const std::int64_t rule = Json::parse(lastBody)["id"];
    EXPECT_EQ(seriesWith("stripe")["journal"]["id"], vst);
    EXPECT_NE(seriesWith("paypal")["journal"]["id"], vst);
    ASSERT_EQ(send("DELETE", "/journal-rules/" + std::to_string(rule)), 204);
    EXPECT_NE(seriesWith("stripe")["journal"]["id"], vst) << "a rule in the trash routes nothing";
    ASSERT_EQ(send("POST", "/trash/journal_rules/" + std::to_string(rule) + "/restore"), 200);
    EXPECT_EQ(seriesWith("stripe")["journal"]["id"], vst);

    const Json series = get("/documents/series")["data"];
    // An exact count of the seeded series, taken after a journal and a rule were added: neither
    // adds a series.
    ASSERT_EQ(series.size(), 8u);
    EXPECT_FALSE(find(series, "payment_provider", "mollie").is_null());
    EXPECT_FALSE(find(series, "number_series", "ach / 2025-b").is_null());
    EXPECT_FALSE(find(series, "is_credit_note", true).is_null());
}

} // namespace
