/*
 * Holds the state behind the bank screen: filters, shown rows, cursor, selection and running
 * writes. Free functions turn values into texts, styles and query filters, and the model calls
 * some of them to build its state. A filter change reruns the transaction query, filters the rows
 * already held and emits changed(); the answer arrives later through onAnswer. Transactions, CODA
 * files and card statements feed one selection through refreshSelectable. Writes are coroutines
 * that test a QPointer after each wait, since the model may be destroyed meanwhile. The destructor
 * calls dispose(), after which the model emits no more changes from its answers.
 */
#include "features/bank/logic/bank_view_model.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

#include <utility>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/third_parties.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

namespace {

const QString kBankSep = QStringLiteral(" · ");

// The number format is read from the preferences at each call, so a changed preference shows the
// next time a text is built.
QString bankAmountText(Decimal value, const QString& language)
{
    return formatAmount(value, AppPreferences::instance().current().numberFormat, language);
}

// The texts of a catalogue key, or the word itself when the catalogue gives the key back.
QString bankLabelOrWord(const QString& prefix, const QString& word)
{
    const QString key = prefix + word;
    const QString text = Strings::of(key);
    return text == key ? word : text;
}

QDate bankDateOf(const QDateTime& value) { return value.date(); }

} // namespace

// ---- filters and the query ------------------------------------------------------------------

QStringList bankStatuses()
{
    return {QStringLiteral("all"),       QStringLiteral("pending"), QStringLiteral("matched"),
            QStringLiteral("unmatched"), QStringLiteral("booked"),  QStringLiteral("ignored")};
}

// Turns the screen's filters into what the server is asked. Matched and unmatched are both pending
// there: unmatched goes along as a flag, while matched is narrowed afterwards by bankShownRows.
// With "all" the status stays unset.
BankTransactionFilter bankTransactionFilter(const BankFilters& filters, const QString& search, QDate from, QDate to)
{
    BankTransactionFilter out;
    out.journalId = filters.journalId;
    const QString& status = filters.status;
    if (status == u"pending" || status == u"matched" || status == u"unmatched")
        out.status = QStringLiteral("pending");
    else if (status == u"booked" || status == u"ignored")
        out.status = status;
    out.unmatched = status == u"unmatched";
    out.q = search.trimmed();
    out.from = from;
    out.to = to;
    // Bounds are sent without their sign, so a bound of -50 asks for the same as 50.
    if (filters.amountMin)
        out.amountMin = filters.amountMin->abs();
    if (filters.amountMax)
        out.amountMax = filters.amountMax->abs();
    if (!filters.accountPrefix.isEmpty())
        out.accountPrefix = filters.accountPrefix;
    return out;
}

// Applies the two filters that the query does not carry: unjustified only, and matched, which the
// query has widened to pending. The order of the page is kept. It can only drop rows, so running
// it again on a page already held is harmless.
std::vector<BankTransaction> bankShownRows(const std::vector<BankTransaction>& page, const BankFilters& filters)
{
    std::vector<BankTransaction> rows;
    rows.reserve(page.size());
    for (const BankTransaction& t : page) {
        if (filters.unjustifiedOnly && t.isJustified())
            continue;
        if (filters.status == u"matched" && !t.hasProposal())
            continue;
        rows.push_back(t);
    }
    return rows;
}

// Sorts a typed bound into three cases: blank text removes the bound, unreadable text keeps the
// one in force, and a readable amount replaces it without its sign. Text read as -50 is therefore
// stored as 50.
BankAmountCommit readAmountBound(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {BankAmountCommit::Kind::clear, Decimal()};
    const std::optional<Decimal> value = readAmount(text, AmountBlanks::any);
    if (!value)
        return {BankAmountCommit::Kind::keep, Decimal()};
    return {BankAmountCommit::Kind::set, value->abs()};
}

QString readAccountPrefix(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char(' '));
    // U+00A0 is the no-break space, which pasted numbers often hold and the line above does not
    // match. "61 20" becomes "6120" with either kind of space.
    cleaned.remove(QChar(0x00A0));
    return cleaned;
}

