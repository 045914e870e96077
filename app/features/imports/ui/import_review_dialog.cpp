/*
 * Builds the review's widgets over one ImportReviewState and runs its actions as coroutines. Edits
 * write straight into the state; the banners, the third party block and the footer are cleared and
 * built again from it when something they show changes. The state's `busy` names the action under
 * way: while it is set, validating, saving, deleting and closing do not start, and refreshBusy()
 * must follow each change of it. An action that ends the review goes through closeWith(), which
 * fills the shared answer once and closes the route. After a co_await, the dialog may be gone or
 * closed, so the code tests for that first.
 */
#include "features/imports/ui/import_review_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/documents/logic/duplicate_labels.h"
#include "features/documents/logic/import_files.h"
#include "features/documents/logic/imports_to_validate.h"
#include "features/imports/ui/import_lines_section.h"
#include "features/imports/ui/import_review_preview.h"
#include "features/imports/ui/import_status_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Only the preferred width that sizeHint() reports; the geometry in use is set by the widget that
// holds the dialog.
constexpr int kReviewMaxWidth = 1100;
// Compared with the width of the body, not of the window. The dialog's padding takes 16 at each
// side, so the file stands beside the form from a dialog width of 852.
constexpr int kReviewSideBySide = 820;
constexpr int kReviewPreviewHeight = 240;
constexpr int kConfidenceGrowMs = 500;

// The review's own spacings, beside the theme's shared ones.
struct RevSizes {
    static constexpr int pad = 16;  // around the dialog; above a section title
    static constexpr int gap = 12;  // between the header, body and footer
    static constexpr int small = 8; // between fields; below a section title
    static constexpr int tiny = 2;  // between a field's label and its edit
    static constexpr int bar = 6;   // height of the confidence bar
};

