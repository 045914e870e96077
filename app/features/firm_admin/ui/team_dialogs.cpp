/*
 * Builds the dialogs of team administration and waits for their answers. The three that edit
 * something keep their state in a form object shared by the widgets' handlers and the waiting
 * coroutine: handlers write to the form, the widgets show what it holds, and the result is read
 * from it after the dialog has closed. Every dialog is shown through runDialog(), which turns the
 * answer into a plain yes or no, so dismissing a dialog counts as cancelling it. Nothing is sent
 * to the service here; the caller gets the choice and acts on it.
 */
#include "features/firm_admin/ui/team_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "features/firm_admin/logic/member_forms.h"
#include "features/firm_admin/logic/team_rules.h"
#include "features/firm_admin/logic/temp_password_rules.h"
#include "features/firm_admin/ui/team_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/secret_clipboard.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMemberWidth = 480;
constexpr int kMemberCompaniesWidth = 440;
constexpr int kCompanyMembersWidth = 480;
// The three heights are upper limits for the scrolling lists: longer lists scroll instead of
// stretching the dialog.
constexpr int kChecklistHeight = 220;
constexpr int kMemberCompaniesHeight = 320;
constexpr int kCompanyMembersHeight = 420;
constexpr int kRoleSelectWidth = 180;
constexpr int kPasswordWidth = 480;
constexpr int kLabelColumn = 120;
constexpr int kDialogThumb = 28;
constexpr auto kCopiedFor = std::chrono::seconds(2);

// The role itself is the item's value and the label is looked up under prefix + role:
// "team.company_role." with "encoder" reads the string "team.company_role.encoder". A new role
// therefore needs a string under each prefix it is used with.
QList<SelectItem> roleItems(const QStringList& roles, const QString& prefix)
{
    QList<SelectItem> items;
    for (const QString& r : roles)
        items.append({r, Strings::of(prefix + r), {}});
    return items;
}

SelectField* roleSelect(const QStringList& roles, const QString& prefix, const QString& current, QWidget* parent)
{
    auto* select = new SelectField(parent);
    select->setItems(roleItems(roles, prefix));
    select->setValue(current);
    return select;
}

// A scrolling column of rows, at most `height` tall.
std::pair<QScrollArea*, QVBoxLayout*> scrollingColumn(int height)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the width of the scroll area; otherwise it would keep its own
    // size and the rows would not fill the dialog.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(height);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The scroll area owns the inner widget from here on, and the caller gets the column only to
    // add rows to it.
    scroll->setWidget(inner);
    return {scroll, column};
}

QWidget* checkRow(const QString& objectName, const QString& title, const QString& subtitle, bool checked,
                  bool mutedTitle, QWidget* trailing, std::function<void(bool)> toggled)
{
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* box = new QCheckBox;
    box->setObjectName(u"check"_s);
    // Set before the signal is connected below, so the starting state does not reach `toggled` as
    // if the user had clicked.
    box->setChecked(checked);
    line->addWidget(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(title);
    // Names are data typed by people; as plain text, a "<b>" in one is shown as written instead of
    // being taken for markup.
    name->setTextFormat(Qt::PlainText);
    if (mutedTitle)
        setTextTone(name, TextTone::muted);
    texts->addWidget(name);
    if (!subtitle.isEmpty())
        texts->addWidget(styledLabel(subtitle, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
    line->addLayout(texts, 1);
    if (trailing)
        line->addWidget(trailing);
    // The function is called without a test, and an empty std::function would throw, so callers
    // with nothing to do pass an empty lambda. The row is the context, which ends the connection
    // with it.
    QObject::connect(box, &QCheckBox::toggled, row, [toggled](bool on) { toggled(on); });
    return row;
}

// The dialog comes back without a parent. Each caller must pass it on to runDialog(), which shows
// it or deletes it.
WideAlertDialog* teamDialog(const QString& objectName, const QString& title, const QString& icon)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(objectName);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon, PaletteRole::accent));
    dialog->setTitle(title);
    return dialog;
}

QCoro::Task<bool> runDialog(QWidget* context, WideAlertDialog* dialog, QString name, bool dismissible = true)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        // Without a navigator nobody takes the dialog over, so it is deleted here with its
        // content, and the caller sees the same answer as a cancel.
        delete dialog;
        co_return false;
    }
    DialogOptions options;
    options.name = std::move(name);
    options.barrierDismissible = dismissible;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Closing without an answer gives no value and cancelling gives false; both become false, and
    // only an answer of true counts as yes.
    co_return answer.has_value() && answer->toBool();
}

