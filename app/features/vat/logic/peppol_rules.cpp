/*
 * Decides what the Peppol screens may show, offer and send, from data the caller already holds.
 * Status functions turn a PeppolStatus or its text into colours, icons, keys and switches. The
 * accept functions and peppolLookupQuery check and tidy what the user typed, and return none when
 * the input cannot be sent. No function here keeps state or calls a service, so each can be used
 * alone and in any order.
 */
#include "features/vat/logic/peppol_rules.h"

#include "util/vat_number.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// An empty answer means the country has no scheme here, and plannedParticipantId then plans
// nothing.
QString peppolScheme(const QString& countryPack)
{
    if (countryPack == u"BE")
        return u"9925"_s;
    if (countryPack == u"FR")
        return u"9957"_s;
    if (countryPack == u"LU")
        return u"9938"_s;
    if (countryPack == u"NL")
        return u"9944"_s;
    if (countryPack == u"DE")
        return u"9930"_s;
    return {};
}

} // namespace

std::optional<QString> plannedParticipantId(const Company& company)
{
    // Only a number that checks, in its one normal form: a mistyped number would register the
    // dossier under another company's identifier, or under one nobody can send to.
    const auto checked = [](const QString& text, const QString& country) -> std::optional<QString> {
        // The number is normalized before it is validated, and the normal form is what gets
        // returned. The prefix test refuses a valid number of another country, which would
        // otherwise be put under this country's scheme.
        const QString number = VatNumbers::normalize(text, country);
        if (VatNumbers::validate(number) == true && number.startsWith(country))
            return number;
        return std::nullopt;
    };
    if (company.countryPack == u"BE") {
        // A present enterprise number wins even when it does not check; the VAT number is not
        // tried in its place for 0208. A normal form of "BE0123456749" gives "0208:0123456749", as
        // mid(2) drops the country letters. When this fails, the Belgian dossier goes on to the
        // scheme below, which reads the VAT number only and keeps the letters.
        const QString own =
            company.enterpriseNumber ? *company.enterpriseNumber : company.vatNumber.value_or(QString());
        if (const auto number = checked(own, u"BE"_s))
            return u"0208:"_s + number->mid(2);
    }
    const QString scheme = peppolScheme(company.countryPack);
    if (scheme.isEmpty())
        return std::nullopt;
    if (const auto number = checked(company.vatNumber.value_or(QString()), company.countryPack))
        return scheme + u':' + *number;
    return std::nullopt;
}

