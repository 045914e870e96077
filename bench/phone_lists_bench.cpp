// The phone's dossiers tab (the visible dossiers under each of its three filter chips) and
// its search tab (the matcher over dossiers, conversations and contacts), over 300 and 3,000
// dossiers with conversations and contacts in proportion, each over the keystrokes of a few
// queries. After one run the median times per keystroke and their ratio 3,000 / 300 are
// printed (goal: at most 11, the lists growing linearly).
//
//   bench_phone_lists_bench
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "mobile/logic/mobile_data.h"
#include "mobile/logic/mobile_lists.h"
#include "mobile/logic/mobile_search.h"
#include "support/median_time.h"

using namespace kv;
using namespace Qt::StringLiterals;
using kvbench::medianMs;
using kvbench::timeMs;

namespace {

// Every answer is computed from the dossier index, so two runs measure identical data. The token
// "d<i>" ties the company list, the inbox and the overview together: change its form in one and
// the other two no longer refer to the same dossiers.
class BenchSource final : public MobileDataSource {
public:
    explicit BenchSource(int dossiers) : m_n(dossiers) {}
    // None of these coroutines awaits anything, and a QCoro task starts as soon as it is called,
    // so each answer is ready when the call returns.
    QCoro::Task<std::vector<Company>> companies() override
    {
        static const QStringList names{u"Brasserie"_s, u"Garage"_s, u"Boulangerie"_s, u"Café"_s,
                                       u"Atelier"_s,   u"Bureau"_s, u"Imprimerie"_s,  u"Électricité"_s};
        static const QStringList cities{u"Tournai"_s, u"Liège"_s, u"Namur"_s, u"Gent"_s, u"Mons"_s, u"Arlon"_s};
        std::vector<Company> out;
        for (int i = 0; i < m_n; ++i) {
            Company c;
            c.publicToken = u"d%1"_s.arg(i);
            // The 8 trades and 6 cities cycle apart, so a pair comes back every 24 dossiers while
            // the number keeps each name unique: i = 12 gives "Atelier Dupont-12 S.A." in Tournai.
            c.name = names[i % names.size()] + u" Dupont-"_s + QString::number(i) + (i % 3 ? u" SRL"_s : u" S.A."_s);
            c.code = u"C%1"_s.arg(i, 4, 10, QChar(u'0'));
            // The offsets keep each group at three digits without padding: 400 to 899, then 100 to
            // 999 twice.
            c.enterpriseNumber = u"0%1.%2.%3"_s.arg(400 + i % 500).arg(100 + i % 900).arg(100 + (i * 7) % 900);
            c.vatNumber = u"BE"_s + c.enterpriseNumber->remove(u'.');
            c.city = cities[i % cities.size()];
            // These two tokens must be the ones firms() lists.
            c.firmPublicToken = i % 2 ? u"f1"_s : u"f2"_s;
            out.push_back(std::move(c));
        }
        co_return out;
    }
    QCoro::Task<Json> inbox() override
    {
        // Starting from an array keeps the answer a list even with no dossier, and makes each
        // push_back below append one object.
        Json items = Json::array();
        // Only even dossiers have a conversation: 150 of 300. Among them the multiples of 14 are
        // unread, 22 in all.
        for (int i = 0; i < m_n; i += 2)
            items.push_back(
                {{"company", "d" + std::to_string(i)},
                 {"name", "Dossier " + std::to_string(i)},
                 {"unread", i % 7 == 0 ? 2 : 0},
                 {"last_message", {{"message", "Voici le relevé de mars"}, {"sender_name", "Léa Martin"}}}});
        co_return Json{{"items", items}};
    }
    QCoro::Task<Json> overview() override
    {
        Json companies = Json::array();
        // Every dossier is listed, most with a zero count; 24 of 300 have documents pending.
        for (int i = 0; i < m_n; ++i)
            companies.push_back({{"company", "d" + std::to_string(i)}, {"pending_documents", i % 13 == 0 ? 3 : 0}});
        co_return Json{{"companies", companies}};
    }
    QCoro::Task<Firm> firm(QString token) override
    {
        Firm f;
        f.name = u"Fiduciaire "_s + token;
        // 300 dossiers give 15 members per firm and 3,000 give 150, so contacts grow tenfold too.
        for (int i = 0; i < m_n / 20; ++i) {
            FirmMember m;
            m.name = u"Collègue %1 %2"_s.arg(token).arg(i);
            m.email = u"c%1.%2@fidu.test"_s.arg(token).arg(i);
            f.members.push_back(m);
        }
        co_return f;
    }
    std::vector<FirmRef> firms() const override
    {
        FirmRef a, b;
        a.publicToken = u"f1"_s;
        b.publicToken = u"f2"_s;
        return {a, b};
    }

private:
    int m_n;
};

struct Times {
    double dossiers = 0;
    double search = 0;
};

// Loading stays outside the timed parts. `sink` gathers the result sizes so that the measured work
// has a visible use.
Times measure(int n, std::size_t& sink)
{
    MobileData data(std::make_unique<BenchSource>(n));
    auto loaded = data.refresh(); // the source answers at once: done when made
    const auto firms = data.firms();
    const auto firm = MobileFirm::current(firms, std::nullopt);
    QStringList keystrokes;
    // Every non-empty prefix is one keystroke: 40 in all, hence 200 samples per tab over the five
    // rounds.
    for (const QString& query : {u"brasserie"_s, u"dupont srl"_s, u"0412.1"_s, u"liège"_s, u"léa relevé"_s})
        for (int k = 1; k <= query.size(); ++k)
            keystrokes.append(query.left(k));
    std::vector<double> tab, search;
    for (int round = 0; round < 5; ++round)
        for (const QString& q : keystrokes) {
            // One sample is the sum of the three filters, not the time of one.
            tab.push_back(timeMs([&] {
                for (const DossierFilter f : {DossierFilter::all, DossierFilter::unread, DossierFilter::documents})
                    sink += visibleDossiers(data, firm, firms, f, q).size();
            }));
            search.push_back(timeMs([&] {
                const auto r = MobileSearchResults::run(data, q);
                sink += r.dossiers.size() + r.conversations.size() + r.contacts.size();
            }));
        }
    // Filled by position: the order must follow the fields of Times.
    return {medianMs(tab), medianMs(search)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::size_t sink = 0;
    const Times small = measure(300, sink);
    const Times large = measure(3000, sink);
    std::printf("dossiers tab, three chips:   300: %.3f ms  3000: %.3f ms per keystroke\n", small.dossiers,
                large.dossiers);
    std::printf("search tab matcher:          300: %.3f ms  3000: %.3f ms per keystroke\n", small.search, large.search);
    // Ten times the dossiers should cost about 10 if linear, and near 100 if quadratic. The goal
    // is only printed; the exit code stays 0 whatever the ratio.
    std::printf("ratio 3000 / 300: dossiers tab %.2f, search %.2f (goal: at most 11)  [%zu]\n",
                large.dossiers / small.dossiers, large.search / small.search, sink % 7);
    return 0;
}
