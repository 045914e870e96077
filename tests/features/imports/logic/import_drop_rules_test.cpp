// Which dragged addresses become imports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/imports/logic/import_drop_rules.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

TEST(ImportDropRules, KeepsLocalRegularFilesOfAnImportableKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : {u"a.pdf"_s, u"b.JPEG"_s, u"c.docx"_s, u"noext"_s}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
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
        const DroppedFiles one = splitDroppedUrls({c.url});
        EXPECT_EQ(one.accepted.size(), c.accepted ? 1 : 0);
        EXPECT_EQ(one.refused, c.accepted ? 0 : 1);
        all << c.url;
        if (c.accepted)
            expected << c.url.toLocalFile();
        else
            ++refused;
    }
    const DroppedFiles together = splitDroppedUrls(all);
    EXPECT_EQ(together.accepted, expected); // in the order dropped
    EXPECT_EQ(together.refused, refused);
}

} // namespace
