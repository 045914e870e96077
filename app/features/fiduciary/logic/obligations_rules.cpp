/*
 * Turns the service's JSON into form fields and table cells, and typed form fields back into the
 * JSON bodies to send. Typed numbers pass through readTypedNumber, which tells an empty field from
 * an unreadable one; the firm's two counts have their own digits-only check. The builders that
 * return a FormBody go on after a bad field, so `invalid` lists all of them at once and the body
 * is then incomplete: a caller must test ok() before sending. The fd readers supply empty values
 * for missing or mistyped parts, so a bare answer still gives a usable form. Nothing is stored
 * here besides constant key lists.
 */
#include "features/fiduciary/logic/obligations_rules.h"

#include <algorithm>
#include <tuple>

#include "features/fiduciary/logic/fidu_readers.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Blank text becomes null rather than "", so emptying a field sends an explicit null for its key
// instead of leaving the key out.
Json trimmedTextOrNull(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(json::toUtf8(trimmed));
}

// A number setting: null when empty, the number when it reads; a field that does not read is
// named in `invalid` and its key stays out.
void putNumber(Json& into, const char* key, const QString& field, const QString& text, QStringList& invalid,
               bool whole = false)
{
    // The three outcomes go three ways: "abc" adds the field's name to `invalid`, an empty text
    // writes null, and "12,5" writes 12.5. `field` is the form's key and can differ from the JSON
    // `key`, as with "car_pct" and "car_non_deductible_pct".
    const TypedNumber typed = readTypedNumber(text);
    if (typed.unreadable) {
        invalid << field;
        return;
    }
    if (!typed.value) {
        into[key] = nullptr;
        return;
    }
    into[key] = whole ? Json(typed.value->micros() / Decimal::kScale) : jsonNumber(*typed.value);
}

QString settingText(const Json& map, std::string_view key)
{
    const Json* value = json::at(map, key);
    if (json::absent(value))
        return {};
    return value->is_string() ? json::fromUtf8(value->get_ref<const std::string&>()) : json::textOf(value);
}

} // namespace

TypedNumber readTypedNumber(const QString& text, bool dropBlanks)
{
    // With `dropBlanks` off, only the outer blanks go, so "1 000" keeps its inner one and fails
    // the character test below. That is how an amount with a thousands blank gets refused instead
    // of cut short.
    QString typed = text.trimmed();
    if (dropBlanks)
        typed.remove(u' ');
    typed.replace(u',', u'.');
    // Empty is an answer of its own, neither a value nor an error. The test must come before
    // parsing, or an untouched field would be reported as unreadable.
    if (typed.isEmpty())
        return {};
    // Only a plain decimal: no exponent, and digits past the sixth decimal are refused rather
    // than rounded away.
    const bool plain = std::all_of(typed.begin(), typed.end(),
                                   [](QChar c) { return c.isDigit() || c == u'.' || c == u'-' || c == u'+'; });
    // The character test only rules out letters, blanks and other signs; the order and number of
    // signs and points are left to parseExact. "1e3" stops at the "e" and never reaches it.
    const std::optional<Decimal> value = plain ? Decimal::parseExact(typed) : std::nullopt;
    if (!value)
        return {.value = std::nullopt, .unreadable = true};
    return {.value = value, .unreadable = false};
}

Json jsonNumber(Decimal value)
{
    // No remainder means no fractional part, so 2000 goes out as an integer and not as 2000.0.
    // Other values are parsed from their own decimal text, so 12.5 is read from "12.5" and no
    // division in floating point comes into it.
    if (value.micros() % Decimal::kScale == 0)
        return Json(value.micros() / Decimal::kScale);
    return parseJson(json::toUtf8(value.toString()));
}

// ---- deadlines -----------------------------------------------------------------------------

