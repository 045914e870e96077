/*
 * Turns the records of a local dataset into ledger lines and hands report codes to the builders of
 * the reports. The constructor indexes accounts, journals, third parties, VAT codes and periods by
 * id; the first request for lines then runs `buildLines`, which resolves each entry and line once
 * into tables of facts. A `LedgerLine` is a light view, an owner and a place in those tables, so
 * the `LocalReports` that made it must outlive it and stay where it is. The facts point into the
 * dataset's own records, which must stay unchanged meanwhile. Accounts and dates also get ranks in
 * text order, recomputed over both sets of entries when the other years' lines are built after the
 * fiscal year's.
 */
#include "local_export/generators/local_reports.h"

#include <QSet>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "models/json_tools.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Lets the accessors that return a reference answer "not found" with an object without fields, so
// their callers read it like any record and need no null test.
const Json& emptyRecord()
{
    static const Json empty = Json::object();
    return empty;
}

// 2^63 as a double: no amount in cents reaches it.
constexpr double kCentsBound = 9223372036854775808.0;

// ASCII digits alone count; a digit of another script is text to `naturalCompare`.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// `fieldOf` of each key, in one walk of the record's members instead of one per key.
template <std::size_t N>
std::array<const Json*, N> fieldsOf(const Json& record, const std::array<std::string_view, N>& keys)
{
    // Slots start null and a JSON null is skipped below, so a missing field and a null one look
    // the same to the caller.
    std::array<const Json*, N> out{};
    // `get_ptr` gives null when the record is not an object; every slot then stays null.
    const auto* members = record.get_ptr<const Json::object_t*>();
    if (!members)
        return out;
    for (const auto& [name, value] : *members) {
        if (value.is_null())
            continue;
        for (std::size_t k = 0; k < N; ++k) {
            if (name == keys[k]) {
                out[k] = &value;
                // One member fills one slot, so the keys of a list must be distinct: a key listed
                // twice would leave its second slot null.
                break;
            }
        }
    }
    return out;
}

const Json* objectOrNull(const Json* value) { return value && value->is_object() ? value : nullptr; }

} // namespace

// ---- readers ---------------------------------------------------------------------------

std::optional<std::int64_t> idOf(const Json* value)
{
    // The dereference below relies on `absent` catching a null pointer as well as a JSON null; the
    // readers that follow use the same guard, so a field lookup can be passed straight in.
    if (json::absent(value))
        return std::nullopt;
    return jsonId(*value);
}

QString textOfValue(const Json* value)
{
    if (json::absent(value))
        return {};
    return json::textOf(value);
}

std::optional<QString> nonEmptyText(const Json* value)
{
    // Missing, null and "" all end as nullopt, which lets callers chain a fallback with
    // `value_or`.
    QString text = textOfValue(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Tells whether `textOfValue` would give a text that is not empty, mostly without building the
// QString. `buildLines` and `labelSource` both choose a line's label with it, so they agree on the
// source.
bool hasText(const Json* value)
{
    if (json::absent(value))
        return false;
    if (!value->is_string())
        return true; // a number, a boolean, a list or a map is written out
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty())
        return false;
    // The conversion drops a leading byte order mark: a text of one mark reads empty.
    return static_cast<unsigned char>(text[0]) != 0xEF || !json::fromUtf8(text).isEmpty();
}

const Json* nonEmptyField(const Json& record, std::string_view key)
{
    const Json* value = fieldOf(record, key);
    return hasText(value) ? value : nullptr;
}

// The number 1, true, "1" and "true" are set. The match is exact: 2, "True" and "yes" read as
// false, as do lists and maps.
bool flagOf(const Json* value)
{
    if (json::absent(value))
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer() || value->is_number_unsigned())
        return value->get<std::int64_t>() == 1;
    if (value->is_number_float())
        return value->get<double>() == 1.0;
    if (value->is_string()) {
        const std::string& s = value->get_ref<const std::string&>();
        return s == "1" || s == "true";
    }
    return false;
}

// Reads an amount leniently: whatever cannot be read or held counts as 0. Ledger lines go through
// `lineCents` instead, which throws on such a value.
std::int64_t amountCents(const Json* value)
{
    if (json::absent(value))
        return 0;
    const std::optional<double> amount = decimalOf(*value);
    if (!amount)
        return 0;
    // Rounding comes before the cast because the product may fall just short: 0.29 * 100.0 is
    // 28.999999999999996, which a bare cast would cut to 28 cents.
    const double product = std::round(*amount * 100.0);
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // too. Casting a double outside the 64-bit range is undefined, so the test must come before
    // the cast.
    if (!(product > -kCentsBound && product < kCentsBound))
        return 0;
    return static_cast<std::int64_t>(product);
}

namespace {

// A line's debit or credit in cents; nothing written reads as 0. Anything else that is no finite
// amount within 64 bits of cents ("NaN", "Infinity", "1e400", a stray text) stops the job:
// counted as 0 it would leave a ledger that still says it balances.
std::int64_t lineCents(const Json* value, const QString& journalCode, std::int64_t number)
{
    if (json::absent(value))
        return 0;
    const std::optional<double> amount = decimalOf(*value);
    // The 0.0 is a filler for an unreadable amount; the test of `amount` below keeps it from being
    // returned as a real zero.
    const double product = amount ? std::round(*amount * 100.0) : 0.0;
    if (amount && product > -kCentsBound && product < kCentsBound)
        return static_cast<std::int64_t>(product);
    // Names the entry for the message: code "VE" and number 42 give "VE 000042", and without a
    // code "000042". A number of more than six digits is kept whole.
    const QString entry =
        (journalCode.isEmpty() ? QString() : journalCode + u' ') + QString::number(number).rightJustified(6, u'0');
    // A string is shown as its bare text; any other kind is written as JSON, because it may have
    // no text form of its own. The message takes at most 40 characters of it.
    const QString text = value->is_string() ? textOfValue(value) : QString::fromStdString(value->dump());
    throw LocalDataCorrupt("corrupt amount in entry " + entry.toStdString(), u"lx.corrupt_amount"_s,
                           {{u"entry"_s, entry}, {u"value"_s, text.left(40)}});
}

} // namespace

