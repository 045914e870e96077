/*
 * Builds the phone's account panel and its settings page, and runs the account, lock and privacy
 * operations started from them. The panel draws its rows from the account store, the signed-in
 * user and the home it was opened from, and makes them again when a summary of that data differs.
 * The settings page reads the stored lock and security state in an asynchronous load, keeps copies
 * in members and rebuilds its column from those. Operations run as tasks that can outlive the
 * widget that began them, so they hold it by a guarded pointer and test it after a wait before
 * using it. The flows that ask for a PIN or a delay share one busy flag and end by loading the
 * stored state again.
 */
#include "mobile/ui/mobile_user_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/account_security/logic/devices_entry.h"
#include "features/messenger/logic/messenger_avatar_entry.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "mobile/logic/mobile_data.h"
#include "mobile/logic/mobile_lists.h"
#include "mobile/ui/mobile_frame.h"
#include "mobile/ui/mobile_home.h"
#include "mobile/ui/mobile_kit.h"
#include "mobile/ui/mobile_lock_screen.h"
#include "mobile/ui/mobile_settings_sections.h"
#include "security/session_context.h"
#include "services/api_client.h"
#include "session/session_keeper.h"
#include "shell/feature_registry.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr auto kPanelSnackFor = std::chrono::seconds(5);

// A text of the panel or of its sheets in `role`, taken again in each theme chosen while it shows.
QLabel* text(const QString& words, int pixels, bool bold, PaletteRole role, QWidget* parent)
{
    QLabel* label =
        textLabel(words, {.weight = bold ? QFont::Bold : QFont::Normal, .pixels = pixels, .parent = parent});
    setTextRole(label, role);
    return label;
}

// One saved account: its avatar, name, address and a detail line; an action at the end.
QWidget* accountRow(const SavedAccount& account, const QString& detail, bool current, bool busy,
                    std::function<void()> onTap, std::function<void()> onMore, QWidget* parent)
{
    std::vector<QWidget*> rows;
    // An account without a name shows its address as the title. While `busy` holds, the tile gets
    // an empty function, so the row is still drawn but a tap starts nothing.
    MobileTile::Options tile{.icon = current ? u"check_circle"_s : u"person"_s,
                             .title = account.name.isEmpty() ? account.email : account.name,
                             .subtitle = account.email,
                             .toggle = nullptr,
                             .onTap = busy ? std::function<void()>() : std::move(onTap),
                             .danger = false};
    auto* row = new QWidget(parent);
    row->setObjectName(u"mobileAccountRow_"_s + account.id);
    tracePlace(row, u"phone account row "_s + account.email);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new MobileInitialsAvatar(account.initials(), 46, account.email, row));
    auto* body = new MobileTile(std::move(tile), row);
    // The name, the address and the detail on a line each, the detail in its own colour; none
    // wraps, and a long one ends with an ellipsis instead of growing the row past its outline.
    body->keepLinesWhole(detail, account.needsSignIn ? PaletteRole::warning : PaletteRole::accent);
    line->addWidget(body, 1);
    // The remove button needs both a handler and an idle panel: the signed-in account passes an
    // empty `onMore` and so has no button, and the other rows lose theirs while an operation runs.
    if (onMore && !busy) {
        auto* more = new QPushButton(row);
        more->setObjectName(u"mobileAccountRemove_"_s + account.id);
        more->setIcon(makeIcon(u"more_horiz", PaletteRole::inkMuted));
        more->setFlat(true);
        more->setToolTip(Strings::of(u"mob.account_remove"_s));
        more->setAccessibleName(Strings::of(u"mob.account_remove"_s));
        // The row is the context of the connection, and the handler is copied into it, so the
        // callback lives as long as the row and not just as long as this call.
        QObject::connect(more, &QPushButton::clicked, row, [onMore] { onMore(); });
        tracePlace(more, u"phone account remove "_s + account.email);
        line->addWidget(more);
    }
    return row;
}

// Asks a yes or no question and waits for the answer. The texts are taken by value because the
// coroutine suspends while the dialog is up, and references to a caller's temporaries could be
// gone when it resumes. A widget without a navigator gets false at once, so callers treat "could
// not ask" as a refusal.
QCoro::Task<bool> confirm(QWidget* from, QString title, QString body, QString yes)
{
    Navigator* nav = Navigator::of(from);
    if (!nav)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setTone(DialogTone::danger);
    dialog->setTitle(title);
    dialog->setContentText(body);
    // The two answers carry QVariant(false) and QVariant(true), and these values come back from
    // showDialog.
    dialog->addAnswer(Strings::of(u"mob.cancel"_s), u"mobileConfirmNo"_s, false, QVariant(false));
    tracePlace(dialog->addAnswer(yes, u"mobileConfirmYes"_s, true, QVariant(true)), u"phone confirm yes"_s);
    DialogOptions options;
    options.name = u"mobileConfirm"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // A dialog closed without an answer gives an empty optional and reads as no, so the action
    // goes ahead on an explicit yes alone.
    co_return answer && answer->toBool();
}

} // namespace

