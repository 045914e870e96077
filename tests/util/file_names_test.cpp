// Cleaning of names that come from outside, and the checks that keep a path in its folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include "util/file_names.h"

using namespace Qt::StringLiterals;
using kv::safeFilename;

namespace {

// Each forbidden character becomes one underscore, then dots and spaces in front are dropped.
// "../../etc/passwd" first turns into ".._.._etc_passwd" and ends as "_.._etc_passwd": the dots
// left in the middle are harmless without a slash. A name with nothing left becomes "export", so
// the result is not empty.
TEST(SafeFilename, CleansWhatCouldLeaveTheFolderOrHideTheFile)
{
    struct C {
        QString in;
        QString out;
    } cases[] = {
        {u"a/b:c?d.pdf"_s, u"a_b_c_d.pdf"_s},
        {u"C:\\Users\\x.pdf"_s, u"C__Users_x.pdf"_s},
        {u"Facture \"A\" <1>|*.pdf"_s, u"Facture _A_ _1___.pdf"_s},
        {u"   "_s, u"export"_s},
        {QString(), u"export"_s},
        {u"."_s, u"export"_s},
        {u".."_s, u"export"_s},
        {u"../../etc/passwd"_s, u"_.._etc_passwd"_s},
        {u".hidden"_s, u"hidden"_s},
        {u" . .pdf"_s, u"pdf"_s},
        {u"  Bilan 2024.pdf  "_s, u"Bilan 2024.pdf"_s},
        {u"a\tb\nc"_s, u"a_b_c"_s},
        {u"x"_s + QChar(0x7F) + u"y"_s, u"x_y"_s},
        {u"x"_s + QChar(0) + u"y.xml"_s, u"x_y.xml"_s},
        {u"Relevé d'août.csv"_s, u"Relevé d'août.csv"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFilename(c.in), c.out) << c.in.toStdString();
}

// A served name must not show as another kind of file: "facture<RLO>fdp.exe" reads as
// "factureexe.pdf". Every mark that reorders text goes, wherever it stands.
TEST(SafeFilename, DropsTheMarksThatReorderText)
{
    const char16_t marks[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                              0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    for (const char16_t mark : marks) {
        const QString m(QChar{mark});
        // The marks are invisible in a failure message, so the trace gives the code in
        // hexadecimal.
        SCOPED_TRACE(QString::number(mark, 16).toStdString());
        EXPECT_EQ(safeFilename(u"facture"_s + m + u"fdp.exe"_s), u"facture"_s + u"fdp.exe"_s);
        // In front of a leading dot it must not shield the dot from being dropped.
        EXPECT_EQ(safeFilename(m + u".bashrc"_s), u"bashrc"_s);
        // A name made only of marks is empty once they go, and takes the same "export" as a blank
        // one.
        EXPECT_EQ(safeFilename(m + m), u"export"_s);
    }
    // Marks that only shape text stay: joiners belong to some scripts' names.
    EXPECT_EQ(safeFilename(u"a"_s + QChar(0x200D) + u"b.pdf"_s), u"a"_s + QChar(0x200D) + u"b.pdf"_s);
}

// The limit counts UTF-8 bytes, not characters: 150 "é" are 150 characters but 300 bytes, so a cut
// by QString length would let the name through too long.
TEST(SafeFilename, LongNamesAreCutBeforeTheirExtensionWithinTheByteLimit)
{
    struct C {
        QString stemUnit;
        int repeat;
        QString extension;
    } cases[] = {
        {u"a"_s, 300, u".pdf"_s},
        {u"é"_s, 150, u".pdf"_s},
        {QString::fromUtf8("😀"), 60, u".pdf"_s},
        {u"a"_s, 300, QString()},
    };
    for (const auto& c : cases) {
        const QString out = safeFilename(c.stemUnit.repeated(c.repeat) + c.extension);
        EXPECT_LE(out.toUtf8().size(), kv::kMaxFileNameBytes) << c.stemUnit.toStdString();
        // A character that no longer fits goes whole. With four-byte characters this leaves at
        // most three bytes of the limit unused, and a shorter result would mean too much was cut.
        EXPECT_GE(out.toUtf8().size(), kv::kMaxFileNameBytes - 3) << c.stemUnit.toStdString();
        EXPECT_TRUE(out.endsWith(c.extension)) << out.toStdString();
        EXPECT_FALSE(out.back().isHighSurrogate());
        // Half of a surrogate pair does not survive the trip through UTF-8, so a pair broken just
        // before the extension shows up here.
        EXPECT_EQ(QString::fromUtf8(out.toUtf8()), out) << "a character was split";
    }
    // An "extension" that is most of the name is not kept whole.
    const QString longTail = safeFilename(u"x."_s + u"b"_s.repeated(300));
    // The text is 302 one-byte characters, so the cut can fill the limit to the last byte.
    EXPECT_EQ(longTail.toUtf8().size(), kv::kMaxFileNameBytes);
}

TEST(ExtensionOf, TextAfterTheLastDot)
{
    // The result is in lower case and has no dot. A dot at the very start or the very end gives no
    // extension, so ".bashrc" and "trailing." both come back empty.
    const std::pair<QString, QString> cases[] = {
        {u"report.PDF"_s, u"pdf"_s}, {u"archive.tar.gz"_s, u"gz"_s}, {u"noext"_s, QString()},
        {u".bashrc"_s, QString()},   {u"trailing."_s, QString()},    {QString(), QString()},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(kv::extensionOf(name), ext) << name.toStdString();
}

TEST(UniqueFileName, NumbersBeforeTheExtension)
{
    const std::set<QString> taken{u"r.pdf"_s, u"r (1).pdf"_s, u"notes"_s};
    // The function knows nothing of folders and asks this predicate about each name it considers,
    // so a set can stand for the disk.
    const auto isTaken = [&](const QString& n) { return taken.count(n) > 0; };
    EXPECT_EQ(kv::uniqueFileName(u"free.pdf"_s, isTaken), u"free.pdf"_s);
    // "r.pdf" and "r (1).pdf" are both taken, so the count goes on to 2.
    EXPECT_EQ(kv::uniqueFileName(u"r.pdf"_s, isTaken), u"r (2).pdf"_s);
    EXPECT_EQ(kv::uniqueFileName(u"notes"_s, isTaken), u"notes (1)"_s);
}

TEST(IsInsideFolder, OnlyStrictlyInsideAfterResolvingLinks)
{
    // Links can only be resolved on a real disk, so the folders and the link are created for the
    // test.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(u"chosen"_s);
    const QString outside = root.filePath(u"outside"_s);
    QDir().mkpath(folder + u"/sub"_s);
    QDir().mkpath(outside);
    // The link lies inside the chosen folder but leads to its sibling, so the text of the path
    // alone would pass.
    ASSERT_TRUE(QFile::link(outside, folder + u"/escape"_s));

    // "sub/new" does not exist, yet a file below it counts as inside, since a save may still have
    // to create folders. "chosen2" begins with the same text as "chosen" and must not pass as its
    // child. The folder itself is not inside itself, with or without a closing slash.
    const std::pair<QString, bool> cases[] = {
        {folder + u"/file.pdf"_s, true},
        {folder + u"/sub/new/file.pdf"_s, true},
        {folder, false},
        {folder + u"/"_s, false},
        {folder + u"/../outside/file.pdf"_s, false},
        {root.filePath(u"chosen2/file.pdf"_s), false},
        {folder + u"/escape/file.pdf"_s, false},
        {QString(), false},
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ(kv::isInsideFolder(folder, path), inside) << path.toStdString();
}

TEST(FolderLabel, NamesTheFolderOrTheApplicationsOwn)
{
    const QString own = u"/home/ann/.local/share/Kestravon"_s;
    // `shown` says whether there is a label at all: no path and an empty path give none.
    // `container` is true for the application's own folder, for what lies below it and for the two
    // macOS library paths, and the name then stays empty.
    struct C {
        std::optional<QString> path;
        bool shown;
        bool container;
        QString name;
    } cases[] = {
        {std::nullopt, false, false, {}},
        {QString(), false, false, {}},
        {u"/home/ann/Documents/Kestravon"_s, true, false, u"Kestravon"_s},
        {u"/home/ann/Exports/"_s, true, false, u"Exports"_s},
        {u"/"_s, true, false, u"/"_s},
        {own, true, true, {}},
        {own + u"/Exports"_s, true, true, {}},
        {u"/Users/ann/Library/Containers/app/Data/Documents"_s, true, true, {}},
        {u"/Users/ann/Library/Application Support/Kestravon"_s, true, true, {}},
    };
    for (const auto& c : cases) {
        const auto label = kv::folderLabel(c.path, own);
        // This has to stop the test on a mismatch, because the lines below read through the label.
        ASSERT_EQ(label.has_value(), c.shown) << c.path.value_or(u"(none)"_s).toStdString();
        if (!label)
            continue;
        EXPECT_EQ(label->container, c.container) << c.path->toStdString();
        EXPECT_EQ(label->name, c.name) << c.path->toStdString();
    }
}

} // namespace
