/*
 * Holds an invoice while it is being written and derives the rest from it: totals, a validity
 * check, the JSON body to send and the JSON draft to keep. Amounts stay in the lines as typed
 * text, and totals(), valid() and body() each read them afresh through InvoiceLine::net(), so they
 * work from the same value. dockData() and applyDraft() are a pair and must agree on their keys,
 * while body() has keys of its own. A restored draft can name a customer before the list is there,
 * and valid() stays false until setCustomers() brings one that matches.
 */
#include "features/sales/logic/customer_invoice_form.h"

#include <QRegularExpression>

#include "l10n/strings.h"
#include "models/json_read.h"

namespace kv::invoice {

using namespace Qt::StringLiterals;

namespace {

// Whether a typed amount carries a decimal part: the body sends an integer otherwise.
bool typedWhole(const QString& text)
{
    QString plain = text;
    plain.remove(QRegularExpression(u"\\s"_s));
    // The separator alone decides, even with only zeros after it: "1 250" is whole, "1250,00" is
    // not.
    return !plain.contains(u',') && !plain.contains(u'.');
}

// The date always fills the first ten characters, which body() cuts out: "2024-03-05T14:30:00.000"
// gives "2024-03-05".
QString isoLocal(const QDateTime& value) { return value.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); }

std::optional<QDateTime> readLocal(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    const QString text = json::textOf(value);
    // Three attempts, from strict to loose: ISO with milliseconds, plain ISO, then the first ten
    // characters as a day at midnight. "2024-03-05 late" is thus still read as 5 March.
    QDateTime read = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!read.isValid())
        read = QDateTime::fromString(text, Qt::ISODate);
    if (!read.isValid()) {
        const QDate day = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
        if (day.isValid())
            read = QDateTime(day, QTime(0, 0));
    }
    if (!read.isValid())
        return std::nullopt;
    // Kept as local wall time, as the form holds it: the day written is the day picked.
    return QDateTime(read.date(), read.time());
}

} // namespace

const std::vector<int>& offeredRates()
{
    static const std::vector<int> rates{21, 12, 6, 0};
    return rates;
}

// The one reader of typed amounts: any blank dropped, a comma read as the point, a grouping with
// points ("1.234,50") unreadable.
Decimal InvoiceLine::net() const { return kv::readAmount(amount, AmountBlanks::any).value_or(Decimal{}); }

Decimal InvoiceLine::vat() const { return lineVat(net(), vatRate); }

InvoiceForm InvoiceForm::startingAt(const QDateTime& now)
{
    InvoiceForm form;
    form.date = QDateTime(now.date(), now.time());
    // 720 hours are 30 days: a form opened on 5 March falls due on 4 April.
    form.dueDate = form.date.addSecs(720 * 3600);
    return form;
}

const ThirdParty* InvoiceForm::customer() const
{
    if (!customerId)
        return nullptr;
    // The pointer returned leads into customers, so it must not be kept once that list is
    // replaced.
    for (const ThirdParty& party : customers)
        if (party.id == *customerId)
            return &party;
    return nullptr;
}

// Sums VAT already rounded per line: two lines of 0.12 at 21 % give 0.03 each and 0.06 together,
// where 21 % of 0.24 would round to 0.05.
InvoiceTotals InvoiceForm::totals() const
{
    InvoiceTotals t;
    for (const InvoiceLine& line : lines) {
        t.net += line.net();
        t.vat += line.vat();
    }
    return t;
}

bool InvoiceForm::valid() const
{
    // Asks customer() and not customerId, so an id that the loaded list does not hold is not
    // enough.
    if (!customer() || lines.empty())
        return false;
    // An amount that does not read counts as 0 and fails here like an empty one.
    for (const InvoiceLine& line : lines)
        if (line.description.trimmed().isEmpty() || line.net().isZero())
            return false;
    return true;
}

bool InvoiceForm::dirty() const
{
    if (customerId || !subject.isEmpty() || !communication.isEmpty())
        return true;
    for (const InvoiceLine& line : lines)
        if (!line.description.isEmpty() || !line.amount.isEmpty())
            return true;
    return false;
}

