/*
 * Fills an empty schema with a fixed demonstration data set. Constant tables describe the dossiers
 * and the VAT codes, accounts and journals of three country packs, and Seeder::run walks them in
 * one transaction. Dossiers and grants are written first, then fiscal years, chart, parties and
 * books dossier by dossier, because parties need the chart's ids and entries need years, accounts
 * and parties; the Chart struct carries those ids along. Further seed functions follow on the same
 * database, and the ids and tokens gathered on the way are returned as SeedFacts. Ids, tokens and
 * amounts depend on positions in the dossier table.
 */
#include "core/seed.h"

#include "core/database.h"
#include "core/secrets.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace kvts {

namespace {

// ---------------------------------------------------------------------------------------
// Reference tables per country pack
// ---------------------------------------------------------------------------------------

struct VatSpec {
    const char* key; // how the tables below refer to the code
    const char* code;
    const char* labelFr;
    const char* labelNl;
    double rate;
    const char* direction;
    const char* nature;
    const char* description; // may be null
};

// One account of a pack's chart. vatKey names a VatSpec::key of the same pack, not its code;
// insertChart looks it up with at(), so a misspelt key throws std::out_of_range and stops the
// seeding instead of leaving the account without a default.
struct AccountSpec {
    const char* number;
    const char* labelFr;
    const char* labelNl;
    const char* vatKey; // default VAT code, may be null
};

// Roles of accounts and VAT codes that the generated books use.
struct ChartRoles {
    // The packs fill these members by position, and since they are all const char*, swapping two
    // values still compiles and books amounts to the wrong account. In the BE pack the row reads
    // 400000 for receivable, 440000 for payable, 411000 for vatDeductible and 451000 for vatDue.
    // The first nine must be numbers from the same pack's account list, the last three keys from
    // its VAT list.
    const char* receivable;
    const char* payable;
    const char* vatDeductible;
    const char* vatDue;
    const char* bank;
    const char* suspense;
    const char* purchase;
    const char* services;
    const char* sale;
    const char* saleVat;     // VAT key of an ordinary sale
    const char* intraVat;    // VAT key of an intra-community sale
    const char* purchaseVat; // VAT key of an ordinary purchase
};

// type must be unique within a pack, as Chart::journals is keyed by it and insertBooks finds its
// journals that way; a second journal of the same type would replace the first in that map. The
// codes of one language must differ too, because the table is UNIQUE on company and code.
struct JournalSpec {
    const char* type;
    const char* codeFr;
    const char* labelFr;
    const char* codeNl;
    const char* labelNl;
    const char* controlRole; // "receivable", "payable", "bank" or null
    bool isDefault;
};

struct PackSpec {
    const char* pack;
    std::vector<VatSpec> vatCodes;
    std::vector<AccountSpec> accounts;
    ChartRoles roles;
    std::vector<JournalSpec> journals;
};

// Shared by the three packs, each of which holds a copy. controlRole names a role instead of an
// account number, so "receivable" becomes 400000 in the BE chart, 411000 in the FR one and 401100
// in the LU one.
const std::vector<JournalSpec> kCommonJournals = {
    {"sale", "VEN", "Ventes", "VKP", "Verkopen", "receivable", true},
    {"purchase", "ACH", "Achats", "AKP", "Aankopen", "payable", true},
    {"sale_credit_note", "NCV", "Notes de crédit sur ventes", "CNV", "Creditnota's verkopen", "receivable", true},
    {"purchase_credit_note", "NCA", "Notes de crédit sur achats", "CNA", "Creditnota's aankopen", "payable", true},
    {"financial", "FIN", "Banque", "FIN", "Bank", "bank", true},
    {"miscellaneous", "OD", "Opérations diverses", "DIV", "Diverse verrichtingen", nullptr, true},
};

// Built on the first call and kept until the program ends, so packFor can hand out references that
// stay valid. The FR and LU rows repeat the French label in the Dutch column. Where key and code
// differ, as with V55 and V5.5, the key serves lookups in this code and the code is what the
// database stores.
const std::vector<PackSpec>& packs()
{
    static const std::vector<PackSpec> table = {
        {"BE",
         {
             {"V21", "V21", "Ventes 21 %", "Verkopen 21 %", 21, "sale", "standard", "Grille 03"},
             {"V12", "V12", "Ventes 12 %", "Verkopen 12 %", 12, "sale", "reduced", "Grille 02"},
             {"V6", "V6", "Ventes 6 %", "Verkopen 6 %", 6, "sale", "reduced", "Grille 01"},
             {"V0", "V0", "Ventes 0 %", "Verkopen 0 %", 0, "sale", "zero", "Grille 00"},
             {"VIC", "VIC", "Livraisons intracommunautaires", "Intracommunautaire leveringen", 0, "sale", "intra_eu",
              "Grille 46"},
             {"A21", "A21", "Achats 21 %", "Aankopen 21 %", 21, "purchase", "standard", "Grille 82"},
             {"A6", "A6", "Achats 6 %", "Aankopen 6 %", 6, "purchase", "reduced", nullptr},
             {"A0", "A0", "Achats 0 %", "Aankopen 0 %", 0, "purchase", "zero", nullptr},
         },
         {
             {"400000", "Clients", "Handelsdebiteuren", nullptr},
             {"411000", "TVA à récupérer", "Terug te vorderen btw", nullptr},
             {"440000", "Fournisseurs", "Leveranciers", nullptr},
             {"451000", "TVA à payer", "Te betalen btw", nullptr},
             {"499000", "Compte d'attente", "Wachtrekening", nullptr},
             {"550000", "Banque", "Bank", nullptr},
             {"570000", "Caisse", "Kas", nullptr},
             {"600000", "Achats de matières premières", "Aankopen van grondstoffen", "A21"},
             {"604000", "Achats de marchandises", "Aankopen van handelsgoederen", "A21"},
             {"610000", "Services et biens divers", "Diensten en diverse goederen", "A21"},
             {"700000", "Ventes", "Verkopen", "V21"},
         },
         {"400000", "440000", "411000", "451000", "550000", "499000", "604000", "610000", "700000", "V21", "VIC",
          "A21"},
         kCommonJournals},
        {"FR",
         {
             {"V20", "V20", "Ventes 20 %", "Ventes 20 %", 20, "sale", "standard", nullptr},
             {"V10", "V10", "Ventes 10 %", "Ventes 10 %", 10, "sale", "reduced", nullptr},
             {"V55", "V5.5", "Ventes 5,5 %", "Ventes 5,5 %", 5.5, "sale", "reduced", nullptr},
             {"V21R", "V2.1", "Ventes 2,1 %", "Ventes 2,1 %", 2.1, "sale", "super_reduced", nullptr},
             {"VIC", "VIC", "Livraisons intracommunautaires", "Livraisons intracommunautaires", 0, "sale", "intra_eu",
              nullptr},
             {"A20", "A20", "Achats 20 %", "Achats 20 %", 20, "purchase", "standard", nullptr},
             {"A55", "A5.5", "Achats 5,5 %", "Achats 5,5 %", 5.5, "purchase", "reduced", nullptr},
         },
         {
             {"401000", "Fournisseurs", "Fournisseurs", nullptr},
             {"411000", "Clients", "Clients", nullptr},
             {"445660", "TVA déductible sur ABS", "TVA déductible sur ABS", nullptr},
             {"445710", "TVA collectée", "TVA collectée", nullptr},
             {"471000", "Compte d'attente", "Compte d'attente", nullptr},
             {"512000", "Banque", "Banque", nullptr},
             {"530000", "Caisse", "Caisse", nullptr},
             {"607000", "Achats de marchandises", "Achats de marchandises", "A20"},
             {"626000", "Frais postaux et de télécommunications", "Frais postaux et de télécommunications", "A20"},
             {"707000", "Ventes de marchandises", "Ventes de marchandises", "V20"},
         },
         {"411000", "401000", "445660", "445710", "512000", "471000", "607000", "626000", "707000", "V20", "VIC",
          "A20"},
         kCommonJournals},
        {"LU",
         {
             {"V17", "V17", "Ventes 17 %", "Ventes 17 %", 17, "sale", "standard", nullptr},
             {"V14", "V14", "Ventes 14 %", "Ventes 14 %", 14, "sale", "intermediate", nullptr},
             {"V08", "V08", "Ventes 8 %", "Ventes 8 %", 8, "sale", "reduced", nullptr},
             {"V03", "V03", "Ventes 3 %", "Ventes 3 %", 3, "sale", "super_reduced", nullptr},
             {"VIC", "VIC", "Livraisons intracommunautaires", "Livraisons intracommunautaires", 0, "sale", "intra_eu",
              nullptr},
             {"A17", "A17", "Achats 17 %", "Achats 17 %", 17, "purchase", "standard", nullptr},
             {"A08", "A08", "Achats 8 %", "Achats 8 %", 8, "purchase", "reduced", nullptr},
         },
         {
             {"401100", "Clients", "Clients", nullptr},
             {"421611", "TVA en amont", "TVA en amont", nullptr},
             {"441100", "Fournisseurs", "Fournisseurs", nullptr},
             {"461411", "TVA en aval", "TVA en aval", nullptr},
             {"471000", "Compte d'attente", "Compte d'attente", nullptr},
             {"513100", "Banque", "Banque", nullptr},
             {"516000", "Caisse", "Caisse", nullptr},
             {"607100", "Achats de marchandises", "Achats de marchandises", "A17"},
             {"611000", "Loyers et charges locatives", "Loyers et charges locatives", "A17"},
             {"702100", "Ventes de marchandises", "Ventes de marchandises", "V17"},
         },
         {"401100", "441100", "421611", "461411", "513100", "471000", "607100", "611000", "702100", "V17", "VIC",
          "A17"},
         kCommonJournals},
    };
    return table;
}

// Returns a reference into the static table, not a copy. An unknown pack throws, since a dossier
// without accounts or VAT codes could not be given books.
const PackSpec& packFor(std::string_view pack)
{
    for (const auto& entry : packs())
        if (pack == entry.pack)
            return entry;
    throw std::logic_error("no seed tables for country pack " + std::string(pack));
}

// ---------------------------------------------------------------------------------------
// The dossiers
// ---------------------------------------------------------------------------------------

struct PartySpec {
    const char* name;
    const char* country;
    const char* city;
    const char* postalCode;
    // For a customer, "intra_eu" selects the zero-rated intra-community VAT code and other values
    // the ordinary sale code. For a supplier it has no influence on the code chosen. The text is
    // also stored as it stands.
    const char* vatStatus;
    bool naturalPerson;
};

// One dossier with its two customers and two suppliers. Its place in the table counts as much as
// its fields: the id is index + 1, the public token is derived from that id, run() grants access
// by index, and most seeded amounts grow with it. A row put in the middle would change the tokens,
// grants and amounts of the rows after it; one added at the end leaves the earlier rows as they
// are.
struct DossierSpec {
    const char* name;
    const char* code;
    const char* legalForm;
    const char* legalFormCode;
    const char* pack;
    const char* locale;
    const char* vatRegime;
    const char* street;
    const char* houseNumber;
    const char* postalCode;
    const char* city;
    const char* naceCode;
    const char* naceLabel;
    long registryBase;    // digits the enterprise and VAT numbers are made from
    int fiscalStartMonth; // 1 for calendar years
    PartySpec customers[2];
    PartySpec suppliers[2];
};

const std::vector<DossierSpec>& dossierSpecs()
{
    static const std::vector<DossierSpec> table = {
        {"Boulangerie Martin SRL",
         "BOUL",
         "SRL",
         "610",
         "BE",
         "fr",
         "quarterly",
         "Rue de Bruxelles",
         "12",
         "5000",
         "Namur",
         "10711",
         "Fabrication de pain et de pâtisserie fraîche",
         4521873,
         1,
         {{"Hôtel du Parc SA", "BE", "Namur", "5000", "subject", false},
          {"Bakkerij Visser BV", "NL", "Breda", "4811", "intra_eu", false}},
         {{"Moulins de Wallonie SA", "BE", "Gembloux", "5030", "subject", false},
          {"Énergie Sambre SRL", "BE", "Charleroi", "6000", "subject", false}}},
        {"Van den Berg Consulting BV",
         "VDB",
         "BV",
         "610",
         "BE",
         "nl",
         "monthly",
         "Korenmarkt",
         "7",
         "9000",
         "Gent",
         "70220",
         "Adviesbureaus op het gebied van bedrijfsbeheer",
         6723019,
         1,
         {{"Logistiek Vlaanderen NV", "BE", "Antwerpen", "2000", "subject", false},
          {"Consult Rhein GmbH", "DE", "Köln", "50667", "intra_eu", false}},
         {{"Kantoorpark Gent NV", "BE", "Gent", "9000", "subject", false},
          {"Telenet Zakelijk BV", "BE", "Mechelen", "2800", "subject", false}}},
        {"Garage Lambert SA",
         "GARL",
         "SA",
         "014",
         "BE",
         "fr",
         "quarterly",
         "Chaussée de Liège",
         "144",
         "4000",
         "Liège",
         "45201",
         "Entretien et réparation de véhicules automobiles légers",
         4418260,
         7,
         {{"Transports Hubert SRL", "BE", "Huy", "4500", "subject", false},
          {"Marc Renard", "BE", "Seraing", "4100", "not_subject", true}},
         {{"Pièces Auto Meuse SA", "BE", "Liège", "4020", "subject", false},
          {"Pneus Ardennes SRL", "BE", "Marche-en-Famenne", "6900", "subject", false}}},
        {"Brasserie De Smet BV",
         "BDS",
         "BV",
         "610",
         "BE",
         "nl",
         "monthly",
         "Grote Markt",
         "3",
         "8000",
         "Brugge",
         "11050",
         "Vervaardiging van bier",
         7835461,
         1,
         {{"Drankencentrale Brugge NV", "BE", "Brugge", "8000", "subject", false},
          {"Bierhandel Amsterdam BV", "NL", "Amsterdam", "1012", "intra_eu", false}},
         {{"Mouterij West BV", "BE", "Roeselare", "8800", "subject", false},
          {"Glas & Fles NV", "BE", "Kortrijk", "8500", "subject", false}}},
        {"Cabinet Dr Anne Dubois",
         "DUBO",
         "Personne physique",
         "001",
         "BE",
         "fr",
         "franchise",
         "Avenue Louise",
         "221",
         "1050",
         "Bruxelles",
         "86210",
         "Activités des médecins généralistes",
         8012347,
         1,
         {{"Mutualité Centrale SA", "BE", "Bruxelles", "1000", "subject", false},
          {"Paul Lefèvre", "BE", "Ixelles", "1050", "not_subject", true}},
         {{"Médical Supply SRL", "BE", "Wavre", "1300", "subject", false},
          {"Loyer Louise SA", "BE", "Bruxelles", "1050", "subject", false}}},
        {"Menuiserie Durand SARL",
         "MDUR",
         "SARL",
         "5499",
         "FR",
         "fr",
         "monthly",
         "Rue Mercière",
         "18",
         "69002",
         "Lyon",
         "16230",
         "Fabrication de charpentes et d'autres menuiseries",
         523419870,
         1,
         {{"Bâtir Rhône SAS", "FR", "Villeurbanne", "69100", "subject", false},
          {"Bois de Liège SA", "BE", "Liège", "4000", "intra_eu", false}},
         {{"Scierie du Jura SAS", "FR", "Besançon", "25000", "subject", false},
          {"Quincaillerie Lyonnaise SARL", "FR", "Lyon", "69003", "subject", false}}},
        {"Schmit Immobilier SARL",
         "SCHM",
         "SARL",
         "SARL",
         "LU",
         "fr",
         "quarterly",
         "Avenue de la Gare",
         "41",
         "1611",
         "Luxembourg",
         "68100",
         "Activités des marchands de biens immobiliers",
         247811,
         1,
         {{"Résidence Kirchberg SA", "LU", "Luxembourg", "1855", "subject", false},
          {"Immo Trier GmbH", "DE", "Trier", "54290", "intra_eu", false}},
         {{"Construction Weber SARL", "LU", "Esch-sur-Alzette", "4001", "subject", false},
          {"Enovos Services SA", "LU", "Strassen", "8009", "subject", false}}},
        // The documents inbox at a realistic size (documents/seed_documents_inbox.cpp adds its 1,200
        // documents). Its name sorts last, after the dossiers that lists show first.
        {"Vandamme Ateliers SRL",
         "VDAM",
         "SRL",
         "610",
         "BE",
         "fr",
         "quarterly",
         "Rue des Ateliers",
         "9",
         "1080",
         "Molenbeek-Saint-Jean",
         "25620",
         "Mécanique générale",
         5318264,
         1,
         {{"Domaine des Tilleuls SA", "BE", "Wavre", "1300", "subject", false},
          {"Rheinwerk Maschinen GmbH", "DE", "Aachen", "52062", "intra_eu", false}},
         {{"Quincaillerie Centrale SRL", "BE", "Anderlecht", "1070", "subject", false},
          {"Aciers du Hainaut SA", "BE", "La Louvière", "7100", "subject", false}}},
    };
    return table;
}

// ---------------------------------------------------------------------------------------
// Registry numbers with valid check digits, so validators later have real input
// ---------------------------------------------------------------------------------------

std::string digits(long long value, int width)
{
    char buffer[32];
    // The width is a minimum: 7 at width 2 gives "07", while 12345 at width 3 would come out whole
    // as five digits. Callers that need an exact length therefore reduce the value with a modulo
    // first.
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

} // namespace

// Belgian enterprise number "0xxx.xxx.xxx": eight digits, then 97 - (those mod 97).
std::string beEnterpriseNumber(long long base)
{
    // A Belgian enterprise number starts with 0 or 1: the first eight digits stay under 2e7.
    const long long eight = base % 20000000LL;
    // Traced for base 4521873: the eight digits are 04521873, the remainder mod 97 is 24, and the
    // check is 97 - 24 = 73, which gives 0452187373. The remainder runs from 0 to 96, so the check
    // lies between 01 and 97 and two digits are enough.
    const std::string all = digits(eight, 8) + digits(97 - eight % 97, 2);
    return all.substr(0, 4) + "." + all.substr(4, 3) + "." + all.substr(7, 3);
}

// Drops the dots and puts BE in front: 0452.187.373 gives BE0452187373. The input is not checked,
// and characters other than dots pass through. It sits outside the unnamed namespace, as
// beEnterpriseNumber does, so other source files can link to it.
std::string vatFromEnterpriseNumber(const std::string& enterpriseNumber)
{
    std::string out = "BE";
    for (char c : enterpriseNumber)
        if (c != '.')
            out.push_back(c);
    return out;
}

namespace {

// Belgian structured payment communication "+++ddd/dddd/ddddd+++": ten digits, then
// those mod 97 (97 when that is 0).
std::string structuredCommunication(long long base)
{
    const long long ten = base % 10000000000LL;
    // This is the remainder itself, not 97 minus it as in the enterprise number, so the two rules
    // must not be swapped. Writing 0 as 97 means the check is never 00.
    const long long check = ten % 97 == 0 ? 97 : ten % 97;
    const std::string all = digits(ten, 10) + digits(check, 2);
    // For 100001 the ten digits are 0000100001 and the remainder is 91, so the twelve digits
    // 000010000191 are printed as +++000/0100/00191+++.
    return "+++" + all.substr(0, 3) + "/" + all.substr(3, 4) + "/" + all.substr(7, 5) + "+++";
}

// French VAT number: key (12 + 3 * (SIREN mod 97)) mod 97, then the nine-digit SIREN.
std::string frVatNumber(long long siren) { return "FR" + digits((12 + 3 * (siren % 97)) % 97, 2) + digits(siren, 9); }

// Luxembourg VAT number: six digits, then those mod 89.
std::string luVatNumber(long long base)
{
    const long long six = base % 1000000LL;
    // For 247811 the remainder mod 89 is 35 and the result LU24781135. A remainder below 10 needs
    // the padding to two digits to keep the length fixed.
    return "LU" + digits(six, 6) + digits(six % 89, 2);
}

// Chooses the format by country. BE goes through the enterprise number, so the two numbers of a
// Belgian party agree when both are made from the same base. For FR, 523419870 leaves 13 mod 97,
// the key is 12 + 3 * 13 = 51, and the number is FR51523419870. For NL and DE the digits are the
// padded base, with no check digit worked out.
std::string vatNumberFor(const std::string& country, long long base)
{
    if (country == "BE")
        return vatFromEnterpriseNumber(beEnterpriseNumber(base));
    if (country == "FR")
        return frVatNumber(base % 1000000000LL);
    if (country == "LU")
        return luVatNumber(base);
    if (country == "NL")
        return "NL" + digits(base % 1000000000LL, 9) + "B01";
    if (country == "DE")
        return "DE" + digits(base % 1000000000LL, 9);
    return country + digits(base % 1000000000LL, 9);
}

// ---------------------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------------------

// Rounds cents x rate% to the cent, halves away from zero.
long long vatCents(long long netCents, double rate)
{
    // The rate in hundredths of a percent, so that the rest is whole-number arithmetic: 21 gives
    // 2100 and 5.5 gives 550. Adding 0.5 before the cast keeps a product just under a whole number
    // from being cut down by one; this holds for rates of zero or more.
    const long long basisPoints = static_cast<long long>(rate * 100.0 + 0.5);
    const long long scaled = netCents * basisPoints;
    // Integer division cuts towards zero, so half the divisor is added first, and a negative
    // amount is negated, rounded and negated back. 112550 cents at 21 % scales to 236355000,
    // exactly 23635.5 cents, and gives 23636; -112550 gives -23636.
    return scaled >= 0 ? (scaled + 5000) / 10000 : -((-scaled + 5000) / 10000);
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the array unchecked. February is the one month that depends
// on the year: 29 in 2024, 28 in 2025.
int daysIn(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Fixed width and year first, so comparing two dates as text orders them as dates. The SQL in
// fiscalYearFor depends on that.
std::string date(int year, int month, int day)
{
    return digits(year, 4) + "-" + digits(month, 2) + "-" + digits(day, 2);
}

const char* pick(const char* fr, const char* nl, const std::string& locale) { return locale == "nl" && nl ? nl : fr; }

// Ids of one dossier's chart, by account number and VAT key.
struct Chart {
    std::map<std::string, std::int64_t> accounts;
    std::map<std::string, std::int64_t> vatCodes;
    std::map<std::string, double> vatRates;
    std::map<std::string, std::int64_t> journals; // by type

    // at() throws std::out_of_range for a number the chart does not have, so a mistake in a pack's
    // roles shows at once and not as a line on a nonexistent account.
    std::int64_t account(const char* number) const { return accounts.at(number); }
};

// Holds the database and options for one seeding run. The insert methods write rows and many hand
// back ids or tokens that later steps need, so the order is fixed in run(). It can be used once
// per database: the first firm and the dossiers take fixed ids, with which a second run would
// collide.
class Seeder {
public:
    Seeder(Database& db, const SeedOptions& options) : m_db(db), m_options(options) {}

    SeedFacts run();

private:
    std::int64_t insertFirm();
    std::string insertDemoFirm(std::int64_t demoUserId);
    SeedUser insertUser(const char* name, const char* email, const char* locale, bool withPassword, bool totp,
                        bool demo, const char* phone);
    void addFirmMember(std::int64_t firmId, std::int64_t userId, const char* role, bool allCompanies);
    void grant(std::int64_t companyId, std::int64_t userId, const char* role);
    SeedDossier insertDossier(std::int64_t firmId, const DossierSpec& plan, int index);
    void insertFiscalYears(std::int64_t companyId, const DossierSpec& plan);
    Chart insertChart(std::int64_t companyId, const DossierSpec& plan);
    std::vector<std::int64_t> insertParties(std::int64_t companyId, const DossierSpec& plan, const Chart& chart,
                                            int index);
    void insertBooks(std::int64_t companyId, const DossierSpec& plan, const Chart& chart,
                     const std::vector<std::int64_t>& parties, int index, std::int64_t authorId);

    std::int64_t insertEntry(std::int64_t companyId, std::int64_t journalId, const std::string& entryDate,
                             const std::string& label, std::optional<std::int64_t> partyId,
                             std::optional<std::string> reference, std::int64_t authorId);
    void insertEntryLine(std::int64_t entryId, int position, std::int64_t accountId, long long debit, long long credit,
                         const std::string& label, std::optional<std::int64_t> partyId,
                         std::optional<std::string> letter = std::nullopt);
    std::int64_t insertDocument(std::int64_t companyId, const char* type, const char* direction, bool creditNote,
                                const std::string& number, const std::string& documentDate, const std::string& dueDate,
                                std::int64_t partyId, long long net, long long vat, const char* status,
                                const char* origin, bool paid);
    void insertDocumentLine(std::int64_t documentId, int position, const std::string& description, double quantity,
                            long long unitPrice, double rate, std::int64_t accountId);

    std::int64_t fiscalYearFor(std::int64_t companyId, const std::string& day);
    std::int64_t nextEntryNumber(std::int64_t journalId);

    Database& m_db;
    const SeedOptions& m_options;
};

SeedFacts Seeder::run()
{
    SeedFacts facts;
    // Opened before the first insert and committed after the last one. Outside a transaction
    // SQLite would commit each INSERT by itself, which is far slower for this many rows.
    Transaction transaction(m_db);

    facts.firmId = insertFirm();
    {
        auto q = m_db.prepare("SELECT public_token, name FROM firms WHERE id = ?;");
        q.with(facts.firmId).step();
        facts.firmToken = q.text(0);
        facts.firmName = q.text(1);
    }

    facts.admin =
        insertUser("Claire Delvaux", "claire.delvaux@fidu-delvaux.test", "fr", true, false, false, "+32 475 12 34 56");
    facts.collaborator = insertUser("Jan Peeters", "jan.peeters@fidu-delvaux.test", "nl", true, false, false, nullptr);
    facts.totpUser = insertUser("Sophie Martin", "sophie.martin@boulangerie-martin.test", "fr", true, true, false,
                                "+32 498 76 54 32");
    facts.demoUser = insertUser("Demo Kestravon", "demo@kestravon.test", "fr", false, false, true, nullptr);
    // The service offers text messages as a second factor account by account: not to Jan.
    m_db.prepare("UPDATE users SET sms_2fa_available = 0 WHERE id = ?;").with(facts.collaborator.id).run();

    addFirmMember(facts.firmId, facts.admin.id, "admin", true);
    addFirmMember(facts.firmId, facts.collaborator.id, "encoder", false);

    const auto& plans = dossierSpecs();
    // The dossiers are written before grants and books, because assign looks them up by index and
    // the second loop pairs plans[i] with facts.dossiers[i]. Both depend on this loop adding them
    // in table order.
    for (std::size_t i = 0; i < plans.size(); ++i)
        facts.dossiers.push_back(insertDossier(facts.firmId, plans[i], static_cast<int>(i)));

    // Index in the table above: 0-4 Belgian, 5 French, 6 Luxembourg, 7 the large documents inbox.
    auto assign = [&](std::vector<std::string>& into, std::int64_t userId, const char* role,
                      std::initializer_list<int> indexes) {
        // Writes the grant and notes the public token in the same step, so the list in the facts
        // matches the rows written here. at() throws if an index lies beyond the table.
        for (int index : indexes) {
            const auto& dossier = facts.dossiers.at(static_cast<std::size_t>(index));
            grant(dossier.id, userId, role);
            into.push_back(dossier.publicToken);
        }
    };
    assign(facts.collaboratorDossiers, facts.collaborator.id, "encoder", {0, 1, 5});
    assign(facts.totpUserDossiers, facts.totpUser.id, "manager", {0});
    assign(facts.demoDossiers, facts.demoUser.id, "reviewer", {3, 4});

    for (std::size_t i = 0; i < plans.size(); ++i) {
        const auto& plan = plans[i];
        const auto companyId = facts.dossiers[i].id;
        // The order of these calls matters: insertParties takes VAT code and account ids from the
        // chart, and insertBooks needs the chart, the party ids in their fixed order and a fiscal
        // year that covers the entry dates, or fiscalYearFor throws.
        insertFiscalYears(companyId, plan);
        const Chart chart = insertChart(companyId, plan);
        const auto parties = insertParties(companyId, plan, chart, static_cast<int>(i));
        insertBooks(companyId, plan, chart, parties, static_cast<int>(i), facts.admin.id);
    }

    // These run after the loop, so the dossiers, charts, parties and first entries are already
    // there. demoFirmToken is set after them, so a function in this group that read it would find
    // it still unset.
    seedDocumentFlows(m_db);
    seedDocumentsInbox(m_db, facts);
    seedBankRegister(m_db, facts);
    seedDuplicates(m_db, facts);
    seedWorkspaceItems(m_db, facts);
    seedDossierList(m_db, facts);
    seedEntryForms(m_db, facts);
    seedThirdPartyList(m_db, facts);
    seedBankFiles(m_db);
    seedYearBooks(m_db, facts);
    seedPartyFollowUp(m_db);
    seedFirmTeam(m_db, facts, m_options.password);
    facts.demoFirmToken = insertDemoFirm(facts.demoUser.id);
    transaction.commit();
    return facts;
}

std::int64_t Seeder::insertFirm()
{
    // Fixed, because the token is derived from it and both go into the same INSERT. insertDemoFirm
    // leaves the id to SQLite and so has to work in two steps.
    const std::int64_t id = 1;
    const std::string enterprise = beEnterpriseNumber(4630917);
    m_db.prepare(R"sql(
        INSERT INTO firms (id, public_token, name, enterprise_number, vat_number, country_code, locale, email,
                           phone, itaa_number, itaa_status, itaa_quality, address, postal_code, city, website,
                           is_partner, source)
        VALUES (?, ?, ?, ?, ?, 'BE', 'fr', ?, ?, ?, 'found', ?, ?, ?, ?, ?, 1, 'local');)sql")
        .with(id, derivedToken("firm", id), "Fiduciaire Delvaux & Associés", enterprise,
              vatFromEnterpriseNumber(enterprise), "contact@fidu-delvaux.test", "+32 81 22 33 44", "10.432.765",
              "Expert-comptable certifié", "Rue de Fer 24", "5000", "Namur", "https://fidu-delvaux.test")
        .run();
    return id;
}

// Seeded last, so that every other firm keeps its number: the firm a visitor of the
// demonstration runs, its bar showing a firm's actions as a real one does.
std::string Seeder::insertDemoFirm(std::int64_t demoUserId)
{
    const std::string enterprise = beEnterpriseNumber(7415260);
    // The empty token is a placeholder until the id is known. public_token is UNIQUE, so a second
    // firm inserted this way before the UPDATE below would be rejected.
    m_db.prepare(R"sql(
        INSERT INTO firms (public_token, name, enterprise_number, vat_number, country_code, locale, email, phone,
                           address, postal_code, city, source)
        VALUES ('', 'Cabinet Démo Kestravon', ?, ?, 'BE', 'fr', 'demo@kestravon.test', '+32 2 512 40 00',
                'Avenue Louise 54', '1050', 'Ixelles', 'local');)sql")
        .with(enterprise, vatFromEnterpriseNumber(enterprise))
        .run();
    // Read at once, as another INSERT on this connection would replace the value. The UPDATE that
    // follows does not affect it.
    const std::int64_t id = m_db.lastInsertId();
    const std::string token = derivedToken("firm", id);
    m_db.prepare("UPDATE firms SET public_token = ? WHERE id = ?;").with(token, id).run();
    // Its dossiers are assigned one by one (above), not every dossier of a firm.
    addFirmMember(id, demoUserId, "admin", false);
    return token;
}

SeedUser Seeder::insertUser(const char* name, const char* email, const char* locale, bool withPassword, bool totp,
                            bool demo, const char* phone)
{
    // Left empty for a user without a password, and the two columns then become NULL. Otherwise
    // hashPassword draws a new salt at each call, so users who share the same password still get
    // different hashes.
    std::optional<PasswordHash> password;
    if (withPassword)
        password = hashPassword(m_options.password);
    m_db.prepare(R"sql(
        INSERT INTO users (name, email, password_salt, password_hash, locale, is_demo, totp_enabled, phone,
                           phone_country, country_code)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'BE');)sql")
        .with(name, email, password ? std::optional(password->salt) : std::nullopt,
              password ? std::optional(password->hash) : std::nullopt, locale, demo, totp,
              phone ? std::optional<std::string>(phone) : std::nullopt,
              phone ? std::optional<std::string>("BE") : std::nullopt)
        .run();
    return SeedUser{m_db.lastInsertId(), name, email};
}

void Seeder::addFirmMember(std::int64_t firmId, std::int64_t userId, const char* role, bool allCompanies)
{
    m_db.prepare("INSERT INTO firm_members (firm_id, user_id, role, all_companies) VALUES (?, ?, ?, ?);")
        .with(firmId, userId, role, allCompanies)
        .run();
}

// Gives one user access to one dossier. The pair is the primary key, so an index listed twice in
// one assign call would fail here.
void Seeder::grant(std::int64_t companyId, std::int64_t userId, const char* role)
{
    m_db.prepare("INSERT INTO company_users (company_id, user_id, role) VALUES (?, ?, ?);")
        .with(companyId, userId, role)
        .run();
}

SeedDossier Seeder::insertDossier(std::int64_t firmId, const DossierSpec& plan, int index)
{
    // Table position 0 becomes id 1. Setting the id here, not leaving it to SQLite, lets the token
    // be derived before the INSERT and keeps it the same from run to run.
    const std::int64_t id = index + 1;
    const std::string pack = plan.pack;
    std::optional<std::string> enterprise;
    std::string vat;
    if (pack == "BE") {
        // A Belgian dossier derives its VAT number from the enterprise number: 4521873 gives
        // 0452.187.373 and BE0452187373. In the other packs the enterprise number stays NULL.
        enterprise = beEnterpriseNumber(plan.registryBase);
        vat = vatFromEnterpriseNumber(*enterprise);
    } else {
        vat = vatNumberFor(pack, plan.registryBase);
    }
    const std::string address =
        std::string(plan.street) + " " + plan.houseNumber + ", " + plan.postalCode + " " + plan.city;
    const std::string token = derivedToken("company", id);
    // One dossier comes from the document platform, so its linked tabs (messenger, cloud archive)
    // show; the others were made by hand.
    const std::string source = std::string_view(plan.code) == "BDS" ? "brevalund" : "manual";
    m_db.prepare(R"sql(
        INSERT INTO companies (id, public_token, firm_id, name, code, legal_form, legal_form_code,
                               enterprise_number, vat_number, address, street, house_number, postal_code, city,
                               country, country_pack, vat_regime, currency, locale, source, main_nace_code,
                               settings, company_sheet_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?, '{}', ?);)sql")
        .with(id, token, firmId, plan.name, plan.code, plan.legalForm, plan.legalFormCode, enterprise, vat, address,
              plan.street, plan.houseNumber, plan.postalCode, plan.city, pack, pack, plan.vatRegime, plan.locale,
              source, plan.naceCode, pack == "BE" ? std::optional<std::string>("2025-01-06T08:30:00Z") : std::nullopt)
        .run();
    // Position 0 holds the same code as main_nace_code in the row above. The primary key includes
    // the position, so further codes have to take other positions.
    m_db.prepare(R"sql(
        INSERT INTO company_nace (company_id, position, code, classification, label)
        VALUES (?, 0, ?, 'MAIN', ?);)sql")
        .with(id, plan.naceCode, plan.naceLabel)
        .run();
    return SeedDossier{id, token, plan.name, pack};
}

// The closed previous year (periods locked) and the open current one, twelve months each.
void Seeder::insertFiscalYears(std::int64_t companyId, const DossierSpec& plan)
{
    // Starts of 1 and 7 are in use. The last entry of insertBooks is dated 2025-03-31, so a start
    // in February or March would end the open year too early (a March start ends it on 2025-02-28)
    // and fiscalYearFor would throw; a start from April on still covers that date.
    const int startMonth = plan.fiscalStartMonth;
    struct Year {
        int startYear;
        bool closed;
    };
    // A calendar dossier keeps 2024 (closed) and 2025; one starting in July keeps
    // 2023-2024 (closed) and 2024-2025, so both hold the seeded books of early 2025.
    const int first = startMonth == 1 ? 2024 : 2023;
    for (const Year year : {Year{first, true}, Year{first + 1, false}}) {
        const int endYear = startMonth == 1 ? year.startYear : year.startYear + 1;
        // The month before the start: a July start ends in June of the following year. January
        // needs its own case because 1 - 1 would give month 0, which daysIn cannot index.
        const int endMonth = startMonth == 1 ? 12 : startMonth - 1;
        const std::string code = startMonth == 1 ? std::to_string(year.startYear)
                                                 : std::to_string(year.startYear) + "-" + std::to_string(endYear);
        // closed_at falls some four months after the year's end. An end month above 6 gives 30
        // April of the next year, so 2024-12-31 closes on 2025-04-30; an end in June gives 30
        // October of the same year, 2024-10-30 for the July dossier.
        m_db.prepare(R"sql(
            INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed, closed_at)
            VALUES (?, ?, ?, ?, ?, ?);)sql")
            .with(companyId, code, date(year.startYear, startMonth, 1),
                  date(endYear, endMonth, daysIn(endYear, endMonth)), year.closed,
                  year.closed ? std::optional<std::string>(
                      date(endYear + (endMonth > 6 ? 1 : 0), endMonth > 6 ? 4 : 10, 30) + "T16:00:00Z")
                              : std::nullopt)
            .run();
        // Must be read before the loop, as each period insert changes what lastInsertId() returns.
        const auto yearId = m_db.lastInsertId();
        auto insertPeriod = m_db.prepare(R"sql(
            INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked)
            VALUES (?, ?, ?, ?, ?, ?);)sql");
        for (int n = 0; n < 12; ++n) {
            // Counts on from the start month and wraps after December, and the division on the
            // next line moves the year at the same point. With a July start in 2024, n = 5 gives
            // month 12 of 2024 and n = 6 gives (6 + 6) % 12 + 1 = 1, in 2025. The period number
            // follows the fiscal year, so July is period 1.
            const int month = (startMonth - 1 + n) % 12 + 1;
            const int calendarYear = year.startYear + (startMonth - 1 + n) / 12;
            insertPeriod
                .with(yearId, n + 1, digits(month, 2) + "/" + std::to_string(calendarYear),
                      date(calendarYear, month, 1), date(calendarYear, month, daysIn(calendarYear, month)), year.closed)
                .run();
            // Clears the finished run so the statement can take the next month's values; SQLite
            // refuses to bind to a statement that has been stepped and not reset.
            insertPeriod.reset();
        }
    }
}

// Writes VAT codes, then accounts, then journals, since an account points to its default VAT code
// and a journal to its control account. The ids collected in chart spare the later steps a query.
Chart Seeder::insertChart(std::int64_t companyId, const DossierSpec& plan)
{
    const PackSpec& pack = packFor(plan.pack);
    const std::string locale = plan.locale;
    Chart chart;

    auto insertVat = m_db.prepare(R"sql(
        INSERT INTO vat_codes (company_id, code, label, rate, direction, nature, description)
        VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
    for (const auto& vat : pack.vatCodes) {
        insertVat
            .with(companyId, vat.code, pick(vat.labelFr, vat.labelNl, locale), vat.rate, vat.direction, vat.nature,
                  vat.description ? std::optional<std::string>(vat.description) : std::nullopt)
            .run();
        insertVat.reset();
        // Stored under the key and not the code, so the FR rate with code V5.5 is found as "V55".
        // Resetting the statement beforehand does not change the last insert id.
        chart.vatCodes[vat.key] = m_db.lastInsertId();
        chart.vatRates[vat.key] = vat.rate;
    }

    auto insertAccount = m_db.prepare(R"sql(
        INSERT INTO accounts (company_id, number, label, default_vat_code_id) VALUES (?, ?, ?, ?);)sql");
    for (const auto& account : pack.accounts) {
        insertAccount
            .with(companyId, account.number, pick(account.labelFr, account.labelNl, locale),
                  account.vatKey ? std::optional(chart.vatCodes.at(account.vatKey)) : std::nullopt)
            .run();
        insertAccount.reset();
        chart.accounts[account.number] = m_db.lastInsertId();
    }

    const ChartRoles& roles = pack.roles;
    // Translates a journal's role into an account id of this chart. A null role gives NULL, as for
    // the miscellaneous journal. Text other than "receivable" or "payable" ends at the bank
    // account, so a new role needs its own branch.
    auto controlAccount = [&](const char* role) -> std::optional<std::int64_t> {
        if (!role)
            return std::nullopt;
        const std::string_view r = role;
        if (r == "receivable")
            return chart.account(roles.receivable);
        if (r == "payable")
            return chart.account(roles.payable);
        return chart.account(roles.bank);
    };
    auto insertJournal = m_db.prepare(R"sql(
        INSERT INTO journals (company_id, code, label, type, control_account_id, iban, is_default)
        VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
    for (const auto& journal : pack.journals) {
        // Just the financial journal carries an IBAN; the others store NULL. A pack other than BE
        // or FR takes the LU number, so a new pack needs its own case.
        const bool financial = std::string_view(journal.type) == "financial";
        std::optional<std::string> iban;
        if (financial)
            iban = std::string(plan.pack) == "BE"   ? "BE71 0961 2345 6769"
                   : std::string(plan.pack) == "FR" ? "FR76 3000 6000 0112 3456 7890 189"
                                                    : "LU28 0019 4006 4475 0000";
        insertJournal
            .with(companyId, pick(journal.codeFr, journal.codeNl, locale),
                  pick(journal.labelFr, journal.labelNl, locale), journal.type, controlAccount(journal.controlRole),
                  iban, journal.isDefault)
            .run();
        insertJournal.reset();
        chart.journals[journal.type] = m_db.lastInsertId();
    }
    return chart;
}

// Returns the ids in the order customer, customer, supplier, supplier, which insertBooks reads by
// position. One prepared INSERT is shared by the four calls of add and reset after each.
std::vector<std::int64_t> Seeder::insertParties(std::int64_t companyId, const DossierSpec& plan, const Chart& chart,
                                                int index)
{
    const PackSpec& pack = packFor(plan.pack);
    std::vector<std::int64_t> ids;
    auto insert = m_db.prepare(R"sql(
        INSERT INTO third_parties (company_id, type, code, name, vat_number, country, iban, email, address,
                                   postal_code, city, language, vat_status, payment_terms_days,
                                   is_natural_person, default_vat_code_id, default_account_id,
                                   enterprise_number, vies_valid, vies_checked_at, activity_status)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);)sql");

    auto add = [&](const PartySpec& party, const char* type, int number) {
        const bool customer = std::string_view(type) == "customer";
        const std::string country = party.country;
        const long long base = plan.registryBase * 10 + number * 7919 + index * 104729;
        std::optional<std::string> vat;
        std::optional<std::string> enterprise;
        // A private person gets neither number. vat stays empty, and from that the INSERT below
        // derives a NULL vies_valid, a NULL check time and the status "unknown". The enterprise
        // number is for Belgian parties alone.
        if (!party.naturalPerson) {
            vat = vatNumberFor(country, base);
            if (country == "BE")
                enterprise = beEnterpriseNumber(base);
        }
        // C0001 for the first customer, F0002 for the second supplier. Both kinds count from 1, so
        // the letter is what keeps their codes apart.
        const std::string code = std::string(customer ? "C" : "F") + digits(number, 4);
        const auto vatKey =
            customer ? (std::string_view(party.vatStatus) == "intra_eu" ? pack.roles.intraVat : pack.roles.saleVat)
                     : pack.roles.purchaseVat;
        // Suppliers alternate: number 1 is odd and gets the goods account, number 2 the services
        // account, 604000 and 610000 in the BE pack. insertBooks uses the same accounts for the
        // documents of these two suppliers.
        const auto account = customer ? chart.account(pack.roles.sale)
                                      : chart.account(number % 2 ? pack.roles.purchase : pack.roles.services);
        // Builds the mail domain from the name. ASCII letters are lowered and digits kept; spaces,
        // signs and the bytes of accented UTF-8 letters are dropped, so "Énergie" becomes "nergie"
        // and the result stays plain ASCII.
        std::string slug;
        for (char c : std::string_view(party.name)) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                slug.push_back(c);
            else if (c >= 'A' && c <= 'Z')
                slug.push_back(static_cast<char>(c - 'A' + 'a'));
            if (slug.size() >= 16)
                break;
        }
        insert
            .with(companyId, type, code, party.name, vat, country,
                  country == "BE" ? std::optional<std::string>("BE68 5390 0754 70" + digits(number, 2)) : std::nullopt,
                  "compta@" + slug + ".test", "Rue du Commerce " + std::to_string(number), party.postalCode, party.city,
                  std::string(plan.locale), party.vatStatus, customer ? 30 : 60, party.naturalPerson,
                  chart.vatCodes.at(vatKey), account, enterprise, vat ? std::optional<bool>(true) : std::nullopt,
                  vat ? std::optional<std::string>("2025-01-02T07:00:00Z") : std::nullopt, vat ? "active" : "unknown")
            .run();
        insert.reset();
        ids.push_back(m_db.lastInsertId());
    };
    add(plan.customers[0], "customer", 1);
    add(plan.customers[1], "customer", 2);
    add(plan.suppliers[0], "supplier", 1);
    add(plan.suppliers[1], "supplier", 2);
    return ids;
}

// Documents and entries of early 2025: a booked and paid sale, a pending intra-community
// sale, a booked purchase, a pending purchase, a pending credit note, the bank entry that
// settles the sale, and one miscellaneous entry.
void Seeder::insertBooks(std::int64_t companyId, const DossierSpec& plan, const Chart& chart,
                         const std::vector<std::int64_t>& parties, int index, std::int64_t authorId)
{
    const PackSpec& pack = packFor(plan.pack);
    const ChartRoles& r = pack.roles;
    const std::int64_t customer = parties[0];
    const std::int64_t foreignCustomer = parties[1];
    const std::int64_t supplier = parties[2];
    const std::int64_t otherSupplier = parties[3];
    const bool nl = std::string_view(plan.locale) == "nl";
    const std::string prefix = plan.code;

    const double saleRate = chart.vatRates.at(r.saleVat);
    const double purchaseRate = chart.vatRates.at(r.purchaseVat);

    // 1. Sale, booked and paid.
    const long long saleNet = 100000 + index * 12550;
    // For the first dossier 100000 net at 21 % gives 21000 VAT and 121000 gross. The gross is the
    // sum of the two parts and not rounded on its own, which keeps the entry below in balance to
    // the cent.
    const long long saleVat = vatCents(saleNet, saleRate);
    const long long saleGross = saleNet + saleVat;
    const std::string saleNumber = prefix + "-2025-0001";
    const auto saleDoc = insertDocument(companyId, "invoices", "sale", false, saleNumber, "2025-01-15", "2025-02-14",
                                        customer, saleNet, saleVat, "booked", "kestravon", true);
    insertDocumentLine(saleDoc, 1, nl ? "Prestaties januari" : "Prestations de janvier", 1, saleNet, saleRate,
                       chart.account(r.sale));
    const auto saleEntry = insertEntry(companyId, chart.journals.at("sale"), "2025-01-15",
                                       (nl ? "Factuur " : "Facture ") + saleNumber, customer, saleNumber, authorId);
    // One debit against two credits: 121000 on the receivable, 100000 on sales and 21000 on VAT
    // due. insertEntryLine does not check the balance, so it has to hold here. The letter A pairs
    // this line with the bank entry's receivable line further down.
    insertEntryLine(saleEntry, 1, chart.account(r.receivable), saleGross, 0, saleNumber, customer, "A");
    insertEntryLine(saleEntry, 2, chart.account(r.sale), 0, saleNet, saleNumber, std::nullopt);
    insertEntryLine(saleEntry, 3, chart.account(r.vatDue), 0, saleVat, saleNumber, std::nullopt);
    // Document and entry point to each other, so both rows are inserted first and then linked by
    // these two updates. The due date is filled in at the same time because insertEntry does not
    // set it.
    m_db.prepare("UPDATE documents SET journal_entry_id = ? WHERE id = ?;").with(saleEntry, saleDoc).run();
    m_db.prepare("UPDATE journal_entries SET document_id = ?, due_date = '2025-02-14' WHERE id = ?;")
        .with(saleDoc, saleEntry)
        .run();

    // 2. Intra-community sale, not yet booked.
    const long long intraNet = 240000 + index * 5000;
    const auto intraDoc = insertDocument(companyId, "invoices", "sale", false, prefix + "-2025-0002", "2025-02-03",
                                         "2025-03-05", foreignCustomer, intraNet, 0, "pending", "kestravon", false);
    // Four units at a quarter of the net: 240000 / 4 = 60000. The division leaves no remainder, as
    // both 240000 and the step of 5000 are multiples of 4; other figures could make the line total
    // differ from the document's net.
    insertDocumentLine(intraDoc, 1, nl ? "Levering goederen" : "Livraison de marchandises", 4, intraNet / 4, 0,
                       chart.account(r.sale));

    // 3. Purchase, booked, not paid.
    const long long purchaseNet = 45000 + index * 3320;
    const long long purchaseVat = vatCents(purchaseNet, purchaseRate);
    const std::string purchaseNumber = "F-" + digits(88000 + index * 17, 6);
    const auto purchaseDoc =
        insertDocument(companyId, "purchases", "purchase", false, purchaseNumber, "2025-01-20", "2025-03-21", supplier,
                       purchaseNet, purchaseVat, "booked", "brevalund", false);
    insertDocumentLine(purchaseDoc, 1, nl ? "Grondstoffen" : "Matières premières", 10, purchaseNet / 10, purchaseRate,
                       chart.account(r.purchase));
    const auto purchaseEntry =
        insertEntry(companyId, chart.journals.at("purchase"), "2025-01-20",
                    (nl ? "Aankoop " : "Achat ") + purchaseNumber, supplier, purchaseNumber, authorId);
    // The reverse of the sale: cost and deductible VAT on the debit side, the supplier on the
    // credit side, 45000 + 9450 = 54450 for the first dossier. No letter is given, as no payment
    // is booked against it here.
    insertEntryLine(purchaseEntry, 1, chart.account(r.purchase), purchaseNet, 0, purchaseNumber, std::nullopt);
    insertEntryLine(purchaseEntry, 2, chart.account(r.vatDeductible), purchaseVat, 0, purchaseNumber, std::nullopt);
    insertEntryLine(purchaseEntry, 3, chart.account(r.payable), 0, purchaseNet + purchaseVat, purchaseNumber, supplier);
    m_db.prepare("UPDATE documents SET journal_entry_id = ? WHERE id = ?;").with(purchaseEntry, purchaseDoc).run();
    m_db.prepare("UPDATE journal_entries SET document_id = ?, due_date = '2025-03-21' WHERE id = ?;")
        .with(purchaseDoc, purchaseEntry)
        .run();

    // 4. Purchase waiting in the inbox.
    const long long servicesNet = 12000 + index * 1000;
    const long long servicesVat = vatCents(servicesNet, purchaseRate);
    const auto pendingDoc =
        insertDocument(companyId, "purchases", "purchase", false, "INV-" + digits(5100 + index, 5), "2025-02-25",
                       "2025-03-27", otherSupplier, servicesNet, servicesVat, "pending", "brevalund", false);
    insertDocumentLine(pendingDoc, 1, nl ? "Abonnement februari" : "Abonnement février", 1, servicesNet, purchaseRate,
                       chart.account(r.services));

    // 5. Credit note on the first sale, waiting.
    const long long creditNet = 10000;
    // A credit note's amounts are stored as positive cents, 10000 net and 2100 VAT in the BE pack;
    // is_credit_note and the type carry the sense.
    const long long creditVat = vatCents(creditNet, saleRate);
    const auto creditDoc =
        insertDocument(companyId, "credit-notes", "sale", true, prefix + "-NC-2025-0001", "2025-03-05", "2025-04-04",
                       customer, creditNet, creditVat, "pending", "kestravon", false);
    insertDocumentLine(creditDoc, 1, nl ? "Korting januari" : "Remise sur janvier", 1, creditNet, saleRate,
                       chart.account(r.sale));

    // 6. Bank entry that settles the first sale (lettered with it).
    const auto bankEntry = insertEntry(companyId, chart.journals.at("financial"), "2025-02-10",
                                       (nl ? "Betaling " : "Paiement ") + saleNumber, customer, std::nullopt, authorId);
    // Bank debited and receivable credited for the full gross of the first sale, 121000 in the
    // first dossier. With the same party and the letter A on both receivable lines, the invoice is
    // settled to zero.
    insertEntryLine(bankEntry, 1, chart.account(r.bank), saleGross, 0, saleNumber, std::nullopt);
    insertEntryLine(bankEntry, 2, chart.account(r.receivable), 0, saleGross, saleNumber, customer, "A");

    // 7. A miscellaneous entry without VAT.
    const auto miscEntry = insertEntry(companyId, chart.journals.at("miscellaneous"), "2025-03-31",
                                       nl ? "Regularisatie" : "Régularisation", std::nullopt, std::nullopt, authorId);
    insertEntryLine(miscEntry, 1, chart.account(r.services), 12000, 0, nl ? "Regularisatie" : "Régularisation",
                    std::nullopt);
    insertEntryLine(miscEntry, 2, chart.account(r.suspense), 0, 12000, nl ? "Regularisatie" : "Régularisation",
                    std::nullopt);
}

std::int64_t Seeder::fiscalYearFor(std::int64_t companyId, const std::string& day)
{
    // Compares dates as text, with both bounds included, so an entry on the last day of a year is
    // found. The two years insertFiscalYears makes do not overlap; the ORDER BY would settle the
    // choice if that changed.
    auto q = m_db.prepare(R"sql(
        SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= ? AND ends_on >= ? ORDER BY id LIMIT 1;)sql");
    if (!q.with(companyId, day, day).step())
        throw std::logic_error("seeded entry outside every fiscal year: " + day);
    return q.integer(0);
}

std::int64_t Seeder::nextEntryNumber(std::int64_t journalId)
{
    // MAX over no rows is NULL, which COALESCE turns into 0, so a journal's first entry is number
    // 1. Numbers run on across fiscal years, since the query does not look at the year.
    auto q = m_db.prepare("SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ?;");
    q.with(journalId).step();
    return q.integer(0);
}

std::int64_t Seeder::insertEntry(std::int64_t companyId, std::int64_t journalId, const std::string& entryDate,
                                 const std::string& label, std::optional<std::int64_t> partyId,
                                 std::optional<std::string> reference, std::int64_t authorId)
{
    // The year and the number are looked up while the values are bound, before the new row exists;
    // reading the number afterwards would count the entry itself. due_date and document_id stay
    // NULL for the caller to fill in.
    m_db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, reference,
                                     third_party_id, status, posted_at, created_by)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?);)sql")
        .with(companyId, journalId, fiscalYearFor(companyId, entryDate), nextEntryNumber(journalId), entryDate, label,
              reference, partyId, entryDate + "T09:00:00Z", authorId)
        .run();
    return m_db.lastInsertId();
}

