/*
 * Shows the bookkeeping movements behind one amount of a VAT declaration in a dialog, where they
 * can be searched, sorted, previewed, opened and saved as CSV. showVatGridMovements() makes the
 * dialog and starts load(), which fetches the movements once, builds the fixed frame with
 * buildBody() and hands over to rebuild(). From then on a change of search, sort, grid mode or
 * opening entry updates a member and calls rebuild(), which recomputes m_shown and refills the
 * notice, the movements and the total line. m_shown holds indexes into m_movements in display
 * order; the list, the grid, the sums and the export work from it, so they agree on what is shown.
 * m_openingEntryId marks the one entry being opened and holds back the others until it is closed.
 */
#include "features/vat/ui/vat_movements_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/third_parties/logic/third_party_entries.h"
#include "features/vat/ui/vat_movements_grid.h"
#include "features/vat/ui/vat_text_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/document_preview.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/history.h"
#include "services/endpoints/vat.h"
#include "shell/feature_registry.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The box keeps this size whether it holds the spinner, the failure or the movements, so the
// dialog does not jump when the answer arrives.
constexpr int kMovBoxWidth = 1100;
constexpr int kMovBoxHeight = 620;
// Room for the longest amount heading of the four languages ("Maatstaf excl. btw") and its
// sort arrow.
constexpr int kMovMoneyColumn = 132;
// Width of the buttons at the end of a list row. The header and the total line leave the same
// space free, so that their columns stand over and under those of the rows.
constexpr int kMovActionsColumn = 88;
// Two buttons of 28 take 56 of these 72.
constexpr int kMovGridActionsColumn = 72;
constexpr int kMovGridButton = 28;
constexpr int kMovGridProgress = 12;

// The grid draws its row actions as icons: the entry being opened shows a still progress arc
// in the place of its button, as the list's spinner does under reduced motion.
QIcon movProgressIcon()
{
    // The canvas leaves 2 pixels free on each side. The arc's centre line is 10 across, and half
    // of the 2-pixel pen on either side brings it to 12, which is kMovGridProgress, on a canvas of
    // 16.
    QPixmap canvas(kMovGridProgress + 4, kMovGridProgress + 4);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Palette::current().accent(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
    // starts at the top and runs clockwise for three quarters, leaving the upper left quarter
    // open.
    p.drawArc(QRectF(3, 3, kMovGridProgress - 2, kMovGridProgress - 2), 90 * 16, -270 * 16);
    // Painting has to end before the icon takes the pixmap, since a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    return QIcon(canvas);
}

// A missing amount leaves its cell blank, which keeps it apart from an amount of zero.
QString movOptional(const std::optional<Decimal>& value) { return value ? vatAmountText(*value) : QString(); }

// One column of the list form: what it sorts by, the key of its title and its width. The grid form
// takes its columns from VatMovementsGridRows instead.
struct MovColumn {
    VatMovementColumn column;
    const char16_t* key;
    int width; // 0: shares the free width
};

// The order and widths here must match the cells that row() places, which repeats 86, 60, 64, 0, 0
// and 72 as plain numbers. The fixed columns and the actions take 634 of the 1100 pixels, so the
// third party and the label share the remaining 466, less the gaps.
const MovColumn kMovColumns[] = {
    {VatMovementColumn::date, u"vat.movements.col_date", 86},
    {VatMovementColumn::journal, u"vat.movements.col_journal", 60},
    {VatMovementColumn::number, u"vat.movements.col_number", 64},
    {VatMovementColumn::thirdParty, u"vat.movements.col_third_party", 0},
    {VatMovementColumn::label, u"vat.movements.col_label", 0},
    {VatMovementColumn::account, u"vat.movements.col_account", 72},
    {VatMovementColumn::base, u"vat.movements.col_base", kMovMoneyColumn},
    {VatMovementColumn::vat, u"vat.movements.col_vat", kMovMoneyColumn},
};

// Puts one cell in a row or the total line under the same width rule as the header: a positive
// width is fixed, 0 takes a share of the free space.
void movPlace(QHBoxLayout* line, QWidget* cell, int width, bool right = false)
{
    // Alignment is set on labels alone; another widget, such as the holder of the journal chip,
    // arranges its own content.
    if (auto* label = qobject_cast<QLabel*>(cell))
        label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (width > 0) {
        cell->setFixedWidth(width);
        line->addWidget(cell);
    } else {
        line->addWidget(cell, 1);
    }
}

} // namespace

