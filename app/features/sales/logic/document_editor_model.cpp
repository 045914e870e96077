/*
 * Turns a stored document into an editable form and the form back into a request body, and works
 * out the amounts in between. formFromPayload() writes quantities, prices and discounts into the
 * lines as text, and netCents() and saveBody() read that text back through readNumber(). Each line
 * is rounded to whole cents, so the totals are plain integer sums. The VAT regime leads to a
 * line's category through two lists matched by position. The last functions word the answer to a
 * save and tell whether the total differs from the stored one.
 */
#include "features/sales/logic/document_editor_model.h"

#include <QRegularExpression>

#include "l10n/strings.h"

namespace kv::editor {

using namespace Qt::StringLiterals;

namespace {

// Serves both as the full percentage and as the number of cents in a unit.
const Decimal kHundred{100};

// A service date "2024-03-05" (a time after it is ignored); none when it does not read.
std::optional<QDate> dateOf(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    // Month and day may have one digit, so "2024-3-5" reads as well, and blanks in front are
    // skipped.
    static const QRegularExpression pattern(u"^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})"_s);
    const QRegularExpressionMatch m = pattern.match(json::textOf(value));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern lets "2024-02-31" through; the calendar check turns it into none.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The fallback stands in for a value that is absent or neither number nor text. Text that does not
// read gives 0 instead: with a fallback of 1, a missing quantity is 1 but "abc" is 0.
Decimal numberOr(const Json* value, Decimal fallback)
{
    if (json::absent(value))
        return fallback;
    if (value->is_number())
        return json::num_(value).toDecimal();
    if (value->is_string())
        return readNumber(json::textOf(value));
    return fallback;
}

Json numberJson(Decimal value)
{
    // Whole values go as integers, others with their decimals: the service reads both.
    if (value.rounded(0) == value)
        return Json(value.micros() / Decimal::kScale);
    return Json(value.toDouble());
}

} // namespace

const QStringList& regimes()
{
    // The order is part of the contract: categoryOfRegime() uses a regime's position here as an
    // index into its own list.
    static const QStringList list{u"vat_applicable"_s, u"contracting_vat"_s, u"intra_community_vat"_s,
                                  u"vat_exempt"_s,     u"export"_s,          u"outside_scope"_s};
    return list;
}

const QStringList& categories()
{
    static const QStringList list{u"S"_s, u"AE"_s, u"K"_s, u"E"_s, u"Z"_s, u"G"_s, u"O"_s};
    return list;
}

const std::vector<int>& offeredRates()
{
    static const std::vector<int> rates{0, 6, 12, 21};
    return rates;
}

QString categoryOfRegime(const QString& regime)
{
    // Matched by position with regimes(): "export" stands at index 4 and gives "G". A regime added
    // there needs its entry here, or the index runs past the end. "Z" is missing because no regime
    // leads to it.
    static const QStringList given{u"S"_s, u"AE"_s, u"K"_s, u"E"_s, u"G"_s, u"O"_s};
    const qsizetype at = regimes().indexOf(regime);
    return at < 0 ? u"S"_s : given[at];
}

Decimal readNumber(const QString& text)
{
    QString plain = text;
    // Plain and no-break spaces go and the comma becomes a point, so "1 234,50" reads as 1234.50.
    // "1.234,50" ends up with two points, fails the shape below and counts as 0.
    plain.remove(u' ');
    plain.remove(QChar(0x00A0));
    plain.replace(u',', u'.');
    if (plain.isEmpty())
        return Decimal{};
    // Exponents are not what people type here; the point and the sign are.
    static const QRegularExpression shape(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!shape.match(plain).hasMatch())
        return Decimal{};
    return Decimal::parse(plain).value_or(Decimal{});
}

QString formatNumber(Decimal value)
{
    // Takes the fewest decimals of 0, 2 or 4 that hold the value: 3 needs none, 2.5 gets two,
    // 0.125 gets four. Four is also the limit for anything finer.
    int decimals = 4;
    if (value.rounded(0) == value)
        decimals = 0;
    else if (value.rounded(2) == value)
        decimals = 2;
    return value.toString(decimals).replace(u'.', u',');
}

QString ymd(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}

QString dmy(const std::optional<QDate>& date)
{
    if (!date)
        return u"-"_s;
    return u"%1/%2/%3"_s.arg(date->day(), 2, 10, QChar(u'0')).arg(date->month(), 2, 10, QChar(u'0')).arg(date->year());
}

// Held between 0 and 100, so a discount can neither raise a line nor turn its sign: 150 counts as
// 100 and -5 as 0.
Decimal EditorLine::discountCounted() const
{
    const Decimal d = readNumber(discount);
    if (d < Decimal{})
        return Decimal{};
    return d > kHundred ? kHundred : d;
}

// Rounds once, at the end: 3 x 19.99 less 10 % is 3 x 19.99 x 90 = 5397.3, so 5397 cents.
std::int64_t EditorLine::netCents() const
{
    // (quantity x price) x (1 - discount / 100) x 100 is quantity x price x (100 - discount).
    const Decimal cents = readNumber(quantity) * readNumber(unitPrice) * (kHundred - discountCounted());
    return cents.rounded(0).micros() / Decimal::kScale;
}

std::int64_t EditorLine::vatCents() const
{
    if (!taxed())
        return 0;
    // Taken from the net already rounded to cents: 5397 at 21 % is 1133.37, so 1133.
    const Decimal cents = Decimal(netCents()) * vatRate / kHundred;
    return cents.rounded(0).micros() / Decimal::kScale;
}

EditorTotals EditorForm::totals() const
{
    EditorTotals t;
    for (const EditorLine& line : lines) {
        t.net += line.netCents();
        t.vat += line.vatCents();
    }
    return t;
}

// Overwrites the category of every line, even one loaded with its own, and leaves the rates as
// they are.
void EditorForm::setRegime(const QString& code)
{
    regime = code;
    const QString category = categoryOfRegime(code);
    for (EditorLine& line : lines)
        line.category = category;
}

void EditorForm::addLine()
{
    EditorLine line;
    line.category = categoryOfRegime(regime);
    // Only "vat_applicable" starts a line at 21; under the other regimes it starts at 0.
    line.vatRate = Decimal(regime == u"vat_applicable" ? 21 : 0);
    // The last line's account carries over; it is read before the new line is appended.
    if (!lines.empty())
        line.account = lines.back().account;
    lines.push_back(std::move(line));
}

// Takes the id as an integer or as text holding one. An id that none of the accounts has gives
// none, and a match is returned as a copy, not as a pointer into the list.
std::optional<Account> accountOf(const Json* id, const std::vector<Account>& accounts)
{
    if (json::absent(id))
        return std::nullopt;
    std::optional<std::int64_t> wanted;
    if (id->is_number_integer())
        wanted = id->get<std::int64_t>();
    else
        wanted = json::parseInteger(json::textOf(id).trimmed());
    if (!wanted)
        return std::nullopt;
    for (const Account& account : accounts)
        if (account.id == *wanted)
            return account;
    return std::nullopt;
}

EditorForm formFromPayload(const Json& payload, const std::vector<Account>& accounts)
{
    EditorForm form;
    const Json* document = json::at(payload, "document");
    // Returns before filled is set, which is how a caller can tell this form from a loaded one.
    if (!document || !document->is_object())
        return form;
    form.number = json::textOr(*document, "number");
    form.subject = json::textOr(*document, "subject");
    form.communication = json::textOr(*document, "communication");
    form.documentDate = dateOf(json::at(*document, "document_date"));
    form.dueDate = dateOf(json::at(*document, "due_date"));
    const QString regime = json::textOr(*document, "vat_regime");
    // An unknown regime is replaced here, so the category fallback further down works from a
    // listed one.
    form.regime = regimes().contains(regime) ? regime : u"vat_applicable"_s;
    form.thirdPartyName = json::textOr(*document, "third_party_name");
    form.thirdPartyVat = json::textOr(*document, "third_party_vat");
    const Json* booked = json::at(payload, "booked");
    form.booked = booked && booked->is_boolean() && booked->get<bool>();
    const QString source = json::textOr(payload, "lines_source");
    form.linesSource = (source == u"ubl" || source == u"entry") ? source : QString();

    if (const Json* lines = json::at(payload, "lines"); lines && lines->is_array())
        for (const Json& item : *lines) {
            if (!item.is_object())
                continue;
            EditorLine line;
            line.description = json::textOr(item, "description");
            line.quantity = formatNumber(numberOr(json::at(item, "quantity"), Decimal(1)));
            line.unitPrice = formatNumber(numberOr(json::at(item, "unit_price"), Decimal{}));
            const Decimal discount = numberOr(json::at(item, "discount_pct"), Decimal{});
            // A discount of 0 becomes an empty field, which readNumber() reads as 0 again.
            line.discount = discount.isZero() ? QString() : formatNumber(discount);
            line.vatRate = numberOr(json::at(item, "vat_rate"), Decimal{});
            // A listed category is kept. Otherwise the rate, which must be read by now, decides:
            // above 0 it gives "S", and at 0 the regime does, so a line at 0 under "export"
            // becomes "G".
            const QString category = json::textOr(item, "vat_category");
            if (categories().contains(category))
                line.category = category;
            else
                line.category = line.vatRate > Decimal{} ? u"S"_s : categoryOfRegime(form.regime);
            line.account = accountOf(json::at(item, "account_id"), accounts);
            form.lines.push_back(std::move(line));
        }
    // An empty document still shows one line to fill; it does not follow the regime.
    if (form.lines.empty())
        form.lines.emplace_back();
    form.filled = true;
    return form;
}

Json saveBody(const EditorForm& form, bool book)
{
    Json body = Json::object();
    body["number"] = json::toUtf8(form.number.trimmed());
    // A missing date is sent as null, so its key is always in the body.
    body["document_date"] = form.documentDate ? Json(json::toUtf8(ymd(*form.documentDate))) : Json(nullptr);
    body["due_date"] = form.dueDate ? Json(json::toUtf8(ymd(*form.dueDate))) : Json(nullptr);
    body["subject"] = json::toUtf8(form.subject.trimmed());
    body["communication"] = json::toUtf8(form.communication.trimmed());
    body["vat_regime"] = json::toUtf8(form.regime);
    body["book"] = book;
    Json lines = Json::array();
    for (const EditorLine& line : form.lines) {
        Json item = Json::object();
        item["description"] = json::toUtf8(line.description.trimmed());
        const Decimal quantity = readNumber(line.quantity);
        item["quantity"] = quantity.isZero() ? Json(1) : numberJson(quantity);
        item["unit_price"] = numberJson(readNumber(line.unitPrice));
        // Sends the discount that netCents() counted, not the one typed: 150 goes as 100.
        item["discount_pct"] = numberJson(line.discountCounted());
        item["vat_rate"] = numberJson(line.vatRate);
        item["vat_category"] = json::toUtf8(line.category);
        item["account_id"] = line.account ? Json(line.account->id) : Json(nullptr);
        lines.push_back(std::move(item));
    }
    body["lines"] = std::move(lines);
    return body;
}

QString outcomeMessage(const Json& answer)
{
    QStringList parts{Strings::of(u"editor.saved"_s)};
    if (const Json* pushed = json::at(answer, "brevalund"); pushed && pushed->is_object()) {
        // Any status other than "pushed" is told as a failure, with the error given in the answer.
        if (json::textOr(*pushed, "status") == u"pushed")
            parts << Strings::of(u"editor.synced_rq"_s);
        else
            parts << Strings::of(u"editor.sync_failed"_s, {{u"error"_s, json::textOr(*pushed, "error")}});
    }
    if (const Json* booking = json::at(answer, "booking"); booking && booking->is_object()) {
        // Entry and error are looked at separately, so the message can carry both, and neither
        // when both are absent.
        if (!json::absent(json::at(*booking, "entry_id")))
            parts << Strings::of(u"editor.booked"_s);
        if (const Json* error = json::at(*booking, "error"); !json::absent(error))
            parts << json::textOf(error);
    }
    return parts.join(u" · "_s);
}

Decimal centsToAmount(std::int64_t cents) { return Decimal::fromUnits(cents, 2); }

// Compares in whole cents, so a difference that rounds away is no change: a stored 121.004 becomes
// 12100 and equals a total of 12100.
bool totalChanged(Decimal storedGross, const EditorTotals& totals)
{
    const std::int64_t stored = (storedGross * kHundred).rounded(0).micros() / Decimal::kScale;
    return stored != totals.gross();
}

} // namespace kv::editor