// ---- order -----------------------------------------------------------------------------

int compareText(const QString& a, const QString& b)
{
    // Qt compares two UTF-16 strings code unit by code unit when case-sensitive.
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    // Reduced to -1, 0 or 1. The order is that of the code units, not of a language: "B" (66)
    // comes before "a" (97), and "é" after "z". ISO days sort by date this way, which the date
    // ranks and period tests rely on.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares position by position and stops at the first difference, so earlier keys weigh more.
int compareKeys(std::span<const SortValue> a, std::span<const SortValue> b)
{
    // Positions beyond the shorter key are not looked at: (1, "a") and (1, "a", 5) compare equal.
    // Keys meant to be told apart need the same length.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int c = 0;
        if (const auto* x = std::get_if<std::int64_t>(&a[i]); x && std::holds_alternative<std::int64_t>(b[i])) {
            const std::int64_t y = std::get<std::int64_t>(b[i]);
            // Compared rather than subtracted, since the difference of two 64-bit numbers can
            // overflow.
            c = *x < y ? -1 : (*x > y ? 1 : 0);
        } else if (std::holds_alternative<QString>(a[i]) && std::holds_alternative<QString>(b[i])) {
            c = compareText(std::get<QString>(a[i]), std::get<QString>(b[i]));
        } else {
            // Callers give every position one kind; a mix orders numbers first.
            c = std::holds_alternative<std::int64_t>(a[i]) ? -1 : 1;
        }
        if (c != 0)
            return c;
    }
    return 0;
}

// Orders texts holding numbers as a reader would. "A9" and "A10" split into "A", "9" and "A",
// "10"; the first runs tie, then 9 < 10 puts "A9" first, where plain text order would put "A10"
// first.
int naturalCompare(const QString& a, const QString& b)
{
    const auto runs = [](const QString& text) {
        std::vector<QStringView> out;
        qsizetype start = 0;
        // The loop goes one past the last character to close the final run; the size test stands
        // first so that `text[i]` is not read there. An empty text has no runs.
        for (qsizetype i = 1; i <= text.size(); ++i) {
            if (i == text.size() || isDigit(text[i]) != isDigit(text[i - 1])) {
                out.push_back(QStringView(text).mid(start, i - start));
                start = i;
            }
        }
        return out;
    };
    const auto asNumber = [](QStringView run) -> std::optional<std::int64_t> {
        if (run.isEmpty() || !isDigit(run[0]))
            return std::nullopt;
        bool ok = false;
        const qlonglong v = run.toLongLong(&ok);
        // A run of digits too long for 64 bits gives nullopt and is compared as text.
        return ok ? std::optional<std::int64_t>(v) : std::nullopt;
    };
    const auto ra = runs(a);
    const auto rb = runs(b);
    const std::size_t n = std::min(ra.size(), rb.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto na = asNumber(ra[i]);
        const auto nb = asNumber(rb[i]);
        int c = 0;
        // Leading zeros do not count: "A007" and "A7" compare equal though the texts differ, so 0
        // does not mean the same text.
        if (na && nb)
            c = *na < *nb ? -1 : (*na > *nb ? 1 : 0);
        else
            c = compareText(ra[i].toString(), rb[i].toString());
        if (c != 0)
            return c;
    }
    // With all shared runs equal, the text with fewer runs comes first: "A" before "A1".
    return ra.size() < rb.size() ? -1 : (ra.size() > rb.size() ? 1 : 0);
}

std::optional<QString> dbDateTime(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    const QString text = textOfValue(value);
    const auto parsed = json::parseIsoDate(text);
    // A text that is no date is passed on as it stands, so the report shows what was stored
    // instead of a blank.
    if (!parsed || !parsed->isValid())
        return text;
    // The day can change with the zone: 00:30 on 1 March 2024 at two hours ahead of UTC becomes
    // "2024-02-29 22:30:00". Fractions of a second are dropped.
    const QDateTime utc = parsed->toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    return QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day()) + u' ' + two(t.hour()) + u':'
           + two(t.minute()) + u':' + two(t.second());
}

// ---- ledger lines ----------------------------------------------------------------------

const Json& LedgerLine::entry() const { return *m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].record; }
// Facts are reached by place at each call, not by a kept pointer: `m_entries` and `m_lineFacts`
// grow again when the other years' lines are built, and a pointer into them could then dangle.
const Json& LedgerLine::line() const { return *m_owner->m_lineFacts[m_line].record; }

std::int64_t LedgerLine::number() const { return m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].number; }
std::int64_t LedgerLine::entryId() const { return m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].id; }
const QString& LedgerLine::date() const { return *m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].date; }

const Json& LedgerLine::journal() const
{
    // The journal is the stored one or null; a journal embedded in the entry is not returned here,
    // though `journalCode` and `journalType` may have taken their texts from it.
    const Json* j = m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].journal;
    return j ? *j : emptyRecord();
}

const QString& LedgerLine::journalCode() const
{
    return *m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].journalCode;
}

const QString& LedgerLine::journalType() const
{
    return *m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].journalType;
}

const Json* LedgerLine::period() const { return m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].period; }

