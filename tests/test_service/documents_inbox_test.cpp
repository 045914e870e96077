// The large documents inbox against the stand-in: the exact counts that whole-filter tests
// rely on, the segments' counts, the list's sort keys, booking with its entry number (and the
// documents it refuses: a locked month, no third party, a line without account), corrections
// that keep the recorded account, the files that signed addresses serve as PDFs of several
// pages without a session, the imports' signed file addresses, and a dossier without a configured reading engine.
#include "http_helpers.h"

#include "core/seed.h"
#include "support/test_service_fixture.h"

#include <set>

using namespace tstest;

namespace {

// The tests read and change the seeded inbox dossier over HTTP and compare the answers with the
// seed's known numbers. getJson() is for requests that must succeed, and page() adds the range of
// the open year to it; post() hands back the raw result, because some tests expect a refusal. The
// tests that book or correct a document first look one up through page(), then read the list again
// to see that the change was stored. Signed file addresses are fetched without the token.
class DocumentsInbox : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        token = adminToken().toStdString();
        path = "/v1/companies/" + seed().inbox.token + "/documents";
    }

    // The status is checked with EXPECT, as a fatal assertion cannot be used in a function that
    // returns a value. A failed request is therefore recorded with its target and the caller goes
    // on, with the error's body or, without an answer, a null value.
    Json getJson(const std::string& target)
    {
        const auto result = client->Get(target.c_str(), bearer(token));
        EXPECT_TRUE(result && result->status == 200) << target << ": " << (result ? result->body : "no answer");
        return result ? bodyOf(result) : Json();
    }
    // One page of the open fiscal year with the given query.
    Json page(const std::string& query) { return getJson(path + "?from=2025-01-01&to=2025-12-31&" + query); }
    // The result may hold no answer at all, so callers assert it before they read its status.
    httplib::Result post(const std::string& target, const Json& body = Json::object())
    {
        return postJson(*client, target, body, bearer(token));
    }

    std::unique_ptr<httplib::Client> client;
    std::string token;
    std::string path;
};

TEST_F(DocumentsInbox, WholeFiltersFindTheirExactCounts)
{
    const auto& inbox = seed().inbox;
    struct Case {
        std::string query;
        std::int64_t total;
    };
    // The numbers hang together: 500 pending, 560 booked and 100 ignored make the 1160 listed
    // without a status, and the 40 merged come on top. A change to the seed has to keep that sum.
    const std::vector<Case> cases{
        {"per_page=200", 1160}, // merged documents are found only by their own status
        {"per_page=200&third_party_id=" + std::to_string(inbox.customerWith500), 500},
        {"per_page=200&third_party_id=" + std::to_string(inbox.supplierWith450), 450},
        {"per_page=200&status=pending", 500},
        {"per_page=200&status=booked", 560},
        {"per_page=200&status=ignored", 100},
        {"per_page=200&status=merged", 40},
    };
    for (const auto& c : cases) {
        const Json first = page(c.query);
        EXPECT_EQ(first["total"], c.total) << c.query;
        // Pages of 200 up to the last: every key once, as a whole-filter selection collects them.
        std::set<std::int64_t> ids;
        // With 1160 documents and pages of 200 this makes six rounds, the last with 160 documents.
        // The first page is already there and is not asked for again.
        for (std::int64_t p = 1; p <= first["last_page"].get<std::int64_t>(); ++p) {
            const Json next = p == 1 ? first : page(c.query + "&page=" + std::to_string(p));
            for (const auto& d : next["data"])
                ids.insert(d["id"].get<std::int64_t>());
        }
        // The set drops repeats, so a document shown on two pages in place of another gives 1159
        // here even though the reported total is right.
        EXPECT_EQ(std::int64_t(ids.size()), c.total) << c.query;
    }
    // The closed year keeps its own documents out of the open one.
    EXPECT_EQ(getJson(path + "?from=2024-01-01&to=2024-12-31")["total"], 12);
}

