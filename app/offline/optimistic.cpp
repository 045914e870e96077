#include "offline/optimistic.h"

#include "models/json_tools.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "services/offline_access.h"
#include "util/decimal.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

std::string optimisticUtf8(const QString& text) { return text.toStdString(); }

// A with B laid over it, top level only.
void optimisticLay(Json& target, const Json& over)
{
    if (!over.is_object())
        return;
    for (auto it = over.begin(); it != over.end(); ++it)
        target[it.key()] = it.value();
}

// The member's value, or JSON null when absent.
Json optimisticValue(const Json& record, std::string_view key)
{
    const Json* v = json::at(record, key);
    return v ? *v : Json(nullptr);
}

bool optimisticHas(const Json& record, std::string_view key) { return record.is_object() && record.contains(key); }

// The text of a text or a number; empty for anything else.
QString optimisticText(const Json* v)
{
    if (!v || !(v->is_string() || v->is_number()))
        return {};
    return json::textOf(v);
}

// What the sync panel names a change by: the first of these members that is not blank.
std::optional<QString> optimisticSubjectOf(const std::optional<Json>& record)
{
    if (!record || !record->is_object())
        return std::nullopt;
    for (const char* key :
         {"name", "provisional_number", "number", "code", "label", "counterpart_name", "communication"}) {
        const QString text = optimisticText(json::at(*record, key));
        if (!text.trimmed().isEmpty())
            return text;
    }
    return std::nullopt;
}

Json optimisticAccountRef(const std::optional<Json>& account, std::optional<std::int64_t> id)
{
    Json ref = Json::object();
    if (!account || !account->is_object()) {
        ref["id"] = id.value_or(0);
        ref["number"] = "";
        ref["label"] = "";
        return ref;
    }
    ref["id"] = optimisticValue(*account, "id");
    ref["number"] = optimisticValue(*account, "number");
    ref["label"] = optimisticValue(*account, "label");
    ref["type"] = optimisticValue(*account, "type");
    return ref;
}

// An amount or a rate as typed or stored (text or number); 0 when unreadable.
Decimal optimisticAmount(const Json* v)
{
    if (json::absent(v))
        return Decimal();
    return Decimal::parse(json::textOf(v).trimmed()).value_or(Decimal());
}

QString optimisticIsoNow(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

} // namespace

OptimisticBuilder::OptimisticBuilder(OfflineHub& hub) : m_hub(hub) {}
OptimisticBuilder::~OptimisticBuilder() = default;

QCoro::Task<std::optional<Json>> OptimisticBuilder::find(QString company, QString segment,
                                                         std::optional<std::int64_t> id)
{
    if (id && *id < 0) {
        std::optional<Json> made;
        for (const Outbox::Change& c : m_hub.outbox().forCompany(m_hub.userScope(), company))
            if (c->tempId == id && segmentOfResource(c->resource) == segment) {
                made = c->optimistic;
                break;
            }
        co_return made;
    }
    std::optional<Json> found = co_await m_hub.cache().findItem(company, segment, id);
    co_return found;
}

QCoro::Task<Json> OptimisticBuilder::references(QString company, Json data)
{
    Json refs = Json::object();
    if (!data.is_object())
        co_return refs;
    struct Reference {
        const char* key;
        const char* target;
        const char* segment;
    };
    static const Reference table[] = {
        {"journal_id", "journal", "journals"},
        {"third_party_id", "third_party", "third-parties"},
        {"default_account_id", "default_account", "accounts"},
        {"default_vat_code_id", "default_vat_code", "vat-codes"},
        {"control_account_id", "control_account", "accounts"},
        {"asset_account_id", "asset_account", "accounts"},
        {"depreciation_account_id", "depreciation_account", "accounts"},
        {"expense_account_id", "expense_account", "accounts"},
    };
    for (const Reference& r : table) {
        if (!data.contains(r.key))
            continue;
        const std::optional<std::int64_t> id = jsonId(data[r.key]);
        std::optional<Json> found;
        if (id)
            found = co_await find(company, QString::fromLatin1(r.segment), id);
        if (found && std::string_view(r.key) == "third_party_id") {
            Json party = Json::object();
            party["id"] = optimisticValue(*found, "id");
            party["name"] = optimisticValue(*found, "name");
            found = std::move(party);
        }
        refs[r.target] = found ? *found : Json(nullptr);
    }
    co_return refs;
}

