/*
 * Shows the journal entries of one fiscal year as a list or a data grid and runs the actions on
 * them. The controls write into the EntriesRegister in m_state, which asks for a reload; m_query
 * then fetches page 1 and hands it back to the register. Each change of the register queues one
 * refresh, which writes its state to the filter controls and redraws the body. Widgets therefore
 * draw from the register and keep no state of their own that counts. Actions run as coroutines
 * that hold the view through a QPointer and look entries up by id, because view and entries can
 * both go while a request is pending.
 */
#include "features/books/ui/entries_view.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "features/books/logic/entries_buckets.h"
#include "features/books/ui/entries_actions.h"
#include "features/books/ui/entries_grid.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/party_avatar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/document_preview.h"
#include "kit/fields/date_picker_model.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/select_field.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/scroll_room.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/documents.h"
#include "services/endpoints/exports.h"
#include "services/endpoints/history.h"
#include "services/endpoints/third_parties.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The register's own sizes, as the design gives them.
constexpr int kEntriesSearchWidth = 280;
constexpr int kEntriesPartyWidth = 236;
constexpr int kEntriesAccountWidth = 150;
constexpr int kEntriesAmountWidth = 96;
// The header cells and the rows are separate layouts that line up only because both use these
// widths. A width changed in buildListHeader or buildRow alone shifts every column after it.
constexpr int kEntriesDateWidth = 118;
// Room for the journal chip, and for the column's heading in the four languages.
constexpr int kEntriesJournalWidth = 96;
constexpr int kEntriesNumberWidth = 104;
constexpr int kEntriesTotalWidth = 112;
// Holds two 28 px icon buttons and the 18 px chevron, 74 px together. The header has no cell here
// and leaves the same 92 px blank.
constexpr int kEntriesActionsWidth = 92;
constexpr int kEntriesCheckWidth = 30;
// The grid offers up to four actions on a row: preview, PDF, history and reversal.
constexpr int kEntriesGridActionsWidth = 136;
constexpr auto kEntriesMessageTime = std::chrono::seconds(4);
const QColor kEntriesAmber = toneColour(Tone::amber);
const QColor kEntriesBlue = toneColour(Tone::blue);

// Read at each call and not kept, so that a text made later follows the language chosen by then.
QString entriesLanguage() { return AppLocale::instance().code.value(); }

// The number format is read from the preferences at each call. The details pass blankIfZero for
// their debit and credit cells, so that the side a line does not use stays empty instead of
// showing a zero.
QString entriesAmount(const Decimal& value, bool blankIfZero = false)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat, entriesLanguage(), blankIfZero);
}

// Takes the calendar day the value carries, without moving it to another time zone: an entry date
// must not slip to the day before or after.
QString entriesDate(const QDateTime& day)
{
    const QString language = entriesLanguage();
    return QLocale(intlTagFor(language)).toString(day.date(), datePatternFor(language));
}

// The ground is the text colour at 12 % opacity, so one colour gives the whole look. The fixed
// size policy keeps the badge whole; in a narrow row it is the label beside it that gives way.
QLabel* entriesBadge(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* badge = textLabel(text, {.parent = parent});
    QColor tint = colour;
    tint.setAlphaF(0.12);
    applyStyle(badge,
               {StyleRule(u"QLabel"_s).color(colour).background(tint).radius(6).padding(u"1px 6px"_s).fontWeight(600)});
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// A default QColor is invalid, and that is what selects the muted palette role. Callers that pass
// {} for the colour rely on this to reach the parent argument.
QToolButton* entriesIconButton(const QString& objectName, QStringView icon, const QString& tooltip,
                               const QColor& colour = {}, QWidget* parent = nullptr)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setIcon(colour.isValid() ? makeIcon(icon, colour) : makeIcon(icon, PaletteRole::inkMuted));
    b->setToolTip(tooltip);
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(16, 16));
    return b;
}

// A row of the list: a click anywhere outside its controls toggles its details.
class EntriesRowFrame : public QFrame {
public:
    EntriesRowFrame(std::function<void()> onClick, QWidget* parent) : QFrame(parent), m_onClick(std::move(onClick)) {}

protected:
    // Only a left release inside the frame counts, so pressing and then dragging off the row
    // cancels the click. Labels ignore mouse events and let them rise to this frame, while check
    // boxes and buttons keep theirs.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// The arguments are taken by value so that they live in the coroutine's frame. The request must
// outlast the wait for the service, whatever the register changes meanwhile.
QCoro::Task<std::vector<JournalEntry>> entriesFetchPage(ApiClient* api, DossierToken company, std::int64_t fiscalYearId,
                                                        EntryPageRequest request)
{
    // Kept as a named local: it stays in the frame until the awaited call has ended.
    const EntryFilter filter = request.apiFilter();
    ApiClientBookkeeping& books = api->bookkeeping();
    std::vector<JournalEntry> rows =
        co_await books.entries(company, request.sort.ascending, fiscalYearId, request.sort.key, filter);
    co_return rows;
}

} // namespace

EntriesView::EntriesView(ApiClient& api, Company company, FiscalYear year, Session* session, OfflineHub* offline,
                         QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session), m_offline(offline), m_company(std::move(company)),
      m_year(std::move(year))
{
    setObjectName(u"entriesView"_s);
    // Made before the query, whose fetch function asks it for the page request.
    m_state = new EntriesRegister(m_year.id, m_year.code, this);
    // Set before the changed signal is connected, so that the starting mode queues no refresh.
    m_state->setGridMode(gridModeOn());
    // The function is called at each run and reads the register then, so one query object serves
    // every search, filter and sort order.
    m_query = new LiveQuery<std::vector<JournalEntry>>(
        [this] { return entriesFetchPage(&m_api, m_company.token(), m_year.id, m_state->pageRequest(1)); }, {}, this);
    // The register takes each accepted page 1 before the results redraw from it.
    connect(m_query, &LiveQueryBase::changed, this, [this] {
        // The signal also comes while a load is under way or has brought no value; the register
        // then keeps the rows it has. m_page goes up with each accepted page because a new page
        // can put another entry at an address used before, and a row compared by address alone
        // would be kept with its old content.
        if (!m_query->loading() && m_query->value()) {
            ++m_page;
            m_state->setFirstPage(*m_query->value());
        }
    });
    connect(m_state, &EntriesRegister::reloadRequested, this, [this] { m_query->run(); });
    connect(m_state, &EntriesRegister::changed, this, &EntriesView::queueRefresh);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    buildHeader(column);
    buildFilterBar(column);
    // Created after the handler above is connected: Qt calls slots in the order of their
    // connection, so the register is filled before anything this object connects to the query.
    auto* results = new LiveResults<std::vector<JournalEntry>>(
        m_query,
        [this](const std::vector<JournalEntry>&) -> QWidget* {
            auto* host = new QWidget;
            auto* layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
            // The earlier body belonged to the earlier host. With these pointers null, refreshBody
            // cannot take one of its in-place paths into widgets that are going away, and builds
            // the body in the new host.
            m_bodyHost = host;
            m_body = nullptr;
            m_grid = nullptr;
            m_list = nullptr;
            // The body is made once the host is laid in the results (next turn of the loop),
            // so that it is made in place and takes the style sheet once.
            queueRefresh();
            return host;
        },
        [this] { m_state->reload(); }, this);
    m_results = results;
    // The card, the rows and the selection bar take their grounds and lines in style sheets: a
    // theme chosen while the register is open makes the body again in its colours (the card
    // stayed white on the dark page). The grid form is made again too, not only given its rows;
    // queued: the theme installs its fonts after its palette.
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, this,
        [this] {
            // With both null, refreshBody passes over the grid path and the in-place list path and
            // reaches buildBody. m_body stays set, because the scroll position is read from it and
            // it still has to be hidden and deleted.
            m_grid = nullptr;
            m_list = nullptr;
            refreshBody();
        },
        Qt::QueuedConnection);
    column->addWidget(results, 1);
    installShortcuts();

    // Any change of the preferences arrives here, not only the display mode; the register is then
    // told the mode that holds.
    AppPreferences::instance().state.listen(this,
                                            [this](const AppPreferencesState&) { m_state->setGridMode(gridModeOn()); });

    m_query->run();
    // The parties load beside the entries, and neither waits for the other. The task copies the
    // API pointer and the token, so it touches the view only through self, which is tested after
    // the wait.
    launch(
        [self = QPointer<EntriesView>(this), api = &m_api, token = m_company.token()]() -> QCoro::Task<void> {
            try {
                std::vector<ThirdParty> list = co_await entryThirdParties(api, token);
                if (self) {
                    self->m_parties = entries::sortedParties(std::move(list));
                    self->refreshFilterControls();
                }
            } catch (const std::exception&) {
                // The filter keeps its all-parties item only.
            }
        },
        u"entries third parties"_s);
    // Gives the controls their starting look while the parties are still loading; the party field
    // then offers its first item only.
    refreshFilterControls();
}

