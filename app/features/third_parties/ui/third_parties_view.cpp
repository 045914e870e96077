/*
 * Lists the customers or suppliers of a company and starts the work done on them: opening,
 * creating, deleting, exporting and checking them on Peppol. A change of kind or search runs
 * m_query again, and applyRows filters its answer into m_visible, which the rows, the cursor and
 * the shortcuts index. A change of filter, mode or selection sets a member and calls applyState,
 * which brings the widgets in line. The wide grid and the phone list are two forms of the same
 * rows, one of them live at a time. Deletion, opening and the Peppol check hold a QPointer to the
 * view and test it after a wait.
 */
#include "features/third_parties/ui/third_parties_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "features/third_parties/logic/bulk_peppol_check.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "features/third_parties/logic/trash_offer_entry.h"
#include "features/third_parties/ui/peppol_participant_dialog.h"
#include "features/third_parties/ui/third_party_categories_dialog.h"
#include "features/third_parties/ui/third_party_compact_list.h"
#include "features/third_parties/ui/third_party_rows.h"
#include "features/third_parties/ui/third_party_sheet.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/narrow_form_watch.h"
#include "kit/controls/phone_horizontal_scroll.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/date_picker.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/third_parties.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/formats.h"
#include "util/user_failure.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// How long the bars about a Peppol check or a deletion stay up.
constexpr std::chrono::seconds kPartiesNoticeTime{6};
// The aged table's width on a phone, where it scrolls sideways.
constexpr int kAgedTableMinWidth = 860;

QPushButton* partiesChip(const QString& name, QStringView iconName, QWidget* parent)
{
    auto* chip = makeButton(name, ButtonVariant::Outlined, parent);
    // Checkable, so that clicked carries the new state to the slots as `on`.
    chip->setCheckable(true);
    chip->setIcon(makeIcon(iconName, PaletteRole::inkMuted));
    return chip;
}

} // namespace

// The order matters: applyTexts and applyState touch widgets of both headers, the filters and both
// areas, so all of these are built before the first call. The list's query runs last, when its
// answer has somewhere to go.
ThirdPartiesView::ThirdPartiesView(ApiClient& api, Company company, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_options(std::move(options))
{
    setObjectName(u"ThirdPartiesView"_s);
    QPointer<ThirdPartiesView> self(this);
    // The rows are painted by one delegate: one pulse for every pending mark, the list repainted
    // at each of its steps.
    m_peppolPulse = new PeppolPulse(this);
    // A pulse step repaints the viewport only, without making the rows again. In the phone form
    // m_grid is null and the step does nothing.
    connect(m_peppolPulse, &PeppolPulse::changed, this, [this] {
        if (m_grid)
            m_grid->viewport()->update();
    });
    // Both calls of an answer run one after the other: the balances follow the parties' kind.
    m_query = new LiveQuery<ThirdPartyListAnswer>(
        [self]() -> QCoro::Task<ThirdPartyListAnswer> {
            // Throwing ends the fetch as a failed one instead of reading members of a view that no
            // longer exists.
            if (!self)
                throw std::runtime_error("the list is gone");
            // What the two calls need is copied out of the view before the first wait, since the
            // user may change the kind or the search meanwhile. Both calls then use the same kind,
            // and the balances belong to the parties fetched.
            ApiClientThirdParties* parties = &self->m_api.thirdParties();
            const DossierToken token = self->m_company.token();
            const QString kind = self->m_kind;
            const QString search = self->m_search.trimmed();
            ThirdPartyQuery query{.type = kind};
            // A search of blanks only trims to nothing and leaves q unset, which asks for the
            // parties of the kind without a search.
            if (!search.isEmpty())
                query.q = search;
            ThirdPartyListAnswer answer;
            answer.parties = co_await parties->thirdParties(token, query);
            answer.balances = co_await parties->thirdPartyBalance(token, kind);
            // These copies feed the CSV export, and inactiveShown falls back on them while the
            // query holds no value.
            if (self) {
                self->m_lastParties = answer.parties;
                self->m_lastBalances = balancesById(answer.balances);
            }
            co_return answer;
        },
        {}, this);
    // The kind and the day are read when the query runs, so a setter only changes its member and
    // calls run(). An m_agedTo that was not chosen is passed on as unset.
    m_aged = new LiveQuery<AgedBalance>(
        [self]() -> QCoro::Task<AgedBalance> {
            if (!self)
                throw std::runtime_error("the list is gone");
            co_return co_await self->m_api.thirdParties().agedBalance(self->m_company.token(), self->m_kind,
                                                                      self->m_agedTo);
        },
        {}, this);

    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());
    m_header = buildHeader();
    column->addWidget(m_header);
    // Both headers are built up front and share one search field; applyCompact decides which
    // header shows and holds the field.
    m_phoneHeader = buildPhoneHeader();
    m_phoneHeader->hide();
    column->addWidget(m_phoneHeader);
    m_filtersRow = buildFilters();
    column->addWidget(m_filtersRow);
    m_areas = new QStackedWidget(this);
    m_listArea = buildListArea();
    m_agedArea = buildAgedArea();
    m_areas->addWidget(m_listArea);
    m_areas->addWidget(m_agedArea);
    column->addWidget(m_areas, 1);

    // The wide form is the one built; the narrow one is laid out once the view is sized under it.
    m_form = new NarrowFormWatch(this, &Responsive::useCompactLists, [this](bool compact) { applyCompact(compact); },
                                 {.start = false});
    // A new list answer changes counts, rows and shortcuts, hence the full applyState. The aged
    // table is filled by its own LiveResults, so a change there is only traced.
    connect(m_query, &LiveQueryBase::changed, this, [this] { applyState(); });
    connect(m_aged, &LiveQueryBase::changed, this, [this] { traceShown(); });
    // A language change redoes the fixed texts; applyTexts ends in applyState, which covers the
    // labels that carry a count or a date.
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    applyTexts();
    applyState();
    m_query->run();
    // The categories are loaded apart from the list, so that a slow or failed answer there does
    // not hold back the rows.
    launch(loadCategories(), u"third parties categories"_s);
}

// The queries are ended by hand while the view's members still exist. As children they are deleted
// only in the base destructor, after those members are gone.
ThirdPartiesView::~ThirdPartiesView()
{
    m_query->dispose();
    m_aged->dispose();
}

