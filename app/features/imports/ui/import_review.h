#pragma once
// The review of one import: the file beside an editable form (document fields, third party,
// lines and totals), ending validated, saved as a draft, merged into a duplicate or deleted.
// It is a live sheet of the dock: minimised with its unsaved work and restored later.
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/documents/logic/import_review_entry.h"
#include "kit/dock/docked_sheet.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document_import.h"
#include "models/duplicate_candidate.h"
#include "models/third_party.h"

namespace kv {

class ApiClient;

// What a review opens with.
struct ImportReviewRequest {
    Company company;
    DocumentImport imp;
    std::vector<Account> accounts;
    std::vector<VatCode> vatCodes;
    std::vector<ThirdParty> thirdParties;
    // Candidates the user already set aside: left out of the review's duplicates.
    std::vector<DuplicateCandidate> dismissedDuplicates;
    // The docked draft to restore, or none for a fresh review.
    std::optional<DockedSheet> draft;
    // Validate even when the service reports duplicates.
    bool force = false;
};

// Shows the review over `context`'s window; none when it was closed or minimised.
QCoro::Task<std::optional<ImportReviewOutcome>> showImportReview(QWidget* context, ApiClient& api,
                                                                 ImportReviewRequest request);

// Fetches the import afresh together with the dossier's accounts, VAT codes and third parties,
// then shows its review. A failed fetch shows its message over `context` and gives none.
QCoro::Task<std::optional<ImportReviewOutcome>> openImportReview(QWidget* context, ApiClient& api, Company company,
                                                                 std::int64_t importId,
                                                                 std::optional<DockedSheet> draft = std::nullopt);

// The restorer of docked "import_review" sheets: reads "import_id" from the draft (nothing
// opens unless it is an integer) and reopens the review with it.
QCoro::Task<std::optional<ImportReviewOutcome>> restoreImportReview(QWidget* context, ApiClient& api, Company company,
                                                                    DockedSheet sheet);

// Fills the import doors (the review and the dock's restorer) for the tabs that open reviews.
class FeatureRegistry;
// Provides the review to the other features (the documents tab, the workspace's dock).
void registerImportReview(FeatureRegistry& registry);

} // namespace kv
