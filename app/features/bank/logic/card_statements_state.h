#pragma once
// The card-statements card of the bank view: the state it keeps between builds (the card
// filter, the expanded statements and their line requests, the busy mark) and the rules that
// turn the service's statements into what the card shows (cards, filter, year groups, chips,
// line details and justification).
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/card_statement.h"
#include "util/tone.h"

namespace kv {

// One chip: its text, colour, icon name (of the kit's icon set; empty for none), tooltip and the
// address a click opens (supporting documents only).
struct BankChip {
    QString text;
    Tone tone = Tone::slate; // the same in every theme
    QString icon;
    QString tooltip;
    QString url;
    bool operator==(const BankChip&) const = default;
};

// ---- cards and filter -------------------------------------------------------------------------

// The last four digits, else the name, else "".
QString cardKey(const CardStatementCard& card);
// The answer's cards; without any, the cards of the statements under their key (first met
// stands for its key, empty keys skipped), in order of first appearance.
std::vector<CardStatementCard> statementCards(const CardStatementsResult& result);
// The filter in force: `filter` when one of `cards` has that key, else none (all cards).
std::optional<QString> effectiveCardFilter(const std::vector<CardStatementCard>& cards,
                                           const std::optional<QString>& filter);
// The statements shown: all of them without a filter in force, else those of that card.
std::vector<CardStatement> shownStatements(const CardStatementsResult& result, const std::optional<QString>& filter);

// ---- year groups ------------------------------------------------------------------------------

// The year of the period end, else of the start, else of the debit date.
std::optional<int> statementYear(const CardStatement& statement);
struct CardYearGroup {
    std::optional<int> year;  // none: the group without a heading, last
    std::vector<int> indices; // into the statements shown, in the answer's order
};
std::vector<CardYearGroup> cardYearGroups(const std::vector<CardStatement>& shown);

// ---- row --------------------------------------------------------------------------------------

// "05/03"
QString dayMonth(const QDateTime& date);
// The card's label, else "Carte".
QString statementCardText(const CardStatement& statement);
// Total, debit, gap (only when "balanced" is false) and lines chips, in that order.
std::vector<BankChip> statementChips(const CardStatement& statement, const QString& language);
// "{lines} lignes · {matched} paiements retrouvés · {justified} justifiées"
QString statementSummaryText(const CardStatement& statement);
// The preview's subtitle: the card's label, else the file name.
QString statementPreviewSubtitle(const CardStatement& statement);
// "Ouvrir le relevé (PDF)" with a file, else the "not available yet" text.
QString statementPdfTooltip(const CardStatement& statement);

// ---- lines ------------------------------------------------------------------------------------

// The description, else the merchant, else the payment label, else "".
QString cardLineLabel(const CardStatementLine& line);
// Merchant (when not the description), city, country, channel, the original amount and its rate,
// joined by " · ".
QString cardLineDetails(const CardStatementLine& line);
BankChip cardLineJustification(const CardStatementLine& line);
// The transaction date, else the booking date.
std::optional<QDateTime> cardLineDate(const CardStatementLine& line);

// ---- state ------------------------------------------------------------------------------------

// A statement's line request as the card shows it.
struct StatementDetail {
    bool loading = true;
    std::optional<CardStatement> statement;
    std::optional<QString> error;
};

// The card's own state, held by the bank view's model. Both requests run through the injected
// loaders; list answers overtaken by a newer request are dropped.
class CardStatementsState : public QObject {
    Q_OBJECT
public:
    using ListLoader = std::function<QCoro::Task<CardStatementsResult>(QDate from, QDate to)>;
    using DetailLoader = std::function<QCoro::Task<CardStatement>(std::int64_t statementId)>;

    CardStatementsState(ListLoader list, DetailLoader detail, QObject* parent = nullptr);
    ~CardStatementsState() override;

    // The fiscal year's bounds; the view's period and journal play no part. Empties the line
    // requests and asks again at once for the statements still expanded.
    void reload(QDate from, QDate to);

    bool loading() const { return m_loading; }
    bool answered() const { return m_answered; }
    const std::optional<QString>& error() const { return m_error; }
    const CardStatementsResult& result() const { return m_result; }
    // The statements in the answer, before the card filter (the title's count).
    int totalCount() const { return static_cast<int>(m_result.data.size()); }
    std::vector<CardStatementCard> cards() const { return statementCards(m_result); }
    // The statements shown after the card filter.
    std::vector<CardStatement> shown() const { return shownStatements(m_result, m_filter); }
    const CardStatement* statement(std::int64_t id) const;

    bool expanded() const { return m_expanded; }
    void setExpanded(bool on);
    void toggleExpanded() { setExpanded(!m_expanded); }

    const std::optional<QString>& cardFilter() const { return m_filter; }
    void setCardFilter(std::optional<QString> key);

    const std::optional<std::int64_t>& busyId() const { return m_busyId; }
    void setBusy(std::int64_t id);
    void clearBusy();
    bool canFetch(const CardStatement& statement) const;

    bool isExpanded(std::int64_t statementId) const { return m_expandedIds.contains(statementId); }
    // Collapses, or expands and asks for the lines once between reloads.
    void toggleStatement(std::int64_t statementId);
    // None while no request was made for it.
    const StatementDetail* detail(std::int64_t statementId) const;
    // How many line requests were made (for the checks that a request is made once).
    int detailRequests() const { return m_detailRequests; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runList(QDate from, QDate to, std::uint64_t generation);
    QCoro::Task<void> runDetail(std::int64_t statementId, std::uint64_t generation);
    void requestDetail(std::int64_t statementId);

    ListLoader m_list;
    DetailLoader m_detail;
    std::uint64_t m_generation = 0;       // list requests
    std::uint64_t m_detailGeneration = 0; // raised by each reload
    bool m_loading = false;
    bool m_answered = false;
    std::optional<QString> m_error;
    CardStatementsResult m_result;
    bool m_expanded = true;
    std::optional<QString> m_filter;
    std::optional<std::int64_t> m_busyId;
    QSet<std::int64_t> m_expandedIds;
    QHash<std::int64_t, StatementDetail> m_details;
    int m_detailRequests = 0;
};

} // namespace kv
