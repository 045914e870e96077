// What the loader gathers from the offline cache: pages joined once each and their
// completeness, the filters that keep another list out, the fiscal year chosen, the journals and
// accounts as cached; and the scope check that runs before it.
#include <gtest/gtest.h>

#include "local_export/data/local_data_loader.h"
#include "local_export/export_values.h"
#include "local_export/scope.h"
#include "offline_fixture.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each test first writes answers into the store behind the inherited hub, then reads them back
// through a LocalDataLoader built on that same hub. A loader only sees what was cached before it
// runs, so the cache calls must come before the load they are meant for.
class LocalDataLoaderTest : public kvtest::OfflineExportTest {
protected:
    // Runs the loader's task to its end and flattens two levels: a task that ended without a value
    // and a loader that found no page both come back as nullopt. A caller that expects a list
    // should therefore assert on the result before reading it.
    std::optional<CachedList> pagesOf(const QString& path, QMap<QString, QString> filter = {})
    {
        LocalDataLoader loader(*hub);
        auto out = kvtest::run(loader.pages(path, std::move(filter)));
        return out.value ? *out.value : std::nullopt;
    }
    // Both bounds are included: records(1, 25) holds 25 records, and records(26, 40) holds 15. A
    // range whose start is past its end gives an empty array.
    static Json records(int from, int to)
    {
        Json list = Json::array();
        for (int id = from; id <= to; ++id)
            list.push_back(Json{{"id", id}});
        return list;
    }
};