QWidget* ThirdPartiesView::buildHeader()
{
    // The title, the search and the creation on top; the kind and the tools below, wrapping
    // onto more lines in a narrow window rather than squeezing their labels.
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* top = new QHBoxLayout;
    // Kept so that applyCompact can put the search field back at index 1, right after the title.
    m_headerTop = top;
    top->setSpacing(10);
    column->addLayout(top);
    auto* toolsBox = new QWidget(header);
    auto* row = new FlowLayout(10, toolsBox);
    row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(toolsBox);
    m_title = new QLabel(header);
    m_title->setFont(kit::font(22, 700));
    // The title keeps its own width, so spare room goes to the search field, within its maximum of
    // 320.
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    top->addWidget(m_title);

    m_kindSelector = new SegmentedControl(header);
    m_kindSelector->setObjectName(u"thirdPartiesKind"_s);
    // The selector only asks for a change: setKind sets m_kind, and applyState then gives both
    // selectors their value from it. m_kind stays the one source.
    connect(m_kindSelector, &SegmentedControl::changeRequested, this,
            [this](const QVariant& value) { setKind(value.toString()); });
    row->addWidget(m_kindSelector);

    m_inactiveChip = partiesChip(u"thirdPartiesInactive"_s, icon::warningAmber, header);
    connect(m_inactiveChip, &QPushButton::clicked, this, [this](bool on) {
        // The filter is copied, changed in one field and passed whole, because setFilter compares
        // it with m_filter to decide whether the cursor starts over.
        ThirdPartyListFilter f = m_filter;
        f.inactiveOnly = on;
        setFilter(f);
    });
    row->addWidget(m_inactiveChip);

    m_searchField = new QLineEdit(header);
    m_searchField->setObjectName(u"thirdPartiesSearch"_s);
    m_searchField->setMinimumWidth(280);
    m_searchField->setMaximumWidth(320);
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // textEdited is silent on setText, so setSearch can fill the field without running the query
    // twice.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_search = text;
        m_cursor = -1;
        m_query->run(true);
    });
    top->addWidget(m_searchField, 1);

    m_agedChip = partiesChip(u"thirdPartiesAged"_s, icon::hourglassEmpty, header);
    connect(m_agedChip, &QPushButton::clicked, this, [this](bool on) { setAgedMode(on); });
    row->addWidget(m_agedChip);
    m_agedToButton = makeButton(u"thirdPartiesAgedTo"_s, ButtonVariant::Text, header);
    m_agedToButton->setIcon(makeIcon(icon::event, PaletteRole::accent));
    connect(m_agedToButton, &QPushButton::clicked, this, [this] { pickAgedTo(); });
    row->addWidget(m_agedToButton);

    m_selectButton = new QPushButton(header);
    m_selectButton->setObjectName(u"thirdPartiesSelectMode"_s);
    m_selectButton->setFlat(true);
    connect(m_selectButton, &QPushButton::clicked, this, [this] { setSelectMode(!m_selectMode); });
    row->addWidget(m_selectButton);
    m_csvButton = makeButton(u"thirdPartiesCsv"_s, ButtonVariant::Outlined, header);
    m_csvButton->setIcon(makeIcon(icon::tableChart, PaletteRole::ink));
    connect(m_csvButton, &QPushButton::clicked, this, [this] { launch(exportSelectedCsv(), u"parties csv"_s); });
    row->addWidget(m_csvButton);
    m_deleteButton = makeButton(u"thirdPartiesDelete"_s, ButtonVariant::Outlined, header);
    m_deleteButton->setIcon(makeIcon(icon::deleteOutline, PaletteRole::error));
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { launch(deleteSelected(), u"parties delete"_s); });
    row->addWidget(m_deleteButton);

    // Made without a parent, since the RequiresConnection wrapper around it is what goes into the
    // row.
    m_peppolButton = makeButton(u"thirdPartiesPeppolCheck"_s, ButtonVariant::Outlined);
    connect(m_peppolButton, &QPushButton::clicked, this, [this] { launch(checkPeppolAll(), u"peppol check"_s); });
    row->addWidget(new RequiresConnection(m_peppolButton, header));

    m_createButton = makeButton(u"thirdPartiesCreate"_s, ButtonVariant::Filled, header);
    m_createButton->setIcon(makeIcon(icon::personAdd, tone::onTone()));
    connect(m_createButton, &QPushButton::clicked, this, [this] { launch(create(), u"party create"_s); });
    top->addStretch(0);
    top->addWidget(m_createButton);
    return header;
}

void ThirdPartiesView::pickAgedTo()
{
    launch(
        [self = QPointer<ThirdPartiesView>(this)]() -> QCoro::Task<void> {
            DatePickerOptions options;
            options.firstDate = QDate(2000, 1, 1);
            options.lastDate = QDate(2100, 1, 1);
            // The picker opens on the chosen day, or on the user's today when none was chosen.
            // Without a picked day the aged balance stays as it is.
            const auto picked = co_await showDatePicker(self, self->m_agedTo.value_or(self->today()), options);
            if (self && picked)
                self->setAgedTo(*picked);
        },
        u"aged balance date"_s);
}

