// The documentation site and the published versions.
//
// The site lives beside the service, outside /v1 and without a session, under "/docs": the tree
// (GET /docs/api/pages.json), the search index (GET /docs/search.json) and single pages (GET
// /docs/api/page?path=&lang=), in French, Dutch, English and German. The answers take every
// shape the help centre reads: the tree as an object with "sections" (fr, nl) or a bare array
// (en, de); the index under "entries" (fr), "pages" (nl), "data" beside a null "entries" (de) or
// as a bare array (en). The bank reconciliation page holds every construct the help renders
// (duplicate heading ids, callouts, tables with and without a head, numbered lists starting
// further, nested lists, code, figures, scripts, styles, frames, drawings, comments, entities)
// and links of every kind. The integrations section lacks its overview page, which the
// workspace's tab asks for. Off the tree: "stress/large" (some 3 MB) and "stress/deep" (100,000
// nested elements). 503s, error pages and slow answers come from the fault switches.
//
// GET /v1/versions: what the service publishes of its clients' versions.
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

#include <array>
#include <string>
#include <vector>

namespace kvts {

namespace {

// The values index every Words array and the codes in langCode, so their order must match the
// order of the texts in all the tables below.
enum Lang { fr, nl, en, de };
using Words = std::array<const char*, 4>;

// A page without a description holds four empty strings, and the answers then carry an empty text
// rather than leaving the key out.
struct DocPageSeed {
    const char* path;
    Words title;
    Words description;
};

// The order of sections and of their pages is the order in which the tree and the search index
// send them. The slug also serves as the icon's name.
struct DocSectionSeed {
    const char* slug;
    Words title;
    std::vector<DocPageSeed> pages;
};

// The one source for the tree, the search index and the page lookup: a page added here appears in
// all three and gets a plain page as its content. "documents/importer" and "vat/declaration" must
// stay, because showcasePage reads their titles without checking that they were found.
const std::vector<DocSectionSeed>& docTree()
{
    // Built on the first call and kept until the program ends, so the pointers that findPage
    // returns stay valid.
    static const std::vector<DocSectionSeed> tree = {
        {"getting-started",
         {"Premiers pas", "Aan de slag", "Getting started", "Erste Schritte"},
         {{"getting-started/companies",
           {"Vos dossiers", "Uw dossiers", "Your dossiers", "Ihre Dossiers"},
           {"Se connecter, retrouver un dossier et l'ouvrir.", "Aanmelden, een dossier terugvinden en openen.",
            "Signing in, finding a dossier and opening it.", "Anmelden, ein Dossier finden und öffnen."}},
          {"getting-started/overview",
           {"Vue d'ensemble", "Overzicht", "Overview", "Überblick"},
           {"Le dossier, l'exercice et les onglets de travail.", "Het dossier, het boekjaar en de werktabbladen.",
            "The dossier, the fiscal year and the work tabs.",
            "Das Dossier, das Geschäftsjahr und die Arbeitsregister."}},
          {"getting-started/dashboard",
           {"Tableau de bord", "Dashboard", "Dashboard", "Übersichtsseite"},
           {"Les chiffres clés du dossier en un coup d'œil.", "De kerncijfers van het dossier in één oogopslag.",
            "The dossier's key figures at a glance.", "Die Kennzahlen des Dossiers auf einen Blick."}},
          {"getting-started/keyboard-shortcuts",
           {"Raccourcis clavier", "Sneltoetsen", "Keyboard shortcuts", "Tastenkürzel"},
           {"Travailler plus vite au clavier.", "Sneller werken met het toetsenbord.", "Work faster with the keyboard.",
            "Schneller arbeiten mit der Tastatur."}}}},
        {"entries",
         {"Écritures", "Boekingen", "Entries", "Buchungen"},
         {{"entries/journal-entries",
           {"Saisir une écriture", "Een boeking invoeren", "Entering an entry", "Eine Buchung erfassen"},
           {"Journal, pièce, lignes et équilibre.", "Dagboek, stuk, lijnen en evenwicht.",
            "Journal, document, lines and balance.", "Journal, Beleg, Zeilen und Ausgleich."}},
          {"entries/invoices",
           {"Factures d'achat et de vente", "Aankoop- en verkoopfacturen", "Purchase and sales invoices",
            "Einkaufs- und Verkaufsrechnungen"},
           {"", "", "", ""}},
          {"entries/misc-operations",
           {"Opérations diverses", "Diverse verrichtingen", "Miscellaneous operations", "Sonstige Vorgänge"},
           {"", "", "", ""}},
          {"entries/journals",
           {"Journaux", "Dagboeken", "Journals", "Journale"},
           {"Créer et numéroter les journaux.", "Dagboeken aanmaken en nummeren.", "Creating and numbering journals.",
            "Journale anlegen und nummerieren."}}}},
        {"documents",
         {"Documents", "Documenten", "Documents", "Dokumente"},
         {{"documents/importer",
           {"Importer des documents", "Documenten importeren", "Importing documents", "Dokumente importieren"},
           {"PDF, UBL et photos, lus et proposés à la comptabilisation.",
            "PDF, UBL en foto's, gelezen en voorgesteld om te boeken.",
            "PDF, UBL and photos, read and proposed for booking.",
            "PDF, UBL und Fotos, gelesen und zur Buchung vorgeschlagen."}}}},
        {"bank",
         {"Banque", "Bank", "Bank", "Bank"},
         {{"bank/reconciliation",
           {"Rapprochement bancaire", "Bankafstemming", "Bank reconciliation", "Bankabstimmung"},
           {"Lettrer les mouvements CODA avec les factures ouvertes.", "CODA-bewegingen afpunten met open facturen.",
            "Match CODA lines with open invoices.", "CODA-Bewegungen mit offenen Rechnungen abgleichen."}}}},
        {"vat",
         {"TVA", "Btw", "VAT", "MwSt."},
         {{"vat/declaration",
           {"Déclaration TVA", "Btw-aangifte", "VAT return", "MwSt.-Erklärung"},
           {"Préparer, vérifier et déposer la déclaration périodique.",
            "De periodieke aangifte voorbereiden, nakijken en indienen.",
            "Prepare, check and file the periodic return.",
            "Die periodische Erklärung vorbereiten, prüfen und einreichen."}}}},
        {"closing",
         {"Clôture", "Afsluiting", "Closing", "Abschluss"},
         {{"closing/fixed-assets",
           {"Immobilisations", "Vaste activa", "Fixed assets", "Anlagevermögen"},
           {"", "", "", ""}},
          {"closing/trial-balance",
           {"Balance", "Proef- en saldibalans", "Trial balance", "Saldenliste"},
           {"", "", "", ""}},
          {"closing/annual-accounts",
           {"Comptes annuels", "Jaarrekening", "Annual accounts", "Jahresabschluss"},
           {"", "", "", ""}},
          {"closing/quality",
           {"Qualité des données", "Datakwaliteit", "Data quality", "Datenqualität"},
           {"", "", "", ""}}}},
        {"exports",
         {"Exports", "Exports", "Exports", "Exporte"},
         {{"exports/books",
           {"Exporter les livres", "De boeken exporteren", "Exporting the books", "Bücher exportieren"},
           {"", "", "", ""}}}},
        {"third-parties",
         {"Tiers", "Derden", "Third parties", "Geschäftspartner"},
         {{"third-parties/overview",
           {"Clients et fournisseurs", "Klanten en leveranciers", "Customers and suppliers", "Kunden und Lieferanten"},
           {"", "", "", ""}}}},
        {"history",
         {"Historique", "Geschiedenis", "History", "Verlauf"},
         {{"history/overview",
           {"Historique du dossier", "Geschiedenis van het dossier", "The dossier's history", "Verlauf des Dossiers"},
           {"", "", "", ""}}}},
        {"integrations",
         {"Intégrations", "Integraties", "Integrations", "Integrationen"},
         {{"integrations/connectors",
           {"Connecteurs", "Connectoren", "Connectors", "Konnektoren"},
           {"Relier le dossier à d'autres logiciels.", "Het dossier met andere software verbinden.",
            "Connect the dossier to other software.", "Das Dossier mit anderer Software verbinden."}}}},
        {"peppol",
         {"Peppol", "Peppol", "Peppol", "Peppol"},
         {{"peppol/register",
           {"Inscription Peppol", "Peppol-registratie", "Peppol registration", "Peppol-Registrierung"},
           {"", "", "", ""}}}},
        {"settings",
         {"Paramètres", "Instellingen", "Settings", "Einstellungen"},
         {{"settings/company",
           {"Paramètres du dossier", "Dossierinstellingen", "Dossier settings", "Dossiereinstellungen"},
           {"", "", "", ""}}}},
        {"changelog",
         {"Nouveautés", "Nieuw", "What's new", "Neuigkeiten"},
         {{"changelog/latest",
           {"Dernières nouveautés", "Laatste nieuwigheden", "Latest changes", "Letzte Änderungen"},
           {"", "", "", ""}}}},
        {"api",
         {"API", "API", "API", "API"},
         {{"api/overview",
           {"L'API en bref", "De API in het kort", "The API in brief", "Die API im Überblick"},
           {"", "", "", ""}}}},
    };
    return tree;
}

// Only the exact codes "nl", "en" and "de" are recognised. A missing parameter, "NL" or "nl-BE"
// all give French.
int langOf(const httplib::Request& req)
{
    const std::string lang = req.has_param("lang") ? req.get_param_value("lang") : "fr";
    return lang == "nl" ? nl : lang == "en" ? en : lang == "de" ? de : fr;
}

// Takes a value of Lang; at() throws on a number outside 0 to 3.
const char* langCode(int lang)
{
    static const std::array<const char*, 4> codes = {"fr", "nl", "en", "de"};
    return codes.at(size_t(lang));
}

// Uses the Host header, so the links point to the same host and port that the client called.
std::string siteOf(const httplib::Request& req) { return "http://" + req.get_header_value("Host") + "/docs"; }

// With leadingSlash the path is sent as "/entries/journals" instead of "entries/journals". The
// tree does this for one page, so a client has to accept both forms.
Json pageRef(const DocPageSeed& page, int lang, bool leadingSlash = false)
{
    return Json{{"path", (leadingSlash ? "/" : "") + std::string(page.path)},
                {"title", page.title.at(size_t(lang))},
                {"description", page.description.at(size_t(lang))}};
}

// Compares the whole path exactly, so a leading slash, a ".html" ending or a language prefix finds
// nothing. Returns null when no page matches.
const DocPageSeed* findPage(const std::string& path, const DocSectionSeed** sectionOut = nullptr)
{
    for (const DocSectionSeed& section : docTree())
        for (const DocPageSeed& page : section.pages)
            if (page.path == path) {
                if (sectionOut)
                    *sectionOut = &section;
                return &page;
            }
    return nullptr;
}

// Sentences shared by the pages: plainPage uses all five, showcasePage the introduction, the tip
// and the warning. `steps` and `note` are headings, the others whole sentences.
struct Said {
    Words intro, steps, tip, warning, note;
};

const Said& words()
{
    // The groups are matched to the fields of Said by position: intro, steps, tip, warning, note.
    // Swapping two of them would still compile and put the texts in the wrong places.
    static const Said said{{"Cette page explique comment travailler dans cet onglet, pas à pas.",
                            "Deze pagina legt stap voor stap uit hoe u in dit tabblad werkt.",
                            "This page explains, step by step, how to work in this tab.",
                            "Diese Seite erklärt Schritt für Schritt, wie Sie in diesem Register arbeiten."},
                           {"Étapes", "Stappen", "Steps", "Schritte"},
                           {"Astuce : Ctrl+K ouvre la recherche globale depuis n'importe quel écran.",
                            "Tip: Ctrl+K opent de globale zoekfunctie vanuit elk scherm.",
                            "Tip: Ctrl+K opens the global search from any screen.",
                            "Tipp: Strg+K öffnet die globale Suche aus jedem Bildschirm."},
                           {"Attention : une période verrouillée n'accepte plus d'écritures.",
                            "Let op: een vergrendelde periode aanvaardt geen boekingen meer.",
                            "Careful: a locked period accepts no more entries.",
                            "Achtung: Eine gesperrte Periode nimmt keine Buchungen mehr an."},
                           {"Bon à savoir", "Goed om te weten", "Good to know", "Gut zu wissen"}};
    return said;
}

// Returns a std::string so that callers can join it to literals with +. The text enters the HTML
// as it stands, so a title or sentence with < or & would be read as markup there.
std::string w(const Words& words, int lang) { return words.at(size_t(lang)); }

// An ordinary page: an introduction, numbered steps, a tip and a warning.
Json plainPage(const DocPageSeed& page, int lang)
{
    const Said& s = words();
    std::string html = "<h1>" + w(page.title, lang) + "</h1>\n<p>" + w(s.intro, lang) + "</p>\n";
    // The heading ids must equal the ids in the table of contents below, or its items would lead
    // nowhere.
    html += "<h2 id=\"steps\">" + w(s.steps, lang) + "</h2>\n<ol><li>" + w(page.title, lang) + " &mdash; 1</li><li>"
            + w(page.title, lang) + " &mdash; 2</li><li>" + w(page.title, lang) + " &mdash; 3</li></ol>\n";
    // The two callouts are marked up differently on purpose of variety: a div with an inner
    // paragraph here, a paragraph carrying the class itself below.
    html += "<div class=\"callout tip\"><p>" + w(s.tip, lang) + "</p></div>\n";
    html += "<h2 id=\"good-to-know\">" + w(s.note, lang) + "</h2>\n<p class=\"admonition warning\">"
            + w(s.warning, lang) + "</p>\n";
    // The first level is a number and the second a text, so a reader of the contents list must
    // accept both 2 and "2".
    return Json{{"title", w(page.title, lang)},
                {"html", html},
                {"toc", Json::array({Json{{"id", "steps"}, {"title", w(s.steps, lang)}, {"level", 2}},
                                     Json{{"id", "good-to-know"}, {"title", w(s.note, lang)}, {"level", "2"}}})},
                {"updated", "2026-02-12"}};
}

// The page that holds everything the help draws, and links of every kind.
Json showcasePage(const DocPageSeed& page, int lang, const std::string& site)
{
    static const Words matching = {"Lettrer un mouvement", "Een beweging afpunten", "Matching a line",
                                   "Eine Bewegung abgleichen"};
    static const Words rules = {"Règles automatiques", "Automatische regels", "Automatic rules", "Automatische Regeln"};
    static const Words codes = {"Codes CODA", "CODA-codes", "CODA codes", "CODA-Codes"};
    static const Words links = {"Liens utiles", "Nuttige links", "Useful links", "Nützliche Links"};
    // Needed for the link to the docs host, whose path starts with the language.
    const std::string code = langCode(lang);
    std::string html;
    html += "<!DOCTYPE html><h1>" + w(page.title, lang) + "</h1>\n";
    // Comment, style and script hold text that is not content. The script contains a "<p>" inside
    // a string, so a reader must skip to the closing script tag; otherwise "no" would show up as a
    // paragraph.
    html += "<!-- generated by the docs builder -->\n<style>.x{color:red}</style><script>alert('<p>no</p>')</script>\n";
    // Named, decimal and hexadecimal entities: &#233; and &#xE9; both give é. The escaped b tags
    // must come out as visible text and not turn "brut" bold.
    html += "<p>" + w(words().intro, lang)
            + " &laquo;&nbsp;CODA&nbsp;&raquo; &amp; UBL &lt;b&gt;brut&lt;/b&gt; &euro; 12,50 &#233;&#xE9;</p>\n";
    // The first of two headings with this id; the second follows the callouts under another title.
    // A browser takes the "#matching" link to the first one.
    html += "<h2 id=\"matching\">" + w(matching, lang) + "</h2>\n";
    // Most items lack their end tag, and a new item closes the one before. Counting from 3, the
    // items are 3 "Ouvrir", 4 empty, 5 "Choisir" with the nested list inside it, and 6 "Valider".
    html +=
        "<ol start=\"3\"><li>Ouvrir l'onglet <strong>Banque</strong><li><li>Choisir la ligne<ul><li>montant "
        "<em>exact</em>"
        "<li>communication <code>+++090/9337/55493+++</code></ul><li>Valider avec <kbd>Ctrl</kbd>+<kbd>L</kbd></ol>\n";
    // Three callouts in three elements: a div with two class words, an aside with a hyphenated
    // class and bare text, and a blockquote.
    html += "<div class=\"note warning\"><p>" + w(words().warning, lang) + "</p></div>\n";
    html += "<aside class=\"alert-danger\">Un lettrage supprimé ne peut pas être récupéré.</aside>\n";
    html += "<blockquote class=\"callout\">" + w(words().tip, lang) + "</blockquote>\n";
    html += "<h2 id=\"matching\">" + w(rules, lang) + "</h2>\n";
    // Cells and rows are left open here: each new cell or row ends the one before it, which must
    // still give three columns in all three rows.
    html += "<table><thead><tr><th>Règle<th>Condition<th>Compte</thead><tbody><tr><td>Loyer<td>Communication contient "
            "&quot;LOYER&quot;<td>610000<tr><td>Électricité<td>IBAN BE68 5390 0754 7034<td>612000</tbody></table>\n";
    html += "<h3 id=\"codes\">" + w(codes, lang) + "</h3>\n";
    // No thead: the header cells sit in an ordinary first row. The last row has one cell where the
    // others have two.
    html += "<table><tr><th>Code</th><th>Sens</th></tr><tr><td>001</td><td>Virement</td></tr><tr><td>013</td></tr></"
            "table>\n";
    // The line break straight after the opening tag is not part of the text in HTML, and here it
    // is a carriage return with a line feed. The runs of spaces hold the columns and must survive.
    html += "<pre>\r\n0000001012612345  05505          KESTRAVON SA        BBRUBEBB   00477472701 00000\n"
            "1 0001  BE68539007547034                  EUR0000000001234560010126KESTRAVON SA\n</pre>\n";
    html += "<figure><img src=\"/img/reconcile.png\" alt=\"Écran de rapprochement\"><figcaption>Le rapprochement en "
            "deux colonnes</figcaption></figure>\n";
    // The first image has an empty alt beside a title, the second a title and no alt at all, so
    // the two cases can be told apart.
    html += "<p><img src=\"x.png\" alt=\"\" title=\"sans texte\"> <img src=\"y.png\" title=\"Vue du relevé\"></p>\n";
    html += "<iframe src=\"https://video.example/embed\"></iframe><svg><text>drawing</text></svg>\n";
    html += "<h2 id=\"links\">" + w(links, lang) + "</h2>\n<ul>";
    // Resolved against "bank/reconciliation" this gives "vat/declaration", a page of the tree.
    html += "<li><a href=\"../vat/declaration\">Relative: VAT return</a>";
    // Without a folder the name resolves beside the current page, so this leads back to this very
    // page, at its CODA codes heading.
    html += "<li><a href=\"reconciliation#codes\">Bare: CODA codes</a>";
    html += "<li><a href=\"#matching\">Fragment: matching</a>";
    // In French the path ends in "/fr/entries/journals.html". Without the language and the ending
    // it names a page of the tree, but that page has no heading with the id "numbering".
    html += "<li><a href=\"" + site + "/" + code + "/entries/journals.html#numbering\">Docs host: journals</a>";
    html += "<li><a href=\"https://www.nbb.be/fr/coda\">Other host: the CODA standard</a>";
    // Starts with a slash like the site page below; only the second slash shows that a host
    // follows.
    html += "<li><a href=\"//www.belgium.be/fr/economie\">Protocol-relative host</a>";
    html += "<li><a href=\"/faq\">Site page: FAQ</a>";
    html += "<li><a href=\"mailto:support@kestravon.example?subject=CODA\">Mail support</a>";
    // This link and the next two are written like the others and differ only in their scheme:
    // script, local file and an application's own.
    html += "<li><a href=\"javascript:alert(1)\">Script link</a>";
    html += "<li><a href=\"file:///etc/passwd\">File link</a>";
    html += "<li><a href=\"kestravon://open/company/123?signon=abc\">Application link</a>";
    html += "</ul>\n<nav><a href=\"/\">menu</a></nav>\n";
    // The contents give levels as 2, "h3" and "2", and the last item has no id to jump to. `prev`
    // has a leading slash and `next` has none, though both name pages of the tree.
    return Json{
        {"title", w(page.title, lang)},
        {"html", html},
        {"toc",
         Json::array({Json{{"id", "matching"}, {"title", w(matching, lang)}, {"level", 2}},
                      Json{{"id", "codes"}, {"title", w(codes, lang)}, {"level", "h3"}},
                      Json{{"id", "links"}, {"title", w(links, lang)}, {"level", "2"}}, Json{{"title", "no id"}}})},
        {"prev", Json{{"path", "/documents/importer"}, {"title", w(findPage("documents/importer")->title, lang)}}},
        {"next", Json{{"path", "vat/declaration"}, {"title", w(findPage("vat/declaration")->title, lang)}}},
        {"updated", "2026-03-01"}};
}

Json largePage()
{
    std::string html = "<h1>Large</h1>";
    const std::string block = "<h2 id=\"s\">Section</h2><p>Une ligne de texte avec <strong>du gras</strong>, "
                              "<a href=\"#s\">un lien</a> et &eacute;l&eacute;ments.</p><ul><li>un<li>deux</ul>"
                              "<table><tr><td>a<td>b</table>";
    // The size is tested before each block is added, so the text ends at 3,000,000 bytes or less
    // than one block beyond. Every block repeats the id "s", and the language plays no part.
    while (html.size() < 3 * 1000 * 1000)
        html += block;
    return Json{{"title", "Large"}, {"html", html}};
}

Json deepPage()
{
    std::string html = "<h1>Deep</h1>";
    html.reserve(1200000);
    // The elements are never closed, so the reader must close them itself at the end. Code that
    // calls itself once per level would go 100,000 calls deep before it reaches "bottom". The text
    // comes to about 500,000 bytes, within the space reserved.
    for (int i = 0; i < 100000; ++i)
        html += "<div>";
    html += "bottom";
    return Json{{"title", "Deep"}, {"html", html}};
}

// Paths have no leading slash here, not even the one that has it in the tree. An entry holds the
// section's title, not its slug.
Json searchEntries(int lang)
{
    Json entries = Json::array();
    for (const DocSectionSeed& section : docTree())
        for (const DocPageSeed& page : section.pages) {
            Json entry{{"path", page.path},
                       {"title", w(page.title, lang)},
                       {"section", w(section.title, lang)},
                       {"excerpt", w(page.description, lang)}};
            // The path is a plain character pointer, so it is wrapped in a string to compare the
            // text and not the address. Keywords come as a list for one page, as a single string
            // for another, and are absent from the rest.
            if (std::string(page.path) == "vat/declaration")
                entry["keywords"] = Json::array({"btw", "vat", "intervat"});
            else if (std::string(page.path) == "bank/reconciliation")
                entry["keywords"] = "coda lettrage afpunten";
            entries.push_back(std::move(entry));
        }
    return entries;
}

} // namespace

// The handlers capture nothing and answer from the static tables and the request alone, so no call
// depends on an earlier one.
void registerHelpDocsRoutes(Router& router, RouteContext&)
{
    router.get("/docs/api/pages.json", [](const httplib::Request& req, httplib::Response& res) {
        const int lang = langOf(req);
        Json sections = Json::array();
        for (const DocSectionSeed& section : docTree()) {
            Json pages = Json::array();
            // Only this page gets the leading slash. Sent back unchanged to /docs/api/page it
            // would find nothing, so the client has to strip it first.
            for (const DocPageSeed& page : section.pages)
                pages.push_back(pageRef(page, lang, std::string(page.path) == "entries/journals"));
            sections.push_back(Json{
                {"slug", section.slug}, {"title", w(section.title, lang)}, {"icon", section.slug}, {"pages", pages}});
        }
        // French and Dutch get the object, English and German the bare array.
        sendJson(res, 200, lang == fr || lang == nl ? Json{{"sections", sections}} : sections);
    });
    router.get("/docs/search.json", [](const httplib::Request& req, httplib::Response& res) {
        const int lang = langOf(req);
        Json entries = searchEntries(lang);
        // The German answer has "entries" present but null, so a client that tests only whether
        // the key exists would miss the list under "data".
        if (lang == fr)
            sendJson(res, 200, Json{{"entries", entries}});
        else if (lang == nl)
            sendJson(res, 200, Json{{"pages", entries}});
        else if (lang == de)
            sendJson(res, 200, Json{{"entries", nullptr}, {"data", entries}});
        else
            sendJson(res, 200, entries);
    });
    router.get("/docs/api/page", [](const httplib::Request& req, httplib::Response& res) {
        const int lang = langOf(req);
        // A missing path becomes an empty one, which matches no page and ends in the 404 below.
        const std::string path = req.has_param("path") ? req.get_param_value("path") : "";
        // The stress pages are handled before the lookup because they are not in docTree and would
        // otherwise get a 404.
        if (path == "stress/large")
            return sendJson(res, 200, largePage());
        if (path == "stress/deep")
            return sendJson(res, 200, deepPage());
        const DocPageSeed* page = findPage(path);
        if (!page)
            return sendError(res, 404, "No such page.");
        // One path gets the showcase; every other page of the tree shares the plain template,
        // filled with its own title.
        sendJson(res, 200,
                 path == "bank/reconciliation" ? showcasePage(*page, lang, siteOf(req)) : plainPage(*page, lang));
    });
    router.get("/v1/versions", [](const httplib::Request& req, httplib::Response& res) {
        // Makes the notes link absolute on the host the client called. Of the three clients only
        // "web" has a version and a build time beside its label.
        const std::string root = "http://" + req.get_header_value("Host");
        sendJson(
            res, 200,
            Json{{"web", Json{{"version", "2.4.0"}, {"label", "2.4.0 · 2026"}, {"built_at", "2026-03-07T08:05:00Z"}}},
                 {"desktop", Json{{"label", "2.3.1 · 2026"}}},
                 {"mobile", Json{{"label", "1.9 · 2026"}}},
                 {"notes_url", root + "/docs/fr/release-notes/changelog"}});
    });
}

} // namespace kvts
