/*
 * Carries a dossier's identity between the saved company, the editable form and the JSON body that
 * saves it. identityFromCompany fills the form, fillFromSheet lays a register sheet over it, and
 * identityBody trims and normalizes the result for sending. Texts stay in the form as typed or
 * received, and trimming happens when they are read through trimmed. The activities should hold
 * one marked MAIN, which both filling functions try to ensure and identityBody backs up with the
 * first activity.
 */
#include "features/company_data/logic/identity_form.h"

#include "l10n/strings.h"
#include "util/vat_number.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

bool blank(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// An absent value becomes an explicit null, so its key is still present in the body.
Json textOrNull(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }

} // namespace

QString IdentityForm::text(const QString& key) const
{
    // Looked up with find: a key that was not set reads as empty and is not added to the map.
    const auto found = texts.find(key);
    return found == texts.end() ? QString() : found->second;
}

std::optional<QString> IdentityForm::trimmed(const QString& key) const
{
    const QString t = text(key).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

IdentityForm identityFromCompany(const Company& company)
{
    IdentityForm form;
    const auto value = [](const std::optional<QString>& t) { return t.value_or(QString()); };
    form.texts[u"name"_s] = company.name;
    form.texts[u"enterprise_number"_s] = value(company.enterpriseNumber);
    form.texts[u"vat_number"_s] = value(company.vatNumber);
    // A dossier that only knows its address as one line shows that line as its street.
    const bool structured = company.street || company.postalCode || company.city;
    // A house number or a box alone does not make the address structured, so the one-line address
    // still fills the street then.
    form.texts[u"street"_s] = structured ? value(company.street) : value(company.address);
    form.texts[u"house_number"_s] = value(company.houseNumber);
    form.texts[u"box"_s] = value(company.box);
    form.texts[u"postal_code"_s] = value(company.postalCode);
    form.texts[u"city"_s] = value(company.city);
    form.legalFormCode = company.legalFormCode ? company.legalFormCode : company.legalForm;

    form.nace = company.naceCodes;
    const bool hasMain = std::any_of(form.nace.begin(), form.nace.end(),
                                     [](const CompanyNace& n) { return n.classification == u"MAIN"; });
    // Runs when no activity is marked MAIN, and then rewrites every classification. For codes A
    // and B with mainNaceCode B, A becomes SECO and B MAIN; without a mainNaceCode, A is MAIN. If
    // mainNaceCode is not in the list all become SECO, and identityBody falls back on the first.
    if (!form.nace.empty() && !hasMain) {
        const QString main = company.mainNaceCode.value_or(form.nace.front().code);
        for (CompanyNace& n : form.nace)
            n.classification = n.code == main ? u"MAIN"_s : u"SECO"_s;
    }
    form.country = company.effectiveCountry();
    // A locale outside the list becomes "fr", and below a regime outside the four named becomes
    // "quarterly". identityBody sends these values, so a save writes the replacement.
    form.locale = kDossierLocales.contains(company.locale) ? company.locale : u"fr"_s;
    form.vatRegime = company.vatRegime == u"monthly" || company.vatRegime == u"quarterly"
                             || company.vatRegime == u"franchise" || company.vatRegime == u"exempt"
                         ? company.vatRegime
                         : u"quarterly"_s;
    return form;
}

bool fillFromSheet(IdentityForm& form, const CompanySheet& sheet)
{
    // A blank value of the sheet leaves the form's text alone: a box the user typed survives a
    // sheet that has none.
    const auto take = [&form](const QString& key, const std::optional<QString>& value) {
        if (!blank(value))
            form.texts[key] = *value;
    };
    take(u"name"_s, sheet.name);
    take(u"enterprise_number"_s, sheet.enterpriseNumber);
    take(u"vat_number"_s, sheet.vatNumber);
    take(u"street"_s, sheet.address.street);
    take(u"house_number"_s, sheet.address.houseNumber);
    take(u"box"_s, sheet.address.box);
    take(u"postal_code"_s, sheet.address.postalCode);
    take(u"city"_s, sheet.address.city);
    // Set by any non-blank code of the sheet, even one equal to the code already held.
    bool legalFormChanged = false;
    if (!blank(sheet.legalFormCode)) {
        form.legalFormCode = sheet.legalFormCode;
        legalFormChanged = true;
    }
    // A sheet without activities keeps the form's; otherwise its list replaces them whole, with
    // nothing merged.
    if (!sheet.naceCodes.empty()) {
        const std::optional<CompanySheetNace> main = sheet.mainNace();
        std::vector<CompanyNace> nace;
        for (const CompanySheetNace& n : sheet.naceCodes) {
            CompanyNace c;
            c.code = n.code;
            c.label = n.label;
            c.classification = main && n.code == main->code ? u"MAIN"_s : u"SECO"_s;
            nace.push_back(c);
        }
        // Covers a sheet that names no main activity. front() exists here because the sheet's list
        // is not empty.
        if (std::none_of(nace.begin(), nace.end(), [](const CompanyNace& n) { return n.classification == u"MAIN"; }))
            nace.front().classification = u"MAIN"_s;
        form.nace = std::move(nace);
    }
    return legalFormChanged;
}

std::optional<QString> identityRefusal(const FieldErrors& errors, const QString& key)
{
    // The first entry for the key decides. Several messages are joined by line breaks, and an
    // entry without messages gives an empty text, not none.
    for (const auto& [field, messages] : errors) {
        if (field != key)
            continue;
        if (key == u"vat_number")
            return Strings::of(u"settings.vat_number_refused"_s);
        return messages.join(u'\n');
    }
    return std::nullopt;
}

Company keepNaceLabels(Company saved, const std::vector<CompanyNace>& shown)
{
    // Works on its own copy of the saved dossier. A label that came with the answer wins;
    // otherwise the first shown activity with the same code and a non-blank label lends its own.
    for (CompanyNace& n : saved.naceCodes) {
        if (n.label && !n.label->trimmed().isEmpty())
            continue;
        for (const CompanyNace& known : shown)
            if (known.code == n.code && known.label && !known.label->trimmed().isEmpty()) {
                n.label = known.label;
                break;
            }
    }
    return saved;
}

std::optional<QString> oneLineAddress(const IdentityForm& form)
{
    // Blank parts drop out before joining, so no stray space or comma is left: with street and
    // city alone the result is "Rue Haute, Bruxelles", and with a box alone it is "bte 3".
    const auto part = [&form](const QString& key) { return form.trimmed(key).value_or(QString()); };
    QStringList first;
    for (const QString& p : {part(u"street"_s), part(u"house_number"_s)})
        if (!p.isEmpty())
            first << p;
    if (!part(u"box"_s).isEmpty())
        first << u"bte "_s + part(u"box"_s);
    QStringList second;
    for (const QString& p : {part(u"postal_code"_s), part(u"city"_s)})
        if (!p.isEmpty())
            second << p;
    QStringList lines;
    for (const QString& l : {first.join(u' '), second.join(u' ')})
        if (!l.isEmpty())
            lines << l;
    return lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.join(u", "_s));
}