// Each filter that is set adds one, a true condition counting as 1. The two amount bounds are one
// filter: a journal with both a minimum and a maximum gives 2. The search text is not part of
// BankFilters and is not counted.
int bankActiveFilterCount(const BankFilters& filters)
{
    int count = 0;
    count += filters.journalId.has_value();
    count += filters.status != u"all";
    count += filters.unjustifiedOnly;
    count += filters.range.has_value();
    count += !filters.accountPrefix.isEmpty();
    count += filters.amountMin.has_value() || filters.amountMax.has_value();
    return count;
}

QString bankStatusLabel(const QString& status)
{
    if (status == u"all")
        return Strings::of(QStringLiteral("common.all"));
    return Strings::of(QStringLiteral("bank.filter_") + status);
}

// Names the active filters in the order in which bankActiveFilterCount counts them. The list may
// be shorter than that count, since a range is left out when its text is empty.
QStringList bankActiveFilterSummary(const BankFilters& filters, const std::vector<Journal>& financialJournals,
                                    const QString& periodText, const QString& language)
{
    QStringList parts;
    if (filters.journalId) {
        // A journal that is not in the list is still named, by its id: 12 gives "#12".
        QString code = QStringLiteral("#") + QString::number(*filters.journalId);
        for (const Journal& j : financialJournals)
            if (j.id == *filters.journalId)
                code = j.code;
        parts << code;
    }
    if (filters.status != u"all")
        parts << bankStatusLabel(filters.status);
    if (filters.unjustifiedOnly)
        parts << Strings::of(QStringLiteral("bank.filter_unjustified"));
    if (filters.range && !periodText.isEmpty())
        parts << periodText;
    if (!filters.accountPrefix.isEmpty())
        parts << Strings::of(QStringLiteral("flt2.account_summary"),
                             {{QStringLiteral("prefix"), filters.accountPrefix}});
    // Both bounds together make one text; a single bound gets the "from" or the "to" wording.
    if (filters.amountMin && filters.amountMax)
        parts << Strings::of(QStringLiteral("flt.amount_between"),
                             {{QStringLiteral("min"), bankAmountText(*filters.amountMin, language)},
                              {QStringLiteral("max"), bankAmountText(*filters.amountMax, language)}});
    else if (filters.amountMin)
        parts << Strings::of(QStringLiteral("flt.amount_from"),
                             {{QStringLiteral("amount"), bankAmountText(*filters.amountMin, language)}});
    else if (filters.amountMax)
        parts << Strings::of(QStringLiteral("flt.amount_to"),
                             {{QStringLiteral("amount"), bankAmountText(*filters.amountMax, language)}});
    return parts;
}

std::vector<Journal> financialJournals(const std::vector<Journal>& journals)
{
    std::vector<Journal> out;
    for (const Journal& j : journals)
        if (j.type == u"financial")
            out.push_back(j);
    return out;
}

// ---- rows --------------------------------------------------------------------------------------

QString bankTransactionKey(std::int64_t id) { return QStringLiteral("bank_transaction:") + QString::number(id); }

QString bankReasonLabel(const std::optional<QString>& reason)
{
    if (!reason)
        return {};
    static const QStringList known = {QStringLiteral("structured_communication"), QStringLiteral("brevalund_link"),
                                      QStringLiteral("amount_and_third_party"), QStringLiteral("amount_only")};
    // A reason outside this list gives an empty text, so a new word from the server does not
    // appear as a raw catalogue key.
    if (!known.contains(*reason))
        return {};
    return Strings::of(QStringLiteral("bank.reason_") + *reason);
}

// Anything but "high" reads as medium, a missing confidence included: an empty optional does not
// compare equal to a word.
QString bankConfidenceLabel(const std::optional<QString>& confidence)
{
    return Strings::of(confidence == QStringLiteral("high") ? QStringLiteral("bank.confidence_high")
                                                            : QStringLiteral("bank.confidence_medium"));
}

// The entry's own reference if it came along, else its id, as in "#57", else nothing.
QString bankBookedReference(const BankTransaction& transaction)
{
    if (transaction.journalEntry)
        return transaction.journalEntry->shortReference();
    if (transaction.journalEntryId)
        return QStringLiteral("#") + QString::number(*transaction.journalEntryId);
    return {};
}

