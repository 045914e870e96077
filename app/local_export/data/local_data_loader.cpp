/*
 * Builds the LocalDataset of one dossier from answers kept in the device's cache. load works in
 * numbered steps that fill one JSON object, data, and one map of storing times, sources. The first
 * steps settle the company, its years and the chosen year, which later steps lean on; the steps
 * for single groups run only when needs names them, and a group not asked for leaves no keys
 * behind. Single answers come through exact, paged lists through pages, which joins the kept pages
 * and tells whether they make up the whole list.
 */
#include "local_export/data/local_data_loader.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>
#include <set>

#include "local_export/generators/export_text.h"
#include "local_export/generators/local_reports.h"
#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "services/api_client.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// UTC gives the stamps one common zone: 12:00 at +02:00 is written as 10:00:00.000Z.
QString loaderStamp(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

// The list of a list answer as copies of its map elements.
std::vector<Json> loaderMaps(const Json& body)
{
    std::vector<Json> out;
    const Json* list = listOf(body);
    if (!list)
        return out;
    for (const Json& element : *list)
        if (element.is_object())
            out.push_back(element);
    return out;
}

Json loaderArray(std::vector<Json> items)
{
    // A default Json is null; starting from an array keeps an empty list a list.
    Json out = Json::array();
    for (Json& item : items)
        out.push_back(std::move(item));
    return out;
}

} // namespace

QCoro::Task<std::optional<std::pair<Json, QDateTime>>> LocalDataLoader::exact(QString path,
                                                                              QMap<QString, QString> query)
{
    if (!m_hub.store().available())
        co_return std::nullopt;
    std::optional<CacheHit> hit = co_await m_hub.cache().exact(path, query);
    // The client words some families in the user's language and asks them with a "locale"
    // (the VAT returns among them): their answers are kept under it. Asked without one, the
    // latest answer in any of the languages stands in.
    if (!hit && !query.contains(u"locale"_s)) {
        for (const QString& language : ExportText::languages()) {
            QMap<QString, QString> worded = query;
            worded.insert(u"locale"_s, language);
            std::optional<CacheHit> other = co_await m_hub.cache().exact(path, std::move(worded));
            // The languages are all tried, not just up to the first hit: with a French answer of
            // Monday and a Dutch one of Tuesday, the Dutch one is returned. On equal times the
            // language tried earlier stays.
            if (other && (!hit || other->storedAt > hit->storedAt))
                hit = std::move(other);
        }
    }
    if (!hit)
        co_return std::nullopt;
    co_return std::optional(std::pair<Json, QDateTime>(std::move(hit->body), hit->storedAt));
}

QCoro::Task<bool> LocalDataLoader::perimeterKnown()
{
    // companyInPerimeter gives nothing both when the list is not cached and when the dossier is
    // not in it; this tells the two apart.
    const auto list = co_await exact(u"/companies"_s);
    co_return list.has_value();
}

QCoro::Task<std::optional<Json>> LocalDataLoader::companyInPerimeter(DossierToken token)
{
    const auto list = co_await exact(u"/companies"_s);
    if (!list)
        co_return std::nullopt;
    // The second test stops a company without public_token from matching through the text made of
    // a missing value. loaderMaps returns copies, so the match can be moved out.
    for (Json& company : loaderMaps(list->first))
        if (textOfValue(json::at(company, "public_token")) == token.text() && json::at(company, "public_token"))
            co_return std::optional<Json>(std::move(company));
    co_return std::nullopt;
}