// The query's fetch function reads m_company and m_year through this. The query is a child object,
// deleted by the base class only after those members are gone, so it is stopped here while they
// still exist.
EntriesView::~EntriesView() { m_query->dispose(); }

// Joins all changes of one turn of the event loop into a single redraw. The delay also matters for
// lifetime: a click in a row changes the register, and updateList may delete that row. Done at
// once, the redraw would destroy the widget whose handler is still running.
void EntriesView::queueRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change raised during the refresh queues another one
        // instead of being lost.
        m_refreshQueued = false;
        refreshFilterControls();
        refreshBody();
    });
}

// The pointers lead into the register's own pages, the first page before the later ones. They hold
// only until those pages change, so the result is for immediate use and must not be kept across a
// wait.
std::vector<const JournalEntry*> EntriesView::loadedEntries() const
{
    std::vector<const JournalEntry*> loaded;
    for (const JournalEntry& e : m_state->firstPage())
        loaded.push_back(&e);
    for (const JournalEntry& e : m_state->extraPages())
        loaded.push_back(&e);
    return loaded;
}

void EntriesView::loadUsers()
{
    // Asked for once, when details first name an author: the list itself needs no names.
    if (m_usersAsked)
        return;
    // Set before the request and left set when it fails, so one view asks at most once.
    m_usersAsked = true;
    launch(
        [self = QPointer<EntriesView>(this), api = &m_api, token = m_company.token()]() -> QCoro::Task<void> {
            std::vector<HistoryUser> users;
            try {
                users = co_await api->history().historyUsers(token);
            } catch (const std::exception&) {
                co_return; // the details keep the author's number
            }
            if (!self)
                co_return;
            self->m_users = std::move(users);
            // RowLook does not include the user names, so updateList would keep an open row as it
            // was drawn. The author labels already shown are therefore found by object name and
            // given their new text from the id in their userId property.
            for (QLabel* author : self->findChildren<QLabel*>(u"entryAuthor"_s))
                author->setText(entries::authorText(author->property("userId").toLongLong(), self->m_users));
        },
        u"entries users"_s);
}

bool EntriesView::gridModeOn() const { return AppPreferences::instance().state.value().gridMode; }

// Inside the class this name hides the free function kv::runAction, which is why reverse() writes
// the namespace to reach the one that takes a busy switch.
void EntriesView::runAction(std::function<QCoro::Task<void>()> action, QString what)
{
    launch(std::move(action), std::move(what));
}

// ---- header and filters --------------------------------------------------------------------------

void EntriesView::buildHeader(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    auto* title = textLabel(Strings::of(u"entries.title"_s, {{u"code"_s, m_year.code}}));
    title->setObjectName(u"entriesTitle"_s);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    row->addWidget(title);
    row->addStretch(1);

    m_search = new QLineEdit;
    m_search->setObjectName(u"entriesSearch"_s);
    m_search->setFixedWidth(kEntriesSearchWidth);
    m_search->setPlaceholderText(Strings::of(u"entries.search_hint"_s));
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    keepHintWhole(m_search);
    // Every change of the text goes to the register, unlike the account and amount fields, which
    // pass theirs on when editing is finished.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->setSearch(text); });
    row->addWidget(m_search);

    auto* refresh = entriesIconButton(u"entriesRefresh"_s, u"refresh", Strings::of(u"common.refresh"_s));
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->reload(); });
    row->addWidget(refresh);
    row->addWidget(exportMenuButton(false));

    auto* recurring = new QPushButton(makeIcon(u"repeat", PaletteRole::ink), Strings::of(u"recurring.button"_s));
    recurring->setObjectName(u"entriesRecurring"_s);
    connect(recurring, &QPushButton::clicked, this, [this] {
        runAction(
            [self = QPointer<EntriesView>(this)]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                // The dialog can stay open for long, so self is tested again afterwards. The list
                // is loaded again only if the dialog reports that entries were generated.
                const bool generated =
                    co_await showRecurringEntriesDialog(self, self->m_api, self->m_company, self->m_offline);
                if (self && generated)
                    self->m_state->reload();
            },
            u"recurring entries"_s);
    });
    row->addWidget(recurring);
    // The widgets of the row were made without a parent. Joining the row to the view's own layout
    // gives them one, and with it their owner.
    column->addLayout(row);
}

// Serves both the header and the selection bar, and forSelection is carried through to
// exportEntries to choose what is exported. The caller gets the RequiresConnection wrapper, not
// the button, and must lay out the wrapper.
QWidget* EntriesView::exportMenuButton(bool forSelection)
{
    auto* button = new QToolButton;
    button->setObjectName(forSelection ? u"entriesExportSelection"_s : u"entriesExportList"_s);
    tracePlace(button, button->objectName());
    button->setText(Strings::of(forSelection ? u"ent.export"_s : u"ent.export_list"_s));
    button->setToolTip(Strings::of(forSelection ? u"ent.export"_s : u"ent.export_list_tip"_s));
    button->setIcon(makeIcon(u"download", forSelection ? PaletteRole::onAccent : PaletteRole::ink));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    const auto add = [&](const QString& key, QStringView icon, const QString& format) {
        QAction* action = menu->addAction(makeIcon(icon, PaletteRole::ink), Strings::of(key));
        action->setObjectName(u"export_"_s + format);
        // The format is copied into the handler: the menu lives on after this function and its
        // local references have ended.
        connect(action, &QAction::triggered, this, [this, format, forSelection] {
            runAction(
                [self = QPointer<EntriesView>(this), format, forSelection]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->exportEntries(format, forSelection);
                },
                u"entries export"_s);
        });
    };
    add(u"ent.export_xlsx"_s, u"grid_on", u"xlsx"_s);
    add(u"ent.export_csv"_s, u"description", u"csv"_s);
    // The archive of documents is built from the ids of the selected entries' documents, so it has
    // no meaning for the whole list.
    if (forSelection)
        add(u"ent.export_docs"_s, u"folder_zip", u"docs"_s);
    button->setMenu(menu);
    // The selection bar can be made while an export is running, so a new button takes the present
    // state and does not wait for the next refresh.
    button->setEnabled(!m_state->exportRunning());
    // Remembered so that refreshFilterControls can switch all export buttons together. Those of
    // earlier selection bars are deleted with their bar, and the loop there skips entries that
    // have become null.
    m_exportButtons.append(button);
    return new RequiresConnection(button);
}

