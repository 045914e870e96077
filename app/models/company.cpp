/*
 * Builds dossiers, fiscal years, country packs and the signed-in user from JSON, and answers small
 * questions about a dossier such as its country or initials. Each record is filled by one template
 * reader shared by its tree and view fromJson overloads, with nested records read by their own
 * fromJson or by objectList. Most fields go through the shared json readers, some of which fail on
 * a wrong kind, while activity codes are read tolerantly. Activity codes also travel back: toJson
 * writes the form that the service accepts.
 */
#include "models/company.h"

namespace kv {

namespace {

// The first `count` characters of `text`, never cutting a surrogate pair in half.
QString leading(const QString& text, int count)
{
    qsizetype end = 0;
    // Each turn takes one character, which is two units for a surrogate pair. For a letter, a pair
    // and a letter with count 2, end goes 0, 1, 3, where a plain left(2) would split the pair. The
    // end + 1 test makes a lone high surrogate at the end count as one unit, so end does not pass
    // the text's size.
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

// None and the empty text count alike as nothing; text made of spaces counts as text.
bool hasText(const std::optional<QString>& t) { return t && !t->isEmpty(); }

} // namespace

// ---- Period / FiscalYear ---------------------------------------------------------

namespace {

// Both dates are plain QDateTime members with no none state, so they go through requiredDate,
// unlike the optional closing date of a fiscal year.
template <typename V>
Period readPeriod(const V& json)
{
    return json::readRecord("Period", [&] {
        Period r;
        r.id = json::int_(json::at(json, "id"));
        r.number = json::int_(json::at(json, "number"));
        r.label = json::textOr(json, "label");
        r.startsOn = json::requiredDate(json, "starts_on");
        r.endsOn = json::requiredDate(json, "ends_on");
        r.isLocked = json::bool_(json::at(json, "is_locked"));
        return r;
    });
}

} // namespace

Period Period::fromJson(const Json& json) { return readPeriod(json); }
Period Period::fromJson(const JsonView& json) { return readPeriod(json); }

namespace {

template <typename V>
FiscalYear readFiscalYear(const V& json)
{
    return json::readRecord("FiscalYear", [&] {
        FiscalYear r;
        r.id = json::int_(json::at(json, "id"));
        r.code = json::textOr(json, "code");
        r.startsOn = json::requiredDate(json, "starts_on");
        r.endsOn = json::requiredDate(json, "ends_on");
        // The flag and the closing date are read independently; neither is derived from the other,
        // so do not take a date as proof that the year is closed.
        r.isClosed = json::bool_(json::at(json, "is_closed"));
        r.closedAt = json::strictDate(json, "closed_at");
        r.periods = json::objectList<Period>(json, "periods");
        return r;
    });
}

} // namespace

FiscalYear FiscalYear::fromJson(const Json& json) { return readFiscalYear(json); }
FiscalYear FiscalYear::fromJson(const JsonView& json) { return readFiscalYear(json); }

// ---- CompanyNace ------------------------------------------------------------------

QString CompanyNace::normalizeClassification(const std::optional<QString>& value, bool isMain)
{
    // Trimming and upper-casing come first, so " principal " is recognised as "MAIN" and text made
    // only of spaces counts as nothing sent.
    const QString word = value.value_or(QString()).trimmed().toUpper();
    if (word == u"MAIN" || word == u"PRINCIPAL")
        return QStringLiteral("MAIN");
    if (word == u"ANCI" || word == u"ANCILLARY")
        return QStringLiteral("ANCI");
    // Any word that was sent outranks isMain: "SECO" with isMain true stays "SECO". The flag is
    // looked at only when there is no word.
    if (!word.isEmpty())
        return QStringLiteral("SECO");
    return isMain ? QStringLiteral("MAIN") : QStringLiteral("SECO");
}

namespace {

// For ["62010", null, {"code": "62020", "is_main": true}] the result is 62010 as "SECO" and 62020
// as "MAIN"; the null is dropped. The order is kept and repeated codes are not merged.
template <typename V>
std::vector<CompanyNace> readNaceList(const V& value)
{
    std::vector<CompanyNace> out;
    if (!value.is_array())
        return out;
    for (const auto& e : value) {
        CompanyNace nace;
        if (e.is_object()) {
            nace.code = json::textForm(e, "code");
            // is_main is passed as the fallback for elements that carry no classification word.
            nace.classification = CompanyNace::normalizeClassification(json::strOrNull_(json::at(e, "classification")),
                                                          json::bool_(json::at(e, "is_main")));
            nace.label = json::strOrNull_(json::at(e, "label"));
        } else if (!e.is_null()) {
            // A null element carries no code; reading it as the word "null" would
            // invent an activity code that is then sent back with the dossier.
            nace.code = json::textOf(e);
            nace.classification = QStringLiteral("SECO");
        }
        // Upholds the rule that a listed code is not empty. It also drops the null elements, whose
        // code was left untouched above.
        if (!nace.code.isEmpty())
            out.push_back(std::move(nace));
    }
    return out;
}

} // namespace

std::vector<CompanyNace> CompanyNace::listFromJson(const Json& value) { return readNaceList(value); }
std::vector<CompanyNace> CompanyNace::listFromJson(const JsonView& value) { return readNaceList(value); }

Json CompanyNace::toJson() const
{
    Json out = Json::object();
    out["code"] = json::toUtf8(code);
    // Normalised again because copyWith stores any word unchecked: "principal" is sent as "MAIN".
    // No isMain is passed, so a blank classification is sent as "SECO".
    out["classification"] = json::toUtf8(normalizeClassification(classification));
    return out;
}

CompanyNace CompanyNace::copyWith(const Changes& c) const
{
    CompanyNace r = *this;
    // None means "leave as it is", while an empty text is a change and replaces the
    // classification. Code and label cannot be changed this way.
    if (c.classification)
        r.classification = *c.classification;
    return r;
}

// ---- Company ----------------------------------------------------------------------

namespace {

// The fallbacks given to textOr repeat the member defaults in the struct; change both together, or
// a dossier built in code and one read from JSON will start out differently.
template <typename V>
Company readCompany(const V& json)
{
    return json::readRecord("Company", [&] {
        Company r;
        r.id = json::int_(json::at(json, "id"));
        r.publicToken = json::textOr(json, "public_token");
        r.name = json::textOr(json, "name");
        r.code = json::textOrNone(json, "code");
        r.legalForm = json::textOrNone(json, "legal_form");
        r.enterpriseNumber = json::textOrNone(json, "enterprise_number");
        r.vatNumber = json::textOrNone(json, "vat_number");
        r.address = json::textOrNone(json, "address");
        r.countryPack = json::textOr(json, "country_pack", QStringLiteral("BE"));
        r.vatRegime = json::textOr(json, "vat_regime", QStringLiteral("quarterly"));
        r.currency = json::textOr(json, "currency", QStringLiteral("EUR"));
        r.locale = json::textOr(json, "locale", QStringLiteral("fr"));
        // A missing firm, or one that is not an object, leaves firmPublicToken at none. Testing
        // the handle before is_object matters because an absent key has no value to ask.
        if (const auto firm = json::at(json, "firm"); firm && firm->is_object()) {
            r.firmPublicToken = json::textOrNone(*firm, "public_token");
            (void)json::textOrNone(*firm, "name"); // not kept, but a wrong kind still fails
        }
        r.journalEntriesCount = json::int_(json::at(json, "journal_entries_count"));
        r.fiscalYears = json::objectList<FiscalYear>(json, "fiscal_years");
        r.journals = json::objectList<Journal>(json, "journals");
        r.source = json::textOr(json, "source", QStringLiteral("manual"));
        (void)json::textOrNone(json, "external_id"); // not kept
        (void)json::textOrNone(json, "synced_at");   // not kept
        r.logoUrl = json::nonEmptyTextOrNone(json, "logo_url");
        r.iconUrl = json::nonEmptyTextOrNone(json, "icon_url");
        // Falls back to an empty object, so code that looks up a setting does not have to handle a
        // missing map first.
        r.settings = json::mapOrNull_(json::at(json, "settings")).value_or(Json::object());
        r.legalFormCode = json::strOrNull_(json::at(json, "legal_form_code"));
        r.street = json::strOrNull_(json::at(json, "street"));
        r.houseNumber = json::strOrNull_(json::at(json, "house_number"));
        r.box = json::strOrNull_(json::at(json, "box"));
        r.postalCode = json::strOrNull_(json::at(json, "postal_code"));
        r.city = json::strOrNull_(json::at(json, "city"));
        r.country = json::strOrNull_(json::at(json, "country"));
        // The whole value is handed to the tolerant list reader, so a nace_codes that is not a
        // list gives no codes and the dossier is still read.
        if (const auto nace = json::at(json, "nace_codes"))
            r.naceCodes = CompanyNace::listFromJson(*nace);
        r.mainNaceCode = json::strOrNull_(json::at(json, "main_nace_code"));
        r.companySheetAt = json::dateOrNull_(json::at(json, "company_sheet_at"));
        return r;
    });
}

} // namespace

Company Company::fromJson(const Json& json) { return readCompany(json); }
Company Company::fromJson(const JsonView& json) { return readCompany(json); }

// An empty address country falls back to the pack as well. The value is returned as stored,
// without the upper-casing that isBelgian applies.
QString Company::effectiveCountry() const { return hasText(country) ? *country : countryPack; }

// Upper-casing makes "be" match too. A dossier with pack "BE" and address country "FR" is Belgian
// here, although effectiveCountry returns "FR".
bool Company::isBelgian() const { return countryPack.toUpper() == u"BE"; }

std::optional<QString> Company::lookupIdentifier() const
{
    // An empty enterprise number is treated as missing, so the VAT number gets its turn. Either
    // one is returned exactly as stored, with its punctuation.
    if (hasText(enterpriseNumber))
        return enterpriseNumber;
    if (hasText(vatNumber))
        return vatNumber;
    return std::nullopt;
}

// An exact, case-sensitive match; every other source word, the default "manual" included, means
// not linked.
bool Company::isLinkedToBrevalund() const { return source == u"brevalund"; }

// Spaces are trimmed before the letters are taken, so " acme" gives "AC". A code that is present
// but empty gives empty initials, since the name is used only when there is no code at all.
QString Company::initials() const { return leading((code ? *code : name).trimmed(), 2).toUpper(); }

// ---- CountryPack ------------------------------------------------------------------

namespace {

template <typename V>
CountryPack readCountryPack(const V& json)
{
    return json::readRecord("CountryPack", [&] {
        CountryPack r;
        r.code = json::textOr(json, "code", QStringLiteral("BE"));
        (void)json::textOr(json, "currency", QStringLiteral("EUR")); // not kept
        if (const auto regimes = json::listOrNone(json, "vat_regimes")) {
            // Without this the sent regimes would be added after the default "monthly" and
            // "quarterly". The defaults survive only when listOrNone gives no list; an empty list
            // leaves the pack with no regime.
            r.vatRegimes.clear();
            for (const auto& e : *regimes) {
                // An entry of another kind is reported through json::fail, not skipped as a null
                // activity code is.
                if (!e.is_string())
                    json::fail("vat_regimes", "a list of texts");
                r.vatRegimes << json::textOf(e);
            }
        }
        return r;
    });
}

} // namespace

CountryPack CountryPack::fromJson(const Json& json) { return readCountryPack(json); }
CountryPack CountryPack::fromJson(const JsonView& json) { return readCountryPack(json); }

// ---- FirmRef / CurrentUser ----------------------------------------------------------

namespace {

template <typename V>
FirmRef readFirmRef(const V& json)
{
    return json::readRecord("FirmRef", [&] {
        FirmRef r;
        r.publicToken = json::textOr(json, "public_token");
        r.name = json::textOr(json, "name");
        r.role = json::textOrNone(json, "role");
        // Read with textOrNone, where a dossier's logo uses nonEmptyTextOrNone, so test for empty
        // text as well as for none before using it.
        r.logoUrl = json::textOrNone(json, "logo_url");
        return r;
    });
}

} // namespace

FirmRef FirmRef::fromJson(const Json& json) { return readFirmRef(json); }
FirmRef FirmRef::fromJson(const JsonView& json) { return readFirmRef(json); }

namespace {

template <typename V>
CurrentUser readCurrentUser(const V& json)
{
    return json::readRecord("CurrentUser", [&] {
        CurrentUser r;
        r.id = json::int_(json::at(json, "id"));
        r.name = json::textOr(json, "name");
        r.email = json::textOr(json, "email");
        r.locale = json::textOrNone(json, "locale");
        r.isPlatformAdmin = json::bool_(json::at(json, "is_platform_admin"));
        r.isDemo = json::bool_(json::at(json, "is_demo"));
        r.totpEnabled = json::bool_(json::at(json, "totp_enabled"));
        r.sms2faEnabled = json::bool_(json::at(json, "sms_2fa_enabled"));
        r.sms2faPhone = json::textOrNone(json, "sms_2fa_phone");
        r.sms2faAvailable = json::bool_(json::at(json, "sms_2fa_available"));
        r.mustChangePassword = json::bool_(json::at(json, "must_change_password"));
        r.phone = json::textOrNone(json, "phone");
        // Keeps the rule that a phone is either none or has visible characters. A number with
        // spaces around it is stored untrimmed, and sms2faPhone gets no such treatment.
        if (r.phone && r.phone->trimmed().isEmpty())
            r.phone.reset();
        r.phoneCountry = json::textOrNone(json, "phone_country");
        r.countryCode = json::textOrNone(json, "country_code");
        // The two firm lists are read separately and not compared, so a managed firm is not
        // guaranteed to appear among the firms.
        r.firms = json::objectList<FirmRef>(json, "firms");
        r.managedFirms = json::objectList<FirmRef>(json, "managed_firms");
        return r;
    });
}

} // namespace

CurrentUser CurrentUser::fromJson(const Json& json) { return readCurrentUser(json); }
CurrentUser CurrentUser::fromJson(const JsonView& json) { return readCurrentUser(json); }

} // namespace kv
