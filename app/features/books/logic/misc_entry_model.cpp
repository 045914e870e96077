/*
 * Holds the entry being typed and turns it into running totals, a save body or a draft. Each
 * amount edit replaces one line's AmountText and moves m_totals, which the badge and canSave read;
 * checkSave adds up the lines it sends afresh. Accounts, third parties and journals are copied
 * into the lines and header, so replacing a loaded list leaves earlier choices as they are.
 * Accounts and third parties have to be loaded before applyDraft, which looks the draft's ids up
 * in those lists and drops the ones it does not find.
 */
#include "features/books/logic/misc_entry_model.h"

#include <QLocale>

#include <algorithm>
#include <stdexcept>

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv::misc {

namespace {

// Shared by offeredJournals and the fallback of defaultJournal, so both exclude the same journals.
bool miscIsInvoiceJournal(const Journal& journal) { return journal.isSale() || journal.isPurchase(); }

QString miscTrimmedOrEmpty(const QString& text) { return text.trimmed(); }

// Text of spaces alone goes out as null, not as an empty string; " A1 " goes out as "A1".
Json miscTextOrNull(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(json::toUtf8(trimmed));
}

// A missing key and a value of another type both give empty text, so a damaged draft restores as
// blanks.
QString miscDraftText(const Json& map, std::string_view key)
{
    const Json* value = json::at(map, key);
    return value && value->is_string() ? json::fromUtf8(value->get<std::string>()) : QString();
}

// Accepts a JSON integer alone: 12 gives 12, while "12", 12.0 and null give none.
std::optional<std::int64_t> miscDraftId(const Json& map, std::string_view key)
{
    const Json* value = json::at(map, key);
    if (value && value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

} // namespace

// The text is kept as typed even when it does not read: "abc" stays "abc" with value 0 and the
// unreadable flag, so the user can still correct it.
AmountText AmountText::read(const QString& text)
{
    AmountText amount;
    amount.text = text;
    // Spaces alone count as no amount, not as an unreadable one, though isEmpty is false for them
    // because it looks at the raw text.
    if (text.trimmed().isEmpty())
        return amount;
    if (const std::optional<Decimal> value = readAmount(text)) {
        amount.value = value->rounded(2);
    } else {
        amount.unreadable = true;
    }
    return amount;
}

std::vector<Journal> offeredJournals(const std::vector<Journal>& journals)
{
    std::vector<Journal> offered;
    std::copy_if(journals.begin(), journals.end(), std::back_inserter(offered),
                 [](const Journal& j) { return !miscIsInvoiceJournal(j); });
    return offered;
}

std::optional<Journal> defaultJournal(const std::vector<Journal>& journals)
{
    // Two passes, so a miscellaneous journal wins wherever it stands: with a financial journal
    // first and a miscellaneous one second, the second is chosen.
    for (const Journal& journal : journals)
        if (journal.type == u"miscellaneous")
            return journal;
    for (const Journal& journal : journals)
        if (!miscIsInvoiceJournal(journal))
            return journal;
    return std::nullopt;
}

MiscTotals totalsOf(const std::vector<MiscLine>& lines)
{
    MiscTotals totals;
    try {
        for (const MiscLine& line : lines) {
            totals.debit += line.debit.value;
            totals.credit += line.credit.value;
        }
        totals.difference = totals.debit - totals.credit;
    } catch (const std::overflow_error&) {
        // Drops the partial sums. The amounts are then all 0, as in an entry without amounts, so
        // callers have to look at the flag before the numbers.
        totals = MiscTotals{};
        totals.overflow = true;
    }
    return totals;
}

// ---- MiscEntryModel ----------------------------------------------------------------------------

MiscEntryModel::MiscEntryModel(DossierToken companyToken, std::vector<Journal> journals, QDateTime now)
    : m_companyToken(std::move(companyToken)), m_journals(std::move(journals)), m_date(std::move(now))
{
    // Reads the member, because the parameter has already been moved from.
    m_journal = defaultJournal(m_journals);
    m_lines.push_back(newLine());
    m_lines.push_back(newLine());
}

MiscLine MiscEntryModel::newLine()
{
    MiscLine line;
    // The counter never goes back, not even in reset or applyDraft, so a new line cannot take the
    // key of a removed one.
    line.key = m_nextKey++;
    return line;
}

void MiscEntryModel::recompute() { m_totals = totalsOf(m_lines); }

// Searches all the dossier's journals, not just the offered ones, so a draft can bring back a
// journal the select does not list.
void MiscEntryModel::chooseJournal(std::int64_t id)
{
    for (const Journal& journal : m_journals)
        if (journal.id == id) {
            m_journal = journal;
            return;
        }
}

int MiscEntryModel::indexOf(std::uint64_t key) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].key == key)
            return int(i);
    return -1;
}

