#pragma once
// The duplicate resolver in document mode, provided by the documents tab for the views of other
// features that list suspected pairs of existing documents (the data-quality report's pairs).
#include <QObject>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/document.h"
#include "models/duplicate.h"
#include "models/duplicate_candidate.h"

namespace kv {

class ApiClient;

struct DocumentPairResolver {
    // How the comparison ended; none when the resolver was closed without a decision.
    struct Answer {
        std::optional<MergeResult> merged;
        bool dismissed = false; // the two were declared distinct
    };
    std::function<QCoro::Task<std::optional<Answer>>(QObject* context, ApiClient& api, Company company,
                                                     ImportedDocument document, DuplicateCandidate candidate)>
        resolve;
};

} // namespace kv
