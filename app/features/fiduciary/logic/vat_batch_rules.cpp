/*
 * Works out where the VAT batch screen opens, describes each dossier's return in one line and
 * keeps the list of ticked returns. batchLine picks the card of the chosen period from a dossier's
 * VAT year and derives from it the state, the id and the subtitle; that id is what tickBatch adds
 * or removes. The ticked list belongs to the caller and is changed in place.
 */
#include "features/fiduciary/logic/vat_batch_rules.h"

#include <algorithm>

#include "features/fiduciary/logic/fidu_readers.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

VatBatchStart vatBatchStart(QDate today)
{
    const int month = today.month();
    if (month == 1)
        return {.year = today.year() - 1, .period = 1};
    // Integer division groups the months by three from February: February to April give 1, May to
    // July 2, August to October 3, November and December 4.
    return {.year = today.year(), .period = std::clamp((month - 2) / 3, 0, 3) + 1};
}

QList<int> vatBatchYears(QDate today) { return {today.year() - 2, today.year() - 1, today.year()}; }

BatchLine batchLine(const QString& token, const QString& name, const std::optional<VatYear>& year, int period,
                    NumberFormatStyle style, const QString& language)
{
    BatchLine line{.token = token, .name = name, .state = BatchLineState::noReturn, .declarationId = 0, .subtitle = {}};
    if (!year) {
        line.state = BatchLineState::unread;
        line.subtitle = Strings::of(u"fd.batch.unread"_s);
        return line;
    }
    const auto card = std::find_if(year->periods.begin(), year->periods.end(),
                                   [period](const VatPeriodCard& c) { return c.period == period; });
    // The end test must come first, as the iterator cannot be read there. The line still holds its
    // starting values, noReturn and id 0.
    if (card == year->periods.end() || !card->declaration) {
        line.subtitle = Strings::of(u"fd.batch.no_declaration"_s);
        return line;
    }
    const VatDeclaration& declaration = *card->declaration;
    const Json due = declaration.amountDue.toJson();
    const Json refund = declaration.amountRefund.toJson();
    // The id is set for a return that is not ready too, so an id above zero does not mean the line
    // may be ticked; `state` decides that.
    line.declarationId = declaration.id;
    line.state = declaration.status == u"validated" || declaration.status == u"submitted" ? BatchLineState::selectable
                                                                                          : BatchLineState::notReady;
    line.subtitle = Strings::of(u"fd.batch.declaration"_s)
                        .replace(u"{label}"_s, card->label)
                        .replace(u"{status}"_s, fdCodeLabel(u"vat.status."_s, declaration.status))
                        .replace(u"{due}"_s, fdAmount(&due, style, language))
                        .replace(u"{refund}"_s, fdAmount(&refund, style, language));
    return line;
}

void tickBatch(std::vector<std::int64_t>& selected, std::int64_t id, bool on)
{
    // Removing first prevents duplicates and moves an id ticked again to the end: ticking 5 in 5,
    // 7, 9 gives 7, 9, 5.
    selected.erase(std::remove(selected.begin(), selected.end(), id), selected.end());
    if (on)
        selected.push_back(id);
}

} // namespace kv
