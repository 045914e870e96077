// The kept server copies found for a request: the exact key, an equivalent query (a whole-year
// period, a parameter at its default, any period of an undated type), else the latest copy of
// the same format and year with what it differs in.
#include <gtest/gtest.h>

#include "local_export/cached_exports.h"
#include "offline_fixture.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using Query = CachedExportFinder::Query;

// Static helpers turn a request into a query map and a store key, and a key back into its query,
// while the finder searches the kept copies by those keys. The fixture stores bytes under keys
// built with keyOf and runs a finder over the same store, so a test says what was kept and then
// what a request gets back. A search ends in one of three ways: an exact copy, a near copy with
// the names of the parameters that differ, or nothing. The time, company path and year bounds
// given to the finder are fixed.
TEST(CachedExportKeys, QueriesAndKeys)
{
    EXPECT_EQ(CachedExportFinder::exportQuery(12, u"pdf"_s, u"2024-01-01"_s,
                                              {{u"scheme"_s, u" micro "_s}, {u"x"_s, u" "_s}}, std::nullopt),
              (Query{{u"format"_s, u"pdf"_s},
                     {u"fiscal_year_id"_s, u"12"_s},
                     {u"from"_s, u"2024-01-01"_s},
                     {u"scheme"_s, u"micro"_s}}));
    // Parameters come out in name order whatever order they were given in, so equal queries share
    // one key: format is listed first here but b is written first. The space in the value stays as
    // it is, with no percent encoding.
    EXPECT_EQ(CachedExportFinder::keyOf(u"/companies/A/exports/sales"_s, {{u"format"_s, u"pdf"_s}, {u"b"_s, u"a b"_s}}),
              u"download|/companies/A/exports/sales?b=a b&format=pdf"_s);
    EXPECT_EQ(CachedExportFinder::keyOf(u"/p"_s, {}), u"download|/p"_s);
    // Only a name followed by "=" makes a parameter, so "=x" and "flag" are dropped. The first "="
    // splits the pair, which leaves "1=2" as the value of a.
    EXPECT_EQ(CachedExportFinder::queryOfKey(u"download|/p?=x&flag&a=1=2"_s), (Query{{u"a"_s, u"1=2"_s}}));
    EXPECT_TRUE(CachedExportFinder::queryOfKey(u"download|/p"_s).isEmpty());
}

class CachedExportFinderTest : public kvtest::OfflineExportTest {
protected:
    std::optional<CachedServerFile> find(const QString& type, const Query& query, bool dated, const QString& scheme)
    {
        CachedExportFinder finder(hub->store(),
                                  [] { return std::optional(QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)); });
        // The last two arguments are the year's last and first day, in that order. Both are plain
        // strings, so swapping them would still compile.
        auto out = kvtest::run(finder.find(u"/companies/A/exports/"_s + type, query, dated, {{u"scheme"_s, scheme}},
                                           u"2024-12-31"_s, u"2024-01-01"_s));
        // A run that ended without a value and a search that found nothing both come back as
        // nullopt.
        return out.value ? *out.value : std::nullopt;
    }
    void keepExport(const QString& type, const Query& query, const QByteArray& bytes)
    {
        keep(CachedExportFinder::keyOf(u"/companies/A/exports/"_s + type, query), bytes);
    }
};