// The assignment dialogs' "common.cancel" and "common.save"; answers whether it was saved.
QCoro::Task<bool> runSaveDialog(QWidget* context, WideAlertDialog* dialog, QString name)
{
    // Unlike the member form's save button, these answers close the dialog at once, which suits
    // forms that have nothing to check.
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"common.save"_s), u"save"_s, true, true);
    co_return co_await runDialog(context, dialog, std::move(name));
}

} // namespace

// ---- the member form --------------------------------------------------------------------------

QCoro::Task<std::optional<Json>> askMember(QWidget* context, Firm firm, std::optional<FirmMember> member)
{
    // Shared, because the handlers live in the dialog's widgets while result() is read after the
    // dialog has closed; the coroutine's own reference keeps the form until then.
    auto form = std::make_shared<team::MemberForm>(firm, member);
    const QString title = form->isEdit() ? Strings::of(u"team.edit_member"_s, {{u"name"_s, member->name}})
                                         : Strings::of(u"team.add_member"_s);
    auto* dialog = teamDialog(u"memberDialog"_s, title, u"group"_s);
    auto* content = new QWidget;
    content->setMinimumWidth(kMemberWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    // Stays null when a member is edited, as the address can be given only for a new one. The save
    // handler and the first focus test for that.
    FormField* email = nullptr;
    if (!form->isEdit()) {
        email = new FormField(u"email"_s);
        email->setLabel(Strings::of(u"team.email"_s));
        email->edit()->setText(form->email);
        QObject::connect(email->edit(), &QLineEdit::textChanged, content,
                         [form](const QString& t) { form->email = t; });
        column->addWidget(email);
    }
    auto* name = new FormField(u"name"_s);
    name->setLabel(Strings::of(u"team.name"_s));
    name->edit()->setText(form->name);
    QObject::connect(name->edit(), &QLineEdit::textChanged, content, [form](const QString& t) { form->name = t; });
    column->addWidget(name);

    auto* password = new FormField(u"password"_s);
    password->setLabel(Strings::of(form->passwordLabelKey()));
    password->edit()->setEchoMode(QLineEdit::Password);
    // The hint belongs to a new member alone; the label above also depends on the form, through
    // passwordLabelKey().
    if (!form->isEdit())
        password->setNote(Strings::of(u"team.password_hint"_s));
    if (form->brevalundAccount()) {
        // Such an account gets no password here: the field is disabled and has no eye button, so
        // the form's password keeps its starting value.
        password->edit()->setEnabled(false);
    } else {
        auto shown = std::make_shared<bool>(false);
        // The handler needs the action that addEyeButton() has yet to return. It captures this
        // holder, which is filled by the assignment below, before a click can come.
        auto eye = std::make_shared<QAction*>(nullptr);
        QLineEdit* edit = password->edit();
        *eye = addEyeButton(edit, [edit, shown, eye] {
            *shown = !*shown;
            applyEye(*eye, edit, *shown);
        });
        // Brings the icon and the field in line with `shown`, which starts as hidden.
        applyEye(*eye, edit, false);
    }
    QObject::connect(password->edit(), &QLineEdit::textChanged, content,
                     [form](const QString& t) { form->password = t; });
    column->addWidget(password);

    auto* roleLabel =
        styledLabel(Strings::of(u"team.role"_s), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
    column->addWidget(roleLabel);
    auto* role = roleSelect(team::firmRoles(), u"team.role."_s, form->role(), content);
    role->setObjectName(u"role"_s);
    column->addWidget(role);
    auto* managerHint =
        styledLabel(Strings::of(u"team.manager_hint"_s), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
    managerHint->setObjectName(u"managerHint"_s);
    column->addWidget(managerHint);

    if (form->isEdit()) {
        auto* activeRow = new QWidget;
        activeRow->setObjectName(u"activeRow"_s);
        auto* line = new QHBoxLayout(activeRow);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel;
        auto* toggle = new KvSwitch;
        toggle->setObjectName(u"active"_s);
        toggle->setInteractive(true);
        // Switch and label are both set from the form, so they cannot disagree. The lambda holds
        // plain pointers and is copied into the handler below, whose context is the row that
        // contains both.
        auto apply = [form, label, toggle] {
            toggle->setValue(form->active);
            label->setText(Strings::of(form->active ? u"team.active"_s : u"team.inactive"_s));
        };
        apply();
        // The switch reports a wish; it is the form that changes first, and apply() then moves the
        // switch.
        QObject::connect(toggle, &KvSwitch::toggleRequested, activeRow, [form, apply](bool on) {
            form->active = on;
            apply();
        });
        line->addWidget(label, 1);
        line->addWidget(toggle);
        column->addWidget(activeRow);
    }

    // Stays null for an edit, and for a firm without dossiers, so whoever touches it must test it
    // first. An existing member's dossiers are chosen in askMemberCompanies().
    QWidget* checklist = nullptr;
    if (!form->isEdit() && !firm.companies.empty()) {
        checklist = new QWidget;
        checklist->setObjectName(u"checklist"_s);
        auto* list = new QVBoxLayout(checklist);
        list->setContentsMargins(0, 0, 0, 0);
        list->addWidget(styledLabel(Strings::of(u"team.tab_companies"_s), TextStyle::bodySmall,
                                    {.wrap = true, .tone = TextTone::muted}));
        auto [scroll, rows] = scrollingColumn(kChecklistHeight);
        for (const FirmCompany& c : firm.companies)
            rows->addWidget(checkRow(u"company_"_s + c.publicToken, c.name, c.code.value_or(QString()), false, false,
                                     nullptr, [form, token = c.publicToken](bool on) { form->tick(token, on); }));
        // Takes up the spare height, so a few rows stay together at the top instead of spreading
        // out.
        rows->addStretch(1);
        list->addWidget(scroll);
        column->addWidget(checklist);
    }
    // The role decides whether the hint and the checklist show. Both change the height of the
    // content, so the dialog is placed again after them.
    auto applyRole = [form, managerHint, checklist, dialog] {
        managerHint->setVisible(form->managerRole());
        if (checklist)
            checklist->setVisible(form->showsChecklist());
        dialog->placeAgain();
    };
    // The select is set from the form and not from the incoming value, so it shows the role the
    // form really holds.
    QObject::connect(role, &SelectField::changeRequested, content, [form, role, applyRole](const QVariant& v) {
        form->setRole(v.toString());
        role->setValue(form->role());
        applyRole();
    });
    // The starting state is set without applyRole(): the content is not in the dialog yet, so
    // there is nothing to place again.
    managerHint->setVisible(form->managerRole());
    if (checklist)
        checklist->setVisible(form->showsChecklist());

    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    // A plain action and not an answer: an answer would close the dialog, while this one has to
    // stay open as long as the form has errors.
    auto* save = makeButton(u"save"_s, ButtonVariant::Filled);
    save->setText(Strings::of(form->isEdit() ? u"common.save"_s : u"common.create"_s));
    QObject::connect(save, &QPushButton::clicked, dialog, [form, dialog, email, name, password] {
        // Maps a field's name to the key of its message. A field that is missing from the map gets
        // an empty text, which clears what an earlier press showed: with email and name wrong,
        // then email corrected, the second press clears email and keeps name marked.
        const auto errors = form->errors();
        auto errorOf = [&](const char* field) {
            const auto it = errors.find(QString::fromLatin1(field));
            return it == errors.end() ? QString() : Strings::of(it->second);
        };
        if (email)
            email->setError(errorOf("email"));
        name->setError(errorOf("name"));
        password->setError(errorOf("password"));
        // Error lines appear and vanish under the fields, so the dialog's height may have changed
        // even when it stays open.
        dialog->placeAgain();
        if (errors.empty())
            dialog->finish(true);
    });
    dialog->addAction(save);
    if (email)
        email->edit()->setFocus();

    const bool saved = co_await runDialog(context, dialog, u"memberDialog"_s);
    if (!saved)
        co_return std::nullopt;
    // Reached only through finish(true), so the form had no errors when save was pressed.
    co_return form->result();
}

// ---- a member's dossiers ------------------------------------------------------------------

QCoro::Task<std::optional<MemberCompaniesChoice>> askMemberCompanies(QWidget* context, Firm firm, FirmMember member)
{
    // Filled from the member, so the dialog opens with the present role and dossiers, and saving
    // untouched gives these back.
    auto form = std::make_shared<team::MemberCompaniesForm>(member);
    auto* dialog = teamDialog(u"memberCompaniesDialog"_s,
                              Strings::of(u"team.companies_of"_s, {{u"name"_s, member.name}}), u"group"_s);
    auto* content = new QWidget;
    content->setMinimumWidth(kMemberCompaniesWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(styledLabel(Strings::of(u"team.company_role"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    // One role for the whole choice: it goes with each ticked dossier. Roles that differ by member
    // are set from the dossier's side, in askCompanyMembers().
    auto* role = roleSelect(team::dossierRoles(), u"team.company_role."_s, form->role(), content);
    role->setObjectName(u"role"_s);
    QObject::connect(role, &SelectField::changeRequested, content, [form, role](const QVariant& v) {
        form->setRole(v.toString());
        role->setValue(form->role());
    });
    column->addWidget(role);
    // A firm without dossiers gets a line of text in place of the list; the dialog can still be
    // saved.
    if (firm.companies.empty()) {
        auto* empty = styledLabel(Strings::of(u"team.empty_companies"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"empty"_s);
        column->addWidget(empty);
    } else {
        auto [scroll, rows] = scrollingColumn(kMemberCompaniesHeight);
        // The tick comes from the form, and the handler keeps a copy of the token, since `c` is
        // only a reference into the firm.
        for (const FirmCompany& c : firm.companies)
            rows->addWidget(checkRow(u"company_"_s + c.publicToken, c.name, c.code.value_or(QString()),
                                     form->ticked(c.publicToken), false, new PictureTile(c, kDialogThumb),
                                     [form, token = c.publicToken](bool on) { form->tick(token, on); }));
        rows->addStretch(1);
        column->addWidget(scroll);
    }
    dialog->setContent(content);
    const bool saved = co_await runSaveDialog(context, dialog, u"memberCompaniesDialog"_s);
    if (!saved)
        co_return std::nullopt;
    // The whole choice and not the difference: with the role "encoder" and dossiers A and C
    // ticked, the caller gets "encoder" with the tokens of A and C, whatever was ticked before.
    co_return MemberCompaniesChoice{form->role(), form->tokens()};
}

// ---- a dossier's members ------------------------------------------------------------------

QCoro::Task<std::optional<Json>> askCompanyMembers(QWidget* context, Firm firm, FirmCompany company)
{
    // Here the role belongs to each member, so the form is asked by member id for both the tick
    // and the role.
    auto form = std::make_shared<team::CompanyMembersForm>(company);
    auto* dialog = teamDialog(u"companyMembersDialog"_s, Strings::of(u"team.members_of"_s, {{u"name"_s, company.name}}),
                              u"group"_s);
    auto* content = new QWidget;
    content->setMinimumWidth(kCompanyMembersWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto [scroll, rows] = scrollingColumn(kCompanyMembersHeight);
    // Splits the members into those whose role already opens every dossier and those who can be
    // assigned to this one. The pointers serve to build the rows; the handlers keep the id
    // instead.
    const team::CompanyMembersRows listed = team::companyMembersRows(firm);
    for (const FirmMember* m : listed.fullAccess) {
        // Shown ticked for information only. The row is disabled and its handler is empty, so
        // these members do not enter the form through this dialog.
        auto* row = checkRow(u"full_"_s + QString::number(m->id), m->name,
                             Strings::of(u"team.role."_s + m->role) + u" · "_s + Strings::of(u"team.full_access"_s),
                             true, false, nullptr, [](bool) {});
        row->setEnabled(false);
        rows->addWidget(row);
    }
    for (const FirmMember* m : listed.assignable) {
        // "encoder" is what the select shows while the form has no role for the member; showing it
        // writes nothing to the form.
        auto* select = roleSelect(team::dossierRoles(), u"team.company_role."_s,
                                  form->roleOf(m->id).value_or(u"encoder"_s), nullptr);
        select->setObjectName(u"role"_s);
        select->setFixedWidth(kRoleSelectWidth);
        select->setVisible(form->ticked(m->id));
        // Copied out of the member, so the handlers depend on the number and not on the pointer.
        const std::int64_t id = m->id;
        QObject::connect(select, &SelectField::changeRequested, select, [form, select, id](const QVariant& v) {
            form->setRole(id, v.toString());
            select->setValue(form->roleOf(id).value_or(u"encoder"_s));
        });
        rows->addWidget(checkRow(u"member_"_s + QString::number(id), m->name, m->email, form->ticked(id), !m->isActive,
                                 select, [form, select, id](bool on) {
                                     // The tick goes first, because the role is read back from the
                                     // form right after it. The select then shows that role, and
                                     // is visible only beside a ticked member.
                                     form->tick(id, on);
                                     select->setValue(form->roleOf(id).value_or(u"encoder"_s));
                                     select->setVisible(on);
                                 }));
    }
    // Can stand under rows of members with full access: it says that nobody is left to assign, not
    // that the firm has no members.
    if (listed.assignable.empty()) {
        auto* none = styledLabel(Strings::of(u"team.no_members"_s), TextStyle::bodySmall,
                                 {.wrap = true, .tone = TextTone::muted});
        none->setObjectName(u"noMembers"_s);
        rows->addWidget(none);
    }
    rows->addStretch(1);
    column->addWidget(scroll);
    dialog->setContent(content);
    const bool saved = co_await runSaveDialog(context, dialog, u"companyMembersDialog"_s);
    if (!saved)
        co_return std::nullopt;
    co_return form->result();
}

// ---- questions and notices ----------------------------------------------------------------

QCoro::Task<bool> askTeamQuestion(QWidget* context, TeamQuestion question)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(question.name);
    dialog->setTone(question.tone);
    // Icon, title, note and the button's icon are optional; an empty string leaves each of them
    // out.
    if (!question.icon.isEmpty())
        dialog->setIcon(makeIcon(question.icon, PaletteRole::ink));
    if (!question.title.isEmpty())
        dialog->setTitle(question.title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* body = new QLabel(question.body);
    body->setObjectName(u"body"_s);
    // The text may contain names from outside, such as the shop's in a link request, so markup in
    // it is not interpreted.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    column->addWidget(body);
    if (!question.note.isEmpty())
        column->addWidget(styledLabel(question.note, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
    // Zero or less sets no limit. A positive width is a maximum, so a short question may be
    // narrower.
    if (question.width > 0)
        content->setMaximumWidth(question.width);
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    QPushButton* yes = dialog->addAnswer(question.action, u"confirm"_s, true, true);
    if (!question.actionIcon.isEmpty())
        yes->setIcon(makeIcon(question.actionIcon, PaletteRole::onAccent));
    // Cancelling, dismissing and having no navigator all give false, so the caller goes ahead only
    // after a press of the action's button.
    co_return co_await runDialog(context, dialog, question.name);
}

QCoro::Task<void> showTeamNotice(QWidget* context, QString title, QString message, QString name)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"error_outline", PaletteRole::error));
    dialog->setTitle(title);
    dialog->setContentText(message);
    // The single answer only closes the notice; its value is dropped, and the caller resumes once
    // the notice has gone.
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, true, true);
    (void)co_await runDialog(context, dialog, name);
}

// ---- the temporary password -----------------------------------------------------------------

QCoro::Task<void> showTemporaryPassword(QWidget* context, TemporaryPasswordView view)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"temporaryPasswordDialog"_s);
    // The password is shown just this once, so a stray click must not close the dialog. The
    // navigator is told the same by the last argument of runDialog() at the end.
    dialog->setDismissible(false);
    // When the mail did not go out, this dialog is the way left to pass the password on: tone,
    // icon and title change, and a paragraph further down says so.
    if (view.emailFailed) {
        dialog->setTone(DialogTone::danger);
        dialog->setIcon(makeIcon(u"mark_email_unread", PaletteRole::error));
        dialog->setTitle(Strings::of(u"mpw.email_failed_title"_s));
    } else {
        dialog->setTone(DialogTone::warning);
        dialog->setIcon(makeIcon(u"key", PaletteRole::warning));
        dialog->setTitle(Strings::of(u"mpw.result_title"_s));
    }
    // Made without a parent, so it does not go with the dialog and can still be told, at the end,
    // that the view has closed.
    auto* clipboard = new SecretClipboard(view.password, view.timers);
    // Turns null once the clipboard object is deleted; the copy buttons and the last step test it
    // for that reason.
    QPointer<SecretClipboard> secret(clipboard);

    auto* content = new QWidget;
    content->setMaximumWidth(kPasswordWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (view.emailFailed) {
        auto* failed = new QLabel(Strings::of(u"mpw.email_failed"_s));
        failed->setObjectName(u"emailFailed"_s);
        failed->setWordWrap(true);
        column->addWidget(failed);
    }
    // The fixed label width lines the values up under each other. They are plain text that can be
    // selected with the mouse, so each can also be copied alone.
    auto labelled = [column](const QString& objectName, const QString& label, const QString& value) {
        auto* line = new QHBoxLayout;
        auto* l = styledLabel(label, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
        l->setFixedWidth(kLabelColumn);
        line->addWidget(l);
        auto* v = new QLabel(value);
        v->setObjectName(objectName);
        v->setTextFormat(Qt::PlainText);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont f = v->font();
        f.setWeight(QFont::DemiBold);
        v->setFont(f);
        line->addWidget(v, 1);
        column->addLayout(line);
    };
    labelled(u"login"_s, Strings::of(u"mpw.login_label"_s), view.member.email);
    labelled(u"link"_s, Strings::of(u"mpw.link_label"_s), view.webApp);
    column->addWidget(styledLabel(Strings::of(u"mpw.password_label"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));

    auto* box = new QFrame;
    box->setObjectName(u"passwordBox"_s);
    box->setFrameShape(QFrame::StyledPanel);
    auto* boxLine = new QHBoxLayout(box);
    auto* pw = new QLabel(view.password);
    pw->setObjectName(u"password"_s);
    pw->setTextFormat(Qt::PlainText);
    pw->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = TextStyles::mono(20);
    mono.setBold(true);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    pw->setFont(mono);
    boxLine->addWidget(pw, 1);
    auto* copy = makeButton(u"copy"_s, ButtonVariant::Tonal);
    copy->setText(Strings::of(u"mpw.copy"_s));
    copy->setIcon(makeIcon(u"content_copy", PaletteRole::accent));
    boxLine->addWidget(copy);
    column->addWidget(box);

    const QString expiry = temp_password::expiryText(view.expiresAt, view.zone);
    // Without an expiry the line is left out altogether, as its sentence needs a date.
    if (view.expiresAt) {
        auto* expires = styledLabel(Strings::of(u"mpw.expires"_s, {{u"date"_s, expiry}, {u"name"_s, view.member.name}}),
                                    TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
        expires->setObjectName(u"expires"_s);
        column->addWidget(expires);
    }
    auto* onceLine = new QHBoxLayout;
    auto* eye = new QLabel;
    // The amber is chosen for the dark or the light theme at this moment; the picture is not made
    // again if the theme changes while the dialog is open.
    eye->setPixmap(makeIcon(u"visibility_off", warningAmber(Palette::current().roles.dark)).pixmap(16, 16));
    onceLine->addWidget(eye);
    onceLine->addWidget(
        styledLabel(Strings::of(u"mpw.result_once"_s), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}),
        1);
    column->addLayout(onceLine);
    dialog->setContent(content);

    const QString password = view.password;
    // Copying goes through the secret clipboard, so that it knows what was copied when
    // viewClosed() is called. The password is captured by value, since the handler runs long after
    // this line.
    QObject::connect(copy, &QPushButton::clicked, dialog, [secret, password, dialog] {
        if (secret)
            secret->copy(password);
        MessageBar::show(dialog, Strings::of(u"mpw.copied"_s), toneColour(Tone::green), kCopiedFor);
    });
    auto* copyAll = makeButton(u"copyAll"_s, ButtonVariant::Text);
    copyAll->setText(Strings::of(u"mpw.copy_all"_s));
    copyAll->setIcon(makeIcon(u"content_copy", PaletteRole::accent));
    // Put together once from the same values the dialog shows, so the copied text agrees with the
    // screen.
    const QString all =
        temp_password::copyAllText(view.member.email, view.password, view.webApp, view.expiresAt, view.zone);
    QObject::connect(copyAll, &QPushButton::clicked, dialog, [secret, all, dialog] {
        if (secret)
            secret->copy(all);
        MessageBar::show(dialog, Strings::of(u"mpw.copied_all"_s), toneColour(Tone::green), kCopiedFor);
    });
    // An action leaves the dialog open, so both copies can be made one after the other; "done" is
    // the answer that closes it.
    dialog->addAction(copyAll);
    dialog->addAnswer(Strings::of(u"mpw.done"_s), u"done"_s, true, true);

    (void)co_await runDialog(context, dialog, u"temporaryPasswordDialog"_s, false);
    // Comes after the wait, and also when no navigator could show the dialog, so the clipboard
    // object learns in either case that the password is no longer on view.
    if (secret)
        secret->viewClosed();
}

} // namespace kv