// Builds the frame with a spinner in it and requests nothing; load() has to be called to fill it.
// The request has been moved into m_request, so the body reads the member and not the parameter.
VatMovementsDialog::VatMovementsDialog(ApiClient& api, VatMovementsRequest request, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_request(std::move(request))
{
    setObjectName(u"vatMovements"_s);
    setTone(DialogTone::neutral);
    setTitle(Strings::of(u"vat.movements.title"_s, {{u"grid"_s, m_request.grid}, {u"label"_s, m_request.label}}));
    auto* frame = new QWidget;
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    auto* description = styledLabel(Strings::of(u"vat.grid."_s + m_request.grid), TextStyle::bodySmall);
    description->setObjectName(u"vatMovementsGridLabel"_s);
    setTextColour(description, vatMutedInk());
    frameColumn->addWidget(description);
    auto* box = new QWidget;
    box->setObjectName(u"vatMovementsBox"_s);
    box->setFixedSize(kMovBoxWidth, kMovBoxHeight);
    // m_box stays for the life of the dialog, while its content is replaced by load(): the spinner
    // first, then the failure or the movements.
    m_box = new QVBoxLayout(box);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->addWidget(centredSpinner());
    frameColumn->addWidget(box);
    setContent(frame);
    addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, QVariant());
    // A change of grid mode in the settings lays the movements out again, without a new request.
    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState& state) {
        // Before the answer there is nothing to lay out again. Comparing with m_gridForm, which
        // rebuild() records, keeps changes to other preferences from causing a rebuild.
        if (m_movements && state.gridMode != m_gridForm)
            rebuild();
    });
}

// Fetches the movements and replaces the content of the box, with the movements or with a message
// and a retry button. The retry runs this same method again, and the failure stays on screen until
// the new answer comes.
QCoro::Task<void> VatMovementsDialog::load()
{
    // The dialog can be closed while the request runs. After the wait, no member may be touched
    // until this pointer has been checked.
    QPointer<VatMovementsDialog> self(this);
    std::optional<QString> failure;
    std::optional<VatGridDetail> detail;
    try {
        detail = co_await m_api.vat().vatGridMovements(m_request.company.token(), m_request.grid,
                                                       m_request.declarationId, m_request.period, m_request.year);
    } catch (const ApiException& e) {
        // An error answered by the service is shown in its own words; another standard exception
        // gets the general text of the dialog.
        failure = e.message;
    } catch (const std::exception&) {
        failure = Strings::of(u"vat.movements.error"_s);
    }
    if (!self)
        co_return;
    // What stood there (the spinner, the failure and its retry) leaves at once, the keyboard kept
    // in the dialog: hidden on the retry, it would go to whatever follows in the window.
    const FocusKeep keep(m_focus, this, {m_box->parentWidget()});
    clearLayout(m_box);
    // No detail means the request failed. m_movements is then left as it was, so on a first
    // failure rebuild() still returns at once.
    if (!detail) {
        auto* panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        column->addStretch(1);
        auto* message = styledLabel(failure.value_or(Strings::of(u"vat.movements.error"_s)), TextStyle::bodyMedium);
        message->setObjectName(u"vatMovementsError"_s);
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
        auto* retry = makeButton(u"vatMovementsRetry"_s, ButtonVariant::Outlined);
        retry->setText(Strings::of(u"common.retry"_s));
        retry->setIcon(makeIcon(icon::refresh, PaletteRole::accent));
        connect(retry, &QPushButton::clicked, this, [this] { launch(load(), u"vat movements"_s); });
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
        m_box->addWidget(panel);
        showAddedNow(m_box);
        co_return;
    }
    const DateFormat dates = dateFormat();
    // The formats go into VatMovements, which outlives this coroutine, so the date format is
    // captured by copy and not by reference.
    VatMovementFormats formats{[dates](const QDateTime& d) { return dates.format(d); },
                               [](Decimal v) { return vatAmountText(v); }};
    m_movements = std::make_unique<VatMovements>(std::move(*detail), formats);
    // The body comes before rebuild(), which fills the holders made in buildBody() and returns
    // without doing anything while m_summary is missing.
    m_box->addWidget(buildBody());
    showAddedNow(m_box);
    rebuild();
}

