#include "features/vat/logic/peppol_rules.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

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
    QString vat;
    for (const QChar c : company.vatNumber.value_or(QString()))
        if (!c.isSpace() && c != u'.')
            vat += c;
    vat = vat.toUpper();
    QString digits;
    for (const QChar c : company.enterpriseNumber ? *company.enterpriseNumber : company.vatNumber.value_or(QString()))
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (company.countryPack == u"BE" && digits.size() == 10)
        return u"0208:"_s + digits;
    const QString scheme = peppolScheme(company.countryPack);
    if (!vat.isEmpty() && !scheme.isEmpty())
        return scheme + u':' + vat;
    return std::nullopt;
}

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
        if (std::optional<QString> found = findSetting(value, key))
            return found;
    }
    return std::nullopt;
}

} // namespace kv
