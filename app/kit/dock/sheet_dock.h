#pragma once
// The dock of minimised editors: the sheets put aside, the editors open right now ("live"), and
// the stored copy of both under "vexa.dock.v1", read back as recovered sheets after a restart.
//
// The signed-in user's: the shell hangs one on each Session (sessionDock), keyed by the
// session's owner and dropped with the session, so the next user starts from the stored sheets
// of their own only. The stored copy holds every user's sheets.
//
// Widget-free: contexts are plain QObjects (the shell hands in its navigator), so the storage and
// restore rules are tested without a window.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/dock/docked_sheet.h"
#include "models/dossier_token.h"
#include "util/clock.h"

namespace kv {

class Preferences;

class SheetDock : public QObject {
    Q_OBJECT
public:
    // Reopens a sheet of its kind inside the open dossier's workspace.
    using Restorer = std::function<QCoro::Task<void>(QObject* context, DockedSheet sheet)>;
    using RestorerHandle = quint64;
    using Snapshot = std::function<DockedSheet()>;
    using MinimizeFn = std::function<void()>;

    static QString preferenceKey() { return QStringLiteral("vexa.dock.v1"); }
    static constexpr std::chrono::milliseconds kAutosaveInterval{4000};
    static constexpr std::chrono::milliseconds kRestorePause{60};

    explicit SheetDock(QObject* parent = nullptr);
    ~SheetDock() override;

    // Reads the stored dock (once, when the dock is made). Reading never fails: it stops at the
    // first entry that breaks and keeps what came before.
    QCoro::Task<void> load(Preferences* preferences);
    void loadNow(Preferences* preferences);

    // The signed-in user (empty when none). Only that user's sheets are shown, taken and restored.
    void setCurrentUser(const QString& userId);
    QString currentUser() const { return m_userId; }

    // ---- live editors ----
    void attachLive(const QString& id, Snapshot snapshot, MinimizeFn minimize);
    void detachLive(const QString& id);
    bool isLive(const QString& id) const;
    QStringList liveIds() const { return m_liveOrder; }
    bool minimizeCurrent();
    // Puts every live editor whose draft holds input into the dock (through its own minimise
    // function), before the navigator pops routes on its own; answers how many were docked.
    int minimizeDirtyLive();

    // ---- docked sheets ----
    void minimize(DockedSheet sheet);
    std::optional<DockedSheet> take(const QString& id);
    void remove(const QString& id);
    // The signed-in user's sheets in dock order.
    std::vector<DockedSheet> sheets() const;
    // Those sheets with the open dossier's first.
    std::vector<DockedSheet> visibleSheets() const;
    // Every user's sheets, as stored.
    const std::vector<DockedSheet>& allSheets() const { return m_sheets; }
    // Whether the sheet belongs to a dossier other than the open one (shown with its code).
    bool isOtherCompany(const DockedSheet& sheet) const;

    // ---- restoring ----
    RestorerHandle registerRestorer(const QString& kind, Restorer restorer);
    void unregisterRestorer(const QString& kind, RestorerHandle handle);
    bool hasRestorer(const QString& kind) const;
    QCoro::Task<void> restore(QObject* context, DockedSheet sheet);
    QCoro::Task<bool> restoreNext(QObject* context);
    std::optional<DockedSheet> takePendingRestore(const DossierToken& companyToken);
    std::optional<DockedSheet> pendingRestore() const { return m_pending; }

    // `owner` is the view that opened the dossier; only that view's clear takes it back, so a
    // workspace closing late cannot clear the dossier a newer workspace just opened.
    void setCurrentCompanyToken(std::optional<QString> token, const QObject* owner = nullptr);
    void clearCurrentCompanyToken(const QObject* owner);
    std::optional<QString> currentCompanyToken() const { return m_companyToken; }
    // `owner`, like the dossier's, is the list that set it: only that list's clear takes it back,
    // so a list closing late leaves a newer list's callback in place.
    void setOnOpenCompany(std::function<void(const QString&)> open, const QObject* owner = nullptr)
    {
        m_openCompany = std::move(open);
        m_openCompanyOwner = m_openCompany ? owner : nullptr;
    }
    void clearOnOpenCompany(const QObject* owner)
    {
        if (m_openCompanyOwner == owner)
            setOnOpenCompany({});
    }
    bool hasOnOpenCompany() const { return bool(m_openCompany); }
    void openCompany(const QString& token);
    // The shell's navigator, into which sheets are restored.
    void setNavigatorContext(QObject* context) { m_navigatorContext = context; }
    QObject* navigatorContext() const { return m_navigatorContext.data(); }

    bool autosaveRunning() const { return m_autosave != nullptr; }
    // Tests replace the pause and the clock.
    void setSleep(SleepFor sleep) { m_sleep = std::move(sleep); }
    void setClock(Now clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    // At most once per event-loop turn, however many changes it covers.
    void changed();

private:
    struct LiveEditor {
        Snapshot snapshot;
        MinimizeFn minimize;
        QString userId; // who opened it
    };

    void persist();
    void notifySoon();
    void ensureAutosave();
    QDateTime now() const { return nowFrom(m_clock); }
    bool mine(const DockedSheet& sheet) const { return sheet.userId == m_userId; }

    Preferences* m_preferences = nullptr;
    std::vector<DockedSheet> m_sheets;
    std::map<QString, std::pair<RestorerHandle, Restorer>> m_restorers;
    RestorerHandle m_nextHandle = 1;
    std::map<QString, LiveEditor> m_live;
    QStringList m_liveOrder;
    QTimer* m_autosave = nullptr;
    bool m_notifyScheduled = false;
    std::optional<QString> m_companyToken;
    const QObject* m_companyOwner = nullptr;
    std::function<void(const QString&)> m_openCompany;
    const QObject* m_openCompanyOwner = nullptr;
    QPointer<QObject> m_navigatorContext;
    std::optional<DockedSheet> m_pending;
    QString m_userId;
    SleepFor m_sleep = qtSleep();
    Now m_clock;
};

} // namespace kv