Json identityBody(const IdentityForm& form, const std::optional<QString>& legalFormLabel,
                  const std::optional<QString>& legalFormCode)
{
    Json body = Json::object();
    // A blank name is sent as an empty string, unlike the other texts, which become null.
    body["name"] = form.text(u"name"_s).trimmed().toStdString();
    body["enterprise_number"] = textOrNull(form.trimmed(u"enterprise_number"_s));
    const std::optional<QString> vat = form.trimmed(u"vat_number"_s);
    body["vat_number"] = vat ? Json(VatNumbers::normalize(*vat, form.country).toStdString()) : Json(nullptr);
    for (const QString& key : {u"street"_s, u"house_number"_s, u"box"_s, u"postal_code"_s, u"city"_s})
        body[key.toStdString()] = textOrNull(form.trimmed(key));
    body["legal_form"] = textOrNull(legalFormLabel);
    body["legal_form_code"] = textOrNull(legalFormCode);
    body["country"] = form.country.toStdString();
    body["address"] = textOrNull(oneLineAddress(form));
    // Made as an array from the start, so a form without activities sends [] and not null.
    Json nace = Json::array();
    std::optional<QString> main;
    for (const CompanyNace& n : form.nace) {
        const QString classification = CompanyNace::normalizeClassification(n.classification);
        nace.push_back({{"code", n.code.toStdString()}, {"classification", classification.toStdString()}});
        // Compared after normalizing, so the main code agrees with the classification sent beside
        // it. If several are MAIN, the first gives main_nace_code. Labels are left out here, which
        // is why keepNaceLabels exists.
        if (!main && classification == u"MAIN")
            main = n.code;
    }
    if (!main && !form.nace.empty())
        main = form.nace.front().code;
    body["nace_codes"] = nace;
    body["main_nace_code"] = textOrNull(main);
    body["locale"] = form.locale.toStdString();
    body["vat_regime"] = form.vatRegime.toStdString();
    return body;
}

std::optional<QString> refreshIdentifier(const Company& company, const IdentityForm& form)
{
    // The saved number goes first, so an unsaved edit in the card does not send the refresh to
    // another company.
    if (auto saved = company.lookupIdentifier())
        return saved;
    if (auto typed = form.trimmed(u"enterprise_number"_s))
        return typed;
    return form.trimmed(u"vat_number"_s);
}

} // namespace kv
