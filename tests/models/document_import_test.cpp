// Includes only the import header, so the import and duplicate headers are
// checked to build in this order too (duplicate_test.cpp takes the other one).
#include "json_text.h"
#include "models/document_import.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Shortens the tests that read an import from literal text. A RecordReadError passes through it,
// which WrongListsFailTheRead depends on.
DocumentImport imp(const char* text) { return DocumentImport::fromJson(parse(text)); }

// Builds a candidate directly, without the reader, so a test can choose scores and levels freely.
// Members not set here keep their defaults.
DuplicateCandidate candidate(const char* type, std::int64_t id, int score, const char* level)
{
    DuplicateCandidate c;
    c.type = QString::fromUtf8(type);
    c.id = id;
    c.score = score;
    c.level = QString::fromUtf8(level);
    return c;
}

TEST(DocumentImport, EmptyObjectGivesTheDefaults)
{
    const DocumentImport i = imp("{}");
    EXPECT_EQ(i.id, 0);
    // Qt treats null and empty strings as equal, so this accepts either.
    EXPECT_EQ(i.originalName, QString());
    EXPECT_EQ(i.kind, u"other");
    EXPECT_EQ(i.status, u"queued");
    EXPECT_EQ(i.progress, 0);
    EXPECT_FALSE(i.step.has_value());
    EXPECT_FALSE(i.extracted.has_value());
    EXPECT_TRUE(i.warnings.isEmpty());
    EXPECT_TRUE(i.duplicates.empty());
    EXPECT_TRUE(i.mergeOptions.empty());
    // The default status "queued" counts as running, so an import read from an empty object looks
    // like one still in progress.
    EXPECT_TRUE(i.isRunning());
    EXPECT_FALSE(i.isPendingValidation() || i.isDuplicate() || i.isValidated() || i.isMerged());
    EXPECT_EQ(i.stepIndex(), 0);
    EXPECT_FALSE(i.bestDuplicate().has_value());
    EXPECT_FALSE(i.effectiveDuplicateLevel().has_value());
    EXPECT_FALSE(i.hasBlockingDuplicate());
}

TEST(DocumentImport, ProgressIsHeldWithinAHundred)
{
    // Out-of-range numbers are moved to the nearest bound, a number sent as text is read, and a
    // text that is no number gives 0.
    struct C {
        const char* json;
        std::int64_t progress;
    } cases[] = {
        {R"({"progress": 150})", 100},
        {R"({"progress": -5})", 0},
        {R"({"progress": "40"})", 40},
        {R"({"progress": "half"})", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imp(c.json).progress, c.progress) << c.json;
}

TEST(DocumentImport, StepIndexFollowsTheAnalysisOrder)
{
    // An unknown step such as "ocr" and a step in the wrong case both give 0, the same index as
    // "upload" and as no step at all. Index 0 therefore does not prove that the import is at the
    // first step.
    struct C {
        const char* json;
        int index;
    } cases[] = {
        {R"({"step": "upload"})", 0}, {R"({"step": "ai"})", 2},  {R"({"step": "match"})", 4},
        {R"({"step": "done"})", 5},   {R"({"step": "ocr"})", 0}, {R"({"step": "MATCH"})", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imp(c.json).stepIndex(), c.index) << c.json;
}

TEST(DocumentImport, StatusGetters)
{
    // "analyzing" is the second running status next to "queued". Both "ready" and "needs_review"
    // wait for validation, while "error" must not count as running.
    EXPECT_TRUE(imp(R"({"status": "analyzing"})").isRunning());
    EXPECT_TRUE(imp(R"({"status": "ready"})").isPendingValidation());
    EXPECT_TRUE(imp(R"({"status": "needs_review"})").isPendingValidation());
    EXPECT_TRUE(imp(R"({"status": "validated"})").isValidated());
    EXPECT_TRUE(imp(R"({"status": "merged"})").isMerged());
    EXPECT_FALSE(imp(R"({"status": "error"})").isRunning());
}

TEST(DocumentImport, DuplicateStatusAloneIsAnExactDuplicate)
{
    // There is neither a level nor a candidate here, so the status alone has to supply the level,
    // and the strongest one is assumed.
    const DocumentImport i = imp(R"({"status": "duplicate"})");
    EXPECT_TRUE(i.isDuplicate());
    EXPECT_EQ(i.effectiveDuplicateLevel(), u"exact");
    EXPECT_TRUE(i.hasBlockingDuplicate());
}

TEST(DocumentImport, EffectiveLevel)
{
    // The service's own verdict comes first, then the best candidate's level.
    EXPECT_EQ(imp(R"({"status": "duplicate", "duplicate_level": "possible"})").effectiveDuplicateLevel(), u"possible");
    // A level of "possible" does not block, even when the status says duplicate. The decision
    // rests on the effective level and not on the status.
    EXPECT_FALSE(imp(R"({"status": "duplicate", "duplicate_level": "possible"})").hasBlockingDuplicate());
    // No level was sent for the import itself, so it comes from the candidate with the highest
    // score: 90 beats 40, which makes it "probable".
    const DocumentImport i = imp(R"({"duplicates": [{"id": 1, "score": 40, "level": "possible"},
                                                   {"id": 2, "score": 90, "level": "probable"}]})");
    EXPECT_EQ(i.effectiveDuplicateLevel(), u"probable");
    // Blocking starts at "probable"; it does not take an exact match.
    EXPECT_TRUE(i.hasBlockingDuplicate());
}

