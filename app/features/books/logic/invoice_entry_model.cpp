/*
 * Holds an invoice form and turns it into a request body or a draft. The journal sets the
 * direction, which decides the parties and VAT codes on offer; choosing a party or an account then
 * fills in defaults on the lines. Amounts stay as typed text and are read anew by each
 * computation, so totals, summary and request share one reading. Drafts store ids, which
 * applyDraft looks up in the lists given to setLoaded, so those must be loaded first. m_lines must
 * keep at least one line, since choosing a party writes to the first.
 */
#include "features/books/logic/invoice_entry_model.h"

#include <algorithm>
#include <map>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

std::optional<std::int64_t> invoiceModelDraftId(const Json& data, const char* key)
{
    // A missing key and a value of another type both give none, so a damaged draft loses the field
    // and not the whole restore.
    const auto it = data.find(key);
    if (it == data.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

QString invoiceModelDraftText(const Json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QDateTime> invoiceModelDraftDate(const Json& data, const char* key)
{
    const QString text = invoiceModelDraftText(data, key);
    if (text.isEmpty())
        return std::nullopt;
    // A text that does not read as a date with a time is tried as a plain day, which then starts
    // at midnight; none is returned when both readings fail.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        time = QDateTime(day, QTime(0, 0));
    }
    return time;
}

Json invoiceModelTextOrNull(const QString& text)
{
    // Blank text becomes null and other text loses its outer blanks: " F12 " is sent as "F12".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(trimmed.toStdString());
}

} // namespace

std::optional<Decimal> readInvoiceAmount(const QString& text)
{
    const auto value = readAmount(text);
    // The limit applies to the absolute value, so negative amounts pass as well, and an amount
    // equal to the limit is accepted.
    if (!value || value->abs() > InvoiceEntryModel::kAmountLimit)
        return std::nullopt;
    return value;
}

// Wall-clock time to the millisecond, without a zone or offset: "2025-07-17T09:05:00.000".
// invoiceModelDraftDate reads it back.
QString invoiceDraftTime(const QDateTime& time) { return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); }

// The journal is taken from m_company and the due date from m_entryDate, the members and not the
// moved-from parameters, so the class must declare each of these before the member that reads it.
InvoiceEntryModel::InvoiceEntryModel(Company company, QDateTime now)
    : m_company(std::move(company)), m_journal(defaultJournal(m_company)), m_entryDate(std::move(now)),
      m_dueDate(dueDateFor(m_entryDate))
{}

// Replaces the lists the form chooses from. The party, accounts and codes already chosen are
// copies and stay as they are. The purchase and sale selections come from the new chart, so it has
// to be set first.
void InvoiceEntryModel::setLoaded(std::vector<Account> accounts, std::vector<VatCode> vatCodes,
                                  std::vector<ThirdParty> parties)
{
    m_accounts = AccountChart(std::move(accounts));
    m_purchaseAccounts = m_accounts.ofClasses(u"6243");
    m_saleAccounts = m_accounts.ofClasses(u"74");
    m_vatCodes = std::move(vatCodes);
    m_parties = std::move(parties);
}

// ---- direction ---------------------------------------------------------------------------------

bool InvoiceEntryModel::isInvoiceJournal(const Journal& journal)
{
    return journal.type == u"purchase" || journal.type == u"sale" || journal.type == u"purchase_credit_note"
           || journal.type == u"sale_credit_note";
}

std::optional<Journal> InvoiceEntryModel::defaultJournal(const Company& company)
{
    // Two passes, so a purchase journal wins wherever it stands: sale then purchase gives the
    // purchase journal. Without one, the first invoice journal is taken; with none at all the form
    // has no journal and saveRequest refuses.
    for (const Journal& journal : company.journals)
        if (journal.type == u"purchase")
            return journal;
    for (const Journal& journal : company.journals)
        if (isInvoiceJournal(journal))
            return journal;
    return std::nullopt;
}

std::vector<Journal> InvoiceEntryModel::invoiceJournals() const
{
    std::vector<Journal> out;
    std::copy_if(m_company.journals.begin(), m_company.journals.end(), std::back_inserter(out), &isInvoiceJournal);
    return out;
}

