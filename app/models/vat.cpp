/*
 * Reads the service's VAT answers from JSON into plain records and answers a few questions about
 * them. Each pair of fromJson overloads forwards to one template reader, so a Json tree and a
 * JsonView are read by the same rules. Reading goes from the outside in: a year reads its period
 * cards, a card its optional return and preview, a grid detail its movements, and the customer
 * listing its rows. Figures are taken as sent, and no total is recomputed or checked against the
 * lines below it. The readers share no state and can be called in any order.
 */
#include "models/vat.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace kv {

using namespace json;

namespace {

// The service's warnings: a list whose every element is kept as its text (null too).
template <typename V>
QStringList warningTexts(const V& json, std::string_view key)
{
    QStringList out;
    // Without a list under the key the result stays empty, so callers cannot tell a missing list
    // from an empty one.
    if (const auto list = listOrNone(json, key))
        for (const auto& e : *list)
            out << textOf(e);
    return out;
}

// Keeps "not given" apart from zero: a value that at() does not find gives none, while a 0 that
// was sent is held as 0. Reading with num_ alone would lose that difference.
template <typename V>
std::optional<JsonNumber> numberOrNone(const V& json, std::string_view key)
{
    const auto v = at(json, key);
    if (!v)
        return std::nullopt;
    return num_(v);
}

// The object under `key`, or an absent value for anything else: reads as the empty object.
template <typename V>
decltype(auto) objectOrEmptyMap(const V& json, std::string_view key)
{
    return objectOrNothing(at(json, key));
}

} // namespace

// Scans in stored order and gives the first entry whose text matches exactly, so "054" does not
// find "54". None means the grid is not listed, which differs from a grid listed with amount 0.
std::optional<JsonNumber> VatGrids::value(const QString& grid) const
{
    for (const auto& [key, amount] : entries)
        if (key == grid)
            return amount;
    return std::nullopt;
}

namespace {

template <typename V>
VatGrids readGrids(const V& value)
{
    VatGrids grids;
    // Anything but an object gives empty grids instead of a failure, so a return with malformed
    // grids still reads.
    if (!value.is_object())
        return grids;
    forEachMember(value, [&](std::string_view key, const auto& amount) {
        // Appends without looking for an earlier entry of the same name. The order of the entries
        // is kept, and value() would answer with the first of two equal names.
        grids.entries.emplace_back(fromUtf8(std::string(key)), num_(amount));
    });
    return grids;
}

} // namespace

VatGrids VatDeclaration::gridsFrom(const Json& value) { return readGrids(value); }
VatGrids VatDeclaration::gridsFrom(const JsonView& value) { return readGrids(value); }

namespace {

template <typename V>
VatDeclaration readVatDeclaration(const V& json)
{
    return json::readRecord("VatDeclaration", [&] {
        // "year", "period_type", "starts_on" and "ends_on" are not kept; the strict ones
        // are still read so that a value of the wrong kind fails the read.
        VatDeclaration d;
        d.id = int_(at(json, "id"));
        d.period = int_(at(json, "period"));
        textOr(json, "period_type", QStringLiteral("quarterly"));
        // A return without a status reads as a draft, the same default as the field's own
        // initializer.
        d.status = textOr(json, "status", QStringLiteral("draft"));
        strictDate(json, "starts_on");
        strictDate(json, "ends_on");
        // Without "grids" the field keeps its empty default. The preview reader goes through the
        // same gridsFrom, so both hold their grids in the same form.
        if (const auto grids = at(json, "grids"))
            d.grids = VatDeclaration::gridsFrom(*grids);
        d.amountDue = num_(at(json, "amount_due"));
        d.amountRefund = num_(at(json, "amount_refund"));
        d.warnings = warningTexts(json, "warnings");
        // Unlike the two period dates above, these are kept. An empty optional says that the step
        // has not been recorded.
        d.validatedAt = strictDate(json, "validated_at");
        d.submittedAt = strictDate(json, "submitted_at");
        d.submissionReference = textOrNone(json, "submission_reference");
        d.journalEntry = nestedOrNone<JournalEntry>(json, "journal_entry");
        return d;
    });
}

} // namespace

