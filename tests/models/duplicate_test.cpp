// Includes only the duplicate header, so the two headers are checked to build in
// this order too (document_import_test.cpp takes the other one).
#include "json_text.h"
#include "models/duplicate.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Reads a single candidate and lets the reader's RecordReadError through, so EXPECT_THROW can wrap
// the call.
DuplicateCandidate cand(const char* text) { return DuplicateCandidate::fromJson(parse(text)); }

TEST(DuplicateCandidate, EmptyObjectGivesTheDefaults)
{
    const DuplicateCandidate c = cand("{}");
    EXPECT_EQ(c.type, u"document");
    EXPECT_TRUE(c.isDocument());
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.score, 0);
    EXPECT_EQ(c.level, u"possible");
    EXPECT_TRUE(c.reasons.isEmpty());
    EXPECT_FALSE(c.counterparty.id || c.counterparty.name || c.counterparty.vatNumber);
    // These test whether a value is present, not its size: an amount read as 0 would fail here. An
    // absent amount has to stay unset.
    EXPECT_FALSE(c.amountNet || c.amountVat || c.amountGross);
    EXPECT_FALSE(c.linesCount.has_value());
    EXPECT_FALSE(c.hasFile || c.booked || c.locked || c.pdfGenerated);
    EXPECT_EQ(c.shortLabel(), u"#0");
}

