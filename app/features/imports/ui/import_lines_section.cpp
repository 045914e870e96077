/*
 * Shows the lines of an imported document as editable boxes, with a table of totals beneath them,
 * all working on one shared ImportLines model. What the user types goes from a field straight into
 * the model under the line's id, and `edited` is then passed up through the section. The way back
 * is separate: structureChanged leads to syncEditors(), which makes, retires and reorders editors,
 * while numbersChanged leads to showNumbers(), which has the editors and the totals reread the
 * model. The widgets keep no line data of their own beyond the text on display, so these refreshes
 * can be repeated at will. They must not disturb a field being typed in, which is why showLine()
 * compares before it writes.
 */
#include "features/imports/ui/import_lines_section.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/imports/logic/import_lines.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette_role.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr qint64 kLinesNoCode = -1; // the "no code" item: the service's ids start at 1
constexpr int kLinesQuantityWidth = 62;
constexpr int kLinesPriceWidth = 96;
constexpr int kLinesRateWidth = 62;
constexpr int kLinesNetWidth = 96;
constexpr int kLinesTotalsColumn = 104;
constexpr int kLinesPickerPanelWidth = 420;

QString linesTr(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

// The number format and the language are looked up at each call and not stored, so calling a
// refresh again is enough to show amounts in newly chosen settings.
QString linesAmount(Decimal value)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

// The mark comes from the same format preference and language that linesAmount() uses, so typed
// fields and formatted totals agree. The point is the fallback because front() must not be called
// on an empty string.
QChar linesDecimalMark()
{
    const QLocale locale(
        amountLocaleTag(AppPreferences::instance().state.value().numberFormat, AppLocale::instance().code.value()));
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? u'.' : point.front();
}

// Qt evaluates style sheet rules on a property when a widget is polished, not when the property
// changes. Without this pair a changed property would leave the old look in place.
void linesRepolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// A field above its small muted label.
QWidget* linesLabelled(QLabel* label, QWidget* field, QWidget* parent)
{
    // Adding the label and the field to this layout makes `box` their parent, whatever parent they
    // were created with. They are then shown, disabled and destroyed together with the box.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    setTextTone(label, TextTone::muted);
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

// Reduces a full account to the id, number and label that the picker takes as its value; no
// account stays no account.
std::optional<AccountRef> linesRefOf(const std::optional<Account>& account)
{
    if (!account)
        return std::nullopt;
    return AccountRef{account->id, account->number, account->label};
}

} // namespace

// ---- one line ----------------------------------------------------------------------------

ImportLineEditor::ImportLineEditor(ImportLines& lines, std::int64_t lineId, QWidget* parent)
    : QWidget(parent), m_lines(lines), m_id(lineId)
{
    // The editor holds the line's id and not a pointer to the line, so each access looks the line
    // up in the model anew. The model is held by reference and must outlive the editor.
    setObjectName(u"importLine-%1"_s.arg(lineId));
    auto* frame = new QFrame(this);
    frame->setObjectName(u"importLineBox"_s);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* body = new QHBoxLayout(frame);
    body->setContentsMargins(10, 8, 6, 8);
    body->setSpacing(6);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    body->addLayout(rows, 1);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    m_descriptionLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_description = new QLineEdit(frame);
    m_description->setObjectName(u"description"_s);
    // textEdited fires only for changes made by the user, unlike textChanged. The setText() and
    // clear() calls in showLine() and retranslate() therefore never come back here as edits. The
    // number fields below rely on the same distinction.
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_lines.setDescription(m_id, text);
        Q_EMIT edited();
    });
    first->addWidget(linesLabelled(m_descriptionLabel, m_description, frame), 1);

    m_quantityLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_quantity = numberField(u"quantity"_s, kLinesQuantityWidth);
    connect(m_quantity, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_lines.setQuantity(m_id, text);
        Q_EMIT edited();
    });
    first->addWidget(linesLabelled(m_quantityLabel, m_quantity, frame));

    m_unitPriceLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_unitPrice = numberField(u"unitPrice"_s, kLinesPriceWidth);
    connect(m_unitPrice, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_lines.setUnitPrice(m_id, text);
        Q_EMIT edited();
    });
    first->addWidget(linesLabelled(m_unitPriceLabel, m_unitPrice, frame));

    m_vatRateLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_vatRate = numberField(u"vatRate"_s, kLinesRateWidth);
    connect(m_vatRate, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_lines.setVatRate(m_id, text);
        Q_EMIT edited();
    });
    first->addWidget(linesLabelled(m_vatRateLabel, m_vatRate, frame));

    m_amountNetLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_amountNet = numberField(u"amountNet"_s, kLinesNetWidth);
    tracePlace(m_amountNet, u"importReview place amountNet-%1"_s.arg(lineId));
    connect(m_amountNet, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_lines.setAmountNet(m_id, text);
        Q_EMIT edited();
    });
    first->addWidget(linesLabelled(m_amountNetLabel, m_amountNet, frame));
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    m_accountLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_account = new AccountPicker(
        m_lines.accounts(),
        [this](const Account& account) {
            qCDebug(lcUi).noquote() << u"import line %1 account %2"_s.arg(m_id).arg(account.number);
            m_lines.chooseAccount(m_id, account);
            Q_EMIT edited();
        },
        std::nullopt, QString(), kLinesPickerPanelWidth, frame);
    m_account->setObjectName(u"account"_s);
    second->addWidget(linesLabelled(m_accountLabel, m_account, frame), 3);

    m_vatCodeLabel = styledLabel(QString(), TextStyle::labelSmall, {.parent = frame});
    m_vatCode = new SelectField(frame);
    m_vatCode->setObjectName(u"vatCode"_s);
    m_vatCode->setSearchThreshold(8);
    connect(m_vatCode, &SelectField::changeRequested, this, [this](const QVariant& value) {
        const qint64 id = value.toLongLong();
        qCDebug(lcUi).noquote() << u"import line %1 vat code %2"_s.arg(m_id).arg(id);
        // The select works with plain numbers, so -1 stands for the absence of a code and has to
        // be turned back into nullopt here: -1 clears the line's code, while 7 chooses the code
        // with id 7.
        m_lines.chooseVatCode(m_id, id == kLinesNoCode ? std::nullopt : std::optional<std::int64_t>(id));
        Q_EMIT edited();
    });
    second->addWidget(linesLabelled(m_vatCodeLabel, m_vatCode, frame), 2);
    rows->addLayout(second);

    m_remove = new QToolButton(frame);
    m_remove->setObjectName(u"removeLine"_s);
    m_remove->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
    m_remove->setAutoRaise(true);
    connect(m_remove, &QToolButton::clicked, this, [this] {
        // showLine() also disables the button by this condition, but the model is asked again at
        // the click, so the outcome does not depend on when the button was last refreshed.
        if (!m_lines.canRemove())
            return;
        qCDebug(lcUi).noquote() << u"import line %1 removed"_s.arg(m_id);
        // When the model answers with structureChanged, syncEditors() retires this very editor
        // while the handler is still running. The editor is deleted only later, so `this` is still
        // valid for the signal that follows.
        m_lines.removeLine(m_id);
        Q_EMIT edited();
    });
    body->addWidget(m_remove, 0, Qt::AlignTop);

    // Labels are created empty and get their texts here. It also resets the remembered direction,
    // on which showLine() decides whether to fill the list of VAT codes.
    retranslate();
    showLine();
}