void Seeder::insertEntryLine(std::int64_t entryId, int position, std::int64_t accountId, long long debit,
                             long long credit, const std::string& label, std::optional<std::int64_t> partyId,
                             std::optional<std::string> letter)
{
    // Amounts are cents, with the unused side passed as 0. The lines in insertBooks carry a party
    // on receivable and payable accounts and none on the others.
    m_db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label,
                                 reconciliation_code, third_party_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?);)sql")
        .with(entryId, position, accountId, debit, credit, label, letter, partyId)
        .run();
}

std::int64_t Seeder::insertDocument(std::int64_t companyId, const char* type, const char* direction, bool creditNote,
                                    const std::string& number, const std::string& documentDate,
                                    const std::string& dueDate, std::int64_t partyId, long long net, long long vat,
                                    const char* status, const char* origin, bool paid)
{
    // The next number within the dossier, used for the external id and the payment communication:
    // the first document of dossier 1 becomes ext-1-001. It comes from a row count, so it must be
    // read before the INSERT, and deleting documents in between would make it repeat.
    auto countQuery = m_db.prepare("SELECT COUNT(*) + 1 FROM documents WHERE company_id = ?;");
    countQuery.with(companyId).step();
    const long long sequence = countQuery.integer(0);
    const std::string externalId = "ext-" + std::to_string(companyId) + "-" + digits(sequence, 3);
    auto packQuery = m_db.prepare("SELECT country_pack FROM companies WHERE id = ?;");
    packQuery.with(companyId).step();
    std::optional<std::string> communication;
    // Belgian documents on the sale side get a structured communication, credit notes included.
    // Dossier 1 and sequence 1 give 1 * 100000 + 1 = 100001. From a sequence of 100000 on, the sum
    // would run into the next dossier's range.
    if (std::string_view(direction) == "sale" && packQuery.text(0) == "BE")
        communication = structuredCommunication(companyId * 100000 + sequence);
    m_db.prepare(R"sql(
        INSERT INTO documents (company_id, external_id, type, direction, is_credit_note, number, document_date,
                               due_date, communication, currency, amount_net_cents, amount_vat_cents,
                               amount_gross_cents, is_paid, third_party_id, status, origin, created_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?, ?, ?, ?, ?);)sql")
        .with(companyId, externalId, type, direction, creditNote, number, documentDate, dueDate, communication, net,
              vat, net + vat, paid, partyId, status, origin, documentDate + "T08:00:00Z")
        .run();
    return m_db.lastInsertId();
}

