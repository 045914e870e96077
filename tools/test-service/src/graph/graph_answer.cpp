/*
 * Builds the JSON graph of a dossier in two steps: a pool of nodes and edges is filled first, then
 * cut down to what the request asks for. graphAnswer fills the pool from the database records and
 * adds a few irregular items, unless graph_sizes has a row for the dossier, which setGraphSize
 * writes; then the pool is computed from the row's node count. With a focus the pool is walked
 * outwards link by link; without one it is filtered by status. The limit applies to the nodes
 * last, and edges are chosen only after that, so that they match the nodes sent.
 */
#include "graph/graph_answer.h"

#include "core/database.h"
#include "core/http_util.h"
#include "messenger/messenger_seed.h"

#include <httplib.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvts {

namespace {

// The service cuts a graph at this many nodes unless a made-up graph says otherwise.
constexpr int kGraphLimit = 400;

// Called first by both setGraphSize and graphAnswer, since either may be the first to meet a
// database without the table.
void ensureGraphTables(Database& db)
{
    db.execScript("CREATE TABLE IF NOT EXISTS graph_sizes (company_id INTEGER PRIMARY KEY, nodes INTEGER NOT NULL, "
                  "graph_limit INTEGER NOT NULL);");
}

// Amounts are stored in whole cents and sent as decimal numbers: 1250 becomes 12.5.
Json unitsOf(std::int64_t cents) { return Json(static_cast<double>(cents) / 100.0); }

// Nodes and edges keep the order in which they were added, which decides what the limit cuts.
// `ids` is there to check that a requested focus exists.
struct GraphPool {
    std::vector<Json> nodes;
    std::vector<Json> edges;
    std::set<std::string> ids;

