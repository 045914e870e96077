/*
 * Loads dossiers, inbox, overview and firm members from one source and joins them into lists the
 * tabs can read without further work. A full refresh runs the four loads at once; between
 * refreshes only the inbox is asked again, by the poll and on return to the foreground. The facts
 * per dossier combine three of the loads, so each of those rebuilds them when it lands. A failed
 * request keeps what was there before, and the hub's coroutines check after their waits that it
 * still lives and is not disposed.
 */
#include "mobile/logic/mobile_data.h"

#include <algorithm>
#include <numeric>

#include "mobile/logic/mobile_search.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/accounts.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/messenger.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

class ApiSource final : public MobileDataSource {
public:
    explicit ApiSource(ApiClient& api) : m_api(&api) {}
    QCoro::Task<std::vector<Company>> companies() override
    {
        QPointer api = m_api;
        co_return co_await api->companies().companies();
    }
    QCoro::Task<Json> inbox() override
    {
        QPointer api = m_api;
        co_return co_await api->messenger().messengerInbox();
    }
    QCoro::Task<Json> overview() override
    {
        QPointer api = m_api;
        co_return co_await api->accounts().mobileOverview();
    }
    QCoro::Task<Firm> firm(QString token) override
    {
        QPointer api = m_api;
        co_return co_await api->companies().firm(std::move(token));
    }
    std::vector<FirmRef> firms() const override
    {
        if (!m_api || !m_api->user())
            return {};
        return m_api->user()->firms;
    }

private:
    QPointer<ApiClient> m_api;
};

QString withoutDots(QString text) { return text.remove(u'.'); }

} // namespace

std::unique_ptr<MobileDataSource> mobileApiSource(ApiClient& api) { return std::make_unique<ApiSource>(api); }

MobileData::MobileData(std::unique_ptr<MobileDataSource> source, Options options, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_options(std::move(options))
{}

MobileData::~MobileData() = default;

void MobileData::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    launch(refresh(), u"mobile hub refresh"_s);
    m_poll = m_options.ticker ? m_options.ticker() : std::make_unique<QtTicker>();
    connect(m_poll.get(), &Ticker::tick, this, [this] {
        if (m_foreground && !m_disposed)
            launch(refreshInbox(), u"mobile inbox poll"_s);
    });
    m_poll->start(kPollInterval);
}

void MobileData::setForeground(bool resumed)
{
    if (m_disposed)
        return;
    m_foreground = resumed;
    // Asks at once, so that a return does not wait up to 15 seconds for the next tick.
    if (resumed)
        launch(refreshInbox(), u"mobile inbox on resume"_s);
}

void MobileData::dispose()
{
    // Nothing clears this flag: answers still under way find it set, and the hub cannot be started
    // again.
    m_disposed = true;
    if (m_poll)
        m_poll->stop();
    m_poll.reset();
}

QCoro::Task<void> MobileData::refresh()
{
    QPointer self(this);
    // The four start together and each writes only its own fields.
    auto companies = loadCompanies();
    auto inbox = refreshInbox();
    auto glances = loadGlances();
    auto contacts = loadContacts();
    // The tasks already run once created, so waiting for them in turn takes only as long as the
    // slowest. Each catches its own request failures, so one that fails does not cut the others
    // short.
    co_await companies;
    co_await inbox;
    co_await glances;
    co_await contacts;
    if (!self || m_disposed)
        co_return;
    // Also reached when requests failed; error() then holds the dossiers' failure. A usable inbox
    // answer has by then sent its own changed(), so on the first load listeners can see the inbox
    // while loading() is still true.
    m_loading = false;
    notify();
}

