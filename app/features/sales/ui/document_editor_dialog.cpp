/*
 * Puts an imported document's editable header, lines and totals beside its PDF, and sends the
 * result to the service with or without booking it. The frame is built once, while the form inside
 * it is thrown away and made again from m_form after each change of structure. Field handlers
 * write straight into m_form and set m_dirty, so a rebuild loses no typing and no value is read
 * back from a widget. Loading, saving, closing and picking a date are coroutines that look at a
 * guarded pointer and m_closed after waiting, since the editor may be gone by then. The outcome
 * travels through a shared flag, written before the route closes and read by the function that
 * opened the editor.
 */
#include "features/sales/ui/document_editor_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "features/sales/ui/sales_metrics.h"
#include "features/sales/ui/sales_texts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/card_shadow.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/documents.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::sales_metrics;

namespace {

// The form counts in whole cents; the change to a decimal amount happens here, for display alone.
QString editorMoney(std::int64_t cents) { return sales::money(editor::centsToAmount(cents)); }

// The lines built with the form; a longer document's others follow a few at a time once it
// shows, so 500 lines open as fast as 40.
constexpr int kLinesAtOnce = 40;
// A 500-line document builds 40 cards with the form and leaves 460, which take 16 turns of the
// event loop: fifteen of 30 and a last one of 10.
constexpr int kLinesPerTurn = 30;

// A line's rounded card, painted rather than styled: a style sheet on it would send each of
// its fields through the style sheet's slow path, five hundred times over in a long document.
class LineCard : public QFrame {
public:
    explicit LineCard(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is asked for at each paint, so the card follows a theme change without being
        // told. The base class's painting is not called: the rounded rectangle is all there is to
        // draw.
        p.setBrush(Palette::current().surfaceAlt());
        p.drawRoundedRect(QRectF(rect()), Radii::card, Radii::card);
    }
};

// An icon and wrapped text in `colour`, on the same colour at 12 % opacity. `name` is both the
// object name and the style's selector, which keeps the background on this frame and off the
// labels inside it. The banner has no parent until the caller adds it to a layout.
QWidget* editorBanner(QStringView iconName, const QColor& colour, const QString& text, const QString& name)
{
    auto* box = new QFrame;
    box->setObjectName(name);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    applyStyle(box, {StyleRule(u"QFrame#"_s + name).background(tint).radius(Radii::control)});
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(Spacing::card(), Spacing::tight * 2, Spacing::card(), Spacing::tight * 2);
    auto* mark = new QLabel;
    mark->setPixmap(makeIcon(iconName, colour).pixmap(18, 18));
    row->addWidget(mark, 0, Qt::AlignTop);
    QLabel* label = textLabel(text);
    label->setWordWrap(true);
    setTextColour(label, colour);
    row->addWidget(label, 1);
    return box;
}

// Returns the titled section and hands its inner layout back through `body`. That layout is a
// QVBoxLayout, and rebuildForm relies on this when it casts it. Being nested in the card's own
// layout, it already has the card as its parent widget, so callers can create children directly in
// place.
QWidget* editorSection(const QString& title, QLayout*& body)
{
    auto* card = new QFrame;
    card->setObjectName(u"editorSection"_s);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight * 2);
    column->addWidget(weightedLabel(styledLabel(title, TextStyle::titleSmall), QFont::DemiBold));
    auto* inner = new QVBoxLayout;
    inner->setSpacing(Spacing::tight * 2);
    column->addLayout(inner);
    body = inner;
    return card;
}

// The value stays the user's text, and the form does the counting from it. The validator limits
// which characters may appear, not their order, so a half-typed "-" or "12," is accepted on the
// way to a number. It is a child of the field and goes with it.
QLineEdit* editorNumberField(const QString& name, const QString& text)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight);
    // Digits, comma, point, minus and space: anything else is dropped as it is typed.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9,.\\- ]*"_s), field));
    return field;
}

} // namespace

