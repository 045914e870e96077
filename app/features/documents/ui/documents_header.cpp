/*
 * Builds the two headers of the documents page: a wide one that arranges its buttons by width, and
 * a compact one that keeps its rarer commands in a menu. Search text and selection mode go
 * straight to the shared DocumentsState, other clicks go to the callbacks in DocumentsCommands,
 * and booking everything goes through DocumentActions. In the other direction, sync() copies the
 * state into the widgets; the constructors call it once but connect it to nothing, so the owner
 * has to call it after a change. Texts are set apart from construction so that a language change
 * can repeat that step. State and actions must outlive both headers.
 */
#include "features/documents/ui/documents_header.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/documents_metrics.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/navigation/tour_anchor.h"
#include "l10n/strings.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/doc_selection.h"

namespace kv {

using namespace Qt::StringLiterals;
namespace dm = docs_metrics;

namespace {

// The icon and tooltip are left to the caller, because some of them change later with the state or
// the language.
QToolButton* headerIconButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(IconSizes::barAction, IconSizes::barAction));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* headerOutlinedButton(const QString& objectName, QWidget* parent)
{
    QPushButton* button = makeButton(objectName, ButtonVariant::Outlined, parent);
    button->setIconSize(QSize(IconSizes::button, IconSizes::button));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The placeholder is set later with the other texts, and bindDocumentsSearch() connects the field
// to the state.
QLineEdit* makeSearchField(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setClearButtonEnabled(true);
    field->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    field->setFixedHeight(ControlMetrics::height());
    return field;
}

// Looks the text up on every call, so running applyTexts() again is enough to change the language
// of the tooltip.
QString withCaption(const QString& key, const QString& shortcutId)
{
    return Shortcuts::tip(Strings::of(key), shortcutId);
}

// Removes the items of a row without deleting their widgets.
void emptyRow(QHBoxLayout* row)
{
    // takeAt() hands the layout item over to the caller, who must delete it. The widgets remain
    // children of the header and can be added again; stretches are gone and must be made anew.
    while (QLayoutItem* item = row->takeAt(0))
        delete item;
}

} // namespace

void bindDocumentsSearch(QLineEdit* field, DocumentsState& state)
{
    // Filled before the signals are connected, so the initial text is not sent back to the state
    // as a search.
    field->setText(state.searchText());
    // textEdited is not emitted for setText(), so the text that sync() writes into the field does
    // not return through this connection.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [&state](const QString& text) { state.setSearchText(text); });
    // The clear button does not count as an edit.
    QObject::connect(field, &QLineEdit::textChanged, field, [&state, field](const QString& text) {
        // Only an emptied field that is not marked as modified passes here; typing is covered by
        // textEdited. setText() resets the modified mark, so sync() clearing the field passes too
        // and hands back the empty text it has just read.
        if (text.isEmpty() && !field->isModified())
            state.setSearchText(text);
    });
}

// ---- desktop header -------------------------------------------------------------------------

DocumentsHeader::DocumentsHeader(DocumentsState& state, DocumentActions& actions, DocumentsCommands commands,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_commands(std::move(commands))
{
    setObjectName(u"documentsHeader"_s);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(dm::headerRowGap);
    // Both rows exist for the header's whole life. applyLayout() only empties and refills them,
    // and in a one-row layout the second stays empty.
    m_first = new QHBoxLayout;
    m_second = new QHBoxLayout;
    m_first->setContentsMargins(0, 0, 0, 0);
    m_second->setContentsMargins(0, 0, 0, 0);
    m_rows->addLayout(m_first);
    m_rows->addLayout(m_second);

    m_title = new QLabel(this);
    m_title->setObjectName(u"documentsTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = TextStyles::titleLarge();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);

    m_search = makeSearchField(u"documentsSearch"_s, this);
    bindDocumentsSearch(m_search, m_state);

    m_selectMode = headerIconButton(u"selectModeButton"_s, this);
    // The click changes only the selection's mode. The button's icon follows when sync() next
    // runs.
    connect(m_selectMode, &QToolButton::clicked, this,
            [this] { m_state.selection().setMode(!m_state.selection().active()); });
    m_refresh = headerIconButton(u"refreshButton"_s, this);
    m_refresh->setIcon(makeIcon(u"refresh", PaletteRole::inkMuted));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state.reload(); });

    m_export = headerOutlinedButton(u"exportButton"_s, this);
    m_export->setIcon(makeIcon(u"download", PaletteRole::accent));
    connect(m_export, &QPushButton::clicked, this, [this] {
        // A command may be left unset, and calling an empty std::function would throw, so the
        // handlers test it first.
        if (m_commands.exportFiltered)
            m_commands.exportFiltered();
    });
    // A child of the export button and not part of any layout. It stays hidden until sync() finds
    // an export running.
    m_exportRing = new ProgressRing(dm::progressRing, m_export);
    m_exportRing->hide();
    // From here on the guard is what gets laid out and shown or hidden, while enabling still goes
    // to the button itself. Hiding only the button would leave the guard's place in the row.
    m_exportGuard = new RequiresConnection(m_export, this);
    setTourAnchor(m_exportGuard, u"tour2.documents.export"_s);

    m_invoice = headerOutlinedButton(u"invoiceButton"_s, this);
    m_invoice->setIcon(makeIcon(u"request_quote", PaletteRole::accent));
    connect(m_invoice, &QPushButton::clicked, this, [this] {
        if (m_commands.newCustomerInvoice)
            m_commands.newCustomerInvoice();
    });
    m_invoiceGuard = new RequiresConnection(m_invoice, this);

    m_import = headerOutlinedButton(u"importButton"_s, this);
    m_import->setIcon(makeIcon(u"upload", PaletteRole::accent));
    connect(m_import, &QPushButton::clicked, this, [this] {
        if (m_commands.pickFiles)
            m_commands.pickFiles();
    });
    m_importGuard = new RequiresConnection(m_import, this);

    m_more = headerIconButton(u"moreButton"_s, this);
    m_more->setIcon(makeIcon(u"more_vert", PaletteRole::inkMuted));
    m_more->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(m_more);
    // Holds the same three commands as the outlined buttons, for layouts without room for them.
    // The entries are made without text; applyTexts() and sync() find them by the word stored as
    // their data, so those words must match in all three places.
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->setObjectName(u"documentsMoreMenu"_s);
    QAction* invoice = m_moreMenu->addAction(makeIcon(u"request_quote", PaletteRole::ink), QString());
    invoice->setData(u"invoice"_s);
    connect(invoice, &QAction::triggered, this, [this] {
        if (m_commands.newCustomerInvoice)
            m_commands.newCustomerInvoice();
    });
    QAction* import = m_moreMenu->addAction(makeIcon(u"upload", PaletteRole::ink), QString());
    import->setData(u"import"_s);
    connect(import, &QAction::triggered, this, [this] {
        if (m_commands.pickFiles)
            m_commands.pickFiles();
    });
    QAction* exportAction = m_moreMenu->addAction(makeIcon(u"download", PaletteRole::ink), QString());
    exportAction->setData(u"export"_s);
    connect(exportAction, &QAction::triggered, this, [this] {
        if (m_commands.exportFiltered)
            m_commands.exportFiltered();
    });
    m_more->setMenu(m_moreMenu);
    m_moreGuard = new RequiresConnection(m_more, this);

    // May be null, which is why applyLayout() tests it before adding it.
    m_bookAll = actions.bookAllButton(this);

    // applyTexts() sizes the search field while the layout is still at its initial value;
    // applyLayout() then repeats that with the real one. The width need not be final yet either,
    // as resizeEvent() chooses the layout again.
    applyTexts();
    applyLayout(documentsHeaderLayout(width()));
    sync();
}

void DocumentsHeader::applyTexts()
{
    m_title->setText(Strings::of(u"documents.title"_s));
    fitSearch();
    m_selectMode->setToolTip(Strings::of(u"documents.select_mode"_s));
    m_refresh->setToolTip(withCaption(u"common.refresh"_s, u"refresh"_s));
    m_export->setText(Strings::of(u"flt.export"_s));
    m_export->setToolTip(Strings::of(u"flt.export_tooltip"_s));
    m_invoice->setText(Strings::of(u"customer_invoice.button"_s));
    m_invoice->setToolTip(withCaption(u"customer_invoice.tooltip"_s, u"create_alt"_s));
    m_import->setText(Strings::of(u"imports.import_button"_s));
    m_import->setToolTip(withCaption(u"imports.import_tooltip"_s, u"create"_s));
    m_more->setToolTip(Strings::of(u"documents.more"_s));
    for (QAction* action : m_moreMenu->actions()) {
        const QString id = action->data().toString();
        if (id == u"invoice"_s)
            action->setText(Strings::of(u"customer_invoice.button"_s));
        else if (id == u"import"_s)
            action->setText(Strings::of(u"imports.import_button"_s));
        else if (id == u"export"_s)
            action->setText(Strings::of(u"flt.export"_s));
        // Only two entries have a shortcut: "invoice" maps to "create_alt" and "import" to
        // "create". Export gets an empty id and is skipped. If display() returns no caption, the
        // entry's shortcut is left as it was.
        const QString shortcutId = id == u"invoice"_s ? u"create_alt"_s : (id == u"import"_s ? u"create"_s : QString());
        if (!shortcutId.isEmpty())
            if (const auto caption = Shortcuts::display(shortcutId))
                action->setShortcut(QKeySequence(*caption));
    }
}

void DocumentsHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QWidget::changeEvent(event);
}

void DocumentsHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const DocumentsHeaderLayout wanted = documentsHeaderLayout(width());
    // A resize that leads to the same layout changes nothing, so dragging the window's edge does
    // not empty and refill the rows at every step.
    if (!m_laidOut || !(wanted == m_layout))
        applyLayout(wanted);
}

void DocumentsHeader::fitSearch()
{
    // The hint names the search's shortcut where the field has room for it, else the tooltip
    // does; the field is never narrower than its hint.
    const QString captioned = withCaption(u"documents.search_hint"_s, u"find"_s);
    // The measuring function is given the field, not a text, so the hint to be measured must
    // already be set. If the long hint needs 300 and the layout grants 260, the short hint
    // replaces it and the long one moves to the tooltip.
    m_search->setPlaceholderText(captioned);
    const bool room = widthShowingHint(m_search, 0) <= m_layout.searchWidth;
    if (!room)
        m_search->setPlaceholderText(Strings::of(u"documents.search_hint"_s));
    m_search->setToolTip(room ? QString() : captioned);
    m_search->setFixedWidth(widthShowingHint(m_search, m_layout.searchWidth));
}

// Can be called at any time and gives the same result for the same layout, since it starts from
// empty rows.
void DocumentsHeader::applyLayout(const DocumentsHeaderLayout& layout)
{
    // Stored before anything else, because fitSearch() below takes the search width from it.
    m_layout = layout;
    m_laidOut = true;
    emptyRow(m_first);
    emptyRow(m_second);
    fitSearch();
    // The three buttons and the menu exclude each other. The ones left out of the rows must be
    // hidden as well: they are still children of the header and would otherwise be drawn outside
    // the layout.
    m_exportGuard->setVisible(!layout.moreMenu);
    m_invoiceGuard->setVisible(!layout.moreMenu);
    m_importGuard->setVisible(!layout.moreMenu);
    m_moreGuard->setVisible(layout.moreMenu);

    // With one row the order is title, stretch, search, buttons. With two rows the buttons move
    // down, behind a stretch that keeps them to the right.
    QHBoxLayout* buttons = layout.twoRows ? m_second : m_first;
    m_first->addWidget(m_title);
    m_first->addStretch(1);
    m_first->addWidget(m_search);
    if (layout.twoRows)
        m_second->addStretch(1);
    buttons->addWidget(m_selectMode);
    buttons->addWidget(m_refresh);
    if (layout.moreMenu) {
        buttons->addWidget(m_moreGuard);
    } else {
        buttons->addWidget(m_exportGuard);
        buttons->addWidget(m_invoiceGuard);
        buttons->addWidget(m_importGuard);
    }
    if (m_bookAll)
        buttons->addWidget(m_bookAll);
}

