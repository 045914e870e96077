/*
 * Turns a parsed link into a path and compares paths with route patterns word by word.
 */
#include "shell/link_route.h"

namespace kv {

QString linkPath(const QxPanelTarget& link)
{
    return link.company ? link.action + QLatin1Char('/') + *link.company : link.action;
}

bool linkPathMatches(QStringView pattern, QStringView path)
{
    const auto wanted = pattern.split(QLatin1Char('/'));
    const auto words = path.split(QLatin1Char('/'));
    if (wanted.size() != words.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // Checked before the wildcard: "company/" splits into "company" and an empty word, which
        // even "*" refuses.
        if (words[i].isEmpty())
            return false;
        if (wanted[i] != u"*" && wanted[i] != words[i])
            return false;
    }
    return true;
}

} // namespace kv
