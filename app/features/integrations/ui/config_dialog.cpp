/*
 * Builds a settings form from an integration's schema, sends it through a callback given by the
 * caller, and has a smaller dialog that asks for a file path. The form's state lives in m_values:
 * switches and selects write to it as they change, while text stays in its widgets until submit
 * reads it. Submission checks the values first, then locks the dialog and awaits the callback,
 * ending either in a closed dialog or in errors beside the fields. The two show functions put a
 * dialog on the navigator and turn its outcome into an optional, which is empty on cancel.
 */
#include "features/integrations/ui/config_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "features/integrations/ui/integration_card.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/status_parts.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace integrations;

namespace {

constexpr int kConfigWidth = 520;
constexpr int kConfigLogo = 28;
constexpr int kSelectSearchThreshold = 6;

// Falls back to the key when the schema gives no label, and marks required fields with a star. A
// required text field with key "host" and no label reads "host *". A bool gets no star.
QString labelOf(const IntegrationConfigField& field)
{
    const QString label = field.label.isEmpty() ? field.key : field.label;
    return field.required && field.type != u"bool" ? label + u" *"_s : label;
}

// Enter in the path field answers like the import button.
class EnterKey : public QObject {
public:
    // The parent owns the filter, so it needs no delete of its own and lives as long as the dialog
    // that installs it.
    EnterKey(std::function<void()> run, QObject* parent) : QObject(parent), m_run(std::move(run)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Returning true swallows the key press even when the callback decides to do
                // nothing, so neither the line edit nor the dialog acts on Enter as well.
                m_run();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_run;
};

} // namespace

// The values are computed from m_integration, since the parameter has already been moved from by
// then. This relies on the member order in the class: m_integration must stay declared before
// m_values.
ConfigDialog::ConfigDialog(Integration integration, bool activating, ConfigSubmit submit, QWidget* parent)
    : WideAlertDialog(parent), m_integration(std::move(integration)), m_activating(activating),
      m_submit(std::move(submit)), m_values(startValues(m_integration, activating))
{
    setObjectName(u"integrationConfigDialog"_s);
    setTone(DialogTone::neutral);
    setTitle(Strings::of(activating ? u"integrations.activate_title"_s : u"integrations.configure_title"_s,
                         {{u"name"_s, m_integration.name}}));

    auto* content = new QWidget;
    content->setFixedWidth(kConfigWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IntegrationLogo(m_integration, kConfigLogo, content));
    // An integration without settings still gets the dialog, with a text that says so and an empty
    // form that can be confirmed.
    auto* intro = plainLabel(Strings::of(m_values.empty() ? u"integrations.config_none"_s : u"integrations.config_intro"_s),
                             13, 400, TextTone::muted, content);
    intro->setObjectName(u"intro"_s);
    intro->setWordWrap(true);
    head->addWidget(intro, 1);
    column->addLayout(head);

    // Holds failures that belong to no single field. It sits above the fields, and showErrors
    // fills or clears it together with the field errors.
    m_general = messageLabel(u"generalError"_s, TextTone::error, content);
    column->addWidget(m_general);

    // One control is made for each value, in schema order, and filed in a map under the field's
    // key. The handlers below copy that key and look the value up again, so they hold no reference
    // into m_values.
    for (const ConfigFieldValue& value : m_values) {
        const IntegrationConfigField& field = value.field;
        // Only "bool" and "select" have controls of their own. Any other type, "secret" included,
        // ends in the text branch, so an unknown type can still be edited as plain text.
        if (field.type == u"bool") {
            auto* frame = new QFrame(content);
            frame->setObjectName(u"switchFrame"_s);
            auto* frameColumn = new QVBoxLayout(frame);
            frameColumn->setContentsMargins(8, 4, 8, 4);
            auto* tile = new SwitchTile(field.label.isEmpty() ? field.key : field.label, {}, nullptr, frame);
            tile->setObjectName(u"field_"_s + field.key);
            tile->setDense(true);
            tile->setValue(value.on);
            // The tile reports the state that was asked for, and this handler applies it both to
            // the tile and to m_values. Dropping the second step would send the starting value
            // however the switch looks.
            connect(tile, &SwitchTile::toggleRequested, this, [this, tile, key = field.key](bool wanted) {
                tile->setValue(wanted);
                for (ConfigFieldValue& v : m_values)
                    if (v.field.key == key)
                        v.on = wanted;
            });
            frameColumn->addWidget(tile);
            auto* error = messageLabel(u"error_"_s + field.key, TextTone::error, frame);
            frameColumn->addWidget(error);
            // The border colour is read from the current palette inside the callback, not
            // captured, so a later run picks up the colours of the theme then in use.
            followTheme(frame, [frame] {
                applyStyle(frame, {StyleRule(u"QFrame#switchFrame"_s).border(Palette::current().border()).radius(8)});
            });
            m_switches[field.key] = tile;
            m_switchErrors[field.key] = error;
            column->addWidget(frame);
        } else if (field.type == u"select") {
            auto* label = plainLabel(labelOf(field), 12, 600, TextTone::ink, content);
            column->addWidget(label);
            auto* select = new SelectField(content);
            select->setObjectName(u"field_"_s + field.key);
            select->setSearchThreshold(kSelectSearchThreshold);
            QList<SelectItem> items;
            // An optional select begins with an entry that carries a null value, which lets the
            // user take a choice back. A required one has no such entry.
            if (!field.required)
                items.append(SelectItem{QVariant(), Strings::of(u"common.none_option"_s), {}});
            for (const IntegrationConfigOption& option : field.options)
                items.append(SelectItem{option.value, option.label.isEmpty() ? option.value : option.label, {}});
            select->setItems(items);
            // No choice is passed as a null variant, the same value the "none" entry carries. In a
            // required select no entry has it, so the field starts without a selection.
            select->setValue(value.choice ? QVariant(*value.choice) : QVariant());
            // Works like the switch handler, and also clears the field's error as soon as another
            // choice is made. A null variant is stored as no choice, so picking "none" differs
            // from picking an option whose value is an empty string.
            connect(select, &SelectField::changeRequested, this, [this, select, key = field.key](const QVariant& v) {
                select->setValue(v);
                select->setError({});
                for (ConfigFieldValue& f : m_values)
                    if (f.field.key == key)
                        f.choice = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
            });
            m_selects[field.key] = select;
            column->addWidget(select);
        } else {
            auto* text = new FormField(u"field_"_s + field.key, content);
            text->setLabel(labelOf(field));
            QLineEdit* edit = text->edit();
            edit->setText(value.text);
            if (field.type == u"secret") {
                // Password echo keeps the secret from being copied or dragged out of the field.
                edit->setEchoMode(QLineEdit::Password);
                // These hints ask on-screen keyboards not to learn, suggest or capitalise what is
                // typed here.
                edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
                // Whether the secret is readable is kept outside the widget, in a flag that the
                // callback shares and flips at each press.
                auto shown = std::make_shared<bool>(false);
                // The callback needs the very action that addEyeButton has yet to return, so it
                // captures this holder, which is filled on return. The holder is freed when the
                // line edit is destroyed.
                auto* eye = new QPointer<QAction>;
                *eye = addEyeButton(edit, [edit, shown, eye] {
                    *shown = !*shown;
                    if (*eye)
                        applyEye(*eye, edit, *shown);
                });
                connect(edit, &QObject::destroyed, [eye] { delete eye; });
                // A secret the service already holds is mentioned in a note below the field, while
                // the field's own text comes from value.text like that of any other text field.
                if (value.storedSecret)
                    text->setNote(Strings::of(u"integrations.secret_keep_hint"_s, {{u"value"_s, *value.storedSecret}}));
            }
            // textEdited fires for the user's typing and not for setText, so filling the field in
            // code leaves an error standing. The text itself is not stored here: readControls
            // fetches it on submit.
            connect(edit, &QLineEdit::textEdited, text, [text] { text->setError({}); });
            m_texts[field.key] = text;
            column->addWidget(text);
        }
    }
    setContent(content);

    m_cancel = makeButton(u"cancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    // The busy test repeats what the disabled button already ensures, so a click cannot end the
    // dialog during a request.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            finish(std::nullopt);
    });
    addAction(m_cancel);
    m_confirm = makeButton(u"confirm"_s, ButtonVariant::Filled);
    m_confirm->setText(Strings::of(activating ? u"integrations.activate"_s : u"common.save"_s));
    m_confirm->setIcon(makeIcon(activating ? u"power"_s : u"save"_s, PaletteRole::onAccent));
    // A slot cannot await, so launch starts the coroutine and the click returns at once.
    connect(m_confirm, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await this->submit(); }, u"integration settings"_s); });
    addAction(m_confirm);
}

