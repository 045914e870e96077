// The dossier list at a realistic size: an accountant who works for two firms and sees 300
// dossiers, most in one firm or the other and a few without a firm (granted to him in person).
// Kept apart from the firm and the accounts of seed.cpp, whose dossier counts other tests rely on.
//
// The two firms share a colleague (one person, one e-mail address, a member of each) and the
// first keeps a member who left (switched off, still listed); one dossier in twelve comes from
// the document platform, so the phone's lists show their linked marks among the others.
//
// Names, codes and numbers follow from the dossier's position alone, so every run seeds the same
// list. Names avoid the words the register searches of other tests look for.
#include "core/database.h"
#include "core/secrets.h"
#include "core/seed.h"

#include <array>
#include <cstdio>
#include <string>

namespace kvts {

namespace {

constexpr int kListDossiers = 300;
constexpr std::int64_t kFirstFirmId = 2;
constexpr std::int64_t kFirstDossierId = 1001;

constexpr std::array kSurnames{
    "Peeters",  "Janssens",  "Maes",      "Jacobs",   "Mertens",  "Willems",  "Claes",     "Goossens",
    "Wouters",  "Dumortier", "Lemaire",   "Hermans",  "Michiels", "Leclercq", "Verhoeven", "Renard",
    "Simon",    "Vermeulen", "Collard",   "Fontaine", "Coppens",  "Declercq", "Laurent",   "Pauwels",
    "Gilson",   "Thys",      "Moreau",    "Wauters",  "Dupont",   "Charlier", "Aerts",     "Lejeune",
    "Bertrand", "Noël",      "Van Acker", "Stevens",  "Mathieu",  "Delhaye",  "Smets",     "Hendrickx",
};
constexpr std::array kActivities{
    "Consult",  "Bouw",      "Transport", "Immo",         "Horeca",         "Design",    "Tech",    "Invest",
    "Services", "Logistics", "Pharma",    "Architecture", "Électricité",    "Plomberie", "Jardins", "Studio",
    "Atelier",  "Traiteur",  "Coiffure",  "Menuiserie",   "Kinésithérapie", "Optique",   "Fleurs",  "Sport",
};
// Legal form, the dossier's locale and pack follow the position; a null form is a dossier whose
// form the register never gave.
constexpr std::array<const char*, 8> kLegalForms{"SRL", "BV", "SA", "NV", "SC", "ASBL", "Personne physique", nullptr};
constexpr std::array kRegimes{"quarterly", "monthly", "quarterly", "franchise", "quarterly",
                              "exempt",    "yearly",  "monthly",   "quarterly"};
struct Place {
    const char* postalCode;
    const char* city;
};
constexpr std::array<Place, 10> kCities{{{"4000", "Liège"},
                                         {"5000", "Namur"},
                                         {"1000", "Bruxelles"},
                                         {"9000", "Gent"},
                                         {"2000", "Antwerpen"},
                                         {"6000", "Charleroi"},
                                         {"3000", "Leuven"},
                                         {"7000", "Mons"},
                                         {"8000", "Brugge"},
                                         {"1300", "Wavre"}}};

std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
    return buffer;
}


std::string upperAscii(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (c >= 'a' && c <= 'z')
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        else if (c >= 'A' && c <= 'Z')
            out.push_back(static_cast<char>(c));
    return out;
}

struct ListDossier {
    std::string name;
    std::string code;
    const char* legalForm;
    std::optional<std::string> enterprise;
    std::optional<std::string> vat;
    std::string pack;
    std::string locale;
    const char* regime;
    const char* postalCode;
    const char* city;
};

ListDossier planFor(int i)
{
    ListDossier d;
    const std::string surname = kSurnames[static_cast<std::size_t>(i) % kSurnames.size()];
    const std::string activity =
        kActivities[static_cast<std::size_t>(i * 7 + i / kSurnames.size()) % kActivities.size()];
    d.legalForm = kLegalForms[static_cast<std::size_t>(i) % kLegalForms.size()];
    d.name = surname + " " + activity
             + (d.legalForm && std::string(d.legalForm) != "Personne physique" ? std::string(" ") + d.legalForm
                                                                               : std::string());
    d.code = upperAscii(surname).substr(0, 4) + twoDigits(i);
    // One in nine has no VAT number: a French sole trader under the small-business exemption
    // (every Belgian dossier has its enterprise and VAT numbers).
    const bool withoutVat = i % 9 == 5;
    d.pack = withoutVat || i % 15 == 4 ? "FR" : i % 23 == 11 ? "LU" : "BE";
    d.locale = (i % 3 == 1) ? "nl" : "fr";
    d.regime = withoutVat ? "franchise" : kRegimes[static_cast<std::size_t>(i) % kRegimes.size()];
    const auto& place = kCities[static_cast<std::size_t>(i) % kCities.size()];
    d.postalCode = place.postalCode;
    d.city = place.city;
    if (!withoutVat) {
        const long long base = 71000000LL + i * 3761LL;
        if (d.pack == "BE") {
            d.enterprise = beEnterpriseNumber(base);
            d.vat = vatFromEnterpriseNumber(*d.enterprise);
        } else if (d.pack == "FR") {
            const long long siren = 812000000LL + i * 1117LL;
            char vat[24];
            std::snprintf(vat, sizeof vat, "FR%02lld%09lld", (12 + 3 * (siren % 97)) % 97, siren);
            d.vat = vat;
        } else {
            const long long six = 310000LL + i * 97LL;
            char vat[24];
            std::snprintf(vat, sizeof vat, "LU%06lld%02lld", six, six % 89);
            d.vat = vat;
        }
    }
    return d;
}

} // namespace

