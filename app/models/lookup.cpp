/*
 * Turns the service's answers to company, address and code lookups into records. Each record has
 * one template reader for trees and views; the public fromJson overloads pick the kind, and
 * readRecord puts the record's name on a failed read. Most fields use readers that never fail,
 * often trying several member names in order of preference, while a few strict fields can end the
 * reading of the whole answer. Container records call the fromJson of the records they hold, so a
 * failure inside one is reported as a path. The remaining methods derive their results from fields
 * already read.
 */
#include "models/lookup.h"

#include "models/name_initials.h"

namespace kv {

using namespace json;

namespace {

// `_strOrNull` of the first of `keys` that gives a text.
template <typename V>
std::optional<QString> firstTextOf(const V& obj, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (auto t = strOrNull_(at(obj, key)))
            return t;
    return std::nullopt;
}

// The preferred name when it is there, else the other one; empty when both are missing.
QString frOrNl(const QString& language, const std::optional<QString>& fr, const std::optional<QString>& nl)
{
    // Every language but "nl" prefers French, "de" and "en" included. Only a missing name gives
    // way to the other one; a name that is present but empty is returned as it is.
    if (language == u"nl")
        return nl.value_or(fr.value_or(QString()));
    return fr.value_or(nl.value_or(QString()));
}

} // namespace

namespace {

template <typename V>
LegalForm readLegalForm(const V& json)
{
    // The parameter json hides the namespace of the same name, except before "::", where variables
    // are ignored. That is why readRecord is qualified; the other readers come in through the
    // using directive.
    return json::readRecord("LegalForm", [&] {
        LegalForm f;
        f.code = textForm(json, "code");
        // French stands in when there is no general label. As localized_ falls back to this field,
        // a form with only "label_fr" still shows that text for "nl" or "de".
        f.label = firstTextOf(json, {"label", "label_fr"}).value_or(QString());
        f.labelFr = strOrNull_(at(json, "label_fr"));
        f.labelNl = strOrNull_(at(json, "label_nl"));
        f.labelDe = strOrNull_(at(json, "label_de"));
        f.labelEn = strOrNull_(at(json, "label_en"));
        f.abbreviation = strOrNull_(at(json, "abbreviation"));
        f.isCommon = bool_(at(json, "is_common"));
        return f;
    });
}

} // namespace

LegalForm LegalForm::fromJson(const Json& json) { return readLegalForm(json); }
LegalForm LegalForm::fromJson(const JsonView& json) { return readLegalForm(json); }

QString LegalForm::localizedLabel(const QString& language) const
{
    return localized_(language, label, labelFr, labelNl, labelDe, labelEn);
}

QString LegalForm::short_(const QString& language) const
{
    // The abbreviation is one text for all languages, so language matters only when it is missing
    // or empty.
    if (abbreviation && !abbreviation->isEmpty())
        return *abbreviation;
    return localizedLabel(language);
}

namespace {

template <typename V>
NaceCode readNaceCode(const V& json)
{
    return json::readRecord("NaceCode", [&] {
        NaceCode n;
        n.code = textForm(json, "code");
        n.label = firstTextOf(json, {"label", "label_fr"}).value_or(QString());
        n.labelFr = strOrNull_(at(json, "label_fr"));
        n.labelNl = strOrNull_(at(json, "label_nl"));
        n.labelDe = strOrNull_(at(json, "label_de"));
        n.labelEn = strOrNull_(at(json, "label_en"));
        // Unlike the label readers above, this rule may throw: a level of a kind it refuses fails
        // the whole code, while an absent one is left empty.
        n.level = idOrNone(json, "level");
        return n;
    });
}

} // namespace

NaceCode NaceCode::fromJson(const Json& json) { return readNaceCode(json); }
NaceCode NaceCode::fromJson(const JsonView& json) { return readNaceCode(json); }

QString NaceCode::localizedLabel(const QString& language) const
{
    return localized_(language, label, labelFr, labelNl, labelDe, labelEn);
}

namespace {

template <typename V>
LookupCapabilities readLookupCapabilities(const V& json)
{
    return json::readRecord("LookupCapabilities", [&] {
        LookupCapabilities c;
        c.search = bool_(at(json, "search"));
        c.cities = bool_(at(json, "cities"));
        c.streets = bool_(at(json, "streets"));
        c.source = strOrNull_(at(json, "source")).value_or(QStringLiteral("vies"));
        // An answer that does not mention its provider counts as configured, whereas the three
        // abilities above are off unless stated.
        c.providerConfigured = bool_(at(json, "provider_configured"), true);
        return c;
    });
}

} // namespace

LookupCapabilities LookupCapabilities::fromJson(const Json& json) { return readLookupCapabilities(json); }
LookupCapabilities LookupCapabilities::fromJson(const JsonView& json) { return readLookupCapabilities(json); }

LookupCapabilities LookupCapabilities::fallback(const QString& country)
{
    const QString code = country.toUpper();
    LookupCapabilities c;
    // The capabilities assumed from the country alone. "be" gets all three, "fr" gets search but
    // neither cities nor streets, and "de" gets none. The source below is derived from search, so
    // this line must come first.
    c.search = code == u"BE" || code == u"FR";
    c.cities = code == u"BE";
    c.streets = code == u"BE";
    c.source = c.search ? QStringLiteral("companysearch") : QStringLiteral("vies");
    c.providerConfigured = true;
    return c;
}

namespace {

template <typename V>
CompanyLookupHit readCompanyLookupHit(const V& json)
{
    return json::readRecord("CompanyLookupHit", [&] {
        CompanyLookupHit h;
        const auto& address = objectOrNothing(at(json, "address"));
        const LookupStatus status = lookupStatus_(at(json, "status"));
        // isActive passes this text on together with the flag, so a label, when there is one,
        // hides the code there too.
        h.status = status.label ? status.label : status.code;
        h.activeFlag = status.active;
        h.rawIdentifier = strOrNull_(at(json, "identifier"));
        // These three keep "not stated" apart from false. They are also strict: a value of a
        // refused kind throws, and since the result's list skips only elements that are not
        // objects, one such hit fails the whole result.
        h.peppolRegistered = strictBoolOrNone(json, "peppol_registered");
        h.viesValid = strictBoolOrNone(json, "vies_valid");
        h.registryActive = strictBoolOrNone(json, "registry_active");
        // The hit's own country comes first, then the one in its address, then "BE".
        h.country =
            firstTextOf(json, {"country"}).value_or(strOrNull_(at(address, "country")).value_or(QStringLiteral("BE")));
        h.enterpriseNumber = strOrNull_(at(json, "enterprise_number"));
        h.vatNumber = firstTextOf(json, {"vat_number_formatted", "vat_number", "vat"});
        h.name = strOrNull_(at(json, "name")).value_or(QString());
        h.postalCode = strOrNull_(at(address, "postal_code"));
        // The address block wins; the flat names serve only when it gave nothing. The city below
        // follows the same order.
        if (!h.postalCode)
            h.postalCode = firstTextOf(json, {"postal_code", "zipcode"});
        h.city = strOrNull_(at(address, "city"));
        if (!h.city)
            h.city = firstTextOf(json, {"city", "municipality"});
        h.logoUrl = strOrNull_(at(json, "logo_url"));
        return h;
    });
}

} // namespace

CompanyLookupHit CompanyLookupHit::fromJson(const Json& json) { return readCompanyLookupHit(json); }
CompanyLookupHit CompanyLookupHit::fromJson(const JsonView& json) { return readCompanyLookupHit(json); }

QString CompanyLookupHit::identifier() const
{
    // An empty text counts as missing for the first two numbers, so an "identifier" of "" moves on
    // to the enterprise number and then to the VAT number.
    if (rawIdentifier && !rawIdentifier->isEmpty())
        return *rawIdentifier;
    if (enterpriseNumber && !enterpriseNumber->isEmpty())
        return *enterpriseNumber;
    return vatNumber.value_or(QString());
}

bool CompanyLookupHit::isActive() const { return statusActive_(activeFlag, status); }

QString CompanyLookupHit::initials() const { return detail::badgeInitials(name); }

namespace {

// `hits`: the list the answer `json` holds its hits in (a handle as at() gives one).
template <typename V, typename P>
CompanyLookupResult readCompanyLookupResult(const V& json, const P& hits)
{
    return json::readRecord("CompanyLookupResult", [&] {
        CompanyLookupResult r;
        // The hits come in as a separate handle because they are either a member of the answer or
        // the answer itself. Anything but a list gives no hits rather than an error.
        r.data = tolerantList<CompanyLookupHit>(hits, [](const auto& e) { return CompanyLookupHit::fromJson(e); });
        r.providerConfigured = bool_(at(json, "provider_configured"), true);
        r.searchSupported = bool_(at(json, "search_supported"), true);
        return r;
    });
}

} // namespace

CompanyLookupResult CompanyLookupResult::fromJson(const Json& json) { return readCompanyLookupResult(json, at(json, "data")); }
CompanyLookupResult CompanyLookupResult::fromJson(const JsonView& json) { return readCompanyLookupResult(json, at(json, "data")); }
// The list is passed in both roles. at() finds no members in a list, so both flags of the result
// take their default, true.
CompanyLookupResult CompanyLookupResult::fromHits(const Json& list) { return readCompanyLookupResult(list, &list); }
CompanyLookupResult CompanyLookupResult::fromHits(const JsonView& list) { return readCompanyLookupResult(list, list); }

namespace {

template <typename V>
QuickVerifyResult readQuickVerifyResult(const V& json)
{
    return json::readRecord("QuickVerifyResult", [&] {
        const auto data = at(json, "data");
        // The flags may stand under "data" or at the top. Once "data" is an object only it is
        // read: a flag missing there stays unset even if the top level has it.
        const V& source = data && data->is_object() ? *data : json;
        QuickVerifyResult r;
        r.peppolRegistered = strictBoolOrNone(source, "peppol_registered");
        r.viesValid = strictBoolOrNone(source, "vies_valid");
        r.registryActive = strictBoolOrNone(source, "registry_active");
        return r;
    });
}

} // namespace

QuickVerifyResult QuickVerifyResult::fromJson(const Json& json) { return readQuickVerifyResult(json); }
QuickVerifyResult QuickVerifyResult::fromJson(const JsonView& json) { return readQuickVerifyResult(json); }

namespace {

template <typename V>
StreetHit readStreetHit(const V& json)
{
    return json::readRecord("StreetHit", [&] {
        StreetHit s;
        // A street without a language is filed as French. With only "street" given, street("nl")
        // still returns it, because frOrNl falls back to the other name.
        s.streetFr = firstTextOf(json, {"street_fr", "street"});
        s.streetNl = strOrNull_(at(json, "street_nl"));
        s.postalCode = firstTextOf(json, {"postal_code", "zipcode"});
        s.cityFr = firstTextOf(json, {"city_fr", "municipality_fr", "city"});
        s.cityNl = firstTextOf(json, {"city_nl", "municipality_nl"});
        return s;
    });
}

} // namespace

StreetHit StreetHit::fromJson(const Json& json) { return readStreetHit(json); }
StreetHit StreetHit::fromJson(const JsonView& json) { return readStreetHit(json); }

QString StreetHit::street(const QString& language) const { return frOrNl(language, streetFr, streetNl); }

QString StreetHit::municipality(const QString& language) const { return frOrNl(language, cityFr, cityNl); }

namespace {

template <typename V>
CityHit readCityHit(const V& json)
{
    return json::readRecord("CityHit", [&] {
        CityHit c;
        // at() treats null as missing, so a null "postal_code" falls through to "zipcode". A code
        // sent as the number 1000 becomes the text "1000".
        if (const auto postal = at(json, "postal_code"))
            c.postalCode = textOf(postal);
        else
            c.postalCode = textForm(json, "zipcode");
        c.cityFr = firstTextOf(json, {"city_fr", "municipality_fr", "city", "municipality"});
        c.cityNl = firstTextOf(json, {"city_nl", "municipality_nl"});
        return c;
    });
}

} // namespace

CityHit CityHit::fromJson(const Json& json) { return readCityHit(json); }
CityHit CityHit::fromJson(const JsonView& json) { return readCityHit(json); }

QString CityHit::municipality(const QString& language) const { return frOrNl(language, cityFr, cityNl); }

namespace {

template <typename V>
VatCheckResult readVatCheckResult(const V& json)
{
    return json::readRecord("VatCheckResult", [&] {
        VatCheckResult r;
        // An answer without "valid" reads as not valid.
        r.valid = bool_(at(json, "valid"));
        r.message = strOrNull_(at(json, "message"));
        r.name = strOrNull_(at(json, "name"));
        return r;
    });
}

} // namespace

VatCheckResult VatCheckResult::fromJson(const Json& json) { return readVatCheckResult(json); }
VatCheckResult VatCheckResult::fromJson(const JsonView& json) { return readVatCheckResult(json); }

namespace {

template <typename V>
SheetMap readSheetMap(const V& json)
{
    return json::readRecord("SheetMap", [&] {
        SheetMap m;
        m.query = strOrNull_(at(json, "query"));
        m.appleUrl = strOrNull_(at(json, "apple_url"));
        m.googleUrl = strOrNull_(at(json, "google_url"));
        m.staticUrl = strOrNull_(at(json, "static_url"));
        return m;
    });
}

} // namespace

SheetMap SheetMap::fromJson(const Json& json) { return readSheetMap(json); }
SheetMap SheetMap::fromJson(const JsonView& json) { return readSheetMap(json); }

namespace {

template <typename V>
SheetResponse readSheetResponse(const V& json)
{
    return json::readRecord("SheetResponse", [&] {
        SheetResponse r;
        const auto sheet = at(json, "sheet");
        // An empty sheet object is treated like a missing one and leaves r.sheet at its default.
        if (sheet && sheet->is_object() && sheet->size() != 0)
            r.sheet = CompanySheet::fromJson(*sheet);
        // The date is taken from "sheet_at", then the answer's "fetched_at", then the sheet's own.
        // The last step tests sheet only because it is dereferenced; at() copes with a sheet that
        // is no object.
        r.sheetAt = dateOrNull_(at(json, "sheet_at"));
        if (!r.sheetAt)
            r.sheetAt = dateOrNull_(at(json, "fetched_at"));
        if (!r.sheetAt && sheet)
            r.sheetAt = dateOrNull_(at(*sheet, "fetched_at"));
        // mapOrNull_ returns a tree of its own for either kind of input, so SheetMap is always
        // read through its tree overload here. The answer's map is preferred to the one inside the
        // sheet.
        auto map = mapOrNull_(at(json, "map"));
        if (!map && sheet)
            map = mapOrNull_(at(*sheet, "map"));
        // With no map found, the empty object yields a SheetMap whose fields are all unset.
        r.map = SheetMap::fromJson(map.value_or(Json::object()));
        return r;
    });
}

} // namespace

SheetResponse SheetResponse::fromJson(const Json& json) { return readSheetResponse(json); }
SheetResponse SheetResponse::fromJson(const JsonView& json) { return readSheetResponse(json); }

} // namespace kv