// buildFrame comes first: it makes the scroll area, the preview pane and the buttons that the next
// three calls fill or switch. Nothing is requested from the service here; that waits for the first
// showEvent.
DocumentEditorDialog::DocumentEditorDialog(ApiClient& api, Company company, AccountChart accounts,
                                           ImportedDocument document, std::shared_ptr<bool> saved, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_accounts(std::move(accounts)),
      m_document(std::move(document)), m_saved(std::move(saved))
{
    setObjectName(u"documentEditor"_s);
    setFocusPolicy(Qt::StrongFocus);
    buildFrame();
    rebuildForm();
    rebuildPreview();
    refreshControls();
    // Banners, tints and several labels take their colours as plain values when they are made, so
    // a theme change needs the form made again, not just repainted.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { rebuildForm(); });
}

DocumentEditorDialog::~DocumentEditorDialog() { m_closed = true; }

// Builds what lives as long as the editor: header, body panes and footer. Later changes replace
// the content of m_formScroll and m_previewPane and leave these widgets alone, so pointers to them
// stay good across rebuilds.
void DocumentEditorDialog::buildFrame()
{
    const Palette& palette = Palette::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the mark, the title and the party, the close button.
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    auto* mark = new QLabel;
    setIconPixmap(mark, icon::edit, PaletteRole::accent, 22);
    headerRow->addWidget(mark);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    // A document without a number would leave the separating space at the end of the text, which
    // trimmed() takes off.
    const QString doc =
        QString(Strings::of(u"documents.type."_s + m_document.type) + u" "_s + m_document.number.value_or(QString()))
            .trimmed();
    QLabel* title = weightedLabel(
        styledLabel(Strings::of(u"editor.title"_s, {{u"doc"_s, doc}}), TextStyle::titleMedium), QFont::Bold);
    // The title carries the document's own number, and a label left to detect the format could
    // read characters in it as markup. The party's name below is held to plain text for the same
    // reason.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(u"editor-title"_s);
    titles->addWidget(title);
    if (m_document.thirdPartyName && !m_document.thirdPartyName->isEmpty()) {
        QLabel* party = styledLabel(*m_document.thirdPartyName, TextStyle::bodySmall);
        party->setTextFormat(Qt::PlainText);
        setTextColour(party, palette.inkMuted());
        titles->addWidget(party);
    }
    headerRow->addLayout(titles, 1);
    m_close = new QToolButton;
    m_close->setObjectName(u"editor-close"_s);
    m_close->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
    m_close->setToolTip(Strings::of(u"preview.close"_s));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, [this] { launch(requestClose(), u"editor close"_s); });
    headerRow->addWidget(m_close);
    column->addWidget(header);

    auto* rule = new Hairline;
    column->addWidget(rule);

    // Body: the form and the preview, side by side or in two tabs.
    m_formScroll = new QScrollArea;
    m_formScroll->setObjectName(u"editor-form"_s);
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_previewPane = new QWidget;
    m_previewPane->setObjectName(u"editor-preview"_s);
    // A layout made with a widget as its parent installs itself there; rebuildPreview finds it
    // again through layout().
    new QVBoxLayout(m_previewPane);
    m_sideBySide = new QWidget;
    auto* side = new QHBoxLayout(m_sideBySide);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(u"editor-tabs"_s);
    column->addWidget(m_sideBySide, 1);
    column->addWidget(m_tabs, 1);
    // Needs both containers to exist. The editor has no final size yet, so this is a first placing
    // that resizeEvent corrects once the real width is known.
    placeBody();

    // Footer: the gross, then the actions.
    auto* footer = new QFrame;
    footer->setObjectName(u"editor-footer"_s);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    QLabel* grossLabel = styledLabel(Strings::of(u"editor.total_gross"_s) + u" "_s, TextStyle::bodyMedium);
    setTextColour(grossLabel, palette.inkMuted());
    footerRow->addWidget(grossLabel);
    // The gross is shown a second time here so that it stays in sight while the form scrolls. It
    // remains empty until refreshAmounts first runs, as a form that is still loading returns
    // before that call.
    m_gross = weightedLabel(styledLabel(QString(), TextStyle::amount), QFont::Bold);
    m_gross->setObjectName(u"editor-gross"_s);
    QFont grossFont = m_gross->font();
    grossFont.setPixelSize(grossTotal);
    m_gross->setFont(grossFont);
    footerRow->addWidget(m_gross);
    footerRow->addStretch(1);
    m_cancel = makeButton(u"editor-cancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] { launch(requestClose(), u"editor close"_s); });
    footerRow->addWidget(m_cancel);
    m_saveButton = makeButton(u"editor-save"_s, ButtonVariant::Outlined);
    m_saveButton->setText(Strings::of(u"common.save"_s));
    m_saveButton->setIcon(makeIcon(icon::save, PaletteRole::accent));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { launch(save(false), u"editor save"_s); });
    footerRow->addWidget(m_saveButton);
    m_saveBook = makeButton(u"editor-save-book"_s, ButtonVariant::Filled);
    m_saveBook->setText(Strings::of(u"editor.save_and_book"_s));
    m_saveBook->setIcon(makeIcon(icon::check, PaletteRole::onAccent));
    connect(m_saveBook, &QPushButton::clicked, this, [this] { launch(save(true), u"editor save and book"_s); });
    footerRow->addWidget(m_saveBook);
    column->addWidget(footer);
}

// Puts the form and the preview in a row when the editor is at least editorSideBySide wide, in
// tabs otherwise. It runs at every resize, so it returns at once unless that limit was crossed;
// m_formPane is unset only before the first placing, which must go through whatever m_wide says.
void DocumentEditorDialog::placeBody()
{
    const bool wide = width() >= editorSideBySide;
    if (m_formPane && wide == m_wide)
        return;
    m_wide = wide;
    m_formPane = m_formScroll;
    // The same two panes move between the layouts: the PDF view keeps what it loaded.
    if (wide) {
        // removeTab takes a page out without deleting it, which is what lets the panes be used
        // again in the row. The others move down after each removal, hence index 0 every time.
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        auto* side = static_cast<QHBoxLayout*>(m_sideBySide->layout());
        side->addWidget(m_formScroll, formParts);
        // The divider stays in the row while the panes are in the tabs. Adding it again after the
        // form moves it from its old place, so the order is form, divider, preview after every
        // switch, and there is never a second divider.
        QWidget* divider = m_sideBySide->findChild<QWidget*>(u"editor-divider"_s);
        if (!divider) {
            divider = new Hairline(Qt::Vertical);
            divider->setObjectName(u"editor-divider"_s);
        }
        side->addWidget(divider);
        side->addWidget(m_previewPane, previewParts);
        // A page a tab widget held comes out hidden.
        m_formScroll->show();
        m_previewPane->show();
        m_tabs->hide();
        m_sideBySide->show();
    } else {
        // Adding a pane as a tab gives it a new parent, which also takes it out of the row's
        // layout.
        m_tabs->addTab(m_formScroll, Strings::of(u"editor.tab_form"_s));
        m_tabs->addTab(m_previewPane, Strings::of(u"editor.tab_preview"_s));
        m_sideBySide->hide();
        m_tabs->show();
    }
}

