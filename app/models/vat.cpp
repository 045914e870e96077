#include "models/vat.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace kv {

using namespace json;

namespace {

// The service's warnings: a list whose every element is kept as its text (null too).
QStringList warningTexts(const Json& json, std::string_view key)
{
    QStringList out;
    if (const Json* list = listOrNone(json, key))
        for (const Json& e : *list)
            out << textOf(e);
    return out;
}

std::optional<JsonNumber> numberOrNone(const Json& json, std::string_view key)
{
    const Json* v = at(json, key);
    if (!v)
        return std::nullopt;
    return num_(v);
}

// The object under `key`, or an empty object for anything else.
Json objectOrEmptyMap(const Json& json, std::string_view key)
{
    const Json* v = at(json, key);
    return v && v->is_object() ? *v : Json::object();
}

} // namespace

std::optional<JsonNumber> VatGrids::value(const QString& grid) const
{
    for (const auto& [key, amount] : entries)
        if (key == grid)
            return amount;
    return std::nullopt;
}

VatGrids VatDeclaration::gridsFrom(const Json& value)
{
    VatGrids grids;
    if (!value.is_object())
        return grids;
    for (auto it = value.begin(); it != value.end(); ++it)
        grids.entries.emplace_back(fromUtf8(it.key()), num_(&it.value()));
    return grids;
}

VatDeclaration VatDeclaration::fromJson(const Json& json)
{
    return json::readRecord("VatDeclaration", [&] {
        // "year", "period_type", "starts_on" and "ends_on" are not kept; the strict ones
        // are still read so that a value of the wrong kind fails the read.
        VatDeclaration d;
        d.id = int_(at(json, "id"));
        d.period = int_(at(json, "period"));
        textOr(json, "period_type", QStringLiteral("quarterly"));
        d.status = textOr(json, "status", QStringLiteral("draft"));
        strictDate(json, "starts_on");
        strictDate(json, "ends_on");
        if (const Json* grids = at(json, "grids"))
            d.grids = gridsFrom(*grids);
        d.amountDue = num_(at(json, "amount_due"));
        d.amountRefund = num_(at(json, "amount_refund"));
        d.warnings = warningTexts(json, "warnings");
        d.validatedAt = strictDate(json, "validated_at");
        d.submittedAt = strictDate(json, "submitted_at");
        d.submissionReference = textOrNone(json, "submission_reference");
        d.journalEntry = nestedOrNone<JournalEntry>(json, "journal_entry");
        return d;
    });
}

bool VatDeclaration::isValidated() const { return status == u"validated"; }
bool VatDeclaration::isDraft() const { return status == u"draft"; }

VatPreview VatPreview::fromJson(const Json& json)
{
    return json::readRecord("VatPreview", [&] {
        // Not kept: "entries".
        VatPreview p;
        if (const Json* grids = at(json, "grids"))
            p.grids = VatDeclaration::gridsFrom(*grids);
        p.amountDue = num_(at(json, "amount_due"));
        p.amountRefund = num_(at(json, "amount_refund"));
        p.warnings = warningTexts(json, "warnings");
        return p;
    });
}

VatPeriodCard VatPeriodCard::fromJson(const Json& json)
{
    return json::readRecord("VatPeriodCard", [&] {
        VatPeriodCard c;
        c.period = int_(at(json, "period"));
        c.label = textOr(json, "label");
        c.startsOn = requiredDate(json, "starts_on");
        c.endsOn = requiredDate(json, "ends_on");
        c.declaration = nestedOrNone<VatDeclaration>(json, "declaration");
        c.preview = nestedOrNone<VatPreview>(json, "preview");
        return c;
    });
}

VatYear VatYear::fromJson(const Json& json)
{
    return json::readRecord("VatYear", [&] {
        // Not kept: "year".
        VatYear y;
        y.periodType = textOr(json, "period_type", QStringLiteral("quarterly"));
        y.periods = objectList<VatPeriodCard>(json, "periods");
        return y;
    });
}

