/*
 * Shows a sign-on exchange as a centred card holding five views built up front, of which refresh()
 * leaves one visible. The flow object keeps the state: clicks and the typed code go into it, its
 * changed signal comes back to refresh(), and its done signal returns the navigator to the first
 * route. Two hooks let the flow put a question to the user, one by pushing an approval page and
 * one by a dialog about replacing the current user; both are coroutines that may outlive the
 * screen, so they hold it by QPointer. The exchange starts from the first show event, not from the
 * constructor.
 */
#include "features/signin/ui/sso_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "features/signin/ui/login_approval_screen.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/signin_link_hub.h"
#include "security/sso_flow.h"
#include "services/api_client.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The label column of the firm proposal.
constexpr int kRowLabelWidth = 130;
constexpr int kViewGap = 12;
// Serves twice: as the spacing between proposal rows and as the extra margin above a firm's name.
// A name that follows a row therefore stands 6 + 6 = 12 below it, which sets the firms apart.
constexpr int kRowGap = 6;
constexpr int kSpinnerSize = 32;

// Installs the column on the view itself, so call it once per view. The margins are zero because
// the card's own layout already pads the content.
QVBoxLayout* viewColumn(QWidget* view)
{
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kViewGap);
    return column;
}

} // namespace

SsoScreen::SsoScreen(ApiClient& api, QString token, QWidget* parent)
    : SsoScreen(api, std::move(token), Options{}, parent)
{}

// The order matters: the hooks are moved into the flow, so they are completed first; the build
// functions connect buttons to m_flow, so the flow exists before them; refresh() writes to widgets
// of every view, so it comes last.
SsoScreen::SsoScreen(ApiClient& api, QString token, Options options, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"ssoScreen"_s);
    setAutoFillBackground(true);

    // Becomes null when the screen is destroyed, which can happen while a hook is waiting for an
    // answer.
    QPointer<SsoScreen> self(this);
    SsoFlow::Hooks hooks;
    // Reads the gate at the time of the call instead of keeping a copy; a change in between
    // reaches the flow through the gateChanged connection below.
    hooks.gateOpen = [] { return SignInLinkHub::instance().gateOpen.value(); };
    hooks.waitForApproval = options.waitForApproval;
    if (!hooks.waitForApproval) {
        // A lambda's captures live in the hook object, not in the coroutine frame. Everything
        // captured is used before the wait begins, and after the co_await the code touches just
        // the local result; keep it that way when adding steps. The challenge is a by-value
        // parameter and so belongs to the frame.
        hooks.waitForApproval = [self, &api, tickers = options.approvalTickers](Json challenge) -> QCoro::Task<bool> {
            Navigator* nav = self ? Navigator::of(self) : nullptr;
            if (!nav)
                co_return false;
            const auto result = co_await nav->pushPage(new LoginApprovalScreen(api, std::move(challenge), tickers),
                                                       u"login-approval"_s);
            // A page that closes without a result counts as not approved, the same answer as when
            // there is no navigator to show it.
            co_return result && result->toBool();
        };
    }
    hooks.confirmReplace = options.confirmReplace;
    if (!hooks.confirmReplace) {
        // Not a coroutine itself: it passes its pointer by value to askReplace(), whose frame then
        // holds its own copy and does not depend on this lambda.
        hooks.confirmReplace = [self](CurrentUser current, CurrentUser incoming) {
            return askReplace(self, std::move(current), std::move(incoming));
        };
    }
    m_flow = new SsoFlow(api, std::move(token), std::move(hooks), this);

    // ---- a centred column, 460 wide, in a scrollable page ----
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(u"ssoPage"_s);
    scroll->setWidget(page);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(Spacing::page(), Spacing::page() + AppBar::titleBarInset(), Spacing::page(),
                                   Spacing::page());
    // The stretches above and below centre the card while the page has room to spare. Once the
    // content is taller than the viewport they shrink to nothing and the scroll area takes over,
    // which relies on the page being resizable.
    pageColumn->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* card = new FormCard;
    card->setObjectName(u"ssoCard"_s);
    card->setFixedWidth(Widths::ssoColumn);
    row->addWidget(card);
    row->addStretch(1);
    pageColumn->addLayout(row);
    pageColumn->addStretch(1);

    auto* cardPad = new QVBoxLayout(card);
    const int pad = Spacing::card() + 8;
    cardPad->setContentsMargins(pad, pad, pad, pad);
    cardPad->setSpacing(0);
    // The views are created without a parent; adding them to the layout makes the card their
    // owner. Hidden widgets take no room in a layout, so the card is as high as the one visible
    // view needs.
    for (QWidget* view : {buildWorking(), buildError(), buildTotp(), buildFirm(), buildEmpty()})
        cardPad->addWidget(view);

    connect(m_flow, &SsoFlow::changed, this, &SsoScreen::refresh);
    // Done (signed in, cancelled, or the way out of a failure): back to the first route, which
    // shows the dossier list with a session and the sign-in screen without one.
    connect(m_flow, &SsoFlow::done, this, &SsoScreen::returnToFirst);
    connect(&SignInLinkHub::instance().gateOpen, &NotifierBase::changed, m_flow, &SsoFlow::gateChanged);
    // The proposal's labels are translated when its rows are built, and refresh() skips rows that
    // already exist. Clearing the flag first makes it build them again in the new language, if the
    // firm view is showing or when it next shows.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] {
        m_proposalShown = false;
        refresh();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        for (DialogIcon* icon : m_icons)
            icon->update();
    });
    // The labels and buttons were created without their texts, and nothing has been hidden yet;
    // this first call settles both.
    refresh();
}