// Makes the parts that stay for as long as the movements are shown: the search field, the counter,
// the export button and three empty holders. Since rebuild() refills the holders alone, the search
// field is not made again while the user types in it.
QWidget* VatMovementsDialog::buildBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* tools = new QHBoxLayout;
    auto* search = new QLineEdit;
    search->setObjectName(u"vatMovementsSearch"_s);
    search->setPlaceholderText(Strings::of(u"vat.movements.search_hint"_s));
    search->setClearButtonEnabled(true);
    search->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // Wide enough for its hint, which names what it searches, in every language.
    search->setFixedWidth(widthShowingHint(search, 320));
    // Each change of the text filters and lays out again at once; no new request is made, as the
    // movements are all in memory.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        rebuild();
    });
    m_searchField = search;
    tools->addWidget(search);
    auto* counter = styledLabel(QString(), TextStyle::bodySmall);
    // rebuild() finds the counter by this name, and the export button by its own. A name changed
    // on one side alone would leave the widget without updates and without an error.
    counter->setObjectName(u"vatMovementsCount"_s);
    setTextColour(counter, vatMutedInk());
    tools->addWidget(counter, 1);
    auto* exportButton = makeButton(u"vatMovementsCsv"_s, ButtonVariant::Outlined);
    exportButton->setText(Strings::of(u"vat.movements.export_csv"_s));
    exportButton->setIcon(makeIcon(icon::gridOn, PaletteRole::accent));
    connect(exportButton, &QPushButton::clicked, this, [this] { launch(exportCsv(), u"vat movements csv"_s); });
    tools->addWidget(exportButton);
    column->addLayout(tools);
    auto* summary = new QWidget;
    summary->setObjectName(u"vatMovementsSummary"_s);
    auto* parts = new QVBoxLayout(summary);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(10);
    // Each holder is given a layout here, because rebuild() uses holder->layout() without checking
    // it.
    const auto part = [](const QString& name) {
        auto* holder = new QWidget;
        holder->setObjectName(name);
        auto* inside = new QVBoxLayout(holder);
        inside->setContentsMargins(0, 0, 0, 0);
        return holder;
    };
    m_notice = part(u"vatMovementsNotice"_s);
    parts->addWidget(m_notice);
    // The total line stands close under the movements.
    auto* movements = new QVBoxLayout;
    movements->setSpacing(6);
    m_listArea = part(u"vatMovementsList"_s);
    // The movements take the free height, so the total line stays at the bottom of the box even
    // with few rows.
    movements->addWidget(m_listArea, 1);
    m_totals = part(u"vatMovementsTotals"_s);
    movements->addWidget(m_totals);
    parts->addLayout(movements, 1);
    m_summary = summary;
    column->addWidget(summary, 1);
    return body;
}

// Choosing another column starts ascending, choosing the current one turns the order around. From
// the date ascending, a click on the date gives descending, and a click on the account then gives
// the account ascending.
void VatMovementsDialog::sortBy(VatMovementColumn column)
{
    if (m_column == column) {
        m_ascending = !m_ascending;
    } else {
        m_column = column;
        m_ascending = true;
    }
    rebuild();
}

