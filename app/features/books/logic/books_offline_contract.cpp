/*
 * Describes to the offline layer how the books work without a connection: what to download ahead,
 * which answers to cache, which writes may queue and what a queued record looks like meanwhile.
 * booksOfflineContract gathers these and hands over the prefetch function and the record builders
 * as callbacks. For an entry or invoice, the builder looks up the journal, party and accounts,
 * works out the lines and returns a draft under a provisional number. Records that can't be found
 * don't stop it: placeholders or null take their place.
 */
#include "features/books/logic/books_offline_contract.h"

#include <utility>
#include <vector>

#include "models/json_tools.h"
#include "services/request_builders.h"
#include "util/decimal.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::string booksUtf8(const QString& text) { return text.toStdString(); }

// The member's value, or JSON null when absent.
Json booksValue(const Json& record, std::string_view key)
{
    // Returns a copy, so the result stays valid when the record it came from goes away.
    const Json* v = json::at(record, key);
    return v ? *v : Json(nullptr);
}

// An amount or a rate as typed or stored (text or number); 0 when unreadable.
Decimal booksAmount(const Json* v)
{
    if (json::absent(v))
        return Decimal();
    return Decimal::parse(json::textOf(v).trimmed()).value_or(Decimal());
}

// The optimistic journal entry of the kind "entry" or "invoice".
QCoro::Task<Json> booksEntryRecord(OptimisticLookup& lookup, DossierToken company, QString kind, Json data)
{
    const std::optional<Json> dossierHit = co_await lookup.cachedDossier(company);
    const Json dossier = dossierHit && dossierHit->is_object() ? *dossierHit : Json();

    // The journal: found, else the dossier's own list of journals.
    const std::optional<std::int64_t> journalId = jsonId(json::at(data, "journal_id"));
    // The fallback below needs a readable id: without one no journal matches, and the record later
    // gets a blank placeholder journal.
    std::optional<Json> journal = co_await lookup.find(company, u"journals"_s, journalId);
    if (!journal && dossier.is_object())
        if (const Json* journals = json::at(dossier, "journals"); journals && journals->is_array())
            for (const Json& j : *journals)
                if (j.is_object() && journalId && jsonId(json::at(j, "id")) == journalId) {
                    journal = j;
                    break;
                }

    const Json* dateValue = json::at(data, "entry_date");
    const QString entryDate =
        dateValue ? json::textOf(dateValue) : lookup.now().toLocalTime().date().toString(u"yyyy-MM-dd"_s);

    // The last fiscal year whose dates hold the entry date; a year without an end holds none.
    Json fiscalYearId(nullptr);
    if (const Json* years = json::at(dossier, "fiscal_years"); years && years->is_array()) {
        for (const Json& year : *years) {
            if (!year.is_object())
                continue;
            // The dates are compared as text, which gives calendar order only because they are
            // written yyyy-MM-dd; left(10) cuts off a time part. A year from 2024-07-01 to
            // 2025-06-30 holds 2025-01-15. A missing start becomes an empty string, which sorts
            // before every date, so such a year is open at the beginning.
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

    // Elements that aren't objects are dropped here, so the loops below can read members from each
    // line without checking again.
    std::vector<Json> lines;
    if (const Json* given = json::at(data, "lines"); given && given->is_array())
        for (const Json& line : *given)
            if (line.is_object())
                lines.push_back(line);

    // The party named on the document wins; otherwise the first line with a readable id supplies
    // it. The assignment inside the condition is intended and ends the search.
    std::optional<std::int64_t> partyId = jsonId(json::at(data, "third_party_id"));
    if (!partyId)
        for (const Json& line : lines)
            if ((partyId = jsonId(json::at(line, "third_party_id"))))
                break;
    const std::optional<Json> party = co_await lookup.find(company, u"third-parties"_s, partyId);

    Json entryLines = Json::array();
    if (kind == u"invoice"_s) {
        const Json* typeValue = journal ? json::at(*journal, "type") : nullptr;
        // An unknown journal, or one without a type, is booked as a purchase.
        const QString type = typeValue ? json::textOf(typeValue) : u"purchase"_s;
        const bool debitSide = type == u"purchase"_s || type == u"sale_credit_note"_s;
        // Writes both sides of a line: the amount with two decimals on the side chosen by the
        // journal type, "0.00" on the other.
        const auto sides = [debitSide](Json& line, Decimal amount) {
            line["debit"] = booksUtf8(debitSide ? amount.toString(2) : u"0.00"_s);
            line["credit"] = booksUtf8(debitSide ? u"0.00"_s : amount.toString(2));
        };
        Decimal vatTotal;
        Decimal gross;
        std::optional<QString> vatLabel;
        // One pass writes a line per amount and sums the VAT and the gross total. If a purchase
        // has one line of 100.00 and lineVat returns 20.00, the record gets a debit of 100.00, a
        // VAT debit of 20.00 and a control credit of 120.00. For a sale the sides swap.
        for (const Json& line : lines) {
            const Decimal amount = booksAmount(json::at(line, "amount"));
            const std::optional<Json> vatCode =
                co_await lookup.find(company, u"vat-codes"_s, jsonId(json::at(line, "vat_code_id")));
            // A line whose VAT code can't be found counts with rate zero but keeps its net amount.
            const Decimal rate = vatCode ? booksAmount(json::at(*vatCode, "rate")) : Decimal();
            const Decimal vat = lineVat(amount, rate);
            vatTotal += vat;
            gross += amount + vat;
            // All VAT goes into a single line, so only the first code found gives it a label, even
            // when the lines use several codes.
            if (!vatLabel && vatCode)
                if (const Json* code = json::at(*vatCode, "code"))
                    vatLabel = json::textOf(code);
            const std::optional<std::int64_t> accountId = jsonId(json::at(line, "account_id"));
            const std::optional<Json> account = co_await lookup.find(company, u"accounts"_s, accountId);
            Json out = Json::object();
            out["account"] = accountReference(account, accountId);
            sides(out, amount);
            out["label"] = booksValue(line, "label");
            entryLines.push_back(std::move(out));
        }
        // No VAT line is written when the sum is zero, which also happens when positive and
        // negative VAT cancel out.
        if (!vatTotal.isZero()) {
            Json vatLine = Json::object();
            vatLine["account"] = Json{{"id", 0}, {"number", ""}, {"label", booksUtf8(vatLabel.value_or(QString()))}};
            sides(vatLine, vatTotal);
            entryLines.push_back(std::move(vatLine));
        }
        Json control = Json::object();
        // The control account comes from the journal. Failing that, a placeholder with id 0
        // carries the party's name as its label, or an empty label when there is no party.
        const Json* controlAccount = journal ? json::at(*journal, "control_account") : nullptr;
        if (controlAccount && controlAccount->is_object()) {
            control["account"] = accountReference(*controlAccount, jsonId(json::at(*controlAccount, "id")));
        } else {
            const Json* name = party ? json::at(*party, "name") : nullptr;
            control["account"] =
                Json{{"id", 0}, {"number", ""}, {"label", name ? booksUtf8(json::textOf(name)) : std::string()}};
        }
        // The control line balances the others: on the side they are not on.
        control["debit"] = booksUtf8(debitSide ? u"0.00"_s : gross.toString(2));
        control["credit"] = booksUtf8(debitSide ? gross.toString(2) : u"0.00"_s);
        control["third_party_id"] = party ? booksValue(*party, "id") : Json(nullptr);
        entryLines.push_back(std::move(control));
    } else {
        // A plain entry keeps its debit and credit values as they were given: nothing is parsed,
        // summed or balanced here, and a missing side becomes "0.00".
        for (const Json& line : lines) {
            const std::optional<std::int64_t> accountId = jsonId(json::at(line, "account_id"));
            const std::optional<Json> account = co_await lookup.find(company, u"accounts"_s, accountId);
            Json out = Json::object();
            out["account"] = accountReference(account, accountId);
            const Json* debit = json::at(line, "debit");
            const Json* credit = json::at(line, "credit");
            out["debit"] = debit ? *debit : Json("0.00");
            out["credit"] = credit ? *credit : Json("0.00");
            out["label"] = booksValue(line, "label");
            out["third_party_id"] = booksValue(line, "third_party_id");
            entryLines.push_back(std::move(out));
        }
    }

    const QString provisional = co_await lookup.nextProvisionalNumber(company);
    Json record = Json::object();
    // Number 0 goes with the draft status; the provisional number is what tells this record apart
    // from other drafts.
    record["number"] = 0;
    record["provisional_number"] = booksUtf8(provisional);
    record["entry_date"] = booksUtf8(entryDate);
    record["due_date"] = booksValue(data, "due_date");
    // The label falls back in order from the entry's own label to the party's name, then the
    // reference, then an empty string.
    if (const Json* label = json::at(data, "label"))
        record["label"] = *label;
    else if (const Json* name = party ? json::at(*party, "name") : nullptr)
        record["label"] = *name;
    else if (const Json* reference = json::at(data, "reference"))
        record["label"] = *reference;
    else
        record["label"] = "";
    record["reference"] = booksValue(data, "reference");
    // The placeholder journal keeps the requested id, or 0 without one, whereas journal_id below
    // becomes null in that case.
    record["journal"] =
        journal ? *journal : Json{{"id", journalId.value_or(0)}, {"code", ""}, {"label", ""}, {"type", ""}};
    record["journal_id"] = journalId ? Json(*journalId) : Json(nullptr);
    record["fiscal_year_id"] = fiscalYearId;
    // Without a party the third_party key is left out altogether rather than set to null.
    if (party)
        record["third_party"] = Json{{"id", booksValue(*party, "id")}, {"name", booksValue(*party, "name")}};
    record["lines"] = std::move(entryLines);
    record["status"] = "draft";
    co_return record;
}

// The download's lists and figures of the books, at their places in the queue.
std::vector<PrefetchRequest> booksPrefetch(const PrefetchScope& scope)
{
    const QString base = requests::companyPath(scope.token);
    std::vector<PrefetchRequest> requests;
    const auto add = [&requests](int place, QString path, Json query = Json::object(), bool paged = false) {
        requests.push_back(prefetchRequest(place, std::move(path), std::move(query), paged));
    };
    add(40, base + u"/journals"_s);
    add(50, base + u"/journal-rules"_s);
    // The accounts are fetched as two separate lists, split by the postable flag.
    add(70, base + u"/accounts"_s, Json{{"postable", 1}});
    add(80, base + u"/accounts"_s, Json{{"postable", 0}});
    Json entries = Json::object();
    // Without a fiscal year in the scope the filter is omitted, so the request isn't limited to
    // one year.
    if (scope.fiscalYearId)
        entries["fiscal_year_id"] = *scope.fiscalYearId;
    entries["page"] = 1;
    entries["per_page"] = 100;
    add(180, base + u"/entries"_s, entries, true);
    add(190, base + u"/recurring-entries"_s);
    add(260, base + u"/fixed-assets"_s);
    // These four figures exist per fiscal year and take places 270, 280, 290 and 300. Without a
    // year they are skipped, and the requests after them still start at 380.
    if (scope.fiscalYearId) {
        const QString years = base + u"/fiscal-years/"_s + QString::number(*scope.fiscalYearId);
        int place = 270;
        for (const char* tail : {"/trial-balance", "/financial-statements", "/balance-by-period", "/consistency"}) {
            add(place, years + QLatin1String(tail));
            place += 10;
        }
    }
    int place = 380;
    for (const char* tail : {"/history", "/history/users", "/trash", "/activity"}) {
        add(place, base + QLatin1String(tail));
        place += 10;
    }
    return requests;
}

void booksAppend(std::vector<QueuedRoute>& to, std::vector<QueuedRoute> routes)
{
    // The list is taken by value, so its elements can be moved out without affecting the caller's
    // own copy.
    to.insert(to.end(), std::make_move_iterator(routes.begin()), std::make_move_iterator(routes.end()));
}

} // namespace

// The two cases differ in shape. An account that wasn't found yields the given id, or 0, with
// empty texts and no type key; a found one yields its own values, with null for each that is
// absent.
Json accountReference(const std::optional<Json>& account, std::optional<std::int64_t> id)
{
    Json ref = Json::object();
    if (!account || !account->is_object()) {
        ref["id"] = id.value_or(0);
        ref["number"] = "";
        ref["label"] = "";
        return ref;
    }
    ref["id"] = booksValue(*account, "id");
    ref["number"] = booksValue(*account, "number");
    ref["label"] = booksValue(*account, "label");
    ref["type"] = booksValue(*account, "type");
    return ref;
}

OfflineContract booksOfflineContract()
{
    // The cache rules compare the whole sub-path: "/accounts" matches, while "/accounts/12" would
    // not.
    OfflineContract contract;
    contract.feature = u"books"_s;
    contract.prefetch = &booksPrefetch;
    // The chart of accounts and the journals, read by every entry form, change seldom.
    contract.cacheFamilies = {
        CacheFamilyRule{CacheFamily{u"accounts"_s, std::chrono::seconds(900)},
                        [](const QString& path) { return subPathOf(path) == u"/accounts"_s; }},
        CacheFamilyRule{CacheFamily{u"journals"_s, std::chrono::seconds(300)},
                        [](const QString& path) { return subPathOf(path) == u"/journals"_s; }},
    };

    // An entry or a purchase or sales invoice booked offline is pushed after the records it
    // may name (accounts, journals, third parties).
    contract.queued = {
        QueuedRoute{{u"POST"_s}, u"entries"_s, u"entries"_s, u"create"_s, 2, u"entry"_s, false},
        QueuedRoute{{u"POST"_s}, u"entries/invoice"_s, u"entries"_s, u"create"_s, 2, u"invoice"_s, false},
    };
    // Records an entry may name carry 0 here, below the 2 of the entries; fixed assets follow with
    // 3.
    booksAppend(contract.queued, recordRoutes(u"accounts"_s, 0, true, true, false));
    booksAppend(contract.queued, recordRoutes(u"journals"_s, 0, true, true, true));
    booksAppend(contract.queued, recordRoutes(u"journal_rules"_s, 0, true, true, true));
    booksAppend(contract.queued, recordRoutes(u"recurring_entries"_s, 0, true, true, true));
    booksAppend(contract.queued, recordRoutes(u"analytic_codes"_s, 0, true, true, true));
    booksAppend(contract.queued, recordRoutes(u"fixed_assets"_s, 3, true, false, false));

    const QString accounts = u"accounts"_s;
    const QString journals = u"journals"_s;
    // A conflict over a journal names its fields as the journal editor does.
    contract.fieldLabels = {
        FieldLabel{journals, u"code"_s, u"journals.code"_s},
        FieldLabel{journals, u"type"_s, u"journals.col_type"_s},
        FieldLabel{journals, u"label"_s, u"journals.label"_s},
        FieldLabel{journals, u"description"_s, u"journals.description"_s},
        FieldLabel{journals, u"control_account_id"_s, u"journals.control_account"_s},
        FieldLabel{journals, u"iban"_s, u"journals.iban"_s},
        FieldLabel{journals, u"is_default"_s, u"journals.default_for_type"_s},
    };
    // Each row ties an id field to the resource it refers to and, where given, to the field
    // holding the nested record. A journal thus appears as journal_id and journal, both of which
    // booksEntryRecord writes.
    contract.pointers = {
        RecordPointer{accounts, u"account_id"_s, {}, 0, {}},
        RecordPointer{accounts, u"default_account_id"_s, u"default_account"_s, 30, {}},
        RecordPointer{accounts, u"control_account_id"_s, u"control_account"_s, 50, {}},
        RecordPointer{accounts, u"asset_account_id"_s, u"asset_account"_s, 60, {}},
        RecordPointer{accounts, u"depreciation_account_id"_s, u"depreciation_account"_s, 70, {}},
        RecordPointer{accounts, u"expense_account_id"_s, u"expense_account"_s, 80, {}},
        RecordPointer{accounts, u"counterpart_account_id"_s, {}, 0, {}},
        RecordPointer{journals, u"journal_id"_s, u"journal"_s, 10, {}},
        RecordPointer{journals, u"target_journal_id"_s, {}, 0, {}},
        RecordPointer{u"analytic_codes"_s, u"analytic_code_id"_s, {}, 0, {}},
    };

    RecordBuilder entries;
    entries.resource = u"entries"_s;
    // The builders are coroutines that capture nothing and take route and data by value, so these
    // survive a suspension. The lookup is a reference and must live until the task ends. A route
    // without an action is built as a plain entry.
    entries.created = [](OptimisticLookup& lookup, OutboxRoute route, Json data) -> QCoro::Task<Json> {
        return booksEntryRecord(lookup, route.company, route.action.value_or(u"entry"_s), std::move(data));
    };
    RecordBuilder journal;
    journal.resource = journals;
    journal.created = [](OptimisticLookup& lookup, OutboxRoute route, Json data) -> QCoro::Task<Json> {
        Json record = co_await plainCreatedRecord(lookup, route.company, data);
        // Only a missing is_active is filled in; a false given by the user is not overridden.
        if (!data.contains("is_active"))
            record["is_active"] = true;
        co_return record;
    };
    RecordBuilder fixedAsset;
    fixedAsset.resource = u"fixed_assets"_s;
    fixedAsset.created = [](OptimisticLookup& lookup, OutboxRoute route, Json data) -> QCoro::Task<Json> {
        Json record = co_await plainCreatedRecord(lookup, route.company, data);
        // These three are set unconditionally and replace whatever the copied data held under the
        // same keys.
        record["status"] = "active";
        record["source"] = "manual";
        record["lines"] = Json::array();
        co_return record;
    };
    contract.builders = {std::move(entries), std::move(journal), std::move(fixedAsset)};
    return contract;
}

} // namespace kv
