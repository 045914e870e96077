// Laying the outbox's pending changes over the answers the views read.
#include <QStringList>

#include <algorithm>

#include "models/json_tools.h"
#include "offline/cache_text_list.h"
#include "offline/mutation_routing.h"
#include "offline/offline_contract.h"
#include "offline/outbox.h"
#include "util/json_view.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;
using OverlayQuery = QMap<QString, QString>;

// A with B laid over it, top level only (members of B replace those of A in place).
void overlayLay(Json& target, const std::optional<Json>& over)
{
    if (!over || !over->is_object())
        return;
    for (auto it = over->begin(); it != over->end(); ++it)
        target[it.key()] = it.value();
}

bool overlayHasId(const Json& item, std::optional<std::int64_t> id)
{
    return id && item.is_object() && jsonId(json::at(item, "id")) == id;
}

// A list answer that gained or lost items keeps its "total" in step, when it has a number.
void overlayBumpTotal(Json& answer, std::int64_t delta)
{
    if (!answer.is_object())
        return;
    const auto total = answer.find("total");
    if (total == answer.end() || !total->is_number())
        return;
    *total = jsonId(*total).value_or(0) + delta;
}

void overlayRecord(const PendingMutation& m, const QString& subPath, const QString& segment,
                   std::optional<Json>& answer)
{
    const bool creation = m.op == u"create"_s;
    const std::optional<qint64> key = creation ? m.tempId : m.id;
    if (!key || subPath != u"/"_s + segment + u"/"_s + QString::number(*key))
        return;
    if (creation) {
        if (m.optimistic)
            answer = jsonClone(*m.optimistic);
        return;
    }
    if ((m.op != u"update"_s && m.op != u"action"_s) || !answer || !answer->is_object())
        return;
    // The answer is the record, and overlay()'s own: laid over where it is, not copied first.
    Json& record = *answer;
    if (m.op == u"update"_s)
        overlayLay(record, m.data);
    overlayLay(record, m.optimistic);
    record["pending_sync"] = true;
}

// The row an update or an action makes of `row`: the change's data (an update's) and its
// optimistic values laid over a copy, marked pending; none when an action takes it out of a list
// filtered on the status it had (a booked or ignored item leaves it).
std::optional<Json> overlaidRow(const Json& row, const PendingMutation& m, const OverlayQuery& query)
{
    Json copy = row;
    if (m.op == u"update"_s)
        overlayLay(copy, m.data);
    overlayLay(copy, m.optimistic);
    copy["pending_sync"] = true;
    const auto status = query.constFind(u"status"_s);
    if (m.op == u"action"_s && status != query.constEnd()) {
        const OverlayQuery statusOnly{{u"status"_s, *status}};
        if (!matchesQuery(copy, statusOnly))
            return std::nullopt;
    }
    return copy;
}

void overlayCollection(const PendingMutation& m, const OverlayQuery& query, Json& answer)
{
    Json* list = listOf(answer);
    if (!list)
        return;
    if (m.op == u"create"_s) {
        const auto page = query.constFind(u"page"_s);
        if (!m.optimistic || (page != query.constEnd() && *page != u"1"_s) || !matchesQuery(*m.optimistic, query))
            return;
        for (const Json& item : *list)
            if (overlayHasId(item, m.tempId))
                return;
        list->insert(list->begin(), jsonClone(*m.optimistic));
        overlayBumpTotal(answer, 1);
        return;
    }
    if (m.op == u"delete"_s) {
        const auto before = static_cast<std::int64_t>(list->size());
        for (auto it = list->begin(); it != list->end();)
            it = overlayHasId(*it, m.id) ? list->erase(it) : it + 1;
        overlayBumpTotal(answer, static_cast<std::int64_t>(list->size()) - before);
        return;
    }
    if (m.op != u"update"_s && m.op != u"action"_s)
        return;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (!overlayHasId(*it, m.id))
            continue;
        std::optional<Json> edited = overlaidRow(*it, m, query);
        if (!edited) {
            list->erase(it);
            overlayBumpTotal(answer, -1);
            return;
        }
        *it = std::move(*edited);
        return;
    }
}

