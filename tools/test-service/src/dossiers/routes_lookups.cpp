// Register look-ups at account level and under a dossier: a company's official sheet by
// number, company search, VAT number check, the quick check of a hit (dossier only),
// and street and city completion. The "register" is the seeded dossiers plus a few
// Belgian streets and cities.
#include "dossiers/company_register.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace kvts {

using namespace workspace;

namespace {

// Brings a number to one comparable form: separators drop out and letters become capitals, so "be
// 0403.170.701" and "BE0403170701" both give "BE0403170701". Text with no letter or digit gives an
// empty string, which the callers test for.
std::string digitsAndLetters(std::string_view text)
{
    std::string out;
    // The casts to unsigned char are needed because the <cctype> functions are undefined for
    // negative values, which the bytes of accented UTF-8 text can have.
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// Companies the register knows besides the seeded dossiers: Belgian, French and Luxembourg
// ones with valid numbers, so searches and number look-ups find something by name and number.
const std::vector<RegisterEntry>& seededRegister()
{
    // Built on the first call and kept, so the returned reference stays valid. The rows stop
    // before the ninth field, the dossier id that registerEntries fills from the database.
    static const std::vector<RegisterEntry> entries = {
        {"Boulangerie Dumont", "0403.170.701", "BE0403170701", "BE", "5000", "Namur", "Rue de Fer", "12"},
        {"Brasserie du Lion", "0417.497.106", "BE0417497106", "BE", "1000", "Bruxelles", "Rue Neuve", "45"},
        {"Atelier Lambert", "0202.239.951", "BE0202239951", "BE", "4000", "Liège", "Chaussée de Liège", "3"},
        {"Korenmarkt Koffie", "0448.826.918", "BE0448826918", "BE", "9000", "Gent", "Korenmarkt", "7"},
        {"Louise Conseil", "0464.942.081", "BE0464942081", "BE", "1050", "Ixelles", "Avenue Louise", "231"},
        {"Dumont Transports", "0860.211.341", "BE0860211341", "BE", "5000", "Namur", "Rue de Bruxelles", "88"},
        {"Société Générale Distribution", "", "FR83404833048", "FR", "75009", "Paris", "Boulevard Haussmann", "29"},
        {"Boulangerie Parisienne", "", "FR40303265045", "FR", "75011", "Paris", "Rue Oberkampf", "5"},
        {"Atelier Lyonnais", "", "FR27552032534", "FR", "69002", "Lyon", "Rue de la République", "14"},
        {"Luxembourg Fiduciaire", "", "LU15027442", "LU", "1855", "Luxembourg", "Avenue J.F. Kennedy", "35"},
        {"Moselle Logistique", "", "LU20165772", "LU", "5201", "Sandweiler", "Rue de Remich", "2"},
        {"Kirchberg Conseil", "", "LU10000356", "LU", "1736", "Luxembourg", "Rue Heienhaff", "5"},
    };
    return entries;
}

// Dossiers come first, in id order, then the seeded companies. That order matters to
// findRegisteredCompany, which returns the first match: a dossier wins over a seeded company with
// the same number. A dossier with neither number is left out, and nulls become empty strings.
std::vector<RegisterEntry> registerEntries(Database& db)
{
    auto q = db.prepare(R"sql(
        SELECT name, enterprise_number, vat_number, country_pack, postal_code, city, street, house_number, id
        FROM companies WHERE enterprise_number IS NOT NULL OR vat_number IS NOT NULL ORDER BY id;)sql");
    std::vector<RegisterEntry> out;
    while (q.step())
        out.push_back({q.text(0), q.textOrNull(1).value_or(""), q.textOrNull(2).value_or(""), q.text(3),
                       q.textOrNull(4).value_or(""), q.textOrNull(5).value_or(""), q.textOrNull(6).value_or(""),
                       q.textOrNull(7).value_or(""), q.integer(8)});
    for (const auto& e : seededRegister())
        out.push_back(e);
    return out;
}

// An empty string means "not known" inside the register, and the client gets null for it.
Json orNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json sheetJson(const RegisterEntry& e, const std::string& language)
{
    return {{"name", e.name},
            {"enterprise_number", orNull(e.enterpriseNumber)},
            {"enterprise_number_formatted", orNull(e.enterpriseNumber)},
            {"vat_number", orNull(e.vatNumber)},
            {"status", activeRegisterStatus(language)},
            {"address",
             {{"street", orNull(e.street)},
              {"house_number", orNull(e.houseNumber)},
              {"postal_code", orNull(e.postalCode)},
              {"city", orNull(e.city)},
              {"country", e.country}}},
            {"nace_codes", Json::array()},
            {"source", "companysearch"}};
}

// One line of the search results. The identifier is the enterprise number or, for companies
// without one, the VAT number: "Atelier Lyonnais" gets "FR27552032534". The company look-up
// accepts either, so a client can pass the identifier straight back.
Json hitJson(const RegisterEntry& e, const std::string& language)
{
    return {{"identifier", orNull(e.enterpriseNumber.empty() ? e.vatNumber : e.enterpriseNumber)},
            {"name", e.name},
            {"country", e.country},
            {"enterprise_number", orNull(e.enterpriseNumber)},
            {"vat_number", orNull(e.vatNumber)},
            {"status", activeRegisterStatus(language)},
            {"address", {{"postal_code", orNull(e.postalCode)}, {"city", orNull(e.city)}, {"country", e.country}}}};
}

// Only the Dutch names may be null, and orNullC and the filters allow for that. The French names
// and the postal code go unchecked into strings, so they must be set.
struct Street {
    const char* fr;
    const char* nl;
    const char* postalCode;
    const char* cityFr;
    const char* cityNl;
};

// Several streets may share a city, as the two in Namur do; the city look-up removes the repeats.
const std::vector<Street> kStreets = {
    {"Rue de Bruxelles", "Brusselsestraat", "5000", "Namur", "Namen"},
    {"Rue de Fer", "Ijzerstraat", "5000", "Namur", "Namen"},
    {"Avenue Louise", "Louizalaan", "1050", "Ixelles", "Elsene"},
    {"Rue Neuve", "Nieuwstraat", "1000", "Bruxelles", "Brussel"},
    {"Chaussée de Liège", nullptr, "4000", "Liège", "Luik"},
    {"Korenmarkt", "Korenmarkt", "9000", "Gand", "Gent"},
};

// A std::string or Json text must not be built from a null pointer, hence the test before the
// conversion.
Json orNullC(const char* text) { return text ? Json(text) : Json(nullptr); }

// Registers one answer under two paths: at account level it needs a session, under a dossier it
// needs access to that dossier. The answer runs only once the check has passed. It is copied into
// both handlers, while the context is held by reference and must outlive the router's handlers.
void inBothScopes(Router& router, RouteContext& context, const std::string& tail,
                  std::function<void(Database&, const httplib::Request&, httplib::Response&)> answer)
{
    router.get("/v1" + tail, [&context, answer](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (requireSession(db, req, res))
                answer(db, req, res);
        });
    });
    // The dossier token takes the first capture here, so a capture in the tail is number 1 at
    // account level and number 2 in this path. Answers therefore read theirs through lastCapture.
    router.get("/v1/companies/([^/]+)" + tail, [&context, answer](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (openDossier(db, req, res, req.matches[1], Refusal::messageAndCode))
                answer(db, req, res);
        });
    });
}

