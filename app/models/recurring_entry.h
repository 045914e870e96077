#pragma once
// A dossier's recurring entry templates and the answer of a generation run.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "util/decimal.h"

namespace kv {

// One line of a recurring entry template.
struct RecurringLine {
    std::int64_t accountId = 0;
    std::optional<QString> accountNumber;
    std::optional<QString> accountLabel;
    JsonNumber debit;
    JsonNumber credit;
    std::optional<QString> label;

    static RecurringLine fromJson(const Json& json);
    static RecurringLine fromJson(const JsonView& json);
};

// One recurring entry template.
struct RecurringEntry {
    std::int64_t id = 0;
    std::int64_t journalId = 0;
    QString label;
    std::optional<QString> reference;
    QString frequency = QStringLiteral("monthly"); // "monthly", "quarterly", "yearly"
    QDateTime nextDate;
    std::optional<QDateTime> endDate; // none: no end
    bool isActive = true;
    std::vector<RecurringLine> lines;
    std::int64_t generatedCount = 0;
    std::optional<QDateTime> lastGeneratedOn;
    std::optional<QString> journalCode;
    std::optional<QString> thirdPartyName;

    // A template without a usable next date is due from the moment it is read,
    // so `now` stands in for it (the local present unless a caller fixes it).
    static RecurringEntry fromJson(const Json& json, const QDateTime& now = QDateTime::currentDateTime());
    static RecurringEntry fromJson(const JsonView& json, const QDateTime& now = QDateTime::currentDateTime());

    // Sum of the lines' debits.
    Decimal total() const;
    // Active and the next date is not after `now`.
    bool isDue(const QDateTime& now = QDateTime::currentDateTime()) const;
};

// The answer of a generation of recurring entries.
struct GenerateResult {
    std::int64_t generated = 0;
    std::vector<EntryRef> entries;

    static GenerateResult fromJson(const Json& json);
    static GenerateResult fromJson(const JsonView& json);
};

} // namespace kv
