/*
 * Collects the data of a new dossier and sends it to the service, closing with true once the
 * dossier exists. The dialog owns the text edits and the choices (country, legal form, activity
 * codes, regime, year, firm), and the field widgets show or edit them. A change of country resets
 * what depends on it, and a register sheet fills the fields through applySheet(). refresh() then
 * brings texts, choices and enabled states in line with the members. create() validates, builds
 * the request from form() and keeps the dialog locked until the answer is in.
 */
#include "features/dossiers/ui/new_company_dialog.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "features/dossiers/logic/new_company_request.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "features/dossiers/ui/address_fields.h"
#include "features/dossiers/ui/company_lookup_field.h"
#include "features/dossiers/ui/legal_form_picker.h"
#include "kit/fields/lookup_kit.h"
#include "features/dossiers/ui/nace_picker.h"
#include "kit/fields/select_field.h"
#include "features/dossiers/ui/vat_number_field.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/iban.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The activity field's caption: "activity · main activity".
QString naceCaption() { return Strings::of(u"nace.label"_s) + u" · "_s + Strings::of(u"nace.main"_s); }

constexpr int kCountryWidth = 130;
constexpr int kYearWidth = 110;
constexpr int kNewCompanyRowGap = 12;
constexpr int kBlockGap = 14;
constexpr int kLabelGap = 4;
constexpr int kLabelSize = 12;
constexpr int kHintSize = 12;

// The countries the address block offers.
const QStringList& addressCountries()
{
    static const QStringList codes{u"BE"_s, u"FR"_s, u"NL"_s, u"DE"_s, u"LU"_s, u"IT"_s, u"ES"_s,
                                   u"PT"_s, u"AT"_s, u"IE"_s, u"GB"_s, u"CH"_s, u"US"_s};
    return codes;
}

// Text of blanks only counts as no text: "  AB " gives "AB", while "   " gives nothing.
std::optional<QString> trimmedText(const QLineEdit* edit)
{
    const QString t = edit->text().trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// A caption above a select field, like the kit's text fields carry.
ToneLabel* caption(QWidget* parent)
{
    auto* label = new ToneLabel([] { return Palette::current().ink(); }, parent);
    label->setFont(kit::font(kLabelSize, 500));
    label->setWordWrap(false);
    return label;
}

// Puts a label above a field in a box that becomes the parent of both, which is why callers may
// create them without one. The stretch at the end keeps them at the top when the row is taller.
QWidget* captioned(QLabel* label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLabelGap);
    label->setParent(box);
    field->setParent(box);
    column->addWidget(label);
    column->addWidget(field);
    column->addStretch(1);
    return box;
}

// The scroller of the form: as tall as the form wants, so the card takes only the height it
// needs and scrolls when the window is shorter.
class FormScroller : public QScrollArea {
public:
    explicit FormScroller(QWidget* form, QWidget* parent = nullptr) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // QScrollArea turns on the form's background filling when it takes the widget, so
        // switching it off has to come after this call.
        setWidget(form);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        form->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The form grows and shrinks as messages and fields come and go.
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A layout change inside the form doesn't reach the dialog's layout by itself, so the
        // scroller announces that its own size hint has changed.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    // The scroll bar's width is always added, so its appearance takes no room from the form. With
    // a form hint of 500, a minimum width of 640 and a bar of 14, the result is 654 wide and as
    // tall as the form needs at 640.
    QSize sizeHint() const override
    {
        QSize form = widget() ? widget()->sizeHint() : QSize();
        if (widget()) {
            // The form's fixed width, not its layout's wish, and its height at that width.
            form.setWidth(std::max(form.width(), widget()->minimumWidth()));
            if (widget()->hasHeightForWidth())
                form.setHeight(widget()->heightForWidth(form.width()));
        }
        return {form.width() + verticalScrollBar()->sizeHint().width(), form.height()};
    }
    // Lets the height shrink to 120, after which the form scrolls; the width is never given up.
    QSize minimumSizeHint() const override { return {sizeHint().width(), 120}; }
};

} // namespace

