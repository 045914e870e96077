/*
 * Turns JSON answers about a party's ledger into records, accepting several key spellings and
 * shapes for the same data. Each reader is a template written once, and a pair of fromJson
 * overloads forwards to it, so the Json and JsonView forms cannot drift apart. Container readers
 * build on the record readers below them: the entries reader calls ThirdPartyEntryLine::fromJson
 * for each line, then derives whatever the summary leaves out from the lines it has read. Sums of
 * amounts pass through checkedSum or sumOrFail, so an overflow ends as an empty result or a failed
 * read under a key. No state is kept between calls.
 */
#include "models/third_party_ledger.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace kv {

using namespace json;

namespace {

// The first of two keys that holds a value; the service renamed several ledger keys
// and still sends either form.
template <typename V>
auto firstPresent(const V& obj, std::string_view key, std::string_view fallbackKey)
{
    if (const auto v = at(obj, key))
        return v;
    // With neither key present the caller gets the empty handle and passes it to its converter as
    // it is.
    return at(obj, fallbackKey);
}

// Wraps a whole value in the same kind of handle that at() gives for a member, so the templates
// can hold either in one variable. The Json form points into the caller's value and is valid only
// while that value lives.
const Json* ledgerHandleOf(const Json& value) { return &value; }
JsonView ledgerHandleOf(const JsonView& value) { return value; }

// a + b, or none once the sum leaves the decimal range (trillions of euros: no real ledger).
std::optional<Decimal> checkedSum(Decimal a, Decimal b)
{
    // The overflow becomes an empty result here so that the caller can decide whether the sum was
    // needed at all.
    try {
        return a + b;
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

// a + b; a sum out of the decimal range fails the read under `key` rather than escaping
// the reader as an arithmetic error.
Decimal sumOrFail(Decimal a, Decimal b, std::string_view key)
{
    const auto sum = checkedSum(a, b);
    if (!sum)
        fail(key, "amounts within the decimal range");
    return *sum;
}

// Adds `amount` under `period`, keeping the periods in order of first appearance.
void addToPeriod(std::vector<std::pair<std::int64_t, Decimal>>& sums, std::int64_t period, Decimal amount)
{
    // Rows of 100 for period 3, 50 for period 1 and -20 for period 3 leave (3, 80) then (1, 50): a
    // later amount changes the sum, not the position.
    auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == period; });
    if (it == sums.end())
        sums.emplace_back(period, amount);
    else
        it->second = sumOrFail(it->second, amount, "rows");
}

// The last label given for a period wins, while its place stays that of the first one.
void setLabel(std::vector<std::pair<std::int64_t, QString>>& labels, std::int64_t period, const QString& label)
{
    auto it = std::find_if(labels.begin(), labels.end(), [&](const auto& e) { return e.first == period; });
    if (it == labels.end())
        labels.emplace_back(period, label);
    else
        it->second = label;
}

} // namespace

// ---- ThirdPartyEntryLine -------------------------------------------------------

namespace {

template <typename V>
ThirdPartyEntryLine readThirdPartyEntryLine(const V& json)
{
    return json::readRecord("ThirdPartyEntryLine", [&] {
        ThirdPartyEntryLine l;
        l.id = int_(firstPresent(json, "line_id", "id"));
        l.entryId = int_(firstPresent(json, "entry_id", "journal_entry_id"));
        // A flat journal_code takes precedence; the code inside a nested journal object is read
        // only without it, and with neither the journal code stays empty.
        if (const auto code = at(json, "journal_code")) {
            l.journalCode = textOf(code);
        } else if (const auto journal = at(json, "journal"); journal && journal->is_object()) {
            l.journalCode = textOr(*journal, "code");
        }
        l.entryNumber = int_(firstPresent(json, "entry_number", "number"));
        l.documentNumber = textFormOrNone(json, "document_number");
        l.periodNumber = idOrNone(json, "period_number");
        // A line without a date still has to sort and show somewhere: it takes the time it was read.
        l.entryDate = lenientDate(json, "entry_date").value_or(QDateTime::currentDateTime());
        // Unlike the entry date, a missing due date gets no substitute, so such a line never
        // counts as overdue.
        l.dueDate = lenientDate(json, "due_date");
        l.amount = num_(at(json, "amount"));
        l.reconciliationCode = nonEmptyTextOrNone(json, "reconciliation_code");
        l.label = textOrNone(json, "label");
        l.reminderLevel = int_(at(json, "reminder_level"));
        l.reminderSentAt = lenientDate(json, "reminder_sent_at");
        // An explicit flag outranks the code: a line with code "AB" and is_lettered false stays
        // open. Without the flag, a non-empty reconciliation code is what makes the line lettered.
        if (const auto lettered = at(json, "is_lettered"))
            l.isLettered = bool_(lettered);
        else
            l.isLettered = l.reconciliationCode.has_value();
        return l;
    });
}

} // namespace