QString revTr(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

// The label's text in `colour` (banner titles and values take their banner's colour).
void revTint(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QLabel* revSectionTitle(const QString& key, QWidget* parent)
{
    QFont font = TextStyles::labelLarge();
    font.setBold(true);
    auto* label = styledLabel(revTr(key), font, {.wrap = true, .parent = parent});
    // These margins add to the spacing of the layout around the label: in the form's column, with
    // 8 between widgets, a title's text starts 24 below the widget before it.
    label->setContentsMargins(0, RevSizes::pad, 0, RevSizes::small);
    return label;
}

// A tinted box (banner) of `colour`: background at 10 %, border at 35 %.
QWidget* revTintedBox(const QColor& colour, QWidget* parent, const QString& objectName)
{
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    // Asks Qt to paint the style sheet's background and border on this plain container.
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is bound to the object name, so the tint and the border stay on the box and do not
    // spread to the labels and buttons inside it.
    applyStyle(box, {StyleRule(u'#' + objectName)
                         .background(kit::withAlpha(colour, 0.10))
                         .border(kit::withAlpha(colour, 0.35))
                         .radius(Radii::control)});
    return box;
}

// Draws the icon once in a fixed colour, for banners whose colour is worked out while they are
// built. Unlike the overload below, it takes a new colour only when its banner is rebuilt.
QLabel* revIcon(QStringView name, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const int size = IconSizes::menu;
    label->setPixmap(makeIcon(name, colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// In a role of the theme in force: drawn again when the theme changes while the dialog is open.
QLabel* revIcon(QStringView name, PaletteRole role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const int size = IconSizes::menu;
    setIconPixmap(label, name, role, size);
    label->setFixedSize(size, size);
    return label;
}

// An offer of the third party search: the party's label and, apart, its code.
QString revOfferLabel(const ThirdParty& party)
{
    return importreview::thirdPartyLabel(party) + (party.code.isEmpty() ? QString() : u"   "_s + party.code);
}

// Empties a layout and the layouts nested in it. Widgets are deleted later, not here, because a
// rebuild often starts in the click handler of one of the buttons being removed, and that button
// must outlive its own signal.
void revClearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the dialog at once: a control replaced by its rebuilt twin is never found again.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout())
            revClearLayout(inner);
        // takeAt() hands the item over to the caller. For a nested layout the item is the layout
        // itself, emptied just before; for a widget it is only the wrapper, and a stretch is
        // nothing but the item.
        delete item;
    }
}

// Rebuilt controls join the end of the focus chain; this puts those of `box` back after `previous`,
// in their order on screen, so Tab walks the form from top to bottom.
void revChainAfter(QWidget* previous, QWidget* box)
{
    if (!previous || !box)
        return;
    // findChildren() walks the object tree with siblings in the order they were added to their
    // parent. The rebuild must therefore create its controls in the order in which Tab should
    // reach them.
    for (QWidget* w : box->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool inner = false; // a part of a control that takes the focus itself
        for (QWidget* up = w->parentWidget(); up && up != box; up = up->parentWidget())
            inner = inner || (up->focusPolicy() & Qt::TabFocus);
        if (inner)
            continue;
        // setTabOrder() inserts `w` directly after `previous`, so whatever followed the starting
        // control ends up after the last control of the box.
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace

ImportReviewDialog::ImportReviewDialog(ApiClient& api, ImportReviewSetup setup, Answer answer, SheetDock* dock,
                                       QWidget* parent)
    : QWidget(parent), MinimizableEditor(dock), m_api(api),
      m_state(std::make_unique<ImportReviewState>(std::move(setup))), m_answer(std::move(answer))
{
    // The state is made in the initialiser list because build() reads it throughout, and the
    // shortcut scope exists before any control can call refreshShortcuts(). The dock comes last,
    // when the title and company code it may ask for can be given.
    setObjectName(u"importReview"_s);
    // Lets the dialog itself hold the focus, which showImportReview() gives it on opening, so that
    // Escape reaches keyPressEvent() before any field was clicked.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() draws the card's surface, corners and outline itself.
    setAttribute(Qt::WA_StyledBackground, false);
    m_shortcuts = new ShortcutScope(this, {});
    build();
    refreshShortcuts();
    attachDock();
    qCDebug(lcUi).noquote() << "importReview open" << m_state->imp().id << "lines" << m_state->lines().lines().size()
                            << "party"
                            << (m_state->createThirdParty ? u"new"_s
                                : m_state->thirdParty     ? u"known"_s
                                                          : u"none"_s);
}

// Leaves the dock while m_state still exists, which dockTitle() and dockCompanyCode() read.
ImportReviewDialog::~ImportReviewDialog() { detachDock(); }

QSize ImportReviewDialog::sizeHint() const { return {kReviewMaxWidth, 800}; }

QString ImportReviewDialog::dockKind() const { return SheetKind::importReview(); }

QString ImportReviewDialog::dockTitle() const
{
    return revTr(u"dock.title_import"_s, {{u"name"_s, m_state->dockTitleTail()}});
}

// A company without a code, or with an empty one, goes by its name.
QString ImportReviewDialog::dockCompanyCode() const
{
    const Company& company = m_state->company();
    return company.code && !company.code->isEmpty() ? *company.code : company.name;
}

// Closes without an outcome and without discardDraft(). That sets it apart from the endings by
// validation, saving, deletion or merge, which drop the draft: here the unsaved work has to remain
// for the docked sheet.
void ImportReviewDialog::onMinimized()
{
    qCDebug(lcUi).noquote() << "importReview minimized" << m_state->imp().id;
    closeWith(std::nullopt);
}

// Ends the review once: the first call decides the outcome and later ones do nothing, so an action
// that finishes after the review was closed cannot overwrite the answer.
void ImportReviewDialog::closeWith(std::optional<ImportReviewOutcome> outcome)
{
    if (m_closed)
        return;
    // The order matters. The flag is up before the route closes, so whatever runs during the
    // closing already sees a closed review, and the answer is stored by then, because the
    // coroutine that waits for the route reads it next.
    m_closed = true;
    *m_answer = std::move(outcome);
    // Null until showImportReview() has called setRoute().
    if (m_route)
        m_route->close(QVariant(true));
}

// ---- layout ----------------------------------------------------------------------------------

void ImportReviewDialog::build()
{
    auto* column = new QVBoxLayout(this);
    const int pad = RevSizes::pad;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(RevSizes::gap);
    column->addWidget(buildHeader());

    m_body = new QWidget(this);
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(RevSizes::gap);
    m_preview = new ImportReviewPreview(m_api, m_state->company().token(), m_state->imp(), m_body);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(u"reviewForm"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_formPane = new QWidget(scroll);
    auto* form = new QVBoxLayout(m_formPane);
    form->setContentsMargins(0, 0, RevSizes::small, 0);
    form->setSpacing(RevSizes::small);

    m_banners = new QWidget(m_formPane);
    // A layout constructed on a widget installs itself there. rebuildBanners() fetches it back
    // with a static_cast to QVBoxLayout, so the kind of layout here and the cast there must change
    // together; the same holds for the third party box and the footer.
    new QVBoxLayout(m_banners);
    m_banners->layout()->setContentsMargins(0, 0, 0, 0);
    m_banners->layout()->setSpacing(RevSizes::small);
    form->addWidget(m_banners);
    form->addWidget(buildDocumentSection());

    m_partyTitle = revSectionTitle(m_state->direction == u"purchase"_s ? u"imports.section_supplier"_s
                                                                       : u"imports.section_customer"_s,
                                   m_formPane);
    form->addWidget(m_partyTitle);
    m_thirdPartyBox = new QWidget(m_formPane);
    m_thirdPartyBox->setObjectName(u"thirdPartyBlock"_s);
    new QVBoxLayout(m_thirdPartyBox);
    m_thirdPartyBox->layout()->setContentsMargins(0, 0, 0, 0);
    form->addWidget(m_thirdPartyBox);

    m_linesSection = new ImportLinesSection(m_state->lines(), m_formPane);
    connect(m_linesSection, &ImportLinesSection::edited, this, [this] { refreshShortcuts(); });
    form->addWidget(m_linesSection);
    form->addWidget(buildOptions());
    form->addStretch(1);
    scroll->setWidget(m_formPane);

    // The order fixes the indexes that placeBody() uses for its stretches: 0 is the file, 1 the
    // form. Side by side they share the width 5 to 6: a body of 1068 less the gap of 12 gives
    // about 480 and 576, as far as their minimum widths allow.
    m_bodyLayout->addWidget(m_preview, 5);
    m_bodyLayout->addWidget(scroll, 6);
    column->addWidget(m_body, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(u"reviewFooter"_s);
    new QHBoxLayout(m_footer);
    m_footer->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_footer);

    // These come after the document section and the footer widget: rebuildThirdParty() looks up
    // the "currency" edit to place its controls behind it in the Tab order, and rebuildFooter()
    // needs the footer's layout.
    rebuildBanners();
    rebuildThirdParty();
    rebuildFooter();
    // A first arrangement for the width of the moment; resizeEvent() repeats it once the dialog
    // gets its real size.
    placeBody();
}

QWidget* ImportReviewDialog::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(RevSizes::gap);
    const DocumentImport& imp = m_state->imp();
    row->addWidget(revIcon(importKindIcon(imp.kind), PaletteRole::accent, header));

    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(styledLabel(revTr(u"imports.review_title"_s), TextStyles::titleMedium(),
                                  {.name = u"reviewTitle"_s, .wrap = true, .parent = header}));
    QString file = imp.originalName;
    // A size of zero or less is left out, and the file's name stands alone without the dot.
    if (imp.size > 0)
        file += u" · "_s + formatFileSize(imp.size);
    auto* fileLabel =
        styledLabel(file, TextStyles::bodySmall(), {.name = u"reviewFile"_s, .wrap = true, .parent = header});
    fileLabel->setWordWrap(false);
    setTextTone(fileLabel, TextTone::muted);
    titles->addWidget(fileLabel);
    row->addLayout(titles, 1);

    // A lookup that gives its own key back has found no text. A status without a translation is
    // then shown as the service sent it, instead of as "imports.status." and the status.
    const QString statusKey = u"imports.status."_s + imp.status;
    const QString statusText = revTr(statusKey);
    row->addWidget(
        new StatusBadge(statusText == statusKey ? imp.status : statusText, PaletteRole::inkMuted, {}, false, header));

    // This button and the close button are kept as members because the header is built only once:
    // refreshBusy() disables them in place, where the footer's buttons are built again.
    m_minimize =
        new MinimizeButton([this] { minimizeSheet(); }, Shortcuts::display(u"minimize"_s).value_or(QString()), header);
    m_minimize->setObjectName(u"minimize"_s);
    row->addWidget(m_minimize);
    m_close = makeButton(u"closeReview"_s, ButtonVariant::Text, header);
    m_close->setIcon(makeIcon(u"close", PaletteRole::ink));
    m_close->setToolTip(Shortcuts::tip(revTr(u"preview.close"_s), u"close"_s));
    connect(m_close, &QPushButton::clicked, this, [this] { launch(requestClose(), u"import review close"_s); });
    row->addWidget(m_close);
    return header;
}

// Puts a small label above a control and adds the pair to `row`. The control must already have its
// parent and its object name: the box is created under that parent, and the label is named after
// the control, as "number" gives "numberLabel". The control then moves into the box.
QWidget* ImportReviewDialog::labelled(const QString& labelKey, QWidget* control, QBoxLayout* row, int stretch)
{
    auto* box = new QWidget(control->parentWidget());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(RevSizes::tiny);
    auto* label = styledLabel(revTr(labelKey), TextStyles::labelSmall(),
                              {.name = control->objectName() + u"Label"_s, .wrap = true, .parent = box});
    label->setWordWrap(false);
    setTextTone(label, TextTone::muted);
    label->setBuddy(control);
    // The label stands in a widget of its own, so the control is also given its text as the name
    // that screen readers announce.
    control->setAccessibleName(label->text());
    column->addWidget(label);
    column->addWidget(control);
    row->addWidget(box, stretch);
    return box;
}

// Ties an edit to one text of the state through a pointer to member: the edit starts with that
// text, and what the user types is written back to the same member. Nothing is checked here; the
// text is stored as typed, and validate() asks the state for errors later.
QLineEdit* ImportReviewDialog::textField(const QString& objectName, const QString& labelKey,
                                         QString ImportReviewState::*member, QBoxLayout* row, int stretch, bool mono)
{
    auto* edit = new QLineEdit((*m_state).*member, m_formPane);
    edit->setObjectName(objectName);
    tracePlace(edit, u"importReview place "_s + objectName);
    if (mono)
        edit->setFont(TextStyles::amount());
    // textEdited reports the user's own changes and stays silent on setText(), so filling the
    // field from code does not write to the state.
    connect(edit, &QLineEdit::textEdited, this, [this, member](const QString& text) {
        (*m_state).*member = text;
        refreshShortcuts();
    });
    labelled(labelKey, edit, row, stretch);
    return edit;
}

QWidget* ImportReviewDialog::buildDocumentSection()
{
    auto* section = new QWidget(m_formPane);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(RevSizes::small);
    column->addWidget(revSectionTitle(u"imports.section_document"_s, section));

    auto* first = new QHBoxLayout();
    auto* type = new SelectField(section);
    type->setObjectName(u"documentType"_s);
    QList<SelectItem> types;
    for (const QString& t : importreview::documentTypes())
        types.append(SelectItem{t, revTr(u"imports.doc_type."_s + t), {}});
    type->setItems(types);
    type->setValue(m_state->documentType);
    // The handler does both halves of a choice: it stores the value in the state, then sets it on
    // the field. The other select fields of the review work the same way.
    connect(type, &SelectField::changeRequested, this, [this, type](const QVariant& value) {
        m_state->documentType = value.toString();
        type->setValue(value);
        refreshShortcuts();
    });
    labelled(u"imports.document_type"_s, type, first, 3);

    auto* nature = new SelectField(section);
    nature->setObjectName(u"nature"_s);
    // The first entry carries an invalid QVariant and stands for no nature at all.
    QList<SelectItem> natures{SelectItem{QVariant(), revTr(u"imports.nature.none"_s), {}}};
    for (const QString& n : importreview::natures())
        natures.append(SelectItem{n, revTr(u"imports.nature."_s + n), {}});
    nature->setItems(natures);
    nature->setValue(m_state->nature ? QVariant(*m_state->nature) : QVariant());
    connect(nature, &SelectField::changeRequested, this, [this, nature](const QVariant& value) {
        // An invalid or empty value, as the first entry gives, becomes an unset nature and not an
        // empty text.
        m_state->nature =
            value.isValid() && !value.toString().isEmpty() ? std::optional<QString>(value.toString()) : std::nullopt;
        nature->setValue(value);
        refreshShortcuts();
    });
    labelled(u"imports.nature"_s, nature, first, 3);

    m_direction = new SegmentedControl(section);
    m_direction->setObjectName(u"direction"_s);
    m_direction->setSegments({Segment{u"purchase"_s, revTr(u"imports.direction.purchase"_s), {}, {}, {}},
                              Segment{u"sale"_s, revTr(u"imports.direction.sale"_s), {}, {}, {}}});
    m_direction->setValue(m_state->direction);
    connect(m_direction, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        // The control and the section title are then set from the state's direction instead of the
        // requested value, so the screen shows what the state holds.
        m_state->setDirection(value.toString());
        m_direction->setValue(m_state->direction);
        m_partyTitle->setText(
            revTr(m_state->direction == u"purchase"_s ? u"imports.section_supplier"_s : u"imports.section_customer"_s));
        // Runs at once, unlike the rebuilds started from inside the third party block: the
        // direction control is not among the widgets this replaces.
        rebuildThirdParty();
        refreshShortcuts();
    });
    // This control has no label above it; the bottom alignment brings it level with the two fields
    // beside it.
    first->addWidget(m_direction, 2, Qt::AlignBottom);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    textField(u"number"_s, u"imports.number"_s, &ImportReviewState::number, second, 3, true);
    m_dateField = dateField(u"date"_s, false);
    labelled(u"imports.date"_s, m_dateField, second, 3);
    m_dueField = dateField(u"dueDate"_s, true);
    labelled(u"imports.due_date"_s, m_dueField, second, 3);
    column->addLayout(second);
    // Needs both date fields and the due date's two end buttons, so it comes after both
    // dateField() calls.
    refreshDates();

    auto* third = new QHBoxLayout();
    auto* communication = textField(u"communication"_s, u"imports.structured_communication"_s,
                                    &ImportReviewState::communication, third, 6, true);
    communication->setPlaceholderText(u"+++000/0000/00000+++"_s);
    textField(u"currency"_s, u"imports.currency"_s, &ImportReviewState::currency, third, 2, true);
    column->addLayout(third);
    return section;
}

// A date the user picks: the field shows it in the interface's pattern; a click, Enter or Space
// opens the picker. Its end shows a calendar, or for the due date once set, a button that clears it.
QLineEdit* ImportReviewDialog::dateField(const QString& objectName, bool due)
{
    auto* edit = new QLineEdit(m_formPane);
    edit->setObjectName(objectName);
    edit->setReadOnly(true);
    // The field takes no typing but still has to be reached with Tab, so that Enter or Space can
    // open the picker.
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setCursor(Qt::PointingHandCursor);
    // The filter acts only on m_dateField and m_dueField, which the caller sets from the return
    // value; until then it lets events through.
    edit->installEventFilter(this);
    auto* calendar = edit->addAction(makeIcon(u"calendar_today", PaletteRole::inkMuted), QLineEdit::TrailingPosition);
    calendar->setObjectName(objectName + u"Pick"_s);
    connect(calendar, &QAction::triggered, this, [this, due] { launch(pickDate(due), u"import review date"_s); });
    // Both ends of the due date's field are made here, the calendar first, and refreshDates()
    // shows one of them at a time. A click on either goes to that button and not to the field
    // under it, so clearing the date does not open the picker as well.
    if (due) {
        m_dueClear = edit->addAction(makeIcon(u"close", PaletteRole::inkMuted), QLineEdit::TrailingPosition);
        m_dueClear->setObjectName(u"dueDateClear"_s);
        m_dueClear->setToolTip(revTr(u"imports.clear"_s));
        connect(m_dueClear, &QAction::triggered, this, [this] {
            m_state->dueDate.reset();
            refreshDates();
            refreshShortcuts();
        });
        m_duePick = calendar;
    }
    return edit;
}

// Turns a left click, Enter or Space on a date field into opening its picker and swallows that
// event. Other events, and those that arrive while a picker is open, go on to the field as usual.
bool ImportReviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dateField || watched == m_dueField) {
        const bool due = watched == m_dueField;
        // The event's type is tested before the cast, which is valid for mouse events only. The
        // release counts and not the press, as with a button.
        const bool press =
            event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        bool key = false;
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
        }
        if ((press || key) && !m_picking) {
            launch(pickDate(due), u"import review date"_s);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* ImportReviewDialog::buildOptions()
{
    auto* box = new QWidget(m_formPane);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, RevSizes::gap, 0, 0);
    m_book = new QCheckBox(revTr(u"imports.book_now"_s), box);
    m_book->setObjectName(u"bookNow"_s);
    // Set before the signal is connected: the handler rebuilds the footer, which build() creates
    // only after these options.
    m_book->setChecked(m_state->book);
    connect(m_book, &QCheckBox::toggled, this, [this](bool on) {
        m_state->book = on;
        // The validate button's label and tooltip depend on this choice.
        rebuildFooter();
        refreshShortcuts();
    });
    column->addWidget(m_book);
    auto* bookHint =
        styledLabel(revTr(u"imports.book_now_hint"_s), TextStyles::bodySmall(), {.wrap = true, .parent = box});
    setTextTone(bookHint, TextTone::muted);
    column->addWidget(bookHint);

    const bool linked = m_state->linkedToSibling();
    m_push = new QCheckBox(revTr(u"imports.push_brevalund"_s), box);
    m_push->setObjectName(u"pushSibling"_s);
    m_push->setIcon(makeIcon(u"lock", linked ? PaletteRole::accent : PaletteRole::inkMuted));
    // Also set before the connection. A company that is not linked shows the box unticked and
    // disabled, and showing it so must not write false into the state's `push`.
    m_push->setChecked(linked && m_state->push);
    m_push->setEnabled(linked);
    connect(m_push, &QCheckBox::toggled, this, [this](bool on) {
        m_state->push = on;
        refreshShortcuts();
    });
    column->addWidget(m_push);
    auto* pushHint =
        styledLabel(revTr(linked ? u"imports.push_brevalund_hint"_s : u"imports.push_brevalund_unlinked"_s),
                    TextStyles::bodySmall(), {.wrap = true, .parent = box});
    setTextTone(pushHint, TextTone::muted);
    column->addWidget(pushHint);
    return box;
}

// Builds the banners from the state, from top to bottom: the error, the duplicate, the reading's
// confidence and the warnings, each only when there is something to show. It has to run again
// after a change of the error, the duplicates, `force` or `busy`.
void ImportReviewDialog::rebuildBanners()
{
    auto* column = static_cast<QVBoxLayout*>(m_banners->layout());
    revClearLayout(column);
    const Palette& palette = Palette::current();
    const ImportReviewState& s = *m_state;

    if (s.error) {
        auto* box = revTintedBox(palette.error(), m_banners, u"reviewError"_s);
        auto* row = new QHBoxLayout(box);
        row->addWidget(revIcon(u"error_outline", PaletteRole::error, box));
        auto* text = styledLabel(*s.error, TextStyles::bodyMedium(),
                                 {.name = u"reviewErrorText"_s, .wrap = true, .parent = box});
        row->addWidget(text, 1);
        column->addWidget(box);
        qCDebug(lcUi).noquote() << "importReview error" << *s.error;
    }

    if (const auto best = s.best()) {
        // The level for the whole review comes first; that of the best candidate stands in when
        // the state gives none.
        const QString level = s.duplicateLevel().value_or(best->level);
        const DuplicateLevelTone tone = duplicateLevelColor(level);
        // With `force` on, the user has chosen to go on despite the duplicate, so the banner turns
        // to a muted notice whatever the level. Otherwise the level's tone decides between the
        // error and the warning colour.
        const QColor colour = s.force                             ? palette.inkMuted()
                              : tone == DuplicateLevelTone::error ? palette.error()
                                                                  : palette.warning();
        auto* box = revTintedBox(colour, m_banners, u"duplicateBanner"_s);
        auto* row = new QHBoxLayout(box);
        row->addWidget(revIcon(s.force ? u"info_outline" : u"difference", colour, box), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        QFont titleFont = TextStyles::bodyMedium();
        titleFont.setBold(true);
        const QString label = describeDuplicate(*best);
        QString title, body;
        if (s.force) {
            title = revTr(u"imports.duplicate.create_anyway"_s);
            body = revTr(u"imports.duplicate.force_hint"_s);
        } else {
            title = revTr(u"imports.duplicate.level."_s + level);
            // A level other than "exact" and "probable" gets the wording for a possible duplicate.
            const QString bodyKey = level == u"exact"_s      ? u"imports.duplicate.banner_exact"_s
                                    : level == u"probable"_s ? u"imports.duplicate.banner_probable"_s
                                                             : u"imports.duplicate.banner_possible"_s;
            body = revTr(bodyKey, {{u"label"_s, label}});
        }
        auto* titleLabel = styledLabel(title, titleFont, {.name = u"duplicateTitle"_s, .wrap = true, .parent = box});
        revTint(titleLabel, colour);
        texts->addWidget(titleLabel);
        texts->addWidget(
            styledLabel(body, TextStyles::bodySmall(), {.name = u"duplicateText"_s, .wrap = true, .parent = box}));
        // Only the two stronger levels add the hint on resolving the duplicate, and none does once
        // `force` is on.
        if (!s.force && (level == u"exact"_s || level == u"probable"_s)) {
            auto* hint = styledLabel(revTr(u"imports.duplicate.banner_resolve_hint"_s), TextStyles::bodySmall(),
                                     {.wrap = true, .parent = box});
            setTextTone(hint, TextTone::muted);
            texts->addWidget(hint);
        }
        row->addLayout(texts, 1);
        auto* compare = makeButton(u"compareMerge"_s, ButtonVariant::Tonal, box);
        compare->setText(revTr(u"imports.duplicate.compare_merge"_s));
        // The button is disabled during an action, which is one reason why refreshBusy() rebuilds
        // the banners too.
        compare->setEnabled(!s.busy);
        connect(compare, &QPushButton::clicked, this, [this] { launch(openResolver(), u"import review resolver"_s); });
        row->addWidget(compare, 0, Qt::AlignVCenter);
        column->addWidget(box);
        qCDebug(lcUi).noquote() << "importReview duplicate" << (s.force ? u"force"_s : level);
    }

    const auto confidence = importreview::confidenceFraction(s.source().confidence);
    // An engine without a confidence still gets the row: an empty muted bar and the engine's
    // badge, without a percentage.
    if (confidence || s.imp().engine) {
        auto* row = new QWidget(m_banners);
        row->setObjectName(u"confidenceRow"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The limits apply to the unrounded fraction, and each belongs to the better colour:
        // exactly 0.8 is success, exactly 0.5 is warning.
        const QColor colour = !confidence          ? palette.inkMuted()
                              : *confidence >= 0.8 ? palette.success()
                              : *confidence >= 0.5 ? palette.warning()
                                                   : palette.error();
        line->addWidget(revIcon(u"auto_awesome", colour, row));
        auto* label =
            styledLabel(revTr(u"imports.confidence"_s), TextStyles::bodySmall(), {.wrap = true, .parent = row});
        label->setWordWrap(false);
        setTextTone(label, TextTone::muted);
        line->addWidget(label);
        auto* bar = new QProgressBar(row);
        bar->setObjectName(u"confidenceBar"_s);
        // A thousand steps instead of a hundred let the bar grow smoothly. A confidence of 0.75
        // ends at 750, shows "75 %" and takes the warning colour.
        bar->setRange(0, 1000);
        const int value = confidence ? int(*confidence * 1000) : 0;
        // The bar grows once, when the review opens; later rebuilds show it full at once.
        const int growMs = m_confidenceGrown ? 0 : Motion::of(kConfidenceGrowMs);
        m_confidenceGrown = true;
        // With no duration or nothing to grow to, the final value is set directly.
        if (growMs > 0 && value > 0) {
            bar->setValue(0);
            // The animation belongs to the bar. If the banners are rebuilt while it runs, it goes
            // with the old bar, and the new one shows the full value at once because
            // m_confidenceGrown is already set.
            auto* growth = new QVariantAnimation(bar);
            growth->setObjectName(u"confidenceGrowth"_s);
            growth->setStartValue(0);
            growth->setEndValue(value);
            growth->setDuration(growMs);
            growth->setEasingCurve(Motion::standardCurve());
            connect(growth, &QVariantAnimation::valueChanged, bar,
                    [bar](const QVariant& v) { bar->setValue(v.toInt()); });
            growth->start(QAbstractAnimation::DeleteWhenStopped);
        } else
            bar->setValue(value);
        bar->setTextVisible(false);
        bar->setFixedHeight(RevSizes::bar);
        // A radius of 3 is half the bar's height of 6, which makes the ends fully round.
        applyStyle(
            bar,
            {StyleRule(QStringLiteral("QProgressBar")).noBorder().background(kit::withAlpha(colour, 0.15)).radius(3),
             StyleRule(QStringLiteral("QProgressBar::chunk")).background(colour).radius(3)});
        line->addWidget(bar, 1);
        if (confidence) {
            QFont font = TextStyles::amount();
            font.setBold(true);
            auto* percent = styledLabel(QString::number(qRound(*confidence * 100)) + u" %"_s, font,
                                        {.name = u"confidence"_s, .wrap = true, .parent = row});
            percent->setWordWrap(false);
            revTint(percent, colour);
            line->addWidget(percent);
        }
        if (s.imp().engine)
            line->addWidget(
                new StatusBadge(pendingimports::engineLabel(*s.imp().engine), PaletteRole::inkMuted, {}, true, row));
        column->addWidget(row);
    }

    if (!s.imp().warnings.isEmpty()) {
        auto* box = revTintedBox(palette.warning(), m_banners, u"reviewWarnings"_s);
        auto* row = new QHBoxLayout(box);
        row->addWidget(revIcon(u"warning_amber", PaletteRole::warning, box), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        QFont bold = TextStyles::bodyMedium();
        bold.setBold(true);
        texts->addWidget(styledLabel(revTr(u"imports.warnings"_s), bold, {.wrap = true, .parent = box}));
        for (const QString& warning : s.imp().warnings) {
            // A line of its own: it starts as a sentence, where the panel runs it on after a dot.
            QString text = importWarningText(warning);
            // An empty text has no first character to read or change.
            if (!text.isEmpty())
                text[0] = text[0].toUpper();
            texts->addWidget(styledLabel(text, TextStyles::bodySmall(), {.wrap = true, .parent = box}));
        }
        row->addLayout(texts, 1);
        column->addWidget(box);
    }
}

// Builds one of two forms, by the state's `createThirdParty`: a search among the known parties, or
// the fields of a new one. A detection banner may stand above either. The search form returns
// early, so what both need at the end is in the scope guard below.
void ImportReviewDialog::rebuildThirdParty()
{
    auto* column = static_cast<QVBoxLayout*>(m_thirdPartyBox->layout());
    revClearLayout(column);
    // Runs on either way out, when the new controls exist, and puts them back behind the currency
    // field. Without it, Tab would reach them only after everything built before them.
    const auto chain =
        qScopeGuard([this] { revChainAfter(m_formPane->findChild<QLineEdit*>(u"currency"_s), m_thirdPartyBox); });
    const Palette& palette = Palette::current();
    ImportReviewState& s = *m_state;

    const auto detection = s.detection();
    if (detection != ImportReviewState::Detection::none) {
        const bool detected = detection == ImportReviewState::Detection::detected;
        const QColor colour = detected ? palette.success() : palette.accent();
        auto* box = revTintedBox(colour, m_thirdPartyBox, u"detectionBanner"_s);
        auto* row = new QHBoxLayout(box);
        row->addWidget(revIcon(detected ? u"person_search" : u"person_add", colour, box));
        QFont font = TextStyles::bodySmall();
        font.setWeight(QFont::DemiBold);
        // Relies on the state reporting `detected` only when detectedVia is set; the way of
        // detection is the last part of the text's key.
        const QString text =
            detected ? revTr(u"imports.detected_via."_s + *s.detectedVia) : revTr(u"imports.detected_none"_s);
        auto* label = styledLabel(text, font, {.name = u"detectionText"_s, .wrap = true, .parent = box});
        revTint(label, colour);
        row->addWidget(label, 1);
        column->addWidget(box);
        qCDebug(lcUi).noquote() << "importReview detection" << (detected ? *s.detectedVia : u"none"_s);
    }

    if (!s.createThirdParty) {
        auto* row = new QHBoxLayout();
        auto* search = new QLineEdit(m_thirdPartyBox);
        search->setObjectName(u"thirdPartySearch"_s);
        search->setPlaceholderText(revTr(u"imports.third_party_hint"_s));
        search->setText(s.thirdParty ? importreview::thirdPartyLabel(*s.thirdParty) : QString());
        auto* mark = search->addAction(s.thirdParty ? makeIcon(u"check", PaletteRole::success)
                                                    : makeIcon(u"search", PaletteRole::inkMuted),
                                       QLineEdit::TrailingPosition);
        Q_UNUSED(mark);
        // The offers follow the typed text; picking one (click, or arrows and Enter) chooses that
        // party. Each offer carries its place in the list, so equal labels still pick their own party.
        auto* model = new QStandardItemModel(search);
        auto* completer = new QCompleter(model, search);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        // The completer shows the model's rows as they are. The state's search() has already
        // chosen them, so an offer appears even if its label does not contain the typed text.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setMaxVisibleItems(8);
        search->setCompleter(completer);
        // Both handlers below share this list. Its contents are replaced together with the model's
        // rows, so the place stored in a row leads to the party that the row shows.
        auto offers = std::make_shared<std::vector<ThirdParty>>();
        const auto refreshOffers = [this, model, offers](const QString& text) {
            *offers = m_state->search(text);
            model->clear();
            for (std::size_t i = 0; i < offers->size(); ++i) {
                auto* item = new QStandardItem(revOfferLabel((*offers)[i]));
                item->setData(qulonglong(i), Qt::UserRole);
                model->appendRow(item);
            }
        };
        // Fills the offers for an empty text, so the completer has rows before the first key is
        // typed.
        refreshOffers(QString());
        connect(search, &QLineEdit::textEdited, this, [this, refreshOffers, completer](const QString& text) {
            // Read before searchTextEdited(), which can drop the chosen party; comparing the two
            // tells whether that happened on this keystroke.
            const bool hadParty = m_state->thirdParty.has_value();
            m_state->searchTextEdited(text);
            refreshOffers(text);
            // Opens the popup over the rows just filled in.
            completer->complete();
            refreshShortcuts();
            if (hadParty && !m_state->thirdParty)
                QMetaObject::invokeMethod(
                    this, [this] { rebuildThirdParty(); }, Qt::QueuedConnection);
        });
        connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this, offers](const QModelIndex& index) {
                    const QVariant place = index.data(Qt::UserRole);
                    // A row without a place, or with one beyond the current offers, chooses
                    // nothing.
                    if (!place.isValid() || place.toULongLong() >= offers->size())
                        return;
                    m_state->chooseThirdParty((*offers)[place.toULongLong()]);
                    qCDebug(lcUi).noquote() << "importReview party" << m_state->thirdParty->id;
                    // Queued, because the rebuild removes the field and the completer whose signal
                    // is still being delivered. With the dialog as context, the call is dropped if
                    // the dialog is destroyed first.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            rebuildThirdParty();
                            rebuildBanners();
                            refreshShortcuts();
                        },
                        Qt::QueuedConnection);
                });
        labelled(u"imports.third_party"_s, search, row, 1);
        auto* create = makeButton(u"createThirdParty"_s, ButtonVariant::Text, m_thirdPartyBox);
        create->setText(revTr(u"imports.create_third_party"_s));
        tracePlace(create, u"importReview place createThirdParty"_s);
        create->setIcon(makeIcon(u"person_add", PaletteRole::accent));
        // The error goes with the switch to the new party's form. The banners can be rebuilt at
        // once; the third party block has to wait for the queued call, as this button is part of
        // it.
        connect(create, &QPushButton::clicked, this, [this] {
            m_state->createThirdParty = true;
            m_state->error.reset();
            rebuildBanners();
            QMetaObject::invokeMethod(
                this, [this] { rebuildThirdParty(); }, Qt::QueuedConnection);
            refreshShortcuts();
        });
        row->addWidget(create, 0, Qt::AlignBottom);
        column->addLayout(row);

        const ExtractedCounterparty& read = s.source().counterparty;
        QStringList parts;
        if (read.name && !read.name->isEmpty())
            parts << *read.name;
        // The VAT number is preferred, and the enterprise number stands in only when there is
        // none. A name and a VAT number give both, joined by a dot; when none of the three was
        // read, the line is left out.
        if (read.vatNumber && !read.vatNumber->isEmpty())
            parts << *read.vatNumber;
        else if (read.enterpriseNumber && !read.enterpriseNumber->isEmpty())
            parts << *read.enterpriseNumber;
        if (!parts.isEmpty()) {
            auto* readLine = styledLabel(revTr(u"imports.read_on_document"_s, {{u"value"_s, parts.join(u" · "_s)}}),
                                         TextStyles::bodySmall(),
                                         {.name = u"readOnDocument"_s, .wrap = true, .parent = m_thirdPartyBox});
            setTextTone(readLine, TextTone::muted);
            column->addWidget(readLine);
        }
        return;
    }

    auto* hintRow = new QHBoxLayout();
    hintRow->addWidget(revIcon(u"person_add", PaletteRole::inkMuted, m_thirdPartyBox));
    auto* hint = styledLabel(revTr(u"imports.new_third_party_hint"_s), TextStyles::bodySmall(),
                             {.wrap = true, .parent = m_thirdPartyBox});
    setTextTone(hint, TextTone::muted);
    hintRow->addWidget(hint, 1);
    auto* useExisting = makeButton(u"useExisting"_s, ButtonVariant::Text, m_thirdPartyBox);
    useExisting->setText(revTr(u"imports.use_existing"_s));
    // Only the choice of form changes. The texts typed for the new party stay in the state, and
    // the form shows them again if the user comes back to it.
    connect(useExisting, &QPushButton::clicked, this, [this] {
        m_state->createThirdParty = false;
        QMetaObject::invokeMethod(
            this, [this] { rebuildThirdParty(); }, Qt::QueuedConnection);
        refreshShortcuts();
    });
    hintRow->addWidget(useExisting);
    column->addLayout(hintRow);

    using M = QString ImportReviewState::*;
    // Lays out one row of text fields and returns it, so that further controls can join.
    // textField() creates the fields under m_formPane; they move under m_thirdPartyBox when the
    // row is added to the column, and that is where revChainAfter() looks for them.
    const auto fields =
        [this, column](std::initializer_list<std::tuple<const char16_t*, const char16_t*, M, int, bool>> list) {
            auto* row = new QHBoxLayout();
            for (const auto& [name, key, member, stretch, mono] : list)
                textField(QString::fromUtf16(name), QString::fromUtf16(key), member, row, stretch, mono);
            column->addLayout(row);
            return row;
        };
    fields({{u"tp_name", u"imports.tp_name", &ImportReviewState::tpName, 3, false},
            {u"tp_vat", u"imports.tp_vat", &ImportReviewState::tpVat, 2, true}});
    fields({{u"tp_address", u"imports.tp_address", &ImportReviewState::tpAddress, 3, false},
            {u"tp_enterprise", u"imports.tp_enterprise_number", &ImportReviewState::tpEnterprise, 2, true}});
    // Kept so that the country and the language can stand in the same row, after the postal code
    // and the city.
    QBoxLayout* place =
        fields({{u"tp_postal_code", u"imports.tp_postal_code", &ImportReviewState::tpPostalCode, 1, false},
                {u"tp_city", u"imports.tp_city", &ImportReviewState::tpCity, 2, false}});
    auto* country = new SelectField(m_thirdPartyBox);
    country->setObjectName(u"tp_country"_s);
    QList<SelectItem> countries;
    for (const QString& code : importreview::countryChoices(s.tpCountry))
        countries.append(SelectItem{code, code, {}});
    country->setItems(countries);
    country->setValue(s.tpCountry);
    connect(country, &SelectField::changeRequested, this, [this, country](const QVariant& value) {
        // A country is required here: an empty choice leaves the state as it was, and the field is
        // set back to the state's country.
        if (!value.toString().isEmpty())
            m_state->tpCountry = value.toString();
        country->setValue(m_state->tpCountry);
        refreshShortcuts();
    });
    labelled(u"imports.tp_country"_s, country, place, 1);
    auto* language = new SelectField(m_thirdPartyBox);
    language->setObjectName(u"tp_language"_s);
    QList<SelectItem> languages;
    for (const QString& code : importreview::partyLanguages())
        languages.append(SelectItem{code, code.toUpper(), {}});
    language->setItems(languages);
    language->setValue(s.tpLanguage ? QVariant(*s.tpLanguage) : QVariant());
    connect(language, &SelectField::changeRequested, this, [this, language](const QVariant& value) {
        // Unlike the country, the language may be unset: an empty choice stores none.
        m_state->tpLanguage = value.toString().isEmpty() ? std::nullopt : std::optional<QString>(value.toString());
        language->setValue(value);
        refreshShortcuts();
    });
    labelled(u"imports.tp_language"_s, language, place, 1);
    fields({{u"tp_iban", u"imports.tp_iban", &ImportReviewState::tpIban, 3, true},
            {u"tp_bic", u"imports.tp_bic", &ImportReviewState::tpBic, 2, true}});
    fields({{u"tp_email", u"imports.tp_email", &ImportReviewState::tpEmail, 1, false},
            {u"tp_phone", u"imports.tp_phone", &ImportReviewState::tpPhone, 1, false}});
}

// Builds the buttons anew from three things in the state: `busy`, `confirmDelete` and `book`.
// After a change of one of them this has to run again, directly or through refreshBusy(). While an
// action runs, the three main buttons are disabled and the one that started it shows an hourglass.
void ImportReviewDialog::rebuildFooter()
{
    auto* row = static_cast<QHBoxLayout*>(m_footer->layout());
    revClearLayout(row);
    const ImportReviewState& s = *m_state;
    const bool idle = !s.busy;

    auto* del = makeButton(u"deleteImport"_s, ButtonVariant::Text, m_footer);
    del->setText(revTr(s.confirmDelete ? u"imports.delete_confirm"_s : u"imports.delete"_s));
    del->setIcon(makeIcon(s.busy == u"delete"_s ? u"hourglass_empty" : u"delete_outline", PaletteRole::error));
    setTextRole(del, PaletteRole::error);
    del->setEnabled(idle);
    connect(del, &QPushButton::clicked, this, [this] { launch(pressDelete(), u"import review delete"_s); });
    row->addWidget(del);
    tracePlace(del, u"importReview place deleteImport"_s);
    // confirmDelete remains true while the deletion runs, hence the second test: by then there is
    // nothing left to cancel.
    if (s.confirmDelete && idle) {
        auto* cancel = makeButton(u"cancelDelete"_s, ButtonVariant::Text, m_footer);
        cancel->setText(revTr(u"common.cancel"_s));
        connect(cancel, &QPushButton::clicked, this, [this] { cancelDelete(); });
        row->addWidget(cancel);
    }
    row->addStretch(1);

    auto* save = makeButton(u"saveDraft"_s, ButtonVariant::Outlined, m_footer);
    save->setText(revTr(u"imports.save_draft"_s));
    save->setToolTip(Shortcuts::tip(revTr(u"imports.save_draft"_s), u"save"_s));
    save->setIcon(makeIcon(s.busy == u"save"_s ? u"hourglass_empty" : u"save", PaletteRole::ink));
    save->setEnabled(idle);
    connect(save, &QPushButton::clicked, this, [this] { launch(saveDraft(), u"import review save"_s); });
    row->addWidget(save);
    tracePlace(save, u"importReview place saveDraft"_s);

    const QString label = revTr(s.book ? u"imports.validate_and_book"_s : u"imports.validate"_s);
    auto* validateButton = makeButton(u"validate"_s, ButtonVariant::Filled, m_footer);
    validateButton->setText(label);
    validateButton->setToolTip(Shortcuts::tip(label, u"validate"_s));
    validateButton->setIcon(makeIcon(s.busy == u"validate"_s ? u"hourglass_empty" : u"check", PaletteRole::onAccent));
    validateButton->setEnabled(idle);
    connect(validateButton, &QPushButton::clicked, this, [this] { launch(validate(), u"import review validate"_s); });
    row->addWidget(validateButton);
    tracePlace(validateButton, u"importReview place validate"_s);
}

// Brings the controls in line with the state after `busy` has changed. The header's buttons and
// the lines section are switched in place; the footer and the banners are rebuilt, which also
// shows or removes the error that an action set or cleared along with `busy`.
void ImportReviewDialog::refreshBusy()
{
    const bool idle = !m_state->busy;
    if (m_minimize)
        m_minimize->setEnabled(idle);
    if (m_close)
        m_close->setEnabled(idle);
    if (m_linesSection)
        m_linesSection->setBusy(!idle);
    rebuildFooter();
    rebuildBanners();
    refreshShortcuts();
}

// Offers the footer's and header's actions as shortcuts under the same names that their tooltips
// look up. During an action the set is empty, which replaces the earlier handlers, so no key
// starts a second one.
void ImportReviewDialog::refreshShortcuts()
{
    ShortcutHandlers handlers;
    if (!m_state->busy) {
        handlers[u"save"_s] = [this] { launch(saveDraft(), u"import review save"_s); };
        handlers[u"validate"_s] = [this] { launch(validate(), u"import review validate"_s); };
        handlers[u"minimize"_s] = [this] { minimizeSheet(); };
        handlers[u"close"_s] = [this] { launch(requestClose(), u"import review close"_s); };
        handlers[u"delete"_s] = [this] { launch(pressDelete(), u"import review delete"_s); };
    }
    m_shortcuts->setHandlers(std::move(handlers));
}

// Shows the state's dates in the two fields and must follow each change of them. An unset date
// gives an empty field. The due date's end shows the clear button when a date is set, and the
// calendar when not.
void ImportReviewDialog::refreshDates()
{
    const DateFormat format = dateFormat();
    m_dateField->setText(m_state->date ? format.format(*m_state->date) : QString());
    m_dueField->setText(m_state->dueDate ? format.format(*m_state->dueDate) : QString());
    m_dueClear->setVisible(m_state->dueDate.has_value());
    m_duePick->setVisible(!m_state->dueDate.has_value());
}

// Places the file beside the form in a wide body and above it in a narrow one. It is called on
// every resize, so each branch has to undo what the other one set.
void ImportReviewDialog::placeBody()
{
    // A resize can come before build() has made the body and the preview.
    if (!m_body || !m_preview)
        return;
    const bool wide = m_body->width() >= kReviewSideBySide;
    m_bodyLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Only a change of arrangement is logged, not each resize.
    if (m_placedWide != wide) {
        m_placedWide = wide;
        qCDebug(lcUi).noquote() << "importReview file" << (wide ? "beside" : "above") << "the form";
    }
    if (wide) {
        // setFixedHeight() in the narrow branch sets both the minimum and the maximum. Both are
        // released here; otherwise the preview would stay 240 high after the window grows wide.
        m_preview->setMinimumHeight(0);
        m_preview->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bodyLayout->setStretch(0, 5);
        m_bodyLayout->setStretch(1, 6);
    } else {
        m_preview->setFixedHeight(kReviewPreviewHeight);
        // Above the form, the preview keeps its fixed height and the form takes all the height
        // that is left.
        m_bodyLayout->setStretch(0, 0);
        m_bodyLayout->setStretch(1, 1);
    }
}

void ImportReviewDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

void ImportReviewDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    // On a phone-sized window the review fills the window: square corners, no outline.
    if (Responsive::useCompactLists(this)) {
        // Returns before the rounded card is drawn, which leaves the compact form without an
        // outline.
        painter.fillRect(rect(), palette.surface());
        return;
    }
    QPainterPath path;
    const int radius = Radii::card;
    // Half a pixel inside the widget, so the outline, one pixel wide and centred on the path,
    // falls on whole pixels: across a width of 1100 the path runs from 0.5 to 1099.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, palette.surface());
    painter.setPen(QPen(palette.border(), 1));
    painter.drawPath(path);
}

void ImportReviewDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // These three parts look up their texts each time they are built, so rebuilding them is what
    // puts them in the new language.
    if (event->type() == QEvent::LanguageChange && !m_state->busy) {
        rebuildBanners();
        rebuildThirdParty();
        rebuildFooter();
    }
}

void ImportReviewDialog::keyPressEvent(QKeyEvent* event)
{
    // The key is accepted even during an action, when it closes nothing. Left unaccepted, it would
    // travel on to the parent widgets.
    if (event->key() == Qt::Key_Escape) {
        if (!m_state->busy)
            launch(requestClose(), u"import review close"_s);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- actions -----------------------------------------------------------------------------------

QCoro::Task<void> ImportReviewDialog::pickDate(bool due)
{
    // One picker at a time: a repeated key press or a click on the calendar button finds the flag
    // set and does nothing.
    if (m_picking || m_closed)
        co_return;
    QPointer<ImportReviewDialog> self(this);
    m_picking = true;
    // Clears the flag on each way out, an exception included. It goes through the guarded pointer
    // because the dialog may have been destroyed while the picker was open.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_picking = false;
    });
    DatePickerOptions options;
    options.firstDate = QDate(2000, 1, 1);
    options.lastDate = QDate(2100, 1, 1);
    // The picker opens on the date already set. A due date not yet set starts from the document's
    // date, and if that is missing too, from today.
    std::optional<QDate> initial = due ? (m_state->dueDate ? m_state->dueDate : m_state->date) : m_state->date;
    if (!initial)
        initial = QDate::currentDate();
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, options);
    // No picked date means the picker was left without a choice, and the date in the state stays
    // as it is.
    if (!self || !picked)
        co_return;
    (due ? m_state->dueDate : m_state->date) = *picked;
    refreshDates();
    refreshShortcuts();
}

