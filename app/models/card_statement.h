#pragma once
// A dossier's payment-card statements: the company cards, their monthly
// statements, the lines of a statement and how each line is justified, and the
// bank debit that settled a statement.
//
// The card issuers' data reaches us through the service less cleanly than the
// books do, so these records never fail on a value of an unexpected kind: they
// have readers of their own (below) that turn odd values into 0, none or empty.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

namespace card_statements {
// Readers of the card statement records only; the shared readers differ on purpose.

// An integer as sent; any other value's text cut before its first "." and parsed as a
// whole integer (12.7 and "12.7" give 12, -2.5 gives -2); 0 when that fails.
std::int64_t int_(const Json* v);
std::int64_t int_(const JsonView& v);
// The value's text; none for null, lists, objects and the empty text.
std::optional<QString> str_(const Json* v);
std::optional<QString> str_(const JsonView& v);
// true, 1, "1", "true" give true; false, 0, "0", "false" give false; anything else none.
std::optional<bool> boolOrNull_(const Json* v);
std::optional<bool> boolOrNull_(const JsonView& v);
// The value's text as an ISO 8601 date or date-time; none when it does not parse.
std::optional<QDateTime> date_(const Json* v);
std::optional<QDateTime> date_(const JsonView& v);
// A copy of an object; none for anything else.
std::optional<Json> map_(const Json* v);
// Two digits at least: 7 gives "07", 12 gives "12".
QString two_(std::int64_t n);
// "31/01/2025", with the calendar fields the date was parsed with.
QString formatDate_(const QDateTime& date);
} // namespace card_statements

// One payment card.
struct CardStatementCard {
    std::optional<QString> name;
    std::optional<QString> lastFour;
    std::optional<QString> cardType; // "visa", "mastercard" (any case) are recognised
    std::int64_t statementsCount = 0;

    static CardStatementCard fromJson(const Json& json);
    static CardStatementCard fromJson(const JsonView& json);
    // "VISA •••• 4242": the scheme (or the card's name for other schemes) and the last digits.
    QString label() const;
};

// The document a statement line is matched to.
struct CardStatementLineDocument {
    std::optional<QString> number;
    std::optional<QString> type; // document type word ("documents.type." labels)

    static CardStatementLineDocument fromJson(const Json& json);
    static CardStatementLineDocument fromJson(const JsonView& json);
};

// The supporting file attached to a statement line.
struct CardStatementLineSupporting {
    std::optional<QString> label;
    std::optional<QString> fileUrl;

    static CardStatementLineSupporting fromJson(const Json& json);
    static CardStatementLineSupporting fromJson(const JsonView& json);
};

// The bank movement that settled a statement.
struct CardStatementBankTransaction {
    std::optional<QDateTime> valueDate; // preferred to the statement's debit date

    static CardStatementBankTransaction fromJson(const Json& json);
    static CardStatementBankTransaction fromJson(const JsonView& json);
};

// One card payment.
struct CardStatementLine {
    std::optional<QDateTime> transactionDate;
    std::optional<QDateTime> bookingDate;
    std::optional<QString> description;
    std::optional<QString> merchant;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> channel;
    std::optional<JsonNumber> originalAmount;
    std::optional<QString> originalCurrency;
    std::optional<JsonNumber> exchangeRate;
    JsonNumber amount;
    QString currency = QStringLiteral("EUR");
    // "open", "matched", "supporting" or "justified"; any other word is shown as "open".
    QString status = QStringLiteral("open");
    std::optional<QString> justification;
    std::optional<CardStatementLineDocument> document;
    std::optional<CardStatementLineSupporting> supporting;
    std::optional<QString> paymentLabel;

    static CardStatementLine fromJson(const Json& json);
    static CardStatementLine fromJson(const JsonView& json);
    // Empty unless `value` is a list; elements that are not objects are skipped.
    static std::vector<CardStatementLine> listFromJson(const Json& value);
    static std::vector<CardStatementLine> listFromJson(const JsonView& value);

    // "12.50 USD" for a payment made in another currency than the line's; none otherwise.
    std::optional<QString> originalAmountLabel() const;
};

// One monthly statement of one card.
struct CardStatement {
    std::int64_t id = 0;
    std::optional<QString> fileName;
    std::optional<CardStatementCard> card;
    std::optional<QDateTime> periodStart;
    std::optional<QDateTime> periodEnd;
    // "period_label": the service's own label (the name periodLabel is the getter's).
    std::optional<QString> servicePeriodLabel;
    std::optional<QDateTime> debitDate;
    JsonNumber total; // negative: shown as a debit
    std::int64_t linesCount = 0;
    std::int64_t matchedLines = 0;
    std::int64_t justifiedLines = 0;
    std::int64_t openLines = 0;
    std::optional<bool> balanced;  // none: the service did not say
    std::optional<QString> parser; // none while the statement has not been read
    std::optional<CardStatementBankTransaction> bankTransaction;
    bool hasFile = false;
    std::vector<CardStatementLine> lines;

    static CardStatement fromJson(const Json& json);
    static CardStatement fromJson(const JsonView& json);
    // Empty unless `value` is a list; elements that are not objects are skipped.
    static std::vector<CardStatement> listFromJson(const Json& value);
    static std::vector<CardStatement> listFromJson(const JsonView& value);

    // The service's label, else "01/03/2025 → 31/03/2025" from the dates present.
    QString periodLabel() const;
    // The file name, else "card-statement-<id>.pdf".
    QString downloadName() const;
};

// The answer of the statement list: the statements and the cards they belong to.
struct CardStatementsResult {
    std::vector<CardStatement> data;
    std::vector<CardStatementCard> cards;

    static CardStatementsResult fromJson(const Json& json);
    static CardStatementsResult fromJson(const JsonView& json);
};

} // namespace kv
