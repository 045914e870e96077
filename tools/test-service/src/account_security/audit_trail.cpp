/*
 * Builds a fixed trail of made-up events in memory and answers queries on it, as one page of JSON
 * or as CSV or PDF text. The events are made at the first query, newest first, from tables indexed
 * by remainders of the event number, so each run gives the same trail. The page and the file pass
 * their query through the same filter and so agree on what matches. That filter returns pointers
 * into the list, which stay valid because the list is not changed once built.
 */
#include "account_security/audit_trail.h"

#include "documents/routes_documents.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace kvts {

namespace {

// Event number i takes row i modulo the table's size: with twenty rows, events 0, 20 and 40 are of
// the same kind.
struct AuditKind {
    const char* family;
    const char* event;
};

// One code per family at least, with subjects and verbs the client has words for and a few
// it has not (renewal_asked, widget).
constexpr AuditKind kAuditKinds[] = {
    {"document", "document.created"},
    {"accounting", "journal_entry.posted"},
    {"sending", "email.sent"},
    {"access", "user.login"},
    {"document", "importeddocument.imported"},
    {"accounting", "fiscalyear.updated"},
    {"message", "message.sent"},
    {"file", "file.downloaded"},
    {"mandate", "mandate.renewal_asked"},
    {"sending", "peppol.invoice.sent"},
    {"deletion", "document.deleted"},
    {"accountant", "firm.updated"},
    {"access", "audit.viewed"},
    {"document", "document.merged"},
    {"accounting", "period.locked"},
    {"file", "file.exported"},
    {"message", "message.read"},
    {"access", "user.logout"},
    {"mandate", "mandate.accepted"},
    {"deletion", "thirdparty.deleted"},
};

struct AuditPerson {
    std::int64_t id;
    const char* name; // none: the trail knows the person by id only
    const char* firm;
};

constexpr AuditPerson kAuditPeople[] = {
    {101, "Anne Martin", "Fiduciaire Demo"},
    {102, "Luc Peeters", "Fiduciaire Demo"},
    {103, nullptr, nullptr},
};

// 1 December 2025 at 09:00 UTC; each older event 37 minutes before the next.
constexpr std::time_t kAuditNewest = 1764579600;
// The oldest event, number 5999, falls 5999 x 2220 = 13,317,780 seconds before the newest, on 30
// June 2025 at 05:37 UTC.
constexpr std::time_t kAuditStep = 37 * 60;

std::string auditIso(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The same instant as auditIso gives, but in the form of the period bounds, so that the two
// compare as plain text.
std::string auditWall(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

struct AuditEvent {
    Json json;
    std::string family;
    std::string wall; // "yyyy-MM-dd HH:mm:ss", for the period filter
    // Empty for the system's own events, so a filter on a person never matches them.
    std::optional<std::int64_t> actor;
    std::string searched; // lower case
};

// Works byte by byte: in the default C locale the bytes of an accented letter stay as they are, so
// "PIèCE" finds "pièce" but "PIÈCE" does not.
std::string auditLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The details depend on the event code, and i only varies some texts: event 26 speaks of month 3
// (26 % 12 + 1). Codes without a case here get an empty object, not null.
Json auditDetails(int i, const AuditKind& kind)
{
    const std::string event = kind.event;
    // Each change has another shape: before and after, a pair in a list, old and new, a plain
    // text, and an object with none of those keys.
    if (event == "fiscalyear.updated")
        return Json{{"changes", Json{{"end_date", Json{{"before", "2025-12-31"}, {"after", "2026-06-30"}}},
                                     {"label", Json::array({nullptr, "2025-26"})},
                                     {"locked", Json{{"old", false}, {"new", true}}},
                                     {"note", "edited"},
                                     {"code", Json{{"x", 1}}}}}};
    if (event == "email.sent")
        return Json{{"template", "reminder"}, {"content_retained", true}, {"retained_content", nullptr}};
    if (event == "message.sent")
        return Json{{"retained_content", "Bonjour, voici les pièces du mois " + std::to_string(i % 12 + 1) + "."}};
    if (event == "document.deleted")
        return Json{{"reason", "Doublon"}};
    if (event == "file.exported")
        return Json{{"format", "pdf"}, {"pages", 3}, {"size", 52311}, {"signed", true}, {"kept_days", 30}};
    if (event == "document.merged")
        return Json{{"target", Json{{"id", 4000 + i}, {"number", "DUP-" + std::to_string(i)}}}, {"ids", {1, 2}}};
    return Json::object();
}

const std::vector<AuditEvent>& auditEvents()
{
    // Built once, by the first caller; C++ makes other threads wait until the initialisation is
    // done.
    static const std::vector<AuditEvent> all = [] {
        std::vector<AuditEvent> out;
        out.reserve(kAuditEvents);
        for (int i = 0; i < kAuditEvents; ++i) {
            const AuditKind& kind = kAuditKinds[i % std::size(kAuditKinds)];
            const std::time_t at = kAuditNewest - kAuditStep * i;
            // Every seventh event is the system's own.
            const bool system = i % 7 == 6;
            const AuditPerson& person = kAuditPeople[i % std::size(kAuditPeople)];
            AuditEvent e;
            e.family = kind.family;
            e.wall = auditWall(at);
            const std::string subject = "Pièce " + std::to_string(2025000 + kAuditEvents - i);
            // Ids run down from 6000 to 1 as events get older. The L matters in the hash: 1000003
            // x 6000 does not fit in 32 bits. Event 0 gets "h20", event 1 "h40".
            Json json{{"id", kAuditEvents - i},
                      {"occurred_at", auditIso(at)},
                      {"event", kind.event},
                      {"family", kind.family},
                      {"origin", i % 5 == 4 ? "brevalund" : "kestravon"},
                      {"actor_id", system ? Json(nullptr) : Json(person.id)},
                      {"actor_name", system || !person.name ? Json(nullptr) : Json(person.name)},
                      {"actor_firm", system || !person.firm ? Json(nullptr) : Json(person.firm)},
                      {"subject_label", subject},
                      {"ip", system ? "" : "192.0.2." + std::to_string(i % 250 + 1)},
                      {"hash", "h" + std::to_string(1000003L * (i + 1) % 999983)}};
            if (e.family == "sending") {
                json["channel"] = std::string(kind.event) == "email.sent" ? "email" : "peppol";
                json["recipient"] = "client" + std::to_string(i % 9) + "@example.be";
            }
            json["details"] = auditDetails(i, kind);
            if (!system)
                e.actor = person.id;
            e.searched = auditLower(subject + " " + (person.name && !system ? person.name : "") + " "
                                    + json.value("recipient", std::string()) + " " + kind.event);
            e.json = std::move(json);
            out.push_back(std::move(e));
        }
        return out;
    }();
    return all;
}

std::vector<const AuditEvent*> auditMatching(const AuditTrailQuery& q)
{
    // A bare end date is that day's first second, as the service reads it.
    const std::string to = q.to ? (q.to->size() == 10 ? *q.to + " 00:00:00" : *q.to) : std::string();
    // Only the date part of the start counts; a time given after it is dropped. The bounds have
    // the fixed width of the events' wall time, so comparing text compares time.
    const std::string from = q.from ? q.from->substr(0, 10) + " 00:00:00" : std::string();
    const std::string search = q.search ? auditLower(*q.search) : std::string();
    std::vector<const AuditEvent*> out;
    for (const AuditEvent& e : auditEvents()) {
        if (q.family && e.family != *q.family)
            continue;
        if (q.userId && e.actor != q.userId)
            continue;
        if (!from.empty() && e.wall < from)
            continue;
        if (!to.empty() && e.wall > to)
            continue;
        if (!search.empty() && e.searched.find(search) == std::string::npos)
            continue;
        out.push_back(&e);
    }
    return out;
}

} // namespace

Json auditTrailPage(const AuditTrailQuery& query)
{
    const std::vector<const AuditEvent*> found = auditMatching(query);
    const int perPage = std::clamp(query.perPage, 1, 200);
    // Page 3 of 50 starts at index 100. A page past the end gives no items but still the full
    // total.
    const std::size_t first = std::size_t(std::max(query.page, 1) - 1) * std::size_t(perPage);
    Json items = Json::array();
    for (std::size_t i = first; i < found.size() && i < first + std::size_t(perPage); ++i)
        items.push_back(found[i]->json);
    // The people are listed whatever the filters, so the client can offer them all; the one
    // without a name has an id only.
    Json actors = Json::array();
    for (const AuditPerson& p : kAuditPeople)
        actors.push_back(p.name ? Json{{"id", p.id}, {"name", p.name}} : Json{{"id", p.id}});
    return Json{
        {"items", items},
        {"total", found.size()},
        {"chain", Json{{"events", Json{{"ok", true}, {"checked", kAuditEvents}}}, {"exports", Json{{"ok", true}}}}},
        {"actors", actors},
        {"current_page", query.page},
        {"per_page", perPage}};
}

std::string auditTrailFile(const AuditTrailQuery& query, const std::string& format)
{
    const std::vector<const AuditEvent*> found = auditMatching(query);
    // Any format other than "pdf" falls through to CSV, so the caller checks the word first. The
    // PDF lists at most 40 events, while its title counts every match.
    if (format == "pdf") {
        std::vector<std::string> lines{"Audit trail - " + std::to_string(found.size()) + " events"};
        for (std::size_t i = 0; i < found.size() && i < 40; ++i)
            lines.push_back(found[i]->wall + " " + found[i]->json.at("event").get<std::string>());
        return simplePdf(lines);
    }
    std::string csv = "id;family;event;occurred_at;subject\n";
    for (const AuditEvent* e : found)
        csv += std::to_string(e->json.at("id").get<int>()) + ";" + e->family + ";"
               + e->json.at("event").get<std::string>() + ";" + e->json.at("occurred_at").get<std::string>() + ";"
               + e->json.at("subject_label").get<std::string>() + "\n";
    return csv;
}

} // namespace kvts
