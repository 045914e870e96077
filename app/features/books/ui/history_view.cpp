/*
 * Shows the history of a dossier in a tab bar over a stack of three tabs, and implements the first
 * of them. In that tab the controls only pass their values to HistoryTabState, whose changed
 * signal brings syncControls to write the state back into them. A new answer of page 1 makes the
 * results view call buildList, which starts a fresh list. Further pages are merged into the
 * existing list by updateHost, which keeps the widgets whose content is the same. Reverts, paging
 * and the export run as coroutines that check whether the tab still exists after each wait they
 * act upon.
 */
#include "features/books/ui/history_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/logic/history_grouping.h"
#include "features/books/logic/history_labels.h"
#include "features/books/logic/history_state.h"
#include "features/books/ui/activity_tab.h"
#include "features/books/ui/history_revert.h"
#include "features/books/ui/history_revision_tile.h"
#include "features/books/ui/history_widgets.h"
#include "features/books/ui/trash_tab.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "session/session.h"
#include "theme/metrics.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A small icon as a label.
QLabel* historyIconLabel(QStringView name, PaletteRole role, QWidget* parent, int size = 16)
{
    auto* label = new QLabel(parent);
    label->setPixmap(makeIcon(name, role).pixmap(size, size));
    return label;
}

// The wrapping row of a toolbar.
QWidget* historyToolbar(ActionsWrapLayout** layoutOut)
{
    // The bar is returned without a parent and its layout through `layoutOut`; the caller fills
    // the layout and places the bar.
    auto* bar = new QWidget;
    auto* layout = new ActionsWrapLayout(bar, 8);
    layout->setLineAlignment(Qt::AlignLeft);
    *layoutOut = layout;
    return bar;
}

} // namespace

// ---- history tab ------------------------------------------------------------------------------

HistoryTab::HistoryTab(ApiClient& api, Company company, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session), m_company(std::move(company))
{
    setObjectName(u"historyTab"_s);
    // The state comes first because the controls connected below pass their values to it.
    m_state = new HistoryTabState(api, m_company.token(), {}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    ActionsWrapLayout* bar = nullptr;
    QWidget* toolbar = historyToolbar(&bar);
    m_search = new QLineEdit;
    m_search->setObjectName(u"historySearch"_s);
    m_search->setPlaceholderText(Strings::of(u"history.search_hint"_s));
    m_search->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setFixedWidth(HistoryWidths::search);
    // The text goes to the state at every edit. syncControls does not write this field back,
    // unlike the dropdowns and the period.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->setSearch(text); });
    bar->addWidget(m_search);

    m_user = new FilterDropdown(Strings::of(u"history.filter_user"_s), HistoryWidths::userFilter);
    m_user->setObjectName(u"historyUserFilter"_s);
    // No value means the filter was cleared. The ids travel as qlonglong in the variant, the same
    // type syncControls uses for the options and the current choice.
    connect(m_user, &FilterDropdown::changed, this, [this](std::optional<QVariant> v) {
        m_state->setUser(v ? std::optional<std::int64_t>(v->toLongLong()) : std::nullopt);
    });
    bar->addWidget(m_user);

    m_type = new FilterDropdown(Strings::of(u"history.filter_type"_s), HistoryWidths::typeFilter);
    m_type->setObjectName(u"historyTypeFilter"_s);
    // The types and the actions are fixed lists, filled in once here; the users come from the
    // service and are filled in by syncControls.
    FilterDropdown::Options types;
    for (const QString& type : historyResourceTypes())
        types.emplace_back(type, resourceLabel(type));
    m_type->setOptions(types);
    connect(m_type, &FilterDropdown::changed, this, [this](std::optional<QVariant> v) {
        m_state->setType(v ? std::optional<QString>(v->toString()) : std::nullopt);
    });
    bar->addWidget(m_type);

    m_action = new FilterDropdown(Strings::of(u"history.filter_action"_s), HistoryWidths::actionFilter);
    m_action->setObjectName(u"historyActionFilter"_s);
    FilterDropdown::Options actions;
    for (const QString& action : historyActions())
        actions.emplace_back(action, actionLabel(action));
    m_action->setOptions(actions);
    connect(m_action, &FilterDropdown::changed, this, [this](std::optional<QVariant> v) {
        m_state->setAction(v ? std::optional<QString>(v->toString()) : std::nullopt);
    });
    bar->addWidget(m_action);

    m_period = new PeriodButton;
    m_period->setObjectName(u"historyPeriod"_s);
    m_period->setVatRegime(m_company.vatRegime);
    connect(m_period, &PeriodButton::changed, this, [this](std::optional<DateRange> range) {
        m_state->setPeriod(range);
        m_period->setRange(range);
    });
    bar->addWidget(m_period);

    auto* refresh = refreshButton(u"historyRefresh"_s);
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->refresh(); });
    bar->addWidget(refresh);

    m_export = makeButton(u"historyExport"_s, ButtonVariant::Outlined);
    m_export->setText(Strings::of(u"history.export_csv"_s));
    m_export->setIcon(makeIcon(icon::download, PaletteRole::accent));
    // The ring is a child of the button and in no layout, so syncControls has to place it by hand.
    m_exportRing = new ProgressRing(14, m_export);
    m_exportRing->hide();
    connect(m_export, &QPushButton::clicked, this, [this] { launch(exportCsv(), u"history export"_s); });
    bar->addWidget(new RequiresConnection(m_export));
    column->addWidget(toolbar);

    // The builder ignores the page it is given: buildList reads the state's revisions, which also
    // cover the later pages that updateHost adds.
    auto* results = new LiveResults<HistoryPage>(
        &m_state->query(), [this](const HistoryPage&) { return buildList(); }, [this] { m_state->refresh(); });
    column->addWidget(results, 1);

    // Connected before the first refresh, so that no change it announces is missed.
    connect(m_state, &HistoryTabState::changed, this, &HistoryTab::syncControls);
    m_state->refresh();
    launch(m_state->loadUsers(), u"history users"_s);
}