// Makes the whole form again from m_form, with the spinner alone while loading. Call it after
// anything that changes which widgets exist or what they should show: a line added or removed,
// another regime, category or rate, a date, an error. Typing must not come here; it goes through
// touch() or sets m_dirty.
void DocumentEditorDialog::rebuildForm()
{
    const Palette& palette = Palette::current();
    // Each rebuild takes a new number, so an appendLines call still queued for the previous form
    // sees that it is out of date and adds nothing to this one.
    const quint64 generation = ++m_formGeneration;
    // The keyboard stays at its place in the form made again (a line added or removed from its
    // own button): the old form going would hand it to whatever follows in the window.
    const FocusKeep keep(m_formFocus, this, {m_formScroll});
    // Read while the old content is still in place, since replacing it resets the bar. Before the
    // first build there is no content and the position is 0.
    const int previousScroll = m_formScroll->widget() ? m_formScroll->verticalScrollBar()->value() : 0;
    // The old cards are kept apart because their geometry is still needed below, while m_lineCards
    // must start empty: lineCard appends to it, and its size says which line comes next.
    const std::vector<QPointer<QWidget>> previousCards = std::move(m_lineCards);
    m_lineCards.clear();
    m_lineAmounts.clear();
    // Stays null unless the lines section is built below; appendLines takes null as having nowhere
    // to add.
    m_linesLayout = nullptr;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    column->setSpacing(Spacing::gap());
    if (m_loading) {
        column->addStretch(1);
        column->addWidget(new Spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        // The old rows leave at once and go once the event that asked is over: one of them may be
        // answering it.
        discardWidget(m_formScroll->takeWidget());
        m_formScroll->setWidget(content);
        return;
    }
    if (m_form.booked)
        column->addWidget(editorBanner(icon::verified, palette.success(), Strings::of(u"editor.booked_banner"_s),
                                       u"editor-booked"_s));
    if (!m_form.linesSource.isEmpty())
        column->addWidget(editorBanner(icon::autorenew, palette.accent(),
                                       Strings::of(u"editor.lines_rebuilt_"_s + m_form.linesSource),
                                       u"editor-rebuilt"_s));
    // The banners do not depend on the form being filled, so a failed load can still show its
    // message on an otherwise empty page.
    if (m_error)
        column->addWidget(editorBanner(icon::errorOutline, palette.error(), *m_error, u"editor-error"_s));

    // Without a filled form there are no fields, no lines and no totals, and refreshControls keeps
    // both save buttons off on the same condition.
    if (m_form.filled) {
        // Header.
        QLayout* header = nullptr;
        column->addWidget(editorSection(Strings::of(u"editor.header"_s), header));
        auto* first = new QWidget;
        auto* firstRow = new FlowLayout(Spacing::gap(), first);
        auto* number = new QLineEdit(m_form.number);
        number->setObjectName(u"editor-number"_s);
        // textEdited fires for the user's typing and not for text set by the program, so building
        // the field does not mark the form as changed. Number, subject and communication have no
        // part in the amounts, so their handlers set m_dirty and skip the recount.
        connect(number, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_form.number = t;
            m_dirty = true;
        });
        firstRow->addWidget(sales::labelled(Strings::of(u"editor.number"_s), number, numberField));
        for (const bool due : {false, true}) {
            auto* button = makeButton(due ? u"editor-due-date"_s : u"editor-date"_s, ButtonVariant::Outlined);
            button->setIcon(makeIcon(icon::calendarToday, PaletteRole::inkMuted));
            button->setText(editor::dmy(due ? m_form.dueDate : m_form.documentDate));
            connect(button, &QPushButton::clicked, this, [this, due] { launch(pickDate(due), u"editor date"_s); });
            firstRow->addWidget(
                sales::labelled(Strings::of(due ? u"editor.due_date"_s : u"editor.date"_s), button, dateField));
        }
        auto* regime = new SelectField;
        regime->setObjectName(u"editor-regime"_s);
        QList<SelectItem> regimes;
        for (const QString& code : editor::regimes())
            regimes.append({code, Strings::of(u"editor.regime."_s + code), {}});
        regime->setItems(regimes);
        regime->setValue(m_form.regime);
        regime->setInteractive(true);
        connect(regime, &SelectField::changeRequested, this, [this](const QVariant& v) {
            m_form.setRegime(v.toString());
            m_dirty = true;
            // The rebuild replaces the very select that is sending this signal, so it waits for
            // the next turn of the event loop. With `this` as the timer's context, it is dropped
            // if the editor goes first.
            QTimer::singleShot(0, this, [this] { rebuildForm(); });
        });
        firstRow->addWidget(sales::labelled(Strings::of(u"editor.vat_regime"_s), regime, regimeSelect));
        header->addWidget(first);
        auto* second = new QWidget;
        auto* secondRow = new QHBoxLayout(second);
        secondRow->setContentsMargins(0, 0, 0, 0);
        auto* subject = new QLineEdit(m_form.subject);
        subject->setObjectName(u"editor-subject"_s);
        connect(subject, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_form.subject = t;
            m_dirty = true;
        });
        secondRow->addWidget(sales::labelled(Strings::of(u"editor.subject"_s), subject), 1);
        auto* communication = new QLineEdit(m_form.communication);
        communication->setObjectName(u"editor-communication"_s);
        connect(communication, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_form.communication = t;
            m_dirty = true;
        });
        secondRow->addWidget(
            sales::labelled(Strings::of(u"editor.communication"_s), communication, communicationField));
        header->addWidget(second);
        if (!m_form.thirdPartyName.isEmpty()) {
            QStringList parts{m_form.thirdPartyName};
            if (!m_form.thirdPartyVat.isEmpty())
                parts << m_form.thirdPartyVat;
            auto* partyRow = new QHBoxLayout;
            auto* shop = new QLabel;
            setIconPixmap(shop, icon::storefront, PaletteRole::inkMuted, 16);
            partyRow->addWidget(shop);
            QLabel* party = textLabel(parts.join(u" · "_s));
            setTextColour(party, palette.inkMuted());
            partyRow->addWidget(party, 1);
            // The cast holds because editorSection always makes a QVBoxLayout; QLayout itself has
            // no addLayout.
            static_cast<QVBoxLayout*>(header)->addLayout(partyRow);
        }

        // Lines.
        QLayout* lines = nullptr;
        column->addWidget(editorSection(Strings::of(u"editor.lines"_s), lines));
        m_linesLayout = static_cast<QVBoxLayout*>(lines);
        // At once: the first lines, and as many as reach the place the old form was scrolled to.
        int atOnce = kLinesAtOnce;
        for (size_t i = 0; i < previousCards.size(); ++i)
            if (previousCards[i] && previousCards[i]->geometry().bottom() >= previousScroll) {
                atOnce = std::max(atOnce, static_cast<int>(i) + kLinesAtOnce);
                break;
            }
        // A form of 12 lines gets min(40, 12) = 12 cards here, and the check at the end of this
        // method then finds nothing left to queue.
        atOnce = std::min(atOnce, static_cast<int>(m_form.lines.size()));
        // Cards are made strictly in line order. Each lineCard call appends one entry to
        // m_lineCards and one to m_lineAmounts, so position i in both belongs to line i of the
        // form.
        for (int i = 0; i < atOnce; ++i)
            lines->addWidget(lineCard(i, lines->parentWidget()));
        auto* add = makeButton(u"editor-add-line"_s, ButtonVariant::Text);
        add->setIcon(makeIcon(icon::add, PaletteRole::accent));
        add->setText(Strings::of(u"editor.add_line"_s));
        connect(add, &QPushButton::clicked, this, [this] {
            m_form.addLine();
            m_dirty = true;
            rebuildForm();
        });
        lines->addWidget(add);
        lines->setAlignment(add, Qt::AlignLeft);
        column->addWidget(totalsBlock(), 0, Qt::AlignRight);
    }
    column->addStretch(1);
    // The old rows leave at once and go once the event that asked is over: one of them may be
    // answering it.
    discardWidget(m_formScroll->takeWidget());
    m_formScroll->setWidget(content);
    m_formScroll->verticalScrollBar()->setValue(previousScroll);
    // The labels are made empty, so their texts are written once everything exists. The totals
    // count every line of m_form, including those whose cards are still to come, and so are right
    // from the start.
    refreshAmounts();
    if (m_lineCards.size() < m_form.lines.size())
        QTimer::singleShot(0, this, [this, generation] { appendLines(generation); });
}