QCoro::Task<void> MobileData::loadCompanies()
{
    QPointer self(this);
    std::optional<std::vector<Company>> loaded;
    std::optional<QString> failure;
    try {
        auto answer = co_await m_source->companies();
        loaded = std::move(answer);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || m_disposed)
        co_return;
    // The dossiers of the last good load stay beside the error, and the next good load clears it.
    if (!loaded) {
        m_error = failure;
        co_return;
    }
    m_companies = std::move(*loaded);
    m_error.reset();
    m_dossierFilterTexts.clear();
    m_dossierSearchTexts.clear();
    m_dossierFilterTexts.reserve(m_companies.size());
    m_dossierSearchTexts.reserve(m_companies.size());
    std::vector<QString> names;
    names.reserve(m_companies.size());
    for (const Company& c : m_companies) {
        m_dossierSearchTexts.push_back(mobileSearchText(c));
        names.push_back(c.name.toLower());
    }
    // For dossiers Zeta and alfa, in that order, this becomes {1, 0}: entry 0 of the filter texts
    // and facts is then alfa's, while entry 0 of the search texts stays Zeta's. The two orders
    // must not be mixed.
    m_dossiersByName.resize(m_companies.size());
    std::iota(m_dossiersByName.begin(), m_dossiersByName.end(), 0);
    std::stable_sort(m_dossiersByName.begin(), m_dossiersByName.end(),
                     [&names](int a, int b) { return names[std::size_t(a)] < names[std::size_t(b)]; });
    // Made in name order, so that they also lie in memory in the order a keystroke reads them.
    for (const int index : m_dossiersByName) {
        const Company& c = m_companies[std::size_t(index)];
        // A number such as 0123.456.789 is kept as 0123456789; the dossier search drops the dots
        // from what is typed in the same way.
        m_dossierFilterTexts.push_back(
            withoutDots((c.name + u' ' + c.code.value_or(QString()) + u' ' + c.enterpriseNumber.value_or(QString())
                         + u' ' + c.vatNumber.value_or(QString()))
                            .toLower()));
    }
    collectDossierFacts();
}

void MobileData::collectDossierFacts()
{
    // Joins on the dossier's public token: unread from its first conversation, pending from its
    // glance, 0 where there is none. This has to run after each change to the dossiers,
    // conversations or glances, or the filters and pendingDocumentsTotal() read stale counts.
    m_dossierFacts.resize(m_dossiersByName.size());
    for (std::size_t at = 0; at < m_dossiersByName.size(); ++at) {
        const Company& company = m_companies[std::size_t(m_dossiersByName[at])];
        const auto g = m_glances.find(company.publicToken);
        const MobileConversation* c = conversationOf(company.publicToken);
        m_dossierFacts[at] = DossierFacts{c ? c->unread : 0, g == m_glances.end() ? 0 : g->second.pendingDocuments,
                                          company.firmPublicToken};
    }
}

QCoro::Task<void> MobileData::refreshInbox()
{
    QPointer self(this);
    // If requests 1 and 2 are out and 2 answers first, 2 is shown and the late 1 is dropped. A
    // failed request does not move the shown number, so if 2 fails, 1 still counts.
    const std::uint64_t asked = ++m_inboxAsked;
    std::optional<Json> answer;
    try {
        auto body = co_await m_source->inbox();
        answer = std::move(body);
    } catch (const std::exception&) {
        // Absorbed: the last inbox stays shown.
    }
    // A hub disposed meanwhile belongs to another account or none: its badge is no longer ours.
    if (!self || m_disposed || !answer || asked < m_inboxShown)
        co_return;
    m_inboxShown = asked;
    const Json& body = *answer;
    const Json* enabled = json::at(body, "enabled");
    // Only an explicit false switches the inbox off; a missing or non-boolean value leaves it on.
    m_inboxEnabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
    std::vector<MobileConversation> conversations;
    if (const Json* items = json::at(body, "items"); items && items->is_array())
        for (const Json& item : *items)
            if (item.is_object())
                conversations.push_back(MobileConversation::fromJson(item));
    setConversations(std::move(conversations));
    // The service's total wins when it is given; otherwise the conversations are summed, which is
    // why they are stored first.
    if (const Json* total = json::at(body, "unread_total"); !json::absent(total))
        m_unreadTotal = mobileCount(body, "unread_total");
    else
        m_unreadTotal = std::accumulate(m_conversations.begin(), m_conversations.end(), std::int64_t(0),
                                        [](std::int64_t s, const MobileConversation& c) { return s + c.unread; });
    setBadge();
    notify();
}

QCoro::Task<void> MobileData::loadGlances()
{
    QPointer self(this);
    std::optional<std::map<QString, DossierGlance>> loaded;
    try {
        auto body = co_await m_source->overview();
        // Filled apart from m_glances, so a body that fails halfway changes nothing. A body
        // without a company list is no failure: it leaves the summaries empty. For a key that
        // comes twice the later entry wins.
        std::map<QString, DossierGlance> glances;
        if (const Json* list = json::at(body, "companies"); list && list->is_array())
            for (const Json& object : *list) {
                if (!object.is_object())
                    continue;
                QString key;
                DossierGlance g = DossierGlance::fromJson(object, &key);
                glances[key] = g;
            }
        loaded = std::move(glances);
    } catch (const std::exception&) {
        // The previous summaries stay.
    }
    if (!self || m_disposed || !loaded)
        co_return;
    m_glances = std::move(*loaded);
    collectDossierFacts();
}

