// The words of the history views: labels with their fallbacks, the wording of a refused revert,
// the explanation of a revert and how a changed value is written.
#include <gtest/gtest.h>

#include "features/books/logic/history_labels.h"
#include "l10n/app_locale.h"
#include "services/api_exception.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Checks the functions that turn history data into what the user reads: labels, refusals, revert
// texts, values, tones, and a revision's actor and subject. Most tests are tables that pass an
// input to one function and compare the exact text. The expected words are French and the language
// lives in the shared AppLocale instance, so tests that expect words run on this fixture, which
// sets it first. The tests of value texts and tones expect no words and do without it.
class HistoryLabelsTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(HistoryLabelsTest, LabelsFallBackToTheServicesWord)
{
    struct Case {
        // A plain function pointer lets one table cover the three label functions, which share
        // this signature.
        QString (*label)(const QString&);
        QString word;
        QString shown;
    };
    // Hyphen and underscore spellings of a known resource give the same label. An unknown resource
    // is shown with its underscores as spaces, payroll_runs as "payroll runs", and the unknown
    // action merged as it came. The origins online and System give an empty text, so a caller has
    // to expect an origin without a label.
    const std::vector<Case> cases = {
        {resourceLabel, u"third-parties"_s, u"Tiers"_s},
        {resourceLabel, u"third_parties"_s, u"Tiers"_s},
        {resourceLabel, u"document_lines"_s, u"Ligne de document"_s},
        {resourceLabel, u"payroll_runs"_s, u"payroll runs"_s},
        {actionLabel, u"reverted"_s, u"Retour arrière"_s},
        {actionLabel, u"merged"_s, u"merged"_s},
        {originLabel, u"offline_sync"_s, u"Saisi hors ligne puis synchronisé"_s},
        {originLabel, u"bridge"_s, u"Pont Brevalund"_s},
        {originLabel, u"online"_s, QString()},
        {originLabel, u"System"_s, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.label(c.word), c.shown) << c.word.toStdString();
}

TEST_F(HistoryLabelsTest, ARefusalIsWordedByItsCodeThenItsFieldErrors)
{
    const QString conflict = u"L'élément a été modifié depuis ce changement : le retour arrière écraserait des "
                             u"données plus récentes."_s;
    const QString locked = u"La période comptable concernée est verrouillée ou clôturée."_s;
    struct Case {
        const char* name;
        ApiException failure;
        QString shown;
    };
    // The code is looked at first, and the field errors count only when there is no code: with the
    // code forbidden, the conflict entry changes nothing and the service's message stands alone.
    // The service's message follows the known text on a second line, unless it is that same text,
    // which would then show twice. In the case with both field errors period_locked is listed
    // first, yet conflict is the one worded.
    const std::vector<Case> cases = {
        {"conflict without a message", ApiException(QString(), 409, {}, u"conflict"_s), conflict},
        {"conflict with the service's message", ApiException(u"Version 4 attendue."_s, 409, {}, u"conflict"_s),
         conflict + u"\nVersion 4 attendue."_s},
        {"the message repeats the text", ApiException(conflict, 409, {}, u"conflict"_s), conflict},
        {"no code, both field errors: conflict first",
         ApiException(u"Refusé."_s, 422, {{u"period_locked"_s, {u"x"_s}}, {u"conflict"_s, {u"y"_s}}}),
         conflict + u"\nRefusé."_s},
        {"no code, a locked period", ApiException(u"Refusé."_s, 422, {{u"period_locked"_s, {u"x"_s}}}),
         locked + u"\nRefusé."_s},
        {"another code wins over the field errors",
         ApiException(u"Refusé."_s, 422, {{u"conflict"_s, {u"y"_s}}}, u"forbidden"_s), u"Refusé."_s},
        {"nothing known", ApiException(u"Erreur serveur."_s, 500), u"Erreur serveur."_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historyErrorMessage(c.failure), c.shown) << c.name;
}

TEST_F(HistoryLabelsTest, TheRevertExplainsWhatWillHappen)
{
    // Goes through ofRevision so that type, action and label reach the target the way they do from
    // a listed revision.
    auto revision = [](QString type, QString action) {
        HistoryRevision r;
        r.subjectType = std::move(type);
        r.action = std::move(action);
        r.subjectLabel = u"Brasserie du Quai"_s;
        return RevertTarget::ofRevision(r);
    };
    struct Case {
        RevertTarget target;
        QString explanation;
        QString title;
    };
    // The resource type is weighed before the action: a deleted entry gets the text about a
    // reversal, while a deleted journal gets the one about restoring. An action with no text of
    // its own, such as synced, falls back to the sentence about fields regaining their previous
    // value. For an operation the number of changes, here 3, is put into the sentence.
    const std::vector<Case> cases = {
        {RevertTarget::ofOperation(u"op-1"_s, 3),
         u"Les 3 changements de cette opération seront annulés ensemble. Pour une écriture validée, une extourne "
         u"sera créée."_s,
         u"Annuler toute l'opération"_s},
        {revision(u"entries"_s, u"deleted"_s),
         u"Une écriture validée n'est jamais modifiée ni supprimée : une extourne sera créée pour l'annuler."_s,
         u"Revenir en arrière"_s},
        {revision(u"third-parties"_s, u"created"_s), u"L'élément créé sera déplacé dans la corbeille."_s,
         u"Revenir en arrière"_s},
        {revision(u"journals"_s, u"deleted"_s), u"L'élément supprimé sera restauré."_s, u"Revenir en arrière"_s},
        {revision(u"journals"_s, u"synced"_s), u"Les champs modifiés retrouveront leur valeur précédente."_s,
         u"Revenir en arrière"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(revertExplanation(c.target), c.explanation);
        EXPECT_EQ(revertTitle(c.target), c.title);
    }
    EXPECT_EQ(revertSubjectLine(revision(u"third-parties"_s, u"created"_s)), u"Tiers Brasserie du Quai"_s);
    // An operation spans several revisions and has no single subject, so its line is empty.
    EXPECT_TRUE(revertSubjectLine(RevertTarget::ofOperation(u"op"_s, 2)).isEmpty());
}

TEST(HistoryValueText, EachKindOfValue)
{
    struct Case {
        std::optional<Json> value;
        QString shown;
    };
    // A missing value, a JSON null and an empty text all show as a dash. Numbers keep a decimal
    // point and their short form, 0.1 rather than a long run of digits. 1e20 is written out in
    // full although it exceeds what a 64-bit integer can hold, so a change that formats whole
    // numbers through an integer type would break this case.
    const std::vector<Case> cases = {
        {std::nullopt, u"-"_s},
        {Json(nullptr), u"-"_s},
        {Json(""), u"-"_s},
        {Json("Liège"), u"Liège"_s},
        {Json(true), u"✓"_s},
        {Json(false), u"✗"_s},
        {Json(21), u"21"_s},
        {Json(20.5), u"20.5"_s},
        {Json(-3), u"-3"_s},
        {Json(0.1), u"0.1"_s},
        {Json(1e20), u"100000000000000000000"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historyValueText(c.value), c.shown) << (c.value ? c.value->dump() : "none");
}

TEST(HistoryActionTone, ByAction)
{
    EXPECT_EQ(actionTone(u"created"_s), ActionTone::success);
    EXPECT_EQ(actionTone(u"restored"_s), ActionTone::success);
    EXPECT_EQ(actionTone(u"deleted"_s), ActionTone::error);
    EXPECT_EQ(actionTone(u"reverted"_s), ActionTone::warning);
    EXPECT_EQ(actionTone(u"synced"_s), ActionTone::muted);
    // An action outside the known ones still gets a tone, accent, just as its label falls back to
    // the raw word.
    EXPECT_EQ(actionTone(u"merged"_s), ActionTone::accent);
}

TEST_F(HistoryLabelsTest, TheRevisionsActorAndSubject)
{
    // One revision gains a field at a time, and each new field must win over those already set:
    // actorName over userName, subjectLabel over subjectId. Filling them in another order would no
    // longer show which one has priority.
    HistoryRevision r;
    EXPECT_EQ(revisionActor(r), u"Utilisateur inconnu"_s);
    r.userName = u"Sophie"_s;
    EXPECT_EQ(revisionActor(r), u"Sophie"_s);
    r.actorName = u"Brevalund"_s;
    EXPECT_EQ(revisionActor(r), u"Brevalund"_s);
    EXPECT_EQ(revisionSubject(r), QString());
    r.subjectId = 42;
    EXPECT_EQ(revisionSubject(r), u"#42"_s);
    r.subjectLabel = u"VEN 000042"_s;
    EXPECT_EQ(revisionSubject(r), u"VEN 000042"_s);
}

} // namespace
