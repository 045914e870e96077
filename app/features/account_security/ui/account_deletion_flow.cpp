/*
 * Runs an account deletion from the status query to the closing message. showAccountDeletionFlow
 * asks the service for the status; a pending request ends in a small dialog from tell(), otherwise
 * a DeletionDialog collects the confirmation word and sends the request itself. That dialog closes
 * with the service's answer as JSON text, from which the flow picks the done bar or the
 * recorded-request dialog. The waits can outlive the widgets, so after a co_await they are reached
 * through a QPointer and tested first.
 */
#include "features/account_security/ui/account_deletion_flow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "features/account_security/logic/account_deletion_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/accounts.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/json_view.h"
#include "util/user_failure.h"

#ifndef KV_PRODUCT_SITE_URL
#define KV_PRODUCT_SITE_URL "https://kestravon.example"
#endif

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace {

constexpr int kNoticeRadius = 10;
constexpr auto kDoneFor = std::chrono::seconds(6);
constexpr auto kFailureFor = std::chrono::seconds(4);

// An absent code equals neither string, so a failure without a code is not offline by this test
// alone.
bool offlineCode(const std::optional<QString>& code)
{
    return code == u"offline"_s || code == u"requires_connection"_s;
}

// The status query's failure: "offline" unless the service itself answered with a refusal.
QString statusFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (offlineCode(e.code) || !e.statusCode)
            return Strings::of(u"acct.delete.offline"_s);
        return e.message;
    } catch (...) {
        return Strings::of(u"acct.delete.offline"_s);
    }
}

// In the warning's colour of the theme in force.
QLabel* notice(const QString& text)
{
    auto* label = styledLabel(text, TextStyle::bodySmall);
    label->setObjectName(u"accountDeletionNotice"_s);
    label->setWordWrap(true);
    // The text can carry firm names from the status answer; as plain text, markup in them is shown
    // as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    followTheme(label, [label] {
        // The palette is read inside the callback, not captured outside it, so each run takes its
        // colours from the one in force then.
        QColor ground = Palette::current().warning();
        ground.setAlphaF(0.10);
        QColor line = Palette::current().warning();
        line.setAlphaF(0.35);
        applyStyle(label, {StyleRule(u"QLabel"_s)
                               .background(ground)
                               .set(u"border", u"1px solid "_s + StyleRule::sheetColour(line))
                               .radius(kNoticeRadius)
                               .padding(Spacing::card() / 2)});
    });
    return label;
}

QString privacyAddress()
{
    const QString language = AppLocale::instance().code.value();
    // The site path carries one of these codes; any other language, say pl, falls back to en and
    // gives /en/legal/privacy after the site address.
    const QStringList known{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s, u"es"_s, u"it"_s, u"pt"_s};
    return QStringLiteral(KV_PRODUCT_SITE_URL) + u'/' + (known.contains(language) ? language : u"en"_s)
           + u"/legal/privacy"_s;
}

// The confirmation dialog: closes with the service's answer, or with nothing when cancelled.
class DeletionDialog : public WideAlertDialog {
public:
    DeletionDialog(ApiClient& api, const Json& status, bool demo) : m_api(api)
    {
        setObjectName(u"accountDeletionDialog"_s);
        setTone(DialogTone::danger);
        setIcon(makeIcon(u"person_remove", PaletteRole::error));
        setTitle(Strings::of(u"acct.delete.title"_s));
        setScrollable(true);
        m_word = Strings::of(u"acct.delete.word"_s);
        const DeletionBlockers blockers = deletionBlockers(status);
        // A blocker does not stop the request. It adds the notices below and, through
        // applyState(), gives the button the request text instead of the deletion text; the word
        // still has to match.
        m_blocked = blockers.any;

        auto* content = new QWidget;
        content->setObjectName(u"account-deletion-dialog"_s);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::gap());
        auto* intro = styledLabel(Strings::of(u"acct.delete.intro"_s), TextStyle::bodyMedium);
        intro->setWordWrap(true);
        column->addWidget(intro);
        auto* kept = styledLabel(Strings::of(u"acct.delete.kept"_s), TextStyle::bodySmall);
        kept->setWordWrap(true);
        setTextRole(kept, PaletteRole::inkMuted);
        column->addWidget(kept);
        if (demo || bool_(at(status, "is_demo"))) {
            auto* demoNote = styledLabel(Strings::of(u"acct.delete.demo"_s), TextStyle::bodySmall);
            demoNote->setWordWrap(true);
            setTextRole(demoNote, PaletteRole::inkMuted);
            column->addWidget(demoNote);
        }
        if (!blockers.soleAdminFirms.isEmpty())
            column->addWidget(
                notice(Strings::of(u"acct.delete.blocked"_s, {{u"firms"_s, blockers.soleAdminFirms.join(u", "_s)}})));
        if (blockers.platformAdmin)
            column->addWidget(notice(Strings::of(u"acct.delete.platform_admin"_s)));
        column->addWidget(
            styledLabel(Strings::of(u"acct.delete.type_hint"_s, {{u"word"_s, m_word}}), TextStyle::labelMedium));
        m_field = new QLineEdit;
        m_field->setObjectName(u"account-deletion-word"_s);
        m_field->setPlaceholderText(m_word);
        m_field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        connect(m_field, &QLineEdit::textChanged, this, [this] { applyState(); });
        // Enter arrives here even while the button is disabled, which is why confirm() repeats the
        // checks itself.
        connect(m_field, &QLineEdit::returnPressed, this, [this] { confirm(); });
        column->addWidget(m_field);
        m_error = styledLabel(QString(), TextStyle::bodySmall);
        m_error->setObjectName(u"accountDeletionError"_s);
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        setTextRole(m_error, PaletteRole::error);
        m_error->hide();
        column->addWidget(m_error);
        auto* privacy = makeButton(u"accountDeletionPrivacy"_s, ButtonVariant::Text);
        privacy->setText(Strings::of(u"acct.delete.privacy"_s));
        privacy->setIcon(makeIcon(u"privacy_tip", PaletteRole::accent));
        connect(privacy, &QPushButton::clicked, this,
                [this] { openLinkOrSayCopied(this, QUrl(privacyAddress()), privacyAddress()); });
        column->addWidget(privacy, 0, Qt::AlignLeft);
        setContent(content);

