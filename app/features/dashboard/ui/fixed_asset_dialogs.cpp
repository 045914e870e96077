/*
 * Builds the dialogs for creating a fixed asset, choosing a period to book and disposing of an
 * asset, together with the date button that two of them use. Creation talks to the service itself:
 * form() gathers the raw input, checkNewAsset() judges it, and submit() sends the resulting body,
 * then closes the dialog or shows what went wrong. The other two send nothing; they write the
 * user's answer into m_choice and finish with true or false, so the choice has to be complete
 * before the dialog closes. Work that waits holds a QPointer to its widget, because the widget may
 * be destroyed in the meantime.
 */
#include "features/dashboard/ui/fixed_asset_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/dashboard/ui/shown_amount.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/message_bar.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/dossier_records.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace dashboard;

namespace {

// The pickers for acquisition and start date run between these two days; a disposal takes just the
// upper one, its lower bound being the asset's acquisition date.
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2100, 1, 1);
constexpr int kFormGap = 12;

// Each code serves twice: it is the value the form carries and the tail of a string key, so
// "vehicle" is shown through "assets.category.vehicle". A new code needs a matching string.
const QStringList kCategories{u"it_equipment"_s, u"vehicle"_s,  u"furniture"_s, u"machinery"_s,
                              u"building"_s,     u"software"_s, u"other"_s};
const QStringList kMethods{u"linear"_s, u"declining"_s};

void prepare(WideAlertDialog& dialog, const QString& title)
{
    dialog.setTone(DialogTone::neutral);
    dialog.setIcon(makeIcon(icon::inventory2, PaletteRole::accent));
    dialog.setTitle(title);
}

// Returns the field without a parent; the layout it is added to takes it into the dialog's widget
// tree. With amount set, the text is right-aligned in the amount font, which changes the look and
// not what may be typed.
FormField* textField(const QString& name, const QString& label, bool amount = false)
{
    auto* field = new FormField(name);
    field->setLabel(label);
    if (amount) {
        field->edit()->setAlignment(Qt::AlignRight);
        field->edit()->setFont(TextStyles::amount());
    }
    return field;
}

// A select under its label, as the form's other fields are.
QWidget* labelled(const QString& label, QWidget* field)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setFont(TextStyles::font(TextStyle::labelMedium));
    column->addWidget(caption);
    column->addWidget(field);
    // Takes up spare height, so the field stays right under its caption when a neighbour in the
    // same row is taller.
    column->addStretch(1);
    return box;
}

// Items carry the bare code as their value and the translated text as their label, so handlers get
// codes back whatever the language. The value passed in is the code selected at the start.
SelectField* codeSelect(const QString& name, const QStringList& codes, const QString& prefix, const QString& value)
{
    auto* select = new SelectField;
    select->setObjectName(name);
    QList<SelectItem> items;
    for (const QString& code : codes)
        items.append({code, Strings::of(prefix + code), {}});
    select->setItems(items);
    select->setValue(value);
    return select;
}

} // namespace

// ---- AssetDateField ------------------------------------------------------------------------

AssetDateField::AssetDateField(const QString& objectName, QString title, QDate first, QDate last, QWidget* parent)
    : QPushButton(parent), m_title(std::move(title)), m_first(first), m_last(last)
{
    setObjectName(objectName);
    setIcon(makeIcon(icon::calendarToday, PaletteRole::inkMuted));
    setFont(TextStyles::amount());
    setButtonVariant(this, ButtonVariant::Outlined);
    connect(this, &QPushButton::clicked, this, [this] {
        // The coroutine checks this pointer before it calls pick(), as the button may be gone by
        // the time the body runs.
        QPointer<AssetDateField> self(this);
        launch(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->pick();
            },
            u"asset date"_s);
    });
}

// Sets the date and its text without emitting picked, which is left to pick(). Listeners can
// therefore tell a user's choice from a date set by code, and the new-asset dialog relies on that
// for its start date.
void AssetDateField::setDate(QDate date)
{
    m_date = date;
    setText(dateFormat().format(date));
}

QCoro::Task<void> AssetDateField::pick()
{
    QPointer<AssetDateField> self(this);
    DatePickerOptions options;
    options.firstDate = m_first;
    options.lastDate = m_last;
    options.title = m_title;
    const std::optional<QDate> chosen = co_await showDatePicker(this, m_date, options);
    // Either the button was destroyed while the picker was open, which makes its members off
    // limits, or no date came back, in which case the old date stays and nothing is emitted.
    if (!self || !chosen)
        co_return;
    // The date is stored before the signal goes out, so a slot that reads date() already sees the
    // new one.
    setDate(*chosen);
    Q_EMIT picked(*chosen);
}

// ---- NewFixedAssetDialog -------------------------------------------------------------------