QCoro::Task<void> ImportReviewDialog::requestClose()
{
    // An action under way has to finish first: its result decides how the review ends.
    if (m_state->busy || m_closed)
        co_return;
    QPointer<ImportReviewDialog> self(this);
    const bool close = co_await confirmDiscard();
    // The question leaves time for the review to end in another way, so both conditions are tested
    // again before closing.
    if (!self || m_closed)
        co_return;
    if (close)
        closeWith(std::nullopt);
}

QCoro::Task<void> ImportReviewDialog::validate()
{
    QPointer<ImportReviewDialog> self(this);
    // One pass sends the form once. A second pass happens only when the service reports duplicates
    // and the state asks to send again; each pass checks the form and builds the request afresh,
    // so it carries what the state has learned since.
    while (!m_closed) {
        if (m_state->busy)
            co_return;
        const auto key = m_state->validationErrorKey();
        // This edit exists only in the form for a new party. It is marked when the IBAN is the
        // error and unmarked on the next attempt when it is not.
        if (auto* ibanEdit = findChild<QLineEdit*>(u"tp_iban"_s))
            markInvalid(ibanEdit, key == u"imports.error_iban"_s);
        // An error found here is shown without asking the service, and the review stays open and
        // idle.
        if (key) {
            m_state->error = revTr(*key);
            rebuildBanners();
            co_return;
        }
        // Set before the first co_await, so a second click or shortcut returns at the top of the
        // loop.
        m_state->busy = u"validate"_s;
        m_state->error.reset();
        refreshBusy();
        // What the request needs is copied into the coroutine first; while it waits, the dialog's
        // state may disappear.
        const Json body = m_state->validationBody();
        const DossierToken token = m_state->company().token();
        const std::int64_t id = m_state->imp().id;
        qCDebug(lcUi).noquote() << "importReview validate" << id << (m_state->force ? "force" : "");
        // One of these three is set after the attempt: the answer, a refusal by the service, or
        // any other failure. The catch blocks only record, since C++ allows no co_await inside
        // them and the dialog has to be checked before it is touched.
        std::optional<ImportValidationResult> result;
        std::optional<ApiException> failure;
        std::optional<QString> otherFailure;
        try {
            ImportValidationResult answer = co_await m_api.documentImports().validateDocumentImport(token, id, body);
            result = std::move(answer);
        } catch (const ApiException& e) {
            failure = e;
        } catch (const std::exception&) {
            otherFailure = revTr(u"imports.review_failed"_s);
        }
        // After the wait, no member may be used before `self` is tested, and a review that was
        // closed meanwhile takes no result.
        if (!self || m_closed)
            co_return;
        if (result) {
            // The work is now with the service, so the draft is dropped before the review closes.
            discardDraft();
            ImportReviewOutcome outcome;
            outcome.validated = std::move(result);
            qCDebug(lcUi).noquote() << "importReview validated" << id;
            closeWith(std::move(outcome));
            co_return;
        }
        if (otherFailure) {
            // Not the service's word (an answer that cannot be read): the review stays usable.
            m_state->busy.reset();
            m_state->error = otherFailure;
            refreshBusy();
            co_return;
        }
        // The answer and the other failures have returned above, so `failure` is set from here on.
        if (failure->code == u"duplicate"_s) {
            // A refusal may come without a body or without this list; the parser then gets a null
            // pointer.
            const Json* raw = failure->body ? json::at(*failure->body, "duplicates") : nullptr;
            std::vector<DuplicateCandidate> candidates;
            std::vector<MergeOption> options;
            try {
                candidates = DuplicateCandidate::listFromJson(raw);
                if (failure->body)
                    if (const Json* opts = json::at(*failure->body, "merge_options"); opts && opts->is_array())
                        for (const Json& o : *opts)
                            if (o.is_object())
                                options.push_back(MergeOption::fromJson(o));
            } catch (const std::exception&) {
                // A reply that cannot be read counts as one without candidates, and the state
                // still decides what follows.
                candidates.clear();
            }
            // The state takes in the reported duplicates and says what comes next: true sends the
            // form again, false leads to the resolver.
            const bool retry = m_state->takeDuplicateAnswer(candidates, options);
            refreshBusy();
            // The loop goes on only if `busy` is clear by now, as its first test returns
            // otherwise.
            if (retry)
                continue;
            co_await openResolver();
            co_return;
        }
        // Any other refusal leaves the review open with the service's own message, ready for
        // another attempt.
        m_state->busy.reset();
        m_state->error = failure->message;
        refreshBusy();
        co_return;
    }
}