        m_cancel = makeButton(u"accountDeletionCancel"_s, ButtonVariant::Text);
        m_cancel->setText(Strings::of(u"acct.delete.cancel"_s));
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
        addAction(m_cancel);
        m_confirm = makeButton(u"account-deletion-confirm"_s, ButtonVariant::Filled);
        followTheme(m_confirm, [confirm = m_confirm] {
            const Palette& palette = Palette::current();
            applyStyle(confirm,
                       {StyleRule(u"QPushButton"_s).background(palette.error()).color(palette.onAccent()),
                        StyleRule(u"QPushButton:disabled"_s).background(palette.border()).color(palette.inkMuted())});
        });
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
        addAction(m_confirm);
        // Comes after the field and both buttons exist, because it touches all three. Nothing
        // earlier in the constructor may change the field's text, since textChanged calls it too.
        applyState();
        m_field->setFocus(Qt::OtherFocusReason);
    }

    bool matches() const { return deletionWordMatches(m_field->text(), m_word); }

protected:
    void showEvent(QShowEvent* event) override
    {
        WideAlertDialog::showEvent(event);
        // Once the route has given its layer the keyboard: the navigator hands it on to the
        // first stop of the content, which in a scrolling dialog is the scroll area, and the
        // word had to be reached with Tab before it could be typed.
        QTimer::singleShot(0, this, [this] {
            if (m_field->isEnabled())
                m_field->setFocus(Qt::OtherFocusReason);
        });
    }

private:
    // Derives the state of the controls from m_busy, m_blocked and the typed word, so it has to
    // run after a change to any of them. While m_busy is set, the field and both buttons are off
    // together, whatever the word.
    void applyState()
    {
        m_field->setEnabled(!m_busy);
        m_cancel->setEnabled(!m_busy);
        m_confirm->setEnabled(matches() && !m_busy);
        m_confirm->setText(m_busy ? Strings::of(u"acct.delete.busy"_s)
                                  : Strings::of(m_blocked ? u"acct.delete.request_button"_s : u"acct.delete.button"_s));
        // While the request runs the outcome must reach the user: no click outside, no Escape.
        setDismissible(!m_busy);
    }

    void confirm()
    {
        if (!matches() || m_busy)
            return;
        // Set before the request starts, so a second Enter or click returns at the check above and
        // only one request runs at a time.
        m_busy = true;
        m_error->hide();
        applyState();
        launch(send(m_field->text().trimmed()), u"account deletion"_s);
    }

    // Sends the request, then either closes the dialog or unlocks it for another try. The word
    // comes by value, so the coroutine keeps its own copy across the wait.
    QCoro::Task<void> send(QString word)
    {
        // The dialog can be destroyed during the wait. These locals live in the coroutine's frame
        // and stay usable; after the wait, members are touched only once self has been tested.
        QPointer<DeletionDialog> self(this);
        std::optional<Json> answer;
        QString failure;
        try {
            answer = co_await m_api.accountDeletion().deleteAccount(word, u"macOS"_s);
        } catch (const ApiException& e) {
            failure = offlineCode(e.code) ? Strings::of(u"acct.delete.offline"_s) : e.message;
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        if (answer) {
            // The answer travels as JSON text in a QVariant, which the flow parses again. m_busy
            // stays true, so the controls remain locked while the dialog closes.
            finish(QVariant::fromValue(QString::fromStdString(dumpJson(*answer))));
            co_return;
        }
        // The typed word stays in the field, so once this is cleared applyState() enables the
        // confirm button again and the user can retry at once.
        m_busy = false;
        m_error->setText(failure);
        m_error->show();
        applyState();
    }

    ApiClient& m_api;
    QString m_word;
    bool m_blocked = false;
    bool m_busy = false;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

// Shows a message with a single OK answer and waits until it is closed; without a navigator it
// shows nothing. The strings come by value so that they live in the coroutine's frame, and the raw
// context pointer is used only before the wait.
QCoro::Task<void> tell(QWidget* context, QString name, QString icon, QString title, QString text)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon, PaletteRole::accent));
    dialog->setTitle(title);
    dialog->setContentText(text);
    dialog->addAnswer(u"OK"_s, u"accountDeletionOk"_s, true, QVariant(true));
    DialogOptions options;
    options.name = name;
    (void)co_await nav->showDialog(dialog, options);
}

} // namespace