TEST(DocumentImport, ReadsCandidatesAndOptionsSorted)
{
    // The bare number is skipped and the candidates are ordered by falling score, so id 2 with 90
    // moves ahead of id 1 with 10. A merge option without a strategy is dropped, since its label
    // alone does not say what to do.
    const DocumentImport i = imp(R"({"duplicates": [5, {"id": 1, "score": 10}, {"id": 2, "score": 90}],
                                     "merge_options": [{"strategy": "attach_file"}, {"label": "x"}]})");
    ASSERT_EQ(i.duplicates.size(), 2u);
    EXPECT_EQ(i.duplicates[0].id, 2);
    ASSERT_EQ(i.mergeOptions.size(), 1u);
    EXPECT_EQ(i.mergeOptions[0].strategy, u"attach_file");
}

TEST(DocumentImport, BestDuplicateTakesTheEarliestOfEqualScores)
{
    // The first argument of copyWith is the new candidate list. Ids 2 and 3 tie at 95 and the
    // earlier one wins; the stronger level "exact" of id 3 does not break the tie.
    const DocumentImport i =
        imp("{}").copyWith({candidate("document", 1, 80, "possible"), candidate("document", 2, 95, "probable"),
                            candidate("import", 3, 95, "exact")});
    ASSERT_TRUE(i.bestDuplicate());
    EXPECT_EQ(i.bestDuplicate()->id, 2);
}

TEST(DocumentImport, CopyWithKeepsWhatIsNotGiven)
{
    // The base has a level and one merge option of its own, so anything lost in the copies below
    // would show.
    const DocumentImport base = imp(R"({"id": 7, "duplicate_level": "probable",
                                        "merge_options": [{"strategy": "fill_missing"}]})");
    // Leaving out the changes keeps the id, the level and the options. Only the candidate list has
    // to be given each time.
    const DocumentImport kept = base.copyWith({});
    EXPECT_EQ(kept.id, 7);
    EXPECT_EQ(kept.duplicateLevel, u"probable");
    ASSERT_EQ(kept.mergeOptions.size(), 1u);

    // The designated initializers must follow the order in which Changes declares its members, so
    // reordering that struct would stop this from compiling. Members not named stay unset, which
    // means keep.
    const DocumentImport changed =
        base.copyWith({}, {.duplicateLevel = QStringLiteral("exact"), .mergeOptions = MergeOption::defaults()});
    EXPECT_EQ(changed.duplicateLevel, u"exact");
    EXPECT_EQ(changed.mergeOptions.size(), 4u);

    // Clearing wins over a level given at the same time.
    DocumentImport::Changes clear;
    // An unset level already means keep, so a separate flag is needed to remove a level.
    clear.duplicateLevel = QStringLiteral("exact");
    clear.clearDuplicateLevel = true;
    const DocumentImport cleared = base.copyWith({}, clear);
    EXPECT_FALSE(cleared.duplicateLevel.has_value());
    EXPECT_EQ(base.duplicateLevel, u"probable"); // the original is untouched
}

