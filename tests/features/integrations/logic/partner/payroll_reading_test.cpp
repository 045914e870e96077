/*
 * Checks the reading of the payroll answer and the titles, sums and file names made from it.
 * payrollOf parses a literal and hands it to readPayroll, which lists official payslips, merely
 * counts the internal ones and keeps company documents apart. Amounts are compared as formatted
 * text, which shows the cents exactly.
 */
#include <gtest/gtest.h>

#include "../integration_fixture.h"
#include "features/integrations/logic/partner/payroll_reading.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::partner;

namespace {

// Throws RecordReadError when the answer is a list instead of an object.
Payroll payrollOf(const char* json) { return readPayroll(Json::parse(json)); }

} // namespace

TEST(PayrollReading, OfficialPayslipsAreListedAndInternalOnesCounted)
{
    struct Case {
        const char* json;
        bool linked;
        std::size_t official;
        int internal;
        std::size_t documents;
        bool empty;
    };
    // Only the boolean true makes a payslip official: "true", 1 and a missing flag count as
    // internal, and the bare 5 is not counted at all. The fourth case thus gives 2 official and 3
    // internal. Internal payslips alone leave the payroll empty, a company document does not; a
    // missing "linked" reads as linked.
    const Case cases[] = {
        {R"({"linked":false,"payslips":[{"official":true}]})", false, 1, 0, 0, false},
        {R"({"payslips":[]})", false, 0, 0, 0, true},
        {R"({"linked":true,"payslips":[{"official":false},{"official":"true"},{}]})", true, 0, 3, 0, true},
        {R"({"linked":true,"payslips":[{"official":true},{"official":true},{"official":false},{},{"official":1},5]})",
         true, 2, 3, 0, false},
        {R"({"linked":true,"company_documents":[{"id":7,"title":"Compte individuel"}]})", true, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        const Payroll read = payrollOf(c.json);
        EXPECT_EQ(read.linked, c.linked) << c.json;
        EXPECT_EQ(read.official.size(), c.official) << c.json;
        EXPECT_EQ(read.internalCount, c.internal) << c.json;
        EXPECT_EQ(read.documents.size(), c.documents) << c.json;
        EXPECT_EQ(read.empty(), c.empty) << c.json;
    }
    EXPECT_THROW(payrollOf("[]"), RecordReadError);
}

TEST(PayrollReading, SocialSecurityAddsUpExactly)
{
    const kvtest::InterfaceLanguage french(u"fr"_s);
    // at(0) throws if the payslip was not read as official, so a literal without "official":true
    // fails here rather than on the amount.
    const auto onss = [](const char* json) {
        const Payroll read = payrollOf(json);
        return formatAmount(read.official.at(0).onss, NumberFormatStyle::language, u"fr"_s);
    };
    // The figure is the employee's and the employer's parts together: 100 + 250.5.
    EXPECT_EQ(onss(R"({"payslips":[{"official":true,"onss_employee":100,"onss_employer":250.5}]})"), u"350,50"_s);
    EXPECT_EQ(onss(R"({"payslips":[{"official":true,"onss_employer":"250.5"}]})"), u"250,50"_s);
    // Fractions that binary floating point cannot hold add up to the cent.
    EXPECT_EQ(onss(R"({"payslips":[{"official":true,"onss_employee":0.1,"onss_employer":0.2}]})"), u"0,30"_s);
    // A part that is no number counts as zero instead of failing the payslip.
    EXPECT_EQ(onss(R"({"payslips":[{"official":true,"onss_employee":"abc","onss_employer":null}]})"), u"0,00"_s);

    const Payroll days = payrollOf(R"({"payslips":[{"official":true,"days_worked":21},{"official":true}]})");
    // Days worked are optional: the check must stop the test before the value is read. The second
    // payslip leaves them unset, where a missing amount would read as zero.
    ASSERT_TRUE(days.official[0].daysWorked);
    EXPECT_EQ(formatAmount(*days.official[0].daysWorked, NumberFormatStyle::language, u"fr"_s), u"21,00"_s);
    EXPECT_EQ(formatAmount(*days.official[0].daysWorked, NumberFormatStyle::language, u"en"_s), u"21.00"_s);
    EXPECT_FALSE(days.official[1].daysWorked);
}

TEST(PayrollReading, TitlesNamesAndYears)
{
    const kvtest::InterfaceLanguage english(u"en"_s);
    // The month 3.0 and the year "2024" are on purpose in other number forms than the rest; both
    // must still give a period.
    const Payroll read = payrollOf(R"({"payslips":[{"official":true,"employee":"Lucie Marchal","month":3.0,"year":2025,
                                                    "id":42,"has_pdf":true}],
                                       "company_documents":[{"title":"Compte","month":12,"year":"2024","id":7},
                                                            {"title":"Fiche 281","year":2024,"id":8}]})");
    EXPECT_EQ(payslipTitle(read.official[0]), u"Lucie Marchal · March 2025"_s);
    // A narrow window's tile: gross, withholding and net only, a missing amount as zero.
    EXPECT_EQ(payslipSummary(read.official[0]), u"Gross 0.00 · Withholding 0.00 · Net 0.00"_s);
    const Payroll paid = payrollOf(R"({"payslips":[{"official":true,"gross":"3150.5","withholding":612.3,"net":1974.12,
                                                    "onss_employee":411.77,"employer_cost":4000}]})");
    // The social security part and the employer's cost are given but must not appear.
    EXPECT_EQ(payslipSummary(paid.official[0]), u"Gross 3,150.50 · Withholding 612.30 · Net 1,974.12"_s);
    EXPECT_TRUE(read.official[0].hasPdf);
    EXPECT_EQ(documentPeriod(read.documents[0]), u"December 2024"_s);
    // A year without a month gives no period at all, not the year alone.
    EXPECT_TRUE(documentPeriod(read.documents[1]).isEmpty());
    // The file names stay in French although the interface is in English.
    EXPECT_EQ(payrollFileName(u"payslip"_s, 42), u"fiche-de-paie-42.pdf"_s);
    EXPECT_EQ(payrollFileName(u"company"_s, 7), u"document-employeur-7.pdf"_s);
    EXPECT_EQ(openingKey(u"payslip"_s, 42), u"payslip-42"_s);
    // The given year and the four before it, newest first.
    EXPECT_EQ(payrollYears(2025), (std::vector<int>{2025, 2024, 2023, 2022, 2021}));
    // A month outside the calendar gives an empty text instead of a failure.
    EXPECT_TRUE(monthName(13).isEmpty());
}