// ---- panel ----------------------------------------------------------------------------------

namespace {

// A line between two groups of the panel.
QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    // The palette is read inside the callback and not captured beforehand, so a change of theme
    // gives the line the new border colour.
    followTheme(line, [line] { applyStyle(line, {StyleRule().background(Palette::current().border())}); });
    return line;
}

// The user's name above "my profile": one target for a tap, or Return once it has the keyboard.
class ProfileLink : public MobileTapArea {
public:
    ProfileLink(const QString& name, std::function<void()> onTap, QWidget* parent)
        : MobileTapArea(std::move(onTap), parent)
    {
        setObjectName(u"mobileProfileLink"_s);
        // The name and the caption are two labels inside one target, so the target itself carries
        // the accessible name.
        setAccessibleName(name);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QLabel* who = text(name, 15, true, PaletteRole::ink, this);
        // The Ignored policy drops the label's own width from the layout's reckoning: a long name
        // takes the room that is left instead of widening the panel and pushing the sign-out
        // button out.
        who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(who);
        column->addWidget(text(Strings::of(u"mob.my_profile"_s), 13, false, PaletteRole::accent, this));
        tracePlace(this, u"phone panel profile"_s);
    }
};

} // namespace

MobileUserPanel::MobileUserPanel(MobileFrame& frame, ApiClient& api, MobilePanelHome home, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_api(api), m_home(std::move(home))
{
    setObjectName(u"mobileUserPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    // The rows have a layout of their own inside the column, so rebuild() can take them out and
    // fill them again without touching the margins or the stretch that keeps them at the top.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    column->addStretch();
    connect(&frame.accounts(), &AccountStore::changed, this, &MobileUserPanel::rebuild);
    // Rows wait while the store runs an operation (remembering the account just signed in
    // among them) and take taps again once it has ended.
    connect(&frame.accounts(), &AccountStore::busyChanged, this, &MobileUserPanel::rebuild);
    // The unread total follows the home's inbox while the panel shows; the rows stay, so a tap
    // in progress keeps its row.
    if (m_home.data)
        connect(m_home.data.data(), &MobileData::changed, this, &MobileUserPanel::showUnread);
    // The first build is made here directly, since the signals connected above report later
    // changes only.
    rebuild();
}

// Sums up in one string what the rows depend on, for rebuild() to compare with the last one drawn.
// Something new shown in a row has to be added here too, or a change to it alone will not redraw
// the panel. The unread total is left out on purpose of this comparison: showUnread() updates it
// in place.
QString MobileUserPanel::shownNow() const
{
    QStringList parts;
    const AccountStore& store = m_frame.accounts();
    // The switching id and the busy state belong to the summary because they decide whether rows
    // take taps, even when no account has changed.
    parts << store.activeId().value_or(QString()) << m_switchingId << (store.busy() ? u"busy"_s : u"idle"_s);
    if (const std::optional<CurrentUser>& user = m_api.user()) {
        parts << QString::number(user->id) << user->name << user->email;
        for (const FirmRef& firm : user->firms)
            parts << firm.publicToken << firm.name;
    }
    if (m_home.firm)
        parts << m_home.firm->token.value().value_or(QString());
    for (const SavedAccount& account : store.others())
        parts << account.id << account.name << account.email << account.firm.value_or(QString())
              << (account.needsSignIn ? u"1"_s : u"0"_s);
    // The separator is a control character that is not expected in names or addresses, so
    // neighbouring fields stay apart: "ab" then "c" and "a" then "bc" would both join to "abc"
    // without it, and a real change would look like none.
    return parts.join(QChar(0x1f));
}

// Makes the rows again when the summary differs from the one last drawn. It can be called freely
// from signals and from the panel's own actions, because an unchanged summary returns early.
void MobileUserPanel::rebuild()
{
    // The store notifies after every save, most of them changing nothing shown here: the rows
    // stay then, and a tap begun on one still ends on it.
    const QString shown = shownNow();
    // The subtitle is created further down, so testing it lets the first build through whatever
    // the summary holds.
    if (m_subtitle && shown == m_shown)
        return;
    // Stored before the rows are made, so the summary kept is the one that this build answers to.
    m_shown = shown;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // Deletion is deferred because chooseFirm() and switchTo() come here from a tap on a row,
        // and that row's handler is still on the stack.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto* header = new QHBoxLayout;
    header->addWidget(text(Strings::of(u"mob.panel_title"_s), 20, true, PaletteRole::ink, this), 1);
    auto* close = new QPushButton(this);
    close->setObjectName(u"mobilePanelClose"_s);
    close->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    close->setFlat(true);
    close->setToolTip(Strings::of(u"mob.close"_s));
    connect(close, &QPushButton::clicked, this, [this] { closeSheet(); });
    header->addWidget(close);
    m_rows->addLayout(header);
    m_subtitle = textLabel(QString(), {.pixels = 13, .parent = this});
    m_subtitle->setObjectName(u"mobilePanelSubtitle"_s);
    m_rows->addWidget(m_subtitle);
    // The label is created empty; showUnread() gives it both text and colour, and goes through
    // followTheme because that colour comes from the palette.
    followTheme(m_subtitle, [this] { showUnread(); });

    // A switch begun here counts as busy from the moment its id is set, without waiting for the
    // store to report its own operation.
    const bool busy = m_frame.accounts().busy() || !m_switchingId.isEmpty();
    const std::optional<CurrentUser>& user = m_api.user();
    const std::vector<FirmRef> firms = user ? user->firms : std::vector<FirmRef>();
    // The firm in use is worked out from the user's list and the home's chosen token. With no home
    // there is no token to pass, and with no user the list is empty.
    const std::optional<FirmRef> firm =
        MobileFirm::current(firms, m_home.firm ? m_home.firm->token.value() : std::nullopt);
    if (user) {
        // The signed-in account is drawn from the current user, not from the store's saved ones,
        // and has neither a tap nor a remove action: signing out is on the profile line below.
        const SavedAccount me = SavedAccount::fromUser(*user);
        m_rows->addWidget(accountRow(me, firm ? firm->name : QString(), true, false, {}, {}, this));
    }
    for (const SavedAccount& account : m_frame.accounts().others()) {
        // The handlers take copies of these strings, because the loop's reference is no use by the
        // time a tap arrives.
        const QString id = account.id;
        const QString email = account.email;
        const QString name = account.name;
        // A needed sign-in takes the place of the firm's name on the detail line; accountRow()
        // then also gives that line the warning colour.
        const QString detail =
            account.needsSignIn ? Strings::of(u"mob.account_needs_sign_in"_s) : account.firm.value_or(QString());
        m_rows->addWidget(accountRow(
            account, detail, false, busy || id == m_switchingId, [this, id, email] { switchTo(id, email); },
            [this, id, name] { remove(id, name); }, this));
    }
    qCInfo(lcUi).noquote() << "phone panel others" << m_frame.accounts().others().size() << (busy ? "busy" : "idle");
    auto* add = new MobileTile({.icon = u"person_add"_s,
                                .title = Strings::of(u"mob.account_add"_s),
                                .subtitle = {},
                                .toggle = nullptr,
                                .onTap = busy ? std::function<void()>() : [this] { addAnother(); },
                                .danger = false});
    add->setObjectName(u"mobileAccountAdd"_s);
    tracePlace(add, u"phone panel add"_s);
    m_rows->addWidget(new MobileCard({add}, 0, this));

    // The firm the lists show, when the user belongs to several.
    if (m_home.firm && firms.size() > 1) {
        // With one firm there is nothing to choose and the section is left out; with two, two
        // tiles appear and the one whose token matches the current firm is marked.
        m_rows->addWidget(new MobileSectionTitle(Strings::of(u"mob.firm_choose"_s), this));
        std::vector<QWidget*> choices;
        for (const FirmRef& each : firms) {
            // The tile keeps the token and not a position in the list, so the choice still means
            // the same firm if the list changes while the panel is up.
            const QString token = each.publicToken;
            auto* choice = new MobileTile({.icon = u"apartment"_s,
                                           .title = each.name,
                                           .subtitle = {},
                                           .toggle = nullptr,
                                           .onTap = [this, token] { chooseFirm(token); },
                                           .danger = false});
            choice->setSelected(firm && firm->publicToken == token);
            choice->setObjectName(u"mobileFirm_"_s + token);
            tracePlace(choice, u"phone panel firm "_s + token);
            choices.push_back(choice);
        }
        m_rows->addWidget(new MobileCard(choices, 0, this));
    }

    m_rows->addWidget(divider(this));
    auto* settings = new MobileTile({.icon = u"settings"_s,
                                     .title = Strings::of(u"mob.settings"_s),
                                     .subtitle = {},
                                     .toggle = nullptr,
                                     .onTap = [this] { openSettings(); },
                                     .danger = false});
    settings->setObjectName(u"mobilePanelSettings"_s);
    tracePlace(settings, u"phone panel settings"_s);
    auto* devices = new MobileTile({.icon = u"devices"_s,
                                    .title = Strings::of(u"mob.devices"_s),
                                    .subtitle = {},
                                    .toggle = nullptr,
                                    .onTap = [this] { openDevices(); },
                                    .danger = false});
    devices->setObjectName(u"mobilePanelDevices"_s);
    tracePlace(devices, u"phone panel devices"_s);
    m_rows->addWidget(new MobileCard({settings, devices}, 0, this));

    // profileLine() dereferences the user without testing it, so this check has to stay in front
    // of the call.
    if (user) {
        m_rows->addWidget(divider(this));
        m_rows->addWidget(profileLine());
    }
    QLabel* footer = text(u"Kestravon "_s + SessionContext::appVersion() + u" \u00b7 "_s + SessionContext::kBuildToken,
                          11, false, PaletteRole::inkMuted, this);
    footer->setObjectName(u"mobilePanelFooter"_s);
    footer->setAlignment(Qt::AlignCenter);
    m_rows->addWidget(footer);
}

// Writes the subtitle in place, without rebuilding. Without a home's data the count is 0, and zero
// gives the plain subtitle in the muted colour; a count of 3 gives the unread text with 3 in it,
// in the badge's red.
void MobileUserPanel::showUnread()
{
    const std::int64_t unread = m_home.data ? m_home.data->unreadTotal() : 0;
    if (unread > 0) {
        m_subtitle->setText(Strings::of(u"mob.unread_total"_s, {{u"n"_s, QString::number(unread)}}));
        setTextColour(m_subtitle, QColor::fromRgba(phone_tone::kBadgeRed));
    } else {
        m_subtitle->setText(Strings::of(u"mob.panel_subtitle"_s));
        setTextColour(m_subtitle, Palette::current().inkMuted());
    }
}

// Requires a signed-in user. The line joins the avatar, the name that opens the settings and the
// sign-out button, with the name stretching to take the spare width.
QWidget* MobileUserPanel::profileLine()
{
    const SavedAccount me = SavedAccount::fromUser(*m_api.user());
    auto* line = new QWidget(this);
    line->setObjectName(u"mobileProfileLine"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(new MobileInitialsAvatar(me.initials(), 44, me.email, line));
    row->addWidget(new ProfileLink(
                       me.name.isEmpty() ? me.email : me.name, [this] { openSettings(); }, line),
                   1);
    auto* leave = new QPushButton(line);
    leave->setObjectName(u"mobileSignOut"_s);
    leave->setIcon(makeIcon(u"logout", QColor::fromRgba(phone_tone::kSignOutRed)));
    leave->setIconSize(QSize(22, 22));
    leave->setFlat(true);
    leave->setToolTip(Strings::of(u"mob.sign_out"_s));
    leave->setAccessibleName(Strings::of(u"mob.sign_out"_s));
    // One account operation at a time.
    leave->setEnabled(!m_frame.accounts().busy() && m_switchingId.isEmpty());
    connect(leave, &QPushButton::clicked, this, [this] { signOut(); });
    tracePlace(leave, u"phone panel sign out"_s);
    row->addWidget(leave);
    return line;
}

// Hands the chosen token to the home. That token is part of the summary, so another firm redraws
// the rows with a new mark, while choosing the current one again leaves them as they are.
void MobileUserPanel::chooseFirm(const QString& token)
{
    if (!m_home.firm)
        return;
    m_home.firm->set(token);
    rebuild();
}

// Closes the route that holds this panel, without a result. Outside a navigator, or without a
// route, it does nothing. Callers below fetch the navigator or the frame first, since the panel
// may not stay around after this.
void MobileUserPanel::closeSheet()
{
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this))
            route->close();
}

// Switches to another saved account, then closes the panel and reports a failure if the user would
// still expect one. The arguments are copies, because the rebuild below retires the row whose tap
// passed them.
void MobileUserPanel::switchTo(QString id, QString email)
{
    // One switch at a time from this panel, and none while the store runs another operation.
    if (!m_switchingId.isEmpty() || m_frame.accounts().busy() || !m_frame.client())
        return;
    // Set before the rebuild so that the rows drawn next already refuse taps, and a second switch
    // returns at the test above.
    m_switchingId = id;
    m_frame.haptics().feedback(MobileHaptics::Kind::mediumImpact);
    rebuild();
    QPointer<MobileUserPanel> self(this);
    // The task goes on after the panel has closed, so it reaches the frame through this pointer
    // and not through the panel. The frame has to outlive the task; the panel and the window do
    // not, and are tested before use.
    MobileFrame* frame = &m_frame;
    QPointer<QWidget> window = this->window();
    // A switch that fails ends the session it left, and every route of that session closes with
    // it, this panel's too: the panel counts as shown at the end when its route closed so. A
    // panel the user closed meanwhile, while the session still held, says nothing.
    auto shownAtTheEnd = std::make_shared<bool>(false);
    // The connection handle is shared so that the task can drop it when the switch ends. With no
    // route or no sessions it stays an empty handle, and disconnecting that has no effect.
    auto watch = std::make_shared<QMetaObject::Connection>();
    Navigator* nav = Navigator::of(this);
    if (Route* route = nav ? nav->routeOf(this) : nullptr; route && m_home.sessions)
        *watch = connect(route, &Route::finished, frame,
                         [shownAtTheEnd, sessions = m_home.sessions](const std::optional<QVariant>&) {
                             // When the route ends with no session left, the session took the
                             // panel down with it; when a session is still there, the user closed
                             // the panel and the flag stays false.
                             if (sessions && !sessions->current())
                                 *shownAtTheEnd = true;
                         });
    launch(
        [self, frame, id, email, window, shownAtTheEnd, watch]() -> QCoro::Task<void> {
            SwitchOutcome outcome = SwitchOutcome::failed;
            try {
                // An exception is turned into the failed outcome, so the steps below run the same
                // way however the switch went wrong.
                outcome = co_await frame->accounts().switchTo(*frame->client(), id);
            } catch (const std::exception&) {
                outcome = SwitchOutcome::failed;
            }
            // Dropped before closeSheet() below, so that the panel closing itself is not taken for
            // a route ended by the session.
            QObject::disconnect(*watch);
            // Has to be read before the panel is closed, as `self` may be null afterwards. A
            // failure with the panel still up gives true, as does one that ended the session under
            // it; a panel the user closed earlier gives false.
            const bool shown = self || *shownAtTheEnd;
            if (self)
                self->closeSheet();
            // The lock of the account now open applies at once, panel shown or not.
            frame->security().requestRelock();
            // A completed switch and an ignored one need no message. The window is tested apart
            // from the panel, because the message appears on the window after the panel has
            // closed.
            if (shown && window && outcome != SwitchOutcome::switched && outcome != SwitchOutcome::ignored) {
                StringArgs named;
                named.append({u"email"_s, email});
                qCDebug(lcUi).noquote() << "phone says mob.account_sign_in_again";
                MessageBar::show(window, Strings::of(u"mob.account_sign_in_again"_s, named), Palette::current().error(),
                                 kPanelSnackFor);
            }
        },
        u"switch account"_s);
}

// Removes a saved account after a confirmation. The rows are not touched here: the store's signals
// lead to rebuild().
void MobileUserPanel::remove(QString id, QString name)
{
    QPointer<MobileUserPanel> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame, id, name]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            StringArgs named;
            named.append({u"name"_s, name});
            const QString title = Strings::of(u"mob.account_remove_title"_s, named);
            const QString body = Strings::of(u"mob.account_remove_body"_s);
            const QString remove = Strings::of(u"mob.account_remove"_s);
            const bool yes = co_await confirm(self, title, body, remove);
            // The question can stay open for a long time, so the answer, the panel and the client
            // are all tested again after it. A panel closed meanwhile cancels the removal, even
            // after a yes.
            if (!yes || !self || !frame->client())
                co_return;
            try {
                co_await frame->accounts().removeAccount(*frame->client(), id);
            } catch (const std::exception&) {
                // The account is forgotten even when the service could not be told.
            }
        },
        u"remove account"_s);
}

