/*
 * Turns the service's card statement JSON into records and derives the labels shown from them.
 * Each record has one template reader behind two fromJson overloads, so a parsed tree (Json) and a
 * view (JsonView) are read by the same rules. A field goes through at(), which gives a handle,
 * then through the tolerant readers at the top, which answer 0 or none for an odd value. A result
 * holds statements and cards, a statement holds its card, bank debit and lines, and a line holds
 * its document and supporting file, each built by its own fromJson.
 */
#include "models/card_statement.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace kv {

namespace {

// The parts of a value these readers ask for, of a tree's value and of a view alike.
std::int64_t cardInt64(const Json& v) { return v.get<std::int64_t>(); }
std::int64_t cardInt64(const JsonView& v) { return v.int64(); }
std::uint64_t cardUint64(const Json& v) { return v.get<std::uint64_t>(); }
std::uint64_t cardUint64(const JsonView& v) { return v.uint64(); }
double cardDouble(const Json& v) { return v.get<double>(); }
double cardDouble(const JsonView& v) { return v.number(); }
bool cardBool(const Json& v) { return v.get<bool>(); }
bool cardBool(const JsonView& v) { return v.boolean(); }
// Borrows the string's characters without copying them, so the result is good only as long as the
// value is. get_ref needs a value that is a string, which cardBoolOrNullOf checks before calling.
std::string_view cardText(const Json& v) { return v.get_ref<const std::string&>(); }
std::string_view cardText(const JsonView& v) { return v.string(); }

// P is a handle: a pointer into a tree or a view, both used through -> and *. Numbers are
// converted directly and other values go through their text, so the number 1.5e3 gives 1500 while
// the text "1.5e3" is cut at its point and gives 1.
template <typename P>
std::int64_t cardIntOf(const P& v)
{
    if (!json::absent(v)) {
        // is_number_integer is also true for unsigned values, so those are excluded here and get
        // the range check of the next branch.
        if (v->is_number_integer() && !v->is_number_unsigned())
            return cardInt64(*v);
        if (v->is_number_unsigned()) {
            const auto u = cardUint64(*v);
            // An unsigned value may exceed what the signed result can hold: 9223372036854775807 is
            // kept, 9223372036854775808 gives 0 instead of wrapping to a negative number.
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? 0
                       : static_cast<std::int64_t>(u);
        }
        if (v->is_number_float()) {
            // Same as cutting the text at its point, except that a tiny fraction printed
            // with an exponent (1.5e-7) must not read as its first digit.
            const double d = cardDouble(*v);
            // Casting a double outside the target's range is undefined, so the bounds are tested
            // first. 2^63 is exact as a double and already one too large, hence >=; -2^63 still
            // fits, hence <. NaN would pass both comparisons, which is why isfinite is needed.
            if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
                return 0;
            return static_cast<std::int64_t>(d);
        }
    }
    QString text = json::absent(v) ? QString() : json::textOf(v);
    // Drops the fraction before parsing: "12.7" becomes "12". Text without a point is parsed
    // whole, and whatever parseInteger rejects ends as 0.
    if (const auto point = text.indexOf(u'.'); point >= 0)
        text.truncate(point);
    return json::parseInteger(text).value_or(0);
}

// Numbers and booleans are accepted through their text, so a card number sent as 4242 reads like
// "4242". Because empty text becomes none, a value_or default in the readers below also replaces
// an empty string. Text made of spaces is kept.
template <typename P>
std::optional<QString> cardStrOf(const P& v)
{
    if (json::absent(v) || v->is_array() || v->is_object())
        return std::nullopt;
    QString text = json::textOf(v);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Keeps three states apart, so that a caller can tell "no" from "not said".
template <typename P>
std::optional<bool> cardBoolOrNullOf(const P& v)
{
    if (json::absent(v))
        return std::nullopt;
    if (v->is_boolean())
        return cardBool(*v);
    if (v->is_number()) {
        // Comparing as a double lets 1 and 1.0 both mean true; other numbers such as 2 or 0.5 give
        // none, not true.
        const double d = cardDouble(*v);
        if (d == 1.0)
            return true;
        if (d == 0.0)
            return false;
        return std::nullopt;
    }
    if (v->is_string()) {
        const std::string_view s = cardText(*v);
        // The match is exact: "TRUE" or " true" fall through to none.
        if (s == "1" || s == "true")
            return true;
        if (s == "0" || s == "false")
            return false;
    }
    return std::nullopt;
}

template <typename P>
std::optional<QDateTime> cardDateOf(const P& v)
{
    if (json::absent(v))
        return std::nullopt;
    return json::parseIsoDate(json::textOf(v));
}

} // namespace

namespace card_statements {

// Plain overloads over the templates, which stay private to this source file. In the tree form an
// absent key is a null pointer, in the view form the view itself stands for it; json::absent is
// asked about either before the value is used.
std::int64_t int_(const Json* v) { return cardIntOf(v); }
std::int64_t int_(const JsonView& v) { return cardIntOf(v); }
std::optional<QString> str_(const Json* v) { return cardStrOf(v); }
std::optional<QString> str_(const JsonView& v) { return cardStrOf(v); }
std::optional<bool> boolOrNull_(const Json* v) { return cardBoolOrNullOf(v); }
std::optional<bool> boolOrNull_(const JsonView& v) { return cardBoolOrNullOf(v); }
std::optional<QDateTime> date_(const Json* v) { return cardDateOf(v); }
std::optional<QDateTime> date_(const JsonView& v) { return cardDateOf(v); }

std::optional<Json> map_(const Json* v)
{
    if (json::absent(v) || !v->is_object())
        return std::nullopt;
    // Copies the whole object, so the result stays usable after the tree it came from is gone.
    return *v;
}

// Pads by comparing with 9, so 9 gives "09" and 10 gives "10". It suits the day and month numbers
// passed below, not negative ones: -5 would give "0-5".
QString two_(std::int64_t n) { return n > 9 ? QString::number(n) : u'0' + QString::number(n); }

QString formatDate_(const QDateTime& date)
{
    const QDate d = date.date();
    return two_(d.day()) + u'/' + two_(d.month()) + u'/' + QString::number(d.year());
}

} // namespace card_statements

namespace {

using namespace card_statements;

using json::at;

// An optional child record: a missing key, a null or a value that is not an object all give none,
// so an odd child does not stop its parent from being read. The type of *m selects the matching
// fromJson overload.
template <typename R, typename V>
std::optional<R> cardNested(const V& obj, std::string_view key)
{
    if (const auto m = at(obj, key); !json::absent(m) && m->is_object())
        return R::fromJson(*m);
    return std::nullopt;
}

// tolerantList takes a handle where the list readers receive a value. For a tree that is the
// value's address, so the value must outlive the call; a view is passed on as it is.
const Json* cardHandleOf(const Json& value) { return &value; }
JsonView cardHandleOf(const JsonView& value) { return value; }

// The lambda is generic so that the same code calls R's tree or view overload, depending on the
// elements it is given.
template <typename R, typename V>
std::vector<R> cardListOf(const V& value)
{
    return json::tolerantList<R>(cardHandleOf(value), [](const auto& e) { return R::fromJson(e); });
}

// Keeps "not sent" apart from an amount of zero, which matters for fields that exist only on some
// lines, such as the original amount and the exchange rate.
template <typename V>
std::optional<JsonNumber> cardNumOrNone(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (json::absent(v))
        return std::nullopt;
    return json::num_(v);
}

} // namespace

namespace {

template <typename V>
CardStatementCard readCardStatementCard(const V& json)
{
    return json::readRecord("CardStatementCard", [&] {
        CardStatementCard c;
        c.name = str_(at(json, "name"));
        c.lastFour = str_(at(json, "last_four"));
        c.cardType = str_(at(json, "card_type"));
        c.statementsCount = int_(at(json, "statements_count"));
        return c;
    });
}

} // namespace

CardStatementCard CardStatementCard::fromJson(const Json& json) { return readCardStatementCard(json); }
CardStatementCard CardStatementCard::fromJson(const JsonView& json) { return readCardStatementCard(json); }

// The type decides the scheme and the name is the fallback. Type "amex", name " Travel " and last
// digits "1005" give "Travel •••• 1005"; type "Visa" without digits gives "VISA". With neither
// part the label is empty.
QString CardStatementCard::label() const
{
    const QString type = cardType.value_or(QString()).toLower();
    QString scheme;
    if (type == u"visa")
        scheme = QStringLiteral("VISA");
    else if (type == u"mastercard")
        scheme = QStringLiteral("Mastercard");
    else
        scheme = name.value_or(QString()).trimmed();

    QString digits;
    // str_ yields no empty text, but the field is public and may be set elsewhere, so empty digits
    // are tested too: the bullets must not appear alone.
    if (lastFour && !lastFour->isEmpty())
        digits = QStringLiteral("\u2022\u2022\u2022\u2022 ") + *lastFour;

    // Returning early when a part is missing avoids a stray space at either end.
    if (scheme.isEmpty())
        return digits;
    if (digits.isEmpty())
        return scheme;
    return scheme + u' ' + digits;
}

namespace {

template <typename V>
CardStatementLineDocument readCardStatementLineDocument(const V& json)
{
    return json::readRecord("CardStatementLineDocument", [&] {
        // Not kept: "imported_document_id", "external_id" (their readers cannot fail).
        CardStatementLineDocument d;
        d.number = str_(at(json, "number"));
        d.type = str_(at(json, "type"));
        return d;
    });
}

} // namespace

CardStatementLineDocument CardStatementLineDocument::fromJson(const Json& json)
{
    return readCardStatementLineDocument(json);
}
CardStatementLineDocument CardStatementLineDocument::fromJson(const JsonView& json)
{
    return readCardStatementLineDocument(json);
}

namespace {

template <typename V>
CardStatementLineSupporting readCardStatementLineSupporting(const V& json)
{
    return json::readRecord("CardStatementLineSupporting", [&] {
        CardStatementLineSupporting s;
        s.label = str_(at(json, "label"));
        s.fileUrl = str_(at(json, "file_url"));
        return s;
    });
}

} // namespace

CardStatementLineSupporting CardStatementLineSupporting::fromJson(const Json& json)
{
    return readCardStatementLineSupporting(json);
}
CardStatementLineSupporting CardStatementLineSupporting::fromJson(const JsonView& json)
{
    return readCardStatementLineSupporting(json);
}

namespace {

template <typename V>
CardStatementBankTransaction readCardStatementBankTransaction(const V& json)
{
    return json::readRecord("CardStatementBankTransaction", [&] {
        // Not kept: "imported_bank_transaction_id", "external_id", "amount".
        CardStatementBankTransaction t;
        t.valueDate = date_(at(json, "value_date"));
        return t;
    });
}

} // namespace

CardStatementBankTransaction CardStatementBankTransaction::fromJson(const Json& json)
{
    return readCardStatementBankTransaction(json);
}
CardStatementBankTransaction CardStatementBankTransaction::fromJson(const JsonView& json)
{
    return readCardStatementBankTransaction(json);
}

namespace {

template <typename V>
CardStatementLine readCardStatementLine(const V& json)
{
    return json::readRecord("CardStatementLine", [&] {
        // Not kept: "id", "external_id", "line_no".
        CardStatementLine l;
        l.transactionDate = date_(at(json, "transaction_date"));
        l.bookingDate = date_(at(json, "booking_date"));
        l.description = str_(at(json, "description"));
        l.merchant = str_(at(json, "merchant"));
        l.city = str_(at(json, "city"));
        l.country = str_(at(json, "country"));
        l.channel = str_(at(json, "channel"));
        // Optional through cardNumOrNone, since originalAmountLabel depends on knowing whether an
        // amount was sent. The line's own amount below has no none state and goes directly to
        // num_.
        l.originalAmount = cardNumOrNone(json, "original_amount");
        l.originalCurrency = str_(at(json, "original_currency"));
        l.exchangeRate = cardNumOrNone(json, "exchange_rate");
        l.amount = json::num_(at(json, "amount"));
        // The default also covers an empty text, a null or a list, as str_ gives none for each.
        l.currency = str_(at(json, "currency")).value_or(QStringLiteral("EUR"));
        // An unknown status word is stored as sent; only a missing or unusable one becomes "open"
        // here.
        l.status = str_(at(json, "status")).value_or(QStringLiteral("open"));
        l.justification = str_(at(json, "justification"));
        l.document = cardNested<CardStatementLineDocument>(json, "document");
        l.supporting = cardNested<CardStatementLineSupporting>(json, "supporting");
        l.paymentLabel = str_(at(json, "payment_label"));
        return l;
    });
}

} // namespace

CardStatementLine CardStatementLine::fromJson(const Json& json) { return readCardStatementLine(json); }
CardStatementLine CardStatementLine::fromJson(const JsonView& json) { return readCardStatementLine(json); }

std::vector<CardStatementLine> CardStatementLine::listFromJson(const Json& value)
{
    return cardListOf<CardStatementLine>(value);
}
std::vector<CardStatementLine> CardStatementLine::listFromJson(const JsonView& value)
{
    return cardListOf<CardStatementLine>(value);
}

std::optional<QString> CardStatementLine::originalAmountLabel() const
{
    // Currency codes are compared exactly, case included. An original amount of zero is still
    // labelled, because the test is for presence, not for value.
    if (!originalAmount || !originalCurrency || *originalCurrency == currency)
        return std::nullopt;
    return originalAmount->toDecimal().toString(2) + u' ' + *originalCurrency;
}

namespace {

template <typename V>
CardStatement readCardStatement(const V& json)
{
    return json::readRecord("CardStatement", [&] {
        // Not kept: "external_id", "closing_date", "currency", "synced_at".
        CardStatement s;
        s.id = int_(at(json, "id"));
        s.fileName = str_(at(json, "file_name"));
        s.card = cardNested<CardStatementCard>(json, "card");
        s.periodStart = date_(at(json, "period_start"));
        s.periodEnd = date_(at(json, "period_end"));
        s.servicePeriodLabel = str_(at(json, "period_label"));
        s.debitDate = date_(at(json, "debit_date"));
        s.total = json::num_(at(json, "total"));
        // The counters are taken as sent and not recomputed from the lines, so they can differ
        // from lines.size(), for example when no lines came with the statement.
        s.linesCount = int_(at(json, "lines_count"));
        s.matchedLines = int_(at(json, "matched_lines"));
        s.justifiedLines = int_(at(json, "justified_lines"));
        s.openLines = int_(at(json, "open_lines"));
        s.balanced = boolOrNull_(at(json, "balanced"));
        s.parser = str_(at(json, "parser"));
        s.bankTransaction = cardNested<CardStatementBankTransaction>(json, "bank_transaction");
        // Unlike balanced, which keeps its third state, an unclear answer here counts as no file.
        s.hasFile = boolOrNull_(at(json, "has_file")).value_or(false);
        // Tests only that the key exists, which makes *lines valid. A value that is not a list is
        // left to listFromJson, which returns an empty vector.
        if (const auto lines = at(json, "lines"))
            s.lines = CardStatementLine::listFromJson(*lines);
        return s;
    });
}

} // namespace

CardStatement CardStatement::fromJson(const Json& json) { return readCardStatement(json); }
CardStatement CardStatement::fromJson(const JsonView& json) { return readCardStatement(json); }

std::vector<CardStatement> CardStatement::listFromJson(const Json& value) { return cardListOf<CardStatement>(value); }
std::vector<CardStatement> CardStatement::listFromJson(const JsonView& value)
{
    return cardListOf<CardStatement>(value);
}

QString CardStatement::periodLabel() const
{
    // The service's label wins even when both dates are known.
    if (servicePeriodLabel)
        return *servicePeriodLabel;
    QStringList parts;
    if (periodStart)
        parts << formatDate_(*periodStart);
    if (periodEnd)
        parts << formatDate_(*periodEnd);
    // join puts the arrow only between two parts, so a single known date stands alone and no date
    // gives an empty text.
    return parts.join(QStringLiteral(" \u2192 "));
}

QString CardStatement::downloadName() const
{
    if (fileName)
        return *fileName;
    // An id that could not be read is 0, which gives "card-statement-0.pdf"; id 42 gives
    // "card-statement-42.pdf".
    return QStringLiteral("card-statement-") + QString::number(id) + QStringLiteral(".pdf");
}

namespace {

template <typename V>
CardStatementsResult readCardStatementsResult(const V& json)
{
    return json::readRecord("CardStatementsResult", [&] {
        CardStatementsResult r;
        // Both keys are optional and independent: a missing one leaves its vector empty, and
        // statements are not matched against the cards listed beside them.
        if (const auto data = at(json, "data"))
            r.data = CardStatement::listFromJson(*data);
        if (const auto cards = at(json, "cards"))
            r.cards = cardListOf<CardStatementCard>(*cards);
        return r;
    });
}

} // namespace

CardStatementsResult CardStatementsResult::fromJson(const Json& json) { return readCardStatementsResult(json); }
CardStatementsResult CardStatementsResult::fromJson(const JsonView& json) { return readCardStatementsResult(json); }

} // namespace kv