// The tests run from the final states to the open ones: booked wins over ignored, and only a
// transaction that is neither shows its proposal or the lack of one. A booked row adds its account
// when known; a proposal adds the third party when it has a name, then the confidence.
QString bankReconciliationText(const BankTransaction& transaction)
{
    if (transaction.isBooked()) {
        QStringList parts{
            Strings::of(QStringLiteral("bank.booked_as"), {{QStringLiteral("ref"), bankBookedReference(transaction)}})};
        if (transaction.bookedAccount)
            parts << transaction.bookedAccount->toString();
        return parts.join(kBankSep);
    }
    if (transaction.isIgnored())
        return Strings::of(QStringLiteral("bank.ignored_badge"));
    if (!transaction.matchedEntry)
        return Strings::of(QStringLiteral("bank.no_proposal"));
    QStringList parts{transaction.matchedEntry->shortReference()};
    if (transaction.matchedEntry->thirdPartyName && !transaction.matchedEntry->thirdPartyName->isEmpty())
        parts << *transaction.matchedEntry->thirdPartyName;
    parts << bankConfidenceLabel(transaction.matchConfidence);
    return parts.join(kBankSep);
}

// A status without a translation shows as the word itself.
QString bankStatusText(const QString& status) { return bankLabelOrWord(QStringLiteral("bank.status."), status); }

// Gathers what the chip of a linked item shows: the look comes from the type, the text from the
// best description at hand, and the file from the document or the link.
BankLinkChip bankLinkChip(const BankTransactionLink& link, const QString& language)
{
    struct Look {
        const char16_t* type;
        const char16_t* key;
        Tone tone;
        const char16_t* icon;
    };
    static constexpr Look looks[] = {
        {u"document", u"bank.link_document", Tone::violet, u"receipt"},
        {u"transfer", u"bank.link_transfer", Tone::blue, u"swap_horiz"},
        {u"credit", u"bank.link_credit", Tone::amber, u"account_balance"},
        {u"supporting_document", u"bank.link_supporting", Tone::green, u"attach_file"},
        {u"vat_declaration", u"bank.link_vat", Tone::red, u"percent"},
    };
    // The look of an unknown type, kept unless the table below has a match.
    Look look{u"other", u"bank.link_other", Tone::slate, u"link"};
    for (const Look& l : looks)
        if (link.type == QStringView(l.type))
            look = l;

    BankLinkChip chip;
    chip.kindLabel = Strings::of(QString::fromUtf16(look.key));
    chip.tone = look.tone;
    chip.icon = QString::fromUtf16(look.icon);
    // An empty string counts as missing, so it neither adds a blank part nor stops the search for
    // a better text.
    const auto known = [](const std::optional<QString>& s) { return s && !s->isEmpty(); };
    // A document wins over the label: number and third party when known, then the gross amount,
    // which is always shown. Without a document the text falls back to the label, then the
    // reference, then the name of the kind, so the chip is not left blank by missing fields.
    if (link.document) {
        QStringList parts;
        if (known(link.document->number))
            parts << *link.document->number;
        if (known(link.document->thirdPartyName))
            parts << *link.document->thirdPartyName;
        parts << bankAmountText(link.document->amountGross.toDecimal(), language);
        chip.text = parts.join(kBankSep);
    } else if (known(link.label)) {
        chip.text = *link.label;
    } else if (known(link.reference)) {
        chip.text = *link.reference;
    } else {
        chip.text = chip.kindLabel;
    }
    QStringList tip{chip.kindLabel};
    if (known(link.reference))
        tip << *link.reference;
    const Decimal amount = link.amount.toDecimal();
    // A zero amount is left out of the tooltip.
    if (!amount.isZero())
        tip << bankAmountText(amount, language);
    chip.tooltip = tip.join(kBankSep);
    // The document's PDF is preferred to the link's own file. With neither, fileUrl stays as it
    // was constructed.
    if (link.document && known(link.document->pdfUrl))
        chip.fileUrl = *link.document->pdfUrl;
    else if (known(link.fileUrl))
        chip.fileUrl = *link.fileUrl;
    return chip;
}

// The first matching case decides. An ignored row is muted even if it has a proposal, and a
// proposal hides the mark for a missing justification. That mark is for rows not yet booked: one
// that is booked without justification is plain.
BankRowStyle bankRowStyle(const BankTransaction& transaction)
{
    if (transaction.isIgnored())
        return BankRowStyle::muted;
    if (transaction.hasProposal())
        return transaction.matchConfidence == QStringLiteral("high") ? BankRowStyle::proposalHigh
                                                                     : BankRowStyle::proposalOther;
    if (!transaction.isJustified() && !transaction.isBooked())
        return BankRowStyle::unjustified;
    return BankRowStyle::plain;
}