HistoryTab::~HistoryTab() = default;

// Runs at every change of the state and brings the controls, the export button and the list into
// line with it. The state is the one source of the filter values, so a filter changed there shows
// here as well.
void HistoryTab::syncControls()
{
    FilterDropdown::Options users;
    for (const HistoryUser& user : m_state->users())
        users.emplace_back(QVariant::fromValue<qlonglong>(user.id), user.name);
    // The options go in before the current choice, so that the chosen user is already among them.
    // An invalid variant stands for no filter.
    m_user->setOptions(users);
    const auto& filters = m_state->filters();
    m_user->setCurrent(filters.userId ? QVariant::fromValue<qlonglong>(*filters.userId) : QVariant());
    m_type->setCurrent(filters.type ? QVariant(*filters.type) : QVariant());
    m_action->setCurrent(filters.action ? QVariant(*filters.action) : QVariant());
    m_period->setRange(filters.period);
    const bool exporting = m_state->exporting();
    // Off while the export runs, it keeps the keyboard it had for when the file is made.
    setEnabledKeepingFocus(m_export, !exporting);
    // The icon is taken away while exporting because the ring is shown in its place.
    m_export->setIcon(exporting ? QIcon() : makeIcon(icon::download, PaletteRole::accent));
    m_exportRing->setVisible(exporting);
    // Centres the ring in the button's height: a button 36 high and a ring 14 high put it at y =
    // 11. This is worked out at each change because the height is not final in the constructor.
    if (exporting)
        m_exportRing->move(12, (m_export->height() - m_exportRing->height()) / 2);
    // The later pages changed without a new answer of page 1: the list takes what they add.
    if (m_host
        && (m_host->property("revisionCount").toInt() != static_cast<int>(m_state->revisions().size())
            || m_host->property("hasMore").toBool() != m_state->hasMore()
            || m_host->property("loadingMore").toBool() != m_state->loadingMore()))
        updateHost();
}