TEST_F(DocumentsInbox, SegmentCountsLeaveOutTheirOwnFilter)
{
    // One row is enough, since the counts and the total describe the whole filter and not the
    // page.
    const Json all = page("per_page=1");
    const Json& counts = all["counts"];
    EXPECT_EQ(counts["pending"], 500);
    EXPECT_EQ(counts["booked"], 560);
    EXPECT_EQ(counts["ignored"], 100);
    EXPECT_EQ(counts["merged"], 40);
    // "All" of the status segments is what the list shows without a status: the type counts
    // and the list's total agree with it, merged documents left out.
    EXPECT_EQ(counts["all_types"], 1160);
    EXPECT_EQ(counts["types_total"], 1160);
    EXPECT_EQ(all["total"], 1160);
    // Sales and purchases alone make up the 1160, so the credit notes checked next are not a third
    // share beside them.
    EXPECT_EQ(counts["sale"].get<int>() + counts["purchase"].get<int>(), 1160);
    EXPECT_GT(counts["credit_notes"].get<int>(), 0);

    // A status filter narrows the type counts but not the status counts, and the other way round.
    const Json pending = page("per_page=1&status=pending");
    EXPECT_EQ(pending["counts"]["booked"], 560);
    // The type counts follow the status filter, from 1160 down to 500, while the booked count
    // above stays at 560 although no booked document is listed.
    EXPECT_EQ(pending["counts"]["all_types"], 500);
    // The 30 receipts: those listed, and the merged ones that their own segment counts.
    const Json receipts = page("per_page=1&type=receipts");
    EXPECT_EQ(receipts["total"], counts["receipts"]);
    // The type filter does not narrow the type counts themselves, so this stays at 1160 while the
    // total falls to the receipts.
    EXPECT_EQ(receipts["counts"]["all_types"], 1160);
    EXPECT_EQ(receipts["counts"]["pending"].get<int>() + receipts["counts"]["booked"].get<int>()
                  + receipts["counts"]["ignored"].get<int>(),
              receipts["total"].get<int>());
    // If two of the receipts were merged, the total would be 28 and the merged count 2.
    EXPECT_EQ(receipts["total"].get<int>() + receipts["counts"]["merged"].get<int>(), 30);
    const Json credit = page("per_page=1&type=credit-notes");
    EXPECT_EQ(credit["total"], counts["credit_notes"]);
    // Asked for by their status, the merged documents are listed and counted by type.
    const Json merged = page("per_page=200&status=merged");
    // Without a status this count was 1160 and left the merged documents out; asking for them by
    // status turns it into their own 40.
    EXPECT_EQ(merged["counts"]["all_types"], 40);
    for (const auto& d : page("per_page=200")["data"])
        EXPECT_NE(d["status"], "merged") << d["id"];
}

TEST_F(DocumentsInbox, TheHeadersSortKeysOrderTheWholeList)
{
    struct Case {
        const char* sort;
        const char* member;
        // Amounts are compared as numbers, because as text "1000" would come before "200". The
        // other members are compared as text, which suits dates written with the year first.
        bool numeric;
    };
    for (const Case c :
         {Case{"date", "document_date", false}, Case{"number", "number", false}, Case{"total", "amount_gross", true},
          Case{"status", "status", false}, Case{"due", "due_date", false}}) {
        for (const char* dir : {"asc", "desc"}) {
            // The order is checked between neighbours on one page of 500, out of the 1160 that the
            // filter finds.
            const Json list = page(std::string("per_page=500&sort=") + c.sort + "&dir=" + dir)["data"];
            ASSERT_EQ(list.size(), 500u) << c.sort;
            for (std::size_t i = 1; i < list.size(); ++i) {
                const Json& a = list[i - 1][c.member];
                const Json& b = list[i][c.member];
                if (b.is_null())
                    continue; // without a value: last either way
                // A value after a null means that the null was not last. The sequence 5, null,
                // null passes, while 5, null, 7 fails at the third element, in both directions.
                ASSERT_FALSE(a.is_null()) << c.sort << " " << dir << " at " << i;
                // Equal neighbours are in order either way, as many documents can share a status
                // or a date.
                const bool inOrder = c.numeric
                                         ? (std::string(dir) == "asc" ? a.get<double>() <= b.get<double>()
                                                                      : a.get<double>() >= b.get<double>())
                                         : (std::string(dir) == "asc" ? a.get<std::string>() <= b.get<std::string>()
                                                                      : a.get<std::string>() >= b.get<std::string>());
                ASSERT_TRUE(inOrder) << c.sort << " " << dir << " at " << i << ": " << a << " then " << b;
            }
        }
    }
    // The party's name ignores case.
    const Json parties = page("per_page=500&sort=third_party&dir=asc")["data"];
    // The text comparison above puts capitals before small letters and so cannot judge an order
    // that ignores case; the expected first name stands in for it.
    EXPECT_EQ(parties.front()["third_party_name"], "Aciers du Hainaut SA");
}

