/*
 * Runs the imports of one documents view: files dropped on it or picked from a dialog go to a
 * batch controller, whose rows the panel shows. The constructor wires the parts together, and the
 * controller's change signal drives both the slot's visibility and finishedChanged. Review and
 * compare start from a panel row, wait for the user's answer and write it back to the controller.
 * Each wait can outlive the view or this object, so both are held through QPointer and checked
 * again afterwards.
 */
#include "features/imports/ui/import_uploads.h"

#include <QVBoxLayout>

#include "features/documents/logic/import_files.h"
#include "features/imports/logic/import_file_check.h"
#include "features/imports/ui/import_drop_zone.h"
#include "features/imports/ui/import_panel.h"
#include "features/imports/ui/import_review.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "util/async.h"
#include "util/file_saver.h"

namespace kv {

using namespace Qt::StringLiterals;

QStringList importPickerExtensions() { return kImportableExtensions; }

// A null panelSlot is allowed: the batch and the drop zone still work, there is just no panel, and
// m_panel stays null.
DocumentImportUploads::DocumentImportUploads(ApiClient& api, Company company, QWidget* view, QWidget* panelSlot,
                                             TickerFactory tickers)
    : ImportUploads(view), m_api(api), m_company(std::move(company)), m_view(view), m_slot(panelSlot)
{
    m_controller = std::make_unique<ImportBatchController>(api, m_company.token(), std::move(tickers));
    m_dropZone = new ImportDropZone(view, [this](const QStringList& files) { addFiles(files); });
    if (panelSlot) {
        auto* column = qobject_cast<QVBoxLayout*>(panelSlot->layout());
        if (!column) {
            column = new QVBoxLayout(panelSlot);
            column->setContentsMargins(0, 0, 0, 8);
        }
        ImportPanel::Callbacks callbacks;
        callbacks.onClose = [this] { m_controller->clear(); };
        callbacks.onReview = [this](ImportBatchItemPtr item) {
            launch(review(std::move(item)), u"imports: review from the panel"_s);
        };
        callbacks.onCompare = [this](ImportBatchItemPtr item) {
            launch(compare(std::move(item)), u"imports: compare from the panel"_s);
        };
        m_panel = new ImportPanel(*m_controller, callbacks, panelSlot);
        column->addWidget(m_panel);
    }
    connect(m_controller.get(), &ImportBatchController::changed, this, [this] {
        // The count alone is compared, so progress within a running analysis sends nothing, while
        // going from 2 finished imports to 3, or back to 1, sends one signal.
        if (m_slot)
            m_slot->setVisible(!m_controller->isEmpty());
        // The list of imports to validate follows every analysis that ends.
        if (m_controller->finished().size() != m_finishedSeen) {
            // Stored before the signal goes out, so a listener that changes the batch again is
            // compared with the new count.
            m_finishedSeen = m_controller->finished().size();
            Q_EMIT finishedChanged();
        }
    });
}

// The controller is told to stop while it still exists; the unique_ptr deletes it only after this
// body.
DocumentImportUploads::~DocumentImportUploads() { m_controller->dispose(); }

void DocumentImportUploads::addFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    launch(m_controller->addFiles(files), u"imports: add files"_s);
}

QCoro::Task<QStringList> DocumentImportUploads::pickFiles()
{
    QPointer<DocumentImportUploads> self(this);
    auto task = FileSaver::instance().pickFiles(Strings::of(u"imports.pick_title"_s), importPickerExtensions(), true);
    const std::optional<std::vector<PickedFile>> picked = co_await std::move(task);
    QStringList paths;
    if (picked)
        for (const PickedFile& f : *picked)
            if (!f.path.isEmpty())
                paths << f.path;
    // The dialog's filter is no check: a path typed into it comes back whatever it names.
    const CheckedImportFiles checked = checkImportFiles(paths);
    // The object may have gone while the dialog was open: then no refusal is shown, but the
    // accepted paths are still returned.
    if (self)
        showImportRefusals(m_view, checked);
    co_return QStringList(checked.accepted);
}

QCoro::Task<void> DocumentImportUploads::review(ImportBatchItemPtr item)
{
    if (!item->documentImport || !m_view)
        co_return;
    // An opener set from outside takes over the whole review, so no outcome is applied here; false
    // asks for the review, where compare passes true.
    if (m_opener) {
        m_opener(*item->documentImport, false);
        co_return;
    }
    QPointer<DocumentImportUploads> self(this);
    auto task = openImportReview(m_view, m_api, m_company, item->documentImport->id);
    const std::optional<ImportReviewOutcome> outcome = co_await std::move(task);
    if (!self || !outcome)
        co_return;
    // The order decides: a deleted import leaves the batch whatever else the outcome holds, and
    // the saved copy counts only when nothing was validated.
    if (outcome->deleted)
        m_controller->forget(item->documentImport->id);
    else if (outcome->validated)
        m_controller->replace(outcome->validated->import);
    else if (outcome->saved)
        m_controller->replace(*outcome->saved);
    // Sent directly because replacing an import can leave the finished count as it was, which the
    // handler in the constructor would not notice.
    Q_EMIT finishedChanged();
}

QCoro::Task<void> DocumentImportUploads::compare(ImportBatchItemPtr item)
{
    const DuplicateResolver* resolver = FeatureRegistry::find<DuplicateResolver>(m_view);
    const auto door = resolver ? resolver->resolve : nullptr;
    if (item->documentImport && m_opener) {
        m_opener(*item->documentImport, true);
        co_return;
    }
    if (!item->documentImport || !m_view || !door)
        co_return;
    QPointer<DocumentImportUploads> self(this);
    // The copy keeps the id stable across the wait, even if the batch item gets another import
    // meanwhile.
    const DocumentImport copy = *item->documentImport;
    auto task = door(m_view, m_api, m_company, copy);
    const std::optional<DuplicateResolver::Answer> answer = co_await std::move(task);
    if (!self || !answer)
        co_return;
    if (answer->deleted)
        m_controller->forget(copy.id);
    else if (answer->updatedImport)
        m_controller->replace(*answer->updatedImport);
    Q_EMIT finishedChanged();
}

} // namespace kv
