// The review of one import without its screen: how it opens, the third party it proposes, the
// draft it docks and restores, the checks, the bodies it sends and the duplicate answers.
#include <gtest/gtest.h>

#include "features/imports/logic/import_review_state.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Takes the JSON as text so a test can write wrongly typed or out-of-range values exactly as a
// stored draft would hold them.
Json revJson(const char* text) { return Json::parse(text); }

// Builds a ready import through DocumentImport::fromJson, so the tests go through the same parsing
// as a real answer. A null extracted leaves the key out altogether, which is how a test gets an
// import that was never read. The id 41 reappears in the dock id and in the draft's import_id.
DocumentImport revImport(const Json& extracted, Json extra = Json::object())
{
    Json body = {{"id", 41}, {"original_name", "facture.pdf"}, {"kind", "pdf"}, {"status", "ready"}};
    if (!extracted.is_null())
        body["extracted"] = extracted;
    // The extras are written last, so a key given here replaces the default of the same name and
    // any other key is added beside the defaults.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    return DocumentImport::fromJson(body);
}

// A purchase of one line of 100 at 21 % from a party the dossier may or may not know.
Json revExtraction(Json counterparty = {{"name", "Brasserie Lupin"}, {"vat_number", "NL 8012.34.567.B01"}})
{
    // The default VAT number is written with a space and dots on purpose: normalised it reads
    // NL801234567B01, the number the tests give to the known party. The suggestion 6040 equals the
    // number of account 2 in revSetup, and the totals agree with the line: 100 net plus 21 VAT
    // gives 121.
    return {{"document_type", "invoice"},
            {"direction", "purchase"},
            {"counterparty", counterparty},
            {"number", "F-2025-7"},
            {"date", "2025-03-12"},
            {"due_date", "2025-04-11"},
            {"currency", "EUR"},
            {"lines", Json::array({{{"description", "Malt"},
                                    {"quantity", 1},
                                    {"unit_price", 100},
                                    {"vat_rate", 21},
                                    {"amount_net", 100},
                                    {"account_suggestion", "6040"}}})},
            {"totals", {{"net", 100}, {"vat", 21}, {"gross", 121}}},
            {"confidence", 87}};
}

// The code is derived from the id, so party 8 gets C8. No default account is set; tests that need
// one write defaultAccountId afterwards.
ThirdParty revParty(std::int64_t id, const char* type, const char* name, std::optional<QString> vat = std::nullopt)
{
    ThirdParty party;
    party.id = id;
    party.type = QString::fromUtf8(type);
    party.name = QString::fromUtf8(name);
    party.code = u"C"_s + QString::number(id);
    party.vatNumber = std::move(vat);
    return party;
}

// The label repeats the number, so a failed lookup shows which account was meant.
Account revAccount(std::int64_t id, const char* number)
{
    Account account;
    account.id = id;
    account.number = QString::fromUtf8(number);
    account.label = account.number;
    return account;
}

// The code's text is its rate, so the purchase and the sale code at 21 % both read "21" and differ
// only in id and direction.
VatCode revCode(std::int64_t id, int rate, const char* direction)
{
    VatCode code;
    code.id = id;
    code.code = QString::number(rate);
    code.rate = JsonNumber(rate);
    code.direction = QString::fromUtf8(direction);
    code.nature = u"standard"_s;
    return code;
}

// The common dossier: no third parties, no source and no country pack. Without parties the
// extracted name is proposed as a new one, and without a source the dossier is not linked, so push
// stays off. Tests change the setup before they build the state, because matching and prefilling
// happen in its constructor.
ImportReviewSetup revSetup(DocumentImport imp)
{
    ImportReviewSetup setup;
    setup.company.publicToken = u"tok"_s;
    setup.company.name = u"Atelier"_s;
    setup.imp = std::move(imp);
    // 604000 stands before 6040 although a suggestion of 6040 matches the second one exactly, so
    // the order of the list alone cannot give the right account.
    setup.accounts = {revAccount(1, "604000"), revAccount(2, "6040"), revAccount(3, "610000")};
    setup.vatCodes = {revCode(11, 21, "purchase"), revCode(12, 6, "purchase"), revCode(13, 0, "purchase"),
                      revCode(21, 21, "sale")};
    setup.partyLanguage = u"fr"_s;
    return setup;
}