QCoro::Task<Json> OptimisticBuilder::genericRecord(QString company, QString resource, Json data)
{
    Json record = data.is_object() ? data : Json::object();
    const Json refs = co_await references(company, data);
    optimisticLay(record, refs);
    if (resource == u"fixed_assets"_s) {
        record["status"] = "active";
        record["source"] = "manual";
        record["lines"] = Json::array();
    }
    if (resource == u"journals"_s && !data.contains("is_active"))
        record["is_active"] = true;
    co_return record;
}

QCoro::Task<Json> OptimisticBuilder::entryRecord(QString company, QString kind, Json data)
{
    const QString companyPath = u"/companies/"_s + company;
    const OfflineCache::Query noQuery;
    const std::optional<CacheHit> dossierHit = co_await m_hub.cache().exact(companyPath, noQuery);
    const Json dossier = dossierHit && dossierHit->body.is_object() ? dossierHit->body : Json();

    // The journal: found, else the dossier's own list of journals.
    const std::optional<std::int64_t> journalId = jsonId(json::at(data, "journal_id"));
    std::optional<Json> journal = co_await find(company, u"journals"_s, journalId);
    if (!journal && dossier.is_object())
        if (const Json* journals = json::at(dossier, "journals"); journals && journals->is_array())
            for (const Json& j : *journals)
                if (j.is_object() && journalId && jsonId(json::at(j, "id")) == journalId) {
                    journal = j;
                    break;
                }

    const Json* dateValue = json::at(data, "entry_date");
    const QString entryDate =
        dateValue ? json::textOf(dateValue) : m_hub.now().toLocalTime().date().toString(u"yyyy-MM-dd"_s);

    // The last fiscal year whose dates hold the entry date; a year without an end holds none.
    Json fiscalYearId(nullptr);
    if (const Json* years = json::at(dossier, "fiscal_years"); years && years->is_array()) {
        for (const Json& year : *years) {
            if (!year.is_object())
                continue;
            const Json* starts = json::at(year, "starts_on");
            const Json* ends = json::at(year, "ends_on");
            const QString from = starts ? json::textOf(starts).left(10) : QString();
            const QString to = ends ? json::textOf(ends).left(10) : QString();
            if (from <= entryDate && entryDate <= to) {
                const std::optional<std::int64_t> id = jsonId(json::at(year, "id"));
                fiscalYearId = id ? Json(*id) : Json(nullptr);
            }
        }
    }

    std::vector<Json> lines;
    if (const Json* given = json::at(data, "lines"); given && given->is_array())
        for (const Json& line : *given)
            if (line.is_object())
                lines.push_back(line);

    std::optional<std::int64_t> partyId = jsonId(json::at(data, "third_party_id"));
    if (!partyId)
        for (const Json& line : lines)
            if ((partyId = jsonId(json::at(line, "third_party_id"))))
                break;
    const std::optional<Json> party = co_await find(company, u"third-parties"_s, partyId);

    Json entryLines = Json::array();
    if (kind == u"invoice"_s) {
        const Json* typeValue = journal ? json::at(*journal, "type") : nullptr;
        const QString type = typeValue ? json::textOf(typeValue) : u"purchase"_s;
        const bool debitSide = type == u"purchase"_s || type == u"sale_credit_note"_s;
        const auto sides = [debitSide](Json& line, Decimal amount) {
            line["debit"] = optimisticUtf8(debitSide ? amount.toString(2) : u"0.00"_s);
            line["credit"] = optimisticUtf8(debitSide ? u"0.00"_s : amount.toString(2));
        };
        Decimal vatTotal;
        Decimal gross;
        std::optional<QString> vatLabel;
        for (const Json& line : lines) {
            const Decimal amount = optimisticAmount(json::at(line, "amount"));
            const std::optional<Json> vatCode =
                co_await find(company, u"vat-codes"_s, jsonId(json::at(line, "vat_code_id")));
            const Decimal rate = vatCode ? optimisticAmount(json::at(*vatCode, "rate")) : Decimal();
            const Decimal vat = lineVat(amount, rate);
            vatTotal += vat;
            gross += amount + vat;
            if (!vatLabel && vatCode)
                if (const Json* code = json::at(*vatCode, "code"))
                    vatLabel = json::textOf(code);
            const std::optional<std::int64_t> accountId = jsonId(json::at(line, "account_id"));
            const std::optional<Json> account = co_await find(company, u"accounts"_s, accountId);
            Json out = Json::object();
            out["account"] = optimisticAccountRef(account, accountId);
            sides(out, amount);
            out["label"] = optimisticValue(line, "label");
            entryLines.push_back(std::move(out));
        }
        if (!vatTotal.isZero()) {
            Json vatLine = Json::object();
            vatLine["account"] =
                Json{{"id", 0}, {"number", ""}, {"label", optimisticUtf8(vatLabel.value_or(QString()))}};
            sides(vatLine, vatTotal);
            entryLines.push_back(std::move(vatLine));
        }
        Json control = Json::object();
        const Json* controlAccount = journal ? json::at(*journal, "control_account") : nullptr;
        if (controlAccount && controlAccount->is_object()) {
            control["account"] = optimisticAccountRef(*controlAccount, jsonId(json::at(*controlAccount, "id")));
        } else {
            const Json* name = party ? json::at(*party, "name") : nullptr;
            control["account"] =
                Json{{"id", 0}, {"number", ""}, {"label", name ? optimisticUtf8(json::textOf(name)) : std::string()}};
        }
        // The control line balances the others: on the side they are not on.
        control["debit"] = optimisticUtf8(debitSide ? u"0.00"_s : gross.toString(2));
        control["credit"] = optimisticUtf8(debitSide ? gross.toString(2) : u"0.00"_s);
        control["third_party_id"] = party ? optimisticValue(*party, "id") : Json(nullptr);
        entryLines.push_back(std::move(control));
    } else {
        for (const Json& line : lines) {
            const std::optional<std::int64_t> accountId = jsonId(json::at(line, "account_id"));
            const std::optional<Json> account = co_await find(company, u"accounts"_s, accountId);
            Json out = Json::object();
            out["account"] = optimisticAccountRef(account, accountId);
            const Json* debit = json::at(line, "debit");
            const Json* credit = json::at(line, "credit");
            out["debit"] = debit ? *debit : Json("0.00");
            out["credit"] = credit ? *credit : Json("0.00");
            out["label"] = optimisticValue(line, "label");
            out["third_party_id"] = optimisticValue(line, "third_party_id");
            entryLines.push_back(std::move(out));
        }
    }

    const QString provisional = co_await m_hub.outbox().nextProvisionalNumber(company);
    Json record = Json::object();
    record["number"] = 0;
    record["provisional_number"] = optimisticUtf8(provisional);
    record["entry_date"] = optimisticUtf8(entryDate);
    record["due_date"] = optimisticValue(data, "due_date");
    if (const Json* label = json::at(data, "label"))
        record["label"] = *label;
    else if (const Json* name = party ? json::at(*party, "name") : nullptr)
        record["label"] = *name;
    else if (const Json* reference = json::at(data, "reference"))
        record["label"] = *reference;
    else
        record["label"] = "";
    record["reference"] = optimisticValue(data, "reference");
    record["journal"] =
        journal ? *journal : Json{{"id", journalId.value_or(0)}, {"code", ""}, {"label", ""}, {"type", ""}};
    record["journal_id"] = journalId ? Json(*journalId) : Json(nullptr);
    record["fiscal_year_id"] = fiscalYearId;
    if (party)
        record["third_party"] = Json{{"id", optimisticValue(*party, "id")}, {"name", optimisticValue(*party, "name")}};
    record["lines"] = std::move(entryLines);
    record["status"] = "draft";
    co_return record;
}

