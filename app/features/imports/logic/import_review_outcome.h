#pragma once
// What a review of one import ended with, and the door through which the documents tab (which
// lists the imports waiting for validation) reaches the review without knowing its widgets.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/document_import.h"
#include "models/duplicate.h"
#include "models/json_read.h"

namespace kv {

class ApiClient;

// Exactly one member is set; a review closed or minimised gives no outcome at all.
struct ImportReviewOutcome {
    std::optional<ImportValidationResult> validated;
    std::optional<DocumentImport> saved; // the import as the service stored the draft
    std::optional<MergeResult> merged;
    bool deleted = false;
};

// The doors between the imports feature and the tabs that open its review (the documents tab,
// the workspace's dock) or that it asks (the documents tab's duplicate resolver), filled at
// registration. Each is empty until its side registered; callers treat an empty door as
// "nothing happened". Kept in this header alone so that no feature links another for them.
namespace ImportDoors {

// Opens the review of one import (fetched afresh with the dossier's lists); `context` is a
// widget of the window the review opens over.
using Review = std::function<QCoro::Task<std::optional<ImportReviewOutcome>>(QObject* context, ApiClient& api,
                                                                             Company company, std::int64_t importId)>;
inline Review& reviewSlot()
{
    static Review door;
    return door;
}
inline void setReview(Review review) { reviewSlot() = std::move(review); }
inline const Review& review() { return reviewSlot(); }

// Reopens a docked review from its draft data (the sheet's "data"); the workspace's restorer
// of "import_review" sheets goes through it.
using Restore = std::function<QCoro::Task<std::optional<ImportReviewOutcome>>(QObject* context, ApiClient& api,
                                                                              Company company, Json draftData)>;
inline Restore& restoreSlot()
{
    static Restore door;
    return door;
}
inline void setRestore(Restore restore) { restoreSlot() = std::move(restore); }
inline const Restore& restore() { return restoreSlot(); }

// What the duplicate resolver answered in import mode (mirrors the documents tab's own answer).
struct ResolverAnswer {
    std::optional<MergeResult> result;
    bool createAnyway = false;
    bool deleted = false;
    std::optional<DocumentImport> updatedImport;
};
using Resolver = std::function<QCoro::Task<std::optional<ResolverAnswer>>(
    QObject* context, ApiClient& api, Company company, DocumentImport documentImport)>;
inline Resolver& resolverSlot()
{
    static Resolver door;
    return door;
}
inline void setResolver(Resolver resolver) { resolverSlot() = std::move(resolver); }
inline const Resolver& resolver() { return resolverSlot(); }

} // namespace ImportDoors

} // namespace kv