Json InvoiceForm::body() const
{
    Json body = Json::object();
    body["third_party_id"] = customerId ? Json(*customerId) : Json(nullptr);
    body["is_credit_note"] = creditNote;
    body["date"] = json::toUtf8(isoLocal(date).left(10));
    if (dueDate)
        body["due_date"] = json::toUtf8(isoLocal(*dueDate).left(10));
    if (!communication.trimmed().isEmpty())
        body["communication"] = json::toUtf8(communication.trimmed());
    if (!subject.trimmed().isEmpty())
        body["subject"] = json::toUtf8(subject.trimmed());
    Json items = Json::array();
    for (const InvoiceLine& line : lines) {
        Json item = Json::object();
        item["description"] = json::toUtf8(line.description.trimmed());
        const Decimal net = line.net();
        // Both tests must hold for an integer: "1250" goes as 1250, "1250,00" as a floating-point
        // number. The division loses nothing, as the value is known to be whole.
        if (typedWhole(line.amount) && net.rounded(0) == net)
            item["amount_net"] = net.micros() / Decimal::kScale;
        else
            item["amount_net"] = net.toDouble();
        item["vat_rate"] = line.vatRate.toDouble();
        items.push_back(std::move(item));
    }
    body["lines"] = std::move(items);
    return body;
}

// Unlike body(), keeps texts untrimmed, amounts as typed and dates with their time, so a reopened
// draft shows the fields as they were left.
Json InvoiceForm::dockData() const
{
    Json data = Json::object();
    data["customer_id"] = customerId ? Json(*customerId) : Json(nullptr);
    data["credit_note"] = creditNote;
    data["date"] = json::toUtf8(isoLocal(date));
    data["due_date"] = dueDate ? Json(json::toUtf8(isoLocal(*dueDate))) : Json(nullptr);
    data["communication"] = json::toUtf8(communication);
    data["subject"] = json::toUtf8(subject);
    Json items = Json::array();
    for (const InvoiceLine& line : lines)
        items.push_back(Json{{"description", json::toUtf8(line.description)},
                             {"amount", json::toUtf8(line.amount)},
                             {"vat_rate", line.vatRate.toDouble()}});
    data["lines"] = std::move(items);
    return data;
}

void InvoiceForm::applyDraft(const Json& data)
{
    const Json* id = json::at(data, "customer_id");
    customerId = id && id->is_number_integer() ? std::optional<std::int64_t>(id->get<std::int64_t>()) : std::nullopt;
    const Json* credit = json::at(data, "credit_note");
    creditNote = credit && credit->is_boolean() && credit->get<bool>();
    // An unreadable date leaves the form's own in place, while an unreadable due date clears it:
    // null is how dockData() writes a form without one.
    if (const std::optional<QDateTime> read = readLocal(json::at(data, "date")))
        date = *read;
    dueDate = readLocal(json::at(data, "due_date"));
    communication = json::textOf(json::at(data, "communication"));
    subject = json::textOf(json::at(data, "subject"));
    const Json* items = json::at(data, "lines");
    // A draft with no lines leaves the present ones alone, so a new form keeps its blank line.
    if (items && items->is_array() && !items->empty()) {
        lines.clear();
        for (const Json& item : *items) {
            if (!item.is_object())
                continue;
            InvoiceLine line;
            line.description = json::textOf(json::at(item, "description"));
            line.amount = json::textOf(json::at(item, "amount"));
            const Json* rate = json::at(item, "vat_rate");
            // Only a missing or non-numeric rate becomes 21; a stored 0 stays 0.
            line.vatRate = json::absent(rate) || !rate->is_number() ? Decimal(21) : json::num_(rate).toDecimal();
            lines.push_back(std::move(line));
        }
    }
}

void InvoiceForm::setCustomers(std::vector<ThirdParty> list)
{
    // The list must be in place first, because customer() searches it for the kept id.
    customers = std::move(list);
    if (customerId && !customer())
        customerId.reset();
}

QString dockTitle(const QString& customerName)
{
    if (customerName.isEmpty()) {
        QString title = Strings::of(u"dock.title_customer_invoice"_s);
        // The placeholder goes together with its separator first; the next step catches one that a
        // translation sets off differently.
        title.remove(u" · {name}"_s);
        return title.remove(u"{name}"_s).trimmed();
    }
    return Strings::of(u"dock.title_customer_invoice"_s, {{u"name"_s, customerName}});
}

QString dockId(const DossierToken& companyToken) { return u"customer_invoice:"_s + companyToken.text() + u":new"_s; }

} // namespace kv::invoice
