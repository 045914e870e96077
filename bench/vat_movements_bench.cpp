// What one keystroke in the search of a grid's movements costs over 20,000 movements, against
// Qt's own filter: a QSortFilterProxyModel over a QStandardItemModel holding the same texts as
// shown (date and amounts formatted), searched in every column, case-blind, kept in date order.
// Both sides in one run; a keystroke is the search going from "klant 12" to "klant 123" or back,
// so neither side answers from what it kept. Our side also adds up what it keeps, as the
// dialog's total line does. Goal: at most 1.0.
#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <cstdio>
#include <cstdlib>

#include "features/vat/logic/vat_movements.h"
#include "support/best_of.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr int kKeystrokes = 10;

Json movementsAnswer(int count)
{
    Json lines = Json::array();
    for (int i = 0; i < count; ++i) {
        const int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        char date[16];
        std::snprintf(date, sizeof date, "2025-%02d-%02d", month, day);
        lines.push_back(Json{{"line_id", i + 1},
                             {"entry_id", 100000 + i},
                             {"entry_date", date},
                             {"journal", {{"code", i % 3 ? "VEN" : "ACH"}, {"type", "sales"}}},
                             {"number", i + 1},
                             {"reference", "VEN-" + std::to_string(i + 1)},
                             {"third_party", "Klant " + std::to_string(i % 1500)},
                             {"label", "Facture " + std::to_string(i + 1) + " prestations"},
                             {"account", {{"number", "451000"}, {"label", "TVA à payer"}}},
                             {"vat_code", "V21"},
                             {"base", double((i * 7919) % 100000) / 100.0},
                             {"amount", double((i * 104729) % 21000) / 100.0}});
    }
    return Json{{"grid", "54"}, {"grid_amount", 0}, {"computed_amount", 0},
                {"total", 0},   {"difference", 0},  {"movements", std::move(lines)}};
}

QString shownAmount(Decimal value) { return value.toString(2).replace(u'.', u','); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
    const VatGridDetail detail = VatGridDetail::fromJson(movementsAnswer(count));
    const VatMovementFormats formats{[](const QDateTime& d) { return d.date().toString(u"dd/MM/yyyy"_s); },
                                     shownAmount};
    const VatMovements movements(detail, formats);

    // The same texts, as the cells of a table model.
    QStandardItemModel model(count, 8);
    for (int row = 0; row < count; ++row) {
        const VatGridMovement& m = detail.movements[std::size_t(row)];
        const QString cells[] = {formats.date(m.entryDate),
                                 m.journalCode,
                                 m.formattedNumber(),
                                 m.thirdParty.value_or(QString()),
                                 m.label,
                                 m.accountNumber,
                                 m.base ? shownAmount(m.base->toDecimal()) : QString(),
                                 shownAmount(m.amount.toDecimal())};
        for (int column = 0; column < 8; ++column) {
            auto* item = new QStandardItem(cells[column]);
            if (column == 0)
                item->setData(m.entryDate, Qt::UserRole);
            model.setItem(row, column, item);
        }
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSortRole(Qt::UserRole);
    proxy.sort(0, Qt::AscendingOrder);

    const QString searches[] = {u"klant 12"_s, u"klant 123"_s};
    volatile std::size_t sink = 0;
    const double ours = kvbench::bestOf3([&] {
        for (int k = 0; k < kKeystrokes; ++k) {
            const std::vector<std::size_t> shown = movements.visible(searches[k % 2], VatMovementColumn::date, true);
            sink = sink + shown.size() + std::size_t(movements.sums(shown).vat.isZero());
        }
    });
    const double qt = kvbench::bestOf3([&] {
        for (int k = 0; k < kKeystrokes; ++k) {
            proxy.setFilterFixedString(searches[k % 2]);
            sink = sink + std::size_t(proxy.rowCount());
        }
    });
    const double ratio = ours / qt;
    std::printf("vat movements, %d lines, one keystroke: ours %.5f s, QSortFilterProxyModel %.5f s\n", count,
                ours / kKeystrokes, qt / kKeystrokes);
    std::printf("%-58s %7.2f  (goal <= 1.0) %s\n", "keystroke, ours / proxy model", ratio,
                ratio <= 1.0 ? "met" : "MISSED");
    return 0;
}
