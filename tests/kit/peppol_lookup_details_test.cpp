// A participant's look-up details: the document types the directory lists for it come as chips
// fifty at a time, a button under them telling how many are left; a source the program has no
// word for shows as sent.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "kit/controls/list_paging.h"
#include "kit/controls/peppol_marks.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(PeppolLookupDetails, ALongDocumentListComesAPageAtATime)
{
    const struct {
        int documents;
        QList<int> pages; // chips shown after the first page and each press of the button
    } cases[] = {
        {0, {0}},
        {3, {3}},
        {ListPaging::kPage, {ListPaging::kPage}},
        {120, {50, 100, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.documents);
        PeppolLookupResult result;
        result.identifier = u"0208:0123456789"_s;
        result.registered = true;
        for (int i = 0; i < c.documents; ++i)
            result.documentTypes << u"urn:doc:%1::2.1"_s.arg(i);
        const PeppolLookupDetails details(result, u"Europe/Brussels"_s);
        auto* more = details.findChild<QPushButton*>(u"peppolLookupDocumentsMore"_s);
        EXPECT_EQ(more != nullptr, c.documents > 0);
        for (int p = 0; p < c.pages.size(); ++p) {
            EXPECT_EQ(details.findChildren<PeppolDocumentChip*>().size(), c.pages[p]);
            if (!more)
                continue;
            const bool last = p + 1 == c.pages.size();
            EXPECT_EQ(more->isHidden(), last);
            if (!last)
                more->click();
        }
    }
}

TEST(PeppolLookupDetails, ASourceWithoutAWordShowsAsSent)
{
    PeppolLookupResult result;
    result.identifier = u"0208:0123456789"_s;
    result.registered = true;
    result.source = u"gateway"_s;
    result.checkedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    const PeppolLookupDetails details(result, u"Europe/Brussels"_s);
    const auto* footer = details.findChild<QLabel*>(u"peppolLookupFooter"_s);
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->text().contains(u"gateway"_s)) << footer->text().toStdString();
    EXPECT_FALSE(footer->text().contains(u"peppol.source"_s)) << footer->text().toStdString();
}

} // namespace
