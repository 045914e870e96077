/*
 * Turns fiscal years into display rows: it sorts them, words the range, then picks status, tone
 * and note from whether the year is closed.
 */
#include "features/company_data/logic/fiscal_year_rows.h"

#include <QLocale>

#include <algorithm>

#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

std::vector<FiscalYearRow> fiscalYearRows(std::vector<FiscalYear> years, const QString& datePattern,
                                          const QString& zone)
{
    // Stable, so years that start on the same day keep the order they came in.
    std::stable_sort(years.begin(), years.end(),
                     [](const FiscalYear& a, const FiscalYear& b) { return a.startsOn.date() > b.startsOn.date(); });
    // The C locale keeps digits and any month names the same whatever the system's language; the
    // pattern alone decides the layout.
    const QLocale c = QLocale::c();
    std::vector<FiscalYearRow> rows;
    for (FiscalYear& y : years) {
        FiscalYearRow row;
        row.range = c.toString(y.startsOn.date(), datePattern) + u"  →  "_s + c.toString(y.endsOn.date(), datePattern);
        row.periods = int(y.periods.size());
        if (y.isClosed) {
            row.statusKey = u"settings.fy_closed"_s;
            row.tone = Tone::slate;
            if (y.closedAt)
                row.note =
                    Strings::of(u"company.year_closed_note"_s,
                                {{u"date"_s, c.toString(UserTime::wallIn(zone, *y.closedAt).date(), datePattern)}});
        } else {
            row.statusKey = u"settings.fy_open"_s;
            row.tone = Tone::green;
            // Locked periods are noted for open years alone; a closed year's note is its closing
            // day, or empty when that is not known.
            const auto locked =
                std::count_if(y.periods.begin(), y.periods.end(), [](const Period& p) { return p.isLocked; });
            if (locked > 0)
                row.note =
                    Strings::plural(u"settings.fy_locked_periods"_s, locked, {{u"n"_s, QString::number(locked)}});
        }
        // Moved last: everything above still reads y.
        row.year = std::move(y);
        rows.push_back(std::move(row));
    }
    return rows;
}

QString countryPackName(const QString& pack) { return wordText(u"country."_s, pack); }

} // namespace kv
