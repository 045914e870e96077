// Stand-ins until the review lands.
#include "features/imports/ui/import_review.h"
#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

// Opens a placeholder page on the navigator found from context, or nothing without one, and
// returns no outcome at once. DocumentImportUploads::review() takes that as no answer and leaves
// its batch unchanged.
QCoro::Task<std::optional<ImportReviewOutcome>> openImportReview(QWidget* context, ApiClient&, Company, std::int64_t,
                                                                 std::optional<DockedSheet>)
{
    if (Navigator* nav = context ? Navigator::of(context) : nullptr) {
        DialogOptions options;
        options.name = QStringLiteral("import_review");
        nav->open(RouteKind::page, FeatureRegistry::placeholder(QStringLiteral("import_review")), options);
    }
    co_return std::nullopt;
}

} // namespace kv
