/*
 * Converts between the service's settings record and the CarrowbySettings a card edits. Reading is
 * lenient: a field that is missing or of the wrong kind takes a default. The two directions are
 * not mirror images, since a defaulted value is written out explicitly by the next save.
 */
#include "features/integrations/logic/partner/carrowby_settings.h"

#include <cmath>

namespace kv::partner {

using namespace Qt::StringLiterals;

namespace {

bool settingTrue(const Json& record, std::string_view key)
{
    const Json* value = json::at(record, key);
    return value && value->is_boolean() && value->get<bool>();
}

int sendingDays(const Json* value)
{
    // A number's whole part; a numeric text is read the same way. Anything else, or a value out
    // of any sensible range, gives the default week.
    double read = 0;
    if (value && value->is_number()) {
        read = value->get<double>();
    } else if (value && value->is_string()) {
        bool ok = false;
        read = json::textOf(value).trimmed().toDouble(&ok);
        if (!ok)
            return 7;
    } else {
        return 7;
    }
    if (!std::isfinite(read) || std::abs(read) > 100000)
        return 7;
    // Truncation goes toward zero, so 3.9 gives 3 and 0.5 gives 0. The result is not held to the
    // offered frequencies: 5 stays 5.
    return static_cast<int>(std::trunc(read));
}

} // namespace

const QStringList& carrowbyTypes()
{
    static const QStringList types{u"invoices"_s, u"purchases"_s, u"credit-notes"_s};
    return types;
}

const std::vector<int>& carrowbyFrequencies()
{
    static const std::vector<int> days{1, 3, 7, 14, 30};
    return days;
}

CarrowbySettings readCarrowby(const Json& record)
{
    CarrowbySettings out;
    out.enabled = settingTrue(record, "enabled");
    out.sendPdf = settingTrue(record, "send_pdf");
    const Json* xml = json::at(record, "include_xml");
    // On unless the record holds a literal false. A missing value or the text "false" leaves it
    // on, the reverse of the other switches.
    out.includeXml = !(xml && xml->is_boolean() && !xml->get<bool>());
    out.autoSend = settingTrue(record, "auto_send_enabled");
    out.days = sendingDays(json::at(record, "auto_send_days"));
    if (const Json* rules = json::at(record, "email_rules"); rules && rules->is_array())
        for (const Json& rule : *rules) {
            if (!rule.is_object())
                continue;
            CarrowbyRule read;
            const Json* email = json::at(rule, "email");
            read.email = json::absent(email) ? QString() : json::textOf(email);
            const Json* types = json::at(rule, "types");
            // Absent types mean all of them, while an empty list stays empty, and so does a value
            // that is no list.
            if (json::absent(types)) {
                read.types = carrowbyTypes();
            } else if (types->is_array()) {
                for (const Json& type : *types) {
                    const QString text = json::textOf(type);
                    if (!read.types.contains(text))
                        read.types << text;
                }
            }
            out.rules.push_back(std::move(read));
        }
    return out;
}

Json carrowbyBody(const CarrowbySettings& settings)
{
    Json rules = Json::array();
    for (const CarrowbyRule& rule : settings.rules) {
        const QString email = rule.email.trimmed();
        if (email.isEmpty())
            continue;
        // Starting from an array keeps a rule without types as [] in the body; a default Json
        // would be sent as null.
        Json types = Json::array();
        for (const QString& type : rule.types)
            types.push_back(type.toStdString());
        rules.push_back(Json{{"email", email.toStdString()}, {"types", std::move(types)}});
    }
    return Json{{"enabled", settings.enabled},        {"send_pdf", settings.sendPdf},
                {"include_xml", settings.includeXml}, {"auto_send_enabled", settings.autoSend},
                {"auto_send_days", settings.days},    {"email_rules", std::move(rules)}};
}

} // namespace kv::partner
