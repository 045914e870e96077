#pragma once
// The phone's data hub: the dossiers the user may open with their state at a glance, the
// messenger inbox with its unread counts and the members of the user's firms. The home screen
// makes one per active account, starts it and disposes of it when it goes; every tab reads it.
// It loads everything at start and on a pull, and polls the inbox while the application is in
// the foreground.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "mobile/logic/mobile_values.h"
#include "models/company.h"
#include "models/firm.h"
#include "util/clock.h"

namespace kv {

class ApiClient;

// Where the hub's data comes from: the service client in the program, a fake in tests.
class MobileDataSource {
public:
    virtual ~MobileDataSource() = default;
    virtual QCoro::Task<std::vector<Company>> companies() = 0;
    virtual QCoro::Task<Json> inbox() = 0;
    virtual QCoro::Task<Json> overview() = 0;
    virtual QCoro::Task<Firm> firm(QString token) = 0;
    // The signed-in user's firms, in the user's order; none without a user.
    virtual std::vector<FirmRef> firms() const = 0;
};

// The service client as the hub's source: the dossiers, the inbox (always live), the phone
// overview and one firm.
std::unique_ptr<MobileDataSource> mobileApiSource(ApiClient& api);

class MobileData : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{15000};

    struct Options {
        // The poll's timer; a Qt timer when not given.
        TickerFactory ticker;
        // Told the unread total each time it is set (the application icon's badge).
        std::function<void(std::int64_t)> badge;
    };

    explicit MobileData(std::unique_ptr<MobileDataSource> source, Options options = {}, QObject* parent = nullptr);
    ~MobileData() override;

    // Starts the first full load and the poll.
    void start();
    // Dossiers, inbox, glances and contacts together; notifies once at the end.
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshInbox();
    // The application came to the foreground (true) or left it.
    void setForeground(bool resumed);
    // Stops the poll; answers that arrive afterwards are dropped.
    void dispose();
    bool disposed() const { return m_disposed; }

    DossierGlance glance(const QString& token) const;
    // The dossier's conversation read on the device, before the service says so.
    void markRead(const QString& token);
    // The first conversation of the dossier, or none.
    const MobileConversation* conversationOf(const QString& token) const;

    const std::vector<Company>& companies() const { return m_companies; }
    const std::vector<MobileConversation>& conversations() const { return m_conversations; }
    // Contacts in name order, one per e-mail address.
    const std::vector<MobileContact>& contacts() const { return m_contacts; }
    std::vector<FirmRef> firms() const { return m_source->firms(); }
    bool loading() const { return m_loading; }
    bool inboxEnabled() const { return m_inboxEnabled; }
    const std::optional<QString>& error() const { return m_error; }
    std::int64_t unreadTotal() const { return m_unreadTotal; }
    bool foreground() const { return m_foreground; }
    std::int64_t pendingDocumentsTotal() const;

    // Kept with the lists so that a keystroke never folds or sorts them again: the dossiers'
    // order by name (indexes into companies()), their filter texts (lower case, without dots)
    // and facts in that same order, so that a keystroke reads them in one pass from start to
    // end, and the folded search texts of dossiers, conversations and contacts (index for index).
    const std::vector<int>& dossiersByName() const { return m_dossiersByName; }
    const std::vector<QString>& dossierFilterTexts() const { return m_dossierFilterTexts; }
    // What the dossiers tab filters by, for each dossier (in name order, as above).
    struct DossierFacts {
        std::int64_t unread = 0;
        std::int64_t pending = 0;
        std::optional<QString> firm;
    };
    const std::vector<DossierFacts>& dossierFacts() const { return m_dossierFacts; }
    const std::vector<QString>& dossierSearchTexts() const { return m_dossierSearchTexts; }
    const std::vector<QString>& conversationSearchTexts() const { return m_conversationSearchTexts; }
    const std::vector<QString>& contactSearchTexts() const { return m_contactSearchTexts; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadCompanies();
    QCoro::Task<void> loadGlances();
    QCoro::Task<void> loadContacts();
    void setConversations(std::vector<MobileConversation> conversations);
    void setBadge();
    void collectDossierFacts();
    void notify();

    std::unique_ptr<MobileDataSource> m_source;
    Options m_options;
    std::unique_ptr<Ticker> m_poll;

    std::vector<Company> m_companies;
    std::vector<MobileConversation> m_conversations;
    QHash<QString, int> m_firstConversation;
    std::map<QString, DossierGlance> m_glances;
    std::map<QString, MobileContact> m_contactIndex;
    std::vector<MobileContact> m_contacts;
    bool m_loading = true;
    bool m_inboxEnabled = true;
    std::optional<QString> m_error;
    std::int64_t m_unreadTotal = 0;
    bool m_foreground = true;
    bool m_disposed = false;
    bool m_started = false;
    // Inbox requests are numbered: an answer older than the one already shown is dropped.
    std::uint64_t m_inboxAsked = 0;
    std::uint64_t m_inboxShown = 0;

    std::vector<QString> m_dossierFilterTexts;
    std::vector<int> m_dossiersByName;
    std::vector<DossierFacts> m_dossierFacts;
    std::vector<QString> m_dossierSearchTexts;
    std::vector<QString> m_conversationSearchTexts;
    std::vector<QString> m_contactSearchTexts;
};

} // namespace kv
