// Admission of outgoing files: type, size and count rules and their order, files that are no
// regular files or cannot be read, admissions that overlap, a send that takes away only what it
// sent, and what the composer keeps across a send.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "features/messenger/logic/messenger_attachments.h"
#include "features/messenger/logic/messenger_composer.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::messenger;

namespace {

// The admission tests build files in a temporary folder, hand them to a new MessengerAttachments
// and check both the report and the pending list it leaves. Files makes the paths, onDisk and
// several wrap them as PickedFile, and admit runs the coroutine to its end, so its callers read as
// plain sequential code. The Files object has to live as long as the admissions, since such
// entries carry only a path and QTemporaryDir deletes the folder when it is destroyed. The two
// composer tests need no disk and compare values alone.
class Files {
public:
    // At most three bytes are really written; resize then sets the length. With 26'214'400 the
    // file starts with "abc" and the rest reads as zeroes. The destructor of f closes the file, so
    // its content is complete before the path is used.
    QString make(const QString& name, qint64 size = 3)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc", std::min<qint64>(size, 3));
        f.resize(size); // sparse: no 25 MiB written
        return path;
    }
    QString folder(const QString& name)
    {
        QDir(m_dir.path()).mkdir(name);
        return m_dir.filePath(name);
    }
    // Opening a pipe to read normally waits until somebody opens it to write. Nobody does here, so
    // an admission that simply opened it would hang the test.
    QString fifo(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
    // Creates nothing: it serves for a file that must be missing, or for the place where a link is
    // put.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The bytes stay empty, so the content has to come from the disk.
PickedFile onDisk(const QString& path) { return PickedFile{.name = nameOfPath(path), .path = path}; }

// Numbers start at 0 and the order is kept: prefix "p" with n = 8 gives p0.pdf to p7.pdf. Tests
// that compare names rely on this.
std::vector<PickedFile> several(Files& files, const QString& prefix, int n)
{
    std::vector<PickedFile> out;
    for (int i = 0; i < n; ++i)
        out.push_back(onDisk(files.make(prefix + QString::number(i) + u".pdf"_s)));
    return out;
}

// A run that ends without a value gives a default report instead of a read from an empty optional.
AdmissionReport admit(MessengerAttachments& a, std::vector<PickedFile> files)
{
    auto outcome = kvtest::run(a.admit(std::move(files)));
    return outcome.value.value_or(AdmissionReport{});
}

} // namespace

TEST(MessengerAdmission, OneFileAtATime)
{
    Files files;
    struct Case {
        const char* what;
        PickedFile file;
        QString refusal; // empty: admitted
    };
    // The limit is inclusive: 25 * 1024 * 1024 = 26'214'400 bytes pass and one more does not. The
    // names choose the rule under test: "scans" has no extension and falls at the type check,
    // while "scans.pdf" passes it and is found unreadable only when the file itself is looked at.
    const std::vector<Case> cases{
        {"extension in capitals", onDisk(files.make(u"RELEVE.PDF"_s)), {}},
        {"no dot in the name", onDisk(files.make(u"releve"_s)), u"messenger.file_refused"_s},
        {"exactly 25 MiB", onDisk(files.make(u"big.zip"_s, 26'214'400)), {}},
        {"one byte more", onDisk(files.make(u"bigger.zip"_s, 26'214'401)), u"messenger.file_too_big"_s},
        {"a refused type is reported as such even when too big", onDisk(files.make(u"huge.exe"_s, 26'214'401)),
         u"messenger.file_refused"_s},
        {"a folder", onDisk(files.folder(u"scans"_s)), u"messenger.file_refused"_s},
        {"a folder named like a file", onDisk(files.folder(u"scans.pdf"_s)), u"messenger.file_unreadable"_s},
        {"a pipe named like a picture does not block", onDisk(files.fifo(u"x.png"_s)), u"messenger.file_unreadable"_s},
        {"a file gone since it was picked", onDisk(files.path(u"gone.pdf"_s)), u"messenger.file_unreadable"_s},
        {"from memory", PickedFile{.name = u"collé.png"_s, .bytes = "PNG"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for each case, so files admitted by an earlier case cannot count towards the
        // limit.
        MessengerAttachments a;
        const AdmissionReport report = admit(a, {c.file});
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(report.refusals.empty());
            EXPECT_EQ(report.added, 1);
        } else {
            // ASSERT and not EXPECT, because front() on an empty vector is undefined. It leaves
            // the whole test, so the cases after a failing one are not run.
            ASSERT_EQ(report.refusals.size(), 1u);
            // The refusal names the file, so the user knows which one stayed out.
            EXPECT_EQ(report.refusals.front(),
                      (Refusal{c.refusal, nameOfPath(c.file.path.isEmpty() ? c.file.name : c.file.path)}));
            EXPECT_TRUE(a.pending().empty());
        }
    }
}

TEST(MessengerAdmission, UnreadableFileIsRefusedByName)
{
    // A picture the disk will not hand over, whoever asks (root reads through any mode bits):
    // this process's memory read from address 0 fails.
    Files files;
    const QString locked = files.path(u"verrou.png"_s);
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, locked));
    MessengerAttachments a;
    const QString ok = files.make(u"ok.pdf"_s);
    // The unreadable file comes first on purpose: its refusal must not end the admission of the
    // files after it.
    const AdmissionReport report = admit(a, {onDisk(locked), onDisk(ok)});
    EXPECT_EQ(report.refusals, (std::vector<Refusal>{{u"messenger.file_unreadable"_s, u"verrou.png"_s}}));
    EXPECT_EQ(report.added, 1);
}

