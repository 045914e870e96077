/*
 * Shows integration tokens and, unless only tokens are wanted, a firm's webhooks, in one card that
 * is thrown away and built again on each change. Live queries load the lists; their change signals
 * lead to rebuild(), which reads the queries and the set of busy keys and makes fresh widgets.
 * Buttons launch coroutines, and those that change a list send their request through run() and
 * reload that list once it succeeds. run() marks a key busy, and the row builders test the same
 * key to hold back their controls. The section may be destroyed during a wait, so a coroutine
 * checks its QPointer before touching members again.
 */
#include "features/developer_access/ui/developers_section.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/developer_access/ui/developer_dialogs.h"
#include "features/developer_access/ui/developer_forms.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/help_link.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/demo.h"
#include "services/endpoints/developer.h"
#include "session/session.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::developer;

namespace {

// Used on both sides of the divider between the two blocks and as the margin under the card.
constexpr int kBlockGap = 18;

// A failure that carries no status gives false, so the block treats it as an ordinary error with a
// retry and not as a feature still to come.
bool notEnabledFailure(std::exception_ptr failure)
{
    const auto status = failureStatus(failure);
    return status && notEnabled(*status);
}

// A bordered box of the block's width.
QFrame* stateBox(const QString& name)
{
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setFrameShape(QFrame::StyledPanel);
    return box;
}

QToolButton* iconButton(const QString& name, QStringView icon, PaletteRole role, const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, role));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// Any ability other than write and sync, an unknown one included, gets the success colour. A new
// ability needs a case here only if it should stand out.
PaletteRole abilityRole(const QString& ability)
{
    if (ability == u"write")
        return PaletteRole::warning;
    if (ability == u"sync")
        return PaletteRole::accent;
    return PaletteRole::success;
}

// For a known ability the text key is the prefix plus its name, so write would look up
// dev.tokens.ability.write. An unknown one is shown as the service sent it, because a key built
// from it might name no text.
QString abilityLabel(const QString& ability)
{
    return knownAbilities().contains(ability) ? Strings::of(u"dev.tokens.ability."_s + ability) : ability;
}

} // namespace