std::optional<std::int64_t> LedgerLine::entryThirdPartyId() const
{
    // The entry's own `third_party_id`, or else the id of its embedded third party, as settled in
    // `buildLines`.
    return m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].thirdPartyId.get();
}

const Json* LedgerLine::entryThirdParty() const { return m_owner->thirdParty(entryThirdPartyId()); }

std::optional<QString> LedgerLine::etpName() const
{
    if (const Json* name = etpNameSource())
        return textOfValue(name);
    return std::nullopt;
}

// Finds where the name of the entry's third party is written. Without an id there is none, even if
// an embedded record carries a name.
const Json* LedgerLine::etpNameSource() const
{
    if (!entryThirdPartyId())
        return nullptr;
    // The stored record comes first; when the id is unknown or the stored name is empty, control
    // falls through to the copy embedded in the entry.
    if (const Json* tp = entryThirdParty())
        if (const Json* name = nonEmptyField(*tp, "name"))
            return name;
    if (const Json* embedded = fieldOf(entry(), "third_party"); embedded && embedded->is_object())
        return nonEmptyField(*embedded, "name");
    return nullptr;
}

// 0 stands for a line without a readable id, as it does for `entryId` and `position`.
std::int64_t LedgerLine::lineId() const { return m_owner->m_lineFacts[m_line].id; }
std::int64_t LedgerLine::position() const { return m_owner->m_lineFacts[m_line].position; }
std::optional<std::int64_t> LedgerLine::accountId() const
{
    const auto& facts = m_owner->m_lineFacts[m_line];
    // The number and its presence are held apart, so an id of 0 is not mistaken for no id.
    return facts.hasAccountId ? std::optional<std::int64_t>(facts.accountId) : std::nullopt;
}

const Json& LedgerLine::account() const
{
    // `accountFacts` itself is set for every line in `buildLines`; a line without an account
    // points to the shared empty facts, whose `record` is null.
    const Json* a = m_owner->m_lineFacts[m_line].accountFacts->record;
    return a ? *a : emptyRecord();
}

const QString& LedgerLine::accountNumber() const { return m_owner->m_lineFacts[m_line].accountFacts->number; }
const QString& LedgerLine::accountLabel() const { return m_owner->m_lineFacts[m_line].accountFacts->label; }

QString LedgerLine::label() const { return textOfValue(labelSource()); }

// Gives the JSON value behind the label: the line's own when it has text, else the entry's. An
// empty string on the line counts as no label, and the result is null when the entry has no label
// field either.
const Json* LedgerLine::labelSource() const
{
    const auto& facts = m_owner->m_lineFacts[m_line];
    // Read again from the record: the views keep the label's text, which the reports show.
    const Json* own = fieldOf(*facts.record, "label");
    return hasText(own) ? own : m_owner->m_entries[facts.entry].label;
}

QStringView LedgerLine::labelText() const
{
    const auto& facts = m_owner->m_lineFacts[m_line];
    // The characters lie in the owner's text blocks with no terminator after them, so the length
    // must travel with the pointer; the view is good as long as the owner lives.
    return QStringView(facts.labelData, qsizetype(facts.labelSize));
}

char16_t* LocalReports::TextBlocks::room(std::size_t units)
{
    // The test for no blocks comes first because `back()` below needs one. When a text does not
    // fit, the rest of the current block is left unused. Earlier blocks are neither moved nor
    // freed here, so pointers already handed out stay good.
    if (m_blocks.empty() || m_used + units > m_size) {
        // A text longer than a block gets a block of its own.
        m_size = std::max(kBlock, units);
        m_blocks.push_back(std::make_unique<char16_t[]>(m_size));
        m_used = 0;
    }
    char16_t* at = m_blocks.back().get() + m_used;
    // Handing out room is just moving this mark on. A text with a block of its own fills it, so
    // the next text that is not empty opens another.
    m_used += units;
    return at;
}

// Ranks are for comparing lines of the same owner. Building the other years' lines renumbers them,
// so a rank kept from before that must not be compared with one read after.
std::uint32_t LedgerLine::accountRank() const { return m_owner->m_lineFacts[m_line].accountFacts->rank; }
std::uint32_t LedgerLine::dateRank() const { return m_owner->m_entries[m_owner->m_lineFacts[m_line].entry].dateRank; }

std::optional<std::int64_t> LedgerLine::lineThirdPartyId() const
{
    const auto& facts = m_owner->m_lineFacts[m_line];
    // Unlike `entryThirdPartyId`, this reports what the line itself says and does not fall back on
    // the entry.
    return facts.hasThirdPartyId ? std::optional<std::int64_t>(facts.thirdPartyId) : std::nullopt;
}
const Json* LedgerLine::reconciliationCode() const { return m_owner->m_lineFacts[m_line].reconciliation; }

std::int64_t LedgerLine::debit() const { return m_owner->m_lineFacts[m_line].debit; }
std::int64_t LedgerLine::credit() const { return m_owner->m_lineFacts[m_line].credit; }

// ---- the generator ---------------------------------------------------------------------

void LocalReports::RecordIndex::add(const Json* record, std::optional<std::int64_t> id)
{
    // All records without an id share one place, as if they had one common key: the latest
    // replaces the one before.
    if (!id) {
        if (noId)
            order[*noId] = record;
        else {
            noId = order.size();
            order.push_back(record);
        }
        return;
    }
    const auto it = position.constFind(*id);
    if (it != position.constEnd()) {
        // A repeated id keeps its first place but takes the later record. Ids 5, 7, 5 leave two
        // places, with the second record of id 5 at place 0.
        order[*it] = record;
        return;
    }
    position.insert(*id, order.size());
    order.push_back(record);
}

