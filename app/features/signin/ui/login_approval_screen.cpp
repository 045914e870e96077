/*
 * Shows one card with two stacked pages, one for the wait and one for its end, both filled by
 * refresh() from the state of LoginApproval. The first show event starts the approval; after that
 * the buttons and the code field pass the user's actions to it, and its changed signal brings the
 * result back to refresh(). The screen does not close itself on a click: the finished signal leads
 * to closeWith(), which hands the outcome to the route.
 */
#include "features/signin/ui/login_approval_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/login_approval.h"
#include "services/api_client.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kApprovalIconSize = 40;
constexpr int kNumberSize = 44;
constexpr int kCodeSize = 22;
constexpr double kCodeSpacing = 6;

// Looks up a themed icon and takes the fallback name when the theme lacks the first one. If
// neither exists the pixmap is null and the label stays blank. The caller must put the label in a
// layout, which gives it a parent.
QLabel* iconLabel(const QString& name, const QString& fallback)
{
    auto* l = new QLabel;
    l->setPixmap(QIcon::fromTheme(name, QIcon::fromTheme(fallback)).pixmap(kApprovalIconSize, kApprovalIconSize));
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

} // namespace

LoginApprovalScreen::LoginApprovalScreen(ApiClient& api, Json challenge, TickerFactory tickers, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"loginApprovalScreen"_s);
    // A child of the screen, so it is destroyed with it. The challenge and the tickers are moved
    // into it and must not be read afterwards.
    m_approval = new LoginApproval(api, std::move(challenge), std::move(tickers), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* row = new QHBoxLayout(page);
    // The page has no app bar of its own, so the inset of the title bar is added to the top
    // margin.
    row->setContentsMargins(Spacing::page(), Spacing::page() + AppBar::titleBarInset(), Spacing::page(),
                            Spacing::page());
    auto* card = new FormCard;
    card->setMaximumWidth(Widths::signinStepColumn);
    // Equal minimum and maximum fix the width of the card, and the stretches on both sides centre
    // it. In a narrower window the scroll area scrolls sideways, as the card does not shrink.
    card->setMinimumWidth(Widths::signinStepColumn);
    row->addStretch(1);
    row->addWidget(card, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* cardPad = new QVBoxLayout(card);
    const int pad = Spacing::card() + 8;
    cardPad->setContentsMargins(pad, pad, pad, pad);
    auto* body = new QWidget;
    m_views = new QStackedLayout(body);
    cardPad->addWidget(body);

    // ---- waiting ----
    m_waiting = new QWidget;
    auto* w = new QVBoxLayout(m_waiting);
    w->setContentsMargins(0, 0, 0, 0);
    w->setSpacing(12);
    w->addWidget(iconLabel(u"smartphone"_s, u"phone"_s));
    m_title = new QLabel;
    m_title->setObjectName(u"title"_s);
    m_title->setFont(TextStyles::titleMedium());
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    w->addWidget(m_title);
    // Names of the user's devices come from the service: plain text.
    m_help = messageLabel(u"help"_s, TextTone::muted);
    m_help->setAlignment(Qt::AlignHCenter);
    w->addWidget(m_help);
    m_number = new QLabel;
    m_number->setObjectName(u"number"_s);
    m_number->setTextFormat(Qt::PlainText);
    m_number->setAlignment(Qt::AlignHCenter);
    QFont numberFont = TextStyles::amount();
    numberFont.setPixelSize(kNumberSize);
    numberFont.setWeight(QFont::Bold);
    m_number->setFont(numberFont);
    w->addWidget(m_number);
    m_numberHelp = messageLabel(u"numberHelp"_s, TextTone::muted);
    m_numberHelp->setAlignment(Qt::AlignHCenter);
    w->addWidget(m_numberHelp);
    m_running = new QProgressBar;
    // An empty range turns the bar into a busy indicator that moves without showing a percentage.
    m_running->setRange(0, 0);
    m_running->setTextVisible(false);
    m_running->setMaximumHeight(4);
    w->addWidget(m_running);
    m_expires = messageLabel(u"expires"_s, TextTone::muted);
    m_expires->setAlignment(Qt::AlignHCenter);
    w->addWidget(m_expires);
    m_info = messageLabel(u"info"_s, TextTone::success);
    w->addWidget(m_info);
    m_error = messageLabel(u"error"_s, TextTone::error);
    w->addWidget(m_error);

    m_codeForm = new QWidget;
    auto* form = new QVBoxLayout(m_codeForm);
    form->setContentsMargins(0, 0, 0, 0);
    m_methods = new SegmentedControl;
    // What was typed for one method is of no use for the other, so the field is emptied after the
    // switch. m_code is created further down; the lambda reads the member when the signal arrives,
    // by which time it is set.
    connect(m_methods, &SegmentedControl::changeRequested, this, [this](const QVariant& v) {
        m_approval->chooseMethod(v.toString());
        m_code->clear();
    });
    form->addWidget(m_methods);
    m_codeLabel = new QLabel;
    form->addWidget(m_codeLabel);
    m_code = new QLineEdit;
    m_code->setObjectName(u"code"_s);
    m_code->setAlignment(Qt::AlignCenter);
    QFont codeFont = TextStyles::bodyLarge();
    codeFont.setPixelSize(kCodeSize);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, kCodeSpacing);
    m_code->setFont(codeFont);
    // The size is given to the style rule as well as to the font, so both must be changed
    // together. The font also carries the letter spacing.
    applyStyle(m_code, {StyleRule(u"QLineEdit"_s).fontSize(kCodeSize)});
    // Shared by the Enter key and the button, so both follow the same path. The text is read at
    // the time of the call, not when the connection is made.
    auto verify = [this] { launch(m_approval->verify(m_code->text()), u"approval: code"_s); };
    connect(m_code, &QLineEdit::returnPressed, this, verify);
    form->addWidget(m_code);
    m_validate = new QPushButton;
    m_validate->setObjectName(u"validate"_s);
    setButtonVariant(m_validate, ButtonVariant::Filled);
    connect(m_validate, &QPushButton::clicked, this, verify);
    form->addWidget(m_validate);
    m_resend = new QPushButton;
    m_resend->setObjectName(u"resend"_s);
    setButtonVariant(m_resend, ButtonVariant::Text);
    connect(m_resend, &QPushButton::clicked, this, [this] { launch(m_approval->sendEmail(), u"approval: e-mail"_s); });
    form->addWidget(m_resend, 0, Qt::AlignHCenter);
    w->addWidget(m_codeForm);
    m_lostPhone = new QPushButton;
    m_lostPhone->setObjectName(u"lostPhone"_s);
    m_lostPhone->setIcon(QIcon::fromTheme(u"dialog-password"_s));
    connect(m_lostPhone, &QPushButton::clicked, this, [this] {
        // The form is requested before the focus, because a hidden field does not receive the
        // keyboard focus until it is shown.
        m_approval->showCodeForm();
        m_code->setFocus();
    });
    w->addWidget(m_lostPhone);
    m_askHint = messageLabel(u"askHint"_s, TextTone::muted);
    w->addWidget(m_askHint);
    m_cancel = new QPushButton;
    m_cancel->setObjectName(u"cancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    // Cancelling asks LoginApproval and leaves the screen open; the route closes when finished
    // arrives.
    connect(m_cancel, &QPushButton::clicked, this, [this] { launch(m_approval->cancel(), u"approval: cancel"_s); });
    w->addWidget(m_cancel, 0, Qt::AlignHCenter);
    m_views->addWidget(m_waiting);

    // ---- ended ----
    m_ended = new QWidget;
    auto* e = new QVBoxLayout(m_ended);
    e->setSpacing(12);
    m_endedIcon = new QLabel;
    m_endedIcon->setAlignment(Qt::AlignHCenter);
    e->addWidget(m_endedIcon);
    m_endedTitle = new QLabel;
    m_endedTitle->setObjectName(u"endedTitle"_s);
    m_endedTitle->setFont(TextStyles::titleMedium());
    m_endedTitle->setAlignment(Qt::AlignHCenter);
    e->addWidget(m_endedTitle);
    m_endedText = messageLabel(u"endedText"_s, TextTone::muted);
    m_endedText->setAlignment(Qt::AlignHCenter);
    e->addWidget(m_endedText);
    m_back = new QPushButton;
    m_back->setObjectName(u"back"_s);
    connect(m_back, &QPushButton::clicked, this, [this] { m_approval->back(); });
    e->addWidget(m_back, 0, Qt::AlignHCenter);
    m_views->addWidget(m_ended);

    connect(m_approval, &LoginApproval::changed, this, &LoginApprovalScreen::refresh);
    connect(m_approval, &LoginApproval::finished, this, &LoginApprovalScreen::closeWith);
    // Every translated text is set in refresh(), so a language change needs no function of its
    // own. A new label must get its text there too, or it would keep the old language.
    connect(&AppLocale::instance().code, &Notifier<QString>::changed, this, &LoginApprovalScreen::refresh);
    // The first fill; without it the labels and buttons would be blank until the first signal.
    refresh();
}

void LoginApprovalScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        // Later show events, such as after the screen was hidden, must not start the approval
        // again.
        m_started = true;
        m_approval->start();
    }
}

