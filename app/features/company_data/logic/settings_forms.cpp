/*
 * Describes the settings forms as tables of fields and moves their values between the service's
 * JSON and the widgets. loadedValues reads a form's fields; shownText, switchOn and journalIdOf
 * interpret a value for display; valueOf turns typed text back into JSON, and saveBody merges the
 * new values into the section they came from. A form's section and sub name its place in the
 * settings, and loading and saving must follow the same path. unreadable relies on the exact shape
 * valueOf returns.
 */
#include "features/company_data/logic/settings_forms.h"

#include <QRegularExpression>

#include "util/decimal.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

SettingField text(const char16_t* key, int flex = 1) { return {QString::fromUtf16(key), SettingKind::text, flex}; }
SettingField account(const char16_t* key) { return {QString::fromUtf16(key), SettingKind::account, 1}; }
SettingField journal() { return {u"journal_id"_s, SettingKind::journal, 1}; }

// Matched by position: the choice "nl" is shown with the key "language.nl". A language added to
// one list needs its key at the same index in the other.
const QStringList kLanguages{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
const QStringList kLanguageKeys{u"language.fr"_s, u"language.nl"_s, u"language.en"_s, u"language.de"_s};

} // namespace

std::vector<SettingField> SettingsSubForm::fields() const
{
    // Flattens the rows in reading order. The rows matter for layout alone; loading and saving go
    // through this flat list.
    std::vector<SettingField> all;
    for (const auto& row : rows)
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

bool SettingsSubForm::hasRegime() const
{
    for (const SettingField& f : fields())
        if (f.kind == SettingKind::regime)
            return true;
    return false;
}

const std::vector<SettingsSubForm>& vatSubForms()
{
    // The first form has an empty sub, so its fields sit directly in the "vat" section; the others
    // sit in an object inside that section, such as "declarant". All four therefore share one
    // section, and saving one must carry the others along. The table is static because findSubForm
    // hands out pointers into it.
    static const std::vector<SettingsSubForm> forms{
        {u"vat"_s,
         {},
         u"settings.tab.vat"_s,
         u"settings.hint.vat"_s,
         {{{u"vat_regime"_s, SettingKind::regime, 1}, text(u"administration_cell"), text(u"structured_communication")},
          {text(u"directorate_number"), text(u"office_number")}}},
        {u"vat"_s,
         u"declarant"_s,
         u"settings.tab.declarant"_s,
         u"settings.hint.declarant"_s,
         {{{u"applicable"_s, SettingKind::toggle, 2}, text(u"company_name", 3)},
          {text(u"signatory_1", 2), text(u"signatory_1_title")},
          {text(u"signatory_2", 2), text(u"signatory_2_title")},
          {text(u"phone"),
           text(u"fax"),
           text(u"email"),
           {u"language"_s, SettingKind::choice, 1, kLanguages, kLanguageKeys}}}},
        {u"vat"_s,
         u"sender_281_50"_s,
         u"settings.tab.sender_281_50"_s,
         u"settings.hint.sender_281_50"_s,
         {{text(u"name", 2), text(u"enterprise_number")}, {text(u"address", 2), text(u"phone"), text(u"email")}}},
        {u"vat"_s,
         u"filer"_s,
         u"settings.tab.filer"_s,
         u"settings.hint.filer"_s,
         {{{u"quality"_s,
            SettingKind::choice,
            1,
            {u"company"_s, u"accountant"_s},
            {u"settings.filer.quality.company"_s, u"settings.filer.quality.accountant"_s}},
           text(u"name", 2),
           text(u"enterprise_number")},
          {text(u"phone"), text(u"email")}}},
    };
    return forms;
}

const std::vector<SettingsSubForm>& autoEntrySubForms()
{
    // The sub "vat" here is an object inside "auto_entries", not the "vat" section of the other
    // table.
    static const std::vector<SettingsSubForm> forms{
        {u"auto_entries"_s,
         u"vat"_s,
         u"settings.tab.od_vat"_s,
         u"settings.hint.od_vat"_s,
         {{account(u"payable_account"), account(u"receivable_account")},
          {account(u"correction_payable_account"), account(u"correction_receivable_account")},
          {journal()}}},
        {u"auto_entries"_s,
         u"invoices_to_receive"_s,
         u"settings.tab.invoices_to_receive"_s,
         u"settings.hint.invoices_to_receive"_s,
         {{account(u"supplier_account"), account(u"customer_account")}, {journal()}}},
        {u"auto_entries"_s,
         u"reconciliation_difference"_s,
         u"settings.tab.reconciliation_difference"_s,
         u"settings.hint.reconciliation_difference"_s,
         {{account(u"expense_account"), account(u"income_account")}, {{u"max_amount"_s, SettingKind::amount, 1}}}},
        {u"auto_entries"_s,
         u"transfers"_s,
         u"settings.tab.transfers"_s,
         u"settings.hint.transfers"_s,
         {{account(u"transit_account"), journal()}}},
    };
    return forms;
}

const SettingsSubForm* findSubForm(const QString& id)
{
    // The pointer returned leads into a static table, so it stays valid and the caller does not
    // own it. An unknown id gives null.
    for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
        for (const SettingsSubForm& f : *table)
            if (f.id() == id)
                return &f;
    return nullptr;
}

namespace {

Json sectionObject(const Json& settings, const QString& section)
{
    // Missing or malformed settings give an empty object, so callers can read and write keys
    // without further checks. It is a copy: changing it leaves the settings as they were.
    const Json* found = settings.is_object() ? json::at(settings, section.toStdString()) : nullptr;
    return found && found->is_object() ? *found : Json::object();
}

} // namespace

SettingValues loadedValues(const SettingsSubForm& form, const Json& settings)
{
    const Json sectionMap = sectionObject(settings, form.section);
    // If the sub-object is missing or is not an object, source stays empty and each field loads as
    // null.
    Json source = Json::object();
    if (form.sub.isEmpty())
        source = sectionMap;
    else if (const Json* inner = json::at(sectionMap, form.sub.toStdString()); inner && inner->is_object())
        source = *inner;
    SettingValues values;
    for (const SettingField& f : form.fields()) {
        const Json* v = json::at(source, f.key.toStdString());
        // Each field gets an entry even when the service sent none, which gives saveBody a
        // complete set to start from.
        values[f.key] = v ? *v : Json(nullptr);
    }
    return values;
}

QString shownText(const Json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Numbers and booleans appear as their JSON text: 5 as "5", true as "true".
    return QString::fromStdString(value.dump());
}

bool switchOn(const Json& value)
{
    // On is true, 1 or "1"; anything else is off, the string "true" and null included.
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<std::int64_t>() == 1;
    return value.is_string() && value.get<std::string>() == "1";
}

std::optional<std::int64_t> journalIdOf(const Json& value)
{
    // Accepts an id held as a number or as text, so " 12 " gives 12. A fractional number gives
    // none.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_string())
        return json::parseInteger(QString::fromStdString(value.get<std::string>()).trimmed());
    return std::nullopt;
}

std::vector<Journal> journalChoices(const std::vector<Journal>& journals)
{
    // Miscellaneous journals are preferred; if there are none, the full list is offered so the
    // choice is not left empty.
    std::vector<Journal> misc;
    for (const Journal& j : journals)
        if (j.type == u"miscellaneous")
            misc.push_back(j);
    return misc.empty() ? journals : misc;
}

std::optional<QString> periodicityOf(const Json& settings)
{
    // A periodicity outside kVatRegimes counts as none, so callers do not receive an unknown
    // regime.
    const Json vat = sectionObject(settings, u"vat"_s);
    const Json* p = json::at(vat, "periodicity");
    if (p && p->is_string()) {
        const QString value = QString::fromStdString(p->get<std::string>());
        if (kVatRegimes.contains(value))
            return value;
    }
    return std::nullopt;
}

Json valueOf(SettingKind kind, const QString& typed, const Json& held)
{
    switch (kind) {
    case SettingKind::text: {
        const QString t = typed.trimmed();
        return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
    }
    // "42" becomes the number 42, while "4x" stays a string, so what the user typed is not lost.
    case SettingKind::number: {
        const QString t = typed.trimmed();
        if (t.isEmpty())
            return nullptr;
        if (const auto n = json::parseInteger(t))
            return *n;
        return t.toStdString();
    }
    case SettingKind::amount: {
        QString cleaned = typed.trimmed();
        // "1 234,5" is cleaned to "1234.5" and sent as "1234.50". "1,234.5" becomes "1.234.5",
        // which is no plain decimal and is sent in that form.
        cleaned.replace(u',', u'.');
        cleaned.remove(u' ');
        if (cleaned.isEmpty())
            return nullptr;
        // A plain decimal only: the reader would take "1e3" as a thousand, which nobody typing
        // a tolerance means.
        static const QRegularExpression plain(uR"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"_s);
        if (plain.match(cleaned).hasMatch())
            if (const auto d = Decimal::parse(cleaned))
                return d->toString(2).toStdString();
        return cleaned.toStdString();
    }
    // These kinds are not typed as text: their widgets set the JSON value directly, so the held
    // value passes through and typed is ignored.
    case SettingKind::toggle:
    case SettingKind::choice:
    case SettingKind::account:
    case SettingKind::journal:
    case SettingKind::regime:
        return held;
    }
    return held;
}

Json saveBody(const SettingsSubForm& form, const Json& base, const SettingValues& newValues, const QString& vatRegime)
{
    // Starts from the section as loaded, so keys this form does not show are sent back unchanged:
    // saving "declarant" keeps "filer" and "office_number".
    Json section = sectionObject(base, form.section);
    Json* target = &section;
    if (!form.sub.isEmpty()) {
        const std::string sub = form.sub.toStdString();
        const Json* inner = json::at(section, sub);
        // A sub that is missing or not an object is replaced by an empty one. target is taken
        // after this assignment, so it points at the object that is stored and the loop writes
        // into section itself.
        section[sub] = inner && inner->is_object() ? *inner : Json::object();
        target = &section[sub];
    }
    for (const SettingField& f : form.fields()) {
        // The regime is no key of the section; it goes at the top of the body as "vat_regime",
        // below.
        if (f.kind == SettingKind::regime)
            continue;
        // A field absent from newValues is written as null, over whatever base held. Callers must
        // pass the full set of fields, not just the changed ones.
        const auto v = newValues.find(f.key);
        (*target)[f.key.toStdString()] = v == newValues.end() ? Json(nullptr) : v->second;
    }
    Json body = Json::object();
    body["settings"] = Json::object();
    // Copied in after the loop: values written to section later would not reach the body.
    body["settings"][form.section.toStdString()] = section;
    if (form.hasRegime())
        body["vat_regime"] = vatRegime.toStdString();
    return body;
}

bool unreadable(SettingKind kind, const QString& typed)
{
    if (kind != SettingKind::number && kind != SettingKind::amount)
        return false;
    // Judges the value that would be sent, so this check and the save cannot disagree. The held
    // value can be null because number and amount do not use it. A blank text gives null and
    // counts as readable.
    const Json sent = valueOf(kind, typed, nullptr);
    if (sent.is_null())
        return false;
    if (kind == SettingKind::number)
        return !sent.is_number_integer();
    // A readable amount comes back with its two decimals; anything else is sent as typed.
    static const QRegularExpression twoDecimals(uR"(^-?\d+\.\d{2}$)"_s);
    // "12,5" comes back as "12.50" and passes; "1e3" comes back unchanged and is reported as
    // unreadable.
    return !sent.is_string() || !twoDecimals.match(QString::fromStdString(sent.get<std::string>())).hasMatch();
}

std::optional<QString> errorFor(const SettingsSubForm& form, const QString& key, const FieldErrors& errors)
{
    const QString id = form.id();
    // From the most specific name to the bare key. For "phone" in the "vat" section the last two
    // are "vat.phone" and "phone". Several forms have a "phone", so a bare name matches in each of
    // them.
    const QStringList candidates{QString(u"settings."_s + id + u'.' + key), QString(id + u'.' + key),
                                 QString(form.section + u'.' + key), key};
    // Candidates are the outer loop, so a more specific name wins wherever it stands among the
    // errors.
    for (const QString& candidate : candidates)
        for (const auto& [field, messages] : errors)
            if (field == candidate)
                return messages.join(u'\n');
    return std::nullopt;
}

} // namespace kv
