// The identity section of the dossier's settings: the legal identity form, the register
// detection and, under them, the official sheet the service keeps for the dossier.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/company_data/logic/fiscal_year_rows.h"
#include "features/company_data/ui/company_settings_view.h"
#include "features/dossiers/logic/company_fields_entry.h"
#include "features/dossiers/logic/lookup_state.h"
#include "kit/controls/buttons.h"
#include "kit/controls/company_sheet_card.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/fields/select_field.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/screen_action.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A section title of the form: icon, small bold words and a rule.
QWidget* formSection(QStringView icon, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 22, 0, 12);
    layout->setSpacing(6);
    auto* glyph = new QLabel(row);
    setIconPixmap(glyph, icon, PaletteRole::inkMuted, 15);
    layout->addWidget(glyph);
    QLabel* label = plainLabel(text.toUpper(), 11, 700, TextTone::muted, row);
    layout->addWidget(label);
    auto* rule = new QFrame(row);
    rule->setFrameShape(QFrame::HLine);
    rule->setObjectName(u"rule"_s);
    // The rule takes the width that the icon and the words leave.
    layout->addWidget(rule, 1);
    return row;
}

// Offered by the address block alone: when the plain address fields are drawn instead, the form
// has no country to pick.
const QStringList kAddressCountries{u"BE"_s, u"FR"_s, u"NL"_s, u"DE"_s, u"LU"_s, u"IT"_s, u"ES"_s,
                                    u"PT"_s, u"AT"_s, u"IE"_s, u"GB"_s, u"CH"_s, u"US"_s};

} // namespace

// Makes the lasting frame of the page: a form card that rebuildIdentity() empties and fills again
// and again, and under it the sheet card, which stays across those rebuilds.
QWidget* CompanySettingsView::identityPage()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_identityHost = new FormCard(column);
    m_identityHost->setObjectName(u"identityCard"_s);
    // The layout is installed on the host by its constructor; rebuildIdentity() expects to find it
    // there, and of this type.
    new QVBoxLayout(m_identityHost);
    layout->addWidget(m_identityHost);

    // The loader keeps its own copy of the token, so it goes on asking for the dossier the page
    // was made for.
    m_sheetCard = new CompanySheetCard(
        [api = &m_api, token = m_company.token()]() { return api->companies().companySheet(token); },
        {.zone = m_zone, .embedded = false}, column);
    m_sheetCard->setObjectName(u"sheet-"_s + QString::number(m_company.id));
    layout->addWidget(m_sheetCard);
    layout->addStretch(1);
    // Called last because it also sets the refresh and the reload key of the sheet card, which
    // must exist by then.
    rebuildIdentity();

    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(column);
    return area;
}

// Copies what the line edits hold into m_form. It has to run before a rebuild, which draws from
// m_form and discards the edits; an edit already gone is skipped and leaves its last text in
// place.
void CompanySettingsView::readIdentityTexts()
{
    for (const auto& [key, edit] : m_identityEdits)
        if (edit)
            m_form.texts[key] = edit->text();
}

// Runs on every edit. The first one turns the flag and redraws the save row; the later ones only
// copy the texts, so typing does not redraw anything.
void CompanySettingsView::markCompanyDirty()
{
    readIdentityTexts();
    if (m_companyDirty)
        return;
    m_companyDirty = true;
    // Only the save row changes: the field being typed in stays, with its focus.
    refreshIdentitySaveRow();
    refreshNavigation();
}

// Replaces the save row alone, inside its holder. A running save and a sheet being applied both
// count as busy here, since each ends by filling or redrawing the form.
void CompanySettingsView::refreshIdentitySaveRow()
{
    if (!m_identityHost)
        return;
    QWidget* holder = m_identitySaveHolder;
    if (!holder)
        return;
    clearLayout(holder->layout());
    holder->layout()->addWidget(saveRow(
        u"identitySaveRow"_s, m_companyDirty, m_savingCompany || m_applyingSheet,
        [this] {
            // Giving up the edits fills the form from m_company, the dossier as last adopted,
            // without asking the service.
            fillFromCompany(m_company);
            rebuildIdentity();
            refreshNavigation();
        },
        [this] { launch(saveCompany(), u"save company identity"_s); }));
}

