/*
 * Decides what the graph view asks for and shows, while the loads themselves are run by the
 * caller. The caller changes the focus, period or filter, learns from methods such as refocus()
 * whether a load is due, then brackets that load with beginLoad() and endLoad(). In focus mode
 * request() sends just the focus and a depth, so the open-only filter moves into hiddenFor(); in
 * the overview it travels with the dates. runSearch() leaves its matches behind for later steps
 * and for searchCounter().
 */
#include "features/graph/logic/graph_view_state.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::graph {

QDate threeMonthsBefore(QDate today)
{
    int year = today.year();
    int month = today.month() - 3;
    // January to March reach into the year before: 15 January 2024 gives month -2, then 10, so 15
    // October 2023.
    if (month < 1) {
        month += 12;
        year -= 1;
    }
    return QDate(year, month, 1).addDays(today.day() - 1);
}

GraphViewState::GraphViewState(std::optional<QString> focus, std::optional<DateSpan> fiscalYear)
    : m_focus(std::move(focus)), m_fiscalYear(std::move(fiscalYear))
{
    if (!m_fiscalYear)
        m_period = GraphPeriod::last3Months;
}

int GraphViewState::beginLoad()
{
    m_loading = true;
    m_error.reset();
    // The new number makes answers to earlier loads stale, since isCurrent() accepts the latest
    // alone.
    return ++m_loadSeq;
}

bool GraphViewState::endLoad(int load, std::optional<QString> error)
{
    // A stale answer must not switch loading off or set an error: both belong to the newer load.
    if (!isCurrent(load))
        return false;
    m_loading = false;
    m_error = std::move(error);
    return true;
}

GraphFilter GraphViewState::request(QDate today) const
{
    GraphFilter filter;
    if (m_focus) {
        filter.focus = m_focus;
        filter.depth = 2;
        return filter;
    }
    const DateSpan span = range(today);
    filter.from = span.from;
    filter.to = span.to;
    filter.openOnly = m_openOnly;
    return filter;
}

bool GraphViewState::refocus(const GraphNode& node)
{
    const QString id = node.focusId();
    if (m_focus == id)
        return false;
    // An empty focus is pushed too, so back() can return to the overview.
    m_history.push_back(m_focus);
    m_focus = id;
    return true;
}

bool GraphViewState::pickParty(std::int64_t partyId)
{
    const QString id = u"third_party:"_s + QString::number(partyId);
    if (m_focus == id)
        return false;
    m_history.push_back(m_focus);
    m_focus = id;
    return true;
}

bool GraphViewState::overview()
{
    if (!m_focus)
        return false;
    m_history.push_back(m_focus);
    m_focus.reset();
    return true;
}

bool GraphViewState::back()
{
    if (m_history.empty())
        return false;
    m_focus = m_history.back();
    m_history.pop_back();
    return true;
}

DateSpan GraphViewState::range(QDate today) const
{
    if (m_period == GraphPeriod::custom && m_customRange)
        return *m_customRange;
    if (m_period == GraphPeriod::fiscalYear && m_fiscalYear)
        return *m_fiscalYear;
    // Also reached when custom is chosen with no range stored, or the fiscal year with none known.
    return DateSpan{threeMonthsBefore(today), today};
}

void GraphViewState::pickPeriod(GraphPeriod period, std::optional<DateSpan> custom)
{
    // Without a new range the earlier one stays, so custom can be chosen again.
    if (custom)
        m_customRange = custom;
    m_period = period;
    m_focus.reset();
}

std::optional<GraphPeriod> GraphViewState::chosenPeriod() const
{
    if (m_focus)
        return std::nullopt;
    return m_period;
}

bool GraphViewState::setOpenOnly(bool on)
{
    m_openOnly = on;
    return !m_focus;
}

void GraphViewState::toggleKind(GraphKind kind)
{
    const int k = static_cast<int>(kind);
    if (!m_kinds.remove(k))
        m_kinds.insert(k);
}

