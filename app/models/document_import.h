#pragma once
// A dropped or picked file on its way through the service's analysis: the import
// with the data the analysis read (also written back by the review dialog), the
// answer of an upload, the analysis engines, and the answer of the validation that
// turns an import into a document.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/duplicate_candidate.h"
#include "models/json_read.h"

namespace kv {

// The other party as read from a document.
struct ExtractedCounterparty {
    std::optional<QString> name;
    std::optional<QString> vatNumber;
    std::optional<QString> enterpriseNumber;
    std::optional<QString> address;
    std::optional<QString> iban;
    std::optional<QString> bic;
    std::optional<QString> email;
    std::optional<QString> phone;

    static ExtractedCounterparty fromJson(const Json& json);
    static ExtractedCounterparty fromJson(const JsonView& json);
    Json toJson() const;
    // Puts the party the user picked into the extracted data: the name is always the
    // one given; the VAT number only replaces the old one when a number is given.
    ExtractedCounterparty copyWith(const std::optional<QString>& name,
                                   const std::optional<QString>& vatNumber = std::nullopt) const;
};

// One line as read from a document.
struct ExtractedLine {
    std::optional<QString> description;
    JsonNumber quantity = JsonNumber(std::int64_t(1)); // 1 when the document shows none
    JsonNumber unitPrice;
    JsonNumber vatRate; // percent
    JsonNumber amountNet;
    JsonNumber amountVat;
    JsonNumber amountGross;
    std::optional<QString> accountSuggestion;

    static ExtractedLine fromJson(const Json& json);
    static ExtractedLine fromJson(const JsonView& json);
    Json toJson() const;
};

// One VAT rate of the extracted totals.
struct ExtractedVatBreakdown {
    JsonNumber rate;
    JsonNumber base;
    JsonNumber amount;

    static ExtractedVatBreakdown fromJson(const Json& json);
    static ExtractedVatBreakdown fromJson(const JsonView& json);
    Json toJson() const;
};

// The totals as read from a document.
struct ExtractedTotals {
    JsonNumber net;
    JsonNumber vat;
    JsonNumber gross;
    std::vector<ExtractedVatBreakdown> vatBreakdown;

    static ExtractedTotals fromJson(const Json& json);
    static ExtractedTotals fromJson(const JsonView& json);
    Json toJson() const;
};

// What the analysis read from a document, as the review dialog shows and corrects it.
struct ExtractedDocument {
    // "invoice", "credit_note", "receipt", "vat_stub", "parking", "proforma", "unknown"
    QString documentType = QStringLiteral("unknown");
    std::optional<QString> direction; // "sale" or "purchase"
    ExtractedCounterparty counterparty;
    std::optional<QString> number;
    std::optional<QDateTime> date;
    std::optional<QDateTime> dueDate;
    std::optional<QString> structuredCommunication;
    QString currency = QStringLiteral("EUR");
    std::vector<ExtractedLine> lines;
    ExtractedTotals totals;
    std::optional<QString> iban;   // from "payment"
    std::optional<QString> bic;    // from "payment"
    std::optional<QString> nature; // "receipt", "vat_stub", "parking"
    // A fraction of 1 or a percentage, as the engine gives it.
    std::optional<JsonNumber> confidence;
    std::optional<QString> language;

    static ExtractedDocument fromJson(const Json& json);
    static ExtractedDocument fromJson(const JsonView& json);
    // Every key, in the service's order; dates as YYYY-MM-DD of their own calendar day.
    Json toJson() const;
};

// One uploaded file under analysis on the service.
struct DocumentImport {
    std::int64_t id = 0;
    std::optional<QString> batchId;
    QString originalName;
    std::optional<QString> mime;
    std::int64_t size = 0;
    QString kind = QStringLiteral("other"); // "pdf", "image", "xml", "zip"
    // "queued", "analyzing", "ready", "needs_review", "duplicate", "error", "validated", "merged"
    QString status = QStringLiteral("queued");
    std::int64_t progress = 0; // 0..100
    // "upload", "text", "ai", "lines", "match", "done"
    std::optional<QString> step;
    std::optional<QString> engine;
    std::optional<ExtractedDocument> extracted;
    QStringList warnings;
    std::optional<QString> error;
    std::optional<std::int64_t> suggestedThirdPartyId;
    // "vat", "enterprise", "iban", "name", "brevalund", "manual"
    std::optional<QString> suggestedThirdPartyVia;
    std::optional<QString> suggestedDirection;
    std::optional<std::int64_t> duplicateOfImportId;
    std::optional<std::int64_t> importedDocumentId;
    std::optional<std::int64_t> brevalundDocumentId;
    std::optional<QDateTime> brevalundLockedAt;
    std::optional<QString> fileUrl;
    std::optional<QString> thumbnailUrl;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> finishedAt;
    std::vector<DuplicateCandidate> duplicates; // highest score first
    std::optional<QString> duplicateLevel;      // "exact", "probable", "possible"
    std::optional<std::int64_t> mergedIntoDocumentId;
    std::optional<std::int64_t> mergedIntoImportId;
    std::vector<MergeOption> mergeOptions;

    static DocumentImport fromJson(const Json& json);
    static DocumentImport fromJson(const JsonView& json);

    bool isRunning() const;
    bool isPendingValidation() const;
    bool isDuplicate() const;
    bool isValidated() const;
    bool isMerged() const;
    // Position of the step in the analysis order, 0 for none or an unknown step.
    int stepIndex() const;
    // The highest score, the earliest on a tie.
    std::optional<DuplicateCandidate> bestDuplicate() const;
    std::optional<QString> effectiveDuplicateLevel() const;
    // An exact or probable duplicate holds the import back.
    bool hasBlockingDuplicate() const;

    struct Changes {
        std::optional<QString> duplicateLevel;
        bool clearDuplicateLevel = false; // wins over duplicateLevel
        std::optional<std::vector<MergeOption>> mergeOptions;
    };
    // A copy with a new candidate list; level and options stay unless `changes` says otherwise.
    DocumentImport copyWith(std::vector<DuplicateCandidate> duplicates) const;
    DocumentImport copyWith(std::vector<DuplicateCandidate> duplicates, const Changes& changes) const;
    // The import once the user declared `candidate` not to be a duplicate.
    DocumentImport withoutDuplicate(const DuplicateCandidate& candidate) const;
    // The stronger of two duplicate levels; `a` on equal strength.
    static QString strongerLevel_(const QString& a, const QString& b);
};

// The answer of an upload of one or more files.
struct DocumentImportBatch {
    QString batchId;
    std::vector<DocumentImport> imports;

    static DocumentImportBatch fromJson(const Json& json);
    static DocumentImportBatch fromJson(const JsonView& json);
};

// One analysis engine that the dossier can use for imports.
struct ImportEngine {
    QString id;
    bool configured = false;

    static ImportEngine fromJson(const Json& json);
    static ImportEngine fromJson(const JsonView& json);
};

// What became of the validated document in the maker's sibling product.
struct ImportBrevalundResult {
    std::optional<QString> status;
    std::optional<std::int64_t> documentId;
    bool locked = false;

    static ImportBrevalundResult fromJson(const Json& json);
    static ImportBrevalundResult fromJson(const JsonView& json);
};

// The answer of the validation of an import.
struct ImportValidationResult {
    DocumentImport import;
    std::optional<EntryRef> entry; // when the validation also booked the document
    ImportBrevalundResult brevalund;

    static ImportValidationResult fromJson(const Json& json);
    static ImportValidationResult fromJson(const JsonView& json);
};

} // namespace kv
