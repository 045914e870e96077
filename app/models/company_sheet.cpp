/*
 * Turns a register sheet from JSON into typed records and derives a few texts and choices from
 * them. Each record has one reader template behind its two JSON overloads, and the sheet's reader
 * calls those of the address, contacts, activities and establishments for its nested parts. Where
 * a value can come under two key names, the readers try them in a fixed order. The address texts,
 * the identifier and the main activity are worked out on demand from the stored fields, and treat
 * an absent text and an empty one alike.
 */
#include "models/company_sheet.h"

#include "models/company.h"

namespace kv {

using namespace json;

namespace {

// `_strOrNull` of the first of `keys` that gives a text.
template <typename V>
std::optional<QString> firstText(const V& obj, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (auto t = strOrNull_(at(obj, key)))
            return t;
    return std::nullopt;
}

// Empty parts are dropped before the join, so a missing one leaves no doubled or dangling
// separator: "Rue Haute", "" and "bte 3" joined by a space give "Rue Haute bte 3".
QString joinPresent(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(separator);
}

// The absence test has to come first: the text may be dereferenced only when there is one.
bool blank(const std::optional<QString>& t) { return !t || t->isEmpty(); }

// The object elements of a list, each read by its record; anything else gives nothing.
template <typename R, typename V>
std::vector<R> objectElements(const V& obj, std::string_view key)
{
    // The lambda takes its element as auto because the element's type follows the JSON form being
    // read; overload resolution then picks the matching fromJson.
    return tolerantList<R>(at(obj, key), [](const auto& e) { return R::fromJson(e); });
}

} // namespace

namespace {

template <typename V>
CompanySheetAddress readCompanySheetAddress(const V& json)
{
    return json::readRecord("CompanySheetAddress", [&] {
        CompanySheetAddress a;
        a.street = strOrNull_(at(json, "street"));
        a.houseNumber = strOrNull_(at(json, "house_number"));
        a.box = strOrNull_(at(json, "box"));
        // A sheet that carries both keys keeps "postal_code"; "zipcode" counts only when the first
        // gives no text. The city's two keys work the same way.
        a.postalCode = firstText(json, {"postal_code", "zipcode"});
        a.city = firstText(json, {"city", "municipality"});
        a.country = strOrNull_(at(json, "country"));
        return a;
    });
}

} // namespace

CompanySheetAddress CompanySheetAddress::fromJson(const Json& json) { return readCompanySheetAddress(json); }
CompanySheetAddress CompanySheetAddress::fromJson(const JsonView& json) { return readCompanySheetAddress(json); }

QString CompanySheetAddress::line1() const
{
    // "bte" is how Belgian addresses write the box number.
    const QString boxPart = blank(box) ? QString() : QStringLiteral("bte ") + *box;
    // Without a box, boxPart is empty and the join skips it, so no lone "bte" ends the line: "Rue
    // Haute" and "12" give "Rue Haute 12".
    return joinPresent({street.value_or(QString()), houseNumber.value_or(QString()), boxPart}, QStringLiteral(" "));
}

QString CompanySheetAddress::line2() const
{
    return joinPresent({postalCode.value_or(QString()), city.value_or(QString())}, QStringLiteral(" "));
}

// Either line may be empty. With nothing but a city the result is "Bruxelles", without a leading
// comma.
QString CompanySheetAddress::oneLine() const { return joinPresent({line1(), line2()}, QStringLiteral(", ")); }

bool CompanySheetAddress::isEmpty() const
{
    // These are the five fields the two lines are built from, so an address is empty exactly when
    // oneLine() is. A field added to the lines belongs here too, or isValidityOnly() would
    // overlook it.
    return blank(street) && blank(houseNumber) && blank(box) && blank(postalCode) && blank(city);
}

namespace {

template <typename V>
CompanySheetContacts readCompanySheetContacts(const V& json)
{
    return json::readRecord("CompanySheetContacts", [&] {
        CompanySheetContacts c;
        c.phone = strOrNull_(at(json, "phone"));
        c.email = strOrNull_(at(json, "email"));
        c.website = strOrNull_(at(json, "website"));
        c.fax = strOrNull_(at(json, "fax"));
        c.mobile = strOrNull_(at(json, "mobile"));
        return c;
    });
}

} // namespace

CompanySheetContacts CompanySheetContacts::fromJson(const Json& json) { return readCompanySheetContacts(json); }
CompanySheetContacts CompanySheetContacts::fromJson(const JsonView& json) { return readCompanySheetContacts(json); }

namespace {

template <typename V>
CompanySheetNace readCompanySheetNace(const V& json)
{
    return json::readRecord("CompanySheetNace", [&] {
        CompanySheetNace n;
        n.code = textForm(json, "code");
        n.label = firstText(json, {"label", "description"});
        // The text and the "is_main" flag go through the rule of CompanyNace together; mainNace()
        // later compares the resulting word with "MAIN".
        n.classification =
            CompanyNace::normalizeClassification(strOrNull_(at(json, "classification")), bool_(at(json, "is_main")));
        return n;
    });
}

} // namespace

CompanySheetNace CompanySheetNace::fromJson(const Json& json) { return readCompanySheetNace(json); }
CompanySheetNace CompanySheetNace::fromJson(const JsonView& json) { return readCompanySheetNace(json); }

std::optional<QString> CompanySheet::identifier() const
{
    // A blank number falls through to the next, so an empty text is never handed out as the
    // identifier.
    if (!blank(enterpriseNumber))
        return enterpriseNumber;
    if (!blank(vatNumber))
        return vatNumber;
    return std::nullopt;
}

std::optional<CompanySheetNace> CompanySheet::mainNace() const
{
    // The whole list is searched for the main code before any classification is looked at. With
    // main code "62010" carried by the second entry, that entry wins even when the first is
    // classified "MAIN".
    if (mainNaceCode && !mainNaceCode->isEmpty())
        for (const CompanySheetNace& n : naceCodes)
            if (n.code == *mainNaceCode)
                return n;
    // Reached without a main code, or when no entry carries it. With several entries classified
    // "MAIN", list order decides.
    for (const CompanySheetNace& n : naceCodes)
        if (n.classification == u"MAIN")
            return n;
    return std::nullopt;
}

namespace {

template <typename V>
CompanySheetEstablishment readCompanySheetEstablishment(const V& json)
{
    return json::readRecord("CompanySheetEstablishment", [&] {
        CompanySheetEstablishment e;
        e.number = firstText(json, {"number", "establishment_number"});
        e.name = strOrNull_(at(json, "name"));
        e.addressLine = strOrNull_(at(json, "address_line"));
        // An explicit line wins. Otherwise "address" is used in whichever form it comes: a block
        // folded into one line, or a plain text.
        if (!e.addressLine) {
            const auto address = at(json, "address");
            if (address && address->is_object()) {
                const QString line = CompanySheetAddress::fromJson(*address).oneLine();
                // A block that holds only a country folds into an empty text, as oneLine() leaves
                // the country out. The line then stays absent instead of being present but empty.
                if (!line.isEmpty())
                    e.addressLine = line;
            } else if (address && address->is_string()) {
                e.addressLine = strOrNull_(address);
            }
        }
        e.startDate = dateOrNull_(at(json, "start_date"));
        return e;
    });
}

} // namespace

CompanySheetEstablishment CompanySheetEstablishment::fromJson(const Json& json) { return readCompanySheetEstablishment(json); }
CompanySheetEstablishment CompanySheetEstablishment::fromJson(const JsonView& json) { return readCompanySheetEstablishment(json); }

namespace {

template <typename V>
CompanySheet readCompanySheet(const V& json)
{
    return json::readRecord("CompanySheet", [&] {
        CompanySheet s;
        // Assigned only when the sheet gives one, so that the record's default of "BE" survives a
        // missing country.
        if (auto country = strOrNull_(at(json, "country")))
            s.country = *country;
        const LookupStatus status = lookupStatus_(at(json, "status"));
        s.statusActive = status.active;
        s.enterpriseNumberFormatted = strOrNull_(at(json, "enterprise_number_formatted"));
        s.vatNumberFormatted = strOrNull_(at(json, "vat_number_formatted"));
        s.juridicalSituation = strOrNull_(at(json, "juridical_situation"));
        s.enterpriseNumber = strOrNull_(at(json, "enterprise_number"));
        s.vatNumber = firstText(json, {"vat_number", "vat"});
        s.name = strOrNull_(at(json, "name"));
        s.legalFormCode = strOrNull_(at(json, "legal_form_code"));
        s.legalFormLabel = strOrNull_(at(json, "legal_form_label"));
        s.startDate = dateOrNull_(at(json, "start_date"));
        s.fetchedAt = dateOrNull_(at(json, "fetched_at"));
        // Registers send the verdict as a boolean, a 0/1 or a text; only its absence means none.
        if (const auto valid = at(json, "valid"); valid && !valid->is_null())
            s.valid = bool_(valid);

        // Other names: distinct, in the order the register gives them, without the name itself.
        QStringList others;
        // The comparison is exact and case-sensitive, so a repeat of "Acme" is dropped while
        // "ACME" is kept as a name of its own.
        const auto addName = [&others](const std::optional<QString>& n) {
            if (n && !others.contains(*n))
                others << *n;
        };
        addName(strOrNull_(at(json, "commercial_name")));
        addName(strOrNull_(at(json, "abbreviation")));
        if (const auto names = at(json, "names"); names && names->is_array())
            for (const auto& e : *names)
                addName(e.is_object() ? firstText(e, {"name", "value"}) : strOrNull_(e));
        // This has to follow all the additions: each source can repeat the official name, and a
        // repeat added after the removal would stay in the list.
        if (s.name)
            others.removeAll(*s.name);
        s.otherNames = others;

        s.status = status.label ? status.label : status.code;
        s.address = CompanySheetAddress::fromJson(objectOrNothing(at(json, "address")));
        s.addressLine = strOrNull_(at(json, "address_line"));
        // The "address" key can feed two fields: a block goes to `address` above, a text to
        // `addressLine` here. An explicit "address_line" keeps its place.
        if (!s.addressLine)
            if (const auto address = at(json, "address"); address && address->is_string())
                s.addressLine = strOrNull_(address);
        s.contacts = CompanySheetContacts::fromJson(objectOrNothing(at(json, "contacts")));
        s.naceCodes = objectElements<CompanySheetNace>(json, "nace_codes");
        s.mainNaceCode = strOrNull_(at(json, "main_nace_code"));

        // Three forms are understood: an object can carry both the identifier and the flag, a
        // boolean only the flag, a text only the identifier. What a form does not give stays
        // absent, so "not known" remains distinct from "not active".
        if (const auto peppol = at(json, "peppol")) {
            if (peppol->is_object()) {
                s.peppolId = firstText(*peppol, {"id", "identifier"});
                // Tested for presence before the conversion, so a missing flag is left unknown and
                // not turned into a verdict.
                if (const auto active = at(*peppol, "active"))
                    s.peppolActive = bool_(active);
            } else if (peppol->is_boolean()) {
                s.peppolActive = truthOf(peppol);
            } else if (peppol->is_string()) {
                s.peppolId = strOrNull_(peppol);
            }
        }

        s.establishments = objectElements<CompanySheetEstablishment>(json, "establishments");
        s.source = strOrNull_(at(json, "source"));
        return s;
    });
}

} // namespace

CompanySheet CompanySheet::fromJson(const Json& json) { return readCompanySheet(json); }
CompanySheet CompanySheet::fromJson(const JsonView& json) { return readCompanySheet(json); }

} // namespace kv