TEST(MessengerComposer, WhatStaysOnceTheTextWasSent)
{
    struct Case {
        const char* what;
        QString now;
        QString sent;
        QString kept;
    };
    // When the current text starts with what was sent, the remainder is kept, including its
    // leading line break, unless it holds only blanks. An empty sent text is the start of any
    // text, so "Une note" remains whole.
    const std::vector<Case> cases{
        {"nothing typed meanwhile", u"Bonjour"_s, u"Bonjour"_s, QString()},
        {"typed after it", u"Bonjour\nEt la suite"_s, u"Bonjour"_s, u"\nEt la suite"_s},
        {"only blanks after it", u"Bonjour \n"_s, u"Bonjour"_s, QString()},
        {"edited within what was sent: kept whole", u"Bonsoir"_s, u"Bonjour"_s, u"Bonsoir"_s},
        {"files only: the text stays", u"Une note"_s, QString(), u"Une note"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textAfterSend(c.now, c.sent), c.kept);
    }
}

TEST(MessengerComposer, ARetryIsTheSameMessageOnlyWhenNothingChanged)
{
    // The attempts compared below carry no mutation id, so the answer rests on text, reply and
    // files; each refused one differs in just one of these.
    const SendAttempt sent{.text = u"Bonjour"_s, .replyTo = 4, .files = {1, 2}, .mutationId = u"m-1"_s};
    EXPECT_TRUE(sent.sameMessage({.text = u"Bonjour"_s, .replyTo = 4, .files = {1, 2}, .mutationId = {}}));
    EXPECT_FALSE(sent.sameMessage({.text = u"Bonjour !"_s, .replyTo = 4, .files = {1, 2}, .mutationId = {}}));
    EXPECT_FALSE(sent.sameMessage({.text = u"Bonjour"_s, .replyTo = {}, .files = {1, 2}, .mutationId = {}}));
    EXPECT_FALSE(sent.sameMessage({.text = u"Bonjour"_s, .replyTo = 4, .files = {1}, .mutationId = {}}));
    // Known stored by the mutation id it came back with, and only as the user's own.
    EXPECT_TRUE(sent.storedAs(Json{{"is_mine", true}, {"client_mutation_id", "m-1"}}));
    EXPECT_FALSE(sent.storedAs(Json{{"is_mine", false}, {"client_mutation_id", "m-1"}}));
    EXPECT_FALSE(sent.storedAs(Json{{"is_mine", true}, {"client_mutation_id", "m-2"}}));
    EXPECT_FALSE(sent.storedAs(Json{{"is_mine", true}}));
}