// Sums the amounts as decimals and with their signs, so 100 and -30 give 70. No rows give zero.
Decimal bankRowsTotal(const std::vector<BankTransaction>& rows)
{
    Decimal total;
    for (const BankTransaction& t : rows)
        total += t.amount.toDecimal();
    return total;
}

// ---- actions -----------------------------------------------------------------------------------

bool bankCanBook(const BankTransaction& transaction)
{
    return transaction.journal.has_value() && !transaction.isBooked() && !transaction.isIgnored();
}

// Decides which way a booking starts. The proposal is tested first, so a confidence without a
// proposal still leads to manual booking; "medium" asks for a confirmation.
BankBookChoice bankBookChoice(const BankTransaction& transaction)
{
    if (!transaction.hasProposal())
        return BankBookChoice::manual;
    if (transaction.matchConfidence == QStringLiteral("medium"))
        return BankBookChoice::confirmMedium;
    return BankBookChoice::proposal;
}

int bankHighConfidenceCount(const std::vector<BankTransaction>& page)
{
    int count = 0;
    for (const BankTransaction& t : page)
        count += t.hasProposal() && t.matchConfidence == QStringLiteral("high");
    return count;
}

// Keeps the accounts whose number starts with 4, 5, 6 or 7: 440000 stays, 100000 goes.
std::vector<Account> bankBookingAccounts(const std::vector<Account>& accounts)
{
    std::vector<Account> out;
    for (const Account& a : accounts) {
        // front() must not be called on an empty string; the null character used instead matches
        // none of the digits, so an account without a number is dropped.
        const QChar first = a.number.isEmpty() ? QChar() : a.number.front();
        if (first == u'4' || first == u'5' || first == u'6' || first == u'7')
            out.push_back(a);
    }
    return out;
}

QString bankSkippedLine(const SkippedBankTransaction& skipped)
{
    return QStringLiteral("#") + QString::number(skipped.id) + kBankSep + skipped.reason;
}

QString bankBookedDoneText(const BankTransaction& booked)
{
    QString ref = QStringLiteral("#");
    if (booked.journalEntry)
        ref = booked.journalEntry->shortReference();
    else if (booked.journalEntryId)
        ref += QString::number(*booked.journalEntryId);
    return Strings::of(QStringLiteral("bank.booked_done"), {{QStringLiteral("ref"), ref}});
}

// ---- the model ---------------------------------------------------------------------------------

BankViewModel::BankViewModel(ApiClient& api, Company company, FiscalYear fiscalYear, Dependencies deps, QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company)), m_fiscalYear(std::move(fiscalYear)),
      m_deps(std::move(deps)), m_financialJournals(kv::financialJournals(m_company.journals)),
      m_selection(std::make_unique<DocSelection>())
{
    // Only the sources the caller left empty are filled in, so a test can replace some and keep
    // the rest. The defaults hold the API client by reference, so it must outlive them, and the
    // token by value.
    if (!m_deps.fetchTransactions) {
        m_deps.fetchTransactions = [&api = m_api, token = m_company.token()](BankTransactionFilter filter) {
            return api.bank().bankTransactions(token, std::move(filter));
        };
    }
    if (!m_deps.codaFiles) {
        m_deps.codaFiles = [&api = m_api, token = m_company.token()](CodaQuery q) {
            return api.bank().codaFiles(token, q.from, q.journalId, q.to);
        };
    }
    if (!m_deps.cardStatements) {
        m_deps.cardStatements = [&api = m_api, token = m_company.token()](QDate from, QDate to) {
            return api.bank().cardStatements(token, from, to);
        };
    }
    if (!m_deps.cardStatement) {
        m_deps.cardStatement = [&api = m_api, token = m_company.token()](std::int64_t id) {
            return api.bank().cardStatement(token, id);
        };
    }
    // The fetch reads the filters as they are when it runs, so a debounced search sends the
    // filters of its own moment.
    m_query = std::make_unique<LiveQuery<BankTransactionsPage>>(
        [this]() { return m_deps.fetchTransactions(transactionFilter()); }, m_deps.sleep);
    m_coda = std::make_unique<CodaFilesState>(m_deps.codaFiles);
    m_cards = std::make_unique<CardStatementsState>(m_deps.cardStatements, m_deps.cardStatement);
    // Connected before the first run below. The handlers use the selection, the CODA files and the
    // card statements through refreshSelectable, so all of these must exist before an answer can
    // arrive.
    connect(m_query.get(), &LiveQueryBase::changed, this, &BankViewModel::onAnswer);
    // The files are part of what can be selected, so the selection is brought up to date before
    // listeners hear of the change. The card statements below follow the same order.
    connect(m_coda.get(), &CodaFilesState::changed, this, [this] {
        refreshSelectable();
        notifyChanged();
    });
    connect(m_cards.get(), &CardStatementsState::changed, this, [this] {
        refreshSelectable();
        notifyChanged();
    });
    connect(m_selection.get(), &DocSelection::changed, this, &BankViewModel::notifyChanged);
    m_query->run();
    reloadCoda();
    // Card statements are asked for the whole fiscal year; the chosen range narrows the
    // transactions and the CODA files only.
    m_cards->reload(fiscalYearStart(), fiscalYearEnd());
}