// Returns the keys in the order the object iterates them. Comparing the result with a list
// therefore checks the order of a body's keys as well as which ones are there.
std::vector<std::string> revKeys(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(ImportReviewOpen, ImportWithoutExtraction)
{
    // The empty word stands for an import without suggested_direction, which opens as a purchase;
    // with "sale" the suggestion decides, even though nothing was extracted.
    for (const char* suggested : {"", "sale"}) {
        Json extra = Json::object();
        if (*suggested)
            extra["suggested_direction"] = suggested;
        ImportReviewState state(revSetup(revImport(nullptr, extra)));
        EXPECT_EQ(state.documentType, u"unknown"_s);
        EXPECT_EQ(state.direction, *suggested ? u"sale"_s : u"purchase"_s);
        EXPECT_EQ(state.currency, u"EUR"_s);
        EXPECT_FALSE(state.createThirdParty) << "no name: nothing to create";
        EXPECT_FALSE(state.thirdParty);
        // The review still opens with one line to fill in: quantity 1, rate 0 and amount 0. The
        // numbers are compared after parsing, so the way zero is written in the draft does not
        // matter.
        ASSERT_EQ(state.lines().lines().size(), 1u);
        const LineDraft& line = state.lines().lines().front();
        EXPECT_TRUE(importlines::parseNum(line.vatRate).isZero());
        EXPECT_EQ(importlines::parseNum(line.quantity).toString(), u"1"_s);
        EXPECT_TRUE(importlines::parseNum(line.amountNet).isZero());
    }
}

TEST(ImportReviewOpen, UnknownWordsFallBack)
{
    // Both words are outside the known lists. The type becomes "unknown" while the nature becomes
    // empty, and the dates beside them are still read: one bad word does not spoil the rest of the
    // extraction.
    Json extracted = revExtraction();
    extracted["document_type"] = "bill";
    extracted["nature"] = "ticket";
    ImportReviewState state(revSetup(revImport(extracted)));
    EXPECT_EQ(state.documentType, u"unknown"_s);
    EXPECT_FALSE(state.nature);
    EXPECT_EQ(state.date, QDate(2025, 3, 12));
    EXPECT_EQ(state.dueDate, QDate(2025, 4, 11));
}

TEST(ImportReviewOpen, ThirdPartyChoice)
{
    // One way of opening the review: the parties the dossier knows, what the service suggested and
    // what was read from the document, then the party expected, how it was found and whether a new
    // one is proposed.
    struct Case {
        const char* what;
        std::vector<ThirdParty> parties;
        Json extra;
        Json counterparty;
        std::optional<std::int64_t> chosen;
        std::optional<QString> via;
        bool create;
        ImportReviewState::Detection detection;
    };
    const Json lupin = {{"name", "Brasserie Lupin"}, {"vat_number", "NL 8012.34.567.B01"}};
    // In the first case both parties carry the same VAT number and the customer comes first; the
    // document is a purchase, so supplier 8 must win over customer 7. In the second, party 8
    // matches by VAT but the suggested id 9 goes before it. Id 99 belongs to no party, so that
    // case ends with the extracted name proposed as a new party.
    const Case cases[] = {
        {"vat matched across spacing and case",
         {revParty(7, "customer", "Lupin client", u"nl801234567b01"_s),
          revParty(8, "supplier", "Lupin", u"nl801234567b01"_s)},
         Json::object(),
         lupin,
         8,
         u"vat"_s,
         false,
         ImportReviewState::Detection::detected},
        {"suggested party wins, service's word kept",
         {revParty(8, "supplier", "Lupin", u"nl801234567b01"_s), revParty(9, "supplier", "Autre")},
         {{"suggested_third_party_id", 9}, {"suggested_third_party_via", "brevalund"}},
         lupin,
         9,
         u"brevalund"_s,
         false,
         ImportReviewState::Detection::detected},
        {"suggested party without a word is by vat",
         {revParty(9, "supplier", "Autre")},
         {{"suggested_third_party_id", 9}},
         lupin,
         9,
         u"vat"_s,
         false,
         ImportReviewState::Detection::detected},
        {"unknown suggested id falls to the name proposal",
         {revParty(9, "supplier", "Autre")},
         {{"suggested_third_party_id", 99}},
         lupin,
         std::nullopt,
         std::nullopt,
         true,
         ImportReviewState::Detection::proposed},
        {"no name and no match: nothing",
         {revParty(9, "supplier", "Autre")},
         Json::object(),
         {{"name", "  "}},
         std::nullopt,
         std::nullopt,
         false,
         ImportReviewState::Detection::none},
    };
    for (const auto& c : cases) {
        ImportReviewSetup setup = revSetup(revImport(revExtraction(c.counterparty), c.extra));
        setup.thirdParties = c.parties;
        ImportReviewState state(std::move(setup));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(state.thirdParty ? std::optional<std::int64_t>(state.thirdParty->id) : std::nullopt, c.chosen);
        EXPECT_EQ(state.detectedVia, c.via);
        EXPECT_EQ(state.createThirdParty, c.create);
        EXPECT_EQ(state.detection(), c.detection);
    }
}

TEST(ImportReviewOpen, NewPartyPrefill)
{
    // VAT numbers from Greece start with EL while the country code is GR, so the prefix has to be
    // translated. The address begins its last line with "B-", yet the country still comes from the
    // VAT number; the address only gives postal code 1050 and the city.
    ImportReviewState greek(revSetup(revImport(revExtraction(
        {{"name", "Taverna"}, {"vat_number", "EL123456789"}, {"address", "Avenue Louise 54\nB-1050 Ixelles"}}))));
    EXPECT_EQ(greek.tpCountry, u"GR"_s);
    EXPECT_EQ(importreview::countryChoices(greek.tpCountry).first(), u"GR"_s);
    EXPECT_EQ(importreview::countryChoices(greek.tpCountry).size(), 14);
    EXPECT_EQ(greek.tpPostalCode, u"1050"_s);
    EXPECT_EQ(greek.tpCity, u"Ixelles"_s);
    EXPECT_EQ(greek.tpAddress, u"Avenue Louise 54\nB-1050 Ixelles"_s) << "the address keeps every line";

    ImportReviewSetup setup = revSetup(revImport(revExtraction({{"name", "Sans TVA"}})));
    // Set before the state is built, since the country of the new party is filled in while it
    // opens.
    setup.company.countryPack = u"LU"_s;
    ImportReviewState local(std::move(setup));
    EXPECT_EQ(local.tpCountry, u"LU"_s) << "no prefix: the dossier's country";
}

TEST(ImportReviewRules, AddressCountryAndAccount)
{
    // A country prefix before the postal code is dropped when it is a capital letter, so "L-1234"
    // gives 1234 but "l-1234" gives an empty place. The 12 of "Rue Haute 12" is a house number
    // with no city after it and must not be taken for a postal code.
    const struct {
        const char* address;
        importreview::PostalPlace place;
    } addresses[] = {
        {"Rue Haute 12, 1000 Bruxelles", {u"1000"_s, u"Bruxelles"_s}},
        {"L-1234 Luxembourg", {u"1234"_s, u"Luxembourg"_s}},
        {"l-1234 Luxembourg", {}},
        {"Rue Haute 12", {}},
        {"", {}},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(importreview::splitAddress(QString::fromUtf8(c.address)), c.place) << c.address;

    // The two leading letters are read in either case and returned as capitals. A number that
    // starts with digits gives no country, so the caller can fall back on the dossier's.
    EXPECT_EQ(importreview::guessCountry(u"be 0123.456.789"_s), u"BE"_s);
    EXPECT_EQ(importreview::guessCountry(u"0123456789"_s), std::nullopt);
    EXPECT_EQ(importreview::guessCountry(std::nullopt), std::nullopt);

    // An exact number wins over an earlier account that merely starts with the suggestion. Failing
    // that, either may be the beginning of the other: 6040 finds 604000, and it also finds the
    // shorter 60. Spaces around the suggestion are ignored, and a blank one finds nothing instead
    // of matching every account.
    const struct {
        std::vector<Account> accounts;
        const char* suggestion;
        std::optional<QString> number;
    } accounts[] = {
        {{revAccount(1, "604000"), revAccount(2, "6040")}, "6040", u"6040"_s},
        {{revAccount(1, "604000")}, " 6040 ", u"604000"_s},
        {{revAccount(1, "60")}, "6040", u"60"_s},
        {{revAccount(1, "604000")}, "  ", std::nullopt},
        {{revAccount(1, "700000")}, "6040", std::nullopt},
    };
    for (const auto& c : accounts) {
        const auto found = importreview::accountFor(c.accounts, QString::fromUtf8(c.suggestion));
        EXPECT_EQ(found ? std::optional<QString>(found->number) : std::nullopt, c.number) << c.suggestion;
    }
}

TEST(ImportReviewRules, SearchAndChoice)
{
    ImportReviewSetup setup = revSetup(revImport(revExtraction()));
    // With Lupin this makes 41 suppliers, more than the 30 that an empty search returns, so the
    // cap is really reached.
    for (int i = 0; i < 40; ++i)
        setup.thirdParties.push_back(revParty(100 + i, "supplier", "Fournisseur"));
    setup.thirdParties.push_back(revParty(500, "supplier", "Lupin", u"NL801234567B01"_s));
    setup.thirdParties.back().defaultAccountId = 3;
    setup.thirdParties.push_back(revParty(600, "customer", "Client Lupin"));
    ImportReviewState state(std::move(setup));
    // The matcher found Lupin; start from nothing to see the choice.
    state.thirdParty.reset();

    EXPECT_EQ(state.search(u""_s).size(), 30u);
    // The search ignores the space: "1234567" is part of NL801234567B01, and no other party has a
    // VAT number.
    const auto byVat = state.search(u"1234 567"_s);
    ASSERT_EQ(byVat.size(), 1u);
    EXPECT_EQ(byVat.front().id, 500);
    EXPECT_EQ(state.search(u"lupin"_s).size(), 1u) << "customers stay out while suppliers exist";

    // The extracted line already has account 6040. Emptying the list first leaves the two added
    // lines, one given account 1 and one without an account, to show which of them the party's
    // default may fill.
    state.lines().setLines({});
    state.lines().addLine();
    state.lines().addLine();
    state.lines().chooseAccount(state.lines().lines().front().id, revAccount(1, "604000"));
    state.chooseThirdParty(byVat.front());
    EXPECT_EQ(state.detectedVia, u"manual"_s);
    EXPECT_EQ(state.lines().lines()[0].account->id, 1) << "a line with an account keeps it";
    EXPECT_EQ(state.lines().lines()[1].account->id, 3) << "the party's default fills the empty line";

    // Text equal to the chosen party's label keeps the choice, so writing the label into the
    // search field does not undo it. Any other text drops the party, and no new one is proposed in
    // its place.
    state.searchTextEdited(importreview::thirdPartyLabel(byVat.front()));
    EXPECT_TRUE(state.thirdParty);
    state.searchTextEdited(u"Lupi"_s);
    EXPECT_FALSE(state.thirdParty);
    EXPECT_EQ(state.detection(), ImportReviewState::Detection::none);
}

TEST(ImportReviewRules, DirectionDropsPartyOfOtherType)
{
    ImportReviewSetup setup = revSetup(revImport(revExtraction()));
    setup.thirdParties = {revParty(8, "supplier", "Lupin", u"NL801234567B01"_s)};
    ImportReviewState state(std::move(setup));
    ASSERT_TRUE(state.thirdParty);
    // Read beforehand because only the step of one matters, not the starting value. It goes up
    // when the state itself drops the party.
    const int generation = state.pickerGeneration;
    state.setDirection(u"sale"_s);
    EXPECT_FALSE(state.thirdParty);
    EXPECT_EQ(state.pickerGeneration, generation + 1);
    EXPECT_EQ(state.candidates().size(), 1u) << "no customer: every party is offered";
}

TEST(ImportReviewOpen, SaleLinesTakeTheCustomersAccountFirst)
{
    // A sale line read without an account: the known customer's own class 7 account wins over
    // the dossier's sales account of the line's rate, which only fills what is left.
    struct Case {
        const char* what;
        std::optional<std::int64_t> customerDefault;
        const char* expected;
    };
    // Account 5 is in the dossier, so it is used. Account 99 is not, and an unknown default must
    // count like no default at all, not leave the line empty.
    const Case cases[] = {
        {"customer with a default account", 5, "701000"},
        {"customer without one", std::nullopt, "700300"},
        {"default the dossier does not know", 99, "700300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json sale = revExtraction();
        sale["direction"] = "sale";
        // Without this the line would ask for 6040 and take that account, and neither the
        // customer's default nor the dossier's sales account would come into play.
        sale["lines"][0].erase("account_suggestion");
        ImportReviewSetup setup = revSetup(revImport(sale));
        // Both class 7 accounts exist in each case, so the customer's default is the only thing
        // that changes the result.
        setup.accounts.push_back(revAccount(4, "700300"));
        setup.accounts.push_back(revAccount(5, "701000"));
        setup.thirdParties = {revParty(8, "customer", "Lupin", u"NL801234567B01"_s)};
        setup.thirdParties.back().defaultAccountId = c.customerDefault;
        ImportReviewState state(std::move(setup));
        ASSERT_TRUE(state.thirdParty);
        ASSERT_EQ(state.lines().lines().size(), 1u);
        ASSERT_TRUE(state.lines().lines().front().account);
        EXPECT_EQ(state.lines().lines().front().account->number, QString::fromUtf8(c.expected));
    }
}

TEST(ImportReviewDuplicates, DismissedBestAndLevel)
{
    // A document and an import share id 1 and score 80, so setting one aside by id alone would
    // lose both. The import as a whole says "exact", a level that only its dismissed candidate
    // has.
    const Json candidates = Json::array({{{"type", "document"}, {"id", 1}, {"score", 80}, {"level", "probable"}},
                                         {{"type", "import"}, {"id", 1}, {"score", 80}, {"level", "exact"}},
                                         {{"type", "document"}, {"id", 2}, {"score", 60}, {"level", "possible"}}});
    ImportReviewSetup setup =
        revSetup(revImport(revExtraction(), {{"duplicates", candidates}, {"duplicate_level", "exact"}}));
    // Removes import 1 and leaves documents 1 and 2. The best is then document 1 with score 80,
    // and the level drops from "exact" to its "probable".
    DuplicateCandidate dismissedOne;
    dismissedOne.type = u"import"_s;
    dismissedOne.id = 1;
    setup.dismissedDuplicates = {dismissedOne};
    ImportReviewState state(std::move(setup));

    ASSERT_EQ(state.duplicates.size(), 2u) << "left out by type and id together";
    EXPECT_EQ(state.best()->id, 1);
    EXPECT_EQ(state.best()->type, u"document"_s);
    EXPECT_EQ(state.duplicateLevel(), u"probable"_s) << "fewer than the import's own: the best one's level";

    DuplicateResolver::Answer answer;
    answer.updatedImport = state.imp().withoutDuplicate(state.duplicates.front());
    // The answered import lists document 2 alone. Document 1, which the review showed until now,
    // must end up among the dismissed under the key "document:1", so that it does not count as new
    // when the service names it again.
    answer.updatedImport->duplicates = {state.duplicates.back()};
    EXPECT_FALSE(state.applyResolverAnswer(answer));
    EXPECT_TRUE(state.dismissed.count(u"document:1"_s));
    ASSERT_EQ(state.duplicates.size(), 1u);

    // Creating anyway gives no outcome, so the review stays open: it only sets force for the next
    // validation and clears the error left from the last one.
    DuplicateResolver::Answer anyway;
    anyway.createAnyway = true;
    state.error = u"old"_s;
    EXPECT_FALSE(state.applyResolverAnswer(anyway));
    EXPECT_TRUE(state.force);
    EXPECT_FALSE(state.error);

    // Deleting the import is the one answer here that returns an outcome, because there is nothing
    // left to review.
    DuplicateResolver::Answer deleted;
    deleted.deleted = true;
    const auto outcome = state.applyResolverAnswer(deleted);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->deleted);

    // The resolver gets the import with the review's current list, one candidate, and not the
    // three it was read with.
    const DocumentImport forResolver = state.importForResolver();
    EXPECT_EQ(forResolver.duplicates.size(), 1u);
}

TEST(ImportReviewDuplicates, ServiceAnswer)
{
    const auto candidate = [](const char* type, std::int64_t id) {
        DuplicateCandidate c;
        c.type = QString::fromUtf8(type);
        c.id = id;
        return c;
    };
    // The service refused a validation because of duplicates. retry is the expected return value:
    // true asks the caller to send again, false to show the resolver with the review's list.
    struct Case {
        const char* what;
        std::vector<DuplicateCandidate> answer;
        bool forceBefore;
        bool retry;
        std::size_t duplicatesAfter;
    };
    // Each case starts with one duplicate, document 9. On a retry the list is left alone, so it
    // stays at 1. When the resolver is needed the answer replaces it, giving 2, dismissed
    // candidates included; an empty answer keeps the 1. The second case stops an endless loop: a
    // validation that was already forced is not repeated.
    const Case cases[] = {
        {"every candidate set aside: one forced retry",
         {candidate("document", 1), candidate("import", 2)},
         false,
         true,
         1},
        {"already forced: the resolver", {candidate("document", 1), candidate("import", 2)}, true, false, 2},
        {"a new candidate: the resolver", {candidate("document", 1), candidate("document", 3)}, false, false, 2},
        {"no candidates: the resolver on the review's own", {}, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportReviewState state(revSetup(revImport(revExtraction())));
        // The keys are type and id joined by a colon, the same form applyResolverAnswer stores.
        state.dismissed = {u"document:1"_s, u"import:2"_s};
        state.duplicates = {candidate("document", 9)};
        state.force = c.forceBefore;
        state.busy = u"validate"_s;
        EXPECT_EQ(state.takeDuplicateAnswer(c.answer, {}), c.retry);
        // Busy is cleared on a retry too, so the second request starts from an idle state.
        EXPECT_FALSE(state.busy);
        // A retry switches force on, and force that was already on is never taken back.
        EXPECT_EQ(state.force, c.retry || c.forceBefore);
        EXPECT_EQ(state.duplicates.size(), c.duplicatesAfter);
    }
}

TEST(ImportReviewChecks, FirstFailingCheck)
{
    // The key is the message of the first check that fails, empty when the review can be sent.
    // iban has a default, so rows that do not concern it can leave it out.
    struct Case {
        const char* what;
        bool known;
        bool create;
        const char* name;
        bool date;
        bool lines;
        std::optional<QString> key;
        const char* iban = "";
    };
    // The first row lacks everything and still reports the third party, which fixes the order:
    // party, name of a new party, date, lines. The two IBANs differ only in the last digit, 4085
    // against 4084, so the check looks at the check digits and not just the form. It applies only
    // while a new party is being created.
    const Case cases[] = {
        {"nothing chosen", false, false, "", false, false, u"imports.error_third_party"_s},
        {"blank new name before the date", false, true, "  ", false, true, u"imports.error_third_party_name"_s},
        {"only the date missing", true, false, "", false, true, u"imports.error_date"_s},
        {"no line", true, false, "", true, false, u"imports.error_lines"_s},
        {"new party complete", false, true, "Lupin", true, true, std::nullopt},
        {"new party's IBAN mistyped", false, true, "Lupin", true, true, u"imports.error_iban"_s, "BE03 7310 1866 4085"},
        {"new party's IBAN with dashes", false, true, "Lupin", true, true, std::nullopt, "BE03-7310-1866-4084"},
        {"a known party's IBAN is not sent", true, false, "", true, true, std::nullopt, "BE03 7310 1866 4085"},
    };
    for (const auto& c : cases) {
        ImportReviewState state(revSetup(revImport(revExtraction())));
        // The review opens proposing "Brasserie Lupin" with a date and a line, so each field is
        // overwritten to make the row alone decide what is missing.
        state.thirdParty = c.known ? std::optional<ThirdParty>(revParty(8, "supplier", "Lupin")) : std::nullopt;
        state.createThirdParty = c.create;
        state.tpName = QString::fromUtf8(c.name);
        state.tpIban = QString::fromUtf8(c.iban);
        state.date = c.date ? std::optional<QDate>(QDate(2025, 3, 12)) : std::nullopt;
        if (!c.lines)
            state.lines().setLines({});
        EXPECT_EQ(state.validationErrorKey(), c.key) << c.what;
    }
}

TEST(ImportReviewBodies, NewPartyBody)
{
    ImportReviewState state(revSetup(revImport(revExtraction())));
    ASSERT_TRUE(state.createThirdParty);
    // VAT number and BIC are cleaned when the body is built: spaces and dots go and letters become
    // capitals, so this one leaves as FR12345678901. The empty IBAN keeps its key with a null
    // value.
    state.tpVat = u"  fr 12.345.678.901 "_s;
    state.tpIban = u""_s;
    state.tpBic = u" gebab ebb "_s;
    state.push = true; // the dossier is not linked
    const Json body = state.validationBody();
    // There is no third_party_id and no force here: a new party takes the place of the id, and
    // force is written only once it is set.
    EXPECT_EQ(revKeys(body), (std::vector<std::string>{"extracted", "new_third_party", "direction", "lines", "book",
                                                       "push_to_brevalund"}));
    const Json& party = body["new_third_party"];
    EXPECT_EQ(revKeys(party),
              (std::vector<std::string>{"type", "name", "vat_number", "enterprise_number", "address", "iban", "bic",
                                        "email", "phone", "postal_code", "city", "country", "language"}));
    EXPECT_EQ(party["type"], "supplier");
    EXPECT_EQ(party["vat_number"], "FR12345678901");
    EXPECT_TRUE(party["iban"].is_null());
    EXPECT_EQ(party["bic"], "GEBABEBB");
    EXPECT_EQ(body["push_to_brevalund"], false);
}

TEST(ImportReviewBodies, KnownPartyAndForce)
{
    ImportReviewSetup setup = revSetup(revImport(revExtraction()));
    // Links the dossier. Push then goes out as true although the test never sets it, whereas an
    // unlinked dossier sends false even when push was switched on.
    setup.company.source = u"brevalund"_s;
    setup.thirdParties = {revParty(8, "supplier", "Lupin SA", u"NL801234567B01"_s)};
    ImportReviewState state(std::move(setup));
    state.currency = u" eur "_s;
    Json body = state.validationBody();
    EXPECT_EQ(body["third_party_id"], 8);
    EXPECT_FALSE(body.contains("new_third_party"));
    EXPECT_FALSE(body.contains("force"));
    EXPECT_EQ(body["push_to_brevalund"], true);
    // The chosen party's own name replaces the "Brasserie Lupin" read from the document.
    EXPECT_EQ(body["extracted"]["counterparty"]["name"], "Lupin SA");
    EXPECT_EQ(body["extracted"]["currency"], "EUR");
    EXPECT_EQ(body["extracted"]["date"], "2025-03-12");
    state.force = true;
    body = state.validationBody();
    EXPECT_EQ(body["force"], true);
    // The draft body carries just the extracted data, even while force is set; decisions such as
    // force or book belong to the validation.
    EXPECT_EQ(revKeys(state.draftBody()), std::vector<std::string>{"extracted"});

    // An emptied currency is collected as EUR, so the service does not get a blank one.
    state.currency = u""_s;
    EXPECT_EQ(state.collect().currency, u"EUR"_s);
}

TEST(ImportReviewDraft, RoundTripAndDirtyRules)
{
    ImportReviewSetup setup = revSetup(revImport(revExtraction()));
    setup.thirdParties = {revParty(8, "supplier", "Lupin", u"NL801234567B01"_s)};
    // Takes a copy, because the same setup is used again below with the draft added.
    ImportReviewState fresh(setup);
    EXPECT_FALSE(fresh.dockDirty()) << "opened fresh and untouched";
    EXPECT_EQ(fresh.dockId(), u"import_review:tok:41"_s);
    // The name is that of the matched party, not the longer one on the document.
    EXPECT_EQ(fresh.dockTitleTail(), u"Lupin F-2025-7"_s);
    fresh.number = u"F-2025-8"_s;
    EXPECT_TRUE(fresh.dockDirty());
    fresh.date = QDate(2025, 12, 31);
    fresh.book = true;

    const Json data = fresh.dockData();
    EXPECT_EQ(revKeys(data),
              (std::vector<std::string>{
                  "import_id",    "document_type",  "direction", "nature",     "third_party_id", "create_third_party",
                  "detected_via", "date",           "due_date",  "book",       "push",           "force",
                  "number",       "communication",  "currency",  "tp_name",    "tp_vat",         "tp_enterprise",
                  "tp_address",   "tp_postal_code", "tp_city",   "tp_country", "tp_language",    "tp_iban",
                  "tp_bic",       "tp_email",       "tp_phone",  "lines"}));
    EXPECT_EQ(data["date"], "2025-12-31T00:00:00.000") << "no zone: the same day wherever it is read";

    // Same import and parties as before, so any difference between the two states could only come
    // from the draft.
    setup.draftData = data;
    ImportReviewState restored(setup);
    EXPECT_TRUE(restored.dockDirty()) << "a restored draft always asks";
    // Writing the restored state out again must give the same data, which catches a field that is
    // saved but not read back, or read under another key.
    EXPECT_EQ(restored.dockData(), data);
    EXPECT_EQ(restored.date, QDate(2025, 12, 31));
}

TEST(ImportReviewDraft, MalformedValues)
{
    ImportReviewSetup setup = revSetup(revImport(revExtraction()));
    setup.thirdParties = {revParty(8, "supplier", "Lupin", u"NL801234567B01"_s)};
    // Each value has the wrong type, an unknown word or the wrong format, except the import id,
    // push and force. None of them may make the restore fail; they are judged one by one.
    setup.draftData = revJson(R"({"import_id": 41, "document_type": "bill", "direction": "west", "nature": "x",
        "third_party_id": "8", "create_third_party": "yes", "book": 1, "push": true, "force": false,
        "date": "31/12/2025", "due_date": 7, "number": 12, "tp_country": "", "tp_language": "xx",
        "lines": []})");
    ImportReviewState state(std::move(setup));
    // Unknown words fall back on what the document said, here "invoice" and "purchase".
    EXPECT_EQ(state.documentType, u"invoice"_s);
    EXPECT_EQ(state.direction, u"purchase"_s);
    EXPECT_FALSE(state.nature);
    // Party 8 would also match by VAT number, but a draft that holds a value here decides, so the
    // match made on opening does not stay.
    EXPECT_FALSE(state.thirdParty) << "an id that is not an integer chooses nothing";
    EXPECT_FALSE(state.createThirdParty);
    EXPECT_FALSE(state.book);
    EXPECT_FALSE(state.push) << "not linked: push stays off";
    // Unlike the document type, an unreadable date does not fall back on the extracted 2025-03-12:
    // it is left empty, and the missing date then fails the checks before anything is sent.
    EXPECT_FALSE(state.date);
    EXPECT_FALSE(state.dueDate);
    // A number in a text field is kept as its text and not thrown away.
    EXPECT_EQ(state.number, u"12"_s);
    // An empty country gives way to the one from the VAT prefix, and the unknown language to the
    // setup's partyLanguage.
    EXPECT_EQ(state.tpCountry, u"NL"_s);
    EXPECT_EQ(state.tpLanguage, u"fr"_s);
    ASSERT_EQ(state.lines().lines().size(), 1u) << "an empty list keeps the extracted lines";
    EXPECT_EQ(state.lines().lines().front().description, u"Malt"_s);
}

TEST(ImportReviewRules, Confidence)
{
    // Values above 1 are read as percentages, so 87 becomes 0.87, and 0.5 is already a fraction.
    // The result is held between 0 and 1: 250 would be 2.5 and becomes 1, and -3 becomes 0. No
    // confidence stays none, which is different from 0.
    const struct {
        std::optional<JsonNumber> in;
        std::optional<double> out;
    } cases[] = {
        {JsonNumber(87), 0.87}, {JsonNumber(0.5), 0.5}, {JsonNumber(-3), 0.0}, {JsonNumber(250), 1.0}, {{}, {}}};
    for (const auto& c : cases) {
        const auto got = importreview::confidenceFraction(c.in);
        // Has to stop the test on a mismatch, since both optionals are dereferenced below on the
        // strength of it.
        ASSERT_EQ(got.has_value(), c.out.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.out);
        }
    }
}

} // namespace