QCoro::Task<void> ImportReviewDialog::saveDraft()
{
    // Unlike validate(), saving does not ask for validation errors, so a form that is still
    // incomplete can be saved.
    if (m_state->busy || m_closed)
        co_return;
    QPointer<ImportReviewDialog> self(this);
    m_state->busy = u"save"_s;
    m_state->error.reset();
    refreshBusy();
    const Json body = m_state->draftBody();
    const DossierToken token = m_state->company().token();
    const std::int64_t id = m_state->imp().id;
    std::optional<DocumentImport> saved;
    std::optional<QString> failure;
    try {
        // Only the "extracted" part of the draft body is sent. at() throws when that key is
        // missing, and the handler for other exceptions below turns this into the general failure
        // message.
        DocumentImport answer = co_await m_api.documentImports().updateDocumentImport(token, id, body.at("extracted"));
        saved = std::move(answer);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception&) {
        failure = revTr(u"imports.review_failed"_s);
    }
    if (!self || m_closed)
        co_return;
    // A saved draft lives with the service, which makes the docked one needless; the caller gets
    // the import as the service returned it.
    if (saved) {
        discardDraft();
        ImportReviewOutcome outcome;
        outcome.saved = std::move(saved);
        qCDebug(lcUi).noquote() << "importReview saved" << id;
        closeWith(std::move(outcome));
        co_return;
    }
    m_state->busy.reset();
    m_state->error = failure;
    refreshBusy();
}

