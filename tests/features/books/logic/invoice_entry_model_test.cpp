// The invoice form's rules: the journal's direction and what a switch keeps, defaults of parties
// and accounts against codes chosen by hand, the retention warning, exact amounts (what is shown
// is what is sent), the VAT summary, the body posted to the service and the draft in the dock.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/books/logic/invoice_entry_model.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Exercises InvoiceEntryModel, the state behind the invoice form, without a service or a window.
// InvEntryFixture holds one dossier with its journals, accounts and VAT codes, and model() hands
// out a fresh form loaded with them, which a test then fills through the setters. From there the
// data is followed two ways: typed text through line amounts, totals and VAT summary into the body
// of saveRequest, and the whole form through dockData and applyDraft into another form. Parties,
// accounts and codes refer to each other by id, so the fixture's ids must stay consistent.
Journal invEntryJournal(std::int64_t id, QString code, QString type, std::optional<std::int64_t> next = std::nullopt)
{
    Journal j;
    j.id = id;
    j.code = std::move(code);
    j.label = j.code;
    j.type = std::move(type);
    j.nextNumber = next;
    return j;
}

// The rate is a JsonNumber, so a test can pass a whole 21 or a double 5.5. The direction belongs
// to the code itself and is what the form filters its offer by.
VatCode invEntryCode(std::int64_t id, QString code, JsonNumber rate, QString direction)
{
    VatCode c;
    c.id = id;
    c.code = std::move(code);
    c.rate = rate;
    c.direction = std::move(direction);
    return c;
}

// Without a VAT code the account has no default, and picking it leaves a line not marked as chosen
// by hand without a code.
Account invEntryAccount(std::int64_t id, QString number, std::optional<VatCode> vat = std::nullopt)
{
    Account a;
    a.id = id;
    a.number = std::move(number);
    // Reads a.number because the parameter has just been moved from.
    a.label = u"Compte "_s + a.number;
    a.defaultVatCode = std::move(vat);
    return a;
}

// Country, code and defaults stay unset; a test that depends on one of them sets it on the result.
ThirdParty invEntryParty(std::int64_t id, QString type, QString name)
{
    ThirdParty p;
    p.id = id;
    p.type = std::move(type);
    p.name = std::move(name);
    return p;
}

// A Belgian dossier with purchase, purchase credit-note, sale and miscellaneous journals, codes
// of both directions (5.5 % as the service sends it: a binary double), and parties with defaults.
struct InvEntryFixture {
    VatCode p21 = invEntryCode(101, u"V21"_s, JsonNumber(21), u"purchase"_s);
    VatCode p06 = invEntryCode(102, u"V06"_s, JsonNumber(6), u"purchase"_s);
    VatCode p55 = invEntryCode(103, u"V55"_s, JsonNumber(5.5), u"purchase"_s);
    VatCode s21 = invEntryCode(201, u"S21"_s, JsonNumber(21), u"sale"_s);
    // The two purchase accounts have different default codes, 21 % and 6 %, so a change of account
    // shows in the line's VAT code.
    Account goods = invEntryAccount(10, u"604000"_s, p21);
    Account rent = invEntryAccount(11, u"610000"_s, p06);
    Account sales = invEntryAccount(20, u"700000"_s, s21);
    // These three have no default code. 440000 is offered for purchases and sales alike, while
    // 550000 and the account without a number are offered for neither.
    Account suppliers = invEntryAccount(30, u"440000"_s);
    Account bank = invEntryAccount(40, u"550000"_s);
    Account nameless = invEntryAccount(41, QString());
    Company company;

    InvEntryFixture()
    {
        company.publicToken = u"tok-be"_s;
        company.name = u"Bruxelles SA"_s;
        company.countryPack = u"BE"_s;
        // The order matters to the tests: the miscellaneous and the sale journal stand before the
        // purchase journal, so taking the first of the list and taking the first purchase give
        // different results. Only ACH has a next number.
        company.journals = {invEntryJournal(4, u"OD"_s, u"miscellaneous"_s), invEntryJournal(3, u"VEN"_s, u"sale"_s),
                            invEntryJournal(1, u"ACH"_s, u"purchase"_s, 17),
                            invEntryJournal(2, u"NCA"_s, u"purchase_credit_note"_s)};
    }

    InvoiceEntryModel model() const
    {
        // The fixed clock makes the dates predictable: entry on 14 March 2025 and, thirty days on,
        // due on 13 April.
        InvoiceEntryModel m(company, QDateTime(QDate(2025, 3, 14), QTime(9, 30)));
        ThirdParty acme = invEntryParty(1, u"supplier"_s, u"Acme"_s);
        acme.code = u"ACM"_s;
        acme.defaultAccountId = rent.id;
        acme.defaultVatCodeId = p06.id;
        ThirdParty plain = invEntryParty(2, u"supplier"_s, u"Plain"_s);
        plain.defaultAccountId = goods.id;
        // Tests pick parties by position: 0 is Acme with an account and a code of its own, 1 is
        // Plain with an account only, 2 is the customer. Reordering this list would change what
        // they test.
        m.setLoaded({goods, rent, sales, suppliers, bank, nameless}, {p21, p06, p55, s21},
                    {acme, plain, invEntryParty(3, u"customer"_s, u"Client X"_s)});
        return m;
    }
    const Journal& journal(std::int64_t id) const
    {
        // The result of the search is dereferenced unchecked, so the id must be one of the
        // fixture's journals, 1 to 4. The reference stays valid while company.journals is not
        // changed.
        return *std::find_if(company.journals.begin(), company.journals.end(),
                             [&](const Journal& j) { return j.id == id; });
    }
};

class InvoiceEntryModelTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
    // GoogleTest builds a new fixture object for each test, so changes made to it do not reach the
    // next one.
    InvEntryFixture f;
};

TEST_F(InvoiceEntryModelTest, TheJournalTypeDecidesTheDirection)
{
    struct Case {
        std::optional<QString> type;
        bool purchase;
        bool debit;
        QString partyType;
        QString note;
    };
    // Lines are debited for a purchase or a sale credit note and credited for the two opposite
    // cases, so a credit note turns the side but not the kind of party. Without a journal the form
    // behaves as for a purchase. A type that is no invoice type, such as financial, counts as not
    // a purchase, while its note falls back to the purchase text.
    const std::vector<Case> cases = {
        {std::nullopt, true, true, u"supplier"_s, u"invoice.side_note_purchase"_s},
        {u"purchase"_s, true, true, u"supplier"_s, u"invoice.side_note_purchase"_s},
        {u"purchase_credit_note"_s, true, false, u"supplier"_s, u"invoice.side_note_purchase_cn"_s},
        {u"sale"_s, false, false, u"customer"_s, u"invoice.side_note_sale"_s},
        {u"sale_credit_note"_s, false, true, u"customer"_s, u"invoice.side_note_sale_cn"_s},
        {u"financial"_s, false, false, u"customer"_s, u"invoice.side_note_purchase"_s},
    };
    for (const Case& c : cases) {
        Company company = f.company;
        // Emptied so that the first case really has no journal; with the fixture's list the
        // constructor could choose one.
        company.journals.clear();
        if (c.type)
            company.journals.push_back(invEntryJournal(9, u"J"_s, *c.type));
        InvoiceEntryModel m(company, QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
        // Chosen explicitly, because a type that is no invoice type is not taken as the default.
        if (c.type)
            m.chooseJournal(company.journals.front());
        const std::string name = c.type.value_or(u"none"_s).toStdString();
        EXPECT_EQ(m.isPurchase(), c.purchase) << name;
        EXPECT_EQ(m.linesDebit(), c.debit) << name;
        EXPECT_EQ(m.thirdPartyType(), c.partyType) << name;
        EXPECT_EQ(m.sideNoteKey(), c.note) << name;
    }
}

TEST_F(InvoiceEntryModelTest, DefaultJournalIsTheFirstPurchaseThenTheFirstInvoiceJournal)
{
    // The sale journal comes first in the dossier's order, yet the purchase journal is chosen.
    EXPECT_EQ(InvoiceEntryModel::defaultJournal(f.company)->code, u"ACH"_s);
    // The purchase credit note is still in the list, but the sale journal comes first and wins:
    // the second choice goes by position, not by direction.
    Company noPurchase = f.company;
    std::erase_if(noPurchase.journals, [](const Journal& j) { return j.type == u"purchase"; });
    EXPECT_EQ(InvoiceEntryModel::defaultJournal(noPurchase)->code, u"VEN"_s);
    // With no invoice journal at all the result is empty, so callers must check it before using
    // it.
    Company miscOnly = f.company;
    miscOnly.journals = {invEntryJournal(4, u"OD"_s, u"miscellaneous"_s)};
    EXPECT_FALSE(InvoiceEntryModel::defaultJournal(miscOnly));

    const auto offered = f.model().invoiceJournals();
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].code, u"VEN"_s); // the dossier's order, the miscellaneous journal left out
    // The next number is padded to six digits, 17 becoming 000017. A journal without a next number
    // shows the word passed in instead, as NCA does below.
    EXPECT_EQ(f.model().documentNumber(u"auto"_s), u"ACH 000017"_s);
    InvoiceEntryModel m = f.model();
    m.chooseJournal(f.journal(2));
    EXPECT_EQ(m.documentNumber(u"auto"_s), u"NCA auto"_s);
}

