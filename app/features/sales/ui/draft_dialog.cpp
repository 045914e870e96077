// The draft dialog: one draft as the service holds it, its PDF, and sending it after a
// confirmation. Object names: "draftDialog", "draft-number", "draft-close", "draft-customer",
// "draft-line", "draft-total", "draft-history", "draft-lock", "draft-read-only",
// "draft-lock-reason", "draft-blocked", "draft-pdf", "draft-edit", "draft-send", "draft-error",
// "draftSendConfirm" with "draft-send-cancel" and "draft-send-confirm".
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/sales/logic/drafts_rules.h"
#include "features/sales/ui/draft_card_dialog.h"
#include "features/sales/ui/drafts_view.h"
#include "features/sales/ui/sales_metrics.h"
#include "features/sales/ui/sales_texts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/drafts.h"
#include "services/endpoints/history.h"
#include "session/session.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::sales_metrics;

namespace {

// Shows one draft in a card and lets the user open its PDF, edit it or send it. The constructor
// draws a spinner and launches load(), which stores either the draft or an error text and redraws;
// fill() chooses what to draw from m_error, m_draft and m_busy. Button clicks launch the pdf(),
// edit() and send() coroutines, and edit() and a send refused for a changed channel come back
// through load(). The dialog can be destroyed while a coroutine waits, so code that touches it
// after a wait first checks a QPointer.
class DraftDialog : public DraftCardDialog {
public:
    DraftDialog(ApiClient& api, DossierScope scope, QString token)
        : DraftCardDialog(draftDialogWidth), m_api(api), m_scope(std::move(scope)), m_token(std::move(token))
    {
        setObjectName(u"draftDialog"_s);
        // Drawn before the load is launched: with neither a draft nor an error set, fill() shows
        // the spinner, so the card is not empty while the request runs.
        rebuild();
        launch(load(), u"draft load"_s);
    }
    // A QPointer to the dialog is cleared only when the base destructors run. Raising the count
    // here already makes a load still in flight stale.
    ~DraftDialog() override { ++m_generation; }