// Journal, period and party each change their own part of a copy of the register's filters and
// hand the whole copy back, so the other filters stay as they were. The way back, from register to
// control, is refreshFilterControls.
void EntriesView::buildFilterBar(QVBoxLayout* column)
{
    // The filters wrap onto a second row in a narrow window rather than squeezing the period
    // and the hints out of their texts.
    auto* barBox = new QWidget;
    barBox->setObjectName(u"entriesFilterBar"_s);
    constexpr int kGap = 8;
    auto* bar = new FlowLayout(kGap, barBox);
    bar->setContentsMargins(0, 0, 0, 0);
    m_journals = new SegmentedControl;
    setTourAnchor(m_journals, u"tour2.entries.journals"_s);
    m_journals->setObjectName(u"entriesJournals"_s);
    m_journals->setGroupLabel(Strings::of(u"flt2.journal"_s));
    QList<Segment> segments;
    // An invalid QVariant stands for all journals. The handler below turns it into an empty
    // filter, and refreshFilterControls sets the same value to select this segment again.
    segments.append(Segment{QVariant(), Strings::of(u"common.all"_s), {}, {}, Strings::of(u"flt2.all_journals"_s)});
    for (const Journal& j : m_company.journals)
        segments.append(Segment{QVariant::fromValue<qint64>(j.id), j.code, {}, {}, j.label});
    m_journals->setSegments(segments);
    connect(m_journals, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        EntryFilters f = m_state->filters();
        f.journalId = value.isValid() ? std::optional<std::int64_t>(value.toLongLong()) : std::nullopt;
        m_state->setFilters(f);
    });
    // The segments keep their full labels; the bar wraps nothing, so the journals come first.
    m_journals->ensurePolished();
    m_journals->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width is measured after polishing, since the style sheet changes it. Each segment counts
    // for at least 64 px: five journals and the first segment make six, so the control is never
    // narrower than 384 px, even with short codes.
    m_journals->setMinimumWidth(std::max(m_journals->sizeHint().width(), 64 * int(segments.size())));
    bar->addWidget(m_journals);

    m_period = new DateRangeButton;
    m_period->setObjectName(u"entriesPeriod"_s);
    m_period->setClearable(true);
    m_period->setVatRegime(m_company.vatRegime);
    m_period->setPlaceholder(Strings::of(u"flt.fiscal_year"_s, {{u"code"_s, m_year.code}}));
    m_period->setTooltipText(
        dates::fmtRange(DateRange{m_year.startsOn.date(), m_year.endsOn.date()}, entriesLanguage()));
    // Captures the API pointer and the token but not the view, so a load under way does not depend
    // on the view's members.
    m_period->setBucketLoader([api = &m_api, token = m_company.token()]() -> QCoro::Task<QList<PeriodBucket>> {
        const std::vector<EntryBucket> buckets = co_await entryPeriodBuckets(api, token);
        QList<PeriodBucket> out;
        for (const EntryBucket& b : buckets)
            out.append(PeriodBucket{b.year, b.quarter, b.count});
        co_return out;
    });
    // Both ends are set or cleared together. refreshFilterControls reads both as soon as
    // hasPeriod() is true.
    connect(m_period, &DateRangeButton::changeRequested, this, [this](std::optional<DateRange> range) {
        EntryFilters f = m_state->filters();
        f.from = range ? std::optional<QDate>(range->start) : std::nullopt;
        f.to = range ? std::optional<QDate>(range->end) : std::nullopt;
        m_state->setFilters(f);
    });
    bar->addWidget(m_period);

    m_party = new SelectField;
    m_party->setObjectName(u"entriesParty"_s);
    m_party->setFixedWidth(kEntriesPartyWidth);
    m_party->setHint(Strings::of(u"flt.all_third_parties"_s));
    m_party->setSearchThreshold(6);
    connect(m_party, &SelectField::changeRequested, this, [this](const QVariant& value) {
        EntryFilters f = m_state->filters();
        f.thirdPartyId = value.isValid() ? std::optional<std::int64_t>(value.toLongLong()) : std::nullopt;
        m_state->setFilters(f);
    });
    bar->addWidget(m_party);

    m_account = new QLineEdit;
    m_account->setObjectName(u"entriesAccount"_s);
    m_account->setPlaceholderText(Strings::of(u"flt2.account_hint"_s));
    m_account->setFixedWidth(kEntriesAccountWidth);
    keepHintWhole(m_account);
    m_account->setToolTip(Strings::of(u"flt2.account_tooltip"_s));
    m_account->addAction(makeIcon(u"account_tree", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // Sent on Enter or when the field loses the focus, so a half-typed account number does not
    // filter the list.
    connect(m_account, &QLineEdit::editingFinished, this, [this] { m_state->commitAccount(m_account->text()); });
    bar->addWidget(m_account);

    const auto amountField = [&](const QString& name, const QString& hintKey) {
        auto* field = new QLineEdit;
        field->setObjectName(name);
        field->setFixedWidth(kEntriesAmountWidth);
        field->setAlignment(Qt::AlignRight);
        field->setPlaceholderText(Strings::of(hintKey));
        field->setToolTip(Strings::of(u"flt.amount"_s));
        return field;
    };
    m_min = amountField(u"entriesAmountMin"_s, u"flt.amount_min"_s);
    m_min->addAction(makeIcon(u"euro", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_max = amountField(u"entriesAmountMax"_s, u"flt.amount_max"_s);
    // The first argument says which end of the range the text is for: true for the minimum, false
    // for the maximum.
    connect(m_min, &QLineEdit::editingFinished, this, [this] { m_state->commitAmount(true, m_min->text()); });
    connect(m_max, &QLineEdit::editingFinished, this, [this] { m_state->commitAmount(false, m_max->text()); });
    // The range wraps as one: the bar's flow put "Max" alone on the next line when the window
    // left room for "Min" and the dash only.
    auto* range = new QWidget;
    range->setObjectName(u"entriesAmountRange"_s);
    auto* rangeRow = new QHBoxLayout(range);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeRow->setSpacing(kGap);
    rangeRow->addWidget(m_min);
    auto* dash = textLabel(u"–"_s);
    setTextTone(dash, TextTone::muted);
    rangeRow->addWidget(dash);
    rangeRow->addWidget(m_max);
    bar->addWidget(range);
    column->addWidget(barBox);

    m_activeLine = new QWidget;
    m_activeLine->setObjectName(u"entriesActiveFilters"_s);
    auto* line = new QHBoxLayout(m_activeLine);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    setIconPixmap(icon, u"filter_list", PaletteRole::inkMuted, 16);
    line->addWidget(icon);
    m_activeText = textLabel(QString());
    m_activeText->setObjectName(u"entriesActiveText"_s);
    line->addWidget(m_activeText, 1);
    auto* reset = new QPushButton(Strings::of(u"flt.reset"_s));
    reset->setObjectName(u"entriesReset"_s);
    setButtonVariant(reset, ButtonVariant::Text);
    // These three fields are emptied by hand because refreshFilterControls writes back only
    // journal, period and party. Clearing a field in code does not raise editingFinished, so
    // nothing is committed here and resetFilters makes the change on its own.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_account->clear();
        m_min->clear();
        m_max->clear();
        m_state->resetFilters();
    });
    line->addWidget(reset);
    column->addWidget(m_activeLine);
}

// Copies the register's filters to the controls; it runs at each queued refresh and once more when
// the parties arrive. Calling it again with nothing changed gives the same result.
void EntriesView::refreshFilterControls()
{
    const EntryFilters& f = m_state->filters();
    // A journal that the company does not list has no segment to select. The control then shows
    // the one for all journals, while the filter in the register is left as it is.
    const bool known = f.journalId
                       && std::any_of(m_company.journals.begin(), m_company.journals.end(),
                                      [&](const Journal& j) { return j.id == *f.journalId; });
    m_journals->setValue(known ? QVariant::fromValue<qint64>(*f.journalId) : QVariant());
    m_period->setRange(f.hasPeriod() ? std::optional<DateRange>(DateRange{*f.from, *f.to}) : std::nullopt);
    // Made again each time, because the parties arrive after the first call. The first item has no
    // value, and that is what the handler reads as no party filter.
    QList<SelectItem> items;
    SelectItem all;
    all.label = Strings::of(u"flt.all_third_parties"_s);
    items.append(all);
    bool partyKnown = false;
    for (const ThirdParty& p : m_parties) {
        SelectItem item;
        item.value = QVariant::fromValue<qint64>(p.id);
        item.label = p.name;
        items.append(item);
        // An empty optional never equals an id, so partyKnown can be true only when a party is
        // filtered. The dereference below depends on this.
        partyKnown = partyKnown || (f.thirdPartyId == p.id);
    }
    m_party->setItems(items);
    m_party->setValue(partyKnown ? QVariant::fromValue<qint64>(*f.thirdPartyId) : QVariant());

    const int count = m_state->activeFilterCount();
    m_activeLine->setVisible(count > 0);
    if (count > 0) {
        const QString head = count == 1 ? Strings::of(u"flt.active_one"_s)
                                        : Strings::of(u"flt.active_many"_s, {{u"count"_s, QString::number(count)}});
        // The register puts the parts together, while the wording of periods and amounts is passed
        // in from here, where language and number format are known. Three active filters give the
        // heading with the count 3, then the parts, all joined by middle dots.
        const QStringList parts = m_state->activeFilterSummary(
            m_company.journals, m_parties,
            [](const QDate& from, const QDate& to) {
                return dates::periodLabel(DateRange{from, to}, entriesLanguage());
            },
            [](const Decimal& d) { return entriesAmount(d); });
        m_activeText->setText(head + u" · "_s + parts.join(u" · "_s));
    }
    for (const auto& b : m_exportButtons)
        if (b)
            b->setEnabled(!m_state->exportRunning());
}

// ---- results -------------------------------------------------------------------------------------

void EntriesView::refreshBody()
{
    // There is no host until the results have called their builder, yet the register can change
    // before that. Past this point there are three ways: a grid gets new rows, a list is updated
    // in place, or the body is built anew.
    if (!m_bodyHost)
        return;
    qCDebug(lcUi).noquote() << "entries shown" << m_state->visibleRows().size();
    if (const auto open = m_state->expanded())
        qCDebug(lcUi).noquote() << "entries expanded" << *open;
    // The grid keeps its scroll position and sort while pages come in.
    if (m_state->gridMode() && m_grid && !m_state->visibleRows().empty()) {
        // EntriesGridRows borrows entry pointers from the register, so a changed set of rows needs
        // a new object. With no rows left this path is not taken and the grid is built again.
        m_grid->setRows(std::make_shared<EntriesGridRows>(m_state->visibleRows()));
        // The footer is made again too, since its count, its button or its very presence may have
        // changed.
        m_grid->setFooter(buildFooter());
        return;
    }
    // The list follows every change (a tick, an unfolded entry) in place, making again only the
    // parts whose look changed: it keeps its place, and scrolls by what the selection bar takes or
    // gives back, so that the row under the pointer stays under it.
    const auto listPlace = [](QWidget* body) -> std::pair<QScrollArea*, int> {
        if (!body)
            return {nullptr, 0};
        // Returns the scroll area with the height the selection bar takes above the card, gap
        // included: a bar of 44 px and a spacing of 8 give 52. For the grid or the empty text
        // there is no such scroll area, and the caller stops at that.
        auto* scroll = body->findChild<QScrollArea*>(u"entriesScroll"_s);
        auto* bar = body->findChild<QWidget*>(u"entriesSelectionBar"_s);
        const auto* column = body->layout();
        return {scroll, bar ? bar->height() + (column ? column->spacing() : 0) : 0};
    };
    // Read before anything is rebuilt, because updateList may delete the bar whose height is
    // needed.
    const auto [keptScroll, keptBar] = listPlace(m_body);
    const int keptValue = keptScroll ? keptScroll->verticalScrollBar()->value() : 0;
    const bool inPlace = !m_state->gridMode() && m_list && m_body == m_list && !m_state->visibleRows().empty();
    {
        // The keyboard keeps its place among the rows, made again or kept.
        std::optional<FocusKeep> keep;
        // Lives until the end of this block, so it spans both the in-place update and the full
        // rebuild, and is over before the scroll position is worked out.
        if (m_results)
            keep.emplace(m_results->focusHold(), m_bodyHost);
        if (inPlace) {
            updateList();
        } else {
            if (m_body) {
                // Hidden at once because deleteLater acts only when the event loop runs again;
                // until then the old and the new body would stand in the host together.
                m_body->hide();
                m_body->deleteLater();
            }
            m_grid = nullptr;
            m_list = nullptr;
            // Made inside the host from the first widget on: a tree made apart and then laid
            // in takes the application's style sheet again at every level it is inserted at.
            m_body = buildBody(m_bodyHost);
            m_bodyHost->layout()->addWidget(m_body);
            // A widget added to a parent that is already visible stays hidden until it is shown.
            // If the host is hidden, the body appears along with it.
            if (m_bodyHost->isVisible())
                m_body->show();
        }
    }
    if (!keptScroll || !m_bodyHost->isVisible())
        return;
    m_body->show();
    // The layouts are run now, from the outside in: the host, then the body's column, then the
    // rows. Otherwise the new bar would not have its height yet, and the scroll range would still
    // be that of the old rows and cut the wanted value short.
    m_bodyHost->layout()->activate();
    const auto [scroll, bar] = listPlace(m_body);
    if (!scroll)
        return;
    if (auto* column = m_body->layout())
        column->activate();
    if (auto* rows = scroll->widget(); rows && rows->layout())
        rows->layout()->activate();
    // With the list at 300 and a new bar that takes 52, the list goes to 352; when the bar leaves,
    // 352 - 52 brings it back to 300. Near the top the result can be negative, and the scroll bar
    // then stops at its minimum.
    const int wanted = keptValue + bar - keptBar;
    // Rows that fit the list cannot scroll by the bar's height: they get room below them.
    growForScroll(scroll, wanted);
    scroll->verticalScrollBar()->setValue(wanted);
}

QWidget* EntriesView::buildBody(QWidget* parent)
{
    // The grid comes first because it has its own text for an empty register. The separate label
    // below is for the list only.
    if (m_state->gridMode()) {
        QWidget* grid = buildGrid();
        // buildGrid makes the grid without a parent; from here on the host owns it.
        grid->setParent(parent);
        return grid;
    }
    if (m_state->visibleRows().empty()) {
        auto* empty = textLabel(Strings::of(u"entries.empty"_s), {.parent = parent});
        empty->setObjectName(u"entriesEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    return buildList(parent);
}

QWidget* EntriesView::buildList(QWidget* parent)
{
    // Makes only the lasting frame: the card, the scroll area and an empty column for the rows.
    // Header, selection bar and rows come from updateList, which finds nothing recorded and so
    // makes all of them.
    auto* outer = new QWidget(parent);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const Palette& pal = Palette::current();

    auto* card = new QFrame(outer);
    card->setObjectName(u"entriesCard"_s);
    applyStyle(card, {StyleRule(u"QFrame#entriesCard"_s).background(pal.surface()).border(pal.border()).radius(12)});
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);

    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(u"entriesScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget(scroll->viewport());
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // Keeps a few rows at the top instead of spreading them over the height. updateList takes it
    // out with the other items and adds it again.
    rowsColumn->addStretch(1);
    scroll->setWidget(rows);
    cardColumn->addWidget(scroll, 1);
    column->addWidget(card, 1);

    // updateList works on these members alone, so all of them must describe the new tree before it
    // is called.
    m_list = outer;
    m_listCard = card;
    m_listRows = rows;
    m_listBar = nullptr;
    m_listHeader = nullptr;
    m_listBarCount = 0;
    m_listHeaderLook = {};
    // Forgets the records without deleting their widgets: those belong to the earlier body and go
    // with it.
    m_listRowsShown.clear();
    updateList();
    return outer;
}

void EntriesView::updateList()
{
    // Brings the list to the register's state and makes again only what looks different. New
    // widgets have to be shown by hand when the list is already on screen; in a list not yet shown
    // they appear together with it.
    const bool shown = m_list->isVisible();
    const auto showNew = [shown](QWidget* made) {
        if (shown)
            made->show();
    };
    auto* column = static_cast<QVBoxLayout*>(m_list->layout());
    const qsizetype selected = m_state->selection().size();
    // The count is written into the bar when it is made, so going from 3 to 4 selected entries
    // replaces the bar. With nothing selected there is none.
    if (selected != m_listBarCount || (selected > 0 && !m_listBar)) {
        delete m_listBar;
        m_listBarCount = selected;
        if (selected > 0) {
            m_listBar = buildSelectionBar(m_list);
            column->insertWidget(0, m_listBar);
            showNew(m_listBar);
        }
    }
    // Holds the two things the header draws from the register, the state of the select-all box and
    // the sort order. While both are equal, the header stays.
    const HeaderLook header{int(m_state->headerCheck()), m_state->sort()};
    if (!m_listHeader || header != m_listHeaderLook) {
        delete m_listHeader;
        m_listHeaderLook = header;
        m_listHeader = buildListHeader(m_listCard);
        static_cast<QVBoxLayout*>(m_listCard->layout())->insertWidget(0, m_listHeader);
        showNew(m_listHeader);
    }

    // Rows whose look is unchanged stay; the others are made anew, in their place.
    std::vector<std::pair<std::int64_t, ListRow>> old = std::move(m_listRowsShown);
    // A vector that has been moved from has no guaranteed content, so it is emptied before it is
    // filled again.
    m_listRowsShown.clear();
    const auto& visible = m_state->visibleRows();
    auto* rowsColumn = static_cast<QVBoxLayout*>(m_listRows->layout());
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const JournalEntry& entry = *visible[i];
        const bool open = m_state->expanded() == entry.id;
        // Lists what the drawing of a row depends on. The number of later pages is included
        // because the reversal badge is worded from the loaded entries. The entry being reversed
        // counts for an open row only, as just the details show it: starting a reversal leaves
        // closed rows alone. A new input to buildRow or buildDetails must be added here, or rows
        // will keep an outdated look.
        const RowLook look{&entry,
                           m_page,
                           m_state->extraPages().size(),
                           int(i) == m_state->cursor(),
                           m_state->selection().contains(entry.id),
                           open,
                           open ? m_state->beingReversed() : std::nullopt};
        ListRow kept;
        // Matched by id, so a row keeps its widgets when the sort order moves it. A match is taken
        // out of the old records; if an id came twice, the second one would find nothing and get
        // widgets of its own.
        const auto was = std::find_if(old.begin(), old.end(), [&](const auto& r) { return r.first == entry.id; });
        if (was != old.end()) {
            kept = std::move(was->second);
            old.erase(was);
            // Only the row is made again. Its divider looks the same for every entry and is kept.
            if (kept.look != look || !kept.row) {
                delete kept.row;
                kept.row = nullptr;
            }
        }
        if (!kept.divider) {
            auto* divider = new QFrame(m_listRows);
            divider->setFixedHeight(1);
            applyStyle(divider, {StyleRule().background(Palette::current().border())});
            kept.divider = divider;
        }
        if (!kept.row)
            kept.row = buildRow(entry, int(i), m_listRows);
        kept.look = look;
        m_listRowsShown.emplace_back(entry.id, std::move(kept));
    }
    // What is still in the old records is no longer visible: each entry that is shown has taken
    // its own record out above.
    for (auto& [id, gone] : old) {
        delete gone.row;
        delete gone.divider;
    }
    // Laid again in the order shown: the kept widgets keep their parent, so they take no style
    // again; only the ones just made are shown for the first time.
    while (QLayoutItem* item = rowsColumn->takeAt(0))
        delete item;
    // Emptying the layout deleted its items only; the widgets stayed children of m_listRows. Each
    // row is laid after its divider, so there is a line above every row and none below the last.
    for (auto& [id, r] : m_listRowsShown) {
        rowsColumn->addWidget(r.divider);
        rowsColumn->addWidget(r.row);
        showNew(r.divider);
        showNew(r.row);
    }
    rowsColumn->addStretch(1);
    // What was made again joins the window's Tab chain at its end: Tab reaches it where it
    // stands, the rows first, then the card and the bar that hold them.
    stackAsLaidOut(rowsColumn);
    stackAsLaidOut(m_listCard->layout());
    stackAsLaidOut(column);
}

// Draws the number of selected entries as it is at this moment. The label does not follow later
// changes; updateList replaces the whole bar when the number differs.
QWidget* EntriesView::buildSelectionBar(QWidget* parent)
{
    const Palette& pal = Palette::current();
    auto* bar = new QFrame(parent);
    bar->setObjectName(u"entriesSelectionBar"_s);
    QColor tint = pal.accent();
    tint.setAlphaF(0.08);
    QColor edge = pal.accent();
    edge.setAlphaF(0.25);
    applyStyle(bar, {StyleRule(u"QFrame#entriesSelectionBar"_s).background(tint).border(edge).radius(12)});
    auto* row = new QHBoxLayout(bar);
    auto* icon = new QLabel(bar);
    setIconPixmap(icon, u"check_circle", PaletteRole::accent, 18);
    row->addWidget(icon);
    auto* count = textLabel(Strings::plural(u"ent.sel_count"_s, m_state->selection().size(),
                                            {{u"count"_s, QString::number(m_state->selection().size())}}),
                            {.parent = bar});
    count->setObjectName(u"entriesSelectionCount"_s);
    QFont f = count->font();
    f.setWeight(QFont::DemiBold);
    count->setFont(f);
    row->addWidget(count);
    auto* all = new QPushButton(Strings::of(u"ent.select_all"_s), bar);
    setButtonVariant(all, ButtonVariant::Text);
    connect(all, &QPushButton::clicked, this, [this] { m_state->selectAllVisible(); });
    row->addWidget(all);
    auto* clear = new QPushButton(Strings::of(u"ent.clear"_s), bar);
    clear->setObjectName(u"entriesSelectionClear"_s);
    setButtonVariant(clear, ButtonVariant::Text);
    connect(clear, &QPushButton::clicked, this, [this] { m_state->clearSelection(); });
    row->addWidget(clear);
    row->addStretch(1);
    row->addWidget(exportMenuButton(true));
    return bar;
}

QWidget* EntriesView::buildListHeader(QWidget* parent)
{
    // Column header with the select-all box and the sort cells.
    auto* header = new QWidget(parent);
    // The margins, widths, stretches and gaps here repeat those of buildRow, and a change on one
    // side needs the same change on the other.
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 6, 12, 6);
    auto* all = new QCheckBox(header);
    all->setObjectName(u"entriesSelectAll"_s);
    // The third state shows that some of the visible rows are selected.
    all->setTristate(true);
    const HeaderCheck check = m_state->headerCheck();
    all->setCheckState(check == HeaderCheck::all    ? Qt::Checked
                       : check == HeaderCheck::some ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
    all->setFixedWidth(kEntriesCheckWidth);
    // The handler pays no attention to the state the click gave the box and lets the register
    // decide. It listens to clicked because setting the state in code does not raise that signal.
    connect(all, &QCheckBox::clicked, this, [this] { m_state->toggleAllVisible(); });
    h->addWidget(all);
    // A width above zero fixes the cell; zero lets it grow by its stretch. The key must be one the
    // register sorts by, since it is compared with the present sort and passed to toggleSort.
    const auto sortCell = [&](const QString& key, const QString& labelKey, int width, int stretch, bool right) {
        auto* b = new QToolButton(header);
        b->setObjectName(u"sort_"_s + key);
        b->setAutoRaise(true);
        b->setText(Strings::of(labelKey).toUpper());
        b->setToolTip(Strings::of(u"ent.sort_tip"_s));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // In a right-aligned column the direction is turned round, which puts the arrow to the
        // right of the text.
        b->setLayoutDirection(right ? Qt::RightToLeft : Qt::LeftToRight);
        const bool sorted = m_state->sort().key == key;
        b->setIcon(sorted
                       ? makeIcon(m_state->sort().ascending ? u"arrow_upward" : u"arrow_downward", PaletteRole::accent)
                       : makeIcon(u"unfold_more", PaletteRole::border));
        b->setIconSize(QSize(12, 12));
        QFont f = b->font();
        f.setBold(true);
        f.setPixelSize(11);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        b->setFont(f);
        if (sorted)
            setTextColour(b, Palette::current().accent());
        if (width > 0)
            b->setFixedWidth(width);
        else
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, key] { m_state->toggleSort(key); });
        h->addWidget(b, stretch);
    };
    sortCell(u"date"_s, u"grid.col.date"_s, kEntriesDateWidth, 0, false);
    sortCell(u"journal"_s, u"grid.col.journal"_s, kEntriesJournalWidth, 0, false);
    sortCell(u"number"_s, u"grid.col.number"_s, kEntriesNumberWidth, 0, false);
    // Label and party share the remaining width 5 to 3, as in the rows: of 800 free pixels the
    // label takes 500 and the party 300.
    sortCell(u"label"_s, u"grid.col.label"_s, 0, 5, false);
    h->addSpacing(12);
    sortCell(u"third_party"_s, u"grid.col.third_party"_s, 0, 3, false);
    sortCell(u"amount"_s, u"grid.col.amount"_s, kEntriesTotalWidth, 0, true);
    // Stands for the column of row buttons, which has no heading, and keeps the cells before it
    // above their columns.
    h->addSpacing(kEntriesActionsWidth);
    return header;
}