// Copies the typed text into m_values. Keys of switches and selects are not found in m_texts and
// are passed over, as their handlers have already stored the current state. It must run before
// submission() looks at the values.
void ConfigDialog::readControls()
{
    for (ConfigFieldValue& value : m_values)
        if (const auto it = m_texts.find(value.field.key); it != m_texts.end())
            value.text = it->second->edit()->text();
}

// Locks or frees the dialog around a request. Text fields become read-only instead of disabled, so
// they can keep the keyboard and their text can still be read.
void ConfigDialog::setBusy(bool busy)
{
    m_busy = busy;
    // Busy, neither the backdrop nor Escape may close it: the request would go on unseen.
    setDismissible(!busy);
    m_confirm->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    for (auto& [key, field] : m_texts)
        field->edit()->setReadOnly(busy);
}

// Replaces the whole set of messages instead of adding to it. A key missing from the map yields an
// empty string, which clears that field: with an error for "host" alone, "host" shows it and the
// other fields lose theirs. Empty arguments therefore wipe everything.
void ConfigDialog::showErrors(const QMap<QString, QString>& errors, const std::optional<QString>& general)
{
    for (auto& [key, field] : m_texts)
        field->setError(errors.value(key));
    for (auto& [key, select] : m_selects)
        select->setError(errors.value(key));
    for (auto& [key, label] : m_switchErrors)
        showMessage(label, errors.value(key));
    showMessage(m_general, general.value_or(QString()));
    // Comes after all messages are set, because those that appear or vanish change the height of
    // the content.
    placeAgain();
}

