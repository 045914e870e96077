/*
 * Builds a corporate-tax preparation as one JSON document and renders that same document as CSV.
 * The scope supplies the identifiers and the accounting result; the other amounts are constants in
 * whole cents, added up by hand in the total lines. Each table row passes through fieldJson, which
 * fixes the keys that the CSV function later reads back, so the two must change together. Amounts
 * leave as decimal numbers and are rounded to cents again for the CSV. No state is kept between
 * calls.
 */
#include "vat/biztax_demo.h"

#include "core/wording.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace kvts {

namespace {

// The cast comes before the division so that the cents survive: 810459 gives 8104.59, where an
// integer division would give 8104.
Json amountOf(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// One line of the form. The constructor's defaults let a table row stop at its last meaningful
// argument, so a row of only code, label, source and type has no amount, which is not the same as
// an amount of 0. Arguments are positional, and the adjacent estimate and total flags would still
// compile if swapped.
struct DemoField {
    DemoField(std::optional<std::string> code, std::string label, std::string source, std::string type = "amount",
              std::optional<std::int64_t> start = std::nullopt, std::optional<std::int64_t> end = std::nullopt,
              Json value = nullptr, bool estimate = false, bool total = false, std::string note = {})
        : code(std::move(code)), label(std::move(label)), source(std::move(source)), type(std::move(type)),
          start(start), end(end), value(std::move(value)), estimate(estimate), total(total), note(std::move(note))
    {}
    // Empty for a line without a form code, such as the accounting result; it becomes null in the
    // JSON and an empty first column in the CSV.
    std::optional<std::string> code;
    std::string label;
    // Compared as text when the lines are counted, so a fourth spelling would be left out of all
    // three counts.
    std::string source; // computed, manual, zero
    // With "amount", fieldJson reads start and end; with any other text, here "flag" or "text", it
    // reads value instead.
    std::string type;
    std::optional<std::int64_t> start; // cents
    // Also holds the only amount of a line that has no opening balance.
    std::optional<std::int64_t> end;   // cents
    Json value;                        // flags and texts
    bool estimate;
    bool total;
    std::string note;
};

// The branch on type decides which keys exist: an amount line never has "value", and a flag or
// text line never has "amount".
Json fieldJson(const DemoField& f)
{
    Json out{{"code", f.code ? Json(*f.code) : Json(nullptr)},
             {"label", f.label},
             {"source", f.source},
             {"estimate", f.estimate},
             {"is_total", f.total},
             {"type", f.type}};
    if (!f.note.empty())
        out["note"] = f.note;
    if (f.type == "amount") {
        // The key stays, as null, when no amount is known, so a reader can tell a line to fill in
        // from one that is 0. The opening amount is left out altogether when absent.
        out["amount"] = f.end ? amountOf(*f.end) : Json(nullptr);
        if (f.start)
            out["amount_start"] = amountOf(*f.start);
    } else {
        out["value"] = f.value;
    }
    return out;
}

// Null and other non-numbers give an empty cell, which lets the CSV function pass absent amounts
// straight through.
std::string centsText(const Json& amount)
{
    if (!amount.is_number())
        return "";
    // The cast truncates toward zero, so half a cent is first added away from zero; without it a
    // product such as 114.99999999999999 would lose a cent.
    const auto cents =
        static_cast<std::int64_t>(amount.get<double>() * 100.0 + (amount.get<double>() < 0 ? -0.5 : 0.5));
    // Sign and digits are handled apart because the whole part can be 0: -5 cents gives whole 0
    // and rest 5, written "-0.05".
    const std::int64_t whole = std::llabs(cents) / 100;
    const std::int64_t rest = std::llabs(cents) % 100;
    return std::string(cents < 0 ? "-" : "") + std::to_string(whole) + "." + (rest < 10 ? "0" : "")
           + std::to_string(rest);
}

} // namespace

// Fills one table per section, then walks them all once to build the JSON and the counts together.
Json biztaxDemoPreparation(const BiztaxDemoScope& scope)
{
    // An end date of "2025-12-31" gives 2025 and so assessment year 2026. A text shorter than four
    // characters gives year 0 and assessment year 1, which sets form_year_mismatch.
    const int endYear = scope.endsOn.size() >= 4 ? std::atoi(scope.endsOn.substr(0, 4).c_str()) : 0;
    const int assessmentYear = endYear + 1;
    const std::int64_t profit = scope.resultCents;

    // Taxed reserves: the year's result goes to the profit carried forward, part of which moves to
    // the available reserves; the total is the sum of the lines.
    const std::int64_t carriedStart = 2248035;
    const std::vector<DemoField> reserves{
        {"1001", "Réserves taxables incorporées au capital", "computed", "amount", 1860000, 1860000},
        {"1004", "Réserve légale", "computed", "amount", 620000, 620000},
        {"1006", "Réserves disponibles", "computed", "amount", 4500000, 5500000},
        {"1007", "Bénéfice reporté", "computed", "amount", carriedStart, carriedStart + profit - 1000000},
        {"1008", "Provisions imposables", "zero", "amount", 0, 0},
        {"1020", "Total des réserves imposées", "computed", "amount", 9228035, 9228035 + profit, nullptr, false, true},
    };
    const std::vector<DemoField> disallowed{
        {"1029", "Impôts, taxes et rétributions régionaux", "computed", "amount", std::nullopt, 125000, nullptr, false,
         false, "Précompte immobilier et taxe de circulation (comptes 6400 et 6401)."},
        {"1030", "Amendes, pénalités et confiscations de toute nature", "computed", "amount", std::nullopt, 18000},
        {"1032", "Frais de voiture non déductibles", "computed", "amount", std::nullopt, 341268, nullptr, true, false,
         "Estimé au taux moyen de 25 % : ajustez selon les émissions de CO2 de chaque véhicule."},
        {"1033", "Frais de réception et cadeaux d'affaires non déductibles (50 %)", "computed", "amount", std::nullopt,
         214520},
        {"1034", "Frais de restaurant non déductibles (31 %)", "computed", "amount", std::nullopt, 86671},
        {"1035", "Frais de vêtements non spécifiques", "manual", "amount"},
        {"1038", "Avantages sociaux non déductibles", "zero", "amount", std::nullopt, 0},
        {"1039", "Libéralités", "manual", "amount", std::nullopt, 25000, nullptr, false, false,
         "Dons “agréés” aux œuvres : au-delà de 500 000 € → réduction d'impôt, pas de déduction."},
        {"1040", "Total des dépenses non admises", "computed", "amount", std::nullopt, 810459, nullptr, true, true},
    };
    const std::vector<DemoField> result{
        {std::nullopt, "Résultat comptable de l'exercice", "computed", "amount", std::nullopt, profit, nullptr, false,
         false, "Produits (classe 7) moins charges (classe 6) du grand livre."},
        {"1432", "Revenus définitivement taxés (RDT)", "manual", "amount"},
        {"1433", "Déduction pour investissement", "zero", "amount", std::nullopt, 0},
        {"1460", "Bénéfice imposable estimé", "computed", "amount", std::nullopt, profit + 810459, nullptr, true, true},
    };
    // The total repeats the sum of the four lines above it, 2 x 300000 = 600000.
    const std::vector<DemoField> prepayments{
        {"1811", "Versement anticipé 1 (10 avril)", "computed", "amount", std::nullopt, 300000},
        {"1812", "Versement anticipé 2 (10 juillet)", "computed", "amount", std::nullopt, 300000},
        {"1813", "Versement anticipé 3 (10 octobre)", "zero", "amount", std::nullopt, 0},
        {"1814", "Versement anticipé 4 (20 décembre)", "zero", "amount", std::nullopt, 0},
        {"1830", "Total des versements anticipés", "computed", "amount", std::nullopt, 600000, nullptr, false, true},
    };
    const std::vector<DemoField> questions{
        {"1801", "Petite société (art. 1:24 CSA)", "computed", "flag", std::nullopt, std::nullopt, true},
        {"1802", "Taux réduit de 20 % sur la première tranche de 100 000 EUR", "manual", "flag"},
        {"1804", "Rémunération d'au moins 45 000 EUR à un dirigeant", "manual", "flag", std::nullopt, std::nullopt,
         true},
        {std::nullopt, "Personne de contact pour l'administration", "manual", "text", std::nullopt, std::nullopt, ""},
    };

    struct DemoSection {
        std::string key, title, columns;
        // Points at the vectors above, which must outlive the section list; both last until the
        // function returns.
        const std::vector<DemoField>* fields;
    };
    const std::vector<DemoSection> sections{
        {"reserves", "Réserves", "start_end", &reserves},
        {"disallowed", "Dépenses non admises", "single", &disallowed},
        {"result", "Détermination du résultat", "single", &result},
        {"prepayments", "Versements anticipés", "single", &prepayments},
        {"questions", "Renseignements complémentaires", "single", &questions},
    };
    int computed = 0, manual = 0, zero = 0;
    Json sectionList = Json::array();
    for (const DemoSection& s : sections) {
        Json fields = Json::array();
        for (const DemoField& f : *s.fields) {
            // Each comparison adds 1 or 0. Totals are counted too, so the 28 rows give 17
            // computed, 6 manual and 5 zero.
            computed += f.source == "computed";
            manual += f.source == "manual";
            zero += f.source == "zero";
            fields.push_back(fieldJson(f));
        }
        sectionList.push_back(Json{{"key", s.key}, {"title", s.title}, {"columns", s.columns}, {"fields", fields}});
    }
    return Json{
        {"fiscal_year",
         Json{{"id", scope.yearId}, {"code", scope.code}, {"starts_on", scope.startsOn}, {"ends_on", scope.endsOn}}},
        {"company", Json{{"name", scope.companyName}, {"enterprise_number", scope.enterpriseNumber}}},
        {"locale", scope.locale},
        {"assessment_year", assessmentYear},
        {"form_year_mismatch", assessmentYear != 2026},
        {"disclaimer",
         worded(scope.locale,
                {"Montants calculés à partir de la comptabilité et des écritures de clôture. Vérifiez chaque "
                 "rubrique avant de la reporter dans Biztax : la déclaration reste sous votre responsabilité.",
                 "Bedragen berekend uit de boekhouding en de afsluitboekingen. Controleer elke rubriek voor u ze in "
                 "Biztax overneemt: de aangifte blijft uw verantwoordelijkheid.",
                 "Amounts computed from the books and the closing entries. Check each item before copying it into "
                 "Biztax: the return remains your responsibility.",
                 "Beträge aus der Buchhaltung und den Abschlussbuchungen berechnet. Prüfen Sie jede Rubrik, bevor Sie "
                 "sie in Biztax übernehmen: die Erklärung bleibt in Ihrer Verantwortung."})},
        {"warnings",
         Json::array({worded(scope.locale,
                             {"Les frais de voiture sont estimés : le taux de déduction dépend de chaque véhicule.",
                              "De autokosten zijn geraamd: het aftrekpercentage hangt van elk voertuig af.",
                              "Car expenses are estimated: the deduction rate depends on each vehicle.",
                              "Die Fahrzeugkosten sind geschätzt: der Abzugssatz hängt von jedem Fahrzeug ab."})})},
        {"result", amountOf(profit)},
        {"counts", Json{{"computed", computed}, {"manual", manual}, {"zero", zero}}},
        {"sections", sectionList}};
}

// Expects the document built above: at() throws when "sections", "fields", "code" or "label" is
// missing, while absent amounts only leave a cell empty. Flag and text lines therefore show their
// label but not their value.
std::string biztaxDemoCsv(const Json& preparation)
{
    std::string out = "code;label;start;amount\n";
    for (const Json& section : preparation.at("sections"))
        for (const Json& field : section.at("fields")) {
            const Json& code = field.at("code");
            out += (code.is_string() ? code.get<std::string>() : std::string()) + ";"
                   + field.at("label").get<std::string>() + ";" + centsText(field.value("amount_start", Json(nullptr)))
                   + ";" + centsText(field.value("amount", Json(nullptr))) + "\n";
        }
    return out;
}

} // namespace kvts