ThirdPartyEntryLine ThirdPartyEntryLine::fromJson(const Json& json) { return readThirdPartyEntryLine(json); }
ThirdPartyEntryLine ThirdPartyEntryLine::fromJson(const JsonView& json) { return readThirdPartyEntryLine(json); }

QString ThirdPartyEntryLine::document() const
{
    if (documentNumber && !documentNumber->isEmpty())
        return *documentNumber;
    // Journal "VEN" with entry number 42 gives "VEN 000042"; a number longer than six digits is
    // kept whole.
    return journalCode + u' ' + QString::number(entryNumber).rightJustified(6, u'0');
}

bool ThirdPartyEntryLine::isOverdue() const { return isOverdueAt(QDateTime::currentDateTime()); }

// The comparison is strict, so a line due exactly at the given moment is not yet overdue. Passing
// one moment for many lines judges them all alike.
bool ThirdPartyEntryLine::isOverdueAt(const QDateTime& now) const
{
    if (isLettered || !dueDate)
        return false;
    return *dueDate < now;
}

// ---- ThirdPartyEntries ---------------------------------------------------------

namespace {

// Accepts a bare array or an object with the lines under one of three keys; any other value yields
// no lines. A list that is found must hold only objects, otherwise the whole read fails.
template <typename V>
ThirdPartyEntries readThirdPartyEntries(const V& value)
{
    return json::readRecord("ThirdPartyEntries", [&] {
        ThirdPartyEntries e;
        // Starts as an empty handle of whichever type at() returns for this value, which tests
        // false until a list is found.
        decltype(at(value, "")) list{};
        // Used only to name the place in a failure; a bare array has no key of its own and is
        // reported as "lines".
        std::string_view listKey = "lines";
        if (value.is_array()) {
            list = ledgerHandleOf(value);
        } else if (value.is_object()) {
            // The first key present settles the choice even when its value is no list: "rows"
            // holding 5 beside a valid "items" fails under "rows".
            for (std::string_view key : {"rows", "items", "data"}) {
                if (const auto v = at(value, key)) {
                    list = v;
                    listKey = key;
                    break;
                }
            }
        }
        if (list) {
            if (!list->is_array())
                fail(listKey, "a list");
            e.lines.reserve(list->size());
            for (const auto& item : *list) {
                if (!item.is_object())
                    fail(listKey, "a list of objects");
                e.lines.push_back(ThirdPartyEntryLine::fromJson(item));
            }
        }

        // None once the open amounts leave the decimal range; only an answer without a
        // balance of its own then fails.
        std::optional<Decimal> openSum = Decimal();
        std::int64_t open = 0;
        std::int64_t lettered = 0;
        // Open lines of 100 and -40 with a lettered one of 60 give a sum of 60, two open and one
        // lettered. After an overflow the sum stays empty, but counting goes on because the counts
        // may still be needed.
        for (const auto& line : e.lines) {
            if (line.isLettered) {
                ++lettered;
            } else {
                ++open;
                if (openSum)
                    openSum = checkedSum(*openSum, line.amount.toDecimal());
            }
        }

        // A summary that is no object reads as none.
        const auto& summary = objectOrNothing(at(value, "summary"));
        // Each of the three figures falls back on its own: a summary with only a balance keeps
        // that balance and takes both counts from the lines.
        const auto balance = at(summary, "balance");
        const auto openCount = at(summary, "open_count");
        const auto letteredCount = at(summary, "lettered_count");
        if (!balance && !openSum)
            fail(listKey, "amounts within the decimal range");
        // The check just above ensures that openSum holds a value whenever it is read here.
        e.balance = balance ? num_(balance).toDecimal() : *openSum;
        e.openCount = openCount ? int_(openCount) : open;
        e.letteredCount = letteredCount ? int_(letteredCount) : lettered;
        return e;
    });
}

} // namespace