// Makes a right-aligned field of fixed width for one number. The caller places it with
// linesLabelled(), which gives it its final parent, and connects it to the matching setter of the
// model.
QLineEdit* ImportLineEditor::numberField(const QString& name, int width)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    edit->setAlignment(Qt::AlignRight);
    edit->setFont(TextStyles::font(TextStyle::amount));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Only digits, points, commas and minus signs can be typed; the rest is dropped.
    static const QRegularExpression allowed(u"[0-9.,\\-]*"_s);
    // The validator limits the characters, not their arrangement: "1-2,,3" can be typed although
    // it is no number. Such text is left to the isUnreadable() check in showLine(). The edit owns
    // the validator, while the static expression is built once and shared by all number fields.
    edit->setValidator(new QRegularExpressionValidator(allowed, edit));
    return edit;
}

// Clearing a field makes its text differ from the model's number, so that showLine() writes it
// again with the current decimal mark. The model keeps its value, since clear() does not emit
// textEdited. The field with the focus is skipped, as the user may be halfway through a number.
void ImportLineEditor::retranslate()
{
    m_descriptionLabel->setText(linesTr(u"imports.line_description"_s));
    m_quantityLabel->setText(linesTr(u"imports.line_quantity"_s));
    m_unitPriceLabel->setText(linesTr(u"imports.line_unit_price"_s));
    m_vatRateLabel->setText(linesTr(u"imports.line_vat_rate"_s));
    m_amountNetLabel->setText(linesTr(u"imports.line_amount_net"_s));
    m_vatCodeLabel->setText(linesTr(u"imports.line_vat_code"_s));
    m_remove->setToolTip(linesTr(u"imports.remove_line"_s));
    m_direction.clear(); // the code items carry a translated "no code"
    // The decimal mark may have changed with the language: numbers not being typed are shown anew.
    for (QLineEdit* edit : {m_quantity, m_unitPrice, m_vatRate, m_amountNet})
        if (!edit->hasFocus())
            edit->clear();
    showLine();
}