std::optional<std::size_t> LocalReports::RecordIndex::placeOf(std::optional<std::int64_t> id) const
{
    // No id is a key of its own here: it gives the place of the record stored without an id, or
    // nullopt if there is none. `find` follows the same rule.
    if (!id)
        return noId;
    const auto it = position.constFind(*id);
    // Places count up from 0 in `order` and do not shift, so they can index a parallel list such
    // as `m_accountFactsByPlace`.
    return it == position.constEnd() ? std::nullopt : std::optional<std::size_t>(*it);
}

const Json* LocalReports::RecordIndex::find(std::optional<std::int64_t> id) const
{
    if (!id)
        return noId ? order[*noId] : nullptr;
    const auto it = position.constFind(*id);
    return it == position.constEnd() ? nullptr : order[*it];
}

LocalReports::LocalReports(const LocalDataset& data, ExportText text, ExportFormats formats,
                           std::optional<QString> from, std::optional<QString> to, Json params)
    : m_data(data), m_text(std::move(text)), m_formats(std::move(formats)), m_from(std::move(from)),
      m_to(std::move(to)), m_params(params.is_object() ? std::move(params) : Json::object())
{
    if (const Json* fy = m_data.entry("fiscal_year"); fy && fy->is_object()) {
        m_fiscalYear = fy;
        // A bound that is missing or no date becomes an empty text, so `m_fyStart` and `m_fyEnd`
        // need no null state.
        m_fyStart = dayOf(fieldOf(*fy, "starts_on") ? *fieldOf(*fy, "starts_on") : Json()).value_or(QString());
        m_fyEnd = dayOf(fieldOf(*fy, "ends_on") ? *fieldOf(*fy, "ends_on") : Json()).value_or(QString());
        // Periods come nested in the fiscal year, unlike the other indexed records, which have
        // lists of their own in the dataset. Without a year the period index stays empty.
        if (const Json* periods = fieldOf(*fy, "periods"); periods && periods->is_array())
            for (const Json& p : *periods)
                if (p.is_object())
                    m_periods.add(&p, idOf(fieldOf(p, "id")));
    }
    const auto fill = [this](std::string_view name, RecordIndex& index) {
        // The index keeps the dataset's pointers; no record is copied.
        for (const Json* record : m_data.records(name))
            index.add(record, idOf(fieldOf(*record, "id")));
    };
    fill("accounts", m_accounts);
    fill("journals", m_journals);
    fill("third_parties", m_thirdParties);
    fill("vat_codes", m_vatCodes);
    const Json* company = m_data.entry("company");
    // Upper case because the VAT rules below compare the pack with "FR", "LU" and "BE" exactly.
    m_pack = company && company->is_object() ? textOfValue(fieldOf(*company, "country_pack")).toUpper() : QString();
    // With no company or no pack named, the Belgian rules apply, so `m_pack` is not empty once the
    // constructor ends.
    if (m_pack.isEmpty())
        m_pack = u"BE"_s;
}

std::optional<QString> LocalReports::fyCode() const
{
    return m_fiscalYear ? nonEmptyText(fieldOf(*m_fiscalYear, "code")) : std::nullopt;
}

QString LocalReports::param(const QString& name, const QString& fallback) const
{
    const QString value = textOfValue(fieldOf(m_params, json::toUtf8(name)));
    // A parameter given as "" counts as not given.
    return value.isEmpty() ? fallback : value;
}

const Json& LocalReports::journal(std::optional<std::int64_t> id) const
{
    const Json* j = m_journals.find(id);
    return j ? *j : emptyRecord();
}

const Json* LocalReports::accountById(std::optional<std::int64_t> id) const { return m_accounts.find(id); }
const Json* LocalReports::thirdParty(std::optional<std::int64_t> id) const { return m_thirdParties.find(id); }
const Json* LocalReports::vatCode(std::optional<std::int64_t> id) const { return m_vatCodes.find(id); }

// Converts an account's number and label once and hands out the same facts from then on. The key
// is the address of the record, not its id: two lines that each embed a copy of one account get
// two facts, which still share a rank because their numbers are equal.
const LocalReports::AccountFacts& LocalReports::accountFacts(const Json* account) const
{
    // Shared by all lines without an account: null record, empty number and label. It is not in
    // the store, so the ranking in `buildLines` leaves it alone.
    static const AccountFacts none;
    if (!account)
        return none;
    auto it = m_accountFacts.constFind(account);
    if (it == m_accountFacts.constEnd()) {
        m_accountFactStore.push_back(
            {account, textOfValue(fieldOf(*account, "number")), textOfValue(fieldOf(*account, "label"))});
        // The index, the lines and `m_accountFactsByPlace` keep this address, so the store must be
        // a container whose elements stay put as it grows.
        it = m_accountFacts.insert(account, &m_accountFactStore.back());
    }
    return **it;
}

// Keeps one copy of each distinct text, so equal texts have equal addresses. The date ranking in
// `buildLines` relies on that to tell dates apart by pointer.
const QString* LocalReports::sharedText(QString text) const
{
    const auto it = m_sharedIndex.constFind(text);
    if (it != m_sharedIndex.constEnd())
        return *it;
    // `text` is moved from here, so the index entry below is made from the stored copy. Its
    // address is kept too, and must hold while the store grows.
    m_sharedTexts.push_back(std::move(text));
    m_sharedIndex.insert(m_sharedTexts.back(), &m_sharedTexts.back());
    return &m_sharedTexts.back();
}