TEST(DuplicateCandidate, ScoreIsHeldWithinAHundred)
{
    // Scores are clamped to 0 through 100, so 250 gives 100 and -4 gives 0, and the fraction 87.5
    // isn't rounded but reads as 0. The last row needs the clamp to come before any narrowing: the
    // largest 64-bit value cut down to a 32-bit int would be -1 and end as 0, not 100.
    struct C {
        const char* json;
        int score;
    } cases[] = {
        {R"({"score": 250})", 100},
        {R"({"score": "87"})", 87},
        {R"({"score": -4})", 0},
        {R"({"score": 87.5})", 0},
        {R"({"score": "9223372036854775807"})", 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cand(c.json).score, c.score) << c.json;
}

TEST(DuplicateCandidate, AmountsFallBackToTotals)
{
    // A null amount falls back to "totals", but 0 is a real amount and is kept, so the test must
    // be for presence and not for a non-zero value. Totals that aren't an object are ignored
    // without an error.
    struct C {
        const char* json;
        std::optional<JsonNumber> net;
    } cases[] = {
        {R"({"amount_net": null, "totals": {"net": 100}})", JsonNumber(std::int64_t(100))},
        {R"({"amount_net": 0, "totals": {"net": 100}})", JsonNumber(std::int64_t(0))},
        {R"({"amount_net": "12.5"})", JsonNumber(12.5)},
        {R"({"totals": {"net": null}})", std::nullopt},
        {R"({"totals": [100]})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cand(c.json).amountNet, c.net) << c.json;

    // The fallback works per amount: VAT keeps its own 21 over the 5 in the totals, while gross,
    // which has no key of its own, takes the 121 from there.
    const DuplicateCandidate both = cand(R"({"amount_vat": 21, "totals": {"vat": 5, "gross": "121"}})");
    EXPECT_EQ(both.amountVat, JsonNumber(std::int64_t(21)));
    EXPECT_EQ(both.amountGross, JsonNumber(std::int64_t(121)));
}

TEST(DuplicateCandidate, LinesCount)
{
    // An explicit count wins over the list, so "2" beats three entries; a null count falls back to
    // the list's length. Only an array can be counted, and its entries needn't be objects.
    struct C {
        const char* json;
        std::optional<std::int64_t> count;
    } cases[] = {
        {R"({"lines": [1, 2, 3]})", 3},
        {R"({"lines": {"a": 1}})", std::nullopt},
        {R"({"lines_count": "2", "lines": [1, 2, 3]})", 2},
        {R"({"lines_count": null, "lines": []})", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cand(c.json).linesCount, c.count) << c.json;
}

TEST(DuplicateCandidate, FlagsFromSeveralKeys)
{
    // A non-empty address proves there is a file, even against "has_file": false. The flag alone
    // also suffices, but an empty address proves nothing.
    const DuplicateCandidate file = cand(R"({"has_file": false, "pdf_url": "https://x/a.pdf"})");
    EXPECT_TRUE(file.hasFile);
    EXPECT_EQ(file.fileUrl, u"https://x/a.pdf");
    EXPECT_EQ(cand(R"({"file_url": "f", "pdf_url": "p"})").fileUrl, u"f");
    EXPECT_TRUE(cand(R"({"has_file": "1"})").hasFile);
    EXPECT_FALSE(cand(R"({"file_url": ""})").hasFile);

    // Either the status or the flag is enough, so a false flag doesn't undo a "booked" status. The
    // status is matched with its exact case.
    EXPECT_TRUE(cand(R"({"status": "booked", "booked": false})").booked);
    EXPECT_TRUE(cand(R"({"booked": 1})").booked);
    EXPECT_FALSE(cand(R"({"status": "Booked"})").booked);

    // Two keys feed one flag and either can set it; "1" counts as true but the text "yes" does
    // not.
    EXPECT_TRUE(cand(R"({"locked": "1"})").locked);
    EXPECT_TRUE(cand(R"({"accountant_locked": true, "locked": false})").locked);
    EXPECT_FALSE(cand(R"({"locked": "yes"})").locked);

    // As in ImportedDocument, the number 1 is not enough here.
    EXPECT_FALSE(cand(R"({"pdf_generated": 1})").pdfGenerated);
    EXPECT_TRUE(cand(R"({"pdf_generated": true})").pdfGenerated);
}

TEST(DuplicateCandidate, FieldsWithAFallbackKey)
{
    // A null date and an empty communication both count as missing, so the second key of each pair
    // is read.
    const DuplicateCandidate c = cand(R"({"date": null, "document_date": "2024-03-31", "third_party_name": "Acme",
                                           "communication": "", "structured_communication": "+++1+++",
                                           "brevalund_document_id": "88"})");
    EXPECT_EQ(c.date, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime));
    EXPECT_FALSE(c.counterparty.id.has_value());
    EXPECT_EQ(c.counterparty.name, u"Acme");
    EXPECT_EQ(c.communication, u"+++1+++");
    EXPECT_EQ(c.brevalundDocumentId, 88);
    // No label was sent, so the counterparty's name is used; "#" and the id come last.
    EXPECT_EQ(c.shortLabel(), u"Acme");

    // A "date" that is sent but unreadable is no date: "document_date" is not consulted.
    EXPECT_FALSE(cand(R"({"date": "soon", "document_date": "2024-03-31"})").date.has_value());

    // A counterparty object takes precedence over "third_party_name", and a label takes precedence
    // over the party's name.
    const DuplicateCandidate party = cand(R"({"counterparty": {"id": "5", "name": "Beta", "vat_number": "BE1"},
                                               "third_party_name": "Acme", "label": "Inv 5"})");
    EXPECT_EQ(party.counterparty.id, 5);
    EXPECT_EQ(party.counterparty.name, u"Beta");
    EXPECT_EQ(party.counterparty.vatNumber, u"BE1");
    EXPECT_EQ(party.shortLabel(), u"Inv 5");
}

TEST(DuplicateCandidate, Reasons)
{
    // The empty reason is dropped and the number 3 becomes text, with the order kept.
    EXPECT_EQ(cand(R"({"reasons": ["same_number", "", 3, "close_date"]})").reasons,
              QStringList({QStringLiteral("same_number"), QStringLiteral("3"), QStringLiteral("close_date")}));
    EXPECT_TRUE(cand(R"({"reasons": null})").reasons.isEmpty());
    // Null means no reasons, but a lone text is not taken as a list of one.
    EXPECT_THROW(cand(R"({"reasons": "same_number"})"), RecordReadError);
}

TEST(DuplicateCandidate, ListSkipsNonObjectsAndSortsByScore)
{
    // The 5 is skipped and the rest are sorted from the highest score down, so scores 10, 90, 10
    // give the ids 2, 1, 3. The sort has to be stable for the two tens to keep their places.
    const auto list = DuplicateCandidate::listFromJson(parse(R"([5, {"id": 1, "score": 10}, {"id": 2, "score": 90},
                                                                 {"id": 3, "score": 10}])"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 2);
    EXPECT_EQ(list[1].id, 1); // equal scores keep the service's order
    EXPECT_EQ(list[2].id, 3);
    EXPECT_TRUE(DuplicateCandidate::listFromJson(nullptr).empty());
    EXPECT_TRUE(DuplicateCandidate::listFromJson(parse("null")).empty());
    // A single candidate that isn't wrapped in a list is an error, not a list of one.
    EXPECT_THROW(DuplicateCandidate::listFromJson(parse(R"({"id": 1})")), RecordReadError);
}

TEST(DuplicateCandidate, FromDocument)
{
    // The first file has no address and the second does, and the push status is "pushed"; the file
    // and id checks below depend on both.
    const ImportedDocument d = ImportedDocument::fromJson(parse(R"({
        "id": 12, "third_party_name": "Acme", "third_party_vat": "BE0123456789", "status": "booked",
        "amount_net": 100, "amount_gross": "121.00", "currency": "EUR", "communication": "+++1+++",
        "brevalund_push_status": "pushed", "accountant_locked": "1", "thumbnail_url": "t", "pdf_generated": true,
        "lines": [{"id": 1}, {"id": 2}],
        "files": [{"name": "a.jpg"}, {"name": "b.pdf", "url": "https://x/b.pdf"}, {"name": "c", "url": "https://x/c"}]
    })"));
    const DuplicateCandidate c = DuplicateCandidate::fromDocument(d, 70, {QStringLiteral("same_number")});
    EXPECT_EQ(c.type, u"document");
    EXPECT_EQ(c.id, 12);
    EXPECT_EQ(c.score, 70);
    EXPECT_EQ(c.reasons, QStringList{QStringLiteral("same_number")});
    // No argument carries the level, so fromDocument supplies it itself.
    EXPECT_EQ(c.level, u"probable");
    EXPECT_EQ(c.label, u"Acme");
    // The document was sent without a party id, so only the name and VAT number carry over.
    EXPECT_FALSE(c.counterparty.id.has_value());
    EXPECT_EQ(c.counterparty.name, u"Acme");
    EXPECT_EQ(c.counterparty.vatNumber, u"BE0123456789");
    EXPECT_EQ(c.amountNet, JsonNumber(std::int64_t(100)));
    EXPECT_EQ(c.amountGross, JsonNumber(121.0));
    // The count is taken from the lines the document has already read.
    EXPECT_EQ(c.linesCount, 2);
    EXPECT_EQ(c.status, u"booked");
    EXPECT_EQ(c.origin, u"brevalund");
    EXPECT_TRUE(c.hasFile);
    EXPECT_EQ(c.fileUrl, u"https://x/b.pdf"); // no PDF address: the first file that has one
    EXPECT_TRUE(c.booked);
    // For a pushed document this is the document's own id. With the status "queued" it stays
    // unset, as the next test checks.
    EXPECT_EQ(c.brevalundDocumentId, 12);
    EXPECT_TRUE(c.locked);
    EXPECT_TRUE(c.pdfGenerated);
    EXPECT_EQ(c.thumbnailUrl, u"t");
}

TEST(DuplicateCandidate, FromDocumentDefaults)
{
    const ImportedDocument plain = ImportedDocument::fromJson(parse(R"({"id": 3, "pdf_url": "https://x/3.pdf",
        "files": [{"url": "https://x/other"}], "brevalund_push_status": "queued"})"));
    const DuplicateCandidate c = DuplicateCandidate::fromDocument(plain);
    EXPECT_EQ(c.score, 0);
    EXPECT_TRUE(c.reasons.isEmpty());
    // The document's own PDF address comes before that of any attached file.
    EXPECT_EQ(c.fileUrl, u"https://x/3.pdf");
    EXPECT_FALSE(c.booked);
    EXPECT_FALSE(c.brevalundDocumentId.has_value());
    EXPECT_EQ(c.shortLabel(), u"#3");

    // An empty PDF address is no address: the candidate's address is unset, not an empty text, and
    // the file flag stays false.
    const DuplicateCandidate bare =
        DuplicateCandidate::fromDocument(ImportedDocument::fromJson(parse(R"({"pdf_url": ""})")));
    EXPECT_FALSE(bare.hasFile);
    EXPECT_FALSE(bare.fileUrl.has_value());
    // A document without lines has a known count of 0. A candidate read from JSON with neither a
    // count nor a list has none at all.
    EXPECT_EQ(bare.linesCount, 0);
}

TEST(MergeOption, ListDropsOptionsWithoutStrategy)
{
    // Five entries go in and two come out: the label without a strategy, the bare text and the
    // empty strategy are dropped.
    const auto list = MergeOption::listFromJson(parse(R"([{"label": "x"}, "attach_file", {"strategy": "attach_file"},
        {"strategy": "replace_data", "available": "0", "reason": "document_booked"}, {"strategy": ""}])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].strategy, u"attach_file");
    // An option is available unless the service says otherwise, and "0" is read as false.
    EXPECT_TRUE(list[0].available);
    EXPECT_FALSE(list[1].available);
    EXPECT_EQ(list[1].reason, u"document_booked");
    EXPECT_TRUE(MergeOption::listFromJson(nullptr).empty());
    EXPECT_THROW(MergeOption::listFromJson(parse("5")), RecordReadError);
}

