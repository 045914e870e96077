/*
 * Shows one firm's settings and lets those who may manage it save or synchronise them. A query
 * fetches the firm; its results builder fills m_form and calls rebuild(), which lays out the
 * header, the identity form and the cards of other features. User edits go into m_form, and
 * applyForm() copies the form back to the widgets, while applyBusy() derives button states from
 * m_saving, m_syncing and the form's dirty state. save() and sync() put the service's answer into
 * both the form and the query, and check after waiting that the screen still exists.
 */
#include "features/firm_admin/ui/firm_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/dossiers/logic/firm_admin_entries.h"
#include "features/firm_admin/ui/team_dialogs.h"
#include "features/firm_admin/ui/team_parts.h"
#include "features/firm_admin/ui/team_screen.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/firm_team.h"
#include "session/session.h"
#include "shell/account_menu.h"
#include "shell/back_keys.h"
#include "shell/demo_widgets.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSettingsMaxWidth = 1000;
constexpr int kSettingsLogo = 72;
constexpr auto kSettingsSnackFor = std::chrono::seconds(4);

QString codeLabel(const QString& prefix, const QString& code)
{
    // The key is the prefix joined to the code, so prefix "country." and code "XX" look up
    // "country.XX". Without an entry in the current language, the bare code is shown.
    const QString key = prefix + code;
    return Strings::has(AppLocale::instance().code.value(), key) ? Strings::of(key) : code;
}

} // namespace

FirmSettingsScreen::FirmSettingsScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(scope), m_firm(std::move(firm))
{
    setObjectName(u"firmSettingsScreen"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* team = makeButton(u"openTeam"_s, ButtonVariant::Text);
    team->setText(Strings::of(u"companies.team"_s));
    team->setIcon(makeIcon(u"group", PaletteRole::accent));
    connect(team, &QPushButton::clicked, this, [this] { launch(openTeam(), u"firm settings: team"_s); });
    // The bar is built before the query exists. That works because its callback reads m_query when
    // it is invoked, not when it is created.
    outer->addWidget(
        firmPageBar(this, Strings::of(u"firm.title"_s), m_scope.session(), {team}, [this] { m_query->run(); }));

    // The fetch captures its own copy of the firm's token and a reference to the API client, so it
    // does not reach through the screen while it runs.
    m_query = new LiveQuery<Firm>(
        [&api = m_api, firm = m_firm]() -> QCoro::Task<Firm> { return api.companies().firm(firm); }, {}, this);
    auto* results = new LiveResults<Firm>(
        m_query,
        [this](const Firm& firm) -> QWidget* {
            // The form is filled and m_column set before rebuild(), which reads both and returns
            // at once if the column is missing.
            m_form.fill(firm, false);
            const CentredColumn page = centredColumn(kSettingsMaxWidth, u"firmSettingsBody"_s);
            m_column = page.column;
            rebuild();
            return page.scroll;
        },
        [this] { m_query->run(); });
    outer->addWidget(results, 1);
    // The first fetch starts only after the results widget has been given the query and placed in
    // the layout.
    m_query->run();
}

FirmSettingsScreen::~FirmSettingsScreen()
{
    // Child objects are deleted later, in the base class destructor, when this class's own members
    // are already gone. The query is therefore disposed of here, while they still exist.
    if (m_query)
        m_query->dispose();
}

void FirmSettingsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The palette is read on every paint, so a changed background colour appears with the next
    // repaint.
    p.fillRect(rect(), Palette::current().background());
}

void FirmSettingsScreen::snack(const QString& message, bool error)
{
    // A call can end while the screen is hidden; its message is then dropped rather than shown
    // later.
    if (!isVisible())
        return;
    MessageBar::show(this, message, error ? kNeutralBarColour : toneColour(Tone::green), kSettingsSnackFor);
}

