// The shipped program's resident size along a user's walk, measured from outside: the program
// runs on a private X display against the test service in a process of its own, and is driven
// by keys as a person drives it. Steps: the sign-in screen, the dossier list, a dossier with
// each of its tabs shown (Ctrl+1 to Ctrl+9), the dossier closed, nine more cycles of the same
// dossier, then a first day's work on top (the largest inbox's documents, the messenger). Each figure is read from /proc/<pid>/status a few seconds after its step,
// once the program has had its quiet moment (it hands freed memory back 1.5 s after a page
// closes), and printed beside its goal.
//
//   bench_program_memory_walk      needs Xvfb, xdotool, dbus-daemon and gnome-keyring, as the
//                                  end-to-end tests do; prints the table at the end
//   KV_SMAPS_DIR=<folder>          also keeps the program's /proc/<pid>/smaps at each step
//
// The in-process walk (bench_memory_walk) splits the same figures by the trim; this one counts
// what the program really holds, the service's memory apart and the window's own buffers in.
#include "program_test.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kv::e2e {
namespace {

constexpr int kCycles = 10;
// Past the program's own wait before it trims, and long enough for a tab's answers to land.
constexpr auto kSettle = std::chrono::milliseconds(3000);

// The resident size of `pid` in MB, whole and split: the heap and other private memory, the
// files mapped (the libraries' code, the fonts) and shared memory (the window's buffers).
struct Resident {
    double total = 0, anonymous = 0, files = 0, shared = 0;
};
Resident residentOf(qint64 pid)
{
    Resident r;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return r;
    const auto mb = [](const QByteArray& line, int from) {
        return line.mid(from).trimmed().split(' ').value(0).toDouble() / 1024.0;
    };
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.total = mb(line, 6);
        else if (line.startsWith("RssAnon:"))
            r.anonymous = mb(line, 8);
        else if (line.startsWith("RssFile:"))
            r.files = mb(line, 8);
        else if (line.startsWith("RssShmem:"))
            r.shared = mb(line, 9);
    }
    return r;
}

class ProgramMemoryWalk : public ProgramTest {
protected:
    void note(const std::string& step, const char* goal = "")
    {
        QThread::msleep(std::chrono::duration_cast<std::chrono::milliseconds>(kSettle).count());
        const Resident r = residentOf(m_pid);
        // KV_SMAPS_DIR: the program's whole map at each step, to see which file or heap holds what.
        if (const QString dir = qEnvironmentVariable("KV_SMAPS_DIR"); !dir.isEmpty()) {
            QFile map(QStringLiteral("/proc/%1/smaps").arg(m_pid));
            QFile out(dir + u'/' + QString::number(m_steps.size()) + u'-' + QString::fromStdString(step) + u".smaps");
            if (map.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                out.write(map.readAll());
        }
        m_steps.push_back({step, r, goal});
        std::fprintf(stderr, "%s %.1f\n", step.c_str(), r.total);
    }

    qint64 m_pid = 0;
    struct Step {
        std::string name;
        Resident figure;
        std::string goal;
    };
    std::vector<Step> m_steps;
};

TEST_F(ProgramMemoryWalk, TenDossiersOpenedWalkedAndClosed)
{
    auto program = start();
    m_pid = program->child().process().processId();
    ASSERT_GT(m_pid, 0);
    ASSERT_NO_FATAL_FAILURE(expectSignInScreen(*program));
    note("sign-in screen", "at most 70");
    ASSERT_NO_FATAL_FAILURE(signIn(*program, kAdmin));
    ASSERT_GT(waitForDossierList(*program), 0);
    ASSERT_NO_FATAL_FAILURE(declineTheExportFolderQuestion(*program, 0));
    note("dossier list", "at most 80");

    const std::vector<std::string> tokens = service.dossierTokens(kAdmin.toStdString(), kPassword.toStdString());
    ASSERT_FALSE(tokens.empty());
    const QString dossier = QString::fromStdString(tokens.front());
    double firstClosed = 0;
    double tenthClosed = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        qsizetype before = program->logCount();
        Program link(desktop, service, {QStringLiteral("kestravon://open/company/%1").arg(dossier)},
                     QStringLiteral("link-%1").arg(cycle));
        ASSERT_EQ(link.child().waitForExit(), 0) << "the link was not handed over";
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace open ") + dossier, before));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab "), before));
        program->focus();
        if (cycle == 0)
            note("dossier open");
        // Ctrl+1 is the dashboard, already shown.
        for (int tab = 2; tab <= 9; ++tab) {
            before = program->logCount();
            desktop.key(QStringLiteral("ctrl+%1").arg(tab));
            // A number without a tab of its own changes nothing: the walk goes on.
            program->waitForLog(QStringLiteral("kv\\.ui: workspace tab "), before, std::chrono::seconds(10));
            QThread::msleep(800);
        }
        if (cycle == 0)
            note("every tab shown", "at most 130");
        before = program->logCount();
        desktop.key(QStringLiteral("ctrl+o"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace closed"), before));
        if (cycle == 0) {
            note("dossier closed", "within 10 of the list");
            firstClosed = m_steps.back().figure.total;
        } else {
            note("cycle " + std::to_string(cycle + 1) + " closed", cycle + 1 == kCycles ? "at most 2 over the first" : "");
            tenthClosed = m_steps.back().figure.total;
        }
    }

    // A first day's work on top: the largest inbox (1,200 documents, the last dossier seeded)
    // on its documents tab, then the firm's messenger at that dossier.
    const QString largest = QString::fromStdString(tokens.back());
    qsizetype before = program->logCount();
    Program documents(desktop, service, {QStringLiteral("kestravon://open/company/%1?tab=documents").arg(largest)},
                      QStringLiteral("link-documents"));
    ASSERT_EQ(documents.child().waitForExit(), 0);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown [1-9]"), before));
    note("1,200 documents shown");
    before = program->logCount();
    Program messenger(desktop, service,
                      {QStringLiteral("kestravon://open?qx_open=messenger&company=%1").arg(largest)},
                      QStringLiteral("link-messenger"));
    ASSERT_EQ(messenger.child().waitForExit(), 0);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened messenger$"), before));
    note("and the messenger", "at most 150");

    desktop.key(QStringLiteral("ctrl+q"));
    program->child().waitForExit();

    std::printf("\n%-30s %8s %8s %8s %8s   %s\n", "resident MB", "program", "private", "files", "shared", "goal");
    for (const Step& step : m_steps)
        std::printf("%-30s %8.1f %8.1f %8.1f %8.1f   %s\n", step.name.c_str(), step.figure.total,
                    step.figure.anonymous, step.figure.files, step.figure.shared, step.goal.c_str());
    std::printf("closed over the list: %.1f MB; tenth closed over the first: %.1f MB\n",
                firstClosed - m_steps.at(1).figure.total, tenthClosed - firstClosed);
}

} // namespace
} // namespace kv::e2e