QCoro::Task<void> ImportReviewDialog::pressDelete()
{
    if (m_state->busy || m_closed)
        co_return;
    // Deleting takes two presses, by button or by shortcut. The first only sets confirmDelete,
    // which changes the button's text and brings up the cancel button; the second sends the
    // request.
    if (!m_state->confirmDelete) {
        m_state->confirmDelete = true;
        rebuildFooter();
        // The pressed button was rebuilt: the keyboard stays on it, so a second press confirms.
        if (auto* again = m_footer->findChild<QPushButton*>(u"deleteImport"_s))
            again->setFocus(Qt::OtherFocusReason);
        qCDebug(lcUi).noquote() << "importReview delete asked" << m_state->imp().id;
        co_return;
    }
    QPointer<ImportReviewDialog> self(this);
    m_state->busy = u"delete"_s;
    m_state->error.reset();
    refreshBusy();
    const DossierToken token = m_state->company().token();
    const std::int64_t id = m_state->imp().id;
    std::optional<QString> failure;
    try {
        co_await m_api.documentImports().deleteDocumentImport(token, id);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception&) {
        failure = revTr(u"imports.review_failed"_s);
    }
    if (!self || m_closed)
        co_return;
    if (!failure) {
        discardDraft();
        ImportReviewOutcome outcome;
        outcome.deleted = true;
        qCDebug(lcUi).noquote() << "importReview deleted" << id;
        closeWith(std::move(outcome));
        co_return;
    }
    m_state->busy.reset();
    // After a failure the confirmation starts over: two presses are needed again.
    m_state->confirmDelete = false;
    m_state->error = failure;
    refreshBusy();
}

