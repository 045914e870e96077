#include "features/documents/ui/documents_doors.h"

#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "shell/feature_registry.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The plain page naming a view not yet available, in a dialog over `context`'s window;
// completes when it is closed.
QCoro::Task<void> standIn(QWidget* context, QStringView view)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    const QString name = view.toString();
    DialogOptions options;
    options.name = name;
    co_await nav->showDialog(FeatureRegistry::placeholder(name), options);
}

} // namespace

QCoro::Task<bool> showDocumentEditor(QWidget* context, ApiClient&, std::vector<Account>, Company, ImportedDocument)
{
    co_await standIn(context, doors::kDocumentEditor);
    co_return false;
}

QCoro::Task<std::optional<QString>> showCustomerInvoiceDialog(QWidget* context, ApiClient&, Company)
{
    co_await standIn(context, doors::kCustomerInvoice);
    co_return std::nullopt;
}

QCoro::Task<void> openSubjectHistory(QWidget* context, ApiClient& api, QString companyToken, std::int64_t recordId,
                                     QString collection, QString label)
{
    // The history dialog belongs to the registers; the registry hands it over when they are built in.
    if (const auto& history = QuickOpenViews::instance().subjectHistory) {
        co_await history(context, api, std::move(companyToken), recordId, std::move(collection), std::move(label));
        co_return;
    }
    co_await standIn(context, doors::kSubjectHistory);
}

QCoro::Task<void> showBrevalundDocumentHistory(QWidget* context, ApiClient&, QString, std::int64_t, QString)
{
    co_await standIn(context, doors::kSiblingHistory);
}

QCoro::Task<void> openGraphFocus(QWidget* context, Company, QString) { co_await standIn(context, doors::kGraphFocus); }

QCoro::Task<void> openThirdPartySheet(QWidget* context, ApiClient& api, Company company, std::int64_t thirdPartyId)
{
    // The third parties' feature registers its sheet with the kit; it reads the party itself.
    if (QuickOpenViews::instance().thirdPartySheet) {
        co_await openThirdPartyById(context, api, std::move(company), thirdPartyId);
        co_return;
    }
    co_await standIn(context, doors::kThirdPartySheet);
}

} // namespace kv
