#pragma once
// The firm's compliance dashboard without its widgets: the rows as the service sent them, the
// alert filter with its chips, the search, the sort, the selection, and which dossiers a batch
// refresh asks for and in how many requests.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "models/compliance_words.h"

namespace kv {

struct DashboardRow {
    Json raw;
    QString token;
    QString name;
    QString sortName; // the name in lower case
    QString haystack; // name, VAT number and code in lower case, for the search
    QStringList codes;
    double severity = 0;
    QString checkedAt;

    static DashboardRow read(const Json& row);
};

struct DashboardChip {
    QString filter; // "any", "all" or an alert code
    QString label;  // label, two spaces, count
    std::int64_t count = 0;
    bool selected = false;
};

class ComplianceDashboard {
public:
    // The service refreshes at most this many dossiers per request.
    static constexpr int kBatchLimit = 200;
    // The alert codes that have a chip, in chip order.
    static const QStringList& chipCodes();

    // A dashboard answer: rows and summary; a filter of "any" with nobody alerted becomes "all".
    void load(const Json& answer);

    const std::vector<DashboardRow>& rows() const { return m_rows; }
    // Counts the changes of rows() (a load, refreshed rows): what a view keeps of a row holds
    // while it stays the same.
    std::uint64_t rowsVersion() const { return m_rowsVersion; }
    std::int64_t total() const;
    std::int64_t withAlerts() const;

    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    const QString& sort() const { return m_sort; }
    void setSort(const QString& sort);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query) { m_query = query; }

    // Indices into rows(): those the filter and search keep, in the sort's order.
    std::vector<int> visible() const;
    std::vector<DashboardChip> chips() const;
    bool passesFilter(const DashboardRow& row) const;

    bool selecting() const { return m_selecting; }
    // Entering or leaving selection mode empties the selection.
    void setSelecting(bool on);
    const QStringList& selected() const { return m_selected; }
    bool isSelected(const QString& token) const { return m_selected.contains(token); }
    void toggle(const QString& token);
    // Adds the visible rows' tokens, keeping those already chosen.
    void selectAllVisible();

    // The chosen tokens in the order chosen; without a selection, the visible rows in order.
    QStringList batchTargets() const;
    // The targets cut into requests the service accepts, in order.
    static std::vector<QStringList> batches(const QStringList& targets, int limit = kBatchLimit);
    // Takes the refreshed rows of a batch answer's "data" in place of the rows of their tokens.
    void replaceRefreshed(const Json& data);

private:
    // Puts every row in the sort's order again: after a load, a new sort or refreshed rows.
    void reorder();

    std::vector<DashboardRow> m_rows;
    std::uint64_t m_rowsVersion = 0;
    // Every row in the sort's order, with its search text beside it. The order does not hang
    // on the search or the filter: a keystroke only walks it, and a stable sort of all rows
    // keeps any subset in the order a sort of that subset would give.
    std::vector<int> m_order;
    std::vector<QString> m_orderedHaystacks;
    std::vector<std::uint64_t> m_orderedCharacters; // which characters each of those holds
    Json m_summary = Json::object();
    QString m_filter = QStringLiteral("any");
    QString m_sort = QStringLiteral("severity");
    QString m_query;
    bool m_selecting = false;
    QStringList m_selected;
};

// The row's second line: VAT number, register and Peppol words, the last check's day.
QString dashboardRowSub(const DashboardRow& row, const QString& zone);

} // namespace kv
