#pragma once
// The user's appearance and layout choices: one immutable state published through a notifier
// (the theme, the grid, the sidebar and the dialogs listen to it) and stored key by key in the
// preference store. Next to it live a few values that are only stored (grid layouts, tour
// progress per user, offline flags, the help panel width) and the two synchronisation marks.
#include <QDateTime>
#include <QString>

#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "util/appearance.h"
#include "util/notifier.h"

namespace kv {

class Preferences;

enum class TourStatus { pending, later, declined, done };

QString nameOf(TourStatus status);
std::optional<TourStatus> tourStatusFromName(const QString& name);

// The guided tour's progress. The tour has 18 steps, so a stored step is one of 0 to 17.
struct TourState {
    static constexpr int kLastStep = 17;

    TourStatus status = TourStatus::pending;
    int step = 0;
    std::optional<QDateTime> updatedAt; // UTC

    // {"status", "step", "updated_at": UTC ISO-8601 text or null}
    nlohmann::ordered_json toJson() const;
    // Nothing unless an object whose "status" names a known status. A step beyond the tour
    // (an older client's, or a hand-edited copy) reads as its last step.
    static std::optional<TourState> fromJson(const nlohmann::ordered_json& value);
    // A state without a time is never newer; one with a time is newer than one without.
    bool isNewerThan(const TourState& other) const;
    TourState copyWith(TourStatus newStatus, std::optional<int> newStep, std::optional<QDateTime> time) const;

    bool operator==(const TourState& o) const
    {
        return status == o.status && step == o.step && updatedAt == o.updatedAt;
    }
};

struct AppPreferencesState {
    QString themeId = QStringLiteral("system");
    double fontScale = 1.0;
    QString uiFontFamily = QStringLiteral("Inter");
    QString monoFontFamily = QStringLiteral("JetBrains Mono");
    Density density = Density::compact;
    bool reduceMotion = false;
    std::optional<bool> sidebarCollapsed; // absent: the user has not chosen
    bool gridMode = false;
    GridDensity gridDensity = GridDensity::compact;
    double gridFontScale = 1.0;
    bool modalBlur = true;
    QString homeTab = QStringLiteral("dashboard"); // the id of the tab a dossier opens on
    ListLayout companiesLayout = ListLayout::grid;
    ListLayout integrationsLayout = ListLayout::grid;
    double amountFontScale = 1.0;
    bool highContrast = false;
    ContentWidth contentMaxWidth = ContentWidth::unlimited;
    NumberFormatStyle numberFormat = NumberFormatStyle::language;
    TourState tourState;

    bool followsSystem() const { return themeId == QStringLiteral("system"); }
    bool operator==(const AppPreferencesState&) const = default;
};

class AppPreferences {
public:
    static AppPreferences& instance();
    AppPreferences();

    static const QStringList& uiFontFamilies();
    static const QStringList& monoFontFamilies();
    // The tabs a dossier may open on, by id.
    static const QStringList& homeTabs();
    // Scale normalisation: steps of 0.05, clamped, rounded to two decimals.
    static double normalizeScale(double value, double min, double max);

    Notifier<AppPreferencesState> state;
    // Grows by one each time a grid layout is stored with notification.
    Notifier<int> gridRevision{0};
    // The user whose tour progress is loaded: empty until one is, "demo" in demo mode.
    Notifier<QString> tourKey;
    // Registered by the grid layout store: drops its cached layouts once synchronised ones are written.
    std::function<void()> onGridStatesReplaced;
    // The time stamped on tour changes (tests pin it).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    const AppPreferencesState& current() const { return state.value(); }

    // Keeps the store and publishes the state read from it (the tour starts pending at step 0).
    void init(Preferences* store);
    Preferences* store() const { return m_store; }

    void setThemeId(const QString& id);
    void setFontScale(double x);
    void setUiFontFamily(const QString& name);
    void setMonoFontFamily(const QString& name);
    void setDensity(Density d);
    void setReduceMotion(bool b);
    void setSidebarCollapsed(bool b);
    void setGridMode(bool b);
    void setGridDensity(GridDensity d);
    void setGridFontScale(double x);
    void setModalBlur(bool b);
    void setHomeTab(const QString& tab);
    void setCompaniesLayout(ListLayout l);
    void setIntegrationsLayout(ListLayout l);
    void setAmountFontScale(double x);
    void setHighContrast(bool b);
    void setContentMaxWidth(ContentWidth w);
    void setNumberFormat(NumberFormatStyle s);
    void resetSidebar();
    void resetAll();

    std::optional<QString> gridState(const QString& id) const;
    void setGridState(const QString& id, const QString& json, bool notify = true);
    std::map<QString, QString> allGridStates() const;

    const TourState& tourState() const { return current().tourState; }
    void loadTourState(const QString& userId);
    void setTourState(const TourState& tour, bool markDirty = true);
    void updateTour(TourStatus status, std::optional<int> step = std::nullopt);

    bool offlineEnabled(const QString& token) const;
    void setOfflineEnabled(const QString& token, bool enabled);
    std::optional<double> helpPanelWidth() const;
    void setHelpPanelWidth(double width);

    bool syncDirty() const;
    void setSyncDirty(bool dirty);
    std::optional<QString> syncUser() const;
    void setSyncUser(const QString& id);
    nlohmann::ordered_json syncedValues() const;
    void applySynced(const nlohmann::ordered_json& map);

private:
    void publish(const AppPreferencesState& next);
    void write(const QString& key, const nlohmann::ordered_json& value);
    void remove(const QString& key);
    std::optional<nlohmann::ordered_json> read(const QString& key) const;
    void setScale(double AppPreferencesState::*field, double x, double min, double max, const QString& key);

    Preferences* m_store = nullptr;
};

} // namespace kv