// Ends the current session after a confirmation. From the yes onwards the work goes through the
// frame, as the panel is on its way out.
void MobileUserPanel::signOut()
{
    QPointer<MobileUserPanel> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            const QString title = Strings::of(u"mob.sign_out_title"_s);
            const QString body = Strings::of(u"mob.sign_out_body"_s);
            const QString leave = Strings::of(u"mob.sign_out"_s);
            const bool yes = co_await confirm(self, title, body, leave);
            if (!yes || !self || !frame->client())
                co_return;
            // The sheet closes before the sign-out starts, so the panel does not stay up over a
            // session that is ending.
            self->closeSheet();
            try {
                (void)co_await frame->accounts().signOutCurrent(*frame->client());
            } catch (const std::exception&) {
            }
        },
        u"sign out"_s);
}

void MobileUserPanel::addAnother()
{
    // Tested before the sheet closes: without a client the tap leaves the panel where it was.
    if (!m_frame.client())
        return;
    // Taken before closing, so the task captures the frame and holds nothing of the panel.
    MobileFrame* frame = &m_frame;
    closeSheet();
    launch(
        [frame]() -> QCoro::Task<void> {
            try {
                (void)co_await frame->accounts().addAnother(*frame->client());
            } catch (const std::exception&) {
            }
        },
        u"add account"_s);
}