TEST(MessengerAdmission, EightPendingAndFiveDropped)
{
    Files files;
    MessengerAttachments a;
    admit(a, several(files, u"p"_s, 8));
    const AdmissionReport report = admit(a, several(files, u"d"_s, 5));
    // Ten files can be pending at once. With eight there, d0 and d1 fit and d2 to d4 stay out,
    // which only the full flag tells.
    EXPECT_EQ(report.added, 2);
    EXPECT_TRUE(report.full);
    EXPECT_TRUE(report.refusals.empty()); // the rest are not reported one by one
    EXPECT_EQ(a.pending().size(), 10u);
    EXPECT_EQ(a.pending().back().file.name, u"d1.pdf"_s);
}

TEST(MessengerAdmission, OverlappingAdmissionsKeepEachOthersFiles)
{
    Files files;
    MessengerAttachments a;
    std::optional<AdmissionReport> first, second;
    // Named lambdas: a coroutine started from a temporary one reads its captures after the
    // temporary is gone.
    const auto admitA = [&]() -> QCoro::Task<void> { first = co_await a.admit(several(files, u"a"_s, 3)); };
    const auto admitB = [&]() -> QCoro::Task<void> { second = co_await a.admit(several(files, u"b"_s, 2)); };
    // QCoro tasks start at once, so the admission of the "a" files is entered before that of the
    // "b" files. The order expected at the end follows from this.
    auto one = admitA();
    auto two = admitB();
    kvtest::runUntil([&] { return first && second; });
    ASSERT_TRUE(first && second);
    std::vector<QString> names;
    for (const auto& f : a.pending())
        names.push_back(f.file.name);
    EXPECT_EQ(names, (std::vector<QString>{u"a0.pdf"_s, u"a1.pdf"_s, u"a2.pdf"_s, u"b0.pdf"_s, u"b1.pdf"_s}));
}

TEST(MessengerAdmission, SendTakesAwayExactlyWhatItSent)
{
    Files files;
    MessengerAttachments a;
    admit(a, {onDisk(files.make(u"photo.png"_s)), onDisk(files.make(u"doc.pdf"_s))});
    // A copy, so the admission below adds to the pending list without changing what counts as
    // being sent.
    const std::vector<PendingFile> sending = a.pending();
    // Dropped while the send is out, under a name already pending.
    admit(a, {PickedFile{.name = u"photo.png"_s, .bytes = "other"}});
    // Matching by name would take away the second photo.png as well. The preview must follow too:
    // it is kept by name and now has to show the bytes of the file that remains.
    a.sent(sending);
    ASSERT_EQ(a.pending().size(), 1u);
    EXPECT_EQ(a.pending().front().file.bytes, QByteArray("other"));
    EXPECT_EQ(a.previews().value(u"photo.png"_s), QByteArray("other"));
}

TEST(MessengerAdmission, PicturesGetPreviewsTheLastOfANameWins)
{
    Files files;
    MessengerAttachments a;
    // Previews are keyed by name and the PDF gets none, so three pending files give one preview,
    // holding the bytes of the later scan.jpg.
    admit(a, {onDisk(files.make(u"scan.jpg"_s)), PickedFile{.name = u"scan.jpg"_s, .bytes = "second"},
              onDisk(files.make(u"releve.pdf"_s))});
    EXPECT_EQ(a.pending().size(), 3u);
    EXPECT_EQ(a.previews().size(), 1);
    EXPECT_EQ(a.previews().value(u"scan.jpg"_s), QByteArray("second"));
    // Removing one of two files of the same name keeps the other.
    a.remove(a.pending().front().serial);
    EXPECT_EQ(a.pending().front().file.bytes, QByteArray("second"));
}
