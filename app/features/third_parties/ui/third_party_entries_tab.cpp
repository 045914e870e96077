/*
 * Shows one party's ledger lines and lets the user tick them, letter or unletter them, send a
 * reminder or look into an entry. A load stores the service's answer, and rebuild derives from it
 * the shown lines, their ids, the table's rows and the buttons on screen. The table's model keeps
 * pointers into that answer, so its rows must be emptied before the answer is replaced. Ticks are
 * kept by line id and drawn by a delegate, apart from the rows. Letterings and reminders go
 * through run, which lets one through at a time and then reads the lines again.
 */
#include "features/third_parties/ui/third_party_entries_tab.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include "features/third_parties/ui/entry_zoom_dialog.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/third_parties.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/preferences.h"
#include "util/screen_action.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The order is the table's: these values index the model's titles, cActions must stay last because
// the column count is derived from it, and fitColumns sizes the run from cJournal up to cComment.
enum Column { cTick, cJournal, cDocument, cPeriod, cDate, cDue, cAmount, cLettering, cReminder, cComment, cActions };

QString entText(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

// The colour follows from the code alone, so the lines that share a code share a colour.
QColor letteringColour(const QString& code) { return opaqueColour(kLetteringHues[letteringColourIndex(code)]); }

// Draws what a tick changes, the row's box and its tint, from the ticks themselves: ticking a
// line, or every line of a long ledger, repaints the rows on screen and remakes no cell.
class TickDelegate : public QStyledItemDelegate {
public:
    // The delegate holds no ticks, it asks for them at each paint. Whoever changes a tick must
    // therefore repaint the viewport, as refreshTicks does.
    TickDelegate(std::function<bool(int row)> ticked, QObject* parent)
        : QStyledItemDelegate(parent), m_ticked(std::move(ticked))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool ticked = m_ticked(index.row());
        // The model's text for this column is empty, so the box is put in here, together with the
        // flag the style looks at before drawing text.
        if (index.column() == cTick) {
            option->features |= QStyleOptionViewItem::HasDisplay;
            option->text = ticked ? u"☑"_s : u"☐"_s;
        }
        // A lettering code keeps its own colour behind it.
        if (ticked && !index.data(Qt::BackgroundRole).isValid())
            option->backgroundBrush = kit::withAlpha(toneColour(Tone::violet), 0.06);
    }

private:
    std::function<bool(int)> m_ticked;
};

} // namespace

// The shown lines as the table's rows. A cell's text and look are made when the view asks for
// them, for the rows it draws: opening a ledger of tens of thousands of lines makes no cell of
// the rows out of sight.
class ThirdPartyLedgerModel : public QAbstractTableModel {
public:
    // Years are held by reference, so the vector must outlive the model. Titles and date format
    // are taken once, here, and keep the language and format of that moment.
    ThirdPartyLedgerModel(const std::vector<FiscalYear>& years, QString zone, QObject* parent)
        : QAbstractTableModel(parent), m_years(years), m_zone(std::move(zone))
    {
        m_titles = {QString(),
                    entText(u"tp_entries.col_journal"_s),
                    entText(u"tp_entries.col_document"_s),
                    entText(u"tp_entries.col_period"_s),
                    entText(u"tp_entries.col_date"_s),
                    entText(u"tp_entries.col_due"_s),
                    entText(u"tp_entries.col_amount"_s),
                    entText(u"tp_entries.col_lettering"_s),
                    entText(u"tp_entries.col_reminder"_s),
                    entText(u"tp_entries.col_comment"_s),
                    QString()};
    }