VatDeclaration VatDeclaration::fromJson(const Json& json) { return readVatDeclaration(json); }
VatDeclaration VatDeclaration::fromJson(const JsonView& json) { return readVatDeclaration(json); }

// Exact comparison with one word. A "submitted" return gives false here and from isDraft() too, so
// neither method is the negation of the other.
bool VatDeclaration::isValidated() const { return status == u"validated"; }
bool VatDeclaration::isDraft() const { return status == u"draft"; }

namespace {

template <typename V>
VatPreview readVatPreview(const V& json)
{
    return json::readRecord("VatPreview", [&] {
        // Not kept: "entries".
        VatPreview p;
        if (const auto grids = at(json, "grids"))
            p.grids = VatDeclaration::gridsFrom(*grids);
        p.amountDue = num_(at(json, "amount_due"));
        p.amountRefund = num_(at(json, "amount_refund"));
        p.warnings = warningTexts(json, "warnings");
        return p;
    });
}

} // namespace

VatPreview VatPreview::fromJson(const Json& json) { return readVatPreview(json); }
VatPreview VatPreview::fromJson(const JsonView& json) { return readVatPreview(json); }

namespace {

template <typename V>
VatPeriodCard readVatPeriodCard(const V& json)
{
    return json::readRecord("VatPeriodCard", [&] {
        VatPeriodCard c;
        c.period = int_(at(json, "period"));
        c.label = textOr(json, "label");
        // Both bounds are required and have no fallback date, unlike a movement's entry date,
        // which falls back to 1970.
        c.startsOn = requiredDate(json, "starts_on");
        c.endsOn = requiredDate(json, "ends_on");
        // The return and the preview are read independently: a card may hold either, both or
        // neither, and callers have to test each one.
        c.declaration = nestedOrNone<VatDeclaration>(json, "declaration");
        c.preview = nestedOrNone<VatPreview>(json, "preview");
        return c;
    });
}

} // namespace

VatPeriodCard VatPeriodCard::fromJson(const Json& json) { return readVatPeriodCard(json); }
VatPeriodCard VatPeriodCard::fromJson(const JsonView& json) { return readVatPeriodCard(json); }

namespace {

template <typename V>
VatYear readVatYear(const V& json)
{
    return json::readRecord("VatYear", [&] {
        // Not kept: "year".
        VatYear y;
        // A missing word must become "quarterly" here, because any other text, even an empty one,
        // counts as monthly.
        y.periodType = textOr(json, "period_type", QStringLiteral("quarterly"));
        y.periods = objectList<VatPeriodCard>(json, "periods");
        return y;
    });
}

} // namespace

VatYear VatYear::fromJson(const Json& json) { return readVatYear(json); }
VatYear VatYear::fromJson(const JsonView& json) { return readVatYear(json); }

namespace {

template <typename V>
VatGridMovement readVatGridMovement(const V& json)
{
    return json::readRecord("VatGridMovement", [&] {
        // Not kept: "grid", "kind" (their readers cannot fail).
        VatGridMovement m;
        // With an empty object in place of a missing "journal" or "account", the reads below need
        // no check of their own. The const reference also keeps the result alive to the end of the
        // lambda if the helper returns it by value.
        const auto& journal = objectOrEmptyMap(json, "journal");
        const auto& account = objectOrEmptyMap(json, "account");
        m.lineId = int_(at(json, "line_id"));
        m.entryId = int_(at(json, "entry_id"));
        const auto date = at(json, "entry_date");
        // A missing date is passed on as empty text, so the one value_or covers both a missing and
        // an unreadable date. The movement then stays in the list, dated midnight local time on 1
        // January 1970, instead of failing the read.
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
        // Base and VAT may be absent on a line and stay empty then, whereas the amount below is
        // always a number.
        m.base = numberOrNone(json, "base");
        m.vat = numberOrNone(json, "vat");
        m.amount = num_(at(json, "amount"));
        m.document = nestedOrNone<EntryDocument>(json, "document");
        return m;
    });
}

} // namespace