TEST(DocumentImport, WithoutTheOnlyCandidateClearsTheLevel)
{
    const DocumentImport i = imp(R"({"duplicate_level": "exact", "duplicates": [{"type": "import", "id": 3}],
                                     "merge_options": [{"strategy": "replace_file"}]})");
    // The candidate taken out is the last one, so nothing supports the level any more and it is
    // cleared, although it had been sent with the import.
    const DocumentImport after = i.withoutDuplicate(i.duplicates[0]);
    EXPECT_TRUE(after.duplicates.empty());
    EXPECT_FALSE(after.duplicateLevel.has_value());
    EXPECT_FALSE(after.hasBlockingDuplicate());
    // Dismissing a candidate leaves the merge options alone.
    EXPECT_EQ(after.mergeOptions.size(), 1u);
}

TEST(DocumentImport, WithoutTheExactCandidateLeavesTheStrongestRemaining)
{
    // The import is given the level "exact" to match its strongest candidate, so the test can see
    // the level drop once that candidate goes.
    DocumentImport::Changes exact;
    exact.duplicateLevel = QStringLiteral("exact");
    const DocumentImport i =
        imp("{}").copyWith({candidate("document", 1, 50, "possible"), candidate("document", 2, 70, "probable"),
                            candidate("document", 3, 99, "exact")},
                           exact);
    // The argument has score 0 and level "possible", unlike the stored candidate with 99 and
    // "exact". It still matches, because only type and id are compared.
    const DocumentImport after = i.withoutDuplicate(candidate("document", 3, 0, "possible"));
    ASSERT_EQ(after.duplicates.size(), 2u);
    // The level is worked out again from what is left: "possible" and "probable" remain, and the
    // stronger one is taken.
    EXPECT_EQ(after.duplicateLevel, u"probable");
}

TEST(DocumentImport, WithoutDuplicateMatchesTypeAndId)
{
    // Both candidates have id 3, since documents and imports are numbered separately; comparing
    // ids alone would remove both.
    const DocumentImport i =
        imp("{}").copyWith({candidate("document", 3, 50, "possible"), candidate("import", 3, 70, "probable")});
    const DocumentImport after = i.withoutDuplicate(candidate("import", 3, 0, "x"));
    ASSERT_EQ(after.duplicates.size(), 1u);
    EXPECT_EQ(after.duplicates[0].type, u"document");
    // The import had no level before the removal, yet gets one now, taken from the remaining
    // candidate.
    EXPECT_EQ(after.duplicateLevel, u"possible");
}

TEST(DocumentImport, StrongerLevel)
{
    // The order is exact, probable, possible, then any unknown word. When neither word is known
    // the first argument is returned, so "foo" wins over "bar".
    struct C {
        const char16_t* a;
        const char16_t* b;
        const char16_t* stronger;
    } cases[] = {
        {u"foo", u"bar", u"foo"},
        {u"possible", u"exact", u"exact"},
        {u"exact", u"probable", u"exact"},
        {u"unknown", u"possible", u"possible"},
        {u"probable", u"probable", u"probable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentImport::strongerLevel_(QString::fromUtf16(c.a), QString::fromUtf16(c.b)),
                  QString::fromUtf16(c.stronger));
}

TEST(DocumentImport, Warnings)
{
    const DocumentImport i = imp(R"({"warnings": [{"message": "Blurry", "code": "quality"}, {"code": "no_vat"},
                                                  {}, 7, ""]})");
    // A warning object gives its message, or its code when it has no message. The empty object and
    // the empty text give nothing, while the bare 7 is kept as text.
    EXPECT_EQ(i.warnings, QStringList({QStringLiteral("Blurry"), QStringLiteral("no_vat"), QStringLiteral("7")}));
    // Null means no warnings, whereas a bare text in place of the list fails the read in the next
    // test.
    EXPECT_TRUE(imp(R"({"warnings": null})").warnings.isEmpty());
}