void FirmSettingsScreen::rebuild()
{
    if (!m_column || !m_query->value())
        return;
    const Firm& firm = *m_query->value();
    // The entries belong to the previous page's fields; formCard() registers the new ones.
    m_fields.clear();
    m_column->addWidget(new FadeSlideIn(header(firm)));
    m_column->addWidget(new FadeSlideIn(formCard(firm), 40));
    // The cards other features provide; a card nobody provides takes no room.
    if (const auto* card = FeatureRegistry::find<FirmDeviceSecurityCard>(this); card && card->make)
        if (QWidget* w = card->make(m_api, m_scope, nullptr))
            m_column->addWidget(w);
    // Three things may be absent in turn: the registration, its factory, and the widget, as the
    // factory may return null. The widget is made without a parent because adding it to the
    // column's layout gives it one.
    if (const auto* section = FeatureRegistry::find<FirmDevelopersSection>(this); section && section->make)
        if (QWidget* w = section->make(m_api, m_scope, nullptr)) {
            w->setObjectName(u"firm-developers"_s);
            m_column->addWidget(w);
        }
    m_column->addStretch(1);
    // New buttons start enabled, so the current state has to be applied to them. Otherwise Reset
    // would be clickable on an unchanged form.
    applyBusy();
    qCDebug(lcUi).noquote() << "firm settings shown";
    // Emitted last, so that listeners find the page complete.
    Q_EMIT rebuilt();
}