// Needs no recount, since an empty line adds 0 to both sides.
void MiscEntryModel::addLine() { m_lines.push_back(newLine()); }

void MiscEntryModel::removeLine(int index)
{
    if (!canRemoveLines() || index < 0 || index >= lineCount())
        return;
    m_lines.erase(m_lines.begin() + index);
    // A full sum also ends an overflow once the line that caused it is gone.
    recompute();
}

// The totals stay as they are because they count lines without an account too; what changes is
// whether linesToSend picks the line.
void MiscEntryModel::setAccount(int index, std::optional<Account> account)
{
    if (index >= 0 && index < lineCount())
        m_lines[size_t(index)].account = std::move(account);
}

void MiscEntryModel::setThirdParty(int index, std::optional<ThirdParty> party)
{
    if (index >= 0 && index < lineCount())
        m_lines[size_t(index)].thirdParty = std::move(party);
}

void MiscEntryModel::chooseThirdParty(int index, std::optional<std::int64_t> id)
{
    std::optional<ThirdParty> party;
    if (id)
        for (const ThirdParty& p : m_thirdParties)
            if (p.id == *id) {
                party = p;
                break;
            }
    // An id that matches nothing clears the line's earlier party, whereas chooseJournal keeps the
    // earlier journal.
    setThirdParty(index, std::move(party));
}

void MiscEntryModel::setLineLabel(int index, QString text)
{
    if (index >= 0 && index < lineCount())
        m_lines[size_t(index)].label = std::move(text);
}

void MiscEntryModel::setDebit(int index, const QString& text)
{
    if (index < 0 || index >= lineCount())
        return;
    MiscLine& line = m_lines[size_t(index)];
    // The same text reads as the same value, so there is nothing to do, except after an overflow,
    // when the totals are still waiting for a recount.
    if (line.debit.text == text && !m_totals.overflow)
        return;
    // Only this line's amount changes, so the totals move by the difference; a full sum is the
    // fallback when that would leave the range.
    const Decimal before = line.debit.value;
    line.debit = AmountText::read(text);
    try {
        // After an overflow the totals are zeros and no base for a difference, so this case takes
        // the same path to the full sum.
        if (m_totals.overflow)
            throw std::overflow_error("recount");
        // With debits of 100.00 and this line going from 30.00 to 45.00, the sum becomes 100.00 -
        // 30.00 + 45.00 = 115.00.
        m_totals.debit = m_totals.debit - before + line.debit.value;
        m_totals.difference = m_totals.debit - m_totals.credit;
    } catch (const std::overflow_error&) {
        // The throw may come after the debit total was already changed; the recount replaces all
        // the totals, so no half-made update remains.
        recompute();
    }
}

// Works as setDebit does, on the other side: with debits of 100.00 and credits of 80.00, raising
// this line from 20.00 to 40.00 brings the difference to 0.
void MiscEntryModel::setCredit(int index, const QString& text)
{
    if (index < 0 || index >= lineCount())
        return;
    MiscLine& line = m_lines[size_t(index)];
    if (line.credit.text == text && !m_totals.overflow)
        return;
    const Decimal before = line.credit.value;
    line.credit = AmountText::read(text);
    try {
        if (m_totals.overflow)
            throw std::overflow_error("recount");
        m_totals.credit = m_totals.credit - before + line.credit.value;
        m_totals.difference = m_totals.debit - m_totals.credit;
    } catch (const std::overflow_error&) {
        recompute();
    }
}

void MiscEntryModel::balanceLastLine()
{
    if (m_lines.empty())
        return;
    const int last = lineCount() - 1;
    // m_totals includes the last line's old amounts, so the others are summed on their own.
    const std::vector<MiscLine> others(m_lines.begin(), m_lines.end() - 1);
    const MiscTotals rest = totalsOf(others);
    // Without a usable difference the last line keeps what it has.
    if (rest.overflow)
        return;
    // Others with debits of 120.00 and credits of 50.00 give 70.00, so the last line gets an empty
    // debit and a credit of "70.00".
    const Decimal d = rest.difference;
    // The others are in cents already, so the text holds the balance exactly.
    setDebit(last, d < Decimal() ? (-d).toString(2) : QString());
    // Both sides are written every time, which clears an old amount on the side that is no longer
    // needed.
    setCredit(last, d > Decimal() ? d.toString(2) : QString());
}