// The last capture of the path: the looked-up number, which may itself hold a "/".
std::string lastCapture(const httplib::Request& req) { return req.matches[req.matches.size() - 1]; }

} // namespace

// Finds a company by enterprise or VAT number, however it is punctuated. Both sides pass through
// digitsAndLetters before they are compared.
std::optional<RegisterEntry> findRegisteredCompany(Database& db, std::string_view number)
{
    const std::string wanted = digitsAndLetters(number);
    // Without this test an empty number would equal the missing enterprise number of a French or
    // Luxembourg entry and return that company.
    if (wanted.empty())
        return std::nullopt;
    for (auto& e : registerEntries(db)) {
        const std::string enterprise = digitsAndLetters(e.enterpriseNumber);
        const std::string vat = digitsAndLetters(e.vatNumber);
        // The third comparison finds a Belgian VAT number typed without its prefix: "0464942081"
        // becomes "BE0464942081". Foreign numbers need their own prefix.
        if (wanted == enterprise || wanted == vat || "BE" + wanted == vat)
            return e;
    }
    return std::nullopt;
}

nlohmann::ordered_json activeRegisterStatus(const std::string& language)
{
    return {{"code", "AC"}, {"label", activeRegisterLabel(language)}, {"active", true}};
}

std::string activeRegisterLabel(const std::string& language)
{
    // The wordings stand in the order French, Dutch, English, German.
    return worded(language, {"Actif", "Actief", "Active", "Aktiv"});
}

