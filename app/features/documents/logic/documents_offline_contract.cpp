/*
 * Describes the documents to the offline layer and supplies the functions it calls for a corrected
 * line. documentLineChange turns a queued correction into a full answer and a small patch. The
 * overlay functions later lay that patch over the rows of the documents' list, finding the
 * document by the mutation's parent id and the line by its own id. documentsOfflineContract ties
 * these together under the resource name "document_lines".
 */
#include "features/documents/logic/documents_offline_contract.h"

#include <utility>
#include <vector>

#include "features/books/logic/books_offline_contract.h"
#include "models/json_tools.h"
#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

std::vector<PrefetchRequest> documentsPrefetch(const PrefetchScope& scope)
{
    const QString base = requests::companyPath(scope.token);
    return {
        prefetchRequest(60, base + u"/documents/series"_s),
        prefetchRequest(200, base + u"/documents"_s, Json{{"page", 1}, {"per_page", 100}}, true),
    };
}

// A line's new account: the line as cached (or its id alone) with the account laid over it.
QCoro::Task<OptimisticChange> documentLineChange(OptimisticLookup& lookup, OutboxRoute route, Json data)
{
    const DossierToken company = route.company;
    const std::optional<std::int64_t> accountId = jsonId(json::at(data, "account_id"));
    const std::optional<Json> account = co_await lookup.find(company, u"accounts"_s, accountId);
    Json patch = Json::object();
    // A correction without an account id writes an explicit null, so laying the patch over the
    // line clears the account instead of keeping the old one.
    patch["actual_account"] = accountId ? accountReference(account, accountId) : Json(nullptr);
    patch["corrected_at"] = lookup.now().toUTC().toString(Qt::ISODateWithMs).toStdString();
    const std::optional<Json> document = co_await lookup.find(company, u"documents"_s, route.parentId);
    std::optional<Json> line;
    // The line is looked up inside its cached document. If the document, its "lines" array or the
    // matching id is absent, `line` stays empty and the fallbacks below apply.
    if (const Json* lines = document ? json::at(*document, "lines") : nullptr; lines && lines->is_array())
        for (const Json& l : *lines)
            if (l.is_object() && route.id && jsonId(json::at(l, "id")) == route.id) {
                line = l;
                break;
            }
    OptimisticChange change;
    // The version comes from the line as cached, before the patch is applied; a line that is not
    // cached has no base version.
    change.baseVersion = line ? jsonId(json::at(*line, "version")) : std::nullopt;
    change.subject = recordSubjectOf(document);
    data["document_id"] = route.parentId ? Json(*route.parentId) : Json(nullptr);
    Json record = line ? *line : Json{{"id", route.id ? Json(*route.id) : Json(nullptr)}, {"position", 0}};
    // Only the patched keys are replaced, so the cached line's other fields survive in the answer.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        record[it.key()] = it.value();
    // The mark goes on the answer but not into the patch; documentLineOnRow sets it itself when it
    // shows the patch on a row.
    record["pending_sync"] = true;
    change.answer = std::move(record);
    change.optimistic = std::move(patch);
    change.data = std::move(data);
    co_return change;
}

bool documentsHasId(const Json& item, std::optional<std::int64_t> id)
{
    // A missing id matches nothing. Without the first test, an item lacking an id would equal an
    // absent id and be changed by mistake.
    return id && item.is_object() && jsonId(json::at(item, "id")) == id;
}

// A pending correction of a line shows on that line of its document's row.
void documentLineOnRow(const PendingMutation& m, Json& document)
{
    const auto lines = document.find("lines");
    if (lines == document.end() || !lines->is_array())
        return;
    for (Json& line : *lines) {
        if (!documentsHasId(line, m.id))
            continue;
        // A mutation without a patch changes no field, yet its line is still marked as pending
        // below.
        if (m.optimistic && m.optimistic->is_object())
            for (auto it = m.optimistic->begin(); it != m.optimistic->end(); ++it)
                line[it.key()] = it.value();
        line["pending_sync"] = true;
        return;
    }
}

// Only the documents' list shows the line, in the rows of its document.
bool documentLineTouches(const PendingMutation&, const QString& subPath) { return subPath == u"/documents"_s; }

std::optional<std::int64_t> documentLineRows(const PendingMutation& m, const QString& subPath)
{
    // The parent id names the document whose row is affected; for other paths there is no such
    // row.
    return documentLineTouches(m, subPath) ? m.parentId : std::nullopt;
}

void documentLineOverlay(const PendingMutation& m, const QString& subPath, std::optional<Json>& answer)
{
    if (!documentLineTouches(m, subPath) || !answer)
        return;
    // The rows are edited in place through this pointer, so the function returns nothing.
    Json* list = listOf(*answer);
    if (!list)
        return;
    for (Json& document : *list)
        if (documentsHasId(document, m.parentId))
            documentLineOnRow(m, document);
}

} // namespace

OfflineContract documentsOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"documents"_s;
    contract.prefetch = &documentsPrefetch;
    // The files of the listed documents.
    contract.fileLists = {PrefetchFileList{0, u"/documents"_s, {}, {}}};
    contract.queued = {
        QueuedRoute{{u"PATCH"_s, u"PUT"_s},
                    u"documents/{parent}/lines/{id}"_s,
                    u"document_lines"_s,
                    u"update"_s,
                    3,
                    std::nullopt,
                    false},
        QueuedRoute{{u"POST"_s}, u"documents/{id}/ignore"_s, u"documents"_s, u"action"_s, 3, std::nullopt, true},
        QueuedRoute{{u"POST"_s}, u"documents/{id}/book"_s, u"documents"_s, u"action"_s, 3, u"book"_s, false},
    };
    // The resource name stands in the queued route, in this builder and in the cached place below;
    // a rename has to change all three together.
    RecordBuilder lines;
    lines.resource = u"document_lines"_s;
    lines.change = &documentLineChange;
    lines.overlay = &documentLineOverlay;
    lines.touches = &documentLineTouches;
    lines.rowsOf = &documentLineRows;
    // The overlay calls this same function for each matching document, so both ways of updating a
    // row give the same result.
    lines.row = &documentLineOnRow;
    // A pulled or pushed line lies in its document's row of the documents' lists.
    contract.cachedPlaces = {CachedPlace{u"document_lines"_s, false, u"documents"_s, u"lines"_s}};
    contract.builders = {std::move(lines)};
    return contract;
}

} // namespace kv