void MobileUserPanel::openSettings()
{
    // The navigator is looked up while the panel still sits in it; after closeSheet() the lookup
    // from this widget might find nothing.
    Navigator* nav = Navigator::of(this);
    if (!nav)
        return;
    MobileFrame* frame = &m_frame;
    closeSheet();
    auto* page = new MobileSettingsScreen(*frame);
    launch(nav->pushPage(page, u"mobileSettings"_s), u"phone settings"_s);
}

void MobileUserPanel::openDevices()
{
    Navigator* nav = Navigator::of(this);
    // The devices page comes from whichever feature registered an entry for it. Without an entry,
    // or with one that has no opener, the tap does nothing and the panel stays open.
    const auto* entry = FeatureRegistry::find<MyDevicesEntry>(this);
    if (!nav || !entry || !entry->open)
        return;
    const std::function<void(QWidget*, ApiClient&)> open = entry->open;
    closeSheet();
    open(nav, m_api);
}

// Opens the panel as a sheet over `from`. Without a navigator it returns before the haptic
// feedback, so a tap that opens nothing is not felt either.
void showMobileUserPanel(QWidget* from, MobileFrame& frame, ApiClient& api)
{
    Navigator* nav = Navigator::of(from);
    if (!nav)
        return;
    frame.haptics().feedback(MobileHaptics::Kind::lightImpact);
    DialogOptions options;
    options.name = u"mobileUserPanel"_s;
    options.scrollControlled = true;
    // Stays empty when `from` is not inside a home. The panel then has no firm section, shows the
    // plain subtitle and has no session to watch during a switch.
    MobilePanelHome surroundings;
    if (MobileHome* home = MobileHome::of(from))
        surroundings = {.firm = &home->firm(), .data = &home->data(), .sessions = home->deps().scope.sessions};
    launch(nav->showSheet(new MobileUserPanel(frame, api, std::move(surroundings)), options), u"account panel"_s);
}