// Called by the results view for each answer of page 1. With m_host null, syncControls leaves the
// list alone until a new one stands, and an empty history keeps it null.
QWidget* HistoryTab::buildList()
{
    // A new answer of page 1: the results view shows these in place of the list before.
    m_host = nullptr;
    // The old widgets are only forgotten, not deleted, because they belong to the list that the
    // results view is replacing. Kept here, they would be taken for parts of the new list.
    m_parts.clear();
    m_more = nullptr;
    if (m_state->revisions().empty()) {
        auto* empty = mutedLabel(Strings::of(u"history.empty"_s), u"historyEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"historyScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* host = new QWidget(scroll->viewport());
    host->setObjectName(u"historyList"_s);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 8, 8);
    column->setSpacing(8);
    // The host must have its layout before it is handed to the scroll area; Qt does not show a
    // widget whose layout is added later.
    scroll->setWidget(host);
    m_scroll = scroll;
    m_host = host;
    // m_host must be set by now, since updateHost fills it and uses it as the parent of every
    // part.
    updateHost();
    return scroll;
}

// Brings the list into line with the state and makes only the parts that differ. It needs a
// non-null m_host with a QVBoxLayout. Cards that stay keep their widgets, and with them the tiles
// the user has unfolded.
void HistoryTab::updateHost()
{
    const std::vector<HistoryRevision> revisions = m_state->revisions();
    // These three properties record what the list shows. syncControls compares them with the
    // state: a list marked with 50 revisions while the state holds 100 is updated.
    m_host->setProperty("revisionCount", static_cast<int>(revisions.size()));
    m_host->setProperty("hasMore", m_state->hasMore());
    m_host->setProperty("loadingMore", m_state->loadingMore());
    auto* column = static_cast<QVBoxLayout*>(m_host->layout());

    // A part whose look is unchanged stays; the others are made anew in the list, in their place
    // (an operation that a later page goes on with is made again whole).
    std::vector<ShownPart> old = std::move(m_parts);
    m_parts.clear();
    // The key says which part it is, the look whether its content is still current. A part found
    // under its key is moved out of `old`, so whatever is left there at the end is no longer
    // shown.
    const auto place = [&](QString key, QByteArray look, const std::function<QWidget*()>& make) {
        ShownPart part{.key = std::move(key)};
        const auto was = std::find_if(old.begin(), old.end(), [&](const ShownPart& p) { return p.key == part.key; });
        if (was != old.end()) {
            part = std::move(*was);
            old.erase(was);
        }
        // A part seen for the first time has no widget yet, so it is made here too; `make` is not
        // called for one that can stay.
        if (!part.widget || part.look != look) {
            discardWidget(part.widget);
            part.widget = make();
            part.look = std::move(look);
        }
        m_parts.push_back(std::move(part));
    };
    const QString language = AppLocale::instance().code.value();
    // The days are those of the user's time zone, so the same revision can fall under another date
    // for another user.
    for (const HistoryDay& day : groupHistory(revisions, Session::zoneOf(m_session))) {
        const QString title = historyDayTitle(day.date, language);
        ShownLook dayLook;
        dayLook << title;
        QByteArray dayBytes;
        dayLook.isShownIn(dayBytes);
        place(u"day "_s + title, std::move(dayBytes), [&] { return dayHeader(title, m_host); });
        for (const HistoryOperation& operation : day.operations) {
            // A card's look is the ids of its revisions and whether it offers a revert. If page 1
            // ends within an operation with revisions 90 and 89 and page 2 adds 88, the key
            // "operation 90" stays the same but the look differs, so the card is made again with
            // all three.
            ShownLook look;
            for (const HistoryRevision& revision : operation.revisions)
                look << revision.id;
            look << std::int64_t(operation.offersRevert());
            QByteArray bytes;
            look.isShownIn(bytes);
            place(u"operation "_s + QString::number(operation.first().id), std::move(bytes),
                  [&] { return operationCard(operation, m_host); });
        }
    }
    // What was not claimed above is gone from the history, such as the cards of an operation that
    // no longer comes in the answer.
    for (ShownPart& gone : old)
        discardWidget(gone.widget);

    // Deleting a layout item does not delete its widget, so this only empties the column,
    // including the old stretch. The parts then go back in the order of the groups, which puts new
    // ones in their right place.
    while (QLayoutItem* item = column->takeAt(0))
        delete item;
    for (const ShownPart& part : m_parts)
        column->addWidget(part.widget);
    // The button's item was taken out with the others, so it has to be added again after the last
    // part.
    syncMore(column);
    column->addStretch(1);
    // Both calls work on the finished column and so come after the last widget and the stretch.
    stackAsLaidOut(column);
    showAddedNow(column);
}

// Expects a column from which the button's item has been removed, as it adds the button at the end
// each time. Without further pages the button is discarded and the pointer cleared, so that a
// later list with more pages makes a new one.
void HistoryTab::syncMore(QVBoxLayout* column)
{
    if (!m_state->hasMore()) {
        discardWidget(m_more);
        m_more = nullptr;
        return;
    }
    if (!m_more) {
        m_more = makeButton(u"historyLoadMore"_s, ButtonVariant::Outlined, m_host);
        m_more->setText(Strings::of(u"history.load_more"_s));
        auto* ring = new ProgressRing(14, m_more);
        ring->setObjectName(u"historyLoadMoreRing"_s);
        ring->move(12, 10);
        ring->hide();
        connect(m_more, &QPushButton::clicked, this, [this] { launch(loadMore(), u"history more"_s); });
    }
    // The button stays while its page loads: the keyboard on it waits there for the page.
    const bool loading = m_state->loadingMore();
    setEnabledKeepingFocus(m_more, !loading);
    m_more->setIcon(loading ? QIcon() : makeIcon(icon::expandMore, PaletteRole::accent));
    // The ring has no member of its own and is found by the name it got when the button was made.
    if (auto* ring = m_more->findChild<ProgressRing*>(u"historyLoadMoreRing"_s))
        ring->setVisible(loading);
    column->addWidget(m_more, 0, Qt::AlignHCenter);
}

QWidget* HistoryTab::dayHeader(const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(u"historyDay"_s);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 8, 0, 0);
    auto* label = mutedLabel(title, u"historyDayTitle"_s, TextStyle::bodyMedium, header);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    headerRow->addWidget(label);
    auto* rule = new Hairline(header);
    // The rule takes all the width the title leaves.
    rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    headerRow->addWidget(rule, 1, Qt::AlignVCenter);
    return header;
}

