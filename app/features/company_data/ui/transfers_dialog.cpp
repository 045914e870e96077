/*
 * Lists a firm's transfer requests, the waiting ones as cards and the others as history rows, and
 * lets managers accept, refuse or enter a code. load() fetches the list into m_items, and
 * rebuildLists() turns it into widgets; refresh() updates the fixed texts and what is enabled,
 * without remaking the rows. Accepting, refusing and claiming all pass through run(), which holds
 * m_busy during the call, records a notice or an error and loads the list again after a success.
 * Because cards are disabled and replaced along the way, takeCardPlace() and giveCardPlace() carry
 * the keyboard focus across each of these changes.
 */
#include "features/company_data/ui/transfers_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "features/company_data/logic/transfer_rules.h"
#include "features/company_data/ui/dialog_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/list_paging.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/lookup_kit.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/transfer.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTransfersGap = 12;
constexpr int kLoadingHeight = 120;
constexpr int kCardPadding = 12;
constexpr int kHistoryIcon = 18;

// A request's box: a thin border with the card radius, drawn in the theme in force.
class RequestFrame : public QWidget {
public:
    explicit RequestFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::current().border(), 1));
        p.setBrush(Qt::NoBrush);
        // A 1 pixel pen is centred on its path, so the path is moved in by half a pixel. On a
        // widget 100 wide it runs from 0.5 to 99.5 and the line covers 0 to 100; without this its
        // outer half would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);
    }
};

QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

TransfersDialog::TransfersDialog(ApiClient& api, QString firm, Zone zone, Clock now, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_firm(std::move(firm)), m_zone(std::move(zone)), m_now(std::move(now))
{
    // The clock may be left empty; the current UTC time is then used, so m_now can be called
    // without a test.
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
    setObjectName(u"transfersDialog"_s);
    setTone(DialogTone::neutral);
    updateIcon(icon::swapHoriz);

    auto* content = new DialogColumn(Widths::transfersDialog);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The spinner and the body share the column, and refresh() shows one or the other according to
    // m_loading.
    m_spinnerBox = new QWidget(content);
    m_spinnerBox->setObjectName(u"loading"_s);
    m_spinnerBox->setFixedHeight(kLoadingHeight);
    auto* spinnerRow = new QVBoxLayout(m_spinnerBox);
    spinnerRow->addWidget(new Spinner(28, m_spinnerBox), 0, Qt::AlignCenter);
    outer->addWidget(m_spinnerBox);

    m_body = new QWidget(content);
    m_body->setObjectName(u"body"_s);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTransfersGap);
    outer->addWidget(m_body);

    m_intro = dialogText(m_body, u"intro"_s, {}, true, TextStyles::bodySmall());
    column->addWidget(m_intro);
    m_errorLabel = outcomeLabel(m_body, u"error"_s, false);
    column->addWidget(m_errorLabel);
    m_noticeLabel = outcomeLabel(m_body, u"notice"_s, true);
    column->addWidget(m_noticeLabel);

    m_incomingTitle = dialogText(m_body, u"incomingTitle"_s, {}, false, TextStyles::titleSmall());
    column->addWidget(m_incomingTitle);
    m_requests = new QVBoxLayout;
    m_requests->setSpacing(8);
    column->addLayout(m_requests);
    m_moreRequests = makeShowMoreButton(u"moreRequests"_s, m_body);
    // Showing more needs no request: m_items already holds the whole list, and the paging decides
    // how much of it gets a widget.
    connect(m_moreRequests, &QPushButton::clicked, this, [this] {
        m_requestPaging.more();
        rebuildLists();
    });
    column->addWidget(m_moreRequests, 0, Qt::AlignHCenter);

    m_claimLine = new QWidget(m_body);
    m_claimLine->setObjectName(u"claimLine"_s);
    auto* claimColumn = new QVBoxLayout(m_claimLine);
    claimColumn->setContentsMargins(0, 0, 0, 0);
    claimColumn->setSpacing(4);
    auto* claimRow = new QHBoxLayout;
    claimRow->setSpacing(8);
    m_codeField = new LookupTextField(m_claimLine);
    m_codeField->setObjectName(u"codeField"_s);
    m_code = m_codeField->edit();
    m_code->setObjectName(u"code"_s);
    // This is a hint for input methods and does not convert what is typed; claim() sends the text
    // as entered, apart from the spaces around it.
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    claimRow->addWidget(m_codeField, 1, Qt::AlignBottom);
    m_codeSend = new QPushButton(m_claimLine);
    m_codeSend->setObjectName(u"codeSend"_s);
    setButtonVariant(m_codeSend, ButtonVariant::Outlined);
    m_codeSend->setFixedHeight(kit::controlHeight());
    connect(m_codeSend, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await claim(); }, u"transfer claim"_s); });
    // Enter goes through the button's click(), which does nothing while the button is disabled, so
    // a running call blocks both ways in.
    connect(m_code, &QLineEdit::returnPressed, m_codeSend, &QPushButton::click);
    claimRow->addWidget(m_codeSend, 0, Qt::AlignBottom);
    claimColumn->addLayout(claimRow);
    m_codeHint = dialogText(m_claimLine, u"codeHint"_s, {}, true, TextStyles::bodySmall());
    // Leaves room for two lines: a line spacing of 16 gives 16 * 2 + 2 = 34 pixels.
    m_codeHint->setMaximumHeight(QFontMetrics(TextStyles::bodySmall()).lineSpacing() * 2 + 2);
    claimColumn->addWidget(m_codeHint);
    column->addWidget(m_claimLine);

    m_historyTitle = dialogText(m_body, u"historyTitle"_s, {}, false, TextStyles::titleSmall());
    column->addWidget(m_historyTitle);
    m_history = new QVBoxLayout;
    m_history->setSpacing(2);
    column->addLayout(m_history);
    m_moreHistory = makeShowMoreButton(u"moreHistory"_s, m_body);
    connect(m_moreHistory, &QPushButton::clicked, this, [this] {
        m_historyPaging.more();
        rebuildLists();
    });
    column->addWidget(m_moreHistory, 0, Qt::AlignHCenter);
    m_none = dialogText(m_body, u"none"_s, {}, true, TextStyles::bodySmall());
    column->addWidget(m_none);
    setContent(content);
    // Ten cards and ten history rows are taller than most windows: the lists scroll inside the
    // card, the Close action stays in view.
    setScrollable(true);

    m_close = addCloseAction(this);

    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &TransfersDialog::refresh);
    // refresh() does not touch the texts inside cards and rows, which are set when these are
    // built, so a new language has to build them again.
    AppLocale::instance().code.listen(this, [this](const QString&) {
        refresh();
        rebuildLists();
    });
}

