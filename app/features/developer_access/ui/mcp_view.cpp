/*
 * Builds the assistant access screen: the server address, the user's status by firm, connection
 * steps, tokens, connected apps and a policy card for each firm the user manages. Two live
 * queries, one for the status and one for the tokens, feed the view, and a change in either one
 * makes the whole column again from their current values. Actions run as coroutines that mark a
 * key busy, rebuild, call the server and then reload the token list. Policy cards load and save on
 * their own, survive the view's rebuilds, and ask for a fresh status after a successful save.
 * Since widgets can go away during a wait, the coroutines check a QPointer to their owner before
 * touching it again.
 */
#include "features/developer_access/ui/mcp_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/developer_access/ui/developer_dialogs.h"
#include "features/developer_access/ui/developer_page.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/secret_clipboard.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/mcp.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::developer;

namespace {

// Passed by openMcpView to the page that holds the view; the token dialog has its own minimum
// width below.
constexpr int kViewWidth = 900;
constexpr int kMcpTokenDialogWidth = 460;

// Picks the badge colour from the normalised level, so the comparison is made on what knownLevel
// returns and not on the raw server text. Whatever is neither "write" nor "read", "off" among
// them, falls through to the muted colour.
PaletteRole levelRole(const QString& level)
{
    const QString known = knownLevel(level);
    if (known == u"write")
        return PaletteRole::warning;
    if (known == u"read")
        return PaletteRole::success;
    return PaletteRole::inkMuted;
}

// A framed card: icon, bold title, muted hint, an optional control at the right, then the body.
struct Card {
    FormCard* frame = nullptr;
    QVBoxLayout* body = nullptr;
};

// The frame has no parent when it is returned: it belongs to nobody until the caller puts it in a
// layout. The body already holds the heading line, so what callers add lands below it. The name is
// more than a label for the frame: McpView::rebuild finds the tokens card by "mcpTokens" to decide
// where the keyboard goes.
Card card(const QString& name, QStringView icon, const QString& title, const QString& hint, QWidget* action = nullptr)
{
    Card out;
    out.frame = new FormCard;
    out.frame->setObjectName(name);
    out.body = new QVBoxLayout(out.frame);
    auto* top = new QHBoxLayout;
    auto* mark = new QLabel;
    setIconPixmap(mark, icon, PaletteRole::accent, 22);
    top->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(title, {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    texts->addWidget(textLabel(hint, {.wrap = true, .tone = TextTone::muted}));
    top->addLayout(texts, 1);
    // A null action leaves the right side empty, which lets callers pass a control that exists
    // only in some states, such as the saving spinner of the policy card or the create button of
    // the tokens card.
    if (action)
        top->addWidget(action, 0, Qt::AlignTop);
    out.body->addLayout(top);
    return out;
}

// What the dialog collects and newToken sends. The scopes are filled in by askMcpToken before the
// dialog opens, so a request made elsewhere would start with none.
struct McpTokenRequest {
    QString name;
    QStringList scopes;
    // Must agree with the value the expiry field shows at first. The field writes here only when
    // the user changes it, so a different default would send a lifetime other than the one on
    // screen.
    int days = 90;
};

// Asks for the name, access and lifetime of a new token, and gives nothing when the dialog is
// cancelled or closed. The field handlers write into one shared request as the user goes along,
// and a copy of it is returned once the dialog finishes with true. The handlers hold the shared
// pointer themselves, so the request lives as long as whichever of them lives longest.
QCoro::Task<std::optional<McpTokenRequest>> askMcpToken(QWidget* context)
{
    auto request = std::make_shared<McpTokenRequest>();
    request->scopes = {u"read"_s};
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"mcpTokenDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"key", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"mcp.tokens.new"_s));
    // The submit handler closes the dialog through this guard, which turns null if the dialog is
    // destroyed first.
    QPointer<WideAlertDialog> guard(dialog);
    auto* content = new QWidget;
    content->setMinimumWidth(kMcpTokenDialogWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* name = new FormField(u"mcpTokenName"_s);
    name->setLabel(Strings::of(u"mcp.tokens.name"_s));
    column->addWidget(name);
    column->addWidget(
        textLabel(Strings::of(u"mcp.tokens.access"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    auto* read = new QRadioButton(Strings::of(u"mcp.tokens.scope_read"_s));
    read->setObjectName(u"scopeRead"_s);
    // Matches the "read" scope set at the top; the toggled handler below has not run yet when the
    // dialog opens, so the two starting values have to be kept equal by hand.
    read->setChecked(true);
    auto* write = new QRadioButton(Strings::of(u"mcp.tokens.scope_write"_s));
    write->setObjectName(u"scopeWrite"_s);
    // Listening to this one button is enough. Radio buttons under the same parent exclude each
    // other, so choosing "read" switches "write" off and the handler runs with false, which puts
    // the scopes back to read alone. Write access is sent as both scopes, "read" and "write".
    QObject::connect(write, &QRadioButton::toggled, content, [request](bool on) {
        request->scopes = on ? QStringList{u"read"_s, u"write"_s} : QStringList{u"read"_s};
    });
    column->addWidget(read);
    column->addWidget(write);
    auto* expiry = new SelectField;
    expiry->setObjectName(u"mcpTokenExpiry"_s);
    QList<SelectItem> items;
    for (int days : {30, 90, 180})
        items << SelectItem{days, Strings::of(u"mcp.tokens.days"_s, {{u"n"_s, QString::number(days)}}), {}};
    items << SelectItem{365, Strings::of(u"dev.tokens.expiry.year"_s), {}};
    expiry->setItems(items);
    expiry->setValue(90);
    // The handler sets the picked value on the field itself, so that the field and the request
    // hold the same number. A value that is not valid counts as 90 days, and the field then shows
    // 90 as well.
    QObject::connect(expiry, &SelectField::changeRequested, content, [request, expiry](const QVariant& value) {
        request->days = value.isValid() ? value.toInt() : 90;
        expiry->setValue(request->days);
    });
    column->addWidget(
        textLabel(Strings::of(u"mcp.tokens.expiry"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    column->addWidget(expiry);
    dialog->setContent(content);
    // Shared by the Enter key and the create button, so both apply the same check. The name is
    // trimmed first: three spaces become an empty name, the error shows and the dialog stays open.
    // With a usable name the error is cleared by the empty string and the dialog finishes with
    // true.
    auto submit = [request, name, guard] {
        request->name = name->text().trimmed();
        name->setError(request->name.isEmpty() ? Strings::of(u"mcp.tokens.name_required"_s) : QString());
        if (!request->name.isEmpty() && guard)
            guard->finish(true);
    };
    QObject::connect(name->edit(), &QLineEdit::returnPressed, content, submit);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    auto* create = makeButton(u"create"_s, ButtonVariant::Filled);
    create->setText(Strings::of(u"dev.create"_s));
    QObject::connect(create, &QPushButton::clicked, content, submit);
    dialog->addAction(create);
    name->edit()->setFocus();
    const std::optional<QVariant> answer = co_await runDeveloperDialog(context, dialog, u"mcpTokenDialog"_s, true);
    // No answer at all and an answer of false are treated alike, and what was typed is dropped
    // with the request.
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return *request;
}

} // namespace

McpView::McpView(ApiClient& api, QString firm, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_session(session)
{
    setObjectName(u"mcpView"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The queries capture the client and not the view, so a load never reaches through the view's
    // own members. The client therefore has to outlive the loads.
    ApiClient* client = &m_api;
    m_status = new LiveQuery<Json>([client]() -> QCoro::Task<Json> { co_return co_await client->mcp().mcpStatus(); },
                                   {}, this);
    m_tokens = new LiveQuery<std::vector<McpToken>>(
        [client]() -> QCoro::Task<std::vector<McpToken>> {
            // The raw rows become typed tokens inside the query, so the rest of the view deals
            // only with McpToken. An exception thrown while a row is read ends the load just as a
            // failed call does.
            const std::vector<Json> rows = co_await client->mcp().mcpTokens();
            std::vector<McpToken> out;
            for (const Json& row : rows)
                out.push_back(McpToken::read(row));
            co_return out;
        },
        {}, this);
    // Connected before the first reload, so a change reported as soon as a query starts is not
    // missed. The constructor does not call rebuild itself: the first content of the column comes
    // through these signals.
    connect(m_status, &LiveQueryBase::changed, this, &McpView::rebuild);
    connect(m_tokens, &LiveQueryBase::changed, this, &McpView::rebuild);
    reload();
}

// This body runs before QWidget deletes its children, so the queries, which are children of the
// view, can still be disposed here while the view's members exist.
McpView::~McpView()
{
    if (m_status)
        m_status->dispose();
    if (m_tokens)
        m_tokens->dispose();
}

// Starts both loads without waiting for either. They may answer in any order, which is why each
// card checks the state of its own query when it is built.
void McpView::reload()
{
    m_status->run();
    m_tokens->run();
}

// Chooses the box shown in place of a card's content; null tells the caller to show the content.
// The order matters. A "not enabled" status wins even over a value already loaded. Next, a value
// that is present hides any other failure, so a failed reload keeps the earlier content on screen.
// Only with no value does the spinner or the error with its retry appear. Callers rely on null
// meaning that the value is there, and read it without a further check.
QWidget* McpView::loadState(std::exception_ptr failure, bool present, std::function<void()> retry)
{
    if (const auto status = failureStatus(failure); status && notEnabled(*status)) {
        auto* box = new QWidget;
        box->setObjectName(u"comingSoon"_s);
        auto* line = new QHBoxLayout(box);
        line->addWidget(new StatusBadge(Strings::of(u"dev.soon"_s), PaletteRole::accent,
                                        makeIcon(u"schedule", PaletteRole::accent)));
        line->addWidget(textLabel(Strings::of(u"mcp.soon"_s), {.wrap = true, .tone = TextTone::muted}), 1);
        return box;
    }
    if (present)
        return nullptr;
    if (!failure)
        return new Spinner(18);
    return new ErrorMessage(failureText(failure), std::move(retry));
}

void McpView::rebuild()
{
    // The view is made again for every busy mark and every answer: the keyboard keeps its place,
    // in a policy card too (the same card, moved into the new column). A revoked token hands it
    // to the same button of the row taking its place, or of the row now last; the last one gone,
    // to the button making a new one, once the list is read again.
    const bool onTheTokens = [this] {
        // Looked up before the column is cleared, since the focused button may be gone afterwards.
        // The answer is used at the end of the method. With no focused widget the result is false,
        // because isAncestorOf finds no parent chain to follow from null.
        QWidget* focused = QApplication::focusWidget();
        for (QWidget* card : findChildren<QWidget*>(u"mcpTokens"_s, Qt::FindDirectChildrenOnly))
            if (card->isAncestorOf(focused))
                return true;
        return false;
    }();
    const FocusKeep keep(m_focus, this);
    // The policy cards keep their state across rebuilds: take them out before the clearing.
    for (const auto& card : std::as_const(m_policies))
        if (card)
            card->setParent(nullptr);
    // Removes the previous cards, which are then built anew from the queries and the busy set.
    // State that must last longer than one rebuild has to live in a member, as m_busy and
    // m_policies do.
    clearLayout(m_column);
    m_column->addWidget(headerCard());
    if (m_session && m_session->demo().active.value())
        m_column->addWidget(
            textLabel(Strings::of(u"mcp.demo"_s), {.name = u"mcpDemo"_s, .wrap = true, .tone = TextTone::muted}));
    m_column->addWidget(statusCard());
    m_column->addWidget(howToCard());
    m_column->addWidget(tokensCard(false));
    m_column->addWidget(tokensCard(true));
    // Policy cards need the firms of the status answer, so none is added before the first one
    // arrives. A firm the user cannot manage still has its row in the status card, but gets no
    // policy card here.
    if (m_status->value()) {
        const McpStatus status = readStatus(*m_status->value(), m_firm, ApiClientMcp::demoServerUrl());
        for (const McpFirmStatus& firm : status.firms) {
            if (!firm.canManage)
                continue;
            // One card per firm token. Looking up an unknown token adds a null entry, which the
            // test below turns into a new card; a firm seen before gets its existing card back,
            // with the policy it has loaded and any save under way. The QPointer also makes a
            // destroyed card read as null, so a new one takes its place.
            QPointer<QWidget>& card = m_policies[firm.token];
            if (!card) {
                QPointer<McpView> self(this);
                // The callback runs after a saved policy and reloads only the status, because the
                // level shown there can depend on the policy. It goes through a QPointer as the
                // card can call it after a wait.
                card = new McpPolicyCard(m_api, firm, [self] {
                    if (self && self->m_status)
                        self->m_status->run();
                });
                card->setObjectName(u"policy-"_s + firm.token);
            }
            m_column->addWidget(card);
        }
    }
    m_column->addStretch(1);
    showAddedNow(m_column);
    // Moves the keyboard only if it was in the tokens card, nothing has taken it since, the list
    // is not loading and no token row is left. Without the loading check, the column built during
    // a first load would look like an empty list. App rows have another name and do not count.
    if (onTheTokens && !QApplication::focusWidget() && !m_tokens->loading()
        && findChildren<QWidget*>(u"mcpTokenRow"_s).isEmpty())
        if (auto* create = findChild<QWidget*>(u"newMcpToken"_s); create && create->isEnabled())
            create->setFocus(Qt::OtherFocusReason);
    Q_EMIT rebuilt();
}

QWidget* McpView::headerCard()
{
    // Until a status has arrived the card shows the demo address, so the line is never blank while
    // loading. The next change of the status query rebuilds the card with the address from the
    // answer.
    const QString url = m_status->value()
                            ? readStatus(*m_status->value(), m_firm, ApiClientMcp::demoServerUrl()).serverUrl
                            : ApiClientMcp::demoServerUrl();
    Card c = card(u"mcpHeader"_s, u"auto_awesome", Strings::of(u"mcp.title"_s), Strings::of(u"mcp.intro"_s));
    c.body->addWidget(
        textLabel(Strings::of(u"mcp.server_url"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    auto* line = new QHBoxLayout;
    auto* address = textLabel(url, {.name = u"serverUrl"_s, .wrap = true, .tone = TextTone::ink});
    // The label can be selected by mouse, so the address can be copied by hand as well as with the
    // button.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(address, 1);
    auto* copyButton = new QToolButton;
    copyButton->setObjectName(u"copyUrl"_s);
    copyButton->setAutoRaise(true);
    copyButton->setIcon(makeIcon(u"content_copy", PaletteRole::accent));
    copyButton->setToolTip(Strings::of(u"mcp.copy"_s));
    connect(copyButton, &QToolButton::clicked, this, [this, url] { copy(url); });
    line->addWidget(copyButton);
    c.body->addLayout(line);
    return c.frame;
}

void McpView::copy(const QString& text)
{
    // An address is no secret, but the same clipboard rules keep every copy alike.
    auto* clipboard = new SecretClipboard(text);
    clipboard->copy(text);
    clipboard->viewClosed();
    developerSnack(this, Strings::of(u"mcp.copied"_s));
}

// Shows one row for each firm in the status, whether or not the user manages it. The status is
// read again from the stored Json on each build and nothing of it is cached in the view.
QWidget* McpView::statusCard()
{
    Card c = card(u"mcpStatus"_s, u"shield", Strings::of(u"mcp.status.title"_s), Strings::of(u"mcp.status.hint"_s));
    // The retry of the error box holds the query weakly, so pressing it after the query is gone
    // does nothing.
    QPointer<LiveQuery<Json>> query = m_status;
    if (QWidget* state = loadState(m_status->error(), m_status->value().has_value(), [query] {
            if (query)
                query->run();
        })) {
        c.body->addWidget(state);
        return c.frame;
    }
    const McpStatus status = readStatus(*m_status->value(), m_firm, ApiClientMcp::demoServerUrl());
    if (status.firms.empty())
        c.body->addWidget(textLabel(Strings::of(u"mcp.status.no_firm"_s),
                                    {.name = u"noFirm"_s, .wrap = true, .tone = TextTone::muted}));
    for (const McpFirmStatus& firm : status.firms) {
        auto* row = new QWidget;
        row->setObjectName(u"firmStatus"_s);
        auto* column = new QVBoxLayout(row);
        auto* top = new QHBoxLayout;
        top->addWidget(textLabel(firm.name, {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        top->addWidget(firm.enabled ? new StatusBadge(Strings::of(u"mcp.status.enabled"_s), PaletteRole::success,
                                                      makeIcon(u"check_circle", PaletteRole::success))
                                    : new StatusBadge(Strings::of(u"mcp.status.disabled"_s), PaletteRole::inkMuted,
                                                      makeIcon(u"do_not_disturb_on", PaletteRole::inkMuted)));
        top->addStretch(1);
        column->addLayout(top);
        auto* second = new QHBoxLayout;
        if (!firm.myRole.isEmpty())
            second->addWidget(textLabel(Strings::of(u"mcp.status.role"_s, {{u"role"_s, roleLabel(firm.myRole)}}),
                                        {.wrap = true, .tone = TextTone::muted}));
        const QString level = firm.shownLevel();
        second->addWidget(new StatusBadge(
            Strings::of(u"mcp.status.level"_s, {{u"level"_s, Strings::of(levelKey(level))}}), levelRole(level)));
        second->addStretch(1);
        column->addLayout(second);
        if (!firm.enabled)
            column->addWidget(
                textLabel(Strings::of(u"mcp.status.ask_admin"_s), {.wrap = true, .tone = TextTone::muted}));
        c.body->addWidget(row);
    }
    if (status.independentDossiers > 0)
        c.body->addWidget(
            textLabel(Strings::of(u"mcp.status.independent"_s, {{u"n"_s, QString::number(status.independentDossiers)}}),
                      {.wrap = true, .tone = TextTone::muted}));
    if (status.noAccess)
        c.body->addWidget(textLabel(Strings::of(u"mcp.status.no_access"_s),
                                    {.name = u"noAccess"_s, .wrap = true, .tone = TextTone::error}));
    return c.frame;
}

QWidget* McpView::howToCard()
{
    const QString url = m_status->value()
                            ? readStatus(*m_status->value(), m_firm, ApiClientMcp::demoServerUrl()).serverUrl
                            : ApiClientMcp::demoServerUrl();
    Card c = card(u"mcpHowTo"_s, u"link", Strings::of(u"mcp.howto.title"_s), Strings::of(u"mcp.howto.hint"_s));
    const QString steps[] = {u"mcp.howto.step1"_s, u"mcp.howto.step2"_s, u"mcp.howto.step3"_s, u"mcp.howto.step4"_s,
                             u"mcp.howto.step5"_s};
    // The bound has to equal the number of entries in the array above. Numbering starts at one, so
    // index 0 gives "1. " and index 4 gives "5. ".
    for (int step = 0; step < 5; ++step)
        c.body->addWidget(textLabel(QString::number(step + 1) + u". "_s + Strings::of(steps[step], {{u"url"_s, url}}),
                                    {.wrap = true, .tone = TextTone::ink}));
    c.body->addWidget(textLabel(Strings::of(u"mcp.howto.writes"_s), {.wrap = true, .tone = TextTone::muted}));
    c.body->addWidget(
        textLabel(Strings::of(u"mcp.howto.alt_title"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    c.body->addWidget(textLabel(Strings::of(u"mcp.howto.alt"_s), {.wrap = true, .tone = TextTone::muted}));
    c.body->addWidget(
        textLabel(u"Authorization: Bearer kvm_…"_s, {.name = u"bearerExample"_s, .wrap = true, .tone = TextTone::ink}));
    return c.frame;
}

// Builds either of two cards from the same query: with `apps` the tokens that came through OAuth,
// without it those the user created. Both cards therefore load, fail and refresh together, and
// each shows its own empty text when the list holds only tokens of the other kind.
QWidget* McpView::tokensCard(bool apps)
{
    QPushButton* create = nullptr;
    // Only the user's own tokens can be created here, and the button is left out while the server
    // answers that the feature is not enabled. Another failure keeps the button, since creating
    // may still work when listing did not. The first failureStatus is tested so that the second
    // one is not read when empty.
    if (!apps && !(failureStatus(m_tokens->error()) && notEnabled(*failureStatus(m_tokens->error())))) {
        create = makeButton(u"newMcpToken"_s, ButtonVariant::Tonal);
        create->setText(Strings::of(u"mcp.tokens.new"_s));
        create->setIcon(makeIcon(u"add", PaletteRole::accent));
        // Uses the key that newToken puts in m_busy. The button is made anew on each rebuild, so
        // its state has to come from the set and not from the old button.
        create->setEnabled(!m_busy.contains(u"token-new"_s));
        connect(create, &QPushButton::clicked, this, [this] { launch(newToken(), u"new assistant token"_s); });
    }
    Card c = apps ? card(u"mcpApps"_s, u"apps", Strings::of(u"mcp.apps.title"_s), Strings::of(u"mcp.apps.hint"_s))
                  : card(u"mcpTokens"_s, u"key", Strings::of(u"mcp.tokens.title"_s), Strings::of(u"mcp.tokens.hint"_s),
                         create);
    QPointer<LiveQuery<std::vector<McpToken>>> query = m_tokens;
    if (QWidget* state = loadState(m_tokens->error(), m_tokens->value().has_value(), [query] {
            if (query)
                query->run();
        })) {
        c.body->addWidget(state);
        return c.frame;
    }
    // Taken once for the whole card, so that the expiry text and its colour cannot disagree about
    // a token that expires while the rows are being built.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString zone = Session::zoneOf(m_session);
    int shown = 0;
    for (const McpToken& token : *m_tokens->value()) {
        if (token.isOauth() != apps)
            continue;
        ++shown;
        auto* row = new QWidget;
        row->setObjectName(apps ? u"appRow"_s : u"mcpTokenRow"_s);
        row->setProperty("tokenId", token.id);
        auto* line = new QHBoxLayout(row);
        auto* texts = new QVBoxLayout;
        auto* top = new QHBoxLayout;
        top->addWidget(textLabel(token.label().isEmpty() ? u"#"_s + token.id : token.label(),
                                 {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        top->addWidget(
            new StatusBadge(Strings::of(token.canWrite() ? u"mcp.tokens.scope_write"_s : u"mcp.tokens.scope_read"_s),
                            levelRole(token.canWrite() ? u"write"_s : u"read"_s)));
        top->addStretch(1);
        texts->addLayout(top);
        QStringList parts;
        // An absent company list means the token covers all companies. Up to three are listed by
        // name, and from four on only the number is given: three entries read "A, B, C", four read
        // as a count of 4.
        parts << (token.companies ? (token.companies->size() > 3 ? Strings::of(
                                         u"dev.tokens.scope_n"_s, {{u"n"_s, QString::number(token.companies->size())}})
                                                                 : token.companies->join(u", "_s))
                                  : Strings::of(u"dev.tokens.scope_all"_s));
        // The date is taken after the instant is moved to the user's zone. An expiry at 23:30 UTC
        // falls on the next day for someone one hour ahead, and that is the day shown.
        if (token.expiresAt)
            parts << Strings::of(token.expired(now) ? u"dev.tokens.expired"_s : u"dev.tokens.expires_on"_s,
                                 {{u"date"_s, dateFormat().format(UserTime::wallIn(zone, *token.expiresAt).date())}});
        parts << (token.lastUsedAt ? Strings::of(u"dev.tokens.last_used"_s,
                                                 {{u"date"_s, dateTimeFormat(zone).format(*token.lastUsedAt)}})
                                   : Strings::of(u"dev.tokens.never_used"_s));
        texts->addWidget(textLabel(parts.join(u" · "_s),
                                   {.wrap = true, .tone = token.expired(now) ? TextTone::error : TextTone::muted}));
        line->addLayout(texts, 1);
        // The delete call names the token by its id, so a row without one gets no button.
        if (!token.id.isEmpty()) {
            auto* remove = new QToolButton;
            remove->setObjectName(apps ? u"disconnectApp"_s : u"revokeMcpToken"_s);
            remove->setAutoRaise(true);
            remove->setIcon(makeIcon(apps ? u"link_off" : u"delete", PaletteRole::error));
            remove->setToolTip(Strings::of(apps ? u"mcp.apps.disconnect"_s : u"mcp.tokens.revoke"_s));
            // The key must be spelled as in revoke, or the button would stay active while its own
            // request runs.
            remove->setEnabled(!m_busy.contains(u"token-"_s + token.id));
            connect(remove, &QToolButton::clicked, this,
                    [this, token] { launch(revoke(token), u"revoke assistant token"_s); });
            line->addWidget(remove);
        }
        c.body->addWidget(row);
    }
    if (shown == 0)
        c.body->addWidget(textLabel(Strings::of(apps ? u"mcp.apps.empty"_s : u"mcp.tokens.empty"_s),
                                    {.name = u"emptyText"_s, .wrap = true, .tone = TextTone::muted}));
    return c.frame;
}

// Asks, creates, reloads the list and then shows the secret. A cancelled dialog ends it with no
// request sent. While the request runs, the "token-new" key keeps the create button off.
QCoro::Task<void> McpView::newToken()
{
    QPointer<McpView> self(this);
    const std::optional<McpTokenRequest> request = co_await askMcpToken(this);
    // The view is tested first: the dialog may have stayed open for a long time, and m_api below
    // can be read only while the view exists.
    if (!self || !request)
        co_return;
    // The step gives no result of its own, so the new secret travels out through this shared
    // string. It stays empty if the call throws.
    auto created = std::make_shared<QString>();
    ApiClient* client = &m_api;
    const McpTokenRequest wanted = *request;
    // The mark changes the busy set and rebuilds at once, since the buttons read the set only when
    // they are made. It may be called after the view has closed, and then does nothing.
    BusySwitch mark = [self](bool on) {
        if (!self)
            return;
        if (on)
            self->m_busy.insert(u"token-new"_s);
        else
            self->m_busy.remove(u"token-new"_s);
        self->rebuild();
    };
    ActionStep step = [client, wanted, created]() -> QCoro::Task<void> {
        const Json answer =
            co_await client->mcp().createMcpToken(std::nullopt, wanted.days, wanted.name, wanted.scopes);
        *created = createdToken(answer);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    if (!result.done()) {
        const auto refusal = result.failureAs<ApiException>();
        // A server without the feature gets the "coming soon" text instead of the general message.
        // Neither that answer nor the demo mode refusal is flagged as an error in the snack; other
        // failures are.
        const bool soon = refusal && refusal->statusCode && notEnabled(*refusal->statusCode);
        developerSnack(this, soon ? Strings::of(u"mcp.soon"_s) : result.message,
                       !soon && !(refusal && refusal->code == u"demo_mode"_s));
        co_return;
    }
    // The reload is started before the secret is shown, so the new row can arrive while that
    // dialog is still open. An answer that holds no secret skips the dialog and still refreshes
    // the list.
    m_tokens->run();
    if (!created->isEmpty())
        co_await showSecretOnce(this, Strings::of(u"mcp.tokens.created_title"_s),
                                Strings::of(u"mcp.tokens.created_hint"_s), *created);
}

// Serves both the user's tokens and the connected apps; only the wording depends on the kind. The
// token is taken by value because the row whose button started this may be rebuilt during the
// question, and the copy lives in the coroutine.
QCoro::Task<void> McpView::revoke(McpToken token)
{
    QPointer<McpView> self(this);
    const QString title = Strings::of(token.isOauth() ? u"mcp.apps.disconnect_title"_s : u"mcp.tokens.revoke_title"_s);
    const QString text = Strings::of(u"mcp.tokens.revoke_confirm"_s, {{u"name"_s, token.label()}});
    const QString confirm = Strings::of(token.isOauth() ? u"mcp.apps.disconnect"_s : u"mcp.tokens.revoke"_s);
    const bool yes = co_await askDeveloperQuestion(this, u"revokeMcpQuestion"_s, title, text, confirm);
    if (!self || !yes)
        co_return;
    // Each token has its own key, so only the button of this row is switched off and other tokens
    // can still be revoked meanwhile.
    const QString key = u"token-"_s + token.id;
    ApiClient* client = &m_api;
    const QString id = token.id;
    BusySwitch mark = [self, key](bool on) {
        if (!self)
            return;
        if (on)
            self->m_busy.insert(key);
        else
            self->m_busy.remove(key);
        self->rebuild();
    };
    ActionStep step = [client, id]() -> QCoro::Task<void> { co_await client->mcp().deleteMcpToken(id); };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    // A failure leaves the list as it was, with no reload. The row goes only when the list read
    // after a successful deletion no longer holds the token.
    if (!result.done()) {
        developerSnack(this, result.message, true);
        co_return;
    }
    developerSnack(this, Strings::of(u"mcp.tokens.revoked"_s));
    m_tokens->run();
}

// ---- the firm's policy --------------------------------------------------------------------

McpPolicyCard::McpPolicyCard(ApiClient& api, McpFirmStatus firm, std::function<void()> saved, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_saved(std::move(saved))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    launch(load(), u"assistant policy"_s);
}

// Runs at construction and again from the retry button. The old failure is cleared before the
// first rebuild, so a retry shows the spinner in place of the error.
QCoro::Task<void> McpPolicyCard::load()
{
    QPointer<McpPolicyCard> self(this);
    m_failure = nullptr;
    rebuild();
    try {
        const Json answer = co_await m_api.mcp().firmMcpPolicy(m_firm.token);
        if (!self)
            co_return;
        // Read into a local first: if the answer cannot be parsed, the exception goes to the
        // handler below and m_policy is left untouched. A bad answer thus ends in the same error
        // box as a failed call.
        McpPolicy policy = McpPolicy::read(answer);
        m_policy = std::move(policy);
    } catch (...) {
        if (!self)
            co_return;
        m_failure = std::current_exception();
    }
    rebuild();
}

void McpPolicyCard::rebuild()
{
    // The card is made again for every choice saved, as the save starts and as it ends: the
    // keyboard stays on the choice it made, and waits while the saving keeps the choices off.
    const FocusKeep keep(m_focus, this);
    clearLayout(m_column);
    fill();
    showAddedNow(m_column);
    Q_EMIT rebuilt();
}

// Fills the emptied column according to the card's state: "coming soon" for a feature not enabled,
// then the error or the spinner while no policy is held, then the controls. Below the second test
// m_policy is known to be set. Only load sets m_failure, so a refused save does not bring the
// error box here.
void McpPolicyCard::fill()
{
    auto* spinner = m_saving ? new Spinner(16) : nullptr;
    Card c =
        card(u"policyCard"_s, u"admin_panel_settings", Strings::of(u"mcp.policy.title"_s, {{u"firm"_s, m_firm.name}}),
             Strings::of(u"mcp.policy.hint"_s), spinner);
    m_column->addWidget(c.frame);
    const auto status = failureStatus(m_failure);
    if (status && notEnabled(*status)) {
        c.body->addWidget(textLabel(Strings::of(u"mcp.soon"_s), {.wrap = true, .tone = TextTone::muted}));
        return;
    }
    if (!m_policy) {
        QPointer<McpPolicyCard> self(this);
        c.body->addWidget(m_failure ? static_cast<QWidget*>(new ErrorMessage(failureText(m_failure),
                                                                             [self] {
                                                                                 if (self)
                                                                                     launch(self->load(),
                                                                                            u"assistant policy"_s);
                                                                             }))
                                    : static_cast<QWidget*>(new Spinner(18)));
        return;
    }
    const McpPolicy& policy = *m_policy;
    // The roles and members can be changed only by a manager, with the policy switched on and no
    // save running. The main switch below leaves out the `enabled` condition, since otherwise a
    // policy once switched off could not be switched on again.
    const bool editable = policy.canManage && policy.enabled && !m_saving;
    auto* enableLine = new QHBoxLayout;
    auto* enableTexts = new QVBoxLayout;
    enableTexts->addWidget(
        textLabel(Strings::of(u"mcp.policy.enable"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    enableTexts->addWidget(
        textLabel(Strings::of(u"mcp.policy.enable_hint"_s), {.wrap = true, .tone = TextTone::muted}));
    enableLine->addLayout(enableTexts, 1);
    auto* enabled = new KvSwitch;
    enabled->setObjectName(u"policyEnabled"_s);
    enabled->setValue(policy.enabled);
    enabled->setInteractive(policy.canManage && !m_saving);
    connect(enabled, &KvSwitch::toggleRequested, this,
            [this](bool wanted) { launch(save(enableChange(wanted)), u"assistant policy change"_s); });
    enableLine->addWidget(enabled);
    c.body->addLayout(enableLine);
    if (!policy.canManage)
        c.body->addWidget(textLabel(Strings::of(u"mcp.policy.admins_only"_s),
                                    {.name = u"adminsOnly"_s, .wrap = true, .tone = TextTone::muted}));

    auto* rest = new QWidget;
    // Disabling the container disables the controls inside it, so those built below need no check
    // of their own.
    rest->setEnabled(editable);
    auto* restColumn = new QVBoxLayout(rest);
    restColumn->setContentsMargins(0, 0, 0, 0);
    restColumn->addWidget(
        textLabel(Strings::of(u"mcp.policy.roles"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    for (const QString& role : policy.roleOrder) {
        auto* line = new QHBoxLayout;
        line->addWidget(textLabel(roleLabel(role), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}), 1);
        auto* levels = new SegmentedControl;
        levels->setObjectName(u"role_"_s + role);
        QList<Segment> segments;
        for (const QString& level : {u"off"_s, u"read"_s, u"write"_s})
            segments << Segment{
                level, Strings::of(levelKey(level, true)), {}, std::nullopt, Strings::of(levelKey(level))};
        levels->setSegments(segments);
        levels->setGroupLabel(roleLabel(role));
        // A role without a level counts as "off". The handler captures this value and ignores a
        // click on the segment already chosen, so no request is sent for it. Each save rebuilds
        // the card, which renews the captured value.
        const QString current = knownLevel(policy.roleLevel(role).value_or(u"off"_s));
        levels->setValue(current);
        connect(levels, &SegmentedControl::changeRequested, this, [this, role, current](const QVariant& value) {
            if (value.toString() != current)
                launch(save(roleChange(role, value.toString())), u"assistant policy change"_s);
        });
        line->addWidget(levels);
        restColumn->addLayout(line);
    }
    restColumn->addWidget(
        textLabel(Strings::of(u"mcp.policy.members"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    restColumn->addWidget(
        textLabel(Strings::of(u"mcp.policy.members_hint"_s), {.wrap = true, .tone = TextTone::muted}));
    if (policy.members.empty())
        restColumn->addWidget(
            textLabel(Strings::of(u"mcp.policy.no_members"_s), {.wrap = true, .tone = TextTone::muted}));
    for (const McpMember& member : policy.members) {
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* top = new QHBoxLayout;
        top->addWidget(textLabel(member.name.isEmpty() ? member.email : member.name,
                                 {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        top->addWidget(new StatusBadge(Strings::of(levelKey(member.effective, true)), levelRole(member.effective)));
        top->addStretch(1);
        texts->addLayout(top);
        QStringList under;
        if (!member.name.isEmpty() && !member.email.isEmpty())
            under << member.email;
        if (!member.role.isEmpty())
            under << roleLabel(member.role);
        texts->addWidget(textLabel(under.join(u" · "_s), {.wrap = true, .tone = TextTone::muted}));
        line->addLayout(texts, 1);
        auto* choice = new SelectField;
        choice->setObjectName(u"member_"_s + QString::number(member.userId));
        // Shown inside the "default" choice, so the member's row tells what following the role
        // means. With the role at "read" and no override, the entry names "read" and is the one
        // selected.
        const QString roleDefault = knownLevel(policy.roleLevel(member.role).value_or(u"off"_s));
        choice->setItems(
            {SelectItem{u"default"_s,
                        Strings::of(u"mcp.policy.default"_s, {{u"level"_s, Strings::of(levelKey(roleDefault, true))}}),
                        {}},
             SelectItem{u"off"_s, Strings::of(levelKey(u"off"_s)), {}},
             SelectItem{u"read"_s, Strings::of(levelKey(u"read"_s)), {}},
             SelectItem{u"write"_s, Strings::of(levelKey(u"write"_s)), {}}});
        choice->setValue(member.override.value_or(u"default"_s));
        const std::int64_t userId = member.userId;
        const std::optional<QString> current = member.override;
        connect(choice, &SelectField::changeRequested, this, [this, userId, current](const QVariant& value) {
            const QString picked = value.toString();
            // "default" is a word of this list only: it becomes an empty optional, meaning no
            // override. For a member without one, picking "default" compares equal and sends
            // nothing, while picking "read" differs and is saved, even if the role already gives
            // "read".
            const std::optional<QString> level = picked == u"default" ? std::nullopt : std::optional(picked);
            if (level != current)
                launch(save(memberChange(userId, level)), u"assistant policy change"_s);
        });
        line->addWidget(choice);
        restColumn->addLayout(line);
    }
    c.body->addWidget(rest);
}

// Shows the change at once, sends it, and then either takes the policy the server answers with or
// goes back to the one before. The card is rebuilt as the save starts and as it ends.
QCoro::Task<void> McpPolicyCard::save(PolicyChange change)
{
    // Only one save runs at a time, and a second call is dropped, not queued. If two overlapped,
    // the second would keep a copy that already holds the first, unconfirmed change, and a refusal
    // would restore the wrong policy.
    if (!m_policy || m_saving)
        co_return;
    QPointer<McpPolicyCard> self(this);
    // Has to come before applyTo, which alters m_policy in place. The copy goes through the
    // policy's own Json, so a field that toJson did not write would be missing after a refusal.
    const McpPolicy kept = McpPolicy::read(m_policy->toJson());
    change.applyTo(*m_policy);
    m_saving = true;
    rebuild();
    std::optional<McpPolicy> answer;
    std::exception_ptr failure;
    try {
        const Json body = change.body;
        const Json saved = co_await m_api.mcp().updateFirmMcpPolicy(m_firm.token, body);
        // The last step of the try block, so afterwards either the answer or the failure is set.
        // The code further down depends on this, because rethrowing a null exception pointer is
        // not allowed.
        answer = McpPolicy::read(saved);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before either rebuild below, as fill reads it to decide on the spinner and on
    // whether the controls are active.
    m_saving = false;
    if (answer) {
        // The server's policy replaces the locally changed one, so effects of the change that the
        // server worked out, such as a member's effective level, show as it reports them.
        m_policy = std::move(answer);
        rebuild();
        developerSnack(this, Strings::of(u"mcp.policy.saved"_s));
        if (m_saved)
            m_saved();
        co_return;
    }
    // Refused or unreadable: the policy as it was before the change comes back.
    m_policy = kept;
    rebuild();
    // An exception pointer cannot be inspected directly, so it is thrown again to see whether it
    // is an ApiException. For another kind the optional stays empty and the general failure text
    // is used.
    std::optional<ApiException> refusal;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        refusal = e;
    } catch (...) {
    }
    const bool demo = refusal && refusal->code == u"demo_mode"_s;
    QString text = failureText(failure);
    // A 403 is explained as a matter of rights, except in demo mode, where the refusal keeps its
    // own text and is not flagged as an error.
    if (refusal && refusal->statusCode == 403 && !demo)
        text = Strings::of(u"mcp.policy.admins_only"_s);
    else if (refusal && refusal->statusCode && notEnabled(*refusal->statusCode))
        text = Strings::of(u"mcp.soon"_s);
    developerSnack(this, text, !demo);
}

// ---- opening it ---------------------------------------------------------------------------

QCoro::Task<void> openMcpView(QWidget* context, ApiClient& api, QPointer<Session> session, QString firm)
{
    // With no navigator around the context there is nowhere to push the page, so the method
    // returns before creating one.
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    // The page needs its reload callback before the view exists, so the callback holds a shared
    // slot that is filled just after. The slot is a QPointer: a reload asked for before that, or
    // once the view is destroyed, does nothing.
    auto view = std::make_shared<QPointer<McpView>>();
    auto* page = new DeveloperPage(u"mcpScreen"_s, Strings::of(u"mcp.title"_s), session, kViewWidth, [view] {
        if (*view)
            (*view)->reload();
    });
    *view = new McpView(api, std::move(firm), session);
    page->column()->addWidget(*view);
    (void)co_await nav->pushPage(page, u"mcp"_s);
}

// The short entry that leads to the full screen; `compact` leaves out the hint under the title.
// The returned card belongs to `parent`, or to the caller if that is null.
QWidget* makeMcpEntryCard(ApiClient& api, const QString& firm, bool compact, QWidget* parent)
{
    auto* entry = new FormCard(parent);
    entry->setObjectName(u"mcpEntryCard"_s);
    auto* line = new QHBoxLayout(entry);
    auto* mark = new QLabel;
    setIconPixmap(mark, u"auto_awesome", PaletteRole::accent, 22);
    line->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        textLabel(Strings::of(u"mcp.title"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    if (!compact)
        texts->addWidget(textLabel(Strings::of(u"mcp.card_hint"_s), {.wrap = true, .tone = TextTone::muted}));
    line->addLayout(texts, 1);
    auto* open = makeButton(u"openMcp"_s, ButtonVariant::Tonal);
    open->setText(Strings::of(u"mcp.open"_s));
    ApiClient* client = &api;
    // The session is looked up from the card at the click and not when the card is made, so the
    // screen opens with the one current at that moment. The client is held by plain pointer and
    // has to outlive the card. With the card as the receiver, the connection ends when the card is
    // destroyed.
    QObject::connect(open, &QPushButton::clicked, entry, [client, firm, entry] {
        launch(openMcpView(entry, *client, AppShell::sessionOf(entry), firm), u"assistant access"_s);
    });
    line->addWidget(open);
    return entry;
}

} // namespace kv