// The entry belongs to the register and may be gone when a button is pressed, so the handlers
// capture its id or copies of values and never the reference. The index serves only to find out
// whether the cursor is on this row.
QWidget* EntriesView::buildRow(const JournalEntry& entry, int index, QWidget* parent)
{
    const Palette& pal = Palette::current();
    const std::int64_t id = entry.id;
    // Each widget is made in its parent: the row takes the style sheet once, as it is first shown.
    auto* wrap = new QWidget(parent);
    wrap->setObjectName(u"entryRow_"_s + QString::number(id));
    auto* wrapColumn = new QVBoxLayout(wrap);
    wrapColumn->setContentsMargins(0, 0, 0, 0);
    wrapColumn->setSpacing(0);
    auto* row = new EntriesRowFrame([this, id] { m_state->toggleExpanded(id); }, wrap);
    row->setObjectName(u"entryLine"_s);
    if (index == m_state->cursor()) {
        QColor tint = pal.accent();
        tint.setAlphaF(0.08);
        applyStyle(row, {StyleRule(u"QFrame#entryLine"_s).background(tint)});
    }
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 4, 12, 4);
    row->setMinimumHeight(40);

    auto* check = new QCheckBox(row);
    check->setObjectName(u"entryCheck"_s);
    // Set before the signal is connected, so drawing a selected row does not report a selection
    // back to the register.
    check->setChecked(m_state->selection().contains(id));
    check->setFixedWidth(kEntriesCheckWidth);
    connect(check, &QCheckBox::toggled, this, [this, id](bool on) { m_state->setSelected(id, on); });
    h->addWidget(check);

    auto* date = new QWidget(row);
    date->setFixedWidth(kEntriesDateWidth);
    auto* dateRow = new QHBoxLayout(date);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(4);
    // The lock marks an entry whose date falls in a locked period of the fiscal year.
    if (entries::periodLocked(m_year, entry.entryDate)) {
        auto* lock = new QLabel(date);
        lock->setObjectName(u"entryLock"_s);
        setIconPixmap(lock, u"lock", PaletteRole::inkMuted, 12);
        lock->setToolTip(Strings::of(u"imports.period_closed_tooltip"_s));
        dateRow->addWidget(lock);
    }
    dateRow->addWidget(textLabel(entriesDate(entry.entryDate), {.parent = date}));
    dateRow->addStretch(1);
    h->addWidget(date);

    auto* chipBox = new QWidget(row);
    chipBox->setFixedWidth(kEntriesJournalWidth);
    auto* chipRow = new QHBoxLayout(chipBox);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addWidget(new JournalChip(entry.journal.code, entry.journal.type, std::nullopt, std::nullopt, chipBox));
    chipRow->addStretch(1);
    h->addWidget(chipBox);

    auto* number = textLabel(entry.formattedNumber(), {.parent = row});
    number->setFixedWidth(kEntriesNumberWidth);
    number->setToolTip(entry.formattedNumber());
    h->addWidget(number);

    // Label column: the label without the party, else the reference, else the full label.
    auto* labelBox = new QWidget(row);
    auto* labelRow = new QHBoxLayout(labelBox);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    const auto stripped = entries::labelWithoutParty(entry.label, entry.thirdPartyName);
    // Trimmed, so that a reference made of blanks counts as none and the full label is shown
    // instead.
    const QString reference = entry.reference.value_or(QString()).trimmed();
    const QString shown = stripped ? *stripped : (!reference.isEmpty() ? reference : entry.label);
    auto* label = textLabel(shown, {.parent = labelBox});
    label->setObjectName(u"entryLabel"_s);
    label->setToolTip(entry.label);
    QFont lf = label->font();
    lf.setWeight(stripped ? QFont::Medium : QFont::Normal);
    lf.setStrikeOut(entry.isReversed());
    label->setFont(lf);
    // The muted colour marks a text that stands in for the label: the reference, or the full label
    // with the party still in it.
    if (!stripped)
        setTextColour(label, roleColour(pal, PaletteRole::inkMuted));
    label->setMinimumWidth(40);
    // With the Ignored policy the text's own length has no say in the layout. A long label would
    // otherwise widen its column and push the fixed columns out of line with the header.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelRow->addWidget(label, 1);
    if (entry.pendingSync)
        labelRow->addWidget(entriesBadge(Strings::of(u"grid.pending_sync"_s), pal.warning(), labelBox));
    if (entry.isReversed())
        labelRow->addWidget(entriesBadge(Strings::of(u"entries.reversed_badge"_s), kEntriesAmber, labelBox));
    // The reversed entry is looked for among the loaded ones, so the wording of this badge can
    // change as further pages come in.
    if (entry.reversedEntryId)
        labelRow->addWidget(entriesBadge(entries::reversalText(*entry.reversedEntryId, loadedEntries()), kEntriesBlue, labelBox));
    h->addWidget(labelBox, 5);
    h->addSpacing(12);

    auto* partyBox = new QWidget(row);
    auto* partyRow = new QHBoxLayout(partyBox);
    partyRow->setContentsMargins(0, 0, 0, 0);
    partyRow->setSpacing(6);
    if (entry.thirdPartyName && !entry.thirdPartyName->isEmpty()) {
        const auto partyId = entries::entryPartyId(entry);
        partyRow->addWidget(new PartyAvatar(
            *entry.thirdPartyName, partyId ? std::optional<QString>(QString::number(*partyId)) : std::nullopt, 20,
            partyBox));
        // A long name takes the room its column has, cut and named whole in its tooltip.
        auto* name = new ElidedLabel(*entry.thirdPartyName, partyBox);
        // Without a party id there is nothing to open, and the name is laid in the row as plain
        // text.
        if (partyId) {
            const std::int64_t pid = *partyId;
            partyRow->addWidget(new QuickLink(
                name,
                [this, pid] {
                    runAction(
                        [self = QPointer<EntriesView>(this), pid]() -> QCoro::Task<void> {
                            if (!self)
                                co_return;
                            // Looked up at the click. If no third-party sheet is registered, the
                            // result is null and the opener below stays empty.
                            const ThirdPartySheet* sheet = FeatureRegistry::find<ThirdPartySheet>(self);
                            ApiClientThirdParties* parties = &self->m_api.thirdParties();
                            const DossierToken token = self->m_company.token();
                            // Named first: a value made inside the awaited call (the
                            // conditional's std::function above all) is destroyed twice by g++ 12.
                            ReadRecord<ThirdParty> read = [parties, token, pid] {
                                return parties->thirdParty(token, pid);
                            };
                            ShowThirdPartySheet show = sheet ? sheet->opener(self->m_api) : nullptr;
                            co_await openThirdPartyById(self, self->m_company, std::move(read), std::move(show));
                        },
                        u"open third party"_s);
                },
                Strings::of(u"ent.open_party"_s), partyBox));
        } else {
            partyRow->addWidget(name);
        }
    }
    partyRow->addStretch(1);
    partyBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(partyBox, 3);

    auto* total = textLabel(entriesAmount(entry.total()), {.parent = row});
    total->setObjectName(u"entryTotal"_s);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setFixedWidth(kEntriesTotalWidth);
    QFont tf = total->font();
    tf.setWeight(QFont::DemiBold);
    total->setFont(tf);
    h->addWidget(total);

    auto* actions = new QWidget(row);
    actions->setFixedWidth(kEntriesActionsWidth);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    actionRow->addStretch(1);
    // Both tests are needed: an entry may have no document, and a document may have no PDF. With
    // neither button, the stretch still keeps the chevron at the right edge.
    if (entry.document && entry.document->pdfUrl) {
        auto* eye =
            entriesIconButton(u"entryPreview"_s, u"visibility",
                              Strings::of(u"entries.document_preview"_s, {{u"ref"_s, entry.document->shortLabel()}}), {},
                              actions);
        connect(eye, &QToolButton::clicked, this, [this, id] {
            runAction(
                [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->previewDocument(id);
                },
                u"entry document preview"_s);
        });
        actionRow->addWidget(eye);
        auto* pdf = entriesIconButton(u"entryPdf"_s, u"picture_as_pdf", Strings::of(u"entries.document_pdf"_s), {},
                                      actions);
        // Copied for the handler, because the entry it comes from may have been replaced by the
        // time of the click.
        const QString url = *entry.document->pdfUrl;
        connect(pdf, &QToolButton::clicked, this, [this, url] { openFile(url); });
        actionRow->addWidget(pdf);
    }
    const bool open = m_state->expanded() == id;
    // A label and not a button: the click passes through it to the row frame, which does the
    // toggling.
    auto* chevron = new QLabel(actions);
    setIconPixmap(chevron, open ? u"expand_less" : u"expand_more", PaletteRole::inkMuted, 18);
    actionRow->addWidget(chevron);
    h->addWidget(actions);

    if (entry.isReversed()) {
        // Put on the line only, so the details of a reversed entry keep their full contrast. The
        // row owns the effect.
        auto* dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.6);
        row->setGraphicsEffect(dim);
    }
    wrapColumn->addWidget(row);
    // The details are a child of the wrapper, beside the row frame and not inside it, so a click
    // in them does not fold the entry.
    if (open)
        wrapColumn->addWidget(buildDetails(entry, wrap));
    return wrap;
}

