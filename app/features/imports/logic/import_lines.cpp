/*
 * Turns the texts of the import lines into exact decimal amounts and applies the VAT and account
 * rules to them. The free functions read, round and print numbers. Products run through 128-bit
 * integers and are rounded once to cents. ImportLines keeps the drafts in m_lines, and its setters
 * store the text first, then apply the rules that depend on it, then emit signals. Totals,
 * breakdown and the JSON forms are computed afresh from those texts on request, so there is no
 * cached sum to keep in step. Overflow is caught where amounts are multiplied or added up, and
 * ends as a kept net text, a zero or an empty breakdown.
 */
#include "features/imports/logic/import_lines.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

namespace kv {

namespace {

// Two 64-bit micro counts multiplied together need up to 127 bits, so products are formed in this
// type before they are divided down. The __extension__ mark keeps pedantic builds from warning
// about the non-standard integer.
__extension__ typedef __int128 LinesI128;

// n / d rounded half away from zero, for any sign of d.
LinesI128 linesDivRound(LinesI128 n, LinesI128 d)
{
    // Moving the sign to n leaves d positive, so the half test below compares with d directly and
    // the sign of n alone gives the direction of rounding. A zero d is the caller's to exclude.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Integer division truncates toward zero and the remainder takes the sign of n. For -5 / 2, q
    // is -2 and r is -1; twice is 2, which reaches d, so the result is -3.
    const LinesI128 q = n / d;
    const LinesI128 r = n % d;
    if (r == 0)
        return q;
    const LinesI128 twice = (r < 0 ? -r : r) * 2;
    // The sign is taken from n because q may be 0: -1 / 2 has q = 0 and must still become -1.
    if (twice >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

// Cents back to a decimal; out of range throws like the decimal's own arithmetic.
Decimal linesFromCents(LinesI128 cents)
{
    // The multiplication stays in 128 bits so that the range test below sees the true value; in 64
    // bits it could overflow before being tested.
    const LinesI128 micros = cents * (Decimal::kScale / 100);
    if (micros > std::numeric_limits<std::int64_t>::max() || micros < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("decimal out of range");
    return Decimal::fromMicros(static_cast<std::int64_t>(micros));
}

// Compared with a strict "less than": 20.995 matches 21, while 21.01 does not.
const Decimal kLinesRateTolerance = Decimal::fromUnits(1, 2);

// Used where a blank description is sent as null. dockLinesJson bypasses it, so a draft keeps
// blanks and outer spaces.
std::optional<QString> linesTextOrNull(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

Json linesJsonOf(Decimal value) { return importlines::toJsonNumber(value).toJson(); }

// A number of a dock draft: written as text by us, but a number is taken as well.
Decimal linesDockNumber(const Json& entry, std::string_view key, Decimal missing)
{
    // The fallback applies only to an absent value. An empty or unreadable text goes through
    // parseNum and gives 0, as does a value of another type, so a quantity of "" comes back as 0
    // and not as the default 1.
    const Json* v = json::at(entry, key);
    if (json::absent(v))
        return missing;
    if (v->is_string())
        return importlines::parseNum(json::fromUtf8(v->get<std::string>()));
    if (v->is_number())
        return json::num_(v).toDecimal();
    return Decimal();
}

} // namespace

namespace importlines {

std::optional<Decimal> readNum(const QString& text)
{
    // Normalising comes before the shape test: " 1 234,5 " becomes "1234.5" and passes, while
    // "1.234,50" becomes "1.234.50", whose second point the pattern refuses. A thousands separator
    // is therefore refused, not guessed at.
    QString t = text.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.replace(u',', u'.');
    // ASCII digits only: the decimal reader would take other scripts' digits for their code.
    static const QRegularExpression shape(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    // Bounded as every typed amount is, so that rounding a line for its body cannot throw.
    const std::optional<Decimal> value = Decimal::parse(t);
    // The decimal reader can still refuse a text of the right shape, such as one whose exponent
    // takes it out of range, so both outcomes are tested.
    if (!value || !withinTypedLimit(*value))
        return std::nullopt;
    return value;
}

Decimal parseNum(const QString& text) { return readNum(text).value_or(Decimal()); }

// Blank and unreadable texts both count as 0 in parseNum; this is what tells them apart for
// display.
bool isUnreadable(const QString& text) { return !text.trimmed().isEmpty() && !readNum(text).has_value(); }

Decimal round2(Decimal value) { return value.rounded(2); }

QString trimNum(Decimal value, int digits)
{
    QString text = value.toString(digits);
    // Zeros are dropped only when there is a point, otherwise 100 printed without decimals would
    // shrink to "1". With three digits, 2.5 goes from "2.500" to "2.5", and 3 from "3.000" through
    // "3." to "3".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString withDecimalMark(const QString& text, QChar mark)
{
    // Digits are required on both sides of the point, so "12", "1." and a text that already has a
    // comma are returned untouched.
    static const QRegularExpression written(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (mark == u'.' || !written.match(text).hasMatch())
        return text;
    QString out = text;
    out.replace(u'.', mark);
    return out;
}

// Compares characters, not values: "1,5" equals "1.5", but "1.50" and "1.5" differ.
bool sameNumberText(const QString& a, const QString& b)
{
    QString left = a, right = b;
    return left.replace(u',', u'.') == right.replace(u',', u'.');
}

Decimal netOf(Decimal quantity, Decimal unitPrice)
{
    // The product counts in 10^-12; rounding it straight to cents avoids rounding twice
    // (0.0049995 would otherwise become 0.005000 and then a cent).
    const LinesI128 product = static_cast<LinesI128>(quantity.micros()) * unitPrice.micros();
    // One cent is 10^10 of the product's units. For 3 × 0.335 the product is 1,005,000,000,000,
    // which gives 100.5 and rounds to 101 cents, 1.01. Throws std::overflow_error when the result
    // does not fit a Decimal, so callers working on typed text catch it.
    return linesFromCents(linesDivRound(product, Decimal::kScale * Decimal::kScale / 100));
}

Decimal vatOf(Decimal base, Decimal ratePercent)
{
    // The percent already carries the factor 100 that turns units into cents, so the divisor is a
    // full 10^12. For 0.14 at 21 the product is 2.94 × 10^12, giving 2.94 and so 3 cents.
    const LinesI128 product = static_cast<LinesI128>(base.micros()) * ratePercent.micros();
    return linesFromCents(linesDivRound(product, Decimal::kScale * Decimal::kScale));
}

// Positive when the computed amount is above the one read, negative when below.
Decimal gapOf(Decimal computed, Decimal read) { return round2(computed - read); }

bool isGapShown(Decimal gap) { return gap.abs() > Decimal::fromUnits(1, 2); }

Decimal rateFromTotals(Decimal net, Decimal vat)
{
    // Guards the division below. A negative net is fine, as linesDivRound accepts a negative
    // divisor: net -200 with VAT -42 gives 2100 hundredths, a rate of 21.
    if (net.isZero())
        return Decimal();
    // vat / net × 100 in cents of a percent: vat × 10^4 / net, from the exact quotient.
    return linesFromCents(linesDivRound(static_cast<LinesI128>(vat.micros()) * 10'000, net.micros()));
}

JsonNumber toJsonNumber(Decimal value)
{
    // Whole values leave as integers, so 21.00 is written 21 and does not pass through a double.
    if (value.micros() % Decimal::kScale == 0)
        return JsonNumber(value.micros() / Decimal::kScale);
    // Up to 15 significant digits the nearest double prints back as the same text; past that
    // (over a billion with six decimals) the JSON holds the nearest double.
    return JsonNumber(value.toString().toDouble());
}

bool sameRate(Decimal a, Decimal b) { return (a - b).abs() < kLinesRateTolerance; }

bool isEuCountry(const QString& countryCode)
{
    static const QSet<QString> eu{
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("CY"), QStringLiteral("CZ"),
        QStringLiteral("DE"), QStringLiteral("DK"), QStringLiteral("EE"), QStringLiteral("EL"), QStringLiteral("ES"),
        QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("HR"), QStringLiteral("HU"), QStringLiteral("IE"),
        QStringLiteral("IT"), QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("LV"), QStringLiteral("MT"),
        QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SE"),
        QStringLiteral("SI"), QStringLiteral("SK"), QStringLiteral("XI"),
    };
    // Trimming and upper-casing come first, so " gr" is recognised as Greece too.
    const QString code = countryCode.trimmed().toUpper();
    return eu.contains(code == u"GR" ? QStringLiteral("EL") : code);
}

} // namespace importlines

using namespace importlines;

// ---- LineDraft -------------------------------------------------------------------------

std::int64_t LineDraft::nextId()
{
    // Atomic, so ids stay unique even if drafts are made on several threads. The first id handed
    // out is 1, which leaves the default 0 of a LineDraft for one that did not come from make.
    static std::atomic<std::int64_t> counter{0};
    return ++counter;
}

// Writes numbers with a point and a fixed limit of decimals: a price of 12 becomes "12.0000", a
// quantity of 1.50 becomes "1.5". The net is taken as given and is not checked against quantity ×
// unit price, so a document's own net survives even when its product differs.
LineDraft LineDraft::make(std::optional<VatCode> vatCode, Decimal rate, std::optional<Account> account,
                          std::optional<QString> accountSuggestion, Decimal amountNet, QString description,
                          Decimal quantity, Decimal unitPrice)
{
    LineDraft d;
    d.id = nextId();
    d.description = std::move(description);
    d.quantity = trimNum(quantity, 3);
    d.unitPrice = unitPrice.toString(4);
    d.vatRate = trimNum(rate, 2);
    d.amountNet = amountNet.toString(2);
    d.account = std::move(account);
    d.vatCode = std::move(vatCode);
    d.accountSuggestion = std::move(accountSuggestion);
    return d;
}

// ---- ImportLines -----------------------------------------------------------------------

ImportLines::ImportLines(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_accounts(m_setup.accounts)
{}

void ImportLines::buildFromExtraction(const ExtractedDocument& source, std::optional<std::int64_t> defaultAccountId)
{
    // Collected apart from m_lines, because the test for an empty result decides on the fallback
    // line. The account rules further down work on m_lines and so must follow the move.
    std::vector<LineDraft> lines;
    for (const ExtractedLine& l : source.lines) {
        const Decimal rate = l.vatRate.toDecimal();
        lines.push_back(LineDraft::make(codeForRate(rate), rate, accountFor(l.accountSuggestion.value_or(QString())),
                                        l.accountSuggestion, l.amountNet.toDecimal(), l.description.value_or(QString()),
                                        l.quantity.toDecimal(), l.unitPrice.toDecimal()));
    }
    // The single line has quantity 1 and the net as unit price, so that a later edit of either
    // multiplies from a sensible start. Totals of 200 net and 42 VAT give a line at rate 21 with
    // price "200.0000" and net "200.00".
    if (lines.empty()) {
        const Decimal net = source.totals.net.toDecimal();
        const Decimal rate = rateFromTotals(net, source.totals.vat.toDecimal());
        lines.push_back(LineDraft::make(codeForRate(rate), rate, std::nullopt, std::nullopt, net,
                                        source.counterparty.name.value_or(QString()), Decimal(1), net));
    }
    m_lines = std::move(lines);
    // The default account goes first because it fills only lines without one. On a sale, the next
    // step then replaces it if it is 700000 or outside class 7. In the reverse order the sales
    // accounts would already occupy lines the party's own class 7 account should get.
    if (defaultAccountId)
        applyDefaultAccount(*defaultAccountId);
    applySalesAccounts();
    // Sent whether or not the two rules above changed something, since the lines themselves are
    // new. Listeners may get this signal up to three times in one build.
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

bool ImportLines::restoreDockLines(const Json& lines)
{
    // Returning before anything is touched keeps the present lines, so a caller can fall back to
    // them on false.
    if (!lines.is_array() || lines.empty())
        return false;
    std::vector<LineDraft> drafts;
    for (const Json& entry : lines) {
        if (!entry.is_object())
            continue;
        // The draft holds ids only, and the record is copied from the present setup. An id that is
        // no longer there, or null, leaves the line without an account.
        std::optional<Account> account;
        if (const Json* v = json::at(entry, "account_id"); v && v->is_number_integer()) {
            const std::int64_t accountId = v->get<std::int64_t>();
            for (const Account& a : m_setup.accounts)
                if (a.id == accountId) {
                    account = a;
                    break;
                }
        }
        std::optional<VatCode> code;
        // Looked up among all the setup's codes, not codes(), so a saved code is restored even
        // when it belongs to the other direction.
        if (const Json* v = json::at(entry, "vat_code_id"); v && v->is_number_integer()) {
            const std::int64_t codeId = v->get<std::int64_t>();
            for (const VatCode& c : m_setup.vatCodes)
                if (c.id == codeId) {
                    code = c;
                    break;
                }
        }
        const Json* desc = json::at(entry, "description");
        const QString description = desc && desc->is_string() ? json::fromUtf8(desc->get<std::string>()) : QString();
        const Json* sug = json::at(entry, "account_suggestion");
        std::optional<QString> suggestion;
        if (sug && sug->is_string())
            suggestion = json::fromUtf8(sug->get<std::string>());
        // Going through make gives each line a new id and rewrites its numbers in the standard
        // form: a saved price "12" returns as "12.0000".
        drafts.push_back(LineDraft::make(code, linesDockNumber(entry, "vat_rate", Decimal()), account, suggestion,
                                         linesDockNumber(entry, "amount_net", Decimal()), description,
                                         linesDockNumber(entry, "quantity", Decimal(1)),
                                         linesDockNumber(entry, "unit_price", Decimal())));
    }
    setLines(std::move(drafts));
    return true;
}

void ImportLines::setLines(std::vector<LineDraft> lines)
{
    // The lines are replaced before either signal goes out, because directly connected slots run
    // inside the emit and read lines() at once. Pointers obtained from line() or find() before
    // this are invalid.
    m_lines = std::move(lines);
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

std::optional<Account> ImportLines::accountFor(const QString& suggestion) const
{
    const QString s = suggestion.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // A full pass for the exact number comes first, so that a mere prefix match earlier in the
    // chart cannot win over it.
    for (const Account& a : m_setup.accounts)
        if (a.number == s)
            return a;
    // Matches both ways: "6120" finds 612000 as well as 61. The first in chart order wins, not the
    // longest match. The test for an empty number matters because every text starts with an empty
    // one, so such an account would match anything.
    for (const Account& a : m_setup.accounts)
        if (!a.number.isEmpty() && (a.number.startsWith(s) || s.startsWith(a.number)))
            return a;
    return std::nullopt;
}

// The pointer is into m_lines and holds only until lines are added, removed or replaced; keep the
// id instead.
const LineDraft* ImportLines::line(std::int64_t id) const
{
    for (const LineDraft& l : m_lines)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Null for an unknown id, which makes an edit from an editor whose line is gone do nothing.
LineDraft* ImportLines::find(std::int64_t id)
{
    for (LineDraft& l : m_lines)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Returns a copy that depends on the direction at the time of the call. Callers copy the code they
// pick out of it rather than keep a pointer.
std::vector<VatCode> ImportLines::codes() const
{
    std::vector<VatCode> out;
    for (const VatCode& c : m_setup.vatCodes)
        if (c.direction == m_setup.direction)
            out.push_back(c);
    return out.empty() ? m_setup.vatCodes : out;
}

bool ImportLines::hasReadTotals() const
{
    // Three zeros stand for "nothing was read", so a document whose totals really are 0 counts as
    // having none.
    return !(m_setup.readNet.isZero() && m_setup.readVat.isZero() && m_setup.readGross.isZero());
}

std::optional<VatCode> ImportLines::codeForRate(Decimal rate) const
{
    std::optional<VatCode> first;
    // The search cannot stop at the first match, since a "standard" code later in the list takes
    // precedence over it.
    for (const VatCode& c : codes()) {
        if (!sameRate(c.rate.toDecimal(), rate))
            continue;
        if (c.nature == u"standard")
            return c;
        if (!first)
            first = c;
    }
    return first;
}

std::optional<Account> ImportLines::salesAccountForRate(Decimal rate) const
{
    if (m_setup.direction != u"sale" || !m_setup.belgianDossier)
        return std::nullopt;
    // A blank country counts like no country at all, hence as not foreign.
    const QString country = m_setup.thirdPartyCountry.value_or(QString()).trimmed().toUpper();
    const bool foreign = !country.isEmpty() && country != u"BE";
    QStringList candidates;
    // The rate is tested before the country, so 21 % charged to a French party still gives 700300.
    // The country matters only for rates other than 21, 12 and 6, such as 0.
    if (sameRate(rate, Decimal(21)))
        candidates = {QStringLiteral("700300")};
    else if (sameRate(rate, Decimal(12)))
        candidates = {QStringLiteral("700200")};
    else if (sameRate(rate, Decimal(6)))
        candidates = {QStringLiteral("700100")};
    else if (foreign && isEuCountry(country))
        candidates = {QStringLiteral("700600"), QStringLiteral("704000")};
    else if (foreign)
        candidates = {QStringLiteral("700700"), QStringLiteral("705000")};
    else
        candidates = {QStringLiteral("700000")};
    // Candidates form the outer loop so that their order decides, not the chart's: 704000 is taken
    // only when the chart has no 700600.
    for (const QString& number : candidates)
        for (const Account& a : m_setup.accounts)
            if (a.number == number)
                return a;
    return std::nullopt;
}

void ImportLines::setDescription(std::int64_t id, const QString& text)
{
    // An unchanged text emits nothing, unlike in the setters of numbers, which signal each time
    // the line exists.
    if (LineDraft* l = find(id); l && l->description != text) {
        l->description = text;
        Q_EMIT numbersChanged();
    }
}

void ImportLines::setQuantity(std::int64_t id, const QString& text)
{
    LineDraft* l = find(id);
    if (!l)
        return;
    // Kept exactly as typed, even when unreadable; the number is parsed apart from it. "2,5" at a
    // price of "4" gives a net of "10.00", and an unreadable quantity counts as 0 and gives
    // "0.00". A net typed by hand earlier is overwritten.
    l->quantity = text;
    try {
        l->amountNet = netOf(parseNum(l->quantity), parseNum(l->unitPrice)).toString(2);
    } catch (const std::overflow_error&) {
        // A product beyond any amount the books hold: the net keeps its text.
    }
    Q_EMIT numbersChanged();
}

void ImportLines::setUnitPrice(std::int64_t id, const QString& text)
{
    LineDraft* l = find(id);
    if (!l)
        return;
    l->unitPrice = text;
    try {
        // netOf throws before the assignment takes place, so on overflow the previous net text
        // stays, as in setQuantity.
        l->amountNet = netOf(parseNum(l->quantity), parseNum(l->unitPrice)).toString(2);
    } catch (const std::overflow_error&) {
    }
    Q_EMIT numbersChanged();
}

void ImportLines::applyRate(LineDraft& line, Decimal rate)
{
    // When no code has the new rate, the line keeps the code it had.
    if (const auto code = codeForRate(rate)) {
        // A code whose own rate already matches what was typed is the user's choice: keep it.
        if (!line.vatCode || !sameRate(line.vatCode->rate.toDecimal(), rate))
            line.vatCode = code;
    }
    if (const auto account = salesAccountForRate(rate)) {
        // An account in the 70 range follows the rate, so moving from 21 to 6 turns 700300 into
        // 700100, while 740000 stays. On a purchase salesAccountForRate gives none and the account
        // is left alone.
        if (!line.account || line.account->number.startsWith(QStringLiteral("70")))
            line.account = account;
    }
}

void ImportLines::setVatRate(std::int64_t id, const QString& text)
{
    LineDraft* l = find(id);
    if (!l)
        return;
    l->vatRate = text;
    // Ids are compared before and after, with -1 for none, so that structureChanged goes out only
    // if the code or the account really changed. Emitting it on each edit would have the editors
    // made again while the user is typing a rate.
    const auto codeBefore = l->vatCode ? l->vatCode->id : -1;
    const auto accountBefore = l->account ? l->account->id : -1;
    applyRate(*l, parseNum(text));
    if ((l->vatCode ? l->vatCode->id : -1) != codeBefore || (l->account ? l->account->id : -1) != accountBefore)
        Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

// Quantity and unit price are left as they are, so the net may differ from their product until one
// of them is edited.
void ImportLines::setAmountNet(std::int64_t id, const QString& text)
{
    if (LineDraft* l = find(id)) {
        l->amountNet = text;
        Q_EMIT numbersChanged();
    }
}

void ImportLines::chooseAccount(std::int64_t id, const Account& account)
{
    LineDraft* l = find(id);
    if (!l)
        return;
    l->account = account;
    // A code already on the line is respected. The default is looked up in codes(), so one that
    // the current direction does not offer is passed over, and the rate text is written along with
    // the code to keep the two in agreement.
    if (!l->vatCode && account.defaultVatCode) {
        for (const VatCode& c : codes())
            if (c.id == account.defaultVatCode->id) {
                l->vatCode = c;
                l->vatRate = trimNum(c.rate.toDecimal(), 2);
                break;
            }
    }
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

void ImportLines::chooseVatCode(std::int64_t id, std::optional<std::int64_t> codeId)
{
    LineDraft* l = find(id);
    if (!l)
        return;
    if (!codeId) {
        l->vatCode.reset();
    } else {
        // An id that is not offered changes nothing on the line, though the signals still go out.
        // The account stays as it was in either case.
        for (const VatCode& c : codes())
            if (c.id == *codeId) {
                l->vatCode = c;
                l->vatRate = trimNum(c.rate.toDecimal(), 2);
                break;
            }
    }
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

void ImportLines::addLine()
{
    if (m_lines.empty()) {
        m_lines.push_back(LineDraft::make(codeForRate(Decimal(21)), Decimal(21)));
    } else {
        // This reference points into the vector that is about to grow. It is safe to use because
        // make receives copies and finishes the new draft before push_back can move the elements.
        const LineDraft& last = m_lines.back();
        m_lines.push_back(LineDraft::make(last.vatCode, last.rate(), last.account));
    }
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

void ImportLines::removeLine(std::int64_t id)
{
    if (!canRemove())
        return;
    const auto it = std::find_if(m_lines.begin(), m_lines.end(), [id](const LineDraft& l) { return l.id == id; });
    if (it == m_lines.end())
        return;
    m_lines.erase(it);
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

void ImportLines::setDirection(const QString& direction)
{
    if (direction == m_setup.direction)
        return;
    m_setup.direction = direction;
    // Read after the direction is stored, since codes() filters by it; taken earlier, it would
    // keep the old direction's codes.
    const std::vector<VatCode> offered = codes();
    for (LineDraft& l : m_lines) {
        const bool kept = l.vatCode && std::find(offered.begin(), offered.end(), *l.vatCode) != offered.end();
        // The rate text is kept and only the code is looked up again, which may leave the line
        // with none.
        if (!kept)
            l.vatCode = codeForRate(l.rate());
    }
    applySalesAccounts();
    Q_EMIT structureChanged();
    Q_EMIT numbersChanged();
}

void ImportLines::setThirdPartyCountry(std::optional<QString> country)
{
    // Only stores the country: no account is recomputed and no signal is sent. It takes effect the
    // next time a rule asks for a sales account, so it has to be set before applySalesAccounts or
    // setDirection runs.
    m_setup.thirdPartyCountry = std::move(country);
}

void ImportLines::applySalesAccounts()
{
    if (m_setup.direction != u"sale")
        return;
    bool changed = false;
    for (LineDraft& l : m_lines) {
        // Stricter than applyRate about what stays: 700300 is kept here even if the rate calls for
        // another account. A line on 612000 or without an account is given one, and keeps what it
        // has when the chart holds no candidate.
        const QString number = l.account ? l.account->number : QString();
        // A class 7 account the user or the analysis chose stays; 700000 is only the fallback.
        if (!number.isEmpty() && number != u"700000" && number.startsWith(u'7'))
            continue;
        if (const auto account = salesAccountForRate(l.rate())) {
            l.account = account;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT structureChanged();
}

void ImportLines::applyDefaultAccount(std::int64_t accountId)
{
    // An id missing from the chart leaves the lines as they are.
    const auto it = std::find_if(m_setup.accounts.begin(), m_setup.accounts.end(),
                                 [accountId](const Account& a) { return a.id == accountId; });
    if (it == m_setup.accounts.end())
        return;
    bool changed = false;
    for (LineDraft& l : m_lines)
        if (!l.account) {
            l.account = *it;
            changed = true;
        }
    if (changed)
        Q_EMIT structureChanged();
}

LineTotals ImportLines::totals() const
{
    LineTotals t;
    try {
        Decimal net;
        for (const LineDraft& l : m_lines)
            net += parseNum(l.amountNet);
        Decimal vat;
        // VAT is rounded per rate, not per line: two lines of 0.07 at 21 % make 0.03.
        std::vector<std::pair<Decimal, Decimal>> groups;
        for (const LineDraft& l : m_lines) {
            // Rates are grouped by exact value, not by sameRate: "21" and "21,00" share a group,
            // 20.995 and 21 do not. sumGroups groups the same way, so the breakdown's amounts add
            // up to this VAT.
            const Decimal rate = l.rate();
            auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == rate; });
            if (g == groups.end())
                groups.emplace_back(rate, parseNum(l.amountNet));
            else
                g->second += parseNum(l.amountNet);
        }
        for (const auto& [rate, base] : groups)
            vat += vatOf(base, rate);
        t.net = round2(net);
        t.vat = round2(vat);
        // Added from the two rounded figures, so that the net, VAT and gross shown agree to the
        // cent.
        t.gross = round2(t.net + t.vat);
    } catch (const std::overflow_error&) {
        // The exception may arrive after the net or VAT was set, so the whole result is reset
        // rather than left half filled.
        t = LineTotals{};
        t.outOfRange = true;
    }
    return t;
}

std::vector<RateGroup> ImportLines::breakdown() const
{
    std::vector<RateGroup> sums; // base holds the unrounded sum until the end
    try {
        // Groups filled before an overflow are dropped with the local vector.
        sumGroups(sums);
    } catch (const std::overflow_error&) {
        // Amounts beyond the books' range: no breakdown rather than a wrong one.
        return {};
    }
    return sums;
}

void ImportLines::sumGroups(std::vector<RateGroup>& sums) const
{
    for (const LineDraft& l : m_lines) {
        const Decimal rate = l.rate();
        auto g = std::find_if(sums.begin(), sums.end(), [&](const RateGroup& r) { return r.rate == rate; });
        if (g == sums.end())
            sums.push_back(RateGroup{rate, parseNum(l.amountNet), Decimal()});
        else
            g->base += parseNum(l.amountNet);
    }
    for (RateGroup& g : sums) {
        // The VAT must be taken before the base is rounded on the next line. A base of 0.024 at 21
        // gives 0.00504, so 0.01; from the rounded 0.02 it would be 0.0042, so 0.00.
        g.amount = vatOf(g.base, g.rate);
        g.base = round2(g.base);
    }
}

std::vector<ExtractedLine> ImportLines::collectedLines() const
{
    std::vector<ExtractedLine> out;
    for (const LineDraft& l : m_lines) {
        const Decimal net = parseNum(l.amountNet);
        const Decimal rate = l.rate();
        Decimal vat;
        Decimal gross;
        try {
            // Rounded per line here, so the lines' VAT need not add up to the total: two lines of
            // 0.07 at 21 carry 0.01 each, while totals() gives 0.03.
            vat = vatOf(net, rate);
            gross = round2(net + vat);
        } catch (const std::overflow_error&) {
            // Beyond the books' range: the line's VAT and gross count as 0, like unreadable text.
            vat = Decimal();
            gross = Decimal();
        }
        ExtractedLine e;
        e.description = linesTextOrNull(l.description);
        e.quantity = toJsonNumber(parseNum(l.quantity));
        e.unitPrice = toJsonNumber(parseNum(l.unitPrice));
        e.vatRate = toJsonNumber(rate);
        e.amountNet = toJsonNumber(round2(net));
        e.amountVat = toJsonNumber(vat);
        e.amountGross = toJsonNumber(gross);
        // A chosen account replaces the analysis's suggestion; without one the suggestion is
        // passed on unchanged.
        e.accountSuggestion = l.account ? std::optional<QString>(l.account->number) : l.accountSuggestion;
        out.push_back(std::move(e));
    }
    return out;
}

ExtractedTotals ImportLines::collectedTotals() const
{
    // When the amounts overflow these are zeros and the breakdown is empty. The result has no
    // field for outOfRange, so a caller that must tell this from a true zero asks totals().
    const LineTotals t = totals();
    ExtractedTotals out;
    out.net = toJsonNumber(t.net);
    out.vat = toJsonNumber(t.vat);
    out.gross = toJsonNumber(t.gross);
    for (const RateGroup& g : breakdown()) {
        ExtractedVatBreakdown b;
        b.rate = toJsonNumber(g.rate);
        b.base = toJsonNumber(g.base);
        b.amount = toJsonNumber(g.amount);
        out.vatBreakdown.push_back(b);
    }
    return out;
}

// Sends numbers as JSON numbers, with unreadable text as 0; only the net is rounded to cents,
// while quantity, price and rate keep their decimals.
Json ImportLines::validationLinesJson() const
{
    Json out = Json::array();
    for (const LineDraft& l : m_lines) {
        Json o = Json::object();
        const auto desc = linesTextOrNull(l.description);
        o["description"] = desc ? Json(json::toUtf8(*desc)) : Json(nullptr);
        o["quantity"] = linesJsonOf(parseNum(l.quantity));
        o["unit_price"] = linesJsonOf(parseNum(l.unitPrice));
        o["vat_rate"] = linesJsonOf(l.rate());
        o["amount_net"] = linesJsonOf(round2(parseNum(l.amountNet)));
        o["account_id"] = l.account ? Json(l.account->id) : Json(nullptr);
        o["vat_code_id"] = l.vatCode ? Json(l.vatCode->id) : Json(nullptr);
        out.push_back(std::move(o));
    }
    return out;
}

// The counterpart of restoreDockLines. Number fields go out as text, so even an unreadable entry
// is saved as typed, and the line's own id is left out because it has meaning only within the
// running program.
Json ImportLines::dockLinesJson() const
{
    Json out = Json::array();
    for (const LineDraft& l : m_lines) {
        Json o = Json::object();
        o["description"] = json::toUtf8(l.description);
        o["quantity"] = json::toUtf8(l.quantity);
        o["unit_price"] = json::toUtf8(l.unitPrice);
        o["vat_rate"] = json::toUtf8(l.vatRate);
        o["amount_net"] = json::toUtf8(l.amountNet);
        o["account_id"] = l.account ? Json(l.account->id) : Json(nullptr);
        o["vat_code_id"] = l.vatCode ? Json(l.vatCode->id) : Json(nullptr);
        o["account_suggestion"] = l.accountSuggestion ? Json(json::toUtf8(*l.accountSuggestion)) : Json(nullptr);
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace kv
