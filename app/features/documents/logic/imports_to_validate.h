#pragma once
// The imports waiting for validation in the documents tab: which of them the filters keep, what
// a row opens, and what the tab does with the answer of a review or of the duplicate resolver
// (which message, which reloads). The review itself belongs to the imports feature; the tab
// reaches it through the import doors.
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/documents/logic/import_review_entry.h"
#include "models/document_import.h"
#include "models/duplicate_candidate.h"

namespace kv {

namespace pendingimports {

// Those of `imports` (newest first, as the query gives them) that the type filter ("credit",
// "receipts", "sale", "purchase" or none) and the search text keep, in their order.
std::vector<DocumentImport> filter(const std::vector<DocumentImport>& imports, const std::optional<QString>& type,
                                   const QString& search);

// The selection key of an import's row.
inline QString importKey(std::int64_t importId) { return QStringLiteral("import:") + QString::number(importId); }

// The day an import shows: its extracted date (a day of its own), else the day it was uploaded
// in `zone`, the user's, not the machine's.
std::optional<QDate> dayOf(const DocumentImport& imp, const QString& zone);

// The direction of an import: the suggested one, else the extracted one.
std::optional<QString> directionOf(const DocumentImport& imp);

// The reading engine an import went through, named for people ("builtin" is the automatic
// reading); an engine the catalogue does not name shows as the service calls it.
QString engineLabel(const QString& engine);

// A row opens the resolver for a duplicate, else the review.
inline bool opensResolver(const DocumentImport& imp) { return imp.status == QStringLiteral("duplicate"); }

// The candidates of `compared` that the resolver's answer no longer holds (by type and id).
std::vector<DuplicateCandidate> dismissedBetween(const DocumentImport& compared, const DocumentImport& returned);

// What the tab shows and does after a review ended with an outcome.
struct AfterReview {
    enum class Kind { deleted, merged, saved, validated };
    Kind kind = Kind::deleted;
    QString messageKey;         // catalogue key of the message
    std::optional<QString> ref; // {ref} of the message
    bool success = false;       // shown in the success colour, else plain
    // A second message, in the warning colour, when the push to the sibling product failed: this
    // text, or the generic one when it is empty.
    std::optional<QString> pushFailedText;
    bool reloadDocuments = false; // the documents page runs again (and the third parties reload)
    bool refetchImport = false;   // the validated import is fetched again for the upload rows
};
AfterReview afterReview(std::int64_t importId, const ImportReviewOutcome& outcome);

} // namespace pendingimports

} // namespace kv
