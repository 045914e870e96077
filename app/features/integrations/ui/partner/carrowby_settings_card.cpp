/*
 * Shows the sharing settings as an editable form, loads them through the API client and sends them
 * back when Save is clicked. State lives in m_settings and in m_emails, which holds one address
 * editor per rule at the same index; settings() lays the typed text over the stored rules. Small
 * edits write straight into m_settings, while changes to the form's shape alter the state and then
 * queue rebuild(). rebuild() keeps the keyboard focus around buildForm(), which draws the loading
 * ring, the error or the form from the current state. load() and save() are coroutines, so each
 * checks that the card still exists after its await.
 */
#include "features/integrations/ui/partner/carrowby_settings_card.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "features/integrations/ui/partner/partner_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/fields/select_field_model.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/integrations.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

namespace {

// Shared by both bars of save(), the confirmation and the failure.
constexpr auto kCarrowbyBarTime = std::chrono::seconds(4);

// The type's own code ends the string key: a type "abc" is looked up as "documents.type.abc". A
// type added to carrowbyTypes() therefore needs a string under that key.
QString typeLabel(const QString& type) { return Strings::of(u"documents.type."_s + type); }

} // namespace

// m_loading starts out true, so the first rebuild() already shows the ring rather than an empty
// form. m_column has to exist before it, since buildForm() clears and fills that layout.
CarrowbySettingsCard::CarrowbySettingsCard(ApiClient& api, DossierToken companyToken, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken))
{
    setObjectName(u"carrowbyCard"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    launch(load(), u"carrowby settings"_s);
    // It lives in the dossier's settings, which stay open across a language change: worded
    // again from what it holds, the addresses being typed with it.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] { rebuild(); });
}

CarrowbySettingsCard::~CarrowbySettingsCard()
{
    // A load() still waiting for its answer no longer matches the generation once the card starts
    // to go.
    ++m_generation;
    // The editors of rules not on screen at this moment have no parent to take them.
    for (QLineEdit* edit : m_emails)
        if (!edit->parent())
            delete edit;
}

// Null for an index outside the rules, negative ones included. The pointer is borrowed: removing
// the rule or a successful load() deletes the editor behind it.
QLineEdit* CarrowbySettingsCard::emailEdit(int rule) const
{
    return rule >= 0 && rule < static_cast<int>(m_emails.size()) ? m_emails[static_cast<std::size_t>(rule)] : nullptr;
}

// Works on a copy, so asking for the settings changes nothing in the card; callers that want the
// typed text kept assign the result to m_settings. Rule and editor are paired by index, which is
// why the two lists must be added to and erased from together. With a rule stored as "a@b" whose
// editor now reads "a@bc", the copy carries "a@bc".
CarrowbySettings CarrowbySettingsCard::settings() const
{
    CarrowbySettings out = m_settings;
    for (std::size_t i = 0; i < out.rules.size() && i < m_emails.size(); ++i)
        out.rules[i].email = m_emails[i]->text();
    return out;
}

// Appends to both lists in one step, which keeps their indexes paired. The editor starts without a
// parent: buildForm() gives it one when it places it in a rule's box, and until then the
// destructor or the next load() has to delete it. The address is read before the rule is moved
// away.
void CarrowbySettingsCard::addRule(CarrowbyRule rule)
{
    auto* edit = new QLineEdit(rule.email);
    edit->setObjectName(u"carrowbyEmail"_s);
    edit->setPlaceholderText(Strings::of(u"carrowby.email"_s));
    edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_emails.push_back(edit);
    m_settings.rules.push_back(std::move(rule));
}

// Each call takes a new generation, and an answer is used if its generation is still the current
// one. If a first load holds 1 and a second starts with 2, the answer to the first finds 1 != 2
// and leaves without touching m_loading, so the ring stays until the second is done.
QCoro::Task<void> CarrowbySettingsCard::load()
{
    QPointer<CarrowbySettingsCard> self(this);
    const std::uint64_t generation = ++m_generation;
    m_loading = true;
    m_error.clear();
    rebuild();
    ApiClientIntegrations* integrations = &m_api.integrations();
    // The token is copied into the coroutine, so the request's argument does not depend on the
    // card outliving the await.
    const DossierToken token = m_token;
    std::optional<CarrowbySettings> read;
    QString failure;
    // An exception from the request or from reading the record leaves `read` empty, and that is
    // what marks the failure below. The state is changed after the staleness check, not in the
    // handler.
    try {
        const Json record = co_await integrations->carrowbyConfig(token);
        read = readCarrowby(record);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The order matters: m_generation is a member and may be read once `self` is known to be
    // alive.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // m_settings and the editors are left as they were; buildForm() shows the error in place of
    // the form, with a button that calls load() again.
    if (!read) {
        m_error = failure;
        rebuild();
        co_return;
    }
    // A read replaces the whole form, rules and their editors included.
    for (QLineEdit* edit : m_emails)
        edit->deleteLater();
    // Must be emptied before the rebuild at the end: buildForm() begins with settings(), which
    // would write the old addresses over the rules just read. The editors have no parent here, as
    // the rebuild for the ring took them out of the form, so no box would delete them.
    m_emails.clear();
    // The rules are set aside and the stored list emptied because addRule() appends to it. Going
    // through addRule() gives every rule its editor at the same index.
    std::vector<CarrowbyRule> rules = std::move(read->rules);
    m_settings = std::move(*read);
    m_settings.rules.clear();
    for (CarrowbyRule& rule : rules)
        addRule(std::move(rule));
    rebuild();
}

// One save runs at a time, and none while a load is about to replace the form. The body is built
// before the await, so edits made while the request is under way are not in it; they stay in the
// form and need another save.
QCoro::Task<void> CarrowbySettingsCard::save()
{
    if (m_saving || m_loading)
        co_return;
    QPointer<CarrowbySettingsCard> self(this);
    m_settings = settings();
    m_saving = true;
    partner_ui::showBusy(m_save, true, makeIcon(icon::save, PaletteRole::onAccent));
    ApiClientIntegrations* integrations = &m_api.integrations();
    const DossierToken token = m_token;
    const Json body = carrowbyBody(m_settings);
    try {
        const Json answer = co_await integrations->updateCarrowbyConfig(token, body);
        if (self) {
            // Only the switch follows the answer: the rest stays as the user set it.
            const Json* enabled = json::at(answer, "enabled");
            // An answer where "enabled" is absent or not a boolean turns the switch off. The new
            // value shows with the rebuild() at the end.
            m_settings.enabled = enabled && enabled->is_boolean() && enabled->get<bool>();
            MessageBar::show(this, Strings::of(u"carrowby.saved"_s), kSavedBarColour, kCarrowbyBarTime);
        }
    } catch (const std::exception& e) {
        if (self)
            MessageBar::show(this, failureText(e), kErrorBarColour, kCarrowbyBarTime);
    }
    if (!self)
        co_return;
    // Cleared before the rebuild, which would otherwise put the busy ring on the new Save button.
    // This runs after a failed save too, so the user can try again.
    m_saving = false;
    rebuild();
}

void CarrowbySettingsCard::rebuild()
{
    // The form is made again as a rule is added or removed, in a new language and with every
    // answer: the keyboard keeps its place. A rule added gives it to its address, to be typed; a
    // rule removed hands it to the removal of the rule now in its place, of the rule now last,
    // or, none left, to the adding button. The address fields are carried over, the other
    // controls made anew; the old one lets go first, or hiding it would hand the keyboard to
    // whatever follows the card.
    QPointer<QWidget> focused = QApplication::focusWidget();
    const FocusPath place = FocusPath::capture(this);
    if (!place.isEmpty())
        focused->clearFocus();
    buildForm();
    // Widgets added under a parent already on screen are not visible until shown, and the choice
    // of focus below relies on isVisible().
    showAddedNow(m_column);
    // The flag is taken and reset on every rebuild, even when the focus was elsewhere, so that it
    // cannot pull the keyboard to an address on some later rebuild.
    const bool toNewRule = std::exchange(m_focusNewRule, false);
    if (place.isEmpty())
        return;
    if (toNewRule && !m_emails.empty() && m_emails.back()->isVisible())
        m_emails.back()->setFocus(Qt::OtherFocusReason);
    else if (place.restoreNear(this))
        return;
    else if (focused && isAncestorOf(focused) && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
    else
        for (QPushButton* add : findChildren<QPushButton*>(u"carrowbyAdd"_s))
            if (add->isVisible())
                add->setFocus(Qt::OtherFocusReason);
}

// Draws one of three states: the ring while loading, else the error with its retry button, else
// the form. In the first two the editors stay without a parent but remain in m_emails. Call it
// through rebuild(), which handles the focus.
void CarrowbySettingsCard::buildForm()
{
    // The rules' editors outlive the form: take them out before the old form goes.
    m_settings = settings();
    for (QLineEdit* edit : m_emails)
        edit->setParent(nullptr);
    clearLayout(m_column);
    // The button belonged to the form just cleared. It stays null in the loading and error states,
    // where no new one is made.
    m_save = nullptr;
    if (m_loading) {
        auto* ring = new Spinner(28, this);
        ring->setObjectName(u"carrowbyLoading"_s);
        m_column->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    if (!m_error.isEmpty()) {
        auto* failure = styledLabel(m_error, TextStyle::bodyMedium, {.tone = TextTone::muted, .parent = this});
        failure->setObjectName(u"carrowbyError"_s);
        failure->setWordWrap(true);
        failure->setAlignment(Qt::AlignCenter);
        m_column->addWidget(failure);
        auto* again = makeButton(u"carrowbyRefresh"_s, ButtonVariant::Outlined, this);
        again->setText(Strings::of(u"common.refresh"_s));
        again->setIcon(makeIcon(icon::refresh, PaletteRole::accent));
        connect(again, &QPushButton::clicked, this, [this] { launch(load(), u"carrowby settings"_s); });
        m_column->addWidget(again, 0, Qt::AlignCenter);
        return;
    }
    auto* card = new QFrame(this);
    card->setObjectName(u"carrowbyForm"_s);
    // The palette is read inside the callback rather than captured, so each run styles the card
    // with the colours of that moment.
    followTheme(card, [card] {
        const Palette& pal = Palette::current();
        applyStyle(
            card,
            {StyleRule(u"QFrame#carrowbyForm"_s).background(pal.surface()).border(pal.border()).radius(Radii::card)});
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* mark = new QLabel(card);
    setIconPixmap(mark, icon::forwardToInbox, PaletteRole::accent, 22);
    head->addWidget(mark);
    head->addWidget(styledLabel(Strings::of(u"carrowby.title"_s), TextStyle::titleSmall,
                                {.weight = QFont::DemiBold, .parent = card}),
                    1);
    auto* enabled = new KvSwitch(card);
    enabled->setObjectName(u"carrowbyEnabled"_s);
    enabled->setValue(m_settings.enabled);
    connect(enabled, &KvSwitch::toggleRequested, this, [this, enabled](bool on) {
        m_settings.enabled = on;
        enabled->setValue(on);
    });
    head->addWidget(enabled);
    column->addLayout(head);
    auto* help =
        styledLabel(Strings::of(u"carrowby.help"_s), TextStyle::bodySmall, {.tone = TextTone::muted, .parent = card});
    help->setWordWrap(true);
    column->addWidget(help);
    column->addWidget(styledLabel(Strings::of(u"carrowby.recipients"_s), TextStyle::titleSmall,
                                  {.weight = QFont::DemiBold, .parent = card}));

    for (std::size_t i = 0; i < m_settings.rules.size(); ++i) {
        auto* box = new QFrame(card);
        box->setObjectName(u"carrowbyRule"_s);
        followTheme(box, [box] {
            applyStyle(
                box, {StyleRule(u"QFrame#carrowbyRule"_s).border(Palette::current().border()).radius(Radii::control)});
        });
        auto* ruleColumn = new QVBoxLayout(box);
        ruleColumn->setContentsMargins(10, 8, 10, 8);
        ruleColumn->setSpacing(6);
        auto* line = new QHBoxLayout;
        // Relies on m_emails being at least as long as the rules, which addRule(), the removal
        // below and load() keep true.
        QLineEdit* edit = m_emails[i];
        edit->setParent(box);
        line->addWidget(edit, 1);
        auto* remove = new QToolButton(box);
        remove->setObjectName(u"carrowbyRemove"_s);
        remove->setAutoRaise(true);
        remove->setIcon(makeIcon(icon::deleteOutline, PaletteRole::inkMuted));
        remove->setToolTip(Strings::of(u"common.delete"_s));
        // The rule is found by its editor and not by the index at build time, because the queued
        // rebuild leaves a moment in which earlier indexes may have shifted. With rules A, B and
        // C, removing B erases index 1 from both lists and C moves to 1 in each.
        connect(remove, &QToolButton::clicked, this, [this, edit] {
            m_settings = settings();
            for (std::size_t r = 0; r < m_emails.size(); ++r)
                if (m_emails[r] == edit) {
                    m_emails.erase(m_emails.begin() + static_cast<std::ptrdiff_t>(r));
                    m_settings.rules.erase(m_settings.rules.begin() + static_cast<std::ptrdiff_t>(r));
                    break;
                }
            // Already out of m_emails, the editor is no longer covered by the destructor, so its
            // deletion is arranged here.
            edit->setParent(nullptr);
            edit->deleteLater();
            // The rebuild takes down the very button whose click is being handled, so it waits
            // until control is back in the event loop.
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        line->addWidget(remove);
        ruleColumn->addLayout(line);
        auto* chips = new QWidget(box);
        auto* flow = new FlowLayout(6, chips, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& type : carrowbyTypes()) {
            auto* chip = new QCheckBox(typeLabel(type), chips);
            chip->setObjectName(u"carrowbyType_"_s + type);
            // Set before the signal is connected, so filling in the stored state does not run the
            // handler and reorder the types.
            chip->setChecked(m_settings.rules[i].types.contains(type));
            connect(chip, &QCheckBox::toggled, this, [this, edit, type](bool on) {
                for (std::size_t r = 0; r < m_emails.size(); ++r)
                    if (m_emails[r] == edit) {
                        QStringList& types = m_settings.rules[r].types;
                        // Removing first keeps a type from being listed twice. A type switched
                        // back on goes to the end: {a, b} with a switched off and on again becomes
                        // {b, a}.
                        types.removeAll(type);
                        if (on)
                            types << type;
                    }
            });
            flow->addWidget(chip);
        }
        ruleColumn->addWidget(chips);
        column->addWidget(box);
    }
    auto* add = makeButton(u"carrowbyAdd"_s, ButtonVariant::Text, card);
    add->setText(Strings::of(u"carrowby.add_recipient"_s));
    add->setIcon(makeIcon(icon::add, PaletteRole::accent));
    // A new rule starts with an empty address and all the types ticked. The flag is set before the
    // rebuild is queued, as that rebuild uses it to put the keyboard in the new address.
    connect(add, &QPushButton::clicked, this, [this] {
        m_settings = settings();
        addRule({QString(), carrowbyTypes()});
        m_focusNewRule = true;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    column->addWidget(add, 0, Qt::AlignLeft);

    column->addWidget(new Hairline(card));
    column->addWidget(styledLabel(Strings::of(u"carrowby.formats"_s), TextStyle::titleSmall,
                                  {.weight = QFont::DemiBold, .parent = card}));
    // Makes one switch row. The handler first runs `apply` to store the value and then sets the
    // row itself, so `apply` must not destroy the row.
    const auto tile = [this, card, column](const QString& name, const QString& title, const QString& subtitle,
                                           bool value, auto apply) {
        auto* row = new SwitchTile(title, subtitle, nullptr, card);
        row->setObjectName(name);
        row->setValue(value);
        connect(row, &SwitchTile::toggleRequested, this, [row, apply](bool on) {
            apply(on);
            row->setValue(on);
        });
        column->addWidget(row);
        return row;
    };
    tile(u"carrowbyXml"_s, Strings::of(u"carrowby.include_xml"_s), Strings::of(u"carrowby.include_xml_help"_s),
         m_settings.includeXml, [this](bool on) { m_settings.includeXml = on; });
    tile(u"carrowbyPdf"_s, Strings::of(u"carrowby.send_pdf"_s), QString(), m_settings.sendPdf,
         [this](bool on) { m_settings.sendPdf = on; });
    column->addWidget(new Hairline(card));
    // This switch decides whether the days row exists, so the form has to be rebuilt. It is queued
    // because the tile's handler still calls setValue() on the row after this returns.
    tile(u"carrowbyAuto"_s, Strings::of(u"carrowby.auto_send"_s), Strings::of(u"carrowby.auto_send_help"_s),
         m_settings.autoSend, [this](bool on) {
             m_settings = settings();
             m_settings.autoSend = on;
             QMetaObject::invokeMethod(
                 this, [this] { rebuild(); }, Qt::QueuedConnection);
         });
    // With automatic sending off there is no select, but m_settings.days keeps its value and
    // returns when the switch is turned on again.
    if (m_settings.autoSend) {
        auto* daysRow = new QHBoxLayout;
        daysRow->addWidget(styledLabel(Strings::of(u"carrowby.auto_days"_s), TextStyle::bodyMedium, {.parent = card}),
                           0, Qt::AlignVCenter);
        auto* days = new SelectField(card);
        days->setObjectName(u"carrowbyDays"_s);
        QList<SelectItem> items;
        for (int d : carrowbyFrequencies())
            items.append(SelectItem{d, QString::number(d), {}});
        days->setItems(items);
        // A frequency the list does not offer is kept and saved back; the select shows none.
        days->setValue(m_settings.days);
        connect(days, &SelectField::changeRequested, this, [this, days](const QVariant& value) {
            // A cleared selection is stored as 7, and the select is then set to show what was
            // stored.
            m_settings.days = value.isNull() ? 7 : value.toInt();
            days->setValue(m_settings.days);
        });
        daysRow->addWidget(days);
        daysRow->addStretch(1);
        column->addLayout(daysRow);
    }
    m_save = makeButton(u"carrowbySave"_s, ButtonVariant::Filled, card);
    m_save->setText(Strings::of(u"common.save"_s));
    m_save->setIcon(makeIcon(icon::save, PaletteRole::onAccent));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), u"carrowby save"_s); });
    // A rebuild during a save, such as after adding a rule or changing the language, makes a new
    // button that must show the ring and be disabled like the one before it.
    if (m_saving)
        partner_ui::showBusy(m_save, true, makeIcon(icon::save, PaletteRole::onAccent));
    column->addWidget(m_save, 0, Qt::AlignRight);
    m_column->addWidget(card);
    m_column->addStretch(1);
}

} // namespace kv