// ---- settings -------------------------------------------------------------------------------

MobileSettingsScreen::MobileSettingsScreen(MobileFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    setObjectName(u"mobileSettingsScreen"_s);
    m_column = mobileSettingsColumn(this, frame, [this] { load(); });
    m_column->setContentsMargins(16, 12, 16, 30);
    // Nothing has been read yet, so this first pass shows the title alone; load() fills in the
    // rest when its answers arrive.
    rebuild();
    load();
}

// Reads the lock, the biometrics, the switcher setting and the delay, then hands them to the page
// together. The values gather in locals first, so the page is not redrawn from a half-read state.
void MobileSettingsScreen::load()
{
    QPointer<MobileSettingsScreen> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame]() -> QCoro::Task<void> {
            AppLock lock = frame->lock();
            // Starting values that stand for whatever could not be read. If the lock reads as on
            // and the next step throws, the page shows the lock on, hiding on and the default
            // delay: what was read before the failure is kept.
            LockState state = LockState::unknown;
            bool hide = true;
            int delay = MobileSecurity::kDefaultDelay;
            // Each step goes on only while the page is shown: a page closed half way stops
            // reading, rather than asking the lock and the keychain for a page that is gone.
            try {
                state = co_await lock.state();
                if (!self)
                    co_return;
                co_await loadMobileBiometrics(lock, self);
                if (!self)
                    co_return;
                hide = co_await frame->security().hideInSwitcher();
                if (!self)
                    co_return;
                delay = co_await frame->security().lockDelay();
            } catch (const std::exception&) {
                // An unreadable keychain reads as the defaults.
            }
            if (!self)
                co_return;
            // An unknown state counts as off here, so the delay and PIN rows stay out until the
            // lock is known to be on.
            self->m_lockOn = state == LockState::on;
            self->m_hide = hide;
            self->m_delay = delay;
            self->m_loaded = true;
            self->rebuild();
        },
        u"phone settings"_s);
}