NewFixedAssetDialog::NewFixedAssetDialog(ApiClient& api, DossierToken company, QDate today, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"newFixedAssetDialog"_s);
    prepare(*this, Strings::of(u"assets.new"_s));
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kFormGap);
    grid->setVerticalSpacing(kFormGap);

    m_name = textField(u"assetName"_s, Strings::of(u"assets.name"_s));
    m_reference = textField(u"assetReference"_s, Strings::of(u"assets.reference"_s));
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(kFormGap);
    nameRow->addWidget(m_name, 3);
    nameRow->addWidget(m_reference, 1);
    grid->addLayout(nameRow, 0, 0, 1, 3);

    m_category = codeSelect(u"assetCategory"_s, kCategories, u"assets.category."_s, m_categoryCode);
    m_method = codeSelect(u"assetMethod"_s, kMethods, u"assets.method."_s, m_methodCode);
    // The handler stores the code for form() and also sets the value on the select, so the two
    // stay in step.
    connect(m_category, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_categoryCode = value.toString();
        m_category->setValue(value);
    });
    connect(m_method, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_methodCode = value.toString();
        m_method->setValue(value);
    });
    grid->addWidget(labelled(Strings::of(u"assets.category"_s), m_category), 1, 0, 1, 2);
    grid->addWidget(labelled(Strings::of(u"assets.method"_s), m_method), 1, 2);

    m_acquired = new AssetDateField(u"assetAcquired"_s, Strings::of(u"assets.acquisition_date"_s), kFirstDay, kLastDay);
    m_start = new AssetDateField(u"assetStart"_s, Strings::of(u"assets.start_date"_s), kFirstDay, kLastDay);
    m_acquired->setDate(today);
    m_start->setDate(today);
    // The start follows the acquisition date until the user picks a start of its own.
    connect(m_acquired, &AssetDateField::picked, this, [this](QDate date) {
        if (!m_startDate)
            m_start->setDate(date);
    });
    // Set by a pick alone, so m_startDate stays empty while the start merely mirrors the
    // acquisition date. Picking 3 February as acquisition moves the shown start to 3 February and
    // leaves m_startDate empty; once 1 April is picked as start, later acquisition changes no
    // longer touch it.
    connect(m_start, &AssetDateField::picked, this, [this](QDate date) { m_startDate = date; });
    grid->addWidget(labelled(Strings::of(u"assets.acquisition_date"_s), m_acquired), 2, 0);
    grid->addWidget(labelled(Strings::of(u"assets.start_date"_s), m_start), 2, 1);

    m_cost = textField(u"assetCost"_s, Strings::of(u"assets.acquisition_cost"_s), true);
    m_residual = textField(u"assetResidual"_s, Strings::of(u"assets.residual_value"_s), true);
    m_residual->edit()->setText(u"0"_s);
    m_life = textField(u"assetLife"_s, Strings::of(u"assets.useful_life_years"_s), true);
    m_life->edit()->setText(u"5"_s);
    grid->addWidget(m_cost, 3, 0);
    grid->addWidget(m_residual, 3, 1);
    grid->addWidget(m_life, 3, 2);

    m_prorata = new QCheckBox(Strings::of(u"assets.prorata"_s));
    m_prorata->setObjectName(u"assetProrata"_s);
    m_prorata->setChecked(true);
    grid->addWidget(m_prorata, 4, 0, 1, 3);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(u"assetNotes"_s);
    // Room for two lines of text plus 16 pixels: a line spacing of 18 gives a height of 52.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 16);
    grid->addWidget(labelled(Strings::of(u"assets.notes"_s), m_notes), 5, 0, 1, 3);

    m_error = messageLabel(u"assetError"_s, TextTone::error);
    grid->addWidget(m_error, 6, 0, 1, 3);
    // The first two columns share the spare width equally; the third has no stretch of its own.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    setContent(content);

    m_cancel = makeButton(u"assetCancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    auto* create = new PrimaryButton(Strings::of(u"assets.create"_s), [this] {
        QPointer<NewFixedAssetDialog> self(this);
        launch(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->submit();
            },
            u"new fixed asset"_s);
    });
    create->setObjectName(u"assetCreate"_s);
    m_create = create;
    addAction(m_cancel);
    addAction(m_create);
    m_name->edit()->setFocus();
}

// Takes a snapshot of the inputs with texts as typed, since parsing and checking belong to
// checkNewAsset(). The start date comes from m_startDate and not from the button, so a start the
// user never picked is passed on as unset.
NewAssetForm NewFixedAssetDialog::form() const
{
    NewAssetForm form;
    form.name = m_name->text();
    form.reference = m_reference->text();
    form.category = m_categoryCode;
    form.acquisitionDate = m_acquired->date();
    form.startDate = m_startDate;
    form.cost = m_cost->text();
    form.residual = m_residual->text();
    form.life = m_life->text();
    form.method = m_methodCode;
    form.prorata = m_prorata->isChecked();
    form.notes = m_notes->toPlainText();
    return form;
}

