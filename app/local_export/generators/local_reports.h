#pragma once
// The generator of one local export job: it reads the dataset of one dossier and fiscal year
// and turns it into the `Report` of an export type, or into the flat CSV file the service
// writes for the same type. One object per job, inside the export worker: its indexes and its
// line views are built once and shared by every generator the job calls (the full-dossier
// archive calls many). It never copies a cached record: indexes and views point into the
// dataset, which must outlive it.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "local_export/data/local_data.h"
#include "local_export/formats/formats.h"
#include "local_export/generators/export_text.h"
#include "local_export/report/report.h"

namespace kv {

class LocalReports;

// ---- readers of cached values ----------------------------------------------------------
// Every generator reads the dataset through these, so that a malformed value never fails a
// report. A null pointer is an absent value.

// A whole number as is, another number truncated, a text parsed; nothing when unreadable.
std::optional<std::int64_t> idOf(const Json* value);
// The value's text; the empty text for nothing.
QString textOfValue(const Json* value);
// The value's text when present and not empty, else nothing.
std::optional<QString> nonEmptyText(const Json* value);
// Whether `textOfValue` of the value is not empty, without making the text.
bool hasText(const Json* value);
// The value under the key when its text is not empty (`nonEmptyText` would answer it), else
// nullptr.
const Json* nonEmptyField(const Json& record, std::string_view key);
// True for true, 1, "1" and "true".
bool flagOf(const Json* value);
// An amount summed by a generator: the value read as a decimal number, times 100, rounded half
// away from zero. An unreadable value counts as 0, and so do the texts "NaN", "Infinity" and
// "1e400": a report never fails on one malformed amount.
std::int64_t amountCents(const Json* value);

// The value under the key (nullptr when absent or null), as `json::at` finds it. A cached
// record keeps its keys in a list, walked here without the library's iterators: the
// generators read a few fields of a hundred thousand records.
inline const Json* fieldOf(const Json& record, std::string_view key)
{
    const auto* members = record.get_ptr<const Json::object_t*>();
    if (!members)
        return nullptr;
    for (const auto& [name, value] : *members)
        if (name == key)
            return value.is_null() ? nullptr : &value;
    return nullptr;
}

// ---- text order ------------------------------------------------------------------------

// One value of a sort key: a whole number or a text.
using SortValue = std::variant<std::int64_t, QString>;
using SortKey = std::vector<SortValue>;

// Texts by UTF-16 code units, never by locale: the order the service's files have.
int compareText(const QString& a, const QString& b);
// Two sort keys position by position (texts as above, numbers by value), the first difference
// deciding. Every sort of the generators goes through it.
int compareKeys(std::span<const SortValue> a, std::span<const SortValue> b);
// Runs of ASCII digits compared as numbers when both fit 64 bits, other runs as texts; the
// text with fewer runs first when all shared runs are equal ("007" equals "7").
int naturalCompare(const QString& a, const QString& b);
// A stored date or date-time as UTC "yyyy-MM-dd HH:mm:ss"; a value without zone is local
// time; a text that does not parse unchanged; nothing for nothing.
std::optional<QString> dbDateTime(const Json* value);

// ---- ledger lines ----------------------------------------------------------------------

// One line of a cached entry, seen through the owner's indexes: two indices into the owner's
// tables of entries and lines, which point into the dataset. Cheap to copy, never a record.
class LedgerLine {
public:
    LedgerLine(const LocalReports* owner, std::uint32_t line) : m_owner(owner), m_line(line) {}

    const Json& entry() const;
    const Json& line() const;

    std::int64_t number() const;  // 0 when unreadable
    std::int64_t entryId() const; // 0 when unreadable
    const QString& date() const;  // the empty text when missing
    const Json& journal() const;  // an empty record when none matches
    const QString& journalCode() const;
    const QString& journalType() const;
    const Json* period() const;
    std::optional<std::int64_t> entryThirdPartyId() const;
    const Json* entryThirdParty() const;
    std::optional<QString> etpName() const;
    // The value whose text `etpName` answers (never empty), or nullptr for nothing.
    const Json* etpNameSource() const;

    // `idOf` of the line's own "third_party_id".
    std::optional<std::int64_t> lineThirdPartyId() const;
    // The line's "reconciliation_code" (nullptr when absent).
    const Json* reconciliationCode() const;

