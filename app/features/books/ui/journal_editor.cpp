/*
 * Builds the form's widgets from a journals::JournalEditorModel, and each edit is written straight
 * back into that model, so submit takes its body from the model and never reads the widgets. The
 * Save button and Return in the label field both end in submit, which locks the form through
 * setSaving, awaits m_saveBody and then either shows the refusal or finishes the dialog with true.
 * Cancel finishes it without a value. What depends on the type goes through setType, so that the
 * model, the type field and the visibility of the IBAN row change together.
 */
#include "features/books/ui/journal_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/status_parts.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/palette_role.h"
#include "theme/theme.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Codes and IBANs read as figures: the amount type.
void editorAmountStyle(QLineEdit* edit) { edit->setFont(TextStyles::font(TextStyle::amount)); }

} // namespace

// Each field gets its starting value before its signal is connected, so filling the form does not
// write back into the model.
JournalEditor::JournalEditor(std::optional<Journal> journal, std::vector<Account> accounts,
                             journals::JournalEditorModel::Presets presets, Save save, QWidget* parent)
    : AlertDialog(parent), m_model(std::move(journal), std::move(presets)), m_saveBody(std::move(save))
{
    setObjectName(u"journalEditor"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(icon::book, PaletteRole::accent));
    setTitle(m_model.title());

    auto* form = new QWidget;
    form->setFixedWidth(kWidth - 48);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    m_code = new FormField(u"journalCode"_s);
    m_code->setLabel(Strings::of(u"journals.code"_s));
    editorAmountStyle(m_code->edit());
    // No maximum length on the field: a longer proposal (a series' seventh character) must
    // arrive whole; the six-character limit is one of typing, kept by codeAfterEdit.
    m_code->edit()->setText(m_model.code);
    m_code->edit()->setEnabled(m_model.codeEditable());
    // textEdited fires for typing but not for setText, so putting the kept text back below does
    // not run this handler again. The model still holds the code from before the edit, which
    // codeAfterEdit needs to compare against.
    connect(m_code->edit(), &QLineEdit::textEdited, this, [this](const QString& edited) {
        const QString kept = journals::JournalEditorModel::codeAfterEdit(m_model.code, edited);
        if (kept != edited) {
            // Worked out before setText, which moves the cursor to the end. If seven characters
            // with the cursor at 4 are kept as six, the cursor goes back to 3; the lower bound of
            // 0 covers an edit that loses more characters than stood before the cursor.
            const int cursor = m_code->edit()->cursorPosition() - int(edited.size() - kept.size());
            m_code->edit()->setText(kept);
            m_code->edit()->setCursorPosition(std::max(0, cursor));
        }
        m_model.code = kept;
    });
    line->addWidget(m_code, 1);

    auto* typeColumn = new QVBoxLayout;
    typeColumn->setSpacing(4);
    auto* typeCaption = new QLabel(Strings::of(u"journals.col_type"_s));
    typeCaption->setFont(TextStyles::font(TextStyle::labelMedium));
    typeColumn->addWidget(typeCaption);
    m_type = new SelectField;
    m_type->setObjectName(u"journalType"_s);
    QList<SelectItem> types;
    for (const QString& type : journals::journalTypes())
        types.append(SelectItem{type, journals::typeLabel(type), {}});
    m_type->setItems(types);
    m_type->setSearchThreshold(6);
    m_type->setValue(m_model.type);
    m_type->setInteractive(m_model.typeEditable());
    connect(m_type, &SelectField::changeRequested, this, [this](const QVariant& v) { setType(v.toString()); });
    typeColumn->addWidget(m_type);
    typeColumn->addStretch();
    line->addLayout(typeColumn, 2);
    column->addLayout(line);

    m_label = new FormField(u"journalLabel"_s);
    m_label->setLabel(Strings::of(u"journals.label"_s));
    m_label->edit()->setText(m_model.label);
    // Unlike the code's textEdited, textChanged also follows a setText, so a value set by program
    // reaches the model too.
    connect(m_label->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { m_model.label = t; });
    connect(m_label->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"journal editor save"_s); });
    column->addWidget(m_label);

    m_description = new FormField(u"journalDescription"_s);
    m_description->setLabel(Strings::of(u"journals.description"_s));
    m_description->edit()->setText(m_model.description);
    connect(m_description->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_model.description = t; });
    column->addWidget(m_description);

    auto* accountCaption = new QLabel(Strings::of(u"journals.control_account"_s));
    accountCaption->setFont(TextStyles::font(TextStyle::labelMedium));
    column->addWidget(accountCaption);
    // Stays empty for a journal without a control account, and the picker then starts with no
    // current account.
    std::optional<AccountRef> current;
    if (m_model.controlAccount)
        current = AccountRef{m_model.controlAccount->id, m_model.controlAccount->number, m_model.controlAccount->label};
    // The model's control account changes only through this callback, when an account is picked.
    m_account = new AccountPicker(
        std::move(accounts), [this](const Account& a) { m_model.controlAccount = a; }, current,
        Strings::of(u"journals.control_account_hint"_s), kWidth);
    m_account->setObjectName(u"journalAccount"_s);
    column->addWidget(m_account);

    m_iban = new FormField(u"journalIban"_s);
    m_iban->setLabel(Strings::of(u"journals.iban"_s));
    editorAmountStyle(m_iban->edit());
    m_iban->edit()->setText(m_model.iban);
    connect(m_iban->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { m_model.iban = t; });
    // The row is hidden rather than left out, because the type of a new journal can still change.
    // Text typed before such a change stays in the field and in the model.
    m_iban->setVisible(m_model.showsIban());
    column->addWidget(m_iban);

    // Where the model offers no default choice, m_default stays null, so code outside this block
    // must test it first, as setSaving does.
    if (m_model.showsDefault()) {
        m_default = new QCheckBox(Strings::of(u"journals.default_for_type"_s));
        m_default->setObjectName(u"journalDefault"_s);
        m_default->setChecked(m_model.isDefault);
        connect(m_default, &QCheckBox::toggled, this, [this](bool on) { m_model.isDefault = on; });
        column->addWidget(m_default);
        auto* hint = new QLabel(Strings::of(u"journals.default_hint"_s));
        hint->setFont(TextStyles::font(TextStyle::bodySmall));
        hint->setWordWrap(true);
        column->addWidget(hint);
    }

    m_error = messageLabel(u"journalEditorError"_s, TextTone::error);
    column->addWidget(m_error);
    setContent(form);

    m_ring = new ProgressRing(16);
    m_ring->setObjectName(u"journalEditorBusy"_s);
    m_ring->setVisible(false);
    addAction(m_ring);
    m_cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    m_cancel->setObjectName(u"cancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    // An empty result marks a dismissal, where an accepted save finishes with true.
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(m_cancel);
    m_save = new QPushButton(Strings::of(u"common.save"_s));
    m_save->setObjectName(u"save"_s);
    setButtonVariant(m_save, ButtonVariant::Filled);
    connect(m_save, &QPushButton::clicked, this, [this] { launch(submit(), u"journal editor save"_s); });
    addAction(m_save);
    m_ring->setVisible(false); // shown only while the service answers

    // A disabled field cannot take the keyboard, so when the code is fixed the label gets it
    // instead.
    if (m_model.codeEditable())
        m_code->edit()->setFocus();
    else
        m_label->edit()->setFocus();
}

