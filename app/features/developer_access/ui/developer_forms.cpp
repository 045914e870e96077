/*
 * Runs three dialogs: the new token's form, the webhook's form and the list of a webhook's
 * deliveries. In the two forms each control writes its choice into a shared form record, the text
 * fields are read on submitting, and the dialog finishes only when check() finds no error. The
 * caller then gets the finished request or body, or none after a cancel, and does the sending.
 * Dossiers and deliveries load in launched coroutines that may outlast their dialog, so the state
 * is held by shared pointers and a QPointer to the dialog is tested before any widget is touched.
 */
#include "features/developer_access/ui/developer_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "features/developer_access/ui/developer_dialogs.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "l10n/strings.h"
#include "models/company.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/demo.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::developer;

namespace {

constexpr int kTokenDialogWidth = 460;
constexpr int kWebhookDialogWidth = 520;
constexpr int kDeliveriesWidth = 640;
constexpr int kCompaniesHeight = 220;

// The frame the three dialogs share. The dialog has no parent yet: the caller fills it and passes
// it to runDeveloperDialog, which takes it over.
WideAlertDialog* formDialog(const QString& name, const QString& title, QStringView icon)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon, PaletteRole::accent));
    dialog->setTitle(title);
    dialog->setScrollable(true);
    return dialog;
}

// The dossier chooser of the token form: what is ticked, the search, the list it shows.
struct CompanyChooser {
    // None while the dossiers load, which the list shows as a spinner. An empty vector means that
    // loading has ended with nothing to tick.
    std::optional<std::vector<Company>> companies;
    // These pointers belong to the dialog's widgets, while the record itself can outlive them.
    // Code that runs after an await must check the dialog before using them.
    QWidget* panel = nullptr;
    QLineEdit* search = nullptr;
    QLabel* count = nullptr;
    QVBoxLayout* list = nullptr;
};

// The dossiers that match the search, as pointers into chooser.companies. They hold until that
// vector is replaced, so use them at once and do not store them.
std::vector<const Company*> shownCompanies(const CompanyChooser& chooser)
{
    std::vector<const Company*> out;
    if (!chooser.companies)
        return out;
    // The search ignores case and outer blanks: " ACME " becomes "acme" and finds "Acme Trading".
    // Blanks alone become an empty query, which shows every dossier.
    const QString query = chooser.search->text().trimmed().toLower();
    for (const Company& company : *chooser.companies)
        if (query.isEmpty() || company.name.toLower().contains(query)
            || company.vatNumber.value_or(QString()).toLower().contains(query))
            out.push_back(&company);
    return out;
}

// The pointers come by value because this coroutine goes on after the call that launched it has
// returned.
QCoro::Task<void> fillCompanies(ApiClient* client, std::shared_ptr<CompanyChooser> chooser,
                                std::shared_ptr<std::function<void()>> refill, QPointer<WideAlertDialog> guard)
{
    std::vector<Company> companies;
    try {
        companies = co_await client->companies().companies();
    } catch (const std::exception&) {
        companies.clear(); // the box stays empty: nothing can be ticked
    }
    // The dialog may have closed during the wait. The refill would then write to widgets that no
    // longer exist.
    if (!guard)
        co_return;
    // Lowering both names keeps capitals from sorting first: "alpha" comes before "Beta", where a
    // plain comparison would put "Beta" ahead.
    std::sort(companies.begin(), companies.end(),
              [](const Company& a, const Company& b) { return a.name.toLower() < b.name.toLower(); });
    chooser->companies = std::move(companies);
    (*refill)();
}

// What the deliveries dialog knows: neither a list nor a failure means the first load is still
// running.
struct DeliveriesState {
    std::optional<std::vector<WebhookDelivery>> deliveries;
    // Kept as the exception itself, so the drawing can tell a feature not offered yet from other
    // failures.
    std::exception_ptr failure;
    // The number of the latest load. If the opening load is 1 and a refresh starts 2, a late
    // answer to 1 finds 2 here and is dropped.
    std::uint64_t generation = 0;
    // The keyboard's place on the retry while the deliveries are asked again.
    FocusHold focus;
};