QWidget* EntriesView::buildDetails(const JournalEntry& entry, QWidget* parent)
{
    const Palette& pal = Palette::current();
    const QColor muted = roleColour(pal, PaletteRole::inkMuted);
    auto* details = new QWidget(parent);
    details->setObjectName(u"entryDetails"_s);
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(54, 4, 12, 10);
    column->setSpacing(2);
    // Each line has its own layout. The fixed widths and equal stretches make the columns agree
    // from one line to the next.
    for (const EntryLine& line : entry.lines) {
        auto* row = new QHBoxLayout;
        auto* number = textLabel(line.account.number, {.parent = details});
        number->setFixedWidth(70);
        QFont mono(AppPreferences::instance().state.value().monoFontFamily);
        number->setFont(mono);
        row->addWidget(number);
        row->addWidget(textLabel(line.account.label, {.parent = details}), 2);
        auto* lineLabel = textLabel(line.label.value_or(QString()), {.parent = details});
        setTextColour(lineLabel, muted);
        row->addWidget(lineLabel, 2);
        // Debit first, then credit, with zero left blank: a line with 250 in debit and 0 in credit
        // shows its amount in the first cell and nothing in the second.
        for (const Decimal& amount : {line.debit.toDecimal(), line.credit.toDecimal()}) {
            auto* cell = textLabel(entriesAmount(amount, true), {.parent = details});
            cell->setFixedWidth(110);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(cell);
        }
        column->addLayout(row);
    }
    auto* footer = new QHBoxLayout;
    if (entry.postedAt) {
        // The moment of posting is shown in the time zone of the session.
        const QString when = dateTimeFormat(Session::zoneOf(m_session)).format(*entry.postedAt);
        footer->addWidget(textLabel(Strings::of(u"entries.posted_at"_s, {{u"date"_s, when}}), {.parent = details}));
    }
    if (entry.createdBy) {
        // Until the names are loaded, this text is made from the number alone. The object name and
        // the userId property are what loadUsers uses to find the label and word it again; change
        // them only in both places.
        auto* author = textLabel(entries::authorText(*entry.createdBy, m_users), {.parent = details});
        author->setObjectName(u"entryAuthor"_s);
        author->setProperty("userId", qint64(*entry.createdBy));
        footer->addWidget(author);
        loadUsers();
    }
    footer->addStretch(1);
    if (entry.reference && !entry.reference->isEmpty())
        footer->addWidget(textLabel(Strings::of(u"entries.reference"_s, {{u"ref"_s, *entry.reference}}), {.parent = details}));
    const std::int64_t id = entry.id;
    if (entry.document && entry.document->pdfUrl) {
        auto* preview = new QPushButton(makeIcon(u"visibility", PaletteRole::accent),
                                        Strings::of(u"entries.document_preview_short"_s), details);
        setButtonVariant(preview, ButtonVariant::Text);
        connect(preview, &QPushButton::clicked, this, [this, id] {
            runAction(
                [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->previewDocument(id);
                },
                u"entry document preview"_s);
        });
        footer->addWidget(preview);
        auto* pdf = new QPushButton(Strings::of(u"documents.pdf"_s), details);
        setButtonVariant(pdf, ButtonVariant::Text);
        const QString url = *entry.document->pdfUrl;
        connect(pdf, &QPushButton::clicked, this, [this, url] { openFile(url); });
        footer->addWidget(pdf);
    }
    if (entry.document && entry.document->xmlUrl) {
        auto* xml = new QPushButton(Strings::of(u"documents.xml"_s), details);
        xml->setToolTip(Strings::of(u"entries.document_xml"_s));
        setButtonVariant(xml, ButtonVariant::Text);
        const QString url = *entry.document->xmlUrl;
        connect(xml, &QPushButton::clicked, this, [this, url] { openFile(url); });
        footer->addWidget(xml);
    }
    // An entry whose id is zero or negative gets no history button. The grid's actions apply the
    // same test.
    if (id > 0) {
        auto* history = new QPushButton(makeIcon(u"history", PaletteRole::accent), Strings::of(u"history.shortcut"_s), details);
        history->setObjectName(u"entryHistory"_s);
        setButtonVariant(history, ButtonVariant::Text);
        connect(history, &QPushButton::clicked, this, [this, id] {
            // Looked up again at the click; if the entry has left the register, nothing happens.
            if (const JournalEntry* e = m_state->findEntry(id))
                showHistory(*e);
        });
        footer->addWidget(new RequiresConnection(history, details));
    }
    auto* reverse = new QPushButton(makeIcon(u"undo", kEntriesAmber), Strings::of(u"entries.reverse"_s), details);
    reverse->setObjectName(u"entryReverse"_s);
    setButtonVariant(reverse, ButtonVariant::Text);
    setTextColour(reverse, kEntriesAmber);
    // Here the button stays and is disabled, while the grid leaves the action out. RowLook follows
    // the running reversal for open rows, which is why this state is kept up to date.
    reverse->setEnabled(entries::canReverse(entry, m_state->beingReversed()));
    connect(reverse, &QPushButton::clicked, this, [this, id] {
        runAction(
            [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                if (self)
                    co_await self->reverse(id);
            },
            u"entry reversal"_s);
    });
    footer->addWidget(new RequiresConnection(reverse, details));
    column->addLayout(footer);
    Q_UNUSED(muted);
    return details;
}