QWidget* ThirdPartiesView::buildPhoneHeader()
{
    // The title with the creation and a menu of the tools; the kind and the one search field
    // (moved here from the wide header) below.
    auto* header = new QWidget(this);
    header->setObjectName(u"thirdPartiesPhoneHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    column->addLayout(top);
    m_phoneTitle = new QLabel(header);
    m_phoneTitle->setFont(kit::font(22, 700));
    top->addWidget(m_phoneTitle, 1);
    m_phoneCreate = new QToolButton(header);
    m_phoneCreate->setObjectName(u"thirdPartiesPhoneCreate"_s);
    m_phoneCreate->setIcon(makeIcon(icon::personAdd, PaletteRole::accent));
    m_phoneCreate->setAutoRaise(true);
    connect(m_phoneCreate, &QToolButton::clicked, this, [this] { launch(create(), u"party create"_s); });
    top->addWidget(m_phoneCreate);
    m_phoneMore = new QToolButton(header);
    m_phoneMore->setObjectName(u"thirdPartiesPhoneMore"_s);
    m_phoneMore->setIcon(makeIcon(icon::moreVert, PaletteRole::ink));
    m_phoneMore->setAutoRaise(true);
    m_phoneMore->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(m_phoneMore);
    m_phoneMenu = new QMenu(m_phoneMore);
    m_phoneMenu->setObjectName(u"thirdPartiesPhoneMenu"_s);
    // The texts are left empty here; applyPhoneMenu sets them, as they follow the language, the
    // counts and the day.
    const auto item = [this](const QString& name, bool checkable) {
        auto* action = m_phoneMenu->addAction(QString());
        action->setObjectName(name);
        action->setCheckable(checkable);
        return action;
    };
    // The actions stay for the view's life: a state change updates them, never remakes them
    // under a menu that is open or an action that is running.
    m_menuAged = item(u"thirdPartiesMenuAged"_s, true);
    // triggered and not toggled: applyPhoneMenu calls setChecked on each state change, which emits
    // toggled but not triggered, so updating the menu cannot run this handler again.
    connect(m_menuAged, &QAction::triggered, this, [this](bool on) { setAgedMode(on); });
    m_menuAgedTo = item(u"thirdPartiesMenuAgedTo"_s, false);
    m_menuAgedTo->setIcon(makeIcon(icon::event, PaletteRole::accent));
    connect(m_menuAgedTo, &QAction::triggered, this, [this] { pickAgedTo(); });
    m_menuInactive = item(u"thirdPartiesMenuInactive"_s, true);
    connect(m_menuInactive, &QAction::triggered, this, [this](bool on) {
        ThirdPartyListFilter f = m_filter;
        f.inactiveOnly = on;
        setFilter(f);
    });
    m_menuSelect = item(u"thirdPartiesMenuSelect"_s, true);
    connect(m_menuSelect, &QAction::triggered, this, [this](bool on) { setSelectMode(on); });
    m_menuCsv = item(u"thirdPartiesMenuCsv"_s, false);
    m_menuCsv->setIcon(makeIcon(icon::tableChart, PaletteRole::ink));
    connect(m_menuCsv, &QAction::triggered, this, [this] { launch(exportSelectedCsv(), u"parties csv"_s); });
    m_menuDelete = item(u"thirdPartiesMenuDelete"_s, false);
    m_menuDelete->setIcon(makeIcon(icon::deleteOutline, PaletteRole::error));
    connect(m_menuDelete, &QAction::triggered, this, [this] { launch(deleteSelected(), u"parties delete"_s); });
    m_menuPeppol = item(u"thirdPartiesMenuPeppol"_s, false);
    connect(m_menuPeppol, &QAction::triggered, this, [this] { launch(checkPeppolAll(), u"peppol check"_s); });
    m_phoneMore->setMenu(m_phoneMenu);
    top->addWidget(m_phoneMore);

    m_phoneKind = new SegmentedControl(header);
    m_phoneKind->setObjectName(u"thirdPartiesPhoneKind"_s);
    connect(m_phoneKind, &SegmentedControl::changeRequested, this,
            [this](const QVariant& value) { setKind(value.toString()); });
    column->addWidget(m_phoneKind);
    // Stays empty until applyCompact moves the search field into it.
    m_phoneSearchRow = new QVBoxLayout;
    m_phoneSearchRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_phoneSearchRow);
    return header;
}

// Sets the phone header and its menu from the same members as the wide header. applyState calls it
// in both forms, so the phone header is already current when the window becomes narrow.
void ThirdPartiesView::applyPhoneMenu()
{
    m_phoneTitle->setText(Strings::of(u"third_parties.title"_s));
    m_phoneKind->setValue(m_kind);
    m_phoneCreate->setToolTip(
        Strings::of(m_kind == u"customer"_s ? u"third_parties.new_customer"_s : u"third_parties.new_supplier"_s));
    m_menuAged->setText(Strings::of(u"third_parties.aged_balance"_s));
    m_menuAged->setChecked(m_agedMode);
    m_menuAgedTo->setVisible(m_agedMode);
    m_menuAgedTo->setText(
        Strings::of(u"third_parties.aged_to"_s, {{u"date"_s, dateFormat().format(m_agedTo.value_or(today()))}}));
    m_menuInactive->setText(Strings::of(u"activity.filter_inactive"_s, {{u"n"_s, QString::number(inactiveShown())}}));
    m_menuInactive->setChecked(m_filter.inactiveOnly);
    m_menuSelect->setText(Strings::of(u"third_parties.select_mode"_s));
    m_menuSelect->setChecked(m_selectMode);
    const QString count = QString::number(m_selection.size());
    m_menuCsv->setVisible(m_selectMode);
    m_menuDelete->setVisible(m_selectMode);
    m_menuCsv->setText(Strings::of(u"third_parties.export_csv"_s, {{u"count"_s, count}}));
    m_menuDelete->setText(Strings::of(u"third_parties.delete_selected"_s, {{u"count"_s, count}}));
    m_menuCsv->setEnabled(canActOnSelection());
    m_menuDelete->setEnabled(canActOnSelection());
    // Unlike the wide button, this entry shows no progress; it is only off while the check runs.
    m_menuPeppol->setText(Strings::of(u"third_parties.peppol_check"_s));
    m_menuPeppol->setEnabled(!m_checking);
}

QWidget* ThirdPartiesView::buildPhoneList()
{
    // A card of painted rows, or the text of an empty list in its place.
    auto* box = new QWidget;
    box->setObjectName(u"thirdPartiesPhoneBox"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* empty = new QLabel(box);
    empty->setObjectName(u"thirdPartiesPhoneEmpty"_s);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    setTextTone(empty, TextTone::muted);
    // The text and the list have the same stretch because applyRows shows just one of them, which
    // then fills the box.
    column->addWidget(empty, 1);
    auto* list = new ThirdPartyCompactList(box);
    column->addWidget(list, 1);
    m_phoneList = list;
    m_phoneEmpty = empty;
    // The grid belongs to the body being replaced. With the pointer cleared, applyRows, move and
    // the pulse leave it alone.
    m_grid = nullptr;
    connect(list, &ThirdPartyCompactList::tapped, this, [this](int row) { tapRow(row); });
    return box;
}

// `row` is an index into m_visible. One outside it is ignored, such as index 4 when four rows are
// left.
void ThirdPartiesView::tapRow(int row)
{
    // In select mode a tap ticks the party; outside it, it opens the party.
    if (row < 0 || row >= int(m_visible.size()))
        return;
    if (m_selectMode)
        toggleSelected(m_visible[std::size_t(row)].id);
    else
        launch(open(m_visible[std::size_t(row)]), u"party open"_s);
}

void ThirdPartiesView::applyCompact(bool compact)
{
    // Set first, because the list's factory, called again by remake below, and applyState both
    // choose their form from it.
    m_compact = compact;
    m_header->setVisible(!m_compact);
    m_phoneHeader->setVisible(m_compact);
    // One search field, moved to where the layout shows it: its text and focus go with it.
    if (m_compact) {
        // The bounds of 280 to 320 belong to the wide header; on a phone the field may take the
        // whole row.
        m_searchField->setMinimumWidth(0);
        m_searchField->setMaximumWidth(QWIDGETSIZE_MAX);
        // indexOf is negative when the field is not in this layout, so a repeated call does not
        // move it. addWidget also takes it out of the other header.
        if (m_phoneSearchRow->indexOf(m_searchField) < 0)
            m_phoneSearchRow->addWidget(m_searchField);
    } else {
        m_searchField->setMinimumWidth(280);
        m_searchField->setMaximumWidth(320);
    }
    if (!m_compact && m_headerTop->indexOf(m_searchField) < 0)
        m_headerTop->insertWidget(1, m_searchField, 1);
    // The rows already shown are made again in the other form from the answer they show.
    if (auto* results = qobject_cast<LiveResultsBase*>(m_listArea);
        results && results->body() == LiveResultsBase::Body::rows)
        results->remake();
    // Comes after the remake, so the state is applied to the list form that now exists.
    applyState();
}

QWidget* ThirdPartiesView::buildFilters()
{
    auto* filters = new QWidget(this);
    auto* row = new FlowLayout(10, filters);
    row->setContentsMargins(0, 0, 0, 0);
    m_partyKind = new SegmentedControl(filters);
    m_partyKind->setObjectName(u"thirdPartiesPartyKind"_s);
    connect(m_partyKind, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        ThirdPartyListFilter f = m_filter;
        // The filter travels through the segment's value as an int; applyTexts and applyState
        // convert it the same way.
        f.kind = static_cast<PartyKindFilter>(value.toInt());
        setFilter(f);
    });
    row->addWidget(m_partyKind);
    m_category = new QComboBox(filters);
    m_category->setObjectName(u"thirdPartiesCategory"_s);
    m_category->setMinimumWidth(240);
    // activated is sent for a choice by the user and not for setCurrentIndex, so applyState can
    // move the index without filtering again.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        ThirdPartyListFilter f = m_filter;
        const QVariant v = m_category->itemData(index);
        // The entry for all categories carries a null QVariant, which becomes no category filter;
        // the others pass on their stored string.
        f.category = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        setFilter(f);
    });
    row->addWidget(m_category);
    m_manageCategories = makeButton(u"thirdPartiesCategories"_s, ButtonVariant::Text, filters);
    m_manageCategories->setIcon(makeIcon(icon::tune, PaletteRole::accent));
    connect(m_manageCategories, &QPushButton::clicked, this,
            [this] { launch(manageCategories(), u"party categories"_s); });
    row->addWidget(m_manageCategories);
    return filters;
}