void LocalReports::buildLines(std::string_view name, std::vector<LedgerLine>& out) const
{
    // Each record is walked once for the fields the views answer.
    static constexpr std::array<std::string_view, 10> kEntryKeys = {
        "number",         "id",          "entry_date", "journal", "journal_id", "period_id",
        "third_party_id", "third_party", "lines",      "label"};
    // The structured bindings below take the fields by position, so each list of keys and its
    // bindings must keep the same order and count; a key added in the middle shifts every name
    // after it.
    static constexpr std::array<std::string_view, 9> kLineKeys = {
        "account", "account_id", "debit", "credit", "id", "position", "third_party_id", "label", "reconciliation_code"};
    const std::vector<const Json*>& entries = m_data.records(name);
    // The facts take their room once: a year of a hundred thousand lines is not copied as its
    // lists grow.
    std::size_t lineCount = 0;
    // Counts elements that turn out not to be objects as well. The total is just room to reserve,
    // so too much does no harm.
    for (const Json* entry : entries)
        if (const Json* lines = fieldOf(*entry, "lines"); lines && lines->is_array())
            lineCount += lines->size();
    m_entries.reserve(m_entries.size() + entries.size());
    m_lineFacts.reserve(m_lineFacts.size() + lineCount);
    out.reserve(lineCount);
    // Grows the list at the first build; at the second the facts already found are kept.
    if (m_accountFactsByPlace.size() < m_accounts.order.size())
        m_accountFactsByPlace.resize(m_accounts.order.size(), nullptr);
    // The days of the stored date texts met, and the journal texts of the last journal record
    // met: entries repeat both.
    std::unordered_map<std::string_view, const QString*> days;
    const Json* lastJournal = nullptr;
    const QString* lastCode = nullptr;
    const QString* lastType = nullptr;
    // `textOfValue` of a label, kept with the others; where it is and its length. ASCII,
    // which most labels are, is widened straight from the record's bytes.
    const auto keepLabel = [this](const Json* value) -> std::pair<const char16_t*, std::uint32_t> {
        const std::string* bytes = json::absent(value) ? nullptr : value->get_ptr<const std::string*>();
        bool ascii = bytes != nullptr;
        // Stops at the first byte of 0x80 or more. An empty string passes as ASCII with size 0; a
        // number or other kind has no bytes and takes the general path.
        if (bytes)
            for (std::size_t i = 0; i < bytes->size() && ascii; ++i)
                ascii = static_cast<unsigned char>((*bytes)[i]) < 0x80;
        std::size_t size = 0;
        char16_t* to = nullptr;
        if (ascii) {
            size = bytes->size();
            to = m_labelTexts.room(size);
            std::copy(bytes->begin(), bytes->end(), to);
        } else {
            const QString text = textOfValue(value);
            size = std::size_t(text.size());
            to = m_labelTexts.room(size);
            std::copy_n(text.utf16(), size, to);
        }
        // The facts hold the length in 32 bits; a longer one would wrap in the cast and cut the
        // label without a sign.
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("a label passes 4 GiB");
        return {to, static_cast<std::uint32_t>(size)};
    };
    for (const Json* entry : entries) {
        const auto [number, id, entryDate, journal, journalIdField, periodId, thirdPartyId, thirdParty, lines, label] =
            fieldsOf(*entry, kEntryKeys);
        EntryFacts facts;
        facts.record = entry;
        // An entry without a number is number 0, and would be named "000000" in a corrupt amount
        // message.
        facts.number = idOf(number).value_or(0);
        facts.id = idOf(id).value_or(0);
        if (const auto* raw = entryDate ? entryDate->get_ptr<const std::string*>() : nullptr) {
            // The key is a view of the record's own bytes, so a day seen before costs no
            // conversion or copy. The map lasts for this build alone, while the records stay.
            const QString*& day = days[std::string_view(*raw)];
            // A new key starts with a null pointer, which marks a day not read yet. An unreadable
            // date is stored as the empty text, so it is parsed once too.
            if (!day)
                day = sharedText(dayOf(*entryDate).value_or(QString()));
            facts.date = day;
        } else {
            facts.date = sharedText(dayOf(entryDate ? *entryDate : Json()).value_or(QString()));
        }
        const Json* embeddedJournal = objectOrNull(journal);
        std::optional<std::int64_t> journalId = idOf(journalIdField);
        // The entry's own `journal_id` wins; the embedded journal's id fills in when that is
        // missing.
        if (!journalId && embeddedJournal)
            journalId = idOf(fieldOf(*embeddedJournal, "id"));
        facts.journal = m_journals.find(journalId);
        // The last texts can be reused just for a stored journal with nothing embedded: an
        // embedded journal may supply a code or type the stored one lacks, and that can differ
        // from entry to entry.
        if (facts.journal && !embeddedJournal && facts.journal == lastJournal) {
            facts.journalCode = lastCode;
            facts.journalType = lastType;
        } else {
            // Each field falls back by itself: a stored journal with a code but no type gives its
            // code and takes the type from the embedded one.
            const auto journalField = [&](std::string_view key) {
                if (facts.journal)
                    if (auto own = nonEmptyText(fieldOf(*facts.journal, key)))
                        return *own;
                return embeddedJournal ? textOfValue(fieldOf(*embeddedJournal, key)) : QString();
            };
            facts.journalCode = sharedText(journalField("code"));
            facts.journalType = sharedText(journalField("type"));
            if (facts.journal && !embeddedJournal) {
                lastJournal = facts.journal;
                lastCode = facts.journalCode;
                lastType = facts.journalType;
            }
        }
        facts.period = m_periods.find(idOf(periodId));
        std::optional<std::int64_t> partyId = idOf(thirdPartyId);
        if (!partyId)
            if (const Json* tp = objectOrNull(thirdParty))
                partyId = idOf(fieldOf(*tp, "id"));
        facts.thirdPartyId.set(partyId);
        facts.label = label;
        // The lines refer to their entry by this place, taken just before the push. 32 bits keep
        // the facts small.
        const auto entryIndex = static_cast<std::uint32_t>(m_entries.size());
        m_entries.push_back(facts);
        // The entry's label, kept once for the lines without their own.
        std::optional<std::pair<const char16_t*, std::uint32_t>> entryLabel;
        // An entry without a list of lines gives no views but has its place already, so its date
        // still takes part in the date ranks.
        if (!lines || !lines->is_array())
            continue;
        for (const Json& line : *lines) {
            if (!line.is_object())
                continue;
            const auto [account, accountId, debit, credit, lineId, position, lineThirdParty, lineLabel,
                        reconciliation] = fieldsOf(line, kLineKeys);
            LineFacts l;
            l.record = &line;
            l.entry = entryIndex;
            const Json* embedded = objectOrNull(account);
            std::optional<std::int64_t> accountNumberId = idOf(accountId);
            if (!accountNumberId && embedded)
                accountNumberId = idOf(fieldOf(*embedded, "id"));
            l.accountId = accountNumberId.value_or(0);
            l.hasAccountId = accountNumberId.has_value();
            // A stored account wins over the one embedded in the line, which serves when the id is
            // not in the index. With neither, `accountFacts` gets null and returns the empty
            // facts.
            if (const auto place = m_accounts.placeOf(accountNumberId)) {
                // A reference into the list, so the facts found below are remembered for the next
                // line on this account; `accountFacts` does not resize this list, which keeps the
                // reference good.
                const AccountFacts*& known = m_accountFactsByPlace[*place];
                if (!known)
                    known = &accountFacts(m_accounts.order[*place]);
                l.accountFacts = known;
            } else {
                l.accountFacts = &accountFacts(embedded);
            }
            // The journal code and entry number serve to name the entry if the amount is corrupt;
            // they play no part in the result.
            l.debit = lineCents(debit, *m_entries[entryIndex].journalCode, m_entries[entryIndex].number);
            l.credit = lineCents(credit, *m_entries[entryIndex].journalCode, m_entries[entryIndex].number);
            l.id = idOf(lineId).value_or(0);
            l.position = idOf(position).value_or(0);
            const std::optional<std::int64_t> linePartyId = idOf(lineThirdParty);
            l.thirdPartyId = linePartyId.value_or(0);
            l.hasThirdPartyId = linePartyId.has_value();
            l.reconciliation = reconciliation;
            if (hasText(lineLabel)) {
                std::tie(l.labelData, l.labelSize) = keepLabel(lineLabel);
            } else {
                // The entry's label is copied when the first line needs it and then shared: an
                // entry whose lines all have labels stores none, and ten lines without one point
                // to the same characters.
                if (!entryLabel)
                    entryLabel = keepLabel(label);
                std::tie(l.labelData, l.labelSize) = *entryLabel;
            }
            // Read before the push below, so it is true for the very first line over both builds
            // and false for the first line of the second.
            const bool first = m_lineFacts.empty();
            m_entryIds.add(m_entries[entryIndex].id, first);
            m_positions.add(l.position, first);
            m_lineIds.add(l.id, first);
            // The size before the push is the place the fact is about to take. With these two
            // lines swapped, the view would point one past its own line.
            out.emplace_back(this, static_cast<std::uint32_t>(m_lineFacts.size()));
            m_lineFacts.push_back(l);
        }
    }

    // The places of the account numbers and of the dates in text order, over everything built
    // so far: the sorts compare whole numbers instead of texts.
    std::vector<AccountFacts*> accounts;
    accounts.reserve(m_accountFactStore.size());
    // The pointers lead to the facts in the store, so writing a rank through them is seen at once
    // by every line on that account.
    for (AccountFacts& facts : m_accountFactStore)
        accounts.push_back(&facts);
    std::sort(accounts.begin(), accounts.end(),
              [](const AccountFacts* a, const AccountFacts* b) { return compareText(a->number, b->number) < 0; });
    // The lines without an account have the empty number, the first in text order, at place 0
    // (the facts of no account); an account numbered "" shares it.
    std::uint32_t rank = accounts.empty() || accounts.front()->number.isEmpty() ? 0 : 1;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        // The rank goes up when the number changes, so equal numbers share one. Numbers "", "400",
        // "400", "604" get 0, 1, 1, 2; without the empty one the count starts at 1 and "400" is
        // still 1.
        if (i > 0 && accounts[i]->number != accounts[i - 1]->number)
            ++rank;
        accounts[i]->rank = rank;
    }
    // Equal dates share one text.
    QHash<const QString*, std::uint32_t> dateIds;
    std::vector<const QString*> dates;
    std::vector<std::uint32_t> entryDates(m_entries.size());
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        // Looked up by address, which `sharedText` makes the same as looking up by text but
        // cheaper. `entryDates` notes which distinct date each entry has.
        auto it = dateIds.constFind(m_entries[e].date);
        if (it == dateIds.constEnd()) {
            it = dateIds.insert(m_entries[e].date, std::uint32_t(dates.size()));
            dates.push_back(m_entries[e].date);
        }
        entryDates[e] = *it;
    }
    std::vector<std::uint32_t> byText(dates.size());
    // Places are sorted instead of the dates, so the order can be turned back into a rank for each
    // date below.
    for (std::uint32_t i = 0; i < byText.size(); ++i)
        byText[i] = i;
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compareText(*dates[a], *dates[b]) < 0; });
    std::vector<std::uint32_t> dateRanks(dates.size());
    m_dates.clear();
    for (std::uint32_t r = 0; r < byText.size(); ++r) {
        // Inverts the sorted order. Dates met as 2024-03-01, 2024-01-05 give `byText` 1, 0; so
        // place 1 gets rank 0 and place 0 gets rank 1, and `m_dates` lists January before March.
        dateRanks[byText[r]] = r;
        m_dates.push_back(*dates[byText[r]]);
    }
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        m_entries[e].dateRank = dateRanks[entryDates[e]];
}