// Copies the line's current state into the widgets. It runs after changes to any line, also while
// the user is typing in this one, so each part is written only where it differs or where writing
// does no harm to the typing. If the model no longer has the line, the widgets stay as they are.
void ImportLineEditor::showLine()
{
    const LineDraft* line = m_lines.line(m_id);
    if (!line)
        return;
    // setText() moves the cursor to the end and drops the undo history even when the text is the
    // same, so without the comparison typing in the middle of a description would be disrupted.
    if (m_description->text() != line->description)
        m_description->setText(line->description);
    // Numbers the model wrote show the user's decimal mark; a field that already says the same
    // number (as the user typed it) is left alone.
    const QChar mark = linesDecimalMark();
    const auto show = [mark](QLineEdit* edit, const QString& text) {
        if (!importlines::sameNumberText(edit->text(), text))
            edit->setText(importlines::withDecimalMark(text, mark));
    };
    show(m_quantity, line->quantity);
    show(m_unitPrice, line->unitPrice);
    show(m_vatRate, line->vatRate);
    show(m_amountNet, line->amountNet);
    // An unreadable number still counts as 0, but the user sees which field it is.
    for (QLineEdit* edit : {m_quantity, m_unitPrice, m_vatRate, m_amountNet}) {
        // The text on display is checked, not the model's, so the mark belongs to what the user
        // sees in the field.
        const bool wrong = importlines::isUnreadable(edit->text());
        // A property that was never set reads as false, so a readable field is not repolished on
        // the first pass. Later passes repolish only when the state flips, which spares restyling
        // at every keystroke.
        if (edit->property("kvError").toBool() != wrong) {
            edit->setProperty("kvError", wrong);
            linesRepolish(edit);
        }
    }

    m_accountLabel->setText(line->accountSuggestion ? linesTr(u"imports.line_account_suggested"_s,
                                                              {{u"account"_s, *line->accountSuggestion}})
                                                    : linesTr(u"imports.line_account"_s));
    const std::optional<AccountRef> ref = linesRefOf(line->account);
    // The picker is set only when it shows something other than the line's account; a missing
    // account is compared as empty text. The cursor then goes to the start so that a text longer
    // than the field shows its beginning, where the cursor would otherwise scroll to its end.
    if (m_account->chosenText() != (ref ? ref->toString() : QString())) {
        m_account->setValue(ref);
        m_account->field()->setCursorPosition(0);
    }

    const std::vector<VatCode> codes = m_lines.codes();
    // The items are rebuilt only when the direction differs from the one they were made for.
    // Ordinary refreshes after a keystroke thus leave the list alone, and retranslate() forces a
    // rebuild by clearing m_direction.
    if (m_direction != m_lines.direction()) {
        QList<SelectItem> items{{QVariant::fromValue<qint64>(kLinesNoCode), linesTr(u"imports.vat_code_none"_s), {}}};
        for (const VatCode& code : codes)
            items.append({QVariant::fromValue<qint64>(code.id),
                          code.code + u" ("_s + code.rate.toDecimal().toString(0) + u" %)"_s,
                          {}});
        m_vatCode->setItems(items);
        m_direction = m_lines.direction();
    }
    // The line may carry a code that is not among those currently offered, for instance one chosen
    // before the direction changed. The select has no item for it, so "no code" is shown instead.
    const bool offered = line->vatCode && std::find(codes.begin(), codes.end(), *line->vatCode) != codes.end();
    m_vatCode->setValue(QVariant::fromValue<qint64>(offered ? line->vatCode->id : kLinesNoCode));
    m_remove->setEnabled(m_lines.canRemove());
}

