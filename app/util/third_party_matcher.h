#pragma once
// Finds, among a dossier's third parties, the one a document's counterparty most likely is:
// by VAT number, then enterprise digits, then IBAN, then a close enough name. Pure: no state,
// no service call. The records layer sits above this one, so candidates come in as the four
// texts the matcher reads and the match names the candidate by its position.
#include <QList>
#include <QString>

#include <optional>

namespace kv {

struct MatchCandidate {
    std::optional<QString> vatNumber;
    std::optional<QString> enterpriseNumber;
    std::optional<QString> iban;
    std::optional<QString> name;
};

struct ThirdPartyMatch {
    qsizetype index = -1; // position in the candidate list
    QString reason;       // "vat", "enterprise", "iban" or "name"
    bool operator==(const ThirdPartyMatch&) const = default;
};

namespace ThirdPartyMatcher {

std::optional<ThirdPartyMatch> find(const QList<MatchCandidate>& candidates,
                                    const std::optional<QString>& enterpriseNumber,
                                    const QList<std::optional<QString>>& ibans, const std::optional<QString>& name,
                                    const std::optional<QString>& vatNumber);

// 1 - edit distance / longer length; 0 when either is empty, 1 when equal.
double similarity(const QString& a, const QString& b);
// Lower case, common accents folded, legal-form words and punctuation dropped.
QString normalizeName(const std::optional<QString>& name);
// The digits of a VAT or enterprise number; Belgian (or unprefixed) nine digits get their
// leading zero back so both forms of one company compare equal.
QString enterpriseDigits(const std::optional<QString>& number);
// Upper case, letters and digits only (for VAT numbers and IBANs).
QString cleanIban(const std::optional<QString>& text);

} // namespace ThirdPartyMatcher
} // namespace kv