    std::int64_t lineId() const;
    std::int64_t position() const;
    std::optional<std::int64_t> accountId() const;
    const Json& account() const;
    const QString& accountNumber() const;
    const QString& accountLabel() const;
    // The line's own label when it has one, else the entry's.
    QString label() const;
    // The value whose text `label` answers; nullptr for the empty text.
    const Json* labelSource() const;
    // The text of `label`, kept by the owner for the job (read once when the views are built).
    QStringView labelText() const;
    // Whole numbers in the order of the texts, for the sorts: the account number's place among
    // the accounts of the lines built so far, the date's among their entries' dates (equal texts
    // equal places).
    std::uint32_t accountRank() const;
    std::uint32_t dateRank() const;
    std::int64_t debit() const;  // cents
    std::int64_t credit() const; // cents

private:
    friend class LocalReports;
    const LocalReports* m_owner;
    std::uint32_t m_line;
};

// ---- the generator ---------------------------------------------------------------------

class LocalReports {
public:
    LocalReports(const LocalDataset& data, ExportText text, ExportFormats formats,
                 std::optional<QString> from = std::nullopt, std::optional<QString> to = std::nullopt,
                 Json params = Json::object());
    LocalReports(const LocalReports&) = delete;
    LocalReports& operator=(const LocalReports&) = delete;

    // The report of an export type code; nothing for a code without a local generator.
    // Raises LocalDataMissing naming the cached source a generator lacks.
    std::optional<Report> report(const QString& code) const;
    // The flat CSV file of the types the service writes one for; nothing for any other code.
    std::optional<QByteArray> legacyCsv(const QString& code) const;
    // Whether the document is final: the report's own mark, else a closed fiscal year, else
    // every period its dates cover (other than 0 and 99) locked.
    bool isFinal(const Report& report) const;

    const QString& start() const { return m_from ? *m_from : m_fyStart; }
    const QString& end() const { return m_to ? *m_to : m_fyEnd; }
    const QString& fyStart() const { return m_fyStart; }
    const QString& fyEnd() const { return m_fyEnd; }
    bool hasFiscalYear() const { return m_fiscalYear != nullptr; }
    std::optional<QString> fyCode() const;
    const QString& pack() const { return m_pack; }
    QString param(const QString& name, const QString& fallback = {}) const;

    const ExportText& text() const { return m_text; }
    const ExportFormats& formats() const { return m_formats; }
    const LocalDataset& data() const { return m_data; }

    const Json& journal(std::optional<std::int64_t> id) const;
    const Json* accountById(std::optional<std::int64_t> id) const;
    const Json* thirdParty(std::optional<std::int64_t> id) const;
    const Json* vatCode(std::optional<std::int64_t> id) const;

    // Every line of the fiscal year's entries, entry by entry, line by line; built once.
    const std::vector<LedgerLine>& allLines() const;
    // The same over the other cached fiscal years.
    const std::vector<LedgerLine>& otherYearLines() const;
    // The places that `LedgerLine::dateRank` gives the dates before `from` (the first place
    // from `from` on) and the dates up to `to` (the first place after it).
    std::uint32_t dateRankFrom(const QString& from) const;
    std::uint32_t dateRankAfter(const QString& to) const;
    // The lines of allLines dated within the bounds (nothing is open).
    std::vector<LedgerLine> lines(const std::optional<QString>& from, const std::optional<QString>& to) const;

    // The reports, one per export type (LocalDataMissing when their data is not cached).
    Report generalLedger() const;
    Report journalBook(const QString& code) const;
    Report trialBalance() const;
    Report balanceByPeriod() const;
    Report vatSummary() const;
    Report vatDeclaration() const;
    Report vatDeclarationReport(const Json& declaration) const;
    std::vector<Json> declarationsOfYear() const;
    Report customerListing() const;
    Report balance(const QString& kind) const;
    Report aged(const QString& kind) const;
    Report sheets() const;
    Report accountsReport() const;
    Report financialStatements() const;
    Report documents() const;
    Report bankStatements() const;
    Report fixedAssets() const;

    // The integrity findings of the fiscal year's entries.
    struct NumberingGap {
        QString journal;
        std::int64_t count = 0;
        std::int64_t last = 0;
        std::vector<std::int64_t> missing; // ascending, at most 50
    };
    struct Consistency {
        std::vector<NumberingGap> gaps;
        QStringList mismatches;
        std::int64_t outside = 0;
    };
    Consistency consistency() const;
    // The five checks that end the journal books (the general ledger keeps the third and
    // fourth).
    std::vector<CheckItem> bookChecks(const std::optional<QStringList>& journals, bool balanced,
                                      const QStringList& unbalanced, std::int64_t reversed, std::int64_t entries) const;
    // The integrity facts of the full-dossier archive.
    Json dossierIntegrity() const;