TEST_F(InvoiceEntryModelTest, SwitchingJournalsKeepsOrClearsByDirection)
{
    // Two lines are prepared, the first with its account's default code and the second with V21
    // chosen by hand over the V06 of its account, so that both kinds go through the switches.
    InvoiceEntryModel m = f.model();
    m.chooseThirdParty(m.thirdParties()[1]);
    m.pickAccount(0, f.goods);
    m.setAmountText(0, u"100"_s);
    m.setLineLabel(0, u"Stock"_s);
    m.addLine();
    m.pickAccount(1, f.rent);
    m.chooseVatCode(1, f.p21);

    // The side of the lines turns from debit to credit here, which shows that what is kept depends
    // on purchase or sale and not on the side.
    m.chooseJournal(f.journal(2)); // purchase credit note: same direction
    EXPECT_FALSE(m.linesDebit());
    EXPECT_EQ(m.thirdParty()->name, u"Plain"_s);
    EXPECT_EQ(m.lines()[0].account->id, f.goods.id);
    EXPECT_EQ(m.lines()[1].vatCode->id, f.p21.id);

    // Party, accounts and codes belong to the purchase side and are dropped. Amounts and labels
    // are the user's own text and remain.
    m.chooseJournal(f.journal(3)); // sale
    EXPECT_FALSE(m.thirdParty());
    for (const InvoiceLine& line : m.lines()) {
        EXPECT_FALSE(line.account);
        EXPECT_FALSE(line.vatCode);
    }
    EXPECT_EQ(m.lines()[0].amountText, u"100"_s);
    EXPECT_EQ(m.lines()[0].label, u"Stock"_s);
    // The mark of a choice by hand stays even though the code itself was cleared.
    EXPECT_TRUE(m.lines()[1].vatForced);
}

TEST_F(InvoiceEntryModelTest, ACodeChosenByHandOutlivesAccountAndPartyDefaults)
{
    InvoiceEntryModel m = f.model();
    // Any code chosen here differs from the line's empty one, so it sets the mark that later
    // defaults respect.
    m.chooseVatCode(0, f.p55);
    m.pickAccount(0, f.goods); // default V21
    EXPECT_EQ(m.lines()[0].vatCode->id, f.p55.id);
    m.chooseThirdParty(m.thirdParties()[0]); // default V06
    EXPECT_EQ(m.lines()[0].vatCode->id, f.p55.id);

    // Choosing the current code again is no choice: the mark stays off.
    InvoiceEntryModel fresh = f.model();
    // Goods has already put V21 on the line, so choosing V21 changes nothing and the line stays
    // open to defaults: rent then replaces it with V06.
    fresh.pickAccount(0, f.goods);
    fresh.chooseVatCode(0, f.p21);
    EXPECT_FALSE(fresh.lines()[0].vatForced);
    fresh.pickAccount(0, f.rent);
    EXPECT_EQ(fresh.lines()[0].vatCode->id, f.p06.id);
    // "(sans TVA)" by hand is a choice too.
    fresh.chooseVatCode(0, std::nullopt);
    EXPECT_TRUE(fresh.lines()[0].vatForced);
    // The account's V21 must not fill the gap, since the empty code is itself marked as chosen.
    fresh.pickAccount(0, f.goods);
    EXPECT_FALSE(fresh.lines()[0].vatCode);
}

TEST_F(InvoiceEntryModelTest, PartyDefaultsFillOnlyTheFirstLineAndOnlyAnEmptyAccount)
{
    InvoiceEntryModel m = f.model();
    // The second line exists before the party is chosen, so it would show a default that spread
    // beyond the first.
    m.addLine();
    m.chooseThirdParty(m.thirdParties()[0]); // Acme: 610000 and V06
    EXPECT_EQ(m.lines()[0].account->id, f.rent.id);
    EXPECT_EQ(m.lines()[0].vatCode->id, f.p06.id);
    EXPECT_FALSE(m.lines()[1].account);

    InvoiceEntryModel kept = f.model();
    kept.pickAccount(0, f.goods);
    kept.chooseThirdParty(kept.thirdParties()[0]);
    // Account and code follow different rules: an account already there is kept, whereas a code
    // that came from a default may be replaced.
    EXPECT_EQ(kept.lines()[0].account->id, f.goods.id);
    EXPECT_EQ(kept.lines()[0].vatCode->id, f.p06.id); // the party's code wins over the account's

    // A party without a code of its own lends its account's default code.
    InvoiceEntryModel plain = f.model();
    plain.chooseThirdParty(plain.thirdParties()[1]);
    EXPECT_EQ(plain.lines()[0].account->id, f.goods.id);
    EXPECT_EQ(plain.lines()[0].vatCode->id, f.p21.id);
}

TEST_F(InvoiceEntryModelTest, ACodeOfTheOtherDirectionIsNotOfferedButStillTaxes)
{
    InvoiceEntryModel m = f.model();
    m.pickAccount(0, f.sales); // picked from elsewhere: its default is a sale code
    m.setAmountText(0, u"100"_s);
    const auto offered = m.vatCodesForDirection();
    EXPECT_TRUE(std::none_of(offered.begin(), offered.end(), [&](const VatCode& c) { return c.id == f.s21.id; }));
    // The tax comes from the code on the line, 21 % of 100, whether or not that code is in the
    // offered list.
    EXPECT_EQ(m.lineVat(0).toString(2), u"21.00"_s);

    std::vector<QString> numbers;
    for (const Account& a : m.accountsForDirection())
        numbers.push_back(a.number);
    EXPECT_EQ(numbers, (std::vector<QString>{u"604000"_s, u"610000"_s, u"440000"_s}));
    m.chooseJournal(f.journal(3));
    numbers.clear();
    for (const Account& a : m.accountsForDirection())
        numbers.push_back(a.number);
    EXPECT_EQ(numbers, (std::vector<QString>{u"700000"_s, u"440000"_s}));
}

