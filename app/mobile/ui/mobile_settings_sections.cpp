/*
 * Builds the cards of the phone's settings page and runs what a tap on their rows starts.
 * mobileSettingsColumn comes first for a page: it makes the SettingsState child that the other
 * functions look up, and without it the biometric and push rows are left out and most taps do
 * nothing. The section functions then add rows whose callbacks hold guarded pointers to the page,
 * and entries are found in the registry at the moment of the tap. Slow work runs in coroutines
 * that check, after waiting, that the state still exists before writing to it. A change of
 * language or theme calls the page's reload, so texts are fetched while rows are made and not
 * kept.
 */
#include "mobile/ui/mobile_settings_sections.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "features/account_security/logic/account_pages_entry.h"
#include "features/account_security/logic/devices_entry.h"
#include "features/help/logic/help_addresses.h"
#include "features/help/logic/help_home_entry.h"
#include "features/help/logic/legal_links.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/language_flag.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "mobile/logic/mobile_push.h"
#include "mobile/ui/mobile_frame.h"
#include "mobile/ui/mobile_kit.h"
#include "security/session_context.h"
#include "services/api_client.h"
#include "services/endpoints/device.h"
#include "shell/account_menu.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr auto kPushSnackFor = std::chrono::seconds(5);
// Both the constructor below and stateOf use this name; it is the sole link between a page and its
// state.
const QString kStateName = u"mobileSettingsState"_s;

// What the sections read and remember while their page is open; it lives and dies with it.
class SettingsState : public QObject {
public:
    // Being a child of the page, the state is deleted with it, which is what turns the QPointers
    // held by running coroutines null.
    SettingsState(QWidget* page, MobileFrame& frame, std::function<void()> reload)
        : QObject(page), frame(frame), reload(std::move(reload))
    {
        setObjectName(kStateName);
    }

    // Held by reference, so the frame has to outlive the page.
    MobileFrame& frame;
    std::function<void()> reload;
    // The last value known to be kept, not the one being asked for; the switch is set back to it
    // after every attempt.
    bool biometricsOn = false;
    bool biometricsAvailable = false;
    // True from a tap on the switch until its coroutine ends, so two changes never overlap.
    bool biometricsBusy = false;
    // Not asked, on or off: the last registration on this page, never stored.
    std::optional<bool> push;
    // Set while a registration runs; further taps on the push row are ignored until it ends.
    bool pushing = false;
    // Guarded because the row can be deleted while a registration is still waiting.
    QPointer<MobileTile> pushRow;
    // Keeps a second tap from opening another sheet over the first.
    bool choosingLanguage = false;
};

// Gives null for a null page and for one that mobileSettingsColumn has not prepared, so callers
// test the result instead of the page.
SettingsState* stateOf(const QWidget* page)
{
    // SettingsState has no Q_OBJECT macro, so it is found as a plain QObject by name and cast
    // without a check. No other direct child of the page may carry this name.
    return page ? static_cast<SettingsState*>(page->findChild<QObject*>(kStateName, Qt::FindDirectChildrenOnly))
                : nullptr;
}

// The name serves twice, as the object name and in the trace label. Rows that merely inform pass
// an empty onTap.
MobileTile* row(const QString& icon, const QString& title, std::optional<QString> subtitle, const QString& name,
                std::function<void()> onTap, bool danger = false)
{
    auto* tile = new MobileTile({.icon = icon,
                                 .title = title,
                                 .subtitle = std::move(subtitle),
                                 .toggle = nullptr,
                                 .onTap = std::move(onTap),
                                 .danger = danger});
    tile->setObjectName(name);
    // Long titles (a language's longer words) wrap rather than widen the page past the window.
    tile->titleLabel()->setWordWrap(true);
    tracePlace(tile, u"phone settings "_s + name);
    return tile;
}

// Takes the key of the title, while row() takes texts already looked up.
void addSection(QVBoxLayout* column, const QString& titleKey, std::vector<QWidget*> rows, QWidget* page)
{
    column->addWidget(new MobileSectionTitle(Strings::of(titleKey), page));
    column->addWidget(new MobileCard(std::move(rows), 0, page));
}

// Runs `open` with the page's client and frame, when the page still stands in a signed-in window.
void withClient(const QPointer<QWidget>& page, const std::function<void(ApiClient&, MobileFrame&)>& open)
{
    // State and client are looked up at the time of the call, so a tap after sign-out finds no
    // client and does nothing. `open` runs before this returns, which is why callers may hand in
    // lambdas that capture their locals by reference.
    SettingsState* state = stateOf(page);
    if (state && state->frame.api())
        open(*state->frame.api(), state->frame);
}