// Makes the settings column again from the members. Before the first load has finished it stops
// after the title, so no switch shows a value that has not been read.
void MobileSettingsScreen::rebuild()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // The profile card is spared: its layout item goes but the widget lives on, and
        // addProfileSection() puts it back or retires it. Making it anew after each load would
        // throw away whatever it is showing.
        if (QWidget* w = item->widget(); w && w != m_profileCard)
            w->deleteLater();
        delete item;
    }
    m_column->addWidget(text(Strings::of(u"mob.settings"_s), 22, true, PaletteRole::ink, this));
    if (!m_loaded) {
        m_column->addStretch();
        return;
    }
    qCDebug(lcUi).noquote() << "phone settings lock" << (m_lockOn ? "on" : "off") << "delay" << m_delay;
    addProfileSection();
    m_column->addWidget(new MobileSectionTitle(Strings::of(u"mob.section_lock"_s), this));
    auto* lockSwitch = new KvSwitch;
    lockSwitch->setObjectName(u"mobileLockSwitch"_s);
    lockSwitch->setValue(m_lockOn);
    tracePlace(lockSwitch, u"phone lock switch"_s);
    // This handler does not move the switch. toggleLock() ends in a load that draws it again from
    // the stored state, so leaving the PIN page half way shows the lock as it still is.
    connect(lockSwitch, &KvSwitch::toggleRequested, this, [this](bool on) { toggleLock(on); });
    std::vector<QWidget*> rows{new MobileTile({.icon = u"pin"_s,
                                               .title = Strings::of(u"mob.lock_pin"_s),
                                               .subtitle = Strings::of(u"mob.lock_pin_help"_s),
                                               .toggle = lockSwitch,
                                               .onTap = {},
                                               .danger = false})};
    addMobileBiometricRow(rows, m_lockOn, this);
    // The delay and the change of PIN make sense with a lock in force, so these rows come and go
    // with the switch above.
    if (m_lockOn) {
        auto* delay = new MobileTile({.icon = u"timer"_s,
                                      .title = Strings::of(u"mob.lock_delay"_s),
                                      .subtitle = Strings::of(MobileSecurity::delayLabelKey(m_delay)),
                                      .toggle = nullptr,
                                      .onTap = [this] { chooseDelay(); },
                                      .danger = false});
        delay->setObjectName(u"mobileLockDelay"_s);
        tracePlace(delay, u"phone lock delay"_s);
        rows.push_back(delay);
        auto* pin = new MobileTile({.icon = u"password"_s,
                                    .title = Strings::of(u"mob.lock_change_pin"_s),
                                    .subtitle = {},
                                    .toggle = nullptr,
                                    .onTap = [this] { changePin(); },
                                    .danger = false});
        pin->setObjectName(u"mobileChangePin"_s);
        rows.push_back(pin);
    }
    auto* hideSwitch = new KvSwitch;
    hideSwitch->setObjectName(u"mobileHideSwitch"_s);
    hideSwitch->setValue(m_hide);
    connect(hideSwitch, &KvSwitch::toggleRequested, this, [this, hideSwitch](bool on) {
        // Set here because setHide() neither asks a question nor rebuilds the page, so nothing
        // else would move the switch.
        hideSwitch->setValue(on);
        setHide(on);
    });
    rows.push_back(new MobileTile({.icon = u"visibility_off"_s,
                                   .title = Strings::of(u"mob.hide_switcher"_s),
                                   .subtitle = Strings::of(u"mob.hide_switcher_help"_s),
                                   .toggle = hideSwitch,
                                   .onTap = {},
                                   .danger = false}));
    m_column->addWidget(new MobileCard(rows, 0, this));
    addMobileAccountSection(m_column, this);
    addMobileNotificationsSection(m_column, this);
    addMobileDisplaySection(m_column, this);
    addMobileLegalSection(m_column, this);
    addMobileHelpSection(m_column, this);
    m_column->addStretch();
}