QWidget* SsoScreen::buildWorking()
{
    m_working = new QWidget;
    m_working->setObjectName(u"working"_s);
    auto* column = viewColumn(m_working);
    column->addWidget(new Spinner(kSpinnerSize), 0, Qt::AlignHCenter);
    m_workingText = messageLabel(u"workingText"_s, TextTone::muted);
    m_workingText->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_workingText);
    return m_working;
}

QWidget* SsoScreen::buildError()
{
    m_error = new QWidget;
    m_error->setObjectName(u"errorView"_s);
    auto* column = viewColumn(m_error);
    auto* badge = new DialogIcon(makeIcon(icon::gppBad, PaletteRole::error), DialogTone::danger);
    // Remembered so that a theme change can repaint the badge.
    m_icons << badge;
    column->addWidget(badge, 0, Qt::AlignLeft);
    m_errorTitle = styledLabel(QString(), TextStyle::titleMedium, {.name = u"errorTitle"_s, .wrap = true});
    column->addWidget(m_errorTitle);
    // The service's message: plain text.
    m_errorMessage = messageLabel(u"errorMessage"_s, TextTone::muted);
    column->addWidget(m_errorMessage);
    column->addSpacing(4);
    m_signIn = makeButton(u"signIn"_s, ButtonVariant::Filled);
    connect(m_signIn, &QPushButton::clicked, m_flow, &SsoFlow::finish);
    column->addWidget(m_signIn);
    return m_error;
}

QWidget* SsoScreen::buildTotp()
{
    m_totp = new QWidget;
    m_totp->setObjectName(u"totpView"_s);
    auto* column = viewColumn(m_totp);
    auto* badge = new DialogIcon(makeIcon(icon::desktopWindows, PaletteRole::accent), DialogTone::neutral);
    m_icons << badge;
    column->addWidget(badge, 0, Qt::AlignLeft);
    m_totpTitle = styledLabel(QString(), TextStyle::titleMedium, {.name = u"totpTitle"_s, .wrap = true});
    column->addWidget(m_totpTitle);
    m_totpHelp = messageLabel(u"totpHelp"_s, TextTone::muted);
    column->addWidget(m_totpHelp);
    m_code = new FormField(u"code"_s);
    // A hint for on-screen keyboards, not a filter: a hardware keyboard can still enter other
    // characters, and submitTotp() passes the text on as it stands.
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    connect(m_code->edit(), &QLineEdit::returnPressed, this, &SsoScreen::submitTotp);
    column->addWidget(m_code);
    column->addSpacing(4);
    m_validate = makeButton(u"validate"_s, ButtonVariant::Filled);
    connect(m_validate, &QPushButton::clicked, this, &SsoScreen::submitTotp);
    column->addWidget(m_validate);
    m_cancel = makeButton(u"cancel"_s, ButtonVariant::Text);
    connect(m_cancel, &QPushButton::clicked, m_flow, &SsoFlow::finish);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    return m_totp;
}

QWidget* SsoScreen::buildFirm()
{
    m_firm = new QWidget;
    m_firm->setObjectName(u"firmView"_s);
    auto* column = viewColumn(m_firm);
    auto* badge = new DialogIcon(makeIcon(icon::business, PaletteRole::accent), DialogTone::neutral);
    m_icons << badge;
    column->addWidget(badge, 0, Qt::AlignLeft);
    m_firmTitle = styledLabel(QString(), TextStyle::titleMedium, {.name = u"firmTitle"_s, .wrap = true});
    column->addWidget(m_firmTitle);
    m_firmHelp = messageLabel(u"firmHelp"_s, TextTone::muted);
    column->addWidget(m_firmHelp);
    // This container stays for the life of the view; rebuildProposal() replaces just the rows in
    // its layout.
    m_proposal = new QWidget;
    m_proposal->setObjectName(u"proposal"_s);
    auto* rows = new QVBoxLayout(m_proposal);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(kRowGap);
    column->addWidget(m_proposal);
    m_create = makeButton(u"firmCreate"_s, ButtonVariant::Filled);
    connect(m_create, &QPushButton::clicked, this, [this] { launch(m_flow->createFirm(), u"sign-on: firm"_s); });
    column->addWidget(m_create);
    m_later = makeButton(u"firmLater"_s, ButtonVariant::Text);
    connect(m_later, &QPushButton::clicked, m_flow, &SsoFlow::finish);
    column->addWidget(m_later, 0, Qt::AlignHCenter);
    return m_firm;
}

