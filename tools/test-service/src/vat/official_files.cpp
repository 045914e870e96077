/*
 * Writes the XML documents for Intervat: VAT returns, the yearly client listing and the
 * intra-Community listing, and can strip the representative from a document already written. Each
 * document is put together as text in a fixed order: consignment opening, optional representative
 * block, then the declarant, period and figures of each declaration. The small helpers return
 * indented fragments ending in a newline, and the public functions close the root element that
 * consignmentOpening leaves open. Company and firm details are read from the database on each
 * call; nothing is cached here.
 */
#include "vat/official_files.h"

#include "core/http_util.h"
#include "workspace/workspace_items.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kvts {

namespace {

// Drops country letters, points and spaces alike, so "BE 0123.456.789" becomes "0123456789". An
// empty text stays empty.
std::string intervatDigits(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

// Amounts as the administration reads them: two decimals and a point, from whole cents so
// that 0.1 + 0.2 never reads 0.30000000000000004.
std::string officialAmount(double units)
{
    // Rounds to the nearest cent, halves away from zero. The sign is then taken from the rounded
    // cents, so -0.05 keeps its minus although its whole part is 0, and -0.004 becomes "0.00"
    // rather than "-0.00".
    const long long cents = std::llround(units * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                  std::llabs(cents) % 100);
    return text;
}

// Null, a missing figure or a number held as text counts as 0 instead of throwing in the middle of
// a document.
double intervatNumber(const Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

// The dossier as the declarant block names it.
std::string declarantBlock(Database& db, std::int64_t companyId, const char* element)
{
    // COALESCE moves on only for NULL, so an empty vat_number is kept and does not fall back to
    // enterprise_number. The column order matters, as the fields are read by position below.
    auto c = db.prepare(R"sql(
        SELECT name, COALESCE(vat_number, enterprise_number, ''), COALESCE(street, ''), COALESCE(house_number, ''),
               COALESCE(postal_code, ''), COALESCE(city, ''), COALESCE(country, country_pack), settings
        FROM companies WHERE id = ?;)sql");
    // An unknown company gives an empty text, and the caller's document then simply has no
    // declarant block.
    if (!c.with(companyId).step())
        return {};
    // Parsing with exceptions off turns missing or malformed settings into a value that is not an
    // object, so the lookup below falls back to an empty one and the document is still written.
    const Json settings = Json::parse(c.textOrNull(7).value_or(std::string()), nullptr, false);
    const Json vat = settings.is_object() && settings.contains("vat") && settings["vat"].is_object() ? settings["vat"]
                                                                                                     : Json::object();
    // The type is checked before the read because a contact_email that is null or a number would
    // make get throw; such values take the fixed default.
    const std::string email = vat.value("contact_email", Json(nullptr)).is_string()
                                  ? vat["contact_email"].get<std::string>()
                                  : std::string("comptabilite@example.be");
    // The separating space is added only when there is a house number, so a street alone has no
    // trailing blank.
    const std::string street = c.text(3).empty() ? c.text(2) : c.text(2) + " " + c.text(3);
    std::string xml = "    <ns2:" + std::string(element) + ">\n";
    xml += "      <VATNumber>" + intervatDigits(c.text(1)) + "</VATNumber>\n";
    xml += "      <Name>" + xmlEscaped(c.text(0)) + "</Name>\n";
    xml += "      <Street>" + xmlEscaped(street) + "</Street>\n";
    xml += "      <PostCode>" + xmlEscaped(c.text(4)) + "</PostCode>\n";
    xml += "      <City>" + xmlEscaped(c.text(5)) + "</City>\n";
    xml += "      <CountryCode>" + xmlEscaped(c.text(6)) + "</CountryCode>\n";
    xml += "      <EmailAddress>" + xmlEscaped(email) + "</EmailAddress>\n";
    xml += "    </ns2:" + std::string(element) + ">\n";
    return xml;
}

// The dossier's firm as the representative block names it; nothing for a dossier of no firm.
std::string representativeBlock(Database& db, std::int64_t companyId)
{
    // The inner join gives no row when the company has no firm, which is how such a dossier ends
    // up without the block.
    auto f = db.prepare(R"sql(
        SELECT f.name, COALESCE(f.vat_number, f.enterprise_number, ''), COALESCE(f.address, ''),
               COALESCE(f.postal_code, ''), COALESCE(f.city, ''), f.country_code, COALESCE(f.email, ''),
               COALESCE(f.phone, '')
        FROM companies c JOIN firms f ON f.id = c.firm_id WHERE c.id = ?;)sql");
    if (!f.with(companyId).step())
        return {};
    std::string xml = "  <ns2:Representative>\n";
    xml += "    <RepresentativeID identificationType=\"NVAT\" issuedBy=\"" + xmlEscaped(f.text(5)) + "\">"
           + intervatDigits(f.text(1)) + "</RepresentativeID>\n";
    xml += "    <Name>" + xmlEscaped(f.text(0)) + "</Name>\n";
    xml += "    <Street>" + xmlEscaped(f.text(2)) + "</Street>\n";
    xml += "    <PostCode>" + xmlEscaped(f.text(3)) + "</PostCode>\n";
    xml += "    <City>" + xmlEscaped(f.text(4)) + "</City>\n";
    xml += "    <CountryCode>" + xmlEscaped(f.text(5)) + "</CountryCode>\n";
    xml += "    <EmailAddress>" + xmlEscaped(f.text(6)) + "</EmailAddress>\n";
    xml += "    <Phone>" + xmlEscaped(f.text(7)) + "</Phone>\n";
    xml += "  </ns2:Representative>\n";
    return xml;
}

// Opens the root and leaves it open: the caller must append the matching closing tag. The same
// root name also ends the ns2 namespace, so elements with that prefix belong to the document's own
// schema and unprefixed ones to the common one. The count must equal the number of declarations
// that follow; listings rely on the default of 1.
std::string consignmentOpening(const std::string& root, const std::string& countAttribute, std::size_t count = 1)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns2:" + root
           + " xmlns=\"http://www.minfin.fgov.be/InputCommon\" xmlns:ns2=\"http://www.minfin.fgov.be/" + root + "\" "
           + countAttribute + "=\"" + std::to_string(count) + "\">\n";
}

// The element name tells the two numberings apart: period 3 is written as Month 3 for a monthly
// span and as Quarter 3 otherwise.
std::string periodBlock(const VatSpan& span)
{
    const std::string unit = span.monthly ? "Month" : "Quarter";
    return "    <ns2:Period>\n      <ns2:" + unit + ">" + std::to_string(span.period) + "</ns2:" + unit
           + ">\n      <ns2:Year>" + std::to_string(span.year) + "</ns2:Year>\n    </ns2:Period>\n";
}

// A VAT number as the listings split it: its country, then the rest.
std::string companyVatNumber(const std::string& number, const char* fallbackCountry)
{
    // The length is tested first so that both characters exist and something is left after them:
    // "FR12345678901" splits into "FR" and "12345678901", while "FR" alone goes whole into the
    // number with the fallback country. The casts are needed because isalpha is undefined for
    // negative char values.
    const bool prefixed = number.size() > 2 && std::isalpha(static_cast<unsigned char>(number[0]))
                          && std::isalpha(static_cast<unsigned char>(number[1]));
    const std::string country = prefixed ? number.substr(0, 2) : std::string(fallbackCountry);
    const std::string rest = prefixed ? number.substr(2) : number;
    return "<ns2:CompanyVATNumber issuedBy=\"" + xmlEscaped(country) + "\">" + xmlEscaped(rest)
           + "</ns2:CompanyVATNumber>";
}

const char* intervatYesNo(bool on) { return on ? "YES" : "NO"; }

} // namespace

// Three outcomes, not two: an absent text or any other spelling, "TRUE" included, gives an empty
// result, which intervatFiledByFirm treats as no choice made.
std::optional<bool> intervatFilingMode(const std::optional<std::string>& text)
{
    if (text == std::optional<std::string>("1") || text == std::optional<std::string>("true"))
        return true;
    if (text == std::optional<std::string>("0") || text == std::optional<std::string>("false"))
        return false;
    return std::nullopt;
}

// An explicit choice wins either way, so a false is returned without looking at the mandates.
// Otherwise one mandate that is both of type "vat" and "active" is enough; a mandate lacking
// either key compares as null and does not match.
bool intervatFiledByFirm(Database& db, const DossierContext& dossier, std::optional<bool> asked)
{
    if (asked)
        return *asked;
    for (const Json& mandate : workspace::listItems(db, dossier.token, "mandate"))
        if (mandate.value("type", Json(nullptr)) == Json("vat") && mandate.value("status", Json(nullptr)) == Json("active"))
            return true;
    return false;
}

namespace {

// One return of a consignment: its declarant, its period, the grids that hold an amount and
// the filing options saved for it (refund, payment forms, nil client listing).
std::string vatDeclarationBlock(Database& db, const DossierContext& dossier, const VatSpan& span, std::size_t sequence)
{
    const Json ret = vatReturnJson(db, dossier, span, true);
    // The filing options saved for the return (PATCH .../options) are what it asks for.
    const Json options = workspace::singleItem(db, dossier.token + "/vat/" + std::to_string(span.id()), "vat_options")
                             .value_or(Json::object());
    // Only a JSON true counts as yes; a missing key, the number 1 or the text "true" gives NO.
    const auto option = [&](const char* key) { return options.value(key, Json(false)) == Json(true); };
    std::string xml = "  <ns2:VATDeclaration SequenceNumber=\"" + std::to_string(sequence) + "\" DeclarantReference=\""
                      + std::to_string(span.id()) + "\">\n";
    xml += declarantBlock(db, dossier.companyId, "Declarant");
    xml += periodBlock(span);
    xml += "    <ns2:Data>\n";
    // A return without a grids object still gets an empty Data element, so the block keeps its
    // shape.
    if (ret.is_object() && ret.contains("grids") && ret["grids"].is_object())
        for (auto it = ret["grids"].begin(); it != ret["grids"].end(); ++it) {
            const std::string amount = officialAmount(intervatNumber(it.value()));
            // Tested on the formatted text, so an amount that rounds to nothing, such as 0.004, is
            // left out as well. This relies on officialAmount never giving "-0.00".
            if (amount == "0.00")
                continue;
            xml += "      <ns2:Amount GridNumber=\"" + xmlEscaped(it.key()) + "\">" + amount + "</ns2:Amount>\n";
        }
    xml += "    </ns2:Data>\n";
    xml += "    <ns2:ClientListingNihil>" + std::string(intervatYesNo(option("client_listing_nihil")))
           + "</ns2:ClientListingNihil>\n";
    xml += "    <ns2:Ask Restitution=\"" + std::string(intervatYesNo(option("restitution"))) + "\" Payment=\""
           + intervatYesNo(option("payment_forms")) + "\"/>\n";
    xml += "  </ns2:VATDeclaration>\n";
    return xml;
}

} // namespace

// A consignment of one, so a single return and a batch share the same layout and numbering.
std::string vatDeclarationXml(Database& db, const DossierContext& dossier, const VatSpan& span, bool byFirm)
{
    return vatConsignmentXml(db, {{dossier, span}}, byFirm);
}

// The announced count is the size of the list, and exactly one block is written per entry,
// numbered from 1 in the order given. An empty list gives a consignment of 0 declarations.
std::string vatConsignmentXml(Database& db, const std::vector<std::pair<DossierContext, VatSpan>>& returns, bool byFirm)
{
    std::string xml = consignmentOpening("VATConsignment", "VATDeclarationsNbr", returns.size());
    // A consignment has one representative, taken from the firm of the first return's dossier; the
    // firms of the other dossiers are not looked up. The empty test comes first because front() on
    // an empty vector is undefined.
    if (byFirm && !returns.empty())
        xml += representativeBlock(db, returns.front().first.companyId);
    std::size_t sequence = 0;
    for (const auto& [dossier, span] : returns)
        xml += vatDeclarationBlock(db, dossier, span, ++sequence);
    xml += "</ns2:VATConsignment>\n";
    return xml;
}

// The client rows are built before the header, since the number of clients and both sums are
// attributes of the element that encloses them.
std::string clientListingXml(Database& db, const DossierContext& dossier, int year, const Json& clients, bool byFirm)
{
    double turnover = 0;
    double vat = 0;
    std::string rows;
    int count = 0;
    for (const Json& c : clients) {
        ++count;
        turnover += intervatNumber(c.value("turnover", Json(0)));
        vat += intervatNumber(c.value("vat", Json(0)));
        rows += "    <ns2:Client SequenceNumber=\"" + std::to_string(count) + "\">\n";
        // A number without a country prefix is listed as Belgian.
        rows += "      " + companyVatNumber(c.value("vat_number", std::string()), "BE") + "\n";
        rows += "      <ns2:TurnOver>" + officialAmount(intervatNumber(c.value("turnover", Json(0)))) + "</ns2:TurnOver>\n";
        rows += "      <ns2:VATAmount>" + officialAmount(intervatNumber(c.value("vat", Json(0)))) + "</ns2:VATAmount>\n";
        rows += "    </ns2:Client>\n";
    }
    std::string xml = consignmentOpening("ClientListingConsignment", "ClientListingsNbr");
    if (byFirm)
        xml += representativeBlock(db, dossier.companyId);
    // The year serves both as the declarant's reference and as the whole content of Period, unlike
    // the returns, which use periodBlock.
    xml += "  <ns2:ClientListing SequenceNumber=\"1\" ClientsNbr=\"" + std::to_string(count)
           + "\" DeclarantReference=\"" + std::to_string(year) + "\" TurnOverSum=\"" + officialAmount(turnover)
           + "\" VATAmountSum=\"" + officialAmount(vat) + "\">\n";
    xml += declarantBlock(db, dossier.companyId, "Declarant");
    xml += "    <ns2:Period>" + std::to_string(year) + "</ns2:Period>\n";
    xml += rows;
    xml += "  </ns2:ClientListing>\n</ns2:ClientListingConsignment>\n";
    return xml;
}

// Follows the same rows-first order as the client listing. The span is rebuilt from the listing's
// own year and period so that the reference and the period block agree; a missing year or period
// becomes 0.
std::string intracomListingXml(Database& db, const DossierContext& dossier, const Json& listing, bool monthly,
                               bool byFirm)
{
    VatSpan span;
    span.year = listing.value("year", 0);
    span.period = listing.value("period", 0);
    span.monthly = monthly;
    double total = 0;
    std::string rows;
    int count = 0;
    // A listing without "clients" gives no rows, a count of 0 and a sum of "0.00".
    for (const Json& c : listing.value("clients", Json::array())) {
        ++count;
        total += intervatNumber(c.value("amount", Json(0)));
        rows += "    <ns2:IntraClient SequenceNumber=\"" + std::to_string(count) + "\">\n";
        // No fallback country here: a number without a prefix gets an empty issuedBy, as no
        // country can be assumed for a foreign customer.
        rows += "      " + companyVatNumber(c.value("vat_number", std::string()), "") + "\n";
        rows += "      <ns2:Code>" + xmlEscaped(c.value("code", std::string())) + "</ns2:Code>\n";
        rows += "      <ns2:Amount>" + officialAmount(intervatNumber(c.value("amount", Json(0)))) + "</ns2:Amount>\n";
        rows += "    </ns2:IntraClient>\n";
    }
    std::string xml = consignmentOpening("IntraConsignment", "IntraListingsNbr");
    if (byFirm)
        xml += representativeBlock(db, dossier.companyId);
    xml += "  <ns2:IntraListing SequenceNumber=\"1\" ClientsNbr=\"" + std::to_string(count) + "\" DeclarantReference=\""
           + std::to_string(span.id()) + "\" AmountSum=\"" + officialAmount(total) + "\">\n";
    xml += declarantBlock(db, dossier.companyId, "Declarant");
    xml += periodBlock(span);
    xml += rows;
    xml += "  </ns2:IntraListing>\n</ns2:IntraConsignment>\n";
    return xml;
}

// With keep set the text comes back unchanged; otherwise every block the scan can delimit is cut
// out of a copy.
std::string regeneratedIntervatXml(const std::string& xml, bool keep)
{
    if (keep)
        return xml;
    std::string out = xml;
    // Each representative block, prefixed or not, written out or empty, with its line.
    for (const std::string prefix : {"ns2:", ""}) {
        const std::string name = prefix + "Representative";
        for (std::size_t at = out.find("<" + name); at != std::string::npos; at = out.find("<" + name, at)) {
            // The character after the name tells the block from longer names: in
            // "<ns2:RepresentativeID" it is "I", so the scan steps past it.
            const char next = at + name.size() + 1 < out.size() ? out[at + name.size() + 1] : '\0';
            if (next != '>' && next != '/' && next != ' ') {
                at += name.size() + 1;
                continue;
            }
            const std::size_t openEnd = out.find('>', at);
            // A tag that never ends, or below a block that is never closed, stops the scan for
            // this prefix and leaves the text from there on as it is.
            if (openEnd == std::string::npos)
                break;
            std::size_t end = openEnd + 1;
            // A slash just before the bracket marks an empty element, which ends right there; any
            // other needs its closing tag.
            if (out[openEnd - 1] != '/') {
                const std::size_t close = out.find("</" + name + ">", openEnd);
                if (close == std::string::npos)
                    break;
                // The 3 covers "</" and ">": for "ns2:Representative", 18 characters, the closing
                // tag is 21 long.
                end = close + name.size() + 3;
            }
            std::size_t start = at;
            // Takes the indentation before the block and one newline after it, so that no blank
            // line is left behind.
            while (start > 0 && (out[start - 1] == ' ' || out[start - 1] == '\t'))
                --start;
            if (end < out.size() && out[end] == '\n')
                ++end;
            out.erase(start, end - start);
            // The text has moved up, so the search resumes where the block began; the old position
            // could skip past a block that follows.
            at = start;
        }
    }
    return out;
}

} // namespace kvts
