#pragma once
// Initials shown in the round badges of search hits and catalogue cards.
#include <QString>
#include <QStringList>

namespace kv::detail {

// The first `count` characters of `text`, never cutting a surrogate pair in half.
inline QString leadingCharacters(const QString& text, int count)
{
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

// Two letters for a name: the first letters of its first two words, or the first
// two letters of a single word; "?" for a blank name. Any run of white space
// separates words.
inline QString badgeInitials(const QString& name)
{
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return leadingCharacters(words.front(), 2).toUpper();
    return (leadingCharacters(words.at(0), 1) + leadingCharacters(words.at(1), 1)).toUpper();
}

} // namespace kv::detail