    void node(Json n)
    {
        // The id must be read before the next line moves the node away.
        ids.insert(n["id"].get<std::string>());
        nodes.push_back(std::move(n));
    }
    // An edge's ends are not checked against `ids`, so an edge may be added before its nodes or
    // without them. Without an amount the key is left out, not sent as null.
    void edge(const std::string& from, const std::string& to, const char* kind, Json amount = nullptr)
    {
        Json e{{"from", from}, {"to", to}, {"kind", kind}};
        if (!amount.is_null())
            e["amount"] = std::move(amount);
        edges.push_back(std::move(e));
    }
};

bool inRange(const std::string& date, const std::optional<std::string>& from, const std::optional<std::string>& to)
{
    // Dates compare as ISO text, and both bounds are inclusive. Cutting to ten characters keeps a
    // time on the last day in range: "2024-03-31T10:00" passes a `to` of "2024-03-31", though the
    // full text would sort after it.
    const std::string day = date.substr(0, 10);
    return (!from || day >= *from) && (!to || day <= *to);
}

// The dossier's own records: parties, documents, bank movements and entries.
GraphPool recordsPool(Database& db, std::int64_t companyId, const std::string& root,
                      const std::optional<std::string>& from, const std::optional<std::string>& to)
{
    GraphPool pool;
    std::map<std::int64_t, std::string> partyIban;
    std::map<std::int64_t, std::string> partyName;
    {
        // Parties come first because the entries and documents below link only to parties already
        // read. The date range does not apply to them, nor to their document count.
        auto q = db.prepare("SELECT t.id, t.name, t.type, t.iban, (SELECT COUNT(*) FROM documents d WHERE "
                            "d.third_party_id = t.id) FROM third_parties t WHERE t.company_id = ? ORDER BY t.id;");
        q.with(companyId);
        while (q.step()) {
            const std::int64_t id = q.integer(0);
            partyName[id] = q.text(1);
            partyIban[id] = q.textOrNull(3).value_or("");
            pool.node(Json{{"id", "third_party:" + std::to_string(id)},
                           {"kind", "third_party"},
                           {"ref_id", id},
                           {"label", q.text(1)},
                           {"sublabel", q.text(2) == "supplier" ? "Fournisseur" : "Client"},
                           {"status", q.text(2)},
                           {"depth", 0},
                           {"meta", Json{{"documents_count", q.integer(4)}}}});
        }
    }
    // Entries by id, to link documents and bank movements to what booked them.
    std::map<std::int64_t, std::string> entryNode;
    // Reconciliation code to the nodes that carry it, in order of entry id.
    std::map<std::string, std::vector<std::string>> lettering;
    {
        // An entry's amount is the sum of its debit lines. MIN picks a single code for each entry,
        // so an entry whose lines carry codes A and B is grouped under A only.
        auto q = db.prepare(
            "SELECT e.id, e.number, e.entry_date, e.label, e.third_party_id, j.code, j.type, j.label, j.iban, "
            "(SELECT COALESCE(SUM(l.debit_cents), 0) FROM entry_lines l WHERE l.entry_id = e.id), "
            "(SELECT MIN(l.reconciliation_code) FROM entry_lines l WHERE l.entry_id = e.id AND "
            "l.reconciliation_code IS NOT NULL AND l.reconciliation_code <> ''), e.reference "
            "FROM journal_entries e JOIN journals j ON j.id = e.journal_id WHERE e.company_id = ? ORDER BY e.id;");
        q.with(companyId);
        while (q.step()) {
            const std::string date = q.text(2);
            // An entry out of range gets no entryNode either, so its document later goes without a
            // "booked_as" link.
            if (!inRange(date, from, to))
                continue;
            const std::int64_t id = q.integer(0);
            const std::optional<std::int64_t> party = q.integerOrNull(4);
            const std::optional<std::string> code = q.textOrNull(10);
            const bool bank = q.text(6) == "financial";
            // The prefix depends on the journal's type, so other records must find this node
            // through entryNode and cannot build its id from the number alone.
            const std::string nodeId = (bank ? "bank_transaction:" : "entry:") + std::to_string(id);
            Json node{{"id", nodeId}, {"kind", bank ? "bank_transaction" : "entry"},
                      {"ref_id", id}, {"amount", unitsOf(q.integer(9))},
                      {"date", date}, {"depth", 0}};
            if (bank) {
                node["label"] = q.text(3);
                node["sublabel"] = q.textOrNull(11).value_or("");
                node["status"] = code ? "lettered" : "open";
                Json meta{{"account_bank", q.text(7)}, {"currency", "EUR"}, {"journal_entry_id", id}};
                if (auto iban = q.textOrNull(8); iban && !iban->empty())
                    meta["account_iban"] = *iban;
                if (party && !partyIban[*party].empty())
                    meta["counterpart_iban"] = partyIban[*party];
                node["meta"] = meta;
            } else {
                node["label"] = q.text(5) + " " + std::to_string(q.integer(1));
                node["sublabel"] = q.text(3);
                node["status"] = code ? "lettered" : "linked";
                node["meta"] = Json{{"journal_code", q.text(5)}};
            }
            pool.node(node);
            entryNode[id] = nodeId;
            if (code)
                lettering[*code].push_back(nodeId);
            // A party id that is not among this dossier's parties gives no edge, since its node
            // would be missing.
            if (party && partyName.count(*party))
                pool.edge(nodeId, "third_party:" + std::to_string(*party), bank ? "pays" : "concerns",
                          unitsOf(q.integer(9)));
        }
    }
    // Links the first entry of a code to each of the others, not every pair: three entries sharing
    // a code give two edges, and a code used once gives none.
    for (const auto& [code, nodes] : lettering)
        for (std::size_t i = 1; i < nodes.size(); ++i)
            pool.edge(nodes[0], nodes[i], "lettered");
    {
        auto q = db.prepare("SELECT id, direction, number, document_date, due_date, subject, currency, "
                            "amount_net_cents, amount_vat_cents, amount_gross_cents, is_paid, third_party_id, "
                            "journal_entry_id FROM documents WHERE company_id = ? ORDER BY id;");
        q.with(companyId);
        while (q.step()) {
            const std::optional<std::string> date = q.textOrNull(3);
            // A document without a date appears only when neither bound is set.
            if ((from || to) && (!date || !inRange(*date, from, to)))
                continue;
            const std::int64_t id = q.integer(0);
            const bool purchase = q.text(1) == "incoming";
            const std::optional<std::int64_t> entry = q.integerOrNull(12);
            const std::optional<std::int64_t> party = q.integerOrNull(11);
            const std::string nodeId = "document:" + std::to_string(id);
            Json meta{{"type", purchase ? "purchases" : "invoices"},
                      {"amount_net", unitsOf(q.integer(7))},
                      {"amount_vat", unitsOf(q.integer(8))},
                      {"currency", q.text(6)},
                      {"pdf_url", "/documents/" + std::to_string(id) + "/pdf"},
                      {"thumbnail_url", root + "/signed-files/graph-thumbnails/" + std::to_string(id) + ".png"}};
            if (auto due = q.textOrNull(4))
                meta["due_date"] = *due;
            if (entry)
                meta["journal_entry_id"] = *entry;
            // The key is present on ids 7, 14, 21 and so on, and absent elsewhere rather than
            // false.
            if (id % 7 == 0)
                meta["pdf_generated"] = true;
            // The label falls back from number to subject to a fixed word, on null only. Paid wins
            // over the booking state; an unpaid document is "open" once it has an entry and
            // "unbooked" before.
            Json node{{"id", nodeId},
                      {"kind", "document"},
                      {"ref_id", id},
                      {"label", q.textOrNull(2).value_or(q.textOrNull(5).value_or("Document"))},
                      {"sublabel", party && partyName.count(*party) ? partyName[*party] : ""},
                      {"amount", unitsOf(q.integer(9))},
                      {"status", q.flag(10) ? "paid" : (entry ? "open" : "unbooked")},
                      {"depth", 0},
                      {"pdf", true},
                      {"meta", meta}};
            if (date)
                node["date"] = *date;
            pool.node(node);
            if (party && partyName.count(*party))
                pool.edge(nodeId, "third_party:" + std::to_string(*party), purchase ? "issued_by" : "concerns");
            if (entry && entryNode.count(*entry))
                pool.edge(nodeId, entryNode[*entry], "booked_as", unitsOf(q.integer(9)));
        }
    }
    return pool;
}

// What a service sends now and then and a client must live with: an unknown kind, a link to a
// node that is not there, a node sent twice, a self-loop, amounts as text and a node without
// the id of its record.
void addOddities(GraphPool& pool)
{
    // These items join the pool after the date filter, so they appear whatever the range. This one
    // has no status, which open_only therefore lets through.
    pool.node(Json{{"id", "invoice:1"}, {"kind", "invoice"}, {"label", "Ancienne facture"}});
    pool.edge("document:0", pool.nodes.empty() ? "x" : pool.nodes.front()["id"].get<std::string>(), "concerns");
    // The twin is a whole copy of the first party. The full graph sends both and counts both
    // towards the limit; a focused graph sends one.
    if (!pool.nodes.empty() && pool.nodes.front()["kind"] == "third_party")
        pool.nodes.push_back(pool.nodes.front());
    pool.node(Json{{"id", "document:900001"},
                   {"kind", "document"},
                   {"label", "Pièce sans numéro"},
                   {"sublabel", "Reçue par e-mail"},
                   {"amount", "1250.50"},
                   {"date", "2024-03"},
                   {"status", "unbooked"},
                   {"depth", 0}});
    pool.edge("document:900001", "document:900001", "matched", Json("12,50"));
    if (pool.nodes.size() > 1)
        pool.edge("document:900001", pool.nodes.front()["id"].get<std::string>(), "concerns");
}

// A made-up graph of n nodes with about 1.5 links a node, the same on every run.
GraphPool madeUpPool(int n)
{
    // Everything derives from the index i, with no random source and no database. The number in an
    // id is i + 1, so ids are unique whatever the kind.
    GraphPool pool;
    static const char* kinds[] = {"third_party", "document", "bank_transaction", "entry"};
    static const char* statuses[] = {"paid", "open", "unbooked", "lettered", "partial"};
    static const char* links[] = {"issued_by", "booked_as", "pays", "lettered", "concerns", "matched"};
    for (int i = 0; i < n; ++i) {
        const char* kind = kinds[(i * 7 + i / 5) % 4];
        // Month and day are padded by hand: i = 8 gives month "09", i = 9 gives "10". Days stop at
        // 28, so each date exists in every month.
        Json node{{"id", std::string(kind) + ":" + std::to_string(i + 1)},
                  {"kind", kind},
                  {"ref_id", i + 1},
                  {"label", std::string(i % 4 == 0 ? "Partie " : "Pièce ") + std::to_string(i + 1)},
                  {"sublabel", "Ligne " + std::to_string(i % 37)},
                  {"status", statuses[i % 5]},
                  {"depth", 0},
                  {"date", "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-"
                               + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)}};
        if (std::string(kind) != "third_party")
            node["amount"] = 10.0 * ((i * 37) % 900) + 0.5;
        pool.node(node);
    }
    // Starts at 1 because of the division by i. The remainder is below i, so each node links to an
    // earlier one: no self-loops, and the whole graph hangs together. The unsigned factor makes
    // the product wrap instead of overflowing.
    for (int i = 1; i < n; ++i) {
        const int a = i;
        const int b = (i * 2654435761u) % i;
        pool.edge(pool.nodes[a]["id"], pool.nodes[b]["id"], links[i % 6], Json(5.0 * i));
        if (i % 2 == 0) {
            // For even i from 18 up the remainder is 17, until the product outgrows 32 bits, so
            // the node at index 17 becomes a hub with very many links. For i = 4 it is 1.
            const int c = (i * 40503u + 17) % i;
            if (c != b)
                pool.edge(pool.nodes[a]["id"], pool.nodes[c]["id"], links[(i / 2) % 6]);
        }
    }
    return pool;
}

} // namespace

