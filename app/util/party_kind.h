#pragma once
// Decides whether a third party is a private individual or a business, from its name and
// numbers, and says why (a translation key). Pure, with built-in word lists.
#include <QString>

#include <optional>

namespace kv {

enum class PartyKind { pro, person };

struct PartyKindGuess {
    PartyKind kind;
    QString reasonKey;         // "pk.reason.*"
    bool explicitMark = false; // true only when the party is marked as a natural person
    bool operator==(const PartyKindGuess&) const = default;
};

PartyKindGuess guessPartyKind(const std::optional<QString>& enterpriseNumber, const std::optional<QString>& name,
                              const std::optional<QString>& vatNumber, bool isNaturalPerson = false);

namespace detail {
// Accents of the Latin-1 letters removed, then upper-cased.
QString foldName(const QString& text);
} // namespace detail

} // namespace kv