    QCoro::Task<void> load()
    {
        QPointer<DraftDialog> self(this);
        // Each load takes the next number and only the latest may store its answer. If a first
        // load holds 1 and a retry holds 2, the answer to the first finds 1 != 2 and is dropped,
        // even when it arrives last.
        const int generation = ++m_generation;
        // What the request needs is fetched or copied before the wait, so the coroutine does not
        // read members of a dialog that may be gone when it resumes.
        ApiClientDrafts& drafts = m_api.drafts();
        const DossierToken company = m_scope.company.token();
        const QString token = m_token;
        std::optional<Json> answer;
        std::optional<QString> failure;
        try {
            Json read = co_await drafts.draft(company, token);
            // An answer that is valid JSON but no object is turned into an ordinary failure here,
            // so m_draft holds an object whenever it is set.
            if (!read.is_object())
                throw std::runtime_error("draft answer");
            answer = std::move(read);
        } catch (const ApiException& e) {
            // Both statuses give the same text, so the user reads that the draft is gone whether
            // the service refuses it or does not find it. Other statuses show the exception's own
            // text.
            failure = (e.statusCode == 403 || e.statusCode == 404) ? Strings::of(u"drafts.gone"_s) : e.userText();
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        // The order matters: self is tested first, since reading the generation through a null
        // pointer would crash.
        if (!self || generation != self->m_generation)
            co_return;
        if (answer) {
            self->m_draft = std::move(answer);
            self->m_error.reset();
        } else {
            // A draft loaded earlier stays in m_draft, but fill() looks at the error first and
            // shows that alone. The error is cleared by the next load that succeeds, so it stays
            // on screen while a retry runs.
            self->m_error = failure;
        }
        qCDebug(lcUi).noquote() << "draftDialog loaded" << (failure ? "failed" : "ok");
        self->rebuild();
    }

    QCoro::Task<void> pdf()
    {
        // The preview's title and subtitle come from the loaded draft, so there is nothing to show
        // before the first successful load.
        if (!m_draft)
            co_return;
        // A pointer to the client's endpoint and copies of the tokens go into the resolver, not
        // `this`, so calling it does not depend on the dialog.
        ApiClientDrafts* drafts = &m_api.drafts();
        const DossierToken company = m_scope.company.token();
        const QString token = m_token;
        const Json* customer = json::at(*m_draft, "customer");
        const QString subtitle = customer && customer->is_object() ? json::textOr(*customer, "name") : QString();
        // The preview is given a way to ask for the URL, not the URL itself: the request is made
        // when the resolver is called.
        PreviewUrlResolver resolve = [drafts, company, token]() -> QCoro::Task<QString> {
            QString url = co_await drafts->draftPdfUrl(company, token);
            co_return url;
        };
        co_await showDocumentPreview(this, m_api.history(), json::textOr(*m_draft, "number"), QString(),
                                     std::move(resolve), subtitle);
    }

    QCoro::Task<void> edit()
    {
        // No editing while a send is under way. The button is disabled then too, but this check
        // also holds for a call that does not come from the button.
        if (!m_draft || m_busy)
            co_return;
        QPointer<DraftDialog> self(this);
        // The edit dialog takes the draft by value, so what is typed there leaves m_draft as it
        // was; the changes reach this card only through the load below.
        const bool saved = co_await showDraftEditDialog(this, m_api, m_scope, *m_draft);
        if (!self)
            co_return;
        if (saved)
            sales::tell(self, Strings::of(u"drafts.saved"_s));
        // Loaded again after a cancel as well as after a save, so the card shows the draft as the
        // service holds it now and not the copy from before the edit.
        co_await self->load();
    }

    QCoro::Task<void> send()
    {
        if (!m_draft || m_busy)
            co_return;
        // The same rules that draw the button are asked again on the draft held now. The argument
        // is false because m_busy was ruled out just above.
        const drafts::DraftOffer offer = drafts::offerOf(*m_draft);
        if (!offer.sendEnabled(false))
            co_return;
        QPointer<DraftDialog> self(this);
        // Without a "send" entry an empty object stands in, and the recipient is then read from
        // that instead of through a null pointer.
        const Json sendMap = json::at(*m_draft, "send") ? *json::at(*m_draft, "send") : Json::object();
        // Kept from before the question is asked, so the request names the channel the user
        // confirmed even if m_draft has been replaced in the meantime.
        const QString channel = *offer.channel;
        const StringArgs args{{u"number"_s, json::textOr(*m_draft, "number")},
                              {u"company"_s, m_scope.company.name},
                              {u"recipient"_s, json::textOr(sendMap, "recipient")}};
        auto* confirm = new AlertDialog;
        confirm->setObjectName(u"draftSendConfirm"_s);
        confirm->setIcon(makeIcon(icon::editNote, PaletteRole::accent));
        confirm->setTitle(Strings::of(u"drafts.confirm_title"_s));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        QLabel* question =
            textLabel(Strings::of(offer.peppol ? u"drafts.confirm_peppol"_s : u"drafts.confirm_email"_s, args));
        question->setWordWrap(true);
        column->addWidget(question);
        QLabel* note = styledLabel(Strings::of(u"drafts.confirm_note"_s), TextStyle::bodySmall);
        note->setWordWrap(true);
        column->addWidget(note);
        confirm->setContent(body);
        confirm->addAnswer(Strings::of(u"common.cancel"_s), u"draft-send-cancel"_s, false, false);
        confirm->addAnswer(Strings::of(offer.peppol ? u"drafts.send_peppol"_s : u"drafts.send_email"_s),
                           u"draft-send-confirm"_s, true, true);
        Navigator* nav = Navigator::of(this);
        if (!nav)
            co_return;
        DialogOptions options;
        options.name = u"draftSendConfirm"_s;
        const std::optional<QVariant> answer = co_await nav->showDialog(confirm, options);
        // Sending needs an explicit yes: a confirmation that ends without an answer counts as a
        // no, just like Cancel.
        if (!self || !answer || !answer->toBool())
            co_return;
        // Set only after the confirmation, so a cancelled question leaves nothing to undo. The
        // rebuild redraws Edit and Send with the busy state while the request runs.
        self->m_busy = true;
        self->rebuild();
        ApiClientDrafts& drafts = self->m_api.drafts();
        const DossierToken company = self->m_scope.company.token();
        const QString token = self->m_token;
        std::optional<QString> failure;
        bool channelChanged = false;
        try {
            co_await drafts.sendDraft(company, token, channel);
        } catch (const ApiException& e) {
            // The code is optional, so it is tested before it is compared. This one refusal means
            // the draft on screen is out of date and leads to a reload; other failures are only
            // reported.
            channelChanged = e.code && *e.code == u"channel_changed"_s;
            failure = e.userText();
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        if (!failure) {
            // Taken before finish(), because the dialog may not outlast it and the success message
            // needs a widget that stays.
            QPointer<QWidget> window = self->window();
            self->finish(QVariant(true));
            sales::tell(window, Strings::of(u"drafts.sent"_s));
            co_return;
        }
        // Cleared before the redraw, since fill() reads it for the buttons; the other way round
        // they would be drawn disabled and stay so.
        self->m_busy = false;
        self->rebuild();
        if (channelChanged) {
            sales::tell(self, Strings::of(u"drafts.channel_changed"_s), true);
            // The reload brings the new channel into m_draft, so the next offer and its
            // confirmation are worked out from that. Nothing is sent again without a new question.
            co_await self->load();
            co_return;
        }
        sales::tell(self, *failure, true);
    }

private:
    void rebuild()
    {
        // remake() calls the lambda before it returns, so capturing `this` is enough here.
        remake([this](QVBoxLayout* inner) { fill(inner); });
    }

    void fill(QVBoxLayout* inner)
    {
        const Palette& palette = Palette::current();
        // The order of the tests sets the state shown: an error wins over a draft held from an
        // earlier load, and no draft without an error means the first load is still running.
        if (m_error) {
            auto* error = new ErrorMessage(*m_error, [this] { launch(load(), u"draft retry"_s); });
            error->setObjectName(u"draft-error"_s);
            inner->addWidget(error);
            return;
        }
        if (!m_draft) {
            auto* ring = new QWidget;
            ring->setFixedHeight(draftLoadingBox);
            auto* centre = new QVBoxLayout(ring);
            centre->addWidget(new Spinner, 0, Qt::AlignCenter);
            inner->addWidget(ring);
            return;
        }
        const Json& draft = *m_draft;
        const QString zone = Session::zoneOf(m_scope.session);
        auto* header = new QHBoxLayout;
        QLabel* number = weightedLabel(styledLabel(json::textOr(draft, "number"), TextStyle::titleLarge), QFont::Bold);
        number->setObjectName(u"draft-number"_s);
        number->setTextFormat(Qt::PlainText);
        header->addWidget(number, 1);
        auto* close = new QToolButton;
        close->setObjectName(u"draft-close"_s);
        close->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
        close->setToolTip(Strings::of(u"common.close"_s));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
        header->addWidget(close);
        inner->addLayout(header);
        const Json* customer = json::at(draft, "customer");
        QString name = customer && customer->is_object() ? json::textOr(*customer, "name") : QString();
        // Covers a missing customer, one that is no object and one with an empty name, as all
        // three leave the name empty.
        if (name.isEmpty())
            name = Strings::of(u"drafts.no_customer"_s);
        QLabel* who = textLabel(name + u" · "_s + drafts::dateText(json::at(draft, "date"), zone));
        who->setObjectName(u"draft-customer"_s);
        inner->addWidget(who);
        inner->addWidget(
            weightedLabel(styledLabel(Strings::of(u"drafts.lines"_s), TextStyle::titleSmall), QFont::DemiBold));
        if (const Json* lines = json::at(draft, "lines"); lines && lines->is_array())
            for (const Json& line : *lines) {
                if (!line.is_object())
                    continue;
                auto* row = new QHBoxLayout;
                // Product lines show a name and figures; a line of another type shows just its
                // text.
                if (json::textOf(json::at(line, "type")) == u"product") {
                    QLabel* product = textLabel(json::textOf(json::at(line, "product_name")));
                    product->setObjectName(u"draft-line"_s);
                    row->addWidget(product, 1);
                    const Json* qty = json::at(line, "quantity");
                    const Json* price = json::at(line, "sale_price");
                    // Reads as quantity × price · tax rate %. The type is checked before each
                    // conversion, so a missing or non-numeric quantity shows as 0 and such a price
                    // as a zero amount, where get<double>() on a string would throw.
                    QLabel* figures = textLabel(
                        drafts::realText(qty && qty->is_number() ? qty->get<double>() : 0.0) + u" × "_s
                        + sales::money(price && price->is_number() ? json::num_(price).toDecimal() : Decimal{})
                        + u" · "_s + json::textOf(json::at(line, "tax_rate")) + u" %"_s);
                    setTextRole(figures, PaletteRole::inkMuted);
                    row->addWidget(figures);
                } else {
                    QLabel* text = textLabel(json::textOf(json::at(line, "text")));
                    text->setObjectName(u"draft-line"_s);
                    row->addWidget(text, 1);
                }
                inner->addLayout(row);
            }
        auto* rule = new Hairline;
        inner->addWidget(rule);
        const Json* amount = json::at(draft, "amount_ttc");
        QLabel* total = weightedLabel(
            styledLabel(
                Strings::of(u"common.labelled"_s,
                            {{u"label"_s, Strings::of(u"drafts.total"_s)},
                             {u"value"_s, sales::money(amount && amount->is_number() ? json::num_(amount).toDecimal()
                                                                                     : Decimal{})}}),
                TextStyle::amount),
            QFont::Bold);
        total->setObjectName(u"draft-total"_s);
        total->setAlignment(Qt::AlignRight);
        inner->addWidget(total);
        // The heading is made only when there are entries, so an empty history leaves no title
        // standing alone.
        if (const Json* trace = json::at(draft, "trace"); trace && trace->is_array() && !trace->empty()) {
            QLabel* title =
                weightedLabel(styledLabel(Strings::of(u"drafts.history"_s), TextStyle::titleSmall), QFont::DemiBold);
            title->setObjectName(u"draft-history"_s);
            inner->addWidget(title);
            for (const Json& entry : *trace) {
                QLabel* text = textLabel(json::textOf(json::at(entry, "text")));
                setTextRole(text, PaletteRole::inkMuted);
                inner->addWidget(text);
            }
        }
        if (const Json* lock = json::at(draft, "lock"); lock && lock->is_object()) {
            auto* badge =
                new StatusBadge(drafts::lockLabel(*lock), PaletteRole::error, makeIcon(icon::lock, PaletteRole::error));
            badge->setObjectName(u"draft-lock"_s);
            inner->addWidget(badge, 0, Qt::AlignLeft);
        }
        // One offer decides the notes and the buttons below, so they cannot disagree. The notes
        // are tested separately, and several can show at once.
        const drafts::DraftOffer offer = drafts::offerOf(draft);
        if (offer.showReadOnly) {
            QLabel* readOnly = textLabel(Strings::of(u"drafts.read_only"_s));
            readOnly->setObjectName(u"draft-read-only"_s);
            readOnly->setWordWrap(true);
            inner->addWidget(readOnly);
        }
        if (!offer.lockReason.isEmpty()) {
            QLabel* reason = textLabel(offer.lockReason);
            reason->setObjectName(u"draft-lock-reason"_s);
            reason->setWordWrap(true);
            inner->addWidget(reason);
        }
        if (!offer.blockedCode.isEmpty()) {
            QLabel* blocked = textLabel(drafts::blockedText(offer.blockedCode));
            blocked->setObjectName(u"draft-blocked"_s);
            blocked->setWordWrap(true);
            setTextColour(blocked, palette.warning());
            inner->addWidget(blocked);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* pdfButton = makeButton(u"draft-pdf"_s, ButtonVariant::Outlined);
        pdfButton->setText(Strings::of(u"drafts.pdf"_s));
        pdfButton->setIcon(makeIcon(icon::pictureAsPdf, PaletteRole::accent));
        connect(pdfButton, &QPushButton::clicked, this, [this] { launch(pdf(), u"draft pdf"_s); });
        buttons->addWidget(pdfButton);
        if (offer.canEdit) {
            auto* editButton = makeButton(u"draft-edit"_s, ButtonVariant::Outlined);
            editButton->setText(Strings::of(u"drafts.edit"_s));
            editButton->setIcon(makeIcon(icon::edit, PaletteRole::accent));
            editButton->setEnabled(!m_busy);
            connect(editButton, &QPushButton::clicked, this, [this] { launch(edit(), u"draft edit"_s); });
            buttons->addWidget(editButton);
        }
        // Two separate questions: canSend decides whether the button is there, sendEnabled()
        // whether it can be pressed. A button can therefore be shown but disabled, as when the
        // rules refuse it while busy.
        if (offer.canSend) {
            auto* sendButton = makeButton(u"draft-send"_s, ButtonVariant::Filled);
            sendButton->setText(Strings::of(offer.peppol ? u"drafts.send_peppol"_s : u"drafts.send_email"_s));
            sendButton->setIcon(makeIcon(icon::send, PaletteRole::onAccent));
            sendButton->setEnabled(offer.sendEnabled(m_busy));
            connect(sendButton, &QPushButton::clicked, this, [this] { launch(send(), u"draft send"_s); });
            buttons->addWidget(sendButton);
        }
        inner->addLayout(buttons);
    }

    ApiClient& m_api;
    DossierScope m_scope;
    QString m_token;
    // Empty until the first load succeeds; a later load that fails does not empty it.
    std::optional<Json> m_draft;
    std::optional<QString> m_error;
    // True only from the confirmed send until its request is answered. After a success it stays
    // true, as the dialog is then finishing.
    bool m_busy = false;
    int m_generation = 0;
};

} // namespace

QCoro::Task<void> showDraftDialog(QWidget* context, ApiClient& api, DossierScope scope, QString token)
{
    // Without a context or a navigator the coroutine ends quietly, before a dialog is created.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto* dialog = new DraftDialog(api, std::move(scope), std::move(token));
    DialogOptions options;
    options.name = u"draftDialog"_s;
    (void)co_await nav->showDialog(dialog, options);
}

} // namespace kv