// Gives the lowest rank on or after `from`. With dates 01-05, 01-31 and 02-10, from 01-31 gives 1;
// `dateRankAfter` for the same day gives 2, so the lines of that day satisfy 1 <= rank < 2. When
// no date qualifies, the result is the number of dates.
std::uint32_t LocalReports::dateRankFrom(const QString& from) const
{
    // Fills `m_dates`, which is empty until lines have been built.
    allLines();
    return static_cast<std::uint32_t>(
        std::lower_bound(m_dates.begin(), m_dates.end(), from,
                         [](const QString& a, const QString& b) { return compareText(a, b) < 0; })
        - m_dates.begin());
}

// The exclusive end of a range: the first rank past `to`, so a line dated `to` itself stays
// inside. Like the ranks, the result goes stale once the other years' lines are built.
std::uint32_t LocalReports::dateRankAfter(const QString& to) const
{
    allLines();
    return static_cast<std::uint32_t>(
        std::upper_bound(m_dates.begin(), m_dates.end(), to,
                         [](const QString& a, const QString& b) { return compareText(a, b) < 0; })
        - m_dates.begin());
}

const std::vector<LedgerLine>& LocalReports::allLines() const
{
    // Built on first use and kept, so a report that needs no ledger lines does not pay for them.
    if (!m_allLines) {
        m_allLines.emplace();
        buildLines("entries", *m_allLines);
    }
    return *m_allLines;
}

