/*
 * Shows a form with the current, new and repeated password and sends the change to the client. The
 * constructor builds the widgets and fills in the current password if the client still holds it,
 * in which case that field stays hidden. submit() validates, sets the busy flag, awaits the client
 * and then reports success in a message bar or failure in the form. refresh() applies the flags to
 * the widgets, so it has to follow each change to them. The screen can vanish during the request,
 * so the outcome is kept in locals and the screen is tested before it is touched again.
 */
#include "features/signin/ui/password_change_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/wordmark.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "session/session_keeper.h"
#include "session/sign_out_work.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr double kWordmarkSize = 22;
constexpr int kKeyIcon = 22;
// Counted in QString units (UTF-16), so a character outside the basic plane, such as most emoji,
// counts as two.
constexpr int kMinLength = 8;
// The HTTP status for too many requests.
constexpr int kThrottled = 429;
// The key of this screen keeps its own colour on every theme.
constexpr Tone kKeyPurple = Tone::violet;
constexpr std::chrono::milliseconds kDoneTime{4000};

} // namespace

PasswordChangeScreen::PasswordChangeScreen(ApiClient& api, SessionKeeper* sessions, QWidget* parent)
    : QWidget(parent), m_api(api), m_sessions(sessions)
{
    setObjectName(u"passwordChangeScreen"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(Spacing::page(), Spacing::page() + AppBar::titleBarInset(), Spacing::page(),
                            Spacing::page());
    auto* columnHost = new QWidget;
    columnHost->setMaximumWidth(Widths::signinStepColumn);
    // Equal minimum and maximum give a fixed width; the equal stretches on both sides then centre
    // the column.
    columnHost->setMinimumWidth(Widths::signinStepColumn);
    row->addStretch(1);
    row->addWidget(columnHost, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap() + 8);
    column->addWidget(new Wordmark(kWordmarkSize), 0, Qt::AlignLeft);

    auto* card = new FormCard;
    auto* form = new QVBoxLayout(card);
    const int pad = Spacing::card() + 8;
    form->setContentsMargins(pad, pad, pad, pad);
    form->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    auto* key = new QLabel;
    QPixmap keyPx = QIcon::fromTheme(u"dialog-password"_s).pixmap(kKeyIcon, kKeyIcon);
    // A theme without this icon gives a null pixmap, which cannot be painted on; the label then
    // simply stays empty.
    if (!keyPx.isNull()) {
        QPainter p(&keyPx);
        // SourceIn keeps the icon's transparency and replaces its colour, so the fill below tints
        // the key shape and not the whole square.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(keyPx.rect(), toneColour(kKeyPurple));
    }
    key->setPixmap(keyPx);
    titleRow->addWidget(key);
    m_title = new QLabel;
    QFont titleFont = TextStyles::titleMedium();
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    titleRow->addWidget(m_title, 1);
    form->addLayout(titleRow);
    m_intro = messageLabel(u"intro"_s, TextTone::muted);
    m_intro->setFont(TextStyles::bodySmall());
    form->addWidget(m_intro);
    m_email = messageLabel(u"userEmail"_s, TextTone::ink);
    QFont emailFont = TextStyles::bodyMedium();
    emailFont.setWeight(QFont::DemiBold);
    m_email->setFont(emailFont);
    if (m_api.user())
        showMessage(m_email, m_api.user()->email);
    form->addWidget(m_email);

    // One flag serves all three fields, so a click on one eye shows or hides every password
    // together.
    auto toggle = [this] {
        m_shown = !m_shown;
        refresh();
    };
    m_current = new FormField(u"currentPassword"_s);
    m_new = new FormField(u"newPassword"_s);
    m_confirm = new FormField(u"confirmPassword"_s);
    int i = 0;
    // The order here must match the array in refresh(), which pairs each eye with its field by
    // index.
    for (FormField* f : {m_current, m_new, m_confirm}) {
        m_eyes[i++] = addEyeButton(f->edit(), toggle);
        form->addWidget(f);
    }
    // Return submits from the last field only; the first two have no such handler.
    connect(m_confirm->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"password change"_s); });

    m_errorLabel = messageLabel(u"error"_s, TextTone::fixedRed);
    form->addWidget(m_errorLabel);
    m_submit = new QPushButton;
    m_submit->setObjectName(u"submit"_s);
    setButtonVariant(m_submit, ButtonVariant::Filled);
    m_submit->setIcon(QIcon::fromTheme(u"dialog-ok-apply"_s));
    connect(m_submit, &QPushButton::clicked, this, [this] { launch(submit(), u"password change"_s); });
    form->addWidget(m_submit);
    m_logout = new QPushButton;
    m_logout->setObjectName(u"logout"_s);
    setButtonVariant(m_logout, ButtonVariant::Text);
    connect(m_logout, &QPushButton::clicked, this, [this] { launch(signOut(), u"sign-out"_s); });
    form->addWidget(m_logout, 0, Qt::AlignHCenter);
    m_help = messageLabel(u"help"_s, TextTone::muted);
    m_help->setFont(TextStyles::bodySmall());
    form->addWidget(m_help);
    column->addWidget(card);

    // The client keeps the sign-in's password only while a change is required: it is the
    // current password, so the user does not type it again.
    if (m_current->text().isEmpty() && m_api.pendingPassword())
        m_current->edit()->setText(*m_api.pendingPassword());
    // Must be set before applyTexts(), whose refresh() hides the current-password field when this
    // is true.
    m_currentKnown = !m_current->text().isEmpty();

    connect(&AppLocale::instance().code, &Notifier<QString>::changed, this, &PasswordChangeScreen::applyTexts);
    applyTexts();
    m_new->edit()->setFocus();
}

