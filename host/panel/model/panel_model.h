#pragma once
// The quick panel's one model: the signed-in user's firms and dossiers with their counters,
// the search of one dossier, the preview of a hit and the panel's switches. The tray
// controller keeps it for the life of the program; every view of the panel is drawn from its
// state and redrawn on `changed`, and every button calls one of its operations.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "panel_lists.h"
#include "panel_ports.h"
#include "panel_text.h"
#include "panel_values.h"
#include "util/clock.h"

namespace kv::panel {

enum class QxPhase { loading, ready, noSession, expired, offline, unavailable };
enum class QxPreviewKind { none, pdf, image };

// The most a previewed file may take in memory.
inline constexpr qsizetype kPreviewMaxBytes = qsizetype(64) << 20;

struct QxPanelState {
    QxPhase phase = QxPhase::loading;
    bool locked = false;
    QList<QxFirm> firms;
    QList<QxDossier> dossiers;
    std::optional<QString> activeFirm;
    qint64 userId = 0;
    QMap<QString, qint64> draftCounts;
    QStringList pins;
    QStringList recents;
    std::optional<QxDossier> openDossier;
    std::optional<QxHit> preview;
    QString query;
    std::optional<QxKpiFilter> kpiFilter;
    int selection = 0;
    bool goingDeeper = true;
    bool showSettings = false;
    QList<QxHit> hits;
    bool searching = false;
    std::optional<QString> mandate; // "none", "requested" or "active"
    bool searchFailed = false;
    QxPreviewKind previewKind = QxPreviewKind::none;
    std::optional<QByteArray> previewData;
    QString previewName;
    bool previewLoading = false;
    bool previewFailed = false;
    std::optional<QString> savedPath; // the saved file's name
    QxOfflineStats offlineStats;
    bool offlineOn = false;
    bool hotKeyOn = true;
    bool protectionOn = false;
    bool loginOn = false;
};

// What the widgets' side lends the headless model.
struct QxPanelModelOptions {
    DebounceFactory debounces; // the search's 0.16 s wait; Qt's timer when unset
    // PDF first, then image, by content alone.
    std::function<QxPreviewKind(const QByteArray&)> decode;
    // The application's "kestravon.exports.always_downloads".
    std::function<bool()> alwaysSave;
    // The save dialog over the panel window: done with the chosen path, or none when cancelled.
    std::function<void(const QString& fileName, bool pdf, std::function<void(std::optional<QString>)> done)>
        askSavePath;
    // Shows a saved file in the file manager.
    std::function<void(const QString& path)> reveal;
};

// "2024/05: rent" as "2024-05- rent.pdf": separators become "-", the extension is the
// document's, then the file channel's cleaning; nothing left is "document".
QString previewFileName(const QString& title, bool pdf);

namespace link {
// "kestravon://open/company/<id>", with "tab" and a non-empty "q"; none for an id no link carries.
std::optional<QUrl> dossier(const QString& id, const std::optional<QString>& tab = std::nullopt,
                            const std::optional<QString>& query = std::nullopt);
std::optional<QUrl> conversation(const QString& id);
QUrl home();
QUrl newDossier();
QUrl prospect();
QUrl inbox();
// The link a hit opens in the application.
std::optional<QUrl> forHit(const QxHit& hit, const QxDossier& dossier);
} // namespace link

class QxPanelModel : public QObject, public QxPanelModelPort {
    Q_OBJECT
public:
    QxPanelModel(QxPanelServices services, QxPanelModelOptions options, QObject* parent = nullptr);
    ~QxPanelModel() override;

    const QxPanelState& state() const { return m_state; }
    QxText text() const { return QxText(m_services.settings); }
    QxListInputs lists() const;
    int rowCount() const;

    // QxPanelModelPort
    void panelOpened() override;
    void panelClosed() override;
    void escape() override;
    void load(bool force) override;
    void clearSensitive() override;
    void lockChanged() override;
    bool locked() const override { return m_state.locked; }
    void sessionEnded() override;
    void sessionStarted() override;
    void setHostActions(std::function<void(const QUrl&)> onOpen, std::function<void()> onClose,
                        std::function<void()> onQuit) override;

    // Navigation and lists.
    void selectFirm(const QString& firmId);
    void backToCabinet();
    void cancelSearches();
    // A tile: the same one again clears the filter.
    void toggleKpiFilter(QxKpiFilter filter);
    void setShowSettings(bool on);

    // Search.
    void setQuery(const QString& query); // the field's edit, then queryChanged
    void queryChanged();

    // Keyboard and commands.
    void move(int step);
    void confirm(bool command);
    void activate(const QxHit& hit);
    void openDossier(const QxDossier& dossier);
    void togglePin(const QxDossier& dossier);
    void openInApp(const QxHit& hit, const QxDossier& dossier);
    void openPreviewInApp();
    void openLink(const QUrl& url); // refreshes the lock's activity first
    void select(int row);
    void unlock();
    void quit();
    void touchActivity();

    // Preview and download.
    void closePreview();
    void downloadPreview();

    // Settings.
    void setOffline(bool on);
    void setProtection(bool on);
    void setHotKey(bool on);
    void setLogin(bool on);
    void refreshStats();
    bool hotKeyAvailable() const { return !m_services.hotKey || m_services.hotKey->hotKeyAvailable(); }

Q_SIGNALS:
    // After every change of the state.
    void changed();

private:
    void publish();
    double now() const;
    bool protectionSetting() const;
    void applyOverview(const Json& overview);
    void applyInbox(const Json& inbox);
    void loadFailed(const QxPanelFailure& failure);
    void syncOfflineIfNeeded();
    void scheduleSearch(const QxDossier& dossier);
    void runRemoteSearch(const QString& query, const QxDossier& dossier, int token);
    void remember(const QxDossier& dossier);
    void loadMandate(const QxDossier& dossier);
    void showPreview(const QxHit& hit, const QxDossier& dossier);
    void receivePreview(const QString& hitKey, std::optional<QByteArray> bytes);
    void closePreviewState();
    void dropPreviewTask();
    void savedTo(const std::optional<QString>& path);
    bool stale(quint64 generation) const;

    QxPanelServices m_services;
    QxPanelModelOptions m_options;
    QxPanelState m_state;
    std::function<void(const QUrl&)> m_onOpen;
    std::function<void()> m_onClose;
    std::function<void()> m_onQuit;
    std::unique_ptr<DebounceTimer> m_debounce;
    QList<std::shared_ptr<QxPanelRequest>> m_searchTasks;
    std::shared_ptr<QxPanelRequest> m_previewTask;
    int m_searchToken = 0;
    QList<QxHit> m_searchLocal; // the local hits of the current search
    quint64 m_generation = 0;   // advanced by every clearing and change of session
    std::optional<double> m_lastLoad;
    std::optional<double> m_offlineRun;
    QList<QString> m_haystacks; // of m_state.dossiers, folded once per overview
};

} // namespace kv::panel
