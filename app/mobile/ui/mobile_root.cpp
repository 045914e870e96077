/*
 * Builds the phone's two outer screens: the sign-in form with a band of saved accounts under it,
 * and the root that holds the home of the open account. Both listen to the account store and first
 * compare what they show with what it now holds, so a notification that changes nothing relevant
 * leaves their widgets in place. A tap on a saved account runs an asynchronous switch and then
 * asks for a relock through the shared MobileFrame. Each screen also carries a privacy cover that
 * follows the frame's security state.
 */
#include "mobile/ui/mobile_root.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/icons/brand_mark.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "mobile/ui/mobile_frame.h"
#include "mobile/ui/mobile_kit.h"
#include "services/api_client.h"
#include "session/session.h"
#include "session/session_keeper.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// Also sets the height of the scrolling band, which is this plus 16.
constexpr int kChipAvatar = 24;
// A chip's name is cut past this width, so that one long address leaves room for the others.
constexpr int kChipName = 180;
constexpr int kCoverMark = 84;
constexpr auto kSnackFor = std::chrono::seconds(5);

// A saved account in the band: its avatar and its name (or address); a tap enters it.
class AccountChip : public MobileTapArea {
public:
    AccountChip(const SavedAccount& account, std::function<void()> onTap, QWidget* parent)
        : MobileTapArea(std::move(onTap), parent)
    {
        setObjectName(u"mobileAccountChip_"_s + account.id);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 4, 12, 4);
        row->setSpacing(6);
        row->addWidget(new MobileInitialsAvatar(account.initials(), kChipAvatar, account.email, this));
        // An account without a name is shown, and read out, by its address.
        const QString shown = account.name.isEmpty() ? account.email : account.name;
        auto* name = new ElidedLabel(shown, this);
        name->setObjectName(u"mobileAccountChipName"_s);
        // Together with the minimum below this fixes the chip's range: a name 120 wide gets a
        // minimum of 120, while one 240 wide has both limits at 180 and is cut.
        name->setMaximumWidth(kChipName);
        // The band scrolls sideways: a chip keeps its width there rather than being squeezed
        // by its neighbours.
        name->setMinimumWidth(std::min(name->sizeHint().width(), kChipName));
        setTextRole(name, PaletteRole::ink);
        row->addWidget(name);
        setAccessibleName(shown);
        tracePlace(this, u"phone account chip "_s + account.email);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Palette::current();
        painter.setPen(QPen(palette.border(), 1));
        // The fill is the visible sign of a disabled chip, which is how the band looks while an
        // account operation runs.
        painter.setBrush(isEnabled() ? palette.background() : palette.surfaceAlt());
        // The half-pixel inset puts the one-pixel outline on pixel centres, and a radius of half
        // the height rounds the ends into a pill.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// Keeps a home's surroundings for as long as the home lives.
class EnvHolder : public QObject {
public:
    using QObject::QObject;
    std::unique_ptr<MobileHomeEnv> env;
};

} // namespace

// ---- privacy cover --------------------------------------------------------------------------

MobilePrivacyCover::MobilePrivacyCover(MobileFrame& frame, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"mobilePrivacyCover"_s);
    setAttribute(Qt::WA_NoSystemBackground);
    // The cover belongs to no layout, so it watches its parent's resizes to keep the same size.
    // The parent must therefore not be null.
    parent->installEventFilter(this);
    frame.security().privacyCover().listen(this, [this](bool on) {
        setVisible(on);
        // Sizes and raises the cover each time it comes on, because widgets added to the parent
        // since then, such as a new home, are stacked above it.
        if (on && parentWidget()) {
            setGeometry(parentWidget()->rect());
            raise();
        }
    });
}

bool MobilePrivacyCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is passed on rather than consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void MobilePrivacyCover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor veil = QColor::fromRgba(phone_tone::kNightBase);
    veil.setAlphaF(0.92f);
    // Widgets cannot blur what lies beneath; the veil is dense enough to hide it on its own.
    painter.fillRect(rect(), veil);
    // Centres the mark: in a window 400 wide it starts at 200 - 42 = 158.
    const QRectF mark(width() / 2.0 - kCoverMark / 2.0, height() / 2.0 - kCoverMark / 2.0, kCoverMark, kCoverMark);
    BrandMarkPainter::paint(painter, mark.topLeft(), kCoverMark, BrandMarkState{});
}

// ---- sign-in frame --------------------------------------------------------------------------