    // The rows go and come by removal and insertion, not a reset, which would give the header
    // back its first widths and resize modes.
    void setLines(std::vector<const ThirdPartyEntryLine*> lines, QDateTime now)
    {
        // Both signals need a range of at least one row, so an empty side is skipped: its last row
        // would be -1. Calling this with no lines just empties the table.
        if (!m_lines.empty()) {
            beginRemoveRows({}, 0, int(m_lines.size()) - 1);
            m_lines.clear();
            endRemoveRows();
        }
        // Set before the insertion, as the view may ask for the new rows' looks as soon as they
        // are announced.
        m_now = std::move(now);
        if (lines.empty())
            return;
        beginInsertRows({}, 0, int(lines.size()) - 1);
        m_lines = std::move(lines);
        endInsertRows();
    }
    void setTickTitle(const QString& title)
    {
        if (m_titles[cTick] == title)
            return;
        m_titles[cTick] = title;
        Q_EMIT headerDataChanged(Qt::Horizontal, cTick, cTick);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cActions + 1; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section <= cActions)
            return m_titles[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Enabled is enough for clicks to arrive; without the selectable flag a click leaves no
    // highlight competing with the tint of a tick.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_lines.size()))
            return {};
        const ThirdPartyEntryLine& line = *m_lines[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return text(line, index.column());
        case Qt::FontRole:
            if (index.column() == cDocument || index.column() == cAmount)
                return TextStyles::amount();
            // Measured against the same moment as the red colour below, so a due date is bold and
            // red together.
            if (index.column() == cDue && line.isOverdueAt(m_now)) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            switch (index.column()) {
            case cDue:
                return line.isOverdueAt(m_now) ? QVariant(toneColour(Tone::red)) : QVariant();
            case cAmount:
                return line.amount.toDecimal().sign() < 0 ? QVariant(toneColour(Tone::red)) : QVariant();
            case cLettering:
                return line.reconciliationCode ? QVariant(letteringColour(*line.reconciliationCode)) : QVariant();
            case cReminder:
                return line.reminderLevel ? QVariant(toneColour(Tone::amber)) : QVariant();
            case cComment:
                return Palette::current().inkMuted();
            default:
                return {};
            }
        // TickDelegate looks whether this role answers: a valid brush here keeps the tick's tint
        // off the lettering cell.
        case Qt::BackgroundRole:
            if (index.column() == cLettering && line.reconciliationCode)
                return QBrush(kit::withAlpha(letteringColour(*line.reconciliationCode), 0.14));
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == cAmount)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:
            if (index.column() == cReminder && line.reminderLevel && line.reminderSentAt)
                // The reminder went out at an instant: its day is the user's, not the machine's.
                return m_dates.format(UserTime::wallIn(m_zone, *line.reminderSentAt).date());
            return {};
        default:
            return {};
        }
    }

private:
    QString text(const ThirdPartyEntryLine& line, int column) const
    {
        switch (column) {
        case cJournal:
            return line.journalCode;
        case cDocument:
            return line.document();
        case cPeriod: {
            // The period number, the entry's date and the fiscal years together tell whether the
            // line belongs to an opening, a closing or a month. The first two are written as
            // words, the last by its month.
            const LedgerPeriod period = ledgerPeriod(line.periodNumber, line.entryDate.date(), m_years);
            return period.kind == LedgerPeriod::opening   ? entText(u"tp_totals.opening"_s)
                   : period.kind == LedgerPeriod::closing ? entText(u"tp_totals.closing"_s)
                                                          : ledgerMonthText(period.monthStart);
        }
        case cDate:
            return m_dates.format(line.entryDate.date());
        case cDue:
            return line.dueDate ? m_dates.format(line.dueDate->date()) : QString();
        case cAmount:
            return partyAmount(line.amount.toDecimal());
        case cLettering:
            return line.reconciliationCode.value_or(QString());
        case cReminder:
            // Level 0 means no reminder and leaves the cell empty; level 2 reads "🔔 2".
            return line.reminderLevel ? u"🔔 "_s + QString::number(line.reminderLevel) : QString();
        case cComment:
            return line.label.value_or(QString());
        default:
            return {};
        }
    }

    const std::vector<FiscalYear>& m_years;
    // Borrowed from the tab's current answer. They dangle once that answer goes, which is why load
    // empties the model first.
    std::vector<const ThirdPartyEntryLine*> m_lines;
    // The moment the rows were last set. A line that falls due while the table stands open turns
    // red at the next rebuild.
    QDateTime m_now;
    QString m_zone;
    DateFormat m_dates = dateFormat();
    QStringList m_titles;
};

// The years must be in their member before build runs, since the model made there refers to them.
// The widgets must exist before reload, because a load ends by writing to them.
ThirdPartyEntriesTab::ThirdPartyEntriesTab(ApiClient& api, DossierToken companyToken, ThirdParty party,
                                           std::vector<FiscalYear> fiscalYears, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken)), m_party(std::move(party)),
      m_years(std::move(fiscalYears)), m_zone(std::move(zone))
{
    setObjectName(u"tpEntriesTab"_s);
    build();
    reload();
}