    // The fiscal year's documents in date order.
    std::vector<const Json*> documentsOfYear() const;
    // "ACH 000042" for the entry a record points to; the empty text when none.
    QString entryReferenceOf(const Json& record) const;
    // A document's status as the screen words it, in the report's language; a status without a
    // text stays as stored.
    QString documentStatusOf(const Json& document) const;

    // The VAT rules of the dossier's country.
    struct VatPrefixes {
        QStringList due;
        QStringList deductible;
    };
    VatPrefixes vatPrefixes() const;
    std::optional<QString> nonDeductibleVatAccount() const;
    static bool startsWithAny(const QString& text, const QStringList& prefixes);
    // 21 "21", 5.5 "5.5", "21.00" "21"; unreadable "0".
    static QString rateLabel(const Json* rate);
    // A VAT total spread over rates in proportion to their weights, each share rounded half
    // away from zero; the heaviest rate (the first met among equals) absorbs what rounding
    // left, so the shares add up to the total exactly.
    static std::vector<std::int64_t> spreadVat(std::int64_t total, const std::vector<double>& weights);

    // The fixed assets by group with their figures for the fiscal year (cents).
    struct AssetFigures {
        const Json* record = nullptr;
        QString acquisitionDate;
        std::int64_t cost = 0, accumulated = 0, netBookValue = 0, yearDepreciation = 0;
        std::optional<QString> disposedOn;
    };
    struct AssetGroup {
        QString key;
        std::int64_t count = 0;
        std::int64_t cost = 0, accumulated = 0, netBookValue = 0, yearDepreciation = 0;
        std::vector<AssetFigures> assets;
    };
    struct AssetGroups {
        std::vector<AssetGroup> groups; // by key, text order
        AssetGroup totals;
    };
    AssetGroups groupsReport() const;

    // Shared steps (open for the flat layouts and the tests).
    void requireEntries() const;
    std::vector<const Json*> sortedPeriods() const;
    std::vector<const Json*> sortedAccounts() const;
    struct PeriodSums {
        QString number;
        QString label;
        QString type;
        std::vector<std::int64_t> periods;
        std::int64_t total = 0;
    };
    std::vector<PeriodSums> balanceByPeriodData(const std::vector<const Json*>& periods) const;
    std::int64_t accountBalance(std::optional<std::int64_t> accountId, bool opening) const;

private:
    friend class LedgerLine;
    struct AccountFacts {
        const Json* record = nullptr; // the account the facts are of; nullptr for none
        QString number;
        QString label;
        std::uint32_t rank = 0; // the number's place in text order among the lines' accounts
    };
    // An id read or not, in the room of the number alone.
    struct MaybeId {
        std::int64_t value = 0;
        bool present = false;
        std::optional<std::int64_t> get() const { return present ? std::optional<std::int64_t>(value) : std::nullopt; }
        void set(std::optional<std::int64_t> id) { value = id.value_or(0), present = id.has_value(); }
    };
    // The facts of an entry and of a line, kept for every line of the job: texts shared from
    // m_sharedTexts, ids in the room of their number.
    struct EntryFacts {
        const Json* record = nullptr;
        std::int64_t number = 0;
        std::int64_t id = 0;
        const QString* date = nullptr;
        const QString* journalCode = nullptr;
        const QString* journalType = nullptr;
        const Json* journal = nullptr; // the indexed record, or nullptr
        const Json* period = nullptr;
        const Json* label = nullptr;
        MaybeId thirdPartyId;
        std::uint32_t dateRank = 0; // the date's place among m_dates
    };
    struct LineFacts {
        const Json* record = nullptr;
        const AccountFacts* accountFacts = nullptr; // of the indexed or embedded account, or of none
        const Json* reconciliation = nullptr;
        // The text of the line's label, or else its entry's, kept in m_labelTexts: 96 bytes a line.
        const char16_t* labelData = nullptr;
        std::int64_t debit = 0;
        std::int64_t credit = 0;
        std::int64_t id = 0;       // 0 when unreadable
        std::int64_t position = 0; // 0 when unreadable
        std::int64_t accountId = 0;
        std::int64_t thirdPartyId = 0;
        std::uint32_t entry = 0;
        std::uint32_t labelSize = 0;
        bool hasAccountId = false;
        bool hasThirdPartyId = false;
    };
    // Texts copied into blocks that never move, so that a text kept stays where it is while
    // more are added (the other years' lines come after the year's).
    class TextBlocks {
    public:
        // Room for `units` code units, to be written before the next call.
        char16_t* room(std::size_t units);
    private:
        static constexpr std::size_t kBlock = 32768;
        std::vector<std::unique_ptr<char16_t[]>> m_blocks;
        std::size_t m_used = 0;
        std::size_t m_size = 0;
    };
    // A list of records by id in list order, a later record replacing an earlier one of the
    // same id in its place; records without readable id under no id (the last one wins).
    struct RecordIndex {
        std::vector<const Json*> order;
        QHash<std::int64_t, std::size_t> position;
        std::optional<std::size_t> noId;
        void add(const Json* record, std::optional<std::int64_t> id);
        const Json* find(std::optional<std::int64_t> id) const;
        // The place in `order` of the record `find` answers.
        std::optional<std::size_t> placeOf(std::optional<std::int64_t> id) const;
    };