// A header line for the operation as a whole, then one tile for each of its revisions. Time,
// actor, device and origin are read from the first revision, which stands for all of them.
QWidget* HistoryTab::operationCard(const HistoryOperation& operation, QWidget* parent)
{
    // Every part is made in its parent: a tree made apart and laid in afterwards takes the
    // application's style sheet again at each level it is inserted at.
    auto* card = new HistoryCard(parent);
    card->setObjectName(u"operationCard"_s);
    const HistoryRevision& first = operation.first();

    auto* header = new QWidget(card);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    // Only the time of day is shown, as the date is in the day header above; a revision without a
    // time has no label.
    if (const auto at = revisionTime(first)) {
        QFont font = TextStyles::font(TextStyle::amount);
        font.setPixelSize(12);
        auto* time = mutedLabel(timeFormat(Session::zoneOf(m_session)).format(*at), u"operationTime"_s,
                                TextStyle::bodyMedium, header);
        time->setFont(font);
        row->addWidget(time);
    }
    row->addWidget(historyIconLabel(icon::person, PaletteRole::inkMuted, header));
    auto* actor = new ElidedLabel(revisionActor(first), header);
    actor->setObjectName(u"operationActor"_s);
    QFont bold = TextStyles::font(TextStyle::bodySmall);
    bold.setBold(true);
    actor->setFont(bold);
    actor->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(actor);
    if (first.deviceName) {
        row->addWidget(historyIconLabel(icon::devices, PaletteRole::inkMuted, header));
        row->addWidget(mutedLabel(*first.deviceName, u"operationDevice"_s, TextStyle::bodySmall, header));
    }
    if (const QString origin = originLabel(first.origin); !origin.isEmpty()) {
        // Changes that came in through the offline sync stand out in the warning tone with an
        // icon; other origins get a muted badge without one.
        const bool offline = first.origin == u"offline_sync";
        auto* badge = new StatusBadge(origin, offline ? BadgeInk(kit::warningTone()) : BadgeInk(PaletteRole::inkMuted),
                                      offline ? makeIcon(icon::cloudSync, kit::warningTone()) : QIcon(), false, header);
        badge->setObjectName(u"originBadge"_s);
        row->addWidget(badge);
    }
    // Takes the spare width, so that the revert button stands at the right edge.
    row->addStretch(1);
    if (operation.offersRevert()) {
        auto* revert = makeButton(u"revertOperation"_s, ButtonVariant::Text, header);
        revert->setText(Strings::of(u"history.revert_operation"_s));
        revert->setIcon(makeIcon(icon::undo, PaletteRole::warning));
        // The id is dereferenced without a test, so offersRevert must be true only for an
        // operation whose first revision carries one. Id and size are copied for the click,
        // because `operation` belongs to the groups made in updateHost and is gone by then.
        const QString id = *first.operationId;
        const int size = static_cast<int>(operation.revisions.size());
        connect(revert, &QPushButton::clicked, this,
                [this, id, size] { launch(revertOperation(id, size), u"history operation revert"_s); });
        row->addWidget(new RequiresConnection(revert, header));
    }
    card->addRow(header);
    // The tiles call this after their own revert, when the tab may have been closed; the guarded
    // pointer then makes it do nothing.
    const auto rerun = [state = QPointer(m_state)] {
        if (state)
            state->refresh();
    };
    // The meta line is off because the card's header already tells who and when; a folded tile
    // names its changed fields instead. Its button undoes that one revision, the header's the
    // whole operation.
    for (const HistoryRevision& revision : operation.revisions)
        card->addRow(
            new RevisionTile(revision, m_api, m_company.token(), rerun, false, Session::zoneOf(m_session), card));
    return card;
}

