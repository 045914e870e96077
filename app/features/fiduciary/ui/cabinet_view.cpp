/*
 * Builds a three-tab view for one client company: mandates, the anti-money-laundering file and
 * engagement letters. The mandates and letters panes hold no data of their own: they fetch through
 * a loader and, after a successful write, replace that loader to read the list again. The
 * anti-money-laundering pane keeps the last answer instead; apply() copies it into state and
 * fields, redraw() paints from that state, and writes go through run(), which lets one through at
 * a time. Buttons launch coroutines, so a pane may be destroyed during a wait: each coroutine that
 * goes on to use its pane holds a QPointer to it and tests that first.
 */
#include "features/fiduciary/ui/cabinet_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fidu_warnings.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/fidu.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Widths and heights given to dialog contents as fixed sizes, so a long hint wraps inside the
// dialog instead of stretching it.
constexpr int kMandateDialogWidth = 420;
constexpr int kOwnerDialogWidth = 420;
constexpr int kLetterWidth = 640;
constexpr int kLetterHeight = 420;

// Read again at each call, so rows built after a change of language use the new one; rows already
// on screen keep their text until they are remade.
QString cabinetLanguage() { return AppLocale::instance().code.value(); }

// A button without text, so the tooltip's string also serves as its accessible name; otherwise a
// screen reader would have nothing to announce. It has no parent until a layout takes it.
QToolButton* iconButton(const QString& name, QStringView iconName, const QString& tooltipKey)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(makeIcon(iconName, PaletteRole::inkMuted));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setToolTip(Strings::of(tooltipKey));
    button->setAccessibleName(Strings::of(tooltipKey));
    return button;
}

// Returned without a parent: the layout it is added to takes it over. The hint shows only while
// the field is empty, so it is never read back as a value.
QLineEdit* lineField(const QString& name, const QString& text = {}, const QString& hint = {})
{
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// Multi-line entry kept two lines high; longer text scrolls inside it. Unlike a QLineEdit it is
// read with toPlainText(), which is why LetterPane::create() has to tell the two apart.
QPlainTextEdit* twoLines(const QString& name)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    // By default Tab would be typed into the text, and keyboard users could not leave the field
    // with it.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // Two lines of text, the document's margin above and below, and 8 pixels to spare. With a line
    // spacing of 16 and a margin of 4 this gives 32 + 8 + 8 = 48.
    edit->setFixedHeight(line * 2 + int(edit->document()->documentMargin() * 2) + 8);
    return edit;
}

// A labelled field, the label above.
QWidget* labelled(const QString& key, QWidget* field)
{
    // The holder owns both label and field, so hiding it takes both away; AmlPane::setKind()
    // relies on this to switch whole rows.
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(2);
    column->addWidget(styledLabel(Strings::of(key), TextStyle::labelMedium, {.tone = TextTone::muted}));
    column->addWidget(field);
    return holder;
}

// A row of a list: the icon, the title over its subtitle, then the row's buttons.
QWidget* listRow(QStringView iconName, PaletteRole colour, const QString& title, const QString& subtitle,
                 QList<QWidget*> buttons)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    auto* mark = new QLabel;
    setIconPixmap(mark, iconName, colour, 20);
    line->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* column = fiduColumn(texts);
    column->setSpacing(0);
    auto* head = weightedLabel(styledLabel(title, TextStyle::bodyMedium), QFont::DemiBold);
    // The title can be data, such as an owner's name. QLabel guesses the format by default and
    // would render text that looks like markup; plain text shows it letter for letter.
    head->setTextFormat(Qt::PlainText);
    head->setObjectName(u"fiduRowTitle"_s);
    column->addWidget(head);
    // Without a subtitle no second label is added, so the row closes up to one line of text.
    if (!subtitle.isEmpty()) {
        auto* sub =
            styledLabel(subtitle, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
        sub->setTextFormat(Qt::PlainText);
        sub->setObjectName(u"fiduRowSubtitle"_s);
        column->addWidget(sub);
    }
    // The stretch gives the texts all the spare width, which pushes the buttons to the far edge
    // and lines them up from row to row.
    line->addWidget(texts, 1);
    // The layout gives the buttons to the row as parent, so they are deleted with it when a list
    // is cleared. They appear in the order the caller lists them.
    for (QWidget* button : buttons)
        line->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

// Shows a dialog built by cabinetDialog() and waits for its answer. The caller gives the dialog up
// here: it must not touch it or its fields afterwards, which is why typed values are copied into
// shared state before finish().
QCoro::Task<std::optional<QVariant>> showCabinetDialog(QWidget* context, AlertDialog* dialog)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    // Without a navigator nobody would take the dialog over, so it is deleted here. The empty
    // answer makes callers stop just as they do on a cancel.
    if (!navigator) {
        delete dialog;
        co_return std::nullopt;
    }
    DialogOptions options;
    options.name = dialog->objectName();
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    co_return answer;
}

// The shell the dialogs here share. It has no parent yet; the caller adds content and buttons,
// then passes it to showCabinetDialog(), which shows or deletes it.
AlertDialog* cabinetDialog(const QString& name, QStringView iconName, const QString& title)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(iconName, PaletteRole::accent));
    dialog->setTitle(title);
    return dialog;
}

} // namespace

// ---- the view -----------------------------------------------------------------------------------

CabinetView::CabinetView(ApiClient& api, Company company, QString zone, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"cabinetView"_s);
    // The factories below are run after this constructor's arguments may be gone. They therefore
    // keep the company and zone by value and the client by address, so the client must outlive
    // this view.
    ApiClient* client = &api;
    std::vector<FiduTab> tabs{
        {u"mandates"_s, Strings::of(u"fd.cab.tab.mandates"_s), u"verified_user"_s,
         [client, company, zone] { return new MandatesPane(*client, company, zone); }},
        {u"aml"_s, Strings::of(u"fd.cab.tab.aml"_s), u"policy"_s,
         [client, company, zone] { return new AmlPane(*client, company, zone); }},
        {u"letter"_s, Strings::of(u"fd.cab.tab.letter"_s), u"description"_s,
         [client, company, zone] { return new LetterPane(*client, company, zone); }},
    };
    m_tabs = new FiduTabbedView(Strings::of(u"fd.cab.title"_s), Strings::of(u"fd.cab.subtitle"_s), std::move(tabs));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabs);
}

// ---- mandates -----------------------------------------------------------------------------------

