// The quick panel's lists and counters that one keystroke on its home recomputes (the rows,
// the pinned and recent sections and the five counters) over 5,000 dossiers, beside a
// QSortFilterProxyModel filtering the same haystacks case-insensitively for the same typed
// text. Each is run over the keystrokes of a few queries; after one run the median times and
// their ratio panel / proxy are printed (goal: at most 2).
//
//   bench_panel_lists_bench
#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "panel_lists.h"
#include "support/median_time.h"

using namespace kv::panel;
using namespace Qt::StringLiterals;
using kvbench::medianMs;
using kvbench::timeMs;

namespace {

constexpr int kDossiers = 5000;

QList<QxDossier> dossiers()
{
    static const QStringList names{u"Brasserie"_s, u"Garage"_s, u"Boulangerie"_s, u"Café"_s,
                                   u"Atelier"_s,   u"Bureau"_s, u"Imprimerie"_s,  u"Électricité"_s};
    static const QStringList cities{u"Tournai"_s, u"Liège"_s, u"Namur"_s, u"Gent"_s, u"Mons"_s, u"Arlon"_s};
    QList<QxDossier> out;
    for (int i = 0; i < kDossiers; ++i) {
        QxDossier d;
        d.id = u"dossier-%1"_s.arg(i);
        d.name = names[i % names.size()] + u" Dupont-"_s + QString::number(i) + (i % 3 ? u" SRL"_s : u" S.A."_s);
        d.code = u"C%1"_s.arg(i, 4, 10, QChar(u'0'));
        d.vatNumber = u"BE 0%1.%2.%3"_s.arg(400 + i % 500).arg(100 + i % 900).arg(100 + (i * 7) % 900);
        d.enterpriseNumber = d.vatNumber->mid(3);
        d.legalForm = i % 3 ? u"SRL"_s : u"S.A."_s;
        d.city = cities[i % cities.size()];
        d.collaborators = {u"Sophie Lambert"_s};
        d.toProcess = i % 13;
        d.unread = i % 7 == 0 ? 2 : 0;
        if (i % 4)
            d.vatDue = u"2026-%1-20"_s.arg(1 + i % 12, 2, 10, QChar(u'0'));
        out.append(d);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<QxDossier> all = dossiers();
    const QList<QxFirm> firms;
    const std::optional<QString> activeFirm;
    const QStringList pins{u"dossier-7"_s, u"dossier-70"_s};
    const QStringList recents{u"dossier-12"_s, u"dossier-700"_s, u"dossier-7"_s};
    const QMap<QString, qint64> drafts;
    const std::optional<QxKpiFilter> noFilter;

    // Folded once, as the model does when an overview arrives.
    const QList<QString> folded = haystacksOf(all);
    QStringList haystacks;
    for (const QxDossier& d : all)
        haystacks.append(d.haystack());
    QStringListModel source(haystacks);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

    QStringList keystrokes;
    for (const QString& query : {u"brasserie"_s, u"dupont sa"_s, u"be0412"_s, u"liège"_s})
        for (int n = 1; n <= query.size(); ++n)
            keystrokes.append(query.left(n));

    std::vector<double> panel, qt;
    std::size_t rows = 0;
    int proxyRows = 0;
    for (int round = 0; round < 5; ++round)
        for (const QString& query : keystrokes) {
            panel.push_back(timeMs([&] {
                const QxListInputs in{firms, all, activeFirm, pins, recents, drafts, noFilter, query, &folded};
                rows += homeRows(in).size();
                rows += pinnedDossiers(in).size() + recentDossiers(in).size();
                rows += std::size_t(counters(in).toProcess);
            }));
            qt.push_back(timeMs([&] {
                proxy.setFilterFixedString(query);
                proxyRows += proxy.rowCount();
            }));
        }
    const double p = medianMs(panel);
    const double q = medianMs(qt);
    std::printf("panel lists and counters, %d dossiers: %.3f ms per keystroke (median of %zu)\n", kDossiers, p,
                panel.size());
    std::printf("QSortFilterProxyModel, same haystacks:   %.3f ms per keystroke\n", q);
    std::printf("ratio panel / proxy: %.2f (goal: at most 2)  [%zu %d]\n", p / q, rows % 7, proxyRows % 7);
    return 0;
}