QWidget* ThirdPartiesView::buildListArea()
{
    // The factory and the grid's callbacks run long after this call, so they hold a QPointer and
    // test it before they touch the view.
    QPointer<ThirdPartiesView> self(this);
    return new LiveResults<ThirdPartyListAnswer>(
        m_query,
        [self](const ThirdPartyListAnswer&) -> QWidget* {
            if (self && self->m_compact) {
                QWidget* box = self->buildPhoneList();
                // A freshly made list is empty; applyRows fills it from the query's current answer
                // before it is handed over.
                self->applyRows();
                return box;
            }
            auto* grid = new DataGrid;
            grid->setObjectName(u"thirdPartiesGrid"_s);
            if (!self)
                return grid;
            self->m_grid = grid;
            // Counterpart of clearing m_grid in buildPhoneList. applyRows looks at m_phoneList
            // first, so a pointer left here would keep the new grid from being filled.
            self->m_phoneList = nullptr;
            self->m_phoneEmpty = nullptr;
            // Lets eventFilter see the Space key before the grid does.
            grid->installEventFilter(self);
            grid->callbacks().onOpen = [self](int row) {
                if (self && row >= 0 && row < int(self->m_visible.size()))
                    launch(self->open(self->m_visible[std::size_t(row)]), u"party open"_s);
            };
            grid->callbacks().onToggleSelect = [self](int row) {
                if (self && row >= 0 && row < int(self->m_visible.size()))
                    self->toggleSelected(self->m_visible[std::size_t(row)].id);
            };
            // The grid reports its own cursor here. No row becomes -1, which current() reads as no
            // party.
            grid->callbacks().onCurrentChanged = [self](std::optional<int> row) {
                if (self)
                    self->m_cursor = row.value_or(-1);
            };
            grid->callbacks().interceptCellTap = [self, grid](int row, int column, Qt::KeyboardModifiers) {
                // Outside select mode the Peppol mark of a party looks it up on the network.
                if (!self || self->m_selectMode || row < 0 || row >= int(self->m_visible.size()) || column < 0
                    || column >= int(grid->columns().size()) || grid->columns()[column].key != u"peppol"_s)
                    return false;
                const ThirdParty& party = self->m_visible[std::size_t(row)];
                // Without a known Peppol state or a pending check there is no look-up to open from
                // this cell, and the tap is left unhandled here.
                if (!peppolStateOf(party, self->m_peppolResults) && !self->m_pending.contains(party.id))
                    return false;
                // openPeppol takes the party by value, so the reference into m_visible need not
                // survive the dialog, during which the rows may be replaced.
                launch(self->openPeppol(party), u"party peppol"_s);
                return true;
            };
            grid->callbacks().interceptTap = [self](int row) {
                // Outside select mode a click opens the party; in it, it ticks the party.
                if (!self || row < 0 || row >= int(self->m_visible.size()))
                    return false;
                // The same choice as tapRow makes for the phone list; a change to one form's tap
                // should be made in the other too.
                if (self->m_selectMode)
                    self->toggleSelected(self->m_visible[std::size_t(row)].id);
                else
                    launch(self->open(self->m_visible[std::size_t(row)]), u"party open"_s);
                return true;
            };
            self->applyRows();
            return grid;
        },
        [self] {
            if (self)
                self->reload();
        },
        this);
}

QWidget* ThirdPartiesView::buildAgedArea()
{
    QPointer<ThirdPartiesView> self(this);
    return new LiveResults<AgedBalance>(
        m_aged,
        [self](const AgedBalance& aged) -> QWidget* {
            auto* grid = new DataGrid;
            grid->setObjectName(u"thirdPartiesAgedGrid"_s);
            if (!self)
                return grid;
            self->m_agedGrid = grid;
            grid->setGridId(u"aged_"_s + self->m_kind);
            grid->setColumns(agedColumns());
            grid->setDefaultSort(GridSort{u"total"_s, false});
            grid->setEmptyText(Strings::of(u"third_parties.aged_empty"_s));
            grid->setRows(std::make_shared<AgedRows>(aged.rows));
            // In grid mode the bare grid is returned, with neither the service's totals nor the
            // sideways scroll.
            if (AppPreferences::instance().state.value().gridMode)
                return grid;
            // The table states the service's totals; the grid sums the rows it shows.
            DataGrid::GivenTotals totals{Strings::of(u"third_parties.aged_totals"_s), {}};
            for (const auto& [key, amount] : aged.totals)
                totals.byKey.insert(key, amount.toDecimal());
            grid->setGivenTotals(std::move(totals));
            // On a phone the table keeps its eight columns at their desktop width and scrolls sideways.
            return new PhoneHorizontalScroll(kAgedTableMinWidth, grid);
        },
        [self] {
            if (self)
                self->m_aged->run();
        },
        this);
}