TEST_F(DocumentsInbox, BookingNumbersTheEntryAndRefusesWhatItCannotBook)
{
    // Two pending purchases of the big supplier after January, booked one after the other.
    const Json pending = page("per_page=200&status=pending&direction=purchase&sort=date&dir=desc&third_party_id="
                              + std::to_string(seed().inbox.supplierWith450))["data"];
    // The list comes newest first, which keeps the two picks away from locked January. Probable
    // duplicates and credit notes are passed over, so that two plain purchases are booked.
    std::vector<std::int64_t> ids;
    for (const auto& d : pending)
        if (!d["has_probable_duplicate"].get<bool>() && !d["is_credit_note"].get<bool>() && ids.size() < 2)
            ids.push_back(d["id"].get<std::int64_t>());
    ASSERT_EQ(ids.size(), 2u);
    std::vector<std::int64_t> numbers;
    for (const auto id : ids) {
        const auto booked = post(path + "/" + std::to_string(id) + "/book");
        ASSERT_TRUE(booked);
        ASSERT_EQ(booked->status, 200) << booked->body;
        const Json answer = bodyOf(booked);
        EXPECT_EQ(answer["journal_entry"]["journal"]["code"], "ACH");
        EXPECT_EQ(answer["document"]["status"], "booked");
        EXPECT_TRUE(answer["document"]["journal_entry_id"].is_number_integer());
        numbers.push_back(answer["journal_entry"]["number"].get<std::int64_t>());
    }
    // Both entries go to the same journal, so the second must take the very next number, with no
    // gap and no repeat.
    EXPECT_EQ(numbers[1], numbers[0] + 1);

    // What cannot be booked is refused with its reason, and book-all lists it as skipped.
    const Json january = getJson(path + "?from=2025-01-01&to=2025-01-31&per_page=50&status=pending&third_party_id="
                                 + std::to_string(seed().inbox.customerWith500))["data"];
    // The first element is read below, and an empty list has none.
    ASSERT_FALSE(january.empty());
    const auto locked = post(path + "/" + std::to_string(january[0]["id"].get<std::int64_t>()) + "/book");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 422);
    // The status alone would not tell a locked month from another refusal, so the reason is looked
    // up in the body.
    EXPECT_NE(locked->body.find("locked"), std::string::npos) << locked->body;

    // This has to come after the two single bookings, because it leaves no purchase pending that
    // could still be booked.
    const auto all = post(path + "/book-all?direction=purchase");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->status, 200) << all->body;
    const Json result = bodyOf(all);
    // A reason that never occurs reads as 0 from the map, so the comparisons below fail with a
    // number instead of an exception.
    std::map<std::string, int> reasons;
    for (const auto& s : result["skipped_documents"])
        ++reasons[s["reason"].get<std::string>()];
    EXPECT_EQ(result["skipped"], result["skipped_documents"].size());
    EXPECT_EQ(reasons["The document has no third party."], 8);
    EXPECT_EQ(reasons["A line has no account."], 6);
    EXPECT_GT(reasons["The period of this document is locked."], 0);
    // What is still pending must be exactly what was skipped: a document that was booked and also
    // reported as skipped, or left pending without a reason, would break the equality.
    EXPECT_EQ(page("per_page=1&status=pending&direction=purchase")["total"], result["skipped"]);
}

TEST_F(DocumentsInbox, ACorrectionKeepsTheRecordedAccount)
{
    // The newest pending document is taken, and the same query is used again at the end to read it
    // back.
    const Json d = page("per_page=1&status=pending&sort=date&dir=desc")["data"][0];
    const Json line = d["lines"][0];
    const Json accounts = getJson("/v1/companies/" + seed().inbox.token + "/accounts");
    std::int64_t other = 0;
    // The new account must differ from the recorded one, or the checks below could not tell the
    // two apart. The loop does not stop at the first match, so the last fitting account wins.
    for (const auto& a : accounts)
        if (a["id"] != line["recorded_account"]["id"] && a["number"].get<std::string>().starts_with("6"))
            other = a["id"].get<std::int64_t>();
    ASSERT_NE(other, 0);
    const std::string target = path + "/" + std::to_string(d["id"].get<std::int64_t>()) + "/lines/"
                               + std::to_string(line["id"].get<std::int64_t>());
    const auto patched =
        client->Patch(target.c_str(), bearer(token), Json{{"account_id", other}}.dump(), "application/json");
    ASSERT_TRUE(patched);
    ASSERT_EQ(patched->status, 200) << patched->body;
    const Json corrected = bodyOf(patched);
    EXPECT_EQ(corrected["actual_account"]["id"], other);
    // The recorded account is compared as a whole object, so neither its id nor its other members
    // may change with the correction.
    EXPECT_EQ(corrected["recorded_account"], line["recorded_account"]);
    EXPECT_TRUE(corrected["corrected_at"].is_string());
    // The list shows the same line afterwards.
    const Json after = page("per_page=1&status=pending&sort=date&dir=desc");
    // The line is read through a new list request, which shows that the correction was stored and
    // not merely repeated in the answer to the PATCH.
    for (const auto& again : after["data"][0]["lines"])
        if (again["id"] == line["id"]) {
            EXPECT_EQ(again["actual_account"]["id"], other);
        }
}

