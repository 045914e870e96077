/*
 * Exercises the sales invoice form from typed text to the JSON body it submits, and through the
 * dock data that saves and restores a draft. Tests start from a complete form or a fresh one,
 * change a field or two, then check the amounts, validity, dirty state or JSON that follow. The
 * fixture sets the locale before each test. Restoring runs in two steps: the draft is applied
 * first, then the customer list arrives and confirms or drops the chosen customer.
 */
#include <gtest/gtest.h>

#include "features/sales/logic/customer_invoice_form.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::invoice;
using namespace Qt::StringLiterals;

namespace {

// The text must be a readable decimal, because the parse result is dereferenced without a check.
Decimal invoiceDec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

ThirdParty customer(std::int64_t id, const char* name)
{
    ThirdParty p;
    p.id = id;
    p.type = u"customer"_s;
    p.name = QString::fromUtf8(name);
    return p;
}

InvoiceForm readyForm()
{
    InvoiceForm form = InvoiceForm::startingAt(QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    form.setCustomers({customer(7, "Acme"), customer(8, "Bolt")});
    form.customerId = 7;
    form.lines = {InvoiceLine{u"Conseil"_s, u"10.05"_s, Decimal(21)}};
    return form;
}

class CustomerInvoice : public ::testing::Test {
protected:
    // The locale lives in a shared instance, so it is set before every test; the French titles
    // expected in DockTitle depend on it.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(CustomerInvoice, LineAmounts)
{
    struct C {
        const char* typed;
        std::optional<const char*> net;
        const char* vat;
    } cases[] = {
        {"10.05", "10.05", "2.11"},      {"2.50", "2.50", "0.53"},        {"-0.50", "-0.50", "-0.11"},
        {"1 234,5", "1234.5", "259.25"}, {"1.234,50", std::nullopt, "0"}, {"abc", std::nullopt, "0"},
    };
    for (const C& c : cases) {
        const InvoiceLine line{u"x"_s, QString::fromUtf8(c.typed), Decimal(21)};
        const std::optional<Decimal> read = kv::readAmount(line.amount, AmountBlanks::any);
        EXPECT_EQ(read.has_value(), c.net.has_value()) << c.typed;
        if (c.net) {
            EXPECT_EQ(*read, invoiceDec(*c.net)) << c.typed;
        }
        EXPECT_EQ(line.vat(), invoiceDec(c.vat)) << c.typed;
    }
    InvoiceForm form = readyForm();
    form.lines.push_back({u"y"_s, u"2,50"_s, Decimal(21)});
    // 2.11 for 10.05 plus 0.53 for 2,50 gives 2.64.
    EXPECT_EQ(form.totals().vat, invoiceDec("2.64")); // the rounded line VATs added
}

TEST_F(CustomerInvoice, Validity)
{
    EXPECT_TRUE(readyForm().valid());
    struct C {
        const char* why;
        std::function<void(InvoiceForm&)> change;
    } cases[] = {
        {"no customer", [](InvoiceForm& f) { f.customerId.reset(); }},
        {"no line", [](InvoiceForm& f) { f.lines.clear(); }},
        {"blank description", [](InvoiceForm& f) { f.lines[0].description = u"  "_s; }},
        {"zero amount", [](InvoiceForm& f) { f.lines[0].amount = u"0"_s; }},
        {"unreadable amount", [](InvoiceForm& f) { f.lines[0].amount = u"1.234,50"_s; }},
    };
    for (const C& c : cases) {
        InvoiceForm form = readyForm();
        c.change(form);
        EXPECT_FALSE(form.valid()) << c.why;
    }
    // Only zero and unreadable amounts are refused; a negative line keeps the form valid.
    InvoiceForm negative = readyForm();
    negative.lines[0].amount = u"-5"_s;
    EXPECT_TRUE(negative.valid());
}

TEST_F(CustomerInvoice, Body)
{
    InvoiceForm form = readyForm();
    form.subject = u"  "_s;
    form.communication = u" +++090/9337/55493+++ "_s;
    form.lines.push_back({u"Heures"_s, u"100"_s, Decimal(6)});
    Json body = form.body();
    EXPECT_EQ(body["third_party_id"], 7);
    EXPECT_EQ(body["date"], "2024-03-05");
    // The due date was never set here: it comes from startingAt, 30 days after 5 March.
    EXPECT_EQ(body["due_date"], "2024-04-04");
    // A subject of blanks is left out of the body, while the communication is sent trimmed.
    EXPECT_FALSE(body.contains("subject"));
    EXPECT_EQ(body["communication"], "+++090/9337/55493+++");
    EXPECT_TRUE(body["lines"][0]["amount_net"].is_number_float());
    // JSON equality treats 100 and 100.0 as equal, so the number type needs its own check: whole
    // amounts go out as integers, while the VAT rate stays a float even when whole.
    EXPECT_TRUE(body["lines"][1]["amount_net"].is_number_integer());
    EXPECT_EQ(body["lines"][1]["amount_net"], 100);
    EXPECT_TRUE(body["lines"][0]["vat_rate"].is_number_float());
    EXPECT_EQ(body["lines"][0]["vat_rate"].dump(), "21.0");
    form.dueDate.reset();
    EXPECT_FALSE(form.body().contains("due_date"));
}

TEST_F(CustomerInvoice, DirtyOnAnyTypedCharacter)
{
    InvoiceForm fresh = InvoiceForm::startingAt(QDateTime::currentDateTime());
    EXPECT_FALSE(fresh.dirty());
    // The credit note flag and the VAT rate don't count as typed input, whereas a single space in
    // a text field does.
    fresh.creditNote = true;
    fresh.lines[0].vatRate = Decimal(6);
    EXPECT_FALSE(fresh.dirty());
    InvoiceForm blank = fresh;
    blank.subject = u" "_s;
    EXPECT_TRUE(blank.dirty());
    InvoiceForm amount = fresh;
    amount.lines[0].amount = u"x"_s;
    EXPECT_TRUE(amount.dirty());
}

TEST_F(CustomerInvoice, DraftIsReadAtOnceAndKeepsItsCustomer)
{
    const Json draft = Json::parse(R"({"customer_id": 8, "credit_note": true, "date": "2024-02-01T09:00:00.000",
        "due_date": null, "communication": "c", "subject": "s",
        "lines": [{"description": "d", "amount": "12,5", "vat_rate": 6.0}, 3, {"amount": "1"}]})");
    InvoiceForm form = InvoiceForm::startingAt(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    form.applyDraft(draft);
    // Before the customers arrive (or when they fail): everything is there, the customer kept.
    EXPECT_EQ(form.customerId, 8);
    EXPECT_TRUE(form.dirty());
    EXPECT_EQ(form.dockData()["customer_id"], 8);
    EXPECT_TRUE(form.creditNote);
    EXPECT_EQ(form.date.date(), QDate(2024, 2, 1));
    EXPECT_FALSE(form.dueDate.has_value());
    // Stops the test here on a wrong count, since the checks below index both lines.
    ASSERT_EQ(form.lines.size(), 2u);
    EXPECT_EQ(form.lines[0].vatRate, Decimal(6));
    EXPECT_EQ(form.lines[1].vatRate, Decimal(21));
    form.setCustomers({customer(8, "Bolt")});
    ASSERT_NE(form.customer(), nullptr);
    EXPECT_EQ(form.customer()->name, u"Bolt"_s);

    InvoiceForm gone = InvoiceForm::startingAt(QDateTime::currentDateTime());
    gone.applyDraft(draft);
    // Customer 8 is absent from this list, so the selection is cleared while the rest of the draft
    // stays.
    gone.setCustomers({customer(7, "Acme")});
    EXPECT_FALSE(gone.customerId.has_value());
    EXPECT_EQ(gone.subject, u"s"_s);

    InvoiceForm emptyLines = InvoiceForm::startingAt(QDateTime::currentDateTime());
    emptyLines.lines[0].description = u"kept"_s;
    // An empty line array leaves the existing lines in place, and an id given as a string is
    // ignored rather than converted.
    emptyLines.applyDraft(Json::parse(R"({"lines": [], "customer_id": "8", "date": "nope"})"));
    EXPECT_EQ(emptyLines.lines[0].description, u"kept"_s);
    EXPECT_FALSE(emptyLines.customerId.has_value());
}

TEST_F(CustomerInvoice, DockDataRoundTrips)
{
    InvoiceForm form = readyForm();
    form.subject = u" s "_s;
    // Starting from today's date means the bodies match only if the draft restores both dates.
    InvoiceForm back = InvoiceForm::startingAt(QDateTime::currentDateTime());
    back.applyDraft(form.dockData());
    back.setCustomers(form.customers);
    EXPECT_EQ(back.body(), form.body());
    // Dock data keeps the text exactly as typed, blanks included.
    EXPECT_EQ(back.subject, u" s "_s);
}

TEST_F(CustomerInvoice, DockTitle)
{
    EXPECT_EQ(dockTitle(u"Acme"_s), u"Facture de vente · Acme"_s);
    EXPECT_EQ(dockTitle(QString()), u"Facture de vente"_s);
    EXPECT_EQ(dockId(DossierToken{u"tok"_s}), u"customer_invoice:tok:new"_s);
}

} // namespace