void DocumentsHeader::sync()
{
    // A field that has the focus is left alone, so a refresh in the middle of typing neither
    // replaces the text nor moves the text cursor.
    if (m_search->text() != m_state.searchText() && !m_search->hasFocus())
        m_search->setText(m_state.searchText());
    const bool selecting = m_state.selecting();
    m_selectMode->setIcon(makeIcon(selecting ? u"check_circle" : u"radio_button_unchecked",
                                   selecting ? PaletteRole::accent : PaletteRole::inkMuted));
    m_selectMode->setChecked(selecting);
    m_export->setEnabled(m_state.canExport());
    m_exportRing->setVisible(m_state.exporting());
    // The menu's export entry is kept in step even while the menu button is hidden, so switching
    // layouts needs no extra sync().
    for (QAction* action : m_moreMenu->actions())
        if (action->data().toString() == u"export"_s)
            action->setEnabled(m_state.canExport());
}

// ---- compact header ---------------------------------------------------------------------------

DocumentsPhoneHeader::DocumentsPhoneHeader(DocumentsState& state, DocumentActions& actions, DocumentsCommands commands,
                                           QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(actions), m_commands(std::move(commands))
{
    setObjectName(u"documentsPhoneHeader"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dm::phoneSearchGap);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);

    m_title = new QLabel(this);
    m_title->setObjectName(u"documentsTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = TextStyles::titleLarge();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // The title takes all the spare width, which pushes the buttons to the right edge.
    row->addWidget(m_title, 1);

    m_filters = headerIconButton(u"filtersButton"_s, this);
    m_filters->setIcon(makeIcon(u"tune", PaletteRole::inkMuted));
    connect(m_filters, &QToolButton::clicked, this, [this] {
        if (m_commands.openFiltersSheet)
            m_commands.openFiltersSheet();
    });
    // Lies on top of the filter button as its child, outside the layout, so sync() has to size and
    // place it.
    m_badge = new QLabel(m_filters);
    m_badge->setObjectName(u"filtersBadge"_s);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setAlignment(Qt::AlignCenter);
    // Lets clicks on the number through to the filter button underneath.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setFont(kit::font(10, QFont::Bold));
    row->addWidget(m_filters);

    m_refresh = headerIconButton(u"refreshButton"_s, this);
    m_refresh->setIcon(makeIcon(u"refresh", PaletteRole::inkMuted));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state.reload(); });
    row->addWidget(m_refresh);

    m_import = headerIconButton(u"importButton"_s, this);
    m_import->setIcon(makeIcon(u"upload", PaletteRole::inkMuted));
    connect(m_import, &QToolButton::clicked, this, [this] {
        if (m_commands.pickFiles)
            m_commands.pickFiles();
    });
    // The guard is not kept in a member: this header has a fixed arrangement, so nothing needs to
    // hide or move it later.
    row->addWidget(new RequiresConnection(m_import, this));

    m_menuButton = headerIconButton(u"phoneMenuButton"_s, this);
    m_menuButton->setIcon(makeIcon(u"more_vert", PaletteRole::inkMuted));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(m_menuButton);
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(u"documentsPhoneMenu"_s);
    m_menuButton->setMenu(m_menu);
    // Rebuilt just before it opens, so the mode, export and booking entries show the state of that
    // moment without help from sync().
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    row->addWidget(m_menuButton);

    m_search = makeSearchField(u"documentsPhoneSearch"_s, this);
    bindDocumentsSearch(m_search, m_state);
    column->addWidget(m_search);

    applyTexts();
    rebuildMenu();
    sync();
}