BalanceState MiscEntryModel::balanceState() const
{
    if (m_saving)
        return BalanceState::saving;
    // Has to come before the sum, because the zeros left by an overflow would pass for an empty
    // entry.
    if (m_totals.overflow)
        return BalanceState::difference;
    Decimal sum;
    try {
        // Each total can fit the money type while the two together do not.
        sum = m_totals.debit + m_totals.credit;
    } catch (const std::overflow_error&) {
        return BalanceState::difference;
    }
    if (sum.isZero())
        return BalanceState::empty;
    return balanced() ? BalanceState::balanced : BalanceState::difference;
}

double MiscEntryModel::balanceValue() const
{
    if (m_totals.overflow)
        return kBalanceMaxGap;
    try {
        return balanceGap(m_totals.difference, m_totals.debit + m_totals.credit);
    } catch (const std::overflow_error&) {
        return kBalanceMaxGap;
    }
}

// The pointers lead into m_lines and hold only until lines are added, removed or replaced.
std::vector<const MiscLine*> MiscEntryModel::linesToSend() const
{
    std::vector<const MiscLine*> sent;
    for (const MiscLine& line : m_lines)
        if (line.account && line.hasAmount())
            sent.push_back(&line);
    return sent;
}

// The checks run in order and the first that fails gives the key; the body is filled only when all
// have passed.
MiscEntryModel::SaveCheck MiscEntryModel::checkSave() const
{
    SaveCheck check;
    if (!m_journal || m_label.trimmed().isEmpty()) {
        check.errorKey = u"misc.journal_label_required"_s;
        return check;
    }
    // An amount that does not read would go out as 0.00 on a line the books keep: the user
    // corrects it first.
    for (const MiscLine& line : m_lines)
        if (line.account && line.hasUnreadable()) {
            // Unreadable text on a line without an account does not stop the save, since that line
            // is not sent.
            check.errorKey = u"misc.amount_unreadable"_s;
            return check;
        }
    const std::vector<const MiscLine*> sent = linesToSend();
    if (sent.size() < 2) {
        check.errorKey = u"misc.two_lines_required"_s;
        return check;
    }
    // The badge counts lines without account too; what goes out must balance on its own.
    std::vector<MiscLine> sentCopy;
    sentCopy.reserve(sent.size());
    for (const MiscLine* line : sent)
        sentCopy.push_back(*line);
    // Example: a debit of 100.00 and a credit of 60.00 with accounts, plus a credit of 40.00
    // without one, balance on the badge, but the sent lines are 40.00 apart.
    if (!totalsOf(sentCopy).balanced()) {
        check.errorKey = u"misc.sent_lines_unbalanced"_s;
        return check;
    }

    Json body = Json::object();
    body["journal_id"] = m_journal->id;
    body["entry_date"] = json::toUtf8(m_date.date().toString(u"yyyy-MM-dd"_s));
    body["label"] = json::toUtf8(m_label.trimmed());
    body["reference"] = miscTextOrNull(m_reference);
    Json lines = Json::array();
    for (const MiscLine* line : sent) {
        Json item = Json::object();
        // linesToSend let through only lines with an account, so the optional holds a value here.
        item["account_id"] = line->account->id;
        item["third_party_id"] = line->thirdParty ? Json(line->thirdParty->id) : Json(nullptr);
        item["label"] = miscTextOrNull(line->label);
        // Amounts travel as text with two decimals, which keeps them out of binary floating point.
        item["debit"] = json::toUtf8(line->debit.value.toString(2));
        item["credit"] = json::toUtf8(line->credit.value.toString(2));
        lines.push_back(std::move(item));
    }
    body["lines"] = std::move(lines);
    check.body = std::move(body);
    return check;
}

void MiscEntryModel::reset()
{
    m_label.clear();
    m_reference.clear();
    m_error.reset();
    m_lines.clear();
    m_lines.push_back(newLine());
    m_lines.push_back(newLine());
    // Clears the old sums and any overflow flag along with the lines.
    recompute();
}

