#include "models/card_statement.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace kv {

namespace card_statements {

std::int64_t int_(const Json* v)
{
    if (!json::absent(v)) {
        if (v->is_number_integer() && !v->is_number_unsigned())
            return v->get<std::int64_t>();
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? 0
                       : static_cast<std::int64_t>(u);
        }
        if (v->is_number_float()) {
            // Same as cutting the text at its point, except that a tiny fraction printed
            // with an exponent (1.5e-7) must not read as its first digit.
            const double d = v->get<double>();
            if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
                return 0;
            return static_cast<std::int64_t>(d);
        }
    }
    QString text = json::absent(v) ? QString() : json::textOf(v);
    if (const auto point = text.indexOf(u'.'); point >= 0)
        text.truncate(point);
    return json::parseInteger(text).value_or(0);
}

std::optional<QString> str_(const Json* v)
{
    if (json::absent(v) || v->is_array() || v->is_object())
        return std::nullopt;
    QString text = json::textOf(v);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<bool> boolOrNull_(const Json* v)
{
    if (json::absent(v))
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number()) {
        const double d = v->get<double>();
        if (d == 1.0)
            return true;
        if (d == 0.0)
            return false;
        return std::nullopt;
    }
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        if (s == "1" || s == "true")
            return true;
        if (s == "0" || s == "false")
            return false;
    }
    return std::nullopt;
}

std::optional<QDateTime> date_(const Json* v)
{
    if (json::absent(v))
        return std::nullopt;
    return json::parseIsoDate(json::textOf(v));
}

std::optional<Json> map_(const Json* v)
{
    if (json::absent(v) || !v->is_object())
        return std::nullopt;
    return *v;
}

QString two_(std::int64_t n) { return n > 9 ? QString::number(n) : u'0' + QString::number(n); }

QString formatDate_(const QDateTime& date)
{
    const QDate d = date.date();
    return two_(d.day()) + u'/' + two_(d.month()) + u'/' + QString::number(d.year());
}

} // namespace card_statements

namespace {

using namespace card_statements;

const Json* at(const Json& obj, std::string_view key) { return json::at(obj, key); }

template <typename R>
std::optional<R> nested(const Json& obj, std::string_view key)
{
    if (const auto m = map_(at(obj, key)))
        return R::fromJson(*m);
    return std::nullopt;
}

template <typename R>
std::vector<R> listOf(const Json& value)
{
    return json::tolerantList<R>(&value, [](const Json& e) { return R::fromJson(e); });
}

std::optional<JsonNumber> numOrNone(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (json::absent(v))
        return std::nullopt;
    return json::num_(v);
}

} // namespace

CardStatementCard CardStatementCard::fromJson(const Json& json)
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
    if (lastFour && !lastFour->isEmpty())
        digits = QStringLiteral("\u2022\u2022\u2022\u2022 ") + *lastFour;

    if (scheme.isEmpty())
        return digits;
    if (digits.isEmpty())
        return scheme;
    return scheme + u' ' + digits;
}

CardStatementLineDocument CardStatementLineDocument::fromJson(const Json& json)
{
    return json::readRecord("CardStatementLineDocument", [&] {
        // Not kept: "imported_document_id", "external_id" (their readers cannot fail).
        CardStatementLineDocument d;
        d.number = str_(at(json, "number"));
        d.type = str_(at(json, "type"));
        return d;
    });
}

CardStatementLineSupporting CardStatementLineSupporting::fromJson(const Json& json)
{
    return json::readRecord("CardStatementLineSupporting", [&] {
        CardStatementLineSupporting s;
        s.label = str_(at(json, "label"));
        s.fileUrl = str_(at(json, "file_url"));
        return s;
    });
}

CardStatementBankTransaction CardStatementBankTransaction::fromJson(const Json& json)
{
    return json::readRecord("CardStatementBankTransaction", [&] {
        // Not kept: "imported_bank_transaction_id", "external_id", "amount".
        CardStatementBankTransaction t;
        t.valueDate = date_(at(json, "value_date"));
        return t;
    });
}

CardStatementLine CardStatementLine::fromJson(const Json& json)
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
        l.originalAmount = numOrNone(json, "original_amount");
        l.originalCurrency = str_(at(json, "original_currency"));
        l.exchangeRate = numOrNone(json, "exchange_rate");
        l.amount = json::num_(at(json, "amount"));
        l.currency = str_(at(json, "currency")).value_or(QStringLiteral("EUR"));
        l.status = str_(at(json, "status")).value_or(QStringLiteral("open"));
        l.justification = str_(at(json, "justification"));
        l.document = nested<CardStatementLineDocument>(json, "document");
        l.supporting = nested<CardStatementLineSupporting>(json, "supporting");
        l.paymentLabel = str_(at(json, "payment_label"));
        return l;
    });
}

std::vector<CardStatementLine> CardStatementLine::listFromJson(const Json& value)
{
    return listOf<CardStatementLine>(value);
}

std::optional<QString> CardStatementLine::originalAmountLabel() const
{
    if (!originalAmount || !originalCurrency || *originalCurrency == currency)
        return std::nullopt;
    return originalAmount->toDecimal().toString(2) + u' ' + *originalCurrency;
}

CardStatement CardStatement::fromJson(const Json& json)
{
    return json::readRecord("CardStatement", [&] {
        // Not kept: "external_id", "closing_date", "currency", "synced_at".
        CardStatement s;
        s.id = int_(at(json, "id"));
        s.fileName = str_(at(json, "file_name"));
        s.card = nested<CardStatementCard>(json, "card");
        s.periodStart = date_(at(json, "period_start"));
        s.periodEnd = date_(at(json, "period_end"));
        s.servicePeriodLabel = str_(at(json, "period_label"));
        s.debitDate = date_(at(json, "debit_date"));
        s.total = json::num_(at(json, "total"));
        s.linesCount = int_(at(json, "lines_count"));
        s.matchedLines = int_(at(json, "matched_lines"));
        s.justifiedLines = int_(at(json, "justified_lines"));
        s.openLines = int_(at(json, "open_lines"));
        s.balanced = boolOrNull_(at(json, "balanced"));
        s.parser = str_(at(json, "parser"));
        s.bankTransaction = nested<CardStatementBankTransaction>(json, "bank_transaction");
        s.hasFile = boolOrNull_(at(json, "has_file")).value_or(false);
        if (const Json* lines = at(json, "lines"))
            s.lines = CardStatementLine::listFromJson(*lines);
        return s;
    });
}

std::vector<CardStatement> CardStatement::listFromJson(const Json& value) { return listOf<CardStatement>(value); }

QString CardStatement::periodLabel() const
{
    if (servicePeriodLabel)
        return *servicePeriodLabel;
    QStringList parts;
    if (periodStart)
        parts << formatDate_(*periodStart);
    if (periodEnd)
        parts << formatDate_(*periodEnd);
    return parts.join(QStringLiteral(" \u2192 "));
}

QString CardStatement::downloadName() const
{
    if (fileName)
        return *fileName;
    return QStringLiteral("card-statement-") + QString::number(id) + QStringLiteral(".pdf");
}

CardStatementsResult CardStatementsResult::fromJson(const Json& json)
{
    return json::readRecord("CardStatementsResult", [&] {
        CardStatementsResult r;
        if (const Json* data = at(json, "data"))
            r.data = CardStatement::listFromJson(*data);
        if (const Json* cards = at(json, "cards"))
            r.cards = listOf<CardStatementCard>(*cards);
        return r;
    });
}

} // namespace kv