TEST_F(DocumentsInbox, SignedFileAddressesServeMultiPagePdfsWithoutASession)
{
    const Json d = page("per_page=1&sort=date&dir=desc")["data"][0];
    const std::string address = d["pdf_url"].get<std::string>();
    // The client already knows its host, so the origin is checked first and then cut off to leave
    // the path and signature for the request.
    const std::string origin = "http://127.0.0.1:" + std::to_string(service().port());
    ASSERT_TRUE(address.starts_with(origin + "/signed-files/documents/")) << address;
    // The document's own address and that of its first file must be the same text, signature
    // included.
    ASSERT_EQ(d["files"][0]["file_url"], address);

    const auto file = client->Get(address.substr(origin.size()).c_str()); // no bearer
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), "application/pdf");
    EXPECT_TRUE(file->body.starts_with("%PDF-"));
    std::size_t pages = 0;
    // "/Type /Page" is also the beginning of "/Type /Pages", the node that groups pages. Comparing
    // 12 characters leaves those out: a file with two pages and one such node gives three hits and
    // counts 2. The count needs these names to stand uncompressed in the file, with this spacing.
    for (std::size_t at = file->body.find("/Type /Page"); at != std::string::npos;
         at = file->body.find("/Type /Page", at + 1))
        pages += file->body.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_GE(pages, 2u);

    // The id is a real one, so the 403 is about the signature and not about a document that does
    // not exist.
    const auto forged = client->Get(
        ("/signed-files/documents/" + std::to_string(d["id"].get<std::int64_t>()) + "?signature=nope").c_str());
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 403);

    // Signed on the second host, the same address gives the same file.
    const auto signedLink = client->Get(("/v1/companies/" + seed().inbox.token + "/files/preview-url").c_str(),
                                        httplib::Params{{"url", address}}, bearer(token));
    ASSERT_TRUE(signedLink);
    ASSERT_EQ(signedLink->status, 200) << signedLink->body;
    const std::string link = bodyOf(signedLink)["url"].get<std::string>();
    const std::string host = service().signedFileHostUrl();
    ASSERT_TRUE(link.starts_with(host)) << link;
    // The last colon stands before the port, after the one in the scheme, so a host that ends in
    // ":8081" gives 8081.
    httplib::Client second("127.0.0.1", std::stoi(host.substr(host.rfind(':') + 1)));
    // No bearer goes along here either; the link has to be enough for the second host.
    const auto copy = second.Get(link.substr(host.size()).c_str());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->body, file->body);
}