void ThirdPartiesView::applyTexts()
{
    m_title->setText(Strings::of(u"third_parties.title"_s));
    const auto segment = [](QVariant value, const QString& labelKey, QIcon icon = {}) {
        return Segment{.value = std::move(value),
                       .label = Strings::of(labelKey),
                       .icon = std::move(icon),
                       .count = std::nullopt,
                       .tooltip = {}};
    };
    const QList<Segment> kinds{
        segment(u"customer"_s, u"third_parties.customers"_s, makeIcon(icon::storefront, PaletteRole::inkMuted)),
        segment(u"supplier"_s, u"third_parties.suppliers"_s, makeIcon(icon::localShipping, PaletteRole::inkMuted))};
    // Both selectors get the same segments. Their values "customer" and "supplier" are what
    // setKind stores in m_kind and what the service is asked for.
    m_kindSelector->setSegments(kinds);
    m_phoneKind->setSegments(kinds);
    m_partyKind->setSegments(
        {segment(int(PartyKindFilter::all), u"pk.all"_s),
         segment(int(PartyKindFilter::pro), u"pk.pros"_s, makeIcon(icon::business, PaletteRole::inkMuted)),
         segment(int(PartyKindFilter::person), u"pk.persons"_s, makeIcon(icon::personOutline, PaletteRole::inkMuted))});
    m_searchField->setPlaceholderText(Strings::of(u"third_parties.search_hint"_s));
    m_agedChip->setText(Strings::of(u"third_parties.aged_balance"_s));
    m_selectButton->setToolTip(Strings::of(u"third_parties.select_mode"_s));
    m_manageCategories->setText(Strings::of(u"cat.manage"_s));
    applyState();
}

// Counts over the fetched parties and not over m_visible, so neither the chip itself nor the kind
// and category filters change the number it shows.
int ThirdPartiesView::inactiveShown() const
{
    return inactiveCount(m_query->value() ? m_query->value()->parties : m_lastParties);
}

// Sets the widgets from the members. Setters change a member and then call this, so it runs often
// and each step must bear repeating. stateChanged goes out last, when rows, labels and shortcuts
// agree.
void ThirdPartiesView::applyState()
{
    // The pulse runs as long as an id is pending, so emptying m_pending and coming through here is
    // what stops it.
    m_peppolPulse->setRunning(!m_pending.isEmpty());
    m_kindSelector->setValue(m_kind);
    m_partyKind->setValue(int(m_filter.kind));
    const int inactive = inactiveShown();
    m_inactiveChip->setChecked(m_filter.inactiveOnly);
    m_inactiveChip->setText(Strings::of(u"activity.filter_inactive"_s, {{u"n"_s, QString::number(inactive)}}));
    m_inactiveChip->setIcon(makeIcon(
        icon::warningAmber, m_filter.inactiveOnly || inactive > 0 ? PaletteRole::warning : PaletteRole::inkMuted));
    m_agedChip->setChecked(m_agedMode);
    m_agedToButton->setVisible(m_agedMode);
    // With no day chosen the label names the user's today, while the query still receives the day
    // as unset.
    m_agedToButton->setText(
        Strings::of(u"third_parties.aged_to"_s, {{u"date"_s, dateFormat().format(m_agedTo.value_or(today()))}}));
    m_selectButton->setIcon(m_selectMode ? makeIcon(icon::checkCircle, PaletteRole::accent)
                                         : makeIcon(icon::radioButtonUnchecked, PaletteRole::inkMuted));
    const QString count = QString::number(m_selection.size());
    m_csvButton->setVisible(m_selectMode);
    m_deleteButton->setVisible(m_selectMode);
    m_csvButton->setText(Strings::of(u"third_parties.export_csv"_s, {{u"count"_s, count}}));
    m_deleteButton->setText(Strings::of(u"third_parties.delete_selected"_s, {{u"count"_s, count}}));
    m_csvButton->setEnabled(canActOnSelection());
    m_deleteButton->setEnabled(canActOnSelection());
    // Off while the check runs, it keeps the keyboard it had for when the answers are in.
    setEnabledKeepingFocus(m_peppolButton, !m_checking);
    // Progress shows only once a batch has given a total; before that m_total is 0 and the plain
    // label stays.
    m_peppolButton->setText(m_checking && m_total > 0 ? Strings::of(
                                u"third_parties.peppol_checking"_s,
                                {{u"done"_s, QString::number(m_done)}, {u"total"_s, QString::number(m_total)}})
                                                      : Strings::of(u"third_parties.peppol_check"_s));
    m_createButton->setText(
        Strings::of(m_kind == u"customer"_s ? u"third_parties.new_customer"_s : u"third_parties.new_supplier"_s));
    // The category select: every category, those without, then each with its count of the kind.
    // Made again only when its entries change, so an open list is not closed under the user.
    QStringList entries{Strings::of(u"cat.all"_s), Strings::of(u"cat.none"_s)};
    // A category Transport with 3 customers and 1 supplier reads "Transport  (3)" in the customer
    // list and "Transport  (1)" in the other. As the count is part of the text, a new count or
    // another kind also remakes the entries.
    for (const ThirdPartyCategory& c : m_categories)
        entries << c.name + u"  ("_s + QString::number(m_kind == u"customer"_s ? c.customers : c.suppliers) + u')';
    // Holds until the end of applyState, so that neither the refill nor the index set below sends
    // signals.
    const QSignalBlocker block(m_category);
    if (entries != m_categoryEntries) {
        m_categoryEntries = entries;
        m_category->clear();
        m_category->addItem(makeIcon(icon::label, PaletteRole::inkMuted), entries[0], QVariant());
        m_category->addItem(entries[1], QString(u""_s));
        // The two fixed entries come first, so category 0 takes text 2. The bare name is stored as
        // data, since the text also holds the count.
        for (std::size_t i = 0; i < m_categories.size(); ++i)
            m_category->addItem(entries[qsizetype(i) + 2], m_categories[i].name);
    }
    // 0 is the entry for all categories and stays when no category is set. The loop starts at 1
    // because that entry holds no name to compare.
    int shown = 0;
    if (m_filter.category)
        for (int i = 1; i < m_category->count(); ++i)
            if (m_category->itemData(i).toString() == *m_filter.category)
                shown = i;
    m_category->setCurrentIndex(shown);
    m_filtersRow->setVisible(!m_agedMode && !m_compact);
    applyPhoneMenu();
    m_areas->setCurrentWidget(m_agedMode ? m_agedArea : m_listArea);
    // Rows come before shortcuts and trace: applyRows renews m_visible, from which
    // installShortcuts picks its handlers and traceShown takes its count.
    applyRows();
    installShortcuts();
    traceShown();
    Q_EMIT stateChanged();
}

