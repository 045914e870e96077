// The offline index's PDF reader: the words of every page of a real PDF, read from memory on
// a worker thread as the index reads them; nothing for what is not a whole PDF.
#include <gtest/gtest.h>

#include <thread>

#include "documents/routes_documents.h"
#include "pdf_text.h"

namespace {

QByteArray bytesOf(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

TEST(PdfText, ReadsEveryPageOfARealPdfAndNothingElse)
{
    const QByteArray pdf = bytesOf(kvts::multiPagePdf("Facture", {"zythologie houblon", "brasserie"}, 2));
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QStringList> words; // none: no text at all
    };
    const Case cases[] = {
        {"two pages", pdf,
         QStringList{QStringLiteral("zythologie"), QStringLiteral("houblon"), QStringLiteral("Page 1"),
                     QStringLiteral("Page 2")}},
        {"a text file", QByteArray("Note de frais : parking"), std::nullopt},
        {"a PDF cut short", pdf.left(pdf.size() / 3), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> text;
        // The index reads on its worker thread.
        std::thread worker([&] { text = kv::host::pdfText(c.bytes); });
        worker.join();
        if (!c.words) {
            EXPECT_FALSE(text) << text.value_or(QString()).toStdString();
            continue;
        }
        ASSERT_TRUE(text);
        for (const QString& word : *c.words)
            EXPECT_TRUE(text->contains(word)) << word.toStdString() << " in " << text->toStdString();
    }
}

} // namespace