// Brings all that depends on the search, the sort, the grid mode or the opening entry up to date.
// Callers set their member first and then call this; it does nothing until the movements have
// arrived and the body exists.
void VatMovementsDialog::rebuild()
{
    if (!m_movements || !m_summary)
        return;
    // The list is made again for every sort, search and entry opened from it: the keyboard stays
    // on the column title or the row's button it used, and waits while an opening entry keeps the
    // rows' buttons off. The grid, when it shows the movements, stays and keeps its own place.
    const bool listStays = AppPreferences::instance().current().gridMode && m_grid;
    const FocusKeep keep(m_focus, this, {m_notice, listStays ? nullptr : m_listArea.data(), m_totals});
    // The other steps read m_shown, so it is computed before them.
    m_shown = m_movements->visible(m_search, m_column, m_ascending);
    const std::size_t total = m_movements->count();
    // A search that matches every movement counts as no filter: 12 of 12 gives the plain count and
    // the comparison with the declared amount, 3 of 12 gives the filtered count and total.
    const bool filtered = m_shown.size() < total;
    if (auto* counter = findChild<QLabel*>(u"vatMovementsCount"_s))
        counter->setText(
            filtered ? Strings::of(u"vat.movements.count_filtered"_s, {{u"shown"_s, QString::number(m_shown.size())},
                                                                       {u"total"_s, QString::number(total)}})
                     : Strings::plural(u"vat.movements.count"_s, total, {{u"n"_s, QString::number(total)}}));
    if (auto* exportButton = findChild<QPushButton*>(u"vatMovementsCsv"_s))
        exportButton->setEnabled(!m_shown.empty());

    // The old parts go at once from what the dialog holds; a button among them may be the one
    // whose click is being handled, so they are deleted later.
    const Decimal declared = m_request.declaredAmount;
    // The declared amount is compared without regard to m_shown, so a search neither raises nor
    // hides the warning.
    const bool mismatch = m_movements->mismatch(declared);
    const QString grid = m_request.grid;
    clearLayout(m_notice->layout());
    if (mismatch) {
        auto* notice = styledLabel(
            Strings::of(u"vat.movements.mismatch"_s, {{u"declared"_s, vatAmountText(declared)},
                                                      {u"grid"_s, grid},
                                                      {u"computed"_s, vatAmountText(m_movements->referenceValue())},
                                                      {u"gap"_s, vatAmountText(m_movements->gap(declared))}}),
            TextStyle::bodySmall);
        notice->setObjectName(u"vatMovementsMismatch"_s);
        notice->setWordWrap(true);
        QColor tint = toneColour(Tone::amber);
        // The same 0.1 is given to readableOnTint() below, which needs the real strength of the
        // tint to find a readable ink. Change both together.
        tint.setAlphaF(0.1);
        // The amber itself is too faint on its own tint: the ink is darkened (or lightened) until it reads.
        applyStyle(notice, {StyleRule()
                                .background(tint)
                                .color(readableOnTint(toneColour(Tone::amber), 0.1, Palette::current().surface()))
                                .radius(8)
                                .padding(10)});
        m_notice->layout()->addWidget(notice);
    }
    // Hidden when empty, so that the layout leaves no gap above the movements.
    m_notice->setVisible(mismatch);

    // Recorded for the preferences listener, which rebuilds when the setting differs from the form
    // last laid out.
    m_gridForm = AppPreferences::instance().current().gridMode;
    QLayout* area = m_listArea->layout();
    if (m_gridForm) {
        // The grid is made once and afterwards given new rows. It is made again after the list
        // form has taken its place.
        if (!m_grid) {
            clearLayout(area);
            m_grid = buildGrid();
            area->addWidget(m_grid);
        }
        // Replaced before setRows(), so a grid callback that runs during that call already reads
        // the new order.
        m_gridRows = std::make_shared<VatMovementsGridRows>(*m_movements, m_shown);
        m_grid->setRows(m_gridRows);
        m_grid->setEmptyText(Strings::of(total == 0 ? u"vat.movements.empty"_s : u"vat.movements.no_match"_s));
    } else {
        clearLayout(area);
        // The cleared grid is deleted later, so the pointer is reset by hand. Otherwise a quick
        // change back to the grid form would take the old one for a grid still in use.
        m_grid = nullptr;
        m_gridRows.reset();
        fillList(area);
    }

    clearLayout(m_totals->layout());
    m_totals->layout()->addWidget(totalLine(filtered, mismatch));
    for (QWidget* part : {m_notice.data(), m_listArea.data(), m_totals.data()})
        showAddedNow(part->layout());
    // Written after the parts are in place, as is the signal below, so whoever follows either one
    // finds the finished layout.
    qCDebug(lcUi).noquote() << "vat movements shown" << m_shown.size() << "of" << total << "mismatch"
                            << (mismatch ? u"yes"_s : u"no"_s) << "opening"
                            << (m_openingEntryId ? QString::number(*m_openingEntryId) : u"none"_s) << "form"
                            << (m_gridForm ? u"grid"_s : u"list"_s);
    Q_EMIT rebuilt();
}