// Whether a row of the list outside a dossier is the one a change names by `key`; the row a
// tree or a view of its text alike.
template <typename Row>
bool outsideRowIs(const OutsideOverlay& outside, const QString& key, const Row& row)
{
    const auto value = json::at(row, outside.rowKey);
    return !json::absent(value) && json::textOf(value) == key;
}

bool overlayTouches(const RecordBuilder& builder, const PendingMutation& m, const QString& subPath)
{
    return !builder.touches || builder.touches(m, subPath);
}

std::optional<Json> overlayApply(const OfflineContracts& contracts, const PendingMutation& m, const QString& subPath,
                                 const OverlayQuery& query, std::optional<Json> answer)
{
    if (const RecordBuilder* builder = contracts.builderOf(m.resource); builder && builder->overlay) {
        builder->overlay(m, subPath, answer);
        return answer;
    }
    const QString segment = segmentOfResource(m.resource);
    if (subPath != u"/"_s + segment) {
        overlayRecord(m, subPath, segment, answer);
        return answer;
    }
    if (answer)
        overlayCollection(m, query, *answer);
    return answer;
}

// The list's "total" kept in step as overlayBumpTotal keeps it: rewritten whenever it is a
// number, a change of none too (3.0 then reads 3, as the tree's answer has it).
void overlayBumpTotalText(CacheTextList& list, std::int64_t delta)
{
    const std::optional<Json> total = list.member("total");
    if (!total || !total->is_number())
        return;
    list.setMember("total", Json(jsonId(*total).value_or(0) + delta));
}

// overlayCollection over the list's text: only the rows a change edits are built.
void overlayCollectionText(const PendingMutation& m, const OverlayQuery& query, CacheTextList& list)
{
    if (m.op == u"create"_s) {
        const auto page = query.constFind(u"page"_s);
        if (!m.optimistic || (page != query.constEnd() && *page != u"1"_s) || !matchesQuery(*m.optimistic, query))
            return;
        if (m.tempId && list.holds(*m.tempId))
            return;
        const Json record = jsonClone(*m.optimistic);
        list.insertFront(record, jsonId(json::at(record, "id")));
        overlayBumpTotalText(list, 1);
        return;
    }
    if (m.op == u"delete"_s) {
        const auto before = static_cast<std::int64_t>(list.size());
        if (m.id)
            list.removeId(*m.id);
        overlayBumpTotalText(list, static_cast<std::int64_t>(list.size()) - before);
        return;
    }
    if ((m.op != u"update"_s && m.op != u"action"_s) || !m.id)
        return;
    Json* row = list.item(*m.id);
    if (!row)
        return;
    std::optional<Json> edited = overlaidRow(*row, m, query);
    if (!edited) {
        list.removeFirst(*m.id);
        overlayBumpTotalText(list, -1);
        return;
    }
    *row = std::move(*edited);
}

} // namespace

std::optional<Json> Outbox::overlay(const QString& scope, const QString& path, const QMap<QString, QString>& query,
                                    std::optional<Json> answer) const
{
    if (m_changes.empty())
        return answer;
    if (const OutsideOverlay* outside = m_contracts.outsideOverlayOf(path)) {
        Json* list = answer ? listOf(*answer) : nullptr;
        if (!list)
            return answer;
        for (const Change& m : m_changes) {
            if (m->userScope != scope || m->resource != outside->resource || m->isRejected())
                continue;
            const QString key = outside->keyOf(*m);
            const auto row =
                std::find_if(list->begin(), list->end(), [&](const Json& r) { return outsideRowIs(*outside, key, r); });
            if (row != list->end())
                outside->applyRow(*m, *row);
        }
        return answer;
    }
    const std::optional<QString> company = companyOfPath(path);
    if (!company)
        return answer;
    const QString subPath = subPathOf(path);
    for (const Change& m : m_changes) {
        if (m->userScope != scope || m->company != *company || m->isRejected())
            continue;
        answer = overlayApply(m_contracts, *m, subPath, query, std::move(answer));
    }
    return answer;
}