void LoginApprovalScreen::refresh()
{
    const LoginApproval& a = *m_approval;
    const QString status = a.status();
    // An approved sign-in still counts as waiting: the page stays up until finished closes the
    // route, and no ended page appears in between.
    const bool waiting = status == u"pending"_s || status == u"approved"_s;
    m_views->setCurrentWidget(waiting ? m_waiting : m_ended);
    if (!waiting) {
        // The ended page knows two outcomes, so any status other than pending, approved and denied
        // is shown as expired.
        const bool denied = status == u"denied"_s;
        m_endedIcon->setPixmap(QIcon::fromTheme(denied ? u"security-low"_s : u"appointment-missed"_s)
                                   .pixmap(kApprovalIconSize, kApprovalIconSize));
        m_endedTitle->setText(Strings::of(denied ? u"da.ended.denied_title"_s : u"da.ended.expired_title"_s));
        showMessage(m_endedText, Strings::of(denied ? u"da.ended.denied"_s : u"da.ended.expired"_s));
        m_back->setText(Strings::of(u"da.ended.back"_s));
        return;
    }
    const bool device = a.hasDevice();
    m_title->setText(Strings::of(device ? u"da.wait.title"_s : u"da.wait.title_code"_s));
    if (device) {
        QStringList names;
        // Empty names are skipped, or the list would show stray commas: "Phone", "" and "Tablet"
        // give "Phone, Tablet".
        for (const QString& n : a.trustedDeviceNames())
            if (!n.isEmpty())
                names << n;
        showMessage(m_help, Strings::of(u"da.wait.help"_s, {{u"devices"_s, names.join(u", "_s)}}));
    } else {
        showMessage(m_help, Strings::of(u"da.wait.help_code"_s, {{u"email"_s, a.email()}}));
    }
    // The number is shown when there is a device to pick it on and a number is known. The help
    // line and the moving bar follow the same condition.
    const bool number = device && a.number();
    m_number->setVisible(number);
    // Set even while the label is hidden, so that a number from an earlier state does not linger
    // in it.
    m_number->setText(a.number().value_or(QString()));
    showMessage(m_numberHelp, number ? Strings::of(u"da.wait.number_help"_s) : QString());
    m_running->setVisible(number);
    showMessage(m_expires, Strings::of(u"da.wait.expires"_s, {{u"time"_s, a.clockText()}}));
    showMessage(m_info, a.info().value_or(QString()));
    showMessage(m_error, a.error().value_or(QString()));

    const bool form = a.codeFormShown();
    m_codeForm->setVisible(form);
    // The button that opens the code form gives way to the form, so one of the two is on the page.
    m_lostPhone->setVisible(!form);
    m_lostPhone->setText(Strings::of(u"da.wait.lost_phone"_s));
    // Without an authenticator there is nothing to choose between, so the method picker is hidden.
    m_methods->setVisible(a.hasTotp());
    // The segments are given again on each refresh because their captions are translated. The
    // value is set after them, as it names one of the segments: "email" or "totp".
    m_methods->setSegments({Segment{u"email"_s, Strings::of(u"da.wait.method_email"_s), {}, std::nullopt, {}},
                            Segment{u"totp"_s, Strings::of(u"da.wait.method_totp"_s), {}, std::nullopt, {}}});
    m_methods->setValue(a.codeMethod());
    const bool email = a.codeMethod() == u"email"_s;
    m_codeLabel->setText(Strings::of(email ? u"da.wait.code_email"_s : u"da.wait.code_totp"_s));
    m_validate->setText(Strings::of(u"da.wait.validate"_s));
    m_validate->setEnabled(!a.isBusy());
    m_resend->setText(Strings::of(u"da.wait.resend"_s));
    // Sending again makes sense for e-mail codes alone, since an authenticator generates its codes
    // on the user's device.
    m_resend->setVisible(email);
    m_resend->setEnabled(!a.isBusy());
    // The hint belongs to the code form, so it is left empty while the form is closed, even if
    // LoginApproval would show it.
    showMessage(m_askHint, form && a.showsAskCodeHint() ? Strings::of(u"da.wait.ask_code_hint"_s) : QString());
    m_cancel->setText(Strings::of(u"common.cancel"_s));
}

void LoginApprovalScreen::closeWith(bool signedIn)
{
    if (m_closed)
        return;
    // Set before the route is looked up, so the first call counts even when there is no navigator
    // or route, and a second finished signal does nothing.
    m_closed = true;
    if (Navigator* nav = Navigator::of(this)) {
        if (Route* route = nav->routeOf(this)) {
            // The flag becomes the result of the route: true when signed in, false otherwise.
            route->close(QVariant(signedIn));
            return;
        }
    }
}

} // namespace kv
