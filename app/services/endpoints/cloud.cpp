/*
 * Carries the user's time zone and interface preferences between service and session, and reads
 * the dossier's audit trail and cloud archive. The zone refresh writes into the session's
 * `UserTime`, then launches the preference refresh, which hands fetch and save callbacks to
 * `PreferencesSync`. Session objects are looked up through the client and can change during an
 * await, so they are checked or fetched again afterwards. The archive and audit calls keep no
 * state; they return strict JSON objects, bytes or text, or write straight to a file. A second,
 * smaller group reads and saves preferences without the synchroniser.
 */
#include "services/endpoints/cloud.h"

#include <stdexcept>

#include "util/async.h"

#include <QDebug>

#include "services/api_client.h"
#include "services/record_answers.h"
#include "services/request_builders.h"
#include "util/demo_mode.h"
#include "util/preferences_sync.h"
#include "util/user_time.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {
Json strictMap(const HttpResponse& r) { return answers::strictMap(r); }

// The zone an answer names, none when it names none; an answer that is no object, or a zone
// that is no text, fails the read.
template <typename V>
std::optional<QString> zoneOf(const V& body)
{
    const auto zone = json::at(answers::strictObject(body), "timezone");
    if (zone && !zone->is_string())
        throw RecordReadError("\"timezone\" is not a text");
    return zone ? std::optional<QString>(json::textOf(zone)) : std::nullopt;
}

// The preferences object of an object answer, made alone; none when it holds none.
template <typename V>
std::optional<Json> preferencesOf(const V& body)
{
    const auto p = json::at(answers::strictObject(body), "preferences");
    // Anything but an object under "preferences" counts as none and does not fail the read, unlike
    // a wrongly typed zone above.
    if (p && p->is_object())
        return json::copyOf(p);
    return std::nullopt;
}

} // namespace

QCoro::Task<void> ApiClientCloud::refreshUserTimezone()
{
    // The zone is the signed-in user's session's; without one the answer has nowhere to go, and
    // a session that went meanwhile is not written to.
    UserTime* time = m_api.userTime();
    // The zone is kept as this user's, so that a failed read never applies someone else's.
    const std::optional<std::int64_t> owner =
        m_api.user() ? std::optional<std::int64_t>(m_api.user()->id) : std::nullopt;
    // Done before the first await, so that a later `restore` already works for this user.
    if (time)
        time->setOwner(owner);
    bool applied = false;
    // No exception leaves this block. `applied` carries the outcome out: it turns true only after
    // the answer was read and any zone remembered, so a failure at any earlier step leads to
    // `restore`.
    try {
        const HttpResponse answer = co_await send(live(u"GET"_s, u"/me/timezone"_s));
        const std::optional<QString> zone =
            answers::readBody(answer, [](const auto& body) { return zoneOf(body); });
        // The pointer from before the await is compared with the client's present one before it is
        // used, as the session may have been replaced. An answer that names no zone counts as
        // Europe/Brussels.
        if (time && m_api.userTime() == time)
            time->remember(zone.value_or(u"Europe/Brussels"_s));
        applied = true;
    } catch (...) {
    }
    if (!applied && time && m_api.userTime() == time)
        time->restore();
    // Started without waiting; its own failures end in the synchroniser.
    launch(refreshUiPreferences(), u"preference synchronisation"_s);
}