void ThirdPartyEntriesTab::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* summary = new QHBoxLayout();
    // Makes one captioned figure and stores its label through the reference, so that rebuild can
    // write into the member later.
    const auto box = [&](const QString& key, QLabel*& value, const QString& name) {
        auto* cell = new QVBoxLayout();
        auto* label = styledLabel(entText(key), TextStyles::labelSmall(), {.parent = this});
        setTextTone(label, TextTone::muted);
        cell->addWidget(label);
        value = styledLabel(QString(), TextStyles::titleMedium(), {.name = name, .parent = this});
        value->setFont(TextStyles::amount());
        cell->addWidget(value);
        summary->addLayout(cell, 1);
    };
    box(u"tp_entries.balance"_s, m_balance, u"tpEntriesBalance"_s);
    box(u"tp_entries.open_count"_s, m_openCount, u"tpEntriesOpen"_s);
    box(u"tp_entries.lettered_count"_s, m_letteredCount, u"tpEntriesLettered"_s);
    column->addLayout(summary);

    auto* filters = new QHBoxLayout();
    m_filter = new SegmentedControl(this);
    m_filter->setObjectName(u"tpEntriesFilter"_s);
    m_filter->setSegments({Segment{u"all"_s, entText(u"tp_entries.filter_all"_s), {}, {}, {}},
                           Segment{u"yes"_s, entText(u"tp_entries.filter_lettered"_s), {}, {}, {}},
                           Segment{u"no"_s, entText(u"tp_entries.filter_open"_s), {}, {}, {}}});
    m_filter->setValue(m_lettered);
    // The new value is stored before reload, since load reads it from the member when it makes its
    // call. The control is then set to the same value, so the two agree.
    connect(m_filter, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        m_lettered = value.toString();
        m_filter->setValue(m_lettered);
        reload();
    });
    filters->addWidget(m_filter);
    m_year = new SelectField(this);
    m_year->setObjectName(u"tpEntriesYear"_s);
    m_year->setSearchThreshold(6);
    QList<SelectItem> years{SelectItem{QVariant(), entText(u"tp_entries.all_years"_s), {}}};
    for (const FiscalYear& y : m_years)
        years << SelectItem{QVariant::fromValue<qlonglong>(y.id), y.code, {}};
    m_year->setItems(years);
    m_year->setValue(QVariant());
    connect(m_year, &SelectField::changeRequested, this, [this](const QVariant& value) {
        // The null value of the first item, all years, becomes an absent year id in the call.
        m_yearId = value.isNull() ? std::nullopt : std::optional(value.toLongLong());
        m_year->setValue(value);
        reload();
    });
    filters->addWidget(m_year);
    m_nonZero = new QCheckBox(entText(u"tp_entries.non_zero_only"_s), this);
    m_nonZero->setObjectName(u"tpEntriesNonZero"_s);
    connect(m_nonZero, &QCheckBox::toggled, this, [this](bool on) { setNonZeroOnly(on); });
    filters->addWidget(m_nonZero);
    filters->addStretch(1);
    auto* refreshButton = makeButton(u"tpEntriesRefresh"_s, ButtonVariant::Text, this);
    refreshButton->setIcon(makeIcon(u"refresh", PaletteRole::ink));
    refreshButton->setToolTip(entText(u"common.refresh"_s));
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    filters->addWidget(refreshButton);
    column->addLayout(filters);

    m_stack = new QStackedWidget(this);
    m_table = new QTableView(this);
    m_table->setObjectName(u"tpEntriesTable"_s);
    m_model = new ThirdPartyLedgerModel(m_years, m_zone, m_table);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab goes on to the lines' buttons and the actions below, as everywhere else in the sheet.
    m_table->setTabKeyNavigation(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(cComment, QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(ControlMetrics::height());
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setColumnWidth(cTick, ControlMetrics::height());
    // Scrolling and a change of the range, such as a resize, bring other rows into view, and those
    // have no buttons until this runs.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRowButtons(); });
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeRowButtons(); });
    // Turns the row into a line id before asking for its tick. The bounds are checked because the
    // ids and the table's rows are renewed in separate steps.
    m_table->setItemDelegate(new TickDelegate(
        [this](int row) {
            return row >= 0 && row < int(m_shownIds.size()) && m_ticks.has(m_shownIds[std::size_t(row)]);
        },
        m_table));
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == cTick)
            toggleAllTicks();
    });
    // A click anywhere on a line ticks it, except in the last column, where a click that just
    // misses a button must not change the ticks.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        if (index.column() == cActions || !m_answer)
            return;
        if (row >= 0 && row < int(m_shownIds.size()))
            toggleTick(m_shownIds[std::size_t(row)]);
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        if (!m_answer)
            return;
        // The shown lines are worked out again with the filter in force, the same call that
        // rebuild uses, so a row number means the same line in both.
        const auto shown = shownLedgerLines(*m_answer, m_nonZeroOnly);
        if (row >= 0 && row < int(shown.size()))
            launch(zoom(shown[std::size_t(row)]->id), u"third party entry zoom"_s);
    });
    m_stack->addWidget(m_table);
    m_empty = styledLabel(entText(u"tp_entries.empty"_s), TextStyles::bodyMedium(),
                          {.name = u"tpEntriesEmpty"_s, .parent = this});
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    auto* actions = new QHBoxLayout();
    m_selected = styledLabel(QString(), TextStyles::bodyMedium(), {.name = u"tpEntriesSelected"_s, .parent = this});
    actions->addWidget(m_selected);
    m_total = styledLabel(QString(), TextStyles::amount(), {.name = u"tpEntriesTotal"_s, .parent = this});
    actions->addWidget(m_total);
    m_errorLabel = styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpEntriesError"_s, .parent = this});
    setTextTone(m_errorLabel, TextTone::error);
    actions->addWidget(m_errorLabel, 1);
    m_auto = makeButton(u"tpLetterAuto"_s, ButtonVariant::Outlined, this);
    m_auto->setText(entText(u"tp_entries.letter_auto"_s));
    connect(m_auto, &QPushButton::clicked, this, [this] { launch(letterAuto(), u"third party letter auto"_s); });
    actions->addWidget(m_auto);
    m_unletter = makeButton(u"tpUnletter"_s, ButtonVariant::Outlined, this);
    m_unletter->setText(entText(u"tp_entries.unletter"_s));
    connect(m_unletter, &QPushButton::clicked, this, [this] { launch(unletter(), u"third party unletter"_s); });
    actions->addWidget(m_unletter);
    m_letter = makeButton(u"tpLetter"_s, ButtonVariant::Filled, this);
    m_letter->setText(entText(u"tp_entries.letter"_s));
    m_letter->setIcon(makeIcon(u"link", tone::onTone()));
    connect(m_letter, &QPushButton::clicked, this, [this] { launch(letter(), u"third party letter"_s); });
    actions->addWidget(m_letter);
    column->addLayout(actions);
    // Sets the buttons for the time before the first answer: with an empty state there is nothing
    // to letter or unletter.
    refreshActions();
}