// Lays out the list form: a header of sort buttons and, under it, one widget for each index in
// m_shown. The header stands outside the scroll area and stays in view while the rows move.
void VatMovementsDialog::fillList(QLayout* area)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Header: a tap sorts by the column, a second tap reverses.
    auto* header = new QHBoxLayout;
    for (const MovColumn& c : kMovColumns) {
        QString text = Strings::of(QString::fromUtf16(c.key));
        if (c.column == m_column)
            text += m_ascending ? u" ↑"_s : u" ↓"_s;
        auto* cell = new QPushButton(text);
        // The name ends in the number of the column's enum value, so reordering that enum changes
        // the names of the header buttons.
        cell->setObjectName(u"vatMovementsSort"_s + QString::number(int(c.column)));
        cell->setFlat(true);
        setButtonVariant(cell, ButtonVariant::Text);
        // Titles of amounts are right-aligned, as the amounts beneath them are.
        const bool money = c.column == VatMovementColumn::base || c.column == VatMovementColumn::vat;
        StyleRule look;
        look.set(u"text-align", money ? u"right"_s : u"left"_s).padding(0).fontWeight(600);
        // The accent reads on the light and the dark ground alike; the violet tone does not.
        if (c.column == m_column)
            look.color(Palette::current().accent());
        applyStyle(cell, {look});
        const VatMovementColumn sortColumn = c.column;
        connect(cell, &QPushButton::clicked, this, [this, sortColumn] { sortBy(sortColumn); });
        if (c.width > 0)
            cell->setFixedWidth(c.width);
        header->addWidget(cell, c.width > 0 ? 0 : 1);
    }
    // Stands in for the rows' buttons, which have no title; without it the two flexible columns
    // would be wider here than in the rows.
    header->addSpacing(kMovActionsColumn);
    column->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"vatMovementsRows"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    if (m_shown.empty()) {
        auto* empty =
            styledLabel(Strings::of(m_movements->count() == 0 ? u"vat.movements.empty"_s : u"vat.movements.no_match"_s),
                        TextStyle::bodyMedium);
        empty->setObjectName(u"vatMovementsEmpty"_s);
        setTextColour(empty, vatMutedInk());
        empty->setAlignment(Qt::AlignCenter);
        rowColumn->addWidget(empty);
    }
    for (const std::size_t index : m_shown)
        rowColumn->addWidget(row(index));
    // Keeps a few rows together at the top instead of spreading them over the height.
    rowColumn->addStretch(1);
    scroll->setWidget(rows);
    m_rows = rows;
    column->addWidget(scroll, 1);
    area->addWidget(content);
}

// Makes the grid and its callbacks. The grid outlives each set of rows, so the callbacks look up
// m_gridRows when they run and check the row number against it. A grid row is a position in
// m_shown: with m_shown at 4, 0, 7, row 2 stands for movement 7.
DataGrid* VatMovementsDialog::buildGrid()
{
    auto* grid = new DataGrid;
    grid->setObjectName(u"vatMovementsGrid"_s);
    grid->setGridId(u"vat_movements"_s);
    grid->setColumns(VatMovementsGridRows::columns());
    grid->setActionsWidth(kMovGridActionsColumn);
    DataGrid::Callbacks& calls = grid->callbacks();
    // The grid's rows are those of the rows object it was last given, in the dialog's order.
    calls.onOpen = [this](int row) {
        if (!m_openingEntryId && m_gridRows && row >= 0 && row < m_gridRows->count())
            launch(openEntry(m_gridRows->index(row)), u"vat movement entry"_s);
    };
    calls.canPreview = [this](int row) {
        if (!m_gridRows || row < 0 || row >= m_gridRows->count())
            return false;
        const VatGridMovement& m = m_movements->movement(m_gridRows->index(row));
        return m.document && m.document->pdfUrl;
    };
    calls.onPreview = [this](int row) {
        if (m_gridRows && row >= 0 && row < m_gridRows->count())
            previewDocument(m_gridRows->index(row));
    };
    // The triggers capture the movement's index and not the row number, so they still mean the
    // same movement after a new sort or search.
    calls.actions = [this](int row) {
        QList<GridRowAction> actions;
        if (!m_gridRows || row < 0 || row >= m_gridRows->count())
            return actions;
        const std::size_t index = m_gridRows->index(row);
        const VatGridMovement& m = m_movements->movement(index);
        GridRowAction open;
        open.width = kMovGridButton;
        open.tooltip = Strings::of(u"vat.movements.open_entry"_s, {{u"ref"_s, m.reference}});
        // The comparison is by entry, so every row that belongs to the opening entry shows the
        // arc, not just the one chosen. While nothing is opening the optional is empty and equals
        // no id.
        if (m_openingEntryId == m.entryId) {
            open.icon = movProgressIcon();
        } else if (m_openingEntryId) {
            // One entry at a time: the others wait, greyed and deaf, until it is closed.
            open.icon = makeIcon(icon::receipt, PaletteRole::inkMuted);
        } else {
            open.icon = makeIcon(icon::receipt, PaletteRole::accent);
            open.trigger = [this, index] { launch(openEntry(index), u"vat movement entry"_s); };
        }
        actions.append(open);
        // The preview does not depend on m_openingEntryId and stays available while an entry
        // opens.
        if (m.document && m.document->pdfUrl) {
            GridRowAction preview;
            preview.width = kMovGridButton;
            preview.icon = makeIcon(icon::visibility, PaletteRole::accent);
            preview.tooltip = Strings::of(u"entries.document_preview"_s, {{u"ref"_s, m.document->shortLabel()}});
            preview.trigger = [this, index] { previewDocument(index); };
            actions.append(preview);
        }
        return actions;
    };
    return grid;
}