MandatesPane::MandatesPane(ApiClient& api, Company company, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_zone(std::move(zone))
{
    setObjectName(u"fiduMandatesPane"_s);
    auto* add = fiduButton(u"mandate-add"_s, u"fd.mandates.add"_s, u"add", ButtonVariant::Tonal);
    // An empty optional asks edit() for a new mandate; the edit button of a row passes that row's
    // mandate instead.
    connect(add, &QPushButton::clicked, this, [this] { launch(edit(std::nullopt), u"fidu mandate"_s); });
    auto* body = new QWidget;
    m_area = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"verified_user", Strings::of(u"fd.mandates.title"_s),
                                      Strings::of(u"fd.mandates.subtitle"_s), {add}, body));
    column->addStretch(1);
    // Comes last because it fills m_area, which is created above.
    reload();
}

// Called on construction and after each successful write, so the list shows what the service
// returns rather than a local guess at the change.
void MandatesPane::reload()
{
    // A new loader is a new fetch; the one it replaces drops its answer.
    clearLayout(m_area);
    // The fetch captures the client and the token, not the pane, so nothing in it reads the pane
    // while the request is under way.
    ApiClient* client = &m_api;
    const DossierToken token = m_company.token();
    m_area->addWidget(new FiduLoader(
        u"fiduMandates"_s,
        [client, token]() -> QCoro::Task<Json> {
            std::vector<Json> rows = co_await client->fidu().fdMandates(token);
            // The loader passes one Json around, so the rows are wrapped into a JSON array. With
            // no mandates this is an empty array, which list() turns into the empty text.
            co_return Json(std::move(rows));
        },
        [this](const Json& rows, std::function<void()>) { return list(rows); }));
}