// The scope is taken by value and the context is guarded by a QPointer before the first wait; the
// client is only a reference, so it has to live until the flow ends.
QCoro::Task<void> showAccountDeletionFlow(QWidget* context, ApiClient& api, AccountDeletionScope scope)
{
    QPointer<QWidget> page(context);
    Json status;
    try {
        status = co_await api.accountDeletion().accountDeletionStatus();
    } catch (...) {
        if (page)
            MessageBar::show(page, statusFailureText(std::current_exception()), kNeutralBarColour, kFailureFor);
        co_return;
    }
    if (!page)
        co_return;
    if (deletionPending(status)) {
        const Json* pending = at(status, "pending_request");
        QString date;
        // Without a readable request time the date stays empty and the message is still shown.
        if (const std::optional<QDateTime> at_ = dateOrNull_(at(*pending, "requested_at"))) {
            // The zone decides the day: 23:30 UTC on 31 January reads as 01/02 in Europe/Paris. An
            // empty or unknown zone name falls back to the system's.
            const QTimeZone zone = scope.zone.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(scope.zone.toUtf8());
            date = at_->toTimeZone(zone.isValid() ? zone : QTimeZone::systemTimeZone()).toString(u"dd/MM/yyyy"_s);
        }
        const StringArgs when{{u"date"_s, date}};
        const QString text = Strings::of(u"acct.delete.pending_already"_s, when);
        const QString heading = Strings::of(u"acct.delete.pending_title"_s);
        co_await tell(page, u"accountDeletionPending"_s, u"hourglass_empty"_s, heading, text);
        co_return;
    }
    QPointer<Navigator> nav(Navigator::of(page));
    if (!nav)
        co_return;
    auto* dialog = new DeletionDialog(api, status, scope.demo);
    DialogOptions options;
    options.name = u"accountDeletionDialog"_s;
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    // Cancelling finishes the dialog without a value, so the flow ends here with no message.
    if (!result || !result->isValid())
        co_return;
    // The two values the page shows, read where the dialog's text of the answer lies; a text
    // that is no JSON names neither.
    const std::pair<QString, QString> said =
        readJsonText(result->toString().toStdString(),
                     [](const auto& answer) {
                         return std::pair(textOf(at(answer, "status")), textOf(at(answer, "request_id")));
                     })
            .value_or(std::pair(u"null"_s, u"null"_s));
    // Only this exact status counts as done. Any other text, including the "null" fallback for an
    // unreadable answer, goes on to the recorded-request message below, with the second value as
    // the id shown.
    if (said.first == u"completed"_s) {
        // The client has already ended the session and cleared this computer's copy; the page
        // may have gone with the session, the window has not.
        if (QWidget* where = page ? page.data() : static_cast<QWidget*>(nav.data()))
            MessageBar::show(where, Strings::of(u"acct.delete.done"_s), kSavedBarColour, kDoneFor);
        co_return;
    }
    // tell() finds its navigator through the page, so without the page this message has nowhere to
    // appear.
    if (!page)
        co_return;
    const StringArgs id{{u"id"_s, said.second}};
    const QString body = Strings::of(u"acct.delete.pending_body"_s, id);
    const QString heading = Strings::of(u"acct.delete.pending_title"_s);
    co_await tell(page, u"accountDeletionRecorded"_s, u"mark_email_read"_s, heading, body);
}

} // namespace kv