QString CompanySettingsView::identityFocusName() const
{
    // The name is kept rather than the widget, because a rebuild replaces the widget. Focus
    // outside the card gives the empty text, which refocusIdentity() takes as nothing to do.
    const QWidget* focused = QApplication::focusWidget();
    return focused && m_identityHost && m_identityHost->isAncestorOf(focused) ? focused->objectName() : QString();
}

void CompanySettingsView::refocusIdentity(const QString& name)
{
    if (name.isEmpty())
        return;
    // Once the new widgets are shown: a widget not shown yet takes no focus.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            // This runs in a later turn of the event loop, when the card may be gone.
            if (!m_identityHost)
                return;
            // Several widgets can carry one name, so the search goes from the last one found and
            // passes over those that are hidden, disabled or take no focus.
            const QList<QWidget*> named = m_identityHost->findChildren<QWidget*>(name);
            for (auto it = named.rbegin(); it != named.rend(); ++it)
                if ((*it)->isVisible() && (*it)->isEnabled() && (*it)->focusPolicy() != Qt::NoFocus) {
                    (*it)->setFocus();
                    return;
                }
        },
        Qt::QueuedConnection);
}

// Draws the whole card anew from m_form, m_company and m_companyErrors. It does not read the old
// fields, so a caller that may have unread typing calls readIdentityTexts() first. The lookup,
// legal form and activity widgets come from the feature entry and are left out without it; the VAT
// number and the address then fall back to plain fields.
void CompanySettingsView::rebuildIdentity()
{
    if (!m_identityHost)
        return;
    // The cast holds because identityPage() gives the host a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(m_identityHost->layout());
    // The keyboard stays where it was: on the field (or button) of the same name drawn anew.
    const QString focusName = identityFocusName();
    // The name is read before the card is emptied, and the guard puts the focus back however the
    // function ends.
    const auto restoreFocus = qScopeGuard([this, focusName] { refocusIdentity(focusName); });
    // And the page where the user had it: the card emptied, and its new fields not shown yet,
    // would let the page fall back to its top, under a pointer aimed lower down. It keeps its
    // height until the new fields are shown.
    m_identityHost->setMinimumHeight(m_identityHost->isVisible() ? m_identityHost->height() : 0);
    // Scope guards run in reverse order, so the release of the height is queued before the return
    // of the focus.
    const auto keepHeight = qScopeGuard([host = QPointer<QWidget>(m_identityHost)] {
        QMetaObject::invokeMethod(
            host,
            [host] {
                if (host)
                    host->setMinimumHeight(0);
            },
            Qt::QueuedConnection);
    });
    clearLayout(layout);
    // Emptied together with the widgets: until the new edits are entered, readIdentityTexts() has
    // nothing to copy and m_form keeps its texts.
    m_identityEdits.clear();
    QWidget* host = m_identityHost;
    const int page = Spacing::page();
    layout->setContentsMargins(page, page, page, page);
    layout->setSpacing(0);
    // Looked for from this widget first, then in the registry the view holds. It can still be
    // null, hence the test of both the entry and its member before each use below.
    const CompanyFieldsEntry* fields = FeatureRegistry::find<CompanyFieldsEntry>(this);
    if (!fields && m_features)
        fields = m_features->find<CompanyFieldsEntry>();
    // The country is the one being edited, the token that of the stored dossier, so a country just
    // picked already shapes the fields before it is saved.
    const CompanyFieldsEntry::Scope scope{m_form.country, m_company.publicToken};
    const auto errorText = [this](const QString& key) {
        return identityRefusal(m_companyErrors, key).value_or(QString());
    };

    layout->addWidget(plainLabel(Strings::of(u"settings.section.company"_s), 16, 700, TextTone::ink, host));
    layout->addSpacing(4);
    QLabel* hint = plainLabel(Strings::of(u"settings.company_hint"_s), 12, 400, TextTone::muted, host);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // Register detection.
    layout->addWidget(formSection(u"explore", Strings::of(u"sheet.detect_section"_s), host));
    layout->addWidget(plainLabel(Strings::of(u"sheet.detect_hint"_s), 12, 400, TextTone::muted, host));
    layout->addSpacing(8);
    if (fields && fields->lookupField) {
        QPointer<CompanySettingsView> self(this);
        // The field starts with m_detectText when that is set, else with the dossier's VAT number,
        // else with its enterprise number. The callbacks hold a QPointer because their widget may
        // call after the view is gone.
        QWidget* detect =
            fields->lookupField(m_api, scope,
                                {.logos = lookup::logosOf({m_company}),
                                 .refresh = m_company.companySheetAt.has_value(),
                                 .initialText = m_detectText.value_or(
                                     m_company.vatNumber.value_or(m_company.enterpriseNumber.value_or(QString()))),
                                 .optionsWidth = 560,
                                 .onSheet = [self](const CompanySheet& sheet) {
                                     if (self)
                                         launch(self->applyDetectedSheet(sheet), u"apply detected sheet"_s);
                                 }});
        detect->setParent(host);
        detect->setObjectName(u"detect-"_s + m_form.country + u'-' + QString::number(m_company.id));
        layout->addWidget(detect);
        m_detect = detect;
    }
    // Good for one rebuild: the next one starts from the dossier's numbers again unless the text
    // is set anew.
    m_detectText.reset();

    // One key ties a field together: "city" gives the label "settings.field.city", the object name
    // "city", the entry in m_identityEdits, the refusal looked up and the message label
    // "cityError". Focus return and the search for a refused field rely on these names.
    const auto field = [&](const QString& key, bool required, bool mono) {
        auto* box = new QWidget(host);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        QString label = Strings::of(u"settings.field."_s + key);
        if (required)
            label += u" *"_s;
        v->addWidget(plainLabel(label, 12, 500, TextTone::muted, box));
        auto* edit = new QLineEdit(m_form.text(key), box);
        edit->setObjectName(key);
        edit->setMinimumHeight(kit::controlHeight());
        if (mono)
            edit->setFont(kit::font(13, 500));
        // textEdited comes from the user's typing only, not from a text set by the program, so
        // filling a field does not mark the form as changed.
        connect(edit, &QLineEdit::textEdited, this, [this] { markCompanyDirty(); });
        v->addWidget(edit);
        m_identityEdits[key] = edit;
        if (const QString error = errorText(key); !error.isEmpty()) {
            QLabel* e = plainLabel(error, 11, 400, TextTone::error, box);
            e->setObjectName(key + u"Error"_s);
            e->setWordWrap(true);
            v->addWidget(e);
        }
        return box;
    };

    // Identity.
    layout->addWidget(formSection(u"badge", Strings::of(u"sheet.identity"_s), host));
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(14);
    nameRow->addWidget(field(u"name"_s, true, false), 3);
    if (fields && fields->legalFormPicker) {
        QPointer<CompanySettingsView> self(this);
        // A form picked since the last fill goes before the code held in m_form.
        std::optional<QString> code = m_legalForm ? std::optional<QString>(m_legalForm->code) : m_form.legalFormCode;
        QWidget* picker = fields->legalFormPicker(
            m_api, scope,
            {.code = code,
             .fallbackText = m_company.legalForm,
             .label = Strings::of(u"settings.field.legal_form"_s),
             .errorText = identityRefusal(m_companyErrors, u"legal_form_code"_s)
                              .value_or(identityRefusal(m_companyErrors, u"legal_form"_s).value_or(QString())),
             .onPick = [self](std::optional<LegalForm> form) {
                 if (!self)
                     return;
                 // The whole form is kept for its label and the code for the form's own state;
                 // both change together, and a pick of nothing clears both.
                 self->m_legalForm = form;
                 self->m_form.legalFormCode = form ? std::optional<QString>(form->code) : std::nullopt;
                 self->markCompanyDirty();
             }});
        picker->setParent(host);
        picker->setObjectName(u"legalForm"_s);
        nameRow->addWidget(picker, 2);
    }
    layout->addLayout(nameRow);
    layout->addSpacing(14);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(14);
    numberRow->addWidget(field(u"enterprise_number"_s, false, true), 1);
    if (fields && fields->vatNumberField) {
        // The entry draws around this edit, but it is made and registered here, so that its text
        // is read, kept and focused like that of the plain fields.
        auto* edit = new QLineEdit(m_form.text(u"vat_number"_s), host);
        edit->setObjectName(u"vat_number"_s);
        m_identityEdits[u"vat_number"_s] = edit;
        QPointer<CompanySettingsView> self(this);
        QWidget* vat = fields->vatNumberField(m_api, scope,
                                              {.edit = edit,
                                               .label = Strings::of(u"settings.field.vat_number"_s),
                                               .errorText = errorText(u"vat_number"_s),
                                               .onChange = [self] {
                                                   if (self)
                                                       self->markCompanyDirty();
                                               }});
        vat->setParent(host);
        vat->setObjectName(u"vatNumberField"_s);
        numberRow->addWidget(vat, 2);
    } else {
        numberRow->addWidget(field(u"vat_number"_s, false, true), 2);
    }
    layout->addLayout(numberRow);

    // Address.
    layout->addWidget(formSection(u"place", Strings::of(u"address.section"_s), host));
    if (fields && fields->addressFields) {
        QPointer<CompanySettingsView> self(this);
        CompanyFieldsEntry::Address address;
        // Same contract as the plain fields: the key is the object name and the entry in the map,
        // while label and message are left to the address block.
        const auto edit = [&](const QString& key) {
            auto* e = new QLineEdit(m_form.text(key), host);
            e->setObjectName(key);
            m_identityEdits[key] = e;
            return e;
        };
        address.street = edit(u"street"_s);
        address.houseNumber = edit(u"house_number"_s);
        address.box = edit(u"box"_s);
        address.postalCode = edit(u"postal_code"_s);
        address.city = edit(u"city"_s);
        address.countries = kAddressCountries;
        // The block receives a copy of all refusals, not just those of the address, under the keys
        // the service used.
        address.errors = [&] {
            QHash<QString, QStringList> map;
            for (const auto& [k, messages] : m_companyErrors)
                map.insert(k, messages);
            return map;
        }();
        address.onEdit = [self] {
            if (self)
                self->markCompanyDirty();
        };
        address.onCountry = [self](const QString& country) {
            if (!self)
                return;
            // The texts are saved first because the rebuild discards their edits. A rebuild is
            // needed since the country is part of the scope given to each field; it also redraws
            // the save row, so the flag is set directly.
            self->readIdentityTexts();
            self->m_form.country = country;
            self->m_companyDirty = true;
            self->rebuildIdentity();
            self->refreshNavigation();
        };
        QWidget* block = fields->addressFields(m_api, scope, address);
        block->setParent(host);
        block->setObjectName(u"addressFields"_s);
        layout->addWidget(block);
    } else {
        auto* street = new QHBoxLayout;
        street->setSpacing(14);
        street->addWidget(field(u"street"_s, false, false), 3);
        street->addWidget(field(u"house_number"_s, false, false), 1);
        street->addWidget(field(u"box"_s, false, false), 1);
        layout->addLayout(street);
        auto* city = new QHBoxLayout;
        city->setSpacing(14);
        city->addWidget(field(u"postal_code"_s, false, false), 1);
        city->addWidget(field(u"city"_s, false, false), 2);
        layout->addLayout(city);
    }

    // Activities.
    layout->addWidget(formSection(u"work", Strings::of(u"nace.section"_s), host));
    if (fields && fields->activitiesPicker) {
        QPointer<CompanySettingsView> self(this);
        // One message fits here: a refusal of the codes goes before a refusal of the main code.
        QWidget* nace = fields->activitiesPicker(
            m_api, scope,
            {.values = m_form.nace,
             .errorText = identityRefusal(m_companyErrors, u"nace_codes"_s)
                              .value_or(identityRefusal(m_companyErrors, u"main_nace_code"_s).value_or(QString())),
             .onChange = [self](const std::vector<CompanyNace>& values) {
                 if (!self)
                     return;
                 // The picker hands over its full list, which replaces the old one. The card is
                 // not rebuilt, so the picker stays open to further changes.
                 self->m_form.nace = values;
                 self->markCompanyDirty();
             }});
        nace->setParent(host);
        nace->setObjectName(u"naceCodes"_s);
        layout->addWidget(nace);
    }

    // Language, regime and country pack.
    layout->addWidget(formSection(u"tune", Strings::of(u"settings.title"_s), host));
    auto* prefs = new QHBoxLayout;
    prefs->setSpacing(14);
    // Builds a labelled select whose option labels are the prefix joined to the value: "regime."
    // and "monthly" give "regime.monthly". The pick handlers store the value and rebuild the card,
    // which then draws a new select showing it.
    const auto select = [&](const QString& name, const QString& labelKey, const QStringList& values,
                            const QString& prefix, const QString& current, const QString& errorKey,
                            std::function<void(const QString&)> onPick) {
        auto* box = new QWidget(host);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(plainLabel(Strings::of(labelKey), 12, 500, TextTone::muted, box));
        auto* s = new SelectField(box);
        s->setObjectName(name);
        QList<SelectItem> items;
        for (const QString& value : values)
            items.push_back({value, Strings::of(prefix + value), {}});
        s->setItems(items);
        s->setValue(current);
        s->setError(errorText(errorKey));
        connect(s, &SelectField::changeRequested, this, [onPick](const QVariant& v) { onPick(v.toString()); });
        v->addWidget(s);
        return box;
    };
    prefs->addWidget(select(u"locale"_s, u"settings.field.locale"_s, kDossierLocales, u"language."_s, m_form.locale,
                            u"locale"_s,
                            [this](const QString& v) {
                                readIdentityTexts();
                                // A cleared select falls back to French, so the form always has a
                                // language to send.
                                m_form.locale = v.isEmpty() ? u"fr"_s : v;
                                m_companyDirty = true;
                                rebuildIdentity();
                                refreshNavigation();
                            }),
                     1);
    prefs->addWidget(select(u"vatRegime"_s, u"settings.field.vat_regime"_s, kVatRegimes, u"regime."_s, m_vatRegime,
                            u"vat_regime"_s,
                            [this](const QString& v) {
                                readIdentityTexts();
                                // The regime lives in two places: m_vatRegime feeds this select,
                                // and m_form.vatRegime goes with the form. Both are set here, with
                                // "quarterly" for a cleared select.
                                m_vatRegime = v.isEmpty() ? u"quarterly"_s : v;
                                m_form.vatRegime = m_vatRegime;
                                m_companyDirty = true;
                                rebuildIdentity();
                                // The VAT page saves the regime too, so it is drawn again to
                                // follow the change made here.
                                if (const SettingsSubForm* vat = findSubForm(u"vat"_s))
                                    rebuildSubPage(*vat);
                                refreshNavigation();
                            }),
                     1);
    {
        auto* box = new QWidget(host);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(plainLabel(Strings::of(u"settings.field.country_pack"_s), 12, 500, TextTone::muted, box));
        auto* pack = new QWidget(box);
        pack->setObjectName(u"countryPack"_s);
        auto* packRow = new QHBoxLayout(pack);
        packRow->setContentsMargins(0, 0, 0, 0);
        packRow->setSpacing(8);
        // Display only, and taken from the stored dossier: picking another address country does
        // not change the pack shown.
        packRow->addWidget(new CountryFlag(m_company.countryPack, 22, 2, pack));
        packRow->addWidget(plainLabel(countryPackName(m_company.countryPack), 13, 400, TextTone::ink, pack),
                           1);
        pack->setMinimumHeight(kit::controlHeight());
        v->addWidget(pack);
        prefs->addWidget(box, 1);
    }
    layout->addLayout(prefs);

    // A refusal under the key "company" concerns no single field and is shown just above the save
    // row.
    if (const auto general = identityRefusal(m_companyErrors, u"company"_s)) {
        layout->addSpacing(14);
        QLabel* e = plainLabel(*general, 12, 400, TextTone::fixedRed, host);
        e->setObjectName(u"companyError"_s);
        layout->addWidget(e);
    }
    layout->addSpacing(22);
    // The row has a holder of its own so that the first keystroke can replace it without touching
    // the field being typed in.
    auto* holder = new QWidget(host);
    holder->setObjectName(u"identitySaveRowHolder"_s);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder);
    m_identitySaveHolder = holder;
    refreshIdentitySaveRow();

    // The sheet card's refresh, offered while some number is at hand.
    if (m_sheetCard) {
        if (refreshIdentifier(m_company, m_form)) {
            QPointer<CompanySettingsView> self(this);
            m_sheetCard->setRefresh([self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->refreshSheet();
            });
        } else {
            // An empty function withdraws a refresh offered by an earlier rebuild, for instance
            // after the last number was erased.
            m_sheetCard->setRefresh({});
        }
        // applyDetectedSheet() raises this number after an apply; an ordinary rebuild hands over
        // the same key again.
        m_sheetCard->setReloadKey(m_sheetRevision);
    }
    // Shown in this turn: the height kept above goes in the next, and the new fields must stand
    // by then, or a loaded machine lets the page fall to its top between the two.
    showAddedNow(layout);
}