const std::vector<LedgerLine>& LocalReports::otherYearLines() const
{
    if (!m_otherLines) {
        // Skipping this would also make `first` in `buildLines` true for a line of another year.
        allLines(); // the fiscal year's entries come first in the tables
        m_otherLines.emplace();
        buildLines("other_entries", *m_otherLines);
    }
    return *m_otherLines;
}

std::vector<LedgerLine> LocalReports::lines(const std::optional<QString>& from, const std::optional<QString>& to) const
{
    std::vector<LedgerLine> out;
    for (const LedgerLine& l : allLines()) {
        // Both ends are inclusive and either may be open. A line without a date has the empty
        // text, which sorts before any day: a lower bound drops it, an upper bound alone keeps it.
        if (from && compareText(l.date(), *from) < 0)
            continue;
        if (to && compareText(l.date(), *to) > 0)
            continue;
        out.push_back(l);
    }
    return out;
}

void LocalReports::requireEntries() const
{
    if (!m_fiscalYear)
        throw LocalDataMissing(u"fiscal_year"_s);
    const Json* cached = m_data.entry("entries_cached");
    // Tells entries that were not stored locally from a year that has none: the flag must be a
    // real boolean true, and "true" or 1, which `flagOf` would take, do not pass.
    if (!cached || !cached->is_boolean() || !cached->get<bool>())
        throw LocalDataMissing(u"entries"_s);
}

bool LocalReports::isFinal(const Report& report) const
{
    // A mark set by the report itself decides before anything else; then a closed year is enough,
    // and after that the locks of the periods.
    if (report.finalMark)
        return *report.finalMark;
    if (!m_fiscalYear)
        return false;
    if (flagOf(fieldOf(*m_fiscalYear, "is_closed")))
        return true;
    bool any = false;
    for (const Json* p : m_periods.order) {
        const auto number = idOf(fieldOf(*p, "number"));
        // Periods numbered 0 or 99 have no say in the answer. A period without a number is not
        // skipped here, since nullopt equals neither.
        if (number == 0 || number == 99)
            continue;
        const QString first = dayOf(fieldOf(*p, "starts_on") ? *fieldOf(*p, "starts_on") : Json()).value_or(QString());
        const QString last = dayOf(fieldOf(*p, "ends_on") ? *fieldOf(*p, "ends_on") : Json()).value_or(QString());
        // Skips periods that do not touch the report's range. For a range from 2024-04-01, a
        // period ending on 2024-03-31 is left out, and one ending on 2024-04-01 counts.
        if (compareText(first, end()) > 0 || compareText(last, start()) < 0)
            continue;
        any = true;
        if (!flagOf(fieldOf(*p, "is_locked")))
            return false;
    }
    // False when no period touched the range: nothing locked is not the same as everything locked.
    return any;
}

std::optional<Report> LocalReports::report(const QString& code) const
{
    // The five books share one builder, which is told them apart by the code. A code found nowhere
    // below gives nullopt rather than an error.
    if (code == u"journals" || code == u"purchases" || code == u"sales" || code == u"financial"
        || code == u"miscellaneous")
        return journalBook(code);
    if (code == u"general-ledger")
        return generalLedger();
    if (code == u"trial-balance")
        return trialBalance();
    if (code == u"balance-by-period")
        return balanceByPeriod();
    if (code == u"financial-statements")
        return financialStatements();
    if (code == u"customer-balance")
        return balance(u"customer"_s);
    if (code == u"supplier-balance")
        return balance(u"supplier"_s);
    if (code == u"aged-customers")
        return aged(u"customer"_s);
    if (code == u"aged-suppliers")
        return aged(u"supplier"_s);
    if (code == u"third-parties")
        return sheets();
    if (code == u"accounts")
        return accountsReport();
    if (code == u"fixed-assets")
        return fixedAssets();
    if (code == u"documents")
        return documents();
    if (code == u"bank-statements")
        return bankStatements();
    if (code == u"vat-summary")
        return vatSummary();
    if (code == u"vat-declaration")
        return vatDeclaration();
    if (code == u"customer-listing")
        return customerListing();
    return std::nullopt;
}

