#pragma once
// The synchronisation panel: a side panel at the window's right edge where the user sees and
// steers the offline layer: reachability and a "synchronise now", the download of the dossier
// at hand, the open conflicts (field by field), the changes waiting with retry and discard, the
// recent runs and the room the local data takes. It keeps nothing of its own beyond the running
// retry and each conflict card's choices: every action goes through the sync engine or the
// prefetcher.
#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>

#include "kit/navigation/navigator.h"
#include "kit/navigation/side_panel_page.h"
#include "models/company.h"
#include "offline/sync_engine.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class OfflineHub;
class Session;
class OfflineAvailabilityTile;
class LocalDataTile;
struct PendingMutation;

// What one conflict card keeps while its conflict stays open.
struct ConflictCardState {
    QSet<QString> keepLocal;
    bool busy = false;
    QString error;
};

// One tappable value of a conflict's row.
class ConflictCell : public QAbstractButton {
    Q_OBJECT
public:
    ConflictCell(QString text, QWidget* parent = nullptr);
    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_selected = false;
};

// The card of one open conflict: a row per field with the service's and this device's values,
// and the three ways to settle it.
class ConflictCard : public QWidget {
    Q_OBJECT
public:
    ConflictCard(OfflineHub& hub, SyncConflict conflict, std::shared_ptr<ConflictCardState> state,
                 QWidget* parent = nullptr);

    const SyncConflict& conflict() const { return m_conflict; }
    ConflictCell* serverCell(const QString& field) const;
    ConflictCell* localCell(const QString& field) const;

    // Settles the conflict: "server", "client" or "merge".
    QCoro::Task<void> resolve(QString choice);

    // Asks the panel to lay the card out again (busy and error changed).
    std::function<void()> onChanged;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void choose(const QString& field, bool local);

    QPointer<OfflineHub> m_hub;
    SyncConflict m_conflict;
    std::shared_ptr<ConflictCardState> m_state;
};

class SyncPanel : public QWidget {
    Q_OBJECT
public:
    // The panel's width in windows of at least kFullWidthBelow; narrower windows give it all.
    static constexpr int kWidth = 480;
    static constexpr int kFullWidthBelow = 520;
    static int widthFor(int windowWidth) { return windowWidth < kFullWidthBelow ? windowWidth : kWidth; }

    // `session`: the signed-in user's, in whose time zone times show (none: the default zone).
    SyncPanel(OfflineHub& hub, ApiClient* api, Session* session, std::optional<Company> company,
              std::optional<FiscalYear> year, QWidget* parent = nullptr);

    // Lays the changing sections out again now (they also follow the layer by themselves).
    void rebuild();
    const std::optional<QString>& runningRetry() const { return m_retrying; }
    ConflictCard* conflictCard(const QString& key) const;

    // The button actions, as coroutines for the tests and the buttons alike.
    QCoro::Task<void> syncAll();
    QCoro::Task<void> retry(std::shared_ptr<PendingMutation> change);
    QCoro::Task<void> discard(std::shared_ptr<PendingMutation> change);

    std::function<void()> onClose;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void scheduleRebuild();
    QString zone() const;
    std::optional<QString> dossierName(const QString& token) const;
    QWidget* sectionTitle(const QString& icon, const QString& text, std::optional<int> count, QWidget* parent);
    void buildState();
    void buildConflicts();
    void buildPending();
    void buildLog();
    QWidget* mutationTile(const std::shared_ptr<PendingMutation>& change, QWidget* parent);
    // The tiles of the dossier's copy and of the local data, made for the store as it stands:
    // made again once a store that waited for its key opens.
    void remakeStoreTiles();
    QWidget* logTile(const SyncLogEntry& entry, QWidget* parent);

    QPointer<OfflineHub> m_hub;
    ApiClient* m_api;
    QPointer<Session> m_session;
    std::optional<Company> m_company;
    std::optional<FiscalYear> m_year;
    std::optional<QString> m_retrying;
    std::map<QString, std::shared_ptr<ConflictCardState>> m_cardStates;
    bool m_rebuildQueued = false;
    std::map<const QWidget*, QByteArray> m_shownAs; // what each section shows (`ShownLook`)
    QWidget* m_stateBox = nullptr;
    QWidget* m_conflictsBox = nullptr;
    QWidget* m_pendingBox = nullptr;
    QWidget* m_logBox = nullptr;
    QLabel* m_device = nullptr;
    QPointer<QWidget> m_availability;
    QPointer<QWidget> m_localData;
};

// The route's page: covers the window, places the panel at its right edge and closes on a
// press beside it.
class SyncPanelPage : public SidePanelPage {
    Q_OBJECT
public:
    // The share of its width the panel slides over as it comes in.
    static constexpr double kSlide = 0.06;

    explicit SyncPanelPage(SyncPanel* panel, QWidget* parent = nullptr);
    SyncPanel* panel() const { return m_panel; }

private:
    SyncPanel* m_panel;
};

// Opens the panel of the hub for the dossier and fiscal year at hand (none outside a dossier);
// completes when it closes.
QCoro::Task<void> showSyncPanel(QWidget* context, OfflineHub& hub, ApiClient* api, Session* session,
                                std::optional<Company> company, std::optional<FiscalYear> year);

} // namespace kv