// Without a journal the form behaves as a purchase, so the supplier list and the purchase codes
// are offered from the start.
bool InvoiceEntryModel::isPurchase() const { return !m_journal || m_journal->isPurchase(); }

bool InvoiceEntryModel::linesDebit() const
{
    if (!m_journal)
        return true;
    // A credit note books its lines on the side opposite to its invoice: purchase invoices and
    // sale credit notes debit them, the other two credit them.
    return m_journal->type == u"purchase" || m_journal->type == u"sale_credit_note";
}

QString InvoiceEntryModel::thirdPartyType() const { return isPurchase() ? u"supplier"_s : u"customer"_s; }

QString InvoiceEntryModel::sideNoteKey() const
{
    const QString type = m_journal ? m_journal->type : QString();
    if (type == u"purchase_credit_note")
        return u"invoice.side_note_purchase_cn"_s;
    if (type == u"sale")
        return u"invoice.side_note_sale"_s;
    if (type == u"sale_credit_note")
        return u"invoice.side_note_sale_cn"_s;
    // Also the text for a form without a journal, in line with isPurchase().
    return u"invoice.side_note_purchase"_s;
}

QString InvoiceEntryModel::documentNumber(const QString& autoText) const
{
    const QString code = m_journal ? m_journal->code : QString();
    // Padded to six digits: code "VEN" and next number 12 give "VEN 000012"; a longer number is
    // not cut. Without a next number `autoText` takes its place, and without a journal the trim
    // below removes the leading blank.
    const QString number =
        m_journal && m_journal->nextNumber ? QString::number(*m_journal->nextNumber).rightJustified(6, u'0') : autoText;
    return QString(code + u' ' + number).trimmed();
}

void InvoiceEntryModel::updateJournals(std::vector<Journal> journals)
{
    m_company.journals = std::move(journals);
    if (!m_journal)
        return;
    // The chosen journal is a copy, so it is replaced by the fresh one with the same id; otherwise
    // documentNumber would go on showing the old next number. If that id is no longer in the list,
    // the old copy stays chosen.
    const auto fresh = std::find_if(m_company.journals.begin(), m_company.journals.end(),
                                    [this](const Journal& j) { return j.id == m_journal->id; });
    if (fresh != m_company.journals.end())
        m_journal = *fresh;
}

void InvoiceEntryModel::chooseJournal(const Journal& journal)
{
    // Read before m_journal changes, because isPurchase() depends on it.
    const bool wasPurchase = isPurchase();
    m_journal = journal;
    if (isPurchase() == wasPurchase)
        return;
    // Accounts, codes and parties of one direction mean nothing in the other; what was typed stays.
    m_party.reset();
    for (InvoiceLine& line : m_lines) {
        line.account.reset();
        line.vatCode.reset();
    }
}

// ---- third party ---------------------------------------------------------------------------------

std::vector<ThirdParty> InvoiceEntryModel::partySuggestions(const QString& text) const
{
    // A name matches anywhere, a code just from its start, both without regard to case. An empty
    // text matches every party of the current type.
    const QString typed = text.toLower();
    const QString type = thirdPartyType();
    std::vector<ThirdParty> out;
    for (const ThirdParty& party : m_parties)
        if (party.type == type && (party.name.toLower().contains(typed) || party.code.toLower().startsWith(typed)))
            out.push_back(party);
    return out;
}

void InvoiceEntryModel::chooseThirdParty(const ThirdParty& party)
{
    m_party = party;
    // Defaults go to the first line alone. front() relies on m_lines never being empty, which
    // removeLine, reset and applyDraft preserve.
    InvoiceLine& first = m_lines.front();
    if (party.defaultAccountId && !first.account)
        first.account = accountById(*party.defaultAccountId);
    // The party's default code replaces a code that was not set by hand. If its id is not in the
    // loaded list, the line's code stays as it was and the account's default is not tried, since
    // the other branch belongs to this outer test.
    if (party.defaultVatCodeId && !first.vatForced) {
        if (auto code = vatCodeById(*party.defaultVatCodeId))
            first.vatCode = code;
    } else if (!first.vatCode && first.account && first.account->defaultVatCode) {
        first.vatCode = vatCodeById(first.account->defaultVatCode->id);
    }
}

