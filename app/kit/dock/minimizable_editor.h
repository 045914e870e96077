#pragma once
// The role an editor takes on to live in the sheet dock. The editor says who it is (id, kind,
// title, dossier), what its draft is and whether it holds input; the role turns that into the
// dock's operations: attach as live, snapshot, minimise, detach, discard, and ask before unsaved
// input is thrown away.
#include <QPointer>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "kit/dock/docked_sheet.h"

class QWidget;

namespace kv {

class SheetDock;

class MinimizableEditor {
public:
    // `dock` is the signed-in user's, as the caller has it; once it is gone (the user signed out) the
    // role docks nothing any more.
    explicit MinimizableEditor(SheetDock* dock);
    virtual ~MinimizableEditor();
    MinimizableEditor(const MinimizableEditor&) = delete;
    MinimizableEditor& operator=(const MinimizableEditor&) = delete;

    // ---- what the editor supplies ----
    virtual QString dockId() const = 0;
    virtual QString dockKind() const = 0;
    virtual QString dockTitle() const = 0;
    virtual QString dockCompanyToken() const = 0;
    virtual QString dockCompanyCode() const = 0;
    virtual Json dockData() const = 0;
    virtual bool dockDirty() const = 0;
    // What the editor does once its draft is in the dock (close itself).
    virtual void onMinimized() = 0;
    // The editor's widget: the question is shown over it. May be null for headless editors.
    virtual QWidget* dockWidget() { return nullptr; }

    // ---- what the role gives ----
    // When the editor opens: registers it as live; its docked copy leaves the task bar.
    void attachDock();
    DockedSheet dockSnapshot() const;
    // Puts a fresh snapshot into the dock, then lets the editor close itself.
    void minimizeSheet();
    // When the editor is disposed.
    void detachDock();
    // The two workspace forms never ask: disposed with input and not minimised yet, they dock
    // their draft themselves before withdrawing, so leaving the form never loses input.
    void dockIfDirtyAndDetach();
    // After the record was saved, validated, submitted or deleted, on reset, or when discarded.
    void discardDraft();
    // Whether the editor may close now: asks when the draft holds input; "keep" docks it.
    QCoro::Task<bool> confirmDiscard();

    bool isMinimized() const { return m_minimized; }
    SheetDock* dock() const;

protected:
    // The three-way question; answers "cancel", "discard", "keep", or empty when dismissed.
    // Shown in the kit's dialog layer over dockWidget(); tests answer it themselves.
    virtual QCoro::Task<QString> askDiscard(QString title);

private:
    QPointer<SheetDock> m_dock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_attachedId; // so a forgotten detach still happens when the editor goes
    bool m_minimized = false;
};

} // namespace kv
