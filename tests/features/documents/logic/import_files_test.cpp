// Which files the import takes, what kind each name stands for and how sizes are written.
#include <gtest/gtest.h>

#include "features/documents/logic/import_files.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

TEST(ImportFiles, ExtensionKindAndImportability)
{
    struct Case {
        QString name;
        QString extension;
        QString kind;
        bool importable;
    } cases[] = {
        {u"Facture.PDF"_s, u"pdf"_s, u"pdf"_s, true},
        {u"scan.JPEG"_s, u"jpeg"_s, u"image"_s, true},
        {u"photo.jpg"_s, u"jpg"_s, u"image"_s, true},
        {u"IMG_0001.heic"_s, u"heic"_s, u"image"_s, true},
        {u"logo.png"_s, u"png"_s, u"image"_s, true},
        {u"ubl.invoice.xml"_s, u"xml"_s, u"xml"_s, true},
        {u"lot.zip"_s, u"zip"_s, u"zip"_s, true},
        // An image kind the service does not import.
        {u"sticker.webp"_s, u"webp"_s, u"image"_s, false},
        {u"anim.gif"_s, u"gif"_s, u"image"_s, false},
        {u"notes.docx"_s, u"docx"_s, u"other"_s, false},
        {u"archive.tar.gz"_s, u"gz"_s, u"other"_s, false},
        {u"README"_s, QString(), u"other"_s, false},
        {u"trailing."_s, QString(), u"other"_s, false},
        // A hidden file's name is not an extension: ".pdf" alone is not a PDF to import.
        {u".pdf"_s, QString(), u"other"_s, false},
        {u"facture.pdf.exe"_s, u"exe"_s, u"other"_s, false},
        {QString(), QString(), u"other"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(fileExtension(c.name), c.extension);
        EXPECT_EQ(importKindOf(c.name), c.kind);
        EXPECT_EQ(isImportableFile(c.name), c.importable);
    }
}

TEST(ImportFiles, SizeLimitIsTwentyFiveMegabytes)
{
    EXPECT_TRUE(isImportableSize(0));
    EXPECT_TRUE(isImportableSize(26'214'400));
    EXPECT_FALSE(isImportableSize(26'214'401));
    EXPECT_FALSE(isImportableSize(-1));
}

TEST(ImportFiles, FileSizeTexts)
{
    AppLocale::instance().code.set(u"en"_s);
    const std::pair<std::int64_t, QString> english[] = {
        {0, u"0 B"_s},
        {1023, u"1023 B"_s},
        {1024, u"1 KB"_s},
        {1535, u"1 KB"_s},
        {1536, u"2 KB"_s}, // halves up
        {1'048'575, u"1024 KB"_s},
        {1'048'576, u"1.0 MB"_s},
        {1'101'005, u"1.1 MB"_s}, // 1.05 MB, half up
        {26'214'400, u"25.0 MB"_s},
    };
    for (const auto& [bytes, text] : english)
        EXPECT_EQ(formatFileSize(bytes), text) << bytes;

    AppLocale::instance().code.set(u"en"_s);
}

// Each language writes its own unit and decimal mark; a point in French or German reads wrong.
TEST(ImportFiles, FileSizeTextsPerLanguage)
{
    const struct {
        QString language;
        std::int64_t bytes;
        QString text;
    } cases[] = {
        {u"fr"_s, 1023, u"1023 o"_s},        {u"fr"_s, 2048, u"2 Ko"_s},          {u"fr"_s, 26'214'400, u"25,0 Mo"_s},
        {u"fr"_s, 1'101'005, u"1,1 Mo"_s},   {u"nl"_s, 26'214'400, u"25,0 MB"_s}, {u"nl"_s, 2048, u"2 kB"_s},
        {u"de"_s, 26'214'400, u"25,0 MB"_s}, {u"de"_s, 1'048'576, u"1,0 MB"_s},   {u"en"_s, 26'214'400, u"25.0 MB"_s},
        {u"en"_s, 1'048'575, u"1024 KB"_s},
    };
    for (const auto& c : cases) {
        AppLocale::instance().code.set(c.language);
        EXPECT_EQ(formatFileSize(c.bytes), c.text) << c.language.toStdString() << ' ' << c.bytes;
    }
    AppLocale::instance().code.set(u"en"_s);
}

} // namespace