// Adds the next block of line cards and queues itself again until each line has one. It gives up
// when the form was rebuilt since, when there is no lines section, or while the document loads.
void DocumentEditorDialog::appendLines(quint64 generation)
{
    if (generation != m_formGeneration || !m_linesLayout || m_loading)
        return;
    // One block of lines at a time, shown as one: each widget shown alone in a visible page
    // lays the whole page out again.
    auto* batch = new QWidget(m_linesLayout->parentWidget());
    auto* column = new QVBoxLayout(batch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_linesLayout->spacing());
    // The number of cards made so far is the index of the next line. It is taken before the loop,
    // because lineCard makes m_lineCards grow with each call.
    const size_t first = m_lineCards.size();
    const size_t end = std::min(m_form.lines.size(), first + kLinesPerTurn);
    for (size_t i = first; i < end; ++i) {
        column->addWidget(lineCard(static_cast<int>(i), batch));
        // Just the new card's label needs writing: the totals already cover this line.
        writeLineAmounts(i);
    }
    // Before the "add a line" button, which closes the list.
    m_linesLayout->insertWidget(m_linesLayout->count() - 1, batch);
    if (m_lineCards.size() < m_form.lines.size())
        QTimer::singleShot(0, this, [this, generation] { appendLines(generation); });
}

