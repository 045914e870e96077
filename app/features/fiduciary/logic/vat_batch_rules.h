#pragma once
// The firm's batch of VAT returns without a screen: the year and period it opens on, the years
// offered, what each dossier's line says (its return, none, or a VAT year that could not be
// read) and which lines may be ticked.
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "models/vat.h"
#include "util/appearance.h"

namespace kv {

// At most this many dossiers' VAT years are asked at once; the lines keep the firm's order.
inline constexpr int kBatchReadsInFlight = 4;

struct VatBatchStart {
    int year = 0;
    int period = 1;
};
// January opens on period 1 of the year before; otherwise the quarter the month closes.
VatBatchStart vatBatchStart(QDate today);
// This year and the two before, ascending.
QList<int> vatBatchYears(QDate today);

enum class BatchLineState {
    unread,     // the dossier's VAT year could not be read: offered again, never "no return"
    noReturn,   // no card of that number, or a card without a return
    notReady,   // a return not validated nor filed
    selectable, // a validated or filed return
};

struct BatchLine {
    QString token;
    QString name;
    BatchLineState state = BatchLineState::noReturn;
    std::int64_t declarationId = 0;
    QString subtitle;
};

// The line of one dossier; `year` none when its VAT year could not be read.
BatchLine batchLine(const QString& token, const QString& name, const std::optional<VatYear>& year, int period,
                    NumberFormatStyle style, const QString& language);

// Ticks or unticks `id`, keeping the order of ticking.
void tickBatch(std::vector<std::int64_t>& selected, std::int64_t id, bool on);

} // namespace kv