void ThirdPartiesView::traceShown()
{
    // Nothing is put together unless debug output is on, nor before the list has an answer.
    if (!lcUi().isDebugEnabled() || !m_query->value())
        return;
    // The aged query counts only in aged mode; outside it, a run still under way does not make the
    // view read as loading.
    const bool loading = m_query->loading() || (m_agedMode && m_aged->loading());
    const QString line =
        u"third parties shown %1 kind %2 inactive %3 aged %4 selected %5 %6"_s.arg(m_visible.size())
            .arg(m_kind, m_filter.inactiveOnly ? u"on"_s : u"off"_s,
                 m_agedMode ? QString::number(m_aged->value() ? m_aged->value()->rows.size() : 0) : u"off"_s)
            .arg(m_selection.size())
            .arg(m_checking || m_deleting ? u"busy"_s
                 : loading                ? u"loading"_s
                                          : u"ready"_s);
    // applyState runs for many reasons; a line equal to the last one is not written again.
    if (line == m_lastTrace)
        return;
    m_lastTrace = line;
    qCDebug(lcUi).noquote() << line;
}

// Filters the query's answer into m_visible and fills whichever list form exists. Before the first
// answer both vectors are empty. It replaces m_visible, so a pointer from current() or a reference
// to a row must not be used after this call.
void ThirdPartiesView::applyRows()
{
    const std::vector<ThirdParty> fetched = m_query->value() ? m_query->value()->parties : std::vector<ThirdParty>{};
    // A member and not a local, because open() takes the figures for the sheet's header from it.
    m_shownBalances = m_query->value() ? balancesById(m_query->value()->balances) : BalancesById{};
    m_visible = visibleParties(fetched, m_filter);
    if (m_phoneList) {
        // Two kinds of empty: nothing fetched means no party of this kind was found, whereas 12
        // fetched and none visible means the filter left them all out.
        const QString emptyText = fetched.empty()
                                      ? Strings::of(m_kind == u"customer"_s ? u"third_parties.empty_customers"_s
                                                                            : u"third_parties.empty_suppliers"_s)
                                      : Strings::of(u"activity.filter_empty"_s);
        m_phoneEmpty->setText(emptyText);
        m_phoneEmpty->setVisible(m_visible.empty());
        m_phoneList->setVisible(!m_visible.empty());
        ThirdPartyCompactModel* rows = m_phoneList->rows();
        rows->setSelection(m_selectMode, m_selection);
        rows->setRows(m_visible, m_shownBalances, m_company.isBelgian());
        return;
    }
    // Neither form exists yet, as in the constructor's calls before the first answer.
    if (!m_grid)
        return;
    const bool gridForm = AppPreferences::instance().state.value().gridMode;
    const PartyTableForm form = gridForm ? PartyTableForm::grid : PartyTableForm::table;
    m_grid->setGridId(gridForm ? u"third_parties_"_s + m_kind : u"third_parties_table"_s);
    // This runs on each state change, so the columns are set only when there are none yet or when
    // the form has a different number of them.
    if (m_grid->columns().isEmpty() || m_grid->columns().size() != partyColumns(form).size())
        m_grid->setColumns(partyColumns(form));
    m_grid->setEmptyText(fetched.empty() ? Strings::of(m_kind == u"customer"_s ? u"third_parties.empty_customers"_s
                                                                               : u"third_parties.empty_suppliers"_s)
                                         : Strings::of(u"activity.filter_empty"_s));
    auto rows = std::make_shared<ThirdPartyRows>(form, m_visible, m_shownBalances, m_peppolResults, m_pending,
                                                 m_company.isBelgian(), zone());
    rows->setPeppolPulse(m_peppolPulse);
    m_grid->setRows(std::move(rows));
    // The grid takes its selection as text keys. An empty set means select mode with nothing
    // ticked, nullopt means that the mode is off.
    if (m_selectMode) {
        QSet<QString> keys;
        for (const std::int64_t id : m_selection)
            keys.insert(QString::number(id));
        m_grid->setSelection(keys);
    } else {
        m_grid->setSelection(std::nullopt);
    }
}

// Handlers are chosen from the present state, and an action that cannot run now gets none. A
// change to the selection, the rows or the cursor must therefore be followed by a new call, as
// applyState and move do.
void ThirdPartiesView::installShortcuts()
{
    QPointer<ThirdPartiesView> self(this);
    ShortcutHandlers handlers{
        {u"find"_s, [this] { m_searchField->setFocus(Qt::ShortcutFocusReason); }},
        {u"refresh"_s, [this] { reload(); }},
        {u"create"_s, [this] { launch(createOfKind(u"customer"_s), u"party create"_s); }},
        {u"create_alt"_s, [this] { launch(createOfKind(u"supplier"_s), u"party create"_s); }},
    };
    // The same test as for the buttons, so that a key cannot do what a disabled button would not.
    if (canActOnSelection()) {
        handlers[u"export"_s] = [this] { launch(exportSelectedCsv(), u"parties csv"_s); };
        handlers[u"delete"_s] = [this] { launch(deleteSelected(), u"parties delete"_s); };
    }
    if (!m_visible.empty()) {
        handlers[u"next"_s] = [this] { move(1); };
        handlers[u"previous"_s] = [this] { move(-1); };
    }
    if (current())
        handlers[u"open"_s] = [this] {
            // The party is looked up again when the key is pressed, since the rows or the cursor
            // may have changed after the handler was installed.
            if (const ThirdParty* party = current())
                launch(open(*party), u"party open"_s);
        };
    // One scope lives as long as the view; later calls only exchange its handlers.
    if (m_shortcuts)
        m_shortcuts->setHandlers(std::move(handlers));
    else
        m_shortcuts = new ShortcutScope(this, std::move(handlers));
}