// Searches depth first: the object's own key goes before nested ones, and nested objects follow in
// the order they are iterated. A blank or non-text value does not end the search: looking for "k"
// in {"k": " ", "a": {"k": "x"}} gives "x".
std::optional<QString> findSetting(const Json& settings, std::string_view key)
{
    if (!settings.is_object())
        return std::nullopt;
    if (const Json* own = json::at(settings, key); own && own->is_string()) {
        const QString text = json::fromUtf8(own->get<std::string>()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    for (const auto& [name, value] : settings.items()) {
        (void)name;
        // Values that are not objects return none at the top of the call, so lists are not
        // searched, nor objects inside them.
        if (std::optional<QString> found = findSetting(value, key))
            return found;
    }
    return std::nullopt;
}

Tone peppolStatusTone(const QString& status)
{
    if (status == u"active")
        return Tone::green;
    if (status == u"pending" || status == u"inactive")
        return Tone::amber;
    if (status == u"error")
        return Tone::red;
    if (status == u"external")
        return Tone::violet;
    // Also taken by "deleted", which has an icon of its own below but no colour of its own.
    return Tone::slate;
}

QString peppolStatusIcon(const QString& status)
{
    if (status == u"active")
        return u"check_circle_outline"_s;
    if (status == u"pending")
        return u"hourglass_top"_s;
    if (status == u"inactive")
        return u"pause_circle_outline"_s;
    if (status == u"error")
        return u"error_outline"_s;
    if (status == u"external")
        return u"business"_s;
    if (status == u"deleted")
        return u"remove_circle_outline"_s;
    return u"radio_button_unchecked"_s;
}

// An external registration overrules the rest: it turns off registering, deleting, the
// missing-provider notice and the blockers, whatever the status says about them.
PeppolStatusCard peppolStatusCard(const PeppolStatus& status, bool linkedToSibling)
{
    PeppolStatusCard card;
    const bool external = status.isExternal();
    card.canRegister = status.canRegister && !external;
    card.canDelete = status.hasIdentity() && !external;
    card.siblingRequests = external && linkedToSibling;
    card.externalBanner = external;
    card.namesProvider = external && !status.managedByBrevalund && status.externalProvider.has_value();
    card.providerMissing = !status.providerConfigured && !external;
    card.showsBlockers = !status.blockers.isEmpty() && !external;
    // Without codes the blockers' texts stand in for them, so a text that is not literally the
    // provider code counts as something the settings can solve.
    const QStringList& codes = status.blockerCodes.isEmpty() ? status.blockers : status.blockerCodes;
    // One blocker other than the missing provider is enough: the provider code alone gives false,
    // the provider code plus another gives true. The line after the loop takes the offer back when
    // no blockers are shown.
    for (const QString& code : codes)
        if (code != u"provider_not_configured")
            card.offersSettings = true;
    card.offersSettings = card.offersSettings && card.showsBlockers;
    return card;
}

// Any index is accepted; one outside the codes, or at an empty code, gives none, so a caller can
// walk the blockers even when there are fewer codes.
std::optional<QString> peppolBlockerKey(const PeppolStatus& status, int index)
{
    if (index < 0 || index >= status.blockerCodes.size() || status.blockerCodes.at(index).isEmpty())
        return std::nullopt;
    return u"peppol.blocker."_s + status.blockerCodes.at(index);
}

QString peppolAccountText(const PeppolStatus& status)
{
    // An account wins over the identity even when it holds nothing: id 12 with name "Main" gives
    // "#12 Main", the name alone "# Main", and neither just "#".
    if (status.account) {
        QString text = u"#"_s;
        if (status.account->id)
            text += QString::number(*status.account->id);
        if (status.account->name && !status.account->name->isEmpty())
            text += u' ' + *status.account->name;
        return text;
    }
    if (status.identity && status.identity->b2brAccountId)
        return QString::number(*status.identity->b2brAccountId);
    return {};
}

std::optional<PeppolRegisterInput> acceptRegistration(const QString& email, const QString& phone,
                                                      const Json& options)
{
    const QString mail = email.trimmed();
    // Asks for no more than an @ sign in the trimmed text; it does not check the address any
    // further.
    if (mail.isEmpty() || !mail.contains(u'@'))
        return std::nullopt;
    PeppolRegisterInput input;
    input.email = mail;
    if (const QString p = phone.trimmed(); !p.isEmpty())
        input.phone = p;
    // Every option is sent, off unless switched on.
    for (const QString& name : kPeppolRegisterOptions) {
        // Only a true boolean switches an option on: a missing name, the text "true" or the number
        // 1 sends false. Names outside the list are not passed on.
        const Json* on = options.is_object() ? json::at(options, name.toStdString()) : nullptr;
        input.options[name.toStdString()] = on && on->is_boolean() && on->get<bool>();
    }
    return input;
}

std::optional<PeppolDeleteInput> acceptDeletion(const std::optional<QString>& reason, const QString& customReason)
{
    if (!reason || !kPeppolDeleteReasons.contains(*reason))
        return std::nullopt;
    // For any listed reason but "other", a custom text left in the form is dropped; for "other" it
    // is required.
    if (*reason != u"other")
        return PeppolDeleteInput{*reason, std::nullopt};
    const QString text = customReason.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return PeppolDeleteInput{*reason, text};
}

bool peppolTransportEditable(const PeppolStatus& status)
{
    return status.isActive() && !status.isExternal() && status.transport.has_value();
}

// Groups appear in the order their family is first met, and types keep their order within them:
// families A, B, A give A with two types, then B with one. Types without a family share the group
// with the empty name.
std::vector<PeppolDocumentGroup> groupPeppolDocuments(const std::vector<PeppolDocumentType>& types)
{
    std::vector<PeppolDocumentGroup> groups;
    for (const PeppolDocumentType& type : types) {
        const QString family = type.family.value_or(QString());
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.family == family; });
        // insert may move the vector's storage, so the iterator it returns must replace the old
        // one before the group is used.
        if (group == groups.end())
            group = groups.insert(groups.end(), PeppolDocumentGroup{family, {}});
        group->types.push_back(type);
    }
    return groups;
}

// Counts the listed types, not the ids: a supported id that no type carries adds nothing.
int countSupported(const std::vector<PeppolDocumentType>& types, const QStringList& supportedIds)
{
    return int(std::count_if(types.begin(), types.end(),
                             [&](const PeppolDocumentType& t) { return supportedIds.contains(t.id); }));
}

QString peppolLookupCountryFor(const QString& countryPack)
{
    return kPeppolLookupCountries.contains(countryPack) ? countryPack : u"BE"_s;
}

std::optional<PeppolLookupQuery> peppolLookupQuery(PeppolLookupMode mode, const QString& typed,
                                                   const QString& country)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    PeppolLookupQuery query;
    if (mode == PeppolLookupMode::identifier) {
        // An identifier is sent as typed apart from the outer spaces, and the country is left
        // unset.
        query.identifier = text;
        return query;
    }
    QString vat;
    // Spaces and dots are dropped anywhere in the text, other signs stay: "be 0123.456.749"
    // becomes "BE0123456749".
    for (const QChar c : text)
        if (!c.isSpace() && c != u'.')
            vat += c;
    query.vat = vat.toUpper();
    query.country = country;
    return query;
}

// No status at all counts as a failure: none and 500 give red, 200 green, 404 amber. The test for
// none must come first, as the others read the value.
Tone peppolLogTone(std::optional<std::int64_t> status)
{
    if (!status || *status >= 500)
        return Tone::red;
    return *status < 300 ? Tone::green : Tone::amber;
}

} // namespace kv