BankViewModel::~BankViewModel() { dispose(); }

QDate BankViewModel::today() const { return nowFrom(m_deps.now).date(); }

QDate BankViewModel::fiscalYearStart() const { return bankDateOf(m_fiscalYear.startsOn); }
QDate BankViewModel::fiscalYearEnd() const { return bankDateOf(m_fiscalYear.endsOn); }

// A chosen range replaces both ends of the fiscal year; without one the query covers the whole
// year.
QDate BankViewModel::fromDate() const { return m_filters.range ? m_filters.range->start : fiscalYearStart(); }

QDate BankViewModel::toDate() const { return m_filters.range ? m_filters.range->end : fiscalYearEnd(); }

std::optional<BankDateSpan> BankViewModel::chosenRange() const
{
    if (!m_filters.range)
        return std::nullopt;
    return BankDateSpan{m_filters.range->start, m_filters.range->end};
}

BankTransactionFilter BankViewModel::transactionFilter() const
{
    return bankTransactionFilter(m_filters, m_search, fromDate(), toDate());
}

// Used where a change can arrive after dispose(), such as from the file lists or at the end of a
// write.
void BankViewModel::notifyChanged()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void BankViewModel::onAnswer()
{
    if (m_disposed)
        return;
    // An answer without a value leaves the rows as they are, so the list does not go blank.
    if (m_query->value())
        m_rows = bankShownRows(m_query->value()->data, m_filters);
    // The cursor is a position and not an id. It is kept while it still points into the rows and
    // dropped when the list became too short: position 7 in a list of 5 becomes -1.
    if (m_cursor >= static_cast<int>(m_rows.size()))
        m_cursor = -1;
    refreshSelectable();
    Q_EMIT changed();
}

// CODA files depend on the dates and the journal only, so a filter outside these needs no reload.
void BankViewModel::reloadCoda() { m_coda->reload(CodaQuery{fromDate(), toDate(), m_filters.journalId}); }

// The way for filter changes to take effect. The change is made first, because both the query and
// the CODA reload read m_filters; the cursor is dropped, as its position would mean another row.
void BankViewModel::setFilter(const std::function<void(BankFilters&)>& change, bool reloadCoda)
{
    if (m_disposed)
        return;
    change(m_filters);
    m_cursor = -1;
    if (reloadCoda)
        this->reloadCoda();
    m_query->run();
    // The client-side filters apply to the rows already held until the answer comes.
    if (m_query->value())
        m_rows = bankShownRows(m_query->value()->data, m_filters);
    refreshSelectable();
    Q_EMIT changed();
}

// The typed texts are cleared along with the filters, otherwise a later commit would bring an old
// bound or account back. The search text is kept.
void BankViewModel::resetFilters()
{
    m_amountMinText.clear();
    m_amountMaxText.clear();
    m_accountText.clear();
    setFilter([](BankFilters& f) { f = BankFilters(); });
}

void BankViewModel::setSearchText(const QString& text)
{
    // An unchanged text returns early, so it neither starts a query nor moves the cursor.
    if (m_disposed || text == m_search)
        return;
    m_search = text;
    m_cursor = -1;
    m_query->run(true);
    Q_EMIT changed();
}

void BankViewModel::setAmountText(bool minimum, const QString& text)
{
    (minimum ? m_amountMinText : m_amountMaxText) = text;
}