QCoro::Task<void> MobileData::loadContacts()
{
    QPointer self(this);
    const std::vector<FirmRef> firms = m_source->firms();
    for (const FirmRef& ref : firms) {
        std::optional<Firm> firm;
        try {
            auto answer = co_await m_source->firm(ref.publicToken);
            firm = std::move(answer);
        } catch (const std::exception&) {
            // This firm is skipped; the others still count.
        }
        if (!self || m_disposed)
            co_return;
        if (!firm)
            continue;
        // Info@x and info@x share one key, so an address found in two firms gives one contact,
        // under the firm read last.
        for (const FirmMember& m : firm->members)
            if (m.isActive)
                m_contactIndex[(m.email + u'|').toLower()] = MobileContact{m.name, m.email, firm->name};
    }
    m_contacts.clear();
    m_contacts.reserve(m_contactIndex.size());
    for (const auto& entry : m_contactIndex)
        m_contacts.push_back(entry.second);
    // Equal names keep the map's order, by address. The search texts are made after the sort
    // because they must match it index for index.
    std::stable_sort(m_contacts.begin(), m_contacts.end(), [](const MobileContact& a, const MobileContact& b) {
        return a.name.toLower() < b.name.toLower();
    });
    m_contactSearchTexts.clear();
    for (const MobileContact& c : m_contacts)
        m_contactSearchTexts.push_back(mobileSearchText(c));
}

void MobileData::setConversations(std::vector<MobileConversation> conversations)
{
    // Pointers handed out by conversationOf() point into the old list and must not be used after
    // this.
    m_conversations = std::move(conversations);
    m_firstConversation.clear();
    m_conversationSearchTexts.clear();
    m_conversationSearchTexts.reserve(m_conversations.size());
    for (const MobileConversation& c : m_conversations)
        m_conversationSearchTexts.push_back(mobileSearchText(c));
    // The first conversation of a dossier counts: walk back so that the earliest wins.
    for (int i = int(m_conversations.size()) - 1; i >= 0; --i)
        m_firstConversation.insert(m_conversations[std::size_t(i)].company, i);
    collectDossierFacts();
}

const MobileConversation* MobileData::conversationOf(const QString& token) const
{
    const auto it = m_firstConversation.constFind(token);
    return it == m_firstConversation.constEnd() ? nullptr : &m_conversations[std::size_t(*it)];
}

DossierGlance MobileData::glance(const QString& token) const
{
    const auto it = m_glances.find(token);
    DossierGlance g = it == m_glances.end() ? DossierGlance{} : it->second;
    const MobileConversation* c = conversationOf(token);
    // Unread comes from the inbox, whatever the overview's summary carried, so a dossier read on
    // the device shows as read at once.
    g.unread = c ? c->unread : 0;
    return g;
}

std::int64_t MobileData::pendingDocumentsTotal() const
{
    // Only dossiers in the loaded list count; a glance for another token adds nothing.
    std::int64_t total = 0;
    for (const DossierFacts& c : m_dossierFacts)
        total += c.pending;
    return total;
}

void MobileData::markRead(const QString& token)
{
    if (m_disposed)
        return;
    const auto it = m_firstConversation.constFind(token);
    if (it == m_firstConversation.constEnd() || m_conversations[std::size_t(*it)].unread == 0)
        return;
    // Only the dossier's first conversation is cleared, then what is derived from it follows. With
    // unread counts 3 and 2, reading the first leaves a total of 2 until the next inbox answer
    // sets it anew.
    m_conversations[std::size_t(*it)].unread = 0;
    collectDossierFacts();
    m_unreadTotal = std::accumulate(m_conversations.begin(), m_conversations.end(), std::int64_t(0),
                                    [](std::int64_t s, const MobileConversation& c) { return s + c.unread; });
    setBadge();
    notify();
}

void MobileData::setBadge()
{
    if (m_options.badge)
        m_options.badge(m_unreadTotal);
}

void MobileData::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

} // namespace kv