// One load: it stores either the list or the failure, then redraws. It leaves silently when the
// dialog has closed or a newer load has begun.
QCoro::Task<void> fetchDeliveries(ApiClient* client, std::shared_ptr<DeliveriesState> state,
                                  std::shared_ptr<std::function<void()>> show, QString firm, QString id,
                                  QPointer<WideAlertDialog> guard, std::uint64_t generation)
{
    try {
        const std::vector<Json> rows = co_await client->demo().firmWebhookDeliveries(firm, id);
        if (!guard || generation != state->generation)
            co_return;
        // The rows are gathered apart and stored once all are read, so an exception halfway leaves
        // the earlier list untouched.
        std::vector<WebhookDelivery> deliveries;
        for (const Json& row : rows)
            deliveries.push_back(WebhookDelivery::read(row));
        state->deliveries = std::move(deliveries);
    } catch (...) {
        // A failure needs the same test as an answer: an outdated load's error must not be shown
        // over the newer load's result.
        if (!guard || generation != state->generation)
            co_return;
        state->failure = std::current_exception();
    }
    (*show)();
}

} // namespace

// Completes with the request once the form passes its check, and with none on cancel or dismissal.
// `api` must outlive the dossier load, which may still be running when the dialog closes.
QCoro::Task<std::optional<TokenForm::Request>> askNewToken(QWidget* context, ApiClient& api)
{
    auto form = std::make_shared<TokenForm>();
    auto chooser = std::make_shared<CompanyChooser>();
    auto* dialog = formDialog(u"tokenDialog"_s, Strings::of(u"dev.tokens.new"_s), u"key");
    QPointer<WideAlertDialog> guard(dialog);
    auto* content = new QWidget;
    content->setMinimumWidth(kTokenDialogWidth);
    content->setMaximumWidth(kTokenDialogWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto* name = new FormField(u"tokenName"_s);
    name->setLabel(Strings::of(u"dev.tokens.name"_s));
    name->edit()->setPlaceholderText(Strings::of(u"dev.tokens.name_hint"_s));
    column->addWidget(name);

    column->addWidget(textLabel(Strings::of(u"dev.tokens.abilities"_s), {.weight = QFont::Bold}));
    auto* abilitiesError = messageLabel(u"abilitiesError"_s, TextTone::error);
    for (const QString& ability : knownAbilities()) {
        auto* box = new QCheckBox(Strings::of(u"dev.tokens.ability."_s + ability));
        box->setObjectName(u"ability_"_s + ability);
        // The first ticks come from the form's defaults, so "read" starts ticked. The handler is
        // connected afterwards and does not run for this first setting.
        box->setChecked(form->chosen.contains(ability));
        // Removing before adding keeps each ability at most once, in the order of ticking: read
        // and another, then read off and on again, leaves read last.
        QObject::connect(box, &QCheckBox::toggled, content, [form, ability, abilitiesError](bool on) {
            form->chosen.removeAll(ability);
            if (on)
                form->chosen << ability;
            // A change takes the old message away. The rule itself is tested again on submitting.
            showMessage(abilitiesError, {});
        });
        column->addWidget(box);
        column->addWidget(textLabel(Strings::of(u"dev.tokens.ability."_s + ability + u"_hint"_s),
                                    {.wrap = true, .tone = TextTone::muted}));
    }
    column->addWidget(abilitiesError);

    auto* expiry = new SelectField;
    expiry->setObjectName(u"tokenExpiry"_s);
    QList<SelectItem> items;
    for (int days : expiryChoices())
        items << SelectItem{days, expiryLabel(days), {}};
    expiry->setItems(items);
    // Must equal the form's default of 90 days. If the two differed, the field would show one
    // expiry and an untouched form would send another.
    expiry->setValue(90);
    // The handler writes the choice to the form and to the field. 30 becomes an expiry of 30 days,
    // while 0, the "Never" choice, becomes none.
    QObject::connect(expiry, &SelectField::changeRequested, content, [form, expiry](const QVariant& value) {
        const int days = value.toInt();
        form->expiryDays = days > 0 ? std::optional(days) : std::nullopt;
        expiry->setValue(days);
    });
    column->addWidget(textLabel(Strings::of(u"dev.tokens.expiry"_s), {.weight = QFont::Bold}));
    column->addWidget(expiry);

    column->addWidget(textLabel(Strings::of(u"dev.tokens.scope"_s), {.weight = QFont::Bold}));
    auto* all = new QRadioButton(Strings::of(u"dev.tokens.scope_all"_s));
    all->setObjectName(u"scopeAll"_s);
    // Matches allCompanies in a fresh form, and the chooser below starts hidden for the same
    // reason.
    all->setChecked(true);
    auto* some = new QRadioButton(Strings::of(u"dev.tokens.scope_some"_s));
    some->setObjectName(u"scopeSome"_s);
    column->addWidget(all);
    column->addWidget(textLabel(Strings::of(u"dev.tokens.scope_all_hint"_s), {.wrap = true, .tone = TextTone::muted}));
    column->addWidget(some);
    column->addWidget(textLabel(Strings::of(u"dev.tokens.scope_some_hint"_s), {.wrap = true, .tone = TextTone::muted}));

    chooser->panel = new QWidget;
    chooser->panel->setObjectName(u"companyChooser"_s);
    auto* panel = new QVBoxLayout(chooser->panel);
    panel->setContentsMargins(0, 0, 0, 0);
    chooser->search = new QLineEdit;
    chooser->search->setObjectName(u"companySearch"_s);
    chooser->search->setPlaceholderText(Strings::of(u"dev.tokens.scope_search"_s));
    panel->addWidget(chooser->search);
    auto* countLine = new QHBoxLayout;
    chooser->count = textLabel({}, {.wrap = true, .tone = TextTone::muted});
    chooser->count->setObjectName(u"companyCount"_s);
    countLine->addWidget(chooser->count, 1);
    auto* selectShown = makeButton(u"selectShown"_s, ButtonVariant::Text);
    selectShown->setText(Strings::of(u"dev.tokens.scope_select_shown"_s));
    auto* clear = makeButton(u"clearCompanies"_s, ButtonVariant::Text);
    clear->setText(Strings::of(u"dev.tokens.scope_clear"_s));
    countLine->addWidget(selectShown);
    countLine->addWidget(clear);
    panel->addLayout(countLine);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // The dossiers scroll within this height, so a long list does not push the rest of the form
    // away.
    scroll->setMaximumHeight(kCompaniesHeight);
    auto* listHolder = new QWidget;
    chooser->list = new QVBoxLayout(listHolder);
    scroll->setWidget(listHolder);
    panel->addWidget(scroll);
    chooser->panel->setVisible(false);
    column->addWidget(chooser->panel);
    auto* scopeError = messageLabel(u"scopeError"_s, TextTone::error);
    column->addWidget(scopeError);

    // The list as the search and the ticks leave it.
    auto refill = std::make_shared<std::function<void()>>();
    *refill = [chooser, form, scopeError] {
        // The rows are made anew on each refill, so the ticks cannot live in the boxes. They are
        // kept in the form by the dossier's token.
        clearLayout(chooser->list);
        chooser->count->setText(Strings::plural(u"dev.tokens.scope_selected"_s, form->selectedCompanies.size(),
                                                {{u"n"_s, QString::number(form->selectedCompanies.size())}}));
        // The first refill runs before the dossiers arrive and ends here. fillCompanies calls it
        // again when they are in.
        if (!chooser->companies) {
            chooser->list->addWidget(new Spinner(18));
            return;
        }
        for (const Company* company : shownCompanies(*chooser)) {
            // Copied for the handler, which runs long after this loop's pointer has gone.
            const QString token = company->publicToken;
            auto* box = new QCheckBox(company->name);
            box->setObjectName(u"company_"_s + token);
            // Restores the tick from the form. A dossier ticked before a search that hides it is
            // ticked again when the search is cleared.
            box->setChecked(form->selectedCompanies.contains(token));
            // The box is the context, so the connection ends when a refill clears the box. The
            // handler updates the count by itself rather than refilling, which would clear the
            // very box whose signal is running.
            QObject::connect(box, &QCheckBox::toggled, box, [form, token, chooser, scopeError](bool on) {
                form->selectedCompanies.removeAll(token);
                if (on)
                    form->selectedCompanies << token;
                showMessage(scopeError, {});
                chooser->count->setText(Strings::plural(u"dev.tokens.scope_selected"_s, form->selectedCompanies.size(),
                                                        {{u"n"_s, QString::number(form->selectedCompanies.size())}}));
            });
            chooser->list->addWidget(box);
            if (company->vatNumber && !company->vatNumber->isEmpty()) {
                // Under the name, where the box's label begins.
                QLabel* vat = textLabel(*company->vatNumber, {.wrap = true, .tone = TextTone::muted});
                vat->setObjectName(u"companyVat"_s);
                // The style's own measures line the number up with the label: an indicator 16 wide
                // with a spacing of 6 gives an indent of 22.
                const int indent = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                                   + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
                vat->setContentsMargins(indent, 0, 0, 0);
                chooser->list->addWidget(vat);
            }
        }
        // Takes the spare height, so a few dossiers stay at the top rather than spreading over the
        // area.
        chooser->list->addStretch(1);
    };
    (*refill)();
    QObject::connect(chooser->search, &QLineEdit::textChanged, content, [refill] { (*refill)(); });
    // Adds what the search shows to the ticks already made and skips tokens present, so none is
    // entered twice. While the dossiers are loading nothing is shown, so nothing is added.
    QObject::connect(selectShown, &QPushButton::clicked, content, [chooser, form, refill] {
        for (const Company* company : shownCompanies(*chooser))
            if (!form->selectedCompanies.contains(company->publicToken))
                form->selectedCompanies << company->publicToken;
        (*refill)();
    });
    // Empties the whole choice, including dossiers that the search hides at the moment.
    QObject::connect(clear, &QPushButton::clicked, content, [form, refill] {
        form->selectedCompanies.clear();
        (*refill)();
    });
    // The two radio buttons share a parent and exclude each other, so this one's signal covers
    // both directions. Ticks made earlier stay in the form when the user goes back to all
    // dossiers.
    QObject::connect(some, &QRadioButton::toggled, content, [form, chooser, guard](bool on) {
        form->allCompanies = !on;
        chooser->panel->setVisible(on);
        if (guard)
            guard->placeAgain();
    });
    dialog->setContent(content);

    // The name is read here, the other choices being in the form already. Each message is set even
    // when empty, which clears those of an earlier attempt. With any error left the dialog stays
    // open.
    auto submit = [form, name, abilitiesError, scopeError, guard] {
        form->name = name->text();
        const TokenForm::Errors errors = form->check();
        name->setError(errors.name);
        showMessage(abilitiesError, errors.abilities);
        showMessage(scopeError, errors.scope);
        if (!errors.any() && guard)
            guard->finish(true);
    };
    QObject::connect(name->edit(), &QLineEdit::returnPressed, content, submit);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    auto* create = makeButton(u"create"_s, ButtonVariant::Filled);
    create->setText(Strings::of(u"dev.create"_s));
    QObject::connect(create, &QPushButton::clicked, content, submit);
    // Added as an action with its own handler, unlike cancel: a press must pass the check before
    // the dialog finishes.
    dialog->addAction(create);

    // The dossiers load as the dialog opens, whether or not "Selected files" is ever chosen.
    launch(fillCompanies(&api, chooser, refill, guard), u"token dialog dossiers"_s);
    // The name takes the keyboard once the dialog is there: a hidden field cannot, and the
    // navigator would then hand it to the dialog's scroll area.
    QTimer::singleShot(0, name->edit(), [edit = name->edit()] { edit->setFocus(Qt::OtherFocusReason); });

    const std::optional<QVariant> answer = co_await runDeveloperDialog(context, dialog, u"tokenDialog"_s, true);
    // Covers dismissal, which gives no answer, and cancel, which gives false. Past this point
    // check() has found nothing, as request() demands.
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    // The expiry counts from the moment of submitting, not from the opening of the dialog. The
    // form is still there because this coroutine shares it.
    co_return form->request(QDateTime::currentDateTimeUtc());
}

// Edits `webhook` when given, else starts from the form's defaults. Each event's box comes from
// `offered`, so that list must hold the webhook's own events too, as offeredEvents gives them;
// others could not be seen or unticked.
QCoro::Task<std::optional<Json>> askWebhook(QWidget* context, std::optional<FirmWebhook> webhook, QStringList offered)
{
    auto form = std::make_shared<WebhookForm>();
    if (webhook) {
        form->url = webhook->url;
        // The set drops duplicates and the order. body() puts the events back in the order of
        // `offered`.
        form->selected = QSet<QString>(webhook->events.begin(), webhook->events.end());
        form->active = webhook->isActive;
    }
    auto* dialog = formDialog(u"webhookDialog"_s, Strings::of(webhook ? u"dev.webhooks.edit"_s : u"dev.webhooks.new"_s),
                              u"webhook");
    QPointer<WideAlertDialog> guard(dialog);
    auto* content = new QWidget;
    content->setMinimumWidth(kWebhookDialogWidth);
    content->setMaximumWidth(kWebhookDialogWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* url = new FormField(u"webhookUrl"_s);
    url->setLabel(Strings::of(u"dev.webhooks.url"_s));
    url->edit()->setText(form->url);
    // A hint for on-screen keyboards, which does not restrict what is typed. The address is judged
    // by check() on submitting.
    url->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    column->addWidget(url);
    column->addWidget(textLabel(Strings::of(u"dev.webhooks.events"_s), {.weight = QFont::Bold}));
    auto* eventsError = messageLabel(u"eventsError"_s, TextTone::error);
    for (const QString& event : offered) {
        auto* chip = new QCheckBox(event);
        chip->setObjectName(u"event_"_s + event);
        chip->setChecked(form->selected.contains(event));
        QObject::connect(chip, &QCheckBox::toggled, content, [form, event, eventsError](bool on) {
            if (on)
                form->selected.insert(event);
            else
                form->selected.remove(event);
            showMessage(eventsError, {});
        });
        column->addWidget(chip);
    }
    column->addWidget(eventsError);
    auto* activeLine = new QHBoxLayout;
    auto* activeLabel = new QLabel(Strings::of(form->active ? u"dev.webhooks.active"_s : u"dev.webhooks.inactive"_s));
    activeLine->addWidget(activeLabel, 1);
    auto* active = new KvSwitch;
    active->setObjectName(u"webhookActive"_s);
    active->setValue(form->active);
    // The handler sets the form, the switch and the label together, so the wording and the saved
    // value follow what the switch shows.
    QObject::connect(active, &KvSwitch::toggleRequested, content, [form, active, activeLabel](bool wanted) {
        form->active = wanted;
        active->setValue(wanted);
        activeLabel->setText(Strings::of(wanted ? u"dev.webhooks.active"_s : u"dev.webhooks.inactive"_s));
    });
    activeLine->addWidget(active);
    column->addLayout(activeLine);
    dialog->setContent(content);

    // The same pattern as the token form: read the text, show or clear each message, and finish
    // only when no error is left.
    auto submit = [form, url, eventsError, guard] {
        form->url = url->text();
        const WebhookForm::Errors errors = form->check();
        url->setError(errors.url);
        showMessage(eventsError, errors.events);
        if (!errors.any() && guard)
            guard->finish(true);
    };
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    auto* save = makeButton(u"saveWebhook"_s, ButtonVariant::Filled);
    save->setText(Strings::of(webhook ? u"dev.save"_s : u"dev.create"_s));
    QObject::connect(save, &QPushButton::clicked, content, submit);
    dialog->addAction(save);
    url->edit()->setFocus();
    const std::optional<QVariant> answer = co_await runDeveloperDialog(context, dialog, u"webhookDialog"_s, true);
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    // Built from the form after the dialog has ended. The webhook's id is not part of it, so a
    // caller that edits keeps the id itself.
    co_return form->body(offered);
}

// Opens at once and fills itself: load starts a request, show redraws and fill makes the rows. The
// texts and the webhook are copies, but `api` must outlive the load.
QCoro::Task<void> showWebhookDeliveries(QWidget* context, ApiClient& api, QString firm, FirmWebhook webhook,
                                        QString zone)
{
    auto* dialog = formDialog(u"deliveriesDialog"_s, Strings::of(u"dev.deliveries.title"_s), u"receipt_long");
    QPointer<WideAlertDialog> guard(dialog);
    auto* content = new QWidget;
    content->setMinimumWidth(kDeliveriesWidth);
    content->setMaximumWidth(kDeliveriesWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(textLabel(webhook.url, {.wrap = true, .tone = TextTone::muted}));
    auto* rows = new QVBoxLayout;
    column->addLayout(rows);
    dialog->setContent(content);

    auto* refresh = makeButton(u"refreshDeliveries"_s, ButtonVariant::Text);
    refresh->setText(Strings::of(u"dev.refresh"_s));
    refresh->setIcon(makeIcon(u"refresh", PaletteRole::accent));

    auto state = std::make_shared<DeliveriesState>();
    // Created empty first, as the three lead to one another: load calls show, show calls fill, and
    // the retry made by fill calls load.
    auto fill = std::make_shared<std::function<void()>>();
    auto show = std::make_shared<std::function<void()>>();
    auto load = std::make_shared<std::function<void()>>();
    // The list is made again as the retry asks for it: the keyboard on the retry waits through
    // the load, then goes to the retry of a new failure, or to the refresh once the list shows.
    *show = [state, fill, content, rows, refresh = QPointer<QPushButton>(refresh)] {
        {
            // Lives for this block alone, so it has ended before the focus is looked at below.
            const FocusKeep keep(state->focus, content);
            (*fill)();
            showAddedNow(rows);
        }
        const bool loaded = state->deliveries || state->failure;
        // The focus moves to the refresh only when no widget has it. If the user has gone to
        // another control meanwhile, it stays there.
        if (loaded && state->focus.holds() && !QApplication::focusWidget() && refresh) {
            state->focus = {};
            refresh->setFocus(Qt::OtherFocusReason);
        }
    };
    // The retry reaches the loader without owning it: the two would keep each other alive.
    *fill = [state, rows, weakLoad = std::weak_ptr<std::function<void()>>(load), zone] {
        // Each redraw starts from nothing, so spinner, message and rows of an earlier state cannot
        // pile up.
        clearLayout(rows);
        std::optional<int> status;
        // Only a service failure carries a status; any other leaves it unset and falls through to
        // the general message.
        if (state->failure) {
            try {
                std::rethrow_exception(state->failure);
            } catch (const ApiException& e) {
                status = e.statusCode;
            } catch (...) {
            }
        }
        // Tested before the list, so a 404 shows this hint without a retry even where rows stood
        // before. A 500 without a list goes on to the message with a retry.
        if (status && notEnabled(*status)) {
            rows->addWidget(textLabel(Strings::of(u"dev.soon_hint"_s), {.wrap = true, .tone = TextTone::muted}));
            return;
        }
        // Only a dialog that has not loaded a list yet gets the spinner. During a refresh the rows
        // already there stay in place.
        if (!state->deliveries) {
            if (state->failure)
                rows->addWidget(new ErrorMessage(failureText(state->failure), [weakLoad] {
                    // The lock holds the loader for the length of the call and does nothing if it
                    // has gone.
                    if (const auto again = weakLoad.lock())
                        (*again)();
                }));
            else
                rows->addWidget(new Spinner(18));
            return;
        }
        // An empty list is a real answer and gets its own text, unlike no list, which means
        // loading or failed.
        if (state->deliveries->empty()) {
            rows->addWidget(textLabel(Strings::of(u"dev.deliveries.empty"_s), {.wrap = true, .tone = TextTone::muted}));
            return;
        }
        for (const WebhookDelivery& delivery : *state->deliveries) {
            auto* row = new QWidget;
            row->setObjectName(u"deliveryRow"_s);
            auto* line = new QHBoxLayout(row);
            const QString word = delivery.status();
            // status() gives one of three words, so the last branch stands for "failed". The badge
            // with the HTTP status takes the same colour.
            const PaletteRole colour = word == u"success"   ? PaletteRole::success
                                       : word == u"pending" ? PaletteRole::warning
                                                            : PaletteRole::error;
            line->addWidget(new StatusBadge(Strings::of(u"dev.deliveries.status."_s + word), colour));
            // A delivery without an HTTP status gets no second badge.
            if (delivery.httpStatus)
                line->addWidget(new StatusBadge(QString::number(*delivery.httpStatus), colour, {}, true));
            auto* event = new QLabel(delivery.event);
            event->setTextFormat(Qt::PlainText);
            line->addWidget(event, 1);
            line->addWidget(
                textLabel(Strings::of(u"dev.deliveries.attempt"_s, {{u"n"_s, QString::number(delivery.attempt)}}),
                          {.wrap = true, .tone = TextTone::muted}));
            // The time is written in the given zone, and the label is left out when there is none.
            if (delivery.deliveredAt)
                line->addWidget(textLabel(dateTimeFormat(zone).format(*delivery.deliveredAt),
                                          {.wrap = true, .tone = TextTone::muted}));
            rows->addWidget(row);
        }
    };
    ApiClient* client = &api;
    *load = [state, show, client, firm, id = webhook.id, guard] {
        // The old failure goes but the old list stays, so the redraw shows a spinner after a
        // failed first load and the present rows on a refresh.
        state->failure = nullptr;
        // Raised before the request starts, which makes every load still running outdated.
        const std::uint64_t generation = ++state->generation;
        (*show)();
        launch(fetchDeliveries(client, state, show, firm, id, guard, generation), u"webhook deliveries"_s);
    };
    (*load)();
    // This connection shares ownership of the loader for as long as the content lives, which lets
    // the retry's weak pointer find it.
    QObject::connect(refresh, &QPushButton::clicked, content, [load] { (*load)(); });
    // An action rather than an answer, so pressing it reloads and leaves the dialog open.
    dialog->addAction(refresh);
    dialog->addAnswer(Strings::of(u"dev.close"_s), u"close"_s, true, true);
    (void)co_await runDeveloperDialog(context, dialog, u"deliveriesDialog"_s, true);
}

} // namespace kv
