// A write whose answer was lost: which failures leave open whether it was done, which event of a
// read agenda is the one sent, and whether a deleted one is still listed.
#include <gtest/gtest.h>

#include "features/agenda/logic/lost_answer.h"
#include "services/api_exception.h"
#include "services/offline_access.h"

using namespace kv;
using namespace kv::agenda;
using namespace Qt::StringLiterals;

namespace {

// What decides is whether the service may already have acted. An ApiException without a status,
// one of 500 or above, or an unreadable answer leaves that open. A 4xx is a refusal and an
// OfflineException means nothing was sent, so in both cases no event was made.
TEST(LostAnswer, OnlyALostOrBrokenAnswerLeavesTheCreateOpen)
{
    struct C {
        const char* what;
        std::exception_ptr failure;
        bool open;
    } cases[] = {
        {"no failure", nullptr, false},
        {"no answer (closed or timed out)", std::make_exception_ptr(ApiException(u"Délai dépassé"_s)), true},
        {"the service failed on its side", std::make_exception_ptr(ApiException(u"Erreur"_s, 500)), true},
        {"a gateway gave up", std::make_exception_ptr(ApiException(u"Erreur"_s, 504)), true},
        {"refused: a field", std::make_exception_ptr(ApiException(u"Titre refusé"_s, 422)), false},
        {"refused: rights", std::make_exception_ptr(ApiException(u"Interdit"_s, 403)), false},
        {"refused before sending", std::make_exception_ptr(OfflineException(u"offline.requires_connection"_s, true)),
         false},
        {"an answer that could not be read", std::make_exception_ptr(RecordReadError("events: not a list")), true},
    };
    for (const C& c : cases)
        EXPECT_EQ(leavesOutcomeOpen(c.failure), c.open) << c.what;
    // Only a 404 counts as not found. Another refusal, or no failure, must not be taken for a
    // missing event.
    EXPECT_TRUE(isNotFound(std::make_exception_ptr(ApiException(u"Introuvable"_s, 404))));
    EXPECT_FALSE(isNotFound(std::make_exception_ptr(ApiException(u"Refusé"_s, 422))));
    EXPECT_FALSE(isNotFound(nullptr));
}

// The body as a form sends it: company is a bare token and assigned_to a bare id. The calendar
// lists both as objects, so a match has to compare this token and id with the fields inside those
// objects.
const Json kSent = Json::parse(R"({"title": "Revue TVA", "kind": "meeting",
    "starts_at": "2025-03-12T13:00:00.000Z", "ends_at": "2025-03-12T14:00:00.000Z", "all_day": false,
    "location": null, "notes": null, "company": "dos-1", "color": null, "reminder_minutes": null,
    "done": false, "assigned_to": 7, "attendees": [], "notify": true})");

// The event as the calendar lists it, with one key changed.
Json listed(std::string_view key, Json value)
{
    Json event = Json::parse(R"({"id": 41, "title": "Revue TVA", "kind": "meeting",
        "starts_at": "2025-03-12T13:00:00.000Z", "ends_at": "2025-03-12T14:00:00.000Z", "all_day": false,
        "company": {"id": 3, "token": "dos-1", "name": "Boulangerie"}, "assigned_to": {"id": 7, "name": "Anne"}})");
    // An empty key returns the event unchanged. Otherwise the value replaces the whole entry, so a
    // company given as an object with just a token loses its id and name.
    if (!key.empty())
        event[std::string(key)] = std::move(value);
    return event;
}

// Times match as instants, not as text: 14:00+01:00 is 13:00Z and is the same event, while 14:00Z
// is an hour later and is not. Titles match once trimmed. A null end, company or assignee differs
// from a value that was sent.
TEST(LostAnswer, TheEventSentIsKnownByItsContentAsTheCalendarListsIt)
{
    struct C {
        const char* what;
        Json event;
        bool same;
    } cases[] = {
        {"as listed", listed("", nullptr), true},
        {"its start in another form", listed("starts_at", "2025-03-12T14:00:00+01:00"), true},
        {"its title padded", listed("title", " Revue TVA "), true},
        {"another start", listed("starts_at", "2025-03-12T14:00:00.000Z"), false},
        {"no end", listed("ends_at", nullptr), false},
        {"another title", listed("title", "Revue IPP"), false},
        {"another kind", listed("kind", "call"), false},
        {"whole day", listed("all_day", true), false},
        {"another dossier", listed("company", Json::parse(R"({"token": "dos-2"})")), false},
        {"no dossier", listed("company", nullptr), false},
        {"someone else's", listed("assigned_to", Json::parse(R"({"id": 8})")), false},
        {"nobody's", listed("assigned_to", nullptr), false},
    };
    for (const C& c : cases)
        EXPECT_EQ(isEventSent(kSent, c.event), c.same) << c.what;
}

TEST(LostAnswer, TheAgendaGivesTheIdOfTheEventSent)
{
    const auto answer = [](Json events) { return Json{{"events", std::move(events)}, {"members", Json::array()}}; };
    Json other = listed("title", "Revue IPP");
    // Differs from the sent event in title as well as id, so finding 41 beside it shows that the
    // content is compared and not just the first entry taken.
    other["id"] = 40;
    Json later = listed("", nullptr);
    later["id"] = 42;
    Json unnamed = listed("", nullptr);
    // The content still matches, but there is no id to return, so the result is empty, as when
    // nothing matches.
    unnamed.erase("id");
    struct C {
        const char* what;
        Json answer;
        std::optional<std::int64_t> id;
    } cases[] = {
        {"among others", answer(Json::array({other, listed("", nullptr)})), 41},
        {"not there", answer(Json::array({other})), std::nullopt},
        {"twice: the later", answer(Json::array({listed("", nullptr), later})), 42},
        {"without an id", answer(Json::array({unnamed})), std::nullopt},
        {"no events", Json::object(), std::nullopt},
        {"events not a list", Json{{"events", "none"}}, std::nullopt},
        {"not an object", Json::array(), std::nullopt},
    };
    // The answer may have any shape: missing events, events that are text, or an array at the top
    // give an empty result instead of an exception.
    for (const C& c : cases)
        EXPECT_EQ(eventMadeBy(kSent, c.answer), c.id) << c.what;
}

TEST(LostAnswer, ADeletedEventIsKnownGoneByItsId)
{
    // The second entry has nothing but an id, and that as text. It must still be found as 42,
    // because this lookup goes by id and not by content as eventMadeBy does.
    const Json answer{{"events", Json::array({listed("", nullptr), Json{{"id", "42"}}})}};
    struct C {
        const char* what;
        Json answer;
        std::int64_t id;
        bool listed;
    } cases[] = {
        {"still there", answer, 41, true},
        {"its id as text", answer, 42, true},
        {"gone", answer, 43, false},
        {"no events", Json::object(), 41, false},
        {"not an object", Json::array(), 41, false},
    };
    // False covers two situations: a list without the id, and an answer with no list to search.
    for (const C& c : cases)
        EXPECT_EQ(listsEvent(c.answer, c.id), c.listed) << c.what;
}

} // namespace