// The queries must exist before the first rebuild(), since tokensBlock() and webhooksBlock() read
// them without a null test. m_events starts with the defaults, so the webhook form has events to
// offer before the first list arrives.
DevelopersSection::DevelopersSection(ApiClient& api, QString firm, bool canManage, bool tokensOnly, Session* session,
                                     QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_canManage(canManage), m_tokensOnly(tokensOnly),
      m_session(session), m_events(defaultEvents())
{
    setObjectName(u"developersSection"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, kBlockGap);
    // The loaders capture the client and a copy of the firm, not the section, so a load still
    // under way does not reach into a section that is gone. The client itself has to outlive such
    // a load.
    ApiClient* client = &m_api;
    m_tokens = new LiveQuery<std::vector<IntegrationToken>>(
        [client]() -> QCoro::Task<std::vector<IntegrationToken>> {
            const std::vector<Json> rows = co_await client->demo().integrationTokens();
            std::vector<IntegrationToken> out;
            for (const Json& row : rows)
                out.push_back(IntegrationToken::read(row));
            co_return out;
        },
        {}, this);
    connect(m_tokens, &LiveQueryBase::changed, this, &DevelopersSection::rebuild);
    // A tokens-only section makes no webhook query at all, which is why other methods look at
    // m_tokensOnly or m_webhooks first.
    if (!m_tokensOnly) {
        const QString firmToken = m_firm;
        m_webhooks = new LiveQuery<WebhookList>(
            [client, firmToken]() -> QCoro::Task<WebhookList> {
                const ApiClientDemo::Webhooks answer = co_await client->demo().firmWebhooks(firmToken);
                WebhookList out;
                for (const Json& row : answer.webhooks)
                    out.webhooks.push_back(FirmWebhook::read(row));
                out.events = answer.events;
                co_return out;
            },
            {}, this);
        connect(m_webhooks, &LiveQueryBase::changed, this, [this] {
            // An answer that names no events leaves the earlier list in place, so the form keeps
            // its choices. The list is stored before the rebuild.
            if (m_webhooks && m_webhooks->value() && !m_webhooks->value()->events.isEmpty())
                m_events = m_webhooks->value()->events;
            rebuild();
        });
        // Each query is run only after its signal is connected, so even an answer or failure that
        // comes at once reaches rebuild().
        m_webhooks->run();
    }
    m_tokens->run();
    // Draws the card without waiting for a first answer; a list with neither value nor failure
    // shows a spinner.
    rebuild();
}

DevelopersSection::~DevelopersSection()
{
    // This body runs before the QWidget destructor, so the queries are told to stop while the
    // section's members still exist. m_webhooks is tested because a tokens-only section never
    // makes it.
    if (m_tokens)
        m_tokens->dispose();
    if (m_webhooks)
        m_webhooks->dispose();
}

void DevelopersSection::rebuild()
{
    // The card is made again for every busy mark and every answer: the keyboard keeps its place
    // in it. A busy row's button refuses it until the answer, which gets the place back; a row
    // gone hands it to the same button of the row taking its place, or of the row now last. The
    // old button lets go first, or hiding it would hand the keyboard to what follows the card.
    QWidget* focused = QApplication::focusWidget();
    // The path has to be taken before clearLayout(), as it describes widgets that are about to go.
    FocusPath place = m_focus.capture(this);
    // Only focus inside this section is dropped. If the user is typing elsewhere in the window
    // when an answer arrives, that field keeps the keyboard.
    if (!place.isEmpty() && focused && isAncestorOf(focused))
        focused->clearFocus();
    // A copy, because restore() below takes the path by move and the fallback after it still needs
    // one.
    const FocusPath nearby = place;
    clearLayout(m_column);
    auto* card = new FormCard;
    card->setObjectName(u"developersCard"_s);
    auto* inside = new QVBoxLayout(card);
    inside->addWidget(header());
    // Without a session the demo line is simply left out.
    if (m_session && m_session->demo().active.value())
        inside->addWidget(textLabel(Strings::of(u"dev.demo_limit"_s),
                                    {.name = u"developersDemo"_s, .wrap = true, .tone = TextTone::muted}));
    inside->addWidget(tokensBlock());
    if (!m_tokensOnly) {
        inside->addSpacing(kBlockGap);
        inside->addWidget(new BarDivider(1, 0));
        inside->addSpacing(kBlockGap);
        inside->addWidget(webhooksBlock());
    }
    m_column->addWidget(card);
    // The old card went in this same turn: the new one stands in its place before any paint.
    showAddedNow(m_column);
    m_focus.restore(std::move(place), this);
    // The neighbouring place is tried only when no widget has the keyboard after restore(), so
    // focus that was put back, or that sits outside the card, is not taken away.
    if (!nearby.isEmpty() && !QApplication::focusWidget())
        nearby.restoreNear(this);
    // Sent last, with the new card in the column and the focus settled. A listener must look its
    // widgets up again, since pointers into the old card no longer hold.
    Q_EMIT rebuilt();
}

QWidget* DevelopersSection::header()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel;
    setIconPixmap(mark, u"code", PaletteRole::accent, 22);
    line->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(Strings::of(u"dev.title"_s), {.weight = QFont::Bold}));
    texts->addWidget(textLabel(Strings::of(u"dev.subtitle"_s), {.wrap = true, .tone = TextTone::muted}));
    // The stretch goes to the texts alone, so the wrapping subtitle takes the spare width while
    // the mark and the link keep their own size at the top.
    line->addLayout(texts, 1);
    auto* docs = makeButton(u"apiDocs"_s, ButtonVariant::Text);
    docs->setText(Strings::of(u"dev.api_docs"_s));
    docs->setIcon(makeIcon(u"open_in_new", PaletteRole::accent));
    connect(docs, &QPushButton::clicked, this, [] { openHelpPage(u"api"_s); });
    line->addWidget(docs, 0, Qt::AlignTop);
    return row;
}

namespace {

// The title with its help button, the hint under it and, at the right, the block's action.
QWidget* blockHeader(const QString& title, const QString& hint, const QString& helpPage, QPushButton* action)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(textLabel(title, {.weight = QFont::Bold}));
    auto* help = iconButton(u"help"_s, u"help_outline", PaletteRole::inkMuted, Strings::of(u"dev.learn_more"_s));
    // The row serves as context object, so the connection ends with it. The page name is captured
    // by value because the parameter is a reference that may be gone by the time of a click.
    QObject::connect(help, &QToolButton::clicked, row, [helpPage] { openHelpPage(helpPage); });
    titleLine->addWidget(help);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(textLabel(hint, {.wrap = true, .tone = TextTone::muted}));
    line->addLayout(texts, 1);
    // The callers pass null when the feature is not enabled, or when the user may not manage
    // webhooks.
    if (action)
        line->addWidget(action, 0, Qt::AlignTop);
    return row;
}