// The notice is kept as a key and translated at each call, so it follows a change of language.
// m_error holds finished text and does not.
std::optional<QString> TransfersDialog::noticeText() const
{
    return m_notice ? std::optional<QString>(Strings::of(*m_notice)) : std::nullopt;
}

// The zone is asked for at each use instead of being stored, so the dates built next follow a
// change of it.
QString TransfersDialog::zone() const { return m_zone ? m_zone() : UserTime::defaultZone(); }

void TransfersDialog::showEvent(QShowEvent* event)
{
    WideAlertDialog::showEvent(event);
    if (m_loaded)
        return;
    // Set before the request starts, so that hiding and showing the dialog does not load twice. It
    // says that the list was asked for; m_listRead says that it was received.
    m_loaded = true;
    launch(load(), u"transfers load"_s);
}

// Reads the cards from the layout, so the result covers those on show and not the requests still
// behind the button for more. An index here is a position on screen, which the focus handling
// relies on.
QList<QWidget*> TransfersDialog::requestCards() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_requests->count(); ++i)
        out << m_requests->itemAt(i)->widget();
    return out;
}

QList<QWidget*> TransfersDialog::historyRows() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_history->count(); ++i)
        out << m_history->itemAt(i)->widget();
    return out;
}

// Fetches the list and shows it, on the first showing and after each successful action. When two
// loads overlap, the later one wins whatever the order of the answers. A failed reload keeps the
// items read before and adds the error.
QCoro::Task<void> TransfersDialog::load()
{
    QPointer<TransfersDialog> self(this);
    const int generation = ++m_generation;
    const QString firm = m_firm;
    std::optional<Json> answer;
    std::optional<QString> failure;
    try {
        ApiClientTransfer& transfer = m_api.transfer();
        answer = co_await transfer.dossierTransfers(firm);
    } catch (const std::exception& e) {
        // The service's refusal in its words; an answer of another shape, the generic one, so
        // that it does not leave the dialog on its spinner.
        failure = failureText(e);
    }
    if (!self || generation != self->m_generation)
        co_return;
    // Both values are set from the same answer, because requestCard() needs m_canManage to choose
    // between buttons and a plain line.
    if (answer) {
        m_items = transfers::itemsOf(*answer);
        m_canManage = transfers::canManage(*answer);
        m_listRead = true;
    } else {
        m_error = failure;
    }
    // Cleared on failure too, as the error line is in the body, which stays hidden while loading.
    // refresh() goes first so that the body is visible when rebuildLists() looks for a control to
    // focus.
    m_loading = false;
    refresh();
    rebuildLists();
}

