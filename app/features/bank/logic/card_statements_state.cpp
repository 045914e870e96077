/*
 * Derives the card list, year groups, chips and line texts through free functions that keep
 * nothing, while CardStatementsState holds the last answer, the filter, the expanded ids and the
 * line requests. reload and toggleStatement start coroutines that carry the generation current
 * when they were sent; once the loader returns, an answer whose generation has moved on is
 * dropped. State changes are announced through the single signal changed, after which readers ask
 * the accessors again. The filter is stored as given and checked against the cards at each
 * reading, so it outlives an answer that lacks its card.
 */
#include "features/bank/logic/card_statements_state.h"

#include <QPointer>

#include <algorithm>

#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "services/api_exception.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

QString cardsAmount(const JsonNumber& value, const QString& language)
{
    return formatAmount(value.toDecimal(), AppPreferences::instance().state.value().numberFormat, language);
}

bool cardsNegative(const JsonNumber& value) { return value.toDecimal() < Decimal(); }

// The pointer must hold an exception, as rethrowing a null one is undefined; both coroutines pass
// current_exception from inside a handler. Something thrown that is not a std::exception gets the
// catalogue's general text.
QString cardsFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return Strings::of(u"cards.failed"_s);
    }
}

bool cardsFilled(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace

QString cardKey(const CardStatementCard& card)
{
    if (cardsFilled(card.lastFour))
        return *card.lastFour;
    if (cardsFilled(card.name))
        return *card.name;
    return {};
}

std::vector<CardStatementCard> statementCards(const CardStatementsResult& result)
{
    if (!result.cards.empty())
        return result.cards;
    std::vector<CardStatementCard> cards;
    // Statements with the keys 1234, none, 5678 and 1234 give two cards, 1234 and 5678; the card
    // kept for 1234 is that of the first statement.
    QSet<QString> seen;
    for (const CardStatement& statement : result.data) {
        if (!statement.card)
            continue;
        const QString key = cardKey(*statement.card);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        cards.push_back(*statement.card);
    }
    return cards;
}

std::optional<QString> effectiveCardFilter(const std::vector<CardStatementCard>& cards,
                                           const std::optional<QString>& filter)
{
    if (!filter)
        return std::nullopt;
    // The key has to match a card of the present answer: with cards 1234 and 5678, a filter of
    // 9999 left over from another period yields none, so the list shows everything instead of
    // nothing.
    const bool known = std::any_of(cards.begin(), cards.end(),
                                   [&](const CardStatementCard& card) { return cardKey(card) == *filter; });
    return known ? filter : std::nullopt;
}

std::vector<CardStatement> shownStatements(const CardStatementsResult& result, const std::optional<QString>& filter)
{
    const std::optional<QString> inForce = effectiveCardFilter(statementCards(result), filter);
    if (!inForce)
        return result.data;
    std::vector<CardStatement> shown;
    for (const CardStatement& statement : result.data) {
        if (statement.card && cardKey(*statement.card) == *inForce)
            shown.push_back(statement);
    }
    return shown;
}

std::optional<int> statementYear(const CardStatement& statement)
{
    // The first date present decides, so a period from 15 December 2023 to 14 January 2024 counts
    // as 2024. Looping over pointers spares copies of the optionals.
    for (const std::optional<QDateTime>* date : {&statement.periodEnd, &statement.periodStart, &statement.debitDate}) {
        if (*date)
            return (*date)->date().year();
    }
    return std::nullopt;
}

// The indices point into the very vector passed in and mean nothing for a list made under another
// filter or answer. Years 2023, none, 2024, 2023 first give 2023 {0, 3}, none {1}, 2024 {2}, and
// after sorting 2024, 2023, none.
std::vector<CardYearGroup> cardYearGroups(const std::vector<CardStatement>& shown)
{
    std::vector<CardYearGroup> groups;
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        const std::optional<int> year = statementYear(shown[static_cast<std::size_t>(i)]);
        // Two empty optionals compare equal, so all statements without a year land in one group.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const CardYearGroup& g) { return g.year == year; });
        if (group == groups.end()) {
            groups.push_back({year, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            group = groups.end() - 1;
        }
        group->indices.push_back(i);
    }
    // Latest year first, the statements without a year last.
    std::stable_sort(groups.begin(), groups.end(), [](const CardYearGroup& a, const CardYearGroup& b) {
        if (a.year && b.year)
            return *a.year > *b.year;
        return a.year.has_value() && !b.year.has_value();
    });
    return groups;
}

QString dayMonth(const QDateTime& date) { return date.date().toString(u"dd/MM"_s); }

QString statementCardText(const CardStatement& statement)
{
    return statement.card ? statement.card->label() : Strings::of(u"cards.unknown_card"_s);
}

std::vector<BankChip> statementChips(const CardStatement& statement, const QString& language)
{
    std::vector<BankChip> chips;
    chips.push_back(
        {cardsAmount(statement.total, language), cardsNegative(statement.total) ? Tone::red : Tone::green, {}, {}, {}});
    if (!statement.bankTransaction) {
        chips.push_back({Strings::of(u"cards.debit_unlinked"_s), Tone::amber, u"link_off"_s, {}, {}});
    } else {
        // The bank's value date goes before the statement's own debit date; with neither, the chip
        // still says that the debit is linked, without a day.
        const std::optional<QDateTime>& debited =
            statement.bankTransaction->valueDate ? statement.bankTransaction->valueDate : statement.debitDate;
        const QString text = debited ? Strings::of(u"cards.debited_on"_s, {{u"date"_s, dayMonth(*debited)}})
                                     : Strings::of(u"cards.debit_linked"_s);
        chips.push_back({text, Tone::teal, u"account_balance"_s, {}, {}});
    }
    // The service may not say whether the statement balances: only a plain "no" is a gap.
    if (statement.balanced == false)
        chips.push_back({Strings::of(u"cards.gap"_s), Tone::red, u"warning_amber"_s, {}, {}});
    // Exactly one of three chips is added. Open lines win; with none open, a parser or a line
    // count other than 0 is taken as a sign that the statement was read, so a parsed statement
    // with 0 lines shows as all justified.
    if (statement.openLines >= 1)
        chips.push_back({Strings::of(u"cards.open_lines"_s, {{u"count"_s, QString::number(statement.openLines)}}),
                         Tone::amber,
                         u"help_outline"_s,
                         {},
                         {}});
    else if (statement.parser || statement.linesCount != 0)
        chips.push_back({Strings::of(u"cards.all_justified"_s), Tone::green, u"check_circle"_s, {}, {}});
    else
        chips.push_back({Strings::of(u"cards.not_parsed"_s), Tone::slate, u"hourglass_empty"_s, {}, {}});
    return chips;
}

QString statementSummaryText(const CardStatement& statement)
{
    const auto part = [](const QString& key, std::int64_t n) {
        return Strings::plural(key, n, {{u"n"_s, QString::number(n)}});
    };
    return part(u"cards.summary_lines"_s, statement.linesCount) + u" · "_s
           + part(u"cards.summary_matched"_s, statement.matchedLines) + u" · "_s
           + part(u"cards.summary_justified"_s, statement.justifiedLines);
}

QString statementPreviewSubtitle(const CardStatement& statement)
{
    return statement.card ? statement.card->label() : statement.fileName.value_or(QString());
}

QString statementPdfTooltip(const CardStatement& statement)
{
    return Strings::of(statement.hasFile ? u"cards.open_pdf"_s : u"cards.pdf_unavailable"_s);
}

QString cardLineLabel(const CardStatementLine& line)
{
    for (const std::optional<QString>* text : {&line.description, &line.merchant, &line.paymentLabel}) {
        if (cardsFilled(*text))
            return **text;
    }
    return {};
}

QString cardLineDetails(const CardStatementLine& line)
{
    QStringList parts;
    if (cardsFilled(line.merchant) && line.merchant != line.description)
        parts.append(*line.merchant);
    for (const std::optional<QString>* text : {&line.city, &line.country, &line.channel}) {
        if (cardsFilled(*text))
            parts.append(**text);
    }
    if (const std::optional<QString> original = line.originalAmountLabel()) {
        parts.append(*original);
        // The rate is looked at only beside an original amount; a rate on its own is not shown.
        if (line.exchangeRate)
            parts.append(
                Strings::of(u"cards.exchange_rate"_s, {{u"rate"_s, json::textOf(line.exchangeRate->toJson())}}));
    }
    return parts.join(u" · "_s);
}

BankChip cardLineJustification(const CardStatementLine& line)
{
    if (line.status == u"matched"_s) {
        const QString matched = Strings::of(u"cards.status.matched"_s);
        // An empty number is treated like a missing one, so the chip falls back to the status text
        // instead of being blank.
        const std::optional<QString> number =
            line.document && cardsFilled(line.document->number) ? line.document->number : std::nullopt;
        QStringList tip{matched};
        if (line.document && cardsFilled(line.document->type)) {
            const QString key = u"documents.type."_s + *line.document->type;
            const QString type = Strings::of(key);
            // A text equal to its key is taken to mean that the catalogue has no entry for this
            // type, and the raw key is kept out of the tooltip.
            if (type != key)
                tip.append(type);
        }
        if (number)
            tip.append(*number);
        return {number.value_or(matched), Tone::green, u"receipt"_s, tip.join(u" · "_s), {}};
    }
    if (line.status == u"supporting"_s) {
        QStringList tip;
        QString url;
        if (line.supporting) {
            if (cardsFilled(line.supporting->label))
                tip.append(*line.supporting->label);
            if (cardsFilled(line.supporting->fileUrl)) {
                // The address and the hint that it can be opened are set together, so the tooltip
                // promises a click only when url is filled.
                url = *line.supporting->fileUrl;
                tip.append(Strings::of(u"cards.open_supporting"_s));
            }
        }
        return {Strings::of(u"cards.status.supporting"_s), Tone::green, u"attach_file"_s, tip.join(u" · "_s), url};
    }
    if (line.status == u"justified"_s) {
        QString text = Strings::of(u"cards.status.justified"_s);
        // The service writes some justifications as a word of its own ("document"): those read
        // as the catalogue names them, a justification written by a person as it stands.
        if (cardsFilled(line.justification))
            text = wordText(u"cards.justification."_s, *line.justification);
        else if (cardsFilled(line.paymentLabel))
            text = *line.paymentLabel;
        return {text, Tone::violet, u"label"_s, {}, {}};
    }
    // A status that matches none of the three words above, including an unfamiliar one, ends up
    // here as open.
    return {Strings::of(u"cards.status.open"_s), Tone::amber, u"help_outline"_s, {}, {}};
}

std::optional<QDateTime> cardLineDate(const CardStatementLine& line)
{
    return line.transactionDate ? line.transactionDate : line.bookingDate;
}

// ---- state ------------------------------------------------------------------------------------

CardStatementsState::CardStatementsState(ListLoader list, DetailLoader detail, QObject* parent)
    : QObject(parent), m_list(std::move(list)), m_detail(std::move(detail))
{}

CardStatementsState::~CardStatementsState() = default;

void CardStatementsState::reload(QDate from, QDate to)
{
    // Taking a new number makes every list request still under way stale, so only the latest
    // reload can write the result.
    const std::uint64_t generation = ++m_generation;
    m_loading = true;
    // The lines are asked again; the expanded statements stay expanded and ask at once.
    ++m_detailGeneration;
    // The number has to rise before the loop, because requestDetail reads it: requests sent here
    // carry the new one, and those still under way fail the check in runDetail.
    m_details.clear();
    for (std::int64_t id : std::as_const(m_expandedIds))
        requestDetail(id);
    // Emitted before the launch so that listeners see the loading mark before the outcome, even if
    // the loader answers without suspending.
    Q_EMIT changed();
    launch(runList(from, to, generation), u"card statements"_s);
}

QCoro::Task<void> CardStatementsState::runList(QDate from, QDate to, std::uint64_t generation)
{
    QPointer<CardStatementsState> self(this);
    std::optional<CardStatementsResult> result;
    std::optional<QString> failure;
    try {
        CardStatementsResult answer = co_await m_list(from, to);
        result = std::move(answer);
    } catch (...) {
        failure = cardsFailure(std::current_exception());
    }
    // self is tested first, because reading m_generation of a destroyed object would be undefined.
    // An overtaken answer leaves m_loading alone too: the newer request will clear it.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_answered = true;
    if (result) {
        m_error.reset();
        m_result = std::move(*result);
    } else {
        m_error = failure;
        // A failure also drops the statements of the earlier answer, so the error never stands
        // beside a list from another period.
        m_result = {};
    }
    Q_EMIT changed();
}

void CardStatementsState::requestDetail(std::int64_t statementId)
{
    // The entry must be there before the launch: runDetail writes into it and drops the answer if
    // it finds none. Its default state is loading.
    m_details.insert(statementId, StatementDetail{});
    ++m_detailRequests;
    launch(runDetail(statementId, m_detailGeneration), u"card statement lines"_s);
}

QCoro::Task<void> CardStatementsState::runDetail(std::int64_t statementId, std::uint64_t generation)
{
    QPointer<CardStatementsState> self(this);
    std::optional<CardStatement> statement;
    std::optional<QString> failure;
    try {
        CardStatement answer = co_await m_detail(statementId);
        statement = std::move(answer);
    } catch (...) {
        failure = cardsFailure(std::current_exception());
    }
    // A reload since then asked again: this answer belongs to the emptied map.
    if (!self || generation != m_detailGeneration)
        co_return;
    auto found = m_details.find(statementId);
    if (found == m_details.end())
        co_return;
    found->loading = false;
    found->statement = std::move(statement);
    found->error = failure;
    Q_EMIT changed();
}

const CardStatement* CardStatementsState::statement(std::int64_t id) const
{
    // The pointer leads into m_result and holds only until the next list answer replaces it.
    for (const CardStatement& statement : m_result.data) {
        if (statement.id == id)
            return &statement;
    }
    return nullptr;
}

void CardStatementsState::setExpanded(bool on)
{
    if (m_expanded == on)
        return;
    m_expanded = on;
    Q_EMIT changed();
}

void CardStatementsState::setCardFilter(std::optional<QString> key)
{
    if (m_filter == key)
        return;
    m_filter = std::move(key);
    Q_EMIT changed();
}

void CardStatementsState::setBusy(std::int64_t id)
{
    m_busyId = id;
    Q_EMIT changed();
}

void CardStatementsState::clearBusy()
{
    if (!m_busyId)
        return;
    m_busyId.reset();
    Q_EMIT changed();
}

bool CardStatementsState::canFetch(const CardStatement& statement) const
{
    // An empty busy mark differs from every id, so with nothing busy the file alone decides; while
    // 7 is busy, statement 7 is refused even with a file.
    return statement.hasFile && m_busyId != statement.id;
}

void CardStatementsState::toggleStatement(std::int64_t statementId)
{
    // remove tells whether the id was there, so one lookup both tests and collapses. The detail
    // entry stays, and expanding again shows it without a new request.
    if (m_expandedIds.remove(statementId)) {
        Q_EMIT changed();
        return;
    }
    m_expandedIds.insert(statementId);
    if (!m_details.contains(statementId))
        requestDetail(statementId);
    Q_EMIT changed();
}

const StatementDetail* CardStatementsState::detail(std::int64_t statementId) const
{
    const auto found = m_details.constFind(statementId);
    // This is the address of an entry inside the hash; a later insert or the clear in reload can
    // invalidate it, so read it at once and do not store it.
    return found == m_details.constEnd() ? nullptr : &*found;
}

} // namespace kv
