// Which dragged addresses become imports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/imports/logic/import_drop_rules.h"
#include "features/imports/logic/import_file_check.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "support/file_bytes.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The smallest shape of a whole PDF as the check reads it: its header and its end mark.
const QByteArray kWholePdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";

// Each address is judged twice: alone, which pins the rule for that one case, and then in one
// mixed drop, which pins the order and the counts.
TEST(ImportDropRules, KeepsLocalRegularFilesOfAnImportableKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The four files get the same PDF bytes, so only their names differ. b.JPEG is accepted and
    // noext refused with equal content: this step goes by the extension, not by what the file
    // holds.
    for (const QString& name : {u"a.pdf"_s, u"b.JPEG"_s, u"c.docx"_s, u"noext"_s})
        kvtest::putFileBytes(dir.filePath(name), kWholePdf);
    // The folder has to exist under that name, or its refusal would only repeat the case of the
    // file that is not there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"x.pdf"_s));
    const auto local = [&](const QString& name) { return QUrl::fromLocalFile(dir.filePath(name)); };
    const struct {
        const char* what;
        QUrl url;
        bool accepted;
    } cases[] = {
        {"pdf", local(u"a.pdf"_s), true},
        {"upper-case extension", local(u"b.JPEG"_s), true},
        {"word-processor file", local(u"c.docx"_s), false},
        {"no extension", local(u"noext"_s), false},
        {"a folder named like a PDF", local(u"x.pdf"_s), false},
        {"a file that is not there", local(u"gone.pdf"_s), false},
        {"a remote address", QUrl(u"https://example.com/a.pdf"_s), false},
    };
    QList<QUrl> all;
    QStringList expected;
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A single address lands in exactly one place: the accepted list or the refused count.
        const DroppedFiles one = splitDroppedUrls({c.url});
        EXPECT_EQ(one.accepted.size(), c.accepted ? 1 : 0);
        EXPECT_EQ(one.refused, c.accepted ? 0 : 1);
        all << c.url;
        if (c.accepted)
            expected << c.url.toLocalFile();
        else
            ++refused;
    }
    // Of the seven addresses two are accepted and five refused, and one refusal among them must
    // not stop the rest from being looked at.
    const DroppedFiles together = splitDroppedUrls(all);
    EXPECT_EQ(together.accepted, expected); // in the order dropped
    EXPECT_EQ(together.refused, refused);
}

// One check for dropped and picked files alike, before anything is sent: a statement file of
// the bank's (CODA) is not a document, and an empty file or a PDF that is not whole never goes.
TEST(ImportFileCheck, RefusesOtherKindsEmptyAndDamagedFilesBeforeTheUpload)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray coda = "0000018011520005        0938409934CODELICIOUS               GEBABEBB   09029308273 00001  "
                            "        984309          834080       2\n";
    // Cutting 8 bytes off the whole PDF takes its last line, the end mark with its newline (6
    // bytes), and two bytes before it. The 200 newlines of the trailing case show that the end
    // mark need not be the very last thing in the file.
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
        ImportFileRefusal refusal;
    } cases[] = {
        {"a whole PDF", u"facture.pdf"_s, kWholePdf, ImportFileRefusal::none},
        {"an end mark followed by a little more", u"trailing.pdf"_s, kWholePdf + QByteArray(200, '\n'),
         ImportFileRefusal::none},
        {"a picture", u"photo.jpg"_s, "\xFF\xD8\xFF\xE0 JFIF", ImportFileRefusal::none},
        {"a bank statement (CODA)", u"releve.cod"_s, coda, ImportFileRefusal::kind},
        {"an empty PDF", u"vide.pdf"_s, QByteArray(), ImportFileRefusal::empty},
        {"an empty picture", u"vide.png"_s, QByteArray(), ImportFileRefusal::empty},
        {"a PDF cut short", u"coupe.pdf"_s, kWholePdf.left(kWholePdf.size() - 8), ImportFileRefusal::damaged},
        {"not a PDF at all", u"page.pdf"_s, "<html><body>Not found</body></html>", ImportFileRefusal::damaged},
    };
    QStringList all;
    QStringList accepted;
    int refused = 0;
    int unreadable = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.name);
        // The check takes a path and reads the content from disk, so the file must be written
        // before it is asked.
        kvtest::putFileBytes(path, c.bytes);
        EXPECT_EQ(importFileRefusal(path), c.refusal);
        all << path;
        // Three refusals fold into two counts: a wrong kind is refused, while empty and damaged
        // both count as unreadable. The table gives 3 accepted, 1 refused and 4 unreadable; the
        // literal counts in the message below must follow when a case is added.
        if (c.refusal == ImportFileRefusal::none)
            accepted << path;
        else if (c.refusal == ImportFileRefusal::kind)
            ++refused;
        else
            ++unreadable;
    }
    const CheckedImportFiles checked = checkImportFiles(all);
    EXPECT_EQ(checked.accepted, accepted);
    EXPECT_EQ(checked.refused, refused);
    EXPECT_EQ(checked.unreadable, unreadable);

    // The user is told both reasons, in their language.
    AppLocale::instance().code.set(u"fr"_s);
    // The expected text is built from the same string keys, so this pins the two counts, their
    // order and the space between the sentences, not the wording itself.
    EXPECT_EQ(importRefusalText(checked),
              Strings::plural(u"imports.unsupported_files"_s, 1, {{u"count"_s, u"1"_s}}) + u' '
                  + Strings::plural(u"imports.unreadable_files"_s, 4, {{u"count"_s, u"4"_s}}));
    // With nothing turned away there is no message at all. The files are read again here, so the
    // temporary folder must still exist.
    EXPECT_TRUE(importRefusalText(checkImportFiles(accepted)).isEmpty());
}

} // namespace
