/*
 * Builds the page where a user sees and manages linked devices, open sessions, passkeys, the saved
 * sign-in and recent sign-ins. The constructor makes the fixed frame once; load() fetches the data
 * into members, and rebuild() remakes the cards in the scrolled column from them. A click starts a
 * coroutine that, where it needs to, asks for a password or a confirmation first. Most changes
 * then go through run(), which blocks the page, makes the call and loads again, so the cards show
 * what the server answers, not what was clicked. Coroutines can outlive the page, hence the
 * QPointer tested after an await before the page is touched again.
 */
#include "features/account_security/ui/my_devices_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/account_security/logic/devices_reading.h"
#include "features/account_security/logic/session_labels.h"
#include "features/account_security/ui/login_map.h"
#include "features/account_security/ui/security_parts.h"
#include "features/account_security/ui/security_questions.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "models/company.h"
#include "security/credential_vault.h"
#include "security/passkey_bridge.h"
#include "services/api_client.h"
#include "services/endpoints/accounts.h"
#include "services/endpoints/device.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPageMaxWidth = 780;
// The sign-in dialog's content has this fixed width, so with kMapHeight the map in it comes to 420
// by 180.
constexpr int kEventWidth = 420;
constexpr int kMapHeight = 180;
// A list of outside length is shown within a bound.
constexpr std::size_t kMostRows = 100;

QString t(const char16_t* key) { return Strings::of(QString::fromUtf16(key)); }

// Reads one field as text for display. A row that isn't an object and a key that isn't there both
// end as an empty string, so callers can build their rows without testing the shape of the data
// first.
QString jsonText(const Json& object, std::string_view key)
{
    const Json* v = object.is_object() ? json::at(object, key) : nullptr;
    return json::absent(v) ? QString() : json::textOf(v);
}

} // namespace

// The header and the scroll area made here stay for the page's life; rebuild() empties and refills
// just m_column. The first rebuild() finds no answer and no error yet, so it shows the spinner
// until the load started at the end comes back.
MyDevicesScreen::MyDevicesScreen(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"myDevicesScreen"_s);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    const int margin = Spacing::page();
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(Spacing::gap());
    QHBoxLayout* header = pageHeader(this, u"da.devices.title"_s, [this] { leave(); });
    // No pull gesture on a desktop: the page reloads with this button.
    QToolButton* refresh = iconButton(u"myDevicesRefresh"_s, u"refresh", t(u"common.retry"));
    // The button sits in the header, outside m_body, so setBusy() doesn't disable it. A reload can
    // therefore start while an action is running, which is why load() numbers its runs and
    // rebuild() applies m_busy again.
    connect(refresh, &QToolButton::clicked, this, &MyDevicesScreen::reload);
    header->addWidget(refresh);
    outer->addLayout(header);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    m_body->setMaximumWidth(kPageMaxWidth);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::gap());
    // As wide as the window lets it up to its maximum, centred.
    centre->addStretch(1);
    // The stretch of 100 against 1 and 1 gives the body nearly the whole width until its maximum
    // stops it. In a holder 510 wide it gets about 500; in one 1020 wide it stops at 780 and the
    // two stretches share the other 240, 120 on each side.
    centre->addWidget(m_body, 100);
    centre->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
    rebuild();
    QPointer<MyDevicesScreen> self(this);
    // Queued, so the first load starts from the event loop after the constructor has returned, not
    // from inside it. Qt drops the call if the page is destroyed before then.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->reload();
        },
        Qt::QueuedConnection);
}

MyDevicesScreen::~MyDevicesScreen() = default;

// A click handler can't await, so the coroutine is handed to launch() to run by itself. Code that
// is a coroutine already, such as run(), awaits load() directly and goes on after the page has
// been remade.
void MyDevicesScreen::reload() { launch(load(), u"devices page"_s); }