// Runs one attempt: read, check, send, then close or show what went wrong. A second call during a
// request returns at once, so a double click sends a single request.
QCoro::Task<void> ConfigDialog::submit()
{
    if (m_busy)
        co_return;
    readControls();
    // A snapshot taken before the wait. Later changes to m_values do not alter what is sent.
    const ConfigSubmission sending = submission(m_values);
    // Errors found locally end the attempt before the dialog is locked and before the callback is
    // called.
    if (!sending.errors.isEmpty()) {
        showErrors(sending.errors, std::nullopt);
        co_return;
    }
    // The dialog can be destroyed during the wait below. The pointer then turns null, which is how
    // the coroutine finds out after it resumes.
    QPointer<ConfigDialog> self(this);
    // Clears the messages of an earlier attempt, so none of them stands beside a request that is
    // still running.
    showErrors({}, std::nullopt);
    setBusy(true);
    // The copy lives in the coroutine's frame, so the callable and whatever it captured outlast
    // the dialog if that goes first.
    const ConfigSubmit submitOp = m_submit;
    std::optional<Integration> answer;
    std::optional<RefusalPlacement> refused;
    std::optional<QString> failed;
    // An ApiException is matched against the schema so that its message can land beside the field
    // concerned. Any other standard exception becomes one general text. Exactly one of answer,
    // refused and failed is set afterwards.
    try {
        Integration got = co_await submitOp(sending.values);
        answer = std::move(got);
    } catch (const ApiException& e) {
        refused = placeRefusal(e, m_integration.configSchema);
    } catch (const std::exception& e) {
        failed = failureText(e);
    }
    // Without the dialog there is nobody left to show the outcome to, and everything that follows
    // uses its members.
    if (!self)
        co_return;
    // The slot is filled before finish, because the waiting showConfigDialog reads it once the
    // route ends. The dialog stays busy on this path, so no second submit can slip in while it
    // closes.
    if (answer) {
        m_result = std::move(answer);
        if (m_answerSlot)
            *m_answerSlot = m_result;
        finish(QVariant(true));
        co_return;
    }
    // Unlocks the form before the errors appear, so that the user can correct the fields and try
    // again with the text still in place.
    setBusy(false);
    if (refused)
        showErrors(refused->fieldErrors, refused->general);
    else
        showErrors({}, failed);
}

// Gives null for an unknown key and also for a key whose field is a switch or a select, so callers
// must test the result.
QLineEdit* ConfigDialog::textEdit(const QString& key) const
{
    const auto it = m_texts.find(key);
    return it == m_texts.end() ? nullptr : it->second->edit();
}

SelectField* ConfigDialog::select(const QString& key) const
{
    const auto it = m_selects.find(key);
    return it == m_selects.end() ? nullptr : it->second;
}

SwitchTile* ConfigDialog::switchTile(const QString& key) const
{
    const auto it = m_switches.find(key);
    return it == m_switches.end() ? nullptr : it->second;
}

// A text field is asked for its own error. A switch has a separate label, whose text counts only
// while the label is visible.
QString ConfigDialog::fieldError(const QString& key) const
{
    if (const auto it = m_texts.find(key); it != m_texts.end())
        return it->second->error();
    if (const auto it = m_switchErrors.find(key); it != m_switchErrors.end())
        return it->second->isVisible() ? it->second->text() : QString();
    return {};
}

