#pragma once
// The documents of one dossier: the inbox page by page, booking, setting aside, line
// corrections, duplicates, the full editor's content, booking in bulk, the two exports and
// mailing documents. None of these calls skips the offline layer: reads may come from its
// cache and changes may be queued.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/document.h"
#include "models/dossier_token.h"
#include "models/duplicate.h"
#include "models/paged_result.h"
#include "services/api_group.h"
#include "util/decimal.h"

namespace kv {

// The optional filters and the order of one inbox page.
struct DocumentListOptions {
    std::optional<QString> q{}; // not sent when empty
    std::optional<std::int64_t> thirdPartyId{};
    std::optional<Decimal> amountMin{};
    std::optional<Decimal> amountMax{};
    std::optional<QString> sort{}; // "dir" goes with it
    bool ascending = false;
    int page = 1;
};

// Every document matching these filters is exported; there is no order and no paging.
struct DocumentExportFilter {
    QString format{}; // "csv", "xlsx" or "zip"
    std::optional<QString> type{};
    std::optional<QString> direction{};
    std::optional<QString> status{};
    QString q{}; // not sent when empty
    QDate from{};
    QDate to{};
    std::optional<std::int64_t> thirdPartyId{};
    std::optional<Decimal> amountMin{};
    std::optional<Decimal> amountMax{};
};

// A mail of documents (or of an export) to a list of addresses.
struct DocumentMail {
    QStringList to{};
    QStringList cc{};                                       // not sent when empty
    QString subject{};                                      // trimmed; not sent when nothing is left
    QString message{};                                      // sent as typed
    std::optional<std::vector<std::int64_t>> documentIds{}; // not sent when empty
    std::optional<Json> exportDescription{};                // an export to attach
    bool asLink = false;                                    // a download link instead of attachments
};

class ApiClientDocuments : ApiGroup {
public:
    // An invalid date is sent as the bare key: the service then applies its own period.
    QCoro::Task<PagedResult<ImportedDocument>> documents(DossierToken company, std::optional<QString> direction,
                                                         QDate from, int perPage, std::optional<QString> status,
                                                         QDate to, std::optional<QString> type,
                                                         DocumentListOptions options = {});
    // The label of the entry just booked: journal code, a blank, the number on six digits.
    QCoro::Task<QString> bookDocument(DossierToken company, std::int64_t documentId);
    QCoro::Task<ImportedDocument> ignoreDocument(DossierToken company, std::int64_t documentId, bool restore);
    QCoro::Task<ImportedDocumentLine> correctDocumentLine(DossierToken company, std::int64_t documentId,
                                                          std::int64_t lineId, std::int64_t accountId);
    QCoro::Task<std::vector<DuplicateCandidate>> documentDuplicates(DossierToken company, std::int64_t documentId);
    QCoro::Task<MergeResult> mergeDocumentInto(DossierToken company, std::int64_t documentId, std::int64_t targetId,
                                               QString strategy);
    QCoro::Task<void> dismissDocumentDuplicate(DossierToken company, std::int64_t documentId, std::int64_t otherId);
    QCoro::Task<Json> documentEditor(DossierToken company, std::int64_t documentId);
    QCoro::Task<Json> saveDocumentEditor(DossierToken company, std::int64_t documentId, Json content);
    QCoro::Task<BookAllResult> bookAllDocuments(DossierToken company, std::optional<QString> direction,
                                                std::optional<QString> type);
    QCoro::Task<QByteArray> exportDocumentsZip(DossierToken company, std::vector<std::int64_t> documentIds,
                                               QString format);
    QCoro::Task<QByteArray> exportDocumentsFiltered(DossierToken company, DocumentExportFilter filter);
    // The service's receipt; the empty object when it answered something else.
    QCoro::Task<Json> sendDocumentsByMail(DossierToken company, DocumentMail mail);

    // ---- readers and bodies, public for their tests ----------------------------------
    static Json listQuery(std::optional<QString> direction, QDate from, int perPage, std::optional<QString> status,
                          QDate to, std::optional<QString> type, const DocumentListOptions& options);
    static Json exportBody(const DocumentExportFilter& filter);
    static Json mailBody(const DocumentMail& mail);
    static QString entryLabel(const Json& answer);
    static QString entryLabel(const JsonView& answer);
    static std::vector<DuplicateCandidate> duplicates(const Json& answer);
    static std::vector<DuplicateCandidate> duplicates(const JsonView& answer);
    static MergeResult mergeResult(const Json& answer);
    static MergeResult mergeResult(const JsonView& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDocuments(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