void InvoiceEntryModel::addThirdParty(const ThirdParty& party)
{
    // Added to the list as well, so that suggestions and a restored draft can find the new party
    // until setLoaded replaces the list.
    m_parties.push_back(party);
    chooseThirdParty(party);
}

std::optional<RetainmentRates> InvoiceEntryModel::retainmentWarning() const
{
    // A warning needs all of these together: purchase direction, a chosen party, company and party
    // both Belgian, and the status "obligation". A missing percentage is reported as 0, so the
    // warning still appears.
    if (!isPurchase() || !m_party || !m_company.isBelgian() || !m_party->isBelgian()
        || m_party->retainmentStatus != u"obligation"_s)
        return std::nullopt;
    return RetainmentRates{m_party->retainmentSocialPct.value_or(0), m_party->retainmentFiscalPct.value_or(0)};
}

// ---- dates -------------------------------------------------------------------------------------

QDateTime InvoiceEntryModel::dueDateFor(const QDateTime& entry)
{
    // Thirty calendar days at the same wall-clock time, whatever clock change lies between.
    QDateTime due = entry;
    // Days are counted, not a month: 31 January 2025 gives 2 March 2025.
    due.setDate(entry.date().addDays(30));
    return due;
}

void InvoiceEntryModel::setEntryDate(QDate date)
{
    // Picking a day keeps the time of day; the due date does not follow.
    m_entryDate.setDate(date);
}

void InvoiceEntryModel::setDueDate(QDate date)
{
    // When there is no due date yet, the time of day is borrowed from the entry date.
    QDateTime due = m_dueDate.value_or(m_entryDate);
    due.setDate(date);
    m_dueDate = due;
}

// ---- lines -------------------------------------------------------------------------------------

std::vector<VatCode> InvoiceEntryModel::vatCodesForDirection() const
{
    const QString direction = isPurchase() ? u"purchase"_s : u"sale"_s;
    std::vector<VatCode> out;
    for (const VatCode& code : m_vatCodes)
        if (code.direction == direction)
            out.push_back(code);
    return out;
}

void InvoiceEntryModel::addLine() { m_lines.emplace_back(); }

void InvoiceEntryModel::removeLine(int index)
{
    // The last remaining line cannot be removed, and an index out of range is ignored.
    if (m_lines.size() > 1 && validIndex(index))
        m_lines.erase(m_lines.begin() + index);
}

void InvoiceEntryModel::pickAccount(int index, const Account& account)
{
    if (!validIndex(index))
        return;
    InvoiceLine& line = m_lines[static_cast<size_t>(index)];
    line.account = account;
    // The code follows the account until one is chosen by hand. An account without a default code
    // clears the line's code, so none is left over from the account before it.
    if (!line.vatForced)
        line.vatCode = account.defaultVatCode ? vatCodeById(account.defaultVatCode->id) : std::nullopt;
}

void InvoiceEntryModel::chooseVatCode(int index, const std::optional<VatCode>& code)
{
    if (!validIndex(index))
        return;
    InvoiceLine& line = m_lines[static_cast<size_t>(index)];
    // Choosing the code that is already there, or none when there is none, changes nothing and
    // does not mark it as forced, so a later account can still bring its own default. Codes are
    // compared by id.
    const bool same = line.vatCode.has_value() == code.has_value() && (!code || line.vatCode->id == code->id);
    if (same)
        return;
    line.vatCode = code;
    line.vatForced = true;
}

void InvoiceEntryModel::setAmountText(int index, const QString& text)
{
    if (validIndex(index))
        m_lines[static_cast<size_t>(index)].amountText = text;
}

void InvoiceEntryModel::setLineLabel(int index, const QString& text)
{
    if (validIndex(index))
        m_lines[static_cast<size_t>(index)].label = text;
}

// ---- computed ----------------------------------------------------------------------------------

std::optional<Decimal> InvoiceEntryModel::readLine(int index) const
{
    if (!validIndex(index))
        return std::nullopt;
    // The limit is checked on the typed value, before rounding: "12,344" passes and is then kept
    // as 12.34.
    const auto value = readInvoiceAmount(m_lines[static_cast<size_t>(index)].amountText);
    // Read once, kept to the cent: the value shown, summed, taxed and sent is this one.
    return value ? std::optional<Decimal>(value->rounded(2)) : std::nullopt;
}

