/*
 * Loads a firm's device approval rule from the service, shows it as a switch and sends the user's
 * change back. Construction builds the card hidden and queues load(); its answer fills m_required
 * and m_canChange, and applyState() turns these and m_busy into what is seen. A toggle goes
 * through setRequired() to change(), which stores what the service answers, not what was asked
 * for. The firm's token is chosen once, before the card is made, so another firm needs another
 * card.
 */
#include "features/account_security/ui/firm_device_security_card.h"

#include <QVBoxLayout>

#include "features/account_security/ui/security_parts.h"
#include "features/account_security/ui/security_questions.h"
#include "features/account_security/ui/team_sessions_screen.h"
#include "kit/controls/kv_switch.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "models/company.h"
#include "models/json_read.h"
#include "services/api_client.h"
#include "services/endpoints/device.h"
#include "theme/metrics.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The space the card keeps below itself on the firm settings page.
constexpr int kSpaceBelow = 18;
// The dossier list's choice of firm, which the firm settings follow.
const QString kFirmPreference = u"kestravon.firm"_s;

// Anything but a JSON true counts as false: an answer that is no object, a missing key, null, the
// number 1 or the text "true". Checking the type first also keeps get<bool>() from throwing.
bool holdsTrue(const Json& answer, std::string_view key)
{
    const Json* v = answer.is_object() ? json::at(answer, key) : nullptr;
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

FirmDevicePolicyCard::FirmDevicePolicyCard(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(scope), m_firm(std::move(firm))
{
    setObjectName(u"firmDeviceSecurityCard"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kSpaceBelow);
    auto* card = new SecurityCard(u"firmDeviceSecurity"_s, u"verified_user", Strings::of(u"da.firm.title"_s));
    m_switch = new SwitchTile(Strings::of(u"da.firm.title"_s), Strings::of(u"da.firm.help"_s));
    m_switch->setObjectName(u"firmDeviceSwitch"_s);
    connect(m_switch, &SwitchTile::toggleRequested, this, &FirmDevicePolicyCard::setRequired);
    card->addControl(m_switch);
    auto* sessions = new SecurityRow(u"firmTeamSessions"_s, u"devices", Strings::of(u"ss.team.open"_s),
                                     Strings::of(u"ss.team.open_help"_s));
    connect(sessions, &QAbstractButton::clicked, this, [this] { launch(openTeamSessions(), u"team sessions"_s); });
    card->addControl(sessions);
    column->addWidget(card);
    // Hides the card explicitly from the start, so that showing the parent does not bring it up
    // before load() has an answer.
    applyState();
    QPointer<FirmDevicePolicyCard> self(this);
    // Queued, so the request starts from the event loop, once the constructor and the code that
    // called it have finished with the card.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                launch(self->load(), u"firm device security"_s);
        },
        Qt::QueuedConnection);
}

// Has to follow each change of m_required, m_canChange or m_busy. An unknown rule sets the switch
// off like a false one, but is not seen, since shown() is false then.
void FirmDevicePolicyCard::applyState()
{
    // Until the first answer, and for whoever may not change it, the card takes no room.
    setVisible(shown());
    m_switch->setValue(m_required.value_or(false));
    m_switch->setInteractive(!m_busy);
}

QCoro::Task<void> FirmDevicePolicyCard::load()
{
    QPointer<FirmDevicePolicyCard> self(this);
    try {
        const Json answer = co_await m_api.device().firmDeviceSecurity(m_firm);
        if (!self)
            co_return;
        // After any answer m_required holds a value, false at least, so from here on can_change
        // alone decides whether the card shows.
        m_required = holdsTrue(answer, "require_device_approval");
        m_canChange = holdsTrue(answer, "can_change");
    } catch (const std::exception&) {
        // Silent: the card stays hidden while the page is open.
    }
    // Reached after a failed request too, when the card may be gone as well.
    if (self)
        applyState();
}

void FirmDevicePolicyCard::setRequired(bool wanted)
{
    if (!m_busy && shown())
        launch(change(wanted), u"firm device security change"_s);
}

QCoro::Task<void> FirmDevicePolicyCard::change(bool wanted)
{
    QPointer<FirmDevicePolicyCard> self(this);
    // Set before the question, not just before the request: a second toggle while the dialog is
    // open is dropped by setRequired(). Each way out that still has a card must clear it again.
    m_busy = true;
    applyState();
    if (wanted) {
        const QString name = u"firmDeviceQuestion"_s;
        const QString title = Strings::of(u"da.firm.confirm_title"_s);
        const QString text = Strings::of(u"da.firm.confirm"_s);
        const QString label = Strings::of(u"common.confirm"_s);
        const QString icon = u"shield"_s;
        const bool yes = co_await confirmSecurityAction(this, name, title, text, label, icon);
        if (!self)
            co_return;
        // m_required has not been touched, so applyState() puts the switch back to the stored
        // rule.
        if (!yes) {
            m_busy = false;
            applyState();
            co_return;
        }
    }
    std::optional<bool> stored;
    BusySwitch none = [](bool) {};
    // The step writes into `stored` by reference and reads its captures while suspended. Both live
    // in this coroutine's frame, which waits for runAction() to end.
    ActionStep step = [this, wanted, &stored]() -> QCoro::Task<void> {
        const Json answer = co_await m_api.device().updateFirmDeviceSecurity(m_firm, wanted);
        stored = holdsTrue(answer, "require_device_approval");
    };
    const ActionResult result = co_await runAction(this, none, step);
    if (!self)
        co_return;
    // The service has the last word: if true was asked for and it answers false, the switch goes
    // back to off. After a failure the old value stays and the message is shown.
    if (result.done() && stored)
        m_required = stored;
    else if (!result.done())
        securityFailed(this, result.message);
    m_busy = false;
    applyState();
}

QCoro::Task<void> FirmDevicePolicyCard::openTeamSessions()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    (void)co_await nav->pushPage(new TeamSessionsScreen(m_api, m_scope, m_firm), u"teamSessions"_s);
}

QWidget* makeFirmDeviceSecurityCard(ApiClient& api, const ScreenScope& scope, QWidget* parent)
{
    // The firm the settings are open for: the dossier list's choice, else the user's first.
    QString firm = api.preferences().string(kFirmPreference).value_or(QString());
    // The remembered choice counts only if the user still belongs to that firm. With firms a and
    // b, a stored b gives b and a stored c gives a; with no firms the token is empty. Without a
    // signed-in user the stored choice is taken as it is.
    if (const auto& user = api.user()) {
        const auto known = std::find_if(user->firms.begin(), user->firms.end(),
                                        [&firm](const FirmRef& ref) { return ref.publicToken == firm; });
        if (known == user->firms.end())
            firm = user->firms.empty() ? QString() : user->firms.front().publicToken;
    }
    return new FirmDevicePolicyCard(api, scope, firm, parent);
}

} // namespace kv
