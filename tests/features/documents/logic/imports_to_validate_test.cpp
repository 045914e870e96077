// The imports waiting for validation: what the filters keep, which candidates the resolver set
// aside, and what the tab says and reloads after a review.
#include <gtest/gtest.h>

#include "features/documents/logic/imports_to_validate.h"
#include "l10n/app_locale.h"
#include "support/pinned_zone.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Builds imports from small JSON overrides and checks what the pendingimports functions make of
// them: filtering, the day shown, candidates set aside, the outcome of a review and the engine
// name. pendImport supplies a ready import with a file name derived from its id, then replaces
// whole top-level keys with those in extra, so a nested object such as "extracted" has to be given
// complete. Most expectations are ids, flags or message keys that need no language; the engine
// test sets French itself and leaves it set.
DocumentImport pendImport(std::int64_t id, Json extra)
{
    Json body = {{"id", id}, {"original_name", "scan-" + std::to_string(id) + ".pdf"}, {"status", "ready"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    return DocumentImport::fromJson(body);
}

// Type and search are independent filters: no type keeps every import, and an empty search does
// too. The search is trimmed, ignores case and looks at the counterparty name, the number and the
// file name.
TEST(PendingImports, FilterByTypeDirectionAndSearch)
{
    // Import 1 has nothing extracted, so no type filter keeps it. Import 4 has two directions in
    // conflict: the suggested purchase wins over the extracted sale, which is why "sale" keeps 2
    // alone and "purchase" keeps 3 and 4.
    const std::vector<DocumentImport> imports{
        pendImport(1, Json::object()),
        pendImport(2, {{"extracted", {{"document_type", "credit_note"}, {"direction", "sale"}}}}),
        pendImport(3, {{"extracted",
                        {{"document_type", "receipt"},
                         {"direction", "purchase"},
                         {"counterparty", {{"name", "Brasserie Lupin"}}},
                         {"number", "T-9"}}}}),
        pendImport(4, {{"suggested_direction", "purchase"}, {"extracted", {{"direction", "sale"}}}}),
    };
    // Reduces a result to its ids in order, so a filter that reorders the imports fails as well.
    const auto ids = [](const std::vector<DocumentImport>& list) {
        std::vector<std::int64_t> out;
        for (const auto& i : list)
            out.push_back(i.id);
        return out;
    };
    const struct {
        std::optional<QString> type;
        QString search;
        std::vector<std::int64_t> kept;
    } cases[] = {
        {std::nullopt, u""_s, {1, 2, 3, 4}}, {u"credit"_s, u""_s, {2}},
        {u"receipts"_s, u""_s, {3}},         {u"sale"_s, u""_s, {2}},
        {u"purchase"_s, u""_s, {3, 4}},      {std::nullopt, u"  LUPIN "_s, {3}},
        {std::nullopt, u"t-9"_s, {3}},       {std::nullopt, u"scan-4"_s, {4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(pendingimports::filter(imports, c.type, c.search)), c.kept)
            << c.type.value_or(u"-"_s).toStdString() << " / " << c.search.toStdString();
}

// On a machine set to New York the upload day is the user's (late on 4 March UTC is the 5th in
// Brussels); an extracted date is its own day.
TEST(PendingImports, TheDayShownIsTheExtractedOneElseTheUsersDayOfTheUpload)
{
    // 23:30 UTC on 4 March is 18:30 the same day in New York but 00:30 on the 5th in Brussels.
    // Code that used the machine's zone instead of the one passed in would answer the 4th and fail
    // the first row.
    kvtest::MachineZone newYork("America/New_York");
    const QString zone = u"Europe/Brussels"_s;
    const struct {
        const char* what;
        Json fields;
        std::optional<QDate> day;
    } cases[] = {
        {"uploaded late", {{"created_at", "2025-03-04T23:30:00Z"}}, QDate(2025, 3, 5)},
        {"an extracted date",
         {{"created_at", "2025-03-04T23:30:00Z"}, {"extracted", {{"date", "2025-02-28"}}}},
         QDate(2025, 2, 28)},
        {"neither", Json::object(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pendingimports::dayOf(pendImport(1, c.fields), zone), c.day) << c.what;
}

// The candidates set aside are those present before the resolver and gone from the import it
// returned.
TEST(PendingImports, DismissedByTypeAndId)
{
    // Both candidates have id 7 on purpose: matching by id alone would find the import candidate
    // still present and report nothing dismissed.
    const DocumentImport compared =
        pendImport(5, {{"duplicates", Json::array({{{"type", "document"}, {"id", 7}, {"score", 90}},
                                                   {{"type", "import"}, {"id", 7}, {"score", 80}}})}});
    const DocumentImport returned =
        pendImport(5, {{"duplicates", Json::array({{{"type", "document"}, {"id", 7}, {"score", 90}}})}});
    const auto dismissed = pendingimports::dismissedBetween(compared, returned);
    // ASSERT ends the test here on a wrong size, because front() on an empty vector is undefined.
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed.front().type, u"import"_s);
    EXPECT_TRUE(pendingimports::opensResolver(pendImport(1, {{"status", "duplicate"}})));
    EXPECT_FALSE(pendingimports::opensResolver(pendImport(1, {{"status", "needs_review"}})));
}

TEST(PendingImports, AfterReviewOutcomes)
{
    using Kind = pendingimports::AfterReview::Kind;
    // Fills in the validated part of the outcome and leaves the others at their defaults, so each
    // row describes one result.
    const auto validated = [](Json answer) {
        ImportReviewOutcome outcome;
        outcome.validated = ImportValidationResult::fromJson(answer);
        return outcome;
    };
    // Carries the same id, 5, that is passed to afterReview below. A different id in the answer,
    // as in the last row, is what asks for a refetch after validation.
    const Json sameImport = {{"id", 5}, {"status", "validated"}};
    struct Case {
        const char* what;
        ImportReviewOutcome outcome;
        Kind kind;
        QString key;
        std::optional<QString> ref;
        bool pushFailed;
        bool refetch;
        bool reloadDocuments;
    };
    ImportReviewOutcome deleted;
    deleted.deleted = true;
    ImportReviewOutcome saved;
    saved.saved = pendImport(5, Json::object());
    ImportReviewOutcome merged;
    // The answer names no target, so the reference shrinks to "#". The error status under
    // "brevalund" is what makes a push failure text expected.
    merged.merged = MergeResult::fromJson(Json{{"brevalund", {{"status", "error"}}}});
    // Entry number 17 in journal ACH is written "ACH 000017", padded to six digits. When the
    // sibling product reports a lock, that message wins over the booked one and the reference is
    // dropped, even though the entry has one. Validating and merging reload the documents;
    // deleting and saving do not.
    const Case cases[] = {
        {"deleted", deleted, Kind::deleted, u"imports.deleted_snack"_s, std::nullopt, false, false, false},
        {"saved", saved, Kind::saved, u"imports.saved_snack"_s, std::nullopt, false, false, false},
        {"merged without a target names #", merged, Kind::merged, u"imports.merge.merged_snack"_s, u"#"_s, true, true,
         true},
        {"validated", validated({{"import", sameImport}}), Kind::validated, u"imports.validated_snack"_s, std::nullopt,
         false, false, true},
        {"validated and booked",
         validated({{"import", sameImport}, {"entry", {{"number", 17}, {"journal", {{"code", "ACH"}}}}}}),
         Kind::validated, u"imports.validated_booked_snack"_s, u"ACH 000017"_s, false, false, true},
        {"locked in the sibling product wins",
         validated({{"import", sameImport},
                    {"entry", {{"reference", "ACH 1"}}},
                    {"brevalund", {{"status", "error"}, {"locked", true}}}}),
         Kind::validated, u"imports.validated_locked_snack"_s, std::nullopt, true, false, true},
        {"another import id is fetched again", validated({{"import", {{"id", 6}}}}), Kind::validated,
         u"imports.validated_snack"_s, std::nullopt, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto after = pendingimports::afterReview(5, c.outcome);
        EXPECT_EQ(after.kind, c.kind);
        EXPECT_EQ(after.messageKey, c.key);
        EXPECT_EQ(after.ref, c.ref);
        // Checks that a text exists, not its wording, so the rows do not depend on the current
        // language.
        EXPECT_EQ(after.pushFailedText.has_value(), c.pushFailed);
        EXPECT_EQ(after.refetchImport, c.refetch);
        EXPECT_EQ(after.reloadDocuments, c.reloadDocuments);
    }
}

} // namespace

// The reading engine is named for people; a new engine still shows, as the service calls it.
TEST(PendingImports, TheReadingEngineIsNamedForPeople)
{
    // The labels follow the current locale, so it has to be set before the first call to
    // engineLabel.
    kv::AppLocale::instance().code.set(u"fr"_s);
    struct Case {
        QString engine;
        QString shown;
    };
    // The unnamed vector lives until the loop ends, so the reference c stays valid. The last row
    // is an engine with no label of its own, returned unchanged.
    for (const Case& c : std::vector<Case>{{u"builtin"_s, u"Lecture automatique"_s},
                                           {u"ai"_s, u"Lecture par IA"_s},
                                           {u"xml"_s, u"Facture électronique (XML)"_s},
                                           {u"ocr-v9"_s, u"ocr-v9"_s}}) {
        SCOPED_TRACE(c.engine.toStdString());
        EXPECT_EQ(pendingimports::engineLabel(c.engine), c.shown);
    }
}