void PasswordChangeScreen::applyTexts()
{
    m_title->setText(Strings::of(u"mpw.change_title"_s));
    showMessage(m_intro, Strings::of(u"mpw.change_intro"_s));
    m_current->setLabel(Strings::of(u"mpw.change_current"_s));
    m_new->setLabel(Strings::of(u"mpw.change_new"_s));
    m_new->setNote(Strings::of(u"mpw.change_min"_s));
    m_confirm->setLabel(Strings::of(u"mpw.change_confirm"_s));
    m_submit->setText(Strings::of(u"mpw.change_submit"_s));
    m_logout->setText(Strings::of(u"mpw.change_logout"_s));
    showMessage(m_help, Strings::of(u"mpw.change_help"_s));
    refresh();
}

// Brings the eyes, the hidden field and the buttons in line with m_shown, m_currentKnown and
// m_busy. It leaves the error label alone, so a message stays until submit() clears it.
void PasswordChangeScreen::refresh()
{
    const FormField* fields[3] = {m_current, m_new, m_confirm};
    for (int i = 0; i < 3; ++i)
        applyEye(m_eyes[i], fields[i]->edit(), m_shown);
    m_current->setVisible(!m_currentKnown);
    m_submit->setEnabled(!m_busy);
    m_logout->setEnabled(!m_busy);
}

// Checks all three fields and marks each one, so several mistakes show at once. It may also clear
// m_currentKnown, which has no visible effect until the caller runs refresh().
bool PasswordChangeScreen::validate()
{
    const QString current = m_current->text();
    const QString next = m_new->text();
    const bool currentOk = !current.isEmpty();
    QString newError;
    // The first failing rule wins: "abc" is reported as too short even if it equals the current
    // password, while eight or more characters that repeat it are reported as the same.
    if (next.size() < kMinLength)
        newError = Strings::of(u"mpw.change_min"_s);
    else if (next == current)
        newError = Strings::of(u"mpw.change_same"_s);
    // Two empty fields match each other, but the length rule above has already refused the empty
    // new password.
    const bool confirmOk = m_confirm->text() == next;
    m_current->setError(currentOk ? QString() : Strings::of(u"mpw.change_required"_s));
    m_new->setError(newError);
    m_confirm->setError(confirmOk ? QString() : Strings::of(u"mpw.change_mismatch"_s));
    if (!currentOk)
        m_currentKnown = false; // a hidden field that fails must be shown to be fixed
    return currentOk && newError.isEmpty() && confirmOk;
}

QCoro::Task<void> PasswordChangeScreen::submit()
{
    // Return in the last field gets here even while the button is disabled, so this test is what
    // stops a second request.
    if (m_busy)
        co_return;
    if (!validate()) {
        // Needed on this path as well, since validate() may have decided that the current-password
        // field has to appear.
        refresh();
        co_return;
    }
    QPointer<PasswordChangeScreen> self(this);
    // The window is looked up before the call: a successful change replaces this screen at once,
    // and the confirmation shows over whatever the window shows next.
    QPointer<QWidget> host = window();
    m_busy = true;
    showMessage(m_errorLabel, QString());
    refresh();
    // The outcome is stored instead of shown in the handlers, because the success bar comes before
    // the test for the screen and the error texts come after it.
    std::optional<ApiException> failure;
    std::optional<QString> unreadable;
    try {
        co_await m_api.changePassword(m_current->text(), m_new->text());
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception&) {
        // The password may be changed though the answer could not be read: the user is told so.
        unreadable = actionResultOf(std::current_exception(), ActionKind::write).message;
    }
    // Placed ahead of the test for the screen: on success the screen may already be gone, and the
    // confirmation must still appear. It needs only the window, which has its own guard.
    if (!failure && !unreadable && host)
        MessageBar::show(host, Strings::of(u"mpw.change_done"_s), kSavedBarColour, kDoneTime);
    if (!self)
        co_return;
    m_busy = false;
    if (unreadable)
        showMessage(m_errorLabel, *unreadable);
    if (failure) {
        showMessage(m_errorLabel,
                    failure->statusCode == kThrottled ? Strings::of(u"auth.throttled"_s) : failure->message);
        // If the server rejects the current password, a value filled in from the client was wrong.
        // The field is uncovered so that the user can correct it; the refresh() below makes it
        // visible.
        if (!failure->fieldMessages(u"current_password"_s).isEmpty()) {
            m_currentKnown = false;
            m_current->setError(failure->fieldMessages(u"current_password"_s).first());
        }
    }
    refresh();
}

// Refused while a password change is running, so the two requests do not overlap. Nothing is
// touched after the wait, as signing out may remove this screen.
QCoro::Task<void> PasswordChangeScreen::signOut()
{
    if (m_busy)
        co_return;
    // The qualifier is needed because the member of the same name hides the free function. Without
    // a session keeper a null session is passed.
    co_await kv::signOut(m_api, m_sessions ? m_sessions->current() : nullptr);
}

} // namespace kv