// Builds the card for one line and registers it for later updates. The handlers keep the index and
// look the line up each time, because a reference would dangle once m_form.lines grows or shrinks.
// The index stays right because adding or removing a line remakes all the cards.
QWidget* DocumentEditorDialog::lineCard(int index, QWidget* parent)
{
    const Palette& palette = Palette::current();
    // For reading while the card is built; it must not be captured by a handler.
    editor::EditorLine& line = m_form.lines[static_cast<size_t>(index)];
    // Every widget is made inside its parent: one moved in afterwards is polished again, with
    // all it holds.
    auto* card = new LineCard(parent);
    // Object names count from 1 while the index counts from 0: the first line is "editor-line-1".
    card->setObjectName(u"editor-line-"_s + QString::number(index + 1));
    m_lineCards.emplace_back(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    auto* top = new QHBoxLayout;
    QLabel* position = weightedLabel(styledLabel(QString::number(index + 1), TextStyle::labelSmall), QFont::Bold);
    setTextColour(position, palette.accent());
    top->addWidget(position);
    auto* description = new QLineEdit(line.description, card);
    description->setObjectName(u"editor-description"_s);
    description->setPlaceholderText(Strings::of(u"editor.line_description"_s));
    connect(description, &QLineEdit::textEdited, this, [this, index](const QString& t) {
        m_form.lines[static_cast<size_t>(index)].description = t;
        m_dirty = true;
    });
    top->addWidget(description, 1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(u"editor-remove-line"_s);
    remove->setIcon(makeIcon(icon::deleteOutline, PaletteRole::inkMuted));
    remove->setToolTip(Strings::of(u"editor.remove_line"_s));
    remove->setAutoRaise(true);
    // A document keeps at least one line, so the button is off when there is a single one.
    remove->setEnabled(m_form.lines.size() > 1);
    connect(remove, &QToolButton::clicked, this, [this, index] {
        // The removal waits until the click is over, and the conditions are checked again when it
        // runs, since a second click may have been queued by then. With three lines, two queued
        // removals of index 2 take the last line once; the second finds index 2 with two lines
        // left and returns.
        QTimer::singleShot(0, this, [this, index] {
            if (m_form.lines.size() <= 1 || index >= static_cast<int>(m_form.lines.size()))
                return;
            // The lines after this one move down by one, which leaves the indexes in the existing
            // cards out of date until the rebuild just below.
            m_form.lines.erase(m_form.lines.begin() + index);
            m_dirty = true;
            rebuildForm();
        });
    });
    top->addWidget(remove);
    column->addLayout(top);

    auto* second = new QWidget(card);
    auto* row = new FlowLayout(Spacing::gap(), second);
    // Quantity, price and discount differ in name, label, width and the member they edit. The
    // pointer to member lets one loop build all three, and lets each handler write back to the
    // member its field was filled from.
    struct NumberField {
        const char* name;
        const char* label;
        QString editor::EditorLine::*member;
        int width;
    };
    const NumberField numbers[] = {
        {"editor-qty", "editor.qty", &editor::EditorLine::quantity, qtyField},
        {"editor-price", "editor.unit_price", &editor::EditorLine::unitPrice, priceField},
        {"editor-discount", "editor.discount", &editor::EditorLine::discount, discountField},
    };
    for (const NumberField& number : numbers) {
        QLineEdit* field = editorNumberField(QString::fromLatin1(number.name), line.*number.member);
        if (number.member == &editor::EditorLine::discount)
            field->setPlaceholderText(u"%"_s);
        // Copied for the handler: `number` refers to an array that ends with this method, while
        // the handler lives as long as the field.
        const auto member = number.member;
        connect(field, &QLineEdit::textEdited, this, [this, index, member](const QString& t) {
            m_form.lines[static_cast<size_t>(index)].*member = t;
            touch(index);
        });
        row->addWidget(sales::labelled(Strings::of(QString::fromLatin1(number.label)), field, number.width, second));
    }
    auto* rate = new SelectField(second);
    rate->setObjectName(u"editor-rate"_s);
    QList<SelectItem> rates;
    for (const int r : editor::offeredRates())
        rates.append({r, QString::number(r) + u" %"_s, {}});
    rate->setItems(rates);
    // The select can show a rate only if it is whole and on offer. A line at 21.5 % differs from
    // its own rounding, so the select stays empty, but the line keeps 21.5 until the user picks
    // another rate.
    const bool offered = line.vatRate.rounded(0) == line.vatRate
                         && std::ranges::count(editor::offeredRates(), line.vatRate.micros() / Decimal::kScale) > 0;
    rate->setValue(offered ? QVariant(static_cast<int>(line.vatRate.micros() / Decimal::kScale)) : QVariant());
    // A line that is not taxed shows its rate without letting it be changed.
    rate->setInteractive(line.taxed());
    rate->setEnabled(line.taxed());
    connect(rate, &SelectField::changeRequested, this, [this, index](const QVariant& v) {
        // An empty choice is ignored, so the line keeps the rate it had.
        if (v.isNull())
            return;
        m_form.lines[static_cast<size_t>(index)].vatRate = Decimal(v.toInt());
        // The amounts are brought up to date at once; the deferred rebuild then sets the select
        // from the line again.
        touch(index);
        QTimer::singleShot(0, this, [this] { rebuildForm(); });
    });
    row->addWidget(sales::labelled(Strings::of(u"editor.vat_rate"_s), rate, rateSelect, second));
    auto* category = new SelectField(second);
    category->setObjectName(u"editor-category"_s);
    QList<SelectItem> categories;
    for (const QString& code : editor::categories())
        categories.append({code, code + u" · "_s + Strings::of(u"editor.cat."_s + code), {}});
    category->setItems(categories);
    category->setValue(line.category);
    category->setInteractive(true);
    category->setToolTip(Strings::of(u"editor.category_help"_s));
    connect(category, &SelectField::changeRequested, this, [this, index](const QVariant& v) {
        if (v.toString().isEmpty())
            return;
        m_form.lines[static_cast<size_t>(index)].category = v.toString();
        m_dirty = true;
        // The rebuild reads taxed() again, which settles whether the rate can be edited and
        // whether the card shows a VAT amount or the category's name.
        QTimer::singleShot(0, this, [this] { rebuildForm(); });
    });
    row->addWidget(sales::labelled(Strings::of(u"editor.category"_s), category, categorySelect, second));
    // The picker starts from a short reference of id, number and label. A line without an account
    // leaves this empty, and the picker opens with nothing chosen.
    std::optional<AccountRef> chosen;
    if (line.account)
        chosen = AccountRef{line.account->id, line.account->number, line.account->label};
    auto* account = new AccountPicker(
        m_accounts,
        [this, index](const Account& picked) {
            m_form.lines[static_cast<size_t>(index)].account = picked;
            touch(index);
        },
        chosen, Strings::of(u"editor.account"_s), accountPanel);
    account->setObjectName(u"editor-account"_s);
    row->addWidget(sales::labelled(Strings::of(u"editor.account"_s), account, accountField, second));
    QLabel* amounts = styledLabel(QString(), TextStyle::amount);
    amounts->setObjectName(u"editor-amounts"_s);
    amounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amounts);
    // Kept so that typing can rewrite this label without the card being made again;
    // writeLineAmounts supplies the text.
    m_lineAmounts.emplace_back(amounts);
    column->addWidget(second);
    return card;
}

// Builds the totals with empty values and keeps pointers to their labels, which refreshAmounts
// fills. Each rebuild of the form makes a new block and points the members at it.
QWidget* DocumentEditorDialog::totalsBlock()
{
    const Palette& palette = Palette::current();
    auto* block = new QFrame;
    block->setObjectName(u"editor-totals"_s);
    block->setFixedWidth(totalsWidth);
    applyStyle(block, {StyleRule(u"QFrame#editor-totals"_s).background(palette.background()).radius(Radii::card)});
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    // Returns the value label alone: the caption never changes, whereas the value is written again
    // at each recount.
    const auto addRow = [&](const QString& label, const QString& name, bool strong) {
        auto* row = new QHBoxLayout;
        QLabel* caption = styledLabel(label, TextStyle::bodyMedium);
        QLabel* value = styledLabel(QString(), TextStyle::amount);
        value->setObjectName(name);
        value->setAlignment(Qt::AlignRight);
        if (strong) {
            weightedLabel(caption, QFont::Bold);
            weightedLabel(value, QFont::Bold);
            QFont f = value->font();
            f.setPixelSize(strongTotal);
            value->setFont(f);
        }
        row->addWidget(caption);
        row->addWidget(value, 1);
        column->addLayout(row);
        return value;
    };
    m_totalNet = addRow(Strings::of(u"editor.total_net"_s), u"editor-total-net"_s, false);
    m_totalVat = addRow(Strings::of(u"editor.total_vat"_s), u"editor-total-vat"_s, false);
    auto* rule = new Hairline;
    column->addWidget(rule);
    m_totalGross = addRow(Strings::of(u"editor.total_gross"_s), u"editor-total-gross"_s, true);
    // The notice that the gross no longer matches the stored one; refreshAmounts gives it its text
    // and hides it while the two agree.
    m_totalChanged = styledLabel(QString(), TextStyle::bodySmall);
    m_totalChanged->setObjectName(u"editor-total-changed"_s);
    setTextColour(m_totalChanged, palette.warning());
    column->addWidget(m_totalChanged);
    return block;
}

void DocumentEditorDialog::writeLineAmounts(size_t index)
{
    if (index >= m_lineAmounts.size() || index >= m_form.lines.size() || !m_lineAmounts[index])
        return;
    const editor::EditorLine& line = m_form.lines[index];
    QString text = editorMoney(line.netCents());
    if (line.taxed())
        text += u"\n+ "_s + editorMoney(line.vatCents()) + u" "_s + Strings::of(u"editor.vat_short"_s);
    else
        text += u"\n"_s + Strings::of(u"editor.cat."_s + line.category);
    m_lineAmounts[index]->setText(text);
}

// Counts the totals and writes them to the block and the footer. Given an index, it rewrites that
// line's label alone; without one, every label there is, as after a rebuild.
void DocumentEditorDialog::refreshAmounts(std::optional<int> changed)
{
    // Every keystroke: the totals are counted again from the texts; only the line typed in
    // changes its own amounts, so only its label is written again.
    const editor::EditorTotals totals = m_form.totals();
    for (size_t i = 0; i < m_lineAmounts.size(); ++i)
        if (!changed || static_cast<int>(i) == *changed)
            writeLineAmounts(i);
    if (m_totalNet)
        m_totalNet->setText(editorMoney(totals.net));
    if (m_totalVat)
        m_totalVat->setText(editorMoney(totals.vat));
    if (m_totalGross)
        m_totalGross->setText(editorMoney(totals.gross()));
    if (m_totalChanged) {
        // The comparison is with the gross the document was opened with, which edits do not
        // change: bringing the lines back to that total makes the notice disappear.
        const Decimal stored = m_document.amountGross.toDecimal();
        // From here to the end of the block this name hides the parameter: it tells whether the
        // total moved, not which line was edited.
        const bool changed = editor::totalChanged(stored, totals);
        m_totalChanged->setText(changed ? Strings::of(u"editor.total_changed"_s, {{u"amount"_s, sales::money(stored)}})
                                        : QString());
        m_totalChanged->setVisible(changed);
    }
    // The footer is not part of the rebuilt form, so this label needs no check, unlike the ones
    // above.
    m_gross->setText(editorMoney(totals.gross()));
}

// Shows one of three things: a text saying the preview is loading, a text saying there is no PDF,
// or the PDF view. It has to run again when m_loading or m_previewUrl changes.
void DocumentEditorDialog::rebuildPreview()
{
    QLayout* column = m_previewPane->layout();
    // The old placeholder leaves at once; the document's view stays, laid in again below.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != m_pdf)
            discardWidget(w);
        // takeAt hands the layout item over to the caller, who must delete it. That leaves the
        // widget it held alone, so m_pdf survives being taken out.
        delete item;
    }
    const auto placeholder = [](const QString& text) {
        auto* box = new QWidget;
        auto* inner = new QVBoxLayout(box);
        inner->addStretch(1);
        auto* mark = new QLabel;
        setIconPixmap(mark, icon::description, PaletteRole::inkMuted, 48);
        inner->addWidget(mark, 0, Qt::AlignCenter);
        QLabel* label = styledLabel(text, TextStyle::bodyMedium);
        label->setObjectName(u"editor-preview-text"_s);
        label->setAlignment(Qt::AlignCenter);
        inner->addWidget(label);
        inner->addStretch(1);
        return box;
    };
    if (!m_previewUrl) {
        column->addWidget(placeholder(Strings::of(m_loading ? u"editor.preview_loading"_s : u"editor.no_pdf"_s)));
        return;
    }
    // Made once, from the first address received, and used again by later calls. The fallback
    // holds its own copy of `placeholder`, since it can run long after this method has returned.
    if (!m_pdf)
        m_pdf = new PdfView(*m_previewUrl, [placeholder] { return placeholder(Strings::of(u"editor.no_pdf"_s)); }, {});
    column->addWidget(m_pdf);
}

