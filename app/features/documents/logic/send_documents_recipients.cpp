#include "features/documents/logic/send_documents_recipients.h"

#include <QSet>

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv::sendmail {

namespace {

const QRegularExpression& leadingSeparators()
{
    static const QRegularExpression re(u"^[,;\\s]+"_s);
    return re;
}

QString lowered(const std::optional<QString>& text) { return text ? text->trimmed().toLower() : QString(); }

} // namespace

const QRegularExpression& separators()
{
    static const QRegularExpression re(u"[,;\\s]+"_s);
    return re;
}

bool isEmailAddress(const QString& text)
{
    static const QRegularExpression re(u"^[^@\\s,;<>]+@[^@\\s,;<>]+\\.[^@\\s,;<>]+$"_s);
    return re.match(text).hasMatch();
}

QStringList splitRecipients(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : text.split(separators(), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

RecipientsInput::RecipientsInput(QStringList& values, const QStringList* exclude) : m_values(values), m_exclude(exclude)
{}

QString RecipientsInput::errorText() const
{
    return m_invalid ? Strings::of(u"mail.error_invalid_email"_s, {{u"email"_s, *m_invalid}}) : QString();
}

bool RecipientsInput::has(const QString& address) const
{
    const QString wanted = address.toLower();
    for (const QString& value : m_values)
        if (value.toLower() == wanted)
            return true;
    return false;
}

bool RecipientsInput::addAll(const QString& text)
{
    std::optional<QString> firstInvalid;
    for (const QString& piece : splitRecipients(text)) {
        if (isEmailAddress(piece)) {
            if (!has(piece))
                m_values.append(piece);
        } else if (!firstInvalid) {
            firstInvalid = piece;
        }
    }
    m_invalid = firstInvalid;
    m_input = firstInvalid.value_or(QString());
    changed();
    return !firstInvalid;
}

void RecipientsInput::onInput(const QString& text)
{
    m_input = text;
    QString rest = text;
    rest.remove(leadingSeparators());
    if (!rest.isEmpty() && rest.contains(separators())) {
        addAll(rest);
        return;
    }
    if (rest.isEmpty() && !text.isEmpty())
        m_input.clear();
    m_invalid.reset();
}

void RecipientsInput::submit()
{
    if (!m_input.trimmed().isEmpty())
        addAll(m_input);
}

bool RecipientsInput::backspace()
{
    if (!m_input.isEmpty() || m_values.isEmpty())
        return false;
    m_values.removeLast();
    changed();
    return true;
}

void RecipientsInput::remove(const QString& address)
{
    if (m_values.removeOne(address))
        changed();
}

void RecipientsInput::pick(const ThirdParty& contact)
{
    const QString address = contact.email.value_or(QString()).trimmed();
    if (!address.isEmpty() && !has(address))
        m_values.append(address);
    m_invalid.reset();
    m_input.clear();
    changed();
}

bool RecipientsInput::commitPending()
{
    if (m_input.trimmed().isEmpty())
        return true;
    return addAll(m_input);
}

std::vector<ThirdParty> RecipientsInput::suggestions(const std::vector<ThirdParty>& contacts) const
{
    std::vector<ThirdParty> found;
    const QString query = m_input.trimmed().toLower();
    if (query.isEmpty())
        return found;
    QSet<QString> excluded;
    for (const QString& value : m_values)
        excluded.insert(value.toLower());
    if (m_exclude)
        for (const QString& value : *m_exclude)
            excluded.insert(value.toLower());
    for (const ThirdParty& contact : contacts) {
        const QString email = lowered(contact.email);
        if (email.isEmpty() || excluded.contains(email))
            continue;
        if (email.contains(query) || contact.name.toLower().contains(query)
            || lowered(contact.contactName).contains(query))
            found.push_back(contact);
        if (static_cast<int>(found.size()) == kMaxSuggestions)
            break;
    }
    return found;
}

void RecipientsInput::changed()
{
    if (onChanged)
        onChanged();
}

} // namespace kv::sendmail