// ---- totals ------------------------------------------------------------------------------

ImportTotalsPanel::ImportTotalsPanel(ImportLines& lines, QWidget* parent) : QWidget(parent), m_lines(lines)
{
    // Builds the whole table once; refresh() afterwards only changes texts, tones and visibility.
    // Column 0 takes the spare width for the row names, and columns 1 to 3 hold the computed, read
    // and gap amounts.
    setObjectName(u"importTotals"_s);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    const QString columns[] = {u"computed"_s, u"read"_s, u"gap"_s};
    for (int c = 0; c < 3; ++c) {
        auto* title = styledLabel(QString(), TextStyle::labelSmall, {.parent = this});
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        title->setFixedWidth(kLinesTotalsColumn);
        setTextTone(title, TextTone::muted);
        m_titles[columns[c]] = title;
        grid->addWidget(title, 0, c + 1);
    }
    const QString rows[] = {u"net"_s, u"vat"_s, u"gross"_s};
    int gridRow = 1;
    for (const QString& row : rows) {
        const bool strong = row == u"gross";
        if (strong) {
            // The rule takes a grid row of its own, so the index advances twice for the gross row:
            // titles are in row 0, net in 1, VAT in 2, the rule in 3 and gross in 4. It spans all
            // four columns.
            grid->addWidget(new Hairline(this), gridRow++, 0, 1, 4);
        }
        auto* name = styledLabel(QString(), strong ? TextStyle::labelLarge : TextStyle::bodyMedium, {.parent = this});
        name->setObjectName(u"total-%1-label"_s.arg(row));
        // Row names share the map with the amounts under the key "<row>-label", for example
        // "net-label" beside "net-read". That is what lets cell(row, "label") find them.
        m_cells[row + u"-label"_s] = name;
        grid->addWidget(name, gridRow, 0);
        for (int c = 0; c < 3; ++c) {
            QFont font = TextStyles::font(TextStyle::amount);
            if (strong || columns[c] == u"gap")
                font.setWeight(QFont::Bold);
            auto* cell = new QLabel(this);
            cell->setTextFormat(Qt::PlainText);
            cell->setFont(font);
            cell->setObjectName(u"total-%1-%2"_s.arg(row, columns[c]));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setFixedWidth(kLinesTotalsColumn);
            if (columns[c] == u"read")
                setTextTone(cell, TextTone::muted);
            m_cells[row + u'-' + columns[c]] = cell;
            grid->addWidget(cell, gridRow, c + 1);
        }
        ++gridRow;
    }
    refresh();
}

// Returns null for a pair the constructor did not create. refresh() uses the result unchecked, so
// the row and column names there must match the ones used in the constructor; a renamed or added
// key has to change in both places.
QLabel* ImportTotalsPanel::cell(const QString& row, const QString& column) const
{
    const auto it = m_cells.find(row + u'-' + column);
    return it == m_cells.end() ? nullptr : it->second;
}