QList<int> deadlineYearChoices(QDate today, int fiscalYearEnd)
{
    const int y = today.year();
    QList<int> years{y - 1, y, y + 1, fiscalYearEnd};
    // std::unique drops only neighbouring repeats, so the sort has to come first. In 2026 with a
    // fiscal year ending in 2026, the list 2025, 2026, 2027, 2026 becomes 2025, 2026, 2027; an end
    // in 2023 gives four years.
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

// kFirmDeadlineWindow in the header (60) must stay one of these values, since the screen opens on
// it.
QList<int> firmDeadlineWindows() { return {30, 60, 90, 180}; }

Tone deadlineTone(const QString& status)
{
    if (status == u"done")
        return Tone::green;
    if (status == u"ready")
        return Tone::blue;
    if (status == u"overdue")
        return Tone::red;
    // Any other code lands here, including one the service adds later and the empty text of a row
    // without a status.
    return Tone::slate;
}

DeadlineCells deadlineCells(const Json& row, const QString& language, const QString& zone)
{
    DeadlineCells cells;
    // A due day is a date alone: it shows its own day wherever the user is.
    cells.due = fdDate(json::at(row, "due_on"), language, zone);
    const Json company = fdMapAt(row, "company");
    cells.company = fdText(company, "name");
    if (cells.company.isEmpty())
        cells.company = u"-"_s;
    cells.companyToken = fdText(company, "public_token");
    // "type" is shown as sent, without a catalogue lookup, when the row has no label or an empty
    // one.
    cells.obligation = fdText(row, "label");
    if (cells.obligation.isEmpty())
        cells.obligation = fdText(row, "type");
    cells.period = fdText(row, "period");
    cells.status = fdText(row, "status");
    cells.statusLabel = fdCodeLabel(u"fd.deadlines.status."_s, cells.status);
    cells.tone = deadlineTone(cells.status);
    const Json* certain = json::at(row, "certain");
    // A missing, null or non-boolean "certain" counts as certain. The type test comes before
    // get<bool>(), which would throw on another type.
    cells.certain = !(certain && certain->is_boolean() && !certain->get<bool>());
    cells.source = fdText(row, "source");
    return cells;
}

// ---- annual accounts -----------------------------------------------------------------------

FormBody xbrlExtraRubrics(const QString& r8912, const QString& r8913)
{
    FormBody out;
    for (const auto& [code, text] : {std::pair{"8912", r8912}, std::pair{"8913", r8913}}) {
        // Blanks are dropped here, so "1 234,5" is sent as 1234.5, while appropriationBody refuses
        // the same text. A rubric left empty adds no key; a typed 0 is sent as 0.
        const TypedNumber typed = readTypedNumber(text, true);
        if (typed.unreadable)
            out.invalid << QString::fromLatin1(code);
        else if (typed.value)
            out.body[code] = Json{{"current", jsonNumber(*typed.value)}};
    }
    return out;
}

// ---- 281.50 forms --------------------------------------------------------------------------

int belcotaxDefaultYear(QDate today) { return std::max(2026, today.year()); }

QList<int> belcotaxYears(QDate today)
{
    QList<int> years;
    // The upper bound is next year: 2026 gives 2026 and 2027, and 2028 gives 2026 to 2029. A date
    // in 2025 gives 2026 alone, and an earlier one gives an empty list.
    for (int y = 2026; y <= today.year() + 1; ++y)
        years << y;
    return years;
}

Json belcotaxContact(const QString& lastName, const QString& firstName, const QString& email, const QString& phone)
{
    Json fields = Json::object();
    for (const auto& [key, text] : {std::pair{"last_name", lastName}, std::pair{"first_name", firstName},
                                    std::pair{"email", email}, std::pair{"phone", phone}})
        if (!text.trimmed().isEmpty())
            fields[key] = json::toUtf8(text.trimmed());
    return fields;
}

BeneficiaryCells beneficiaryCells(const Json& row)
{
    // Keeps "nothing sent" apart from zero: a missing value or an empty text gives no amount,
    // while a text that does not parse gives zero, as in fdAmount.
    const auto amount = [](const Json* value) -> std::optional<Decimal> {
        if (json::absent(value) || (value->is_string() && value->get_ref<const std::string&>().empty()))
            return std::nullopt;
        return Decimal::parse(json::textOf(value)).value_or(Decimal());
    };
    BeneficiaryCells cells;
    cells.name = fdText(row, "name");
    cells.type = fdCodeLabel(u"fd.belcotax.type."_s, fdText(row, "type"));
    const Json zones = fdMapAt(row, "zones");
    // The position in the array is the only link between a cell and its zone: index 0 holds
    // "2060", 1 holds "2061" and 2 holds "2062". Without a "zones" object, all three stay without
    // an amount.
    for (std::size_t i = 0; i < 3; ++i)
        cells.zones[i] = amount(json::at(zones, std::array{"2060", "2061", "2062"}[i]));
    cells.paid = amount(json::at(row, "paid"));
    cells.warnings = fdStringsAt(row, "warnings").join(u' ');
    return cells;
}

// ---- settings ------------------------------------------------------------------------------

const QStringList& fiduSettingsTextKeys()
{
    // These are the form's keys, not the service's. Two stored settings are both called
    // "contact_email", so the one under "annual_accounts" is "aa_contact_email" here to keep them
    // apart in one hash.
    static const QStringList keys{u"commercial_court"_s, u"articles_filing_date"_s, u"general_meeting_date"_s,
                                  u"aa_contact_email"_s, u"contact_email"_s,        u"contact_phone"_s};
    return keys;
}

const QStringList& fiduSettingsNumberKeys()
{
    // The same names appear in `invalid` when fiduSettingsBody cannot read a field, so a key
    // renamed here must be renamed in fiduSettingsForm and fiduSettingsBody too.
    static const QStringList keys{u"employees"_s,    u"tolerance"_s,   u"prorata_provisional"_s,
                                  u"prorata_year"_s, u"prorata_pct"_s, u"car_pct"_s};
    return keys;
}

FiduSettingsForm fiduSettingsForm(const Json& dossier)
{
    const Json settings = fdMapAt(dossier, "settings");
    const Json accounts = fdMapAt(settings, "annual_accounts");
    const Json prorata = fdMapAt(settings, "vat_prorata");
    const Json tax = fdMapAt(settings, "corporate_tax");
    FiduSettingsForm form;
    // Each entry pairs a form key with its place in the stored settings, and fiduSettingsBody
    // writes it back to that place. A missing section was read as an empty object, so its fields
    // start as empty texts.
    form.texts = {
        {u"commercial_court"_s, settingText(accounts, "commercial_court")},
        {u"articles_filing_date"_s, settingText(accounts, "articles_filing_date")},
        {u"general_meeting_date"_s, settingText(accounts, "general_meeting_date")},
        {u"aa_contact_email"_s, settingText(accounts, "contact_email")},
        {u"employees"_s, settingText(accounts, "employees")},
        {u"contact_email"_s, settingText(settings, "contact_email")},
        {u"contact_phone"_s, settingText(settings, "contact_phone")},
        {u"tolerance"_s, settingText(settings, "vat_rounding_tolerance_cents")},
        {u"prorata_provisional"_s, settingText(prorata, "provisional_pct")},
        {u"prorata_year"_s, settingText(prorata, "year")},
        {u"prorata_pct"_s, settingText(prorata, "pct")},
        {u"car_pct"_s, settingText(tax, "car_non_deductible_pct")},
    };
    form.inLiquidation = fdTrue(accounts, "in_liquidation");
    form.reducedRate = fdTrue(tax, "reduced_rate_eligible");
    // Kept as stored, even a code the select does not offer: it goes back unless changed.
    const Json* language = json::at(accounts, "language");
    form.language = language && language->is_string() ? settingText(accounts, "language") : QString();
    // Three states are kept: true, false and not answered. Without a stored boolean the optional
    // stays empty, and saving sends null instead of turning "not answered" into false.
    if (const Json* previous = json::at(accounts, "previous_identical"); previous && previous->is_boolean())
        form.previousIdentical = previous->get<bool>();
    return form;
}

FormBody fiduSettingsBody(const FiduSettingsForm& form)
{
    FormBody out;
    // A key missing from `texts` reads as an empty text and, except for the tolerance, is sent as
    // null. Start from the full hash of fiduSettingsForm, or the fields left out go out as nulls.
    const auto text = [&](const QString& key) { return form.texts.value(key); };
    Json accounts = Json::object();
    accounts["commercial_court"] = trimmedTextOrNull(text(u"commercial_court"_s));
    accounts["articles_filing_date"] = trimmedTextOrNull(text(u"articles_filing_date"_s));
    accounts["general_meeting_date"] = trimmedTextOrNull(text(u"general_meeting_date"_s));
    accounts["contact_email"] = trimmedTextOrNull(text(u"aa_contact_email"_s));
    accounts["in_liquidation"] = form.inLiquidation;
    // Trimming serves only the test for empty; a stored code goes back exactly as it was read.
    accounts["language"] = form.language.trimmed().isEmpty() ? Json(nullptr) : Json(json::toUtf8(form.language));
    accounts["previous_identical"] = form.previousIdentical ? Json(*form.previousIdentical) : Json(nullptr);
    putNumber(accounts, "employees", u"employees"_s, text(u"employees"_s), out.invalid);
    Json& body = out.body;
    body["annual_accounts"] = std::move(accounts);
    body["contact_email"] = trimmedTextOrNull(text(u"contact_email"_s));
    body["contact_phone"] = trimmedTextOrNull(text(u"contact_phone"_s));
    // An empty tolerance leaves the stored one as it is.
    const TypedNumber tolerance = readTypedNumber(text(u"tolerance"_s));
    // putNumber does not fit here: it would send null for an empty field, whereas this key has to
    // be left out.
    if (tolerance.unreadable)
        out.invalid << u"tolerance"_s;
    else if (tolerance.value)
        body["vat_rounding_tolerance_cents"] = tolerance.value->micros() / Decimal::kScale;
    Json prorata = Json::object();
    putNumber(prorata, "provisional_pct", u"prorata_provisional"_s, text(u"prorata_provisional"_s), out.invalid);
    putNumber(prorata, "year", u"prorata_year"_s, text(u"prorata_year"_s), out.invalid, true);
    putNumber(prorata, "pct", u"prorata_pct"_s, text(u"prorata_pct"_s), out.invalid);
    body["vat_prorata"] = std::move(prorata);
    Json tax = Json::object();
    putNumber(tax, "car_non_deductible_pct", u"car_pct"_s, text(u"car_pct"_s), out.invalid);
    tax["reduced_rate_eligible"] = form.reducedRate;
    body["corporate_tax"] = std::move(tax);
    return out;
}

// ---- corporate tax, appropriation ----------------------------------------------------------

QString advancePaymentTax(const QString& typed)
{
    // The result stays a text and is not judged: "1 234,5" becomes "1234.5", and letters pass
    // through unchanged.
    QString text = typed.trimmed();
    text.remove(u' ');
    text.replace(u',', u'.');
    return text;
}

const QStringList& appropriationKinds()
{
    static const QStringList kinds{u"legal_reserve"_s, u"other_reserves"_s, u"dividends"_s,
                                   u"directors"_s,     u"employees"_s,      u"from_reserves"_s};
    return kinds;
}

FormBody appropriationBody(const QHash<QString, QString>& typed)
{
    FormBody out;
    // One name serves as the hash key, the JSON key and the entry in `invalid`. Walking the fixed
    // list gives `invalid` a steady order, which a QHash does not have, and ignores keys outside
    // the list.
    for (const QString& kind : appropriationKinds()) {
        // A thousands blank is not read away: "1 000" is refused, not booked as 1.
        const TypedNumber amount = readTypedNumber(typed.value(kind));
        if (amount.unreadable)
            out.invalid << kind;
        else if (amount.value)
            out.body[json::toUtf8(kind)] = jsonNumber(*amount.value);
    }
    return out;
}

QString legalReservePrefill(const Json& proposal)
{
    const Json* suggested = json::at(proposal, "legal_reserve_suggested");
    if (json::absent(suggested))
        return {};
    const QString text = json::textOf(suggested);
    const std::optional<Decimal> value = Decimal::parse(text);
    // The suggestion's own text is returned, not a reformatted number: "1250.00" stays "1250.00",
    // while "0.00", a negative amount or an unreadable text leaves the field empty.
    return value && value->micros() > 0 ? text : QString();
}

// ---- firm ----------------------------------------------------------------------------------

Json letterTemplateBody(const QString& text)
{
    // A template that is not blank goes out untrimmed, so its leading and trailing line breaks
    // survive; a blank one is sent as null.
    return Json{
        {"engagement_letter", {{"template", text.trimmed().isEmpty() ? Json(nullptr) : Json(json::toUtf8(text))}}}};
}

FirmAmlForm firmAmlForm(const Json& profile)
{
    const Json aml = fdMapAt(fdMapAt(profile, "compliance_settings"), "aml");
    FirmAmlForm form;
    // Entries that are not numbers are skipped, so the form may list fewer officers than the
    // stored array has elements.
    if (const Json* ids = json::at(aml, "amlco_user_ids"); ids && ids->is_array())
        for (const Json& id : *ids)
            if (id.is_number())
                form.amlco << qint64(id.get<double>());
    const QString months = fdText(aml, "ubo_proof_months");
    const QString years = fdText(aml, "retention_years");
    // The defaults are put in the form as ordinary text, so saving it untouched sends 12 and 10
    // even when nothing was stored.
    form.uboMonths = months.isEmpty() ? u"12"_s : months;
    form.retentionYears = years.isEmpty() ? u"10"_s : years;
    return form;
}

FormBody firmAmlBody(const FirmAmlForm& form)
{
    FormBody out;
    Json aml = Json::object();
    // The array is created before the loop so that an empty selection is sent as [] and not left
    // out.
    aml["amlco_user_ids"] = Json::array();
    for (qint64 id : form.amlco)
        aml["amlco_user_ids"].push_back(id);
    for (const auto& [key, field, text] : {std::tuple{"ubo_proof_months", u"ubo_months"_s, form.uboMonths},
                                           std::tuple{"retention_years", u"retention_years"_s, form.retentionYears}}) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Digits only: "12,5", "1e2" and "0x10" are no count of months or years.
        bool ok = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
        // toLongLong clears `ok` when the digits do not fit in 64 bits, so an overlong count is
        // refused like "12,5". A sign is no digit, so "-3" has already failed the test above.
        const qlonglong whole = ok ? trimmed.toLongLong(&ok) : 0;
        if (!ok)
            out.invalid << field;
        else
            aml[key] = whole;
    }
    out.body["aml"] = std::move(aml);
    return out;
}

const QStringList& atypicalDecisions()
{
    static const QStringList decisions{u"pending"_s, u"no_report"_s, u"ctif_reported"_s};
    return decisions;
}

std::optional<Json> atypicalBody(const QString& description, const QString& analysis, const QString& decision,
                                 const QString& ctifReference)
{
    // The description is the one required text: without it there is no body to send. A blank
    // analysis or reference leaves its key out, unlike the settings body, which sends null.
    if (description.trimmed().isEmpty())
        return std::nullopt;
    Json body = Json::object();
    body["description"] = json::toUtf8(description.trimmed());
    if (!analysis.trimmed().isEmpty())
        body["analysis"] = json::toUtf8(analysis.trimmed());
    body["decision"] = json::toUtf8(decision);
    if (!ctifReference.trimmed().isEmpty())
        body["ctif_reference"] = json::toUtf8(ctifReference.trimmed());
    return body;
}

} // namespace kv
