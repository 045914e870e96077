// The dossier import without a widget: the dialog's states and when Import may run, the preview
// of a report (counts by kind, the error count and its first twelve lines), and the private copy
// of the picked file that both the check and the import send.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "features/company_data/logic/dossier_import_copy.h"
#include "features/company_data/logic/dossier_import_rules.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::dossier_import;

namespace {

// Tests on this fixture compare literal French sentences. The language lives in a process-wide
// singleton, so it is pinned before each test instead of depending on whichever test ran earlier.
class DossierImportRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

// Drops the error flag and keeps wording and order, so a whole preview can be compared in one
// equality. The flag is checked separately, in the thirty-errors test.
QStringList texts(const std::vector<SummaryLine>& lines)
{
    QStringList out;
    for (const SummaryLine& line : lines)
        out << line.text;
    return out;
}

// Stage and permission are two separate expectations because they can disagree: a report whose
// error list holds a bare string is still shown as previewReady, yet canImport is false.
TEST_F(DossierImportRules, StagesAndTheImportRule)
{
    struct Case {
        const char* name;
        QString kind;
        std::optional<Json> report;
        bool busy = false;
        bool committing = false;
        bool done = false;
        ImportStage stage;
        bool canImport;
    };
    // The empty error list is deliberate input: a list that is present but holds nothing must not
    // block the import.
    const Json ready = {{"rows", 2}, {"create", 2}, {"errors", Json::array()}};
    // Busy alone reads as checking, and busy with committing reads as importing, even though a
    // report with work to do is already there. A finished import wins over its report: "create" is
    // 2 in the done row, but the stage is done and Import is off. Counts may arrive as text:
    // create 0 and update "3" still make work, so that row is ready.
    const Case cases[] = {
        {"nothing picked", u"accounts"_s, std::nullopt, false, false, false, ImportStage::noFile, false},
        {"checking", u"accounts"_s, std::nullopt, true, false, false, ImportStage::checking, false},
        {"ready", u"accounts"_s, ready, false, false, false, ImportStage::previewReady, true},
        {"importing", u"accounts"_s, ready, true, true, false, ImportStage::importing, false},
        {"done", u"accounts"_s, Json{{"create", 2}, {"committed", true}}, false, false, true, ImportStage::done, false},
        {"updates only", u"third-parties"_s, Json{{"create", 0}, {"update", "3"}}, false, false, false,
         ImportStage::previewReady, true},
        // Records already there do not make work, whatever their number.
        {"unchanged only", u"accounts"_s, Json{{"create", 0}, {"update", 0}, {"unchanged", 40}}, false, false, false,
         ImportStage::previewNothingToDo, false},
        {"counts absent", u"accounts"_s, Json::object(), false, false, false, ImportStage::previewNothingToDo, false},
        // For entries only "entries" counts: the other kinds' counts do not.
        {"entries 0", u"entries"_s, Json{{"entries", 0}, {"create", 5}}, false, false, false,
         ImportStage::previewNothingToDo, false},
        {"entries to import", u"entries"_s, Json{{"entries", 3}, {"lines", 9}}, false, false, false,
         ImportStage::previewReady, true},
        {"errors", u"accounts"_s,
         Json{{"create", 2}, {"errors", Json::array({Json{{"line", 3}, {"code", "bad_number"}}})}}, false, false, false,
         ImportStage::previewWithErrors, false},
        // An entry of the list the preview cannot show still blocks the import.
        {"an error that is not an object", u"accounts"_s, Json{{"create", 2}, {"errors", Json::array({"bad"})}}, false,
         false, false, ImportStage::previewReady, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so a report or a message from one case cannot reach the next.
        ImportState state;
        state.kind = c.kind;
        state.report = c.report;
        state.busy = c.busy;
        state.committing = c.committing;
        // The finished state is carried by an optional message, not by a flag, so it must stay
        // unset unless the row asks for it.
        if (c.done)
            state.done = u"Import terminé."_s;
        EXPECT_EQ(stageOf(state), c.stage);
        EXPECT_EQ(canImport(state), c.canImport);
    }
}

// The choice to update existing records belongs to the user, not to the picked file, so it
// outlives a reset while everything tied to that file goes.
TEST_F(DossierImportRules, ResetKeepsTheUpdateChoice)
{
    ImportState state;
    state.fileName = u"plan.csv"_s;
    state.report = Json{{"create", 1}};
    state.updateExisting = true;
    state.error = u"x"_s;
    state.done = u"y"_s;
    state.reset();
    // The four members are tested by presence: one of them left set is enough to fail.
    EXPECT_FALSE(state.fileName || state.report || state.error || state.done);
    EXPECT_TRUE(state.updateExisting);
}

TEST_F(DossierImportRules, ErrorLines)
{
    struct Case {
        const char* name;
        Json error;
        QString line;
    };
    // Numbers and text are both accepted: line "7" gets the same prefix as a numeric line would,
    // and the value 12 is shown as (12). Zero counts as no line, and null or empty text as no
    // value. Only the code has a fallback sentence, so a line never comes out blank.
    const Case cases[] = {
        {"line, code and value",
         {{"line", 4}, {"code", "bad_amount"}, {"value", "12,3x"}},
         u"Ligne 4 : montant illisible (12,3x)"_s},
        {"line 0 has no prefix",
         {{"line", 0}, {"code", "unbalanced"}, {"value", "F-12"}},
         u"pièce non équilibrée (F-12)"_s},
        {"no line", {{"code", "missing_name"}}, u"nom manquant"_s},
        {"an empty value has no bracket",
         {{"line", "7"}, {"code", "missing_label"}, {"value", ""}},
         u"Ligne 7 : libellé manquant"_s},
        {"a null value",
         {{"line", 2}, {"code", "duplicate"}, {"value", nullptr}},
         u"Ligne 2 : compte en double dans le fichier"_s},
        {"a number as value",
         {{"line", 9}, {"code", "bad_number"}, {"value", 12}},
         u"Ligne 9 : numéro de compte invalide (12)"_s},
        {"a code we have no text for reads as a word, not a key",
         {{"line", 1}, {"code", "too_old"}},
         u"Ligne 1 : erreur non reconnue"_s},
        {"no code at all", {{"line", 3}, {"value", "x"}}, u"Ligne 3 : erreur non reconnue (x)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorLine(c.error), c.line);
    }
}

// Listing is capped but counting is not: the heading gives the full number of errors while only
// the first twelve are spelled out.
TEST_F(DossierImportRules, ThirtyErrorsAreCountedAndTwelveListed)
{
    Json errors = Json::array();
    for (int i = 1; i <= 30; ++i)
        errors.push_back(Json{{"line", i + 1}, {"code", "bad_number"}, {"value", "X" + std::to_string(i)}});
    // A thirty-first entry that is not an object. It must be neither counted nor listed, which is
    // why the heading below still expects 30.
    errors.push_back("not an error object");
    const Json report = {{"rows", 30}, {"create", 0}, {"errors", errors}};
    const auto lines = summaryLines(u"accounts"_s, report);
    // Two count lines, one heading, twelve errors: 15 in all. This is an ASSERT because the
    // indexes below would read past the end of a shorter list.
    ASSERT_EQ(lines.size(), 2u + 1u + 12u);
    EXPECT_EQ(lines[0].text, u"Lignes lues : 30"_s);
    EXPECT_EQ(lines[1].text, u"À créer : 0"_s);
    EXPECT_TRUE(lines[2].error);
    // The heading is looked up by key, so its wording can change in the catalogue without touching
    // this test; only the number passed in is fixed here.
    EXPECT_EQ(lines[2].text, Strings::of(u"imp.errors"_s, {{u"n"_s, u"30"_s}}));
    EXPECT_EQ(lines[3].text, u"Ligne 2 : numéro de compte invalide (X1)"_s);
    // The twelfth error is also the very last line: nothing is added after it to say that others
    // were left out.
    EXPECT_EQ(lines.back().text, u"Ligne 13 : numéro de compte invalide (X12)"_s);
}

// Which lines appear depends on the kind, and their order is part of the expectation.
TEST_F(DossierImportRules, CountsByKind)
{
    struct Case {
        const char* name;
        QString kind;
        Json report;
        QStringList lines;
    };
    // Zero is treated differently from line to line. Rows read, entries, totals and "À créer" are
    // shown even at 0 or when absent, while updates, unchanged and skipped appear only above 0.
    // Totals are printed as received, without local formatting: the text "1234.5" and the number
    // 1234.5 both read 1234.5.
    const Case cases[] = {
        {"entries with skipped ones and totals as sent",
         u"entries"_s,
         {{"rows", 9},
          {"entries", 3},
          {"lines", 8},
          {"skipped", 1},
          {"total_debit", "1234.5"},
          {"total_credit", 1234.5}},
         {u"Lignes lues : 9"_s, u"Écritures : 3 (8 lignes)"_s, u"Écritures déjà importées, ignorées : 1"_s,
          u"Total débit 1234.5 · crédit 1234.5"_s}},
        {"entries, nothing skipped, counts absent",
         u"entries"_s,
         {{"skipped", 0}},
         {u"Lignes lues : 0"_s, u"Écritures : 0 (0 lignes)"_s, u"Total débit 0 · crédit 0"_s}},
        {"accounts with updates and unchanged",
         u"accounts"_s,
         {{"rows", 5}, {"create", 1}, {"update", 2}, {"unchanged", 2}},
         {u"Lignes lues : 5"_s, u"À créer : 1"_s, u"À mettre à jour : 2"_s, u"Déjà présents, ignorés : 2"_s}},
        {"third parties, zero counts left out but create",
         u"third-parties"_s,
         {{"rows", 1}, {"update", 0}},
         {u"Lignes lues : 1"_s, u"À créer : 0"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(summaryLines(c.kind, c.report)), c.lines);
    }
    EXPECT_EQ(previewTitle(u"plan.csv"_s), u"Aperçu de plan.csv"_s);
    // Without a file name the title keeps its fixed part, trailing space included.
    EXPECT_EQ(previewTitle(std::nullopt), u"Aperçu de "_s);
    EXPECT_EQ(templateFileName(u"third-parties"_s), u"modele-third-parties.csv"_s);
}

// What decides is the shape of "errors", not its presence: an array, even an empty one, makes the
// answer a report. An object keyed by field name does not, nor does a message alone, a body that
// is not an object, or no body.
TEST_F(DossierImportRules, ARefusalIsAReportOnlyWithAnErrorList)
{
    EXPECT_TRUE(refusalReport(Json{{"message", "m"}, {"errors", Json::array()}}));
    EXPECT_FALSE(refusalReport(Json{{"message", "m"}, {"errors", {{"file", "required"}}}}));
    EXPECT_FALSE(refusalReport(Json{{"message", "m"}}));
    EXPECT_FALSE(refusalReport(Json::array()));
    EXPECT_FALSE(refusalReport(std::nullopt));
}

// ---- the private copy ----

class DossierImportCopyTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its two
    // folders.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(outside.isValid());
    }
    // Writing the same name again truncates the file and keeps its path, which is how a test
    // changes a file after it was picked. The handle closes on return, so the bytes are on disk
    // before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = outside.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as empty, so comparing with non-empty content also fails
    // when the file is gone.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The copies go into the first folder and the user's files into the second. Keeping them apart
    // lets a test require the first to be empty after a refusal.
    QTemporaryDir folder, outside;
};

TEST_F(DossierImportCopyTest, TheCopyStaysWhatWasPickedAndIsTheOwnersAlone)
{
    const QString source = write(u"plan.csv"_s, "number;label\n600000;Achats\n");
    DossierImportCopy copy(folder.path());
    copy.take(source);
    ASSERT_TRUE(copy.path());
    // Kept as a value because the next take changes what path() returns, and the old location must
    // still be checked afterwards.
    const QString first = *copy.path();
    EXPECT_TRUE(first.startsWith(folder.path() + u'/'));
    // Qt reports the current user's rights besides the owner's, so those two bits are masked out.
    // What remains must be exactly owner read and write: any group, other or execute bit fails.
    EXPECT_EQ(QFileInfo(first).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The user's file changes, then goes: the copy does not follow.
    write(u"plan.csv"_s, "number;label\n999;Changed\n");
    QFile::remove(source);
    EXPECT_EQ(read(first), "number;label\n600000;Achats\n");

    // A new file replaces the copy; a drop removes it.
    copy.take(QString(), "name\nRenard\n");
    // With an empty path the content comes from the bytes passed in, and it still ends up as a
    // file on disk.
    ASSERT_TRUE(copy.path());
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(read(*copy.path()), "name\nRenard\n");
    const QString second = *copy.path();
    copy.drop();
    EXPECT_FALSE(copy.path());
    EXPECT_FALSE(QFile::exists(second));
}

// A failed take does not fall back to the previous copy. The old one is removed as well, so a
// later import cannot send a file the user has already replaced.
TEST_F(DossierImportCopyTest, AnUnreadableSourceLeavesNoCopyAndTheEndRemovesIt)
{
    std::optional<QString> kept;
    {
        DossierImportCopy copy(folder.path());
        copy.take(write(u"a.csv"_s, "a\n1\n"));
        const QString before = *copy.path();
        EXPECT_THROW(copy.take(outside.filePath(u"missing.csv"_s)), FileSystemError);
        EXPECT_FALSE(copy.path());
        EXPECT_FALSE(QFile::exists(before));
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
        // The object stays usable after the exception: a new take works without rebuilding it.
        copy.take(write(u"b.csv"_s, "b\n2\n"));
        // Saved outside the inner scope so the path can be checked once the destructor has run.
        kept = copy.path();
    }
    ASSERT_TRUE(kept);
    EXPECT_FALSE(QFile::exists(*kept)) << "closing the dialog takes the copy away";
}

// Only a regular file of a template's type and size is taken: a pipe is refused without being
// opened (opening it would wait for a writer), as are a folder, another type and a file past
// the limit, each said in the user's words; nothing is left in the private folder.
TEST_F(DossierImportCopyTest, OnlyARegularFileOfATemplatesTypeAndSizeIsTaken)
{
    // The name ends in .csv so that its type is acceptable and the refusal can only come from it
    // being a pipe.
    const QString pipe = outside.filePath(u"plan.csv.fifo.csv"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = write(u"big.csv"_s, "a\n");
    QFile grow(big);
    // Grows the file to one byte over the limit without writing that much data, the smallest size
    // that must be refused.
    ASSERT_TRUE(grow.resize(DossierImportCopy::kLargestFile + 1));
    QDir(outside.path()).mkdir(u"folder.csv"_s);
    // A row gives either a path or bytes with a name. For bytes, the type is judged by the name:
    // portal.txt is taken and portal.pdf is not. Case does not matter, as Plan.XLSX shows.
    const struct {
        QString path;
        QByteArray bytes;
        QString name;
        const char* refusal; // none: taken
    } cases[] = {
        {pipe, {}, {}, "imp.file_unreadable"},
        {outside.filePath(u"folder.csv"_s), {}, {}, "imp.file_unreadable"},
        {write(u"setup.exe"_s, "MZ"), {}, {}, "imp.file_type"},
        {write(u"noextension"_s, "a\n"), {}, {}, "imp.file_type"},
        {big, {}, {}, "imp.file_too_big"},
        {{}, QByteArray(DossierImportCopy::kLargestFile + 1, 'a'), u"portal.csv"_s, "imp.file_too_big"},
        {{}, "a\n", u"portal.pdf"_s, "imp.file_type"},
        {write(u"Plan.XLSX"_s, "PK"), {}, {}, nullptr},
        {{}, "a\n", u"portal.txt"_s, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.path.isEmpty() ? c.name : c.path).toStdString());
        // One object per row: its destructor removes a taken file, so the empty-folder check of a
        // later row sees only what that row left.
        DossierImportCopy copy(folder.path());
        try {
            copy.take(c.path, c.bytes, c.name);
            // Reached only when take did not throw, so a row that expects a refusal fails here.
            EXPECT_FALSE(c.refusal) << "taken";
            EXPECT_TRUE(copy.path());
        } catch (const DossierImportRefused& refused) {
            ASSERT_TRUE(c.refusal) << refused.key.toStdString();
            EXPECT_EQ(refused.key, QString::fromLatin1(c.refusal));
            EXPECT_FALSE(copy.path());
            EXPECT_TRUE(QDir(folder.path()).isEmpty());
            // std::current_exception() gives the refusal only while it is being handled, so the
            // sentence must be built inside this catch block.
            const QString said = describeImportFileFailure(std::current_exception());
            EXPECT_EQ(said, Strings::of(refused.key, {{u"name"_s, refused.name}, {u"size"_s, u"20"_s}}));
            EXPECT_FALSE(refused.name.isEmpty());
        }
    }
}

} // namespace