void Seeder::insertDocumentLine(std::int64_t documentId, int position, const std::string& description, double quantity,
                                long long unitPrice, double rate, std::int64_t accountId)
{
    // The line's net is quantity times unit price, rounded to the cent by adding 0.5 before the
    // cast, which suits amounts of zero or more; 10 x 4500 gives 45000. The document's own totals
    // are not updated, so the caller's lines have to add up to them.
    m_db.prepare(R"sql(
        INSERT INTO document_lines (document_id, position, description, quantity, unit_price_cents, tax_rate,
                                    amount_net_cents, account_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?);)sql")
        .with(documentId, position, description, quantity, unitPrice, rate,
              static_cast<long long>(quantity * static_cast<double>(unitPrice) + 0.5), accountId)
        .run();
}

} // namespace

const SeedDossier* SeedFacts::dossier(const std::string& publicToken) const
{
    // The pointer leads into the dossiers vector, so it is valid as long as this SeedFacts lives
    // and nothing is added to that vector. Null means that no dossier has the token.
    for (const auto& d : dossiers)
        if (d.publicToken == publicToken)
            return &d;
    return nullptr;
}

// Needs the tables of createSchema in place and free of rows, as the firm and dossiers take ids
// from 1. The Seeder keeps references to both arguments and lives until the end of this statement,
// long enough for the facts to be returned by value.
SeedFacts seedDemoData(Database& db, const SeedOptions& options) { return Seeder(db, options).run(); }

} // namespace kvts
