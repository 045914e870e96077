/*
 * Prepares the values of the new company form and builds the JSON body of the creation request
 * from them. The small rules give defaults, choices and hints by country and keep the list of
 * activities with one main entry in front or marked. `newCompanyBody` then reads the finished
 * form, trims its text and reuses the address and main activity rules. Nothing here sends a
 * request or keeps state between calls.
 */
#include "features/dossiers/logic/new_company_request.h"

#include "util/vat_number.h"

namespace kv::newcompany {

namespace {

// The trimmed text, or none when that is empty.
std::optional<QString> textOf(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// None becomes JSON null, so the key stays in the body. An empty string is kept as it is, which is
// why typed fields pass through `textOf` first.
Json textOrNull(const std::optional<QString>& value)
{
    if (!value)
        return nullptr;
    return value->toStdString();
}

QString joinPresent(const QStringList& parts, const QString& separator)
{
    QStringList present;
    for (const QString& p : parts)
        if (!p.isEmpty())
            present << p;
    return present.join(separator);
}

} // namespace

// "Rue Haute", "12", box "3", "1000" and "Bruxelles" give "Rue Haute 12 bte 3, 1000 Bruxelles".
// Blank parts vanish with their separators, and "bte" appears only with a box; all blank gives an
// empty text.
QString addressText(const QString& street, const QString& houseNumber, const QString& box, const QString& postalCode,
                    const QString& city)
{
    const QString b = box.trimmed();
    const QString line1 =
        joinPresent({street.trimmed(), houseNumber.trimmed(), b.isEmpty() ? QString() : QStringLiteral("bte ") + b},
                    QStringLiteral(" "));
    const QString line2 = joinPresent({postalCode.trimmed(), city.trimmed()}, QStringLiteral(" "));
    return joinPresent({line1, line2}, QStringLiteral(", "));
}

// Keeps the first six ASCII letters and digits: "Café & Co 24" becomes "CAFCO2", the accented
// letter being dropped, not replaced. A name without such characters gives an empty code.
QString codeFromName(const QString& name)
{
    QString code;
    for (const QChar c : name.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            code += c;
        if (code.size() == 6)
            break;
    }
    return code;
}

// Falls back to the first entry when none is marked, so the result is none only for an empty list.
std::optional<CompanyNace> mainNace(const std::vector<CompanyNace>& codes)
{
    for (const CompanyNace& n : codes)
        if (n.classification == u"MAIN")
            return n;
    if (!codes.empty())
        return codes.front();
    return std::nullopt;
}

// The chosen activity replaces the main one: the former main leaves the list instead of becoming
// secondary. With A main and B secondary, choosing C gives C main and B secondary; choosing B
// gives B alone.
std::vector<CompanyNace> naceAfterChoice(const std::vector<CompanyNace>& current, const CompanyNace& chosen)
{
    std::vector<CompanyNace> out;
    out.push_back(chosen.copyWith({QStringLiteral("MAIN")}));
    for (const CompanyNace& n : current)
        if (n.classification != u"MAIN" && n.code != chosen.code)
            out.push_back(n);
    return out;
}

std::vector<CompanyNace> naceFromSheet(const CompanySheet& sheet, const std::vector<CompanyNace>& current)
{
    if (!sheet.naceCodes.empty()) {
        // The main code may name no entry (then the first "MAIN" entry is the main activity),
        // and several entries may claim "MAIN": only the main activity's code stays main.
        const std::optional<CompanySheetNace> main = sheet.mainNace();
        std::vector<CompanyNace> out;
        bool anyMain = false;
        for (const CompanySheetNace& s : sheet.naceCodes) {
            const bool isMain = main && s.code == main->code;
            anyMain = anyMain || isMain;
            out.push_back({s.code, isMain ? QStringLiteral("MAIN") : QStringLiteral("SECO"), s.label});
        }
        // Without a main activity from the sheet, the first entry takes the role. The list is
        // known not to be empty here, so `front()` has an entry.
        if (!anyMain)
            out.front().classification = QStringLiteral("MAIN");
        return out;
    }
    // A sheet may name a main code without listing any activity; that code then becomes the one
    // entry, without a label.
    if (sheet.mainNaceCode && !sheet.mainNaceCode->isEmpty())
        return {CompanyNace{*sheet.mainNaceCode, QStringLiteral("MAIN"), std::nullopt}};
    // A sheet that says nothing about activities leaves the user's own list in place.
    return current;
}

// Country codes are compared exactly, in capitals; any other country gets no default.
std::optional<QString> defaultLegalFormCode(const QString& country)
{
    if (country == u"BE")
        return QStringLiteral("610");
    if (country == u"FR")
        return QStringLiteral("SAS");
    if (country == u"LU")
        return QStringLiteral("SARL");
    if (country == u"NL")
        return QStringLiteral("BV");
    if (country == u"DE")
        return QStringLiteral("GmbH");
    return std::nullopt;
}

// The four general regimes apply when no pack has this country. A pack that is found is used as it
// stands, even with an empty list.
QStringList vatRegimesFor(const std::vector<CountryPack>& packs, const QString& country)
{
    for (const CountryPack& p : packs)
        if (p.code == country)
            return p.vatRegimes;
    return {QStringLiteral("monthly"), QStringLiteral("quarterly"), QStringLiteral("franchise"),
            QStringLiteral("exempt")};
}

QString regimeAfterCountryChange(const QString& current, const QStringList& regimes)
{
    // The regime survives a change of country when the new one has it too. The empty test also
    // guards `front()` below.
    if (regimes.contains(current) || regimes.isEmpty())
        return current;
    return regimes.front();
}

// For 2025 the choices are 2023, 2024, 2025 and 2026.
std::vector<int> fiscalYearChoices(int currentYear)
{
    return {currentYear - 2, currentYear - 1, currentYear, currentYear + 1};
}

// A firm is preselected only when there is exactly one; with several the choice stays open.
std::optional<QString> initialFirmToken(const CurrentUser& user)
{
    if (user.managedFirms.size() == 1)
        return user.managedFirms.front().publicToken;
    return std::nullopt;
}

// France and Luxembourg have their own label; other countries use the Belgian key, and
// `enterpriseNumberHint` falls back the same way.
QString enterpriseNumberLabelKey(const QString& country)
{
    const QString c = country == u"FR" || country == u"LU" ? country : QStringLiteral("BE");
    return QStringLiteral("new_company.enterprise_number.") + c;
}

QString enterpriseNumberHint(const QString& country)
{
    if (country == u"FR")
        return QStringLiteral("123 456 789");
    if (country == u"LU")
        return QStringLiteral("B123456");
    return QStringLiteral("0123.456.789");
}

Json newCompanyBody(const NewCompanyForm& form)
{
    Json body = Json::object();
    body["code"] = form.code.trimmed().toUpper().toStdString();
    body["name"] = form.name.trimmed().toStdString();
    body["enterprise_number"] = textOrNull(textOf(form.enterpriseNumber));
    std::optional<QString> vat;
    if (textOf(form.vatNumber)) {
        const QString normalized = VatNumbers::normalize(form.vatNumber.trimmed(), form.country);
        // Normalizing can leave nothing of a text that was not blank, and the number is then sent
        // as null, not as an empty string.
        if (!normalized.isEmpty())
            vat = normalized;
    }
    body["vat_number"] = textOrNull(vat);
    body["legal_form"] = textOrNull(form.legalFormName);
    body["legal_form_code"] = textOrNull(form.legalFormCode);
    body["vat_regime"] = form.vatRegime.toStdString();
    body["country_pack"] = form.country.toStdString();
    body["country"] = form.country.toStdString();
    body["street"] = textOrNull(textOf(form.street));
    body["house_number"] = textOrNull(textOf(form.houseNumber));
    body["box"] = textOrNull(textOf(form.box));
    body["postal_code"] = textOrNull(textOf(form.postalCode));
    body["city"] = textOrNull(textOf(form.city));
    // The joined address is left out when empty, unlike its separate parts above, which are sent
    // as null.
    const QString address = addressText(form.street, form.houseNumber, form.box, form.postalCode, form.city);
    if (!address.isEmpty())
        body["address"] = address.toStdString();
    if (!form.naceCodes.empty()) {
        Json codes = Json::array();
        for (const CompanyNace& n : form.naceCodes) {
            Json entry = Json::object();
            entry["code"] = n.code.toStdString();
            // Each classification is normalized on its way out; the form's own list is not
            // changed.
            entry["classification"] = CompanyNace::normalizeClassification(n.classification).toStdString();
            codes.push_back(std::move(entry));
        }
        body["nace_codes"] = std::move(codes);
        // `mainNace` has a value here because the list is not empty. The key is left out together
        // with the list otherwise.
        body["main_nace_code"] = mainNace(form.naceCodes)->code.toStdString();
    }
    if (form.firmToken && !form.firmToken->isEmpty())
        body["firm"] = form.firmToken->toStdString();
    // The first fiscal year is the calendar year: 2025 gives the code "2025", from "2025-01-01" to
    // "2025-12-31".
    const QString year = QString::number(form.fiscalYear);
    Json fiscalYear = Json::object();
    fiscalYear["code"] = year.toStdString();
    fiscalYear["starts_on"] = QString(year + QStringLiteral("-01-01")).toStdString();
    fiscalYear["ends_on"] = QString(year + QStringLiteral("-12-31")).toStdString();
    body["fiscal_year"] = std::move(fiscalYear);
    // The bank is sent only with an IBAN; a label alone adds nothing to the body.
    if (const auto iban = textOf(form.iban)) {
        Json bank = Json::object();
        bank["code"] = "BQ1";
        bank["label"] = form.bankLabel.toStdString();
        bank["iban"] = iban->toStdString();
        body["banks"] = Json::array({std::move(bank)});
    }
    return body;
}

} // namespace kv::newcompany