// Fetches what the page shows into locals first and moves it to the members in one go at the end.
// A failure in one of the requests makes the whole load a failure, so the cards never mix parts of
// two different loads.
QCoro::Task<void> MyDevicesScreen::load()
{
    QPointer<MyDevicesScreen> self(this);
    // Each load takes the next number and compares it when its answers are in. If load 1 is still
    // waiting when the refresh button starts load 2, m_generation is 2 by the time load 1 returns,
    // 1 no longer matches and its older answer can't overwrite the newer one.
    const int generation = ++m_generation;
    Json answer;
    std::vector<Json> history;
    std::vector<Json> passkeys;
    bool vaultAvailable = false;
    QString failure;
    try {
        // Started together, awaited together.
        QCoro::Task<Json> devices = m_api.device().myDevices();
        QCoro::Task<std::vector<Json>> historyTask = m_api.device().loginHistory();
        QCoro::Task<std::vector<Json>> passkeysTask = m_api.device().passkeys();
        answer = co_await std::move(devices);
        history = co_await std::move(historyTask);
        passkeys = co_await std::move(passkeysTask);
        // Without a vault in the options this stays false, and rebuild() then leaves out the saved
        // sign-in card.
        if (m_options.vault)
            vaultAvailable = co_await m_options.vault->available();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // An answer overtaken by a newer load, or for a page that has gone, is dropped.
    if (!self || generation != m_generation)
        co_return;
    // Counts the loads that reached the page, failed ones included; an overtaken load has returned
    // above and isn't counted.
    ++m_loads;
    if (!failure.isEmpty()) {
        // The members of the last good load are left as they are. rebuild() shows the error text
        // while there is no answer at all; after one good load it goes on drawing from that one.
        m_error = failure;
    } else {
        m_answer = answer;
        m_history = std::move(history);
        m_passkeys = std::move(passkeys);
        m_vaultAvailable = vaultAvailable;
        // Read again at each load, because toggleVault() changes the keychain and relies on the
        // load after it to move the switch.
        m_savedEmail = m_options.vault ? m_options.vault->savedEmail() : std::nullopt;
        m_error.clear();
    }
    rebuild();
}

// m_busy has two uses: the click handlers test it before they start an action, and rebuild() uses
// it to set the state of a body remade while an action is still running.
void MyDevicesScreen::setBusy(bool busy)
{
    m_busy = busy;
    // Disabling the page while an action runs would hand the keyboard to the header: the
    // control lets go instead and takes it back when the page is enabled again, before the
    // page is made again from the answer (which keeps the place in turn).
    setEnabledKeepingFocus(m_body, !busy);
}

// The common path of a change: block the page, run the call, unblock, then load again. When the
// call fails the message is shown and nothing is loaded, so the cards stay as they were.
QCoro::Task<void> MyDevicesScreen::run(std::function<QCoro::Task<void>()> call)
{
    QPointer<MyDevicesScreen> self(this);
    // Holds the guarded pointer and not this, because the switch may be turned off after the page
    // has been closed during the call.
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setBusy(on);
    };
    // A lambda that is a coroutine reads its captures from the lambda object itself, not from its
    // own frame. Kept in a local of this coroutine, that object lives until the call has been
    // awaited; destroyed sooner, the captured id or password would dangle.
    ActionStep step = std::move(call);
    const ActionResult result = co_await runAction(this, busy, step);
    if (!self)
        co_return;
    if (!result.done()) {
        securityFailed(this, result.message);
        co_return;
    }
    co_await load();
}

