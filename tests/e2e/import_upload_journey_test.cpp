// A new user opens a dossier's documents tab, picks three invoices with the file picker (typing
// their paths, as one does in Qt's dialog) and watches them upload and be analysed until each
// ends as the service's analysis says: one ready, one to review, one unreadable. What the panel
// shows is read from its "kv.ui: imports panel" lines; what the program asked, from the
// service's request log. An invoice dragged from another window onto the documents uploads the same way.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>

namespace kv::e2e {
namespace {

// One "imports panel" line: the counts and each file's phase (with its step while it runs).
struct ImpPanelShown {
    int count = -1;
    int done = 0;
    int running = 0;
    int errors = 0;
    int progress = 0;
    std::map<QString, QString> rows; // file name -> "phase" or "phase/step"
    bool valid() const { return count >= 0; }
};

ImpPanelShown impParse(const QString& line)
{
    static const QRegularExpression shown(QStringLiteral(
        "kv\\.ui: imports panel (\\d+) done (\\d+) running (\\d+) errors (\\d+) progress (\\d+) rows (.*)$"));
    ImpPanelShown out;
    const auto m = shown.match(line);
    if (!m.hasMatch())
        return out;
    out.count = m.captured(1).toInt();
    out.done = m.captured(2).toInt();
    out.running = m.captured(3).toInt();
    out.errors = m.captured(4).toInt();
    out.progress = m.captured(5).toInt();
    for (const QString& row : m.captured(6).split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = row.lastIndexOf(u'=');
        if (eq > 0)
            out.rows[row.left(eq)] = row.mid(eq + 1);
    }
    return out;
}

// Every panel line past `after`, in order.
std::vector<ImpPanelShown> impPanelLines(const Program& program, qsizetype after)
{
    std::vector<ImpPanelShown> out;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (ImpPanelShown s = impParse(lines.at(i)); s.valid())
            out.push_back(std::move(s));
    return out;
}

// The phases one file went through, in order, without repeats ("uploading", "analyzing", ...).
QStringList impPhasesOf(const std::vector<ImpPanelShown>& lines, const QString& file)
{
    QStringList out;
    for (const ImpPanelShown& s : lines) {
        const auto it = s.rows.find(file);
        if (it == s.rows.end())
            continue;
        const QString phase = it->second.section(u'/', 0, 0);
        if (out.isEmpty() || out.constLast() != phase)
            out << phase;
    }
    return out;
}

// The analysis steps one file was seen at, in order, without repeats.
QStringList impStepsOf(const std::vector<ImpPanelShown>& lines, const QString& file)
{
    QStringList out;
    for (const ImpPanelShown& s : lines) {
        const auto it = s.rows.find(file);
        if (it == s.rows.end() || !it->second.startsWith(u"analyzing/"))
            continue;
        const QString step = it->second.section(u'/', 1);
        if (out.isEmpty() || out.constLast() != step)
            out << step;
    }
    return out;
}

class ImportUploadJourney : public ProgramTest {};

TEST_F(ImportUploadJourney, ANewUserPicksInvoicesAndWatchesThemUploadAndBeAnalysed)
{
    // The files, named as the service's analysis knows them; each with bytes of its own, so
    // none is taken for an exact duplicate of another.
    const QString folder = desktop.folder() + QStringLiteral("/invoices");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList names = {QStringLiteral("facture-21.pdf"), QStringLiteral("totaux-seuls.pdf"),
                               QStringLiteral("illisible.pdf")};
    QStringList paths;
    for (const QString& name : names) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n% " + name.toUtf8() + "\n%%EOF\n");
        paths << file.fileName();
    }

    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string imports = "^/v1/companies/" + dossier.toStdString() + "/document-imports";

    // Ctrl+3: the documents tab.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown "), before))
        << "the documents tab showed nothing; log in " << program->logFile().toStdString();
    leaveTextFields(*program, before);