// Typing only stores the text; the filter changes here. The query runs only when the bound that
// was read differs from the one stored, so committing the same text twice costs nothing.
void BankViewModel::commitAmount(bool minimum)
{
    const BankAmountCommit commit = readAmountBound(minimum ? m_amountMinText : m_amountMaxText);
    // Unreadable text leaves the stored bound in force.
    if (commit.kind == BankAmountCommit::Kind::keep)
        return;
    std::optional<Decimal> value;
    if (commit.kind == BankAmountCommit::Kind::set)
        value = commit.value;
    const std::optional<Decimal>& stored = minimum ? m_filters.amountMin : m_filters.amountMax;
    if (stored == value)
        return;
    // The bound does not concern the CODA files, hence no reload of them.
    setFilter(
        [minimum, value](BankFilters& f) {
            if (minimum)
                f.amountMin = value;
            else
                f.amountMax = value;
        },
        false);
}

void BankViewModel::setAccountText(const QString& text) { m_accountText = text; }

// Compares the cleaned prefix with the stored one, so adding a space to the text does not run the
// query again. An empty text removes the filter.
void BankViewModel::commitAccount()
{
    const QString prefix = readAccountPrefix(m_accountText);
    if (prefix == m_filters.accountPrefix)
        return;
    setFilter([prefix](BankFilters& f) { f.accountPrefix = prefix; }, false);
}

// Returns a copy, so a caller can hold the row while a new answer replaces the list.
std::optional<BankTransaction> BankViewModel::current() const
{
    if (m_cursor >= 0 && m_cursor < static_cast<int>(m_rows.size()))
        return m_rows[static_cast<std::size_t>(m_cursor)];
    return std::nullopt;
}

// Collects the actions that make sense right now: the first three are there at any time, the
// others depend on the selection, the running writes, the files and the row under the cursor.
QSet<QString> BankViewModel::availableShortcuts() const
{
    QSet<QString> ids{QStringLiteral("select_all"), QStringLiteral("find"), QStringLiteral("refresh")};
    if (m_selection->active())
        ids << QStringLiteral("close");
    if (!m_matching && !m_bookingMatched)
        ids << QStringLiteral("match");
    if (!m_coda->files().empty())
        ids << QStringLiteral("export");
    if (!m_rows.empty())
        ids << QStringLiteral("next") << QStringLiteral("previous");
    if (const std::optional<BankTransaction> cur = current()) {
        // A row whose own write is running offers neither booking nor ignoring; the other rows are
        // not held back by it.
        const bool busy = m_busyId == cur->id;
        if (!busy && bankCanBook(*cur))
            ids << QStringLiteral("letter");
        // An ignored row keeps this action, and only booked rows lose it.
        if (!busy && !cur->isBooked())
            ids << QStringLiteral("ignore");
    }
    return ids;
}

// Counted on the page as the server gave it, before bankShownRows drops any rows, so it can exceed
// what the list shows. No answer yet gives 0.
int BankViewModel::highConfidenceCount() const
{
    return m_query->value() ? bankHighConfidenceCount(m_query->value()->data) : 0;
}

void BankViewModel::setCursor(int index)
{
    // A position outside the list means no row; it is not moved to the nearest one.
    const int clamped = index < 0 || index >= static_cast<int>(m_rows.size()) ? -1 : index;
    if (clamped == m_cursor)
        return;
    m_cursor = clamped;
    notifyChanged();
}

void BankViewModel::move(int step)
{
    if (m_rows.empty())
        return;
    const int last = static_cast<int>(m_rows.size()) - 1;
    // Stays within the list at both ends. With no cursor (-1) a step of 1 gives 0, and a step of
    // -1 gives -2, held to 0, so either direction starts on the first row.
    setCursor(std::clamp(m_cursor + step, 0, last));
}

// Takes the order in which the rows stand on screen. The same order again returns before the
// selection is touched.
void BankViewModel::setShownOrder(std::vector<std::int64_t> ids)
{
    if (ids == m_shownOrder)
        return;
    m_shownOrder = std::move(ids);
    refreshSelectable();
}