// The refresh also follows an answer that could not be read, because confirmAndRevert gives true
// for it: the revert may have been done.
QCoro::Task<void> HistoryTab::revertOperation(QString operationId, int size)
{
    QPointer<HistoryTab> self(this);
    const bool done =
        co_await confirmAndRevert(this, m_api, m_company.token(), RevertTarget::ofOperation(operationId, size));
    if (done && self)
        m_state->refresh();
}

// Only a failure needs handling here. The new revisions reach the list through the state's changed
// signal, which leads to syncControls and updateHost.
QCoro::Task<void> HistoryTab::loadMore()
{
    QPointer<HistoryTab> self(this);
    const std::optional<QString> failure = co_await m_state->loadMore();
    if (self && failure)
        MessageBar::show(this, *failure, kErrorBarColour, kSaveMessageTime);
}

QCoro::Task<void> HistoryTab::exportCsv()
{
    QPointer<HistoryTab> self(this);
    const HistoryTabState::ExportResult result = co_await m_state->exportCsv();
    // If the tab was closed during the export, the result is dropped without a message.
    if (!self)
        co_return;
    if (result.file) {
        // When m_saveFile is set it takes the place of the usual saving and gets the same three
        // arguments. The result is a local of this coroutine, so the file's name and bytes last
        // until the saving is over.
        if (m_saveFile)
            co_await m_saveFile(this, result.file->fileName, result.file->bytes);
        else
            co_await saveFileWithFeedback(this, result.file->fileName, result.file->bytes);
        co_return;
    }
    MessageBar::show(this, result.failure, kErrorBarColour, kSaveMessageTime);
}

// ---- the view ---------------------------------------------------------------------------------

HistoryView::HistoryView(ApiClient& api, Company company, Session* session, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"historyView"_s);
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* title = textLabel(Strings::of(u"history.title"_s), {.name = u"historyTitle"_s});
    title->setFont(TextStyles::font(TextStyle::titleLarge));
    header->addWidget(title);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"historyTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    // The order of these three calls must match the order in which the pages join the stack below,
    // since the tab's index is used directly as the page's: 0 history, 1 trash, 2 activity.
    m_tabs->addTab(makeIcon(icon::history, PaletteRole::inkMuted), Strings::of(u"history.tab_history"_s));
    m_tabs->addTab(makeIcon(icon::deleteOutline, PaletteRole::inkMuted), Strings::of(u"history.tab_trash"_s));
    m_tabs->addTab(makeIcon(icon::group, PaletteRole::inkMuted), Strings::of(u"history.tab_activity"_s));
    header->addWidget(m_tabs, 1, Qt::AlignLeft);
    column->addLayout(header);

    // The tabs are made in the stack that shows them, so that none takes the style sheet again
    // when laid in.
    m_stack = new QStackedWidget(this);
    // All three tabs are made at once and not at their first showing, so the history tab already
    // sends its requests while the view is being built.
    m_history = new HistoryTab(api, company, session, m_stack);
    m_trash = new TrashTab(api, company, session, m_stack);
    m_activity = new ActivityTab(api, company, session, m_stack);
    m_stack->addWidget(m_history);
    m_stack->addWidget(m_trash);
    m_stack->addWidget(m_activity);
    column->addWidget(m_stack, 1);
    // The bar drives the stack and nothing here leads the other way, so a page has to be changed
    // through the bar.
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    m_tabs->setCurrentIndex(0);
}

// Goes through the tab bar so that the marked tab and the page shown agree. QTabBar ignores an
// index it has no tab for.
void HistoryView::showTab(int index) { m_tabs->setCurrentIndex(index); }

} // namespace kv
