#include "models/integration.h"

#include "models/name_initials.h"

namespace kv {

using namespace json;

namespace {

// Text form of the first of `keys` that holds a value; `fallback` when none does.
QString firstTextForm(const Json& obj, std::initializer_list<std::string_view> keys, const QString& fallback = {})
{
    for (std::string_view key : keys)
        if (const Json* v = at(obj, key))
            return textOf(v);
    return fallback;
}

// The object elements of a list, copied; anything else gives no elements.
std::vector<Json> objectsOf(const Json& obj, std::string_view key)
{
    std::vector<Json> out;
    const Json* list = at(obj, key);
    if (!list || !list->is_array())
        return out;
    for (const Json& e : *list)
        if (e.is_object())
            out.push_back(e);
    return out;
}

} // namespace

IntegrationSyncSummary IntegrationSyncSummary::fromJson(const Json* value)
{
    return json::readRecord("IntegrationSyncSummary", [&] {
        IntegrationSyncSummary s;
        if (absent(value))
            return s;
        if (!value->is_object()) {
            s.message = textOf(value);
            return s;
        }
        const Json& j = *value;
        s.missingItems = objectsOf(j, "missing_items");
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
        if (const Json* list = at(j, "addresses"); list && list->is_array())
            for (const Json& e : *list)
                s.addresses << textOf(e);
        s.history = objectsOf(j, "history");
        s.authorizeUrl = textFormOrNone(j, "authorize_url");
        if (const Json* c = at(j, "connected"))
            s.connected = bool_(c);
        s.bookedRemote = idOrNone(j, "booked_remote");
        s.folder = textFormOrNone(j, "folder");
        return s;
    });
}

IntegrationConsent IntegrationConsent::fromJson(const Json& json)
{
    return json::readRecord("IntegrationConsent", [&] {
        IntegrationConsent c;
        c.givenAt = dateOrNull_(at(json, "given_at"));
        c.by = textFormOrNone(json, "by");
        return c;
    });
}

IntegrationConnection IntegrationConnection::fromJson(const Json& json)
{
    return json::readRecord("IntegrationConnection", [&] {
        IntegrationConnection c;
        c.isActive = bool_(at(json, "is_active"));
        c.status = textForm(json, "status", QStringLiteral("disconnected"));
        if (const auto masked = mapOrNull_(at(json, "config_masked")))
            for (auto it = masked->begin(); it != masked->end(); ++it)
            {
                const QString key = fromUtf8(it.key());
                const QString value = it.value().is_null() ? QString() : textOf(it.value());
                c.configMasked.insert(key, value);
                c.configInOrder.emplace_back(key, value);
            }
        c.lastSyncAt = dateOrNull_(at(json, "last_sync_at"));
        c.lastResult = nestedOrNone<IntegrationSyncSummary>(json, "last_result");
        c.consent = nestedOrNone<IntegrationConsent>(json, "consent");
        return c;
    });
}

IntegrationConfigOption IntegrationConfigOption::fromJson(const Json& value)
{
    return json::readRecord("IntegrationConfigOption", [&] {
        IntegrationConfigOption o;
        if (value.is_object()) {
            o.value = textForm(value, "value");
            o.label = firstTextForm(value, {"label", "value"});
        } else {
            o.value = textOf(value);
            o.label = o.value;
        }
        return o;
    });
}

IntegrationConfigField IntegrationConfigField::fromJson(const Json& json)
{
    return json::readRecord("IntegrationConfigField", [&] {
        IntegrationConfigField f;
        f.key = textForm(json, "key");
        f.label = firstTextForm(json, {"label", "key"});
        f.type = textForm(json, "type", QStringLiteral("text"));
        f.required = bool_(at(json, "required"));
        if (const Json* list = at(json, "options"); list && list->is_array())
            for (const Json& e : *list)
                f.options.push_back(IntegrationConfigOption::fromJson(e));
        return f;
    });
}

Integration Integration::fromJson(const Json& json)
{
    return json::readRecord("Integration", [&] {
        Integration i;
        i.slug = textForm(json, "slug");
        i.name = firstTextForm(json, {"name", "slug"});
        i.category = textForm(json, "category", QStringLiteral("api"));
        i.description = strOrNull_(at(json, "description")).value_or(QString());
        i.logoUrl = strOrNull_(at(json, "logo_url"));
        i.status = textForm(json, "status", QStringLiteral("coming_soon"));
        i.capabilities = stringList_(at(json, "capabilities"));
        i.configSchema = tolerantList<IntegrationConfigField>(json, "config_schema");
        i.openTab = strOrNull_(at(json, "open_tab"));
        i.connection = nestedOrNone<IntegrationConnection>(json, "connection");
        i.actions = stringList_(at(json, "actions"));
        return i;
    });
}

QString Integration::initials() const { return detail::badgeInitials(name); }

IntegrationRun IntegrationRun::fromJson(const Json& json)
{
    return json::readRecord("IntegrationRun", [&] {
        IntegrationRun r;
        r.startedAt = dateOrNull_(at(json, "started_at"));
        r.finishedAt = dateOrNull_(at(json, "finished_at"));
        r.status = textForm(json, "status", QStringLiteral("success"));
        r.summary = nestedOrNone<IntegrationSyncSummary>(json, "summary");
        r.message = strOrNull_(at(json, "message"));
        return r;
    });
}

IntegrationSyncResult IntegrationSyncResult::fromJson(const Json& json)
{
    return json::readRecord("IntegrationSyncResult", [&] {
        IntegrationSyncResult r;
        const Json runObject = mapOrEmpty(json, "run");
        r.run = IntegrationRun::fromJson(runObject);
        if (const Json* result = at(json, "result"); result && result->is_object())
            r.summary = IntegrationSyncSummary::fromJson(result);
        else if (const Json* summary = at(runObject, "summary"); summary && summary->is_object())
            r.summary = IntegrationSyncSummary::fromJson(summary);
        else
            r.summary = IntegrationSyncSummary::fromJson(nullptr);
        return r;
    });
}

IntegrationTestResult IntegrationTestResult::fromJson(const Json& json)
{
    return json::readRecord("IntegrationTestResult", [&] {
        IntegrationTestResult r;
        r.ok = bool_(at(json, "ok"));
        r.message = textForm(json, "message");
        r.authorizeUrl = textFormOrNone(json, "authorize_url");
        return r;
    });
}

SyncResult SyncResult::fromJson(const Json& json)
{
    return json::readRecord("SyncResult", [&] {
        SyncResult r;
        r.documents = int_(at(json, "documents"));
        r.bankTransactions = int_(at(json, "bank_transactions"));
        r.fixedAssets = int_(at(json, "fixed_assets"));
        if (const Json* c = at(json, "coalesced"); c && c->is_string())
            r.coalesced = fromUtf8(c->get_ref<const std::string&>());
        else if (const Json* s = at(json, "status");
                 s && s->is_string() && s->get_ref<const std::string&>() == "in_progress")
            r.coalesced = QStringLiteral("in_progress");
        r.coalescedAge = idOrNone(json, "coalesced_age");
        return r;
    });
}

} // namespace kv
