// Every family of records reads a realistic answer of the service, kept as a file in
// tests/fixtures/models (the test service serves the same files). Each case checks the
// values that the views rely on, including the ones the readers derive or tolerate.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <functional>
#include <string>

#include "models/bank.h"
#include "models/bookkeeping.h"
#include "models/card_statement.h"
#include "models/company.h"
#include "models/company_settings.h"
#include "models/company_sheet.h"
#include "models/data_quality.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/duplicate.h"
#include "models/export_catalogue.h"
#include "models/firm.h"
#include "models/fixed_asset.h"
#include "models/history.h"
#include "models/integration.h"
#include "models/lookup.h"
#include "models/paged_result.h"
#include "models/peppol.h"
#include "models/recurring_entry.h"
#include "models/report.h"
#include "models/third_party.h"
#include "models/third_party_ledger.h"
#include "models/vat.h"

#ifndef KV_FIXTURES_DIR
#error "KV_FIXTURES_DIR must name the tests/fixtures folder"
#endif

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// KV_FIXTURES_DIR has to expand to a string literal, because the compiler joins it to "/models" by
// adjacency. The loader and the folder check at the end both go through here, so they look at the
// same place.
QString fixturesFolder() { return QString::fromUtf8(KV_FIXTURES_DIR "/models"); }