// Builds the line of sums over the movements shown. Its verdict against the declared amount
// appears without a filter, since the sum of a part says nothing about the whole.
QWidget* VatMovementsDialog::totalLine(bool filtered, bool mismatch)
{
    const VatMovementSums sums = m_movements->sums(m_shown);
    const Decimal declared = m_request.declaredAmount;
    const QString grid = m_request.grid;
    auto* line = new QWidget;
    line->setObjectName(u"vatMovementsTotal"_s);
    auto* totalLine = new QHBoxLayout(line);
    totalLine->setContentsMargins(0, 0, 0, 0);
    // The filter is tested first, so grids 71 and 72 lose their own wording as soon as a search
    // narrows the list.
    const QString totalKey = filtered        ? u"vat.movements.total_filtered"_s
                             : grid == u"71" ? u"vat.movements.total_balance_71"_s
                             : grid == u"72" ? u"vat.movements.total_balance_72"_s
                                             : u"vat.movements.total"_s;
    auto* label = weightedLabel(styledLabel(Strings::of(totalKey), TextStyle::bodyMedium), QFont::Bold);
    label->setObjectName(u"vatMovementsTotalLabel"_s);
    totalLine->addWidget(label);
    if (!filtered) {
        const QColor colour = toneColour(mismatch ? Tone::amber : Tone::green);
        auto* glyph = new QLabel;
        glyph->setPixmap(
            makeIcon(mismatch ? icon::warning : icon::checkCircle, colour).pixmap(IconSizes::menu, IconSizes::menu));
        totalLine->addSpacing(12);
        totalLine->addWidget(glyph);
        auto* hint = weightedLabel(
            styledLabel(Strings::of(mismatch ? u"vat.movements.total_mismatch"_s : u"vat.movements.total_matches"_s,
                                    {{u"grid"_s, grid}, {u"amount"_s, vatAmountText(declared)}}),
                        TextStyle::bodySmall),
            QFont::DemiBold);
        hint->setObjectName(u"vatMovementsMatch"_s);
        // The tone's shade that reads as text on the card, in the dark theme too.
        followTheme(hint, [hint, colour] { setTextColour(hint, readableOn(colour, Palette::current().surface())); });
        totalLine->addWidget(hint);
    }
    totalLine->addStretch(1);
    // Bold marks the column that holds the grid's own value, as the heavier weight does in the
    // rows.
    const bool inVat = m_movements->valueInVatColumn();
    auto* baseSum =
        weightedLabel(styledLabel(vatAmountText(sums.base), TextStyle::amount), inVat ? QFont::Normal : QFont::Bold);
    baseSum->setObjectName(u"vatMovementsBaseSum"_s);
    auto* vatSum =
        weightedLabel(styledLabel(vatAmountText(sums.vat), TextStyle::amount), inVat ? QFont::Bold : QFont::Normal);
    vatSum->setObjectName(u"vatMovementsVatSum"_s);
    // The money width and the space for the actions are those of a list row, which puts each sum
    // under its column.
    movPlace(totalLine, baseSum, kMovMoneyColumn, true);
    movPlace(totalLine, vatSum, kMovMoneyColumn, true);
    totalLine->addSpacing(kMovActionsColumn);
    return line;
}

