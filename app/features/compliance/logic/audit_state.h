#pragma once
// What the audit trail of a dossier holds between its answers: the filters, the page of events
// on screen with their total, hash-chain report and actors, and which load may still change
// them. A page moves only with the events it names: a load that fails or is overtaken leaves
// the page, the events and their count as they were.
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "services/endpoints/cloud.h"
#include "util/date_ranges.h"

namespace kv::audit {

inline constexpr int kPerPage = 50;
// The service serves no page past this one, whatever the total.
inline constexpr int kLastPage = 100;

// The event families offered, in their order.
const QStringList& families();

struct Query {
    std::optional<QString> family;
    std::optional<std::int64_t> userId;
    std::optional<DateRange> period;
    QString search;

    // What the service is sent: the search trimmed, the period's end as its last second.
    AuditFilter filter() const;
    bool filtered() const;
    bool operator==(const Query&) const = default;
};

struct Pager {
    int page = 1;
    std::int64_t total = 0;

    bool shown() const { return total > kPerPage; }
    int pages() const;
    bool canGoBack() const { return page > 1; }
    bool canGoOn() const { return std::int64_t(page) * kPerPage < total && page < kLastPage; }
    QString text() const;
};

// True unless some object of the report says "ok": false.
bool chainOk(const Json& chain);

struct Actor {
    std::int64_t id = 0;
    QString label; // the name, else "#" and the id
};
// The actors that can be chosen: those whose id is a number, in the order received.
std::vector<Actor> offeredActors(const Json& actors);

struct Request {
    std::int64_t ticket = 0;
    Query query;
    int page = 1;
};

class State {
public:
    // The next load: the current filters at `page`. Only the latest request is applied.
    Request load(int page);
    // A change of filters: back to the first page, every event folded.
    Request reload();

    enum class Outcome { dropped, applied };
    Outcome apply(const Request& request, const Json& answer);
    // What a failed load leaves on screen: nothing (an overtaken one), the notice that takes the
    // empty list's place, or a message over the events that stay.
    enum class Failure { dropped, notice, message };
    Failure fail(const Request& request, const QString& text);

    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::vector<Json>& items() const { return m_items; }
    std::int64_t total() const { return m_total; }
    const Json& chain() const { return m_chain; }
    const Json& actors() const { return m_actors; }
    Pager pager() const { return {m_page, m_total}; }
    int page() const { return m_page; }

    Query query;
    QSet<QString> expanded;

private:
    std::int64_t m_ticket = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::vector<Json> m_items;
    std::int64_t m_total = 0;
    Json m_chain = Json::object();
    Json m_actors = Json::array();
    int m_page = 1;
};

// The key of an event in the expanded ids: the text form of its "id".
QString eventKey(const Json& event);

// "audit-" and the dossier's code (its public token without one), then the format.
QString exportFileName(const std::optional<QString>& code, const QString& token, const QString& format);

} // namespace kv::audit