TEST_F(LocalDataLoaderTest, PagesAreJoinedOnceAndTheirCompletenessRead)
{
    const QString path = u"/companies/ACME/entries"_s;
    struct Case {
        const char* name;
        Json first;
        // First and last id on page 3, both included; the table's count is these plus the 25 of
        // page 1.
        int thirdFrom;
        int thirdTo;
        bool complete;
        std::size_t count;
    };
    // Page 2 is missing in every row, and only page 1 carries a total or a last page. 25 + 25
    // records meet the total of 50, so the list is complete despite the gap; 25 + 15 = 40 do not.
    // With last_page 3 the same 50 records are incomplete, because one of the three pages was not
    // seen. With neither figure there is nothing to contradict the pages, and the list counts as
    // complete.
    const Case cases[] = {
        {"total reached without page 2", Json{{"data", records(1, 25)}, {"total", 50}}, 26, 50, true, 50},
        {"total not reached", Json{{"data", records(1, 25)}, {"total", 50}}, 26, 40, false, 40},
        {"last page not seen", Json{{"data", records(1, 25)}, {"last_page", 3}}, 26, 50, false, 50},
        {"neither", Json{{"data", records(1, 25)}}, 26, 50, true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use the same path and fiscal year, so pages left from the previous row would be
        // joined into this one.
        kvtest::run(hub->store().clearCachedData());
        cache(path, {{u"fiscal_year_id"_s, u"3"_s}, {u"page"_s, u"1"_s}}, c.first);
        // This page also carries per_page, which page 1 and the filter asked for do not. It must
        // still join the same list: page and per_page place an answer within a list, they do not
        // make another one.
        cache(path, {{u"fiscal_year_id"_s, u"3"_s}, {u"page"_s, u"3"_s}, {u"per_page"_s, u"25"_s}},
              Json{{"data", records(c.thirdFrom, c.thirdTo)}});
        const auto list = pagesOf(path, {{u"fiscal_year_id"_s, u"3"_s}});
        ASSERT_TRUE(list);
        EXPECT_EQ(list->complete, c.complete);
        EXPECT_EQ(list->items.size(), c.count);
    }

    // A record on two pages (the list shifted) is taken once, as the lower page had it.
    kvtest::run(hub->store().clearCachedData());
    // Page 2 is written before page 1 on purpose: joining in order of arrival would keep "late",
    // joining by page number keeps "early".
    cache(path, {{u"page"_s, u"2"_s}}, Json{{"data", Json::array({Json{{"id", 9}, {"v", "late"}}})}});
    cache(path, {{u"page"_s, u"1"_s}}, Json{{"data", Json::array({Json{{"id", 9}, {"v", "early"}}, Json{{"id", 8}}})}});
    // A search is another list.
    cache(path, {{u"q"_s, u"x"_s}}, Json{{"data", records(100, 101)}});
    const auto joined = pagesOf(path);
    ASSERT_TRUE(joined);
    // Ids 9 and 8: the second 9 is dropped, and the two records of the search stay out. Taking in
    // the search would give four.
    ASSERT_EQ(joined->items.size(), 2u);
    EXPECT_EQ(joined->items[0]["v"], "early");
    EXPECT_FALSE(pagesOf(u"/companies/ACME/documents"_s)) << "nothing cached";
}

TEST_F(LocalDataLoaderTest, TheDatasetAsCached)
{
    // One id is text and the other a number, as cached answers may hold either; the load below
    // asks for the integer 3 and has to find "3".
    const Json years =
        Json::array({Json{{"id", "3"}, {"code", "2023"}, {"starts_on", "2023-01-01"}, {"ends_on", "2023-12-31"}},
                     Json{{"id", 4}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}}});
    // The listed record and the detailed one overlap on the name only. That shows the merge field
    // by field: the detail replaces the name, while the code, which only the list has, survives.
    perimeter(Json::array({Json{{"public_token", "ACME"}, {"name", "Acme listed"}, {"code", "AC"}}}));
    cache(u"/companies/ACME"_s, {},
          Json{{"name", "Acme SA"},
               {"fiscal_years", years},
               {"journals", Json::array({Json{{"id", 1}, {"code", "ACH"}, {"extra", "kept"}}})}});
    // Same id as the journal inside the company record, with another code. The two are merged by
    // id: PUR replaces ACH, and the extra field stays from the embedded one.
    cache(u"/companies/ACME/journals"_s, {}, Json{{"data", Json::array({Json{{"id", 1}, {"code", "PUR"}}})}});
    // Only the filtered account list is cached, and as a bare array rather than under "data"; both
    // the filter and the shape have to be accepted.
    cache(u"/companies/ACME/accounts"_s, {{u"postable"_s, u"1"_s}}, Json::array({Json{{"id", 5}}}));
    cache(u"/companies/ACME/entries"_s, {{u"fiscal_year_id"_s, u"3"_s}}, Json{{"data", records(1, 2)}});
    cache(u"/companies/ACME/entries"_s, {{u"fiscal_year_id"_s, u"4"_s}}, Json{{"data", records(3, 5)}});
    cache(u"/auth/me"_s, {}, Json{{"name", "Ann"}});

    LocalDataLoader loader(*hub);
    // The id as cached text still matches the integer asked.
    const auto chosen = kvtest::run(loader.load(DossierToken{u"ACME"_s}, 3));
    ASSERT_TRUE(chosen.value);
    const LocalDataset& data = *chosen.value;
    EXPECT_EQ(data.company()["name"], "Acme SA") << "the detailed record wins";
    EXPECT_EQ(data.company()["code"], "AC") << "the listed fields stay";
    EXPECT_EQ((*data.fiscalYear())["code"], "2023");
    // 2024 is cached too, but it comes after 2023, so it cannot serve as the previous year.
    EXPECT_FALSE(data.map("previous_fiscal_year"));
    // The entries are split by year: ids 1 to 2 belong to the chosen year 3, ids 3 to 5 to year 4
    // and so go to the other entries.
    EXPECT_EQ(data.list("entries").size(), 2u);
    EXPECT_EQ(data.list("other_entries").size(), 3u);
    EXPECT_EQ(data.data()["entries_complete"], true);
    const Json journal = data.list("journals").at(0);
    EXPECT_EQ(journal["code"], "PUR");
    EXPECT_EQ(journal["extra"], "kept");
    EXPECT_EQ(data.data()["accounts"], Json::array({Json{{"id", 5}}})) << "the postable list stands in";
    EXPECT_EQ(data.data()["user_name"], "Ann");
    EXPECT_EQ(data.data()["pending"], 0);
    EXPECT_TRUE(data.sourceAt(u"entries"_s));

    // Without an id, every year in the past: the one ending last. With an unknown id: none.
    const auto latest = kvtest::run(loader.load(DossierToken{u"ACME"_s}, std::nullopt));
    ASSERT_TRUE(latest.value);
    EXPECT_EQ((*latest.value->fiscalYear())["code"], "2024");
    // The previous year is found from the chosen one: once 2024 is taken, 2023 is the year before
    // it.
    EXPECT_EQ((*latest.value->map("previous_fiscal_year"))["code"], "2023");
    const auto unknown = kvtest::run(loader.load(DossierToken{u"ACME"_s}, 99));
    // An unknown id is no failure: the load still yields a dataset, only without a year. It does
    // not fall back to the latest year, which would export another period than the one asked for.
    ASSERT_TRUE(unknown.value);
    EXPECT_FALSE(unknown.value->fiscalYear());
    EXPECT_TRUE(unknown.value->list("entries").empty());
    // Tells an absent entry list from one that was cached and is empty; the list alone looks the
    // same in both cases.
    EXPECT_EQ(unknown.value->data()["entries_cached"], false);
}