QCoro::Task<std::optional<CachedList>> LocalDataLoader::pages(QString path, QMap<QString, QString> filter)
{
    LocalStore& store = m_hub.store();
    if (!store.available())
        co_return std::nullopt;
    // The closing bar ends the path, so keys of longer paths below it are left out.
    const QStringList keys = co_await store.cacheKeys(m_hub.userScope() + u"|GET|"_s + path + u'|');
    std::vector<std::pair<std::int64_t, QString>> kept;
    for (const QString& key : keys) {
        // A key too long to be kept whole is shortened with a digest: its query is unknown.
        if (key.contains(u'#'))
            continue;
        QMap<QString, QString> query = LocalStore::queryOfKey(key);
        const QString page = query.value(u"page"_s);
        // How a list was cut into pages does not change what it lists, so the paging parameters go
        // before the comparison. What remains must equal the filter entirely: with an empty
        // filter, a page kept for a search is left out rather than taken for part of the full
        // list.
        for (const char* paging : {"page", "per_page", "limit"})
            query.remove(QString::fromLatin1(paging));
        if (query != filter)
            continue;
        bool ok = false;
        const qlonglong number = page.toLongLong(&ok);
        // A query without a readable page number stands for the first page.
        kept.emplace_back(ok ? number : 1, key);
    }
    if (kept.empty())
        co_return std::nullopt;
    // Lower pages are read first because the first copy of a record wins. Keys of the same page
    // number, for instance with different per_page values, keep the order the store gave them.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    CachedList out;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> lastPage;
    std::set<std::int64_t> seenPages;
    std::set<std::int64_t> seenIds;
    for (const auto& [page, key] : kept) {
        const std::optional<CacheEntry> entry = co_await store.readCache(key);
        if (!entry)
            continue;
        const Json* list = listOf(entry->body);
        if (!list)
            continue;
        seenPages.insert(page);
        if (entry->body.is_object()) {
            if (!total)
                total = jsonId(json::at(entry->body, "total"));
            if (!lastPage)
                lastPage = jsonId(json::at(entry->body, "last_page"));
        }
        // The joined list is only as fresh as its oldest page.
        if (!out.storedAt || entry->storedAt < *out.storedAt)
            out.storedAt = entry->storedAt;
        // Ids of the current page wait here and join seenIds after the loop; put in at once, they
        // would drop the repeats within the page.
        std::set<std::int64_t> pageIds;
        for (const Json& element : *list) {
            if (!element.is_object())
                continue;
            // A record met on an earlier page (the list shifted between downloads) stays as
            // that page had it; a page's own repeats are the list's.
            const std::optional<std::int64_t> id = jsonId(json::at(element, "id"));
            if (id && seenIds.count(*id))
                continue;
            if (id)
                pageIds.insert(*id);
            out.items.push_back(element);
        }
        seenIds.insert(pageIds.begin(), pageIds.end());
    }
    // A total is compared with the records held: 100 of 120 is incomplete. Without one, the
    // distinct page numbers are counted against last_page, so pages 1 and 2 of 3 are incomplete. A
    // list that names neither is taken as not paged and so complete.
    if (total)
        out.complete = static_cast<std::int64_t>(out.items.size()) >= *total;
    else if (!lastPage)
        out.complete = true;
    else
        out.complete = static_cast<std::int64_t>(seenPages.size()) >= *lastPage;
    co_return out;
}

QCoro::Task<LocalDataset> LocalDataLoader::load(DossierToken token, std::optional<std::int64_t> fiscalYearId)
{
    // The star stands for all groups in the test that wants makes in the other overload.
    QSet<QString> all;
    all.insert(u"*"_s);
    return load(std::move(token), fiscalYearId, std::move(all));
}

