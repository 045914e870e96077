#pragma once
// The panel of the user's compliance notifications, at the window's right edge: read, unread,
// delete and open each one, mark all read, clear the read ones or all, and the ways to the
// firm's dashboard and link requests. It keeps only what it last loaded while it is shown.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "features/compliance/logic/compliance_notifications.h"
#include "features/compliance/logic/link_requests.h"
#include "kit/controls/list_paging.h"
#include "kit/navigation/side_panel_page.h"
#include "shell/compliance_door.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class PullToReload;

// One notification: avatar with the level's badge, dossier, text and time; on hover or focus
// its read and delete buttons, otherwise a dot while unread. A drag towards the left deletes it.
class NotificationRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSwipeDistance = 96;

    NotificationRow(const Json& item, QString label, QString ago, QWidget* parent = nullptr);
    bool read() const { return m_read; }
    // Whether the read and delete buttons show now.
    bool actionsShown() const;
    QToolButton* toggleButton() const { return m_toggle; }
    QToolButton* deleteButton() const { return m_delete; }
    QLabel* labelText() const { return m_label; }

    std::function<void()> onOpen;
    std::function<void()> onToggleRead;
    std::function<void()> onDelete;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showActions();
    bool m_read;
    QString m_level;
    bool m_hover = false;
    std::optional<QPointF> m_pressAt;
    double m_swipe = 0;
    QLabel* m_label = nullptr;
    QToolButton* m_toggle = nullptr;
    QToolButton* m_delete = nullptr;
    QWidget* m_dot = nullptr;
};

class NotificationsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kFullWidthBelow = 520;
    static int widthFor(int windowWidth) { return windowWidth >= kFullWidthBelow ? kWidth : windowWidth; }

    NotificationsPanel(ApiClient& api, ComplianceBellHost host, QWidget* parent = nullptr);

    const NotificationList& list() const { return m_list; }
    bool unreadOnly() const { return m_unreadOnly; }
    void setUnreadOnly(bool on);
    bool failed() const { return m_error.has_value(); }
    QList<NotificationRow*> rows() const;
    // The button under a list longer than what it shows (none otherwise).
    QPushButton* moreButton() const { return m_more; }
    QToolButton* menuButton() const { return m_menu; }

    QCoro::Task<void> load();
    QCoro::Task<void> toggleRead(int index);
    QCoro::Task<void> remove(int index);
    QCoro::Task<void> openItem(int index);
    QCoro::Task<void> markAll();
    QCoro::Task<void> clear(QString scope);

    // Closes the panel; `token` names a dossier to open once it has.
    std::function<void(std::optional<QString> token)> onClose;
    // The footer's and the banner's actions, run once the panel has closed.
    std::function<void(std::function<void()>)> closeThen;

private:
    // Runs a call of the service; reloads the list after a failure, or always.
    QCoro::Task<void> tell(std::function<QCoro::Task<Json>()> call, bool reloadAlways = false);
    // The id of entry `index` as a call sends it (none for an index outside the list).
    std::optional<std::vector<std::int64_t>> idsAt(int index) const;
    void rebuild();
    void applyCounts();
    void openMenu();

    ApiClient& m_api;
    ComplianceBellHost m_host;
    NotificationList m_list;
    std::optional<QString> m_error;
    bool m_unreadOnly = false;
    int m_loads = 0;
    // The list may hold thousands: rows are made a page at a time.
    ListPaging m_paging;
    // The first row of the page the show-more button just added, which takes the keyboard.
    std::optional<int> m_focusAfterMore;
    QPushButton* m_more = nullptr;

    QWidget* m_count = nullptr; // the unread count on the gradient
    QToolButton* m_menu = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_unreadChip = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    PullToReload* m_pull = nullptr;
};

// The route's page: the panel at the window's right edge, sliding in over its whole width.
class NotificationsPanelPage : public SidePanelPage {
    Q_OBJECT
public:
    explicit NotificationsPanelPage(NotificationsPanel* panel, QWidget* parent = nullptr);
    NotificationsPanel* panel() const { return m_panel; }

private:
    NotificationsPanel* m_panel;
};

} // namespace kv
