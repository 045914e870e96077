// The two exports of the documents tab: the filtered list in a format the user picks, and the
// ZIP of the selected documents. Each runs from its dialog to the saved file and ends with a
// message; whatever happens, its busy mark is cleared while the tab is still there.
#include <QPointer>

#include <exception>

#include "features/documents/logic/documents_export_rules.h"
#include "features/documents/logic/documents_export_zip.h"
#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_export_dialog.h"
#include "features/documents/ui/documents_filters.h"
#include "features/documents/ui/documents_neighbours.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "local_export/local_export.h"
#include "services/api_client.h"
#include "services/endpoints/documents.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The period (the fiscal year or the chosen period) and the labels of the other active
// filters, the search included.
QString filteredExportSummary(const DocumentsState& state)
{
    QStringList parts;
    FilterSummaryItem period;
    if (state.filters().period) {
        period.kind = FilterSummaryItem::Kind::period;
        period.period = state.filters().period;
        parts << filterSummaryText(period);
    } else {
        parts << Strings::of(u"flt.fiscal_year"_s, {{u"code"_s, state.fiscalYear().code}});
    }
    for (const FilterSummaryItem& item : state.activeFilterSummary(false, true))
        parts << filterSummaryText(item);
    return parts.join(u" · "_s);
}

void showExportFailure(QWidget* view, const QString& text)
{
    MessageBar::show(view, text, kErrorBarColour, kSaveMessageTime);
}

} // namespace

QCoro::Task<void> exportFilteredDocuments(QWidget* context, DocumentsState& state)
{
    QPointer<QWidget> view(context);
    QPointer<DocumentsState> alive(&state);
    if (!state.canExport())
        co_return;
    const std::int64_t count = docexport::matchCount(state);
    const QString summary = filteredExportSummary(state);
    const std::optional<QString> format = co_await chooseFilteredExportFormat(Navigator::of(context), count, summary);
    if (!format || !view || !alive)
        co_return;

    state.setExporting(true);
    const QString fileName = docexport::filteredFileName(state.fromDate(), state.toDate(), *format);
    const DocumentExportFilter filter = docexport::exportFilter(state, *format);
    ApiClient& api = state.api();
    const DossierToken token = state.token();
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        bytes = co_await api.documents().exportDocumentsFiltered(token, filter);
    } catch (...) {
        failure = std::current_exception();
    }
    QString outcome = u"dropped"_s;
    if (view && alive) {
        if (failure) {
            outcome = u"failed"_s;
            if (const std::optional<QString> text = docexport::serviceFailureText(failure))
                showExportFailure(view, *text);
            else
                showSaveError(view, failure);
        } else {
            const bool saved = co_await saveWithInfo(view, fileName, bytes);
            outcome = saved ? u"saved"_s : u"not-saved"_s;
        }
    }
    qCDebug(lcUi).noquote() << "documents export" << *format << outcome;
    // Leaving the tab drops the answer unsaved; the mark goes with the tab's state.
    if (alive)
        alive->setExporting(false);
}

QCoro::Task<void> exportSelectedDocumentsZip(QWidget* context, DocumentsState& state)
{
    QPointer<QWidget> view(context);
    QPointer<DocumentsState> alive(&state);
    if (state.zipping())
        co_return;
    const std::optional<QString> format = co_await chooseSelectedZipFormat(Navigator::of(context));
    if (!format || !view || !alive)
        co_return;

    state.setZipping(true);
    const QString fileName = docexport::selectedZipFileName(state.today());
    // Documents only: selected imports have no place in this archive.
    std::vector<std::int64_t> ids = state.selectedDocIds();
    ApiClient* api = &state.api();
    ServiceDocumentsZip service = [api, token = state.token()](std::vector<std::int64_t> documentIds,
                                                               QString zipFormat) {
        return api->documents().exportDocumentsZip(token, std::move(documentIds), std::move(zipFormat));
    };
    std::exception_ptr failure;
    SelectedZip zip;
    try {
        zip = co_await selectedDocumentsZip(state.offline(), std::move(service), state.token(), std::move(ids),
                                            *format);
    } catch (...) {
        failure = std::current_exception();
    }
    QString outcome = u"dropped"_s;
    if (view && alive) {
        if (failure) {
            outcome = u"failed"_s;
            if (const std::optional<QString> text = describeLocalExportError(failure))
                showExportFailure(view, *text);
            else
                showSaveError(view, failure);
        } else {
            const bool saved = co_await saveWithInfo(view, fileName, zip.bytes, zip.infoLine);
            outcome = saved ? u"saved"_s : u"not-saved"_s;
            if (alive)
                alive->selection().clear();
        }
    }
    // The note is there only when the device made the archive.
    qCDebug(lcUi).noquote() << "documents zip" << *format << outcome << "note" << int(zip.infoLine.has_value());
    if (alive)
        alive->setZipping(false);
}

} // namespace kv