// Adds the picture section when a feature offers a card and a user is signed in; otherwise the
// page has no such section, not even its title.
void MobileSettingsScreen::addProfileSection()
{
    ApiClient* api = m_frame.api();
    const auto* entry = FeatureRegistry::find<MessengerAvatarEntry>(this);
    const std::optional<CurrentUser> user = api ? api->user() : std::nullopt;
    // The key ties the card to a user and a language: user 7 in "en" gives "7|en", and a change to
    // "fr" gives "7|fr", which retires the old card. Without a user the key is empty.
    const QString key = user ? QString::number(user->id) + u'|' + AppLocale::instance().code.value() : QString();
    // Comes before the early return below, so a card made for a user who is gone is retired even
    // when no new one can be made. rebuild() skips the card, which leaves its removal to this
    // step.
    if (m_profileCard && key != m_profileKey) {
        m_profileCard->deleteLater();
        m_profileCard = nullptr;
    }
    if (!api || !user || !entry || !entry->card)
        return;
    if (!m_profileCard) {
        m_profileCard = entry->card(*api, user->name, this);
        m_profileKey = key;
    }
    m_column->addWidget(new MobileSectionTitle(Strings::of(u"mob.section_profile"_s), this));
    // On its own, not in a card: the picture is the section.
    m_column->addWidget(m_profileCard);
}

namespace {

// Closes the route of `page` on `nav` with `result`.
std::function<void(QVariant)> closerOf(Navigator* nav, QWidget* page)
{
    // Both are guarded pointers, so the closer may be called late: once the page or the navigator
    // is gone it does nothing. It owns neither, so a page holding its own closer makes no
    // ownership loop.
    QPointer<Navigator> navigator(nav);
    QPointer<QWidget> shown(page);
    return [navigator, shown](QVariant result) {
        if (!navigator || !shown)
            return;
        if (Route* route = navigator->routeOf(shown))
            route->close(std::move(result));
    };
}

// The current PIN (or the system's check) asked on a page of its own; true once unlocked.
QCoro::Task<bool> confirmWithLock(Navigator* nav, MobileFrame* frame)
{
    MobileLockModel::Services services{.lock = frame->lock(),
                                       .wallNow = {},
                                       .monotonic = frame->monotonic(),
                                       .haptics = &frame->haptics(),
                                       .biometricReason = {}};
    // The screen wants its callback when it is constructed, but the closer needs the finished
    // screen. The shared holder breaks that circle: the callback captures it empty, and it is
    // filled just below, before the page is pushed.
    auto close = std::make_shared<std::function<void(QVariant)>>();
    auto* screen = new MobileLockScreen(std::move(services), std::nullopt, [close] {
        if (*close)
            (*close)(QVariant(true));
    });
    *close = closerOf(nav, screen);
    // Going back without unlocking leaves no result, and that reads as not confirmed.
    const std::optional<QVariant> answer = co_await nav->pushPage(screen, u"mobileLockConfirm"_s);
    co_return answer && answer->toBool();
}

// A new PIN chosen on a page of its own; true once it is stored.
QCoro::Task<bool> setUpPin(Navigator* nav, MobileFrame* frame)
{
    auto close = std::make_shared<std::function<void(QVariant)>>();
    // A false from the setup screen leaves the page open, so the one result this callback can send
    // is true; leaving the page any other way counts as not stored.
    auto* setup = new MobilePinSetupScreen(frame->lock(), [close](bool stored) {
        if (stored && *close)
            (*close)(QVariant(true));
    });
    *close = closerOf(nav, setup);
    const std::optional<QVariant> answer = co_await nav->pushPage(setup, u"mobilePinSetup"_s);
    co_return answer && answer->toBool();
}

} // namespace

