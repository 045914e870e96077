/*
 * Ties an open editor to the sheet dock through its whole life. attachDock() registers callbacks
 * into the editor, minimizeSheet() stores a snapshot and lets the editor close, and detachDock()
 * or the destructor withdraws the callbacks. confirmDiscard() waits for the user's answer and must
 * allow for the editor being destroyed meanwhile.
 */
#include "kit/dock/minimizable_editor.h"

#include "kit/dock/dock_question.h"
#include "kit/dock/sheet_dock.h"
#include "l10n/strings.h"

namespace kv {

MinimizableEditor::MinimizableEditor(SheetDock* dock) : m_dock(dock) {}

SheetDock* MinimizableEditor::dock() const { return m_dock.data(); }

MinimizableEditor::~MinimizableEditor()
{
    *m_alive = false;
    // The dock must never call into an editor that is gone.
    if (!m_attachedId.isEmpty() && m_dock)
        m_dock->detachLive(m_attachedId);
}

void MinimizableEditor::attachDock()
{
    // The id is kept because the destructor can't ask for it: dockId() is pure virtual and the
    // derived part is gone by then.
    m_attachedId = dockId();
    m_minimized = false;
    if (m_dock)
        m_dock->attachLive(
            m_attachedId, [this] { return dockSnapshot(); }, [this] { minimizeSheet(); });
}

DockedSheet MinimizableEditor::dockSnapshot() const
{
    DockedSheet sheet;
    sheet.id = dockId();
    sheet.kind = dockKind();
    sheet.title = dockTitle();
    sheet.companyToken = dockCompanyToken();
    sheet.companyCode = dockCompanyCode();
    sheet.data = dockData();
    // Keeps the snapshot's data an object whatever the editor supplied.
    if (!sheet.data.is_object())
        sheet.data = Json::object();
    sheet.dirty = dockDirty();
    sheet.updatedAt = QDateTime::currentDateTime();
    sheet.recovered = false;
    return sheet;
}

void MinimizableEditor::minimizeSheet()
{
    if (m_dock)
        m_dock->minimize(dockSnapshot());
    // Set before onMinimized(), so that an editor closing itself there through
    // dockIfDirtyAndDetach() doesn't dock its draft twice.
    m_minimized = true;
    onMinimized();
}

void MinimizableEditor::detachDock()
{
    // Copied before the member is cleared; the cleared member tells the destructor there is
    // nothing left to detach.
    const QString id = m_attachedId.isEmpty() ? dockId() : m_attachedId;
    m_attachedId.clear();
    if (m_dock)
        m_dock->detachLive(id);
}

void MinimizableEditor::dockIfDirtyAndDetach()
{
    // An editor already minimised has its snapshot in the dock, and a clean one has nothing to
    // keep.
    if (!m_minimized && dockDirty() && m_dock)
        m_dock->minimize(dockSnapshot());
    detachDock();
}

void MinimizableEditor::discardDraft()
{
    if (m_dock)
        m_dock->remove(dockId());
}

QCoro::Task<bool> MinimizableEditor::confirmDiscard()
{
    if (!dockDirty()) {
        discardDraft();
        co_return true;
    }
    // The coroutine shares ownership of the flag, so it can still be read after the wait when the
    // editor, and m_alive with it, is gone.
    const std::shared_ptr<bool> alive = m_alive;
    const QString title = dockTitle();
    const QString answer = co_await askDiscard(title);
    // No member may be touched past this point if the editor was destroyed during the question.
    if (!*alive)
        co_return false;
    if (answer == QStringLiteral("discard")) {
        discardDraft();
        co_return true;
    }
    // "keep" also ends in false: minimizeSheet() has already had the editor close itself through
    // onMinimized(), so the caller must not. "cancel" and a dismissed question change nothing.
    if (answer == QStringLiteral("keep"))
        minimizeSheet();
    co_return false;
}

QCoro::Task<QString> MinimizableEditor::askDiscard(QString title)
{
    // The answer texts are what confirmDiscard() compares with, so both places must change
    // together.
    std::vector<QuestionButton> buttons{
        {QStringLiteral("common.cancel"), QStringLiteral("cancel"), QuestionButton::Style::text, false},
        {QStringLiteral("dock.discard"), QStringLiteral("discard"), QuestionButton::Style::dangerText, false},
        {QStringLiteral("dock.keep"), QStringLiteral("keep"), QuestionButton::Style::filled, true},
    };
    const StringArgs args{{QStringLiteral("title"), title}};
    QString body = Strings::of(QStringLiteral("dock.unsaved_body"), args);
    QString heading = Strings::of(QStringLiteral("dock.unsaved_title"));
    QWidget* over = dockWidget();
    const QString answer =
        co_await askDockQuestion(over, QuestionTone::neutral, std::move(heading), std::move(body), std::move(buttons));
    co_return answer;
}

} // namespace kv
