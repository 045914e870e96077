#pragma once
// The firm's compliance dashboard: every dossier with its official status and alerts, filtered
// by alert, searched, sorted; a dossier opens on its status card; a set of dossiers is checked
// again; the list is exported as a spreadsheet or a PDF report. The list paints only the rows
// in view, so a firm of thousands of dossiers scrolls and searches as one of fifty.
#include <QAbstractListModel>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "features/compliance/logic/compliance_dashboard.h"
#include "models/company.h"
#include "shell/compliance_door.h"
#include "theme/theme_catalogue.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QHBoxLayout;

namespace kv {

class ApiClient;
class PullToReload;

class DashboardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TokenRole = Qt::UserRole + 1 };
    explicit DashboardListModel(const ComplianceDashboard& state, QObject* parent = nullptr);
    // Takes the visible rows anew.
    void refresh();
    const std::vector<int>& shown() const { return m_shown; }
    const DashboardRow& rowAt(int visibleIndex) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const ComplianceDashboard& m_state;
    std::vector<int> m_shown;
};

class DashboardRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 84;
    // `dossiers`: the user's dossier records by token, whose initials a row shows.
    DashboardRowDelegate(const ComplianceDashboard& state, const DashboardListModel& model,
                         const std::map<QString, Company>& dossiers, QString zone, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Whether the dossier's picture has arrived: it covers the row's initials from then on.
    bool showsPicture(const QString& token) const;
    // How many painted rows are kept as pictures: at most twice as many as the list shows.
    std::size_t keptPictures() const { return m_rowPictures.size(); }
    // The rows painted since the list's paint began: the list lays its ground around them only.
    void beginListPaint() { m_paintedRows = QRegion(); }
    const QRegion& paintedRows() const { return m_paintedRows; }
    // Off: every row is drawn afresh (a test compares both ways).
    void setKeepsPictures(bool on)
    {
        m_keepsPictures = on;
        m_rowPictures.clear();
    }

private:
    // Draws the row itself; `paint` copies it from its kept picture when it has one.
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // What a row's picture shows besides its look: where it stands in the list, its size, the
    // pointer and the focus on it, the selection, whether the dossier's picture covers its tile.
    struct PictureKey {
        int row = -1;
        QSize size;
        bool first = false;
        bool last = false;
        bool hover = false;
        bool focus = false;
        bool selecting = false;
        bool selected = false;
        bool picture = false;
        bool operator==(const PictureKey&) const = default;
    };
    // What every kept picture was drawn for: the theme, the list's ground, the device's pixels.
    struct PictureGround {
        ThemeSpec theme;
        QRgb ground = 0;
        int pixelRatio = 1;
        int format = 0;
        bool operator==(const PictureGround&) const = default;
    };
    struct RowPicture {
        PictureKey key;
        QImage image;
        std::uint64_t used = 0;
    };
    // What a row shows that takes measuring: its texts elided to the width and its alerts' pills
    // laid out, kept so that painting the row again (a keystroke, a hover, a scroll back) only
    // draws. Kept while the rows, the width, the fonts and the language stay those it was made for.
    struct RowLook {
        struct Pill {
            QRect box; // from the start of the row's text, on the line below it
            QString label;
            CpTone tone;
        };
        bool made = false;
        QString name;
        QString sub;
        QString noAlert;
        std::vector<Pill> pills;
    };
    struct Fonts {
        QFont name;
        QFont sub;
        QFont pill;
        QFont initials; // of a dossier of the user's list
        QFont letter;   // of another
        bool operator==(const Fonts&) const = default;
    };
    struct LookKey {
        std::uint64_t rowsVersion = 0;
        int textWidth = 0;
        QString language;
        Fonts fonts;
        bool operator==(const LookKey&) const = default;
    };
    static Fonts currentFonts();
    // Forgets every row's look when what it was made for has changed.
    void refreshLookKey(int textWidth) const;
    const RowLook& lookOf(int rowIndex, int textWidth) const;

    // The dossier's icon, else its logo; empty for none.
    static QString pictureAddress(const Company& company);
    static QCoro::Task<void> fetchPicture(QPointer<DashboardRowDelegate> self, QString address);

    const ComplianceDashboard& m_state;
    const DashboardListModel& m_model;
    const std::map<QString, Company>& m_dossiers;
    QString m_zone;
    // Pictures by address, asked for when a row first shows one (the list is virtualised).
    mutable std::map<QString, QImage> m_pictures;
    mutable std::set<QString> m_asked;
    mutable LookKey m_lookKey;
    mutable std::vector<RowLook> m_looks; // by index into the state's rows
    // The rows painted last, as they were painted: a keystroke that brings a row back, a hover
    // that leaves it or a scroll back copies its picture instead of drawing it again.
    mutable std::vector<RowPicture> m_rowPictures;
    mutable PictureGround m_pictureGround;
    mutable std::uint64_t m_paints = 0;
    bool m_keepsPictures = true;
    mutable QRegion m_paintedRows;
};

class ComplianceAlertsScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> firm;
        ComplianceBellHost bell; // what opening a dossier needs, and the bell's clock
        bool loadOnStart = true;
    };
    ComplianceAlertsScreen(ApiClient& api, Options options, QWidget* parent = nullptr);
    ~ComplianceAlertsScreen() override;

    ComplianceDashboard& state() { return m_state; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool exporting() const { return m_exporting; }
    QListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* refreshButton() const { return m_refresh; }
    QToolButton* exportButton() const { return m_export; }
    QList<QPushButton*> chipButtons() const;

    QCoro::Task<void> load();
    // Shows a dashboard answer as a load does (a benchmark hands its rows in this way).
    void showAnswer(const Json& answer);
    QCoro::Task<void> refreshBatch();
    QCoro::Task<void> exportAs(QString format);
    QCoro::Task<void> open(QString token);

    void setFilter(const QString& filter);
    void setSort(const QString& sort);
    void setSelecting(bool on);
    // A tap on the visible row: chooses it in selection mode, else opens it.
    void activate(int visibleIndex);

private:
    void showState();
    void refreshList();
    void updateHeader();
    void rebuildChips();
    void openSortMenu();
    void openExportMenu();

    ApiClient& m_api;
    Options m_options;
    ComplianceDashboard m_state;
    bool m_loading = true;
    // Loads overlap (the title bar's refresh, a pull, the return from a dossier): the last one
    // asked is the one shown.
    int m_loads = 0;
    bool m_refreshing = false;
    bool m_exporting = false;
    std::optional<QString> m_failure;
    std::map<QString, Company> m_dossiers;
    std::optional<std::tuple<bool, bool, bool>> m_look; // refreshing, exporting, selecting, as shown
    // What the header's texts say, as shown: total, with alerts, chosen (-1 for none), selecting,
    // sort, narrow, language.
    using HeaderWords = std::tuple<std::int64_t, std::int64_t, qsizetype, bool, QString, bool, QString>;
    std::optional<HeaderWords> m_headerWords;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_counts = nullptr;
    QToolButton* m_export = nullptr;
    QPushButton* m_refresh = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_sort = nullptr;
    QToolButton* m_select = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QStackedLayout* m_listStack = nullptr;
    QWidget* m_noDossier = nullptr;
    QWidget* m_noMatchHolder = nullptr;
    QPushButton* m_selectAll = nullptr;
    QListView* m_list = nullptr;
    PullToReload* m_pull = nullptr;
    DashboardListModel* m_model = nullptr;
};

} // namespace kv
