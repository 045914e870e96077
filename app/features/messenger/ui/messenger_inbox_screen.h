#pragma once
// The firm's messenger: one row per dossier with its last message and unread count, and the
// chosen dossier's messenger beside the list (from 720 px; in a narrower window the list fills
// the screen and a dossier opens on a page of its own, under a bar with its name). Opened from a link on a dossier, it opens that dossier once after its first load.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "features/messenger/logic/messenger_lists.h"
#include "models/dossier_token.h"
#include "util/clock.h"
#include "util/live_query.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class Session;

class ApiClient;
class MessengerAvatarPictures;
class MessengerDossierPane;

class MessengerInboxScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshEvery{10000};

    MessengerInboxScreen(ApiClient& api, Session* session, std::optional<QString> initialCompany, QString initialName,
                         TickerFactory tickers = {}, QWidget* parent = nullptr);

    // The pane beside the list (wide windows only).
    MessengerDossierPane* pane() const { return m_pane; }
    void refresh();
    void open(const Json& row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape leaves the page, as its back arrow does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void applyLayout();
    void leave();
    MessengerDossierPane* makePane(const DossierToken& company, const QString& name, QWidget* parent);
    void openOnPage(const DossierToken& company, const QString& name);

    ApiClient& m_api;
    QPointer<Session> m_session;
    std::optional<QString> m_initialCompany;
    QString m_initialName;
    messenger::InboxInitial m_initial;
    std::vector<Json> m_items;
    // How many of the matching rows are shown: a page more at each ask, one page again when
    // the search changes.
    int m_shownRows = messenger::kInboxPage;
    std::optional<QString> m_selected;
    QByteArray m_shownAs; // what the rows show (`ShownLook`)
    bool m_loading = true;
    QString m_error;
    std::unique_ptr<LiveQuery<Json>> m_query;
    std::unique_ptr<Ticker> m_ticker;
    TickerFactory m_tickers;
    QHBoxLayout* m_body = nullptr; // the list column and the side
    QWidget* m_listColumn = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QVBoxLayout* m_right = nullptr;
    QLabel* m_pick = nullptr;
    QPointer<MessengerDossierPane> m_pane;
    MessengerAvatarPictures* m_pictures = nullptr; // shared by the rows' avatars
};

} // namespace kv