// The fiscal year starts at the year passed in, and the user is read once here, so the firm list
// doesn't change while the dialog is open.
NewCompanyDialog::NewCompanyDialog(ApiClient& api, std::vector<Company> companies, int currentYear, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_logos(lookup::logosOf(companies)), m_user(api.user()),
      m_currentYear(currentYear), m_fiscalYear(currentYear)
{
    setObjectName(u"newCompanyDialog"_s);
    setTone(DialogTone::neutral);
    updateIcon(icon::createNewFolder);
    if (m_user)
        m_firmToken = newcompany::initialFirmToken(*m_user);

    // The edits exist before buildForm(), which hands them to the fields that show them. They
    // belong to the dialog because form(), validate() and applySheet() read and write them
    // directly.
    m_code = new QLineEdit(this);
    m_code->setObjectName(u"code"_s);
    // A hint for input methods; form() hands the code over as it stands in the edit.
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"name"_s);
    m_enterpriseNumber = new QLineEdit(this);
    m_enterpriseNumber->setObjectName(u"enterpriseNumber"_s);
    m_vatNumber = new QLineEdit(this);
    m_vatNumber->setObjectName(u"vatNumber"_s);
    m_street = new QLineEdit(this);
    m_street->setObjectName(u"street"_s);
    m_houseNumber = new QLineEdit(this);
    m_houseNumber->setObjectName(u"houseNumber"_s);
    m_box = new QLineEdit(this);
    m_box->setObjectName(u"box"_s);
    m_postalCode = new QLineEdit(this);
    m_postalCode->setObjectName(u"postalCode"_s);
    m_city = new QLineEdit(this);
    m_city->setObjectName(u"city"_s);
    m_iban = new QLineEdit(this);
    m_iban->setObjectName(u"iban"_s);

    buildForm();

    // Both buttons must exist before the language listener below is set, since its first call runs
    // refresh(), which writes to them.
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(u"cancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    // Cancelling during a creation would lose its result, so the click is checked here as well as
    // the button being disabled.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_creating)
            finish(false);
    });
    addAction(m_cancel);
    m_create = new PrimaryButton(
        QString(), [this] { launch([this]() -> QCoro::Task<void> { co_await create(); }, u"new dossier"_s); });
    m_create->setObjectName(u"create"_s);
    addAction(m_create);

    // Also the first showing of every text.
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
}

void NewCompanyDialog::showEvent(QShowEvent* event)
{
    WideAlertDialog::showEvent(event);
    // The register lookup is where the user starts.
    QTimer::singleShot(0, this, [this] {
        if (m_lookup)
            m_lookup->field()->setFocus(Qt::OtherFocusReason);
    });
}