QWidget* EntriesView::buildGrid()
{
    // Made without a parent, which buildBody sets. The callbacks get row numbers that are
    // positions in visibleRows(), the same list the rows object is made from.
    auto* grid = new DataGrid;
    grid->setObjectName(u"entriesGrid"_s);
    grid->setGridId(u"entries"_s);
    grid->setColumns(EntriesGridRows::columns());
    grid->setDefaultSort(GridSort{u"date"_s, false});
    grid->setEmptyText(Strings::of(u"entries.empty"_s));
    grid->setActionsWidth(kEntriesGridActionsWidth);
    grid->setRows(std::make_shared<EntriesGridRows>(m_state->visibleRows()));
    // Reads the register at the moment of the call. A row number that no longer fits gives null,
    // and each callback tests for that.
    const auto entryAt = [this](int row) -> const JournalEntry* {
        const auto& rows = m_state->visibleRows();
        return row >= 0 && row < int(rows.size()) ? rows[std::size_t(row)] : nullptr;
    };
    grid->callbacks().onOpen = [this, entryAt](int row) {
        if (const JournalEntry* e = entryAt(row)) {
            // The id is taken now, because the entry behind the pointer may have changed before
            // the task comes to use it.
            const std::int64_t id = e->id;
            runAction(
                [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->openEntry(id);
                },
                u"entry zoom"_s);
        }
    };
    // The same condition as for the preview action below and in previewDocument, so the grid
    // offers a preview exactly where one can be opened.
    grid->callbacks().canPreview = [entryAt](int row) {
        const JournalEntry* e = entryAt(row);
        return e && e->document && e->document->pdfUrl;
    };
    grid->callbacks().onPreview = [this, entryAt](int row) {
        if (const JournalEntry* e = entryAt(row)) {
            const std::int64_t id = e->id;
            runAction(
                [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->previewDocument(id);
                },
                u"entry document preview"_s);
        }
    };
    // Puts the actions together anew at each call, from the entry and the reversal running at that
    // time.
    grid->callbacks().actions = [this, entryAt](int row) {
        QList<GridRowAction> out;
        const JournalEntry* e = entryAt(row);
        if (!e)
            return out;
        const std::int64_t id = e->id;
        if (e->document && e->document->pdfUrl) {
            out.append({makeIcon(u"visibility", PaletteRole::inkMuted),
                        {},
                        Strings::of(u"entries.document_preview"_s, {{u"ref"_s, e->document->shortLabel()}}),
                        [this, id] {
                            runAction(
                                [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                                    if (self)
                                        co_await self->previewDocument(id);
                                },
                                u"entry document preview"_s);
                        }});
            const QString url = *e->document->pdfUrl;
            out.append({makeIcon(u"picture_as_pdf", PaletteRole::inkMuted),
                        {},
                        Strings::of(u"entries.document_pdf"_s),
                        [this, url] { openFile(url); }});
        }
        if (id > 0) {
            out.append(
                {makeIcon(u"history", PaletteRole::inkMuted), {}, Strings::of(u"history.shortcut"_s), [this, id] {
                     if (const JournalEntry* found = m_state->findEntry(id))
                         showHistory(*found);
                 }});
            out.back().needsService = true; // as the detail's history button
        }
        if (entries::canReverse(*e, m_state->beingReversed())) {
            out.append({makeIcon(u"undo", kEntriesAmber), {}, Strings::of(u"entries.reverse"_s), [this, id] {
                            runAction(
                                [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                                    if (self)
                                        co_await self->reverse(id);
                                },
                                u"entry reversal"_s);
                        }});
            out.back().needsService = true; // as the detail's reverse button
        }
        return out;
    };
    grid->setFooter(buildFooter());
    // From now on refreshBody can replace the rows in place, and the shortcuts go to the grid
    // instead of the register's cursor.
    m_grid = grid;
    return grid;
}