TEST_F(DocumentsInbox, ImportFileAddressesServeTheUploadWithoutASession)
{
    const std::string imports = "/v1/companies/" + seed().inbox.token + "/document-imports";
    const Json first = getJson(imports + "?per_page=1")["data"][0];
    const std::int64_t id = first["id"].get<std::int64_t>();
    const std::string origin = "http://127.0.0.1:" + std::to_string(service().port());
    const std::string address = first["file_url"].get<std::string>();
    ASSERT_TRUE(address.starts_with(origin + "/signed-files/document-imports/" + std::to_string(id) + "?signature="))
        << address;
    // The address from the list and the one from the single import must match to the last
    // character, so the signature may not differ from one reading to the next.
    EXPECT_EQ(getJson(imports + "/" + std::to_string(id))["data"]["file_url"], address) << "one address per import";

    const auto upload = client->Get((imports + "/" + std::to_string(id) + "/file").c_str(), bearer(token));
    ASSERT_TRUE(upload && upload->status == 200);
    const auto file = client->Get(address.substr(origin.size()).c_str()); // no bearer
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200);
    // The signed address must give the same bytes and the same type as the route that needs the
    // token.
    EXPECT_EQ(file->body, upload->body);
    EXPECT_EQ(file->get_header_value("Content-Type"), upload->get_header_value("Content-Type"));

    // Neither another import's signature nor a made-up one opens a file.
    const Json second = getJson(imports + "?per_page=2")["data"][1];
    // The other import's signature is cut out together with its "?signature=", ready to be put
    // behind this import's id.
    const std::string otherSignature =
        second["file_url"].get<std::string>().substr(second["file_url"].get<std::string>().find("?signature="));
    // The first address carries a signature the service really issued, but for another import,
    // which shows that a signature is tied to its id. The second has an invented one and the third
    // none.
    for (const std::string& forged : {"/signed-files/document-imports/" + std::to_string(id) + otherSignature,
                                      "/signed-files/document-imports/" + std::to_string(id) + "?signature=nope",
                                      "/signed-files/document-imports/" + std::to_string(id)}) {
        const auto refused = client->Get(forged.c_str());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403) << forged;
    }
}

TEST_F(DocumentsInbox, ImportsAndEnginesOfTheSeed)
{
    const Json imports = getJson("/v1/companies/" + seed().inbox.token + "/document-imports?per_page=100");
    std::map<std::string, int> statuses;
    int withoutTime = 0;
    for (const auto& i : imports["data"]) {
        ++statuses[i["status"].get<std::string>()];
        // The boolean adds 1 for an import whose creation time is null.
        withoutTime += i["created_at"].is_null();
    }
    EXPECT_EQ(statuses["ready"], 4); // the dossier's ordinary one and three of the inbox
    EXPECT_EQ(statuses["needs_review"], 3);
    EXPECT_EQ(statuses["duplicate"], 2);
    EXPECT_EQ(withoutTime, 2);

    // The lambda returns the engines by value, so the loops below walk over their own copy and not
    // over part of an answer that is already gone.
    auto enginesOf = [&](const std::string& dossier) {
        return getJson("/v1/companies/" + dossier + "/document-imports/engines")["engines"];
    };
    for (const auto& engine : enginesOf(seed().inbox.dossierWithoutEngines))
        EXPECT_FALSE(engine["configured"].get<bool>()) << engine;
    // One configured engine is enough here, whereas in the dossier above a single configured
    // engine fails the test.
    bool configured = false;
    for (const auto& engine : enginesOf(seed().inbox.token))
        configured = configured || engine["configured"].get<bool>();
    EXPECT_TRUE(configured);
}

// An analysis's warnings come worded in the language asked, each with its code, whether the
// import was seeded or analysed later.
TEST_F(DocumentsInbox, ImportWarningsComeInTheAskedLanguage)
{
    const std::string imports = "/v1/companies/" + seed().inbox.token + "/document-imports?status=needs_review";
    const struct {
        const char* language;
        const char* lowConfidence;
    } cases[] = {
        {"", "Certains champs n'ont pas pu être lus avec certitude."},
        {"nl-BE,nl;q=0.9", "Sommige velden konden niet met zekerheid worden gelezen."},
        {"en", "Some fields could not be read with confidence."},
        {"de-DE", "Einige Felder konnten nicht sicher gelesen werden."},
    };
    for (const auto& c : cases) {
        httplib::Headers headers = bearer(token);
        // The header goes out only when the case names a language; otherwise the service has to
        // choose one itself. The cases with a region, such as "de-DE", must still find the wording
        // of the plain language.
        if (*c.language)
            headers.emplace("Accept-Language", c.language);
        const auto answer = client->Get(imports.c_str(), headers);
        ASSERT_TRUE(answer && answer->status == 200) << c.language;
        int worded = 0;
        const Json listed = bodyOf(answer);
        for (const Json& i : listed["data"])
            for (const Json& w : i["warnings"]) {
                ASSERT_TRUE(w.is_object()) << w;
                // Warnings with other codes must be objects too, but their wording is not
                // compared.
                if (w["code"] == "low_confidence") {
                    EXPECT_EQ(w["message"], c.lowConfidence) << c.language;
                    ++worded;
                }
            }
        // Without this the test would pass for a list that holds no such warning, since the
        // comparison above would never run.
        EXPECT_GT(worded, 0) << c.language;
    }
}

} // namespace