// Runs once, from the constructor. The order of the calls is the order on screen, and
// rebuildLookup() counts on the hint being the column's first item.
void NewCompanyDialog::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(u"newCompanyForm"_s);
    m_form->setFixedWidth(Widths::newCompanyDialog);
    m_column = new QVBoxLayout(m_form);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kBlockGap);

    // 1. What the lookup does.
    m_hint = new ToneLabel([] { return Palette::current().inkMuted(); }, m_form);
    m_hint->setObjectName(u"detectHint"_s);
    m_hint->setFont(kit::font(kHintSize));
    m_column->addWidget(m_hint);

    // 2. The register lookup (rebuilt for every country).
    rebuildLookup();

    // 3.
    m_column->addWidget(new Hairline(m_form));

    // 4. The owning firm, for users who manage several.
    if (m_user && m_user->managedFirms.size() >= 2) {
        // With fewer than two firms both pointers stay null and the initial firm token is sent
        // unseen; setFirmToken() and refresh() check for that.
        m_firmLabel = caption(nullptr);
        m_firmSelect = new SelectField;
        m_firmSelect->setObjectName(u"firm"_s);
        QList<SelectItem> items;
        for (const FirmRef& firm : m_user->managedFirms)
            items.append({firm.publicToken, firm.name, {}});
        m_firmSelect->setItems(items);
        // The handler stores the token and writes it back to the select, so the member and the
        // display can't drift apart.
        connect(m_firmSelect, &SelectField::changeRequested, this,
                [this](const QVariant& v) { setFirmToken(v.toString()); });
        m_column->addWidget(captioned(m_firmLabel, m_firmSelect, m_form));
    }

    // 5. Country, code and name.
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(kNewCompanyRowGap);
        auto* label = caption(nullptr);
        // refresh() finds this label by its object name to set the text, as it does for the regime
        // and year labels. A name changed in one place only would leave the caption empty.
        label->setObjectName(u"countryLabel"_s);
        m_countrySelect = new SelectField;
        m_countrySelect->setObjectName(u"country"_s);
        m_countrySelect->setFixedWidth(kCountryWidth);
        connect(m_countrySelect, &SelectField::changeRequested, this,
                [this](const QVariant& v) { changeCountry(v.toString()); });
        auto* countryBox = captioned(label, m_countrySelect, m_form);
        countryBox->setFixedWidth(kCountryWidth);
        row->addWidget(countryBox, 0);
        m_codeField = new LookupTextField(m_form);
        m_codeField->setObjectName(u"codeField"_s);
        m_codeField->adoptEdit(m_code);
        row->addWidget(m_codeField, 2, Qt::AlignTop);
        m_nameField = new LookupTextField(m_form);
        m_nameField->setObjectName(u"nameField"_s);
        m_nameField->adoptEdit(m_name);
        row->addWidget(m_nameField, 5, Qt::AlignTop);
        m_column->addLayout(row);
    }

    // 6. Enterprise number and legal form.
    {
        // Kept as a member because rebuildCountryDependents() adds the legal form picker to it, so
        // the row has to be there before that call.
        m_identityRow = new QHBoxLayout;
        m_identityRow->setSpacing(kNewCompanyRowGap);
        m_enterpriseField = new LookupTextField(m_form);
        m_enterpriseField->setObjectName(u"enterpriseNumberField"_s);
        m_enterpriseField->adoptEdit(m_enterpriseNumber);
        m_enterpriseField->setMono(true);
        m_identityRow->addWidget(m_enterpriseField, 4, Qt::AlignTop);
        m_column->addLayout(m_identityRow);
    }

    // 7-9: the blocks that depend on the country.
    rebuildCountryDependents();

    // 10. Regime, first fiscal year and bank account.
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(kNewCompanyRowGap);
        auto* regimeLabel = caption(nullptr);
        regimeLabel->setObjectName(u"vatRegimeLabel"_s);
        m_regimeSelect = new SelectField;
        m_regimeSelect->setObjectName(u"vatRegime"_s);
        connect(m_regimeSelect, &SelectField::changeRequested, this,
                [this](const QVariant& v) { setVatRegime(v.toString()); });
        row->addWidget(captioned(regimeLabel, m_regimeSelect, m_form), 2);

        auto* yearLabel = caption(nullptr);
        yearLabel->setObjectName(u"fiscalYearLabel"_s);
        m_yearSelect = new SelectField;
        m_yearSelect->setObjectName(u"fiscalYear"_s);
        QList<SelectItem> years;
        // The choices are built from the year given to the constructor, not from the year selected
        // later.
        for (int year : newcompany::fiscalYearChoices(m_currentYear))
            years.append({year, QString::number(year), {}});
        m_yearSelect->setItems(years);
        connect(m_yearSelect, &SelectField::changeRequested, this,
                [this](const QVariant& v) { setFiscalYear(v.toInt()); });
        auto* yearBox = captioned(yearLabel, m_yearSelect, m_form);
        yearBox->setFixedWidth(kYearWidth);
        row->addWidget(yearBox, 0);

        m_ibanField = new LookupTextField(m_form);
        m_ibanField->setObjectName(u"ibanField"_s);
        m_ibanField->adoptEdit(m_iban);
        m_ibanField->setMono(true);
        m_ibanField->setHint(u"BE68 5390 0754 7034"_s);
        row->addWidget(m_ibanField, 3, Qt::AlignTop);
        m_column->addLayout(row);
    }

    // 11. The service's refusal.
    m_errorLabel = new ToneLabel(&kit::errorTone, m_form);
    m_errorLabel->setObjectName(u"error"_s);
    m_errorLabel->setFont(kit::font(13, 500));
    m_errorLabel->hide();
    m_column->addWidget(m_errorLabel);
    m_column->addStretch(1);

    auto* scroller = new FormScroller(m_form);
    // The column is complete before the form goes into the dialog; only the lookup and the
    // activity picker are replaced in it afterwards.
    setContent(scroller);
    // The scroll bar's room replaces part of the right padding, so the form lines up with the
    // actions below it.
    const QMargins padding = contentPadding();
    // With a right padding of 24 and a bar of 14, 10 remain; a bar wider than the padding leaves
    // 0, never a negative margin.
    setContentPadding(QMargins(padding.left(), padding.top(),
                               std::max(0, padding.right() - scroller->verticalScrollBar()->sizeHint().width()),
                               padding.bottom()));
}

