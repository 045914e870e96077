#pragma once
// Uploaded files that the service analyses before a user validates them into documents:
// upload, list, fetch, (re)start the analysis, correct, validate, merge, delete, the address
// of the uploaded file, the analysis engines, duplicate candidates, and the dossier's e-mail
// invoice inbox settings. None of these calls skips the offline layer.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "models/document_import.h"
#include "models/dossier_token.h"
#include "models/duplicate.h"
#include "models/paged_result.h"
#include "services/api_group.h"

namespace kv {

// A file picked for upload: streamed from `path`, or, for a file held in memory (no path),
// sent from `bytes`.
struct ImportFile {
    QString path{};
    QByteArray bytes{};
};

// A picked file that cannot be read: the upload is not sent. It is not an ApiException,
// since no request was made.
class UploadFileError : public std::runtime_error {
public:
    explicit UploadFileError(const QString& path);
    QString path;
};

struct DocumentImportListOptions {
    std::optional<QString> batchId{};             // not sent when empty
    std::optional<QString> brevalundDocumentId{}; // not sent when empty
    int perPage = 100;
    std::optional<QString> status{}; // not sent when empty
};

// The choices of a merge of an import into a document or another import.
struct ImportMerge {
    QString targetType{}; // the candidate's "type"
    std::int64_t targetId = 0;
    QString strategy{};
    std::optional<QString> keepLines{};    // only with a strategy that changes data
    std::optional<bool> pushToBrevalund{}; // only when the candidate lives in the sibling product
};

class ApiClientDocumentImports : ApiGroup {
public:
    // Always the first page.
    QCoro::Task<PagedResult<DocumentImport>> documentImports(DossierToken company,
                                                             DocumentImportListOptions options = {});
    QCoro::Task<DocumentImport> documentImport(DossierToken company, std::int64_t importId);
    QCoro::Task<DocumentImport> processDocumentImport(DossierToken company, std::int64_t importId);
    QCoro::Task<DocumentImport> retryDocumentImport(DossierToken company, std::int64_t importId);
    QCoro::Task<void> deleteDocumentImport(DossierToken company, std::int64_t importId);
    // Files are streamed from disk, not loaded; a file that cannot be read fails with
    // UploadFileError before anything is sent.
    QCoro::Task<DocumentImportBatch> uploadDocumentImports(DossierToken company, std::vector<ImportFile> files,
                                                           std::optional<QString> batchId);
    // The absolute address of the uploaded file; no request.
    QString documentImportFileUrl(const DossierToken& company, std::int64_t importId) const;
    QCoro::Task<std::vector<ImportEngine>> documentImportEngines(DossierToken company);
    // Fresh candidates on every call.
    QCoro::Task<DuplicatesResponse> documentImportDuplicates(DossierToken company, std::int64_t importId);
    QCoro::Task<Json> invoiceInboxConfig(DossierToken company);
    QCoro::Task<Json> updateInvoiceInboxConfig(DossierToken company, Json settings);

    QCoro::Task<DocumentImport> updateDocumentImport(DossierToken company, std::int64_t importId, Json extracted);
    QCoro::Task<ImportValidationResult> validateDocumentImport(DossierToken company, std::int64_t importId,
                                                               Json reviewed);
    QCoro::Task<MergeResult> mergeDocumentImport(DossierToken company, std::int64_t importId, ImportMerge merge);

    // The object of an import answer: its "data" object, else the answer object, else none
    // (which reads as the empty object). Never fails.
    static const Json& importMap(const Json& answer);
    static JsonView importMap(const JsonView& answer);

    // ---- building blocks, public for their tests ---------------------------------------------
    static Json listQuery(const DocumentImportListOptions& options);
    static Json mergeBody(const ImportMerge& merge);
    // The standard type of the name's extension (compared in lower case), else
    // "application/octet-stream".
    static QString contentTypeOf(const QString& fileName);
    static QString uploadName(const QString& path);
    static std::vector<ImportEngine> engines(const Json& answer);
    static std::vector<ImportEngine> engines(const JsonView& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDocumentImports(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
