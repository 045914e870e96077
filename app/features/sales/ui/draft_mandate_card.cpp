/*
 * Shows the state of one dossier's drafts mandate and lets the user ask for one. The constructor
 * builds the widgets once; after that refresh() copies m_answer and m_busy into them, so a change
 * to either is followed by a refresh. load() replaces the answer, while request() runs the dialog
 * and the call and then loads again. Both are coroutines that can outlive the widget, so after a
 * wait they test a QPointer before touching a member.
 */
#include "features/sales/ui/draft_mandate_card.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/sales/logic/drafts_rules.h"
#include "features/sales/ui/sales_metrics.h"
#include "features/sales/ui/sales_texts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/styled_label.h"
#include "kit/controls/text_limit.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/drafts.h"
#include "theme/metrics.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::sales_metrics;

DraftMandateCardView::DraftMandateCardView(ApiClient& api, DossierToken dossier, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(dossier))
{
    setObjectName(u"draftMandateCard"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The gap above the title belongs to this inner widget, so hiding it takes the gap away along
    // with the content.
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, mandateGap, 0, 0);
    column->setSpacing(Spacing::tight * 2);
    column->addWidget(
        weightedLabel(styledLabel(Strings::of(u"drafts.mandate.title"_s), TextStyle::titleSmall), QFont::Bold));
    m_state = textLabel(QString());
    m_state->setObjectName(u"mandate-state"_s);
    m_state->setWordWrap(true);
    column->addWidget(m_state);
    m_request = makeButton(u"mandate-request"_s, ButtonVariant::Outlined);
    m_request->setText(Strings::of(u"drafts.mandate.request"_s));
    m_request->setIcon(makeIcon(icon::personAdd, PaletteRole::accent));
    connect(m_request, &QPushButton::clicked, this, [this] { launch(request(), u"mandate request"_s); });
    column->addWidget(m_request, 0, Qt::AlignLeft);
    outer->addWidget(m_body);
    // m_answer is still empty here, so the card takes its unread state before the first load can
    // finish.
    refresh();
    launch(load(), u"mandate load"_s);
}

// A load still waiting now holds an old number. Its QPointer test comes first, since the counter
// itself is gone by then.
DraftMandateCardView::~DraftMandateCardView() { ++m_generation; }

QCoro::Task<void> DraftMandateCardView::load()
{
    QPointer<DraftMandateCardView> self(this);
    // The latest load wins. If two run at once with numbers 1 and 2 and the first answers last, 1
    // no longer equals m_generation and its answer is dropped.
    const int generation = ++m_generation;
    ApiClientDrafts& drafts = m_api.drafts();
    const DossierToken company = m_company;
    std::optional<Json> answer;
    try {
        answer = co_await drafts.draftMandate(company);
    } catch (const std::exception&) {
        // A failed read is silent: the card keeps what it showed.
    }
    if (!self || generation != self->m_generation || !answer)
        co_return;
    self->m_answer = std::move(answer);
    self->refresh();
}

QCoro::Task<void> DraftMandateCardView::request()
{
    // Busy covers the time from the confirmed dialog to the service's reply.
    if (m_busy)
        co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<DraftMandateCardView> self(this);
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"draftMandateRequest"_s);
    dialog->setIcon(makeIcon(icon::verifiedUser, PaletteRole::accent));
    dialog->setTitle(Strings::of(u"drafts.mandate.request"_s));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* explain = textLabel(Strings::of(u"drafts.mandate.explain"_s));
    explain->setWordWrap(true);
    column->addWidget(explain);
    auto* edit = new QCheckBox(Strings::of(u"drafts.mandate.ask_edit"_s));
    edit->setObjectName(u"mandate-ask-edit"_s);
    edit->setChecked(true);
    column->addWidget(edit);
    auto* send = new QCheckBox(Strings::of(u"drafts.mandate.ask_send"_s));
    send->setObjectName(u"mandate-ask-send"_s);
    send->setChecked(true);
    column->addWidget(send);
    auto* message = new QPlainTextEdit;
    message->setObjectName(u"mandate-message"_s);
    message->setPlaceholderText(Strings::of(u"drafts.mandate.message"_s));
    message->setFixedHeight(message->fontMetrics().lineSpacing() * 3 + Spacing::card() * 2);
    new PlainTextLimit(message, mandateMessageLimit);
    column->addWidget(message);
    dialog->setContent(body);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"mandate-cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"drafts.mandate.request"_s), u"mandate-send"_s, true, true);
    // What the dialog holds is read before it goes.
    bool wantEdit = true;
    // Both starting values must match the ticks set above: the connections come after
    // setChecked(true) and toggled fires only on a change, so an untouched box reports nothing.
    bool wantSend = true;
    QString text;
    // The captured references point into this coroutine's frame, which stays alive while
    // showDialog is awaited.
    QObject::connect(edit, &QCheckBox::toggled, dialog, [&wantEdit](bool on) { wantEdit = on; });
    QObject::connect(send, &QCheckBox::toggled, dialog, [&wantSend](bool on) { wantSend = on; });
    QObject::connect(message, &QPlainTextEdit::textChanged, dialog,
                     [&text, message] { text = message->toPlainText(); });
    DialogOptions options;
    options.name = u"draftMandateRequest"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    const QString trimmed = text.trimmed();
    // Only an answer holding true goes on. No answer and a false one both end here, with nothing
    // sent and m_busy unchanged.
    if (!self || !answer || !answer->toBool())
        co_return;
    self->m_busy = true;
    self->refresh();
    ApiClientDrafts& drafts = self->m_api.drafts();
    const DossierToken company = self->m_company;
    std::optional<QString> failure;
    try {
        co_await drafts.requestDraftMandate(company, wantEdit, trimmed, wantSend);
    } catch (const std::exception& e) {
        // Kept instead of shown at once, because the card must be known to exist before busy is
        // cleared and a message needs its window.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    // Cleared before the failure is looked at, so the button comes back on both paths and the user
    // can try again.
    self->m_busy = false;
    self->refresh();
    if (failure) {
        sales::tell(self, *failure, true);
        co_return;
    }
    sales::tell(self, Strings::of(u"drafts.mandate.sent"_s));
    // Reads the mandate again so the card shows what the service now holds; should that read fail,
    // the earlier state stays.
    co_await self->load();
}

void DraftMandateCardView::refresh()
{
    const drafts::MandateCardView view = drafts::mandateCardView(m_answer);
    m_body->setVisible(!view.hidden);
    m_state->setText(view.state);
    m_request->setVisible(view.offersRequest);
    // While a request is under way the button is greyed, not hidden, so the layout keeps still.
    m_request->setEnabled(!m_busy);
}

} // namespace kv
