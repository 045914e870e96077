/*
 * Lists, books, corrects, merges, exports and mails a dossier's documents, with one HTTP request
 * per call. Static builders turn filters and mail choices into JSON, and static readers turn
 * answers into labels, duplicate candidates or merge results; none of them needs a client. A call
 * combines a path, a builder's output and a reader around one awaited send. Merge answers are
 * unwrapped by the importMap of the document imports group, so a change there also affects this
 * code. The exports ask for raw bytes instead of JSON.
 */
#include "services/endpoints/documents.h"

#include "services/api_client_bytes.h"
#include "services/api_values.h"
#include "services/endpoints/document_imports.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString documentsPath(const DossierToken& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/documents"_s + tail;
}

// Document 7 with the tail "/lines/3" ends in "/documents/7/lines/3". Like documentsPath, it adds
// no slash before the tail, so the tail must start with one.
QString documentPath(const DossierToken& company, std::int64_t documentId, const QString& tail = {})
{
    return documentsPath(company, u"/"_s + seg(documentId) + tail);
}

// Makes an object with a single key, for requests that send one value; exportDocumentsZip adds a
// second key to the result. Reader lambdas below that name their parameter body hide this function
// inside themselves.
Json body(const char* key, Json value)
{
    Json out = Json::object();
    out[key] = std::move(value);
    return out;
}

} // namespace

// ---- bodies and readers ------------------------------------------------------------------

Json ApiClientDocuments::listQuery(std::optional<QString> direction, QDate from, int perPage,
                                   std::optional<QString> status, QDate to, std::optional<QString> type,
                                   const DocumentListOptions& options)
{
    // Only the search text is dropped when empty. Type, direction and status are sent whenever
    // they hold a value, even an empty string, so a caller that wants no filter must pass nullopt.
    Json query = Json::object();
    // The direction travels only with a sort key; without one, options.ascending has no effect.
    if (options.sort) {
        query["sort"] = values::text(*options.sort);
        query["dir"] = options.ascending ? "asc" : "desc";
    }
    if (type)
        query["type"] = values::text(*type);
    if (direction)
        query["direction"] = values::text(*direction);
    if (status)
        query["status"] = values::text(*status);
    if (options.q && !options.q->isEmpty())
        query["q"] = values::text(*options.q);
    // Both ends of the period are written on every call; unlike the other filters they are not
    // optional.
    query["from"] = values::date(from);
    query["to"] = values::date(to);
    if (options.thirdPartyId)
        query["third_party_id"] = *options.thirdPartyId;
    // The test is whether a limit is set, not whether it is non-zero, so a minimum of 0 is still
    // sent.
    if (options.amountMin)
        query["amount_min"] = values::amount(*options.amountMin);
    if (options.amountMax)
        query["amount_max"] = values::amount(*options.amountMax);
    query["page"] = options.page;
    query["per_page"] = perPage;
    return query;
}

// Uses the same filter keys as listQuery but no sort or paging, so the export covers the whole
// filter rather than one page. A filter added to one builder has to be added to the other for the
// export to match the list.
Json ApiClientDocuments::exportBody(const DocumentExportFilter& filter)
{
    Json out = Json::object();
    out["format"] = values::text(filter.format);
    if (filter.type)
        out["type"] = values::text(*filter.type);
    if (filter.direction)
        out["direction"] = values::text(*filter.direction);
    if (filter.status)
        out["status"] = values::text(*filter.status);
    if (!filter.q.isEmpty())
        out["q"] = values::text(filter.q);
    out["from"] = values::date(filter.from);
    out["to"] = values::date(filter.to);
    if (filter.thirdPartyId)
        out["third_party_id"] = *filter.thirdPartyId;
    if (filter.amountMin)
        out["amount_min"] = values::amount(*filter.amountMin);
    if (filter.amountMax)
        out["amount_max"] = values::amount(*filter.amountMax);
    return out;
}

Json ApiClientDocuments::mailBody(const DocumentMail& mail)
{
    Json out = Json::object();
    // Recipients and message are written even when empty; nothing here rejects a mail without
    // them.
    out["to"] = values::texts(mail.to);
    if (!mail.cc.isEmpty())
        out["cc"] = values::texts(mail.cc);
    // A subject of spaces only counts as none, and the key is left out. Otherwise the trimmed text
    // is sent: "  Invoices " becomes "Invoices".
    if (const QString subject = mail.subject.trimmed(); !subject.isEmpty())
        out["subject"] = values::text(subject);
    out["message"] = values::text(mail.message);
    // An empty id list is treated like an unset one. The ids and the export description are
    // independent of each other, so a mail can carry both, either or neither.
    if (mail.documentIds && !mail.documentIds->empty())
        out["document_ids"] = values::ids(*mail.documentIds);
    if (mail.exportDescription)
        out["export"] = *mail.exportDescription;
    out["as_link"] = mail.asLink;
    return out;
}