// Maps a checked field to its input. submit() uses the result without a null check, so a new
// AssetField value needs its case here before it joins the list there.
FormField* NewFixedAssetDialog::field(AssetField which) const
{
    switch (which) {
    case AssetField::name:
        return m_name;
    case AssetField::cost:
        return m_cost;
    case AssetField::residual:
        return m_residual;
    case AssetField::life:
        return m_life;
    }
    return nullptr;
}

// While a request is under way the dialog can be neither submitted again, cancelled nor dismissed,
// so its outcome still finds the dialog open to report to.
void NewFixedAssetDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_create->setEnabled(!saving);
    setDismissible(!saving);
}

QCoro::Task<void> NewFixedAssetDialog::submit()
{
    if (m_saving)
        co_return;
    const NewAssetCheck check = checkNewAsset(form());
    // Goes through the four fields and not just the invalid ones, so a field corrected since the
    // last attempt loses its error: with an empty name and a good cost, the name is marked and the
    // cost is cleared.
    for (const auto which : {AssetField::name, AssetField::cost, AssetField::residual, AssetField::life}) {
        const bool bad = std::find(check.invalid.begin(), check.invalid.end(), which) != check.invalid.end();
        field(which)->setError(bad ? Strings::of(u"common.required"_s) : QString());
    }
    if (!check.invalid.empty())
        co_return;
    QPointer<NewFixedAssetDialog> self(this);
    // Clears the message of an earlier failed attempt before the next one starts.
    showMessage(m_error, {});
    // The step captures by reference. These copies live in the coroutine's frame, which outlasts
    // the awaited action, so the request does not depend on the dialog's own m_company.
    const DossierToken company = m_company;
    const Json body = check.body;
    BusySwitch busy = [this](bool on) { setSaving(on); };
    ActionStep step = [&]() -> QCoro::Task<void> { co_await m_api.dossierRecords().createFixedAsset(company, body); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    // The dialog may have been destroyed during the request; from here on its members are used, so
    // this check must come first.
    if (!self)
        co_return;
    if (outcome.unsure()) {
        // The asset may be made already: the dialog closes and the list is read again rather
        // than offering "Créer" a second time.
        MessageBar::show(window(), outcome.message, kErrorBarColour, std::chrono::seconds(8));
        finish(true);
        co_return;
    }
    if (outcome.done()) {
        finish(true);
        co_return;
    }
    // Neither done nor unsure: the dialog stays open with the input intact, so the user can
    // correct it and try again.
    showMessage(m_error, outcome.message);
}

// Resolves to true when the caller should read the list again, which includes the case where it is
// uncertain whether the asset was made. Cancelling, or having no navigator, gives false.
QCoro::Task<bool> showNewFixedAssetDialog(QWidget* context, ApiClient& api, DossierToken company, QDate today)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    // Created after the navigator check, so the early return leaves no parentless dialog behind.
    auto* dialog = new NewFixedAssetDialog(api, std::move(company), today);
    DialogOptions options;
    options.name = u"new-fixed-asset"_s;
    const std::optional<QVariant> result = co_await navigator->showDialog(dialog, options);
    // The type is tested first because QVariant::toBool() would also turn other values, such as a
    // non-zero number, into true.
    co_return result && result->typeId() == QMetaType::Bool && result->toBool();
}

// ---- PeriodBookingDialog -------------------------------------------------------------------