// Connects the session's synchroniser to the service for the signed-in user. The two callbacks can
// run long after this coroutine has ended, so they carry their own check that the client still
// exists.
QCoro::Task<void> ApiClientCloud::refreshUiPreferences()
{
    // The synchronisation belongs to the signed-in user's session; none, nothing to follow.
    PreferencesSync* session = m_api.preferencesSync();
    if (!session)
        co_return;
    PreferencesSync& sync = *session;
    // Without a user, or in either demo case, a connection made earlier is also cut, so that
    // preferences do not go on being exchanged with the service.
    if (!m_api.user() || m_api.user()->isDemo || m_api.demoActive()) {
        sync.disconnect();
        co_return;
    }
    // The group lives as long as its client, which `alive` watches.
    const std::weak_ptr<const bool> alive = m_api.lifetime();
    // The check has to precede `send`, which uses `this`. The captures belong to the lambda object
    // and not to the coroutine's frame, so nothing after the await touches them; keep it so when
    // changing either callback.
    PreferencesSync::Fetch fetch = [this, alive]() -> QCoro::Task<std::optional<Json>> {
        if (alive.expired())
            co_return std::nullopt; // the client that connected the sync is gone
        const HttpResponse answer = co_await send(live(u"GET"_s, u"/me/ui-preferences"_s));
        co_return answers::readBody(answer, [](const auto& body) { return preferencesOf(body); });
    };
    // A vanished client throws here, whereas the fetch just reports no preferences: returning
    // quietly would make an unsent change look stored.
    PreferencesSync::Save save = [this, alive](Json preferences) -> QCoro::Task<void> {
        if (alive.expired())
            throw std::runtime_error("the client that connected the preference synchronisation is gone");
        Json body = Json::object();
        body["preferences"] = std::move(preferences);
        // The answer is not read: a service that answers 204 or an empty body has still stored it.
        co_await send(live(u"PUT"_s, u"/me/ui-preferences"_s, body));
    };
    // Nothing suspends between the user check above and this line, so the user is still there to
    // give the id.
    co_await sync.connect(std::move(fetch), std::move(save), QString::number(m_api.user()->id));
}

// The service comes first: if the PUT fails, the exception leaves the local zone as it was. The
// session is looked up after the await, and the owner is set before the zone so that it is
// remembered under the right user.
QCoro::Task<void> ApiClientCloud::saveUserTimezone(QString zone)
{
    Json body = Json::object();
    body["timezone"] = u8(zone);
    co_await send(live(u"PUT"_s, u"/me/timezone"_s, body));
    if (UserTime* time = m_api.userTime()) {
        time->setOwner(m_api.user() ? std::optional<std::int64_t>(m_api.user()->id) : std::nullopt);
        time->remember(zone);
    }
}

// Shared by the trail and its export, so both select by the same rules. A `to` of 31 March 2025 is
// sent as "2025-03-31 23:59:59", while `from` stays a bare date. Paging is left to the caller.
Json ApiClientCloud::auditQuery(const AuditFilter& filter)
{
    Json query = Json::object();
    if (filter.family)
        query["family"] = u8(*filter.family);
    if (!filter.search.isEmpty())
        query["q"] = u8(filter.search);
    if (filter.userId)
        query["user_id"] = *filter.userId;
    if (filter.from)
        query["from"] = isoDate(*filter.from);
    if (filter.to)
        // The service reads a bare date as its first second: the whole last day is asked for.
        query["to"] = isoDate(*filter.to) + " 23:59:59";
    return query;
}

QCoro::Task<Json> ApiClientCloud::auditTrail(DossierToken company, AuditFilter filter, int page)
{
    Json query = auditQuery(filter);
    query["page"] = page;
    query["per_page"] = 50;
    co_return strictMap(co_await send(live(u"GET"_s, companyPath(company, u"/audit"_s), std::nullopt, query)));
}