// Takes back the first press. Once the request has been sent, it does nothing.
void ImportReviewDialog::cancelDelete()
{
    if (m_state->busy)
        return;
    m_state->confirmDelete = false;
    rebuildFooter();
}

QCoro::Task<void> ImportReviewDialog::openResolver()
{
    // The resolver belongs to another feature and is looked up at the time of use. If none is
    // registered, the review simply stays as it is.
    const DuplicateResolver* resolver = FeatureRegistry::find<DuplicateResolver>(this);
    if (!resolver || !resolver->resolve || m_closed)
        co_return;
    // Copied into the coroutine, so the function and what it captured stay alive during the wait
    // whatever happens to the registry's entry.
    const auto door = resolver->resolve;
    QPointer<ImportReviewDialog> self(this);
    // The resolver gets an import made from the state, held here for as long as it runs.
    const DocumentImport copy = m_state->importForResolver();
    std::optional<DuplicateResolver::Answer> answer = co_await door(this, m_api, m_state->company(), copy);
    // No answer means the resolver was left without a decision, and the review goes on unchanged.
    if (!self || m_closed || !answer)
        co_return;
    // Some answers end the review and come back as its outcome. The others only change the state,
    // and the banners are redrawn to show it.
    if (auto outcome = m_state->applyResolverAnswer(*answer)) {
        discardDraft();
        closeWith(std::move(outcome));
        co_return;
    }
    rebuildBanners();
    refreshShortcuts();
}

} // namespace kv