// Makes the form equal to the given dossier and forgets the edits, the picked legal form and the
// changed flag. It draws nothing: callers follow it with rebuildIdentity(), and after an answer of
// the service they call adoptCompany() first.
void CompanySettingsView::fillFromCompany(const Company& company)
{
    m_form = identityFromCompany(company);
    m_vatRegime = m_form.vatRegime;
    m_legalForm.reset();
    m_companyDirty = false;
}

// Sends the form and ends each finished attempt with one rebuild. Success takes over the returned
// dossier; a 422 with field messages keeps the typed form and points at the fields; any other
// failure keeps the form and shows its message.
QCoro::Task<void> CompanySettingsView::saveCompany()
{
    // One save at a time: the flag is set by the busy switch below, and a second call while it is
    // on does nothing.
    if (m_savingCompany)
        co_return;
    QPointer<CompanySettingsView> self(this);
    readIdentityTexts();
    // The save button gives the keyboard up while it waits; it takes it back after.
    const QString focusName = identityFocusName();
    m_companyErrors.clear();
    // The payload weighs the picked form and the code in m_form against the code and label the
    // dossier already has, and yields the label and code put in the body.
    const lookup::LegalFormPayload legal =
        lookup::legalFormPayload(m_form.country, m_legalForm, m_form.legalFormCode, m_company.legalFormCode,
                                 m_company.legalForm, AppLocale::instance().code.value());
    // The body is made from m_form, so the regime the view holds is copied in before it.
    m_form.vatRegime = m_vatRegime;
    const Json body = identityBody(m_form, legal.label, legal.code);
    // Token and body are fixed before the wait, so what is sent does not follow later changes of
    // the view.
    const DossierToken token = m_company.token();
    QStringList refusedKeys;
    std::optional<Company> saved;
    // Only the start redraws the row. The end needs nothing here, because the rebuild after the
    // outcome draws it with the flag off.
    BusySwitch busy = [this](bool on) {
        m_savingCompany = on;
        if (on)
            refreshIdentitySaveRow();
    };
    // The references it captures point into this coroutine's frame, which stays alive while
    // runAction() is awaited.
    ActionStep step = [&]() -> QCoro::Task<void> { saved = co_await m_api.companies().updateCompany(token, body); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    // The view can be destroyed during the wait; no member may be touched before this test.
    if (!self)
        co_return;
    if (saved) {
        // This reads m_form.nace, so it must come before fillFromCompany() replaces m_form.
        const Company kept = keepNaceLabels(*saved, m_form.nace);
        adoptCompany(kept);
        fillFromCompany(kept);
        report(Strings::of(u"settings.saved"_s), true);
        qCDebug(lcUi).noquote() << u"company identity saved"_s;
    } else if (const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
               refusal && refusal->statusCode == 422 && !refusal->fieldErrors.isEmpty()) {
        // The form is not refilled, so the rebuild shows each message beside the text the user
        // typed.
        m_companyErrors = refusal->fieldErrors;
        report(Strings::of(u"firm.fix_errors"_s), false);
        for (const auto& [key, messages] : refusal->fieldErrors)
            refusedKeys << key;
    } else {
        // A 422 without field messages ends here as well, since there is no field to point at.
        report(outcome.message, false);
        // The dossier may be saved already: it is read again before anything is sent twice.
        if (outcome.unsure())
            m_query->run();
    }
    rebuildIdentity();
    // The rebuild can only restore a focus that is still in the card, and the save button lost it
    // during the wait; the name noted before the save brings it back.
    refocusIdentity(focusName);
    refreshNavigation();
    // Queued after the return of the focus, so the refused field has the last word on where the
    // keyboard goes.
    if (!refusedKeys.isEmpty()) {
        showRefusedField(refusedKeys);
        qCDebug(lcUi).noquote() << u"company identity refused: "_s + refusedKeys.join(u", "_s);
    }
}

void CompanySettingsView::showRefusedField(const QStringList& keys)
{
    // The snack says only that something is to be fixed: the first field refused is brought into
    // sight with its message and takes the keyboard, once the card made again is shown.
    QMetaObject::invokeMethod(
        this,
        [this, keys] {
            QLineEdit* first = nullptr;
            // Heights are compared in the view's coordinates, as the fields have different
            // parents. The order of the map is not the order on screen: with "city" and "name"
            // refused, "name" is chosen because it stands higher.
            const auto top = [this](QWidget* w) { return w->mapTo(this, QPoint()).y(); };
            for (const auto& [key, edit] : m_identityEdits)
                if (keys.contains(key) && edit && edit->isVisible() && (!first || top(edit) < top(first)))
                    first = edit;
            // Only line edits are searched. When the refused keys belong to the legal form or the
            // activities alone, the focus and the scroll position stay as they are.
            if (!first)
                return;
            for (QWidget* w = first->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    // The card has just been rebuilt; its layout is settled first, or the scroll
                    // would aim at outdated positions.
                    if (area->widget() && area->widget()->layout())
                        area->widget()->layout()->activate();
                    // The box around the field is brought into sight rather than the edit alone,
                    // so that its label and message show too.
                    area->ensureWidgetVisible(first->parentWidget() ? first->parentWidget() : first);
                    break;
                }
            first->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Answers whether the form may be overwritten. Without edits it says yes at once and shows no
// dialog.
QCoro::Task<bool> CompanySettingsView::askBeforeReplacingIdentity()
{
    if (!m_companyDirty)
        co_return true;
    Navigator* navigator = Navigator::of(this);
    // With no way to ask, the edits are kept: the answer is no.
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"replaceIdentityConfirm"_s);
    dialog->setTone(DialogTone::warning);
    dialog->setIcon(makeIcon(u"edit_note", PaletteRole::warning));
    dialog->setTitle(Strings::of(u"settings.replace_edits_title"_s));
    dialog->setContentText(Strings::of(u"settings.replace_edits_body"_s));
    auto* keep = new QPushButton(Strings::of(u"common.cancel"_s));
    keep->setObjectName(u"cancel"_s);
    setButtonVariant(keep, ButtonVariant::Text);
    QObject::connect(keep, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    auto* go = new QPushButton(Strings::of(u"settings.replace_edits_confirm"_s));
    go->setObjectName(u"confirm"_s);
    setButtonVariant(go, ButtonVariant::Filled);
    QObject::connect(go, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    dialog->addAction(keep);
    dialog->addAction(go);
    DialogOptions options;
    options.name = u"replace-identity"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Only an explicit true replaces the edits. A dialog closed without an answer, or with a value
    // that is no boolean, counts as no.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Takes a sheet found by the lookup. With an identifier the service applies it to the dossier;
// otherwise, or when that fails for certain, it only fills the form for the user to save. The
// sheet is taken by value because the task outlives the callback that passed it.
QCoro::Task<void> CompanySettingsView::applyDetectedSheet(CompanySheet sheet)
{
    QPointer<CompanySettingsView> self(this);
    readIdentityTexts();
    const std::optional<QString> identifier = sheet.identifier();
    // Nothing is sent for a sheet without an identifier or while another one is being applied.
    if (!identifier || m_applyingSheet) {
        // When fillFromSheet() returns true the earlier pick is dropped, or it would still go
        // before the code in m_form.
        if (fillFromSheet(m_form, sheet))
            m_legalForm.reset();
        m_companyDirty = true;
        rebuildIdentity();
        refreshNavigation();
        co_return;
    }
    // Applying ends with the dossier as the service returns it: what was typed would be lost.
    const bool go = co_await askBeforeReplacingIdentity();
    // The view is tested first: it may have gone while the question was open.
    if (!self || !go)
        co_return;
    const DossierToken token = m_company.token();
    std::optional<Company> applied;
    // The whole card is redrawn at the start, from the texts read above; the rebuild at the end of
    // the function shows the idle state.
    BusySwitch busy = [this](bool on) {
        m_applyingSheet = on;
        if (on)
            rebuildIdentity();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        applied = co_await m_api.companies().applyCompanySheet(token, *identifier);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (applied) {
        adoptCompany(*applied);
        fillFromCompany(*applied);
        // Raised before the rebuild below, which passes the new number to the sheet card.
        ++m_sheetRevision;
        report(Strings::of(u"lookup.applied"_s, {{u"name"_s, applied->name}}), true);
        qCDebug(lcUi).noquote() << u"company sheet applied"_s;
    } else if (outcome.unsure()) {
        // The register's record may be applied already: the dossier is read again.
        report(outcome.message, false);
        m_query->run();
    } else {
        // The dossier stays as it is; the user reviews what was found and saves it.
        if (fillFromSheet(m_form, sheet))
            m_legalForm.reset();
        // The values found are not stored yet, so the form counts as changed and can be saved.
        m_companyDirty = true;
        report(outcome.message, false);
        qCDebug(lcUi).noquote() << u"company sheet apply refused"_s;
    }
    rebuildIdentity();
    refreshNavigation();
}

// Run by the sheet card's refresh. It catches nothing, so a failure reaches the card that awaits
// it, and the form and dossier stay as they were.
QCoro::Task<void> CompanySettingsView::refreshSheet()
{
    QPointer<CompanySettingsView> self(this);
    readIdentityTexts();
    const std::optional<QString> identifier = refreshIdentifier(m_company, m_form);
    // The number can have been erased since the refresh was offered, as typing does not rebuild
    // the card.
    if (!identifier)
        throw ApiException(Strings::of(u"lookup.identifier_missing"_s));
    const bool go = co_await askBeforeReplacingIdentity();
    if (!self || !go)
        co_return;
    // The token is read after the question was answered, and the texts are replaced only once the
    // answer has arrived.
    Company refreshed = co_await m_api.companies().applyCompanySheet(m_company.token(), *identifier, true);
    if (!self)
        co_return;
    adoptCompany(refreshed);
    fillFromCompany(refreshed);
    rebuildIdentity();
    refreshNavigation();
}

} // namespace kv