// Sets the buttons from the present state. Nothing calls it automatically, so each change of
// m_loading, m_saving or the loaded form must be followed by a call.
void DocumentEditorDialog::refreshControls()
{
    const bool canSave = !m_loading && !m_saving && m_form.filled;
    // Off while the save runs: the button pressed from the keyboard keeps its place for when the
    // answer is in, rather than the keyboard going to the editor's next control.
    setEnabledKeepingFocus(m_saveButton, canSave);
    setEnabledKeepingFocus(m_saveBook, canSave);
    // For a document already booked the plain save is the only one offered.
    m_saveBook->setVisible(!m_form.booked);
    // Leaving is possible while the document loads, but not while a save is on its way.
    setEnabledKeepingFocus(m_cancel, !m_saving);
    setEnabledKeepingFocus(m_close, !m_saving);
}

// For edits that move amounts or a line's account: marks the form as changed and counts again.
// Passing the line's index spares the other labels.
void DocumentEditorDialog::touch(std::optional<int> changed)
{
    m_dirty = true;
    refreshAmounts(changed);
}

void DocumentEditorDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once, for instance after its window was minimised; the
    // document is fetched the first time only, so a later showing cannot overwrite edits.
    if (m_started)
        return;
    m_started = true;
    // After the first frame, so that the loading ring shows first.
    QPointer<DocumentEditorDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            launch(self->load(), u"editor load"_s);
    });
}