// Used when a filter changes or an action went through: the lines are then others, or in another
// state, and the former ticks no longer describe a choice made on them.
void ThirdPartyEntriesTab::reload()
{
    m_ticks.clear();
    launch(load(false), u"third party entries"_s);
}

// Reads the same selection of lines again, so ticks survive for the lines the new answer still
// has.
void ThirdPartyEntriesTab::refresh() { launch(load(true), u"third party entries"_s); }

// Reads the lines for the year and filter in force and hands them to rebuild. Several loads may be
// under way at once, and the one started last wins, whatever order the answers come in.
QCoro::Task<void> ThirdPartyEntriesTab::load(bool keepTicks)
{
    QPointer<ThirdPartyEntriesTab> self(this);
    // Each load takes the next number. If a year is picked while load 1 waits, load 2 starts; when
    // load 1 returns it finds 2 in the member and gives up, leaving the loading flag and the rows
    // to load 2.
    const quint64 generation = ++m_generation;
    m_loading = true;
    std::optional<ThirdPartyEntries> answer;
    QString failure;
    try {
        answer = co_await m_api.thirdParties().thirdPartyEntries(m_token, m_party.id, m_yearId, m_lettered);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The tab may have been destroyed during the wait, so self is tested first: reading
    // m_generation of a dead tab would be invalid.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (answer) {
        // The rows point into the answer they were made of: they go before it does.
        m_model->setLines({}, {});
        m_answer = std::move(answer);
        // Ticks of lines this answer no longer holds would weigh on nothing the user sees.
        if (keepTicks)
            m_ticks.keepLinesOf(*m_answer);
    } else if (!m_answer) {
        m_error = failure;
    }
    rebuild();
    if (m_answer)
        qCDebug(lcUi).noquote() << "thirdPartySheet entries" << m_answer->lines.size() << "lettered"
                                << m_answer->letteredCount;
    Q_EMIT settled();
}