QCoro::Task<QueuedMutation> OptimisticBuilder::queue(OutboxRoute route, QString method, QString path,
                                                     std::optional<Json> body, std::optional<QString> clientMutationId)
{
    Json data = body && body->is_object() ? jsonClone(*body) : Json::object();
    const QString segment = segmentOfResource(route.resource);
    const QString company = route.company;

    std::optional<std::int64_t> tempId;
    std::optional<QString> clientTempId;
    std::optional<std::int64_t> baseVersion;
    std::optional<Json> optimistic;
    std::optional<QString> subject;
    std::optional<Json> answer;

    if (route.resource == u"company_settings"_s) {
        const QString companyPath = u"/companies/"_s + company;
        const OfflineCache::Query noQuery;
        const std::optional<CacheHit> cached = co_await m_hub.cache().exact(companyPath, noQuery);
        if (!cached || !cached->body.is_object())
            throw OfflineException(u"offline.not_available"_s, false);
        baseVersion = jsonId(json::at(cached->body, "version"));
        if (const Json* name = json::at(cached->body, "name"))
            subject = json::textOf(name);
        Json merged = deepMerge(cached->body, data);
        merged["pending_sync"] = true;
        answer = std::move(merged);
    } else if (route.resource == u"document_lines"_s) {
        const std::optional<std::int64_t> accountId = jsonId(json::at(data, "account_id"));
        const std::optional<Json> account = co_await find(company, u"accounts"_s, accountId);
        Json patch = Json::object();
        patch["actual_account"] = accountId ? optimisticAccountRef(account, accountId) : Json(nullptr);
        patch["corrected_at"] = optimisticUtf8(optimisticIsoNow(m_hub.now()));
        const std::optional<Json> document = co_await find(company, u"documents"_s, route.parentId);
        std::optional<Json> line;
        if (const Json* lines = document ? json::at(*document, "lines") : nullptr; lines && lines->is_array())
            for (const Json& l : *lines)
                if (l.is_object() && route.id && jsonId(json::at(l, "id")) == route.id) {
                    line = l;
                    break;
                }
        baseVersion = line ? jsonId(json::at(*line, "version")) : std::nullopt;
        subject = optimisticSubjectOf(document);
        data["document_id"] = route.parentId ? Json(*route.parentId) : Json(nullptr);
        Json record = line ? *line : Json{{"id", route.id ? Json(*route.id) : Json(nullptr)}, {"position", 0}};
        optimisticLay(record, patch);
        record["pending_sync"] = true;
        answer = std::move(record);
        optimistic = std::move(patch);
    } else if (route.op == u"create"_s) {
        tempId = co_await m_hub.outbox().nextTempId();
        clientTempId = u"tmp-"_s + m_hub.newId();
        Json record;
        if (route.resource == u"entries"_s)
            record = co_await entryRecord(company, route.action.value_or(u"entry"_s), data);
        else
            record = co_await genericRecord(company, route.resource, data);
        record["id"] = *tempId;
        record["client_temp_id"] = optimisticUtf8(*clientTempId);
        record["pending_sync"] = true;
        subject = optimisticSubjectOf(record);
        optimistic = record;
        answer = std::move(record);
    } else if (route.op == u"update"_s) {
        const std::optional<Json> existing = co_await find(company, segment, route.id);
        baseVersion = existing ? jsonId(json::at(*existing, "version")) : std::nullopt;
        const Json refs = co_await references(company, data);
        Json record = existing && existing->is_object() ? *existing : Json::object();
        optimisticLay(record, data);
        subject = optimisticSubjectOf(record);
        optimisticLay(record, refs);
        record["id"] = route.id ? Json(*route.id) : Json(nullptr);
        record["pending_sync"] = true;
        answer = std::move(record);
        optimistic = refs;
    } else if (route.op == u"delete"_s) {
        const std::optional<Json> existing = co_await find(company, segment, route.id);
        baseVersion = existing ? jsonId(json::at(*existing, "version")) : std::nullopt;
        subject = optimisticSubjectOf(existing);
    } else if (route.op == u"action"_s) {
        const std::optional<Json> existing = co_await find(company, segment, route.id);
        baseVersion = existing ? jsonId(json::at(*existing, "version")) : std::nullopt;
        const QString action = route.action.value_or(QString());
        const char* status = action == u"ignore"_s ? "ignored" : action == u"book"_s ? "booked" : "pending";
        Json patch = Json{{"status", status}};
        subject = optimisticSubjectOf(existing);
        Json record = existing && existing->is_object() ? *existing : Json::object();
        optimisticLay(record, patch);
        record["id"] = route.id ? Json(*route.id) : Json(nullptr);
        record["pending_sync"] = true;
        answer = std::move(record);
        optimistic = std::move(patch);
    } else {
        throw OfflineException(u"offline.requires_connection"_s, true);
    }

    PendingMutation change;
    change.clientMutationId = clientMutationId && !clientMutationId->isEmpty() ? *clientMutationId : m_hub.newId();
    change.operationId = m_hub.currentOperationId(true);
    change.userScope = m_hub.userScope();
    change.company = company;
    change.occurredAt = m_hub.now().toUTC();
    change.resource = route.resource;
    change.op = route.op;
    change.priority = route.priority;
    change.method = method.toUpper();
    change.path = path;
    change.id = route.id;
    change.parentId = route.parentId;
    change.action = route.action;
    change.tempId = tempId;
    change.clientTempId = clientTempId;
    change.baseVersion = baseVersion;
    change.optimistic = optimistic;
    change.subject = subject;
    change.data = std::move(data);

    Outbox::Change stored = co_await m_hub.outbox().enqueue(std::move(change));
    // An edit of a record made offline was folded into its creation: the creation's record
    // now holds the edit and is what the view should show.
    if (route.op == u"update"_s && route.id && *route.id < 0 && stored && stored->op == u"create"_s)
        answer = stored->optimistic;
    QueuedMutation queued{stored, answer};
    co_return queued;
}

} // namespace kv
