/*
 * Words audit events for the screen, from the JSON the service sends and the text catalogue,
 * without keeping any state. The details are first brought to an object by detailsOf(), which the
 * summary line and the panel then read. The panel's remainder omits the field changes, as these
 * have their own wording, one before and after pair at a time. Codes and shapes that are not
 * recognised fall back to readable raw text.
 */
#include "features/compliance/logic/audit_texts.h"

#include <QRegularExpression>
#include <QStringList>

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv::audit {

namespace {

using json::at;
using json::textOf;

constexpr int kChangedFieldsNamed = 4;
constexpr int kPlainValuesNamed = 3;

// A missing key gives an empty text, so callers test for absent and empty in one go.
QString nonEmpty(const Json& event, std::string_view key)
{
    const Json* value = at(event, key);
    return value ? textOf(value) : QString();
}

// The order of `keys` is their priority: the first one found wins.
const Json* firstSet(const Json& object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (const Json* value = at(object, key))
            return value;
    return nullptr;
}

QString orEmptySet(const Json* value) { return value && !value->is_null() ? textOf(value) : u"∅"_s; }

// A catalogue text, or none when the catalogue has only the key.
std::optional<QString> known(const QString& key)
{
    const QString text = Strings::of(key);
    return text == key ? std::nullopt : std::optional<QString>(text);
}

} // namespace

Json detailsOf(const Json& event)
{
    const Json* details = at(event, "details");
    return details && details->is_object() ? *details : Json::object();
}

QString who(const Json& event)
{
    QStringList parts;
    for (std::string_view key : {"actor_name", "actor_firm"})
        if (const QString text = nonEmpty(event, key); !text.isEmpty())
            parts << text;
    return parts.isEmpty() ? Strings::of(u"audit.system"_s) : parts.join(u" · "_s);
}

// "journal_entry.created" becomes "Journal entry created". A text made only of separators is
// returned as it came, which also keeps out[0] from reading an empty string.
QString humanize(const QString& text)
{
    static const QRegularExpression kSeparators(u"[._]+"_s);
    QString out = QString(text).replace(kSeparators, u" "_s).trimmed();
    if (out.isEmpty())
        return text;
    out[0] = out[0].toUpper();
    return out;
}

// The last part of the code is looked up as the verb and the first as the subject; a code without
// a dot has no such pair and is only humanized.
QString actionLabel(const QString& code)
{
    const QStringList parts = code.split(u'.');
    if (parts.size() < 2)
        return humanize(code);
    const std::optional<QString> verb = known(u"audit.verb."_s + parts.last());
    // The service writes a model's name with or without underscores ("journal_entry", "journalentry").
    const std::optional<QString> subject = known(u"audit.subject."_s + QString(parts.first()).remove(u'_'));
    if (verb && subject)
        return *subject + u" · "_s + *verb;
    // Everything before the verb is kept here: "tax_form.line.deleted" gives "Tax form line", then
    // the verb's wording.
    if (verb)
        return humanize(parts.mid(0, parts.size() - 1).join(u' ')) + u" · "_s + *verb;
    if (subject)
        return *subject + u" · "_s + humanize(parts.mid(1).join(u' '));
    return humanize(code);
}

QString detailSummary(const Json& event, const Json& details)
{
    QStringList parts;
    if (const QString channel = nonEmpty(event, "channel"); !channel.isEmpty())
        parts << channel;
    if (const QString recipient = nonEmpty(event, "recipient"); !recipient.isEmpty())
        parts << Strings::of(u"audit.to"_s, {{u"who"_s, recipient}});
    if (const Json* changes = at(details, "changes"); changes && changes->is_object() && !changes->empty()) {
        QStringList names;
        // Names come in the object's own key order and stop at four; a fifth change shows only as
        // the ellipsis added below.
        for (auto it = changes->begin(); it != changes->end() && names.size() < kChangedFieldsNamed; ++it)
            names << QString::fromStdString(it.key());
        QString text = Strings::of(u"common.labelled"_s,
                                   {{u"label"_s, Strings::of(u"audit.changes"_s)}, {u"value"_s, names.join(u", "_s)}});
        if (changes->size() > std::size_t(kChangedFieldsNamed))
            text += u"…"_s;
        parts << text;
    }
    if (const Json* templ = at(details, "template"))
        parts << textOf(templ);
    if (const Json* reason = at(details, "reason"); reason && !textOf(reason).isEmpty())
        parts << textOf(reason);
    // The retained text itself takes precedence; the flag is read only without it, and counts only
    // as a boolean true.
    if (const Json* retained = at(details, "retained_content"))
        parts << Strings::of(u"audit.retained"_s, {{u"text"_s, textOf(retained)}});
    else if (const Json* flag = at(details, "content_retained"); flag && flag->is_boolean() && flag->get<bool>())
        parts << Strings::of(u"audit.retained_hidden"_s);
    // Last resort, when nothing above had anything to say: up to three plain values under their
    // raw keys. Skipped nulls, objects and arrays do not use up the limit.
    if (parts.isEmpty() && details.is_object()) {
        for (auto it = details.begin(); it != details.end() && parts.size() < kPlainValuesNamed; ++it) {
            const Json& value = it.value();
            if (value.is_null() || value.is_object() || value.is_array())
                continue;
            parts << Strings::of(u"common.labelled"_s,
                                 {{u"label"_s, QString::fromStdString(it.key())}, {u"value"_s, textOf(value)}});
        }
    }
    return parts.join(u" · "_s);
}

QString changeText(const Json& change)
{
    if (change.is_object()) {
        bool named = false;
        // Tests for the presence of a key, not its value, so {"old": null, "new": 5} is still a
        // pair and reads "∅ → 5".
        for (std::string_view key : {"before", "old", "from", "after", "new", "to"})
            named = named || change.contains(key);
        // Unknown shapes are dumped on one line. The replace handler matters: by default, dump()
        // throws on text that is not valid UTF-8.
        if (!named)
            return QString::fromStdString(change.dump(-1, ' ', false, Json::error_handler_t::replace));
        return orEmptySet(firstSet(change, {"before", "old", "from"})) + u" → "_s
               + orEmptySet(firstSet(change, {"after", "new", "to"}));
    }
    // Two elements are read as before and after: [null, 12] gives "∅ → 12". Arrays of other
    // lengths go to the plain text form.
    if (change.is_array() && change.size() == 2)
        return orEmptySet(&change.at(0)) + u" → "_s + orEmptySet(&change.at(1));
    return textOf(change);
}

// Nulls are dropped at the top level only, nested ones stay; anything but an object gives "{}".
QString prettyJson(const Json& map)
{
    Json kept = Json::object();
    if (map.is_object())
        for (auto it = map.begin(); it != map.end(); ++it)
            if (!it.value().is_null())
                kept[it.key()] = it.value();
    return QString::fromStdString(kept.dump(2, ' ', false, Json::error_handler_t::replace));
}

Json panelRest(const Json& event, const Json& details)
{
    Json rest = Json::object();
    if (details.is_object())
        for (auto it = details.begin(); it != details.end(); ++it)
            if (it.key() != "changes")
                rest[it.key()] = it.value();
    // Written after the details, so the event's own "ip" or "hash", when not empty, replaces a
    // detail of the same name.
    for (const char* key : {"ip", "hash"})
        if (const QString value = nonEmpty(event, key); !value.isEmpty())
            rest[key] = value.toStdString();
    return rest;
}

} // namespace kv::audit