// Sets the titles and names as well as the amounts, so the one method serves both a change of
// numbers and a change of language.
void ImportTotalsPanel::refresh()
{
    m_titles[u"computed"_s]->setText(linesTr(u"imports.totals_computed"_s));
    m_titles[u"read"_s]->setText(linesTr(u"imports.totals_read"_s));
    m_titles[u"gap"_s]->setText(linesTr(u"imports.totals_gap"_s));
    cell(u"net"_s, u"label"_s)->setText(linesTr(u"documents.net"_s));
    cell(u"vat"_s, u"label"_s)->setText(linesTr(u"documents.vat"_s));
    cell(u"gross"_s, u"label"_s)->setText(linesTr(u"documents.gross"_s));

    // Without totals read from the document there is nothing to compare with.
    const bool read = m_lines.hasReadTotals();
    for (const QString& column : {u"read"_s, u"gap"_s}) {
        m_titles[column]->setVisible(read);
        for (const QString& row : {u"net"_s, u"vat"_s, u"gross"_s})
            cell(row, column)->setVisible(read);
    }
    const LineTotals totals = m_lines.totals();
    const std::pair<QString, std::pair<Decimal, Decimal>> rows[] = {
        {u"net"_s, {totals.net, m_lines.readNet()}},
        {u"vat"_s, {totals.vat, m_lines.readVat()}},
        {u"gross"_s, {totals.gross, m_lines.readGross()}},
    };
    for (const auto& [row, amounts] : rows) {
        cell(row, u"computed"_s)->setText(linesAmount(amounts.first));
        // The read and gap cells are hidden in this case, so they may keep their earlier text; it
        // is replaced before they are shown again, because visibility and text are set in the same
        // call.
        if (!read)
            continue;
        cell(row, u"read"_s)->setText(linesAmount(amounts.second));
        QLabel* gapCell = cell(row, u"gap"_s);
        const Decimal gap = importlines::gapOf(amounts.first, amounts.second);
        // One cent of difference is the rounding of the document itself: accepted.
        if (importlines::isGapShown(gap)) {
            // A plus sign is put before a positive gap so that its direction is explicit. The tone
            // is set in both branches because the same label can go from error to success while
            // the user corrects the lines.
            gapCell->setText((gap.sign() > 0 ? u"+"_s : QString()) + linesAmount(gap));
            setTextTone(gapCell, TextTone::error);
        } else {
            gapCell->setText(u"="_s);
            setTextTone(gapCell, TextTone::success);
        }
    }
}

// ---- the section -------------------------------------------------------------------------

ImportLinesSection::ImportLinesSection(ImportLines& lines, QWidget* parent) : QWidget(parent), m_lines(lines)
{
    setObjectName(u"importLines"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = styledLabel(QString(), TextStyle::titleSmall, {.parent = this});
    m_title->setObjectName(u"importLinesTitle"_s);
    column->addWidget(m_title);
    m_editorsLayout = new QVBoxLayout;
    m_editorsLayout->setSpacing(8);
    column->addLayout(m_editorsLayout);
    m_add = makeButton(u"addLine"_s, ButtonVariant::Text, this);
    m_add->setIcon(makeIcon(icon::add, PaletteRole::accent));
    // No editor is made here. The new one appears when the model reports structureChanged and
    // syncEditors() finds a line without an editor.
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_lines.addLine();
        qCDebug(lcUi).noquote() << u"import lines: %1"_s.arg(m_lines.lines().size());
        Q_EMIT edited();
    });
    column->addWidget(m_add, 0, Qt::AlignLeft);
    m_totals = new ImportTotalsPanel(m_lines, this);
    column->addWidget(m_totals);

    // These connections and the first syncEditors() come after all child widgets have been made:
    // syncEditors() ends by refreshing m_totals, and retranslate() also touches the title and the
    // add button. Called earlier, they would use pointers that are not set yet.
    connect(&m_lines, &ImportLines::structureChanged, this, [this] { syncEditors(); });
    connect(&m_lines, &ImportLines::numbersChanged, this, [this] { showNumbers(); });
    AppLocale::instance().code.listen(this, [this](const QString&) { retranslate(); });
    syncEditors();
}