void registerLookupRoutes(Router& router, RouteContext& context)
{
    // The pattern is (.+) and not ([^/]+), so that a number written with slashes still reaches
    // this look-up whole.
    inBothScopes(router, context, "/lookup/companies/(.+)",
                 [](Database& db, const httplib::Request& req, httplib::Response& res) {
                     const auto entry = findRegisteredCompany(db, lastCapture(req));
                     if (!entry) {
                         sendError(res, 404, "No company has this number.", "not_found");
                         return;
                     }
                     sendJson(res, 200, {{"data", sheetJson(*entry, answerLanguage(db, req, 0))}});
                 });

    inBothScopes(
        router, context, "/lookup/search", [](Database& db, const httplib::Request& req, httplib::Response& res) {
            // The name matches on any part, whatever its case: "dumont" finds both "Boulangerie
            // Dumont" and "Dumont Transports". An empty search gives no hits instead of the whole
            // register.
            const std::string q = lowered(queryText(req, "q"));
            const std::string country = queryText(req, "country");
            Json hits = Json::array();
            if (!q.empty())
                for (const auto& e : registerEntries(db))
                    if (lowered(e.name).find(q) != std::string::npos && (country.empty() || country == e.country))
                        hits.push_back(hitJson(e, answerLanguage(db, req, 0)));
            // search_supported only informs the client and filters nothing: with country "LU" it
            // is false, yet matching Luxembourg companies are still listed.
            sendJson(res, 200,
                     {{"data", std::move(hits)},
                      {"provider_configured", true},
                      {"search_supported", country.empty() || country == "BE" || country == "FR"}});
        });

    inBothScopes(router, context, "/lookup/vat", [](Database& db, const httplib::Request& req, httplib::Response& res) {
        const std::string vat = digitsAndLetters(queryText(req, "vat"));
        if (vat.empty()) {
            FieldErrors errors;
            errors.add("vat", "The VAT number is required.");
            errors.send(res);
            return;
        }
        const auto entry = findRegisteredCompany(db, vat);
        // Used only to choose the message for an unknown number. Ten characters is the length of
        // "LU15027442"; ten bare digits fail on the letter test. The size is tested first, so that
        // vat[0] and vat[1] exist.
        const bool wellFormed = vat.size() >= 10 && std::isalpha(static_cast<unsigned char>(vat[0]))
                                && std::isalpha(static_cast<unsigned char>(vat[1]));
        Json data = {{"valid", entry.has_value()},
                     {"message", entry ? Json(nullptr) : Json(wellFormed ? "Unknown to VIES." : "Malformed number.")},
                     {"name", entry ? Json(entry->name) : Json(nullptr)}};
        sendJson(res, 200, {{"data", std::move(data)}});
    });

    // Registered directly and not through inBothScopes, because this check exists only under a
    // dossier.
    router.get("/v1/companies/([^/]+)/lookup/quick-verify",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   context.store.run([&](Database& db) {
                       if (!openDossier(db, req, res, req.matches[1], Refusal::messageAndCode))
                           return;
                       std::optional<RegisterEntry> entry;
                       if (req.has_param("enterprise_number"))
                           entry = findRegisteredCompany(db, req.get_param_value("enterprise_number"));
                       // The VAT number is tried only when the enterprise number is absent or
                       // finds nothing. vies_valid then depends on the entry found having a VAT
                       // number, not on which parameter found it.
                       if (!entry && req.has_param("vat"))
                           entry = findRegisteredCompany(db, req.get_param_value("vat"));
                       sendJson(res, 200,
                                {{"data",
                                  {{"peppol_registered", false},
                                   {"vies_valid", entry.has_value() && !entry->vatNumber.empty()},
                                   {"registry_active", entry.has_value()}}}});
                   });
               });

    // Both filters are optional and must both hold: the postal code exactly, the text anywhere in
    // the French or Dutch name. With zipcode 5000 and q "fer", only "Rue de Fer" remains.
    inBothScopes(router, context, "/lookup/streets",
                 [](Database&, const httplib::Request& req, httplib::Response& res) {
                     const std::string zip = queryText(req, "zipcode");
                     const std::string q = lowered(queryText(req, "q"));
                     Json rows = Json::array();
                     for (const auto& s : kStreets) {
                         if (!zip.empty() && zip != s.postalCode)
                             continue;
                         // The null test comes before lowered(s.nl), since a street may have no
                         // Dutch name.
                         if (!q.empty() && lowered(s.fr).find(q) == std::string::npos
                             && (!s.nl || lowered(s.nl).find(q) == std::string::npos))
                             continue;
                         rows.push_back({{"street_fr", s.fr},
                                         {"street_nl", orNullC(s.nl)},
                                         {"postal_code", s.postalCode},
                                         {"city_fr", s.cityFr},
                                         {"city_nl", orNullC(s.cityNl)}});
                     }
                     sendJson(res, 200, {{"data", std::move(rows)}});
                 });

    inBothScopes(router, context, "/lookup/cities", [](Database&, const httplib::Request& req, httplib::Response& res) {
        const std::string q = lowered(queryText(req, "q"));
        Json rows = Json::array();
        std::vector<std::string> seen;
        for (const auto& s : kStreets) {
            // Postal code and French name together identify a city. With no search text, the six
            // streets give five cities.
            const std::string key = std::string(s.postalCode) + s.cityFr;
            if (std::find(seen.begin(), seen.end(), key) != seen.end())
                continue;
            // The postal code matches from its start only, so "50" finds 5000 but not 1050, while
            // the names match anywhere.
            if (!q.empty() && std::string(s.postalCode).rfind(q, 0) != 0
                && lowered(s.cityFr).find(q) == std::string::npos
                && (!s.cityNl || lowered(s.cityNl).find(q) == std::string::npos))
                continue;
            seen.push_back(key);
            rows.push_back({{"postal_code", s.postalCode}, {"city_fr", s.cityFr}, {"city_nl", orNullC(s.cityNl)}});
        }
        sendJson(res, 200, {{"data", std::move(rows)}});
    });
}

} // namespace kvts