QCoro::Task<QByteArray> ApiClientCloud::auditExport(DossierToken company, QString format, AuditFilter filter)
{
    Json query = Json::object();
    query["format"] = u8(format);
    const Json rest = auditQuery(filter);
    // Copies the filters in beside the format. `auditQuery` has no "format" key, and a filter
    // added there under that name would overwrite the one set above.
    for (auto it = rest.begin(); it != rest.end(); ++it)
        query[it.key()] = it.value();
    HttpRequest r = live(u"GET"_s, companyPath(company, u"/audit/export"_s), std::nullopt, query);
    // Asks for the raw body; the reader below refuses any other kind, so text or JSON is not
    // handed on as an export file.
    r.responseType = ResponseType::Bytes;
    const auto read = [](const HttpResponse& a) {
        if (a.body.kind != HttpBody::Kind::Bytes)
            throw RecordReadError("the export is not bytes");
        return a.body.bytes;
    };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientCloud::cloudItems(DossierToken company, CloudFilter filter, int page)
{
    Json query = Json::object();
    // Unset filters and an empty search are left out; page and page size are always sent.
    if (filter.category)
        query["category"] = u8(*filter.category);
    if (filter.year)
        query["year"] = *filter.year;
    if (filter.thirdParty)
        query["third_party"] = u8(*filter.thirdParty);
    if (filter.tag)
        query["tag"] = u8(*filter.tag);
    if (!filter.search.isEmpty())
        query["q"] = u8(filter.search);
    query["page"] = page;
    query["per_page"] = 50;
    co_return strictMap(co_await send(live(u"GET"_s, companyPath(company, u"/cloud/items"_s), std::nullopt, query)));
}

QCoro::Task<Json> ApiClientCloud::cloudTree(DossierToken company)
{
    co_return strictMap(co_await send(live(u"GET"_s, companyPath(company, u"/cloud/tree"_s))));
}

QCoro::Task<Json> ApiClientCloud::cloudManifest(DossierToken company)
{
    co_return strictMap(co_await send(live(u"GET"_s, companyPath(company, u"/cloud/manifest"_s))));
}

QCoro::Task<QByteArray> ApiClientCloud::cloudFileBytes(DossierToken company, std::int64_t documentId)
{
    HttpRequest r = live(u"GET"_s, companyPath(company, u"/cloud/items/"_s + seg(documentId) + u"/download"_s));
    r.responseType = ResponseType::Bytes;
    const auto read = [](const HttpResponse& a) {
        if (a.body.kind != HttpBody::Kind::Bytes)
            throw RecordReadError("the document is not bytes");
        return a.body.bytes;
    };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<QString> ApiClientCloud::cloudFileUrl(DossierToken company, std::int64_t documentId)
{
    // An answer without a textual "url" fails the read, so the caller never gets an empty string
    // in place of a missing address.
    const auto read = [](const HttpResponse& a) {
        return answers::readBody(a, [](const auto& body) {
            const auto u = json::at(body, "url");
            if (!u || !u->is_string())
                throw RecordReadError("no download address");
            return json::textOf(u);
        });
    };
    co_return read(
        co_await send(live(u"GET"_s, companyPath(company, u"/cloud/items/"_s + seg(documentId) + u"/url"_s))));
}

// The body goes to `filePath` and nothing is returned. It calls the HTTP client's `fetch` instead
// of the group's `send`, which is why errors arrive in that layer's own type.
QCoro::Task<void> ApiClientCloud::cloudDownloadTo(DossierToken company, std::int64_t documentId, QString filePath,
                                                  std::optional<qint64> maxBytes)
{
    HttpRequest r = live(u"GET"_s, companyPath(company, u"/cloud/items/"_s + seg(documentId) + u"/download"_s));
    r.responseType = ResponseType::Bytes;
    r.saveTo = filePath;
    // Unset means that this call asks for no limit.
    r.maxBytes = maxBytes;
    co_await m_api.httpClient()->fetch(std::move(r));
}

QCoro::Task<Json> ApiClientCloud::cloudSyncSettings(QString firm)
{
    co_return strictMap(co_await send(live(u"GET"_s, u"/firms/"_s + seg(firm) + u"/cloud-sync"_s)));
}

QCoro::Task<Json> ApiClientCloud::saveCloudSyncSettings(QString firm, Json settings)
{
    co_return strictMap(
        co_await send(live(u"PUT"_s, u"/firms/"_s + seg(firm) + u"/cloud-sync"_s, std::move(settings))));
}

// Returns an empty object when the service holds no preferences, so callers cannot tell "none
// stored" from "stored but empty"; the synchroniser's fetch keeps that difference.
QCoro::Task<Json> ApiClientUiPreferences::uiPreferences()
{
    HttpRequest r = requests::request(u"GET"_s, u"/me/ui-preferences"_s);
    r.extra.offlineBypass = true;
    const auto read = [](const HttpResponse& a) {
        return answers::readBody(a, [](const auto& body) { return preferencesOf(body).value_or(Json::object()); });
    };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<void> ApiClientUiPreferences::saveUiPreferences(Json preferences)
{
    Json body = Json::object();
    // The service expects the settings wrapped under "preferences", the same shape the reader
    // above unwraps; callers pass the inner object only.
    body["preferences"] = std::move(preferences);
    HttpRequest r = requests::request(u"PUT"_s, u"/me/ui-preferences"_s, body);
    r.extra.offlineBypass = true;
    co_await send(std::move(r));
}

} // namespace kv