QCoro::Task<LocalDataset> LocalDataLoader::load(DossierToken token, std::optional<std::int64_t> fiscalYearId,
                                                QSet<QString> needs)
{
    // needs is a by-value parameter and so lives in the coroutine frame; the reference held by
    // wants stays good across each co_await.
    const auto wants = [&needs](const char* group) {
        return needs.contains(u"*"_s) || needs.contains(QString::fromLatin1(group));
    };
    const QString base = u"/companies/"_s + seg(token);
    Json data = Json::object();
    Json sources = Json::object();
    // A name that gets no stamp here reads as unknown through LocalDataset::sourceAt.
    const auto stamp = [&sources](const char* name, const QDateTime& at) {
        sources[name] = loaderStamp(at).toStdString();
    };

    // 1. The company: the perimeter's entry, the detailed record over it.
    Json company = Json::object();
    const std::optional<Json> listed = co_await companyInPerimeter(token);
    if (listed)
        for (auto it = listed->begin(); it != listed->end(); ++it)
            company[it.key()] = it.value();
    // The detailed record wins field by field, and fields only the perimeter's entry has stay. The
    // company stamp comes from the detailed answer alone, so a company known just from the list
    // has none.
    const auto detailed = co_await exact(base);
    if (detailed) {
        if (detailed->first.is_object())
            for (auto it = detailed->first.begin(); it != detailed->first.end(); ++it)
                company[it.key()] = it.value();
        stamp("company", detailed->second);
    }
    data["company"] = company;

    // 2. Fiscal years.
    std::vector<Json> years;
    if (const Json* own = json::at(company, "fiscal_years"); own && own->is_array())
        for (const Json& year : *own)
            if (year.is_object())
                years.push_back(year);
    // The separate request is read only when the company record brings no usable year of its own.
    if (years.empty())
        if (const auto cached = co_await exact(base + u"/fiscal-years"_s))
            years = loaderMaps(cached->first);
    data["fiscal_years"] = loaderArray(years);

    // 3. The chosen year.
    const Json* chosen = nullptr;
    // A given id that matches no year leaves chosen null, with no fallback to the current year, so
    // the caller never gets another year than the one asked for. chosen points into years, which
    // must not grow or be reordered from here on.
    if (fiscalYearId) {
        for (const Json& year : years)
            if (jsonId(json::at(year, "id")) == fiscalYearId)
                chosen = &year;
    } else {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (const Json& year : years)
            if (textOfValue(json::at(year, "starts_on")) <= today
                && textOfValue(json::at(year, "ends_on")).left(10) >= today)
                chosen = &year;
        // No year holds today, so the one with the latest end is taken: in 2025, with years ending
        // 2022-12-31 and 2023-12-31, that is the second.
        if (!chosen)
            for (const Json& year : years)
                if (!chosen || textOfValue(json::at(year, "ends_on")) > textOfValue(json::at(*chosen, "ends_on")))
                    chosen = &year;
    }
    const std::optional<std::int64_t> yearId = chosen ? jsonId(json::at(*chosen, "id")) : std::nullopt;
    // Written as null when there is no year, which LocalDataset::entry reads as absent.
    data["fiscal_year"] = chosen ? *chosen : Json();

    // 4. The year before it.
    std::optional<std::int64_t> previousId;
    if (chosen) {
        // A copy is sorted, because chosen points into years. With starts in 2022, 2023 and 2024
        // and the last one chosen, i is 2 and the 2023 year is the previous one; for the earliest
        // year no previous_fiscal_year is written.
        std::vector<Json> sorted = years;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
            return textOfValue(json::at(a, "starts_on")) < textOfValue(json::at(b, "starts_on"));
        });
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (jsonId(json::at(sorted[i], "id")) == yearId) {
                if (i > 0) {
                    data["previous_fiscal_year"] = sorted[i - 1];
                    previousId = jsonId(json::at(sorted[i - 1], "id"));
                }
                break;
            }
    }

    // 5. Journals: the list's fields over the company record's.
    if (wants("journals")) {
        const auto answer = co_await exact(base + u"/journals"_s);
        // Without a cached list the company record's own journals are used, and they take the
        // company's stamp below.
        std::vector<Json> list = answer ? loaderMaps(answer->first) : loaderMaps(company.value("journals", Json()));
        std::map<std::int64_t, Json> own;
        for (const Json& journal : loaderMaps(company.value("journals", Json())))
            if (const auto id = jsonId(json::at(journal, "id")))
                own.emplace(*id, journal);
        Json journals = Json::array();
        for (const Json& journal : list) {
            Json merged = Json::object();
            if (const auto id = jsonId(json::at(journal, "id")); id && own.count(*id))
                merged = own[*id];
            for (auto it = journal.begin(); it != journal.end(); ++it)
                merged[it.key()] = it.value();
            journals.push_back(std::move(merged));
        }
        data["journals"] = std::move(journals);
        if (answer)
            stamp("journals", answer->second);
        else if (sources.contains("company"))
            sources["journals"] = sources["company"];
    }

    // 6, 7. Accounts and VAT codes, each from the first of two requests that is cached.
    const auto firstOf = [&](const QString& path, std::vector<QMap<QString, QString>> queries,
                             const char* key) -> QCoro::Task<void> {
        // path refers to a temporary at the call sites, which works because each call is awaited
        // within the same expression.
        for (QMap<QString, QString>& query : queries) {
            if (const auto answer = co_await exact(path, query)) {
                // An answer without a list still counts as found: it ends the search and gets its
                // stamp with an empty array. When no request is cached, the array comes without a
                // stamp.
                const Json* list = listOf(answer->first);
                data[key] = list ? *list : Json::array();
                stamp(key, answer->second);
                co_return;
            }
        }
        data[key] = Json::array();
    };
    if (wants("accounts")) {
        std::vector<QMap<QString, QString>> queries{{{u"postable"_s, u"0"_s}}, {{u"postable"_s, u"1"_s}}};
        co_await firstOf(base + u"/accounts"_s, std::move(queries), "accounts");
    }
    if (wants("vat_codes")) {
        std::vector<QMap<QString, QString>> queries{{{u"all"_s, u"1"_s}}, {}};
        co_await firstOf(base + u"/vat-codes"_s, std::move(queries), "vat_codes");
    }

    // 8. Third parties.
    if (wants("third_parties")) {
        const auto list = co_await pages(base + u"/third-parties"_s, {});
        // A list that is not cached reads as empty here; the missing stamp is the only trace of
        // it.
        data["third_parties"] = list ? loaderArray(list->items) : Json::array();
        if (list && list->storedAt)
            stamp("third_parties", *list->storedAt);
    }

    // 9. Entries of the chosen year, then of every other year.
    if (wants("entries")) {
        std::optional<CachedList> list;
        if (yearId) {
            QMap<QString, QString> filter{{u"fiscal_year_id"_s, QString::number(*yearId)}};
            list = co_await pages(base + u"/entries"_s, std::move(filter));
        }
        data["entries"] = list ? loaderArray(list->items) : Json::array();
        // An empty entries array alone cannot tell a year without entries from one that was never
        // cached; entries_cached does, and entries_complete says whether the pages held make up
        // the whole list.
        data["entries_cached"] = list.has_value();
        data["entries_complete"] = list && list->complete;
        if (list && list->storedAt)
            stamp("entries", *list->storedAt);
        Json others = Json::array();
        // Without a chosen id, each year that has an id lands here. Years not cached are passed
        // over, and neither a stamp nor completeness is recorded for this list.
        for (const Json& year : years) {
            const std::optional<std::int64_t> id = jsonId(json::at(year, "id"));
            if (!id || id == yearId)
                continue;
            QMap<QString, QString> filter{{u"fiscal_year_id"_s, QString::number(*id)}};
            const std::optional<CachedList> more = co_await pages(base + u"/entries"_s, std::move(filter));
            if (more)
                for (const Json& entry : more->items)
                    others.push_back(entry);
        }
        data["other_entries"] = std::move(others);
    }

    // 10. Balances of customers and suppliers.
    if (wants("balances")) {
        static constexpr const char* kParties[] = {"customer", "supplier"};
        for (const char* party : kParties) {
            const QString name = QString::fromLatin1(party);
            // Gives tp_balance_customer and aged_customer, and the same for supplier. Unlike
            // third_parties and entries, an answer that is not cached leaves its key out.
            const std::string balanceKey = "tp_balance_" + std::string(party);
            if (const auto answer = co_await exact(base + u"/third-party-balance/"_s + name)) {
                const Json* list = listOf(answer->first);
                data[balanceKey] = list ? *list : Json::array();
                stamp(balanceKey.c_str(), answer->second);
            }
            const std::string agedKey = "aged_" + std::string(party);
            const auto aged = co_await exact(base + u"/aged-balance/"_s + name);
            if (aged && aged->first.is_object()) {
                data[agedKey] = aged->first;
                stamp(agedKey.c_str(), aged->second);
            }
        }
    }

    // 11. Statements of the year, and last year's financial statements.
    if (wants("statements") && yearId) {
        static constexpr const char* kStatements[] = {"trial-balance", "financial-statements", "balance-by-period"};
        for (const char* name : kStatements) {
            const auto answer = co_await exact(base + u"/fiscal-years/"_s + QString::number(*yearId) + u'/'
                                               + QString::fromLatin1(name));
            if (answer && answer->first.is_object()) {
                // The data key takes underscores while the stamp keeps the hyphens: trial_balance
                // holds the statement, and trial-balance in sources holds its time. A reader must
                // use the right form for each.
                data[QString::fromLatin1(name).replace(u'-', u'_').toStdString()] = answer->first;
                stamp(name, answer->second);
            }
        }
        // Last year's statements get no stamp, so their age is not known to the dataset.
        if (previousId) {
            const auto answer =
                co_await exact(base + u"/fiscal-years/"_s + QString::number(*previousId) + u"/financial-statements"_s);
            if (answer && answer->first.is_object())
                data["financial_statements_previous"] = answer->first;
        }
    }

    // 12. Fixed assets.
    if (wants("fixed_assets"))
        if (const auto answer = co_await exact(base + u"/fixed-assets"_s)) {
            const Json* list = listOf(answer->first);
            data["fixed_assets"] = list ? *list : Json::array();
            stamp("fixed_assets", answer->second);
        }

    // 13, 14. Documents, bank transactions and CODA files.
    const auto joined = [&](const QString& path, const char* key, const char* completeKey) -> QCoro::Task<void> {
        // With no page cached the key stays out altogether, so LocalDataset::entry gives nullptr
        // rather than an empty list. A null completeKey, as for coda_files, means completeness is
        // not recorded.
        const auto list = co_await pages(path, {});
        if (!list)
            co_return;
        data[key] = loaderArray(list->items);
        if (completeKey)
            data[completeKey] = list->complete;
        if (list->storedAt)
            stamp(key, *list->storedAt);
    };
    if (wants("documents"))
        co_await joined(base + u"/documents"_s, "documents", "documents_complete");
    if (wants("bank")) {
        co_await joined(base + u"/bank-transactions"_s, "bank_transactions", "bank_complete");
        co_await joined(base + u"/coda-files"_s, "coda_files", nullptr);
    }

    // 15, 16. VAT of the year, and every cached list of declarations' periods.
    if (wants("vat")) {
        bool yearRead = false;
        // The calendar year in which the fiscal year ends is asked for: 2023-07-01 to 2024-06-30
        // gives 2024. An unreadable end date skips both requests but not the periods below.
        const int vatYear = chosen ? textOfValue(json::at(*chosen, "ends_on")).left(4).toInt(&yearRead) : 0;
        if (chosen && yearRead) {
            const QString year = QString::number(vatYear);
            QMap<QString, QString> query{{u"year"_s, year}};
            const auto declarations = co_await exact(base + u"/vat-declarations"_s, std::move(query));
            if (declarations && declarations->first.is_object()) {
                data["vat_declarations"] = declarations->first;
                stamp("vat_declarations", declarations->second);
            }
            const auto listing = co_await exact(base + u"/vat-declarations/client-listing/"_s + year);
            if (listing && listing->first.is_object()) {
                data["client_listing"] = listing->first;
                stamp("client_listing", listing->second);
            }
        }
        Json periods = Json::array();
        if (m_hub.store().available()) {
            // The kept queries of this path are read whatever their year or language, so a period
            // can occur more than once. The closing bar leaves out the client-listing keys, whose
            // path is longer.
            const QStringList keys =
                co_await m_hub.store().cacheKeys(m_hub.userScope() + u"|GET|"_s + base + u"/vat-declarations|"_s);
            for (const QString& key : keys) {
                if (key.contains(u'#'))
                    continue;
                const std::optional<CacheEntry> entry = co_await m_hub.store().readCache(key);
                const Json* list = entry ? json::at(entry->body, "periods") : nullptr;
                if (list && list->is_array())
                    for (const Json& period : *list)
                        if (period.is_object())
                            periods.push_back(period);
            }
        }
        data["vat_periods_all"] = std::move(periods);
    }

    // 17. The names of the dossier's users.
    if (wants("users")) {
        // JSON object keys are text, so id 7 becomes the key "7"; a later user with the same id
        // replaces the earlier one.
        Json users = Json::object();
        if (const auto answer = co_await exact(base + u"/history/users"_s))
            for (const Json& user : loaderMaps(answer->first))
                if (const Json* id = json::at(user, "id"))
                    users[textOfValue(id).toStdString()] = textOfValue(json::at(user, "name")).toStdString();
        data["users"] = std::move(users);
    }

    // 18 to 21. Who asks, where the stamps are, what is not pushed yet, when it was downloaded.
    QString userName;
    const auto me = co_await exact(u"/auth/me"_s);
    if (me && me->first.is_object())
        userName = textOfValue(json::at(me->first, "name"));
    data["user_name"] = userName.toStdString();
    // The stamps are moved out here, so a new step that calls stamp has to come before this line.
    data["sources"] = std::move(sources);
    int pending = 0;
    for (const Outbox::Change& change : m_hub.outbox().forCompany(m_hub.userScope(), token))
        if (change && change->isPending())
            ++pending;
    data["pending"] = pending;
    const std::optional<QDateTime> prefetched = m_hub.prefetchedAt(token);
    data["prefetched_at"] = prefetched ? Json(loaderStamp(*prefetched).toStdString()) : Json();
    co_return LocalDataset(std::move(data));
}

} // namespace kv
