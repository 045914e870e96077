#pragma once
// The rules of a dossier's connector page, over the one documents answer the service gives:
// tolerant readers, the category filter, the visible rows, the counters, the selection and what
// a sending, an ignore or a restore takes of it, the connection's problems and the layouts the
// page takes at each width. Nothing here draws; the page only asks.
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/connector/logic/json_readers.h"
#include "models/json_read.h"
#include "util/decimal.h"

namespace kv::connector {

// ---- categories ---------------------------------------------------------------------------
// The filter values in the counters' order: "all", the service's categories, "duplicate" and
// "ignored".
const QStringList& filterValues();
bool isKnownCategory(const QString& category);
// The palette role a category is drawn in; "all" takes the ink, a category not known the muted
// ink.
enum class Role { ink, muted, accent, success, warning, error };
Role categoryRole(const QString& category);
// Its Material icon; a category not known takes the plain document.
QString categoryIcon(const QString& category);

struct Filters {
    QString category = QStringLiteral("all");
    std::optional<int> year;
    QString direction = QStringLiteral("all"); // "all", "sale" or "purchase"
    QString search;
    bool differFromStart() const;
};

bool isIgnored(const Json& row);
bool hasDuplicate(const Json& row);
QString rowKey(const Json& row);
// Whether a row passes the category filter `filter`.
bool matchesCategory(const Json& row, const QString& filter);
// The indexes into `items` of the rows the filters leave, in answer order.
std::vector<std::size_t> visibleRows(const std::vector<Json>& items, const Filters& filters);
// The number each tile shows: "all" counts loaded rows not ignored, the others the service's
// counts.
std::int64_t tileCount(const QString& value, const std::vector<Json>& items, const Json& counts);

// ---- selection ----------------------------------------------------------------------------
enum class HeaderCheck { none, some, all, disabled };
HeaderCheck headerCheck(const std::vector<Json>& items, const std::vector<std::size_t>& visible,
                        const QSet<QString>& selected);
// The header's check box used: every visible key leaves when all were selected, else all join.
void toggleVisible(const std::vector<Json>& items, const std::vector<std::size_t>& visible, QSet<QString>& selected);

// The connection lets documents go: sending on, uploads not refused, connected.
bool sendingPossible(const Json& connection);

struct SelectionSummary {
    int selected = 0;
    int eligible = 0;
    int ignorable = 0;
    int restorable = 0;
    int limit = 50;
    bool blocked = false;
    bool overLimit() const { return limit < eligible; }
    bool blockedHint() const { return blocked && eligible > 0; }
};
// The selected rows (`items` whose key is selected, in answer order) and what they allow.
std::vector<Json> selectedRows(const std::vector<Json>& items, const QSet<QString>& selected);
SelectionSummary summarise(const Json& answer, const std::vector<Json>& items, const QSet<QString>& selected);

struct SendPlan {
    std::vector<std::int64_t> ids;
    Decimal total;
};
// The document ids a sending of `rows` carries, and their total; rows that cannot be sent, are
// ignored or have no document id are left out.
SendPlan sendPlan(const std::vector<Json>& rows);
// The keys of `rows` whose ignored state differs from `ignored`.
QStringList ignoreKeys(const std::vector<Json>& rows, bool ignored);

// ---- the connection -----------------------------------------------------------------------
// What stands in the connection card's problem boxes, each a text of the catalogue.
// `zone`: the user's, for the date synchronisation stopped.
QStringList problems(const Json& connection, const QString& zone);
struct QuotaNumbers {
    std::int64_t forFile = 0;
    std::int64_t all = 0;
    std::int64_t max = 0;
};
QuotaNumbers quota(const Json& connection);

// ---- layouts ------------------------------------------------------------------------------
struct CounterLayout {
    int columns = 2;
    int lines = 1;
    int perLine = 9;
    int tileWidth = 0;
};
CounterLayout counterLayout(int width);

struct RowLayout {
    bool table = false;      // table rows, else cards
    bool typeColumn = false; // the table's type column
    bool sidePanel = false;  // the detail beside the list, else in a dialog
};
RowLayout rowLayout(int tabWidth);

// ---- progress -----------------------------------------------------------------------------
struct Progress {
    QString state;
    int percent = 0;
    QString label;
    QString error;
    QStringList log; // the last four, newest first
    bool ended() const;
};
Progress readProgress(const Json& answer);
// What the box shows between a sending's start and the service's first answer.
Progress queuedProgress();

} // namespace kv::connector
