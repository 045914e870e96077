// Every amount the books' forms and filters take from the keyboard, typed at the ends of what the
// decimal type holds: each reads within the bound of typed amounts or not at all, and what the
// form then adds, rounds and shows never throws.
#include <gtest/gtest.h>

#include "features/books/logic/entries_register.h"
#include "features/books/logic/invoice_entry_model.h"
#include "features/books/logic/misc_entry_model.h"
#include "features/books/logic/recurring_template_form.h"
#include "support/extreme_amounts.h"
#include "util/formats.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

QString typedAmountShown(const Decimal& value) { return formatAmount(value, NumberFormatStyle::anglo, u"en"_s); }

TEST(BooksTypedAmounts, ExtremeInputsInEveryField)
{
    for (const kvtest::ExtremeAmount& c : kvtest::kExtremeAmounts) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());

        // The register's amount filter and its active-filters line.
        EntriesRegister reg(7, u"2025"_s);
        EXPECT_EQ(reg.commitAmount(true, typed), c.reads);
        reg.commitAmount(false, typed);
        const QStringList parts = reg.activeFilterSummary(
            {}, {}, [](const QDate&, const QDate&) { return QString(); }, typedAmountShown);
        EXPECT_EQ(parts.size(), c.reads ? 1 : 0);

        // An invoice line's amount, under the invoice form's own narrower limit.
        const std::optional<Decimal> invoiceAmount = readInvoiceAmount(typed);
        if (!c.reads) {
            EXPECT_FALSE(invoiceAmount.has_value());
        }
        if (invoiceAmount) {
            EXPECT_LE(invoiceAmount->abs(), InvoiceEntryModel::kAmountLimit);
        }

        // A miscellaneous entry's debit, its totals and the text they show.
        const misc::AmountText amount = misc::AmountText::read(typed);
        EXPECT_EQ(amount.unreadable, !c.reads);
        std::vector<misc::MiscLine> lines(2);
        lines[0].debit = amount;
        lines[1].debit = amount;
        const misc::MiscTotals totals = misc::totalsOf(lines);
        EXPECT_FALSE(typedAmountShown(totals.debit).isEmpty());

        // A recurring entry's line.
        RecurringLineDraft line;
        line.debit = typed;
        EXPECT_EQ(line.debitAmount().has_value(), c.reads);
        EXPECT_FALSE(typedAmountShown(line.debitValue()).isEmpty());
    }
}

} // namespace