// Used by the grid only. It returns null when there is no further page to offer, and the grid is
// then given no footer.
QWidget* EntriesView::buildFooter()
{
    if (!m_state->offersMorePages())
        return nullptr;
    auto* footer = new QWidget;
    footer->setObjectName(u"entriesFooter"_s);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 4, 0, 4);
    row->addStretch(1);
    // While all pages are loading, the text takes the place of the button, so a second run cannot
    // be started from here. The number is that of the rows visible when the footer is made.
    if (m_state->loadingAll()) {
        auto* text =
            textLabel(Strings::of(u"grid.loading_pages"_s, {{u"n"_s, QString::number(m_state->visibleRows().size())}}));
        text->setObjectName(u"entriesLoadingPages"_s);
        row->addWidget(text);
    } else {
        auto* button = new QPushButton(makeIcon(u"download", PaletteRole::accent), Strings::of(u"grid.load_all"_s));
        button->setObjectName(u"entriesLoadAll"_s);
        setButtonVariant(button, ButtonVariant::Text);
        connect(button, &QPushButton::clicked, this, [this] {
            runAction(
                [self = QPointer<EntriesView>(this)]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->loadAllPages();
                },
                u"entries pages"_s);
        });
        row->addWidget(button);
    }
    return footer;
}

void EntriesView::installShortcuts()
{
    // The handlers test m_grid when a key is pressed, not when they are made, so one set serves
    // both forms and needs no change when the display mode does.
    ShortcutHandlers handlers;
    handlers[u"find"_s] = [this] { m_search->setFocus(); };
    handlers[u"refresh"_s] = [this] { m_state->reload(); };
    handlers[u"next"_s] = [this] {
        if (m_grid)
            m_grid->next();
        else
            m_state->move(1);
    };
    handlers[u"previous"_s] = [this] {
        if (m_grid)
            m_grid->previous();
        else
            m_state->move(-1);
    };
    // In the grid this opens the entry, while in the list it unfolds the details in place.
    handlers[u"open"_s] = [this] {
        if (m_grid)
            m_grid->openCurrent();
        else if (const JournalEntry* e = m_state->current())
            m_state->toggleExpanded(e->id);
    };
    handlers[u"preview"_s] = [this] {
        if (m_grid) {
            m_grid->previewCurrent();
            return;
        }
        const JournalEntry* e = m_state->current();
        // The shortcut has no button that could be missing, so it makes the same test as the row
        // before it starts anything.
        if (!e || !e->document || !e->document->pdfUrl)
            return;
        const std::int64_t id = e->id;
        runAction(
            [self = QPointer<EntriesView>(this), id]() -> QCoro::Task<void> {
                if (self)
                    co_await self->previewDocument(id);
            },
            u"entry document preview"_s);
    };
    // Made as a child of the view, so the shortcuts end with it.
    new ShortcutScope(this, handlers);
}