TEST_F(InvoiceEntryModelTest, PartiesAreFoundByNameOrCodeStartAmongTheirType)
{
    const InvoiceEntryModel m = f.model();
    const auto names = [&](const QString& text) {
        QStringList out;
        for (const ThirdParty& p : m.partySuggestions(text))
            out << p.name;
        return out.join(u',');
    };
    // An empty text lists the parties of the journal's type. Names match at any position and
    // without regard to case, so LAI finds Plain, and a customer stays out of a purchase even when
    // its name fits.
    EXPECT_EQ(names(QString()), u"Acme,Plain"_s);
    EXPECT_EQ(names(u"LAI"_s), u"Plain"_s);
    EXPECT_EQ(names(u"acm"_s), u"Acme"_s);
    EXPECT_EQ(names(u"cm"_s), u"Acme"_s);     // inside the name
    EXPECT_EQ(names(u"client"_s), QString()); // a customer on a purchase
}

TEST_F(InvoiceEntryModelTest, RetentionWarningOnlyForBelgianSuppliersUnderObligation)
{
    struct Case {
        const char* name;
        QString journalType;
        QString dossierCountry;
        QString partyCountry;
        std::optional<QString> vat;
        std::optional<QString> status;
        bool shown;
    };
    // Four things must come together: a purchase journal, a Belgian dossier, a Belgian party and
    // the status obligation. The party counts as Belgian by its country or by its VAT number,
    // which is read past spaces, punctuation and case: " be-0123.456.789" is enough although the
    // country is NL. An unknown status gives no warning.
    const std::vector<Case> cases = {
        {"belgian supplier", u"purchase"_s, u"BE"_s, u"BE"_s, std::nullopt, u"obligation"_s, true},
        {"country in lower case", u"purchase"_s, u"be"_s, u"be"_s, std::nullopt, u"obligation"_s, true},
        {"belgian by VAT number", u"purchase"_s, u"BE"_s, u"NL"_s, u" be-0123.456.789"_s, u"obligation"_s, true},
        {"credit note is a purchase", u"purchase_credit_note"_s, u"BE"_s, u"BE"_s, std::nullopt, u"obligation"_s, true},
        {"sale journal", u"sale"_s, u"BE"_s, u"BE"_s, std::nullopt, u"obligation"_s, false},
        {"french dossier", u"purchase"_s, u"FR"_s, u"BE"_s, std::nullopt, u"obligation"_s, false},
        {"foreign party", u"purchase"_s, u"BE"_s, u"DE"_s, u"DE123456789"_s, u"obligation"_s, false},
        {"no obligation", u"purchase"_s, u"BE"_s, u"BE"_s, std::nullopt, u"noObligation"_s, false},
        {"status unknown", u"purchase"_s, u"BE"_s, u"BE"_s, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Company company = f.company;
        company.countryPack = c.dossierCountry;
        company.journals = {invEntryJournal(1, u"J"_s, c.journalType)};
        InvoiceEntryModel m(company, QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
        // The type is taken from the form, so the party fits the journal of the case and the sale
        // case is tested with a customer.
        ThirdParty party = invEntryParty(7, m.thirdPartyType(), u"Bouw"_s);
        party.country = c.partyCountry;
        party.vatNumber = c.vat;
        party.retainmentStatus = c.status;
        party.retainmentSocialPct = 15;
        m.setLoaded({}, {}, {party});
        m.chooseThirdParty(party);
        const auto warning = m.retainmentWarning();
        EXPECT_EQ(warning.has_value(), c.shown) << c.name;
        // The warning is read only when there is one, because most of the cases expect none.
        if (warning) {
            EXPECT_EQ(warning->social, 15) << c.name;
            EXPECT_EQ(warning->fiscal, 0) << c.name; // none given reads as 0
        }
    }
}

TEST_F(InvoiceEntryModelTest, EachAmountIsReadOnceToTheCentAndThatValueIsShownTaxedAndSent)
{
    struct Case {
        QString typed;
        AmountReading reading;
        QString base;
    };
    // Spaces are ignored and a comma serves as the decimal mark; 33,335 lies half a cent between
    // two values and goes up to 33.34. A point and a comma together are refused rather than
    // guessed at. The exponent form is read up to some size: 1e3 gives 1000.00, 1e12 is refused.
    // Empty and unreadable texts both count as 0.00, so the reading is what tells them apart.
    const std::vector<Case> cases = {
        {u"1 234,50"_s, AmountReading::ok, u"1234.50"_s},   {u"-10"_s, AmountReading::ok, u"-10.00"_s},
        {u"100,004"_s, AmountReading::ok, u"100.00"_s},     {u"33,335"_s, AmountReading::ok, u"33.34"_s},
        {u" 1e3 "_s, AmountReading::ok, u"1000.00"_s},      {u"1.234,50"_s, AmountReading::unreadable, u"0.00"_s},
        {u"12abc"_s, AmountReading::unreadable, u"0.00"_s}, {u"1e12"_s, AmountReading::unreadable, u"0.00"_s},
        {u"   "_s, AmountReading::empty, u"0.00"_s},
    };
    for (const Case& c : cases) {
        InvoiceEntryModel m = f.model();
        m.setAmountText(0, c.typed);
        EXPECT_EQ(m.amountReading(0), c.reading) << c.typed.toStdString();
        EXPECT_EQ(m.lineBase(0).toString(2), c.base) << c.typed.toStdString();
    }

    // Three lines of 33,335 against a paper total of 100,005: each line is 33.34, the totals
    // add what is sent (100.02), and the form does not call that balanced.
    InvoiceEntryModel m = f.model();
    m.chooseThirdParty(m.thirdParties()[1]);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            m.addLine();
        m.pickAccount(i, f.suppliers);
        m.setAmountText(i, u"33,335"_s);
    }
    m.totalText = u"100,005"_s;
    EXPECT_EQ(m.totalBase().toString(2), u"100.02"_s);
    EXPECT_FALSE(m.isBalanced());
    // The typed total is not rounded before the subtraction: 100.005 less 100.02 is -0.015, shown
    // to the cent as -0.02.
    EXPECT_EQ(m.remaining()->toString(2), u"-0.02"_s);
    const InvoiceSaveRequest request = m.saveRequest();
    ASSERT_TRUE(request.errorKey.isEmpty());
    // Adds the amounts as the decimal texts in the body, without passing through doubles, so that
    // the equality with the form's own total is exact.
    Decimal sent;
    for (const Json& line : request.body.at("lines"))
        sent += *Decimal::parse(QString::fromStdString(line["amount"].get<std::string>()));
    EXPECT_EQ(sent, m.totalBase());
}

TEST_F(InvoiceEntryModelTest, TheTypedTotalBalancesWithinHalfACent)
{
    struct Case {
        QString amount;
        std::optional<VatCode> code;
        QString total;
        std::optional<QString> remaining;
    };
    // The difference is the typed total less base and VAT, here 121, so 120 gives -1.00. 121.004
    // leaves 0.004 and shows as 0.00, while 121,005 leaves exactly half a cent and shows as 0.01.
    // The line typed as 100,004 already counts as 100.00, hence no rest against 100. A blank or
    // unreadable total gives no difference at all instead of counting as zero.
    const std::vector<Case> cases = {
        {u"100"_s, f.p21, u"121"_s, u"0.00"_s},     {u"100"_s, f.p21, u"121.004"_s, u"0.00"_s},
        {u"100"_s, f.p21, u"121,005"_s, u"0.01"_s}, {u"100,004"_s, std::nullopt, u"100"_s, u"0.00"_s},
        {u"100"_s, f.p21, u"120"_s, u"-1.00"_s},    {u"100"_s, f.p21, QString(), std::nullopt},
        {u"100"_s, f.p21, u"  "_s, std::nullopt},   {u"100"_s, f.p21, u"abc"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        InvoiceEntryModel m = f.model();
        m.setAmountText(0, c.amount);
        m.chooseVatCode(0, c.code);
        m.totalText = c.total;
        const auto remaining = m.remaining();
        // Asserted so that the expected text is dereferenced only when both sides have a value.
        ASSERT_EQ(remaining.has_value(), c.remaining.has_value()) << c.total.toStdString();
        if (remaining) {
            EXPECT_EQ(remaining->toString(2), *c.remaining) << c.total.toStdString();
        }
    }
}

TEST_F(InvoiceEntryModelTest, LineVatToTheCentWithRatesAsTheServiceSendsThem)
{
    struct Case {
        QString amount;
        std::optional<VatCode> code;
        QString vat;
    };
    // Several products fall exactly on half a cent and must go up: 4.75 at 6 % is 0.285 and gives
    // 0.29, 21.50 at 21 % is 4.515 and gives 4.52, 23 at 5.5 % is 1.265 and gives 1.27. Doubles
    // cannot hold these values exactly, so computing the tax in them could tip a case the wrong
    // way.
    const std::vector<Case> cases = {
        {u"100"_s, f.p21, u"21.00"_s},       {u"10.05"_s, f.p06, u"0.60"_s}, {u"4.75"_s, f.p06, u"0.29"_s},
        {u"21.50"_s, f.p21, u"4.52"_s},      {u"23"_s, f.p55, u"1.27"_s},    {u"2.5"_s, f.p21, u"0.53"_s},
        {u"100"_s, std::nullopt, u"0.00"_s},
    };
    for (const Case& c : cases) {
        InvoiceEntryModel m = f.model();
        m.setAmountText(0, c.amount);
        m.chooseVatCode(0, c.code);
        EXPECT_EQ(m.lineVat(0).toString(2), c.vat) << c.amount.toStdString();
    }
}

TEST_F(InvoiceEntryModelTest, SummaryGroupsByCodeWithTheUncodedGroupFirst)
{
    InvoiceEntryModel m = f.model();
    const std::vector<std::pair<QString, std::optional<VatCode>>> lines = {
        {u"100"_s, f.p21}, {u"50"_s, std::nullopt}, {u"200"_s, f.p06},
        {u"10"_s, f.p21},  {u"0"_s, f.p55},         {u"1.234,50"_s, f.p55}, // zero and unreadable lines stay out
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        // A new form already has one line, so lines are added from the second onwards.
        if (i > 0)
            m.addLine();
        m.setAmountText(int(i), lines[i].first);
        m.chooseVatCode(int(i), lines[i].second);
    }
    const auto groups = m.vatSummary();
    // Three groups come from six lines: the two V21 lines join, and V55 has no group because one
    // of its lines is zero and the other reads as zero. V06 comes before V21 although V21 was
    // entered first, so the groups do not follow the order of the lines.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_FALSE(groups[0].vatCode);
    EXPECT_EQ(groups[0].base.toString(2), u"50.00"_s);
    EXPECT_EQ(groups[1].vatCode->code, u"V06"_s);
    EXPECT_EQ(groups[1].vat.toString(2), u"12.00"_s);
    EXPECT_EQ(groups[2].vatCode->code, u"V21"_s);
    EXPECT_EQ(groups[2].base.toString(2), u"110.00"_s);
    // The group adds the VAT of its lines, 21.00 and 2.10. With the 12.00 of V06 this makes the
    // total of 35.10 below.
    EXPECT_EQ(groups[2].vat.toString(2), u"23.10"_s);
    EXPECT_EQ(m.totalBase().toString(2), u"360.00"_s);
    EXPECT_EQ(m.totalVat().toString(2), u"35.10"_s);
    // The one empty line of a fresh form produces no group.
    EXPECT_TRUE(f.model().vatSummary().empty());
}

TEST_F(InvoiceEntryModelTest, SaveChecksStopBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        std::function<void(InvoiceEntryModel&)> fill;
        QString error;
    };
    // A missing party is reported first, with a text that depends on the direction. After that at
    // least one line needs both an account and an amount other than zero; in the third case each
    // line has only one of the two. An unreadable amount stops the save only on a line with an
    // account, since a line without one is not sent.
    const std::vector<Case> cases = {
        {"no party", [](InvoiceEntryModel&) {}, u"invoice.choose_journal_supplier"_s},
        {"no party on a sale", [this](InvoiceEntryModel& m) { m.chooseJournal(f.journal(3)); },
         u"invoice.choose_journal_customer"_s},
        {"amount without account",
         [this](InvoiceEntryModel& m) {
             // Choosing Plain also puts its account on the first line, which is why the later
             // cases can enter an amount there without picking an account.
             m.chooseThirdParty(m.thirdParties()[1]);
             m.pickAccount(0, f.goods);
             m.setAmountText(0, u"0"_s);
             m.addLine();
             m.setAmountText(1, u"50"_s);
         },
         u"invoice.add_one_line"_s},
        {"unreadable amount on a booked line",
         [this](InvoiceEntryModel& m) {
             m.chooseThirdParty(m.thirdParties()[1]);
             m.setAmountText(0, u"100"_s);
             m.addLine();
             m.pickAccount(1, f.rent);
             m.setAmountText(1, u"1.234,50"_s);
         },
         u"invoice.amount_unreadable"_s},
        {"unreadable amount without account is only shown",
         [this](InvoiceEntryModel& m) {
             m.chooseThirdParty(m.thirdParties()[1]);
             m.setAmountText(0, u"100"_s);
             m.addLine();
             m.setAmountText(1, u"1.234,50"_s);
         },
         QString()},
    };
    for (const Case& c : cases) {
        InvoiceEntryModel m = f.model();
        c.fill(m);
        const auto request = m.saveRequest();
        EXPECT_EQ(request.errorKey, c.error) << c.name;
        if (c.error == u"invoice.amount_unreadable") {
            // The message counts lines from 1, so the line at index 1 is named as 2.
            EXPECT_EQ(request.errorArgs, (StringArgs{{u"line"_s, u"2"_s}}));
        }
    }
}

TEST_F(InvoiceEntryModelTest, TheBodyHoldsTheSentLinesInTheServicesKeyOrder)
{
    InvoiceEntryModel m = f.model();
    m.chooseThirdParty(m.thirdParties()[1]); // Plain: 604000, V21
    m.setAmountText(0, u"1 234,50"_s);
    m.setLineLabel(0, u"  Stock  "_s);
    m.addLine(); // amount without account: counted, not sent
    m.setAmountText(1, u"99"_s);
    m.addLine();
    m.pickAccount(2, f.suppliers);
    m.setAmountText(2, u"-10"_s);
    m.setLineLabel(2, u"   "_s);
    m.reference = u" F-12 "_s;
    m.communication = u"  +++090/9337/55493+++ "_s;
    m.label = u"   "_s;
    m.totalText = u"9999"_s; // never sent
    const auto request = m.saveRequest();
    ASSERT_TRUE(request.errorKey.isEmpty());
    // Comparing the dumped text checks the order of the keys along with the values. Amounts are
    // sent as texts with two decimals, 1 234,50 as "1234.50". Reference, communication and labels
    // are trimmed, and those that are blank are sent as null, as is a missing VAT code. The second
    // line, with 99 but no account, is absent, and so is the typed total.
    EXPECT_EQ(request.body.dump(),
              R"({"journal_id":1,"third_party_id":2,"entry_date":"2025-03-14","due_date":"2025-04-13",)"
              R"("reference":"F-12","structured_communication":"+++090/9337/55493+++","label":null,"lines":[)"
              R"({"account_id":10,"amount":"1234.50","vat_code_id":101,"label":"Stock"},)"
              R"({"account_id":30,"amount":"-10.00","vat_code_id":null,"label":null}]})");
}

TEST_F(InvoiceEntryModelTest, DueDateIsThirtyCalendarDaysAcrossAClockChange)
{
    // Thirty days of 86,400 seconds from 23:30 before Brussels moves to summer time land on
    // the next day; the due date is the calendar date thirty days on.
    const QTimeZone brussels("Europe/Brussels");
    // Without time zone data the zone would be invalid and the clock change could not be tested,
    // so the test stops here.
    ASSERT_TRUE(brussels.isValid());
    const QDateTime entry(QDate(2025, 3, 10), QTime(23, 30), brussels);
    // Makes sure the chosen moment does tell the two ways of counting apart: 2,592,000 seconds
    // from 23:30 end at 00:30 on 10 April, because an hour is skipped in between.
    ASSERT_NE(entry.addSecs(2'592'000).date(), QDate(2025, 4, 9));
    const QDateTime due = InvoiceEntryModel::dueDateFor(entry);
    EXPECT_EQ(due.date(), QDate(2025, 4, 9));
    EXPECT_EQ(due.time(), QTime(23, 30));

    InvoiceEntryModel m = f.model();
    m.setEntryDate(QDate(2025, 6, 1));
    EXPECT_EQ(m.dueDate()->date(), QDate(2025, 4, 13)); // moving the entry date leaves the due date
}

TEST_F(InvoiceEntryModelTest, OnlyTypedContentMakesTheFormDirty)
{
    struct Case {
        const char* name;
        std::function<void(InvoiceEntryModel&)> change;
        bool dirty;
    };
    // Journal, dates and a VAT code alone do not count as content. Texts are not trimmed for this
    // check, so a single space in the reference or the total is enough. The account case uses one
    // without a default code, which shows that the account itself counts, and the label case shows
    // that lines after the first are looked at too.
    const std::vector<Case> cases = {
        {"untouched", [](InvoiceEntryModel&) {}, false},
        {"journal and dates",
         [this](InvoiceEntryModel& m) {
             m.chooseJournal(f.journal(3));
             m.setEntryDate(QDate(2025, 1, 2));
             m.setDueDate(QDate(2025, 2, 2));
         },
         false},
        {"a code alone", [this](InvoiceEntryModel& m) { m.chooseVatCode(0, f.p21); }, false},
        {"a blank reference", [](InvoiceEntryModel& m) { m.reference = u" "_s; }, true},
        {"a blank total", [](InvoiceEntryModel& m) { m.totalText = u" "_s; }, true},
        {"a party", [](InvoiceEntryModel& m) { m.chooseThirdParty(m.thirdParties()[0]); }, true},
        {"a second line's label",
         [](InvoiceEntryModel& m) {
             m.addLine();
             m.setLineLabel(1, u"x"_s);
         },
         true},
        {"an account", [this](InvoiceEntryModel& m) { m.pickAccount(0, f.suppliers); }, true},
    };
    for (const Case& c : cases) {
        InvoiceEntryModel m = f.model();
        c.change(m);
        EXPECT_EQ(m.dockDirty(), c.dirty) << c.name;
    }
}

TEST_F(InvoiceEntryModelTest, TheDockTitleNamesPartyAndReference)
{
    InvoiceEntryModel m = f.model();
    // The id contains the dossier's public token, which keeps the forms of different dossiers
    // apart in the dock.
    EXPECT_EQ(m.dockId(), u"invoice_entry:tok-be"_s);
    EXPECT_EQ(m.dockTitle(), u"Facture"_s);
    m.reference = u"  F-12 "_s;
    // The separator appears only once there is a party or a reference to follow it, and the
    // reference is trimmed for the title.
    EXPECT_EQ(m.dockTitle(), u"Facture · F-12"_s);
    m.chooseThirdParty(m.thirdParties()[0]);
    EXPECT_EQ(m.dockTitle(), u"Facture · Acme F-12"_s);
}

TEST_F(InvoiceEntryModelTest, ADraftComesBackAsItWasLeft)
{
    InvoiceEntryModel m = f.model();
    m.chooseJournal(f.journal(2));
    m.chooseThirdParty(m.thirdParties()[0]);
    m.setAmountText(0, u"1 000,5"_s);
    // Acme has put account 11 and V06 on this line, and V55 now replaces the code by hand, hence
    // account_id 11, vat_code_id 103 and vat_forced true in the draft.
    m.chooseVatCode(0, f.p55);
    m.addLine();
    m.pickAccount(1, f.goods);
    m.setLineLabel(1, u" fournitures "_s);
    m.reference = u"F-12 "_s;
    m.totalText = u"121"_s;
    m.setDueDate(QDate(2025, 5, 1));
    const Json data = m.dockData();
    EXPECT_EQ(data["date"], "2025-03-14T09:30:00.000");
    // The amount is stored as typed, not as the number it reads as, so the user finds the same
    // text again.
    EXPECT_EQ(data["lines"][0].dump(),
              R"({"account_id":11,"vat_code_id":103,"vat_forced":true,"amount":"1 000,5","label":""})");

    // Starts from another date, so a matching date afterwards can only come from the draft.
    InvoiceEntryModel back(f.company, QDateTime(QDate(2026, 1, 1), QTime(7, 0)));
    // The lists have to be loaded before the draft is applied, because the draft holds only ids
    // that are looked up in them.
    back.setLoaded(m.accounts(), m.vatCodes(), m.thirdParties());
    back.applyDraft(data);
    // Saving the restored form again must give the same draft, which compares all stored fields at
    // once.
    EXPECT_EQ(back.dockData(), data);
    EXPECT_EQ(back.journal()->code, u"NCA"_s);
    // No default is applied again: line 2 keeps the account's code as it was.
    EXPECT_EQ(back.lines()[1].vatCode->id, f.p21.id);
    // The mark is restored as stored, so this code still gives way to the default of another
    // account.
    EXPECT_FALSE(back.lines()[1].vatForced);
}

TEST_F(InvoiceEntryModelTest, ADraftOutlivesWhatWasDeletedSince)
{
    // The draft mixes ids that no longer exist, a date that cannot be read, a list entry that is
    // no object, an id sent as text and an amount sent as a number. Each is dropped by itself and
    // must not prevent the rest from being restored.
    const Json data = Json::parse(R"({"journal_id":999,"third_party_id":55,"date":"garbage","due_date":"2025-05-01",
        "reference":"R","lines":[{"account_id":4040,"vat_code_id":101,"amount":"12,5","label":"gone"},
        "not a map",{"account_id":"10","amount":7}]})");
    InvoiceEntryModel m = f.model();
    m.applyDraft(data);
    EXPECT_EQ(m.journal()->code, u"ACH"_s);              // unknown journal: the journal stays
    EXPECT_FALSE(m.thirdParty());                        // the party was deleted
    EXPECT_EQ(m.entryDate().date(), QDate(2025, 3, 14)); // unreadable date: the date stays
    EXPECT_EQ(m.dueDate()->date(), QDate(2025, 5, 1));   // a plain date reads too
    EXPECT_EQ(m.communication, QString());
    // Two of the three entries are objects and become lines. A line whose account is gone is kept
    // with its amount and label, so no typed text is lost.
    ASSERT_EQ(m.lines().size(), 2u);
    EXPECT_FALSE(m.lines()[0].account);
    EXPECT_EQ(m.lines()[0].amountText, u"12,5"_s);
    EXPECT_EQ(m.lines()[0].label, u"gone"_s);
    EXPECT_FALSE(m.lines()[1].account); // an id sent as text is no id
    // The amount 7 is a number in the draft, and only a text is taken over as typed amount.
    EXPECT_EQ(m.lines()[1].amountText, QString());

    struct Case {
        const char* name;
        const char* lines;
        size_t count;
    };
    // A list that has entries but no object among them replaces both lines with a single one, so
    // the form is never left without a line. An empty list or a value that is no list leaves the
    // two lines alone.
    const std::vector<Case> cases = {
        {"no usable line", R"(["x", 3, null])", 1},
        {"empty list keeps the lines", "[]", 2},
        {"not a list keeps the lines", R"({"a":1})", 2},
    };
    for (const Case& c : cases) {
        InvoiceEntryModel two = f.model();
        // With two lines to begin with, keeping them gives 2 and replacing them gives 1, so the
        // count shows which happened.
        two.addLine();
        two.setAmountText(0, u"5"_s);
        Json draft = Json::object();
        draft["lines"] = Json::parse(c.lines);
        two.applyDraft(draft);
        EXPECT_EQ(two.lines().size(), c.count) << c.name;
        // Unlike an unreadable entry date, which leaves the current one in place, an absent due
        // date removes the one the form had by default.
        EXPECT_FALSE(two.dueDate()) << c.name; // a missing due date is none
    }
}

TEST_F(InvoiceEntryModelTest, ClearingKeepsTheJournalAndBothDates)
{
    InvoiceEntryModel m = f.model();
    // Both the journal and the due date are moved away from their defaults, so the test can tell
    // keeping them from setting them anew.
    m.chooseJournal(f.journal(2));
    m.setDueDate(QDate(2025, 7, 1));
    m.chooseThirdParty(m.thirdParties()[0]);
    m.addLine();
    m.reference = u"R"_s;
    m.totalText = u"1"_s;
    m.errorText = u"x"_s;
    m.reset();
    EXPECT_EQ(m.journal()->code, u"NCA"_s);
    EXPECT_EQ(m.dueDate()->date(), QDate(2025, 7, 1));
    EXPECT_EQ(m.lines().size(), 1u);
    // No longer being dirty covers what is not checked singly here: party, reference, total and
    // the content of the remaining line are gone.
    EXPECT_FALSE(m.dockDirty());
    EXPECT_TRUE(m.errorText.isEmpty());
}

} // namespace