QLineEdit* JournalEditor::codeField() const { return m_code->edit(); }
QLineEdit* JournalEditor::labelField() const { return m_label->edit(); }
QLineEdit* JournalEditor::descriptionField() const { return m_description->edit(); }
QLineEdit* JournalEditor::ibanField() const { return m_iban->edit(); }

// The model takes the type first, because showsIban is then asked about the new type. A journal
// whose type is fixed is left untouched, whatever the field requests.
void JournalEditor::setType(const QString& type)
{
    if (!m_model.typeEditable())
        return;
    m_model.type = type;
    m_type->setValue(type);
    m_iban->setVisible(m_model.showsIban());
}

// Locks the form for the time of one request and unlocks it afterwards; submit calls it with true
// before the await and with false after it. m_saving is also what makes a second submit return
// early.
void JournalEditor::setSaving(bool saving)
{
    m_saving = saving;
    m_ring->setVisible(saving);
    // Off while the service answers, each keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_save, !saving);
    // Read-only rather than disabled, so the text can still be selected and the field keeps its
    // focus.
    for (QLineEdit* edit : {labelField(), descriptionField(), ibanField()})
        edit->setReadOnly(saving);
    // Only the read-only flag changes here. The enabled state set in the constructor stays, so a
    // fixed code does not become editable once the answer is in.
    codeField()->setReadOnly(saving);
    setEnabledKeepingFocus(m_account, !saving);
    // Both conditions are needed: without the second, the end of a save would open the type of a
    // journal whose type is fixed.
    m_type->setInteractive(!saving && m_model.typeEditable());
    if (m_default)
        setEnabledKeepingFocus(m_default, !saving);
    // The backdrop holds while the service answers: a stray click must not drop the values.
    if (Navigator* navigator = Navigator::of(this))
        if (Route* route = navigator->routeOf(this))
            route->setBarrierDismissible(!saving);
}

QCoro::Task<void> JournalEditor::submit()
{
    // Return or a second click can come while a request is pending; it ends here, so one dialog
    // has at most one body under way.
    if (m_saving)
        co_return;
    // Runs before the body is asked for, so a refused IBAN is marked even though nothing is sent,
    // and the mark of an earlier attempt goes once the value passes.
    m_iban->setError(m_model.ibanRefused() ? Strings::of(u"common.iban_invalid"_s) : QString());
    const std::optional<Json> body = m_model.body();
    if (!body)
        co_return; // a missing label or code, or an IBAN said wrong: the dialog simply stays
    // The dialog can be destroyed during the await. The pointer is taken before it and tested
    // right after it, before any member is touched; then the coroutine just ends.
    QPointer<JournalEditor> self(this);
    showMessage(m_error, QString());
    setSaving(true);
    Json sent = *body;
    const std::optional<QString> refusal = co_await m_saveBody(std::move(sent));
    if (!self)
        co_return;
    // Unlocks before either outcome: after a refusal the kept values can be corrected and sent
    // again, and the backdrop can dismiss the dialog again.
    setSaving(false);
    if (refusal) {
        showMessage(m_error, *refusal);
        co_return;
    }
    finish(QVariant(true));
}

} // namespace kv