TEST(DocumentImport, WrongListsFailTheRead)
{
    // The first three rows break a list of the import itself. The others break one further down,
    // in a candidate, in the extraction and in its totals, to show that a nested failure ends the
    // whole read.
    const char* cases[] = {
        R"({"warnings": "blurry"})",           R"({"duplicates": {"id": 1}})",
        R"({"merge_options": "attach_file"})", R"({"duplicates": [{"reasons": "same_number"}]})",
        R"({"extracted": {"lines": {}}})",     R"({"extracted": {"totals": {"vat_breakdown": 21}}})",
    };
    for (const char* c : cases)
        EXPECT_THROW(imp(c), RecordReadError) << c;
    EXPECT_THROW(DocumentImportBatch::fromJson(parse(R"({"imports": {}})")), RecordReadError);
}

TEST(DocumentImport, Extracted)
{
    // A list is no extraction and leaves the member unset, without failing. An empty object, by
    // contrast, counts as an extraction and is filled with defaults.
    EXPECT_FALSE(imp(R"({"extracted": []})").extracted.has_value());

    const DocumentImport i = imp(R"({"extracted": {}})");
    // The test stops here if there is no extraction, because the lines below dereference it.
    ASSERT_TRUE(i.extracted);
    EXPECT_EQ(i.extracted->documentType, u"unknown");
    EXPECT_EQ(i.extracted->currency, u"EUR");
    EXPECT_FALSE(i.extracted->counterparty.name.has_value());
    // Totals that were not read are 0 and not unset, so a caller cannot tell a missing total from
    // a real zero.
    EXPECT_EQ(i.extracted->totals.net, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(i.extracted->totals.gross, JsonNumber(std::int64_t(0)));
    EXPECT_TRUE(i.extracted->lines.empty());
}

TEST(ExtractedLine, QuantityDefaultsToOne)
{
    // A missing or null quantity means one, but a text that is no number gives 0. Only absence
    // brings the default in.
    struct C {
        const char* json;
        JsonNumber quantity;
    } cases[] = {
        {"{}", JsonNumber(std::int64_t(1))},
        {R"({"quantity": null})", JsonNumber(std::int64_t(1))},
        {R"({"quantity": "many"})", JsonNumber(std::int64_t(0))},
        {R"({"quantity": 2.0})", JsonNumber(2.0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractedLine::fromJson(parse(c.json)).quantity, c.quantity) << c.json;
}

TEST(ExtractedDocument, ReadsPaymentAndConfidence)
{
    // This mixes good values with ill-typed ones. The IBAN and BIC are taken from the payment
    // object into the document itself, and a confidence sent as text is read as a decimal.
    const auto e = ExtractedDocument::fromJson(parse(R"({"payment": {"iban": "BE71096123456769", "bic": ""},
        "confidence": "0.93", "counterparty": "Acme", "lines": [{"description": "x"}, 3],
        "totals": {"net": "100", "vat_breakdown": [{"rate": 21, "base": 100, "amount": 21}, "x"]}})"));
    EXPECT_EQ(e.iban, u"BE71096123456769");
    EXPECT_FALSE(e.bic.has_value());
    EXPECT_EQ(e.confidence, JsonNumber(0.93));
    // A counterparty sent as a text gives a blank party; the text is not used as its name.
    EXPECT_FALSE(e.counterparty.name.has_value());
    // The bare 3 among the lines is skipped, and so is the "x" in the VAT breakdown below. Items
    // are forgiven here, while a list of the wrong kind is not.
    EXPECT_EQ(e.lines.size(), 1u);
    EXPECT_EQ(e.totals.net, JsonNumber(std::int64_t(100)));
    EXPECT_EQ(e.totals.vatBreakdown.size(), 1u);
    // A null confidence stays unset instead of becoming 0, and a payment that is no object does
    // not fail the read.
    EXPECT_FALSE(ExtractedDocument::fromJson(parse(R"({"confidence": null, "payment": "x"})")).confidence);
}

// What the service reads of a reviewed extraction when it books the document and looks for
// duplicates: the number, the dates, the party's name, the lines and the totals. A value read
// from a document is written back as read (2.0 stays 2.0), and what was not read is null.
TEST(ExtractedDocument, ToJsonCarriesWhatTheServiceReads)
{
    ExtractedDocument e;
    e.number = u"F-7"_s;
    e.date = QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime);
    e.dueDate = QDateTime(QDate(2024, 4, 4), QTime(0, 0), Qt::LocalTime);
    e.counterparty.name = u"Acme"_s;
    // The line goes through the reader so that 3.0 and 3 arrive as they would from the service,
    // one decimal and one whole.
    e.lines.push_back(
        ExtractedLine::fromJson(parse(R"({"description": "Paper", "unit_price": 3.0, "amount_net": 3})")));
    e.totals.net = JsonNumber(std::int64_t(100));
    e.totals.vat = JsonNumber(21.0);
    e.totals.gross = JsonNumber(std::int64_t(121));
    e.totals.vatBreakdown.push_back(
        ExtractedVatBreakdown{JsonNumber(std::int64_t(21)), JsonNumber(10.5), JsonNumber(2.2)});

    const Json j = e.toJson();
    EXPECT_EQ(j.at("number"), "F-7");
    EXPECT_EQ(j.at("date"), "2024-03-05");
    EXPECT_EQ(j.at("due_date"), "2024-04-04");
    EXPECT_EQ(j.at("counterparty").at("name"), "Acme");
    ASSERT_EQ(j.at("lines").size(), 1u);
    EXPECT_EQ(j.at("lines").at(0).at("description"), "Paper");
    // The dumped text is compared because it shows the difference between 3.0 and 3.
    EXPECT_EQ(j.at("lines").at(0).at("unit_price").dump(), "3.0");
    EXPECT_EQ(j.at("lines").at(0).at("amount_net").dump(), "3");
    EXPECT_EQ(j.at("totals").at("net").dump(), "100");
    EXPECT_EQ(j.at("totals").at("vat").dump(), "21.0");
    EXPECT_EQ(j.at("totals").at("gross").dump(), "121");
    // The text also fixes the key order of a breakdown row: rate, base, amount. That is not
    // alphabetical, so the order of writing has to survive.
    EXPECT_EQ(j.at("totals").at("vat_breakdown").dump(), R"([{"rate":21,"base":10.5,"amount":2.2}])");
    // A value that was not read is written as an explicit null and not left out of the object.
    EXPECT_TRUE(j.at("structured_communication").is_null());
    EXPECT_TRUE(j.at("counterparty").at("vat_number").is_null());

    // Read back, it writes the same again: nothing is lost on the way through the review.
    EXPECT_EQ(ExtractedDocument::fromJson(j).toJson(), j);
    // A document with nothing filled in must survive the same trip, so the defaults written by
    // toJson have to read back as the same defaults.
    const Json blank = ExtractedDocument().toJson();
    EXPECT_EQ(ExtractedDocument::fromJson(blank).toJson(), blank);
}

TEST(ExtractedDocument, DatesAreWrittenAsTheirOwnCalendarDay)
{
    // Converting to local time before writing would turn 23:30 UTC into 1 January in zones east of
    // UTC, and change the year with it.
    ExtractedDocument e;
    // Late in the UTC day: still the 31st, whatever the machine's zone.
    e.date = QDateTime(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC);
    // A year below 1000 must be padded to four digits, so 987 is written as "0987".
    e.dueDate = QDateTime(QDate(987, 1, 9), QTime(0, 0), Qt::LocalTime);
    const Json j = e.toJson();
    EXPECT_EQ(j.at("date"), "2024-12-31");
    EXPECT_EQ(j.at("due_date"), "0987-01-09");
}

TEST(ExtractedDocument, RoundTripKeepsTheData)
{
    // The input has the keys in the order toJson writes them, with null for the empty values,
    // because the result is compared as text.
    const Json sent = parse(R"({
        "document_type": "invoice", "direction": "purchase",
        "counterparty": {"name": "Acme", "vat_number": "BE0123456789", "enterprise_number": null, "address": null,
                         "iban": null, "bic": null, "email": "a@acme.be", "phone": null},
        "number": "F-1", "date": "2024-03-05", "due_date": "2024-04-04", "structured_communication": "+++1+++",
        "currency": "USD",
        "lines": [{"description": "x", "quantity": 2, "unit_price": 1.5, "vat_rate": 21, "amount_net": 3.0,
                   "amount_vat": 0.63, "amount_gross": 3.63, "account_suggestion": "604000"}],
        "totals": {"net": 3.0, "vat": 0.63, "gross": 3.63, "vat_breakdown": []},
        "payment": {"iban": "BE71096123456769", "bic": "GKCCBEBB"},
        "nature": "receipt", "confidence": 87, "language": "fr"
    })");
    // Comparing dumps is stricter than comparing values: a changed key order, a null left out or
    // 3.0 written as 3 would all fail. A member added to toJson has to be added to the text above
    // as well.
    EXPECT_EQ(ExtractedDocument::fromJson(sent).toJson().dump(), sent.dump());
}

TEST(ExtractedCounterparty, CopyWithNameAndVatNumber)
{
    const auto old = ExtractedCounterparty::fromJson(parse(R"({"name": "Old", "vat_number": "BE1", "iban": "BE2"})"));
    // Leaving out the second argument keeps the old VAT number; a new name does not reset it.
    const auto keepVat = old.copyWith(QStringLiteral("New"));
    EXPECT_EQ(keepVat.name, u"New");
    EXPECT_EQ(keepVat.vatNumber, u"BE1");
    // Members that copyWith has no argument for are carried over.
    EXPECT_EQ(keepVat.iban, u"BE2");
    const auto newVat = old.copyWith(QStringLiteral("New"), QStringLiteral("FR9"));
    EXPECT_EQ(newVat.vatNumber, u"FR9");
}

TEST(DocumentImportBatch, SkipsNonObjects)
{
    // The numeric batch id becomes text. Items that are no objects are skipped, but imports that
    // are no list fail the read, as WrongListsFailTheRead shows.
    const auto b = DocumentImportBatch::fromJson(parse(R"({"batch_id": 12, "imports": [{"id": 1}, null, "x"]})"));
    EXPECT_EQ(b.batchId, u"12");
    ASSERT_EQ(b.imports.size(), 1u);
    EXPECT_EQ(DocumentImportBatch::fromJson(parse("{}")).batchId, QString());
}

TEST(ImportEngine, ReadsIdAsText)
{
    // Here too a numeric id is read as text, and the flag "1" counts as true.
    const auto e = ImportEngine::fromJson(parse(R"({"id": 3, "configured": "1"})"));
    EXPECT_EQ(e.id, u"3");
    EXPECT_TRUE(e.configured);
    EXPECT_EQ(ImportEngine::fromJson(parse("{}")).id, QString());
}

TEST(ImportValidationResult, MissingPartsAreStillThere)
{
    const auto r = ImportValidationResult::fromJson(parse("{}"));
    // The import is a plain member and not an optional, so a missing one is a default import with
    // the status "queued". Only the entry can be absent.
    EXPECT_EQ(r.import.status, u"queued");
    EXPECT_FALSE(r.entry.has_value());
    EXPECT_FALSE(r.brevalund.status.has_value());
    EXPECT_FALSE(r.brevalund.documentId.has_value());
    EXPECT_FALSE(r.brevalund.locked);

    const auto booked = ImportValidationResult::fromJson(parse(R"({"import": {"id": 4, "status": "validated"},
        "entry": {"journal": {"code": "ACH"}, "number": 17}, "brevalund": {"status": "pushed", "document_id": "9",
        "locked": true}})"));
    EXPECT_TRUE(booked.import.isValidated());
    ASSERT_TRUE(booked.entry);
    // The reference is built from the journal code and the entry number padded to six digits, so
    // ACH and 17 give "ACH 000017".
    EXPECT_EQ(booked.entry->reference, u"ACH 000017");
    // The document id was sent as the text "9" and is read as a number, the reverse of the batch
    // and engine ids.
    EXPECT_EQ(booked.brevalund.documentId, 9);
    EXPECT_TRUE(booked.brevalund.locked);
    // An entry that is no object is treated as absent, and the read does not fail.
    EXPECT_FALSE(ImportValidationResult::fromJson(parse(R"({"entry": "ACH 1"})")).entry.has_value());
}

} // namespace