// Wraps a call that changes something: one action, then a notice or an error, then a new list. The
// action is taken by value because a coroutine made from a lambda reads its captures from the
// closure, which has to live in this frame until the action ends. Callers test m_busy themselves;
// it is not tested here.
QCoro::Task<void> TransfersDialog::run(std::function<QCoro::Task<void>()> action, QString successKey)
{
    QPointer<TransfersDialog> self(this);
    m_busy = true;
    // The outcome of the previous action goes before the new one starts, so the two lines never
    // speak of different actions.
    m_error.reset();
    m_notice.reset();
    refresh();
    bool done = false;
    std::optional<QString> failure;
    try {
        co_await action();
        done = true;
    } catch (const std::exception& e) {
        // The service's refusal in its words; an answer that cannot be read, the generic one.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    // Released before the list is loaded again, so the buttons work during the reload, and a
    // failed reload cannot leave them off.
    m_busy = false;
    if (done)
        m_notice = successKey;
    else
        m_error = failure;
    refresh();
    // A failed action is not followed by a reload; the list and the error stay as they are.
    if (done)
        co_await load();
}

// Sends the typed code for this firm. Spaces around it are removed, and a code that is then empty
// is ignored without a message.
QCoro::Task<void> TransfersDialog::claim()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty() || m_busy)
        co_return;
    QPointer<TransfersDialog> self(this);
    const QString firm = m_firm;
    // The action captures this pointer and copies instead of the dialog, since the call may end
    // after the dialog has gone. The client itself has to outlive the call.
    ApiClient* api = &m_api;
    std::function<QCoro::Task<void>()> action = [api, firm, code, self]() -> QCoro::Task<void> {
        ApiClientTransfer& transfer = api->transfer();
        co_await transfer.claimDossierTransfer(firm, code);
        // Only once the service took it: a refused code stays to be corrected.
        if (self)
            self->m_code->clear();
    };
    co_await run(std::move(action), u"tr.code_ok"_s);
}