// ---- the sheet dock ----------------------------------------------------------------------------

QString MiscEntryModel::dockId() const { return u"misc_entry:"_s + m_companyToken.text(); }

QString MiscEntryModel::dockTitle() const
{
    const QString label = miscTrimmedOrEmpty(m_label);
    // Without a label the placeholder stays, as the catalogue gives it.
    if (label.isEmpty())
        return Strings::of(u"dock.title_misc"_s);
    return Strings::of(u"dock.title_misc"_s, {{u"label"_s, label}});
}

// Compares raw texts, so a single space counts as a change; another journal, another date or extra
// empty lines do not.
bool MiscEntryModel::dockDirty() const
{
    if (!m_label.isEmpty() || !m_reference.isEmpty())
        return true;
    return std::any_of(m_lines.begin(), m_lines.end(), [](const MiscLine& line) {
        return line.account || line.thirdParty || !line.label.isEmpty() || !line.debit.isEmpty()
               || !line.credit.isEmpty();
    });
}

QString draftDateText(const QDateTime& date) { return date.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s); }

Json MiscEntryModel::dockData() const
{
    Json data = Json::object();
    // The draft keeps ids, not whole records, so a restore takes the data from the lists loaded
    // then.
    data["journal_id"] = m_journal ? Json(m_journal->id) : Json(nullptr);
    data["date"] = json::toUtf8(draftDateText(m_date));
    data["label"] = json::toUtf8(m_label);
    data["reference"] = json::toUtf8(m_reference);
    Json lines = Json::array();
    for (const MiscLine& line : m_lines) {
        Json item = Json::object();
        item["account_id"] = line.account ? Json(line.account->id) : Json(nullptr);
        item["third_party_id"] = line.thirdParty ? Json(line.thirdParty->id) : Json(nullptr);
        item["label"] = json::toUtf8(line.label);
        // Stores the typed text, not the rounded value, so an unreadable amount comes back as
        // typed and is flagged again.
        item["debit"] = json::toUtf8(line.debit.text);
        item["credit"] = json::toUtf8(line.credit.text);
        lines.push_back(std::move(item));
    }
    data["lines"] = std::move(lines);
    return data;
}

void MiscEntryModel::applyDraft(const Json& data)
{
    if (!data.is_object())
        return;
    // 1. The journal, among all the dossier's journals; an unknown one leaves the journal.
    if (const std::optional<std::int64_t> id = miscDraftId(data, "journal_id"))
        chooseJournal(*id);
    // 2. The date; missing or unreadable leaves it.
    if (const Json* date = json::at(data, "date"); date && date->is_string())
        if (const std::optional<QDateTime> parsed = json::parseIsoDate(json::fromUtf8(date->get<std::string>())))
            m_date = *parsed;
    // 3. The texts, empty when missing.
    m_label = miscDraftText(data, "label");
    m_reference = miscDraftText(data, "reference");
    // 4. The lines, only from a non-empty list; entries that are no map are skipped.
    if (const Json* lines = json::at(data, "lines"); lines && lines->is_array() && !lines->empty()) {
        std::vector<MiscLine> restored;
        for (const Json& item : *lines) {
            if (!item.is_object())
                continue;
            // The draft holds no keys, so each restored line gets a new one and a view sees it as
            // a new row.
            MiscLine line = newLine();
            // An account id that is not in the loaded chart leaves the account empty, while the
            // line's label and amounts are still restored.
            if (const std::optional<std::int64_t> id = miscDraftId(item, "account_id"))
                for (const Account& account : m_accounts)
                    if (account.id == *id) {
                        line.account = account;
                        break;
                    }
            if (const std::optional<std::int64_t> id = miscDraftId(item, "third_party_id"))
                for (const ThirdParty& party : m_thirdParties)
                    if (party.id == *id) {
                        line.thirdParty = party;
                        break;
                    }
            line.label = miscDraftText(item, "label");
            line.debit = AmountText::read(miscDraftText(item, "debit"));
            line.credit = AmountText::read(miscDraftText(item, "credit"));
            restored.push_back(std::move(line));
        }
        m_lines = std::move(restored);
    }
    // 5. Never fewer than two lines, even from a draft whose lines were all unusable.
    while (m_lines.size() < 2)
        m_lines.push_back(newLine());
    // The amounts were read straight into the lines, past setDebit and setCredit, so the totals
    // have to be summed here.
    recompute();
}

} // namespace kv::misc
