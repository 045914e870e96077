/*
 * Keeps a remembered account as JSON and brings it back, builds one from a signed-in user, and
 * works out the initials for its avatar. fromUser makes the first record, copyWith derives later
 * states from it without touching the original, and toJson and fromJson share the member names and
 * the form of the time. Reading is strict about two things, the object and its id; the rest falls
 * back to defaults.
 */
#include "mobile/logic/saved_account.h"

#include <QRegularExpression>

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// The stored form of the last use: local time without a zone, with milliseconds.
const QString kLocalStamp = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;
} // namespace

SavedAccount SavedAccount::copyWith(bool needsSignInNow, std::optional<QString> newName,
                                    std::optional<QString> newEmail, std::optional<QString> newFirm,
                                    std::optional<QDateTime> newLastUsed) const
{
    SavedAccount copy = *this;
    copy.needsSignIn = needsSignInNow;
    // Only nullopt keeps the old name: a present but empty string replaces it.
    if (newName)
        copy.name = *newName;
    if (newEmail)
        copy.email = *newEmail;
    if (newFirm)
        copy.firm = newFirm;
    if (newLastUsed)
        copy.lastUsed = newLastUsed;
    return copy;
}

QString nameInitials(const QString& name)
{
    // Built once and shared by later calls. Runs of blanks count as one separator, so "  anna
    // maria smit " gives "AM" and a single word gives one letter.
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        initials += words[i].left(1).toUpper();
    return initials;
}

QString SavedAccount::initials() const
{
    const QString fromName = nameInitials(name);
    if (!fromName.isEmpty())
        return fromName;
    if (!email.isEmpty())
        return email.left(1).toUpper();
    return u"?"_s;
}

Json SavedAccount::toJson() const
{
    Json json = Json::object();
    json["id"] = json::toUtf8(id);
    json["name"] = json::toUtf8(name);
    json["email"] = json::toUtf8(email);
    json["firm"] = firm ? Json(json::toUtf8(*firm)) : Json(nullptr);
    // The stored form has no zone, so the time is made local first; a UTC value written as it
    // stands would read back shifted by the zone's offset.
    json["last_used"] = lastUsed ? Json(json::toUtf8(lastUsed->toLocalTime().toString(kLocalStamp))) : Json(nullptr);
    json["needs_sign_in"] = needsSignIn;
    return json;
}

SavedAccount SavedAccount::fromJson(const Json& json)
{
    if (!json.is_object())
        throw RecordReadError("a saved account is not an object");
    const Json* idValue = json::at(json, "id");
    if (json::absent(idValue))
        throw RecordReadError("a saved account has no id");
    SavedAccount account;
    account.id = json::textOf(idValue);
    const Json* nameValue = json::at(json, "name");
    // Unlike the id, a name that is no string, such as 12, becomes empty instead of "12".
    account.name = nameValue && nameValue->is_string() ? json::textOf(nameValue) : QString();
    const Json* emailValue = json::at(json, "email");
    account.email = emailValue && emailValue->is_string() ? json::textOf(emailValue) : QString();
    const Json* firmValue = json::at(json, "firm");
    if (firmValue && firmValue->is_string())
        account.firm = json::textOf(firmValue);
    const Json* used = json::at(json, "last_used");
    if (used && used->is_string()) {
        const std::optional<QDateTime> stamp = json::parseIsoDate(json::textOf(used));
        if (stamp && stamp->isValid())
            account.lastUsed = stamp->toLocalTime();
    }
    const Json* needs = json::at(json, "needs_sign_in");
    // The type is tested before get<bool>(), so 1 or "true" counts as false and cannot raise a
    // type error.
    account.needsSignIn = needs && needs->is_boolean() && needs->get<bool>();
    return account;
}

SavedAccount SavedAccount::fromUser(const CurrentUser& user)
{
    SavedAccount account;
    account.id = QString::number(user.id);
    account.name = user.name;
    account.email = user.email;
    // front() needs a non-empty list; without firms the member stays none.
    if (!user.firms.empty())
        account.firm = user.firms.front().name;
    return account;
}

} // namespace kv
