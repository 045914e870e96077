#pragma once
// A dossier's WinAuditor page: the connection, what became of each document at the accountant's,
// and the sending, ignoring, retrying and synchronising of documents. The rows are one model
// under one view, so that twenty thousand of them cost what the screen shows.
#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/connector/logic/connector_rules.h"
#include "features/connector/logic/sending_poll.h"
#include "kit/navigation/focus_path.h"
#include "models/dossier_token.h"
#include "util/live_query.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QAbstractItemDelegate;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace kv {

class ApiClient;
class SegmentedControl;
class SelectField;
class Session;

// The visible rows of the documents answer, by column: check, number, date, party, type,
// amount, status.
class ConnectorRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { check, number, date, party, type, amount, status, count };
    static constexpr int kCheckWidth = 36;
    // True on the cells of a row the user set aside: the views draw it faded.
    static constexpr int kIgnoredRole = Qt::UserRole + 1;
    // A row's background changes over this long (at once under reduced motion).
    static constexpr int kLookChangeMs = 200;
    explicit ConnectorRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // `items` and `selected` stay the page's; the model shows `visible` of them.
    void show(const std::vector<Json>* items, std::vector<std::size_t> visible, const QSet<QString>* selected);
    // The rows' texts are worked out once per row: a new answer (a row set aside, sent,
    // restored) or another language makes them again.
    void forgetTexts() { m_texts.assign(m_texts.size(), std::nullopt); }
    void selectionChanged();
    // The row whose detail the side panel shows; none while the panel is not shown.
    void setOpenRow(std::optional<QString> key);
    // What the row shows now: a tint of the accent for the open row (7 %) and a selected one
    // (4 %), else the page's surface, and in between while it changes.
    QColor rowBackground(const QString& key) const;
    const Json* rowAt(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return Column::count; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Texts {
        QString number, date, party, type, amount, status;
        connector::Role role = connector::Role::muted;
        bool ignored = false;
    };
    const Texts& textsOf(std::size_t item) const;
    // A row's look by its state, its colour taken from the theme in force when painted.
    enum class Look { plain, selected, open };
    Look lookOf(const QString& key) const;
    static QColor colourOf(Look look);
    // Each visible row takes the look its state gives it; with `animate`, from the one it showed.
    void refreshLooks(bool animate);
    void stepLooks();

    const std::vector<Json>* m_items = nullptr;
    std::vector<std::size_t> m_visible;
    const QSet<QString>* m_selected = nullptr;
    mutable std::vector<std::optional<Texts>> m_texts; // by item, made when first shown
    std::optional<QString> m_open;
    struct LookChange {
        Look from = Look::plain, to = Look::plain;
        qint64 startedMs = 0;
    };
    QHash<QString, Look> m_looks; // each row's look, as last set
    QHash<QString, LookChange> m_changes;
    QElapsedTimer m_clock;
    QTimer* m_tick = nullptr;
};

class WinauditorPage : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::function<void()> reload;
        std::function<void()> details;
    };
    WinauditorPage(ApiClient& api, DossierToken company, Session* session, Inputs inputs, QWidget* parent = nullptr);
    ~WinauditorPage() override;

    void reload();
    QCoro::Task<void> synchronise();
    bool busy() const { return m_busy; }
    const connector::Progress* progress() const { return m_progress ? &*m_progress : nullptr; }
    const QSet<QString>& selection() const { return m_selected; }
    ConnectorRowsModel* model() const { return m_model; }
    // The rows are table rows, else cards (a narrow page).
    bool tableRows() const { return m_tableRows; }
    connector::Filters& filters() { return m_filters; }
    void applyFilters();
    // The documents query (its answer, its failure); a benchmark sets its answer directly.
    LiveQuery<Json>* documents() const { return m_documents; }
    void toggleAllVisible();

Q_SIGNALS:
    void rebuilt();
    void sendingEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildHead();
    void rebuildSelectionBar();
    void rebuildDetail();
    QWidget* connectionCard(const Json& answer);
    QWidget* statusBanner(const Json& answer);
    QWidget* progressBox();
    QWidget* counters(const Json& answer);
    QWidget* filterBar(const Json& answer);
    QWidget* detailPanel(const Json& row, std::function<void()> closing);
    void openRow(const QString& key);
    void setBusy(bool on);
    // The busy mark of an action, set and cleared while the page lives.
    std::function<void(bool)> busySwitch();

    QCoro::Task<void> send(std::vector<Json> rows);
    QCoro::Task<void> ignore(std::vector<Json> rows, bool ignored);
    QCoro::Task<void> retry(Json row);
    QCoro::Task<void> openPdf(Json row);
    QCoro::Task<void> showDetailDialog(QString key);
    QCoro::Task<void> poll(connector::PollTicket ticket);
    void startPolling();
    void stopPolling();

    ApiClient& m_api;
    DossierToken m_company;
    QPointer<Session> m_session;
    Inputs m_inputs;
    QPointer<LiveQuery<Json>> m_documents;
    std::vector<Json> m_items;
    connector::Filters m_filters;
    QSet<QString> m_selected;
    std::optional<QString> m_openRow;
    // The filter the counter tiles showed when last made.
    std::optional<QString> m_tilesShowed;
    std::optional<connector::Progress> m_progress;
    connector::SendingPoll m_poll;
    QTimer* m_pollTimer = nullptr;
    bool m_busy = false;

    QWidget* m_documentsTab = nullptr;
    QWidget* m_comparisonTab = nullptr;
    QVBoxLayout* m_head = nullptr;
    QWidget* m_headHolder = nullptr;
    QCheckBox* m_headerCheck = nullptr;
    QLabel* m_resultCount = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    // The table's own delegate, and the cards' of a narrow page.
    QAbstractItemDelegate* m_rowDelegate = nullptr;
    QAbstractItemDelegate* m_cardDelegate = nullptr;
    bool m_tableRows = true;
    QLabel* m_empty = nullptr;
    ConnectorRowsModel* m_model = nullptr;
    QWidget* m_selectionBar = nullptr;
    QWidget* m_sidePanel = nullptr;
    QWidget* m_stateHolder = nullptr;
    QPushButton* m_syncButton = nullptr;
    // The keyboard's place while a busy turn keeps the buttons of the bar or the panel disabled.
    FocusHold m_focus;
};

QCoro::Task<void> openWinauditorPage(QWidget* context, ApiClient& api, DossierToken company, Session* session,
                                     WinauditorPage::Inputs inputs);

} // namespace kv
