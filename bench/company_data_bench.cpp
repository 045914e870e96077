// The dossier settings' heavy parts. The company sheet card with 20 and with 2,000
// establishments: its first offscreen paint with the establishments closed, then opened; the
// ratios 2,000 / 20 are printed after the runs (closed: at most 1.3, opened: at most 110). The
// automatic-entry page's four account pickers over 500 and 5,000 accounts: their first paint,
// and one keystroke in a picker (the options it offers); the ratio 5,000 / 500 at most 11.
#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include "support/offscreen_main.h"

#include <cstdio>

#include "kit/controls/company_sheet_card.h"
#include "kit/fields/account_picker.h"
#include "models/bookkeeping.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Measures how the company sheet card and the account pickers grow with their data. sheetWith and
// accounts make that data before the timed loops; three of the benchmarks build their widgets anew
// on each pass and render them into an image, while the keystroke one keeps a single picker. main
// then prints large over small for each, reading the times by the names and sizes registered above
// it.
SheetResponse sheetWith(int establishments)
{
    nlohmann::ordered_json sheet = {
        {"name", "ACME SA"},
        {"enterprise_number", "0123456749"},
        {"status", "AC"},
        {"address", {{"street", "Rue Haute"}, {"house_number", "12"}, {"postal_code", "1000"}, {"city", "Bruxelles"}}},
        {"contacts", {{"phone", "+32 2 555 01 00"}, {"website", "www.acme.be"}}},
        {"nace_codes", {{{"code", "62010"}, {"classification", "MAIN"}}}},
        {"establishments", nlohmann::ordered_json::array()}};
    // Each establishment gets its own number and name: n = 7 is "2.100000007", "Shop 7".
    for (int n = 0; n < establishments; ++n)
        sheet["establishments"].push_back({{"number", "2." + std::to_string(100000000 + n)},
                                           {"name", "Shop " + std::to_string(n)},
                                           {"address_line", "Rue du Commerce " + std::to_string(n) + ", 1000 Bruxelles"},
                                           {"start_date", "2015-06-01"}});
    return SheetResponse::fromJson(nlohmann::ordered_json{{"sheet", sheet}});
}

// Numbers run upwards from 400000, to 404999 for 5,000 accounts, so each starts with the "4" that
// BM_PickerKeystroke types and none is ruled out by its first digit. Ids start at 1.
std::vector<Account> accounts(int n)
{
    std::vector<Account> all;
    all.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Account a;
        a.id = i + 1;
        a.number = QString::number(400000 + i);
        a.label = u"Compte "_s + QString::number(i);
        all.push_back(a);
    }
    return all;
}

// Building and destroying the card are timed with its paint; the parsed answer is shared by all
// passes.
void BM_SheetClosed(benchmark::State& state)
{
    const SheetResponse answer = sheetWith(int(state.range(0)));
    QImage canvas(1000, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CompanySheetCard card(answer, {.zone = u"Europe/Brussels"_s, .embedded = false});
        card.resize(canvas.size());
        card.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
}

void BM_SheetOpened(benchmark::State& state)
{
    const SheetResponse answer = sheetWith(int(state.range(0)));
    QImage canvas(1000, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CompanySheetCard card(answer, {.zone = u"Europe/Brussels"_s, .embedded = false});
        card.resize(canvas.size());
        // The card is new on each pass, so one click always meets the same starting state. The
        // button is looked up by object name and used at once, so this name must stay the one the
        // card gives it.
        card.findChild<QToolButton*>(u"sheetEstablishments"_s)->click();
        // Rendered after the click, so the image holds the card as the click left it.
        card.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
}

void BM_PickersFirstPaint(benchmark::State& state)
{
    const std::vector<Account> all = accounts(int(state.range(0)));
    QImage canvas(1000, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        // The layout makes the page the parent of each picker, so all four are deleted with the
        // page at the end of the pass, within the measured time.
        for (int n = 0; n < 4; ++n)
            column->addWidget(new AccountPicker(all, [](const Account&) {}));
        page.resize(canvas.size());
        page.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
}

// Unlike the first-paint benchmark, building the picker stays outside the loop; a pass is setting
// the text, opening the options and closing them.
void BM_PickerKeystroke(benchmark::State& state)
{
    const std::vector<Account> all = accounts(int(state.range(0)));
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* picker = new AccountPicker(all, [](const Account&) {});
    column->addWidget(picker);
    page.resize(600, 200);
    page.show();
    for (auto _ : state) {
        picker->field()->setText(u"4"_s);
        picker->openOptions();
        benchmark::DoNotOptimize(picker->panel());
        // Closed again so that the next pass has to open the options anew.
        picker->closeOptions();
    }
}

// The two sizes of each benchmark are repeated in main's ratio calls and must stay the same in
// both places.
BENCHMARK(BM_SheetClosed)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SheetOpened)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PickersFirstPaint)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PickerKeystroke)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        // Prints nothing unless both times are above zero. With 2 ms for the small size and 18 ms
        // for the large, it shows 9.00.
        const auto ratio = [&](const char* name, int small, int large, double most) {
            const double a = reporter.time(name, small);
            const double b = reporter.time(name, large);
            if (a > 0 && b > 0)
                std::printf("%s: %d / %d = %.2f (at most %.1f)\n", name, large, small, b / a, most);
        };
        // 2,000 is a hundred times 20, yet the closed card may take only 1.3 times as long: its
        // cost must hardly depend on the establishments it does not show. Opened, up to 110 times
        // is accepted, a little over proportional.
        ratio("BM_SheetClosed", 20, 2000, 1.3);
        ratio("BM_SheetOpened", 20, 2000, 110);
        // Ten times the accounts may cost at most eleven times the time, again roughly
        // proportional growth.
        ratio("BM_PickersFirstPaint", 500, 5000, 11);
        ratio("BM_PickerKeystroke", 500, 5000, 11);
    });
}