// Filters the answer already at hand, without a call. Setting the box emits toggled and enters
// here a second time; by then the box agrees with the value, so it goes no deeper.
void ThirdPartyEntriesTab::setNonZeroOnly(bool on)
{
    m_nonZeroOnly = on;
    if (m_nonZero->isChecked() != on)
        m_nonZero->setChecked(on);
    rebuild();
}

// The rows stay as they are. The tick changes a total, the heading's box and what the delegate
// paints, all of which refreshTicks brings up to date.
void ThirdPartyEntriesTab::toggleTick(std::int64_t lineId)
{
    m_ticks.toggle(lineId);
    refreshTicks();
}

void ThirdPartyEntriesTab::toggleAllTicks()
{
    if (!m_answer)
        return;
    // Hands over the shown lines, so a line hidden by the non-zero filter is not among those the
    // heading's box switches.
    m_ticks.toggleAll(shownLedgerLines(*m_answer, m_nonZeroOnly));
    refreshTicks();
}

// Derives all that is on screen from the current answer and the non-zero filter. It can be called
// at any time, also before the first answer, when it just clears the state. The ids and lines are
// renewed before the model's rows, because inserting rows can move the scroll range, which calls
// placeRowButtons, and that reads both.
void ThirdPartyEntriesTab::rebuild()
{
    if (!m_answer) {
        m_shownIds.clear();
        m_shownLines.clear();
        m_state = {};
        refreshActions();
        return;
    }
    const ThirdPartyEntries& a = *m_answer;
    m_balance->setText(partyAmount(a.balance));
    // A balance above zero is amber, one below is red, and zero goes back to the plain style.
    if (a.balance.sign() > 0)
        setTextColour(m_balance, toneColour(Tone::amber));
    else if (a.balance.sign() < 0)
        setTextColour(m_balance, toneColour(Tone::red));
    else
        clearStyle(m_balance); // the ink of the theme in force
    m_openCount->setText(QString::number(a.openCount));
    m_letteredCount->setText(QString::number(a.letteredCount));

    const auto shown = shownLedgerLines(a, m_nonZeroOnly);
    m_shownIds.clear();
    m_shownIds.reserve(shown.size());
    for (const ThirdPartyEntryLine* line : shown)
        m_shownIds.push_back(line->id);
    m_shownLines = shown;
    m_stack->setCurrentWidget(shown.empty() ? static_cast<QWidget*>(m_empty) : m_table);
    // The lines' buttons of the former rows go with them.
    m_buttonRows.clear();
    m_model->setLines(shown, QDateTime::currentDateTime());
    // Placing the buttons comes before fitting the columns, as the last column is measured from
    // the buttons that exist.
    refreshTicks();
    // The lines' buttons exist for the rows on screen only: a ledger of tens of thousands of
    // lines would otherwise hold as many widgets, which every repaint of the table walks.
    placeRowButtons();
    fitColumns();
}

void ThirdPartyEntriesTab::fitColumns()
{
    // Each column as wide as its heading and the lines on screen, the actions as wide as their
    // buttons, and the comment takes what is left: the line's actions stand in view, never
    // past the right edge where only a sideways scroll reaches them.
    for (int column = cJournal; column < cComment; ++column)
        m_table->resizeColumnToContents(column);
    // Starts at the heading's width and grows to the widest pair of buttons. A row without a
    // widget is passed over.
    int actions = m_table->horizontalHeader()->sectionSizeHint(cActions);
    for (const int row : m_buttonRows)
        if (QWidget* buttons = m_table->indexWidget(m_model->index(row, cActions)))
            actions = std::max(actions, buttons->sizeHint().width());
    m_table->setColumnWidth(cActions, actions);
}

