#pragma once
// The firm agenda: the team's events and the dossiers' deadlines of one firm in a day, week,
// month, team or list view, with a toolbar to move between periods and views, filter by
// member and hide the deadlines. Loads the shown range from the service after every move;
// only the latest load applies.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "features/agenda/logic/agenda_geometry.h"
#include "features/agenda/ui/agenda_actions.h"
#include "models/company.h"
#include "session/screen_scope.h"
#include "util/clock.h"
#include "util/live_query.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QStackedWidget;
class QToolButton;

namespace kv {

class AgendaDayList;
class AgendaDaySheet;
class AgendaListView;
class AgendaSidebar;
class ElidedLabel;
class ApiClient;
class KvSwitch;
class MonthGridView;
class SegmentedControl;
class ShortcutScope;
class TeamScheduleView;
class TimeGridView;

class AgendaScreen : public QWidget, public AgendaActions {
    Q_OBJECT
public:
    // `now` and `ticker` stand in for the clock and the minute's repaint in tests.
    // `scope`: what the screen that opened the agenda works in, which a dossier opened from it
    // gets as well (none: an agenda shown alone, in the default zone).
    AgendaScreen(ApiClient& api, ScreenScope scope, QString firm, std::vector<Company> companies, Now now = {},
                 TickerFactory ticker = {}, QWidget* parent = nullptr);
    ~AgendaScreen() override;

    // Plans an event for one dossier, starting now.
    static QCoro::Task<void> createFor(QWidget* context, ApiClient& api, ScreenScope scope, QString firm,
                                       std::vector<Company> companies, Company company);

    const agenda::AgendaState& state() const { return m_state; }
    const std::vector<agenda::AgendaItem>& items() const { return m_items; }
    bool loading() const;
    void load();

    void shift(int step);
    void goToday();
    void setView(agenda::AgendaView view);
    void setMemberFilter(std::optional<std::int64_t> filter);
    void setShowDeadlines(bool on);
    // The sidebar's: a day of the mini calendar, a kind's switch, the mini calendar's arrows.
    void goToDay(QDate day);
    void toggleKind(const QString& kind);
    void shiftMiniMonth(int step);

    // AgendaActions
    void openItem(const agenda::AgendaItem& item) override;
    void itemMenu(const agenda::AgendaItem& item, QPoint globalPos) override;
    void toggleDone(const agenda::AgendaItem& item) override;
    void createAt(const agenda::WallTime& at, std::optional<std::int64_t> assignee) override;
    void slotMenu(const agenda::WallTime& slot, QPoint globalPos) override;
    void showDay(QDate day) override;
    void selectDay(QDate day) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Back to the page below (the dossier list).
    void leave();
    QString zone() const;
    agenda::WallTime wallNow() const;
    void rebuild();
    void refreshViews();
    void traceShown();
    bool wide() const;
    bool phone() const;
    // Which controls the toolbar shows at the window's width.
    void placeControls();
    enum class Band { none, phone, middle, wide };
    // How the middle band fits its controls: one row with the views' words, one row with their
    // icons alone, the same with the new-event button's plus alone, or the views, the deadlines
    // and the member filter on a row below.
    enum class MiddleFit { wordsOneRow, iconsOneRow, plusOneRow, twoRows };
    MiddleFit middleFit(bool member) const;
    // The band's rows as last laid out: the layout, whether the middle holds one row, and whether
    // that row has the member filter.
    struct Arrangement {
        Band band = Band::none;
        bool oneRow = false;
        bool member = false;
        bool operator==(const Arrangement&) const = default;
    };
    void arrangeBand(const Arrangement& arrangement);
    void measureViews();
    void styleTitle();
    QCoro::Task<void> edit(std::optional<agenda::AgendaItem> item, agenda::WallTime at,
                           std::optional<std::int64_t> assignee, std::optional<QString> kind);
    QCoro::Task<void> openDossier(QString token, std::optional<QString> tab);
    QCoro::Task<void> runItemAction(agenda::AgendaItem item, QString action);
    QCoro::Task<void> showItemMenu(agenda::AgendaItem item, QPoint globalPos);
    QCoro::Task<void> showSlotMenu(agenda::WallTime slot, QPoint globalPos);

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    std::vector<Company> m_companies;
    Now m_now;
    agenda::AgendaState m_state;
    std::vector<agenda::AgendaItem> m_items;
    std::vector<Json> m_members;
    bool m_viewChosen = false;
    bool m_phoneShown = false; // the views were last given a phone's forms
    bool m_gridShown = false;  // the grid has taken its scroll position
    int m_gridScroll = agenda::grid::kInitialScroll;
    std::unique_ptr<Ticker> m_ticker;
    QPointer<LiveQuery<agenda::LoadedAgenda>> m_query;
    QString m_lastTrace;

    QToolButton* m_back = nullptr;
    ShortcutScope* m_keys = nullptr;
    QToolButton* m_prev = nullptr;
    QPushButton* m_today = nullptr;
    QToolButton* m_next = nullptr;
    ElidedLabel* m_title = nullptr;
    SegmentedControl* m_views = nullptr;
    int m_viewsWithWords = 0;  // the views' width with their words
    int m_viewsIconsWidth = 0; // and with their icons alone
    int m_newWithWords = 0;    // the new-event button's width with its words
    int m_newPlusWidth = 0;    // and with its plus alone
    KvSwitch* m_deadlines = nullptr;
    QWidget* m_deadlinesArea = nullptr;
    QHBoxLayout* m_filterRow = nullptr;
    QHBoxLayout* m_filterRowBelow = nullptr;
    QWidget* m_band = nullptr;
    QVBoxLayout* m_bandRows = nullptr;
    QHBoxLayout* m_navRow = nullptr;
    Arrangement m_arranged;
    QScrollArea* m_phoneRow = nullptr;
    QHBoxLayout* m_phoneViewsRow = nullptr;
    QHBoxLayout* m_phoneMemberRow = nullptr;
    QComboBox* m_member = nullptr;
    QPushButton* m_new = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_errorPanel = nullptr;
    QLabel* m_errorText = nullptr;
    AgendaSidebar* m_sidebar = nullptr;
    QStackedWidget* m_stack = nullptr;
    TimeGridView* m_grid = nullptr;
    QWidget* m_monthPage = nullptr;
    MonthGridView* m_month = nullptr;
    QWidget* m_monthRule = nullptr;
    AgendaDayList* m_monthDay = nullptr;
    QPointer<AgendaDaySheet> m_daySheet;
    QScrollArea* m_listScroll = nullptr;
    AgendaListView* m_list = nullptr;
    QScrollArea* m_weekScroll = nullptr;
    AgendaListView* m_weekList = nullptr;
    QPushButton* m_fab = nullptr;
    QScrollArea* m_teamScroll = nullptr;
    TeamScheduleView* m_team = nullptr;
};

} // namespace kv
