#pragma once
// The graph view's state without its widgets: the load number that lets only the latest answer
// count, the focus and its history, the period of the overview, the filters and the hidden set
// they give, the search's matches, the memory of the last tap that makes two taps a refocus,
// and the party picker's filter.
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/graph/logic/graph_data.h"
#include "models/third_party.h"
#include "services/endpoints/reports.h"

namespace kv::graph {

enum class GraphPeriod : std::uint8_t { fiscalYear, last3Months, custom };

struct DateSpan {
    QDate from;
    QDate to;
    bool operator==(const DateSpan&) const = default;
};

// The same day number three months back, overflow carried forward (31 May gives 3 March, or
// 2 March in a leap year).
QDate threeMonthsBefore(QDate today);

// Two taps on one card less than this apart refocus on it.
inline constexpr qint64 kDoubleTapMs = 340;

enum class TapOutcome : std::uint8_t { select, refocus };

class GraphViewState {
public:
    // `focus`: the node the view opens on; `fiscalYear`: the workspace's year, none on the page
    // opened on a node.
    GraphViewState(std::optional<QString> focus, std::optional<DateSpan> fiscalYear);

    // ---- loads ----
    // Starts a load: its number, loading on, the error cleared.
    int beginLoad();
    bool isCurrent(int load) const { return load == m_loadSeq; }
    // Ends a load that is still current (an overtaken one changes nothing): the error text when
    // it failed. Answers whether it was current.
    bool endLoad(int load, std::optional<QString> error);
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    // What the load asks for.
    GraphFilter request(QDate today) const;

    // ---- focus and history ----
    const std::optional<QString>& focus() const { return m_focus; }
    const std::vector<std::optional<QString>>& history() const { return m_history; }
    // Each answers whether the focus changed (and so a load is due).
    bool refocus(const GraphNode& node);
    bool pickParty(std::int64_t partyId);
    bool overview();
    bool back();

    // ---- period ----
    GraphPeriod period() const { return m_period; }
    const std::optional<DateSpan>& customRange() const { return m_customRange; }
    const std::optional<DateSpan>& fiscalYear() const { return m_fiscalYear; }
    DateSpan range(QDate today) const;
    // Leaves focus mode without touching the history; a custom range is set first.
    void pickPeriod(GraphPeriod period, std::optional<DateSpan> custom = std::nullopt);
    // The chip shown as chosen: only in the overview.
    std::optional<GraphPeriod> chosenPeriod() const;

    // ---- filters ----
    bool openOnly() const { return m_openOnly; }
    // Answers whether the change needs a reload (in the overview the service filters).
    bool setOpenOnly(bool on);
    bool showsKind(GraphKind kind) const { return m_kinds.contains(static_cast<int>(kind)); }
    void toggleKind(GraphKind kind);
    // The nodes the filters hide; `sceneFocus` is the focus the answer reported.
    QSet<QString> hiddenFor(const GraphData& data, const std::optional<QString>& sceneFocus) const;

    // ---- search ----
    // `amountText` writes an amount as the user reads it. Answers the id to select, if any.
    std::optional<QString> runSearch(const QString& text, bool next, const GraphData* data, const QSet<QString>& hidden,
                                     const std::function<QString(Decimal)>& amountText);
    const QStringList& matches() const { return m_matches; }
    int matchIndex() const { return m_matchIndex; }
    // "2/3", or none while the field is empty; an empty text for no match.
    std::optional<QString> searchCounter(const QString& fieldText) const;

    // ---- taps ----
    TapOutcome tap(const QString& nodeId, const QDateTime& at);

private:
    int m_loadSeq = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_focus;
    std::vector<std::optional<QString>> m_history;
    std::optional<DateSpan> m_fiscalYear;
    GraphPeriod m_period = GraphPeriod::fiscalYear;
    std::optional<DateSpan> m_customRange;
    bool m_openOnly = false;
    QSet<int> m_kinds{0, 1, 2, 3};
    QStringList m_matches;
    int m_matchIndex = 0;
    std::optional<QString> m_lastTapId;
    QDateTime m_lastTapAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
};

// The parties the picker lists for a query: by name, or by VAT number with spaces ignored; at
// most `cap` of them. `parties` are sorted by name first (sortParties).
inline constexpr int kPickerCap = 200;
std::vector<ThirdParty> filterParties(const std::vector<ThirdParty>& parties, const QString& query,
                                      int cap = kPickerCap);
void sortParties(std::vector<ThirdParty>& parties);

// A date as the period chip writes it: 31/03/2024.
QString chipDate(QDate date);

} // namespace kv::graph
