/*
 * Holds the security screen's small display rules as pure functions.
 */
#include "features/account_security/logic/security_rules.h"

#include <QStringList>

namespace kv {

QString groupedSecret(const QString& secret)
{
    constexpr int kGroup = 4;
    QStringList groups;
    // Ten characters "ABCDEFGHIJ" give "ABCD EFGH IJ": mid stops at the end of the text, and an
    // empty key gives an empty result.
    for (qsizetype at = 0; at < secret.size(); at += kGroup)
        groups.append(secret.mid(at, kGroup));
    return groups.join(u' ');
}

bool smsCardShown(bool available, bool on) { return available || on; }

std::optional<QString> smsBadge(const std::optional<QString>& phone)
{
    if (!phone || phone->trimmed().isEmpty())
        return std::nullopt;
    return phone->trimmed();
}

} // namespace kv