    // A new report of the export type, titled by its label.
    Report titled(const QString& code, const QString& orientation = QStringLiteral("P")) const;
    void buildLines(std::string_view name, std::vector<LedgerLine>& out) const;
    const AccountFacts& accountFacts(const Json* account) const;
    // One kept copy of each distinct text, never moved.
    const QString* sharedText(QString text) const;
    QString periodLabel(const LedgerLine& line) const;
    const QHash<std::int64_t, QString>& entryReferences() const;
    std::vector<const Json*> vatPeriods() const;
    void gridTables(Report& report, const Json& amounts) const;
    void vatRegister(Report& report, const QString& code, const LedgerLine& first,
                     const std::vector<std::vector<LedgerLine>>& entries, std::optional<std::int64_t> control) const;
    std::vector<const Json*> tpBalance(const QString& kind) const;

    QByteArray journalLinesCsv(const QStringList* types, bool byAccount) const;
    QByteArray trialBalanceCsv() const;
    QByteArray balanceByPeriodCsv() const;
    QByteArray financialStatementsCsv() const;
    QByteArray thirdPartiesCsv() const;
    QByteArray accountsCsv() const;
    QByteArray customerListingCsv() const;
    QByteArray vatSummaryCsv() const;
    QByteArray documentsCsv() const;

    const LocalDataset& m_data;
    ExportText m_text;
    ExportFormats m_formats;
    std::optional<QString> m_from;
    std::optional<QString> m_to;
    Json m_params;
    const Json* m_fiscalYear = nullptr;
    QString m_fyStart;
    QString m_fyEnd;
    QString m_pack;
    RecordIndex m_periods;
    RecordIndex m_accounts;
    RecordIndex m_journals;
    RecordIndex m_thirdParties;
    RecordIndex m_vatCodes;

    // Built at first use and kept for the job.
    mutable std::vector<EntryFacts> m_entries;
    mutable std::vector<LineFacts> m_lineFacts;
    // The lines' label texts side by side, in line order: a generator that shows them reads
    // them here instead of the records scattered through the dataset.
    mutable TextBlocks m_labelTexts;
    mutable std::deque<QString> m_sharedTexts;
    mutable QHash<QString, const QString*> m_sharedIndex;
    // The facts of the indexed accounts by their place in m_accounts, as they are met.
    mutable std::vector<const AccountFacts*> m_accountFactsByPlace;
    // The smallest and largest entry id, line position and line id of the lines built so far:
    // how many bits each takes in a packed sort key.
    struct IdSpan {
        std::int64_t lowest = 0, highest = 0;
        void add(std::int64_t v, bool first)
        {
            lowest = first ? v : std::min(lowest, v);
            highest = first ? v : std::max(highest, v);
        }
    };
    mutable IdSpan m_entryIds, m_positions, m_lineIds;
    // The distinct dates of the entries in text order.
    mutable std::vector<QString> m_dates;
    mutable std::optional<std::vector<LedgerLine>> m_allLines;
    mutable std::optional<std::vector<LedgerLine>> m_otherLines;
    // The facts by account record; kept in a deque, whose elements never move.
    mutable QHash<const Json*, const AccountFacts*> m_accountFacts;
    mutable std::deque<AccountFacts> m_accountFactStore;
    mutable std::optional<QHash<std::int64_t, QString>> m_entryReferences;
};

} // namespace kv