// ---- actions -------------------------------------------------------------------------------------

void EntriesView::openFile(const QString& url) { openLinkOrSayCopied(this, QUrl(url), url); }

void EntriesView::showHistory(const JournalEntry& entry)
{
    // Id and name are copied before the task starts, as the reference may not outlast this call.
    const std::int64_t id = entry.id;
    const QString name = entries::entryReference(entry);
    runAction(
        [self = QPointer<EntriesView>(this), id, name]() -> QCoro::Task<void> {
            if (self)
                co_await showEntryHistory(self, self->m_api, self->m_company.token(), id, name,
                                          Session::zoneOf(self->m_session));
        },
        u"entry history"_s);
}

QCoro::Task<void> EntriesView::reverse(std::int64_t entryId)
{
    QPointer<EntriesView> self(this);
    // This pointer is used only up to the first wait. What is needed afterwards, the reference
    // text, is copied out of it first.
    const JournalEntry* found = m_state->findEntry(entryId);
    // Tested again although the buttons test it too: the register may have changed since the row
    // was drawn, or another reversal may have begun.
    if (!found || !entries::canReverse(*found, m_state->beingReversed()))
        co_return;
    const QString ref = entries::entryReference(*found);
    // The question can stay open while the view is closed, hence the second test of self.
    const bool confirmed = co_await confirmReversal(this, ref);
    if (!confirmed || !self)
        co_return;
    const DossierToken token = m_company.token();
    std::optional<JournalEntry> reversal;
    // Names the entry in the register while the step runs and clears it afterwards. The drawing of
    // the reverse buttons reads this mark.
    BusySwitch busy = [this, entryId](bool on) {
        m_state->setBeingReversed(on ? std::optional(entryId) : std::nullopt);
    };
    // Refers to the locals of this coroutine, whose frame stays alive while the step is awaited.
    // The new entry comes back through reversal, which stays empty if the call throws.
    ActionStep step = [&]() -> QCoro::Task<void> {
        ApiClientBookkeeping& books = m_api.bookkeeping();
        reversal = co_await books.reverseEntry(token, entryId);
    };
    const ActionResult outcome = co_await kv::runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (reversal)
        MessageBar::show(this,
                         Strings::of(u"entries.reversed_done"_s, {{u"ref"_s, entries::entryReference(*reversal)}}),
                         kSavedBarColour, kEntriesMessageTime);
    else
        MessageBar::show(this, outcome.message, kErrorBarColour, kEntriesMessageTime);
    // A reversal whose answer could not be read may be booked: the list shows what the books hold.
    if (reversal || outcome.unsure())
        m_state->reload();
}

QCoro::Task<void> EntriesView::exportEntries(QString format, bool forSelection)
{
    // One export at a time for the whole view; the mark is kept in the register, and both export
    // buttons are switched by it.
    if (m_state->exportRunning())
        co_return;
    QPointer<EntriesView> self(this);
    // Taken once at the start, so an export that runs past midnight carries the day it was asked
    // for in its file name.
    const QDate today = QDate::currentDate();
    m_state->setExportRunning(true);
    std::exception_ptr otherFailure;
    try {
        QByteArray bytes;
        QString fileName;
        if (format == u"docs") {
            const std::vector<std::int64_t> ids = m_state->selectedDocumentIds();
            if (ids.empty()) {
                MessageBar::show(this, Strings::of(u"ent.no_docs"_s), kNeutralBarColour, kEntriesMessageTime);
                // This return skips the end of the function, so the mark has to be cleared here
                // too, or the export buttons would stay disabled.
                m_state->setExportRunning(false);
                co_return;
            }
            ApiClientDocuments& docs = m_api.documents();
            bytes = co_await docs.exportDocumentsZip(m_company.token(), ids, u"files"_s);
            fileName = EntriesRegister::documentsFileName(today);
        } else {
            const EntryExportFilter filter = m_state->exportFilter(format, forSelection);
            ApiClientExports& exports = m_api.exports();
            bytes = co_await exports.exportEntries(m_company.token(), filter);
            fileName = EntriesRegister::exportFileName(m_year.code, today, format);
        }
        if (self) {
            // Saving is a wait of its own, so self is tested again after it. The selection is
            // cleared only once saving has returned; when the download or the save throws, it
            // remains and the user can try again.
            co_await saveWithInfo(self, fileName, bytes);
            if (self && forSelection)
                self->m_state->clearSelection();
        }
    } catch (const ApiException& e) {
        // Status 404 gets its own text; for other service errors the message they carry is shown.
        if (self)
            MessageBar::show(self, e.statusCode == 404 ? Strings::of(u"ent.none"_s) : e.message, kErrorBarColour,
                             kEntriesMessageTime);
    } catch (...) {
        // Other failures are held here and shown after the block, so that they too go on to the
        // last step, which clears the running mark.
        otherFailure = std::current_exception();
    }
    if (otherFailure && self)
        showSaveError(self, otherFailure);
    if (self)
        self->m_state->setExportRunning(false);
}

QCoro::Task<void> EntriesView::loadAllPages()
{
    QPointer<EntriesView> self(this);
    // Captures copies and not the view, so fetching a page does not depend on the view. The
    // register supplies the request for each page.
    EntriesRegister::PageFetch fetch = [api = &m_api, token = m_company.token(),
                                        fy = m_year.id](EntryPageRequest request) {
        return entriesFetchPage(api, token, fy, std::move(request));
    };
    const LoadAllOutcome outcome = co_await m_state->loadAllPages(std::move(fetch));
    if (!self)
        co_return;
    // The first three outcomes concern the user and get a message. A skipped or abandoned run ends
    // without one.
    switch (outcome.kind) {
    case LoadAllOutcome::Kind::done:
        MessageBar::show(this, Strings::of(u"grid.all_loaded"_s, {{u"n"_s, QString::number(outcome.rows)}}),
                         kNeutralBarColour, kEntriesMessageTime);
        break;
    case LoadAllOutcome::Kind::failed:
        MessageBar::show(this, outcome.message, kErrorBarColour, kEntriesMessageTime);
        break;
    case LoadAllOutcome::Kind::repeated:
        MessageBar::show(this, Strings::of(u"grid.pages_repeat"_s), kErrorBarColour, kEntriesMessageTime);
        break;
    case LoadAllOutcome::Kind::skipped:
    case LoadAllOutcome::Kind::abandoned:
        break;
    }
}

QCoro::Task<void> EntriesView::openEntry(std::int64_t entryId)
{
    const JournalEntry* found = m_state->findEntry(entryId);
    if (!found)
        co_return;
    // A full copy, because the dialog stays open while the register may replace its pages and the
    // pointer would then lead nowhere.
    const JournalEntry entry = *found;
    co_await showEntryZoom(this, m_company.token(), entry);
}

QCoro::Task<void> EntriesView::previewDocument(std::int64_t entryId)
{
    // Looked up and tested again, as the entry may have changed between the click and the start of
    // this task. The pointer is read only before the wait at the end.
    const JournalEntry* found = m_state->findEntry(entryId);
    if (!found || !found->document || !found->document->pdfUrl)
        co_return;
    const EntryDocument doc = *found->document;
    QString title;
    if (!doc.type.isEmpty())
        title = Strings::of(u"documents.type."_s + doc.type);
    // The type's name and the number are joined by a space and trimmed, so either may be missing:
    // no type and the number F-12 give "F-12". If both are missing, the document's short label
    // becomes the title.
    title = QString(title + u' ' + doc.number.value_or(QString())).trimmed();
    if (title.isEmpty())
        title = doc.shortLabel();
    QStringList subtitle{entries::entryReference(*found)};
    if (doc.thirdPartyName)
        subtitle.append(*doc.thirdPartyName);
    subtitle.append(entriesAmount(found->total()));
    const QString url = *doc.pdfUrl;
    // The address to show is asked for when the preview calls this function, not here. It holds
    // copies only, so it works without the view.
    PreviewUrlResolver resolve = [api = &m_api, token = m_company.token(), url]() {
        return api->previewUrl(token, url);
    };
    const std::optional<QString> sub = subtitle.join(u" · "_s);
    co_await showDocumentPreview(this, m_api.history(), title, url, std::move(resolve), sub);
}

} // namespace kv
