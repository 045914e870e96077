/*
 * Checks how an export catalogue answer, given as JSON, becomes an ExportCatalog with its
 * definitions and their parameters. A list under "catalog" selects the current form, whose entries
 * carry their own group, formats and parameters; otherwise the codes under "types" are read, and
 * group and dating follow from the code. Each test parses literal text or builds a Json value,
 * passes it to fromJson and inspects the record. Missing keys fall back to defaults, while a list
 * key holding another type raises RecordReadError. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "json_text.h"
#include "models/export_catalogue.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Reduces definitions to their codes in order, so one comparison covers which entries were kept,
// how many, and their sequence.
QStringList codesOf(const std::vector<ExportDefinition>& defs)
{
    QStringList out;
    for (const auto& d : defs)
        out << d.code;
    return out;
}

TEST(ExportCatalogRecord, EmptyAnswersAndForms)
{
    // With neither key present the answer counts as the older form, and the missing "types" reads
    // as an empty list instead of failing.
    const ExportCatalog none = ExportCatalog::fromJson(parse("{}"));
    EXPECT_TRUE(none.legacy);
    EXPECT_TRUE(none.definitions.empty());

    // The presence of the list decides the form, not its contents, so an empty "catalog" is still
    // current.
    const ExportCatalog current = ExportCatalog::fromJson(parse(R"({"catalog": []})"));
    EXPECT_FALSE(current.legacy);
    EXPECT_TRUE(current.definitions.empty());

    // A "catalog" that is no list means the older form.
    const ExportCatalog old = ExportCatalog::fromJson(parse(R"({"catalog": {}, "types": ["sales"]})"));
    EXPECT_TRUE(old.legacy);
    EXPECT_EQ(codesOf(old.definitions), QStringList{QStringLiteral("sales")});
}

TEST(ExportCatalogRecord, CurrentFormDropsFullDossierAndEmptyCodes)
{
    // Seven entries yield three definitions. The full-dossier code, the empty code and the empty
    // object are dropped, and the two "sales" entries give one definition between them. In the
    // last entry "code" wins over "type", hence "x" and not "y".
    const ExportCatalog c = ExportCatalog::fromJson(parse(R"({"catalog": [
        {"code": "journals", "group": "books"}, {"code": "full-dossier"}, {"code": ""}, {},
        "sales", {"type": "sales"}, {"code": "x", "type": "y"}
    ], "formats": ["pdf"]})"));
    EXPECT_FALSE(c.legacy);
    EXPECT_EQ(codesOf(c.definitions),
              (QStringList{QStringLiteral("journals"), QStringLiteral("sales"), QStringLiteral("x")}));
}

TEST(ExportCatalogRecord, LegacyFormFromTheTable)
{
    // Ten entries yield nine definitions, because only full-dossier is dropped here. Unlike the
    // current form, an empty code is kept, and the number 12 becomes the text "12".
    const ExportCatalog c = ExportCatalog::fromJson(parse(R"({"types": [
        "journals", "full-dossier", "", "fixed-assets", "aged-customers", "intracom-listing",
        "balance-by-period", "vat-summary", "unknown", 12]})"));
    EXPECT_TRUE(c.legacy);
    ASSERT_EQ(c.definitions.size(), 9u);
    // The answer holds bare codes, so group and dated can come only from the code itself. A code
    // without a known mapping, such as "unknown" or "12", lands in group "data" and is undated.
    const struct {
        const char16_t* code;
        const char16_t* group;
        bool dated;
    } expected[] = {
        {u"journals", u"books", true},
        {u"", u"data", false},
        {u"fixed-assets", u"assets", false},
        {u"aged-customers", u"third_parties", false},
        {u"intracom-listing", u"vat", false},
        {u"balance-by-period", u"statements", false},
        {u"vat-summary", u"vat", true},
        {u"unknown", u"data", false},
        {u"12", u"data", false},
    };
    for (size_t n = 0; n < 9; ++n) {
        const ExportDefinition& d = c.definitions[n];
        EXPECT_EQ(d.code, QString::fromUtf16(expected[n].code)) << n;
        EXPECT_EQ(d.group, QString::fromUtf16(expected[n].group)) << n;
        EXPECT_EQ(d.dated, expected[n].dated) << n;
        // The older form names no formats per code, so each definition gets the csv fallback.
        EXPECT_EQ(d.formats, QStringList{QStringLiteral("csv")}) << n;
        EXPECT_TRUE(d.label.isEmpty());
        EXPECT_TRUE(d.params.empty());
    }
}

TEST(ExportCatalogRecord, FailingReads)
{
    // Each text has a known key holding the wrong type, at catalogue level or inside a definition.
    // One bad definition fails the whole read; it is not skipped like an entry without a code.
    const char* failing[] = {
        R"({"catalog": [], "formats": "pdf"})",
        R"({"types": "journals"})",
        R"({"catalog": [{"code": "a", "formats": "pdf"}]})",
        R"({"catalog": [{"code": "a", "params": {"year": 1}}]})",
    };
    for (const char* json : failing)
        EXPECT_THROW(ExportCatalog::fromJson(parse(json)), RecordReadError) << json;
    // The catalogue-wide formats are only checked in the current form.
    EXPECT_NO_THROW(ExportCatalog::fromJson(parse(R"({"types": [], "formats": 3})")));
}

// An answer of any length makes a catalogue of bounded size: the first definitions, formats,
// parameters and options are kept, in the service's order.
TEST(ExportCatalogRecord, ListsOfAnyLengthAreKeptUpToTheirBounds)
{
    // Builds a list of n elements from the indexes 0 to n-1, so the first element's value shows
    // which end of the list was kept.
    const auto numbered = [](std::size_t n, const std::function<Json(std::size_t)>& make) {
        Json list = Json::array();
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(make(i));
        return list;
    };
    // The sizes here must stay above the matching kMax constants. If a bound grew past the 50
    // formats sent, for instance, 50 would be kept and the comparison with the bound would fail.
    Json definition = {{"code", "d0"},
                       {"formats", numbered(50, [](std::size_t i) { return "f" + std::to_string(i); })},
                       {"params", numbered(100, [](std::size_t i) {
                            return Json{{"name", "p" + std::to_string(i)}};
                        })}};
    definition["params"][0]["options"] = numbered(5000, [](std::size_t i) { return std::to_string(i); });
    // Parameter 1 sends its options as a map, whose keys become the options, so the bound is also
    // checked on that path.
    definition["params"][1]["options"] = Json::object();
    // Adding 100000 gives all keys the same width, so text order and insertion order agree and
    // "o100000" comes first either way.
    for (std::size_t i = 0; i < 5000; ++i)
        definition["params"][1]["options"]["o" + std::to_string(100000 + i)] = i;
    // Only entry 0 carries the oversized lists; the other 999 need just a code to count towards
    // the definition bound.
    Json current = {{"catalog", numbered(1000, [&definition](std::size_t i) {
                         Json d = i == 0 ? definition : Json{{"code", "d" + std::to_string(i)}};
                         return d;
                     })}};
    const ExportCatalog c = ExportCatalog::fromJson(current);
    const ExportCatalog legacy =
        ExportCatalog::fromJson(Json{{"types", numbered(1000, [](std::size_t i) { return "t" + std::to_string(i); })}});
    const ExportDefinition& first = c.definitions.front();
    // Each row pairs a kept count with its bound, and the first kept element with the first one
    // sent. Together they show that the tail is cut and not the head.
    const struct {
        const char* what;
        std::size_t kept;
        std::size_t bound;
        QString firstOne;
        QString expected;
    } cases[] = {
        {"definitions", c.definitions.size(), kMaxExportDefinitions, c.definitions.front().code, u"d0"_s},
        {"older definitions", legacy.definitions.size(), kMaxExportDefinitions, legacy.definitions.front().code,
         u"t0"_s},
        {"formats", std::size_t(first.formats.size()), kMaxExportFormats, first.formats.front(), u"f0"_s},
        {"parameters", first.params.size(), kMaxExportParams, first.params.front().code, u"p0"_s},
        {"options of a list", std::size_t(first.params[0].options.size()), kMaxExportOptions,
         first.params[0].options.front(), u"0"_s},
        {"options of a map", std::size_t(first.params[1].options.size()), kMaxExportOptions,
         first.params[1].options.front(), u"o100000"_s},
    };
    for (const auto& e : cases) {
        EXPECT_EQ(e.kept, e.bound) << e.what;
        EXPECT_EQ(e.firstOne, e.expected) << e.what;
    }
}

TEST(ExportDefinitionRecord, Formats)
{
    // Format names are lowered and keep their order. In both this case and the Xlsx one below, the
    // default is the first format listed.
    const auto pdf = ExportDefinition::fromJson(parse(R"({"code": "a", "formats": ["PDF", "XLSX"]})"));
    EXPECT_EQ(pdf.formats, (QStringList{QStringLiteral("pdf"), QStringLiteral("xlsx")}));
    EXPECT_TRUE(pdf.hasPdf());
    EXPECT_EQ(pdf.defaultFormat(), u"pdf");

    // An empty list is replaced by csv while reading, so formats is not left empty.
    const auto none = ExportDefinition::fromJson(parse(R"({"code": "a", "formats": []})"));
    EXPECT_EQ(none.formats, QStringList{QStringLiteral("csv")});
    EXPECT_EQ(none.defaultFormat(), u"csv");

    const auto xlsx = ExportDefinition::fromJson(parse(R"({"code": "a", "formats": ["Xlsx", "csv"]})"));
    EXPECT_FALSE(xlsx.hasPdf());
    EXPECT_EQ(xlsx.defaultFormat(), u"xlsx");

    // A definition that never went through fromJson also answers csv.
    ExportDefinition built;
    EXPECT_EQ(built.defaultFormat(), u"csv");
}

TEST(ExportDefinitionRecord, KeysAndDefaults)
{
    // "type" stands in for a missing "code", the number 5 becomes label text, and the text "1"
    // counts as true. An empty object still reads, with an empty code; leaving such entries out is
    // the catalogue's job.
    const auto d = ExportDefinition::fromJson(parse(R"({"type": "sales", "label": 5, "dated": "1"})"));
    EXPECT_EQ(d.code, u"sales");
    EXPECT_EQ(d.label, u"5");
    EXPECT_EQ(d.group, u"data");
    EXPECT_TRUE(d.dated);
    EXPECT_TRUE(ExportDefinition::fromJson(parse("{}")).code.isEmpty());
}

TEST(ExportParamRecord, Reads)
{
    // Eight entries give seven parameters, because the one with only a label has no name and is
    // dropped. Later indexes are therefore one lower than in the JSON: "period" is entry 2 but
    // params[1].
    const auto d = ExportDefinition::fromJson(parse(R"({"code": "a", "params": [
        "year",
        {"label": "No name"},
        {"name": "period", "options": ["m", {"value": "q"}, {"code": "y"}, {"x": 1}, 4]},
        {"key": "layout", "options": {"short": "S", "long": "L"}, "type": "enum"},
        {"code": "lang", "values": ["fr", "nl"], "default": "fr", "required": true},
        {"name": "a", "label": ""},
        {"name": "b", "label": 7, "options": null, "values": ["v"]},
        null
    ]})"));
    ASSERT_EQ(d.params.size(), 7u);

    const ExportParam& year = d.params[0];
    EXPECT_EQ(year.code, u"year");
    EXPECT_EQ(year.type, u"text");
    EXPECT_FALSE(year.isSelect());
    EXPECT_FALSE(year.label.has_value());

    const ExportParam& period = d.params[1];
    // No type was sent, but options were, so the type becomes "select"; "year", with neither,
    // became "text".
    EXPECT_EQ(period.type, u"select");
    // An option object is read by its "value" or "code". One with neither still keeps its place as
    // an empty string, and the number 4 becomes text.
    EXPECT_EQ(period.options, (QStringList{QStringLiteral("m"), QStringLiteral("q"), QStringLiteral("y"), QString(),
                                           QStringLiteral("4")}));

    const ExportParam& layout = d.params[2];
    // A type that was sent is kept as it is, yet the parameter still counts as a select. The
    // options are the map's keys, not its captions.
    EXPECT_EQ(layout.type, u"enum");
    EXPECT_EQ(layout.options, (QStringList{QStringLiteral("short"), QStringLiteral("long")}));
    EXPECT_TRUE(layout.isSelect());

    const ExportParam& lang = d.params[3];
    EXPECT_EQ(lang.options, (QStringList{QStringLiteral("fr"), QStringLiteral("nl")}));
    EXPECT_EQ(lang.defaultValue, u"fr");
    EXPECT_TRUE(lang.required);

    EXPECT_FALSE(d.params[4].label.has_value()); // empty label
    EXPECT_FALSE(d.params[5].label.has_value()); // a number is no label
    // A null "options" counts as absent, so "values" is used instead.
    EXPECT_EQ(d.params[5].options, QStringList{QStringLiteral("v")});
    // A null element still names a parameter, by its text form.
    EXPECT_EQ(d.params[6].code, u"null");
}

TEST(ExportParamRecord, IsDate)
{
    // A name ending in "_date" is enough, even when the type says "string". The bare name "date"
    // lacks the underscore, and "_dat" is one character shorter than the suffix.
    const struct {
        const char* json;
        bool isDate;
    } cases[] = {
        {R"({"name": "closing_date"})", true},
        {R"({"name": "date"})", false},
        {R"({"name": "_dat"})", false},
        {R"({"name": "from", "type": "date"})", true},
        {R"({"name": "as_of_date", "type": "string"})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportParam::fromJson(parse(c.json)).isDate(), c.isDate) << c.json;
}

TEST(ExportCatalogRecord, InGroupAndByCode)
{
    // The group "other" is not a recognised one, so "misc" is filed under "data" beside "dump",
    // which sends no group. Asking for "other" therefore finds nothing.
    const ExportCatalog c = ExportCatalog::fromJson(parse(R"({"catalog": [
        {"code": "journals", "group": "books"}, {"code": "misc", "group": "other"},
        {"code": "dump"}, {"code": "ledger", "group": "books"}, {"code": "journals", "group": "vat"}]})"));
    EXPECT_EQ(codesOf(c.inGroup(QStringLiteral("books"))),
              (QStringList{QStringLiteral("journals"), QStringLiteral("ledger")}));
    EXPECT_EQ(codesOf(c.inGroup(QStringLiteral("data"))),
              (QStringList{QStringLiteral("misc"), QStringLiteral("dump")}));
    EXPECT_TRUE(c.inGroup(QStringLiteral("other")).empty());
    ASSERT_TRUE(c.byCode(QStringLiteral("journals")).has_value());
    EXPECT_EQ(c.byCode(QStringLiteral("journals"))->group, u"books"); // the first one
    EXPECT_FALSE(c.byCode(QStringLiteral("absent")).has_value());
}

} // namespace
