/*
 * Builds the three modal dialogs and runs them as coroutines: each public function makes its
 * dialog, awaits it through showOver(), and turns the loose QVariant answer into a typed one by
 * checking its type. The options dialog also talks to the service. It starts in the loading state,
 * load() fills the form, save() sends it, and applyState() redraws everything from m_loading,
 * m_saving and m_failure, so a change of those three must be followed by a call to it. Both
 * service calls may outlive the dialog, which is why they look at a guarded pointer before
 * touching a member again.
 */
#include "features/fiduciary/ui/vat_filing_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBlock>
#include <QVBoxLayout>

#include "features/fiduciary/ui/fidu_warnings.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/fidu.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kOptionsWidth = 480;
constexpr int kReplaceWidth = 440;
constexpr int kConfirmWidth = 420;
// Caps the minimum height asked for the form: a form wanting 400 gets 400, one wanting 700 gets
// 520 and scrolls for the rest.
constexpr int kOptionsMaxHeight = 520;

// A text area as high as `lines` lines, where Tab leaves and Return starts a new line.
QPlainTextEdit* linesField(const QString& name, int lines)
{
    // A fixed height has to count what surrounds the text as well. With a line spacing of 20, a
    // document margin of 4 and no contents margins, three lines give 60 + 8 + 0 + 4 = 72. The font
    // is set before it is measured, or the height would belong to another font.
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    edit->setFont(TextStyles::font(TextStyle::bodyMedium));
    const int line = edit->fontMetrics().lineSpacing();
    const QMargins m = edit->contentsMargins();
    edit->setFixedHeight(line * lines + int(edit->document()->documentMargin() * 2) + m.top() + m.bottom() + 4);
    return edit;
}

// Holds a text area to `limit` characters, whatever way the text came in (typed or pasted).
void limitLength(QPlainTextEdit* edit, int limit)
{
    // The edit is also the connection's context, so the handler goes with it. It runs on text set
    // by code too, not just on the user's.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        // Replacing the text would emit textChanged again and enter this handler a second time, so
        // the edit's signals are held back meanwhile. setPlainText() also puts the cursor at the
        // start, hence the move to the end, where typing can go on.
        const QSignalBlocker quiet(edit);
        edit->setPlainText(text.left(limit));
        edit->moveCursor(QTextCursor::End);
    });
}

// Shows the dialog on the navigator found from `context` and hands back its raw answer. The name
// comes by reference, so each caller keeps it in a local of its own coroutine while it awaits.
QCoro::Task<std::optional<QVariant>> showOver(QWidget* context, AlertDialog* dialog, const QString& name)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        // Nobody has taken the parentless dialog yet, so it is deleted here or it would leak. The
        // caller then sees none, the same as a dismissal.
        delete dialog;
        co_return std::nullopt;
    }
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    co_return answer;
}

} // namespace