    // Ctrl+N opens the picker; the user types the three paths, quoted, and confirms.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+n"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*QFileDialog"), before))
        << "Ctrl+N opened no file picker; log in " << program->logFile().toStdString();
    desktop.type(u'"' + paths.join(QStringLiteral("\" \"")) + u'"');
    desktop.screenshot(QStringLiteral("import-upload-01-picker"));
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));

    // The panel lists the three files at once, uploading.
    ASSERT_TRUE(waitUntil([&] {
        const auto lines = impPanelLines(*program, before);
        return !lines.empty() && lines.back().count == 3;
    })) << "the panel never listed the three files; log in "
        << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("import-upload-02-panel"));

    // Each ends as the analysis says; nothing runs any more.
    const std::map<QString, QString> ends = {{QStringLiteral("facture-21.pdf"), QStringLiteral("ready")},
                                             {QStringLiteral("totaux-seuls.pdf"), QStringLiteral("needs_review")},
                                             {QStringLiteral("illisible.pdf"), QStringLiteral("error")}};
    ImpPanelShown last;
    EXPECT_TRUE(waitUntil([&] {
        const auto lines = impPanelLines(*program, before);
        if (lines.empty())
            return false;
        last = lines.back();
        return last.rows == ends && last.running == 0;
    })) << "the files did not end ready, to review and in error; log in "
        << program->logFile().toStdString();
    EXPECT_EQ(last.count, 3);
    EXPECT_EQ(last.done, 2);
    EXPECT_EQ(last.errors, 1);
    EXPECT_EQ(last.progress, 1000);
    desktop.screenshot(QStringLiteral("import-upload-03-analysed"));

    // On the way, each was seen uploading, then analysing step after step, then at its end.
    const auto lines = impPanelLines(*program, before);
    for (const auto& [file, end] : ends) {
        const QStringList phases = impPhasesOf(lines, file);
        ASSERT_FALSE(phases.isEmpty()) << file.toStdString();
        EXPECT_EQ(phases.constFirst(), QStringLiteral("uploading")) << file.toStdString();
        EXPECT_TRUE(phases.contains(QStringLiteral("analyzing"))) << file.toStdString();
        EXPECT_EQ(phases.constLast(), end) << file.toStdString();
        // The service moves one step a poll, so the panel shows more than the first step.
        EXPECT_GE(impStepsOf(lines, file).size(), 2) << file.toStdString() << " showed no analysis progress";
    }
    int progress = 0;
    for (const ImpPanelShown& s : lines) {
        EXPECT_GE(s.progress, progress) << "the panel's progress went back";
        progress = s.progress;
    }

    // The service saw one upload holding the three files, one analysis each and the polls of
    // their batch.
    EXPECT_EQ(service.count("POST", imports + "$"), 1);
    EXPECT_EQ(service.count("POST", imports + "/\\d+/process$"), 3);
    EXPECT_GE(service.count("GET", imports + "$", "(^|&)batch_id="), 4);
    const nlohmann::json listed =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/document-imports?per_page=100");
    std::map<std::string, std::string> atService;
    for (const auto& row : listRows(listed))
        if (row.contains("original_name") && row["original_name"].is_string())
            atService[row["original_name"].get<std::string>()] = row.value("status", std::string());
    for (const auto& [file, end] : ends)
        EXPECT_EQ(atService[file.toStdString()], end.toStdString()) << file.toStdString();

    // The ready invoice's review, opened from its row in the panel, validates it: the tab says
    // so and runs its documents page again.
    const std::int64_t ready = importIdOf(dossier, "facture-21.pdf");
    ASSERT_GT(ready, 0);
    const std::string documentsPage = "^/v1/companies/" + dossier.toStdString() + "/documents$";
    const auto pagesAsked = service.count("GET", documentsPage);
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(
        *program, QStringLiteral("importPanel place review facture-21\\.pdf"), 0,
        [&] { return program->logged(QStringLiteral("kv\\.ui: importReview open %1 ").arg(ready), before); }))
        << "the panel's review button opened nothing; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("import-upload-04-review"));
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("importReview place validate"), before, [&] {
        return program->logged(QStringLiteral("kv\\.ui: importReview validate %1").arg(ready), before);
    })) << "the review's validate button did nothing";
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: documents import outcome %1 imports\\.validated").arg(ready), before))
        << "the tab was not told of the validation; log in " << program->logFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", documentsPage) > pagesAsked; }))
        << "the documents page did not run again";
    desktop.screenshot(QStringLiteral("import-upload-05-validated"));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

TEST_F(ImportUploadJourney, AnInvoiceDraggedOntoTheDocumentsIsUploadedAndAnalysed)
{
    const QString file = desktop.folder() + QStringLiteral("/facture-21.pdf");
    {
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% facture-21 glissee\n%%EOF\n");
    }
    auto program = start({}, QStringLiteral("import-drop"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string imports = "^/v1/companies/" + dossier.toStdString() + "/document-imports";
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown "), before))
        << "the documents tab showed nothing; log in " << program->logFile().toStdString();

    // The invoice is dragged from another window onto the documents: their drop frame shows
    // while it is held there, and the drop starts its upload.
    // Onto the list's header, which takes no drop of its own: the documents take it.
    const QPoint zone = waitForPlace(*program, QStringLiteral("documents header sort_third_party"), before);
    ASSERT_FALSE(zone.isNull()) << "the documents show no list header; log in " << program->logFile().toStdString();
    before = program->logCount();
    bool framed = false;
    const QString ended = desktop.dragFilesOnto({file}, zone.x(), zone.y(), [&] {
        framed = program->waitForLog(QStringLiteral("kv\\.ui: imports drop frame shown$"), before);
        if (framed)
            desktop.screenshot(QStringLiteral("import-drop-01-frame"));
    });
    EXPECT_TRUE(framed) << "no drop frame over the documents; log in " << program->logFile().toStdString();
    ASSERT_EQ(ended, QStringLiteral("copy")) << "the documents did not take the file; log in "
                                             << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: imports drop accepted 1 refused 0 unreadable 0$"), before))
        << "the dropped file was not accepted; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: imports drop frame hidden$"), before));

    // It uploads and ends ready, as the analysis says of this invoice.
    ImpPanelShown last;
    EXPECT_TRUE(waitUntil([&] {
        const auto lines = impPanelLines(*program, before);
        if (lines.empty())
            return false;
        last = lines.back();
        return last.count == 1 && last.running == 0;
    })) << "the panel never ended the dropped file; log in "
        << program->logFile().toStdString();
    EXPECT_EQ(last.rows, (std::map<QString, QString>{{QStringLiteral("facture-21.pdf"), QStringLiteral("ready")}}));
    EXPECT_EQ(impPhasesOf(impPanelLines(*program, before), QStringLiteral("facture-21.pdf")).value(0),
              QStringLiteral("uploading"));
    desktop.screenshot(QStringLiteral("import-drop-02-analysed"));
    EXPECT_EQ(service.count("POST", imports + "$"), 1);
    EXPECT_GT(importIdOf(dossier, "facture-21.pdf"), 0);
}

} // namespace
} // namespace kv::e2e
