// Stand-ins for what other branches of the documents tab deliver, so that this branch links
// until they are merged. Nothing real lives here.
#include "features/documents/logic/doc_selection.h"
#include "features/documents/logic/documents_state.h"
#include "kit/dialogs/document_preview.h"
#include "services/api_client.h"

namespace kv {

QCoro::Task<void> showDocumentPreview(QWidget*, ApiClient&, QString, QString, PreviewUrlResolver,
                                      std::optional<QString>)
{
    co_return;
}

DocumentsState::DocumentsState(ApiClient& api, Company company, FiscalYear fiscalYear, Dependencies deps,
                               QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company)), m_fiscalYear(std::move(fiscalYear)),
      m_deps(std::move(deps))
{}
DocumentsState::~DocumentsState() = default;
void DocumentsState::searchFor(const QString& text) { m_search = text; }
std::optional<QString> DocumentsState::apiDirection() const { return std::nullopt; }
std::optional<QString> DocumentsState::apiType() const { return std::nullopt; }
void DocumentsState::setBusyId(std::optional<std::int64_t> id)
{
    m_busyId = id;
    Q_EMIT changed();
}
void DocumentsState::setBookingAll(bool on)
{
    m_bookingAll = on;
    Q_EMIT changed();
}
void DocumentsState::reload() {}
void DocumentsState::replaceDocument(const ImportedDocument& updated) { Q_EMIT documentReplaced(updated); }

} // namespace kv
