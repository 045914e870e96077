/*
 * Produces the tone, the reason texts and the one-line summary shown for a suspected duplicate.
 * The functions keep no state; the shorter describeDuplicate only supplies the current formats to
 * the longer one.
 */
#include "features/documents/logic/duplicate_labels.h"

#include <QSet>

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

DuplicateLevelTone duplicateLevelColor(const QString& level)
{
    return level == u"exact" ? DuplicateLevelTone::error : DuplicateLevelTone::warning;
}

QStringList duplicateReasonLabels(const QStringList& reasons)
{
    // The set holds the codes still to be shown, while the list supplies the order, which a set
    // does not keep. Given same_number, close_date, same_amount, same_number, the pair leaves the
    // set first, then same_number is shown once because its second removal fails.
    QSet<QString> left(reasons.begin(), reasons.end());
    QStringList out;
    if (left.contains(u"same_amount"_s) && left.contains(u"close_date"_s)) {
        left.remove(u"same_amount"_s);
        left.remove(u"close_date"_s);
        out << Strings::of(u"imports.reason.same_amount_close_date"_s);
    }
    for (const QString& code : reasons) {
        if (!left.remove(code))
            continue;
        const QString key = u"imports.reason."_s + code;
        const QString text = Strings::of(key);
        out << (text == key ? QString(code).replace(u'_', u' ') : text);
    }
    return out;
}

QString describeDuplicate(const DuplicateCandidate& candidate, const docdetails::AmountFormat& amounts,
                          const DateFormat& dates)
{
    const QString label = candidate.shortLabel();
    QStringList parts{label};
    const QString party = candidate.counterparty.name.value_or(QString());
    if (!party.isEmpty() && party != label)
        parts << party;
    // Trimming removes the space left behind when the currency is present but empty; a missing
    // currency reads "EUR".
    if (candidate.amountGross)
        parts << QString(amounts(*candidate.amountGross) + u' ' + candidate.currency.value_or(u"EUR"_s)).trimmed();
    if (candidate.date)
        parts << dates.format(*candidate.date);
    return parts.join(u" · "_s);
}

QString describeDuplicate(const DuplicateCandidate& candidate)
{
    return describeDuplicate(candidate, docdetails::AmountFormat::current(), dateFormat());
}

} // namespace kv