// Replaces the lookup field by one for the current country, at the same place in the column: the
// old field's index, or 1 on the first call, just below the hint.
void NewCompanyDialog::rebuildLookup()
{
    const int index = m_lookup ? m_column->indexOf(m_lookup) : 1;
    if (m_lookup) {
        // Hidden at once so it takes no room, but deleted only when control is back in the event
        // loop, so a call still running in it can finish.
        m_lookup->hide();
        m_lookup->deleteLater();
    }
    // The old field's busy signals no longer count, so its "finished" would never arrive here.
    // Without this reset, a country change during a lookup would keep the create button disabled.
    m_lookupBusy = false;
    CompanyLookupField::Options options;
    options.country = m_country;
    options.logos = m_logos;
    options.optionsWidth = 560;
    auto* field = new CompanyLookupField(&m_api, options, m_form);
    field->setObjectName(u"detect-"_s + m_country);
    connect(field, &CompanyLookupField::sheetFetched, this, &NewCompanyDialog::applySheet);
    // Signals of a replaced field are ignored: until it is deleted it could otherwise lock or
    // release the button for its successor.
    connect(field, &CompanyLookupField::busyChanged, this, [this, field](bool busy) {
        if (field == m_lookup)
            setLookupBusy(busy);
    });
    m_column->insertWidget(index, field);
    // Made last, the field would be reached by Tab after the form's buttons.
    stackAsLaidOut(m_column);
    m_lookup = field;
    // On the first build nothing is on screen yet, and showEvent() sets the focus instead.
    if (isVisible())
        field->field()->setFocus(Qt::OtherFocusReason);
}

// The first call builds the legal form, VAT, address and activity blocks, later ones move them to
// m_country. Callers change m_country and m_nace first, because the new activity picker takes its
// content from them.
void NewCompanyDialog::rebuildCountryDependents()
{
    // Legal form: the picker follows the country itself.
    if (!m_legalFormPicker) {
        LegalFormPicker::Options options;
        options.country = m_country;
        options.label = Strings::of(u"new_company.legal_form"_s);
        auto* picker = new LegalFormPicker(&m_api, options, m_form);
        picker->setObjectName(u"legalForm"_s);
        connect(picker, &LegalFormPicker::changed, this,
                [this](std::optional<LegalForm> form) { pickLegalForm(form); });
        // Shares the row 3 to 4 with the enterprise number placed there by buildForm().
        m_identityRow->addWidget(picker, 3, Qt::AlignTop);
        m_legalFormPicker = picker;
    } else {
        m_legalFormPicker->setCountry(m_country);
    }

    // Built once in form order (VAT number, address, activity); later calls only switch them.
    if (!m_vatField) {
        VatNumberField::Options options;
        options.country = m_country;
        // The field works on the dialog's own edit, so form() reads the number without asking the
        // field. The address block below is handed its five edits in the same way.
        auto* vat = new VatNumberField(&m_api, m_vatNumber, options, m_form);
        vat->setObjectName(u"vatField"_s);
        m_column->addWidget(vat);
        m_vatField = vat;
    } else {
        m_vatField->setCountry(m_country);
    }
    if (!m_address) {
        AddressFields::Options options;
        options.country = m_country;
        options.countries = addressCountries();
        auto* address =
            new AddressFields(&m_api, {m_street, m_houseNumber, m_box, m_postalCode, m_city}, options, m_form);
        address->setObjectName(u"address"_s);
        m_column->addWidget(address);
        m_address = address;
    } else {
        m_address->setCountry(m_country);
    }

    // The NACE picker has no country switch of its own: a new one per country.
    int naceIndex = -1;
    if (m_nacePicker) {
        // Taken before the new picker is added, so the replacement lands where the old one was. On
        // the first call it stays -1 and the picker goes to the end of the column.
        naceIndex = m_column->indexOf(m_nacePicker);
        m_nacePicker->hide();
        m_nacePicker->deleteLater();
    }
    NaceCodePicker::Options options;
    options.country = m_country;
    options.multiple = false;
    options.label = naceCaption();
    // The picker holds a single code, so it gets the main one; any secondary codes stay in m_nace
    // and are still sent by form().
    std::vector<CompanyNace> shown;
    if (const auto main = newcompany::mainNace(m_nace))
        shown.push_back(*main);
    auto* nace = new NaceCodePicker(&m_api, options, shown, m_form);
    nace->setObjectName(u"nace"_s);
    connect(nace, &NaceCodePicker::changed, this,
            [this](const std::vector<CompanyNace>& values) { chooseNace(values); });
    if (naceIndex >= 0)
        m_column->insertWidget(naceIndex, nace);
    else
        m_column->addWidget(nace);
    // The new picker is the youngest child, so the order for Tab has to be set again, as after a
    // new lookup.
    stackAsLaidOut(m_column);
    m_nacePicker = nace;
}