QWidget* FirmSettingsScreen::header(const Firm& firm)
{
    auto* card = new TeamCard;
    card->setObjectName(u"firmHeader"_s);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    line->addWidget(new PictureTile(firm, kSettingsLogo), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    QFont nameFont = TextStyles::headlineSmall();
    nameFont.setBold(true);
    auto* name = styledLabel(firm.name, nameFont, {.wrap = true, .tone = TextTone::ink});
    name->setObjectName(u"firmName"_s);
    texts->addWidget(name);
    const QString headerLine = firm_settings::headerLine(firm);
    if (!headerLine.isEmpty()) {
        auto* l = styledLabel(headerLine, TextStyles::bodyMedium(), {.wrap = true, .tone = TextTone::muted});
        l->setObjectName(u"headerLine"_s);
        texts->addWidget(l);
    }
    auto* badges = new QWidget;
    badges->setObjectName(u"badges"_s);
    auto* flow = new FlowLayout(6, badges);
    flow->setContentsMargins(0, 0, 0, 0);
    using team::TeamTone;
    if (firm.isLinkedToBrevalund())
        flow->addWidget(new TeamBadge(Strings::of(u"team.linked_brevalund"_s), TeamTone::sky, u"link"_s));
    if (firm.isPartner)
        flow->addWidget(new TeamBadge(Strings::of(u"firm.partner"_s), TeamTone::violet, u"verified"_s));
    // The absent number is handled first, which makes it valid to dereference in the two branches
    // below. A number that was found gets the green badge; one that was not keeps the slate look
    // but still shows its digits.
    if (!firm.itaaNumber)
        flow->addWidget(new TeamBadge(Strings::of(u"firm.no_itaa"_s), TeamTone::slate, u"help_outline"_s));
    else if (firm.itaaFound())
        flow->addWidget(new TeamBadge(u"ITAA "_s + *firm.itaaNumber, TeamTone::green, u"check_circle"_s));
    else
        flow->addWidget(new TeamBadge(u"ITAA "_s + *firm.itaaNumber, TeamTone::slate, u"help_outline"_s));
    if (!firm.canManage) {
        auto* ro = new TeamBadge(Strings::of(u"firm.readonly"_s), TeamTone::slate, u"lock"_s);
        ro->setObjectName(u"readonlyBadge"_s);
        flow->addWidget(ro);
    }
    texts->addWidget(badges);
    if (firm.itaaQuality) {
        auto* q = styledLabel(*firm.itaaQuality, TextStyles::bodySmall(),
                              {.wrap = true, .tone = firm.itaaFound() ? TextTone::success : TextTone::muted});
        q->setObjectName(u"itaaQuality"_s);
        texts->addWidget(q);
    }
    // The date needs both the link and a recorded synchronisation. It is written in the pattern of
    // the app's language and in the session's time zone.
    if (firm.isLinkedToBrevalund() && firm.syncedAt) {
        const QString language = AppLocale::instance().code.value();
        const QString day =
            UserDateFormat(datePatternFor(language), QLocale(intlTagFor(language)), Session::zoneOf(m_scope.session()))
                .format(*firm.syncedAt);
        auto* synced = styledLabel(Strings::of(u"team.synced"_s, {{u"date"_s, day}}), TextStyles::bodySmall(),
                                   {.wrap = true, .tone = TextTone::muted});
        synced->setObjectName(u"synced"_s);
        texts->addWidget(synced);
    }
    line->addLayout(texts, 1);
    // The button is created only for a manager of a linked firm, which is why applyBusy() tests
    // m_sync before using it.
    if (firm.canManage && firm.isLinkedToBrevalund()) {
        m_sync = makeButton(u"sync"_s, ButtonVariant::Outlined);
        m_sync->setText(Strings::of(u"firm.sync_brevalund"_s));
        m_sync->setIcon(makeIcon(u"sync", PaletteRole::accent));
        connect(m_sync, &QPushButton::clicked, this, [this] { launch(sync(), u"firm settings: sync"_s); });
        line->addWidget(m_sync, 0, Qt::AlignTop);
    }
    return card;
}

QWidget* FirmSettingsScreen::formCard(const Firm& firm)
{
    auto* card = new TeamCard;
    card->setObjectName(u"identityForm"_s);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    QFont titleFont = TextStyles::titleMedium();
    titleFont.setBold(true);
    column->addWidget(styledLabel(Strings::of(u"firm.identity"_s), titleFont, {.wrap = true, .tone = TextTone::ink}));
    auto* hint = styledLabel(Strings::of(firm.canManage ? u"firm.identity_hint"_s : u"firm.readonly_hint"_s),
                             TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted});
    hint->setObjectName(u"formHint"_s);
    column->addWidget(hint);

    // Each inner list is one line of the form, and the number is the field's share of the width.
    // In the first line the shares are 2, 1 and 1, so the name gets about half. The same name
    // serves as the key in m_form and as the end of the label's catalogue key, so a renamed field
    // must change in all of these.
    const std::vector<std::vector<std::pair<QString, int>>> rows = {
        {{u"name"_s, 2}, {u"enterprise_number"_s, 1}, {u"vat_number"_s, 1}},
        {{u"itaa_number"_s, 1}, {u"email"_s, 1}, {u"phone"_s, 1}},
        {{u"website"_s, 2}, {u"address"_s, 2}},
        {{u"postal_code"_s, 1}, {u"city"_s, 2}, {u"country_code"_s, 1}, {u"locale"_s, 1}},
    };
    m_filling = true;
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        for (const auto& [field, stretch] : row) {
            // These two are chosen from a list and live in m_country and m_language. They are not
            // entered in m_fields, so applyForm() updates them separately.
            if (field == u"country_code"_s || field == u"locale"_s) {
                const bool country = field == u"country_code"_s;
                auto* cell = new QVBoxLayout;
                cell->addWidget(styledLabel(Strings::of(u"firm.field."_s + field), TextStyles::labelSmall(),
                                            {.wrap = true, .tone = TextTone::muted}));
                auto* select = new SelectField;
                select->setObjectName(field);
                QList<SelectItem> items;
                const QStringList codes =
                    country ? firm_settings::countriesFor(firm.countryCode) : firm_settings::languagesFor(firm.locale);
                for (const QString& code : codes)
                    items.append({code, codeLabel(country ? u"country."_s : u"language."_s, code), {}});
                select->setItems(items);
                select->setValue(country ? m_form.country() : m_form.language());
                select->setInteractive(firm.canManage);
                connect(select, &SelectField::changeRequested, this, [this, select, country](const QVariant& v) {
                    if (country)
                        m_form.setCountry(v.toString());
                    else
                        m_form.setLanguage(v.toString());
                    // The control only asks for a change; the form stores it and the control then
                    // shows what the form holds. If the form kept another value than the one
                    // requested, that is the one displayed.
                    select->setValue(country ? m_form.country() : m_form.language());
                    applyBusy();
                });
                (country ? m_country : m_language) = select;
                cell->addWidget(select);
                line->addLayout(cell, stretch);
                continue;
            }
            auto* f = new FormField(field);
            f->setLabel(Strings::of(u"firm.field."_s + field) + (field == u"name"_s ? u" *"_s : QString()));
            f->edit()->setText(m_form.value(field));
            f->edit()->setEnabled(firm.canManage);
            // Errors are read from the form while building, so a page rebuilt after a refusal
            // still shows them.
            f->setError(m_form.errorText(field));
            // textEdited fires for the user's typing but not for setText(), so applyForm() can
            // write to the field without coming back here.
            connect(f->edit(), &QLineEdit::textEdited, this, [this, field](const QString& text) {
                // Read before the value is stored, because afterwards the form could no longer
                // tell whether it was unchanged until this edit. The buttons are refreshed only
                // when it was, which spares the work on later keystrokes.
                const bool wasDirty = m_form.dirty();
                m_form.setValue(field, text);
                if (!wasDirty)
                    applyBusy();
            });
            m_fields[field] = f;
            line->addWidget(f, stretch);
        }
        column->addLayout(line);
    }
    m_filling = false;
    m_formError = messageLabel(u"formError"_s, TextTone::error);
    // The key "firm" holds the message that concerns the form as a whole rather than one field.
    showMessage(m_formError, m_form.errorText(u"firm"_s));
    column->addWidget(m_formError);

    // Read-only users get no Save, Reset or spinner, so the code that updates these tests each
    // pointer first.
    if (firm.canManage) {
        auto* actions = new QHBoxLayout;
        m_save = new PrimaryButton(
            Strings::of(u"common.save"_s), [this] { launch(save(), u"firm settings: save"_s); },
            makeIcon(u"check", PaletteRole::onAccent));
        m_save->setObjectName(u"save"_s);
        actions->addWidget(m_save);
        m_reset = makeButton(u"reset"_s, ButtonVariant::Text);
        m_reset->setText(Strings::of(u"firm.reset"_s));
        connect(m_reset, &QPushButton::clicked, this, [this] {
            if (!m_query->value())
                return;
            // Goes back to the firm last held by the query, without a new request. Errors are
            // cleared as well, since they concerned the values being dropped.
            m_form.fill(*m_query->value(), true);
            m_form.errors.clear();
            applyForm();
        });
        actions->addWidget(m_reset);
        actions->addStretch(1);
        auto* busy = new Spinner(16);
        busy->setObjectName(u"saveBusy"_s);
        m_saveBusy = busy;
        actions->addWidget(busy);
        column->addLayout(actions);
    }
    return card;
}