VatGridMovement VatGridMovement::fromJson(const Json& json)
{
    return json::readRecord("VatGridMovement", [&] {
        // Not kept: "grid", "kind" (their readers cannot fail).
        VatGridMovement m;
        const Json journal = objectOrEmptyMap(json, "journal");
        const Json account = objectOrEmptyMap(json, "account");
        m.lineId = int_(at(json, "line_id"));
        m.entryId = int_(at(json, "entry_id"));
        const Json* date = at(json, "entry_date");
        m.entryDate = parseIsoDate(date ? textOf(date) : QString())
                          .value_or(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime));
        m.journalCode = textForm(journal, "code");
        m.journalType = strOrNull_(at(journal, "type"));
        m.number = int_(at(json, "number"));
        m.reference = textForm(json, "reference");
        m.entryReference = strOrNull_(at(json, "entry_reference"));
        m.thirdParty = strOrNull_(at(json, "third_party"));
        m.label = textForm(json, "label");
        m.entryLabel = strOrNull_(at(json, "entry_label"));
        m.accountNumber = textForm(account, "number");
        m.accountLabel = textForm(account, "label");
        m.vatCode = strOrNull_(at(json, "vat_code"));
        m.base = numberOrNone(json, "base");
        m.vat = numberOrNone(json, "vat");
        m.amount = num_(at(json, "amount"));
        m.document = nestedOrNone<EntryDocument>(json, "document");
        return m;
    });
}

QString VatGridMovement::formattedNumber() const { return QString::number(number).rightJustified(6, u'0'); }

VatGridDetail VatGridDetail::fromJson(const Json& json)
{
    return json::readRecord("VatGridDetail", [&] {
        // Not kept: "declaration_id", "period_label", "from", "to" (none can fail).
        VatGridDetail d;
        d.grid = textForm(json, "grid");
        d.gridAmount = num_(at(json, "grid_amount"));
        d.computedAmount = num_(at(json, "computed_amount"));
        d.total = num_(at(json, "total"));
        d.difference = num_(at(json, "difference"));
        d.movements = objectList<VatGridMovement>(json, "movements");
        return d;
    });
}

bool VatGridDetail::isVatGrid() const
{
    static const QStringList vatGrids = {
        QStringLiteral("54"), QStringLiteral("55"), QStringLiteral("56"), QStringLiteral("57"),
        QStringLiteral("59"), QStringLiteral("61"), QStringLiteral("62"), QStringLiteral("63"),
        QStringLiteral("64"), QStringLiteral("71"), QStringLiteral("72"),
    };
    return vatGrids.contains(grid);
}

bool VatGridDetail::isBalanceGrid() const { return grid == u"71" || grid == u"72"; }

bool VatGridDetail::hasDifference() const
{
    if (difference.isInteger())
        return difference.toInt() != 0;
    // Past the decimal type's range there is no half-cent question left to settle.
    if (std::fabs(difference.toDouble()) >= 1e12)
        return true;
    return difference.toDecimal().abs() >= Decimal::fromUnits(5, 3);
}

ClientListingRow ClientListingRow::fromJson(const Json& json)
{
    return json::readRecord("ClientListingRow", [&] {
        ClientListingRow r;
        r.vatNumber = textForm(json, "vat_number");
        r.name = textOr(json, "name");
        r.turnover = num_(at(json, "turnover"));
        r.vat = num_(at(json, "vat"));
        r.declare = bool_(at(json, "declare"));
        return r;
    });
}

ClientListing ClientListing::fromJson(const Json& json)
{
    return json::readRecord("ClientListing", [&] {
        // Not kept: "year".
        ClientListing l;
        l.clients = objectList<ClientListingRow>(json, "clients");
        l.totalTurnover = num_(at(json, "total_turnover"));
        l.totalVat = num_(at(json, "total_vat"));
        return l;
    });
}

} // namespace kv