// Builds one row of the list form from an index into the movements, not a position on screen. The
// cells must come in the order of kMovColumns and with its widths.
QWidget* VatMovementsDialog::row(std::size_t index)
{
    const VatGridMovement& m = m_movements->movement(index);
    auto* row = new QWidget;
    row->setObjectName(u"vatMovementRow"_s);
    // All rows share one object name; the line's id tells them apart.
    row->setProperty("lineId", qlonglong(m.lineId));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    movPlace(line, styledLabel(dateFormat().format(m.entryDate), TextStyle::amount), 86);
    // movPlace() fixes the width of the widget it is given. The holder takes the 60 pixels, and
    // the chip keeps its own size at the left.
    auto* chip = new QWidget;
    auto* chipLine = new QHBoxLayout(chip);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->addWidget(new JournalChip(m.journalCode, m.journalType.value_or(QString())));
    chipLine->addStretch(1);
    movPlace(line, chip, 60);
    auto* number = styledLabel(m.formattedNumber(), TextStyle::amount);
    setTextColour(number, vatMutedInk());
    movPlace(line, number, 64);
    auto* party = styledLabel(m.thirdParty.value_or(QString()), TextStyle::bodySmall);
    party->setToolTip(m.entryReference.value_or(QString()));
    elideToWidth(party);
    movPlace(line, party, 0);
    auto* label = styledLabel(m.label, TextStyle::bodySmall);
    elideToWidth(label);
    // The entry's label goes into the tooltip when it adds something to the label already on the
    // row.
    if (m.entryLabel && !m.entryLabel->isEmpty() && *m.entryLabel != m.label)
        label->setToolTip(*m.entryLabel);
    movPlace(line, label, 0);
    auto* account = styledLabel(m.accountNumber, TextStyle::amount);
    account->setToolTip(vatMovementAccountTip(m));
    movPlace(line, account, 72);
    const bool inVat = m_movements->valueInVatColumn();
    auto* base = weightedLabel(styledLabel(movOptional(m_movements->baseOf(index)), TextStyle::amount),
                               inVat ? QFont::Normal : QFont::DemiBold);
    auto* vat = weightedLabel(styledLabel(movOptional(m_movements->vatOf(index)), TextStyle::amount),
                              inVat ? QFont::DemiBold : QFont::Normal);
    // The column that does not hold the grid's value is muted, so the eye goes to the one that
    // adds up to the total.
    setTextColour(inVat ? base : vat, vatMutedInk());
    movPlace(line, base, kMovMoneyColumn, true);
    movPlace(line, vat, kMovMoneyColumn, true);

    auto* actions = new QWidget;
    auto* actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->addStretch(1);
    // The row whose entry is opening shows a spinner in the button's place (a button made for
    // it and never laid out would outlive the row).
    if (m_openingEntryId == m.entryId) {
        actionLine->addWidget(new Spinner(14));
    } else {
        auto* open = new QToolButton;
        open->setObjectName(u"vatMovementOpen"_s);
        open->setAutoRaise(true);
        open->setToolTip(Strings::of(u"vat.movements.open_entry"_s, {{u"ref"_s, m.reference}}));
        // While another entry is opening the button stays visible but takes no clicks.
        open->setEnabled(!m_openingEntryId);
        open->setIcon(makeIcon(icon::receipt, PaletteRole::accent));
        actionLine->addWidget(open);
        connect(open, &QToolButton::clicked, this,
                [this, index] { launch(openEntry(index), u"vat movement entry"_s); });
    }
    if (m.document && m.document->pdfUrl) {
        auto* preview = new QToolButton;
        preview->setObjectName(u"vatMovementPreview"_s);
        preview->setAutoRaise(true);
        preview->setIcon(makeIcon(icon::visibility, PaletteRole::accent));
        preview->setToolTip(Strings::of(u"entries.document_preview"_s, {{u"ref"_s, m.document->shortLabel()}}));
        connect(preview, &QToolButton::clicked, this, [this, index] { previewDocument(index); });
        actionLine->addWidget(preview);
    }
    // Fixed whether the row has one button or two, so that the columns before it stay aligned from
    // row to row.
    actions->setFixedWidth(kMovActionsColumn);
    line->addWidget(actions);
    return row;
}

