// Stand-ins for kit calls implemented on another branch; removed when that branch is merged.
#include "kit/dialogs/document_preview.h"

#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

// Asks for a placeholder page carrying the title and ends once its dialog closes; with no
// navigator for `context` it ends at once.
QCoro::Task<void> showDocumentPreview(QWidget* context, ApiClient&, QString title, QString, PreviewUrlResolver,
                                      std::optional<QString>)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    QWidget* page = FeatureRegistry::placeholder(QStringLiteral("showDocumentPreview: ") + title);
    page->setMinimumSize(420, 240);
    co_await navigator->showDialog(page, {});
}

QCoro::Task<void> showDocumentPreviewBytes(QWidget* context, ApiClient& api, QByteArray, QString, QString title,
                                           std::optional<QString> subtitle)
{
    // Only the title and subtitle travel on, and the call above reads just the title, so the bytes
    // are not shown.
    co_await showDocumentPreview(context, api, std::move(title), QString(), {}, std::move(subtitle));
}

} // namespace kv
