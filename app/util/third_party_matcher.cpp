/*
 * Matches a document's counterparty to a candidate by trying the strongest evidence first and
 * returning at the first success. find() brings both sides of a comparison to one form with the
 * same helper (cleanIban, enterpriseDigits or normalizeName), so spacing, punctuation and case do
 * not matter. Names are the only fuzzy step: they are scored by similarity(), and the best score
 * must reach a threshold.
 */
#include "util/third_party_matcher.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace kv::ThirdPartyMatcher {

namespace {

QString lettersAndDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Levenshtein distance by rows: prev[j] is the cost of turning the first i-1 characters of `a`
// into the first j of `b`. Two rows are enough because a cell needs only its left, upper and
// upper-left neighbours. After the last swap the finished row is in `prev`, which is why the
// result is read there.
qsizetype editDistance(const QString& a, const QString& b)
{
    std::vector<qsizetype> prev(b.size() + 1), cur(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
        }
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

} // namespace

QString cleanIban(const std::optional<QString>& text) { return text ? lettersAndDigits(text->toUpper()) : QString(); }

QString enterpriseDigits(const std::optional<QString>& number)
{
    if (!number)
        return QString();
    QString digits;
    for (const QChar c : *number)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // The country prefix is looked for in the cleaned form, so "be 0123..." and "BE-0123..." count
    // as Belgian too. "BE123456789" becomes "0123456789", while "DE123456789" keeps nine digits
    // and cannot equal that Belgian number.
    const QString cleaned = cleanIban(number);
    if (cleaned.size() >= 2 && isAsciiLetter(cleaned.at(0)) && isAsciiLetter(cleaned.at(1))
        && !cleaned.startsWith(u"BE"))
        return digits; // a foreign number keeps its digits as they are
    return digits.size() == 9 ? u'0' + digits : digits;
}

QString normalizeName(const std::optional<QString>& name)
{
    static const QRegularExpression legalForms(QStringLiteral(
        "\\b(sa|nv|sprl|bvba|srl|scrl|cvba|cv|asbl|vzw|sas|sarl|gmbh|ltd|llc|inc|snc|vof|comm\\.v|commv|sc|bv)\\b"));
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    if (!name)
        return QString();
    QString s = name->toLower();
    static const struct {
        const char16_t* from;
        char16_t to;
    } folds[] = {{u"éèêë", u'e'}, {u"àâä", u'a'}, {u"ôö", u'o'}, {u"ûüù", u'u'}, {u"îï", u'i'}, {u"ç", u'c'}};
    // Accents must be folded before `others` runs, which would otherwise turn "é" into a blank and
    // split the word. Legal forms go before punctuation because "comm.v" is recognised by its dot.
    // "Café Léon SPRL" ends as "cafe leon".
    for (QChar& c : s)
        for (const auto& f : folds)
            if (QStringView(f.from).contains(c))
                c = QChar(f.to);
    s.replace(legalForms, QStringLiteral(" "));
    s.replace(others, QStringLiteral(" "));
    return s.trimmed();
}

double similarity(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    if (a == b)
        return 1.0;
    return 1.0 - double(editDistance(a, b)) / double(std::max(a.size(), b.size()));
}

std::optional<ThirdPartyMatch> find(const QList<MatchCandidate>& candidates,
                                    const std::optional<QString>& enterpriseNumber,
                                    const QList<std::optional<QString>>& ibans, const std::optional<QString>& name,
                                    const std::optional<QString>& vatNumber)
{
    const QString vat = cleanIban(vatNumber);
    // An empty VAT number is skipped, since it would equal that of any candidate without one.
    if (!vat.isEmpty())
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (cleanIban(candidates[i].vatNumber) == vat)
                return ThirdPartyMatch{i, QStringLiteral("vat")};

    const QString fromEnterprise = enterpriseDigits(enterpriseNumber);
    // Without enterprise digits, those of the VAT number stand in, and `reason` then says "vat".
    // This catches the same company written with and without its prefix, which the full VAT
    // comparison above misses.
    const QString digits = fromEnterprise.isEmpty() ? enterpriseDigits(vatNumber) : fromEnterprise;
    if (digits.size() >= 8) {
        const QString reason = fromEnterprise.isEmpty() ? QStringLiteral("vat") : QStringLiteral("enterprise");
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (enterpriseDigits(candidates[i].enterpriseNumber) == digits
                || enterpriseDigits(candidates[i].vatNumber) == digits)
                return ThirdPartyMatch{i, reason};
    }

    // The document's IBANs are tried in their own order, so an earlier IBAN wins over an earlier
    // candidate. Texts under 15 characters are too short to be an IBAN and are passed over.
    for (const auto& iban : ibans) {
        const QString cleaned = cleanIban(iban);
        if (cleaned.size() < 15)
            continue;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (cleanIban(candidates[i].iban) == cleaned)
                return ThirdPartyMatch{i, QStringLiteral("iban")};
    }

    const QString wanted = normalizeName(name);
    if (wanted.size() >= 3) {
        qsizetype best = -1;
        double bestScore = -1.0;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const double score = similarity(wanted, normalizeName(candidates[i].name));
            // The strict comparison keeps the first of several equally close candidates.
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        // One wrong letter in seven scores 1 - 1/7 = 0.857 and matches; one in six scores 0.833
        // and does not.
        if (best >= 0 && bestScore >= 0.85)
            return ThirdPartyMatch{best, QStringLiteral("name")};
    }
    return std::nullopt;
}

} // namespace kv::ThirdPartyMatcher
