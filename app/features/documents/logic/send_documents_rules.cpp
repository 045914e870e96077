#include "features/documents/logic/send_documents_rules.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

#include "l10n/strings.h"
#include "services/api_exception.h"
#include "util/formats.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv::sendmail {

namespace {

bool isFormField(const QString& name) { return name == kTo || name == kCc || name == kSubject || name == kMessage; }

void appendTo(std::map<QString, QString>& fields, const QString& name, const QString& text)
{
    QString& entry = fields[name];
    entry = entry.isEmpty() ? text : entry + u'\n' + text;
}

// The expiry as an instant; the service writes UTC, so a text without a zone is read as UTC
// rather than as this machine's local time.
std::optional<QDateTime> expiryOf(const Json& answer)
{
    const auto it = answer.find("link_expires_at");
    if (it == answer.end() || !it->is_string())
        return std::nullopt;
    std::optional<QDateTime> instant = json::parseIsoDate(QString::fromStdString(it->get<std::string>()));
    if (!instant || !instant->isValid())
        return std::nullopt;
    if (instant->timeSpec() == Qt::LocalTime)
        instant = QDateTime(instant->date(), instant->time(), Qt::UTC);
    return instant;
}

} // namespace

std::vector<ThirdParty> contactsFrom(const std::vector<ThirdParty>& parties)
{
    std::vector<ThirdParty> kept;
    QSet<QString> seen;
    for (const ThirdParty& party : parties) {
        const QString email = party.email.value_or(QString()).trimmed();
        if (email.isEmpty())
            continue;
        const QString key = email.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.push_back(party);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ThirdParty& a, const ThirdParty& b) { return a.name.toLower() < b.name.toLower(); });
    return kept;
}

SendCheck checkBeforeSending(const QStringList& to, bool pendingOk, const QString& message, bool hasDocuments,
                             bool hasExport)
{
    SendCheck check;
    if (to.isEmpty() && pendingOk)
        check.errors.fields[kTo] = Strings::of(u"mail.error_to_required"_s);
    if (message.trimmed().isEmpty())
        check.errors.fields[kMessage] = Strings::of(u"mail.error_message_required"_s);
    const bool nothingToSend = !hasDocuments && !hasExport;
    if (nothingToSend)
        check.errors.general = Strings::of(u"mail.error_nothing_to_send"_s);
    check.proceed = pendingOk && check.errors.fields.empty() && !nothingToSend;
    return check;
}

FormErrors serverErrors(const ApiException& failure)
{
    FormErrors errors;
    if (failure.statusCode == 403) {
        errors.general = Strings::of(u"mail.error_forbidden"_s);
        return errors;
    }
    QStringList others;
    for (const auto& [key, messages] : failure.fieldErrors) {
        const QString field = key.section(u'.', 0, 0);
        const QString text = messages.join(u'\n');
        if (isFormField(field))
            appendTo(errors.fields, field, text);
        else
            others.append(text);
    }
    errors.openCc = errors.fields.count(kCc) > 0;
    if (failure.fieldErrors.isEmpty())
        errors.general = failure.message;
    else if (!others.isEmpty())
        errors.general = others.join(u'\n');
    return errors;
}

QString successText(const Json& answer, qsizetype toCount, const UserTime* time, const QString& language)
{
    qsizetype count = 0;
    if (answer.is_object())
        if (const auto it = answer.find("recipients"); it != answer.end() && it->is_array())
            count = static_cast<qsizetype>(it->size());
    if (count == 0)
        count = toCount;
    const StringArgs countArg{{u"count"_s, QString::number(count)}};
    const bool link = answer.is_object() && answer.value("mode", Json()) == Json("link");
    if (!link)
        return Strings::plural(u"mail.sent"_s, count, countArg);
    const std::optional<QDateTime> expiry = expiryOf(answer);
    if (!expiry)
        return Strings::plural(u"mail.sent_link"_s, count, countArg);
    const QDateTime wall = time ? time->wall(*expiry) : UserTime::wallIn(UserTime::defaultZone(), *expiry);
    const QString date = QLocale(intlTagFor(language)).toString(wall.date(), datePatternFor(language));
    return Strings::plural(u"mail.sent_link_expires"_s, count,
                           {{u"count"_s, QString::number(count)}, {u"date"_s, date}});
}

} // namespace kv::sendmail