// Three wordings for three states: unset gives the help text, true gives mob.push_on and false
// gives mob.push_off.
QString pushSubtitle(const std::optional<bool>& state)
{
    if (!state)
        return Strings::of(u"mob.push_help"_s);
    return Strings::of(*state ? u"mob.push_on"_s : u"mob.push_off"_s);
}

// Asks the owner if needed, stores the change, then sets the switch to what was really kept. With
// unlock off and the prompt declined, `kept` stays false, biometricsOn stays false and the switch
// is put back to off.
void toggleBiometrics(SettingsState* state, QPointer<KvSwitch> toggle, bool on)
{
    if (state->biometricsBusy)
        return;
    state->biometricsBusy = true;
    QPointer<SettingsState> self(state);
    // Taken out of the state now, so that the coroutine does not reach through a state that may be
    // gone.
    MobileFrame* frame = &state->frame;
    launch(
        [self, frame, toggle, on]() -> QCoro::Task<void> {
            bool kept = false;
            try {
                // A local of the coroutine, so it lasts across both waits even when the page
                // closes meanwhile.
                AppLock lock = frame->lock();
                bool allowed = true;
                // Turning it on asks the owner first; turning it off needs no check.
                if (on) {
                    const QString reason = Strings::of(u"lock.bio_reason"_s);
                    allowed = co_await lock.authenticateBiometric(reason);
                }
                // A declined prompt skips the write and leaves `kept` false, the same result as a
                // failed write.
                if (allowed)
                    kept = co_await lock.setBiometrics(on);
            } catch (const std::exception&) {
                // The switch shows what was kept.
            }
            // The page may have closed during a wait. A change already stored stays stored; there
            // is just nothing left to show it on.
            if (!self)
                co_return;
            // Reached after a caught failure too, since otherwise the switch would stay dead until
            // the page was opened again.
            self->biometricsBusy = false;
            if (kept)
                self->biometricsOn = on;
            // Checked apart from the state, because a rebuild of the rows can delete the switch
            // while the state lives on.
            if (toggle)
                toggle->setValue(self->biometricsOn);
        },
        u"biometric unlock"_s);
}

// Gathers the push channel and the device call into `services`, registers in a coroutine, then
// updates the row in place without a reload.
void enablePush(const QPointer<QWidget>& page)
{
    SettingsState* state = stateOf(page);
    if (!state || state->pushing)
        return;
    state->pushing = true;
    MobilePushServices services;
    // The function is copied, so the registration does not depend on the entry afterwards. Without
    // an entry the substitute below answers not implemented, and the registration takes its usual
    // path.
    if (const auto* entry = FeatureRegistry::find<MobilePushEntry>(page); entry && entry->call)
        services.call = entry->call;
    else
        services.call = [](QString) -> QCoro::Task<ChannelResult> { co_return ChannelResult::notImplemented(); };
    // The client is guarded because it is used after a wait, by when the session may have ended.
    services.registerDevice = [api = QPointer<ApiClient>(state->frame.api())](
                                  std::optional<QString> environment, std::optional<QString> provider,
                                  std::optional<QString> token) -> QCoro::Task<void> {
        // Throwing tells registerMobilePush that nothing was registered; a plain return would look
        // like success.
        if (!api)
            throw std::runtime_error("push registration without a client");
        co_await api->device().registerDevice(std::move(environment), std::move(provider), std::move(token));
    };
    QPointer<SettingsState> self(state);
    launch(
        [self, page, services]() -> QCoro::Task<void> {
            MobilePushOutcome outcome;
            try {
                outcome = co_await registerMobilePush(services);
            } catch (const std::exception& e) {
                // The failure becomes text for the message bar, and the code below still runs to
                // clear the busy flag.
                outcome.failure = failureText(e);
            }
            if (!self)
                co_return;
            self->pushing = false;
            // An outcome without a state keeps the earlier answer: if push was on and a new
            // attempt fails without one, the row still says on while the bar shows the failure.
            if (outcome.state)
                self->push = outcome.state;
            qCDebug(lcUi).noquote() << "phone settings push"
                                    << (self->push ? (*self->push ? "on" : "off") : "not asked");
            // Reads the pointer afresh, so after a rebuild the new row gets the text.
            if (self->pushRow)
                self->pushRow->setSubtitle(pushSubtitle(self->push));
            if (outcome.failure && page)
                MessageBar::show(page->window(), *outcome.failure, Palette::current().error(), kPushSnackFor);
        },
        u"push registration"_s);
}

