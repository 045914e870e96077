#pragma once
// What a merge of a duplicate gave: the import that was merged and the document or import
// that received it. The candidates and merge strategies are in duplicate_candidate.h.
#include <QString>

#include <optional>

#include "models/document.h"
#include "models/document_import.h"
#include "models/duplicate_candidate.h"
#include "models/json_read.h"

namespace kv {

// The answer of a merge.
struct MergeResult {
    std::optional<DocumentImport> import;       // the import that was merged
    std::optional<ImportedDocument> document;   // the document that received the merge
    std::optional<DocumentImport> targetImport; // the import that received the merge
    std::optional<QString> brevalundStatus;     // the push of the result to the sibling product
    std::optional<QString> brevalundError;

    static MergeResult fromJson(const Json& json);
    static MergeResult fromJson(const JsonView& json);
    // The target's name for the message after a merge; empty when nothing names it.
    QString targetLabel() const;
};

} // namespace kv