// Tells the selection which keys exist and in which order: the CODA files and the card statements,
// then the transactions in the order shown. It has to run after each change to one of these.
void BankViewModel::refreshSelectable()
{
    std::vector<std::int64_t> ids;
    ids.reserve(m_rows.size());
    QSet<std::int64_t> held;
    for (const BankTransaction& t : m_rows)
        held.insert(t.id);
    QSet<std::int64_t> placed;
    // Ids that are no longer held are skipped and repeats are taken once; rows the order does not
    // name follow at the end. Rows 1, 2, 3 with the order 3, 1, 9, 3 give 3, 1, 2.
    for (std::int64_t id : m_shownOrder)
        if (held.contains(id) && !placed.contains(id)) {
            ids.push_back(id);
            placed.insert(id);
        }
    for (const BankTransaction& t : m_rows)
        if (!placed.contains(t.id))
            ids.push_back(t.id);
    m_selection->setVisibleKeys(bankVisibleKeys(m_coda->files(), m_cards->shown(), ids));
}

// Takes only what has a document behind it: each CODA file, card statements with a file, and
// justified transactions among the rows shown.
void BankViewModel::selectAllDocuments()
{
    QStringList keys;
    for (const CodaFile& f : m_coda->files())
        keys << codaKey(f.id);
    for (const CardStatement& s : m_cards->shown())
        if (s.hasFile)
            keys << cardStatementKey(s.id);
    for (const BankTransaction& t : m_rows)
        if (t.isJustified())
            keys << bankTransactionKey(t.id);
    m_selection->selectAll(keys);
    m_selection->setMode(true);
}

// Asks the server to look for proposals and reruns the query to show them. Matching and bulk
// booking exclude each other: while either runs, another call returns at once with an unsuccessful
// outcome and no message.
QCoro::Task<BankOutcome> BankViewModel::match()
{
    if (m_matching || m_bookingMatched || m_disposed)
        co_return BankOutcome{false, false, {}};
    // The coroutine may resume after the model is destroyed. Each path after a wait tests this
    // pointer before it touches a member; the second flag of the outcome tells the caller that the
    // model is gone.
    QPointer<BankViewModel> self(this);
    m_matching = true;
    Q_EMIT changed();
    BankOutcome outcome;
    try {
        const std::int64_t proposals = co_await m_api.bank().matchBankTransactions(token());
        if (!self)
            co_return BankOutcome{true, true, {}};
        outcome.message = Strings::plural(QStringLiteral("bank.match_result"), proposals,
                                          {{QStringLiteral("count"), QString::number(proposals)}});
        m_query->run();
    } catch (const ApiException& e) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        outcome = BankOutcome{false, false, e.message};
    } catch (const std::exception&) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        // Done perhaps, though the answer could not be read: the list shows what the bank holds.
        outcome = BankOutcome{false, false, actionResultOf(std::current_exception(), ActionKind::write).message};
        m_query->run();
    }
    m_matching = false;
    notifyChanged();
    co_return outcome;
}

// The flag includeMedium goes to the server as it is. The caller's result is written after the
// wait, so what it points to must outlive the task; it is filled only on success and while the
// model exists.
QCoro::Task<BankOutcome> BankViewModel::bookMatched(bool includeMedium, BookMatchedResult* result)
{
    if (m_matching || m_bookingMatched || m_disposed)
        co_return BankOutcome{false, false, {}};
    QPointer<BankViewModel> self(this);
    m_bookingMatched = true;
    Q_EMIT changed();
    BankOutcome outcome;
    try {
        BookMatchedResult answer = co_await m_api.bank().bookMatchedBankTransactions(token(), includeMedium);
        if (!self)
            co_return BankOutcome{true, true, {}};
        outcome.message = Strings::plural(QStringLiteral("bank.book_matched_result"), answer.booked,
                                          {{QStringLiteral("booked"), QString::number(answer.booked)},
                                           {QStringLiteral("skipped"), QString::number(answer.skipped.size())}});
        // The answer is moved out last, since the message above still reads its counts.
        if (result)
            *result = std::move(answer);
    } catch (const ApiException& e) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        outcome = BankOutcome{false, false, e.message};
    } catch (const std::exception&) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        // Done perhaps, though the answer could not be read: the list shows what the bank holds.
        outcome = BankOutcome{false, false, actionResultOf(std::current_exception(), ActionKind::write).message};
        m_query->run();
    }
    m_bookingMatched = false;
    notifyChanged();
    co_return outcome;
}