// Fetches the countries and their VAT regimes after the dialog is created. The answer goes into a
// local first, because the dialog may have been closed during the wait and m_packs would then be
// gone.
QCoro::Task<void> NewCompanyDialog::loadCountryPacks()
{
    QPointer<NewCompanyDialog> self(this);
    std::vector<CountryPack> packs;
    try {
        ApiClientCompanies& companies = m_api.companies();
        packs = co_await companies.countryPacks();
    } catch (const std::exception&) {
        // The defaults stand: "BE" and the default regimes.
        co_return;
    }
    if (!self)
        co_return;
    m_packs = std::move(packs);
    // Fills the country and regime lists from the packs just stored.
    refresh();
}

CompanyLookupField* NewCompanyDialog::lookupField() const { return m_lookup.data(); }

// Worked out on each call from the packs and the current country, so there is no stored list that
// could go stale.
QStringList NewCompanyDialog::regimes() const { return newcompany::vatRegimesFor(m_packs, m_country); }

// Sets the country and returns all that hangs on it to its defaults. Typed texts such as the name
// and address stay. An empty code counts as "BE".
void NewCompanyDialog::changeCountry(const QString& code)
{
    const QString country = code.isEmpty() ? u"BE"_s : code;
    const bool changed = country != m_country;
    m_country = country;
    // Legal form and activity codes belong to one country's lists, so they are reset even when the
    // same country is chosen again; only the lookup field is spared in that case.
    m_legalForm.reset();
    m_legalFormCode = newcompany::defaultLegalFormCode(m_country);
    m_nace.clear();
    // Has to follow the change of m_country, since regimes() reads it.
    m_vatRegime = newcompany::regimeAfterCountryChange(m_vatRegime, regimes());
    if (changed)
        rebuildLookup();
    rebuildCountryDependents();
    // Passes the new default legal form to the picker, which by now already follows the new
    // country.
    refresh();
}

// Takes over what the register knows. A missing or empty value leaves the field as it was, so a
// sheet without a bank account or box number wipes nothing the user typed.
void NewCompanyDialog::applySheet(const CompanySheet& sheet)
{
    auto take = [](QLineEdit* edit, const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            edit->setText(*value);
    };
    take(m_name, sheet.name);
    take(m_enterpriseNumber, sheet.enterpriseNumber);
    take(m_vatNumber, sheet.vatNumber);
    take(m_street, sheet.address.street);
    take(m_houseNumber, sheet.address.houseNumber);
    take(m_box, sheet.address.box);
    take(m_postalCode, sheet.address.postalCode);
    take(m_city, sheet.address.city);
    // A code is only suggested: one already typed is kept, and without a name in the sheet the
    // field stays blank.
    if (m_code->text().trimmed().isEmpty() && sheet.name && !sheet.name->isEmpty())
        m_code->setText(newcompany::codeFromName(*sheet.name));
    if (sheet.legalFormCode && !sheet.legalFormCode->isEmpty()) {
        // refreshLegalForm() prefers a form picked by hand, so the earlier pick has to go or it
        // would hide the sheet's code.
        m_legalForm.reset();
        m_legalFormCode = sheet.legalFormCode;
        refreshLegalForm();
    }
    m_nace = newcompany::naceFromSheet(sheet, m_nace);
    // Needed besides refresh(), which updates the activity picker's caption but not its codes.
    refreshNace();
    refresh();
}