// A divider goes before each row but the first, so three rows give two dividers. The callers come
// here only with a filled list, because blockState() has already dealt with an empty one.
QWidget* framedRows(const QString& name, const QList<QWidget*>& rows)
{
    auto* frame = stateBox(name);
    auto* column = new QVBoxLayout(frame);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            column->addWidget(new BarDivider(1, 0));
        column->addWidget(rows[i]);
    }
    return frame;
}

} // namespace

// Picks what stands in a block in place of its rows; null tells the caller to draw the rows. The
// order of the tests decides: not enabled wins over a loaded list, and a loaded list wins over an
// ordinary failure. With loaded true, empty false and an ordinary failure the result is null, so
// the rows are drawn and the error is not. The returned widget has no parent until the caller adds
// it to a layout.
QWidget* DevelopersSection::blockState(std::exception_ptr failure, bool loaded, bool empty, const QString& emptyKey,
                                       std::function<void()> retry)
{
    if (notEnabledFailure(failure)) {
        auto* box = stateBox(u"comingSoon"_s);
        auto* line = new QHBoxLayout(box);
        line->addWidget(new StatusBadge(Strings::of(u"dev.soon"_s), PaletteRole::accent,
                                        makeIcon(u"schedule", PaletteRole::accent)));
        line->addWidget(textLabel(Strings::of(u"dev.soon_hint"_s), {.wrap = true, .tone = TextTone::muted}), 1);
        return box;
    }
    if (loaded) {
        if (!empty)
            return nullptr;
        auto* box = stateBox(u"emptyBlock"_s);
        (new QVBoxLayout(box))
            ->addWidget(
                textLabel(Strings::of(emptyKey), {.name = u"emptyText"_s, .wrap = true, .tone = TextTone::muted}));
        return box;
    }
    // Neither a value nor a failure means that no answer has come yet.
    if (!failure) {
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->addStretch(1);
        line->addWidget(new Spinner(18));
        line->addStretch(1);
        return holder;
    }
    return new ErrorMessage(failureText(failure), std::move(retry));
}