namespace {

// Journal code "VE" and number 42 give "VE 000042". The padding never shortens, so 1234567 keeps
// its seven digits. An answer without a "journal_entry" object gives an empty string, not an
// error.
template <typename V>
QString entryLabelOf(const V& answer)
{
    const auto entry = json::at(answer, "journal_entry");
    if (!entry || !entry->is_object())
        return {};
    QString code;
    if (const auto journal = json::at(*entry, "journal"); journal && journal->is_object())
        if (const auto c = json::at(*journal, "code"))
            code = json::textOf(c);
    const QString number = QString::number(json::int_(json::at(*entry, "number")));
    return code + u' ' + number.rightJustified(6, u'0');
}

} // namespace

QString ApiClientDocuments::entryLabel(const Json& answer) { return entryLabelOf(answer); }
QString ApiClientDocuments::entryLabel(const JsonView& answer) { return entryLabelOf(answer); }

namespace {

// Takes a bare list, or an object with the list under "duplicates" or else "data". Unlike the
// engines reader for imports, it has no early return for a missing list: what was found, or not
// found, goes to listFromJson.
template <typename V>
std::vector<DuplicateCandidate> duplicatesOf(const V& answer)
{
    if (answer.is_array())
        return DuplicateCandidate::listFromJson(answer);
    if (!answer.is_object())
        json::fail("answer", "a list or an object");
    auto list = json::at(answer, "duplicates");
    if (json::absent(list))
        list = json::at(answer, "data");
    return DuplicateCandidate::listFromJson(list);
}

// Tells two answer shapes apart after unwrapping "data". {"id": 9} without a "document" object is
// the merged document itself, while {"document": {"id": 9}} is a full merge result. When both keys
// are present, a "document" object wins.
template <typename V>
MergeResult mergeResultOf(const V& answer)
{
    // The reference serves both forms: it binds to the Json inside the answer, or extends the life
    // of the view that importMap returns by value.
    const auto& map = ApiClientDocumentImports::importMap(answer);
    const auto document = json::at(map, "document");
    const bool documentIsObject = document && document->is_object();
    if (!documentIsObject && !json::absent(json::at(map, "id"))) {
        // The service answered with the merged document itself.
        MergeResult result;
        // Only the document is filled in from this shape; the other members of the result keep
        // their defaults.
        result.document = ImportedDocument::fromJson(map);
        return result;
    }
    return MergeResult::fromJson(map);
}

} // namespace

std::vector<DuplicateCandidate> ApiClientDocuments::duplicates(const Json& answer) { return duplicatesOf(answer); }
std::vector<DuplicateCandidate> ApiClientDocuments::duplicates(const JsonView& answer) { return duplicatesOf(answer); }
MergeResult ApiClientDocuments::mergeResult(const Json& answer) { return mergeResultOf(answer); }
MergeResult ApiClientDocuments::mergeResult(const JsonView& answer) { return mergeResultOf(answer); }

// ---- calls ------------------------------------------------------------------------------

QCoro::Task<PagedResult<ImportedDocument>> ApiClientDocuments::documents(DossierToken company,
                                                                         std::optional<QString> direction, QDate from,
                                                                         int perPage, std::optional<QString> status,
                                                                         QDate to, std::optional<QString> type,
                                                                         DocumentListOptions options)
{
    Json query = listQuery(direction, from, perPage, status, to, type, options);
    const auto read = [](const HttpResponse& r) { return answers::page<ImportedDocument>(r); };
    co_return read(co_await send(request(u"GET"_s, documentsPath(company), std::nullopt, query)));
}

// Returns the label of the journal entry in the answer, or an empty string when the answer holds
// none, so an empty result alone does not mean that the call failed.
QCoro::Task<QString> ApiClientDocuments::bookDocument(DossierToken company, std::int64_t documentId)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& answer) { return entryLabel(answer); });
    };
    co_return read(co_await send(request(u"POST"_s, documentPath(company, documentId, u"/book"_s))));
}

// One endpoint serves both directions: the flag is always sent, false to ignore the document and
// true to bring it back.
QCoro::Task<ImportedDocument> ApiClientDocuments::ignoreDocument(DossierToken company, std::int64_t documentId,
                                                                 bool restore)
{
    co_return answers::record<ImportedDocument>(
        co_await send(request(u"POST"_s, documentPath(company, documentId, u"/ignore"_s), body("restore", restore))));
}