bool ThirdPartiesView::eventFilter(QObject* watched, QEvent* event)
{
    // In select mode Space ticks the row at the cursor, as a click on it does.
    if (watched == m_grid && event->type() == QEvent::KeyPress && m_selectMode
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Returning true keeps the key from the grid. With no party at the cursor the key goes on
        // to the grid as usual.
        if (const ThirdParty* party = current()) {
            toggleSelected(party->id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shared by the buttons, the menu, the shortcuts and the tasks themselves. It is false while a
// deletion runs, so neither a second deletion nor an export can start from a selection that is
// shrinking.
bool ThirdPartiesView::canActOnSelection() const { return m_selectMode && !m_selection.isEmpty() && !m_deleting; }

// Asks for more than existence: a view that lives on but is hidden, itself or with an ancestor,
// counts as not shown, and tasks then leave out their message bars.
bool ThirdPartiesView::stillShown() const { return window() && isVisible(); }

QDateTime ThirdPartiesView::now() const { return nowFrom(m_options.now); }

QString ThirdPartiesView::zone() const { return Session::zoneOf(m_options.session); }

// The day on the user's clock: at 23:30 UTC a user one hour ahead is already on the next day.
QDate ThirdPartiesView::today() const { return UserTime::wallIn(zone(), now()).date(); }

void ThirdPartiesView::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    // The cursor, the filters and the selection stay: the selection may span both kinds.
    m_kind = kind;
    reload();
    applyState();
}

void ThirdPartiesView::setFilter(const ThirdPartyListFilter& filter)
{
    // A new kind or category starts the cursor over; the inactive chip leaves it.
    if (filter.kind != m_filter.kind || filter.category != m_filter.category)
        m_cursor = -1;
    m_filter = filter;
    // Filtering works on the answer already held, so no request is sent.
    applyState();
}

void ThirdPartiesView::setSearch(const QString& text)
{
    m_searchField->setText(text);
    m_search = text;
    m_cursor = -1;
    m_query->run(true);
}

void ThirdPartiesView::move(int delta)
{
    m_cursor = movedCursor(m_cursor, delta, int(m_visible.size()));
    if (m_grid && m_cursor >= 0) {
        // The grid shows the cursor; it reports back through onCurrentChanged.
        const int target = m_cursor;
        // The cursor is walked to the target: from 2 to 5 takes three next() calls. The limit, one
        // step more than there are rows, ends the loop even if the grid does not get there.
        for (int step = 0; step <= int(m_visible.size()) && m_grid->cursor() != target; ++step) {
            if (m_grid->cursor() < target)
                m_grid->next();
            else
                m_grid->previous();
        }
        // Each step reported back through onCurrentChanged and overwrote m_cursor, so the target
        // is set again.
        m_cursor = target;
    }
    // The open shortcut depends on the cursor. Only the handlers are renewed, as nothing else in
    // applyState changes with a move.
    installShortcuts();
    Q_EMIT stateChanged();
}

// Null for -1 and for a cursor left past the end of a shorter list: with the cursor at 7 and five
// rows there is no current party.
const ThirdParty* ThirdPartiesView::current() const
{
    if (m_cursor < 0 || m_cursor >= int(m_visible.size()))
        return nullptr;
    return &m_visible[std::size_t(m_cursor)];
}

void ThirdPartiesView::setSelectMode(bool on)
{
    m_selectMode = on;
    // Leaving the mode forgets the ticks, so parties picked earlier are not acted on when it is
    // turned on again.
    if (!on)
        m_selection.clear();
    applyState();
}

void ThirdPartiesView::toggleSelected(std::int64_t id)
{
    // The selection holds ids and not row numbers, so it stays right when the list is filtered,
    // searched or switched to the other kind.
    if (m_selection.contains(id))
        m_selection.remove(id);
    else
        m_selection.insert(id);
    applyState();
}

void ThirdPartiesView::setAgedMode(bool on)
{
    m_agedMode = on;
    // The aged balance is fetched on entering its mode; while it is open, a change of kind renews
    // it through reload().
    if (on)
        m_aged->run();
    applyState();
}

void ThirdPartiesView::setAgedTo(std::optional<QDate> day)
{
    m_agedTo = day;
    m_aged->run();
    applyState();
}

void ThirdPartiesView::reload()
{
    m_query->run();
    // A hidden aged table is left as it is, since setAgedMode fetches it anew on the way in.
    if (m_agedMode)
        m_aged->run();
}

QCoro::Task<void> ThirdPartiesView::loadCategories()
{
    QPointer<ThirdPartiesView> self(this);
    try {
        // The answer waits in a local, because m_categories may be assigned only once self shows
        // that the view still exists.
        auto categories = co_await m_api.thirdParties().thirdPartyCategories(m_company.token());
        if (!self)
            co_return;
        m_categories = std::move(categories);
        applyState();
    } catch (...) {
        // The select keeps the entries it had.
    }
}

QCoro::Task<void> ThirdPartiesView::manageCategories()
{
    QPointer<ThirdPartiesView> self(this);
    const bool changed = co_await showThirdPartyCategoriesDialog(this, m_api, m_company.token());
    if (!self)
        co_return;
    // A rename or removal changes the parties' own category too: their rows are asked again.
    if (changed)
        reload();
    co_await loadCategories();
}

QCoro::Task<void> ThirdPartiesView::open(ThirdParty party)
{
    QPointer<ThirdPartiesView> self(this);
    // The sheet sets this flag while the task waits. Shared ownership keeps it valid for as long
    // as the callback or this task holds it.
    auto deleted = std::make_shared<bool>(false);
    // Taken before the party is moved into the arguments; the trash offer needs it after the sheet
    // has closed.
    const std::int64_t id = party.id;
    ThirdPartySheetArgs args;
    args.companyToken = m_company.token();
    args.countryPack = m_company.countryPack;
    args.fiscalYears = m_company.fiscalYears;
    args.kind = party.type;
    args.company = m_company;
    args.onDeleted = [deleted] { *deleted = true; };
    // The sheet's header shows the figures of the row it was opened from.
    if (const auto balance = m_shownBalances.find(party.id); balance != m_shownBalances.end()) {
        args.openItems = balance->openItems;
        args.outstanding = balance->outstanding.toDecimal();
    }
    args.thirdParty = std::move(party);
    ApiClient& api = m_api;
    const std::optional<ThirdParty> saved = co_await showThirdPartySheet(this, api, std::move(args));
    if (!self || !self->stillShown())
        co_return;
    if (*deleted) {
        // The party went to the dossier's trash: the bar offers to take it back.
        if (const auto* trash = FeatureRegistry::find<TrashOfferEntry>(self))
            trash->show(self, api, self->m_options.offline, self->m_company.token(), id, u"third_parties"_s, [self] {
                // The offer may be taken up long after this task has ended, so the view is tested
                // again before it reloads.
                if (self && self->stillShown())
                    self->reload();
            });
    } else if (saved) {
        MessageBar::show(self, Strings::of(u"tp.saved"_s), kSavedBarColour, kSaveMessageTime);
    }
    // The sheet's open items may have been lettered or reminded even when it answers nothing.
    self->reload();
}

QCoro::Task<void> ThirdPartiesView::openPeppol(ThirdParty party)
{
    QPointer<ThirdPartiesView> self(this);
    // Compared below as an optional, so unknown differs from a found false: a first answer reloads
    // the list, while one that confirms the stored value does not.
    const std::optional<bool> stored = party.peppolRegistered;
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    const std::optional<PeppolLookupResult> found = co_await showPeppolParticipantDialog(this, api, token, party);
    // The Peppol results of a bulk check stay as they are; a changed registration reloads the list.
    if (found && self && self->stillShown() && std::optional<bool>(found->registered) != stored)
        self->reload();
}

QCoro::Task<void> ThirdPartiesView::create()
{
    QPointer<ThirdPartiesView> self(this);
    ThirdPartySheetArgs args;
    args.companyToken = m_company.token();
    args.countryPack = m_company.countryPack;
    args.fiscalYears = m_company.fiscalYears;
    args.kind = m_kind;
    args.company = m_company;
    const std::optional<ThirdParty> saved = co_await showThirdPartySheet(this, m_api, std::move(args));
    if (saved && self && self->stillShown())
        self->reload();
}

QCoro::Task<void> ThirdPartiesView::createOfKind(QString kind)
{
    // Switched first because create() takes its kind from m_kind; the new party then belongs to
    // the list on screen.
    setKind(kind);
    co_await create();
}

// Marks the stale parties as pending, lets BulkPeppolCheck fetch batch after batch, and reloads
// the list at the end. m_checking turns away a second start from the button or the menu while one
// runs.
QCoro::Task<void> ThirdPartiesView::checkPeppolAll()
{
    if (m_checking)
        co_return;
    QPointer<ThirdPartiesView> self(this);
    const std::vector<ThirdParty> parties = m_query->value() ? m_query->value()->parties : std::vector<ThirdParty>{};
    m_checking = true;
    m_done = 0;
    m_total = 0;
    // These ids pulse until a batch names them or the check ends.
    m_pending = stalePeppolIds(parties, now());
    applyState();

    // Copied out for the fetch callback, which then does not reach through the view.
    ApiClientThirdParties* api = &m_api.thirdParties();
    const DossierToken token = m_company.token();
    BulkPeppolCheck check{
        .fetch = [api, token] { return api->thirdPartiesPeppolCheckAll(token); },
        .sleep = m_options.sleep ? m_options.sleep : qtSleep(),
        .alive = [self] { return self && self->stillShown(); },
        .onBatch =
            [self](const PeppolCheckAllResult& answer) {
                if (!self)
                    return;
                for (const PeppolCheckItem& item : answer.results) {
                    self->m_peppolResults.insert(item.id, item.registered);
                    self->m_pending.remove(item.id);
                }
                // `remaining` is what is left after this batch, so the total is worked out anew
                // each time: 50 done and 30 remaining make 80.
                self->m_done += int(answer.results.size());
                self->m_total = self->m_done + int(answer.remaining);
                self->applyState();
            },
    };
    PeppolCheckTally tally;
    try {
        tally = co_await check.run();
    } catch (...) {
        // The check's own failure (an answer it could not read) ends it with a word, not a log line.
        if (self) {
            // The same clean-up as on the normal way out, needed here because this branch returns
            // before reaching it.
            self->m_checking = false;
            self->m_pending.clear();
            self->applyState();
            MessageBar::show(self, failureText(std::current_exception()), kNeutralBarColour, kPartiesNoticeTime);
        }
        co_return;
    }
    if (!self)
        co_return;
    // A check cut short because the view was covered still ends: its button comes back and no
    // mark keeps pulsing when the view shows again.
    m_checking = false;
    m_pending.clear();
    applyState();
    if (!stillShown())
        co_return;
    // A message in the tally takes the place of the summary. Otherwise the bar's colour tells
    // whether errors were counted.
    if (!tally.message.isEmpty())
        MessageBar::show(this, tally.message, kNeutralBarColour, kPartiesNoticeTime);
    else
        MessageBar::show(this, peppolCheckedText(tally), tally.errors == 0 ? kSavedBarColour : kNeutralBarColour,
                         kPartiesNoticeTime);
    reload();
}

// Only a Bool answer that is true means yes. A missing navigator, no answer or an answer of
// another type counts as no, so nothing is deleted by default.
QCoro::Task<bool> ThirdPartiesView::confirmDeletion(int count)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"thirdPartiesDeleteConfirm"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(icon::deleteOutline, PaletteRole::error));
    dialog->setTitle(Strings::of(u"third_parties.delete_confirm_title"_s));
    dialog->setContentText(
        Strings::plural(u"third_parties.delete_confirm_body"_s, count, {{u"count"_s, QString::number(count)}}));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"common.delete"_s), u"confirm"_s, true, true);
    DialogOptions options;
    options.name = u"thirdPartiesDeleteConfirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QCoro::Task<void> ThirdPartiesView::deleteSelected()
{
    if (!canActOnSelection())
        co_return;
    QPointer<ThirdPartiesView> self(this);
    // The selection may hold parties of both kinds: every one is asked for.
    const bool yes = co_await confirmDeletion(int(m_selection.size()));
    if (!yes || !self || !stillShown())
        co_return;
    // Set only after the confirmation. From here canActOnSelection is false, and the applyState
    // that follows turns off the export and delete controls.
    m_deleting = true;
    applyState();
    // A copy, because the loop removes ids from m_selection as it goes. It is sorted because a
    // QSet has no fixed order, so parties go by rising id.
    QList<std::int64_t> ids = m_selection.values();
    std::sort(ids.begin(), ids.end());
    int done = 0;
    int failed = 0;
    ApiClientThirdParties* api = &m_api.thirdParties();
    const DossierToken token = m_company.token();
    // One request at a time, and a refusal does not stop the rest: of five ids with two refused,
    // done ends at 3, failed at 2, and those two stay ticked.
    for (const std::int64_t id : ids) {
        bool ok = true;
        try {
            co_await api->deleteThirdParty(token, id);
        } catch (...) {
            ok = false; // a party the books use is refused; it stays selected
        }
        // Tested after each wait, whether the call succeeded or threw, because the lines below
        // change members. If the view is gone, the remaining ids are not sent.
        if (!self)
            co_return;
        if (ok) {
            ++done;
            m_selection.remove(id);
        } else {
            ++failed;
        }
    }
    // The deletions are done whether or not the view is still in sight: it is free again and
    // its list leaves out what went.
    m_deleting = false;
    if (stillShown())
        MessageBar::show(this,
                         Strings::plural(u"third_parties.delete_result"_s, done,
                                         {{u"done"_s, QString::number(done)}, {u"failed"_s, QString::number(failed)}}),
                         failed > 0 ? kWarningBarColour : kSavedBarColour, kPartiesNoticeTime);
    m_query->run();
    applyState();
}

QCoro::Task<void> ThirdPartiesView::exportSelectedCsv()
{
    if (!canActOnSelection())
        co_return;
    // Drawn from the last answer fetched and not from m_visible, so the kind and category filters
    // do not decide what is exported.
    const QByteArray bytes = selectedPartiesCsv(m_lastParties, m_lastBalances, m_selection);
    // With no content there is nothing to save, and the user is not asked for a file.
    if (bytes.isEmpty())
        co_return;
    const QString name = partiesCsvFileName(m_kind, today());
    try {
        // A saver given in the options is used in place of the default one.
        if (m_options.saver)
            co_await saveFileWithFeedback(this, name, bytes, *m_options.saver);
        else
            co_await saveFileWithFeedback(this, name, bytes);
    } catch (...) {
        showSaveError(this, std::current_exception());
    }
}

} // namespace kv