// One language of the choice: its flag, its own name and, for the current one, a check mark;
// a tap or Return chooses it.
class LanguageRow : public QWidget {
public:
    // `choose` is run by mouse and keyboard alike; the row itself knows nothing of the sheet or
    // the locale.
    LanguageRow(const QString& code, bool current, std::function<void()> choose, QWidget* parent)
        : QWidget(parent), m_choose(std::move(choose))
    {
        setObjectName(u"mobileLanguage_"_s + code);
        setAccessibleName(languageOwnName(code));
        setMinimumHeight(52);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        tracePlace(this, u"phone language "_s + code);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(12);
        line->addWidget(new LanguageFlag(code, 26, this));
        auto* name = new QLabel(languageOwnName(code), this);
        name->setTextFormat(Qt::PlainText);
        setTextRole(name, PaletteRole::ink);
        line->addWidget(name, 1);
        if (current) {
            auto* check = new IconMark(u"check", PaletteRole::accent, 20, this);
            check->setObjectName(u"mobileLanguageCurrent"_s);
            line->addWidget(check);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must fall inside the row, so sliding off before letting go cancels the
        // choice. The row must still exist when m_choose returns, as the base handler runs on it
        // next.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_choose();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space and the keypad's Enter choose as well. Other keys go to the base class, which
        // leaves them for the parent to handle.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_choose();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_choose;
};

// Shows the offered languages in a sheet and applies the one tapped. The row's tap closes the
// sheet with the language code as its result, and the coroutine waiting on the sheet then sets the
// locale.
void chooseLanguage(const QPointer<QWidget>& page)
{
    SettingsState* state = stateOf(page);
    Navigator* nav = page ? Navigator::of(page) : nullptr;
    if (!state || !nav || state->choosingLanguage)
        return;
    auto* sheet = new QWidget;
    sheet->setObjectName(u"mobileLanguageSheet"_s);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    auto* heading = new QLabel(Strings::of(u"mob.language"_s), sheet);
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setBold(true);
    heading->setFont(font);
    setTextRole(heading, PaletteRole::ink);
    column->addWidget(heading);
    QPointer<Navigator> navigator(nav);
    QPointer<QWidget> shown(sheet);
    // The route is looked up at the tap, because the sheet has none yet when this lambda is made.
    // Both pointers are guarded, so a late tap on a closed sheet does nothing.
    auto close = [navigator, shown](const QString& code) {
        if (!navigator || !shown)
            return;
        if (Route* route = navigator->routeOf(shown))
            route->close(QVariant(code));
    };
    const QString current = AppLocale::instance().code.value();
    std::vector<QWidget*> rows;
    for (const QString& code : AppLocale::offered())
        rows.push_back(new LanguageRow(
            code, code == current, [close, code] { close(code); }, sheet));
    column->addWidget(new MobileCard(std::move(rows), 0, sheet));
    // Set before the launch, so no second tap can slip in before the coroutine reaches the sheet.
    state->choosingLanguage = true;
    QPointer<SettingsState> self(state);
    DialogOptions options;
    options.name = u"mobileLanguageSheet"_s;
    options.scrollControlled = true;
    launch(
        [self, navigator, sheet, options]() -> QCoro::Task<void> {
            std::optional<QVariant> chosen;
            try {
                if (navigator)
                    chosen = co_await navigator->showSheet(sheet, options);
            } catch (const std::exception&) {
            }
            // Cleared before the locale is set, because that change calls the page's reload
            // through the connection made in mobileSettingsColumn.
            if (self)
                self->choosingLanguage = false;
            // The user's own choice; the page follows the language as it changes.
            if (chosen && chosen->typeId() == QMetaType::QString)
                AppLocale::instance().set(chosen->toString(), true);
        },
        u"phone language"_s);
}

void openLegal(const QPointer<QWidget>& page, const QString& slug)
{
    if (!page)
        return;
    // Built at the tap, so the address follows the language in use then.
    const QUrl url = legal::url(HelpAddresses::ofThisBuild().web, slug, AppLocale::instance().code.value());
    openLinkOrSayCopied(page, url, url.toString());
}

} // namespace

// To be called once per page, before any section is added: it installs the page's layout and
// creates the state. Rows go into the returned layout, which belongs to the scrolled content and
// not to the page.
QVBoxLayout* mobileSettingsColumn(QWidget* page, MobileFrame& frame, std::function<void()> reload)
{
    auto* state = new SettingsState(page, frame, std::move(reload));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(u"mobileSettingsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, content wider than the window could not be reached; this is why
    // row titles wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content paints a background, so the page's own shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(u"mobileSettingsContent"_s);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Every row words and colours itself again in a language or a theme chosen here (the
    // appearance page opens from this one) or elsewhere.
    auto again = [state] {
        if (state->reload)
            state->reload();
    };
    // With the state as context, both connections end when it is destroyed, so the raw pointer in
    // `again` is not used after the page has gone.
    QObject::connect(&AppLocale::instance().code, &NotifierBase::changed, state, again);
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, state, again);
    return new QVBoxLayout(content);
}

// Fills in the state and touches no row, so it has to finish before addMobileBiometricRow is
// called for the result to show. The lock is taken by value and so lives as long as the coroutine.
QCoro::Task<void> loadMobileBiometrics(AppLock lock, QWidget* page)
{
    QPointer<QWidget> alive(page);
    // Defaults for a failed read. If the first call answers true and the second throws,
    // `available` is still false and the row says unavailable, whatever `on` holds.
    bool on = false;
    bool available = false;
    try {
        on = co_await lock.biometricsEnabled();
        available = co_await lock.biometricsAvailable();
    } catch (const std::exception&) {
        // Read as off.
    }
    // A page closed during the reads gives null here, and the values are dropped.
    if (SettingsState* state = stateOf(alive)) {
        state->biometricsOn = on;
        state->biometricsAvailable = available;
    }
}

void addMobileBiometricRow(std::vector<QWidget*>& rows, bool lockOn, QWidget* page)
{
    SettingsState* state = stateOf(page);
    // With the lock off nothing is appended, so the caller's card has no biometric row at all.
    if (!lockOn || !state)
        return;
    const QString title = Strings::of(u"mob.biometric_android"_s);
    if (!state->biometricsAvailable) {
        rows.push_back(row(u"fingerprint"_s, title, Strings::of(u"mob.biometric_unavailable"_s),
                           u"mobileBiometricUnavailable"_s, {}));
        return;
    }
    auto* toggle = new KvSwitch;
    toggle->setObjectName(u"mobileBiometricSwitch"_s);
    toggle->setValue(state->biometricsOn);
    tracePlace(toggle, u"phone biometric switch"_s);
    // The switch reports a request; toggleBiometrics decides what value it ends up showing.
    QObject::connect(toggle, &KvSwitch::toggleRequested, state,
                     [state, shown = QPointer<KvSwitch>(toggle)](bool on) { toggleBiometrics(state, shown, on); });
    auto* tile = new MobileTile({.icon = u"fingerprint"_s,
                                 .title = title,
                                 .subtitle = std::nullopt,
                                 .toggle = toggle,
                                 .onTap = {},
                                 .danger = false});
    tile->setObjectName(u"mobileBiometricRow"_s);
    tile->titleLabel()->setWordWrap(true);
    rows.push_back(tile);
}

void addMobileAccountSection(QVBoxLayout* column, QWidget* page)
{
    QPointer<QWidget> p(page);
    // The pages are the account security's, found when a row is tapped.
    auto pages = [p](const std::function<void(const AccountPagesEntry&, ApiClient&, MobileFrame&)>& open) {
        const auto* entry = p ? FeatureRegistry::find<AccountPagesEntry>(p) : nullptr;
        if (entry)
            withClient(p, [&](ApiClient& api, MobileFrame& frame) { open(*entry, api, frame); });
    };
    std::vector<QWidget*> rows{
        row(u"devices"_s, Strings::of(u"mob.devices"_s), Strings::of(u"mob.devices_help"_s), u"mobileDevices"_s,
            [p] {
                const auto* entry = p ? FeatureRegistry::find<MyDevicesEntry>(p) : nullptr;
                if (entry && entry->open)
                    withClient(p, [&](ApiClient& api, MobileFrame&) { entry->open(p, api); });
            }),
        row(u"verified_user"_s, Strings::of(u"mob.two_factor"_s), Strings::of(u"mob.two_factor_help"_s),
            u"mobileTwoFactor"_s,
            [p, pages] {
                pages([p](const AccountPagesEntry& entry, ApiClient& api, MobileFrame& frame) {
                    if (entry.openSecurity)
                        entry.openSecurity(p, api, AppShell::sessionOf(p), frame.lock());
                });
            }),
        row(
            u"person_remove"_s, Strings::of(u"acct.delete.title"_s), Strings::of(u"acct.delete.subtitle"_s),
            u"mobile-delete-account"_s,
            [p, pages] {
                // This row is the one marked as danger, through the last argument below.
                pages([p](const AccountPagesEntry& entry, ApiClient& api, MobileFrame&) {
                    if (entry.startDeletion)
                        entry.startDeletion(p, api, AppShell::sessionOf(p));
                });
            },
            true),
    };
    addSection(column, u"mob.section_account"_s, std::move(rows), page);
}

void addMobileNotificationsSection(QVBoxLayout* column, QWidget* page)
{
    SettingsState* state = stateOf(page);
    if (!state)
        return;
    QPointer<QWidget> p(page);
    MobileTile* push = row(u"notifications"_s, Strings::of(u"mob.push"_s), pushSubtitle(state->push), u"mobilePush"_s,
                           [p] { enablePush(p); });
    // Replaced each time the section is made, so a registration that ends after a rebuild reaches
    // the visible row.
    state->pushRow = push;
    addSection(column, u"mob.section_notifications"_s, {push}, page);
}

void addMobileDisplaySection(QVBoxLayout* column, QWidget* page)
{
    QPointer<QWidget> p(page);
    // The language the page speaks, for a run that changes it.
    qCDebug(lcUi).noquote() << "phone settings language" << AppLocale::instance().code.value();
    // The subtitle is the language's own name, read now; a later change shows through the reload.
    std::vector<QWidget*> rows{
        row(u"translate"_s, Strings::of(u"mob.language"_s), languageOwnName(AppLocale::instance().code.value()),
            u"mobileLanguage"_s, [p] { chooseLanguage(p); }),
        row(u"palette"_s, Strings::of(u"mob.appearance"_s), Strings::of(u"mob.appearance_help"_s),
            u"mobileAppearance"_s,
            [p] {
                if (const auto* entry = p ? FeatureRegistry::find<AppearanceEntry>(p) : nullptr; entry && entry->show)
                    entry->show(p);
            }),
    };
    addSection(column, u"mob.section_display"_s, std::move(rows), page);
}

void addMobileLegalSection(QVBoxLayout* column, QWidget* page)
{
    QPointer<QWidget> p(page);
    // The support row shows the mail address, but a tap opens the support page like its
    // neighbours.
    std::vector<QWidget*> rows{
        row(u"privacy_tip"_s, Strings::of(u"legal.privacy"_s), std::nullopt, u"mobileLegalPrivacy"_s,
            [p] { openLegal(p, u"privacy"_s); }),
        row(u"description"_s, Strings::of(u"legal.terms"_s), std::nullopt, u"mobileLegalTerms"_s,
            [p] { openLegal(p, u"terms"_s); }),
        row(u"support_agent"_s, Strings::of(u"legal.support"_s), HelpAddresses::ofThisBuild().supportMail,
            u"mobileLegalSupport"_s, [p] { openLegal(p, u"support"_s); }),
    };
    addSection(column, u"mob.section_legal"_s, std::move(rows), page);
}

void addMobileHelpSection(QVBoxLayout* column, QWidget* page)
{
    QPointer<QWidget> p(page);
    std::vector<QWidget*> rows{
        row(u"help"_s, Strings::of(u"mob.help"_s), std::nullopt, u"mobileHelp"_s,
            [p] {
                if (const auto* entry = p ? FeatureRegistry::find<HelpHomeEntry>(p) : nullptr; entry && entry->open)
                    entry->open(p);
            }),
        row(u"info"_s, Strings::of(u"mob.about"_s),
            u"Kestravon "_s + SessionContext::appVersion() + u" \u00b7 "_s + SessionContext::kBuildToken,
            u"mobileAbout"_s, {}),
    };
    addSection(column, u"mob.section_help"_s, std::move(rows), page);
}

// Without a messenger no entry is provided, and enablePush falls back to its not implemented
// answer.
void provideMobilePush(FeatureRegistry& registry, ChannelMessenger* messenger)
{
    if (!messenger)
        return;
    // Shared with the closure below, so the channel lives as long as any copy of the entry's
    // function. The messenger is a bare pointer and must outlive it.
    auto push = std::make_shared<MethodChannel>(messenger, ChannelSide::Application, u"kestravon/push"_s);
    // A coroutine lambda reads its captures from the closure, so the function has to stay alive
    // until the task it returned has ended.
    registry.provide(MobilePushEntry{.call = [push](QString method) -> QCoro::Task<ChannelResult> {
        const ChannelResult answer = co_await push->invokeMethod(std::move(method));
        co_return answer;
    }});
}

} // namespace kv
