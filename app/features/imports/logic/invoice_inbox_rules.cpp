/*
 * Turns the service's settings JSON into plain text fields for the card, and the card's edited
 * fields back into the body of a save. Allowed senders become one text with a sender per line,
 * which the save cuts up again.
 */
#include "features/imports/logic/invoice_inbox_rules.h"

#include <QRegularExpression>

namespace kv {

InboxSettings InboxSettings::fromJson(const Json& settings)
{
    InboxSettings s;
    const Json* enabled = json::at(settings, "enabled");
    // Only a JSON boolean false switches it off: a missing key, a 0 or the string "false" all
    // leave it on.
    s.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
    if (const Json* forward = json::at(settings, "forward_to"); forward && forward->is_string())
        s.forwardTo = json::fromUtf8(forward->get<std::string>());
    if (const Json* senders = json::at(settings, "allowed_senders"); senders && senders->is_array()) {
        QStringList lines;
        for (const Json& sender : *senders)
            lines << (sender.is_string() ? json::fromUtf8(sender.get<std::string>()) : json::textOf(sender));
        s.allowedSenders = lines.join(u'\n');
    }
    if (const Json* journals = json::at(settings, "journals"); journals && journals->is_array()) {
        for (const Json& journal : *journals) {
            if (!journal.is_object())
                continue;
            const Json* code = json::at(journal, "code");
            const Json* address = json::at(journal, "address");
            // The entry is kept even when its address is not a string; the address is then empty.
            s.journals.push_back(
                {code && code->is_string() ? json::fromUtf8(code->get<std::string>()) : json::textOf(code),
                 address && address->is_string() ? json::fromUtf8(address->get<std::string>()) : QString()});
        }
    }
    return s;
}

QStringList splitAllowedSenders(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\n,;]+"));
    QStringList out;
    for (const QString& piece : text.split(separators)) {
        const QString sender = piece.trimmed();
        // Blank pieces come from separators with only spaces between them: "a, ,b" gives "a" and
        // "b".
        if (!sender.isEmpty())
            out << sender;
    }
    return out;
}

Json inboxSaveBody(bool enabled, const QString& forwardTo, const QString& allowedSenders)
{
    Json body = Json::object();
    body["enabled"] = enabled;
    const QString forward = forwardTo.trimmed();
    body["forward_to"] = forward.isEmpty() ? Json(nullptr) : Json(json::toUtf8(forward));
    // Starts as an array so that no senders are sent as [] and not as null.
    Json senders = Json::array();
    for (const QString& sender : splitAllowedSenders(allowedSenders))
        senders.push_back(json::toUtf8(sender));
    body["allowed_senders"] = std::move(senders);
    return body;
}

} // namespace kv