QWidget* SsoScreen::buildEmpty()
{
    // An answer the screen cannot act on (a ticket missing from it) would otherwise leave a
    // blank page without a way out.
    m_empty = new QWidget;
    m_empty->setObjectName(u"emptyView"_s);
    auto* column = viewColumn(m_empty);
    m_emptySignIn = makeButton(u"emptySignIn"_s, ButtonVariant::Text);
    connect(m_emptySignIn, &QPushButton::clicked, m_flow, &SsoFlow::finish);
    column->addWidget(m_emptySignIn, 0, Qt::AlignHCenter);
    return m_empty;
}

// A widget can receive several show events, for example when it is hidden and shown again. The
// flag lets the first one start the exchange and the later ones pass.
void SsoScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The exchange starts once the screen has been drawn.
    QPointer<SsoScreen> self(this);
    // A zero timeout runs after control is back in the event loop. With the screen as context
    // object, the timer does not fire once the screen is gone.
    QTimer::singleShot(0, this, [self] {
        if (self)
            launch(self->m_flow->run(), u"sign-on exchange"_s);
    });
}

// Brings the whole screen in line with the flow and the current language. It may run at any time
// and as often as needed, since it derives everything from present state instead of from what
// changed.
void SsoScreen::refresh()
{
    const SsoFlow& f = *m_flow;
    if (f.state() == SsoFlow::State::Done)
        return; // the route is on its way out: keep what it shows

    // Holding a firm ticket while working means the firm is being created, so the waiting text
    // says so; other work gets the general text.
    m_workingText->setText(Strings::of(f.hasFirmTicket() ? u"sso.firm_creating"_s : u"sso.working"_s));
    m_workingText->show();
    m_errorTitle->setText(Strings::of(u"sso.retry_title"_s));
    m_signIn->setText(Strings::of(u"sso.signin"_s));
    m_emptySignIn->setText(Strings::of(u"sso.signin"_s));
    m_totpTitle->setText(Strings::of(u"sso.totp_title"_s));
    showMessage(m_totpHelp, Strings::of(u"sso.totp_help"_s));
    m_code->setLabel(Strings::of(u"sso.totp_label"_s));
    m_validate->setText(Strings::of(u"sso.validate"_s));
    m_cancel->setText(Strings::of(u"sso.cancel"_s));
    m_firmTitle->setText(Strings::of(u"sso.firm_title"_s));
    showMessage(m_firmHelp, Strings::of(u"sso.firm_help"_s));
    m_create->setText(Strings::of(u"sso.firm_create"_s));
    m_later->setText(Strings::of(u"sso.firm_later"_s));

    // The first that applies: working, a failure, the second factor, the firm proposal.
    QWidget* current = m_empty;
    // Several conditions can hold at once, so the order decides. While a code is being checked
    // with its ticket still held, working wins and the spinner shows; if the code is refused and
    // the ticket remains, the same tests then lead back to the code view.
    if (f.isWorking())
        current = m_working;
    else if (f.failure())
        current = m_error;
    else if (f.hasTotpTicket())
        current = m_totp;
    else if (f.hasFirmTicket())
        current = m_firm;

    // Without a failure or a field error an empty string is passed, so a message from an earlier
    // attempt does not linger.
    showMessage(m_errorMessage, f.failure().value_or(QString()));
    m_code->setError(f.fieldError().value_or(QString()));
    // Rows are built when the firm view first needs them and then kept, so a later refresh does
    // not destroy text the user has selected in them. A proposal that changes afterwards shows up
    // only once the flag is cleared.
    if (current == m_firm && !m_proposalShown)
        rebuildProposal();

    // Has to be worked out before the loop below changes the visibility, or it would always be
    // false. Going from the spinner to the code view gives true and moves the focus; a refresh
    // with the code view already open gives false and leaves the focus alone, unless a code was
    // refused. Asking relative to the screen keeps the answer right even while the screen itself
    // is hidden.
    const bool enteringTotp = current == m_totp && !m_totp->isVisibleTo(this);
    for (QWidget* view : {m_working, m_error, m_totp, m_firm, m_empty})
        view->setVisible(view == current);
    // The code field takes the keyboard when the view opens, and again after a refused code.
    if (current == m_totp && (enteringTotp || f.fieldError()))
        m_code->edit()->setFocus();
}