TEST(MergeOption, StrategyGetters)
{
    // Filling gaps changes data without being destructive, while replacing data is both. Replacing
    // the file counts as neither, so a caller can't rely on isDestructive to cover a lost file.
    struct C {
        const char16_t* strategy;
        bool touchesData;
        bool destructive;
    } cases[] = {
        {u"attach_file", false, false},
        {u"fill_missing", true, false},
        {u"replace_data", true, true},
        {u"replace_file", false, false},
    };
    for (const auto& c : cases) {
        MergeOption o;
        o.strategy = QString::fromUtf16(c.strategy);
        // The strategy is converted to std::string so that a failure prints readable text.
        EXPECT_EQ(o.touchesData(), c.touchesData) << o.strategy.toStdString();
        EXPECT_EQ(o.isDestructive(), c.destructive) << o.strategy.toStdString();
    }
}

TEST(MergeOption, Defaults)
{
    const auto defaults = MergeOption::defaults();
    // The exact size also keeps the loop below inside the four expected names.
    ASSERT_EQ(defaults.size(), 4u);
    const QStringList expected = {QStringLiteral("attach_file"), QStringLiteral("fill_missing"),
                                  QStringLiteral("replace_data"), QStringLiteral("replace_file")};
    for (size_t i = 0; i < defaults.size(); ++i) {
        // Qt lists are indexed by the signed qsizetype, hence the cast from size_t. Comparing by
        // position pins the order as well as the content.
        EXPECT_EQ(defaults[i].strategy, expected[static_cast<qsizetype>(i)]);
        EXPECT_TRUE(defaults[i].available);
        // Defaults carry no text of their own, so whoever shows them must cope with an unset
        // label.
        EXPECT_FALSE(defaults[i].label || defaults[i].reason);
    }
}