void DocumentsPhoneHeader::applyTexts()
{
    m_title->setText(Strings::of(u"documents.title"_s));
    m_filters->setToolTip(Strings::of(u"flt.filters"_s));
    m_refresh->setToolTip(Strings::of(u"common.refresh"_s));
    m_import->setToolTip(Strings::of(u"imports.import_button"_s));
    m_search->setPlaceholderText(Strings::of(u"documents.search_hint"_s));
}

void DocumentsPhoneHeader::changeEvent(QEvent* event)
{
    // applyTexts() leaves out the menu, whose entries get their words when they are made, so the
    // menu is built again as well.
    if (event->type() == QEvent::LanguageChange) {
        applyTexts();
        rebuildMenu();
    }
    QWidget::changeEvent(event);
}

void DocumentsPhoneHeader::rebuildMenu()
{
    // Deletes the old entries along with their connections, so repeated rebuilding does not make a
    // command run twice. For the same reason no pointer to an entry may be kept beyond a rebuild.
    m_menu->clear();
    const bool selecting = m_state.selecting();
    QAction* select =
        m_menu->addAction(makeIcon(selecting ? u"check_circle" : u"radio_button_unchecked", PaletteRole::ink),
                          Strings::of(u"documents.select_mode"_s));
    select->setData(u"select"_s);
    connect(select, &QAction::triggered, this, [this] { m_state.selection().setMode(!m_state.selection().active()); });
    QAction* exportAction = m_menu->addAction(makeIcon(u"download", PaletteRole::ink), Strings::of(u"flt.export"_s));
    exportAction->setData(u"export"_s);
    exportAction->setEnabled(m_state.canExport());
    connect(exportAction, &QAction::triggered, this, [this] {
        if (m_commands.exportFiltered)
            m_commands.exportFiltered();
    });
    QAction* invoice =
        m_menu->addAction(makeIcon(u"request_quote", PaletteRole::ink), Strings::of(u"customer_invoice.button"_s));
    invoice->setData(u"invoice"_s);
    connect(invoice, &QAction::triggered, this, [this] {
        if (m_commands.newCustomerInvoice)
            m_commands.newCustomerInvoice();
    });
    const bool booking = m_state.bookingAll();
    QAction* bookAll =
        m_menu->addAction(makeIcon(u"done_all", PaletteRole::ink),
                          Strings::of(booking ? u"documents.book_all_running"_s : u"documents.book_all"_s));
    bookAll->setData(u"book_all"_s);
    const std::optional<QString>& status = m_state.filters().status;
    // Comparing an empty optional with a word counts as unequal, so booking is possible without a
    // status filter. With "pending" it stays possible too; with "booked" the third test fails and
    // the entry is disabled. A booking run already under way disables it whatever the filter.
    bookAll->setEnabled(!booking && status != u"to_validate"_s && status != u"booked"_s && status != u"ignored"_s);
    connect(bookAll, &QAction::triggered, this, [this] {
        // The coroutine tests this guarded pointer when it starts and ends without booking if the
        // actions object is gone by then.
        QPointer<DocumentActions> actions(&m_actions);
        launch(
            [actions]() -> QCoro::Task<void> {
                if (actions)
                    co_await actions->bookAll();
            },
            u"documents: book all"_s);
    });
}

void DocumentsPhoneHeader::sync()
{
    if (m_search->text() != m_state.searchText() && !m_search->hasFocus())
        m_search->setText(m_state.searchText());
    const int active = m_state.activeFilterCount();
    m_badge->setVisible(active > 0);
    if (active > 0) {
        // Colours are read on each call, so a change of theme reaches the badge with the next
        // sync(). With no active filter the badge is hidden and its old number stays in place
        // unseen.
        const Palette& pal = ThemeHub::instance().palette();
        m_badge->setText(QString::number(active));
        applyStyle(m_badge, {StyleRule(u"QLabel#filtersBadge"_s)
                                 .color(pal.onAccent())
                                 .background(pal.accent())
                                 .radius(8)
                                 .padding(u"0 4px"_s)});
        // The size must be settled before the move, because the position is counted back from the
        // right edge: a badge 14 wide on a button 40 wide starts at 26 less the inset, and a
        // two-digit number starts further left.
        m_badge->adjustSize();
        m_badge->move(m_filters->width() - m_badge->width() - dm::badgeInset, dm::badgeInset);
        m_badge->raise();
    }
}

} // namespace kv