// Turns the lock on by choosing a PIN, or off by first proving the current one. The request
// changes nothing by itself: the lock changes when the page that follows has been completed.
void MobileSettingsScreen::toggleLock(bool on)
{
    // Shared with changePin() and chooseDelay(), so two of these flows cannot run over each other.
    // Each clears it at its end, after success, refusal or failure alike, or the rows would stop
    // answering.
    if (m_busy)
        return;
    m_busy = true;
    QPointer<MobileSettingsScreen> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame, on]() -> QCoro::Task<void> {
            // Without a navigator no page can be shown: both branches are skipped and the task
            // goes straight to clearing the flag and loading.
            Navigator* nav = self ? Navigator::of(self) : nullptr;
            try {
                if (nav && on) {
                    const bool stored = co_await setUpPin(nav, frame);
                    AppLock lock = frame->lock();
                    // Biometrics are asked about once a PIN is stored, and turned on along with
                    // the lock where they are available. An abandoned setup skips both calls.
                    const bool available = stored ? co_await lock.biometricsAvailable() : false;
                    if (available)
                        (void)co_await lock.setBiometrics(true);
                } else if (nav) {
                    // The lock is disabled only after the current PIN or the system's check has
                    // passed; a refusal leaves it as it was.
                    const bool confirmed = co_await confirmWithLock(nav, frame);
                    if (confirmed) {
                        AppLock lock = frame->lock();
                        (void)co_await lock.disable();
                    }
                }
            } catch (const std::exception&) {
                // The reload below shows what the keychain holds.
            }
            if (self) {
                self->m_busy = false;
                self->load();
            }
        },
        u"lock switch"_s);
}

// Two pages in a row: the current PIN first, then the new one. The old PIN stays in force until
// the second page has stored its replacement.
void MobileSettingsScreen::changePin()
{
    if (m_busy)
        return;
    m_busy = true;
    QPointer<MobileSettingsScreen> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame]() -> QCoro::Task<void> {
            Navigator* nav = self ? Navigator::of(self) : nullptr;
            try {
                const bool confirmed = nav ? co_await confirmWithLock(nav, frame) : false;
                // The settings page may have closed during the confirmation, and then the second
                // page is not opened.
                if (confirmed && self)
                    (void)co_await setUpPin(nav, frame);
            } catch (const std::exception&) {
            }
            if (self) {
                self->m_busy = false;
                self->load();
            }
        },
        u"change PIN"_s);
}

// Offers the allowed delays on a sheet and stores the one tapped. The sheet marks the delay the
// page last loaded.
void MobileSettingsScreen::chooseDelay()
{
    Navigator* nav = Navigator::of(this);
    if (!nav || m_busy)
        return;
    auto* sheet = new QWidget;
    sheet->setObjectName(u"mobileDelaySheet"_s);
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(text(Strings::of(u"mob.lock_delay"_s), 18, true, PaletteRole::ink, sheet));
    std::vector<QWidget*> rows;
    // The same holder as for the PIN pages: the rows are built before the sheet is complete, and
    // the closer is filled in once they are in place.
    auto close = std::make_shared<std::function<void(QVariant)>>();
    for (const int seconds : MobileSecurity::kDelays) {
        auto* row =
            new MobileTile({.icon = seconds == m_delay ? u"radio_button_checked"_s : u"radio_button_unchecked"_s,
                            .title = Strings::of(MobileSecurity::delayLabelKey(seconds)),
                            .subtitle = {},
                            .toggle = nullptr,
                            .onTap =
                                [close, seconds] {
                                    // The row closes the sheet with its number of seconds as the
                                    // result; the storing is left to the task below, which waits
                                    // for that result.
                                    if (*close)
                                        (*close)(QVariant(seconds));
                                },
                            .danger = false});
        row->setObjectName(u"mobileDelay_"_s + QString::number(seconds));
        tracePlace(row, u"phone delay "_s + QString::number(seconds));
        rows.push_back(row);
    }
    column->addWidget(new MobileCard(rows, 0, sheet));
    *close = closerOf(nav, sheet);
    m_busy = true;
    QPointer<MobileSettingsScreen> self(this);
    MobileFrame* frame = &m_frame;
    DialogOptions options;
    options.name = u"mobileDelaySheet"_s;
    options.scrollControlled = true;
    launch(
        [self, frame, nav, sheet, options]() -> QCoro::Task<void> {
            try {
                const std::optional<QVariant> chosen = co_await nav->showSheet(sheet, options);
                // Tests whether an answer came and not its value, so a choice of 0 seconds would
                // still be stored, while a sheet dismissed without a tap stores nothing.
                if (chosen && self)
                    co_await frame->security().setLockDelay(chosen->toInt());
            } catch (const std::exception&) {
            }
            if (self) {
                self->m_busy = false;
                // Loads again even after a dismissal, so the row's label comes from what is stored
                // and not from what was tapped.
                self->load();
            }
        },
        u"lock delay"_s);
}

// Stores the switcher setting in the background. It leaves the busy flag alone, since it opens no
// page, and does not load again, as the switch has already moved.
void MobileSettingsScreen::setHide(bool on)
{
    QPointer<MobileSettingsScreen> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame, on]() -> QCoro::Task<void> {
            try {
                co_await frame->security().setHideInSwitcher(on);
            } catch (const std::exception&) {
            }
            if (self) {
                self->m_hide = on;
            }
        },
        u"hide in switcher"_s);
}

} // namespace kv