QWidget* DevelopersSection::tokensBlock()
{
    auto* block = new QWidget;
    block->setObjectName(u"tokensBlock"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    QPushButton* create = nullptr;
    // While the service reports the feature as not enabled there is nothing to create, so the
    // header gets no button.
    if (!notEnabledFailure(m_tokens->error())) {
        create = makeButton(u"newToken"_s, ButtonVariant::Tonal);
        create->setText(Strings::of(u"dev.tokens.new"_s));
        create->setIcon(makeIcon(u"add", PaletteRole::accent));
        // The key has to be spelled as in newToken(), which hands it to run(); otherwise the
        // button would stay live during the request.
        create->setEnabled(!busy(u"token-new"_s));
        connect(create, &QPushButton::clicked, this, [this] { launch(newToken(), u"new api token"_s); });
    }
    column->addWidget(blockHeader(Strings::of(u"dev.tokens.title"_s), Strings::of(u"dev.tokens.hint"_s),
                                  u"api/authentication"_s, create));
    const auto& tokens = m_tokens->value();
    // The retry callback outlives this call, so it holds a QPointer and does nothing once the
    // query is gone.
    QPointer<LiveQuery<std::vector<IntegrationToken>>> query = m_tokens;
    if (QWidget* state = blockState(m_tokens->error(), tokens.has_value(), tokens && tokens->empty(),
                                    u"dev.tokens.empty"_s, [query] {
                                        if (query)
                                            query->run();
                                    })) {
        column->addWidget(state);
        return block;
    }
    QList<QWidget*> rows;
    // blockState() returns null only when loaded is true, so tokens holds a value from here on.
    for (const IntegrationToken& token : *tokens)
        rows << tokenRow(token);
    column->addWidget(framedRows(u"tokenRows"_s, rows));
    return block;
}

QWidget* DevelopersSection::tokenRow(const IntegrationToken& token)
{
    // One reading of the clock serves both the expiry test and the detail text, so the two cannot
    // disagree about a token that expires between them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool expired = token.expired(now);
    auto* row = new QWidget;
    row->setObjectName(u"tokenRow"_s);
    // The rows share one object name; the id property is what tells them apart.
    row->setProperty("tokenId", token.id);
    auto* line = new QHBoxLayout(row);
    auto* key = new QLabel;
    key->setPixmap(makeIcon(u"key", expired ? PaletteRole::inkMuted : PaletteRole::accent).pixmap(20, 20));
    line->addWidget(key);
    auto* texts = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* name = textLabel(token.title(), {.weight = QFont::Bold});
    name->setObjectName(u"tokenName"_s);
    top->addWidget(name);
    for (const QString& ability : token.abilities)
        top->addWidget(new StatusBadge(abilityLabel(ability), abilityRole(ability)));
    top->addStretch(1);
    texts->addLayout(top);
    auto* detail = textLabel(token.detail(now, Session::zoneOf(m_session)),
                             {.name = u"tokenDetail"_s, .wrap = true, .tone = TextTone::muted});
    if (expired)
        setTextTone(detail, TextTone::error);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    // A row the service gave no id cannot be revoked.
    if (!token.id.isEmpty()) {
        auto* revoke = iconButton(u"revokeToken"_s, u"delete", PaletteRole::error, Strings::of(u"dev.tokens.revoke"_s));
        revoke->setEnabled(!busy(u"token-"_s + token.id));
        // The lambda keeps its own copy of the token, because the reference points into the
        // query's value, which a reload may replace.
        connect(revoke, &QToolButton::clicked, this,
                [this, token] { launch(revokeToken(token), u"revoke api token"_s); });
        line->addWidget(revoke);
    }
    return row;
}

// Called only when m_tokensOnly is false, as it reads m_webhooks without a test. It follows the
// steps of tokensBlock(), but a user who may not manage webhooks gets no create button and a
// read-only hint.
QWidget* DevelopersSection::webhooksBlock()
{
    auto* block = new QWidget;
    block->setObjectName(u"webhooksBlock"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    QPushButton* create = nullptr;
    if (m_canManage && !notEnabledFailure(m_webhooks->error())) {
        create = makeButton(u"newWebhook"_s, ButtonVariant::Tonal);
        create->setText(Strings::of(u"dev.webhooks.new"_s));
        create->setIcon(makeIcon(u"add", PaletteRole::accent));
        create->setEnabled(!busy(u"webhook-new"_s));
        connect(create, &QPushButton::clicked, this, [this] { launch(editWebhook(std::nullopt), u"new webhook"_s); });
    }
    column->addWidget(blockHeader(Strings::of(u"dev.webhooks.title"_s),
                                  Strings::of(m_canManage ? u"dev.webhooks.hint"_s : u"dev.webhooks.readonly"_s),
                                  u"api/webhooks"_s, create));
    const auto& list = m_webhooks->value();
    QPointer<LiveQuery<WebhookList>> query = m_webhooks;
    if (QWidget* state = blockState(m_webhooks->error(), list.has_value(), list && list->webhooks.empty(),
                                    u"dev.webhooks.empty"_s, [query] {
                                        if (query)
                                            query->run();
                                    })) {
        column->addWidget(state);
        return block;
    }
    QList<QWidget*> rows;
    for (const FirmWebhook& webhook : list->webhooks)
        rows << webhookRow(webhook);
    column->addWidget(framedRows(u"webhookRows"_s, rows));
    return block;
}

// An id is enough for the deliveries button; the switch, test, edit and delete also need
// m_canManage. The requests of a row share one key, so with id 5 any of them marks webhook-5,
// which shows the spinner and holds back the switch and the test button.
QWidget* DevelopersSection::webhookRow(const FirmWebhook& webhook)
{
    const QString key = u"webhook-"_s + webhook.id;
    const bool rowBusy = busy(key);
    const bool actionable = !webhook.id.isEmpty();
    auto* row = new QWidget;
    row->setObjectName(u"webhookRow"_s);
    row->setProperty("webhookId", webhook.id);
    auto* line = new QHBoxLayout(row);
    auto* mark = new QLabel;
    mark->setPixmap(
        makeIcon(u"webhook", webhook.isActive ? PaletteRole::accent : PaletteRole::inkMuted).pixmap(20, 20));
    line->addWidget(mark);
    auto* texts = new QVBoxLayout;
    auto* url = new QLabel(webhook.url);
    url->setObjectName(u"webhookUrl"_s);
    // Left to itself, QLabel guesses the format and could render markup found in the address.
    url->setTextFormat(Qt::PlainText);
    QFont mono = url->font();
    mono.setFamilies(TextStyles::monoFamilies());
    // The hint steers Qt to a fixed-width font when none of the listed families is installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setWeight(QFont::DemiBold);
    url->setFont(mono);
    texts->addWidget(url);
    auto* under = new QHBoxLayout;
    under->addWidget(
        new StatusBadge(Strings::of(webhook.isActive ? u"dev.webhooks.active"_s : u"dev.webhooks.inactive"_s),
                        webhook.isActive ? PaletteRole::success : PaletteRole::inkMuted));
    // The count goes in twice: as a number it picks the plural form, as text it fills the n in it.
    // Three events pass 3 and "3".
    auto* events = textLabel(Strings::plural(u"dev.webhooks.events_count"_s, webhook.events.size(),
                                             {{u"n"_s, QString::number(webhook.events.size())}}),
                             {.wrap = true, .tone = TextTone::muted});
    events->setToolTip(webhook.events.join(u'\n'));
    under->addWidget(events);
    under->addStretch(1);
    texts->addLayout(under);
    line->addLayout(texts, 1);
    if (rowBusy)
        line->addWidget(new Spinner(16));
    if (m_canManage && actionable) {
        auto* toggle = new KvSwitch;
        toggle->setObjectName(u"webhookSwitch"_s);
        toggle->setValue(webhook.isActive);
        toggle->setInteractive(!rowBusy);
        // The switch only reports what the user wants. Its value is taken from the webhook at each
        // rebuild, so a refused change falls back to the old state with no undo step.
        connect(toggle, &KvSwitch::toggleRequested, this,
                [this, webhook](bool wanted) { launch(toggleWebhook(webhook, wanted), u"webhook switch"_s); });
        line->addWidget(toggle);
    }
    if (actionable) {
        auto* deliveries = iconButton(u"webhookDeliveries"_s, u"receipt_long", PaletteRole::inkMuted,
                                      Strings::of(u"dev.webhooks.deliveries"_s));
        connect(deliveries, &QToolButton::clicked, this,
                [this, webhook] { launch(showDeliveries(webhook), u"webhook deliveries"_s); });
        line->addWidget(deliveries);
    }
    if (m_canManage && actionable) {
        auto* test = iconButton(u"webhookTest"_s, u"send", PaletteRole::inkMuted, Strings::of(u"dev.webhooks.test"_s));
        test->setEnabled(!rowBusy);
        connect(test, &QToolButton::clicked, this,
                [this, webhook] { launch(testWebhook(webhook), u"webhook test"_s); });
        line->addWidget(test);
        auto* edit = iconButton(u"webhookEdit"_s, u"edit", PaletteRole::inkMuted, Strings::of(u"dev.webhooks.edit"_s));
        connect(edit, &QToolButton::clicked, this,
                [this, webhook] { launch(editWebhook(webhook), u"edit webhook"_s); });
        line->addWidget(edit);
        auto* remove = iconButton(u"webhookDelete"_s, u"delete", PaletteRole::error, Strings::of(u"dev.delete"_s));
        connect(remove, &QToolButton::clicked, this,
                [this, webhook] { launch(deleteWebhook(webhook), u"delete webhook"_s); });
        line->addWidget(remove);
    }
    return row;
}

// Runs one request with its key marked busy and tells whether it succeeded. False means that the
// section is gone or that the failure has already been shown, so a caller has nothing left to
// report and just stops.
QCoro::Task<bool> DevelopersSection::run(QString key, std::function<QCoro::Task<void>()> step)
{
    QPointer<DevelopersSection> self(this);
    // Both switching on and switching off rebuild the card, so the button that started an action
    // is replaced while its request is still open. Coroutines here must therefore not hold on to
    // row widgets. The QPointer covers a call that comes after the section is destroyed.
    BusySwitch mark = [self, key](bool on) {
        if (!self)
            return;
        if (on)
            self->m_busy.insert(key);
        else
            self->m_busy.remove(key);
        self->rebuild();
    };
    // As a named local the step lives in the coroutine frame, so what it captured lasts until the
    // wait is over.
    ActionStep action = std::move(step);
    const ActionResult result = co_await runAction(this, mark, action);
    if (!self)
        co_return false;
    if (result.done())
        co_return true;
    // A failure of another type leaves refusal empty; both flags are then false and the message is
    // shown as an error.
    const auto refusal = result.failureAs<ApiException>();
    const bool soon = refusal && refusal->statusCode && notEnabled(*refusal->statusCode);
    const bool demo = refusal && refusal->code == u"demo_mode"_s;
    // A feature not enabled gets the "soon" text, and a demo refusal keeps the message of the
    // result; neither is styled as an error. For any other failure the last argument is true.
    developerSnack(this, soon ? Strings::of(u"dev.soon_hint"_s) : result.message, !soon && !demo);
    co_return false;
}

QCoro::Task<void> DevelopersSection::newToken()
{
    QPointer<DevelopersSection> self(this);
    const std::optional<TokenForm::Request> request = co_await askNewToken(this, m_api);
    // The form can stay open for long, so the section is tested before the answer is used; a
    // cancelled form ends here without a request.
    if (!self || !request)
        co_return;
    // The step returns nothing, so it hands the new token out through this shared string. Sharing
    // also keeps the string alive for the step if the section goes away meanwhile.
    auto created = std::make_shared<QString>();
    ApiClient* client = &m_api;
    const TokenForm::Request wanted = *request;
    std::function<QCoro::Task<void>()> step = [client, wanted, created]() -> QCoro::Task<void> {
        const Json answer = co_await client->developer().createIntegrationToken(wanted.abilities, wanted.companies,
                                                                                wanted.expiresAt, wanted.name);
        *created = createdToken(answer);
    };
    const QString key = u"token-new"_s;
    const bool done = co_await run(key, step);
    if (!self || !done)
        co_return;
    // The reload is started but not awaited, so the list can refresh behind the dialog that shows
    // the token.
    m_tokens->run();
    // If createdToken() finds no token in the answer, the dialog is skipped and the reloaded list
    // is the only result.
    if (!created->isEmpty())
        co_await showSecretOnce(this, Strings::of(u"dev.tokens.created_title"_s),
                                Strings::of(u"dev.tokens.created_hint"_s), *created);
}

// The token comes by value because the coroutine outlasts the click: a rebuild during the wait
// destroys the lambda that held the original.
QCoro::Task<void> DevelopersSection::revokeToken(IntegrationToken token)
{
    QPointer<DevelopersSection> self(this);
    const QString title = Strings::of(u"dev.tokens.delete_title"_s);
    const QString text = Strings::of(u"dev.tokens.delete_confirm"_s, {{u"name"_s, token.name}});
    const QString confirm = Strings::of(u"dev.tokens.revoke"_s);
    const bool yes = co_await askDeveloperQuestion(this, u"revokeTokenQuestion"_s, title, text, confirm);
    if (!self || !yes)
        co_return;
    ApiClient* client = &m_api;
    const QString id = token.id;
    std::function<QCoro::Task<void>()> step = [client, id]() -> QCoro::Task<void> {
        co_await client->developer().deleteIntegrationToken(id);
    };
    // The same key that tokenRow() tests, so only this token's button is disabled: id 12 gives
    // token-12.
    const QString key = u"token-"_s + id;
    const bool done = co_await run(key, step);
    if (!self || !done)
        co_return;
    developerSnack(this, Strings::of(u"dev.tokens.deleted"_s));
    // No row is taken out by hand; it disappears when the reloaded list no longer has it.
    m_tokens->run();
}

// Serves both creating and editing: with no webhook the form starts a new one, and from there the
// presence of id decides which request, key and closing message are used.
QCoro::Task<void> DevelopersSection::editWebhook(std::optional<FirmWebhook> webhook)
{
    QPointer<DevelopersSection> self(this);
    // The choices are settled before the form opens, so a list that arrives while it is open does
    // not change them.
    const QStringList offered = offeredEvents(m_events, webhook ? webhook->events : QStringList());
    const std::optional<Json> body = co_await askWebhook(this, webhook, offered);
    if (!self || !body)
        co_return;
    auto secret = std::make_shared<QString>();
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const Json fields = *body;
    const std::optional<QString> id = webhook ? std::optional(webhook->id) : std::nullopt;
    std::function<QCoro::Task<void>()> step = [client, firm, fields, id, secret]() -> QCoro::Task<void> {
        // Only creation fills the secret. After an edit it stays empty, which leads to the plain
        // "saved" message below in place of the secret dialog.
        if (id) {
            (void)co_await client->developer().updateFirmWebhook(firm, *id, fields);
        } else {
            const Json answer = co_await client->developer().createFirmWebhook(firm, fields);
            *secret = signingSecret(answer);
        }
    };
    // Editing id 5 marks webhook-5 and so its row; creating marks webhook-new, which disables the
    // create button.
    const QString key = id ? u"webhook-"_s + *id : u"webhook-new"_s;
    const bool done = co_await run(key, step);
    if (!self || !done)
        co_return;
    m_webhooks->run();
    if (!secret->isEmpty())
        co_await showSecretOnce(this, Strings::of(u"dev.webhooks.secret_title"_s),
                                Strings::of(u"dev.webhooks.secret_hint"_s), *secret);
    else
        developerSnack(this, Strings::of(u"dev.webhooks.saved"_s));
}

QCoro::Task<void> DevelopersSection::toggleWebhook(FirmWebhook webhook, bool active)
{
    QPointer<DevelopersSection> self(this);
    // A flip that arrives while the row has a request open is dropped, not queued.
    if (busy(u"webhook-"_s + webhook.id))
        co_return;
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const QString id = webhook.id;
    std::function<QCoro::Task<void>()> step = [client, firm, id, active]() -> QCoro::Task<void> {
        // Only the changed field is sent, so the copy of the webhook held here cannot write older
        // values back over the others.
        const Json body{{"is_active", active}};
        (void)co_await client->developer().updateFirmWebhook(firm, id, body);
    };
    const QString key = u"webhook-"_s + id;
    const bool done = co_await run(key, step);
    if (self && done)
        m_webhooks->run();
}

QCoro::Task<void> DevelopersSection::testWebhook(FirmWebhook webhook)
{
    QPointer<DevelopersSection> self(this);
    auto answer = std::make_shared<Json>();
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const QString id = webhook.id;
    std::function<QCoro::Task<void>()> step = [client, firm, id, answer]() -> QCoro::Task<void> {
        *answer = co_await client->developer().testFirmWebhook(firm, id);
    };
    const QString key = u"webhook-"_s + id;
    const bool done = co_await run(key, step);
    if (!self || !done)
        co_return;
    // A request that went through can still report a failed test, so success from run() is not
    // enough: the text and the error style come from the answer.
    const TestOutcome outcome = testOutcome(*answer);
    developerSnack(this, outcome.text, outcome.error);
}

QCoro::Task<void> DevelopersSection::deleteWebhook(FirmWebhook webhook)
{
    QPointer<DevelopersSection> self(this);
    const QString title = Strings::of(u"dev.webhooks.delete_title"_s);
    const QString text = Strings::of(u"dev.webhooks.delete_confirm"_s, {{u"url"_s, webhook.url}});
    const QString confirm = Strings::of(u"dev.delete"_s);
    // The question comes before any busy mark, so declining it leaves the card as it was and sends
    // nothing.
    const bool yes = co_await askDeveloperQuestion(this, u"deleteWebhookQuestion"_s, title, text, confirm);
    if (!self || !yes)
        co_return;
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const QString id = webhook.id;
    std::function<QCoro::Task<void>()> step = [client, firm, id]() -> QCoro::Task<void> {
        co_await client->developer().deleteFirmWebhook(firm, id);
    };
    const QString key = u"webhook-"_s + id;
    // The key is the row's own, shared with editing, switching and testing this webhook.
    const bool done = co_await run(key, step);
    if (!self || !done)
        co_return;
    developerSnack(this, Strings::of(u"dev.webhooks.deleted"_s));
    m_webhooks->run();
}

// Only opens a view, so it needs no busy key, no run() and no reload. Nothing follows the wait, so
// there is no QPointer to test either.
QCoro::Task<void> DevelopersSection::showDeliveries(FirmWebhook webhook)
{
    co_await showWebhookDeliveries(this, m_api, m_firm, webhook, Session::zoneOf(m_session));
}

} // namespace kv