// Sends only the new account, and returns the corrected line rather than its document; a caller
// showing the document has to update it separately.
QCoro::Task<ImportedDocumentLine> ApiClientDocuments::correctDocumentLine(DossierToken company, std::int64_t documentId,
                                                                          std::int64_t lineId, std::int64_t accountId)
{
    co_return answers::record<ImportedDocumentLine>(co_await send(request(
        u"PATCH"_s, documentPath(company, documentId, u"/lines/"_s + seg(lineId)), body("account_id", accountId))));
}

QCoro::Task<std::vector<DuplicateCandidate>> ApiClientDocuments::documentDuplicates(DossierToken company,
                                                                                    std::int64_t documentId)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return duplicates(body); });
    };
    co_return read(co_await send(request(u"GET"_s, documentPath(company, documentId, u"/duplicates"_s))));
}

// The order of the ids matters: documentId is merged into targetId, so 7 and 12 give
// "/documents/7/merge-into/12". Swapping them reverses the merge.
QCoro::Task<MergeResult> ApiClientDocuments::mergeDocumentInto(DossierToken company, std::int64_t documentId,
                                                               std::int64_t targetId, QString strategy)
{
    HttpRequest r = request(u"POST"_s, documentPath(company, documentId, u"/merge-into/"_s + seg(targetId)),
                            body("strategy", values::text(strategy)));
    r.receiveTimeout = 120s;
    const auto read = [](const HttpResponse& a) {
        return answers::readBody(a, [](const auto& body) { return mergeResult(body); });
    };
    co_return read(co_await send(std::move(r)));
}

// The answer is awaited but not read, so completion without an exception is all the caller learns.
QCoro::Task<void> ApiClientDocuments::dismissDocumentDuplicate(DossierToken company, std::int64_t documentId,
                                                               std::int64_t otherId)
{
    co_await send(
        request(u"POST"_s, documentPath(company, documentId, u"/duplicates/"_s + seg(otherId) + u"/dismiss"_s)));
}

QCoro::Task<Json> ApiClientDocuments::documentEditor(DossierToken company, std::int64_t documentId)
{
    const auto read = [](const HttpResponse& r) { return answers::strictMap(r); };
    co_return read(co_await send(request(u"GET"_s, documentPath(company, documentId, u"/editor"_s))));
}

// The content becomes the whole PUT body unchanged. The result is the service's answer, not a copy
// of what was sent.
QCoro::Task<Json> ApiClientDocuments::saveDocumentEditor(DossierToken company, std::int64_t documentId, Json content)
{
    const auto read = [](const HttpResponse& r) { return answers::strictMap(r); };
    co_return read(
        co_await send(request(u"PUT"_s, documentPath(company, documentId, u"/editor"_s), std::move(content))));
}

// The filters go in the query of a POST without a body. With neither set the query is empty, and
// the request covers the dossier's documents with no restriction by type or direction.
QCoro::Task<BookAllResult> ApiClientDocuments::bookAllDocuments(DossierToken company, std::optional<QString> direction,
                                                                std::optional<QString> type)
{
    Json query = Json::object();
    if (type)
        query["type"] = values::text(*type);
    if (direction)
        query["direction"] = values::text(*direction);
    HttpRequest r = request(u"POST"_s, documentsPath(company, u"/book-all"_s), std::nullopt, std::move(query));
    r.sendTimeout = 300s;
    r.receiveTimeout = 300s;
    co_return answers::record<BookAllResult>(co_await send(std::move(r)));
}

QCoro::Task<QByteArray> ApiClientDocuments::exportDocumentsZip(DossierToken company,
                                                               std::vector<std::int64_t> documentIds, QString format)
{
    Json content = body("ids", values::ids(documentIds));
    content["format"] = values::text(format);
    HttpRequest r = request(u"POST"_s, documentsPath(company, u"/export-zip"_s), std::move(content));
    // Has to be set before send, since answerBytes expects the raw content of the file and not
    // parsed JSON.
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 180s;
    co_return answerBytes(co_await send(std::move(r)));
}

QCoro::Task<QByteArray> ApiClientDocuments::exportDocumentsFiltered(DossierToken company, DocumentExportFilter filter)
{
    HttpRequest r = request(u"POST"_s, documentsPath(company, u"/export"_s), exportBody(filter));
    r.responseType = ResponseType::Bytes;
    r.sendTimeout = 300s;
    r.receiveTimeout = 300s;
    co_return answerBytes(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientDocuments::sendDocumentsByMail(DossierToken company, DocumentMail mail)
{
    // This path is built by hand because mailing sits under "/mail/documents", outside the
    // "/documents" prefix that documentsPath adds.
    HttpRequest r = request(u"POST"_s, u"/companies/"_s + seg(company) + u"/mail/documents"_s, mailBody(mail));
    r.receiveTimeout = 180s;
    const auto read = [](const HttpResponse& a) { return answers::mapOrEmpty(a); };
    co_return read(co_await send(std::move(r)));
}

} // namespace kv
