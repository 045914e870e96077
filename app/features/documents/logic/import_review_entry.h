#pragma once
// What a review of one import ended with, and the entry points between the documents tab (which
// lists the imports waiting for validation and owns the duplicate resolver) and the imports
// feature (which owns the review). They live here, on the side the imports depend on, so that
// neither feature includes the other's widgets and the two do not depend on each other both ways.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document_import.h"
#include "models/duplicate.h"
#include "models/json_read.h"
#include "models/third_party.h"

namespace kv {

class ApiClient;

// Exactly one member is set; a review closed or minimised gives no outcome at all.
struct ImportReviewOutcome {
    std::optional<ImportValidationResult> validated;
    std::optional<DocumentImport> saved; // the import as the service stored the draft
    std::optional<MergeResult> merged;
    bool deleted = false;
};

// The review of one import, provided by the imports feature; the documents tab opens it from
// its list (the workspace reopens a docked one through the registry's sheet reopener).
struct ImportReview {
    // What a review opens with, as the documents tab knows it.
    struct Args {
        Company company;
        DocumentImport imp;
        std::vector<Account> accounts;
        std::vector<VatCode> vatCodes;
        std::vector<ThirdParty> thirdParties;
        std::vector<DuplicateCandidate> dismissed;
        bool force = false;
    };
    // Shows the review of one import over `context` (a widget of its window); none when it was
    // closed or minimised.
    std::function<QCoro::Task<std::optional<ImportReviewOutcome>>(QObject* context, ApiClient& api, Args args)> review;
};

// The duplicate resolver in import mode, provided by the documents tab; the review asks it
// when the service reports duplicates.
struct DuplicateResolver {
    // What the resolver answered (mirrors the documents tab's own answer).
    struct Answer {
        std::optional<MergeResult> result;
        bool createAnyway = false;
        bool deleted = false;
        std::optional<DocumentImport> updatedImport;
    };
    std::function<QCoro::Task<std::optional<Answer>>(QObject* context, ApiClient& api, Company company,
                                                     DocumentImport documentImport)>
        resolve;
};

} // namespace kv