ThirdPartyEntries ThirdPartyEntries::fromJson(const Json& value) { return readThirdPartyEntries(value); }
ThirdPartyEntries ThirdPartyEntries::fromJson(const JsonView& value) { return readThirdPartyEntries(value); }

// ---- LetterResult --------------------------------------------------------------

namespace {

template <typename V>
LetterResult readLetterResult(const V& json)
{
    return json::readRecord("LetterResult", [&] {
        LetterResult r;
        // Both forms are gathered, the single code first: "A" with codes "B" and "C" gives A, B,
        // C. Repeated codes are kept.
        if (const auto code = at(json, "code"))
            r.codes << textOf(code);
        if (const auto codes = at(json, "codes"); codes && codes->is_array())
            for (const auto& c : *codes)
                r.codes << textOf(c);
        if (const auto ids = listOrNone(json, "line_ids")) {
            r.lineIds.reserve(ids->size());
            for (const auto& id : *ids)
                r.lineIds.push_back(int_(id));
        }
        r.groups = int_(at(json, "groups"));
        return r;
    });
}

} // namespace

LetterResult LetterResult::fromJson(const Json& json) { return readLetterResult(json); }
LetterResult LetterResult::fromJson(const JsonView& json) { return readLetterResult(json); }

// ---- Aged balance --------------------------------------------------------------

namespace {

template <typename V>
AgedBalanceRow readAgedBalanceRow(const V& json)
{
    return json::readRecord("AgedBalanceRow", [&] {
        AgedBalanceRow r;
        r.thirdPartyId = idOrNone(json, "third_party_id");
        r.code = textForm(json, "code");
        r.name = textOr(json, "name");
        r.buckets.reserve(std::size(kAgedBalanceBuckets));
        // Walking the fixed table rather than the answer's members gives every row the same
        // columns in the same order, whatever order was sent; other members are not picked up as
        // buckets.
        for (const char* key : kAgedBalanceBuckets)
            r.buckets.emplace_back(QString::fromLatin1(key), num_(at(json, key)));
        r.total = num_(at(json, "total"));
        return r;
    });
}

} // namespace

AgedBalanceRow AgedBalanceRow::fromJson(const Json& json) { return readAgedBalanceRow(json); }
AgedBalanceRow AgedBalanceRow::fromJson(const JsonView& json) { return readAgedBalanceRow(json); }

namespace {

template <typename V>
AgedBalance readAgedBalance(const V& json)
{
    return json::readRecord("AgedBalance", [&] {
        AgedBalance b;
        b.rows = objectList<AgedBalanceRow>(json, "rows");
        // Totals are taken as sent, neither computed from the rows nor limited to the known bucket
        // keys. A value that is no object leaves them empty.
        if (const auto totals = at(json, "totals"); totals && totals->is_object())
            forEachMember(*totals, [&](std::string_view key, const auto& amount) {
                b.totals.emplace_back(fromUtf8(std::string(key)), num_(amount));
            });
        return b;
    });
}

} // namespace

AgedBalance AgedBalance::fromJson(const Json& json) { return readAgedBalance(json); }
AgedBalance AgedBalance::fromJson(const JsonView& json) { return readAgedBalance(json); }

// ---- ThirdPartyTotals ----------------------------------------------------------