// Fetches the form and then the preview's address, and hands both to applyLoaded. All it needs is
// copied into locals first, because the editor may be destroyed during either wait and its members
// with it.
QCoro::Task<void> DocumentEditorDialog::load()
{
    QPointer<DocumentEditorDialog> self(this);
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    const std::int64_t id = m_document.id;
    const std::optional<QString> pdf = m_document.pdfUrl;
    const AccountChart accounts = m_accounts;
    std::optional<editor::EditorForm> form;
    std::optional<QString> failure;
    std::optional<QString> preview;
    try {
        const Json payload = co_await api.documents().documentEditor(token, id);
        // Inside the same try as the request, so an answer that cannot be turned into a form ends
        // as a failed load with a message.
        form = editor::formFromPayload(payload, accounts.accounts());
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The preview is asked for only once there is a form to go with it. Its own failure is kept
    // out of `failure`, so a missing PDF does not stop the document from being edited.
    if (form && pdf && !pdf->isEmpty()) {
        try {
            preview = co_await api.previewUrl(token, *pdf);
        } catch (const std::exception&) {
            // No preview: the pane says there is no PDF.
        }
    }
    // First use of the editor after the waits. Closing it while it loads ends here and the results
    // are dropped.
    if (!self || self->m_closed)
        co_return;
    qCDebug(lcUi).noquote() << "documentEditor loaded" << (failure ? "failed" : "ok");
    self->applyLoaded(std::move(form), failure, preview);
}

void DocumentEditorDialog::applyLoaded(std::optional<editor::EditorForm> form, std::optional<QString> failure,
                                       std::optional<QString> preview)
{
    // Must be cleared before the three calls below, as each of them reads it: otherwise the form
    // would go on showing the spinner and the save buttons would stay off. On failure m_form is
    // left as it was.
    m_loading = false;
    if (form)
        m_form = std::move(*form);
    m_error = std::move(failure);
    m_previewUrl = std::move(preview);
    rebuildForm();
    rebuildPreview();
    refreshControls();
}

// Sends the form, and books the document too when `book` is set. On success the editor closes and
// the message appears in the window behind it; on failure the editor stays open with the edits and
// an error banner.
QCoro::Task<void> DocumentEditorDialog::save(bool book)
{
    // The keyboard shortcut does not pass through the buttons, so their disabled state is not
    // enough to keep a second save out.
    if (m_loading || m_saving || m_closed || !m_form.canSave())
        co_return;
    QPointer<DocumentEditorDialog> self(this);
    // Set before the wait: it keeps out another save, a close request and the date picker until
    // the answer is in.
    m_saving = true;
    m_error.reset();
    // Takes away the banner of an earlier failure while the new attempt runs.
    rebuildForm();
    refreshControls();
    m_saveBook->setIcon(QIcon());
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    const std::int64_t id = m_document.id;
    // The body is composed before the wait, so the request carries the form as it stood when the
    // save was asked for.
    Json body = editor::saveBody(m_form, book);
    std::optional<Json> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api.documents().saveDocumentEditor(token, id, std::move(body));
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || self->m_closed)
        co_return;
    self->m_saving = false;
    self->m_saveBook->setIcon(makeIcon(icon::check, PaletteRole::onAccent));
    if (!answer) {
        self->m_error = failure;
        self->rebuildForm();
        self->refreshControls();
        co_return;
    }
    // The message and the window are fetched before finish(), which closes the route the editor
    // lives in. The window is held by a guarded pointer for the same reason.
    const QString message = editor::outcomeMessage(*answer);
    QPointer<QWidget> window = self->window();
    self->finish(true);
    sales::tell(window, message);
}

// The common way out for Escape, Cancel and the close button. Unchanged forms close at once;
// changed ones close only after the user agrees to discard.
QCoro::Task<void> DocumentEditorDialog::requestClose()
{
    if (m_saving || m_closed)
        co_return;
    if (!m_dirty) {
        finish(false);
        co_return;
    }
    // Without a navigator the question cannot be asked, so the editor stays open and keeps the
    // edits.
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<DocumentEditorDialog> self(this);
    auto* question = new AlertDialog;
    question->setObjectName(u"editor-discard-question"_s);
    question->setTitle(Strings::of(u"editor.discard_title"_s));
    question->setContentText(Strings::of(u"editor.discard_body"_s));
    question->addAnswer(Strings::of(u"common.cancel"_s), u"editor-discard-cancel"_s, false, false);
    question->addAnswer(Strings::of(u"editor.discard"_s), u"editor-discard"_s, true, true);
    DialogOptions options;
    options.name = u"editorDiscard"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(question, options);
    // No answer at all counts as a refusal, just like Cancel: only a true answer discards the
    // changes.
    if (self && answer && answer->toBool())
        self->finish(false);
}