// Builds the loader's content from its answer. An answer that is not an array is treated like an
// empty one, so the loop below can rely on having rows.
QWidget* MandatesPane::list(const Json& rows)
{
    if (!rows.is_array() || rows.empty()) {
        auto* empty = styledLabel(Strings::of(u"fd.mandates.empty"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"fiduMandatesEmpty"_s);
        return empty;
    }
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    for (const Json& row : rows) {
        // A copy for each row: the button lambdas keep it and may run long after the answer passed
        // in here is gone.
        const Json mandate = fdMap(row);
        const QString status = fdText(mandate, "status");
        auto* editButton = iconButton(u"fiduMandateEdit"_s, u"edit", u"common.edit"_s);
        connect(editButton, &QToolButton::clicked, this, [this, mandate] { launch(edit(mandate), u"fidu mandate"_s); });
        QList<QWidget*> buttons{editButton};
        // An ended mandate cannot be ended again, but it can still be edited. Any other status, an
        // empty one included, gets the button.
        if (status != u"ended") {
            auto* endButton = iconButton(u"fiduMandateEnd"_s, u"stop_circle", u"fd.mandates.end"_s);
            connect(endButton, &QToolButton::clicked, this,
                    [this, mandate] { launch(end(mandate), u"fidu mandate end"_s); });
            buttons << endButton;
        }
        auto* line = listRow(u"badge", status == u"active" ? PaletteRole::success : PaletteRole::inkMuted,
                             fdCodeLabel(u"fd.mandates.type."_s, fdText(mandate, "type")),
                             mandateSubtitle(mandate, cabinetLanguage(), m_zone), buttons);
        line->setObjectName(u"fiduMandateRow"_s);
        column->addWidget(line);
    }
    return holder;
}

// Creates a mandate when given none, otherwise changes the given one. The dialog is answered
// first, then the body is built and sent, then the list is read again. The mandate is taken by
// value because the coroutine outlives the click that started it.
QCoro::Task<void> MandatesPane::edit(std::optional<Json> mandate)
{
    // Turns null if the pane is destroyed during a wait. Every use of a member after a co_await
    // has to come after a test of it.
    QPointer<MandatesPane> self(this);
    const bool isNew = !mandate;
    const Json current = mandate.value_or(Json::object());
    // Shared between the select's callback and this coroutine, because the value is needed after
    // the dialog and its widgets are gone. An empty type starts as vat, and an empty status below
    // as active.
    auto kind = std::make_shared<QString>(fdText(current, "type").isEmpty() ? u"vat"_s : fdText(current, "type"));
    auto status =
        std::make_shared<QString>(fdText(current, "status").isEmpty() ? u"active"_s : fdText(current, "status"));
    auto texts = std::make_shared<MandateTexts>();

    auto* dialog = cabinetDialog(u"fiduMandateDialog"_s, u"verified_user",
                                 Strings::of(isNew ? u"fd.mandates.add"_s : u"fd.mandates.edit"_s));
    auto* content = new QWidget;
    content->setFixedWidth(kMandateDialogWidth);
    auto* column = fiduColumn(content);
    column->setSpacing(8);
    QList<std::pair<QVariant, QString>> kinds;
    for (const QString& k : mandateKinds())
        kinds.append({k, Strings::of(u"fd.mandates.type."_s + k)});
    auto* kindSelect = fiduSelect(u"fiduMandateKind"_s, kinds, *kind, [kind](const QVariant& v) {
        // An empty choice is ignored, so the last real one stands and the body never gets a blank
        // type.
        if (!v.toString().isEmpty())
            *kind = v.toString();
    });
    // The type is chosen once, when the mandate is created; on an existing one the select only
    // shows it.
    kindSelect->setInteractive(isNew);
    kindSelect->setEnabled(isNew);
    column->addWidget(labelled(u"fd.mandates.type"_s, kindSelect));
    // The status is offered only for an existing mandate. For a new one *status keeps its starting
    // value, active.
    if (!isNew) {
        QList<std::pair<QVariant, QString>> statuses;
        for (const QString& s : mandateStatuses())
            statuses.append({s, Strings::of(u"fd.mandates.status."_s + s)});
        column->addWidget(labelled(u"fd.mandates.status"_s,
                                   fiduSelect(u"fiduMandateStatus"_s, statuses, *status, [status](const QVariant& v) {
                                       if (!v.toString().isEmpty())
                                           *status = v.toString();
                                   })));
    }
    auto* starts = lineField(u"fiduMandateStarts"_s, fdDayPart(json::at(current, "starts_on")), u"AAAA-MM-JJ"_s);
    auto* ends = lineField(u"fiduMandateEnds"_s, fdDayPart(json::at(current, "ends_on")), u"AAAA-MM-JJ"_s);
    auto* reference = lineField(u"fiduMandateReference"_s, fdText(current, "reference"));
    auto* notes = twoLines(u"fiduMandateNotes"_s);
    notes->setPlainText(fdText(current, "notes"));
    column->addWidget(labelled(u"fd.mandates.starts_on"_s, starts));
    column->addWidget(labelled(u"fd.mandates.ends_on"_s, ends));
    column->addWidget(labelled(u"fd.mandates.reference"_s, reference));
    column->addWidget(labelled(u"fd.mandates.notes"_s, notes));
    column->addWidget(styledLabel(Strings::of(u"fd.mandates.csam_hint"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    dialog->setContent(content);
    // Cancel answers with an invalid QVariant, whose toBool() is false. The test after the wait
    // thus treats it like a dialog closed without any answer.
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, QVariant());
    auto* save = new QPushButton(Strings::of(u"common.save"_s));
    save->setObjectName(u"confirm"_s);
    setButtonVariant(save, ButtonVariant::Filled);
    // The fields as they stand when the dialog is confirmed: the dialog goes with them.
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, texts, starts, ends, reference, notes] {
        *texts = MandateTexts{starts->text(), ends->text(), reference->text(), notes->toPlainText()};
        dialog->finish(QVariant(true));
    });
    dialog->addAction(save);
    const std::optional<QVariant> answer = co_await showCabinetDialog(this, dialog);
    // The pane is tested first, since it may have gone while the dialog was open; only an answer
    // of true, given by the save button, goes further.
    if (!self || !answer || !answer->toBool())
        co_return;
    // Kept to the end of the function, so it spans the request, the message and the reload() that
    // replaces the rows.
    const FiduKeepFocus keepFocus(this);
    const Json body = mandateBody(isNew, *kind, *status, *texts);
    // The exception is carried out of the handler, so that a single test of self covers success
    // and failure before the pane is touched.
    std::exception_ptr failure;
    try {
        if (isNew) {
            co_await m_api.fidu().fdCreateMandate(m_company.token(), body);
        } else {
            // The id comes from the mandate as listed; a new one has none, hence the separate
            // branch.
            const std::int64_t id = json::int_(json::at(current, "id"));
            co_await m_api.fidu().fdUpdateMandate(m_company.token(), id, body);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fiduError(this, failure);
        co_return;
    }
    fiduDone(this, Strings::of(u"fd.mandates.saved"_s));
    qCDebug(lcUi).noquote() << "fidu mandate saved" << (isNew ? "new" : "changed");
    reload();
}

// Ends the mandate at once, without a dialog. It takes a copy, since the row whose button started
// it may be replaced before the request returns. Success shows no message: the reloaded list,
// where an ended row has lost its end button, tells it.
QCoro::Task<void> MandatesPane::end(Json mandate)
{
    QPointer<MandatesPane> self(this);
    const FiduKeepFocus keepFocus(this);
    std::exception_ptr failure;
    try {
        co_await m_api.fidu().fdEndMandate(m_company.token(), json::int_(json::at(mandate, "id")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fiduError(this, failure);
        co_return;
    }
    reload();
}

// ---- anti-money-laundering file -----------------------------------------------------------------

AmlPane::AmlPane(ApiClient& api, Company company, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_zone(std::move(zone))
{
    setObjectName(u"fiduAmlPane"_s);
    // The first page added becomes the current one, so the spinner shows until redraw() picks
    // another. The failure page is added by redraw() only when it is needed.
    m_pages = new QStackedLayout(this);
    m_loading = new QWidget;
    auto* spin = new QVBoxLayout(m_loading);
    spin->addWidget(new Spinner(24), 0, Qt::AlignHCenter | Qt::AlignTop);
    m_pages->addWidget(m_loading);
    m_content = new QWidget;
    m_pages->addWidget(m_content);
    // Has to come before load(), whose apply() writes into the fields made here.
    buildForm();
    launch(load(), u"fidu aml load"_s);
}

// Makes the field on the first request for a key and returns the same one from then on, so
// buildForm() and apply() work on the same widgets.
QLineEdit* AmlPane::identityField(const QString& key)
{
    if (QLineEdit* field = m_identity.value(key))
        return field;
    auto* field = lineField(u"fiduAmlId_"_s + key);
    m_identity.insert(key, field);
    return field;
}

// Runs once. It builds the lasting fields, and leaves the status, owners and risk boxes empty for
// redraw() to fill each time.
void AmlPane::buildForm()
{
    auto* column = fiduPaneColumn(m_content);
    // Status: remade with each answer.
    auto* statusBody = new QWidget;
    m_status = fiduColumn(statusBody);
    column->addWidget(new FiduSection(u"policy", Strings::of(u"fd.aml.status_title"_s), QString(), {}, statusBody));

    // Identity: the fields stay for the pane's life, so what was typed for the other kind stays.
    auto* identityBody = new QWidget;
    auto* identity = fiduColumn(identityBody);
    identity->setSpacing(8);
    auto* kindSelect = fiduSelect(u"fiduAmlKind"_s,
                                  {{u"legal_entity"_s, Strings::of(u"fd.aml.kind.legal_entity"_s)},
                                   {u"natural_person"_s, Strings::of(u"fd.aml.kind.natural_person"_s)}},
                                  m_kind, [this](const QVariant& v) { setKind(v.toString()); });
    m_kindSelect = kindSelect;
    identity->addWidget(kindSelect, 0, Qt::AlignLeft);
    auto* fields = new QWidget;
    auto* flow = new FlowLayout(12, fields);
    // Rows for both kinds of client are built side by side and remembered by key; setKind() then
    // shows one set and hides the other.
    for (const QStringList* keys : {&amlNaturalPersonKeys(), &amlLegalEntityKeys()})
        for (const QString& key : *keys) {
            auto* row = labelled(u"fd.aml.id."_s + key, identityField(key));
            row->setMinimumWidth(260);
            m_identityRows.insert(key, row);
            flow->addWidget(row);
        }
    m_method = lineField(u"fiduAmlMethod"_s);
    m_started = lineField(u"fiduAmlStarted"_s, {}, u"AAAA-MM-JJ"_s);
    m_ended = lineField(u"fiduAmlEnded"_s, {}, u"AAAA-MM-JJ"_s);
    m_uboProof = lineField(u"fiduAmlUboProof"_s, {}, u"AAAA-MM-JJ"_s);
    // These four are left out of m_identityRows, so they stay visible whichever kind of client is
    // chosen.
    for (auto [key, field] :
         {std::pair{u"fd.aml.verification_method"_s, m_method}, std::pair{u"fd.aml.started_on"_s, m_started},
          std::pair{u"fd.aml.ended_on"_s, m_ended}, std::pair{u"fd.aml.ubo_proof_date"_s, m_uboProof}}) {
        auto* row = labelled(key, field);
        row->setMinimumWidth(260);
        flow->addWidget(row);
    }
    identity->addWidget(fields);
    m_purpose = twoLines(u"fiduAmlPurpose"_s);
    identity->addWidget(labelled(u"fd.aml.purpose"_s, m_purpose));
    identity->addWidget(styledLabel(Strings::of(u"fd.aml.no_upload"_s), TextStyle::bodySmall,
                                    {.wrap = true, .tone = TextTone::muted}));
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    auto* save = fiduButton(u"aml-save"_s, u"common.save"_s, u"save", ButtonVariant::Filled);
    // Both buttons send the whole form through saveIdentity(); they differ only in the flag that
    // asks for the identity to be marked verified.
    connect(save, &QPushButton::clicked, this, [this] { launch(saveIdentity(false), u"fidu aml save"_s); });
    auto* verified =
        fiduButton(u"fiduAmlMarkVerified"_s, u"fd.aml.mark_verified"_s, u"verified", ButtonVariant::Outlined);
    connect(verified, &QPushButton::clicked, this, [this] { launch(saveIdentity(true), u"fidu aml verify"_s); });
    line->addWidget(save);
    line->addWidget(verified);
    line->addStretch(1);
    identity->addWidget(buttons);
    // The buttons that live as long as the pane, which redraw() disables during a write. Those
    // remade by redraw() itself get their state as they are created.
    m_actions << save << verified;
    column->addWidget(new FiduSection(u"badge", Strings::of(u"fd.aml.identity_title"_s),
                                      Strings::of(u"fd.aml.identity_subtitle"_s), {}, identityBody));

    // Owners.
    auto* add = fiduButton(u"fiduAmlOwnerAdd"_s, u"fd.aml.owner_add"_s, u"person_add", ButtonVariant::Tonal);
    connect(add, &QPushButton::clicked, this, [this] { launch(addOwner(), u"fidu aml owner"_s); });
    m_actions << add;
    auto* ownersBody = new QWidget;
    m_ownersBox = fiduColumn(ownersBody);
    column->addWidget(new FiduSection(u"groups", Strings::of(u"fd.aml.owners_title"_s),
                                      Strings::of(u"fd.aml.owners_subtitle"_s), {add}, ownersBody));

    // Risk.
    auto* riskBody = new QWidget;
    m_riskBox = fiduColumn(riskBody);
    column->addWidget(new FiduSection(u"speed", Strings::of(u"fd.aml.risk_title"_s),
                                      Strings::of(u"fd.aml.risk_subtitle"_s), {}, riskBody));
    column->addWidget(new FiduNotYet({u"fd.notyet.aml_upload"_s, u"fd.notyet.ubo_register"_s}));
    column->addStretch(1);
    // Needs the rows of both kinds to exist, so it comes after the loop that fills m_identityRows;
    // until then both sets would show.
    setKind(m_kind);
}

// Switches the form to a kind of client, whether the select or an answer asks for it. Only
// visibility changes: hidden fields keep their text. Any kind other than natural_person shows the
// legal entity's rows, and an empty one changes nothing.
void AmlPane::setKind(const QString& kind)
{
    if (kind.isEmpty())
        return;
    m_kind = kind;
    const bool person = m_kind == u"natural_person";
    for (const QString& key : amlNaturalPersonKeys())
        m_identityRows.value(key)->setVisible(person);
    for (const QString& key : amlLegalEntityKeys())
        m_identityRows.value(key)->setVisible(!person);
    // Brings the select in line when the kind comes from apply() rather than from the user.
    if (auto* select = qobject_cast<SelectField*>(m_kindSelect.data()))
        select->setValue(m_kind);
}

// Records a chip's state in m_risk without sending it; computeRisk() sends the whole set later.
// The entry is found by name, and an unknown factor changes nothing.
void AmlPane::setRiskAnswer(const QString& factor, bool yes)
{
    for (auto& [name, answer] : m_risk)
        if (name == factor)
            answer = yes;
}

// Takes over a whole answer: the form's fields, the owners, the risk answers and the kind. It
// repaints none of the boxes, so callers follow it with redraw().
void AmlPane::apply(const Json& answer)
{
    const Json file = fdMapAt(answer, "file");
    const Json identity = fdMapAt(file, "identity");
    // Both kinds are filled, not just the current one, so a switch of kind shows what the answer
    // holds for the other; a key the identity lacks clears its field.
    for (const QStringList* keys : {&amlNaturalPersonKeys(), &amlLegalEntityKeys()})
        for (const QString& key : *keys)
            identityField(key)->setText(fdText(identity, json::toUtf8(key)));
    m_purpose->setPlainText(fdText(file, "relationship_purpose"));
    m_method->setText(fdText(file, "verification_method"));
    m_started->setText(fdDayPart(json::at(file, "relationship_started_on")));
    m_ended->setText(fdDayPart(json::at(file, "relationship_ended_on")));
    m_uboProof->setText(fdDayPart(json::at(file, "ubo_proof_date")));
    const Json* owners = json::at(answer, "beneficial_owners");
    // An answer without owners empties the list rather than keeping the earlier one, so the rows
    // match the answer just applied.
    m_owners = owners ? fdList(*owners) : std::vector<Json>{};
    m_risk = amlRiskAnswers(answer);
    // From here on the pane counts as loaded: redraw() keeps the spinner for as long as this is
    // unset.
    m_answer = answer;
    // Comes after the fields are filled; it picks which of them show and moves the select along.
    setKind(amlClientKind(answer));
}

// Chooses the page from the state, in this order: a failure, then the spinner when nothing has
// loaded, then the content. For the content it remakes the status, owners and risk boxes; the
// identity fields are left alone, so it can run in the middle of typing.
void AmlPane::redraw()
{
    // Done before the early returns below, so the lasting buttons follow m_busy whichever page is
    // shown.
    for (const auto& action : m_actions)
        if (action)
            action->setEnabled(!m_busy);
    if (m_failure) {
        // The failure takes the pane's place, even over an earlier answer.
        if (m_failed)
            m_failed->deleteLater();
        m_failed = new ErrorMessage(*m_failure, [this] {
            // The failure is cleared first, otherwise redraw() would show it again. The pane then
            // returns to the earlier answer, or to the spinner if there was none, while load()
            // runs.
            m_failure.reset();
            redraw();
            launch(load(), u"fidu aml load"_s);
        });
        m_failed->setObjectName(u"fiduAmlFailed"_s);
        m_pages->addWidget(m_failed);
        m_pages->setCurrentWidget(m_failed);
        return;
    }
    if (!m_answer) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    m_pages->setCurrentWidget(m_content);
    const Json& answer = *m_answer;
    const Json file = fdMapAt(answer, "file");
    const Json status = fdMapAt(answer, "status");

    // Emptied before it is filled, as are the owners and risk boxes below; without that each
    // redraw would add a second copy.
    clearLayout(m_status);
    auto* badges = new QWidget;
    auto* flow = new FlowLayout(8, badges);
    const bool complete = fdTrue(status, "complete");
    auto* completeness = new StatusBadge(Strings::of(complete ? u"fd.aml.complete"_s : u"fd.aml.incomplete"_s),
                                         toneColour(complete ? Tone::green : Tone::red));
    completeness->setObjectName(u"fiduAmlCompleteness"_s);
    flow->addWidget(completeness);
    // An unrated file has no level and gets no badge. The same value is used again in the risk
    // result further down.
    const QString level = fdText(file, "risk_level");
    if (!level.isEmpty()) {
        auto* badge = new StatusBadge(fdCodeLabel(u"fd.aml.level."_s, level), toneColour(amlLevelTone(level)));
        badge->setObjectName(u"fiduAmlLevel"_s);
        flow->addWidget(badge);
    }
    if (fdTrue(status, "review_due"))
        flow->addWidget(new StatusBadge(Strings::of(u"fd.aml.review_due"_s), toneColour(Tone::amber)));
    if (fdTrue(status, "ubo_proof_stale"))
        flow->addWidget(new StatusBadge(Strings::of(u"fd.aml.ubo_stale"_s), toneColour(Tone::amber)));
    m_status->addWidget(badges);
    const QString missing = amlMissingLine(answer);
    // An empty line becomes an empty list, so that a file with nothing missing does not produce
    // one blank warning.
    auto* warnings = new FiduWarnings(missing.isEmpty() ? QStringList() : QStringList{missing}, false);
    warnings->setObjectName(u"fiduAmlMissing"_s);
    m_status->addWidget(warnings);
    const QString lang = cabinetLanguage();
    m_status->addWidget(styledLabel(
        Strings::of(u"fd.aml.dates"_s, {{u"verified"_s, fdDate(json::at(file, "verified_at"), lang, m_zone)},
                                        {u"review"_s, fdDate(json::at(status, "next_review_on"), lang, m_zone)},
                                        {u"purge"_s, fdDate(json::at(status, "purge_due_on"), lang, m_zone)}}),
        TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));

    clearLayout(m_ownersBox);
    if (m_owners.empty())
        m_ownersBox->addWidget(styledLabel(Strings::of(u"fd.aml.owners_empty"_s), TextStyle::bodySmall,
                                           {.wrap = true, .tone = TextTone::muted}));
    for (int i = 0; i < int(m_owners.size()); ++i) {
        auto* remove = iconButton(u"fiduAmlOwnerRemove"_s, u"delete_outline", u"common.delete"_s);
        remove->setEnabled(!m_busy);
        // The row keeps its position in m_owners. That stays right because apply() replaces the
        // owners and its callers redraw at once, which remakes the rows with new positions.
        connect(remove, &QToolButton::clicked, this, [this, i] { launch(removeOwner(i), u"fidu aml owner"_s); });
        m_ownersBox->addWidget(listRow(u"person", PaletteRole::inkMuted, fdText(m_owners[i], "name"),
                                       amlOwnerSubtitle(m_owners[i]), {remove}));
    }

    clearLayout(m_riskBox);
    auto* chips = new QWidget;
    auto* chipFlow = new FlowLayout(8, chips);
    // The chips are painted from m_risk and write back to it. This is what keeps a choice not yet
    // sent: run() redraws as it starts, and the chips made then show the same answers.
    for (const auto& [factor, answered] : m_risk) {
        auto* chip = new QPushButton(fdCodeLabel(u"fd.aml.factor."_s, factor));
        chip->setObjectName(u"fiduAmlFactor_"_s + factor);
        chip->setCheckable(true);
        // Set before toggled is connected, so painting a stored answer does not count as a change
        // by the user.
        chip->setChecked(answered);
        setButtonVariant(chip, ButtonVariant::Outlined);
        // The factor is copied into the lambda, since apply() replaces m_risk and a reference into
        // it would dangle.
        connect(chip, &QPushButton::toggled, this, [this, f = factor](bool on) { setRiskAnswer(f, on); });
        chipFlow->addWidget(chip);
    }
    m_riskBox->addWidget(chips);
    auto* compute = fiduButton(u"aml-risk"_s, u"fd.aml.risk_compute"_s, u"calculate", ButtonVariant::Tonal);
    // Made anew at each redraw, so it takes its state here instead of being listed in m_actions.
    compute->setEnabled(!m_busy);
    connect(compute, &QPushButton::clicked, this, [this] { launch(computeRisk(), u"fidu aml risk"_s); });
    m_riskBox->addWidget(compute, 0, Qt::AlignLeft);
    // The result line appears only when the file carries a score; before a first computation only
    // the chips, the button and the notice show.
    if (const Json* score = json::at(file, "risk_score")) {
        auto* result = styledLabel(
            Strings::of(u"fd.aml.risk_result"_s, {{u"score"_s, json::textOf(score)},
                                                  {u"level"_s, fdCodeLabel(u"fd.aml.level."_s, level)},
                                                  {u"date"_s, fdDate(json::at(file, "next_review_on"), lang, m_zone)}}),
            TextStyle::bodyMedium);
        result->setObjectName(u"fiduAmlRiskResult"_s);
        result->setWordWrap(true);
        m_riskBox->addWidget(result);
    }
    m_riskBox->addWidget(styledLabel(Strings::of(u"fd.aml.risk_notice"_s), TextStyle::bodySmall,
                                     {.wrap = true, .tone = TextTone::muted}));
}

// Reads the file and shows it. A failure is stored for redraw() and leaves m_answer untouched, so
// a retry can fall back on the earlier content while it runs.
QCoro::Task<void> AmlPane::load()
{
    QPointer<AmlPane> self(this);
    std::optional<QString> failure;
    Json answer;
    try {
        Json read = co_await m_api.fidu().fdAml(m_company.token());
        answer = std::move(read);
    } catch (...) {
        // Turned into text inside the handler, because std::current_exception() returns the error
        // only while it is being handled.
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        m_failure = failure;
    else
        apply(answer);
    redraw();
}

// The one path for this pane's writes: it locks the buttons, sends, reports, then refreshes. With
// reload true, an answer that holds a file is applied directly, saving a request; with reload
// false, or without a file in the answer, the pane is read again through load().
QCoro::Task<void> AmlPane::run(std::function<QCoro::Task<Json>()> action, QString messageKey, bool reload)
{
    // A second write is dropped without a message while one is under way. Nothing waits between
    // this test and the assignment below, so two calls cannot both pass.
    if (m_busy)
        co_return;
    QPointer<AmlPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    // Repaints with m_busy set, which disables the buttons for the length of the request.
    redraw();
    std::exception_ptr failure;
    std::optional<Json> answer;
    try {
        Json done = co_await action();
        answer = std::move(done);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared ahead of every redraw() below, and on failure too; otherwise the buttons would stay
    // disabled and later writes would be dropped.
    m_busy = false;
    if (failure) {
        // Nothing is applied after a failure, so the fields keep what was typed and the user can
        // send it again.
        fiduError(this, failure);
        redraw();
        co_return;
    }
    fiduDone(this, Strings::of(messageKey));
    if (reload && answer && json::at(*answer, "file")) {
        apply(*answer);
        redraw();
        co_return;
    }
    // Frees the buttons first; the earlier answer then stays on screen until load() brings the new
    // one.
    redraw();
    co_await load();
}

// Sends the identity and the relation in one body. The fields of both kinds are collected, hidden
// ones included, and amlIdentityBody() receives the kind beside them.
QCoro::Task<void> AmlPane::saveIdentity(bool verified)
{
    QMap<QString, QString> identity;
    for (auto it = m_identity.begin(); it != m_identity.end(); ++it)
        identity.insert(it.key(), it.value()->text());
    // All texts are read before the first wait, so what is sent is the form as it stood at the
    // click.
    const AmlRelation relation{.purpose = m_purpose->toPlainText(),
                               .verificationMethod = m_method->text(),
                               .startedOn = m_started->text(),
                               .endedOn = m_ended->text(),
                               .uboProofDate = m_uboProof->text()};
    Json body = amlIdentityBody(m_kind, identity, relation, verified);
    ApiClientFidu* fidu = &m_api.fidu();
    // The action owns copies of the token and the body and reads nothing from the pane, so it does
    // not depend on the pane still being there.
    std::function<QCoro::Task<Json>()> action = [fidu, token = m_company.publicToken, body] {
        return fidu->fdAmlUpdate(DossierToken{token}, body);
    };
    co_await run(std::move(action), u"fd.aml.saved"_s, true);
}

// Sends every factor with its answer, not just those switched on. With two factors a and b and
// only a chosen, the body is {"a": true, "b": false}.
QCoro::Task<void> AmlPane::computeRisk()
{
    Json answers = Json::object();
    for (const auto& [factor, yes] : m_risk)
        answers[json::toUtf8(factor)] = yes;
    ApiClientFidu* fidu = &m_api.fidu();
    std::function<QCoro::Task<Json>()> action = [fidu, token = m_company.publicToken, answers] {
        return fidu->fdAmlRisk(DossierToken{token}, answers);
    };
    // With false, run() reads the file again after the write, and the score shown comes from that
    // reading.
    co_await run(std::move(action), u"fd.aml.risk_saved"_s, false);
}

// Takes the complete list of owners to keep, not a change to it: addOwner() and removeOwner() both
// pass the unchanged owners along.
QCoro::Task<void> AmlPane::sendOwners(std::vector<Json> owners)
{
    ApiClientFidu* fidu = &m_api.fidu();
    std::function<QCoro::Task<Json>()> action = [fidu, token = m_company.publicToken, owners] {
        return fidu->fdAmlOwners(DossierToken{token}, owners);
    };
    co_await run(std::move(action), u"fd.aml.owners_saved"_s, false);
}

// Asks for an owner in a dialog, then sends the present owners followed by the new one.
QCoro::Task<void> AmlPane::addOwner()
{
    // Keeps the dialog from opening during a write. run() tests again later, because another write
    // may start while the dialog is open.
    if (m_busy)
        co_return;
    QPointer<AmlPane> self(this);
    auto form = std::make_shared<OwnerForm>();
    // The first control type is the starting choice, so the list of types must not be empty.
    form->controlType = amlControlTypes().front();
    auto* dialog = cabinetDialog(u"fiduOwnerDialog"_s, u"person_add", Strings::of(u"fd.aml.owner_add"_s));
    auto* content = new QWidget;
    content->setFixedWidth(kOwnerDialogWidth);
    auto* column = fiduColumn(content);
    column->setSpacing(8);
    auto* name = lineField(u"fiduOwnerName"_s);
    auto* birth = lineField(u"fiduOwnerBirth"_s, {}, u"AAAA-MM-JJ"_s);
    auto* nationality = lineField(u"fiduOwnerNationality"_s, u"BE"_s);
    nationality->setMaxLength(2);
    auto* pct = lineField(u"fiduOwnerPct"_s);
    // Only a hint to on-screen keyboards, not a filter: other text can still be typed, and
    // ownerFormFaults() judges it on save.
    pct->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QList<std::pair<QVariant, QString>> controls;
    for (const QString& type : amlControlTypes())
        controls.append({type, Strings::of(u"fd.aml.control."_s + type)});
    auto* control = fiduSelect(u"fiduOwnerControl"_s, controls, form->controlType, [form](const QVariant& v) {
        if (!v.toString().isEmpty())
            form->controlType = v.toString();
    });
    column->addWidget(labelled(u"fd.aml.owner_name"_s, name));
    column->addWidget(labelled(u"fd.aml.owner_birth"_s, birth));
    column->addWidget(labelled(u"fd.aml.owner_nationality"_s, nationality));
    column->addWidget(labelled(u"fd.aml.owner_pct"_s, pct));
    column->addWidget(labelled(u"fd.aml.owner_control"_s, control));
    // One message for whatever is wrong, hidden until a save is refused. The nationality and the
    // percentage are also marked in place.
    auto* refusal = styledLabel(Strings::of(u"fd.aml.owner_invalid"_s), TextStyle::bodySmall,
                                {.wrap = true, .tone = TextTone::muted});
    refusal->setObjectName(u"fiduOwnerInvalid"_s);
    setTextColour(refusal, Palette::current().error());
    refusal->hide();
    column->addWidget(refusal);
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, QVariant());
    auto* save = new QPushButton(Strings::of(u"common.save"_s));
    save->setObjectName(u"confirm"_s);
    setButtonVariant(save, ButtonVariant::Filled);
    // What does not read is marked and the dialog stays: nothing typed is dropped unseen.
    QObject::connect(save, &QPushButton::clicked, dialog, [=] {
        // The control type lives in the shared form, written by the select, so it is read back
        // here; the assignment below replaces the whole form and would otherwise lose it.
        OwnerForm typed{name->text(), birth->text(), nationality->text(), pct->text(), form->controlType};
        const QStringList faults = ownerFormFaults(typed);
        // Called with false as well as true, so a mark left by an earlier attempt goes away once
        // its fault is corrected.
        markInvalid(nationality, faults.contains(u"nationality"_s));
        markInvalid(pct, faults.contains(u"ownership_pct"_s));
        refusal->setVisible(!faults.isEmpty());
        if (!faults.isEmpty())
            return;
        *form = typed;
        dialog->finish(QVariant(true));
    });
    dialog->addAction(save);
    // Queued to run after the dialog is shown, since the field is not in a window yet and could
    // not take the focus now. The field is also the receiver, so the call is dropped if it is
    // deleted first.
    QMetaObject::invokeMethod(
        name, [name] { name->setFocus(); }, Qt::QueuedConnection);
    const std::optional<QVariant> answer = co_await showCabinetDialog(this, dialog);
    if (!self || !answer || !answer->toBool())
        co_return;
    // A form that gives no owner ends here, before anything is sent.
    const std::optional<Json> added = ownerFromForm(*form);
    if (!added)
        co_return;
    std::vector<Json> owners;
    // The owners are read now, after the dialog, so a list that changed while it was open is the
    // one sent. Each goes through amlOwnerPayload(), which makes the form to send from the form
    // listed.
    for (const Json& owner : m_owners)
        owners.push_back(amlOwnerPayload(owner));
    owners.push_back(*added);
    co_await sendOwners(std::move(owners));
}

// Sends the owners without the one at this position. With three owners and index 1, those at 0 and
// 2 are sent; removing the last one left sends an empty list.
QCoro::Task<void> AmlPane::removeOwner(int index)
{
    // The index comes from a row painted earlier, so it is checked against the current list before
    // use.
    if (m_busy || index < 0 || index >= int(m_owners.size()))
        co_return;
    std::vector<Json> owners;
    for (int i = 0; i < int(m_owners.size()); ++i)
        if (i != index)
            owners.push_back(amlOwnerPayload(m_owners[i]));
    co_await sendOwners(std::move(owners));
}

// ---- engagement letters -------------------------------------------------------------------------

LetterPane::LetterPane(ApiClient& api, Company company, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_zone(std::move(zone))
{
    setObjectName(u"fiduLetterPane"_s);
    auto* listBody = new QWidget;
    m_area = fiduColumn(listBody);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"description", Strings::of(u"fd.letter.list_title"_s),
                                      Strings::of(u"fd.letter.list_subtitle"_s), {}, listBody));

    auto* formBody = new QWidget;
    auto* form = fiduColumn(formBody);
    form->setSpacing(8);
    auto* short_ = new QWidget;
    auto* flow = new FlowLayout(12, short_);
    // Long texts get a two-line field across the full width, the others a single line in the flow.
    // m_fields keeps them as plain widgets because the two types differ; readers cast them back.
    for (const QString& key : letterFieldKeys()) {
        const bool wide = key == u"mission_scope" || key == u"liability";
        QWidget* field = wide ? static_cast<QWidget*>(twoLines(u"fiduLetter_"_s + key))
                              : static_cast<QWidget*>(lineField(u"fiduLetter_"_s + key));
        m_fields.insert(key, field);
        auto* row = labelled(u"fd.letter.field."_s + key, field);
        if (wide) {
            form->addWidget(row);
        } else {
            row->setMinimumWidth(260);
            flow->addWidget(row);
        }
    }
    // The wide rows were appended during the loop, so the block of short fields is put in front of
    // them here, whatever the order of the keys.
    form->insertWidget(0, short_);
    auto* noticeError = styledLabel(Strings::of(u"fd.letter.notice_invalid"_s), TextStyle::bodySmall,
                                    {.wrap = true, .tone = TextTone::muted});
    noticeError->setObjectName(u"fiduLetterNoticeInvalid"_s);
    setTextColour(noticeError, Palette::current().error());
    noticeError->hide();
    m_noticeError = noticeError;
    form->addWidget(noticeError);
    auto* create = fiduButton(u"letter-create"_s, u"fd.letter.create"_s, u"note_add", ButtonVariant::Filled);
    // this-> is needed because the local button of the same name hides the method.
    connect(create, &QPushButton::clicked, this, [this] { launch(this->create(), u"fidu letter"_s); });
    m_create = create;
    form->addWidget(create, 0, Qt::AlignLeft);
    column->addWidget(new FiduSection(u"note_add", Strings::of(u"fd.letter.new_title"_s),
                                      Strings::of(u"fd.letter.new_subtitle"_s), {}, formBody));
    column->addWidget(new FiduNotYet({u"fd.notyet.letter_pdf"_s, u"fd.notyet.esign"_s}));
    column->addStretch(1);
    reload();
}

// Gives null for an unknown key and also for the two-line fields, which are not QLineEdit; callers
// have to test the result.
QLineEdit* LetterPane::field(const QString& key) const { return qobject_cast<QLineEdit*>(m_fields.value(key)); }

// The letters have no call of their own here: they arrive inside the anti-money-laundering answer,
// from which list() takes them.
void LetterPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const DossierToken token = m_company.token();
    m_area->addWidget(new FiduLoader(
        u"fiduLetters"_s,
        [client, token]() -> QCoro::Task<Json> {
            Json answer = co_await client->fidu().fdAml(token);
            co_return answer;
        },
        [this](const Json& answer, std::function<void()>) { return list(answer); }));
}

QWidget* LetterPane::list(const Json& answer)
{
    const Json* listed = json::at(answer, "engagement_letters");
    // A missing list of letters reads as an empty one, so both cases show the same text.
    const std::vector<Json> letters = listed ? fdList(*listed) : std::vector<Json>{};
    if (letters.empty()) {
        auto* empty = styledLabel(Strings::of(u"fd.letter.empty"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"fiduLettersEmpty"_s);
        return empty;
    }
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    for (const Json& letter : letters) {
        // The read button keeps only the id, and open() fetches the letter itself by it.
        const std::int64_t id = json::int_(json::at(letter, "id"));
        const QString status = fdText(letter, "status");
        auto* read = iconButton(u"fiduLetterRead"_s, u"visibility", u"fd.letter.read"_s);
        connect(read, &QToolButton::clicked, this, [this, id] { launch(open(id), u"fidu letter open"_s); });
        auto* menuButton = iconButton(u"fiduLetterStatus"_s, u"more_vert", u"fd.letter.change_status"_s);
        // The menu opens on a plain click; the button has no action of its own besides the menu.
        menuButton->setPopupMode(QToolButton::InstantPopup);
        hideMenuIndicator(menuButton);
        // The statuses this letter may move to from its present one; each becomes a menu entry
        // that calls changeStatus().
        const QStringList targets = letterTargets(status);
        // The button is the parent because QToolButton::setMenu() does not take ownership; this
        // way the menu is deleted along with the row.
        auto* menu = new QMenu(menuButton);
        for (const QString& target : targets) {
            QAction* entry = menu->addAction(Strings::of(u"fd.letter.to."_s + target));
            entry->setObjectName(u"fiduLetterTo_"_s + target);
            connect(entry, &QAction::triggered, this,
                    [this, id, target] { launch(changeStatus(id, target), u"fidu letter status"_s); });
        }
        // Told once the menu is up (queued behind its showing), for the runs that drive it.
        connect(menu, &QMenu::aboutToShow, menu, [menu] {
            QMetaObject::invokeMethod(
                menu, [] { qCDebug(lcUi).noquote() << "fidu letter menu open"; }, Qt::QueuedConnection);
        });
        menuButton->setMenu(menu);
        // With no status to move to, the button is disabled rather than opening an empty menu.
        menuButton->setEnabled(!targets.isEmpty());
        const PaletteRole colour = status == u"signed" ? PaletteRole::success : PaletteRole::inkMuted;
        auto* row =
            listRow(u"article", colour,
                    Strings::of(u"fd.letter.item"_s, {{u"id"_s, QString::number(id)},
                                                      {u"status"_s, fdCodeLabel(u"fd.letter.status."_s, status)}}),
                    letterSubtitle(letter, cabinetLanguage(), m_zone), {read, menuButton});
        row->setObjectName(u"fiduLetterRow"_s);
        column->addWidget(row);
    }
    return holder;
}

// Checks the form, creates the letter, then reloads the list and shows the new letter's text. The
// notice is checked before anything is locked or sent, so a refusal leaves the form ready for
// correction.
QCoro::Task<void> LetterPane::create()
{
    if (m_busy)
        co_return;
    QPointer<LetterPane> self(this);
    QMap<QString, QString> typed;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        // The two field types share no way of reading their text, so each is tried in turn.
        if (auto* line = qobject_cast<QLineEdit*>(it.value()))
            typed.insert(it.key(), line->text());
        else if (auto* area = qobject_cast<QPlainTextEdit*>(it.value()))
            typed.insert(it.key(), area->toPlainText());
    }
    const LetterReading reading = letterBody(typed);
    // A notice typed in words is refused here rather than sent as nothing.
    if (QLineEdit* notice = field(u"notice_months"_s))
        markInvalid(notice, reading.noticeInvalid);
    if (m_noticeError)
        m_noticeError->setVisible(reading.noticeInvalid);
    if (reading.noticeInvalid)
        co_return;
    const FiduKeepFocus keepFocus(this);
    // Stays set until the new letter's dialog is closed, because show() is awaited below; a second
    // letter cannot be created before that.
    m_busy = true;
    if (m_create)
        m_create->setEnabled(false);
    std::exception_ptr failure;
    try {
        Json made = co_await m_api.fidu().fdLetterCreate(m_company.token(), reading.body);
        // Tested inside the try block, since both the reload and the dialog need the pane. If it
        // is gone, the letter has been created and there is nothing left to show.
        if (self) {
            reload();
            co_await show(std::move(made));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    // Reached after success and after failure alike, so the button always comes back while the
    // pane exists.
    m_busy = false;
    if (m_create)
        m_create->setEnabled(true);
}

// Fetches the letter by id and shows it. It ignores m_busy, since reading changes nothing; errors
// of the fetch and of the dialog are both reported at the end.
QCoro::Task<void> LetterPane::open(std::int64_t id)
{
    QPointer<LetterPane> self(this);
    std::exception_ptr failure;
    try {
        Json letter = co_await m_api.fidu().fdLetter(m_company.token(), id);
        if (self)
            co_await show(std::move(letter));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        fiduError(this, failure);
}

// Shows a letter's text, read only, with copy and close. The answer is not used, and no member is
// read after the wait, so the callers' own tests of the pane are enough.
QCoro::Task<void> LetterPane::show(Json letter)
{
    const QString content = fdText(letter, "content");
    auto* dialog = cabinetDialog(
        u"fiduLetterDialog"_s, u"description",
        Strings::of(u"fd.letter.content_title"_s, {{u"id"_s, QString::number(json::int_(json::at(letter, "id")))}}));
    auto* text = new QPlainTextEdit(content);
    text->setObjectName(u"fiduLetterContent"_s);
    text->setReadOnly(true);
    text->setFixedSize(kLetterWidth, kLetterHeight);
    dialog->setContent(text);
    auto* copy = new QPushButton(Strings::of(u"fd.letter.copy"_s));
    copy->setObjectName(u"fiduLetterCopy"_s);
    setButtonVariant(copy, ButtonVariant::Outlined);
    // The lambda has its own copy of the text. Copying also closes the dialog.
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, content] {
        QGuiApplication::clipboard()->setText(content);
        dialog->finish(QVariant(true));
    });
    dialog->addAction(copy);
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, true, QVariant());
    co_await showCabinetDialog(this, dialog);
}

// Moves a letter to another status, then reloads the list, which also renews the menus as they
// depend on the status. Moving to signed first asks for a file, which is sent together with the
// status.
QCoro::Task<void> LetterPane::changeStatus(std::int64_t id, QString target)
{
    QPointer<LetterPane> self(this);
    const FiduKeepFocus keepFocus(this);
    std::exception_ptr failure;
    try {
        if (target == u"signed") {
            const QString title = Strings::of(u"fd.letter.to.signed"_s);
            const QStringList extensions{u"pdf"_s, u"jpg"_s, u"jpeg"_s, u"png"_s};
            std::optional<PickedFile> picked = co_await fiduPick(this, title, extensions);
            // Without a chosen file the coroutine ends quietly: nothing has been sent, and the
            // letter keeps its status.
            if (!self || !picked)
                co_return;
            ApiClientFidu* fidu = &m_api.fidu();
            // The name is copied out of the picked file here, before the next statement moves that
            // file away. The path is supplied later by sendPickedFile(), which calls this
            // function.
            std::function<QCoro::Task<Json>(QString)> send = [fidu, token = m_company.publicToken, id,
                                                              name = picked->name](QString path) {
                return fidu->fdLetterStatus(DossierToken{token}, id, u"signed"_s, name, path);
            };
            co_await sendPickedFile(std::move(*picked), std::move(send));
        } else {
            co_await m_api.fidu().fdLetterStatus(m_company.token(), id, target);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // After a failure the list is not read again; the rows still show the status from before the
    // attempt.
    if (failure) {
        fiduError(this, failure);
        co_return;
    }
    reload();
}

} // namespace kv
