/*
 * Runs queries against an index and compares the hits' titles, order and fields. Before each test
 * the scripted fetcher is given the rows of two dossiers and a sync for user 7 copies them in.
 * From then on a search reads what was stored, so a changed page shows up only after another sync.
 * Both dossiers hold a row titled "L'Été 2024", and the word "autre" tells them apart, which is
 * how a hit from the wrong dossier would be noticed.
 */
#include "index_fixture.h"

namespace {

using kv::Json;
using kv::panel_index::IndexHit;
using kvtest::IndexTest;

using kvtest::kDossier;
using kvtest::kOther;

class IndexSearchTest : public IndexTest {
protected:
    void SetUp() override
    {
        IndexTest::SetUp();
        const QString nfdTitle = QStringLiteral("Cong\u0065\u0301s d'e\u0301te\u0301"); // decomposed
        fetcher.emptyDossier(kOther);
        fetcher.setPage(kOther, u"documents"_qs,
                        Json::array({{{"id", 9}, {"number", "L'Été 2024"}, {"subject", "autre dossier"}}}));
        fetcher.emptyDossier(kDossier);
        fetcher.setPage(kDossier, u"documents"_qs,
                        Json::array({
                            {{"id", 1}, {"kind", "sale"}, {"number", "L'Été 2024"}, {"party", "Café Belle-Vue"},
                             {"date", "2024-07-01"}, {"amount", 150.25}, {"subject", "terrasse"}},
                            {{"id", 2}, {"kind", "quote"}, {"number", "Q-7"}, {"party", "Atelier Moreau"},
                             {"date", "2024-01-10"}, {"subject", "devis menuiserie"}},
                            {{"id", 3}, {"number", "Z-1"}, {"date", "2024-02-01"}, {"subject", "jumeau"}},
                            {{"id", 4}, {"number", "Z-2"}, {"date", "2024-05-01"}, {"subject", "jumeau"}},
                            {{"id", 5}, {"number", nfdTitle.toStdString()}, {"subject", "agenda"}},
                        }));
        fetcher.setPage(kDossier, u"bank"_qs,
                        Json::array({{{"id", 7}, {"party", "Proximus"}, {"iban", "BE68539007547034"},
                                      {"amount", -59.99}, {"text", "facture mobile"}}}));
        // The pages must be set before this call, which copies them into the index. The last
        // argument limits the downloads, and 0 allows none.
        syncNow(7, {kDossier, kOther}, 0);
    }
    QStringList titles(const QList<IndexHit>& hits)
    {
        QStringList out;
        for (const IndexHit& hit : hits)
            out << hit.title;
        return out;
    }
};

TEST_F(IndexSearchTest, wordsMatchWhateverTheirCaseAccentsAndFormAndOnlyInTheDossier)
{
    struct Case {
        QString query;
        QStringList titles;
    };
    // The words of a query must match together, though not in one field: "ete cafe" finds its
    // first word in the number and its second in the party, and leaves out "Congés d'été", which
    // has no "cafe". A word also matches as a prefix, so "menuis" finds "menuiserie". In the long
    // query eight copies of "ter" match "terrasse", and "absent", which no row holds, comes after
    // them and does not count. Punctuation alone gives no word and so no hit.
    const Case cases[] = {
        {QStringLiteral("l'été 2024"), {QStringLiteral("L'Été 2024")}},
        {QStringLiteral("ete cafe"), {QStringLiteral("L'Été 2024")}},
        {QStringLiteral("E\u0301TE\u0301 belle"), {QStringLiteral("L'Été 2024")}}, // decomposed input
        {QStringLiteral("congés"), {QStringLiteral("Congés d'été")}},              // decomposed title, composed query
        {QStringLiteral("menuis"), {QStringLiteral("Q-7")}},
        {QStringLiteral("autre"), {}},
        {QStringLiteral("ter ter ter ter ter ter ter ter absent"), {QStringLiteral("L'Été 2024")}}, // ten words, eight used
        {QStringLiteral(" -- '' ... "), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(titles(searchNow(c.query, kDossier)), c.titles);
    }
}

TEST_F(IndexSearchTest, hitsCarryTheirGroupPartyAndSnippetAndTiesGoToTheLaterDate)
{
    const QList<IndexHit> bank = searchNow(u"mobile"_qs, kDossier);
    ASSERT_EQ(bank.size(), 1);
    EXPECT_EQ(bank.first().group, u"bank"_qs);
    EXPECT_FALSE(bank.first().party) << "a bank row's party column holds its IBAN";
    EXPECT_EQ(bank.first().title, u"Proximus"_qs);
    EXPECT_EQ(bank.first().amount, -59.99);
    EXPECT_EQ(bank.first().snippet, u"facture mobile"_qs);

    const QList<IndexHit> quote = searchNow(u"devis"_qs, kDossier);
    ASSERT_EQ(quote.size(), 1);
    EXPECT_EQ(quote.first().group, u"sale"_qs) << "a kind without a group";
    EXPECT_EQ(quote.first().party, u"Atelier Moreau"_qs);
    EXPECT_EQ(quote.first().remoteId, 2);
    EXPECT_FALSE(quote.first().localFile);

    // Both rows match equally well and Z-1 is listed first, so only the dates, May for Z-2 against
    // February for Z-1, put Z-2 in front.
    EXPECT_EQ(titles(searchNow(u"jumeau"_qs, kDossier)), (QStringList{u"Z-2"_qs, u"Z-1"_qs}));
}

// A dossier's rows need not lie side by side: one added after another dossier's is found, and
// the other dossier's rows between them are not.
TEST_F(IndexSearchTest, rowsAddedLaterToADossierAreFoundAndNoOtherDossiersBetweenThem)
{
    // The new page repeats the rows already listed, because a complete run drops the rows its
    // dossier no longer lists.
    Json documents = fetcher.pages.value(kvtest::FakeFetcher::pageKey(kDossier, u"documents"_qs, 0))["items"];
    documents.push_back({{"id", 40}, {"number", "N-40"}, {"subject", "autre ajout"}});
    fetcher.setPage(kDossier, u"documents"_qs, documents);
    syncNow(7, {kDossier, kOther}, 0);
    EXPECT_EQ(titles(searchNow(u"autre"_qs, kDossier)), QStringList{u"N-40"_qs});
    EXPECT_EQ(titles(searchNow(u"autre"_qs, kOther)), QStringList{u"L'Été 2024"_qs});
}

TEST_F(IndexSearchTest, withTheOfflineSettingOffEverySearchIsEmpty)
{
    // The flag is read at each search, so it takes effect without building the index again. No
    // sync runs before the last search, so its hit also shows that switching off left the rows in
    // place.
    offlineOn = false;
    EXPECT_TRUE(searchNow(u"terrasse"_qs, kDossier).isEmpty());
    offlineOn = true;
    EXPECT_EQ(searchNow(u"terrasse"_qs, kDossier).size(), 1);
}

} // namespace