QCoro::Task<void> DocumentEditorDialog::pickDate(bool due)
{
    if (m_saving || m_closed)
        co_return;
    QPointer<DocumentEditorDialog> self(this);
    const QDate today = QDate::currentDate();
    // A missing due date opens the picker on the document's date, and on today if that is missing
    // too. With a document dated 15 March and no due date, the picker starts at 15 March.
    const std::optional<QDate> initial = due ? (m_form.dueDate        ? m_form.dueDate
                                                : m_form.documentDate ? m_form.documentDate
                                                                      : today)
                                             : (m_form.documentDate ? m_form.documentDate : today);
    DatePickerOptions options;
    options.firstDate = QDate(2000, 1, 1);
    // The last day of the third year from now: in 2025 the range ends on 31 December 2028.
    options.lastDate = QDate(today.year() + 3, 12, 31);
    // A stored date outside the usual range widens it, so the picker can show it.
    if (initial && *initial < *options.firstDate)
        options.firstDate = initial;
    if (initial && *initial > *options.lastDate)
        options.lastDate = initial;
    options.title = Strings::of(due ? u"editor.due_date"_s : u"editor.date"_s);
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, options);
    // Leaving the picker without a date keeps the one the form had and does not mark it as
    // changed.
    if (!self || self->m_closed || !picked)
        co_return;
    (due ? self->m_form.dueDate : self->m_form.documentDate) = *picked;
    self->m_dirty = true;
    self->rebuildForm();
    self->refreshControls();
}

// Ends the editor once; later calls return at the first check. The result is stored before the
// route closes, because closing is what wakes the function waiting to read it.
void DocumentEditorDialog::finish(bool saved)
{
    if (m_closed)
        return;
    m_closed = true;
    *m_saved = saved;
    if (m_route)
        m_route->close(QVariant(saved));
}

void DocumentEditorDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is accepted even during a save, when it does nothing, so that it does not travel
        // on to a parent widget.
        if (!m_saving)
            launch(requestClose(), u"editor close"_s);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_S && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Nothing while the document loads or a save runs.
        if (!m_loading && !m_saving)
            launch(save(false), u"editor save"_s);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The only place where the layout can change after construction; placeBody ignores widths that
// stay on the same side of the limit.
void DocumentEditorDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

void DocumentEditorDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    // Judged by the window's width rather than the editor's, which is narrower than the window on
    // larger screens. On a phone the editor fills the area, so it has no border and no rounded
    // corners.
    const bool phone = Responsive::isPhoneWidth(window() ? window()->width() : width());
    const int radius = phone ? 0 : Radii::dialog;
    painter.setPen(phone ? Qt::NoPen : QPen(palette.border()));
    painter.setBrush(palette.surface());
    // The border is drawn centred on the rectangle's edge, so half a pixel is taken off each side
    // to keep it inside. At 100 pixels wide, the edge runs from 0.5 to 99.5 and a one-pixel pen
    // covers exactly 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

namespace {

// Holds the editor inside the dialog layer's area: the whole window on a phone-sized one, else
// 96 % of the width (at most 1600) and 94 % of the height, centred, with its shadow.
class EditorPlacement : public QWidget {
public:
    explicit EditorPlacement(DocumentEditorDialog* dialog) : m_dialog(dialog)
    {
        setObjectName(u"documentEditorRoute"_s);
        // The dialog becomes the holder's child, so giving the holder to the navigator brings the
        // editor along, and deleting the holder deletes it.
        dialog->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The guarded pointer covers a resize or a paint that arrives after the dialog is gone.
        if (!m_dialog)
            return;
        const QRect area = rect();
        if (Responsive::isPhoneWidth(area.width())) {
            m_dialog->setGeometry(area);
            return;
        }
        // In an area of 1200 by 800 the editor gets 1152 by 752, placed at 24, 24. At 2000 wide,
        // 96 % would be 1920, so the limit of 1600 applies and leaves 200 on each side.
        const int w = std::min(editorMaxWidth, area.width() * 96 / 100);
        const int h = area.height() * 94 / 100;
        m_dialog->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_dialog || Responsive::isPhoneWidth(width()))
            return;
        QPainter painter(this);
        // Painted by the holder because the shadow falls outside the editor's rectangle, where the
        // editor cannot draw.
        m_shadow.paint(painter, m_dialog->geometry());
    }

private:
    QPointer<DocumentEditorDialog> m_dialog;
    CardShadow m_shadow = CardShadow::dialog(Radii::dialog);
};

} // namespace

// Opens the editor and waits for its route to close. The result is true only after a successful
// save; a discard, a plain close or a context without a navigator gives false.
QCoro::Task<bool> showDocumentEditorDialog(QWidget* context, ApiClient& api, Company company, AccountChart accounts,
                                           ImportedDocument document)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return false;
    // Shared with the dialog, so the answer can still be read after the dialog has been destroyed.
    auto saved = std::make_shared<bool>(false);
    auto* dialog = new DocumentEditorDialog(api, std::move(company), std::move(accounts), std::move(document), saved);
    auto* holder = new EditorPlacement(dialog);
    DialogOptions options;
    options.name = u"documentEditor"_s;
    // A click beside the editor would otherwise close it without passing through requestClose, and
    // unsaved edits would go without a question.
    options.barrierDismissible = false;
    Route* route = nav->open(RouteKind::generalDialog, holder, options);
    // finish() closes the editor through this route, so it has to be set before the user can act.
    dialog->setRoute(route);
    // Gives the editor the keyboard straight away, so Escape and the save shortcut reach
    // keyPressEvent before any field is clicked.
    dialog->setFocus();
    RouteAwaiter closed(route);
    co_await closed;
    co_return *saved;
}

} // namespace kv
