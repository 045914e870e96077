// A dossier's documents against the test service: the inbox page and its query, booking,
// setting aside, line corrections, duplicates and merges, the editor, booking in bulk, the
// two exports and mailing. Before the table, a copy of the pending purchase is added so the
// duplicate calls have a pair to work on.
#include <QRegularExpression>

#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/documents.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientDocuments;
using kv::Decimal;

namespace {

// Ids and base path that the rows of the table share. The lambdas capture it by value, so a row
// changes the service's data but not these fields.
struct Books {
    // The prefix for the document calls. The mailing rows don't use it: their path hangs directly
    // under the company, as "/mail/documents".
    std::string path; // "/v1/companies/<token>/documents"
    std::int64_t pendingPurchase = 0;
    // Lives until the "attach_file" merge row folds it into the pending purchase; after that it no
    // longer counts among the listed documents.
    std::int64_t copy = 0; // same party, number and amount as the pending purchase
    // Set aside and then brought back by two neighbouring rows, so the rows after them find it
    // pending.
    std::int64_t creditNote = 0;
    std::int64_t line = 0; // of the pending purchase
    std::int64_t account = 0;
    std::int64_t supplier = 0;
};

class ApiClientDocumentsTest : public CallTableTest {
protected:
    // Not a plain getter: addPendingCopy writes to the service's data, so a second call would add
    // a second copy and upset the counts and the single duplicate candidate. Call it once, before
    // the table runs.
    Books prepare()
    {
        const auto d = books();
        return Books{.path = d.path() + "/documents",
                     .pendingPurchase = d.pendingPurchase,
                     .copy = service().data().addPendingCopy(d.pendingPurchase, "2025-02-26", "brevalund"),
                     .creditNote = d.creditNote,
                     .line = d.pendingPurchaseLine,
                     .account = d.highestChargeAccount,
                     .supplier = d.pendingPurchaseSupplier};
    }
};

// Fills in just the recipients and the message. The other fields keep their defaults, so a row
// sets the ones it is about and the expected body keys show what a default leaves out.
kv::DocumentMail mailTo(QStringList to)
{
    kv::DocumentMail mail;
    mail.to = std::move(to);
    // The blanks at both ends matter: a row below expects the message to arrive with them, while
    // the subject is trimmed.
    mail.message = u"  Voici les pièces.  "_s;
    return mail;
}

} // namespace