// Answers the picker's proposal. The choice is merged into m_nace, which may hold more codes than
// the picker shows, and handing it back emits no new signal, so there is no loop.
void NewCompanyDialog::chooseNace(const std::vector<CompanyNace>& values)
{
    if (values.empty())
        m_nace.clear(); // clearing the choice drops the secondary codes too
    else
        m_nace = newcompany::naceAfterChoice(m_nace, values.front());
    refreshNace();
}

// Stores the form and its code together. A cleared choice empties both, so the country's default
// code doesn't return by itself.
void NewCompanyDialog::pickLegalForm(const std::optional<LegalForm>& form)
{
    m_legalForm = form;
    m_legalFormCode = form ? std::optional<QString>(form->code) : std::nullopt;
    refreshLegalForm();
}

void NewCompanyDialog::setVatRegime(const QString& regime)
{
    m_vatRegime = regime;
    refreshRegimeSelect();
}

// Needs the year select, so it can be called only after buildForm().
void NewCompanyDialog::setFiscalYear(int year)
{
    m_fiscalYear = year;
    m_yearSelect->setValue(year);
}

// Without a token the select is given an empty value. The select exists only for users with
// several firms, but the token is stored for all.
void NewCompanyDialog::setFirmToken(std::optional<QString> token)
{
    m_firmToken = std::move(token);
    if (m_firmSelect)
        m_firmSelect->setValue(m_firmToken ? QVariant(*m_firmToken) : QVariant());
}

// refresh() keeps the create button disabled while the register answers, so a dossier isn't sent
// with half-filled fields.
void NewCompanyDialog::setLookupBusy(bool busy)
{
    m_lookupBusy = busy;
    refresh();
}

// All three checks run before the result is returned, so the user sees each wrong field at once.
// An empty text removes the mark of an earlier attempt.
bool NewCompanyDialog::validate()
{
    const QString required = Strings::of(u"common.required"_s);
    const bool codeOk = trimmedText(m_code).has_value();
    const bool nameOk = trimmedText(m_name).has_value();
    // The dossier's first bank account: an IBAN that cannot be one is not sent.
    const auto typedIban = trimmedText(m_iban);
    // The bank account is optional: a blank field passes, and only typed text has to stand the
    // check.
    const bool ibanOk = !typedIban || iban::checks(*typedIban);
    m_codeField->setError(codeOk ? QString() : required);
    m_nameField->setError(nameOk ? QString() : required);
    m_ibanField->setError(ibanOk ? QString() : Strings::of(u"common.iban_invalid"_s));
    return codeOk && nameOk && ibanOk;
}

// Gathers a snapshot of edits and choices without changing anything. The texts are passed as they
// stand, blanks included, so what is trimmed is up to newCompanyBody().
newcompany::NewCompanyForm NewCompanyDialog::form() const
{
    newcompany::NewCompanyForm f;
    f.code = m_code->text();
    f.name = m_name->text();
    f.enterpriseNumber = m_enterpriseNumber->text();
    f.vatNumber = m_vatNumber->text();
    f.street = m_street->text();
    f.houseNumber = m_houseNumber->text();
    f.box = m_box->text();
    f.postalCode = m_postalCode->text();
    f.city = m_city->text();
    f.iban = m_iban->text();
    // The label and code come from the picked form or, if there is none, from the stored code,
    // with the label in the interface language.
    const lookup::LegalFormPayload legal = lookup::legalFormPayload(
        m_country, m_legalForm, m_legalFormCode, std::nullopt, std::nullopt, AppLocale::instance().code.value());
    f.legalFormName = legal.label;
    f.legalFormCode = legal.code;
    f.naceCodes = m_nace;
    f.vatRegime = m_vatRegime;
    f.country = m_country;
    f.firmToken = m_firmToken;
    f.fiscalYear = m_fiscalYear;
    // Resolved at this moment, so the account is sent with a name in the language in use when the
    // user creates the dossier.
    f.bankLabel = Strings::of(u"new_company.bank_label"_s);
    return f;
}