Report LocalReports::titled(const QString& code, const QString& orientation) const
{
    Report report(code, m_text(u"types."_s + code + u".label"_s));
    report.orientation = orientation;
    return report;
}

// Maps entry ids to the text by which reports cite them, over both the fiscal year's and the other
// entries. It reads the records directly, so it neither builds the ledger lines nor stops on a
// corrupt amount.
const QHash<std::int64_t, QString>& LocalReports::entryReferences() const
{
    if (m_entryReferences)
        return *m_entryReferences;
    m_entryReferences.emplace();
    for (std::string_view name : {std::string_view("entries"), std::string_view("other_entries")}) {
        for (const Json* entry : m_data.records(name)) {
            const auto id = idOf(fieldOf(*entry, "id"));
            if (!id)
                continue; // nothing ever asks for the entry of no id
            const Json* embedded = fieldOf(*entry, "journal");
            if (embedded && !embedded->is_object())
                embedded = nullptr;
            std::optional<std::int64_t> journalId = idOf(fieldOf(*entry, "journal_id"));
            if (!journalId && embedded)
                journalId = idOf(fieldOf(*embedded, "id"));
            // The same preference as in `buildLines`: the stored journal's code, then the embedded
            // one's.
            QString code = nonEmptyText(fieldOf(journal(journalId), "code"))
                               .value_or(embedded ? textOfValue(fieldOf(*embedded, "code")) : QString());
            const Json* number = fieldOf(*entry, "number");
            // `insert` replaces, so if an id occurs twice the later entry's reference stands, with
            // the other entries read last.
            m_entryReferences->insert(*id, code + u' ' + pieceNumber(number ? *number : Json()));
        }
    }
    return *m_entryReferences;
}

QString LocalReports::entryReferenceOf(const Json& record) const
{
    std::optional<std::int64_t> id = idOf(fieldOf(record, "journal_entry_id"));
    if (!id)
        if (const Json* embedded = fieldOf(record, "journal_entry"); embedded && embedded->is_object())
            id = idOf(fieldOf(*embedded, "id"));
    if (!id)
        return {};
    // An id that is not in the map gives an empty text, the same answer as a record that cites no
    // entry.
    return entryReferences().value(*id);
}

QString LocalReports::documentStatusOf(const Json& document) const
{
    const QString status = textOfValue(fieldOf(document, "status"));
    // A status without a translation is shown as stored, and an empty one is not looked up.
    return status.isEmpty() ? status : m_text.maybe(u"document_status."_s + status).value_or(status);
}

// Gives the two lists of account prefixes the country pack uses for VAT. Any pack other than FR
// and LU gets the last pair, the default BE among them. The two lists are the same for FR.
LocalReports::VatPrefixes LocalReports::vatPrefixes() const
{
    if (m_pack == u"FR")
        return {{u"445"_s}, {u"445"_s}};
    if (m_pack == u"LU")
        return {{u"461"_s}, {u"421"_s}};
    return {{u"451"_s}, {u"411"_s}};
}

std::optional<QString> LocalReports::nonDeductibleVatAccount() const
{
    if (m_pack == u"BE")
        return u"640200"_s;
    // Other packs have no such account here, so callers must handle the empty case.
    return std::nullopt;
}

bool LocalReports::startsWithAny(const QString& text, const QStringList& prefixes)
{
    for (const QString& p : prefixes)
        if (!p.isEmpty() && text.startsWith(p))
            return true;
    return false;
}

// Writes a rate without needless decimals: "21.00" becomes "21", "5.50" becomes "5.5". A missing
// or unreadable rate is written as 0.
QString LocalReports::rateLabel(const Json* rate)
{
    const double value = json::absent(rate) ? 0.0 : decimalOf(*rate).value_or(0.0);
    QString text = fixed2(value);
    // The zeros are trimmed just behind a decimal point; without this test a text such as "20"
    // would shrink to "2".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative rate rounds to "-0.00" and is trimmed to "-0"; the sign would mean nothing
    // to a reader.
    if (text == u"-0")
        text = u"0"_s;
    return text;
}

std::vector<const Json*> LocalReports::sortedPeriods() const
{
    std::vector<const Json*> out = m_periods.order;
    // Stable, so periods with the same number keep the order in which they were stored; one
    // without a number sorts as 0.
    std::stable_sort(out.begin(), out.end(), [](const Json* a, const Json* b) {
        return idOf(fieldOf(*a, "number")).value_or(0) < idOf(fieldOf(*b, "number")).value_or(0);
    });
    return out;
}

std::vector<const Json*> LocalReports::sortedAccounts() const
{
    // An account list that was not stored is an error, while a stored list without accounts gives
    // an empty result.
    if (!m_data.sourceAt(u"accounts"_s))
        throw LocalDataMissing(u"accounts"_s);
    // Taken from the dataset's list, not the index, so accounts that share an id all remain.
    std::vector<const Json*> out = m_data.records("accounts");
    std::stable_sort(out.begin(), out.end(), [](const Json* a, const Json* b) {
        // Numbers are compared as text: "1000" comes before "21", which keeps the accounts of one
        // class together.
        return compareText(textOfValue(fieldOf(*a, "number")), textOfValue(fieldOf(*b, "number"))) < 0;
    });
    return out;
}

QString LocalReports::periodLabel(const LedgerLine& line) const
{
    const Json* p = line.period();
    // Empty both for a line without a period and for a period without a label.
    return p ? textOfValue(fieldOf(*p, "label")) : QString();
}

} // namespace kv