// The transaction is taken by value, so the coroutine keeps its own copy while the list it came
// from may be replaced. Without manual details the three optional fields stay empty and the
// request names only the transaction.
QCoro::Task<BankOutcome> BankViewModel::submitBook(BankTransaction transaction, std::optional<BankManualBooking> manual)
{
    if (m_disposed)
        co_return BankOutcome{false, true, {}};
    QPointer<BankViewModel> self(this);
    m_busyId = transaction.id;
    Q_EMIT changed();
    std::optional<std::int64_t> accountId;
    std::optional<QString> label;
    std::optional<std::int64_t> thirdPartyId;
    if (manual) {
        accountId = manual->accountId;
        const QString trimmed = manual->label.trimmed();
        // A label of spaces alone is sent as no label.
        if (!trimmed.isEmpty())
            label = trimmed;
        thirdPartyId = manual->thirdPartyId;
    }
    BankOutcome outcome;
    try {
        // The wait ends here, and the model is tested before its query is rerun.
        const BankTransaction booked =
            co_await m_api.bank().bookBankTransaction(token(), transaction.id, accountId, label, thirdPartyId);
        if (!self)
            co_return BankOutcome{true, true, {}};
        outcome.message = bankBookedDoneText(booked);
        m_query->run();
    } catch (const ApiException& e) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        outcome = BankOutcome{false, false, e.message};
    } catch (const std::exception&) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        // Done perhaps, though the answer could not be read: the list shows what the bank holds.
        outcome = BankOutcome{false, false, actionResultOf(std::current_exception(), ActionKind::write).message};
        m_query->run();
    }
    // Whichever row operation ends first clears the mark.
    m_busyId.reset();
    notifyChanged();
    co_return outcome;
}

// One call serves both directions, with restore telling the server which. Success carries no
// message; the rerun query shows the new state of the row.
QCoro::Task<BankOutcome> BankViewModel::ignore(BankTransaction transaction, bool restore)
{
    if (m_disposed)
        co_return BankOutcome{false, true, {}};
    QPointer<BankViewModel> self(this);
    m_busyId = transaction.id;
    Q_EMIT changed();
    BankOutcome outcome;
    try {
        const BankTransaction changedRow =
            co_await m_api.bank().ignoreBankTransaction(token(), transaction.id, restore);
        Q_UNUSED(changedRow);
        if (!self)
            co_return BankOutcome{true, true, {}};
        m_query->run();
    } catch (const ApiException& e) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        outcome = BankOutcome{false, false, e.message};
    } catch (const std::exception&) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        // Done perhaps, though the answer could not be read: the list shows what the bank holds.
        outcome = BankOutcome{false, false, actionResultOf(std::current_exception(), ActionKind::write).message};
        m_query->run();
    }
    m_busyId.reset();
    notifyChanged();
    co_return outcome;
}

// Fetches the accounts and third parties for booking once and keeps them. Each list is stored as
// soon as it arrives, so if the second request fails, the next call asks only for that one.
QCoro::Task<BankOutcome> BankViewModel::loadBookingLists()
{
    QPointer<BankViewModel> self(this);
    try {
        if (!m_accounts) {
            const std::vector<Account> all = co_await m_api.bookkeeping().accounts(token());
            if (!self)
                co_return BankOutcome{false, true, {}};
            // Filtered before it is stored, so the list held has only the accounts offered for
            // booking.
            m_accounts = bankBookingAccounts(all);
        }
        if (!m_thirdParties) {
            std::vector<ThirdParty> parties = co_await m_api.thirdParties().thirdParties(token());
            if (!self)
                co_return BankOutcome{false, true, {}};
            m_thirdParties = std::move(parties);
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return BankOutcome{false, true, {}};
        co_return BankOutcome{false, false, failureText(e)};
    }
    co_return BankOutcome{};
}

// Asks all three sources again with the current filters; the filters, the cursor and the selection
// are not reset here.
void BankViewModel::reload()
{
    if (m_disposed)
        return;
    m_query->run();
    reloadCoda();
    m_cards->reload(fiscalYearStart(), fiscalYearEnd());
    Q_EMIT changed();
}

// May be called early and again from the destructor; the second call does nothing. The flag is set
// before the query is disposed, so a signal sent from there is already ignored by onAnswer.
void BankViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_query)
        m_query->dispose();
}

} // namespace kv