// Sends the dossier and closes the dialog, or stays open with a message. A second call during a
// creation, or one during a register lookup, ends at once.
QCoro::Task<void> NewCompanyDialog::create()
{
    if (m_creating || m_lookupBusy)
        co_return;
    if (!validate())
        co_return;
    // Set before the first wait, so another click finds the guard above already closed.
    m_creating = true;
    // Removes the message of an earlier attempt; the refresh() below takes it off the screen.
    m_error.reset();
    // A backdrop click must not drop a creation under way: the list would miss its reload.
    setDismissible(false);
    refresh();

    QPointer<NewCompanyDialog> self(this);
    // Built before the wait, so the request holds the values the user confirmed.
    const Json body = newcompany::newCompanyBody(form());
    // Starts as failed, so the last handler below only has to supply the message. The specific
    // exceptions are caught before the general one, which could otherwise take them too.
    enum class Outcome { created, refused, failed } outcome = Outcome::failed;
    QString message;
    try {
        ApiClientCompanies& companies = m_api.companies();
        co_await companies.createCompany(body);
        outcome = Outcome::created;
    } catch (const ApiException& e) {
        // The service's own words are shown, as they can name the reason for the refusal.
        outcome = Outcome::refused;
        message = e.message;
    } catch (const RecordReadError&) {
        // The service accepted the creation (readers run on successful answers only); only its
        // answer could not be read. The dossier exists, so the list must reload.
        qWarning("new dossier: the creation's answer could not be read");
        outcome = Outcome::created;
    } catch (const std::exception& e) {
        qWarning("new dossier: %s", e.what());
        message = Strings::of(u"new_company.failed"_s);
    }
    // The dialog may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        co_return;
    // Both locks are lifted before the outcome is handled, so after a refusal the user can correct
    // the form, try again or leave.
    m_creating = false;
    setDismissible(true);
    if (outcome == Outcome::created) {
        // The dialog is finished here, and returning at once keeps the code below from working on
        // it.
        finish(true);
        co_return;
    }
    m_error = message;
    refresh();
}

// Until the packs are there, or if they can't be loaded, "BE" is the only country offered. Items
// go in before the value, so the value has an entry to match.
void NewCompanyDialog::refreshCountrySelect()
{
    QList<SelectItem> items;
    if (m_packs.empty()) {
        items.append({u"BE"_s, u"BE"_s, {}});
    } else {
        for (const CountryPack& pack : m_packs)
            items.append({pack.code, pack.code.toUpper(), lookup::countryLabel(pack.code)});
    }
    m_countrySelect->setItems(items);
    m_countrySelect->setValue(m_country);
}

// The items depend on the country and the packs, so they are rebuilt here along with the value.
// With no codes known, the stored regime is kept as the value.
void NewCompanyDialog::refreshRegimeSelect()
{
    const QStringList codes = regimes();
    QList<SelectItem> items;
    for (const QString& code : codes)
        items.append({code, dossiers::vatRegimeLabel(code), {}});
    m_regimeSelect->setItems(items);
    m_regimeSelect->setValue(codes.contains(m_vatRegime) || codes.isEmpty() ? m_vatRegime : codes.first());
}

// The caption and the example differ by country, so both are set again whenever the country or
// language changes.
void NewCompanyDialog::refreshEnterpriseNumber()
{
    m_enterpriseField->setLabel(Strings::of(newcompany::enterpriseNumberLabelKey(m_country)));
    m_enterpriseField->setHint(newcompany::enterpriseNumberHint(m_country));
}

// Hands the picker the code to resolve: that of the form picked by hand, or else the stored
// default or register code.
void NewCompanyDialog::refreshLegalForm()
{
    if (!m_legalFormPicker)
        return;
    const std::optional<QString> value = m_legalForm ? std::optional<QString>(m_legalForm->code) : m_legalFormCode;
    std::optional<QString> fallback;
    // Shown while the picker can't resolve the code, for instance before its list has loaded:
    // "610" then reads "SRL", any other code reads as itself.
    if (m_legalFormCode)
        fallback = *m_legalFormCode == u"610" ? u"SRL"_s : *m_legalFormCode;
    m_legalFormPicker->setValue(value, fallback);
}