// isVisible also depends on the parents, so this stays empty until the dialog itself is on screen.
QString ConfigDialog::generalError() const { return m_general->isVisible() ? m_general->text() : QString(); }

// Opens the dialog and waits for its route to end. Without a navigator around the context it gives
// up at once, and the submit callback is not called.
QCoro::Task<std::optional<Integration>> showConfigDialog(QWidget* context, Integration integration, bool activating,
                                                         ConfigSubmit submit)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new ConfigDialog(std::move(integration), activating, std::move(submit));
    // The dialog may be gone once its route has ended: it leaves its answer here.
    auto answer = std::make_shared<std::optional<Integration>>();
    dialog->setAnswerSlot(answer);
    DialogOptions options;
    options.name = u"integration-config"_s;
    // The route's result merely says that the dialog ended with an answer. The integration itself
    // travels through the slot, and both must be present for it to be returned.
    const std::optional<QVariant> result = co_await navigator->showDialog(dialog, options);
    if (!result || !answer->has_value())
        co_return std::nullopt;
    co_return std::optional<Integration>(**answer);
}

// ---- FilePathDialog -----------------------------------------------------------------------------

FilePathDialog::FilePathDialog(const Integration& integration, QWidget* parent) : WideAlertDialog(parent)
{
    setObjectName(u"integrationFilePathDialog"_s);
    setTone(DialogTone::neutral);
    updateIcon(icon::extension);
    setTitle(Strings::of(u"integrations.file_import_title"_s, {{u"name"_s, integration.name}}));
    auto* content = new QWidget;
    content->setFixedWidth(kConfigWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* hint = plainLabel(Strings::of(u"integrations.file_import_hint"_s), 13, 400, TextTone::muted, content);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* field = new FormField(u"path"_s, content);
    field->setLabel(Strings::of(u"integrations.file_path"_s));
    m_path = field->edit();
    m_path->setObjectName(u"pathEdit"_s);
    m_path->setPlaceholderText(Strings::of(u"integrations.file_path_hint"_s));
    m_path->addAction(makeIcon(icon::folder, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // The filter gets the dialog as its parent. Enter runs accept directly and so does not pass
    // through the import button.
    m_path->installEventFilter(new EnterKey([this] { accept(); }, this));
    column->addWidget(field);
    setContent(content);

    auto* cancel = makeButton(u"cancel"_s, ButtonVariant::Text);
    cancel->setText(Strings::of(u"common.cancel"_s));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(cancel);
    m_import = makeButton(u"import"_s, ButtonVariant::Filled);
    m_import->setText(Strings::of(u"integrations.import"_s));
    m_import->setIcon(makeIcon(icon::upload, PaletteRole::onAccent));
    // The field starts empty, so the button starts disabled. The handler below follows each change
    // of the text, made by typing or in code: three blanks keep it disabled, " a.csv " enables it.
    m_import->setEnabled(false);
    connect(m_import, &QPushButton::clicked, this, [this] { accept(); });
    addAction(m_import);
    connect(m_path, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_import->setEnabled(!text.trimmed().isEmpty()); });
}

void FilePathDialog::showEvent(QShowEvent* event)
{
    WideAlertDialog::showEvent(event);
    // The zero timer puts the focus request off until the show event has been handled. With m_path
    // as its context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_path, [path = m_path] { path->setFocus(Qt::OtherFocusReason); });
}

// Tests the path again because Enter gets here even while the import button is disabled. On a
// blank path the dialog simply stays open.
void FilePathDialog::accept()
{
    const QString path = m_path->text().trimmed();
    if (!path.isEmpty())
        finish(QVariant(path));
}

QCoro::Task<std::optional<QString>> showFilePathDialog(QWidget* context, const Integration& integration)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // The integration is read while the dialog is built, before the first suspension, and the
    // coroutine does not touch the reference after that.
    auto* dialog = new FilePathDialog(integration);
    DialogOptions options;
    options.name = u"integration-file-path"_s;
    const std::optional<QVariant> result = co_await navigator->showDialog(dialog, options);
    // Cancel gives no result at all. The type and emptiness tests hold the promise that a returned
    // path is a non-empty string.
    if (!result || result->typeId() != QMetaType::QString || result->toString().isEmpty())
        co_return std::nullopt;
    co_return result->toString();
}

} // namespace kv
