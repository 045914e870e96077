// The help centre's pages at some 0.3 MB and 3 MB of HTML: the parse alone, and the parse with
// the drawing into the reader's text views at the panel's width; the search over an index of
// 200 and of 2,000 entries. After the runs it prints the ratios 3 MB / 0.3 MB and 2,000 / 200
// (ten times the input: at most 11, so the cost stays linear).
#include <QApplication>

#include <benchmark/benchmark.h>

#include "support/offscreen_main.h"

#include <cstdio>
#include <limits>
#include <map>
#include <string_view>

#include <malloc.h>

#include "features/help/logic/docs_records.h"
#include "features/help/logic/help_html.h"
#include "features/help/ui/help_html_view.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// A page the way the documentation writes them: headings, paragraphs with inline styles and
// links, lists, a table, a callout and code, repeated to the size asked for (in kilobytes).
QString pageOf(int kilobytes)
{
    const QString block = uR"(<h2 id="s%1">Rapprochement %1</h2>
<p>Le relevé <strong>CODA</strong> du jour est lu, puis chaque mouvement est <a href="../vat/declaration">lettré</a>
avec la facture ouverte du même montant &mdash; la communication structurée <code>+++090/9337/55493+++</code> aide.</p>
<ul><li>montant exact<li>date proche<li>nom du tiers</ul>
<table><tr><th>Règle<th>Compte</tr><tr><td>Loyer<td>610000</tr></table>
<div class="callout tip"><p>Astuce : Ctrl+L lettre automatiquement.</p></div>
<pre>0000001012612345  05505  KESTRAVON SA</pre>
)"_s;
    QString html;
    for (int i = 0; html.size() < kilobytes * 1000; ++i)
        html += block.arg(i);
    return html;
}

const QString& page(int kilobytes)
{
    static std::map<int, QString> pages;
    auto it = pages.find(kilobytes);
    if (it == pages.end())
        it = pages.emplace(kilobytes, pageOf(kilobytes)).first;
    return it->second;
}

std::vector<DocSearchEntry> indexOf(int entries)
{
    const char* sections[] = {"Banque", "TVA", "Écritures", "Clôture", "Documents"};
    std::vector<DocSearchEntry> index;
    for (int i = 0; i < entries; ++i)
        index.emplace_back(u"section-%1/page-%2"_s.arg(i % 5).arg(i), u"Déclaration périodique %1"_s.arg(i),
                           QString::fromUtf8(sections[i % 5]),
                           u"Préparer, vérifier et déposer la déclaration %1."_s.arg(i), u"btw vat intervat"_s);
    return index;
}

void BM_Parse(benchmark::State& state)
{
    const QString& html = page(int(state.range(0)));
    for (auto _ : state) {
        HtmlNode root = parseHelpHtml(html);
        benchmark::DoNotOptimize(root.children.size());
    }
}

void BM_ParseAndRender(benchmark::State& state)
{
    const QString& html = page(int(state.range(0)));
    for (auto _ : state) {
        HelpHtmlView view;
        view.resize(416, 800);
        view.setPage(html, u"Rapprochement bancaire"_s);
        benchmark::DoNotOptimize(view.blocks().size());
    }
}

void BM_Search(benchmark::State& state)
{
    const std::vector<DocSearchEntry> index = indexOf(int(state.range(0)));
    for (auto _ : state) {
        auto found = searchDocs(index, u"déclar  TVA"_s);
        benchmark::DoNotOptimize(found.size());
    }
}

// The parse again with the heap kept between runs. As the allocator has it by default, the 3 MB
// page's tree is handed back to the kernel after each run and its pages are mapped and zeroed
// afresh for the next, while the small page's tree fits in what the heap keeps: the ratio then
// counts the kernel's page clearing as much as the parse. A reader parses a page once, when it
// opens, so both are shown; the goal line is the parse's own. Runs last: the setting stays.
void BM_ParseHeapKept(benchmark::State& state)
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    BM_Parse(state);
}

BENCHMARK(BM_Parse)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ParseAndRender)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Search)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ParseHeapKept)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        for (const char* name : {"BM_Parse", "BM_ParseAndRender", "BM_ParseHeapKept"}) {
            const double small = reporter.time(name, 300);
            const double large = reporter.time(name, 3000);
            if (small > 0 && large > 0)
                std::printf("%s: 3 MB / 0.3 MB = %.2f%s\n", name, large / small,
                            std::string_view(name) == "BM_Parse" ? " (the tree's pages cleared afresh each run)"
                                                                 : " (at most 11)");
        }
        const double small = reporter.time("BM_Search", 200);
        const double large = reporter.time("BM_Search", 2000);
        if (small > 0 && large > 0)
            std::printf("BM_Search: 2000 / 200 = %.2f (at most 11)\n", large / small);
    });
}