AmountReading InvoiceEntryModel::amountReading(int index) const
{
    // An index out of range counts as empty too. A typed zero is a readable amount and gives ok.
    if (!validIndex(index) || m_lines[static_cast<size_t>(index)].amountText.trimmed().isEmpty())
        return AmountReading::empty;
    return readLine(index) ? AmountReading::ok : AmountReading::unreadable;
}

// An empty or unreadable amount counts as zero, so the totals keep working while the user types;
// saveRequest is where an unreadable one is reported.
Decimal InvoiceEntryModel::lineBase(int index) const { return readLine(index).value_or(Decimal()); }

Decimal InvoiceEntryModel::lineVat(int index) const
{
    if (!validIndex(index))
        return {};
    const InvoiceLine& line = m_lines[static_cast<size_t>(index)];
    if (!line.vatCode)
        return {};
    // The qualifier is required: inside this method the plain name finds the member, which hides
    // the free function.
    return kv::lineVat(lineBase(index), line.vatCode->rate.toDecimal());
}

Decimal InvoiceEntryModel::totalBase() const
{
    Decimal sum;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
        sum += lineBase(i);
    return sum;
}

Decimal InvoiceEntryModel::totalVat() const
{
    Decimal sum;
    // VAT is added up line by line and not worked out on the total base, so this sum uses the same
    // per-line figures as vatSummary().
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
        sum += lineVat(i);
    return sum;
}

std::optional<Decimal> InvoiceEntryModel::enteredTotal() const
{
    // An empty text and an unreadable one both give none, and remaining() is then none as well.
    const QString trimmed = totalText.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return readInvoiceAmount(trimmed);
}

std::optional<Decimal> InvoiceEntryModel::remaining() const
{
    const auto total = enteredTotal();
    if (!total)
        return std::nullopt;
    // What the lines still have to cover: a total of 121.00 with a base of 80.00 and VAT of 16.80
    // leaves 24.20. It turns negative when the lines exceed the total.
    return (*total - totalBase() - totalVat()).rounded(2);
}

std::vector<InvoiceVatGroup> InvoiceEntryModel::vatSummary() const
{
    std::vector<InvoiceVatGroup> groups;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const Decimal base = lineBase(i);
        // Lines that are empty, unreadable or zero open no group. A group whose lines cancel out,
        // such as 100.00 and -100.00, still appears with a base of zero.
        if (base.isZero())
            continue;
        const auto& code = m_lines[static_cast<size_t>(i)].vatCode;
        // Lines belong together when their codes have the same id; lines without a code form a
        // group of their own.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const InvoiceVatGroup& g) {
            return g.vatCode.has_value() == code.has_value() && (!code || g.vatCode->id == code->id);
        });
        if (group == groups.end()) {
            groups.push_back({code, {}, {}});
            group = std::prev(groups.end());
        }
        group->base += base;
        group->vat += lineVat(i);
    }
    // Sorted by the text of the code, with the group without a code first. The sort is stable, so
    // groups with equal texts keep the order in which the lines brought them up.
    std::stable_sort(groups.begin(), groups.end(), [](const InvoiceVatGroup& a, const InvoiceVatGroup& b) {
        return (a.vatCode ? a.vatCode->code : QString()) < (b.vatCode ? b.vatCode->code : QString());
    });
    return groups;
}

// ---- saving ------------------------------------------------------------------------------------

