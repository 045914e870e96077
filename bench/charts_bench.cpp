// What painting the dashboard's monthly charts costs against Qt Charts drawing the same data at
// the same size, in one run, as ratios a slower machine keeps: bars and areas over 12 and 120
// months, painted offscreen by us and by QBarSeries / QAreaSeries; goal at most 1.0 each.
#include <QApplication>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "features/dashboard/ui/monthly_chart.h"
#include "theme/palette.h"

using namespace kv;
using namespace kv::dashboard;
using namespace Qt::StringLiterals;

namespace {

// Draws the same monthly figures with our MonthlyChart and with Qt Charts and prints the time of
// one over the other. monthsOf makes the figures, ours and qtCharts each build their widget
// untimed, and both end in paint, which fixes size, image format and frame count for the two
// sides. main goes through 12 and 120 months, as bars and as areas.
constexpr QSize kSize(1100, 220);
constexpr int kFrames = 20;

// Keeps the shortest of three runs, the one least disturbed by other work on the machine; the
// starting value is simply larger than any real run, in seconds.
template <typename F>
double bestOf3(F&& work)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The two lists run in parallel: names[i] belongs to figures[i].
struct Months {
    QStringList names;
    std::vector<MonthFigures> figures;
};

Months monthsOf(int count)
{
    Months months;
    for (int i = 0; i < count; ++i) {
        // Months count from January 2015, so i = 13 gives "2016-02".
        months.names << u"%1-%2"_s.arg(2015 + i / 12).arg(i % 12 + 1, 2, 10, QChar(u'0'));
        // The remainders scatter the values without randomness, so each run draws the same chart:
        // revenue stays within 100000 to 149999 units, expenses within 80000 to 119999.
        months.figures.push_back(
            {Decimal::fromUnits(100000 + (i * 7919) % 50000, 2), Decimal::fromUnits(80000 + (i * 104729) % 40000, 2)});
    }
    return months;
}

// The result is the time of kFrames frames, not of one. Clearing the image and opening the painter
// are included, equally for both sides.
double paint(QWidget& widget)
{
    widget.resize(kSize);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    return bestOf3([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            image.fill(Qt::white);
            QPainter painter(&image);
            widget.render(&painter);
        }
    });
}

double ours(const Months& months, MonthlyChart::Kind kind)
{
    MonthlyChart chart(kind, months.names, months.figures, Palette::current().success(), Palette::current().accent());
    // Marks the middle month as hovered, index 6 of 12, before any frame is drawn; the Qt chart
    // gets no such state.
    chart.setHovered(int(months.figures.size()) / 2);
    return paint(chart);
}

double qtCharts(const Months& months, MonthlyChart::Kind kind)
{
    auto* chart = new QChart;
    // Without animations each frame shows the finished chart.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    if (kind == MonthlyChart::Kind::bars) {
        auto* revenue = new QBarSet(u"revenue"_s);
        auto* expenses = new QBarSet(u"expenses"_s);
        for (const auto& month : months.figures) {
            *revenue << month.revenue.toDouble();
            *expenses << month.expenses.toDouble();
        }
        auto* series = new QBarSeries;
        series->append(revenue);
        series->append(expenses);
        chart->addSeries(series);
    } else {
        // Areas need one series per figure, revenue first; the line's x is the month's index.
        for (const bool revenue : {true, false}) {
            auto* upper = new QLineSeries;
            for (int i = 0; i < int(months.figures.size()); ++i)
                upper->append(
                    i, (revenue ? months.figures[std::size_t(i)].revenue : months.figures[std::size_t(i)].expenses)
                           .toDouble());
            chart->addSeries(new QAreaSeries(upper));
        }
    }
    // Must follow addSeries, because the default axes are made from the series the chart already
    // holds.
    chart->createDefaultAxes();
    // The view takes ownership of the chart, which owns its series, so all of it goes when the
    // view leaves scope.
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    return paint(view);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, as that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-34s %10s %10s %8s\n", "chart", "ours (s)", "Qt Charts", "ratio");
    for (const int count : {12, 120}) {
        const Months months = monthsOf(count);
        for (const auto kind : {MonthlyChart::Kind::bars, MonthlyChart::Kind::area}) {
            const double mine = ours(months, kind);
            const double theirs = qtCharts(months, kind);
            const double ratio = mine / theirs;
            // The temporary UTF-8 bytes live until the end of this statement, long enough for
            // printf to read them.
            std::printf("%-34s %10.4f %10.4f %8.2f  (goal <= 1.0) %s\n",
                        (u"%1, %2 months"_s.arg(kind == MonthlyChart::Kind::bars ? u"bars"_s : u"area"_s).arg(count))
                            .toUtf8()
                            .constData(),
                        mine, theirs, ratio, ratio <= 1.0 ? "met" : "MISSED");
        }
    }
    return 0;
}