// Builds the spinner page and the form page at once, but reads nothing: load() has to be started
// separately. m_loading is true from the start, so the closing applyState() shows the spinner with
// Save off. That call must stay last, since it uses the pages, the failure area and the Save
// button.
VatOptionsDialog::VatOptionsDialog(ApiClient& api, Company company, std::int64_t declarationId, QString periodLabel,
                                   QWidget* parent)
    : AlertDialog(parent), m_api(api), m_company(std::move(company)), m_declarationId(declarationId)
{
    setObjectName(u"vatOptionsDialog"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(icon::tune, PaletteRole::accent));
    setTitle(Strings::of(u"fd.vat.options_title"_s, {{u"label"_s, periodLabel}}));

    auto* content = new QWidget;
    content->setFixedWidth(kOptionsWidth);
    // The spinner stands in the form's place, as large as the form: the dialog keeps its size
    // when the form comes.
    auto* pages = new QStackedLayout(content);
    pages->setContentsMargins(0, 0, 0, 0);
    auto* spinnerPage = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    auto* spinner = new Spinner(28);
    spinner->setObjectName(u"vatOptionsSpinner"_s);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    pages->addWidget(spinnerPage);
    m_pages = pages;
    m_spinner = spinnerPage;

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"vatOptionsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    // Makes one switch bound to a member of m_options. The member pointer is resolved at each
    // toggle, so the switch writes to the current options, also after load() has replaced their
    // contents. An empty subtitle is not looked up as a string key.
    const auto tile = [&](const QString& name, const QString& title, const QString& subtitle,
                          bool VatFilingOptions::*field) {
        auto* t = new SwitchTile(Strings::of(title), subtitle.isEmpty() ? QString() : Strings::of(subtitle));
        t->setObjectName(name);
        connect(t, &SwitchTile::toggleRequested, this,
                [this, t, field](bool wanted) { setSwitch(t, m_options.*field, wanted); });
        fields->addWidget(t);
        return t;
    };
    m_restitution = tile(u"vatOptRestitution"_s, u"fd.vat.opt.restitution"_s, u"fd.vat.opt.restitution_hint"_s,
                         &VatFilingOptions::restitution);
    m_payment = tile(u"vatOptPayment"_s, u"fd.vat.opt.payment"_s, QString(), &VatFilingOptions::paymentForms);
    m_nihil =
        tile(u"vatOptNihil"_s, u"fd.vat.opt.nihil"_s, u"fd.vat.opt.nihil_hint"_s, &VatFilingOptions::nilClientListing);

    fields->addWidget(styledLabel(Strings::of(u"fd.vat.opt.replaced"_s), TextStyle::labelMedium,
                                  {.tone = TextTone::muted}));
    m_replaced = new QLineEdit;
    m_replaced->setObjectName(u"vatOptReplaced"_s);
    m_replaced->setPlaceholderText(u"1-0123456789-123456"_s);
    fields->addWidget(m_replaced);
    fields->addWidget(styledLabel(Strings::of(u"fd.vat.opt.justification"_s), TextStyle::labelMedium,
                                  {.tone = TextTone::muted}));
    m_justification = linesField(u"vatOptJustification"_s, 3);
    // Connected before any text arrives, so a stored justification longer than the limit is cut as
    // well when load() fills the field. The comment field below gets no such limit.
    limitLength(m_justification, kVatJustificationLimit);
    fields->addWidget(m_justification);
    fields->addWidget(styledLabel(Strings::of(u"fd.vat.opt.comment"_s), TextStyle::labelMedium,
                                  {.tone = TextTone::muted}));
    m_comment = linesField(u"vatOptComment"_s, 2);
    fields->addWidget(m_comment);
    auto* failures = new QWidget;
    m_failureArea = new QVBoxLayout(failures);
    m_failureArea->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(failures);
    fields->addStretch(1);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(form);
    // The scroll area fills what it holds with the window colour; the dialog's card shows through.
    form->setAutoFillBackground(false);
    // All of the form shows, up to the room a dialog has.
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), kOptionsMaxHeight));
    pages->addWidget(scroll);
    m_form = scroll;
    setContent(content);

    // Cancel answers false, a real bool, which lets showVatOptionsDialog() tell it from a
    // dismissal without an answer.
    addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    m_save = new QPushButton(Strings::of(u"common.save"_s));
    m_save->setObjectName(u"save"_s);
    setButtonVariant(m_save, ButtonVariant::Filled);
    // Save carries no fixed answer: save() itself finishes the dialog, and only after the service
    // call has succeeded.
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), u"vat options save"_s); });
    addAction(m_save);
    applyState();
}

// The tile only asks for the change; the option and the tile are set together here so that they
// can't disagree.
void VatOptionsDialog::setSwitch(SwitchTile* tile, bool& value, bool on)
{
    value = on;
    tile->setValue(on);
}

VatFilingOptions VatOptionsDialog::options() const
{
    // The switches are already up to date in m_options, but typing never reaches it, so the three
    // texts are read from their fields. Starting from a copy also carries along whatever else was
    // loaded.
    VatFilingOptions shown = m_options;
    shown.replacedReference = m_replaced->text();
    shown.justification = m_justification->toPlainText();
    shown.comment = m_comment->toPlainText();
    return shown;
}

void VatOptionsDialog::applyState()
{
    // While loading without a failure the spinner shows. A failed load leaves m_loading true but
    // has a failure, so the form appears with the reason under it and Save stays off. After a
    // failed save m_loading is false, so Save comes back for another try.
    const bool showForm = !m_loading || m_failure;
    m_pages->setCurrentWidget(showForm ? m_form : m_spinner);
    m_save->setEnabled(!m_loading && !m_saving);
    // Emptied each time, so that a new failure replaces the last one and a retry starts with none
    // shown.
    clearLayout(m_failureArea);
    if (m_failure)
        m_failureArea->addWidget(new FiduWarnings({*m_failure}, true));
    placeAgain();
}

QCoro::Task<void> VatOptionsDialog::load()
{
    // The dialog can be closed while the answer is on its way. The failure is therefore kept in a
    // local, and no member is touched after the await until `self` has been checked.
    QPointer<VatOptionsDialog> self(this);
    std::optional<QString> failure;
    Json answer;
    try {
        answer = co_await m_api.fidu().fdVatDeclaration(m_company.token(), m_declarationId);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // The form keeps its defaults, and the loading mark keeps Save off for good.
        m_failure = failure;
        qCDebug(lcUi).noquote() << "vat options load failed";
        applyState();
        co_return;
    }
    // Options and widgets are filled while m_loading is still true; only then is the mark dropped
    // and the form shown, so the user never sees or saves a half-filled one.
    m_options = readVatFilingOptions(answer);
    m_restitution->setValue(m_options.restitution);
    m_payment->setValue(m_options.paymentForms);
    m_nihil->setValue(m_options.nilClientListing);
    m_replaced->setText(m_options.replacedReference);
    m_justification->setPlainText(m_options.justification);
    m_comment->setPlainText(m_options.comment);
    m_loading = false;
    applyState();
    qCDebug(lcUi).noquote() << "vat options loaded";
}