// Reads one family's file: "bank" gives bank.json in the models folder. A file that cannot be
// opened throws std::runtime_error and not RecordReadError, so a missing file is never reported as
// a reader that refused its answer.
Json loadFixture(const QString& family)
{
    QFile file(fixturesFolder() + u'/' + family + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open fixture " + family.toStdString());
    const QByteArray bytes = file.readAll();
    // The two pointers bound the input, so the parser takes exactly the bytes that were read and
    // needs no terminator. The byte array must outlive the parse, which is why it has a name of
    // its own.
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Optional texts print as "<none>" so that a missing value shows in the failure.
QString text(const std::optional<QString>& t) { return t.value_or(u"<none>"_s); }
// Amounts are compared as text with two fixed decimals, so a failure prints both figures the way a
// person would write them, for example "150.00".
QString amount(const JsonNumber& n) { return n.toDecimal().toString(2); }
QString amount(const std::optional<JsonNumber>& n) { return n ? amount(*n) : u"<none>"_s; }
QString amount(const Decimal& d) { return d.toString(2); }

// Expected value for fields that carry an exact instant. Parts left out count as zero, so
// utc(2024, 11, 22, 9) is 09:00:00 UTC.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}
// Expected value for fields that hold a calendar day, taken as midnight in the zone of the machine
// that runs the test. The expected value and the one read then move together, whatever that zone
// is.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Reads an answer that is a bare array. R needs a static fromJson that can be called with the
// element alone; checkRecurringEntries has a loop of its own because it also passes a moment. A
// RecordReadError from an element passes through to the test body.
template <typename R>
std::vector<R> listOf(const Json& answer)
{
    std::vector<R> out;
    for (const Json& e : answer)
        out.push_back(R::fromJson(e));
    return out;
}

// Like the other checks this returns void, because a failing ASSERT leaves the function with a
// plain return. ASSERT is used where later lines index a list or dereference an optional that
// might be empty; EXPECT is used elsewhere, so that one run reports as many wrong values as
// possible.
void checkCompany(const Json& answer)
{
    const Company c = Company::fromJson(answer);
    EXPECT_EQ(c.name, u"Boulangerie Dubois SRL");
    EXPECT_EQ(text(c.vatNumber), u"BE0734.512.902");
    // The identifier used for lookups comes without the country prefix that the VAT number above
    // carries.
    EXPECT_EQ(text(c.lookupIdentifier()), u"0734.512.902");
    EXPECT_TRUE(c.isBelgian());
    EXPECT_TRUE(c.isLinkedToBrevalund());
    // The initials are not simply the first letters of the words, which would give "BDS" for this
    // name.
    EXPECT_EQ(c.initials(), u"DU");
    EXPECT_EQ(text(c.firmPublicToken), u"fQm3xP8rT2nV6");
    EXPECT_FALSE(c.iconUrl.has_value()) << "an empty address is no address";
    ASSERT_EQ(c.fiscalYears.size(), 2u);
    ASSERT_EQ(c.fiscalYears[0].periods.size(), 4u);
    // A period ends on a day, hence local midnight, while closedAt below is an instant in UTC.
    // Swapping the two helpers would shift the expected value by the machine's offset from UTC,
    // and the case would pass only where that offset is zero.
    EXPECT_EQ(c.fiscalYears[0].periods[3].endsOn, local(2024, 12, 31));
    EXPECT_TRUE(c.fiscalYears[0].periods[0].isLocked);
    EXPECT_TRUE(c.fiscalYears[1].isClosed);
    EXPECT_EQ(c.fiscalYears[1].closedAt, utc(2024, 6, 28, 14, 12, 9));
    ASSERT_EQ(c.journals.size(), 4u);
    EXPECT_TRUE(c.journals[0].isDefault);
    EXPECT_TRUE(c.journals[0].isSale());
    EXPECT_EQ(text(c.journals[2].iban), u"BE44 0096 1234 5645");
    // A journal without a control account still counts as active.
    EXPECT_TRUE(c.journals[3].isActive);
    EXPECT_FALSE(c.journals[3].controlAccount.has_value());
    ASSERT_EQ(c.naceCodes.size(), 2u);
    EXPECT_EQ(c.naceCodes[0].classification, u"MAIN");
    // The settings stay raw JSON. The second argument is what a missing key yields, so a lost
    // setting shows up as 0 against 30.
    EXPECT_EQ(c.settings.value("default_payment_terms_days", 0), 30);
    EXPECT_EQ(c.companySheetAt, utc(2024, 9, 2, 10, 31, 44));
}

// Members and companies refer to each other, so the nesting is checked both ways: the second
// member lists two companies, and the first company lists two members.
void checkFirm(const Json& answer)
{
    const Firm f = Firm::fromJson(answer);
    EXPECT_EQ(f.initials(), u"FL");
    EXPECT_TRUE(f.itaaFound());
    EXPECT_FALSE(f.isLinkedToBrevalund());
    ASSERT_EQ(f.members.size(), 3u);
    EXPECT_EQ(f.members[1].initials(), u"TV");
    ASSERT_EQ(f.members[1].companies.size(), 2u);
    EXPECT_EQ(f.members[1].companies[1].role, u"reviewer");
    EXPECT_TRUE(f.members[1].passwordResetAllowed);
    EXPECT_EQ(f.members[1].tempPasswordExpiresAt, utc(2024, 11, 22, 9));
    EXPECT_TRUE(f.members[2].isBrevalund());
    // An inactive member stays in the list and is part of the three counted above.
    EXPECT_FALSE(f.members[2].isActive);
    ASSERT_EQ(f.companies.size(), 2u);
    EXPECT_EQ(f.companies[0].initials(), u"DU");
    EXPECT_EQ(f.companies[1].initials(), u"BR");
    EXPECT_EQ(f.companies[0].members.size(), 2u);
}

void checkLookup(const Json& answer)
{
    const CompanyLookupResult r = CompanyLookupResult::fromJson(answer);
    ASSERT_EQ(r.data.size(), 3u);
    EXPECT_TRUE(r.data[0].isActive());
    EXPECT_EQ(text(r.data[0].vatNumber), u"BE 0734.512.902");
    EXPECT_EQ(text(r.data[0].city), u"Namur");
    EXPECT_FALSE(r.data[1].isActive()) << "a stopped company";
    EXPECT_EQ(text(r.data[1].postalCode), u"5100");
    EXPECT_EQ(text(r.data[1].city), u"Jambes");
    EXPECT_EQ(r.data[1].identifier(), u"0667.712.069");
    // The optional has to be empty here, not false: a reader that defaulted it would turn a
    // missing registration into a negative one.
    EXPECT_FALSE(r.data[2].peppolRegistered.has_value());
    EXPECT_TRUE(r.data[2].isActive());
}

void checkCompanySheet(const Json& answer)
{
    const SheetResponse r = SheetResponse::fromJson(answer);
    ASSERT_TRUE(r.sheet.has_value());
    // The reference points into r, so r must stay alive for the rest of the check, and the
    // assertion above has to come first.
    const CompanySheet& s = *r.sheet;
    // Comparing with a full optional matters: EXPECT_TRUE on the optional itself would only ask
    // whether it holds a value, and would pass for one that holds false.
    EXPECT_EQ(s.statusActive, std::optional<bool>(true));
    EXPECT_EQ(text(s.name), u"Boulangerie Dubois");
    EXPECT_EQ(s.otherNames, QStringList({u"Au Bon Pain de Namur"_s, u"Bakkerij Dubois"_s}));
    // The single line joins street, number and box, then a comma, then postal code and town.
    EXPECT_EQ(s.address.oneLine(), u"Rue de la Station 14 bte A, 5000 Namur");
    ASSERT_EQ(s.naceCodes.size(), 3u);
    EXPECT_EQ(s.naceCodes[0].classification, u"MAIN");
    EXPECT_EQ(s.naceCodes[1].classification, u"SECO");
    EXPECT_EQ(s.naceCodes[2].classification, u"ANCI");
    EXPECT_EQ(s.peppolActive, std::optional<bool>(true));
    ASSERT_EQ(s.establishments.size(), 2u);
    EXPECT_EQ(text(s.establishments[0].number), u"2.271.455.803");
    EXPECT_EQ(text(s.establishments[0].addressLine), u"Rue de la Station 14, 5000 Namur");
    EXPECT_EQ(text(s.establishments[1].addressLine), u"Avenue Jean Materne 102, 5100 Jambes");
    EXPECT_EQ(r.sheetAt, utc(2024, 9, 2, 10, 31, 44));
    EXPECT_FALSE(r.map.staticUrl.has_value());
}

void checkCompanySettings(const Json& answer)
{
    const CompanySettings s = CompanySettings::fromJson(answer);
    ASSERT_EQ(s.journals.size(), 4u);
    EXPECT_EQ(s.journals[1].type, u"sale_credit_note");
    // An inactive journal is kept among the four, and its missing next number stays empty instead
    // of becoming 0.
    EXPECT_FALSE(s.journals[3].isActive);
    EXPECT_FALSE(s.journals[3].nextNumber.has_value());
    // Asserted first because at() on a missing key throws a JSON library exception, which the test
    // body does not turn into a readable failure.
    ASSERT_TRUE(s.settings.contains("vat"));
    // The type of the default decides what value() returns, here a std::string. An absent regime
    // reads as empty text and fails the comparison.
    EXPECT_EQ(s.settings.at("vat").value("regime", std::string()), "quarterly");
}

// No single record covers this answer, so the list is read straight from its "integrations" key.
// The three elements go through the possible states: a connection with a last result, a connection
// that has none yet, and no connection at all.
void checkIntegration(const Json& answer)
{
    const auto list = json::objectList<Integration>(answer, "integrations");
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(list[0].connection.has_value());
    const IntegrationConnection& c = *list[0].connection;
    EXPECT_EQ(c.configMasked.value(u"folder"_s), u"DUBOIS");
    ASSERT_TRUE(c.lastResult.has_value());
    // The expected number is spelled as an optional of std::int64_t so that an absent count and a
    // count of 0 both differ from 12.
    EXPECT_EQ(c.lastResult->booked, std::optional<std::int64_t>(12));
    EXPECT_EQ(c.lastResult->bookingErrors.size(), 1u);
    EXPECT_EQ(text(c.consent->by), u"Catherine Lemaire");
    ASSERT_EQ(list[0].configSchema.size(), 3u);
    ASSERT_EQ(list[0].configSchema[2].options.size(), 3u);
    EXPECT_EQ(list[0].configSchema[2].options[2].label, u"legacy");
    EXPECT_FALSE(list[1].connection->lastResult.has_value());
    EXPECT_FALSE(list[2].connection.has_value());
    EXPECT_EQ(list[2].actions, QStringList{u"notify_me"_s});
}

void checkDocuments(const Json& answer)
{
    const auto page = PagedResult<ImportedDocument>::fromJson(answer);
    // Total and last page describe the whole result set and cannot be derived from data, which
    // holds three records here. The figures fit thirty records a page: 1187 / 30 is 39.6, so 40
    // pages.
    EXPECT_EQ(page.total, 1187);
    EXPECT_EQ(page.lastPage, 40);
    EXPECT_EQ(page.counts.value(u"booked"_s), 1131);
    ASSERT_EQ(page.data.size(), 3u);

    // The three documents are chosen to differ: a booked purchase with lines and files, a sale
    // made by the firm with a link and a warning, and a credit note whose values test the tolerant
    // paths.
    const ImportedDocument& purchase = page.data[0];
    EXPECT_EQ(text(purchase.thirdPartyName), u"Meunerie Stas SA");
    EXPECT_EQ(purchase.journalType(), u"purchase");
    ASSERT_EQ(purchase.lines.size(), 3u);
    EXPECT_EQ(purchase.lines[1].actualAccount->number, u"604100");
    EXPECT_EQ(purchase.lines[1].correctedAt, utc(2024, 10, 21, 8, 15, 2));
    ASSERT_EQ(purchase.files.size(), 2u) << "the text element is skipped";
    EXPECT_EQ(purchase.files[1].name, u"bon-de-livraison-10877.jpg");
    EXPECT_FALSE(purchase.files[1].isPdf());
    ASSERT_TRUE(purchase.accountingSoftware.has_value());
    EXPECT_TRUE(purchase.accountingSoftware->isApplied());
    EXPECT_EQ(purchase.accountingSoftware->label(), u"WinAuditor");
    EXPECT_EQ(purchase.accountantTrace, QStringList{u"Compte 604100 imposé par la fiduciaire"_s});

    const ImportedDocument& sale = page.data[1];
    // The same figure is the total of the sale entry in checkEntries and the amount of the
    // proposed match in checkBank. Each check reads its own file, so nothing enforces that the
    // fixtures agree.
    EXPECT_EQ(amount(sale.amountGross), u"3307.20");
    EXPECT_EQ(sale.thirdPartyId, std::optional<std::int64_t>(4502));
    EXPECT_TRUE(sale.isCreatedByFirm());
    EXPECT_TRUE(sale.pdfGenerated);
    EXPECT_TRUE(sale.hasProbableDuplicate);
    ASSERT_EQ(sale.links.size(), 1u);
    // The amount of a linked document keeps its sign; dropping the minus would turn the -212.00
    // into an addition.
    EXPECT_EQ(amount(sale.links[0].amountTtc), u"-212.00");
    ASSERT_TRUE(sale.thirdPartyWarning.has_value());
    // The two warnings in this answer are of different kinds, an invalid VAT number here and a
    // deleted source below, so each predicate is seen to recognise its own.
    EXPECT_TRUE(sale.thirdPartyWarning->isVatInvalid());

    const ImportedDocument& creditNote = page.data[2];
    EXPECT_EQ(creditNote.journalType(), u"purchase_credit_note");
    EXPECT_FALSE(creditNote.pdfGenerated) << "only the JSON value true marks a generated PDF";
    ASSERT_TRUE(creditNote.thirdPartyWarning.has_value());
    EXPECT_TRUE(creditNote.thirdPartyWarning->isSourceDeleted());
}

void checkDocumentImports(const Json& answer)
{
    const auto page = PagedResult<DocumentImport>::fromJson(answer);
    ASSERT_EQ(page.data.size(), 3u);

    // The three imports stand at different stages: waiting for validation, still running, and
    // stopped as a duplicate.
    const DocumentImport& review = page.data[0];
    EXPECT_TRUE(review.isPendingValidation());
    EXPECT_EQ(review.stepIndex(), 4);
    ASSERT_TRUE(review.extracted.has_value());
    EXPECT_EQ(text(review.extracted->counterparty.name), u"Meunerie Stas SA");
    EXPECT_EQ(text(review.extracted->iban), u"BE32 1234 5678 9002");
    ASSERT_EQ(review.extracted->totals.vatBreakdown.size(), 1u);
    EXPECT_EQ(amount(review.extracted->totals.vatBreakdown[0].amount), u"74.04");
    EXPECT_EQ(review.warnings, QStringList{u"Échéance déduite des conditions de paiement"_s});
    // The level decides whether the import is blocked: "possible" only warns, while "exact" in the
    // third import makes hasBlockingDuplicate true.
    EXPECT_EQ(text(review.effectiveDuplicateLevel()), u"possible");
    EXPECT_FALSE(review.hasBlockingDuplicate());
    EXPECT_EQ(review.mergeOptions.size(), 2u);

    const DocumentImport& running = page.data[1];
    EXPECT_TRUE(running.isRunning());
    EXPECT_EQ(running.progress, 45);
    // While the import runs there is no extraction yet, and the optional says so instead of
    // holding a record full of defaults.
    EXPECT_FALSE(running.extracted.has_value());

    const DocumentImport& duplicate = page.data[2];
    EXPECT_TRUE(duplicate.isDuplicate());
    EXPECT_EQ(text(duplicate.effectiveDuplicateLevel()), u"exact");
    EXPECT_TRUE(duplicate.hasBlockingDuplicate());
    ASSERT_EQ(duplicate.duplicates.size(), 1u);
    EXPECT_EQ(amount(duplicate.duplicates[0].amountGross), u"1953.80") << "read from the totals";
    EXPECT_EQ(duplicate.warnings, QStringList{u"Document déjà présent dans la boîte de réception"_s});
}

void checkDuplicates(const Json& answer)
{
    const DuplicatesResponse r = DuplicatesResponse::fromJson(answer);
    ASSERT_EQ(r.duplicates.size(), 2u);
    EXPECT_EQ(r.duplicates[0].id, 88412) << "the best score comes first";
    EXPECT_TRUE(r.duplicates[0].locked);
    EXPECT_TRUE(r.duplicates[0].booked);
    // Candidates need not be documents: this one is an import, and it still offers a line count, a
    // file and a label for display.
    const DuplicateCandidate& import = r.duplicates[1];
    EXPECT_FALSE(import.isDocument());
    EXPECT_EQ(import.linesCount, std::optional<std::int64_t>(3));
    // The payment reference keeps its plus signs and slashes. In the Belgian format the last two
    // digits are a check on the first ten: 1240018712 modulo 97 is 6, written 06. The comparison
    // itself is on text only.
    EXPECT_EQ(text(import.communication), u"+++124/0018/71206+++");
    EXPECT_TRUE(import.hasFile);
    EXPECT_EQ(import.shortLabel(), u"MS-24-10877");
    ASSERT_EQ(r.mergeOptions.size(), 3u) << "an option without a strategy is dropped";
    // Destructive and available are independent flags: this option stays in the list with its
    // nature known although it cannot be chosen.
    EXPECT_TRUE(r.mergeOptions[2].isDestructive());
    EXPECT_FALSE(r.mergeOptions[2].available);
}

void checkEntries(const Json& answer)
{
    const auto page = PagedResult<JournalEntry>::fromJson(answer);
    ASSERT_EQ(page.data.size(), 3u);
    const JournalEntry& purchase = page.data[0];
    EXPECT_EQ(amount(purchase.total()), u"1953.80");
    // Entry numbers print six digits wide with leading zeros. The short references in checkBank
    // put the journal code in front of the same form, as in "BQ1 000231".
    EXPECT_EQ(purchase.formattedNumber(), u"000634");
    EXPECT_EQ(purchase.entryDate, local(2024, 10, 15));
    ASSERT_EQ(purchase.lines.size(), 4u);
    ASSERT_TRUE(purchase.lines[0].account.defaultVatCode.has_value());
    // A VAT code prints as its code followed by the rate in brackets; checkThirdParties expects
    // the same text.
    EXPECT_EQ(purchase.lines[0].account.defaultVatCode->toString(), u"ACH6 (6 %)");
    EXPECT_EQ(text(purchase.lines[3].reconciliationCode), u"A17");
    EXPECT_EQ(purchase.document->shortLabel(), u"MS-24-10877");
    EXPECT_TRUE(page.data[1].journal.isSale());
    EXPECT_EQ(text(page.data[1].thirdPartyName), u"Hôtel Le Beffroi SRL");
    EXPECT_EQ(amount(page.data[1].total()), u"3307.20");
    // The reversal is visible in two ways, the predicate and the id of the other entry, and both
    // must survive the read.
    EXPECT_TRUE(page.data[2].isReversed());
    EXPECT_EQ(page.data[2].reversedEntryId, std::optional<std::int64_t>(401733));
}

void checkRecurringEntries(const Json& answer)
{
    // A fixed moment stands in for the clock, so that whether an entry is due does not depend on
    // the day the tests run. The reader receives the same moment as the later isDue calls.
    const QDateTime now = local(2024, 12, 1, 12);
    std::vector<RecurringEntry> list;
    for (const Json& e : answer)
        list.push_back(RecurringEntry::fromJson(e, now));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(amount(list[0].total()), u"1850.00");
    EXPECT_TRUE(list[0].isDue(now));
    EXPECT_EQ(text(list[0].lines[1].accountNumber), u"440000") << "taken from the account object";
    EXPECT_EQ(text(list[0].thirdPartyName), u"Dubois Immo SRL");
    EXPECT_TRUE(list[1].isActive);
    // Active and due are separate matters: this entry is running, but its turn has not come at the
    // chosen moment.
    EXPECT_FALSE(list[1].isDue(now));
    EXPECT_EQ(text(list[1].lines[0].accountNumber), u"612300");
    EXPECT_EQ(amount(list[1].total()), u"777.73");
    EXPECT_FALSE(list[2].isActive);
    // Asked about a date six months later, the inactive entry is still not due.
    EXPECT_FALSE(list[2].isDue(local(2025, 6, 1)));
}

void checkBank(const Json& answer)
{
    const auto page = PagedResult<BankTransaction>::fromJson(answer);
    EXPECT_EQ(page.counts.value(u"pending"_s), 17);
    ASSERT_EQ(page.data.size(), 3u);
    // The three transactions cover a booked payment, one with a proposed match awaiting a
    // decision, and an ignored one.
    const BankTransaction& paid = page.data[0];
    EXPECT_TRUE(paid.isBooked());
    EXPECT_TRUE(paid.isJustified());
    EXPECT_EQ(paid.codaFileId, std::optional<std::int64_t>(2210));
    EXPECT_EQ(paid.journalEntry->shortReference(), u"BQ1 000231");
    EXPECT_EQ(amount(paid.links[0].document->amountGross), u"1953.80");
    const BankTransaction& proposal = page.data[1];
    EXPECT_TRUE(proposal.hasProposal());
    EXPECT_EQ(proposal.matchedEntry->shortReference(), u"VNT 000413");
    EXPECT_EQ(proposal.codaFileId, std::optional<std::int64_t>(2231));
    EXPECT_EQ(amount(proposal.amount), u"3307.20");
    EXPECT_TRUE(page.data[2].isIgnored());
    // An ignored transaction can lack a journal, so code that shows one has to test the optional
    // first.
    EXPECT_FALSE(page.data[2].journal.has_value());
}

void checkCardStatements(const Json& answer)
{
    const CardStatementsResult r = CardStatementsResult::fromJson(answer);
    ASSERT_EQ(r.data.size(), 2u);
    const CardStatement& october = r.data[0];
    EXPECT_EQ(october.card->label(), u"Mastercard •••• 4417");
    // The period label has two forms: a range of dates here, and a month with its year for the
    // September statement below.
    EXPECT_EQ(october.periodLabel(), u"21/09/2024 → 20/10/2024");
    // The download name also comes in two forms, a descriptive one here and a generic one with a
    // number for the second statement.
    EXPECT_EQ(october.downloadName(), u"Mastercard Business 10-2024.pdf");
    ASSERT_EQ(october.lines.size(), 4u);
    EXPECT_EQ(text(october.lines[2].originalAmountLabel()), u"89.90 GBP");
    EXPECT_EQ(text(october.lines[0].document->number), u"TE-884120");
    EXPECT_EQ(amount(october.lines[3].amount), u"13.31");
    // The lines are added up as Decimal, not as floating point, so the comparison with the total
    // can be exact and needs no tolerance.
    Decimal sum;
    for (const auto& line : october.lines)
        sum += line.amount.toDecimal();
    EXPECT_EQ(sum, october.total.toDecimal());
    const CardStatement& september = r.data[1];
    EXPECT_EQ(september.periodLabel(), u"Septembre 2024");
    EXPECT_EQ(september.downloadName(), u"card-statement-301.pdf");
    EXPECT_EQ(september.balanced, std::optional<bool>(true));
    ASSERT_EQ(r.cards.size(), 2u);
    // The card digits have to stay text: read as a number, 0932 would lose its leading zero.
    EXPECT_EQ(r.cards[1].label(), u"VISA •••• 0932");
    EXPECT_EQ(r.cards[1].statementsCount, 2);
}

void checkVat(const Json& answer)
{
    const VatYear y = VatYear::fromJson(answer);
    EXPECT_EQ(y.periodType, u"quarterly");
    ASSERT_EQ(y.periods.size(), 2u);
    // The two quarters show the two states of a period: one with a declaration that was submitted,
    // and one that has only a preview of its figures.
    const VatPeriodCard& q3 = y.periods[0];
    ASSERT_TRUE(q3.declaration.has_value());
    EXPECT_EQ(amount(q3.declaration->grids.value(u"71"_s)), u"435.60");
    EXPECT_EQ(q3.declaration->grids.entries.front().first, u"00") << "grids keep the service's order";
    EXPECT_EQ(text(q3.declaration->submissionReference), u"INTERVAT-2024-0734512902-Q3");
    ASSERT_TRUE(q3.declaration->journalEntry.has_value());
    EXPECT_EQ(amount(q3.declaration->journalEntry->total()), u"1959.00");
    EXPECT_EQ(q3.declaration->warnings.size(), 1);
    const VatPeriodCard& q4 = y.periods[1];
    // A period without a declaration must leave the optional empty, since the preview is checked
    // as a separate field.
    EXPECT_FALSE(q4.declaration.has_value());
    ASSERT_TRUE(q4.preview.has_value());
    // The refund and grid 72 on the next line are separate fields that must hold the same figure,
    // as that grid of the Belgian return is the one for amounts the State owes.
    EXPECT_EQ(amount(q4.preview->amountRefund), u"97.75");
    EXPECT_EQ(amount(q4.preview->grids.value(u"72"_s)), u"97.75");
}

void checkPeppol(const Json& answer)
{
    const PeppolStatus s = PeppolStatus::fromJson(answer);
    EXPECT_EQ(s.effectiveStatus(), u"active");
    EXPECT_TRUE(s.isActive());
    EXPECT_TRUE(s.hasIdentity());
    EXPECT_FALSE(s.isExternal());
    // The participant id is the scheme code 0208, which stands for Belgian enterprise numbers,
    // then a colon and the ten digits without dots.
    EXPECT_EQ(text(s.effectiveParticipantId()), u"0208:0734512902");
    EXPECT_TRUE(s.published);
    EXPECT_TRUE(s.transport->flag(u"application_response"_s));
    EXPECT_FALSE(s.transport->flag(u"self_billing"_s));
    EXPECT_EQ(text(s.accessPoint->providerName), u"B2Brouter");
    // The comparison of lists includes their order, so the document types must come out in the
    // order expected here.
    EXPECT_EQ(s.supportedIds(), QStringList({u"invoice"_s, u"credit_note"_s}));
}

void checkExportCatalogue(const Json& answer)
{
    const ExportCatalog c = ExportCatalog::fromJson(answer);
    EXPECT_FALSE(c.legacy);
    ASSERT_EQ(c.definitions.size(), 5u) << "the full dossier is not in the list";
    // The dossier is left out of the lookup by code as well, which answers with an empty optional
    // for a code it does not have.
    EXPECT_FALSE(c.byCode(u"full-dossier"_s).has_value());
    const ExportDefinition& ledger = c.definitions[0];
    EXPECT_EQ(ledger.formats, QStringList({u"pdf"_s, u"xlsx"_s, u"csv"_s}));
    EXPECT_EQ(ledger.defaultFormat(), u"pdf");
    EXPECT_EQ(ledger.params.size(), 3u);
    const ExportParam& year = c.definitions[1].params.at(0);
    EXPECT_EQ(year.code, u"year");
    EXPECT_EQ(year.type, u"select");
    EXPECT_EQ(year.options, QStringList({u"2024"_s, u"2023"_s}));
    // The default is one of the options above, here the first and most recent year.
    EXPECT_EQ(text(year.defaultValue), u"2024");
    EXPECT_TRUE(year.required);
    ASSERT_EQ(c.definitions[2].params.size(), 2u);
    EXPECT_EQ(c.definitions[2].params[0].options, QStringList({u"30-60-90"_s, u"15-30-45"_s}));
    EXPECT_EQ(c.definitions[2].params[1].code, u"lang");
    EXPECT_EQ(c.definitions[4].code, u"brevalund-sync-log");
    const auto data = c.inGroup(u"data"_s);
    ASSERT_EQ(data.size(), 1u) << "an unknown group counts as data";
    EXPECT_EQ(data[0].formats, QStringList{u"csv"_s});
}

void checkDataQuality(const Json& answer)
{
    const QualityReport r = QualityReport::fromJson(answer);
    EXPECT_EQ(r.score, 82);
    EXPECT_EQ(r.checkedAt, utc(2024, 11, 18, 5, 30));
    ASSERT_EQ(r.checks.size(), 9u);
    EXPECT_EQ(r.checks[2].detail.value("account", std::string()), "499000");
    // Both halves are needed: empty() is also true for a JSON null, and calling value() on a null
    // throws, as on any JSON value that is not an object. An empty object lets callers query the
    // detail without a test.
    EXPECT_TRUE(r.checks[3].detail.is_object() && r.checks[3].detail.empty());
    EXPECT_EQ(r.checks[4].severity, u"ok");
    EXPECT_EQ(r.checks[5].count, 2);
}

void checkThirdParties(const Json& answer)
{
    const auto list = listOf<ThirdParty>(answer);
    ASSERT_EQ(list.size(), 5u);
    const ThirdParty& mill = list[0];
    EXPECT_EQ(mill.defaultVatCode->toString(), u"ACH6 (6 %)");
    EXPECT_FALSE(mill.defaultVatCode->description.has_value());
    EXPECT_EQ(text(mill.retainmentStatus), u"noObligation") << "read from the nested retention answer";
    EXPECT_EQ(mill.viesValid, std::optional<bool>(true));
    EXPECT_EQ(text(mill.lookupIdentifier()), u"0812.345.603");
    const ThirdParty& hotel = list[1];
    EXPECT_EQ(hotel.paymentTermsDays, std::optional<std::int64_t>(30));
    // A negative answer and no answer have to stay distinct: viesValid holds false here, while
    // peppolRegistered on the next line holds nothing.
    EXPECT_EQ(hotel.viesValid, std::optional<bool>(false));
    EXPECT_FALSE(hotel.peppolRegistered.has_value());
    EXPECT_EQ(hotel.activityStatus, u"active");
    EXPECT_EQ(text(hotel.retainmentStatus), u"obligation");
    EXPECT_EQ(hotel.retainmentSocialPct, std::optional<std::int64_t>(35));
    EXPECT_TRUE(list[2].isBelgian());
    // Unknown is an activity state of its own, beside the "active" of the second party and the
    // "inactive" of the fourth.
    EXPECT_TRUE(list[2].isActivityUnknown());
    EXPECT_TRUE(list[2].pendingSync);
    EXPECT_EQ(list[3].activityStatus, u"inactive");
    EXPECT_EQ(list[3].inactiveSince, local(2024, 9, 30));
    EXPECT_FALSE(list[4].isBelgian());
    EXPECT_EQ(list[4].vatStatus, u"intra_eu");
}

void checkThirdPartyLedger(const Json& answer)
{
    const ThirdPartyEntries e = ThirdPartyEntries::fromJson(answer);
    ASSERT_EQ(e.lines.size(), 4u);
    EXPECT_EQ(amount(e.balance), u"6320.00");
    EXPECT_EQ(e.openCount, 2);
    EXPECT_EQ(e.letteredCount, 2);
    EXPECT_EQ(e.lines[1].journalCode, u"BQ1");
    // The document text has two forms: journal code and number for this bank line, and an invoice
    // number for the last line.
    EXPECT_EQ(e.lines[1].document(), u"BQ1 000201");
    EXPECT_TRUE(e.lines[1].isLettered) << "a reconciliation code letters the line";
    EXPECT_FALSE(e.lines[2].isLettered) << "an empty code is no code";
    // The line and the entry it belongs to have separate ids, and the two must not be mixed up.
    EXPECT_EQ(e.lines[3].id, 1899876);
    EXPECT_EQ(e.lines[3].entryId, 402911);
    EXPECT_EQ(e.lines[3].document(), u"F-2024-0412");
    // Overdue is judged against a moment passed in, so the answers below stay the same whenever
    // the tests run.
    const QDateTime now = local(2024, 12, 1);
    EXPECT_FALSE(e.lines[0].isOverdueAt(now));
    EXPECT_TRUE(e.lines[2].isOverdueAt(now));
    EXPECT_TRUE(e.lines[3].isOverdueAt(now));
    // The open lines are added up again to show what the balance means: lettered lines do not
    // count towards it. Both sides are Decimal, so they must match exactly.
    Decimal open;
    for (const auto& line : e.lines)
        if (!line.isLettered)
            open += line.amount.toDecimal();
    EXPECT_EQ(open, e.balance);
}

void checkTrialBalance(const Json& answer)
{
    const TrialBalance b = TrialBalance::fromJson(answer);
    ASSERT_EQ(b.lines.size(), 13u);
    EXPECT_TRUE(b.isBalanced);
    Decimal debit;
    Decimal credit;
    // Each line must satisfy debit minus credit equals balance, so a credit balance is negative.
    // EXPECT keeps the loop going after a bad line, and the streamed account number tells which
    // line it was.
    for (const auto& line : b.lines) {
        debit += line.debit.toDecimal();
        credit += line.credit.toDecimal();
        EXPECT_EQ(line.debit.toDecimal() - line.credit.toDecimal(), line.balance.toDecimal())
            << line.number.toStdString();
    }
    // The totals of the answer are compared with sums made here, so a line that was lost or read
    // twice would show.
    EXPECT_EQ(debit, b.debit.toDecimal());
    EXPECT_EQ(credit, b.credit.toDecimal());
    EXPECT_EQ(amount(b.result), u"49192.37");
}

void checkFixedAssets(const Json& answer)
{
    const auto list = listOf<FixedAsset>(answer);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(amount(list[0].netBookValue()), u"29400.00");
    EXPECT_EQ(list[0].lines.size(), 4u);
    EXPECT_EQ(list[0].acquisitionDate, local(2022, 3, 1));
    EXPECT_EQ(amount(list[1].netBookValue()), u"6875.00") << "a partly booked year counts its booked amount";
    EXPECT_EQ(list[1].usefulLifeYears, 5);
    EXPECT_EQ(list[2].status, u"disposed");
    // The disposal is a calendar day and is compared as local midnight, like the acquisition date
    // above.
    EXPECT_EQ(list[2].disposedOn, local(2024, 6, 30));
    EXPECT_EQ(amount(list[2].disposalPrice), u"150.00");
    EXPECT_FALSE(list[2].depreciationAccount.has_value());
}

void checkHistory(const Json& answer)
{
    const HistoryPage p = HistoryPage::fromJson(answer);
    // The paging figures come from the answer and not from the three revisions it carries.
    EXPECT_EQ(p.currentPage, 2);
    EXPECT_EQ(p.lastPage, 14);
    ASSERT_EQ(p.data.size(), 3u);
    const HistoryRevision& edit = p.data[0];
    EXPECT_EQ(text(edit.userName), u"Thomas Verhaegen");
    ASSERT_EQ(edit.changes.size(), 2u) << "the text element is skipped";
    EXPECT_EQ(edit.changes[0].label, u"Compte de la ligne 2");
    EXPECT_EQ(edit.changes[1].label, u"label");
    // The value is compared as JSON, so its kind counts: the number 604100 would not equal the
    // text "604100".
    EXPECT_EQ(edit.changes[0].newValue, std::optional<Json>(Json("604100")));
    EXPECT_TRUE(edit.canRevert);
    const HistoryRevision& offline = p.data[1];
    EXPECT_EQ(text(offline.userName), u"Sofie Claes");
    EXPECT_EQ(offline.subjectId, std::optional<std::int64_t>(4517));
    EXPECT_EQ(offline.origin, u"offline");
    EXPECT_EQ(offline.occurredAt, utc(2024, 10, 19, 15, 42, 10));
    EXPECT_FALSE(offline.canRevert);
    // This revision has no user, only an actor name, so a view that reads the user alone would
    // show nobody.
    EXPECT_FALSE(p.data[2].userName.has_value());
    EXPECT_EQ(text(p.data[2].actorName), u"Synchronisation Brevalund");
    EXPECT_TRUE(p.data[2].canRevert);
}

// Ties a fixture to its check. The family serves as file name without ".json" and as the test's
// name suffix, so it must be unique and may hold only letters, digits and underscores, which
// GoogleTest requires of parameter names.
struct FixtureCase {
    const char* family;
    std::function<void(const Json&)> check;
};

// To add a family, put its JSON file in the folder and a row here; the test at the end fails when
// only one of the two is done. The order of the rows has no meaning.
const FixtureCase kFixtures[] = {
    {"company", checkCompany},
    {"firm", checkFirm},
    {"lookup", checkLookup},
    {"company_sheet", checkCompanySheet},
    {"company_settings", checkCompanySettings},
    {"integration", checkIntegration},
    {"document", checkDocuments},
    {"document_import", checkDocumentImports},
    {"duplicate", checkDuplicates},
    {"bookkeeping", checkEntries},
    {"recurring_entry", checkRecurringEntries},
    {"bank", checkBank},
    {"card_statement", checkCardStatements},
    {"vat", checkVat},
    {"peppol", checkPeppol},
    {"export_catalogue", checkExportCatalogue},
    {"data_quality", checkDataQuality},
    {"third_party", checkThirdParties},
    {"third_party_ledger", checkThirdPartyLedger},
    {"report", checkTrialBalance},
    {"fixed_asset", checkFixedAssets},
    {"history", checkHistory},
};

// Carries no set-up of its own and exists to give the parameterised test its parameter type.
class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, ReadsTheServiceAnswer)
{
    const FixtureCase& c = GetParam();
    const Json answer = loadFixture(QString::fromUtf8(c.family));
    // Only a refused read is caught, to report its message. Other exceptions go on to GoogleTest,
    // which by default also records them as failures.
    try {
        // An ASSERT that fails inside the check returns only from that function, so anything added
        // after this call would still run.
        c.check(answer);
    } catch (const RecordReadError& e) {
        FAIL() << "the read failed: " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.family); });

// A fixture added without a reader in the table would never be read.
TEST(Fixtures, EveryFixtureFileHasAReader)
{
    // A set drops repeated families, which keeps the comparison of sizes below meaningful.
    QSet<QString> tabled;
    for (const FixtureCase& c : kFixtures)
        tabled.insert(QString::fromUtf8(c.family));
    const QStringList files = QDir(fixturesFolder()).entryList({u"*.json"_s}, QDir::Files);
    // Listing a folder that does not exist also gives an empty list, so this catches a wrong path
    // before the loop passes over nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files)
        EXPECT_TRUE(tabled.contains(file.chopped(5))) << file.toStdString();
    // The loop shows that each file has a row. With equal sizes on top of that, no row can lack
    // its file, so the match holds both ways.
    EXPECT_EQ(files.size(), tabled.size());
}

} // namespace