// Empties the container and fills it from the flow's proposal: first the user's row, if there is
// one, then the rows of each firm in the order given.
void SsoScreen::rebuildProposal()
{
    m_proposalShown = true;
    QLayout* rows = m_proposal->layout();
    clearLayout(rows);
    const std::optional<Json>& prefill = m_flow->firmProposal();
    // A missing proposal is described as an empty object, so both cases take the same path.
    const SsoProposal proposal = describeSsoProposal(prefill ? *prefill : Json::object());

    // The label's fixed width lines the values up: each starts 130 + 8 = 138 from the left edge of
    // its row and takes the remaining width, wrapping beside its label.
    const auto addRow = [this, rows](const SsoProposalRow& r) {
        auto* line = new QWidget(m_proposal);
        line->setObjectName(u"row"_s);
        // The rows share one object name, so the key is what tells them apart, whatever the
        // language.
        line->setProperty("labelKey", r.labelKey);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* label = messageLabel(u"rowLabel"_s, TextTone::muted, line);
        label->setFont(TextStyles::labelMedium());
        label->setFixedWidth(kRowLabelWidth);
        showMessage(label, Strings::of(r.labelKey));
        h->addWidget(label, 0, Qt::AlignTop);
        // Names, numbers and addresses come from the service: plain text.
        auto* value = messageLabel(u"rowValue"_s, TextTone::ink, line);
        value->setFont(TextStyles::bodyMedium());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        showMessage(value, r.value);
        h->addWidget(value, 1, Qt::AlignTop);
        rows->addWidget(line);
    };

    if (proposal.user)
        addRow(*proposal.user);
    for (const SsoProposalFirm& firm : proposal.firms) {
        // A firm without a name gets no heading, but its rows are still listed.
        if (!firm.name.isEmpty()) {
            auto* heading = new QLabel(m_proposal);
            heading->setObjectName(u"firmName"_s);
            // By default a label guesses the format, and a name that looks like markup would be
            // rendered as such.
            heading->setTextFormat(Qt::PlainText);
            heading->setWordWrap(true);
            heading->setFont(TextStyles::titleSmall());
            heading->setText(firm.name);
            heading->setContentsMargins(0, kRowGap, 0, 0);
            rows->addWidget(heading);
        }
        for (const SsoProposalRow& r : firm.rows)
            addRow(r);
    }
}

// Reached from the button and from the Return key. It does nothing while the flow is busy or when
// there is no ticket for the code to belong to, so a repeated key press does not send a second
// request during the first.
void SsoScreen::submitTotp()
{
    if (m_flow->isWorking() || !m_flow->hasTotpTicket())
        return;
    launch(m_flow->submitTotp(m_code->text()), u"sign-on: code"_s);
}

// Leaving the route can end this screen's life, so nothing should follow the pop. Outside a
// navigator there is nowhere to return to and the call has no effect.
void SsoScreen::returnToFirst()
{
    if (Navigator* nav = Navigator::of(this))
        nav->popToFirst();
}

// Takes its arguments by value because they must survive in the coroutine frame while the dialog
// is open; references could dangle by then. True means that the user confirmed the replacement.
QCoro::Task<bool> SsoScreen::askReplace(QPointer<SsoScreen> self, CurrentUser current, CurrentUser incoming)
{
    Navigator* nav = self ? Navigator::of(self) : nullptr;
    // With nowhere to ask, the answer is no and the replacement is not confirmed.
    if (!nav)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"ssoReplace"_s);
    dialog->setTone(DialogTone::warning);
    dialog->setIcon(makeIcon(icon::gppBad, DialogIcon::foregroundFor(DialogTone::warning)));
    dialog->setTitle(Strings::of(u"sso.replace_title"_s));
    // Addresses come from the service: the dialog shows its content as plain text.
    dialog->setContentText(
        Strings::of(u"sso.replace_body"_s, {{u"current"_s, current.email}, {u"incoming"_s, incoming.email}}));
    // The QVariant is the value that showDialog() hands back for this button; the final test below
    // expects a bool.
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"keep"_s, false, QVariant(false));
    dialog->addAnswer(Strings::of(u"common.confirm"_s), u"replace"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"sso-replace"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // Anything but an explicit true counts as a refusal, including a dialog closed without an
    // answer. The type check matters because toBool() converts other types too: a non-empty text
    // such as "keep" would turn into true.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace kv
