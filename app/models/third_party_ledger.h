#pragma once
// What the service computes from the ledger for customers and suppliers: one party's
// account lines with their lettering, lettering answers, aged balances, totals per
// period, and the years and quarters of a dossier that hold records of one kind.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/json_read.h"
#include "util/decimal.h"

namespace kv {

// One line booked on a party's account.
struct ThirdPartyEntryLine {
    std::int64_t id = 0;
    std::int64_t entryId = 0;
    QString journalCode;
    std::int64_t entryNumber = 0;
    std::optional<QString> documentNumber;
    std::optional<std::int64_t> periodNumber;
    QDateTime entryDate;
    std::optional<QDateTime> dueDate;
    JsonNumber amount;
    std::optional<QString> reconciliationCode;
    std::optional<QString> label;
    std::int64_t reminderLevel = 0;
    std::optional<QDateTime> reminderSentAt;
    bool isLettered = false;

    static ThirdPartyEntryLine fromJson(const Json& json);
    static ThirdPartyEntryLine fromJson(const JsonView& json);

    // The document number, or "<journal> <entry number on six digits>" without one.
    QString document() const;
    // Unlettered and due before now; a due date without a time counts from the start
    // of its day, so an open item due today is already overdue.
    bool isOverdue() const;
    bool isOverdueAt(const QDateTime& now) const;
};

// One party's account lines with its balance and counts.
struct ThirdPartyEntries {
    std::vector<ThirdPartyEntryLine> lines;
    Decimal balance;
    std::int64_t openCount = 0;
    std::int64_t letteredCount = 0;

    // Takes any answer: a bare list of lines, or an object holding them.
    static ThirdPartyEntries fromJson(const Json& value);
    static ThirdPartyEntries fromJson(const JsonView& value);
};

// The answer of lettering lines, undoing a lettering, or automatic lettering.
struct LetterResult {
    QStringList codes;
    std::vector<std::int64_t> lineIds;
    std::int64_t groups = 0;

    static LetterResult fromJson(const Json& json);
    static LetterResult fromJson(const JsonView& json);
};

// The five age buckets of every aged-balance table, oldest last.
inline constexpr const char* kAgedBalanceBuckets[] = {"current", "d30", "d60", "d90", "d90plus"};

// One party's open amount by age.
struct AgedBalanceRow {
    std::optional<std::int64_t> thirdPartyId;
    QString code;
    QString name;
    // The five bucket keys, always all present, in the order of kAgedBalanceBuckets.
    std::vector<std::pair<QString, JsonNumber>> buckets;
    JsonNumber total;

    static AgedBalanceRow fromJson(const Json& json);
    static AgedBalanceRow fromJson(const JsonView& json);
};

// The open amounts of all customers or all suppliers of a dossier, by age.
struct AgedBalance {
    std::vector<AgedBalanceRow> rows;
    // Table totals under the bucket keys and "total", in the order sent.
    std::vector<std::pair<QString, JsonNumber>> totals;

    static AgedBalance fromJson(const Json& json);
    static AgedBalance fromJson(const JsonView& json);
};

// One party's amounts per period of a fiscal year (balance, debit or credit).
struct ThirdPartyTotals {
    // Period number to the summed amount, in order of the periods' first appearance.
    std::vector<std::pair<std::int64_t, Decimal>> amountsByPeriod;
    // Period number to the service's label of that period, in order of first appearance.
    std::vector<std::pair<std::int64_t, QString>> labelsByPeriod;
    Decimal total;

    static ThirdPartyTotals fromJson(const Json& json);
    static ThirdPartyTotals fromJson(const JsonView& json);
};

// A year, or one quarter of it, holding records of the asked kind.
struct PeriodBucket {
    std::int64_t year = 0;
    std::optional<std::int64_t> quarter;
    std::int64_t count = 0;

    static PeriodBucket fromJson(const Json& json);
    static PeriodBucket fromJson(const JsonView& json);
    // Non-empty years, each followed by its non-empty quarters, in the order sent.
    static std::vector<PeriodBucket> listFromJson(const Json& value);
    static std::vector<PeriodBucket> listFromJson(const JsonView& value);
};

} // namespace kv
