/*
 * Turns the service's JSON about integrations into the client's records, from a parsed tree (Json)
 * or from a view (JsonView) alike. The two public fromJson overloads of a record forward to one
 * template here, so both inputs follow the same rules. Reading goes top down: an integration reads
 * its configuration fields with their options, then its connection, which in turn reads the last
 * sync summary and the consent; a sync result reads its run, which holds a summary too. Keys are
 * looked up through at(), which treats a missing key and a null one alike, and the readers share
 * no state.
 */
#include "models/integration.h"

#include "models/name_initials.h"

namespace kv {

using namespace json;

namespace {

// Text form of the first of `keys` that holds a value; `fallback` when none does.
template <typename V>
QString firstTextForm(const V& obj, std::initializer_list<std::string_view> keys, const QString& fallback = {})
{
    // Only a missing or null key moves on to the next one. An empty text counts as a value:
    // {"label": "", "value": "x"} read with label before value gives "", not "x".
    for (std::string_view key : keys)
        if (const auto v = at(obj, key))
            return textOf(v);
    return fallback;
}

// An element kept as it came, as a tree of its own.
Json kept(const Json& e) { return e; }
// A view is turned into a tree because the summary stores its elements as Json.
Json kept(const JsonView& e) { return e.toJson(); }

// The object elements of a list, copied; anything else gives no elements.
template <typename V>
std::vector<Json> objectsOf(const V& obj, std::string_view key)
{
    std::vector<Json> out;
    const auto list = at(obj, key);
    if (!list || !list->is_array())
        return out;
    // Elements of another kind are dropped without a trace, so positions may shift: [{...}, 3,
    // {...}] gives two elements, and the second one stood third in the answer.
    for (const auto& e : *list)
        if (e.is_object())
            out.push_back(kept(e));
    return out;
}

// `value` a `const Json*` or a view, absent alike when missing.
template <typename P>
IntegrationSyncSummary readSyncSummary(const P& value)
{
    return json::readRecord("IntegrationSyncSummary", [&] {
        IntegrationSyncSummary s;
        if (absent(value))
            return s;
        // A bare value becomes the message in its text form: true gives "true", and a list gives
        // its JSON text. The counters then stay none.
        if (!value->is_object()) {
            s.message = textOf(value);
            return s;
        }
        const auto& j = *value;
        s.missingItems = objectsOf(j, "missing_items");
        // idOrNone gives none only for a missing or null key. A value that is present but is no
        // whole number reads as 0: "12" gives 12, "abc" gives 0. A 0 is therefore no proof that
        // the service sent one.
        s.documents = idOrNone(j, "documents");
        s.bankTransactions = idOrNone(j, "bank_transactions");
        s.fixedAssets = idOrNone(j, "fixed_assets");
        s.message = textFormOrNone(j, "message");
        s.present = idOrNone(j, "present");
        s.missing = idOrNone(j, "missing");
        s.booked = idOrNone(j, "booked");
        s.bookedTotal = idOrNone(j, "booked_total");
        s.toBook = idOrNone(j, "to_book");
        s.bookingErrors = objectsOf(j, "booking_errors");
        s.sentTotal = idOrNone(j, "sent_total");
        s.sent24h = idOrNone(j, "sent_24h");
        s.pending = idOrNone(j, "pending");
        s.failedTotal = idOrNone(j, "failed_total");
        // Nothing is filtered here, unlike in stringList_, which skips empty texts and reduces
        // objects to their id or name.
        if (const auto list = at(j, "addresses"); list && list->is_array())
            for (const auto& e : *list)
                s.addresses << textOf(e);
        s.history = objectsOf(j, "history");
        s.authorizeUrl = textFormOrNone(j, "authorize_url");
        // Set only when the key holds a value, so that "not sent" stays apart from false. Once
        // present, anything but true, 1, "1" or "true" reads as false.
        if (const auto c = at(j, "connected"))
            s.connected = bool_(c);
        s.bookedRemote = idOrNone(j, "booked_remote");
        s.folder = textFormOrNone(j, "folder");
        return s;
    });
}

template <typename V>
IntegrationConsent readConsent(const V& json)
{
    return json::readRecord("IntegrationConsent", [&] {
        IntegrationConsent c;
        c.givenAt = dateOrNull_(at(json, "given_at"));
        // An empty text is kept as an empty value here; strOrNull_, used by other readers below,
        // would turn it into none.
        c.by = textFormOrNone(json, "by");
        return c;
    });
}

template <typename V>
IntegrationConnection readConnection(const V& json)
{
    return json::readRecord("IntegrationConnection", [&] {
        IntegrationConnection c;
        c.isActive = bool_(at(json, "is_active"));
        c.status = textForm(json, "status", QStringLiteral("disconnected"));
        if (const auto masked = at(json, "config_masked"); masked && masked->is_object())
            forEachMember(*masked, [&](std::string_view name, const auto& member) {
                const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
                // textOf would write a null member as the word "null", which would then pass for a
                // configured value; it becomes an empty text instead.
                const QString value = member->is_null() ? QString() : textOf(member);
                // Both containers are filled in the same step and must stay in agreement. The map
                // is for lookup and sorts by key, so "b", "a" as sent comes out as "a", "b"; only
                // the list keeps the service's order.
                c.configMasked.insert(key, value);
                c.configInOrder.emplace_back(key, value);
            });
        c.lastSyncAt = dateOrNull_(at(json, "last_sync_at"));
        c.lastResult = nestedOrNone<IntegrationSyncSummary>(json, "last_result");
        c.consent = nestedOrNone<IntegrationConsent>(json, "consent");
        return c;
    });
}

template <typename V>
IntegrationConfigOption readConfigOption(const V& value)
{
    return json::readRecord("IntegrationConfigOption", [&] {
        IntegrationConfigOption o;
        if (value.is_object()) {
            o.value = textForm(value, "value");
            // An option without a label shows its value: {"value": "x"} gives "x" for both. A bare
            // 3 in the other branch gives "3" for both.
            o.label = firstTextForm(value, {"label", "value"});
        } else {
            o.value = textOf(value);
            o.label = o.value;
        }
        return o;
    });
}

template <typename V>
IntegrationConfigField readConfigField(const V& json)
{
    return json::readRecord("IntegrationConfigField", [&] {
        IntegrationConfigField f;
        f.key = textForm(json, "key");
        f.label = firstTextForm(json, {"label", "key"});
        f.type = textForm(json, "type", QStringLiteral("text"));
        f.required = bool_(at(json, "required"));
        if (const auto list = at(json, "options"); list && list->is_array())
            for (const auto& e : *list)
                f.options.push_back(IntegrationConfigOption::fromJson(e));
        return f;
    });
}

template <typename V>
Integration readIntegration(const V& json)
{
    return json::readRecord("Integration", [&] {
        Integration i;
        i.slug = textForm(json, "slug");
        // The slug stands in for a missing name, so that the name shown and the initials made from
        // it have something to work with.
        i.name = firstTextForm(json, {"name", "slug"});
        i.category = textForm(json, "category", QStringLiteral("api"));
        // strOrNull_ refuses lists and objects, where textForm would show their JSON text to the
        // user; such a description ends up empty.
        i.description = strOrNull_(at(json, "description")).value_or(QString());
        i.logoUrl = strOrNull_(at(json, "logo_url"));
        // A missing status makes isComingSoon() true, so an entry the service did not qualify is
        // not taken for an available one.
        i.status = textForm(json, "status", QStringLiteral("coming_soon"));
        i.capabilities = stringList_(at(json, "capabilities"));
        i.configSchema = tolerantList<IntegrationConfigField>(json, "config_schema");
        i.openTab = strOrNull_(at(json, "open_tab"));
        i.connection = nestedOrNone<IntegrationConnection>(json, "connection");
        i.actions = stringList_(at(json, "actions"));
        return i;
    });
}

template <typename V>
IntegrationRun readRun(const V& json)
{
    return json::readRecord("IntegrationRun", [&] {
        IntegrationRun r;
        r.startedAt = dateOrNull_(at(json, "started_at"));
        r.finishedAt = dateOrNull_(at(json, "finished_at"));
        // A run sent without a status counts as "success", even when it has no finishing time.
        r.status = textForm(json, "status", QStringLiteral("success"));
        r.summary = nestedOrNone<IntegrationSyncSummary>(json, "summary");
        r.message = strOrNull_(at(json, "message"));
        return r;
    });
}

template <typename V>
IntegrationSyncResult readSyncResult(const V& json)
{
    return json::readRecord("IntegrationSyncResult", [&] {
        IntegrationSyncResult r;
        // A "run" that is no object reads as the empty one.
        const auto& runObject = objectOrNothing(at(json, "run"));
        // With the empty object the run still has its defaults: status "success", no dates and no
        // summary.
        r.run = IntegrationRun::fromJson(runObject);
        // The summary comes from "result" first, then from the run's own "summary", and is
        // otherwise empty. The object checks come before the reading because fromJson would accept
        // a bare value as a message: with "result": "ok" and a run summary of {"booked": 2}, the
        // text is passed over and booked is 2.
        if (const auto result = at(json, "result"); result && result->is_object())
            r.summary = IntegrationSyncSummary::fromJson(result);
        else if (const auto summary = at(runObject, "summary"); summary && summary->is_object())
            r.summary = IntegrationSyncSummary::fromJson(summary);
        else
            r.summary = IntegrationSyncSummary::fromJson(nullptr);
        return r;
    });
}

template <typename V>
IntegrationTestResult readTestResult(const V& json)
{
    return json::readRecord("IntegrationTestResult", [&] {
        IntegrationTestResult r;
        r.ok = bool_(at(json, "ok"));
        // The message is empty when none was sent, while the authorize address stays none, so the
        // two absences are tested differently.
        r.message = textForm(json, "message");
        r.authorizeUrl = textFormOrNone(json, "authorize_url");
        return r;
    });
}

template <typename V>
SyncResult readDossierSync(const V& json)
{
    return json::readRecord("SyncResult", [&] {
        SyncResult r;
        // These counters are plain numbers: unlike those of IntegrationSyncSummary, a missing one
        // reads as 0.
        r.documents = int_(at(json, "documents"));
        r.bankTransactions = int_(at(json, "bank_transactions"));
        r.fixedAssets = int_(at(json, "fixed_assets"));
        // Only a text counts as the reason; a flag such as true falls through to "status". There,
        // "in_progress" alone is taken over, so {"status": "done"} leaves coalesced none, which
        // means a synchronisation ran.
        if (const auto c = at(json, "coalesced"); c && c->is_string())
            r.coalesced = textOf(c);
        else if (const auto s = at(json, "status"); s && s->is_string() && textOf(s) == u"in_progress")
            r.coalesced = QStringLiteral("in_progress");
        r.coalescedAge = idOrNone(json, "coalesced_age");
        return r;
    });
}

} // namespace

// Takes a pointer so that null can stand for "no summary"; readSyncResult relies on this to get an
// empty one.
IntegrationSyncSummary IntegrationSyncSummary::fromJson(const Json* value) { return readSyncSummary(value); }
IntegrationSyncSummary IntegrationSyncSummary::fromJson(const JsonView& value) { return readSyncSummary(value); }

IntegrationConsent IntegrationConsent::fromJson(const Json& json) { return readConsent(json); }
IntegrationConsent IntegrationConsent::fromJson(const JsonView& json) { return readConsent(json); }

IntegrationConnection IntegrationConnection::fromJson(const Json& json) { return readConnection(json); }
IntegrationConnection IntegrationConnection::fromJson(const JsonView& json) { return readConnection(json); }

IntegrationConfigOption IntegrationConfigOption::fromJson(const Json& value) { return readConfigOption(value); }
IntegrationConfigOption IntegrationConfigOption::fromJson(const JsonView& value) { return readConfigOption(value); }

IntegrationConfigField IntegrationConfigField::fromJson(const Json& json) { return readConfigField(json); }
IntegrationConfigField IntegrationConfigField::fromJson(const JsonView& json) { return readConfigField(json); }

Integration Integration::fromJson(const Json& json) { return readIntegration(json); }
Integration Integration::fromJson(const JsonView& json) { return readIntegration(json); }

QString Integration::initials() const { return detail::badgeInitials(name); }

IntegrationRun IntegrationRun::fromJson(const Json& json) { return readRun(json); }
IntegrationRun IntegrationRun::fromJson(const JsonView& json) { return readRun(json); }

IntegrationSyncResult IntegrationSyncResult::fromJson(const Json& json) { return readSyncResult(json); }
IntegrationSyncResult IntegrationSyncResult::fromJson(const JsonView& json) { return readSyncResult(json); }

IntegrationTestResult IntegrationTestResult::fromJson(const Json& json) { return readTestResult(json); }
IntegrationTestResult IntegrationTestResult::fromJson(const JsonView& json) { return readTestResult(json); }

// Forwards to readDossierSync; the similarly named readSyncResult belongs to
// IntegrationSyncResult, the answer for a single integration.
SyncResult SyncResult::fromJson(const Json& json) { return readDossierSync(json); }
SyncResult SyncResult::fromJson(const JsonView& json) { return readDossierSync(json); }

} // namespace kv
