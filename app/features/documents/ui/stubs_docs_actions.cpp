// Stand-ins for what other branches of the documents tab deliver, so that this branch links
// until they are merged. Nothing real lives here.
#include "kit/dialogs/document_preview.h"
#include "services/api_client.h"

namespace kv {

QCoro::Task<void> showDocumentPreview(QWidget*, ApiClient&, QString, QString, PreviewUrlResolver,
                                      std::optional<QString>)
{
    co_return;
}

} // namespace kv
