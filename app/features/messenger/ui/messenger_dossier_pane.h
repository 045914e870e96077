#pragma once
// The messenger of one dossier: its group conversation and the user's private ones, listed
// with their last message and unread count beside the open conversation (or, below 760 px, in
// a bar above it), refreshed every 10 s. The whole pane takes files dropped from the desktop
// for the open conversation.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/messenger/logic/messenger_lists.h"
#include "models/dossier_token.h"
#include "util/clock.h"
#include "util/live_query.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kv {

class Session;

class ApiClient;
class MessengerAvatarPictures;
class MessengerThreadView;

class MessengerDossierPane : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DossierToken company;
        QString dossierName;
        std::function<void()> onChanged;
        std::function<void(const QString&)> onOpenFiled;
        TickerFactory tickers;
        QPointer<Session> session; // the signed-in user's; none: a pane shown alone
    };
    static constexpr std::chrono::milliseconds kRefreshEvery{10000};

    MessengerDossierPane(ApiClient& api, Options options, QWidget* parent = nullptr);

    MessengerThreadView* threadView() const { return m_thread; }
    const messenger::PaneConversations& conversations() const { return m_conversations; }
    void select(std::optional<std::int64_t> conversation);
    // The private conversation shown; none: the group conversation.
    std::optional<std::int64_t> selected() const { return m_selected; }
    void refresh();
    // Asks whom to write to in private, then opens that conversation.
    void newPrivate();
    // The conversation list in a sheet, from the compact bar.
    void openSheet();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuildList();
    void fillList(QVBoxLayout* rows, QWidget* owner, bool inSheet);
    void closeSheet();
    void applyLayout();

    ApiClient& m_api;
    Options m_options;
    messenger::PaneConversations m_conversations;
    std::optional<std::int64_t> m_selected;
    std::unique_ptr<LiveQuery<Json>> m_query;
    std::unique_ptr<Ticker> m_ticker;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_compactBar = nullptr;
    QVBoxLayout* m_threadHolder = nullptr;
    QPointer<MessengerThreadView> m_thread;
    MessengerAvatarPictures* m_pictures = nullptr; // shared by the rows' avatars
    QPointer<QWidget> m_sheet;                     // the compact layout's open sheet
    QPointer<QVBoxLayout> m_sheetRows;
};

} // namespace kv
