#pragma once
// What the fiscal-years card shows of each year: latest first, with its status and the note
// beside it. The years are calendar dates and are shown as they are; only the closing, an
// instant, is turned into the user's day.
#include <QString>

#include <optional>
#include <vector>

#include "models/company.h"
#include "util/tone.h"

namespace kv {

struct FiscalYearRow {
    FiscalYear year;
    QString range; // "01/01/2025  →  31/12/2025"
    int periods = 0;
    QString statusKey; // "settings.fy_closed" or "settings.fy_open"
    Tone tone = Tone::green;
    QString note; // the closing day, or how many periods are locked; empty for none
};

// `datePattern`: the interface language's; `zone`: the user's.
std::vector<FiscalYearRow> fiscalYearRows(std::vector<FiscalYear> years, const QString& datePattern,
                                          const QString& zone);

// The name of a dossier's country pack in the interface language ("Belgique" for "BE"); a pack
// the catalogue does not name yet reads as its own code, never as a catalogue key.
QString countryPackName(const QString& pack);


} // namespace kv