void seedDossierList(Database& db, SeedFacts& facts)
{
    // Both firms; the accountant is an administrator of the first and an encoder of the second,
    // working on every dossier of each.
    struct FirmPlan {
        const char* name;
        const char* city;
        const char* postalCode;
        const char* role;
    };
    const std::array<FirmPlan, 2> firms{FirmPlan{"Bureau Leroy & Associés", "Liège", "4000", "admin"},
                                        FirmPlan{"Comptabilité Meuse-Ardenne", "Dinant", "5500", "encoder"}};
    auto insertFirm = db.prepare(R"sql(
        INSERT INTO firms (id, public_token, name, country_code, locale, address, postal_code, city, source)
        VALUES (?, ?, ?, 'BE', 'fr', NULL, ?, ?, 'local');)sql");
    for (std::size_t f = 0; f < firms.size(); ++f) {
        const std::int64_t id = kFirstFirmId + static_cast<std::int64_t>(f);
        const std::string token = derivedToken("firm", id);
        insertFirm.with(id, token, firms[f].name, firms[f].postalCode, firms[f].city).run();
        insertFirm.reset();
        facts.listFirmTokens.push_back(token);
    }

    // The same password as every seeded account: its hash is copied, not computed again.
    db.prepare(R"sql(
        INSERT INTO users (name, email, password_salt, password_hash, locale, phone_country, country_code)
        SELECT 'Thomas Leroy', 'thomas.leroy@bureau-leroy.test', password_salt, password_hash, 'fr', 'BE', 'BE'
        FROM users WHERE id = ?;)sql")
        .with(facts.admin.id)
        .run();
    facts.listUser = SeedUser{db.lastInsertId(), "Thomas Leroy", "thomas.leroy@bureau-leroy.test"};
    auto member = db.prepare("INSERT INTO firm_members (firm_id, user_id, role, all_companies) VALUES (?, ?, ?, 1);");
    for (std::size_t f = 0; f < firms.size(); ++f) {
        member.with(kFirstFirmId + static_cast<std::int64_t>(f), facts.listUser.id, firms[f].role).run();
        member.reset();
    }

    // Colleagues: Élise works in both firms, Pierre left the first one.
    struct Colleague {
        const char* name;
        const char* email;
        std::int64_t firmId;
        const char* role;
        bool active;
    };
    const std::array<Colleague, 3> colleagues{
        Colleague{"Élise Renard", "elise.renard@bureau-leroy.test", kFirstFirmId, "manager", true},
        Colleague{"Élise Renard", "elise.renard@bureau-leroy.test", kFirstFirmId + 1, "encoder", true},
        Colleague{"Pierre Gillet", "pierre.gillet@bureau-leroy.test", kFirstFirmId, "encoder", false}};
    auto colleague = db.prepare(R"sql(
        INSERT INTO users (name, email, password_salt, password_hash, locale, phone_country, country_code)
        SELECT ?, ?, password_salt, password_hash, 'fr', 'BE', 'BE' FROM users WHERE id = ?;)sql");
    auto userByEmail = db.prepare("SELECT id FROM users WHERE email = ?;");
    auto colleagueMember = db.prepare(
        "INSERT INTO firm_members (firm_id, user_id, role, is_active, all_companies) VALUES (?, ?, ?, ?, 0);");
    for (const Colleague& c : colleagues) {
        userByEmail.with(std::string(c.email));
        std::int64_t userId = 0;
        if (userByEmail.step()) {
            userId = userByEmail.integer(0);
        } else {
            colleague.with(std::string(c.name), std::string(c.email), facts.admin.id).run();
            colleague.reset();
            userId = db.lastInsertId();
        }
        userByEmail.reset();
        colleagueMember.with(c.firmId, userId, std::string(c.role), c.active).run();
        colleagueMember.reset();
    }

    auto dossier = db.prepare(R"sql(
        INSERT INTO companies (id, public_token, firm_id, name, code, legal_form, enterprise_number, vat_number,
                               address, postal_code, city, country, country_pack, vat_regime, currency, locale,
                               source, settings)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, '{}');)sql");
    auto grant = db.prepare("INSERT INTO company_users (company_id, user_id, role) VALUES (?, ?, 'manager');");
    auto year = db.prepare(R"sql(
        INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed)
        VALUES (?, '2025', '2025-01-01', '2025-12-31', 0);)sql");
    auto period = db.prepare(R"sql(
        INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked)
        VALUES (?, ?, ?, ?, ?, 0);)sql");
    static constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    for (int i = 0; i < kListDossiers; ++i) {
        const ListDossier d = planFor(i);
        const std::int64_t id = kFirstDossierId + i;
        const std::string token = derivedToken("company", id);
        // Six dossiers belong to no firm; the rest go three to one firm for every two to the other.
        const bool withoutFirm = i % 50 == 17;
        std::optional<std::int64_t> firmId;
        if (!withoutFirm)
            firmId = kFirstFirmId + (i % 5 < 3 ? 0 : 1);
        const std::string address = std::string(d.postalCode) + " " + d.city;
        dossier
            .with(id, token, firmId, d.name, d.code,
                  d.legalForm ? std::optional<std::string>(d.legalForm) : std::nullopt, d.enterprise, d.vat, address,
                  d.postalCode, d.city, d.pack, d.pack, d.regime, d.locale, i % 12 == 7 ? "brevalund" : "manual")
            .run();
        dossier.reset();
        if (withoutFirm) {
            grant.with(id, facts.listUser.id).run();
            grant.reset();
        }
        year.with(id).run();
        year.reset();
        const std::int64_t yearId = db.lastInsertId();
        for (int m = 0; m < 12; ++m) {
            const std::string month = twoDigits(m + 1);
            period
                .with(yearId, m + 1, "2025-" + month, "2025-" + month + "-01",
                      "2025-" + month + "-" + std::to_string(kMonthDays[static_cast<std::size_t>(m)]))
                .run();
            period.reset();
        }
        facts.listDossiers.push_back(token);
    }
}

} // namespace kvts