MobileLoginFrame::MobileLoginFrame(MobileFrame& frame, ApiClient& api, QWidget* signIn, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_api(api)
{
    setObjectName(u"mobileLoginFrame"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The sign-in form may be null, and then the frame holds the band alone. Otherwise its stretch
    // takes the spare height, which keeps the band at the bottom, and the layout makes the form a
    // child of this frame.
    if (signIn)
        column->addWidget(signIn, 1);
    m_band = new QWidget(this);
    m_band->setObjectName(u"mobileSavedAccounts"_s);
    followTheme(m_band, [band = m_band] {
        const Palette& palette = Palette::current();
        applyStyle(band, {StyleRule(u"QWidget#mobileSavedAccounts"_s)
                              .background(palette.surface())
                              .set(u"border-top"_s, u"1px solid "_s + StyleRule::sheetColour(palette.border()))});
    });
    // Lets a plain QWidget paint the background and top border its style rule gives it.
    m_band->setAttribute(Qt::WA_StyledBackground);
    auto* bandColumn = new QVBoxLayout(m_band);
    bandColumn->setContentsMargins(16, 10, 16, 14);
    auto* heading = new QLabel(Strings::of(u"mob.saved_accounts"_s), m_band);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPixelSize(12);
    heading->setFont(bold);
    setTextRole(heading, PaletteRole::inkMuted);
    bandColumn->addWidget(heading);
    auto* scroller = new QScrollArea(m_band);
    scroller->setFrameShape(QFrame::NoFrame);
    // Chips come and go after the row has been handed to the scroll area; a resizable widget lets
    // the area follow the row's new size.
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedHeight(kChipAvatar + 16);
    // Needs no parent here: setWidget() below takes ownership.
    auto* row = new QWidget;
    m_chips = new QHBoxLayout(row);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(8);
    scroller->setWidget(row);
    bandColumn->addWidget(scroller);
    column->addWidget(m_band);
    new MobilePrivacyCover(frame, this);
    // The busy signal matters as much as the list, since the chips are enabled or disabled by
    // being built again.
    connect(&frame.accounts(), &AccountStore::changed, this, &MobileLoginFrame::rebuild);
    connect(&frame.accounts(), &AccountStore::busyChanged, this, &MobileLoginFrame::rebuild);
    rebuild();
}

QList<QWidget*> MobileLoginFrame::chips() const
{
    // The layout ends in a stretch, an item without a widget, which the check leaves out.
    QList<QWidget*> found;
    for (int i = 0; i < m_chips->count(); ++i)
        if (QWidget* chip = m_chips->itemAt(i)->widget())
            found << chip;
    return found;
}

// Sums up the band as a list of strings and rebuilds when that list differs from the last one.
// With one usable account it reads "idle", id, name, address; when an operation starts the first
// entry turns to "busy" and the chips are replaced by disabled ones. Any further account detail a
// chip shows has to join the list, or a change to it would not appear.
void MobileLoginFrame::rebuild()
{
    // The store notifies after every save: the chips stay when what they show is the same, so a
    // tap begun on one still ends on it.
    QStringList listed{m_frame.accounts().busy() ? u"busy"_s : u"idle"_s};
    for (const SavedAccount& account : m_frame.accounts().accounts())
        if (!account.needsSignIn)
            listed << account.id << account.name << account.email;
    if (m_rebuilt && listed == m_shown)
        return;
    m_rebuilt = true;
    m_shown = listed;
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The chip goes by deleteLater(), so a rebuild set off from its own tap does not destroy it in
    // the middle of the call.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* chip = item->widget())
            chip->deleteLater();
        delete item;
    }
    int shown = 0;
    const bool busy = m_frame.accounts().busy();
    // Busy chips take no tap: the line says which, so a tap waits for the band it can land on.
    const auto traced = qScopeGuard(
        [&shown, busy] { qCInfo(lcUi).noquote() << "phone saved accounts" << shown << (busy ? "busy" : "idle"); });
    for (const SavedAccount& account : m_frame.accounts().accounts()) {
        if (account.needsSignIn)
            continue;
        // Copied because the tap comes long after this loop, when the store's list may have
        // changed.
        const QString id = account.id;
        const QString email = account.email;
        auto* chip = new AccountChip(
            account, [this, id, email] { enter(id, email); }, m_band);
        // One account operation at a time: the chips wait while one runs.
        chip->setEnabled(!busy);
        m_chips->addWidget(chip);
        ++shown;
    }
    m_chips->addStretch();
    // With no account that can be entered the whole band goes, heading included.
    m_band->setVisible(shown > 0);
}

// Switches to a saved account without a new sign-in. It checks busy again, although busy chips are
// disabled, and gives up when there is no client, because the coroutine dereferences it.
void MobileLoginFrame::enter(const QString& id, const QString& email)
{
    if (m_frame.accounts().busy() || !m_frame.client())
        return;
    // The switch may outlive this screen, so the screen is held by a guarded pointer. The frame is
    // a plain pointer and has to live until the switch ends.
    QPointer<MobileLoginFrame> self(this);
    MobileFrame* frame = &m_frame;
    launch(
        [self, frame, id, email]() -> QCoro::Task<void> {
            SwitchOutcome outcome = SwitchOutcome::failed;
            try {
                // An exception is treated like a failed switch, so it leads to the same relock and
                // message below.
                outcome = co_await frame->accounts().switchTo(*frame->client(), id);
            } catch (const std::exception&) {
                outcome = SwitchOutcome::failed;
            }
            // An ignored switch leaves everything as it was: neither a relock nor a message.
            if (outcome == SwitchOutcome::ignored)
                co_return;
            // The lock of the account now open applies at once.
            frame->security().requestRelock();
            // A failed switch has asked for the relock too; it differs in the message, which needs
            // a screen still there to show it.
            if (outcome != SwitchOutcome::switched && self) {
                qCDebug(lcUi).noquote() << "phone says mob.account_sign_in_again";
                MessageBar::show(self, Strings::of(u"mob.account_sign_in_again"_s, {{u"email"_s, email}}),
                                 Palette::current().error(), kSnackFor);
            }
        },
        u"saved account"_s);
}

// ---- root -----------------------------------------------------------------------------------

MobileRoot::MobileRoot(MobileFrame& frame, ApiClient& api, const ScreenArguments& arguments, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_api(api), m_arguments(arguments)
{
    setObjectName(u"mobileRoot"_s);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Kept out of the stacked layout, which shows one page at a time: the cover has to lie over
    // the current home, not replace it.
    new MobilePrivacyCover(frame, this);
    connect(&frame.accounts(), &AccountStore::changed, this, &MobileRoot::renew);
    renew();
    // The signed-in account is saved with its token as soon as the phone layout shows it.
    if (frame.client())
        launch(frame.accounts().remember(*frame.client()), u"remember account"_s);
}

MobileRoot::~MobileRoot() = default;

// Names the home by the account it belongs to: the store's active id first, then the signed-in
// user's id, then a fixed name. An active id of "42" and a user id of 42 both give
// "mobile-home-42", so in that case the home survives the moment the account becomes active in the
// store.
QString MobileRoot::keyNow() const
{
    if (const std::optional<QString>& active = m_frame.accounts().activeId())
        return u"mobile-home-"_s + *active;
    if (m_api.user())
        return u"mobile-home-"_s + QString::number(m_api.user()->id);
    return u"mobile-home-new"_s;
}

// Replaces the home when the account behind it changes. While the key is the same the existing
// home stays, with whatever state its pages hold.
void MobileRoot::renew()
{
    const QString key = keyNow();
    if (m_home && key == m_key)
        return;
    m_key = key;
    Session* session = m_arguments.sessions ? m_arguments.sessions->current() : nullptr;
    MobileFrame* frame = &m_frame;
    // Allocated on the heap because the home is built from a reference to it and it must keep its
    // address afterwards.
    auto env = std::make_unique<MobileHomeEnv>(MobileHomeEnv{
        .api = m_api,
        .accounts = m_frame.accounts(),
        .security = m_frame.security(),
        .lifecycle = m_frame.lifecycle(),
        .haptics = m_frame.haptics(),
        .sessions = m_arguments.sessions,
        .session = session,
        .offline = m_arguments.offline,
        .zone = QTimeZone(Session::zoneOf(session).toUtf8()),
        .openAccountPanel = [frame](QWidget* from) { Q_EMIT frame->accountPanelWanted(from); },
    });
    QWidget* home = makeMobileHome(*env, this);
    home->setProperty("kvHomeKey", key);
    // The home's surroundings go with it (a child outlives its parent's own destructor), since
    // an old home is deleted on a later turn.
    auto* holder = new EnvHolder(home);
    // Moving the pointer leaves the surroundings where they are, so what the home took from them
    // in makeMobileHome() remains valid.
    holder->env = std::move(env);
    // The old home leaves the stack now but is deleted on a later turn of the event loop, since
    // renew() may have been reached from code inside it.
    if (m_home) {
        m_stack->removeWidget(m_home);
        m_home->deleteLater();
    }
    m_home = home;
    qCInfo(lcUi).noquote() << "phone home" << key;
    m_stack->addWidget(home);
    m_stack->setCurrentWidget(home);
}

// The window is announced here and not in the constructor, where this widget may not yet have been
// placed in its window. The signal goes out at every show, so its receiver can be given the same
// window again.
void MobileRoot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Q_EMIT m_frame.windowShown(window());
}

} // namespace kv