VatGridMovement VatGridMovement::fromJson(const Json& json) { return readVatGridMovement(json); }
VatGridMovement VatGridMovement::fromJson(const JsonView& json) { return readVatGridMovement(json); }

// Pads on the left but never cuts: 42 gives "000042", and 1234567 stays "1234567".
QString VatGridMovement::formattedNumber() const { return QString::number(number).rightJustified(6, u'0'); }

namespace {

template <typename V>
VatGridDetail readVatGridDetail(const V& json)
{
    return json::readRecord("VatGridDetail", [&] {
        // Not kept: "declaration_id", "period_label", "from", "to" (none can fail).
        VatGridDetail d;
        d.grid = textForm(json, "grid");
        d.gridAmount = num_(at(json, "grid_amount"));
        d.computedAmount = num_(at(json, "computed_amount"));
        d.total = num_(at(json, "total"));
        // Taken from the service, not worked out from the amounts above; hasDifference() judges
        // this value alone.
        d.difference = num_(at(json, "difference"));
        d.movements = objectList<VatGridMovement>(json, "movements");
        return d;
    });
}

} // namespace

VatGridDetail VatGridDetail::fromJson(const Json& json) { return readVatGridDetail(json); }
VatGridDetail VatGridDetail::fromJson(const JsonView& json) { return readVatGridDetail(json); }

bool VatGridDetail::isVatGrid() const
{
    // Built once, on the first call, and shared by all later ones. Grids "71" and "72" are in it
    // too, so they satisfy both this method and isBalanceGrid(); code that tells the two kinds
    // apart must test for the balance first.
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
    // Whole numbers are settled without any conversion: any but 0 is at least 1 either way, well
    // past half a cent.
    if (difference.isInteger())
        return difference.toInt() != 0;
    // Past the decimal type's range there is no half-cent question left to settle.
    if (std::fabs(difference.toDouble()) >= 1e12)
        return true;
    // The limit is 5 units at 3 decimals, 0.005, and it counts as a difference itself: 0.004 gives
    // false, -0.005 gives true through abs(). The decimal comparison avoids binary rounding right
    // at the limit. The size test has to come first, since it keeps values beyond the decimal's
    // range away from toDecimal().
    return difference.toDecimal().abs() >= Decimal::fromUnits(5, 3);
}

namespace {

template <typename V>
ClientListingRow readClientListingRow(const V& json)
{
    return json::readRecord("ClientListingRow", [&] {
        ClientListingRow r;
        r.vatNumber = textForm(json, "vat_number");
        r.name = textOr(json, "name");
        r.turnover = num_(at(json, "turnover"));
        r.vat = num_(at(json, "vat"));
        // Only recorded: a row below the threshold stays in the list, and leaving it out is up to
        // the caller.
        r.declare = bool_(at(json, "declare"));
        return r;
    });
}

} // namespace

ClientListingRow ClientListingRow::fromJson(const Json& json) { return readClientListingRow(json); }
ClientListingRow ClientListingRow::fromJson(const JsonView& json) { return readClientListingRow(json); }

namespace {

template <typename V>
ClientListing readClientListing(const V& json)
{
    return json::readRecord("ClientListing", [&] {
        // Not kept: "year".
        ClientListing l;
        l.clients = objectList<ClientListingRow>(json, "clients");
        // The service's own totals, not sums over the rows just read, so changing or filtering the
        // rows does not update them.
        l.totalTurnover = num_(at(json, "total_turnover"));
        l.totalVat = num_(at(json, "total_vat"));
        return l;
    });
}

} // namespace

ClientListing ClientListing::fromJson(const Json& json) { return readClientListing(json); }
ClientListing ClientListing::fromJson(const JsonView& json) { return readClientListing(json); }

} // namespace kv