void setGraphSize(Database& db, std::int64_t companyId, int nodes, int limit)
{
    ensureGraphTables(db);
    // Without a row graphAnswer goes back to the dossier's records.
    if (nodes <= 0) {
        db.prepare("DELETE FROM graph_sizes WHERE company_id = ?;").with(companyId).run();
        return;
    }
    db.prepare("INSERT OR REPLACE INTO graph_sizes (company_id, nodes, graph_limit) VALUES (?, ?, ?);")
        .with(companyId, nodes, limit)
        .run();
}

// Shares the messenger seed's picture, so a change there changes the thumbnails too.
const std::string& graphThumbnailPng() { return messengerPhotoPng(); }

Json graphAnswer(Database& db, std::int64_t companyId, const httplib::Request& req, const std::string& root)
{
    ensureGraphTables(db);
    // A focus switches off `from`, `to` and `open_only`. Depth is 2 by default and held between 0
    // and 4; text that is not a number reads as 0, which leaves the focus alone.
    const std::optional<std::string> focus = queryParam(req, "focus");
    int depth = 2;
    if (auto d = queryParam(req, "depth"))
        depth = std::clamp(std::atoi(d->c_str()), 0, 4);
    const std::optional<std::string> from = focus ? std::nullopt : queryParam(req, "from");
    const std::optional<std::string> to = focus ? std::nullopt : queryParam(req, "to");
    const bool openOnly = !focus && queryParam(req, "open_only").value_or("") == "1";

    int limit = kGraphLimit;
    GraphPool pool;
    auto size = db.prepare("SELECT nodes, graph_limit FROM graph_sizes WHERE company_id = ?;");
    size.with(companyId);
    if (size.step()) {
        // A made-up graph ignores the date range, while focus, depth and open_only still work on
        // it.
        pool = madeUpPool(static_cast<int>(size.integer(0)));
        limit = static_cast<int>(size.integer(1));
    } else {
        pool = recordsPool(db, companyId, root, from, to);
        addOddities(pool);
    }

    std::vector<Json> nodes;
    if (focus) {
        // The neighbourhood: every node within `depth` links of the focus, by distance.
        std::map<std::string, std::vector<std::string>> around;
        // Links are followed both ways, whatever their direction in the answer.
        for (const Json& e : pool.edges) {
            around[e["from"]].push_back(e["to"]);
            around[e["to"]].push_back(e["from"]);
        }
        std::map<std::string, int> distance;
        std::deque<std::string> queue;
        // An unknown focus leaves the queue empty, and the answer then has no nodes and no edges.
        if (pool.ids.count(*focus)) {
            distance[*focus] = 0;
            queue.push_back(*focus);
        }
        while (!queue.empty()) {
            const std::string id = queue.front();
            queue.pop_front();
            // A node at the full depth is kept but not expanded. The queue runs in order of
            // distance, so the first distance a node gets is its shortest.
            if (distance[id] >= depth)
                continue;
            for (const std::string& next : around[id])
                if (!distance.count(next)) {
                    distance[next] = distance[id] + 1;
                    queue.push_back(next);
                }
        }
        std::set<std::string> seen;
        for (Json n : pool.nodes) {
            const std::string id = n["id"];
            if (!distance.count(id) || seen.count(id))
                continue;
            seen.insert(id);
            n["depth"] = distance[id];
            nodes.push_back(std::move(n));
        }
        // Nearest first, so that the limit drops the farthest nodes; within one distance the
        // pool's order stays.
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const Json& a, const Json& b) { return a["depth"].get<int>() < b["depth"].get<int>(); });
    } else {
        for (const Json& n : pool.nodes) {
            const std::string status = n.value("status", "");
            if (openOnly && (status == "paid" || status == "lettered"))
                continue;
            nodes.push_back(n);
        }
    }
    // Of 405 nodes with a limit of 400 the first 400 stay. The kept ids are collected after the
    // cut, or edges would lead to nodes that were dropped.
    const bool truncated = static_cast<int>(nodes.size()) > limit;
    if (truncated)
        nodes.resize(static_cast<std::size_t>(limit));
    std::set<std::string> kept;
    for (const Json& n : nodes)
        kept.insert(n["id"].get<std::string>());
    Json edges = Json::array();
    for (const Json& e : pool.edges) {
        // The dangling link stays: a client must drop it itself.
        const bool dangling = e["from"] == "document:0";
        if (dangling ? !focus : (kept.count(e["from"]) && kept.count(e["to"])))
            edges.push_back(e);
    }
    Json answer{{"nodes", nodes}, {"edges", edges}, {"truncated", truncated}, {"limit", limit}};
    answer["focus"] = focus ? Json(*focus) : Json(nullptr);
    return answer;
}

} // namespace kvts
