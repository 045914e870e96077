// Stand-ins for the tab's state and document actions until their own implementations are
// merged in; nothing real lives here.
#include <QLabel>

#include "features/documents/logic/doc_selection.h"
#include "features/documents/logic/document_row_rules.h"
#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/document_actions.h"
#include "kit/controls/small_controls.h"
#include "l10n/strings.h"

namespace kv {

// The selection object is created with the state and owned by it through a unique_ptr, so it goes
// when the state goes.
DocumentsState::DocumentsState(ApiClient& api, Company company, FiscalYear fiscalYear, Dependencies deps,
                               QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company)), m_fiscalYear(std::move(fiscalYear)),
      m_deps(std::move(deps)), m_selection(std::make_unique<DocSelection>())
{}

// Stores the rows and the total without emitting changed(), unlike the other setters here; a view
// that listens to that signal is not told by this call.
void DocumentsState::setVisibleDocs(std::vector<ImportedDocument> docs, std::int64_t total)
{
    m_visibleDocs = std::move(docs);
    m_total = total;
}

void DocumentsState::setCursor(int index)
{
    m_cursor = index;
    Q_EMIT changed();
}

void DocumentsState::setExpandedId(std::optional<std::int64_t> id)
{
    m_expandedId = id;
    Q_EMIT changed();
}

void DocumentsState::setBusyId(std::optional<std::int64_t> id)
{
    m_busyId = id;
    Q_EMIT changed();
}

// Each column goes through three steps: its first direction, the opposite one, then no sort at
// all. For "date" that is descending, ascending, unsorted; for a key outside the three named below
// it is ascending, descending, unsorted.
void DocumentsState::toggleSort(const QString& key)
{
    // True means the column starts ascending; date, total and due start descending.
    const bool first = !(key == QLatin1String("date") || key == QLatin1String("total") || key == QLatin1String("due"));
    if (m_sort == key) {
        if (m_ascending == first)
            m_ascending = !m_ascending;
        else {
            m_sort.reset();
            m_ascending = false;
        }
    } else {
        m_sort = key;
        m_ascending = first;
    }
    // A page number belongs to the order it was counted in, so each change of sort goes back to
    // the first page.
    m_page = 1;
    Q_EMIT changed();
}

// The view is the QObject parent, so these actions are deleted together with it.
DocumentActions::DocumentActions(DocumentsState& state, QWidget* view) : QObject(view), m_state(state), m_view(view) {}

QWidget* DocumentActions::details(const ImportedDocument& document, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("details #%1").arg(document.id), parent);
    l->setObjectName(QStringLiteral("documentDetails"));
    l->setMinimumHeight(60);
    return l;
}

QWidget* DocumentActions::statusBadge(const QString& status, QWidget* parent)
{
    // A status without an option still gets a badge: the colour falls back to kDocumentSlate.
    const auto option = documentStatusOption(status);
    return new StatusBadge(documentStatusLabel(status), QColor::fromRgba(option ? option->argb : kDocumentSlate), {},
                           false, parent);
}

// The co_return is what makes each of these bodies a coroutine; a caller that awaits one simply
// carries on, with nothing opened or changed.
QCoro::Task<void> DocumentActions::openDocumentSheet(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::preview(ImportedDocument) { co_return; }
void DocumentActions::open(const QString&) {}
QCoro::Task<void> DocumentActions::book(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::openEditor(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::openDuplicatesFromBadge(ImportedDocument) { co_return; }
void DocumentActions::openThirdParty(std::int64_t) {}
void DocumentActions::openGraph(const ImportedDocument&) {}

} // namespace kv
