/*
 * Turns a suspected duplicate pair into the words of its row and of the message that follows. The
 * score picks a level, which in turn picks the tone; labels and messages come from the pair's
 * documents, the string catalogue and the formats handed in. Nothing is kept between calls.
 */
#include "features/compliance/logic/quality_pairs.h"

#include "l10n/strings.h"
#include "models/duplicate_candidate.h"

using namespace Qt::StringLiterals;

namespace kv::quality {

namespace {
constexpr std::int64_t kExactFrom = 90;
}

// A score of 90 gives "exact" and 89 gives "probable"; pairTone() goes through this word, so badge
// text and colour cannot disagree.
QString pairLevel(std::int64_t score) { return score >= kExactFrom ? u"exact"_s : u"probable"_s; }

DuplicateLevelTone pairTone(std::int64_t score) { return duplicateLevelColor(pairLevel(score)); }

QString pairScoreText(std::int64_t score)
{
    return Strings::of(u"imports.duplicate.score"_s, {{u"score"_s, QString::number(score)}});
}

QString pairDocumentLabel(const ImportedDocument& document, const Formats& formats)
{
    const QString label = document.shortLabel();
    QStringList parts{label};
    const QString party = document.thirdPartyName.value_or(QString());
    // The party is left out when the short label already is the party's name, which would
    // otherwise stand twice in the line.
    if (!party.isEmpty() && party != label)
        parts << party;
    parts << formatAmount(document.amountGross.toDecimal(), formats.amounts.style, formats.amounts.language);
    if (document.documentDate && document.documentDate->isValid())
        parts << formats.dates.format(*document.documentDate);
    return parts.join(u" · "_s);
}

QString pairReasonsLine(const QStringList& reasons) { return duplicateReasonLabels(reasons).join(u" · "_s); }

DuplicateCandidate pairCandidate(const DuplicatePair& pair)
{
    return DuplicateCandidate::fromDocument(pair.b, int(pair.score), pair.reasons);
}

QString pairMergedMessage(const MergeResult& result, const DuplicatePair& pair)
{
    const QString target = result.targetLabel();
    // The merge result may come without a label for its target; document b then names it.
    return Strings::of(u"documents.duplicates.merged_snack"_s,
                       {{u"ref"_s, target.isEmpty() ? pair.b.shortLabel() : target}});
}

QString pairDismissedMessage(const DuplicatePair& pair)
{
    return Strings::of(u"documents.duplicates.dismissed_snack"_s, {{u"ref"_s, pair.b.shortLabel()}});
}

} // namespace kv::quality