// The fields show the form again (after a reset, a save, a refusal).
void FirmSettingsScreen::applyForm()
{
    for (auto& [field, f] : m_fields) {
        if (!f)
            continue;
        // setText() moves the cursor to the end and clears the undo history, so a field that
        // already shows the right text is left alone.
        if (f->edit()->text() != m_form.value(field))
            f->edit()->setText(m_form.value(field));
        f->setError(m_form.errorText(field));
    }
    if (m_country)
        m_country->setValue(m_form.country());
    if (m_language)
        m_language->setValue(m_form.language());
    if (m_formError)
        showMessage(m_formError, m_form.errorText(u"firm"_s));
    applyBusy();
}

void FirmSettingsScreen::applyBusy()
{
    // Off while their call runs, the buttons keep the keyboard they had for when it ends.
    if (m_save)
        setEnabledKeepingFocus(m_save, !m_saving);
    // Reset needs something to undo, so it is enabled only while the form differs and no save is
    // running. Save depends on the running call alone.
    if (m_reset)
        setEnabledKeepingFocus(m_reset, !m_saving && m_form.dirty());
    if (m_saveBusy)
        m_saveBusy->setVisible(m_saving);
    if (m_sync)
        setEnabledKeepingFocus(m_sync, !m_syncing);
}