TEST_F(CachedExportFinderTest, EquivalentThenNearestCopies)
{
    const Query yearPdf{{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"12"_s}};
    keepExport(u"trial-balance"_s, yearPdf, "YEAR");
    keepExport(u"balance-by-period"_s, yearPdf, "BBP");
    keepExport(u"annual-accounts"_s, yearPdf, "AA");
    // This path begins with the whole of the trial-balance path, so a search by bare prefix would
    // also pick up this copy. No case expects its bytes.
    keepExport(u"trial-balance-extra"_s, yearPdf, "OTHER CODE");
    keepExport(u"trial-balance"_s, {{u"format"_s, u"csv"_s}, {u"fiscal_year_id"_s, u"12"_s}}, "CSV");
    keepExport(u"trial-balance"_s, {{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"11"_s}}, "LAST YEAR");
    // The file name lives in a separate record, under "dlname|" followed by the complete key of
    // the copy. The last check of this test reads it back as tb.pdf.
    hub->store().writeMeta(u"dlname|"_s + CachedExportFinder::keyOf(u"/companies/A/exports/trial-balance"_s, yearPdf),
                           Json("tb.pdf"));

    Query wholeYear = yearPdf;
    wholeYear.insert(u"from"_s, u"2024-01-01"_s);
    wholeYear.insert(u"to"_s, u"2024-12-31"_s);
    Query inside = yearPdf;
    inside.insert(u"from"_s, u"2024-02-01"_s);
    inside.insert(u"to"_s, u"2024-02-29"_s);
    Query abbreviated = yearPdf;
    abbreviated.insert(u"scheme"_s, u"abbreviated"_s);
    struct Case {
        const char* name;
        const char* type;
        Query query;
        bool dated;
        const char* scheme;
        const char* bytes; // none: nothing found
        bool exact;
        QStringList differences;
    };
    // The kept copies have neither period nor scheme, so the flag and the default decide. The
    // February period is ignored for the undated balance-by-period, but gives the differences from
    // and to for trial-balance. Asking for the abbreviated scheme is exact while that is the
    // default, and a difference once the default is micro.
    const Case cases[] = {
        {"the whole year is no period", "trial-balance", wholeYear, true, "abbreviated", "YEAR", true, {}},
        {"an undated type ignores any period", "balance-by-period", inside, false, "abbreviated", "BBP", true, {}},
        {"a parameter at its default", "annual-accounts", abbreviated, false, "abbreviated", "AA", true, {}},
        {"the dossier's scheme is another", "annual-accounts", abbreviated, false, "micro", "AA", false, {u"scheme"_s}},
        {"a period inside the year", "trial-balance", inside, true, "abbreviated", "YEAR", false, {u"from"_s, u"to"_s}},
        {"another year is never returned",
         "trial-balance",
         Query{{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"13"_s}},
         true,
         "abbreviated",
         nullptr,
         false,
         {}},
        {"another format is never returned",
         "trial-balance",
         Query{{u"format"_s, u"xlsx"_s}, {u"fiscal_year_id"_s, u"12"_s}},
         true,
         "abbreviated",
         nullptr,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = find(QString::fromLatin1(c.type), c.query, c.dated, QString::fromLatin1(c.scheme));
        if (!c.bytes) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->bytes, QByteArray(c.bytes));
        EXPECT_EQ(found->exact, c.exact);
        EXPECT_EQ(found->differences, c.differences);
    }
    const auto named = find(u"trial-balance"_s, yearPdf, true, u"abbreviated"_s);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->filename, u"tb.pdf"_s);
    EXPECT_TRUE(named->storedAt);
}

TEST_F(CachedExportFinderTest, TheLatestNearestCopyWins)
{
    // The bytes OLDER are kept at 09:01 and NEWER at 09:00, so the stored time must decide.
    // Account 4 also sorts before 5 in the keys, so taking the last key would give NEWER.
    const Query older{{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"12"_s}, {u"account_from"_s, u"4"_s}};
    const Query newer{{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"12"_s}, {u"account_from"_s, u"5"_s}};
    // Stored a minute later although listed second.
    storeTime = QDateTime(QDate(2024, 5, 31), QTime(9, 0), Qt::UTC);
    keepExport(u"general-ledger"_s, newer, "NEWER");
    storeTime = storeTime->addSecs(60);
    keepExport(u"general-ledger"_s, older, "OLDER");
    const auto found = find(u"general-ledger"_s, Query{{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"12"_s}}, true,
                            u"abbreviated"_s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bytes, QByteArray("OLDER"));
    // The request has no account_from at all: a parameter that only the copy has counts as a
    // difference too.
    EXPECT_EQ(found->differences, QStringList{u"account_from"_s});
}

} // namespace