// Asks a yes or no question in a dialog of its own and waits for the answer. Without a navigator
// the answer is no, so nothing is sent that the user could not confirm.
QCoro::Task<bool> TransfersDialog::confirm(QString name, DialogTone tone, QStringView glyph, QString title,
                                           QString body, int width, QString yes)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(tone);
    dialog->setIcon(makeIcon(glyph, DialogIcon::foregroundFor(tone)));
    dialog->setTitle(title);
    auto* text = new ToneLabel([] { return Palette::current().ink(); });
    text->setObjectName(u"question"_s);
    text->setWordWrap(true);
    text->setFixedWidth(width);
    text->setText(body);
    dialog->setContent(text);
    dialog->addAnswer(Strings::of(u"tr.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(yes, u"confirm"_s, true, true);
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Yes means a boolean true and nothing else. Closing the question without an answer counts as
    // no, and the type test keeps out other values that toBool() would turn into true.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QCoro::Task<void> TransfersDialog::accept(Json item) { co_await answerRequest(std::move(item), true); }

QCoro::Task<void> TransfersDialog::refuse(Json item) { co_await answerRequest(std::move(item), false); }

// The shared path of accepting and refusing: question, choice of notice, then the request through
// run(). The item is held by value because a reload during the question can replace m_items and
// delete the card that was clicked.
QCoro::Task<void> TransfersDialog::answerRequest(Json item, bool accepting)
{
    if (m_busy)
        co_return;
    QPointer<TransfersDialog> self(this);
    const QString body =
        transfers::text(item, "shop_name") + u"\n\n"_s + Strings::of(accepting ? u"tr.effects"_s : u"tr.refuse_body"_s);
    const QString title = Strings::of(accepting ? u"tr.accept_title"_s : u"tr.refuse_title"_s);
    const QString yesText = Strings::of(accepting ? u"tr.accept"_s : u"tr.refuse"_s);
    const QString name = accepting ? u"transferAccept"_s : u"transferRefuse"_s;
    const bool yes = co_await confirm(
        name, accepting ? DialogTone::neutral : DialogTone::danger, accepting ? icon::swapHoriz : icon::deleteOutline,
        title, body, accepting ? Widths::transferAcceptQuestion : Widths::transferRefuseQuestion, yesText);
    // A dialog that went away during the question sends nothing, even if the answer was yes.
    if (!self || !yes)
        co_return;
    QString notice = u"tr.refused"_s;
    if (accepting) {
        // The user's today: a transfer planned for today has arrived by the time it is accepted.
        const QString zone = self->zone();
        // The date is taken in the user's zone, not in UTC: at 23:30 UTC on 4 May, a zone two
        // hours ahead is already at 01:30 on 5 May, so today is the 5th.
        const QDate today = UserTime::wallIn(zone, self->m_now()).date();
        notice = transfers::acceptedTextKey(item, today, zone);
    }
    const QString firm = m_firm;
    const QString token = transfers::text(item, "token");
    ApiClient* api = &m_api;
    std::function<QCoro::Task<void>()> action = [api, firm, token, accepting]() -> QCoro::Task<void> {
        ApiClientTransfer& transfer = api->transfer();
        if (accepting)
            co_await transfer.acceptDossierTransfer(firm, token);
        else
            co_await transfer.refuseDossierTransfer(firm, token);
    };
    co_await run(std::move(action), notice);
}

// Builds the card of one waiting request. Its texts are fixed from here on, and refresh() changes
// no more than the enabled state of its buttons. The button names "accept" and "refuse" are the
// same in each card: the focus handling uses them to find the matching button in another card.
QWidget* TransfersDialog::requestCard(const Json& item)
{
    const QString zone = this->zone();
    auto* card = new RequestFrame(m_body);
    card->setObjectName(u"request-"_s + transfers::text(item, "token"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding - 2, kCardPadding, kCardPadding - 2);
    column->setSpacing(3);
    column->addWidget(
        dialogText(card, u"shop"_s, transfers::text(item, "shop_name"), false, semibold(TextStyles::bodyMedium())));
    const QString vat = transfers::vatLine(item);
    // A request without this line gets no label, so no empty gap is left in the card.
    if (!vat.isEmpty())
        column->addWidget(dialogText(card, u"vat"_s, vat, true, TextStyles::bodySmall()));
    column->addWidget(dialogText(card, u"from"_s, transfers::fromLine(item), false, TextStyles::bodySmall()));
    column->addWidget(
        dialogText(card, u"requested"_s, transfers::requestedLine(item, zone), false, TextStyles::bodySmall()));
    column->addWidget(
        dialogText(card, u"planned"_s, transfers::plannedLine(item, zone), false, TextStyles::bodySmall()));
    column->addWidget(dialogText(card, u"messenger"_s, transfers::messengerLine(item), false, TextStyles::bodySmall()));
    if (m_canManage) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto* accept = new QPushButton(Strings::of(u"tr.accept"_s), card);
        accept->setObjectName(u"accept"_s);
        setButtonVariant(accept, ButtonVariant::Filled);
        // Cards can also be built while a call runs, for instance on a change of language, so they
        // must start in the right state.
        accept->setEnabled(!m_busy);
        // The handler holds its own copy of the item, as m_items is replaced at each load.
        connect(accept, &QPushButton::clicked, this,
                [this, item] { launch(this->accept(item), u"transfer accept"_s); });
        auto* refuse = new QPushButton(Strings::of(u"tr.refuse"_s), card);
        refuse->setObjectName(u"refuse"_s);
        setButtonVariant(refuse, ButtonVariant::Outlined);
        refuse->setEnabled(!m_busy);
        connect(refuse, &QPushButton::clicked, this,
                [this, item] { launch(this->refuse(item), u"transfer refuse"_s); });
        buttons->addWidget(accept);
        buttons->addWidget(refuse);
        buttons->addStretch(1);
        column->addSpacing(4);
        column->addLayout(buttons);
    } else {
        column->addWidget(
            dialogText(card, u"managersOnly"_s, Strings::of(u"tr.managers_only"_s), true, TextStyles::bodySmall()));
    }
    return card;
}

// Builds one line of the history: direction, names, then status over date. The names take the
// spare width, and the right-hand texts keep to one line each.
QWidget* TransfersDialog::historyRow(const Json& item)
{
    auto* row = new QWidget(m_body);
    row->setObjectName(u"history-"_s + transfers::text(item, "token"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    auto* arrow = new QLabel(row);
    arrow->setObjectName(u"direction"_s);
    const bool incoming = transfers::isIncoming(item);
    arrow->setPixmap(makeIcon(incoming ? icon::callReceived : icon::callMade, PaletteRole::inkMuted)
                         .pixmap(kHistoryIcon, kHistoryIcon));
    // The arrow is a picture, so its direction is also given in words for screen readers.
    arrow->setAccessibleName(incoming ? u"in"_s : u"out"_s);
    layout->addWidget(arrow, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(dialogText(row, u"shop"_s, transfers::text(item, "shop_name"), false, TextStyles::bodyMedium()));
    names->addWidget(dialogText(row, u"firm"_s, transfers::historyFirmLine(item), true, TextStyles::bodySmall()));
    layout->addLayout(names, 1);
    auto* ends = new QVBoxLayout;
    ends->setSpacing(1);
    auto* status = dialogText(row, u"status"_s, transfers::statusText(item), false, TextStyles::bodySmall());
    // dialogText() turns wrapping on; a short status squeezed by a long shop name would otherwise
    // break into two lines.
    status->setWordWrap(false);
    status->setAlignment(Qt::AlignRight);
    auto* date = dialogText(row, u"date"_s, transfers::historyDate(item, zone()), true, TextStyles::bodySmall());
    date->setWordWrap(false);
    date->setAlignment(Qt::AlignRight);
    ends->addWidget(status);
    ends->addWidget(date);
    layout->addLayout(ends);
    return row;
}

// Notes which card holds the focus and the name of the focused button, and must be called before
// the cards are disabled or deleted. A negative position means that there is nothing to restore.
TransfersDialog::CardPlace TransfersDialog::takeCardPlace()
{
    CardPlace place;
    QWidget* focused = QApplication::focusWidget();
    const QList<QWidget*> cards = requestCards();
    for (int i = 0; focused && i < cards.size(); ++i)
        if (cards[i]->isAncestorOf(focused))
            place = {i, focused->objectName()};
    if (place.at >= 0)
        focused->clearFocus();
    else if (!focused)
        place = m_heldCardPlace;
    m_heldCardPlace = {};
    return place;
}

// Puts the focus back on the same button at the same position, or on Close when no card or no such
// button is left. With three cards, answering the one at index 1 leads to the card that moved up
// to 1; answering the last, at 2, leads to min(2, 1) = 1.
void TransfersDialog::giveCardPlace(const CardPlace& place)
{
    if (place.at < 0)
        return;
    const QList<QWidget*> cards = requestCards();
    QWidget* target = m_close;
    if (!cards.isEmpty())
        if (auto* button = cards[std::min(place.at, int(cards.size()) - 1)]->findChild<QPushButton*>(place.button))
            target = button;
    // A disabled or hidden target cannot take the focus. During a call the place is therefore
    // held, and the refresh() at its end finds the button enabled and succeeds.
    if (target->isEnabled() && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
    else
        m_heldCardPlace = place;
}

// Remakes the cards and rows from m_items, up to the number that each paging allows. It makes no
// request, so it also serves the buttons for more and a change of language.
void TransfersDialog::rebuildLists()
{
    // A decided request leaves the list with its card: the keyboard goes to its neighbour.
    const CardPlace place = takeCardPlace();
    clearLayout(m_requests);
    clearLayout(m_history);
    int pending = 0, history = 0;
    // Both limits are asked for with the length of the whole list, as the split into waiting and
    // past is known only after the loop.
    const int pendingShown = m_requestPaging.shown(int(m_items.size()));
    const int historyShown = m_historyPaging.shown(int(m_items.size()));
    for (const Json& item : m_items) {
        if (transfers::isPending(item)) {
            // The counter rises for requests beyond the limit as well, so it ends as the full
            // number and not as the number shown.
            if (pending++ < pendingShown)
                m_requests->addWidget(requestCard(item));
        } else if (history++ < historyShown) {
            m_history->addWidget(historyRow(item));
        }
    }
    // With 14 waiting and 10 shown, 4 are left; with 3 waiting and a limit of 10, the smaller
    // number is taken and 0 are left, not -7.
    showRowsLeft(m_moreRequests, pending - std::min(pending, pendingShown));
    showRowsLeft(m_moreHistory, history - std::min(history, historyShown));
    m_incomingTitle->setVisible(pending > 0);
    m_historyTitle->setVisible(history > 0);
    // An empty list means that there are no transfers only if it was really read; after a failed
    // first load just the error is shown.
    m_none->setVisible(m_items.empty() && m_listRead);
    // The new cards have to be visible before giveCardPlace(), which passes over a hidden button;
    // Qt would otherwise show widgets added to a visible parent only later, from the event loop.
    showAddedNow(m_requests);
    placeAgain();
    giveCardPlace(place);
    // New rows: what held the keyboard in the old ones has gone.
    qCDebug(lcUi).noquote() << "transfers listed" << pending << history;
}

// Writes the state and the current language to everything but the contents of cards and rows.
// run() calls it before and after the action, so this is where m_busy takes effect on the buttons.
void TransfersDialog::refresh()
{
    updateTitle(Strings::of(u"tr.title"_s));
    m_spinnerBox->setVisible(m_loading);
    m_body->setVisible(!m_loading);
    m_intro->setText(Strings::of(u"tr.intro"_s));
    m_errorLabel->showText(m_error.value_or(QString()));
    m_noticeLabel->showText(noticeText().value_or(QString()));
    m_incomingTitle->setText(Strings::of(u"tr.incoming"_s));
    m_historyTitle->setText(Strings::of(u"tr.history"_s));
    m_none->setText(Strings::of(u"tr.none"_s));
    // Entering a code is for managers, like the buttons in the cards; the line appears once an
    // answer has said that the user is one.
    m_claimLine->setVisible(m_canManage);
    m_codeField->setLabel(Strings::of(u"tr.code_label"_s));
    m_codeHint->setText(Strings::of(u"tr.code_hint"_s));
    m_codeSend->setText(Strings::of(u"tr.code_send"_s));
    m_codeSend->setEnabled(!m_busy);
    // A call disables the cards' buttons: the place waits for its end, rather than Qt handing
    // the keyboard to the next control that takes it.
    const CardPlace place = takeCardPlace();
    for (QWidget* card : requestCards())
        for (QPushButton* b : card->findChildren<QPushButton*>())
            b->setEnabled(!m_busy);
    m_close->setText(Strings::of(u"common.close"_s));
    placeAgain();
    // Comes after the buttons have their new state, since that decides whether the focus can
    // return now or has to be held.
    giveCardPlace(place);
}

// Opens the dialog and waits until it is closed. Without a navigator it returns at once, before a
// dialog is created. The clock is not passed on, so the dialog uses its own default.
QCoro::Task<void> showTransfersDialog(QWidget* context, ApiClient& api, QString firm, TransfersDialog::Zone zone)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* dialog = new TransfersDialog(api, std::move(firm), std::move(zone));
    DialogOptions options;
    options.name = u"dossier-transfers"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