PeriodBookingDialog::PeriodBookingDialog(std::vector<FiscalYear> years, QDate today, QWidget* parent)
    : WideAlertDialog(parent), m_years(std::move(years))
{
    setObjectName(u"periodBookingDialog"_s);
    prepare(*this, Strings::of(u"assets.book_period"_s));
    // Callers must pass at least one year: the index below is unsigned, and subtracting one from
    // an empty size would wrap round to a huge number.
    Q_ASSERT(!m_years.empty());
    // Preselects the last year in the list, index 2 of three. The choice is filled right after, so
    // confirming without touching a select still gives a complete answer.
    m_year = m_years.size() - 1;
    *m_choice = {m_years[m_year], preselectedPeriod(today, m_years[m_year])};

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFormGap);
    auto* hint = new QLabel(Strings::of(u"assets.book_period_hint"_s));
    hint->setWordWrap(true);
    column->addWidget(hint);
    m_yearField = new SelectField;
    m_yearField->setObjectName(u"periodYear"_s);
    QList<SelectItem> yearItems;
    // The item value is the position in m_years, which the change handler converts back into an
    // index; the code is just the label.
    for (std::size_t i = 0; i < m_years.size(); ++i)
        yearItems.append({qint64(i), m_years[i].code, {}});
    m_yearField->setItems(yearItems);
    m_yearField->setValue(qint64(m_year));
    m_periodField = new SelectField;
    m_periodField->setObjectName(u"periodNumber"_s);
    // Needs both m_choice and m_periodField in place, so it comes after them.
    relabel();
    connect(m_yearField, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_year = std::size_t(value.toLongLong());
        m_choice->year = m_years[m_year];
        m_yearField->setValue(value);
        relabel();
    });
    connect(m_periodField, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_choice->number = value.toInt();
        m_periodField->setValue(value);
    });
    auto* row = new QHBoxLayout;
    row->setSpacing(kFormGap);
    row->addWidget(labelled(Strings::of(u"assets.fiscal_year"_s), m_yearField), 3);
    row->addWidget(labelled(Strings::of(u"assets.period_number"_s), m_periodField), 2);
    column->addLayout(row);
    setContent(content);
    addAnswer(Strings::of(u"common.cancel"_s), u"periodCancel"_s, false, false);
    addAnswer(Strings::of(u"assets.book_period_action"_s), u"periodBook"_s, true, true);
}

// Rebuilds the period list for the selected year and then sets the chosen number again. Periods
// count from 1 and labels from 0, so period 1 shows labels[0] and, with twelve labels, period 12
// shows labels[11].
void PeriodBookingDialog::relabel()
{
    const QStringList labels = periodChoices(m_years[m_year]);
    QList<SelectItem> items;
    for (int number = 1; number <= labels.size(); ++number)
        items.append({number, labels[number - 1], {}});
    m_periodField->setItems(items);
    m_periodField->setValue(m_choice->number);
}

// ---- DisposalDialog ------------------------------------------------------------------------

DisposalDialog::DisposalDialog(const FixedAsset& asset, QDate today, QWidget* parent) : WideAlertDialog(parent)
{
    setObjectName(u"disposalDialog"_s);
    prepare(*this, Strings::of(u"assets.dispose_title"_s, {{u"name"_s, asset.name}}));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFormGap);
    auto* hint = new QLabel(Strings::of(u"assets.dispose_hint"_s, {{u"nbv"_s, shownAmount(asset.netBookValue())}}));
    hint->setObjectName(u"disposalHint"_s);
    hint->setWordWrap(true);
    column->addWidget(hint);
    const QString dateTitle = Strings::of(u"assets.dispose_date"_s);
    // The picker starts at the acquisition date, so a day before the asset was acquired cannot be
    // chosen there.
    m_date = new AssetDateField(u"disposalDate"_s, dateTitle, asset.acquisitionDate.date(), kLastDay);
    m_date->setDate(today);
    m_price = textField(u"disposalPrice"_s, Strings::of(u"assets.sale_price"_s), true);
    m_price->edit()->setText(u"0"_s);
    auto* row = new QHBoxLayout;
    row->setSpacing(kFormGap);
    row->addWidget(labelled(dateTitle, m_date), 1);
    row->addWidget(m_price, 1);
    column->addLayout(row);
    m_label = textField(u"disposalLabel"_s, Strings::of(u"assets.dispose_label"_s));
    column->addWidget(m_label);
    setContent(content);

    auto* cancel = makeButton(u"disposalCancel"_s, ButtonVariant::Text);
    cancel->setText(Strings::of(u"common.cancel"_s));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    m_dispose = makeButton(u"disposalConfirm"_s, ButtonVariant::Filled);
    m_dispose->setText(Strings::of(u"assets.dispose"_s));
    const QColor amber = toneColour(Tone::amber);
    applyStyle(m_dispose, {StyleRule(u"QPushButton"_s).background(amber).color(tone::onTone()).noBorder()});
    // A price that cannot be read keeps the dialog open: "1.500,00" must not book a scrapping.
    connect(m_dispose, &QPushButton::clicked, this, [this] {
        // An unreadable price yields no value, which is different from a typed 0: the first shows
        // an error and stops, the second goes through as a price of zero.
        const auto price = typedAmount(m_price->text());
        m_price->setError(price ? QString() : Strings::of(u"assets.sale_price_unreadable"_s));
        if (!price)
            return;
        *m_choice = DisposalChoice{m_date->date(), m_label->text().trimmed(), *price};
        // Comes after the choice is written, so whoever waits for the answer finds it filled.
        // Cancelling leaves m_choice as it was.
        finish(true);
    });
    addAction(cancel);
    addAction(m_dispose);
    m_price->edit()->setFocus();
    // Selects the preset 0, so that typing a price replaces it instead of adding digits to it.
    m_price->edit()->selectAll();
}

} // namespace kv