InvoiceSaveRequest InvoiceEntryModel::saveRequest() const
{
    InvoiceSaveRequest out;
    // On a refusal errorKey is set and the body is left unfilled. The text follows the direction,
    // so a missing journal gives the supplier wording even when a party is chosen.
    if (!m_journal || !m_party) {
        out.errorKey = isPurchase() ? u"invoice.choose_journal_supplier"_s : u"invoice.choose_journal_customer"_s;
        return out;
    }
    // A line meant for the books whose amount does not read would otherwise vanish from the
    // invoice without a word.
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i)
        if (m_lines[static_cast<size_t>(i)].account && amountReading(i) == AmountReading::unreadable) {
            out.errorKey = u"invoice.amount_unreadable"_s;
            out.errorArgs = {{u"line"_s, QString::number(i + 1)}};
            return out;
        }
    Json lines = Json::array();
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const InvoiceLine& line = m_lines[static_cast<size_t>(i)];
        const Decimal base = lineBase(i);
        // Lines without an account or with a zero amount are left out, so the blank line of a new
        // form does not block saving. Negative amounts are sent.
        if (!line.account || base.isZero())
            continue;
        Json row = Json::object();
        row["account_id"] = line.account->id;
        // Sent as text with two decimals, which keeps the amount out of binary floating point. The
        // VAT amount is not sent, just the id of its code.
        row["amount"] = base.toString(2).toStdString();
        row["vat_code_id"] = line.vatCode ? Json(line.vatCode->id) : Json(nullptr);
        row["label"] = invoiceModelTextOrNull(line.label);
        lines.push_back(std::move(row));
    }
    if (lines.empty()) {
        out.errorKey = u"invoice.add_one_line"_s;
        return out;
    }
    Json body = Json::object();
    body["journal_id"] = m_journal->id;
    body["third_party_id"] = m_party->id;
    // Just the day is sent; the time of day kept in the model stays behind.
    body["entry_date"] = m_entryDate.date().toString(Qt::ISODate).toStdString();
    body["due_date"] = m_dueDate ? Json(m_dueDate->date().toString(Qt::ISODate).toStdString()) : Json(nullptr);
    body["reference"] = invoiceModelTextOrNull(reference);
    body["structured_communication"] = invoiceModelTextOrNull(communication);
    body["label"] = invoiceModelTextOrNull(label);
    body["lines"] = std::move(lines);
    out.body = std::move(body);
    return out;
}

// Empties the form for the next invoice but keeps the journal, both dates and the loaded lists.
// One blank line is put back, as the other methods expect at least one.
void InvoiceEntryModel::reset()
{
    m_party.reset();
    reference.clear();
    communication.clear();
    label.clear();
    totalText.clear();
    m_lines.assign(1, InvoiceLine{});
    errorText.clear();
}

// ---- the sheet dock ----------------------------------------------------------------------------

QString InvoiceEntryModel::dockId() const { return u"invoice_entry:"_s + m_company.publicToken; }

QString InvoiceEntryModel::dockTitle() const
{
    // The party's name and the reference, as far as they are there, joined by a blank: "Dupont
    // F12".
    QStringList parts;
    if (m_party)
        parts << m_party->name;
    if (!reference.trimmed().isEmpty())
        parts << reference.trimmed();
    QString title = Strings::of(u"dock.title_invoice"_s, {{u"label"_s, parts.join(u' ')}}).trimmed();
    // Without detail the title ends on its separator: "Facture" reads better than "Facture ·".
    if (parts.isEmpty() && title.endsWith(u'\u00B7'))
        title = title.chopped(1).trimmed();
    return title;
}

bool InvoiceEntryModel::dockDirty() const
{
    // Untrimmed on purpose: a single typed blank is input the user may want back.
    if (m_party || !reference.isEmpty() || !communication.isEmpty() || !label.isEmpty() || !totalText.isEmpty())
        return true;
    // A VAT code alone does not count, and neither do the journal and the dates, which the
    // constructor has already filled in.
    return std::any_of(m_lines.begin(), m_lines.end(), [](const InvoiceLine& line) {
        return line.account || !line.amountText.isEmpty() || !line.label.isEmpty();
    });
}