namespace {

template <typename V>
ThirdPartyTotals readThirdPartyTotals(const V& json)
{
    return json::readRecord("ThirdPartyTotals", [&] {
        ThirdPartyTotals t;
        if (const auto rows = listOrNone(json, "rows")) {
            for (const auto& row : *rows) {
                if (!row.is_object())
                    fail("rows", "a list of objects");
                const std::int64_t period = int_(at(row, "period_number"));
                // The amount is added before the label is looked at, so every labelled period also
                // has an amount. Periods without a non-empty label appear among the amounts only.
                addToPeriod(t.amountsByPeriod, period, num_(at(row, "amount")).toDecimal());
                if (auto label = textOrNone(row, "period_label"); label && !label->isEmpty())
                    setLabel(t.labelsByPeriod, period, *label);
            }
        }
        // A total in the answer is kept even if the rows add up to something else. Otherwise the
        // period sums are added, so 100 and -30 give 70.
        if (const auto total = at(json, "total")) {
            t.total = num_(total).toDecimal();
        } else {
            for (const auto& [period, amount] : t.amountsByPeriod)
                t.total = sumOrFail(t.total, amount, "rows");
        }
        return t;
    });
}

} // namespace

ThirdPartyTotals ThirdPartyTotals::fromJson(const Json& json) { return readThirdPartyTotals(json); }
ThirdPartyTotals ThirdPartyTotals::fromJson(const JsonView& json) { return readThirdPartyTotals(json); }

// ---- PeriodBucket --------------------------------------------------------------

namespace {

// Reads one bucket without filtering; dropping empty ones is left to the list reader.
template <typename V>
PeriodBucket readPeriodBucket(const V& json)
{
    return json::readRecord("PeriodBucket", [&] {
        PeriodBucket b;
        b.year = int_(at(json, "year"));
        b.quarter = idOrNone(json, "quarter");
        b.count = int_(at(json, "count"));
        return b;
    });
}

} // namespace

PeriodBucket PeriodBucket::fromJson(const Json& json) { return readPeriodBucket(json); }
PeriodBucket PeriodBucket::fromJson(const JsonView& json) { return readPeriodBucket(json); }

namespace {

// Handles year entries with nested quarters as well as entries that carry their own quarter. Year
// 2024 with count 5, quarter 1 at 5 and quarter 2 at 0 yields 2024 followed by its first quarter.
template <typename V>
std::vector<PeriodBucket> readPeriodBuckets(const V& value)
{
    std::vector<PeriodBucket> out;
    const auto list = value.is_object() ? at(value, "years") : ledgerHandleOf(value);
    // A missing or wrongly shaped list means no periods rather than a failed read, and elements
    // that are no objects are skipped likewise.
    if (!list || !list->is_array())
        return out;
    for (const auto& element : *list) {
        if (!element.is_object())
            continue;
        const PeriodBucket bucket = PeriodBucket::fromJson(element);
        // An entry with its own quarter stands alone: only its count is tested, and nested
        // quarters are not looked for.
        if (bucket.quarter) {
            if (bucket.count > 0)
                out.push_back(bucket);
            continue;
        }
        // An empty year hides its quarters too: the menus offer only periods with records.
        if (bucket.year < 1 || bucket.count < 1)
            continue;
        out.push_back(bucket);
        const auto quarters = at(element, "quarters");
        if (!quarters || !quarters->is_array())
            continue;
        for (const auto& q : *quarters) {
            if (!q.is_object())
                continue;
            PeriodBucket quarter;
            // The year comes from the enclosing entry; a nested quarter supplies only its number
            // and count.
            quarter.year = bucket.year;
            quarter.quarter = int_(at(q, "quarter"));
            quarter.count = int_(at(q, "count"));
            if (*quarter.quarter >= 1 && *quarter.quarter <= 4 && quarter.count > 0)
                out.push_back(quarter);
        }
    }
    return out;
}

} // namespace

std::vector<PeriodBucket> PeriodBucket::listFromJson(const Json& value) { return readPeriodBuckets(value); }
std::vector<PeriodBucket> PeriodBucket::listFromJson(const JsonView& value) { return readPeriodBuckets(value); }

} // namespace kv