std::optional<std::string> Outbox::overlayText(const QString& scope, const QString& path,
                                               const QMap<QString, QString>& query, std::string_view text) const
{
    if (const OutsideOverlay* outside = m_contracts.outsideOverlayOf(path))
        return overlayOutsideText(*outside, scope, text);
    const std::optional<QString> company = companyOfPath(path);
    if (!company)
        return std::nullopt;
    const QString subPath = subPathOf(path);
    // Only changes of the list this read is of edit it; a change of a record of another path
    // leaves the answer as it came, as overlayRecord does. A feature's own overlay edits the
    // reads it says it touches, here only where it names the rows it changes.
    struct Edit {
        const PendingMutation* change;
        const RecordBuilder* builder; // its rows' change; none: the generic one
    };
    std::vector<Edit> edits;
    for (const Change& m : m_changes) {
        if (m->userScope != scope || m->company != *company || m->isRejected())
            continue;
        if (const RecordBuilder* builder = m_contracts.builderOf(m->resource); builder && builder->overlay) {
            if (!overlayTouches(*builder, *m, subPath))
                continue;
            if (!builder->rowsOf || !builder->row)
                return std::nullopt;
            edits.push_back({m.get(), builder});
            continue;
        }
        const QString segment = segmentOfResource(m->resource);
        if (subPath == u"/"_s + segment) {
            edits.push_back({m.get(), nullptr});
            continue;
        }
        const std::optional<qint64> key = m->op == u"create"_s ? m->tempId : m->id;
        if (key && subPath == u"/"_s + segment + u"/"_s + QString::number(*key))
            return std::nullopt;
    }
    if (edits.empty())
        return std::string(text);
    auto owned = std::make_unique<std::string>(text);
    std::optional<CacheTextList> list = CacheTextList::read(owned);
    if (!list)
        return std::nullopt;
    for (const Edit& edit : edits) {
        if (!edit.builder) {
            overlayCollectionText(*edit.change, query, *list);
            continue;
        }
        if (const std::optional<std::int64_t> id = edit.builder->rowsOf(*edit.change, subPath))
            for (Json* row : list->items(*id))
                edit.builder->row(*edit.change, *row);
    }
    return list->text();
}

std::optional<std::string> Outbox::overlayOutsideText(const OutsideOverlay& outside, const QString& scope,
                                                      std::string_view text) const
{
    std::vector<const PendingMutation*> edits;
    for (const Change& m : m_changes)
        if (m->userScope == scope && m->resource == outside.resource && !m->isRejected())
            edits.push_back(m.get());
    if (edits.empty())
        return std::string(text);
    auto owned = std::make_unique<std::string>(text);
    std::optional<CacheTextList> list = CacheTextList::read(owned);
    if (!list)
        return std::nullopt;
    for (const PendingMutation* m : edits) {
        const QString key = outside.keyOf(*m);
        // Each row is asked where it lies; only the one the change edits is built (and one an
        // earlier change built is asked as its tree).
        for (std::size_t at = 0; at < list->size(); ++at) {
            bool is = false;
            if (const std::optional<std::string_view> stored = list->storedTextAt(at)) {
                const std::optional<bool> read =
                    readJsonText(*stored, [&](const auto& row) { return outsideRowIs(outside, key, row); });
                if (!read)
                    return std::nullopt;
                is = *read;
            } else {
                is = outsideRowIs(outside, key, *list->buildAt(at));
            }
            if (is) {
                outside.applyRow(*m, *list->buildAt(at));
                break;
            }
        }
    }
    return list->text();
}

bool Outbox::laysOver(const QString& scope, const QString& path) const
{
    if (m_changes.empty())
        return false;
    // The same choice of changes as overlay() makes.
    if (const OutsideOverlay* outside = m_contracts.outsideOverlayOf(path)) {
        return std::any_of(m_changes.begin(), m_changes.end(), [&](const Change& m) {
            return m->userScope == scope && m->resource == outside->resource && !m->isRejected();
        });
    }
    const std::optional<QString> company = companyOfPath(path);
    if (!company)
        return false;
    const QString subPath = subPathOf(path);
    return std::any_of(m_changes.begin(), m_changes.end(), [&](const Change& m) {
        if (m->userScope != scope || m->company != *company || m->isRejected())
            return false;
        const RecordBuilder* builder = m_contracts.builderOf(m->resource);
        return !builder || !builder->overlay || overlayTouches(*builder, *m, subPath);
    });
}

} // namespace kv
