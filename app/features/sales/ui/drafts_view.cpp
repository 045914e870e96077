/*
 * Lists one dossier's sales drafts, lets the user select them and opens them one at a time. load()
 * fetches the list and sets the loading flag, the error, the mandate and the drafts; rebuild()
 * then makes the scroll area's content anew from these and the selection. A tap or hold on a card
 * goes to the shared DocSelection, whose change signal leads back to rebuild(), or the tap goes on
 * to open(), which loads again once the dialog closes. Both coroutines test a QPointer after
 * waiting, as the view may be gone.
 */
#include "features/sales/ui/drafts_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/sales/ui/sales_metrics.h"
#include "features/sales/ui/sales_texts.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/press_tracker.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/document_selection_bar.h"
#include "kit/selection/selection_check.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/api_client.h"
#include "services/endpoints/drafts.h"
#include "session/session.h"
#include "shell/session_parts.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::sales_metrics;

namespace {

// One draft's row: a tap goes to the selection first, then opens; a long press starts selecting.
class DraftCard : public QFrame {
public:
    DraftCard(std::function<void(Qt::KeyboardModifiers)> onTap, std::function<void()> onHold)
        : m_onTap(std::move(onTap)), m_press(this)
    {
        m_press.setHoldAction(std::move(onHold));
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab and opened with Space or Return, as a tap would.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_onTap) {
            // The keypad's Enter arrives with Qt::KeypadModifier set. The mask leaves just Ctrl
            // and Shift, so that key acts like a plain tap.
            m_onTap(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Remembered at the press, so a Ctrl-click still counts as one when Ctrl is let go before
        // the mouse button.
        m_modifiers = event->modifiers();
        if (!m_press.press(event))
            QFrame::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_press.move(event); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // release() stands first so the tracker sees the end of the press even with no tap
        // handler. The handler comes last because it can rebuild the list and schedule this card
        // for deletion.
        if (m_press.release(event) && m_onTap)
            m_onTap(m_modifiers);
    }
    void leaveEvent(QEvent* event) override
    {
        // A pointer that has left the card must not start a selection just because the hold time
        // runs out.
        m_press.cancelHold();
        QFrame::leaveEvent(event);
    }

private:
    std::function<void(Qt::KeyboardModifiers)> m_onTap;
    PressTracker m_press;
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace

DraftsView::DraftsView(ApiClient& api, DossierScope scope, std::function<void()> onMandateLost, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope)), m_onMandateLost(std::move(onMandateLost))
{
    setObjectName(u"view:drafts"_s);
    setProperty("kvViewName", u"drafts"_s);
    m_selection = new DocSelection(this);
    connect(m_selection, &DocSelection::changed, this, [this] { rebuild(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll);
    // Needs m_selection and m_scroll, both set above. m_loading starts true, so this first content
    // is the spinner.
    rebuild();
    // The cards' tints are the theme's: a change of theme makes them again.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { rebuild(); });
    launch(load(), u"drafts load"_s);
}

// Makes a waiting load's number out of date; that load tests its QPointer before it reads the
// counter.
DraftsView::~DraftsView() { ++m_generation; }

QString DraftsView::zone() const { return Session::zoneOf(m_scope.session); }

QCoro::Task<void> DraftsView::load()
{
    QPointer<DraftsView> self(this);
    const int generation = ++m_generation;
    // A reload keeps the list on screen; the first load shows the ring.
    m_loading = m_drafts.empty();
    // Cleared before the rebuild, since an error hides the list. After a failed reload with five
    // drafts held, m_loading is false and the five rows come back while the new call runs.
    m_error.reset();
    rebuild();
    ApiClientDrafts& drafts = m_api.drafts();
    // Copied into the coroutine's frame, so the call's argument does not depend on the view
    // outliving the wait.
    const DossierToken token = m_scope.company.token();
    std::optional<Json> answer;
    std::optional<QString> failure;
    try {
        answer = co_await drafts.drafts(token);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Gone, or overtaken by a newer load: nothing of this answer is shown.
    if (!self || generation != self->m_generation)
        co_return;
    // m_drafts is left as it was, so the rows can return on the next try.
    if (failure) {
        self->m_error = failure;
        self->m_loading = false;
        self->rebuild();
        co_return;
    }
    // With no failure the call has returned, so the answer holds a value and may be dereferenced.
    std::optional<drafts::DraftList> list = drafts::readList(*answer);
    if (!list) {
        // An answer that readList() gives no list for counts as a lost mandate, not as an error to
        // retry. The callback is the last step: whoever hears it may take this view away, so no
        // member is used afterwards.
        qCDebug(lcUi).noquote() << "drafts mandate lost";
        if (self->m_onMandateLost)
            self->m_onMandateLost();
        co_return;
    }
    self->m_mandate = std::move(list->mandate);
    self->m_drafts = std::move(list->drafts);
    self->m_loading = false;
    qCDebug(lcUi).noquote() << "drafts loaded" << self->m_drafts.size();
    self->rebuild();
}

// Takes the draft by value, because a reload can replace m_drafts while the dialog is open. A
// second tap in that time is ignored through m_opening.
QCoro::Task<void> DraftsView::open(Json draft)
{
    if (m_opening)
        co_return;
    m_opening = true;
    QPointer<DraftsView> self(this);
    co_await showDraftDialog(this, m_api, m_scope, json::textOr(draft, "token"));
    if (!self)
        co_return;
    // Reset before the reload, so another card can be opened while the list is still being
    // fetched. The reload follows each closed dialog, which reports nothing about whether the
    // draft changed.
    self->m_opening = false;
    co_await self->load();
}

// Builds one of three contents: loading goes before an error, and an error before the list.
// Shortcut handlers are gathered on the way and installed at the end, so the spinner and the error
// page have none.
void DraftsView::rebuild()
{
    const Palette& palette = Palette::current();
    // Read while the old content is still in place; the first call has none and starts at 0.
    const int scrolled = m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    column->setSpacing(Spacing::gap());
    ShortcutHandlers handlers;
    if (m_loading) {
        column->addStretch(1);
        column->addWidget(new Spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (m_error) {
        auto* error = new ErrorMessage(*m_error, [this] { launch(load(), u"drafts retry"_s); });
        error->setObjectName(u"drafts-error"_s);
        column->addWidget(error, 1);
    } else {
        QStringList keys;
        for (const Json& draft : m_drafts)
            keys << drafts::selectionKey(draft);
        // DocSelection::changed is connected to this method, so setting equal keys on each pass
        // could make it call itself over and over. The keys are set before the bar and the cards,
        // which read the selection.
        if (m_selection->visibleKeys() != keys)
            m_selection->setVisibleKeys(keys);
        auto* header = new QHBoxLayout;
        header->addWidget(
            weightedLabel(styledLabel(Strings::of(u"drafts.title"_s), TextStyle::headlineSmall), QFont::Bold));
        header->addStretch(1);
        auto* refresh = new QToolButton;
        refresh->setObjectName(u"drafts-refresh"_s);
        refresh->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
        refresh->setToolTip(Strings::of(u"common.refresh"_s));
        refresh->setAutoRaise(true);
        connect(refresh, &QToolButton::clicked, this, [this] { launch(load(), u"drafts refresh"_s); });
        header->addWidget(refresh);
        column->addLayout(header);
        QLabel* subtitle = styledLabel(Strings::of(u"drafts.subtitle"_s), TextStyle::bodyMedium);
        subtitle->setWordWrap(true);
        setTextColour(subtitle, palette.inkMuted());
        column->addWidget(subtitle);
        QLabel* mandate = textLabel(Strings::of(
            u"drafts.mandate_of"_s, {{u"date"_s, drafts::dateText(json::at(m_mandate, "accepted_at"), zone())},
                                     {u"who"_s, json::textOr(m_mandate, "accepted_by")}}));
        mandate->setObjectName(u"drafts-mandate"_s);
        column->addWidget(mandate);
        auto* levels = new QWidget;
        auto* levelRow = new FlowLayout(Spacing::tight * 2, levels);
        // The level's name forms both the text key and the object name: a level x needs the string
        // drafts.level.x.
        for (const QString& level : drafts::grantedLevels(json::at(m_mandate, "levels"))) {
            auto* badge = new StatusBadge(Strings::of(u"drafts.level."_s + level), PaletteRole::accent);
            badge->setObjectName(u"drafts-level-"_s + level);
            levelRow->addWidget(badge);
        }
        column->addWidget(levels);
        // The opener gets the selection as a QPointer, so it can tell when the selection has gone
        // with the view.
        auto* bar =
            new DocumentSelectionBar(*m_selection, documentBatchOpener(this, m_api, m_scope.session, m_scope.company,
                                                                       QPointer<DocSelection>(m_selection)));
        bar->setObjectName(u"drafts-selection-bar"_s);
        column->addWidget(bar);
        if (m_drafts.empty()) {
            QLabel* empty = styledLabel(Strings::of(u"drafts.empty"_s), TextStyle::bodyMedium);
            empty->setObjectName(u"drafts-empty"_s);
            empty->setAlignment(Qt::AlignCenter);
            column->addWidget(empty);
        } else {
            handlers[u"select_all"_s] = [this] { m_selection->selectAll(); };
        }
        for (const Json& draft : m_drafts)
            column->addWidget(card(draft));
        // Offered only during a selection; otherwise this view has no answer to the close
        // shortcut.
        if (m_selection->active())
            handlers[u"close"_s] = [this] { m_selection->clear(); };
        column->addStretch(1);
    }
    // The old rows go once the event that asked is over: one of them may be answering it.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    // QScrollArea deletes a widget it still holds as soon as a new one is set, which is why the
    // old content was taken out first.
    m_scroll->setWidget(content);
    // The scroll bar limits the value to its range: a saved 900 against a maximum of 600 ends at
    // 600.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The handlers depend on what was just built, so the scope is replaced as a whole. On the
    // first pass the pointer is null and the delete does nothing.
    delete m_shortcuts;
    m_shortcuts = new ShortcutScope(this, std::move(handlers));
}

// Builds one row for rebuild(). The selection knows the draft by its key, while the object name
// uses its token. Both handlers copy what they need, because m_drafts can change while the row
// still exists.
QWidget* DraftsView::card(const Json& draft)
{
    const Palette& palette = Palette::current();
    const QString key = drafts::selectionKey(draft);
    auto* row = new DraftCard(
        [this, key, draft](Qt::KeyboardModifiers modifiers) {
            // The selection has the first say: true means it used the tap, and only false opens
            // the draft.
            if (!m_selection->handleRowTap(key, modifiers))
                launch(open(draft), u"drafts open"_s);
        },
        [this, key] { m_selection->enter(key); });
    // Must be set before the style, whose selectors contain it: token t1 gives
    // QFrame#draft-card-t1. A bare QFrame selector would also put the border on the labels inside,
    // as QLabel is a QFrame.
    row->setObjectName(u"draft-card-"_s + json::textOr(draft, "token"));
    applyStyle(row, {StyleRule(u"QFrame#"_s + row->objectName())
                         .background(m_selection->contains(key) ? palette.accentSoft() : palette.surface())
                         .border(palette.border())
                         .radius(Radii::card),
                     StyleRule(u"QFrame#"_s + row->objectName() + u":focus"_s).border(palette.accent())});
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    auto* check = new SelectionCheck(*m_selection, key, selectionIcon);
    layout->addWidget(check);
    auto* middle = new QVBoxLayout;
    QLabel* number = weightedLabel(styledLabel(json::textOr(draft, "number"), TextStyle::bodyLarge), QFont::Bold);
    // Shows the number literally; QLabel's default would render text that looks like markup as
    // rich text.
    number->setTextFormat(Qt::PlainText);
    middle->addWidget(number);
    const Json* customer = json::at(draft, "customer");
    // A missing customer, one that is not an object and one without a name all end in the same
    // replacement text below.
    QString name = customer && customer->is_object() ? json::textOr(*customer, "name") : QString();
    if (name.isEmpty())
        name = Strings::of(u"drafts.no_customer"_s);
    QLabel* line = textLabel(name + u" · "_s + drafts::dateText(json::at(draft, "date"), zone()));
    setTextColour(line, palette.inkMuted());
    middle->addWidget(line);
    auto* badges = new QWidget;
    auto* badgeRow = new FlowLayout(Spacing::tight * 2, badges);
    badgeRow->addWidget(new StatusBadge(Strings::of(u"drafts.reason."_s + json::textOf(json::at(draft, "reason"))),
                                        PaletteRole::warning));
    // A draft whose lock is absent or null gets no lock badge.
    if (const Json* lock = json::at(draft, "lock"); lock && lock->is_object())
        badgeRow->addWidget(
            new StatusBadge(drafts::lockLabel(*lock), PaletteRole::error, makeIcon(icon::lock, PaletteRole::error)));
    middle->addWidget(badges);
    layout->addLayout(middle, 1);
    const Json* amount = json::at(draft, "amount_ttc");
    // absent() is tested first because the pointer may be null. A missing or non-numeric amount
    // falls back to a default Decimal, so the row is still built.
    QLabel* total = styledLabel(
        sales::money(json::absent(amount) || !amount->is_number() ? Decimal{} : json::num_(amount).toDecimal()),
        TextStyle::amount);
    layout->addWidget(total);
    return row;
}

} // namespace kv