// One test for the whole table, because the rows build on one another's effects: the purchase is
// booked before its refusal is checked, the pair is dismissed before the empty candidate list, and
// the copy is merged before the CSV lines are counted. Moving or removing a row can break later
// ones.
TEST_F(ApiClientDocumentsTest, EveryCall)
{
    const Books b = prepare();
    // Used both for the path a row expects and for the path given to forceAnswer, so the two can't
    // drift apart.
    const std::string doc = b.path + "/" + std::to_string(b.pendingPurchase);
    const std::string copy = b.path + "/" + std::to_string(b.copy);
    // The period is the whole of 2025. The CSV export further down uses the same two dates, so its
    // line count can be worked out from the total in the first row.
    const QDate from(2025, 1, 1);
    const QDate to(2025, 12, 31);

    // The lambdas are coroutines, and a coroutine lambda's captures stay in the closure object,
    // not in the coroutine frame. A table entry therefore has to outlive the run of its own call.
    runTable(
        "ApiClientDocuments",
        {
            {"documents",
             "no sort: neither \"sort\" nor \"dir\", whatever ascending holds",
             [from, to](CallContext& c) -> QCoro::Task<void> {
                 // A direction without a sort field means nothing, so the client has to drop both;
                 // the expected query lists neither. No page is set here either, yet "page" goes
                 // out as 1.
                 const kv::DocumentListOptions options{.ascending = true};
                 // The two dates are not neighbours in the argument list: the start date, the page
                 // size and the status come before the end date.
                 const auto page = co_await c.api.documents().documents(c.dossier(), std::nullopt, from, 25,
                                                                        std::nullopt, to, std::nullopt, options);
                 // Six documents fit on a page of 25, so the page's own size and the total agree.
                 // The added copy is one of them.
                 EXPECT_EQ(page.data.size(), 6u);
                 EXPECT_EQ(page.total, 6);
                 // Keyed by status. These four pending documents are used up by later rows; the
                 // last "bookAllDocuments" row depends on how many are left.
                 EXPECT_EQ(page.counts.value(u"pending"_s), 4);
                 // Reads the first request of this row. The log starts afresh for a row, otherwise
                 // front() would keep returning the request of the first one.
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("from"), "2025-01-01");
                 EXPECT_EQ(r.queryValue("page"), "1");
                 EXPECT_EQ(r.queryValue("per_page"), "25");
             },
             {.method = "GET", .path = b.path, .query = {"from", "to", "page", "per_page"}}},
            {"documents",
             "every filter, in the service's order; an empty search is not sent",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 // A null QString stands for an empty search box. The filter is then left out
                 // altogether instead of being sent as an empty "q", which the expected keys
                 // confirm.
                 const kv::DocumentListOptions options{.q = QString(),
                                                       .thirdPartyId = b.supplier,
                                                       .amountMin = Decimal(10),
                                                       .amountMax = *Decimal::parse(u"5000.5"_s),
                                                       .sort = u"date"_s,
                                                       .ascending = false,
                                                       .page = 1};
                 const auto page = co_await c.api.documents().documents(c.dossier(), u"purchase"_s, from, 10,
                                                                        u"pending"_s, to, u"purchases"_s, options);
                 // The pending purchase and its copy: they share party and amount, so both pass
                 // the supplier and amount filters.
                 EXPECT_EQ(page.data.size(), 2u);
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("dir"), "desc");
                 EXPECT_EQ(r.queryValue("amount_min"), "10.00");
                 EXPECT_EQ(r.queryValue("amount_max"), "5000.50");
             },
             {.method = "GET",
              .path = b.path,
              .query = {"sort", "dir", "type", "direction", "status", "from", "to", "third_party_id", "amount_min",
                        "amount_max", "page", "per_page"}}},
            {"documents",
             "a search is sent; an unknown start date goes as the bare key",
             [to](CallContext& c) -> QCoro::Task<void> {
                 // Page 2 at 50 a page would begin with the 51st match. With six documents in the
                 // period the page is empty, whatever the search finds.
                 const kv::DocumentListOptions options{
                     .q = u"INV"_s, .sort = u"number"_s, .ascending = true, .page = 2};
                 // A default QDate is invalid and has no text form, yet its key must still be
                 // sent, unlike an empty search, which drops its key.
                 const auto page = co_await c.api.documents().documents(c.dossier(), std::nullopt, QDate(), 50,
                                                                        std::nullopt, to, std::nullopt, options);
                 EXPECT_TRUE(page.data.empty());
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("dir"), "asc");
                 EXPECT_TRUE(r.hasQueryKey("from"));
                 // No value at all, which is different from an empty one: hasQueryKey finds the
                 // key while queryValue has nothing to return.
                 EXPECT_EQ(r.queryValue("from"), std::nullopt);
                 // The raw text settles the exact form. "&from=&" would not match, so this proves
                 // that no equals sign is written; it also shows that "from" is neither the first
                 // nor the last key.
                 EXPECT_NE(r.rawQuery.find("&from&"), std::string::npos) << r.rawQuery;
             },
             {.method = "GET", .path = b.path, .query = {"sort", "dir", "q", "from", "to", "page", "per_page"}}},
            {"documents",
             "an answer that is not an object fails the read",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 // The last argument is how many answers are replaced. One is enough for this
                 // row's single request, and later calls to the same path reach the service's own
                 // handling again.
                 c.service.forceAnswer(b.path, {.status = 200, .body = Json::array()}, 1);
                 // The forced status is 200, so the failure has to come from reading the body and
                 // not from a refusal by the service. The options are left to their default here.
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.documents().documents(
                     c.dossier(), std::nullopt, from, 25, std::nullopt, to, std::nullopt))));
             },
             {.method = "GET", .path = b.path, .query = {"from", "to", "page", "per_page"}}},
            {"bookDocument",
             "the label of the entry: journal code, a blank, the number on six digits",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // This really books the purchase in the service's data. The refusal row below
                 // relies on it.
                 const QString label = co_await c.api.documents().bookDocument(c.dossier(), b.pendingPurchase);
                 // The journal code is seeded data, so the shape is checked and not the exact
                 // text: "VEN 000007" would match, "VEN 7" would not.
                 EXPECT_TRUE(QRegularExpression(u"^\\S+ \\d{6}$"_s).match(label).hasMatch()) << label.toStdString();
             },
             {.method = "POST", .path = doc + "/book"}},
            {"bookDocument",
             "no \"journal_entry\": the empty text",
             [doc, b](CallContext& c) -> QCoro::Task<void> {
                 // The answer is a valid object that merely lacks the entry, so the call must
                 // succeed with an empty label instead of failing the read.
                 c.service.forceAnswer(doc + "/book", {.status = 200, .body = Json{{"document", Json::object()}}}, 1);
                 // Qt treats a null and an empty QString as equal, so this accepts either of them.
                 EXPECT_EQ(co_await c.api.documents().bookDocument(c.dossier(), b.pendingPurchase), QString());
             },
             {.method = "POST", .path = doc + "/book"}},
            {"bookDocument",
             "a journal that is no object: a blank, then the padded number",
             [doc, b](CallContext& c) -> QCoro::Task<void> {
                 // Two oddities in one answer: the journal is a text where an object with a code
                 // is expected, and the number is a text too. The code is dropped but its blank
                 // stays, and "7" is still read and padded to "000007".
                 c.service.forceAnswer(
                     doc + "/book",
                     {.status = 200, .body = Json{{"journal_entry", {{"number", "7"}, {"journal", "VEN"}}}}}, 1);
                 EXPECT_EQ(co_await c.api.documents().bookDocument(c.dossier(), b.pendingPurchase), u" 000007"_s);
             },
             {.method = "POST", .path = doc + "/book"}},
            {"bookDocument",
             "a refusal of the service is an ApiException with its code",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Booked by the first row already.
                 const auto e =
                     apiError(co_await failureOf(c.api.documents().bookDocument(c.dossier(), b.pendingPurchase)));
                 // The plain gtest ASSERT macros use a bare return, which a coroutine may not
                 // contain, hence the CO_ variant. It has to stop the row here because the next
                 // lines dereference e.
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->statusCode, 422);
                 EXPECT_EQ(e->code, u"not_bookable"_s);
             },
             {.method = "POST", .path = doc + "/book"}},
            {"ignoreDocument",
             "setting aside still sends \"restore\": false",
             [b](CallContext& c) -> QCoro::Task<void> {
                 const auto d = co_await c.api.documents().ignoreDocument(c.dossier(), b.creditNote, false);
                 EXPECT_EQ(d.status, u"ignored"_s);
                 // Compares the whole body, so an extra key would fail as well as a missing
                 // "restore".
                 EXPECT_EQ(sentBody(c), Json({{"restore", false}}));
             },
             {.method = "POST",
              .path = b.path + "/" + std::to_string(b.creditNote) + "/ignore",
              .body = std::vector<std::string>{"restore"}}},
            {"ignoreDocument",
             "bringing back",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Undoes the row before. Leaving the credit note ignored would change what the
                 // bulk booking rows find pending.
                 const auto d = co_await c.api.documents().ignoreDocument(c.dossier(), b.creditNote, true);
                 EXPECT_EQ(d.status, u"pending"_s);
                 EXPECT_EQ(d.id, b.creditNote);
             },
             {.method = "POST",
              .path = b.path + "/" + std::to_string(b.creditNote) + "/ignore",
              .body = std::vector<std::string>{"restore"}}},
            {"correctDocumentLine",
             "the line with its new account",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The purchase has been booked by now; the service still accepts a new account
                 // for its line. This row also has to come before the editor row that saves an
                 // empty list of lines.
                 const auto line =
                     co_await c.api.documents().correctDocumentLine(c.dossier(), b.pendingPurchase, b.line, b.account);
                 EXPECT_EQ(line.id, b.line);
                 EXPECT_EQ(sentBody(c), Json({{"account_id", b.account}}));
             },
             {.method = "PATCH",
              .path = doc + "/lines/" + std::to_string(b.line),
              .body = std::vector<std::string>{"account_id"}}},
            {"documentDuplicates",
             "the service's candidates under \"duplicates\"",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Asked from the copy's side, so the original is the single candidate; the copy
                 // does not list itself.
                 const auto candidates = co_await c.api.documents().documentDuplicates(c.dossier(), b.copy);
                 CO_ASSERT_EQ(candidates.size(), 1u);
                 EXPECT_EQ(candidates.front().id, b.pendingPurchase);
                 EXPECT_EQ(candidates.front().level, u"exact"_s);
             },
             {.method = "GET", .path = copy + "/duplicates"}},
            {"documentDuplicates",
             "\"duplicates\" null: the list under \"data\", highest score first",
             [copy, b](CallContext& c) -> QCoro::Task<void> {
                 // The list is out of order on purpose and holds a stray number. The 3 is skipped,
                 // which leaves two candidates, and the score of 95 puts id 6 ahead of id 5 with
                 // 40.
                 c.service.forceAnswer(copy + "/duplicates",
                                       {.status = 200,
                                        .body = Json{{"duplicates", nullptr},
                                                     {"data", Json::array({Json{{"id", 5}, {"score", 40}}, 3,
                                                                           Json{{"id", 6}, {"score", 95}}})}}},
                                       1);
                 const auto candidates = co_await c.api.documents().documentDuplicates(c.dossier(), b.copy);
                 CO_ASSERT_EQ(candidates.size(), 2u);
                 EXPECT_EQ(candidates.front().id, 6);
             },
             {.method = "GET", .path = copy + "/duplicates"}},
            {"documentDuplicates",
             "a bare list is read directly",
             [copy, b](CallContext& c) -> QCoro::Task<void> {
                 // The third accepted shape: the array is the answer itself, with no object around
                 // it. The entry has just an id, so a missing score or level must not fail the
                 // read.
                 c.service.forceAnswer(copy + "/duplicates", {.status = 200, .body = Json::array({Json{{"id", 9}}})},
                                       1);
                 EXPECT_EQ((co_await c.api.documents().documentDuplicates(c.dossier(), b.copy)).size(), 1u);
             },
             {.method = "GET", .path = copy + "/duplicates"}},
            {"dismissDocumentDuplicate",
             "declares the pair distinct; no body",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Must stay after the row that expects the exact match, since from here on the
                 // service no longer reports this pair.
                 co_await c.api.documents().dismissDocumentDuplicate(c.dossier(), b.copy, b.pendingPurchase);
             },
             {.method = "POST", .path = copy + "/duplicates/" + std::to_string(b.pendingPurchase) + "/dismiss"}},
            {"documentDuplicates",
             "a dismissed pair is no candidate any more",
             [b](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_TRUE((co_await c.api.documents().documentDuplicates(c.dossier(), b.copy)).empty());
             },
             {.method = "GET", .path = copy + "/duplicates"}},
            {"mergeDocumentInto",
             "an answer whose \"data\" is the merged document itself",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The service really merges here: the copy goes into the pending purchase, and
                 // the result carries the id of the purchase, not of the copy.
                 const auto merged = co_await c.api.documents().mergeDocumentInto(c.dossier(), b.copy,
                                                                                  b.pendingPurchase, u"attach_file"_s);
                 CO_ASSERT_TRUE(merged.document);
                 EXPECT_EQ(merged.document->id, b.pendingPurchase);
                 // With "data" being the document itself there are no parts to pick out, so the
                 // other three fields must stay unset and not be filled with defaults.
                 EXPECT_FALSE(merged.import);
                 EXPECT_FALSE(merged.targetImport);
                 EXPECT_FALSE(merged.brevalundStatus);
             },
             {.method = "POST",
              .path = copy + "/merge-into/" + std::to_string(b.pendingPurchase),
              .body = std::vector<std::string>{"strategy"},
              .receiveSeconds = 120}},
            {"mergeDocumentInto",
             "a full merge answer is read as such",
             [copy, b](CallContext& c) -> QCoro::Task<void> {
                 const std::string path = copy + "/merge-into/" + std::to_string(b.pendingPurchase);
                 // Here "data" wraps separate parts, and its nested "document" tells this shape
                 // from a bare document. The ids 12 and 3 differ so that a mix-up of document and
                 // import would show.
                 c.service.forceAnswer(path,
                                       {.status = 200,
                                        .body = Json{{"data",
                                                      {{"import", {{"id", 3}}},
                                                       {"document", {{"id", 12}}},
                                                       {"brevalund", {{"status", "pushed"}}}}}}},
                                       1);
                 const auto merged = co_await c.api.documents().mergeDocumentInto(c.dossier(), b.copy,
                                                                                  b.pendingPurchase, u"fill_missing"_s);
                 // Both are checked in one go, before either is dereferenced below.
                 CO_ASSERT_TRUE(merged.document && merged.import);
                 EXPECT_EQ(merged.document->id, 12);
                 EXPECT_EQ(merged.import->id, 3);
                 EXPECT_EQ(merged.brevalundStatus, u"pushed"_s);
             },
             {.method = "POST",
              .path = copy + "/merge-into/" + std::to_string(b.pendingPurchase),
              .body = std::vector<std::string>{"strategy"},
              .receiveSeconds = 120}},
            {"documentEditor",
             "the editable content",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The content stays raw JSON and is not turned into a type of the client, so a
                 // key is looked up by name; at() throws if it is missing.
                 const Json content = co_await c.api.documents().documentEditor(c.dossier(), b.pendingPurchase);
                 EXPECT_EQ(content.at("id"), b.pendingPurchase);
                 EXPECT_EQ(content.at("lines").size(), 1u);
             },
             {.method = "GET", .path = doc + "/editor"}},
            {"documentEditor",
             "an answer that is not an object fails the read",
             [doc, b](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(doc + "/editor", {.status = 200, .body = Json::array()}, 1);
                 // A wrong shape is an error here because the content is meant to be edited and
                 // saved back. Compare the mail receipt in the last row, where it becomes an empty
                 // map.
                 EXPECT_TRUE(
                     isReadError(co_await failureOf(c.api.documents().documentEditor(c.dossier(), b.pendingPurchase))));
             },
             {.method = "GET", .path = doc + "/editor"}},
            {"saveDocumentEditor",
             "the map as the body, the stored content back",
             [b](CallContext& c) -> QCoro::Task<void> {
                 Json content = Json::object();
                 content["number"] = "INV-2";
                 // Saving this leaves the purchase with no lines, so the rows that need its line
                 // come earlier.
                 content["lines"] = Json::array();
                 const Json stored =
                     co_await c.api.documents().saveDocumentEditor(c.dossier(), b.pendingPurchase, std::move(content));
                 EXPECT_EQ(stored.at("number"), "INV-2");
                 // The row never sent this key, so its presence shows that the result is the
                 // service's stored content and not the sent map handed back.
                 EXPECT_TRUE(stored.contains("updated_at"));
             },
             {.method = "PUT", .path = doc + "/editor", .body = std::vector<std::string>{"number", "lines"}}},
            {"bookAllDocuments",
             "a type and a direction as query keys, in that order",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Narrowed by both filters, so one pending document is booked and the rest stay
                 // for the next row.
                 const auto result =
                     co_await c.api.documents().bookAllDocuments(c.dossier(), u"sale"_s, u"credit-notes"_s);
                 EXPECT_EQ(result.booked, 1);
             },
             {.method = "POST",
              .path = b.path + "/book-all",
              .query = {"type", "direction"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"bookAllDocuments",
             "neither: the bare path, no query, no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto result =
                     co_await c.api.documents().bookAllDocuments(c.dossier(), std::nullopt, std::nullopt);
                 // Four documents were pending at the start; one was booked by itself, one merged
                 // away and one booked by the row above, which leaves one. The sum is checked
                 // because that one may be booked or skipped.
                 EXPECT_EQ(result.booked + result.skipped, 1);
             },
             {.method = "POST", .path = b.path + "/book-all", .receiveSeconds = 300, .sendSeconds = 300}},
            {"exportDocumentsZip",
             "the ids and the format; a ZIP back",
             [b](CallContext& c) -> QCoro::Task<void> {
                 std::vector<std::int64_t> ids{b.pendingPurchase, b.creditNote};
                 const QByteArray zip = co_await c.api.documents().exportDocumentsZip(c.dossier(), ids, u"files"_s);
                 // The first two bytes of the ZIP format's record signatures; enough to tell an
                 // archive from a JSON answer without unpacking it.
                 EXPECT_TRUE(zip.startsWith("PK"));
                 // JSON arrays compare in order, so the ids must go out in the order they were
                 // given.
                 EXPECT_EQ(sentBody(c).at("ids"), Json::array({b.pendingPurchase, b.creditNote}));
             },
             {.method = "POST",
              .path = b.path + "/export-zip",
              .body = std::vector<std::string>{"ids", "format"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"exportDocumentsFiltered",
             "nothing optional: only the format and the period",
             [from, to](CallContext& c) -> QCoro::Task<void> {
                 // The null search is dropped here as it is in the list query, which leaves three
                 // keys in the body.
                 const kv::DocumentExportFilter filter{.format = u"csv"_s, .q = QString(), .from = from, .to = to};
                 const QByteArray csv = co_await c.api.documents().exportDocumentsFiltered(c.dossier(), filter);
                 EXPECT_TRUE(csv.startsWith("id;type;"));
                 // The header and the period's documents, its merged one aside (it is no longer listed).
                 EXPECT_EQ(csv.count('\n'), 6);
             },
             {.method = "POST",
              .path = b.path + "/export",
              .body = std::vector<std::string>{"format", "from", "to"},
              .receiveSeconds = 300,
              .sendSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"exportDocumentsFiltered",
             "every filter, in the service's order; amounts with two decimals",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 // Designated initialisers have to follow the order in which the struct declares
                 // its fields, so a reordering there breaks this row at compile time.
                 const kv::DocumentExportFilter filter{.format = u"accountant"_s,
                                                       .type = u"purchases"_s,
                                                       .direction = u"purchase"_s,
                                                       .status = u"pending"_s,
                                                       .q = u"INV"_s,
                                                       .from = from,
                                                       .to = to,
                                                       .thirdPartyId = b.supplier,
                                                       .amountMin = Decimal(1),
                                                       .amountMax = Decimal(99999)};
                 // The returned bytes are dropped: this row is about the body that is sent, not
                 // about the file.
                 co_await c.api.documents().exportDocumentsFiltered(c.dossier(), filter);
                 EXPECT_EQ(sentBody(c).at("amount_min"), "1.00");
             },
             {.method = "POST",
              .path = b.path + "/export",
              .body = std::vector<std::string>{"format", "type", "direction", "status", "q", "from", "to",
                                               "third_party_id", "amount_min", "amount_max"},
              .receiveSeconds = 300,
              .sendSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"sendDocumentsByMail",
             "no copies, a blank subject and no ids: \"to\", \"message\", \"as_link\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 kv::DocumentMail mail = mailTo({u"client@example.test"_s});
                 // Trimming leaves nothing of this subject, so the key is omitted instead of being
                 // sent empty.
                 mail.subject = u"   "_s;
                 // An empty list counts as no list: "document_ids" is left out, just as in the
                 // last row, where the field is never set.
                 mail.documentIds = std::vector<std::int64_t>{};
                 const Json receipt = co_await c.api.documents().sendDocumentsByMail(c.dossier(), mail);
                 EXPECT_EQ(receipt.at("sent"), true);
                 EXPECT_EQ(sentBody(c).at("message"), "  Voici les pièces.  ");
                 // A false flag is still sent, as with "restore" when setting aside, so the
                 // service does not have to assume a default.
                 EXPECT_EQ(sentBody(c).at("as_link"), false);
             },
             {.method = "POST",
              .path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/mail/documents",
              .body = std::vector<std::string>{"to", "message", "as_link"},
              .receiveSeconds = 180}},
            {"sendDocumentsByMail",
             "everything, the subject trimmed",
             [b](CallContext& c) -> QCoro::Task<void> {
                 kv::DocumentMail mail = mailTo({u"client@example.test"_s});
                 mail.cc = {u"me@example.test"_s};
                 mail.subject = u" Factures "_s;
                 mail.documentIds = std::vector<std::int64_t>{b.creditNote};
                 // Passed on as a ready-made JSON object; in the body its key is "export".
                 mail.exportDescription = Json{{"type", "journals"}, {"format", "pdf"}};
                 mail.asLink = true;
                 const Json receipt = co_await c.api.documents().sendDocumentsByMail(c.dossier(), mail);
                 // Matches the single id in the list; the described export is not counted as a
                 // document.
                 EXPECT_EQ(receipt.at("documents"), 1);
                 EXPECT_EQ(sentBody(c).at("subject"), "Factures");
             },
             {.method = "POST",
              .path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/mail/documents",
              .body = std::vector<std::string>{"to", "cc", "subject", "message", "document_ids", "export", "as_link"},
              .receiveSeconds = 180}},
            {"sendDocumentsByMail",
             "an answer that is not an object is an empty map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The token comes from the context's seed, since this lambda captures nothing and
                 // so can't call the fixture's seed(). The forced body is a bare JSON string,
                 // valid JSON but not an object.
                 c.service.forceAnswer("/v1/companies/" + c.seed.dossiers.at(0).publicToken + "/mail/documents",
                                       {.status = 200, .body = Json("sent")}, 1);
                 kv::DocumentMail mail = mailTo({u"a@example.test"_s});
                 const Json receipt = co_await c.api.documents().sendDocumentsByMail(c.dossier(), mail);
                 // An empty object and not null, so a caller can look for keys in the receipt
                 // without checking its type first.
                 EXPECT_EQ(receipt, Json::object());
             },
             {.method = "POST",
              .path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/mail/documents",
              .body = std::vector<std::string>{"to", "message", "as_link"},
              .receiveSeconds = 180}},
        });
}