// Gives the picker only the main activity, or an empty list if there is none; m_nace itself isn't
// changed.
void NewCompanyDialog::refreshNace()
{
    if (!m_nacePicker)
        return;
    std::vector<CompanyNace> shown;
    if (const auto main = newcompany::mainNace(m_nace))
        shown.push_back(*main);
    m_nacePicker->setValues(shown);
}

// Writes all language texts, selects and enabled states from the members, so it can be called
// after any change and as often as needed. It sends nothing and leaves the typed text alone.
void NewCompanyDialog::refresh()
{
    updateTitle(Strings::of(u"new_company.title"_s));
    if (m_nacePicker)
        m_nacePicker->setLabel(naceCaption());
    m_hint->setText(Strings::of(u"sheet.detect_hint"_s));
    if (m_firmLabel)
        m_firmLabel->setText(Strings::of(u"new_company.firm"_s));
    if (m_firmSelect) {
        m_firmSelect->setHint(Strings::of(u"new_company.firm"_s));
        m_firmSelect->setValue(m_firmToken ? QVariant(*m_firmToken) : QVariant());
    }
    if (auto* label = m_form->findChild<QLabel*>(u"countryLabel"_s))
        label->setText(Strings::of(u"new_company.country"_s));
    if (auto* label = m_form->findChild<QLabel*>(u"vatRegimeLabel"_s))
        label->setText(Strings::of(u"new_company.vat_regime"_s));
    if (auto* label = m_form->findChild<QLabel*>(u"fiscalYearLabel"_s))
        label->setText(Strings::of(u"new_company.fiscal_year"_s));
    m_codeField->setLabel(Strings::of(u"new_company.code"_s));
    m_nameField->setLabel(Strings::of(u"new_company.name"_s));
    m_ibanField->setLabel(Strings::of(u"new_company.iban"_s));
    refreshCountrySelect();
    refreshEnterpriseNumber();
    refreshLegalForm();
    refreshRegimeSelect();
    m_yearSelect->setValue(m_fiscalYear);

    for (QWidget* w : std::initializer_list<QWidget*>{m_countrySelect, m_codeField, m_nameField, m_enterpriseField,
                                                      m_regimeSelect, m_yearSelect, m_ibanField})
        w->setEnabled(!m_creating);
    if (m_firmSelect)
        m_firmSelect->setEnabled(!m_creating);
    // These are guarded pointers to widgets that can be replaced or deleted, so each is checked
    // before use.
    for (QWidget* w : std::initializer_list<QWidget*>{m_lookup.data(), m_legalFormPicker.data(), m_vatField.data(),
                                                      m_address.data(), m_nacePicker.data()})
        if (w)
            w->setEnabled(!m_creating);

    m_errorLabel->showText(m_error.value_or(QString()));
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    m_cancel->setEnabled(!m_creating);
    m_create->setText(Strings::of(m_creating ? u"new_company.creating"_s : u"new_company.create"_s));
    // Two reasons keep the button disabled, a creation under way and a register lookup; create()
    // checks the same two.
    m_create->setEnabled(!m_creating && !m_lookupBusy);
}

// Shows the dialog and waits for its end: true after a creation, false after Cancel, and nothing
// when it closed without an answer or couldn't be shown.
QCoro::Task<std::optional<bool>> showNewCompanyDialog(QWidget* context, ApiClient& api, std::vector<Company> companies)
{
    // Looked up before the dialog is made, so without a navigator there is no dialog left without
    // an owner.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new NewCompanyDialog(api, std::move(companies), QDate::currentDate().year());
    // Started without waiting, so the dialog opens at once with its defaults and the country list
    // fills in later. The guarded pointer covers a dialog that is already gone.
    launch(
        [d = QPointer<NewCompanyDialog>(dialog)]() -> QCoro::Task<void> {
            if (d)
                co_await d->loadCountryPacks();
        },
        u"country packs"_s);
    DialogOptions options;
    options.name = u"new-company"_s;
    const std::optional<QVariant> result = co_await navigator->showDialog(dialog, options);
    // Only a bool put there by finish() counts as an answer.
    if (!result || result->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace kv