// Unlike saveRequest, this keeps the form exactly as typed: texts untrimmed, unreadable amounts as
// text, and blank lines too. The keys must match those applyDraft reads.
Json InvoiceEntryModel::dockData() const
{
    Json data = Json::object();
    data["journal_id"] = m_journal ? Json(m_journal->id) : Json(nullptr);
    data["third_party_id"] = m_party ? Json(m_party->id) : Json(nullptr);
    data["date"] = invoiceDraftTime(m_entryDate).toStdString();
    data["due_date"] = m_dueDate ? Json(invoiceDraftTime(*m_dueDate).toStdString()) : Json(nullptr);
    data["reference"] = reference.toStdString();
    data["communication"] = communication.toStdString();
    data["label"] = label.toStdString();
    data["total_incl"] = totalText.toStdString();
    Json lines = Json::array();
    for (const InvoiceLine& line : m_lines) {
        Json row = Json::object();
        row["account_id"] = line.account ? Json(line.account->id) : Json(nullptr);
        row["vat_code_id"] = line.vatCode ? Json(line.vatCode->id) : Json(nullptr);
        row["vat_forced"] = line.vatForced;
        row["amount"] = line.amountText.toStdString();
        row["label"] = line.label.toStdString();
        lines.push_back(std::move(row));
    }
    data["lines"] = std::move(lines);
    return data;
}

void InvoiceEntryModel::applyDraft(const Json& data)
{
    if (!data.is_object())
        return;
    if (const auto id = invoiceModelDraftId(data, "journal_id")) {
        const auto& journals = m_company.journals;
        const auto it = std::find_if(journals.begin(), journals.end(), [&](const Journal& j) { return j.id == *id; });
        // Set directly and not through chooseJournal, which could clear accounts and codes of the
        // lines. An unknown id keeps the current journal.
        if (it != journals.end())
            m_journal = *it;
    }
    // Cleared first, so a party that is missing from the draft or from the loaded list leaves none
    // chosen.
    m_party.reset();
    if (const auto id = invoiceModelDraftId(data, "third_party_id")) {
        const auto it =
            std::find_if(m_parties.begin(), m_parties.end(), [&](const ThirdParty& p) { return p.id == *id; });
        if (it != m_parties.end())
            m_party = *it;
    }
    if (const auto date = invoiceModelDraftDate(data, "date"))
        m_entryDate = *date;
    // Unlike the entry date, which keeps its current value, the due date is cleared when the draft
    // has none, because a form without a due date is a valid state.
    m_dueDate = invoiceModelDraftDate(data, "due_date");
    reference = invoiceModelDraftText(data, "reference");
    communication = invoiceModelDraftText(data, "communication");
    label = invoiceModelDraftText(data, "label");
    totalText = invoiceModelDraftText(data, "total_incl");

    const auto lines = data.find("lines");
    // Without usable lines in the draft, the lines now in the form stay.
    if (lines == data.end() || !lines->is_array() || lines->empty())
        return;
    std::vector<InvoiceLine> restored;
    for (const Json& entry : *lines) {
        if (!entry.is_object())
            continue;
        InvoiceLine line;
        // An id that is no longer in the loaded lists leaves the account or code empty, while the
        // line's texts are still restored.
        if (const auto id = invoiceModelDraftId(entry, "account_id"))
            line.account = accountById(*id);
        if (const auto id = invoiceModelDraftId(entry, "vat_code_id"))
            line.vatCode = vatCodeById(*id);
        const auto forced = entry.find("vat_forced");
        // The flag is restored as stored; going through chooseVatCode would mark every restored
        // code as set by hand. A missing or non-boolean value counts as false.
        line.vatForced = forced != entry.end() && forced->is_boolean() && forced->get<bool>();
        line.amountText = invoiceModelDraftText(entry, "amount");
        line.label = invoiceModelDraftText(entry, "label");
        restored.push_back(std::move(line));
    }
    // A draft whose lines were all unusable still leaves the form its one line.
    if (restored.empty())
        restored.emplace_back();
    m_lines = std::move(restored);
}

// ---- lookups -----------------------------------------------------------------------------------

std::optional<VatCode> InvoiceEntryModel::vatCodeById(std::int64_t id) const
{
    // Returns a copy, so a chosen code outlives the list it came from.
    const auto it = std::find_if(m_vatCodes.begin(), m_vatCodes.end(), [&](const VatCode& c) { return c.id == id; });
    return it == m_vatCodes.end() ? std::nullopt : std::optional<VatCode>(*it);
}

std::optional<Account> InvoiceEntryModel::accountById(std::int64_t id) const
{
    const Account* account = m_accounts.find(id);
    // The chart's pointer is turned into a copy at once, because setLoaded replaces the chart.
    return account ? std::optional<Account>(*account) : std::nullopt;
}

} // namespace kv