TEST(DuplicatesResponse, ReadsBothLists)
{
    const auto r = DuplicatesResponse::fromJson(parse(R"({"duplicates": [{"id": 1, "score": 5}, {"id": 2, "score": 50}],
                                                          "merge_options": [{"strategy": "fill_missing"}]})"));
    ASSERT_EQ(r.duplicates.size(), 2u);
    // The id 2 was sent second but scores 50 against 5, so the response must sort just as
    // listFromJson does.
    EXPECT_EQ(r.duplicates[0].id, 2);
    EXPECT_EQ(r.mergeOptions.size(), 1u);
    // Either list being of the wrong kind fails the whole response, even if the other one is fine.
    EXPECT_THROW(DuplicatesResponse::fromJson(parse(R"({"duplicates": {}})")), RecordReadError);
    EXPECT_THROW(DuplicatesResponse::fromJson(parse(R"({"merge_options": "x"})")), RecordReadError);
}

TEST(MergeResult, PushResultOnlyFromAnObject)
{
    // A bare text in place of the push result is ignored without an error, and its value is not
    // taken as the status.
    const auto text = MergeResult::fromJson(parse(R"({"brevalund": "pushed"})"));
    EXPECT_FALSE(text.brevalundStatus || text.brevalundError);
    const auto failed = MergeResult::fromJson(parse(R"({"brevalund": {"status": "failed", "error": "locked"}})"));
    EXPECT_EQ(failed.brevalundStatus, u"failed");
    EXPECT_EQ(failed.brevalundError, u"locked");
}

TEST(MergeResult, TargetLabel)
{
    // A non-empty number, extracted from the target or held by the document, beats the target's
    // file name. The caller's own "import" is never used as the target's label, and values that
    // aren't objects count as absent, which leaves the label empty.
    struct C {
        const char* json;
        const char16_t* label;
    } cases[] = {
        {R"({"target_import": {"original_name": "scan.pdf", "extracted": {"number": ""}}})", u"scan.pdf"},
        {R"({"target_import": {"original_name": "scan.pdf", "extracted": {"number": "F-9"}}})", u"F-9"},
        {R"({"target_import": {"original_name": "scan.pdf"}, "document": {"id": 4, "number": "F-4"}})", u"F-4"},
        {R"({"import": {"original_name": "mine.pdf"}})", u""},
        {R"({"document": [1], "target_import": "x"})", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeResult::fromJson(parse(c.json)).targetLabel(), QString::fromUtf16(c.label)) << c.json;
}

TEST(MergeResult, ReadsNestedRecordsStrictly)
{
    // Each nested record is optional by itself: the two that were sent are filled and the target
    // stays unset.
    const auto r = MergeResult::fromJson(parse(R"({"import": {"id": 5, "status": "merged"}, "document": {"id": 4}})"));
    ASSERT_TRUE(r.import);
    EXPECT_TRUE(r.import->isMerged());
    ASSERT_TRUE(r.document);
    EXPECT_EQ(r.document->id, 4);
    EXPECT_FALSE(r.targetImport.has_value());

    // Once a nested value is an object it is read in full, so a bad field inside it fails the
    // whole result, whereas a value that isn't an object is merely ignored.
    EXPECT_THROW(MergeResult::fromJson(parse(R"({"document": {"number": 5}})")), RecordReadError);
    EXPECT_THROW(MergeResult::fromJson(parse(R"({"target_import": {"warnings": "x"}})")), RecordReadError);
}

} // namespace