QCoro::Task<void> FirmSettingsScreen::save()
{
    // A second click during a save ends here, so one screen never has two updates under way.
    if (m_saving)
        co_return;
    // A name error is shown without calling the service, and earlier errors are cleared so that it
    // stands alone.
    if (const auto error = m_form.nameError()) {
        m_form.errors.clear();
        m_form.errors[u"name"_s] = QStringList{Strings::of(*error)};
        applyForm();
        co_return;
    }
    // The screen can be deleted while the call is pending. The pointer then becomes null, and it
    // is tested before any member is touched again.
    QPointer<FirmSettingsScreen> self(this);
    m_saving = true;
    m_form.errors.clear();
    applyForm();
    // The body is taken before the wait. The fields stay editable during the call, and what is
    // typed then is not part of this request.
    const Json body = m_form.saveBody();
    try {
        const Firm saved = co_await m_api.firmTeam().updateFirm(m_firm, body);
        if (self) {
            m_form.fill(saved, true);
            // Lowered before the query gets the new firm, so that a page rebuilt in response
            // starts with its buttons enabled and its spinner hidden.
            m_saving = false;
            m_query->set(saved);
            snack(Strings::of(u"firm.saved"_s));
        }
    } catch (const ApiException& e) {
        if (self) {
            // takeFieldErrors() is called only for a 422 and also stores the errors in the form,
            // which applyForm() shows below. If it returns false, or for another status, the
            // service's own message is shown instead.
            if (e.statusCode == 422 && m_form.takeFieldErrors(e.fieldErrors))
                snack(Strings::of(u"firm.fix_errors"_s), true);
            else
                snack(e.message, true);
        }
    } catch (const std::exception& e) {
        if (self)
            snack(failureText(e), true);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed save leaves the buttons usable for
    // another try.
    m_saving = false;
    applyForm();
}

QCoro::Task<void> FirmSettingsScreen::sync()
{
    if (m_syncing)
        co_return;
    QPointer<FirmSettingsScreen> self(this);
    m_syncing = true;
    applyBusy();
    // C++ does not allow co_await inside a catch block, so the message is kept here and the notice
    // is shown after the handlers.
    std::optional<QString> failure;
    try {
        const Firm synced = co_await m_api.firmTeam().syncFirm(m_firm);
        if (self) {
            m_form.fill(synced, true);
            // As in save(), the flag goes down before the query is updated, so a rebuilt header
            // gets an enabled button.
            m_syncing = false;
            m_query->set(synced);
            snack(Strings::of(u"firm.synced_ok"_s));
        }
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The button stays off until the awaited notice returns, since m_syncing is lowered only
    // afterwards. The screen may disappear during that wait too, hence the second test of self.
    if (self && failure)
        co_await showTeamNotice(this, Strings::of(u"firm.sync_failed"_s), *failure, u"syncFailed"_s);
    if (!self)
        co_return;
    m_syncing = false;
    applyBusy();
}

QCoro::Task<void> FirmSettingsScreen::openTeam()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<FirmSettingsScreen> self(this);
    (void)co_await nav->pushPage(new TeamScreen(m_api, m_scope, m_firm), u"team"_s);
    // The firm is fetched again when the team page's push completes, because work done there may
    // have changed what this page shows. The pointer is tested first, as this screen may be gone
    // by then.
    if (self)
        self->m_query->run();
}

} // namespace kv