// Shows the document of a movement, for both the list and the grid. An index out of range or a
// movement without a PDF is ignored, so callers need not check again.
void VatMovementsDialog::previewDocument(std::size_t index)
{
    if (!m_movements || index >= m_movements->count())
        return;
    const VatGridMovement& m = m_movements->movement(index);
    if (!m.document || !m.document->pdfUrl)
        return;
    const EntryDocument& doc = *m.document;
    const QString subtitle =
        QStringList{m.reference, m.thirdParty.value_or(QString()), vatAmountText(m.amount.toDecimal())}
            .filter(QRegularExpression(u"."_s))
            .join(u" · "_s);
    QString title = doc.type.isEmpty() ? QString() : wordText(u"documents.type."_s, doc.type);
    // The type or the number can be missing; trimming removes the space left over, and if both are
    // missing the short label serves as the title.
    title = QString(title + u' ' + doc.number.value_or(QString())).trimmed();
    if (title.isEmpty())
        title = doc.shortLabel();
    const QString url = *doc.pdfUrl;
    // Captures copies and the address of the client, not the dialog, so it does not depend on the
    // dialog still being open when it is called. The client has to outlive it.
    PreviewUrlResolver resolve = [api = &m_api, token = m_request.company.token(), url]() {
        return api->previewUrl(token, url);
    };
    launch(showDocumentPreview(this, m_api.history(), title, url, std::move(resolve), subtitle),
           u"vat movement preview"_s);
}

// Opens the entry of a movement over the dialog and waits until it is closed. m_openingEntryId is
// set for that whole time, and a second call returns at once, whichever form it came from.
QCoro::Task<void> VatMovementsDialog::openEntry(std::size_t index)
{
    if (m_openingEntryId || !m_movements || index >= m_movements->count())
        co_return;
    QPointer<VatMovementsDialog> self(this);
    // Copied out before the wait, so the reader below needs neither the dialog nor its movements.
    const std::int64_t entryId = m_movements->movement(index).entryId;
    // The entry shows over the dialog, which takes the keyboard back where it opens once the
    // entry closes: the keyboard goes back to the row it was opened from.
    const FocusPath openedFrom = FocusPath::capture(this);
    // The keyboard's place is captured above, before this rebuild replaces the button that was
    // used.
    m_openingEntryId = entryId;
    rebuild();
    const EntryZoom* provided = FeatureRegistry::find<EntryZoom>(this);
    // Without a registered zoom an empty one is passed on.
    MakeEntryZoom zoom = provided ? provided->make : MakeEntryZoom();
    ApiClient* api = &m_api;
    const DossierToken token = m_request.company.token();
    ReadRecord<JournalEntry> read = [api, token, entryId]() { return api->bookkeeping().entry(token, entryId); };
    try {
        co_await openEntryById(this, token, std::move(read), std::move(zoom));
    } catch (...) {
        // The mark is cleared on failure too, otherwise the other entries would stay blocked. The
        // exception then goes on to whoever started the task.
        if (self) {
            m_openingEntryId.reset();
            rebuild();
        }
        throw;
    }
    if (!self)
        co_return;
    m_openingEntryId.reset();
    rebuild();
    // Comes after the rebuild, which has just made the rows again; focus given earlier would go to
    // a widget about to be removed.
    openedFrom.restoreNear(this);
}

// Saves the movements shown, in their order on screen, so a search or a sort carries over into the
// file.
QCoro::Task<void> VatMovementsDialog::exportCsv()
{
    if (!m_movements)
        co_return;
    // The window can be gone by the time saving fails; the error is then not shown.
    QPointer<QWidget> host(window());
    // The bytes are made before the wait, so a search or sort during the save does not change the
    // file.
    const QByteArray bytes = m_movements->csv(m_shown, Strings::of(u"vat.movements.total"_s),
                                              Strings::of(u"vat.movements.csv_grid_amount"_s));
    const QString name = vatMovementsCsvName(m_request.label, m_request.grid);
    try {
        co_await saveFileWithFeedback(this, name, bytes);
    } catch (...) {
        if (host)
            showSaveError(host, std::current_exception());
    }
}

// Opens the dialog and finishes when the navigator's wait for it does. Without a navigator around
// the context widget it returns before making the dialog or sending a request.
QCoro::Task<void> showVatGridMovements(QWidget* context, ApiClient& api, VatMovementsRequest request)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* dialog = new VatMovementsDialog(api, std::move(request));
    // Started without waiting, so the dialog appears with its spinner while the request runs.
    // Closing it early is covered by the check after the wait in load().
    launch(dialog->load(), u"vat movements"_s);
    DialogOptions options;
    options.name = u"vat_movements"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