QSet<QString> GraphViewState::hiddenFor(const GraphData& data, const std::optional<QString>& sceneFocus) const
{
    QSet<QString> hidden;
    for (const GraphNode& node : data.nodes) {
        // The kind filter comes first and hides even the focus; the open-only filter below leaves
        // the focus visible.
        if (!showsKind(node.kind)) {
            hidden.insert(node.id);
            continue;
        }
        const bool settled = node.status == u"paid" || node.status == u"lettered" || node.status == u"linked";
        const bool openKind = node.kind == GraphKind::document || node.kind == GraphKind::bankTransaction;
        if (m_openOnly && m_focus && openKind && settled && node.id != sceneFocus)
            hidden.insert(node.id);
    }
    return hidden;
}

std::optional<QString> GraphViewState::runSearch(const QString& text, bool next, const GraphData* data,
                                                 const QSet<QString>& hidden,
                                                 const std::function<QString(Decimal)>& amountText)
{
    if (!data)
        return std::nullopt;
    const QString q = text.trimmed().toLower();
    if (q.isEmpty()) {
        m_matches.clear();
        return std::nullopt;
    }
    if (next) {
        // Stepping reuses the list of the last full search and wraps: with 3 matches, index 2 goes
        // to 0. The check keeps the modulo from dividing by zero.
        if (!m_matches.isEmpty())
            m_matchIndex = (m_matchIndex + 1) % static_cast<int>(m_matches.size());
    } else {
        m_matches.clear();
        for (const GraphNode& node : data->nodes) {
            if (hidden.contains(node.id))
                continue;
            const QString amount = node.amount ? amountText(*node.amount) : QString();
            const QString haystack = (node.label + u' ' + node.sublabel + u' ' + amount).toLower();
            if (haystack.contains(q))
                m_matches.push_back(node.id);
        }
        m_matchIndex = 0;
    }
    if (m_matches.isEmpty())
        return std::nullopt;
    return m_matches[m_matchIndex];
}

std::optional<QString> GraphViewState::searchCounter(const QString& fieldText) const
{
    if (fieldText.isEmpty())
        return std::nullopt;
    if (m_matches.isEmpty())
        return QString();
    return QString::number(m_matchIndex + 1) + u'/' + QString::number(m_matches.size());
}

TapOutcome GraphViewState::tap(const QString& nodeId, const QDateTime& at)
{
    if (m_lastTapId == nodeId && m_lastTapAt.msecsTo(at) < kDoubleTapMs) {
        // Forgetting the card makes a third quick tap a select: taps at 0, 200 and 400 ms give
        // select, refocus, select.
        m_lastTapId.reset();
        return TapOutcome::refocus;
    }
    m_lastTapId = nodeId;
    m_lastTapAt = at;
    return TapOutcome::select;
}

void sortParties(std::vector<ThirdParty>& parties)
{
    // Stable, so names that differ only in case keep the order they came in.
    std::stable_sort(parties.begin(), parties.end(),
                     [](const ThirdParty& a, const ThirdParty& b) { return a.name.toLower() < b.name.toLower(); });
}

std::vector<ThirdParty> filterParties(const std::vector<ThirdParty>& parties, const QString& query, int cap)
{
    const QString q = query.trimmed().toLower();
    // Spaces go from both sides of the VAT comparison, so "fr 12 3" finds "FR123". compact is not
    // empty unless q is, so a party without a VAT number can match by name only.
    QString compact = q;
    compact.remove(u' ');
    std::vector<ThirdParty> out;
    for (const ThirdParty& party : parties) {
        if (static_cast<int>(out.size()) >= cap)
            break;
        QString vat = party.vatNumber.value_or(QString()).toLower();
        vat.remove(u' ');
        if (q.isEmpty() || party.name.toLower().contains(q) || vat.contains(compact))
            out.push_back(party);
    }
    return out;
}

QString chipDate(QDate date) { return date.toString(u"dd/MM/yyyy"_s); }

} // namespace kv::graph