// Remakes the cards from the members alone and sends nothing, so it can run at any time. The
// constructor calls it for the empty page and load() after each result that counts.
void MyDevicesScreen::rebuild()
{
    // The keyboard keeps its place in the page made again: the same button of the same row,
    // or of the row now last when the last one was taken away.
    QWidget* focused = QApplication::focusWidget();
    // Must be taken before the layout is cleared, since it describes a place among widgets that
    // are about to go.
    const FocusPath place = FocusPath::capture(m_body);
    if (!place.isEmpty())
        focused->clearFocus();
    clearLayout(m_column);
    if (!m_answer) {
        if (m_error.isEmpty()) {
            m_column->addWidget(new Spinner, 0, Qt::AlignHCenter);
        } else {
            auto* error = styledLabel(m_error, TextStyle::bodyMedium);
            error->setObjectName(u"myDevicesError"_s);
            // Plain text, because a QLabel otherwise guesses the format and would render markup
            // found in the message.
            error->setTextFormat(Qt::PlainText);
            error->setWordWrap(true);
            error->setAlignment(Qt::AlignHCenter);
            m_column->addWidget(error);
        }
        m_column->addStretch(1);
        return;
    }
    const Json& answer = *m_answer;
    const DeviceOption option = deviceOption(answer);

    // The approval of new devices.
    {
        auto* card = new SecurityCard(u"deviceOptionCard"_s, u"verified_user", t(u"da.option.title"));
        card->addHelp(t(u"da.option.help"));
        // The wording follows option.effective while the switch position follows option.value, so
        // the two can differ. When the option is enforced, the second line names who enforces it
        // and the switch takes no input.
        auto* tile = new SwitchTile(
            option.effective ? t(u"da.option.on") : t(u"da.option.off"),
            option.enforced ? Strings::of(u"da.option.enforced"_s, {{u"firm"_s, option.enforcedBy}}) : QString());
        tile->setObjectName(u"deviceOptionSwitch"_s);
        tile->setValue(option.value);
        tile->setInteractive(!option.enforced);
        // A toggle is a request: toggleOption() asks for the password first, and the position set
        // above comes from the loaded answer. The new one shows when run() has loaded the page
        // again.
        connect(tile, &SwitchTile::toggleRequested, this, [this](bool wanted) {
            if (!m_busy)
                launch(toggleOption(wanted), u"device approval"_s);
        });
        card->addControl(tile);
        card->addControl(styledLabel(
            Strings::of(u"da.option.trusted_count"_s, {{u"count"_s, QString::number(option.trusted)}}),
            TextStyle::bodySmall, {.name = u"deviceTrustedCount"_s, .wrap = true, .tone = TextTone::muted}));
        if (option.noTrusted)
            card->addControl(styledLabel(t(u"da.option.no_trusted"), TextStyle::bodySmall,
                                         {.name = u"deviceNoTrusted"_s, .wrap = true, .tone = TextTone::muted}));
        if (option.trustButton) {
            auto* trustButton = makeButton(u"deviceTrust"_s, ButtonVariant::Outlined);
            trustButton->setText(t(u"da.trust.button"));
            trustButton->setIcon(makeIcon(u"verified_user", PaletteRole::accent));
            connect(trustButton, &QPushButton::clicked, this, [this] {
                if (!m_busy)
                    launch(trust(), u"trust this computer"_s);
            });
            card->addControl(trustButton);
        }
        if (option.browserNote)
            card->addControl(styledLabel(t(u"da.option.browser_note"), TextStyle::bodySmall,
                                         {.name = u"deviceBrowserNote"_s, .wrap = true, .tone = TextTone::muted}));
        m_column->addWidget(card);
    }

    // This computer's saved sign-in, where the keychain can keep one.
    if (m_vaultAvailable) {
        auto* card = new SecurityCard(u"vaultCard"_s, u"key", t(u"da.vault.title"));
        card->addHelp(t(u"da.vault.help"));
        // With no saved sign-in the tile shows the "none" text and stands off; otherwise it shows
        // the saved email and stands on. Both come from the same optional, so they always agree.
        auto* tile = new SwitchTile(m_savedEmail.value_or(t(u"da.vault.none")));
        tile->setObjectName(u"vaultSwitch"_s);
        tile->setValue(m_savedEmail.has_value());
        connect(tile, &SwitchTile::toggleRequested, this, [this](bool wanted) {
            if (!m_busy)
                launch(toggleVault(wanted), u"saved sign-in"_s);
        });
        card->addControl(tile);
        m_column->addWidget(card);
    }

    // The devices.
    {
        auto* card = new SecurityCard(u"devicesCard"_s, u"devices", t(u"da.devices.linked"));
        card->addHelp(t(u"da.devices.linked_help"));
        const std::vector<DeviceRow> rows = deviceRows(answer);
        if (rows.empty())
            card->addControl(
                styledLabel(t(u"da.devices.none"), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
        // Rows past the bound are left out: of 130 devices the first 100 get a row. The session,
        // passkey and history loops stop in the same way.
        for (std::size_t i = 0; i < rows.size() && i < kMostRows; ++i) {
            const DeviceRow& device = rows[i];
            EntryRow::Content content{
                .icon = device.icon, .title = device.name, .country = device.country, .subtitle = device.subtitle};
            if (device.current)
                content.tags.push_back({t(u"da.device.current"), std::nullopt, true});
            if (device.trusted)
                content.tags.push_back({t(u"da.device.trusted"), Tone::green});
            if (device.browser)
                content.tags.push_back({t(u"da.device.browser"), std::nullopt});
            auto* row = new EntryRow(u"deviceRow"_s, content);
            QToolButton* renameButton = iconButton(u"deviceRename"_s, u"edit", t(u"da.device.rename"));
            // The id and name are captured by value, because rows is a local that is gone long
            // before the button is clicked.
            connect(renameButton, &QToolButton::clicked, this, [this, id = device.id, name = device.name] {
                if (!m_busy)
                    launch(rename(id, name), u"device rename"_s);
            });
            row->addTrailing(renameButton);
            QToolButton* removeButton = iconButton(u"deviceRemove"_s, u"delete", t(u"da.device.remove"));
            // Whether it is the current device goes along with the id, so that remove() can word
            // its question for this computer.
            connect(removeButton, &QToolButton::clicked, this, [this, id = device.id, current = device.current] {
                if (!m_busy)
                    launch(remove(id, current), u"device removal"_s);
            });
            row->addTrailing(removeButton);
            card->addControl(row);
        }
        m_column->addWidget(card);
    }

    // The sessions.
    {
        auto* card = new SecurityCard(u"sessionsCard"_s, u"schedule", t(u"da.sessions.title"));
        const std::vector<SessionRow> sessions = sessionRows(answer);
        // With fewer than two sessions there is no other one to end, so the button appears from
        // two on.
        if (sessions.size() >= 2) {
            auto* others = makeButton(u"sessionsOthers"_s, ButtonVariant::Text);
            others->setText(t(u"da.sessions.others"));
            connect(others, &QPushButton::clicked, this, [this] {
                if (!m_busy)
                    launch(signOutOthers(), u"sign out other sessions"_s);
            });
            card->addControl(others, Qt::AlignRight);
        }
        for (std::size_t i = 0; i < sessions.size() && i < kMostRows; ++i) {
            const SessionRow& session = sessions[i];
            // A session may come without a record of its sign-in. With one, the row shows the
            // platform's icon, the country, the details and the badges; without one, just the time
            // of last use, or the "never" text when that is empty too.
            EntryRow::Content content{
                .icon = sessionIcon(session.signedIn ? sessionPlatform(*session.signedIn) : QString()),
                .title = session.title};
            if (session.signedIn) {
                content.country = jsonText(*session.signedIn, "country_code");
                content.subtitle = sessionDetails(*session.signedIn, session.lastUsed.isEmpty()
                                                                         ? std::nullopt
                                                                         : std::optional<QString>(session.lastUsed));
                content.badges = sessionBadges(*session.signedIn);
            } else {
                content.subtitle = session.lastUsed.isEmpty() ? t(u"da.sessions.never") : session.lastUsed;
            }
            if (session.current)
                content.tags.push_back({t(u"da.device.current"), std::nullopt, true});
            auto* row = new EntryRow(u"sessionRow"_s, content);
            // The session in use gets no end button of its own; signing out here goes through the
            // button for all sessions below.
            if (!session.current) {
                QToolButton* end = iconButton(u"sessionEnd"_s, u"logout", t(u"da.sessions.end"));
                connect(end, &QToolButton::clicked, this, [this, id = session.id] {
                    if (m_busy)
                        return;
                    // Goes straight to run() without a question first, unlike removing a device.
                    // The passkey button further down does the same.
                    launch(run([this, id]() -> QCoro::Task<void> { co_await m_api.device().removeSession(id); }),
                           u"end a session"_s);
                });
                row->addTrailing(end);
            }
            card->addControl(row);
        }
        auto* everywhere = makeButton(u"sessionsEverywhere"_s, ButtonVariant::Text);
        everywhere->setText(t(u"ss.sessions.all"));
        everywhere->setIcon(makeIcon(u"power_settings_new", toneColour(Tone::red)));
        setTextColour(everywhere, toneColour(Tone::red));
        connect(everywhere, &QPushButton::clicked, this, [this] {
            if (!m_busy)
                launch(signOutEverywhere(), u"sign out everywhere"_s);
        });
        card->addControl(everywhere);
        m_column->addWidget(card);
    }

    // The passkeys: this desktop build makes none, it lists and deletes those made elsewhere.
    {
        auto* card = new SecurityCard(u"passkeysCard"_s, u"key", t(u"da.passkeys.title"));
        card->addHelp(passkey::supported() ? t(u"da.passkeys.help") : t(u"da.passkeys.unsupported"));
        for (std::size_t i = 0; i < m_passkeys.size() && i < kMostRows; ++i) {
            const Json& passkey = m_passkeys[i];
            // A passkey without a name is listed under its provider instead.
            const QString name =
                !jsonText(passkey, "name").isEmpty() ? jsonText(passkey, "name") : jsonText(passkey, "provider");
            auto* row = new EntryRow(u"passkeyRow"_s, EntryRow::Content{.icon = u"key"_s, .title = name});
            const std::int64_t id = json::intOrNull_(json::at(passkey, "id")).value_or(0);
            QToolButton* del = iconButton(u"passkeyDelete"_s, u"delete", t(u"da.device.remove"));
            connect(del, &QToolButton::clicked, this, [this, id] {
                if (m_busy)
                    return;
                launch(run([this, id]() -> QCoro::Task<void> { co_await m_api.device().deletePasskey(id); }),
                       u"passkey removal"_s);
            });
            row->addTrailing(del);
            card->addControl(row);
        }
        m_column->addWidget(card);
    }

    // The recent sign-ins.
    {
        auto* card = new SecurityCard(u"historyCard"_s, u"history", t(u"da.history.title"));
        if (m_history.empty())
            card->addControl(
                styledLabel(t(u"da.history.none"), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
        for (std::size_t i = 0; i < m_history.size() && i < kMostRows; ++i) {
            const Json& entry = m_history[i];
            // The title's key is put together from the event: an entry whose event is "login"
            // looks up "da.history.login". A new kind of event therefore needs its own string
            // under that prefix, which the details dialog uses as well.
            auto* row = new EntryRow(
                u"historyRow"_s, EntryRow::Content{.icon = historyIcon(entry),
                                                   .alarm = historyAlarm(entry),
                                                   .title = Strings::of(u"da.history."_s + jsonText(entry, "event")),
                                                   .country = jsonText(entry, "country_code"),
                                                   .subtitle = historySubtitle(entry),
                                                   .badges = sessionBadges(entry)});
            row->setCursor(Qt::PointingHandCursor);
            // The lambda keeps its own copy of the entry, since a later load replaces m_history.
            // There is no m_busy test here because showing the details changes nothing on the
            // account.
            row->onClick = [this, entry] { launch(showEvent(entry), u"sign-in details"_s); };
            card->addControl(row);
        }
        m_column->addWidget(card);
    }
    m_column->addStretch(1);
    // Has to come before the focus is restored: Qt gives no focus to a disabled widget. While an
    // action is still running the new body is disabled again here.
    m_body->setEnabled(!m_busy);
    place.restoreNear(m_body);
}

// Asks for the password, and for a code too when the loaded answer says so, then sends the wanted
// state through run(). An empty identity means the question was not answered, and nothing is sent.
QCoro::Task<void> MyDevicesScreen::toggleOption(bool wanted)
{
    QPointer<MyDevicesScreen> self(this);
    const bool asksCode = m_answer && deviceOption(*m_answer).asksCode;
    // Named first: g++ 12 frees the temporaries of a co_await expression too early.
    const QString name = u"deviceOptionQuestion"_s;
    const QString title = wanted ? t(u"da.option.enable_title") : t(u"da.option.disable_title");
    const QString help = wanted ? t(u"da.option.enable_help") : t(u"da.option.disable_help");
    const std::optional<IdentityAnswer> identity = co_await askIdentity(this, name, title, help, asksCode);
    if (!self || !identity)
        co_return;
    std::function<QCoro::Task<void>()> call = [this, wanted, identity]() -> QCoro::Task<void> {
        (void)co_await m_api.device().updateDeviceSecurity(wanted, identity->password, identity->code);
    };
    co_await run(call);
}

// Takes the same steps as toggleOption(), with its own question and call. The button for it is
// there when the loaded answer sets trustButton.
QCoro::Task<void> MyDevicesScreen::trust()
{
    QPointer<MyDevicesScreen> self(this);
    const bool asksCode = m_answer && deviceOption(*m_answer).asksCode;
    const QString name = u"deviceTrustQuestion"_s;
    const QString title = t(u"da.trust.title");
    const QString help = t(u"da.trust.help");
    const std::optional<IdentityAnswer> identity = co_await askIdentity(this, name, title, help, asksCode);
    if (!self || !identity)
        co_return;
    std::function<QCoro::Task<void>()> call = [this, identity]() -> QCoro::Task<void> {
        co_await m_api.device().trustThisDevice(identity->password, identity->code);
    };
    co_await run(call);
}

// Saves the sign-in to the keychain or clears it. This doesn't go through run(), so m_busy stays
// unset; saving asks for the password, clearing asks nothing.
QCoro::Task<void> MyDevicesScreen::toggleVault(bool wanted)
{
    QPointer<MyDevicesScreen> self(this);
    if (!m_options.vault)
        co_return;
    if (wanted) {
        const bool asksCode = m_answer && deviceOption(*m_answer).asksCode;
        const QString name = u"vaultQuestion"_s;
        const QString title = t(u"da.vault.offer_title");
        const QString help = t(u"da.vault.confirm_help");
        const std::optional<IdentityAnswer> identity = co_await askIdentity(this, name, title, help, asksCode);
        if (!self || !identity)
            co_return;
        // The email comes from the signed-in user and isn't typed in. With no user, or one without
        // an email, there is nothing to file the password under and the method ends without a
        // save.
        const QString email = m_api.user() ? m_api.user()->email : QString();
        if (email.isEmpty())
            co_return;
        const bool saved = co_await m_options.vault->save(email, identity->password);
        if (!self)
            co_return;
        // After this message the load below still runs, so the switch shows what the keychain
        // holds and not what was asked for.
        if (!saved)
            securityFailed(this, t(u"da.vault.failed"));
    } else {
        co_await m_options.vault->clear();
    }
    if (self)
        co_await load();
}

// The id and name are taken by value because the coroutine waits on a dialog, and the row that
// started it may have been replaced by then.
QCoro::Task<void> MyDevicesScreen::rename(QString id, QString name)
{
    QPointer<MyDevicesScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"deviceRenameDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"devices", PaletteRole::accent));
    dialog->setTitle(t(u"da.device.rename"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(styledLabel(t(u"da.device.name"), TextStyle::labelMedium));
    auto* field = new QLineEdit(name);
    field->setObjectName(u"deviceName"_s);
    field->setMaxLength(120);
    column->addWidget(field);
    dialog->setContent(content);
    addFieldAnswers(dialog, field, u"questionCancel"_s, u"questionConfirm"_s, t(u"common.save"));
    DialogOptions options;
    options.name = u"deviceRenameDialog"_s;
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    // No result, or one without a valid value, means the dialog was left without saving.
    if (!self || !result || !result->isValid())
        co_return;
    const QString newName = result->toString();
    if (newName.isEmpty())
        co_return; // blanks only: nothing is sent
    std::function<QCoro::Task<void>()> call = [this, id, newName]() -> QCoro::Task<void> {
        co_await m_api.device().renameDevice(id, newName);
    };
    co_await run(call);
}

QCoro::Task<void> MyDevicesScreen::remove(QString id, bool current)
{
    QPointer<MyDevicesScreen> self(this);
    const QString name = u"deviceRemoveQuestion"_s;
    const QString title = t(u"da.device.remove_title");
    // The wording is the one thing the current flag changes; the call is the same for this
    // computer and for another.
    const QString text = current ? t(u"da.device.remove_current") : t(u"da.device.remove_help");
    const QString label = t(u"da.device.remove");
    const QString icon = u"help_outline"_s;
    const bool yes = co_await confirmSecurityAction(this, name, title, text, label, icon);
    if (!self || !yes)
        co_return;
    std::function<QCoro::Task<void>()> call = [this, id]() -> QCoro::Task<void> {
        co_await m_api.device().removeDevice(id);
    };
    co_await run(call);
}

// Confirms first, then ends the other sessions through run(), whose load afterwards shows the
// sessions that are left.
QCoro::Task<void> MyDevicesScreen::signOutOthers()
{
    QPointer<MyDevicesScreen> self(this);
    const QString name = u"sessionsOthersQuestion"_s;
    const QString title = t(u"da.sessions.others_title");
    const QString text = t(u"da.sessions.others_help");
    const QString label = t(u"da.sessions.others");
    const QString icon = u"help_outline"_s;
    const bool yes = co_await confirmSecurityAction(this, name, title, text, label, icon);
    if (!self || !yes)
        co_return;
    std::function<QCoro::Task<void>()> call = [this]() -> QCoro::Task<void> {
        co_await m_api.device().signOutOtherSessions();
    };
    co_await run(call);
}

// Does by hand what run() does up to the failure message, because the ending differs: after
// success this session may be over too, so the page isn't loaded again but may be left.
QCoro::Task<void> MyDevicesScreen::signOutEverywhere()
{
    QPointer<MyDevicesScreen> self(this);
    const QString name = u"sessionsEverywhereQuestion"_s;
    const QString title = t(u"ss.sessions.all_title");
    const QString text = t(u"ss.sessions.all_help");
    const QString label = t(u"ss.sessions.all");
    const QString icon = u"logout"_s;
    const bool yes = co_await confirmSecurityAction(this, name, title, text, label, icon);
    if (!self || !yes)
        co_return;
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setBusy(on);
    };
    ActionStep step = [this]() -> QCoro::Task<void> { (void)co_await m_api.security().signOutAllSessions(); };
    const ActionResult result = co_await runAction(this, busy, step);
    if (!self)
        co_return;
    if (!result.done()) {
        securityFailed(this, result.message);
        co_return;
    }
    // Signed out here too: the root view shows the sign-in once the pages above it are gone.
    if (!m_api.loggedIn().value())
        if (Navigator* nav = Navigator::of(this))
            nav->popToFirst();
}

// Shows one history entry with its map in a dialog. It takes a Json row, so it isn't the
// QShowEvent handler of the same name in QWidget. Nothing of the page is used after the dialog
// closes, so no guarded pointer is kept.
QCoro::Task<void> MyDevicesScreen::showEvent(Json row)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"signInEventDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"devices", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"da.history."_s + jsonText(row, "event")));
    auto* content = new QWidget;
    content->setFixedWidth(kEventWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight);
    // No cache is passed, so the map uses one of its own, and an empty tileServer option gives the
    // map without tiles. The coordinates are optional: an entry without them still gets its
    // country and place label.
    column->addWidget(new LoginMap(LoginMap::Place{.latitude = loginCoordinate(json::at(row, "lat")),
                                                   .longitude = loginCoordinate(json::at(row, "lng")),
                                                   .country = jsonText(row, "country_code"),
                                                   .label = loginPlace(row),
                                                   .height = kMapHeight,
                                                   .tileServer = m_options.tileServer}));
    for (const char* key : {"time_local", "device_label", "ip"}) {
        auto* line = styledLabel(jsonText(row, key), TextStyle::bodyMedium);
        // The device label and the other two fields come with the entry, so they are shown
        // literally and markup in them isn't rendered. A missing field leaves an empty line.
        line->setTextFormat(Qt::PlainText);
        column->addWidget(line);
    }
    column->addWidget(styledLabel(sessionDetails(row), TextStyle::bodySmall,
                                  {.name = u"signInEventDetails"_s, .wrap = true, .tone = TextTone::muted}));
    dialog->setContent(content);
    dialog->addAnswer(t(u"common.close"), u"signInEventClose"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"signInEventDialog"_s;
    (void)co_await nav->showDialog(dialog, options);
}

// Escape closes the page; a key that closePageOnEscape() doesn't take goes on to QWidget, which by
// default lets it pass to the parent.
void MyDevicesScreen::keyPressEvent(QKeyEvent* event)
{
    if (!closePageOnEscape(this, event))
        QWidget::keyPressEvent(event);
}

void MyDevicesScreen::leave() { closePage(this); }

} // namespace kv
