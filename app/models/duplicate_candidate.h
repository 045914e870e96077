#pragma once
// The service's suspicion that a document or an imported file duplicates another one:
// the candidates with their likeness, the merge strategies, and the answer of an import's
// duplicate check. The import records (document_import.h) hold these, and the failure of
// a refused duplicate carries them, so they need nothing of the imports themselves.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

struct ImportedDocument;

// The other party of a candidate.
struct DuplicateCounterparty {
    std::optional<std::int64_t> id;
    std::optional<QString> name;
    std::optional<QString> vatNumber;

    static DuplicateCounterparty fromJson(const Json& json);
    static DuplicateCounterparty fromJson(const JsonView& json);
};

// One record that a document or an import may duplicate, with the facts the
// resolver puts side by side.
struct DuplicateCandidate {
    QString type = QStringLiteral("document"); // or "import"
    std::int64_t id = 0;
    int score = 0;                              // likeness in percent, 0..100
    QString level = QStringLiteral("possible"); // "exact", "probable", "possible"
    // "same_number", "same_amount", "close_date", "same_date", "same_counterparty",
    // "same_structured_communication", "same_iban_and_amount", "same_file", "recurring_period"
    QStringList reasons;
    std::optional<QString> label;
    std::optional<QString> number;
    std::optional<QDateTime> date;
    std::optional<QDateTime> dueDate;
    DuplicateCounterparty counterparty;
    std::optional<JsonNumber> amountNet;
    std::optional<JsonNumber> amountVat;
    std::optional<JsonNumber> amountGross;
    std::optional<QString> currency;
    std::optional<QString> communication;
    std::optional<std::int64_t> linesCount;
    std::optional<QString> status;
    std::optional<QString> origin; // "brevalund" or "kestravon" for a document
    bool hasFile = false;
    std::optional<QString> fileUrl;
    std::optional<QString> thumbnailUrl;
    bool pdfGenerated = false;
    bool booked = false;
    // Set when the candidate lives in the sibling product too, so a merge can be pushed there.
    std::optional<std::int64_t> brevalundDocumentId;
    bool locked = false;

    static DuplicateCandidate fromJson(const Json& json);
    static DuplicateCandidate fromJson(const JsonView& json);
    // Absent gives no candidates; a non-list fails the read; elements that are not
    // objects are skipped; the highest score comes first (ties keep the service's order).
    static std::vector<DuplicateCandidate> listFromJson(const Json* value);
    static std::vector<DuplicateCandidate> listFromJson(const Json& value) { return listFromJson(&value); }
    static std::vector<DuplicateCandidate> listFromJson(const JsonView& value);
    // An existing document seen as a candidate, so two documents compare in the same
    // view as an import against a candidate.
    static DuplicateCandidate fromDocument(const ImportedDocument& document, int score = 0,
                                           const QStringList& reasons = {});

    bool isDocument() const;
    // The number, else the label, else the party's name, else "#" and the id.
    QString shortLabel() const;
};

// One way to merge an import or a document into another record.
struct MergeOption {
    // "attach_file", "fill_missing", "replace_data", "replace_file"
    QString strategy;
    std::optional<QString> label;
    bool available = true;
    std::optional<QString> reason; // "document_booked", ...

    static MergeOption fromJson(const Json& json);
    static MergeOption fromJson(const JsonView& json);
    // Absent gives no options; a non-list fails the read; elements that are not
    // objects and options without a strategy are dropped.
    static std::vector<MergeOption> listFromJson(const Json* value);
    static std::vector<MergeOption> listFromJson(const Json& value) { return listFromJson(&value); }
    static std::vector<MergeOption> listFromJson(const JsonView& value);
    // The four strategies, each available, for when the service offers none.
    static std::vector<MergeOption> defaults();

    // Only such a strategy says which lines to keep ("existing" or "imported").
    bool touchesData() const;
    // Replaces the target's data: asked for confirmation first.
    bool isDestructive() const;
};

// The answer of the duplicate check of an import.
struct DuplicatesResponse {
    std::vector<DuplicateCandidate> duplicates; // highest score first
    std::vector<MergeOption> mergeOptions;

    static DuplicatesResponse fromJson(const Json& json);
    static DuplicatesResponse fromJson(const JsonView& json);
};

} // namespace kv