// Keeps buttons for the rows in view plus two on either side, so a short scroll finds them ready.
// With rows 100 to 119 in view out of 500, rows 98 to 121 have them. Rows that left this range
// give theirs up, rows that entered get new ones, and the others keep what they have.
void ThirdPartyEntriesTab::placeRowButtons()
{
    const int count = int(m_shownIds.size());
    if (count == 0 || !m_answer)
        return;
    // rowAt answers -1 where there is no row. Below a short ledger that means the last line is in
    // view, so the end falls back to the last row.
    int first = m_table->rowAt(0);
    int last = m_table->rowAt(m_table->viewport()->height() - 1);
    first = std::max(0, (first < 0 ? 0 : first) - 2);
    last = std::min(count - 1, (last < 0 ? count - 1 : last) + 2);
    for (auto it = m_buttonRows.begin(); it != m_buttonRows.end();) {
        // Erasing gives the next position, so the loop steps forward by itself only when it keeps
        // the row.
        if (*it < first || *it > last) {
            m_table->setIndexWidget(m_model->index(*it, cActions), nullptr);
            it = m_buttonRows.erase(it);
        } else {
            ++it;
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int row = first; row <= last; ++row) {
        // Existing buttons are not updated here. A change of the busy state reaches them through
        // rebuild, which forgets all rows and has them made anew.
        if (m_buttonRows.contains(row))
            continue;
        const ThirdPartyEntryLine& line = *m_shownLines[std::size_t(row)];
        // The handlers keep the id, not the line: the line belongs to an answer that may have been
        // replaced when the button is clicked.
        const std::int64_t id = line.id;
        const bool overdue = line.isOverdueAt(now);
        auto* buttons = new QWidget(m_table);
        auto* row2 = new QHBoxLayout(buttons);
        row2->setContentsMargins(0, 0, 0, 0);
        auto* zoomButton = new QToolButton(buttons);
        zoomButton->setObjectName(u"tpZoom_"_s + QString::number(line.id));
        zoomButton->setIcon(makeIcon(u"zoom_in", PaletteRole::ink));
        zoomButton->setToolTip(entText(u"tp_entries.zoom"_s));
        zoomButton->setEnabled(!m_busyLine);
        connect(zoomButton, &QToolButton::clicked, this, [this, id] { launch(zoom(id), u"third party entry zoom"_s); });
        auto* remindButton = new QToolButton(buttons);
        remindButton->setObjectName(u"tpRemind_"_s + QString::number(line.id));
        remindButton->setIcon(overdue ? makeIcon(u"notifications_active", toneColour(Tone::amber))
                                      : makeIcon(u"notifications_active", PaletteRole::inkMuted));
        remindButton->setToolTip(entText(u"tp_entries.remind"_s));
        // A reminder is offered for an overdue line, while no lettering or reminder is running.
        remindButton->setEnabled(overdue && !m_busy);
        connect(remindButton, &QToolButton::clicked, this, [this, id] { launch(remind(id), u"third party remind"_s); });
        row2->addWidget(zoomButton);
        row2->addWidget(remindButton);
        m_table->setIndexWidget(m_model->index(row, cActions), buttons);
        m_buttonRows.insert(row);
    }
}

// Works out what the ticks add up to and what they allow, then repaints. It is the step to call
// after any change of m_ticks, and rebuild ends its own renewal of the rows with it.
void ThirdPartyEntriesTab::refreshTicks()
{
    if (!m_answer)
        return;
    m_state = letteringState(shownLedgerLines(*m_answer, m_nonZeroOnly), m_ticks);
    const bool allTicked = !m_shownIds.empty() && m_state.tickedShown == int(m_shownIds.size());
    // Three states: all shown lines ticked, no tick at all, or something between. Three ticks over
    // ten lines give the middle box; so does a tick on a line the filter hides, since the ticks as
    // a whole are then not empty.
    m_model->setTickTitle(allTicked ? u"☑"_s : m_ticks.isEmpty() ? u"☐"_s : u"▣"_s);
    m_selected->setText(Strings::plural(u"tp_entries.selected"_s, m_state.tickedShown,
                                        {{u"n"_s, QString::number(m_state.tickedShown)}}));
    m_total->setText(partyAmount(m_state.total));
    // Green says that the ticked lines cancel out: 100 and -100 give zero. With 100 and -80 the 20
    // left over shows in red.
    if (!m_state.anyTicked)
        clearStyle(m_total); // the ink of the theme in force
    else
        setTextColour(m_total, m_state.total.isZero() ? toneColour(Tone::green) : toneColour(Tone::red));
    // The ticks are no model data, so no model signal announces them; without this the boxes and
    // tints would stay as last painted.
    m_table->viewport()->update();
    refreshActions();
}

// Brings the buttons and the error text in line with m_busy, m_state and m_error. Code that
// changes one of them without a rebuild has to call this.
void ThirdPartyEntriesTab::refreshActions()
{
    m_letter->setEnabled(!m_busy && m_state.canLetter);
    m_unletter->setEnabled(!m_busy && m_state.canUnletter);
    // Off while its lettering runs, it keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_auto, !m_busy);
    m_errorLabel->setText(m_error);
}

// The common path of the actions that change lines: the action makes the call and returns the
// message to show. While one is running, a further one returns at once without effect. The line
// id, when given, marks the line being worked on.
QCoro::Task<void> ThirdPartyEntriesTab::run(std::function<QCoro::Task<QString>()> action,
                                            std::optional<std::int64_t> lineId)
{
    if (m_busy)
        co_return;
    QPointer<ThirdPartyEntriesTab> self(this);
    m_error.clear();
    std::optional<QString> done;
    // Switching on rebuilds, so that the rows' buttons are made again in their disabled state.
    // Switching off does not, because each way out below, while the tab lives, ends in a reload or
    // a rebuild.
    BusySwitch busy = [this, lineId](bool on) {
        m_busy = on;
        m_busyLine = on ? lineId : std::nullopt;
        if (on)
            rebuild();
    };
    // Holds references to locals of this coroutine. They stay valid because runAction is awaited
    // here, before the frame ends.
    ActionStep step = [&]() -> QCoro::Task<void> { done = co_await action(); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    // The message is set when the action ran to its end, so its presence marks success, also if
    // the text were empty.
    if (done) {
        MessageBar::show(this, *done, kSavedBarColour, std::chrono::seconds(4));
        reload();
        co_return;
    }
    m_error = outcome.message;
    // The lines may be lettered already: they are read again rather than offered as they were.
    if (outcome.unsure()) {
        // The message set above stays readable, as a load that succeeds does not touch m_error.
        reload();
        co_return;
    }
    rebuild();
}

// Sends the ids of the ticked lines and reports the codes given. The tab's lines are not changed
// here; the reload in run brings their new codes.
QCoro::Task<void> ThirdPartyEntriesTab::letter()
{
    if (!m_answer)
        co_return;
    // Only the ticked lines of the latest answer: the balance the user checked covered those.
    std::vector<std::int64_t> ids = linesToLetter(*m_answer, m_ticks);
    ApiClientThirdParties* parties = &m_api.thirdParties();
    const DossierToken token = m_token;
    const std::int64_t party = m_party.id;
    // Captures copies and the service's pointer, nothing of the tab, so the call does not depend
    // on the tab's life. A coroutine lambda reads its captures from the function object, which
    // must therefore last through the wait: run keeps it as its parameter.
    std::function<QCoro::Task<QString>()> action = [parties, token, party, ids]() -> QCoro::Task<QString> {
        const LetterResult result = co_await parties->letterLines(token, party, ids);
        // Counts the lines the service answers with, not the ids sent. Codes "AA" and "AB" are
        // written "AA, AB".
        co_return Strings::plural(
            u"tp_entries.lettered_done"_s, result.lineIds.size(),
            {{u"code"_s, result.codes.join(u", "_s)}, {u"n"_s, QString::number(result.lineIds.size())}});
    };
    co_await run(std::move(action), std::nullopt);
}

QCoro::Task<void> ThirdPartyEntriesTab::unletter()
{
    if (!m_answer)
        co_return;
    // The ids come from the lines on show, the same ones letteringState judged when it allowed the
    // button.
    std::vector<std::int64_t> ids = linesToUnletter(shownLedgerLines(*m_answer, m_nonZeroOnly), m_ticks);
    ApiClientThirdParties* parties = &m_api.thirdParties();
    const DossierToken token = m_token;
    const std::int64_t party = m_party.id;
    std::function<QCoro::Task<QString>()> action = [parties, token, party, ids]() -> QCoro::Task<QString> {
        const LetterResult result = co_await parties->unletterLines(token, party, ids);
        co_return Strings::plural(u"tp_entries.unlettered_done"_s, result.lineIds.size(),
                                  {{u"n"_s, QString::number(result.lineIds.size())}});
    };
    co_await run(std::move(action), std::nullopt);
}

// Sends no ids: which lines go together is left to the service, so neither ticks nor a loaded
// answer is needed. The message tells how many groups and lines it made.
QCoro::Task<void> ThirdPartyEntriesTab::letterAuto()
{
    ApiClientThirdParties* parties = &m_api.thirdParties();
    const DossierToken token = m_token;
    const std::int64_t party = m_party.id;
    std::function<QCoro::Task<QString>()> action = [parties, token, party]() -> QCoro::Task<QString> {
        const LetterResult result = co_await parties->letterAuto(token, party);
        co_return Strings::plural(
            u"tp_entries.auto_done"_s, result.lineIds.size(),
            {{u"groups"_s, QString::number(result.groups)}, {u"n"_s, QString::number(result.lineIds.size())}});
    };
    co_await run(std::move(action), std::nullopt);
}

// The document's name is looked up before the call and copied into the action, for the answer
// holding the line may be replaced meanwhile. A line not found leaves the name empty and the
// reminder is still sent.
QCoro::Task<void> ThirdPartyEntriesTab::remind(std::int64_t lineId)
{
    QString document;
    if (m_answer)
        for (const ThirdPartyEntryLine& line : m_answer->lines)
            if (line.id == lineId)
                document = line.document();
    ApiClientThirdParties* parties = &m_api.thirdParties();
    const DossierToken token = m_token;
    const std::int64_t party = m_party.id;
    std::function<QCoro::Task<QString>()> action = [parties, token, party, lineId, document]() -> QCoro::Task<QString> {
        const ThirdPartyEntryLine line = co_await parties->remindLine(token, party, lineId);
        // The level is the one on the line the service returns, so it includes the reminder just
        // sent.
        co_return Strings::of(u"tp_entries.reminded"_s,
                              {{u"doc"_s, document}, {u"level"_s, QString::number(line.reminderLevel)}});
    };
    // With the line id set, the zoom buttons are disabled too while the reminder is under way.
    co_await run(std::move(action), lineId);
}

// Opens the journal entry behind a line. It goes past run because it changes nothing: no message
// follows and the lines are not read again, so the ticks stay. A line missing from the current
// answer ends it quietly.
QCoro::Task<void> ThirdPartyEntriesTab::zoom(std::int64_t lineId)
{
    if (!m_answer)
        co_return;
    std::optional<std::int64_t> entryId;
    for (const ThirdPartyEntryLine& line : m_answer->lines)
        if (line.id == lineId)
            entryId = line.entryId;
    if (!entryId)
        co_return;
    QPointer<ThirdPartyEntriesTab> self(this);
    m_error.clear();
    const DossierToken token = m_token;
    // Rebuilds both when switched on and off, unlike the switch in run, as no reload follows that
    // would enable the zoom buttons again. m_busy is not touched, so lettering is not blocked by
    // it.
    BusySwitch busy = [this, lineId](bool on) {
        m_busyLine = on ? std::optional(lineId) : std::nullopt;
        rebuild();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        const JournalEntry entry = co_await m_api.bookkeeping().entry(token, *entryId);
        // The tab can go away while the entry is being read, and without it there is no navigator
        // to look for.
        if (self)
            if (Navigator* nav = Navigator::of(self)) {
                DialogOptions options;
                options.name = u"entry_zoom"_s;
                // Awaited inside the step, so the line counts as busy until the dialog closes and
                // a second zoom cannot be started from the buttons.
                co_await nav->showDialog(new EntryZoomDialog(entry), options);
            }
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step), ActionKind::read);
    if (!self)
        co_return;
    if (!outcome.done()) {
        m_error = outcome.message;
        // The rows need no renewal for an error; this is enough to write the message.
        refreshActions();
    }
}

} // namespace kv
