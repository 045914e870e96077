// The device's catalogue of export types: the lookup takes a code exactly as the service spells
// it, the rows readers lean on keep their odd combinations, and the device makes all but the
// four types only the service computes.
#include <gtest/gtest.h>

#include <QStringList>

#include "local_export/catalog.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The table of export types is checked from three sides: lookup by code, the columns of chosen
// rows, and the functions that tell whether the device makes a type and which reason goes with a
// code. This helper turns a row's parameter names into a string list and skips the empty ones, so
// that a row compares directly with a literal list. The totals are pinned: adding a type changes
// the 25 rows, and also the 21 made on the device if it is one of those.
QStringList paramsOf(const ExportType& type)
{
    QStringList names;
    for (const std::string_view name : type.params)
        if (!name.empty())
            names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names;
}

TEST(ExportCatalog, LooksUpTheExactCodeOnly)
{
    // The lookup neither trims, folds case nor swaps "_" for "-". The code full-dossier has no row
    // either, so callers must handle an empty result for it.
    const struct {
        const char* code;
        bool found;
    } cases[] = {
        {"journals", true},   {"Journals", false},     {" journals", false},
        {"journals ", false}, {"full-dossier", false}, {"documents-zip", false},
        {"", false},          {"audit-trail", true},   {"third_party_ledger", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<ExportType> row = exportTypeOf(QString::fromLatin1(c.code));
        EXPECT_EQ(row.has_value(), c.found);
        // Finding some row is not enough: its own code must be the one asked for.
        if (row) {
            EXPECT_EQ(row->codeText(), QString::fromLatin1(c.code));
        }
    }
}

TEST(ExportCatalog, RowsReadersLeanOn)
{
    // This assertion stops the test on a wrong size, before the first and last rows are read.
    ASSERT_EQ(exportTypes.size(), 25u);
    EXPECT_EQ(exportTypes.front().codeText(), u"journals"_s);
    EXPECT_EQ(exportTypes.back().codeText(), u"audit-trail"_s);

    // The columns don't follow from one another, so none can be derived from the rest.
    // balance-by-period belongs to a year but takes no period, and vat-declaration has neither.
    // Accounts and documents share the group data, yet go to 01-Livres and 08-Pieces.
    const struct {
        const char* code;
        const char* group;
        bool dated;
        bool yearly;
        QStringList params;
        const char* folder;
    } rows[] = {
        {"journals", "books", true, true, {}, "01-Livres"},
        {"general-ledger", "books", true, true, {u"account_from"_s, u"account_to"_s}, "01-Livres"},
        {"balance-by-period", "statements", false, true, {}, "02-Etats-financiers"},
        {"annual-accounts", "statements", false, true, {u"scheme"_s, u"general_meeting_date"_s}, "02-Etats-financiers"},
        {"vat-declaration", "vat", false, false, {u"declaration_id"_s}, "03-TVA"},
        {"intracom-listing", "vat", false, true, {u"year"_s, u"period"_s}, "03-TVA"},
        {"third-parties", "third_parties", false, false, {}, "04-Tiers"},
        {"third-party-ledger", "third_parties", true, true, {u"third_party_id"_s, u"party_type"_s}, "04-Tiers"},
        // No bank group, but a folder of its own.
        {"bank-statements", "statements", true, true, {}, "06-Banque"},
        {"fixed-assets", "assets", false, true, {}, "05-Immobilisations"},
        {"accounts", "data", false, false, {}, "01-Livres"},
        {"documents", "data", false, true, {}, "08-Pieces"},
        {"audit-trail", "data", false, true, {}, "01-Livres"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const std::optional<ExportType> row = exportTypeOf(QString::fromLatin1(r.code));
        ASSERT_TRUE(row);
        EXPECT_EQ(QString::fromLatin1(row->group.data(), qsizetype(row->group.size())), QString::fromLatin1(r.group));
        EXPECT_EQ(row->dated, r.dated);
        EXPECT_EQ(row->yearly, r.yearly);
        EXPECT_EQ(paramsOf(*row), r.params);
        EXPECT_EQ(row->folderText(), QString::fromLatin1(r.folder));
    }

    // Only these three stand outside a fiscal year; codes are unique.
    QStringList notYearly;
    QStringList codes;
    for (const ExportType& type : exportTypes) {
        if (!type.yearly)
            notYearly << type.codeText();
        // The check comes before the code is added to the list; after it, each code would find
        // itself.
        EXPECT_FALSE(codes.contains(type.codeText())) << type.codeText().toStdString();
        codes << type.codeText();
    }
    // The comparison is ordered, so it also fixes the order in which these three stand in the
    // table.
    EXPECT_EQ(notYearly, (QStringList{u"vat-declaration"_s, u"third-parties"_s, u"accounts"_s}));
}

TEST(ExportCatalog, TheDeviceMakesAllButFourAndNamesWhyNot)
{
    // The reason function answers for any code, so its answer doesn't tell whether a file can be
    // made. "not_cached" is returned for types the device makes, such as documents, and equally
    // for codes without a row, such as Journals.
    const struct {
        const char* code;
        bool onDevice;
        const char* reason;
    } cases[] = {
        {"annual-accounts", false, "bnb_mapping"}, {"intracom-listing", false, "intracom_data"},
        {"audit-trail", false, "audit_log"},       {"third-party-ledger", false, "all_years"},
        {"general-ledger", true, "not_cached"},    {"vat-declaration", true, "not_cached"},
        {"documents", true, "not_cached"},         {"full-dossier", false, "not_cached"},
        {"Journals", false, "not_cached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(generatedOnDevice(QString::fromLatin1(c.code)), c.onDevice);
        EXPECT_EQ(unavailableReasonOf(QString::fromLatin1(c.code)), QString::fromLatin1(c.reason));
    }
    int made = 0;
    for (const ExportType& type : exportTypes)
        made += generatedOnDevice(type.codeText()) ? 1 : 0;
    // 25 rows less the four with a reason of their own leave 21.
    EXPECT_EQ(made, 21);
}

} // namespace