QCoro::Task<void> VatOptionsDialog::save()
{
    // Save is ignored before the return has been read, as the defaults would overwrite the stored
    // options, and during a running save, so a double click sends one request.
    if (m_loading || m_saving)
        co_return;
    QPointer<VatOptionsDialog> self(this);
    m_saving = true;
    m_failure.reset();
    applyState();
    // The body is taken before the await: what is typed while the request runs is not part of it.
    const Json body = vatFilingOptionsBody(options());
    std::optional<QString> failure;
    try {
        co_await m_api.fidu().fdVatOptions(m_company.token(), m_declarationId, body);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    if (!failure) {
        qCDebug(lcUi).noquote() << "vat options saved";
        // This true becomes the answer that showVatOptionsDialog() returns. Nothing is redrawn
        // afterwards, as the dialog is closing.
        finish(true);
        co_return;
    }
    m_failure = failure;
    qCDebug(lcUi).noquote() << "vat options save failed";
    applyState();
}

QCoro::Task<std::optional<bool>> showVatOptionsDialog(QWidget* context, ApiClient& api, Company company,
                                                      std::int64_t declarationId, QString periodLabel)
{
    // The load is queued with the dialog as its receiver. If showOver() finds no navigator and
    // deletes the dialog, Qt drops the queued call, so load() never runs on a deleted object.
    auto* dialog = new VatOptionsDialog(api, std::move(company), declarationId, std::move(periodLabel));
    // The return is read once the dialog is on screen.
    QMetaObject::invokeMethod(
        dialog, [dialog] { launch(dialog->load(), u"vat options load"_s); }, Qt::QueuedConnection);
    const QString name = u"vatOptionsDialog"_s;
    const std::optional<QVariant> answer = co_await showOver(context, dialog, name);
    // Only a bool counts as an answer; a missing or otherwise typed one becomes none.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<std::optional<QString>> askVatReplacementReference(QWidget* context, QString periodLabel,
                                                               std::optional<QString> current)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"vatReplaceDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon::findReplace, PaletteRole::accent));
    dialog->setTitle(Strings::of(u"fd.vat.replace_title"_s, {{u"label"_s, periodLabel}}));
    auto* content = new QWidget;
    content->setFixedWidth(kReplaceWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* body = styledLabel(Strings::of(u"fd.vat.replace_body"_s), TextStyle::bodyMedium);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addWidget(styledLabel(Strings::of(u"fd.vat.replace_reference"_s), TextStyle::labelMedium,
                                  {.tone = TextTone::muted}));
    auto* field = new QLineEdit(current.value_or(QString()));
    field->setObjectName(u"vatReplaceReference"_s);
    field->setPlaceholderText(u"1-0123456789-123456"_s);
    column->addWidget(field);
    dialog->setContent(content);
    // Cancel answers with an invalid QVariant rather than an empty text, because an empty
    // reference is a valid answer of the other button.
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, QVariant());
    // The answer is the field as it stands when the button is pressed.
    auto* replace = new QPushButton(Strings::of(u"fd.vat.replace"_s));
    replace->setObjectName(u"confirm"_s);
    setButtonVariant(replace, ButtonVariant::Filled);
    QPointer<QLineEdit> kept(field);
    QObject::connect(replace, &QPushButton::clicked, dialog,
                     [dialog, kept] { dialog->finish(kept ? kept->text().trimmed() : QString()); });
    dialog->addAction(replace);
    // Queued so that focus and selection are set after the dialog has been handed over to be
    // shown. The current reference is selected whole, so typing replaces it.
    QMetaObject::invokeMethod(
        field,
        [field] {
            field->setFocus();
            field->selectAll();
        },
        Qt::QueuedConnection);
    const QString name = u"vatReplaceDialog"_s;
    const std::optional<QVariant> answer = co_await showOver(context, dialog, name);
    // The type decides, not the content: an empty field still arrives as a QString and is returned
    // as an empty reference, while Cancel and a dismissal both end as none.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

// Cancel carries false and the action button true. The final test wants an answer, of type bool,
// that is true, so a missing navigator or a dismissal can't pass for consent.
QCoro::Task<bool> confirmVatAction(QWidget* context, QString actionLabel, QString text, QString title)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"vatConfirmDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon::helpOutline, PaletteRole::accent));
    dialog->setTitle(title);
    auto* content = new QWidget;
    content->setFixedWidth(kConfirmWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = styledLabel(text, TextStyle::bodyMedium);
    label->setWordWrap(true);
    setTextTone(label, TextTone::muted);
    column->addWidget(label);
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(actionLabel, u"confirm"_s, true, true);
    const QString name = u"vatConfirmDialog"_s;
    const std::optional<QVariant> answer = co_await showOver(context, dialog, name);
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace kv