ImportLinesSection::~ImportLinesSection() = default;

// Gives null both for an unknown line and for an editor that has already been destroyed, since the
// map holds guarded pointers.
ImportLineEditor* ImportLinesSection::editorOf(std::int64_t lineId) const
{
    const auto it = m_editors.find(lineId);
    return it == m_editors.end() ? nullptr : it->second.data();
}

// The state is remembered because lines may arrive while the section is busy; syncEditors()
// applies it to editors made later. Disabling an editor disables its children without losing their
// own setting, so a remove button that showLine() switched off stays off when the section is
// released.
void ImportLinesSection::setBusy(bool busy)
{
    m_busy = busy;
    for (const auto& [id, editor] : m_editors)
        if (editor)
            editor->setEnabled(!busy);
    m_add->setEnabled(!busy);
}

// Brings the editors to the model's lines in its order. Editors of lines that stay keep their
// widgets, focus and cursor; a removed line's editor goes after the current event, since the
// click that removed it is still being delivered to its button.
void ImportLinesSection::syncEditors()
{
    std::map<std::int64_t, QPointer<ImportLineEditor>> kept;
    for (const LineDraft& line : m_lines.lines()) {
        auto it = m_editors.find(line.id);
        ImportLineEditor* editor = it != m_editors.end() ? it->second.data() : nullptr;
        if (!editor) {
            editor = new ImportLineEditor(m_lines, line.id, this);
            editor->setEnabled(!m_busy);
            connect(editor, &ImportLineEditor::edited, this, &ImportLinesSection::edited);
        }
        kept[line.id] = editor;
    }
    // An editor that was not carried over into `kept` belongs to a line that is gone. It is hidden
    // and taken out of the layout at once, because deleteLater() alone would leave it visible
    // until control returns to the event loop.
    for (const auto& [id, editor] : m_editors)
        if (editor && !kept.count(id)) {
            editor->hide();
            m_editorsLayout->removeWidget(editor);
            editor->deleteLater();
        }
    // The map has to be replaced before the loop below, which looks up new lines in m_editors; in
    // the old map operator[] would insert a null pointer for them.
    m_editors = std::move(kept);
    int index = 0;
    for (const LineDraft& line : m_lines.lines()) {
        ImportLineEditor* editor = m_editors[line.id];
        // Only an editor in the wrong place is moved. With editors 1, 2 and model order 2, 1,
        // editor 2 is found at 1 instead of 0 and moved to the front; editor 1 is then already at
        // 1 and stays. A new editor has index -1 and so is always inserted.
        if (m_editorsLayout->indexOf(editor) != index) {
            m_editorsLayout->removeWidget(editor);
            m_editorsLayout->insertWidget(index, editor);
        }
        // A child widget created after its parent became visible starts hidden, so a line added
        // later needs this call.
        editor->show();
        ++index;
    }
    // A new line's editor is made last: Tab would reach it after the section's buttons.
    stackAsLaidOut(m_editorsLayout);
    showNumbers();
}

// All editors are refreshed, not only the one that was edited, because parts of what they show,
// such as the offered VAT codes and whether a line may be removed, come from the model as a whole.
void ImportLinesSection::showNumbers()
{
    for (const auto& [id, editor] : m_editors)
        if (editor)
            editor->showLine();
    m_totals->refresh();
}

void ImportLinesSection::retranslate()
{
    m_title->setText(linesTr(u"imports.section_lines"_s));
    m_add->setText(linesTr(u"imports.add_line"_s));
    // Each editor ends its own retranslate() with showLine(), so only the totals are left to
    // refresh afterwards.
    for (const auto& [id, editor] : m_editors)
        if (editor)
            editor->retranslate();
    m_totals->refresh();
}

} // namespace kv