TEST_F(LocalDataLoaderTest, TheScopeCheckInItsOrder)
{
    // Three states, because a stored "not former" and no stored mark are different inputs, even
    // though both let the export through.
    enum class Mark { none, former, notFormer };
    struct Case {
        const char* name;
        bool signedIn;
        bool demo;
        // Chooses the token in the cached list, ACME or OTHER; it plays no part in the row that
        // caches a search only.
        bool listed;
        bool listedWithQueryOnly;
        Mark mark;
        const char* code;
        const char* reason; // none: allowed
    };
    // The rows follow the order of the checks. Without a user, in the wrong scope, or with no full
    // list, the answer is "unknown", since nothing can be concluded; a full list without ACME
    // gives "outside". Only a listed dossier reaches the former mark, which lets documents and
    // documents-zip pass and refuses full-dossier and bank-statements.
    const Case cases[] = {
        {"nobody signed in", false, false, true, false, Mark::none, "journals", "lx.denied.unknown"},
        {"a demonstration seen from the user's scope", true, true, true, false, Mark::none, "journals",
         "lx.denied.unknown"},
        {"the list cached only with a search", true, false, false, true, Mark::none, "journals", "lx.denied.unknown"},
        {"not in the list", true, false, false, false, Mark::none, "journals", "lx.denied.outside"},
        {"former: documents", true, false, true, false, Mark::former, "documents", nullptr},
        {"former: documents-zip", true, false, true, false, Mark::former, "documents-zip", nullptr},
        {"former: full dossier", true, false, true, false, Mark::former, "full-dossier", "lx.denied.former"},
        {"former: bank statements", true, false, true, false, Mark::former, "bank-statements", "lx.denied.former"},
        {"not former", true, false, true, false, Mark::notFormer, "general-ledger", nullptr},
        {"no mark", true, false, true, false, Mark::none, "audit-trail", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::run(hub->store().clearCachedData());
        // The user is set before the list and the mark are written, so that they are stored and
        // then checked under the same session.
        kvtest::run(hub->setSessionUser(c.signedIn ? std::optional(u"7"_s) : std::nullopt));
        // The list is never empty: with OTHER in it, a refusal comes from ACME being absent from a
        // known list, not from having no list.
        const Json list = Json::array({Json{{"public_token", c.listed ? "ACME" : "OTHER"}}});
        if (c.listedWithQueryOnly)
            cache(u"/companies"_s, {{u"q"_s, u"ac"_s}}, Json::array({Json{{"public_token", "ACME"}}}));
        else
            perimeter(list);
        // The hub serves all the rows, so each one sets its mark or writes nullopt over it;
        // otherwise the mark of a "former" row could decide a later one.
        if (c.mark != Mark::none)
            local_export_scope::rememberFormer(*hub, DossierToken{u"ACME"_s}, c.mark == Mark::former);
        else
            hub->store().writeMeta(local_export_scope::formerKey(*hub, DossierToken{u"ACME"_s}), std::nullopt);
        const auto out =
            kvtest::run(local_export_scope::check(*hub, DossierToken{u"ACME"_s}, QString::fromLatin1(c.code), c.demo));
        // A null reason means the check must succeed; the assertions after this block apply to
        // refusals only.
        if (!c.reason) {
            EXPECT_TRUE(out.value);
            continue;
        }
        ASSERT_TRUE(out.errorAs<LocalExportDenied>());
        EXPECT_EQ(out.errorAs<LocalExportDenied>()->reason, QString::fromLatin1(c.reason));
    }
    // In a demonstration's own scope every code passes but the audit trail; the former mark
    // comes first.
    kvtest::run(hub->setSessionUser(u"7"_s));
    hub->enterDemoScope();
    // Written after the demo scope is entered, so that the list belongs to the scope in which the
    // check looks for it. The first loop showed that a list in the user's scope does not serve a
    // demonstration.
    perimeter(Json::array({Json{{"public_token", "ACME"}}}));
    EXPECT_TRUE(kvtest::run(local_export_scope::check(*hub, DossierToken{u"ACME"_s}, u"journals"_s, true)).value);
    auto audit = kvtest::run(local_export_scope::check(*hub, DossierToken{u"ACME"_s}, u"audit-trail"_s, true));
    ASSERT_TRUE(audit.errorAs<LocalExportDenied>());
    EXPECT_EQ(audit.errorAs<LocalExportDenied>()->reason, u"lx.denied.outside"_s);
    local_export_scope::rememberFormer(*hub, DossierToken{u"ACME"_s}, true);
    audit = kvtest::run(local_export_scope::check(*hub, DossierToken{u"ACME"_s}, u"audit-trail"_s, true));
    ASSERT_TRUE(audit.errorAs<LocalExportDenied>());
    EXPECT_EQ(audit.errorAs<LocalExportDenied>()->reason, u"lx.denied.former"_s);
    hub->leaveDemoScope();
}

// Needs a hub of its own over an unavailable store. No user and no list are set either, which
// would give "unknown" on an open store, and "documents" is a code that even a former firm may
// export; getting "storage" shows that the store is tested before the rest.
TEST(LocalExportScope, AClosedStoreRefusesEverythingFirst)
{
    OfflineHub hub(LocalStore::unavailable(), u"device"_s, kvtest::offlineContracts());
    const auto out = kvtest::run(local_export_scope::check(hub, DossierToken{u"ACME"_s}, u"documents"_s, false));
    ASSERT_TRUE(out.errorAs<LocalExportDenied>());
    EXPECT_EQ(out.errorAs<LocalExportDenied>()->reason, u"lx.denied.storage"_s);
}

TEST_F(LocalDataLoaderTest, AnswersKeptUnderTheUsersLanguageAreFound)
{
    // The client asks the VAT returns and the client listing with the interface's "locale": the
    // download keeps them under it, and the device's reports read them all the same.
    const Json years =
        Json::array({Json{{"id", 4}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}}});
    perimeter(Json::array({Json{{"public_token", "ACME"}, {"name", "Acme"}}}));
    cache(u"/companies/ACME"_s, {}, Json{{"name", "Acme SA"}, {"fiscal_years", years}});
    // Ten minutes back, so the Dutch answer is clearly older than the French one. The two differ
    // only in locale and age, and age has to decide.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-600);
    cache(u"/companies/ACME/vat-declarations"_s, {{u"year"_s, u"2024"_s}, {u"locale"_s, u"nl"_s}},
          Json{{"periods", Json::array({Json{{"label", "oud"}}})}}, earlier);
    cache(u"/companies/ACME/vat-declarations"_s, {{u"year"_s, u"2024"_s}, {u"locale"_s, u"fr"_s}},
          Json{{"periods", Json::array({Json{{"label", "récent"}}})}});
    // Cached in a third language only: whichever locale is there must do. The year is part of the
    // path here, not of the query.
    cache(u"/companies/ACME/vat-declarations/client-listing/2024"_s, {{u"locale"_s, u"en"_s}},
          Json{{"year", 2024}, {"clients", Json::array()}});

    LocalDataLoader loader(*hub);
    // 4 is the id of the fiscal year, whereas both VAT answers are kept under 2024; the loader has
    // to get from one to the other through the year's record.
    const auto loaded = kvtest::run(loader.load(DossierToken{u"ACME"_s}, 4));
    ASSERT_TRUE(loaded.value);
    const Json& data = loaded.value->data();
    ASSERT_TRUE(data.contains("vat_declarations")) << data.dump();
    EXPECT_EQ(data["vat_declarations"]["periods"][0]["label"], "récent") << "the latest answer";
    EXPECT_EQ(data["client_listing"]["year"], 2024);
}

} // namespace
