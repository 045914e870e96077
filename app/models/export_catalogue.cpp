/*
 * Turns the service's answer about exports into an ExportCatalog and answers lookups on it. The
 * catalogue reader hands each object under "catalog" to the definition reader, which hands each
 * element of "params" to the parameter reader. When "catalog" is not an array, definitions are
 * built instead from the codes under "types" and the tables in this file, and the catalogue is
 * marked legacy. The readers are templates, so the Json and JsonView overloads of fromJson share
 * one body. Lists stop growing at the limits set in the header.
 */
#include "models/export_catalogue.h"

#include <array>
#include <utility>

namespace kv {

using namespace json;

namespace {

// Left out of both answer forms, by exact comparison, so no definition read here carries this
// code.
const QString kFullDossier = QStringLiteral("full-dossier");

// Text form of the first of `keys` that holds a value; the empty text when none does.
template <typename V>
QString textFormChain(const V& obj, std::initializer_list<std::string_view> keys)
{
    // The first key for which `at` yields something ends the search, even if its text form turns
    // out empty; a later key is no fallback for an empty text.
    for (std::string_view key : keys)
        if (const auto v = at(obj, key))
            return textOf(v);
    return {};
}

// Accepts two shapes. An array gives one option per element; an object gives its member names and
// ignores their values, so {"a": "First", "b": "Second"} gives "a" and "b". Any other kind gives
// an empty list, not an error.
template <typename P>
QStringList optionsOf(const P& source)
{
    QStringList out;
    if (absent(source))
        return out;
    if (source->is_array()) {
        for (const auto& e : *source) {
            if (std::size_t(out.size()) >= kMaxExportOptions)
                break;
            // An object with neither "value" nor "code" still adds an option, the empty text, and
            // that counts toward the limit.
            out << (e.is_object() ? textFormChain(e, {"value", "code"}) : textOf(e));
        }
    } else if (source->is_object()) {
        // The limit is tested inside the callback: once the list is full, further calls add
        // nothing. The key is passed with its length because a string_view need not end in a null.
        forEachMember(*source, [&](std::string_view key, const auto&) {
            if (std::size_t(out.size()) < kMaxExportOptions)
                out << QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        });
    }
    return out;
}

// Groups of the codes an older service lists under "types".
QString legacyGroup(const QString& code)
{
    // Built on the first call and scanned in order with an exact match: "trial-balance" gives
    // "statements", an unlisted code falls through to "data". The row count is part of the type,
    // so adding a row means raising 21 as well.
    static const std::array<std::pair<const char16_t*, const char16_t*>, 21> groups{{
        {u"journals", u"books"},
        {u"purchases", u"books"},
        {u"sales", u"books"},
        {u"financial", u"books"},
        {u"miscellaneous", u"books"},
        {u"general-ledger", u"books"},
        {u"trial-balance", u"statements"},
        {u"balance-by-period", u"statements"},
        {u"financial-statements", u"statements"},
        {u"annual-accounts", u"statements"},
        {u"customer-balance", u"third_parties"},
        {u"supplier-balance", u"third_parties"},
        {u"aged-customers", u"third_parties"},
        {u"aged-suppliers", u"third_parties"},
        {u"third-party-ledger", u"third_parties"},
        {u"third-parties", u"third_parties"},
        {u"vat-summary", u"vat"},
        {u"customer-listing", u"vat"},
        {u"intracom-listing", u"vat"},
        {u"vat-declaration", u"vat"},
        {u"fixed-assets", u"assets"},
    }};
    for (const auto& [c, g] : groups)
        if (code == QStringView(c))
            return QString::fromUtf16(g);
    return QStringLiteral("data");
}

// Codes of the older form come without a dated flag, so this list supplies it. "balance-by-period"
// and "annual-accounts", for instance, are not in it and get false.
bool legacyDated(const QString& code)
{
    static const QStringList dated{
        QStringLiteral("journals"),      QStringLiteral("purchases"),
        QStringLiteral("sales"),         QStringLiteral("financial"),
        QStringLiteral("miscellaneous"), QStringLiteral("general-ledger"),
        QStringLiteral("trial-balance"), QStringLiteral("financial-statements"),
        QStringLiteral("vat-summary"),
    };
    return dated.contains(code);
}

// These are the same six words legacyGroup can return. A group added there but not here would be
// filed under "data" by inGroup.
bool isKnownGroup(const QString& group)
{
    static const QStringList known{
        QStringLiteral("books"),         QStringLiteral("statements"), QStringLiteral("vat"),
        QStringLiteral("third_parties"), QStringLiteral("assets"),     QStringLiteral("data"),
    };
    return known.contains(group);
}

} // namespace

namespace {

template <typename V>
ExportParam readExportParam(const V& value)
{
    return json::readRecord("ExportParam", [&] {
        ExportParam p;
        if (!value.is_object()) {
            p.code = textOf(value);
            return p;
        }
        p.code = textFormChain(value, {"name", "key", "code"});
        const auto options = at(value, "options");
        // "values" is read only when "options" is missing; an "options" that yields no entries
        // does not bring it into play.
        p.options = optionsOf(options ? options : at(value, "values"));
        // A type that was sent is kept as it is. The fallback looks at the options, which is why
        // they must be read first: one option or more makes it "select", none makes it "text".
        if (const auto type = at(value, "type"))
            p.type = textOf(type);
        else
            p.type = p.options.isEmpty() ? QStringLiteral("text") : QStringLiteral("select");
        // A label that is empty or not a string leaves the field unset, so the view's own fallback
        // applies.
        if (const auto label = at(value, "label"); label && label->is_string())
            if (QString text = textOf(label); !text.isEmpty())
                p.label = std::move(text);
        p.defaultValue = textFormOrNone(value, "default");
        p.required = bool_(at(value, "required"));
        return p;
    });
}

} // namespace

ExportParam ExportParam::fromJson(const Json& value) { return readExportParam(value); }
ExportParam ExportParam::fromJson(const JsonView& value) { return readExportParam(value); }

namespace {

template <typename V>
ExportDefinition readExportDefinition(const V& json)
{
    return json::readRecord("ExportDefinition", [&] {
        ExportDefinition d;
        // Lower-casing matters to hasPdf, which compares case-sensitively: a sent "PDF" is found
        // only because it is stored as "pdf". Entries past the limit are ignored, so a "pdf" in
        // ninth place does not count.
        if (const auto formats = listOrNone(json, "formats"))
            for (const auto& f : *formats)
                if (std::size_t(d.formats.size()) < kMaxExportFormats)
                    d.formats << textOf(f).toLower();
        // Ensures that a definition read from JSON has at least one format.
        if (d.formats.isEmpty())
            d.formats << QStringLiteral("csv");
        d.code = textFormChain(json, {"code", "type"});
        d.label = textForm(json, "label");
        d.description = textForm(json, "description");
        d.group = textForm(json, "group", QStringLiteral("data"));
        d.dated = bool_(at(json, "dated"));
        if (const auto params = listOrNone(json, "params")) {
            for (const auto& e : *params) {
                // The limit counts kept parameters: an element without a code is read, then
                // dropped, and uses up no place.
                if (d.params.size() >= kMaxExportParams)
                    break;
                ExportParam p = ExportParam::fromJson(e);
                if (!p.code.isEmpty())
                    d.params.push_back(std::move(p));
            }
        }
        return d;
    });
}

} // namespace

ExportDefinition ExportDefinition::fromJson(const Json& json) { return readExportDefinition(json); }
ExportDefinition ExportDefinition::fromJson(const JsonView& json) { return readExportDefinition(json); }

// Prefers pdf wherever it stands in the list, else takes the first format: ["csv", "pdf"] gives
// "pdf", ["xlsx", "csv"] gives "xlsx". The csv answer covers a definition whose formats were never
// filled, such as a default-constructed one.
QString ExportDefinition::defaultFormat() const
{
    if (hasPdf())
        return QStringLiteral("pdf");
    if (formats.isEmpty())
        return QStringLiteral("csv");
    return formats.front();
}

namespace {

template <typename V>
ExportCatalog readExportCatalog(const V& answer)
{
    return json::readRecord("ExportCatalog", [&] {
        ExportCatalog c;
        // An empty array still counts as the current form: the result is an empty catalogue that
        // is not legacy, and "types" is not looked at.
        if (const auto catalog = at(answer, "catalog"); catalog && catalog->is_array()) {
            for (const auto& e : *catalog) {
                if (c.definitions.size() >= kMaxExportDefinitions)
                    break;
                if (!e.is_object())
                    continue;
                ExportDefinition d = ExportDefinition::fromJson(e);
                // Duplicate codes are kept here; byCode then finds the first of them.
                if (!d.code.isEmpty() && d.code != kFullDossier)
                    c.definitions.push_back(std::move(d));
            }
            // The catalogue-wide formats are not used, but a malformed list still means
            // the answer is not what we think it is.
            listOrNone(answer, "formats");
            return c;
        }
        // Set before "types" is read, so an answer with neither list gives an empty catalogue
        // marked legacy.
        c.legacy = true;
        if (const auto types = listOrNone(answer, "types")) {
            for (const auto& e : *types) {
                if (c.definitions.size() >= kMaxExportDefinitions)
                    break;
                const QString code = textOf(e);
                if (code == kFullDossier)
                    continue;
                // Label and description stay empty and there are no parameters, since a bare code
                // says nothing of them.
                ExportDefinition d;
                d.code = code;
                d.group = legacyGroup(code);
                d.formats = QStringList{QStringLiteral("csv")};
                d.dated = legacyDated(code);
                c.definitions.push_back(std::move(d));
            }
        }
        return c;
    });
}

} // namespace

ExportCatalog ExportCatalog::fromJson(const Json& answer) { return readExportCatalog(answer); }
ExportCatalog ExportCatalog::fromJson(const JsonView& answer) { return readExportCatalog(answer); }

// The group is mapped only for the comparison; the copies returned keep the word the service sent.
// Since the mapped group is one of the six known words, asking for any other word gives an empty
// list.
std::vector<ExportDefinition> ExportCatalog::inGroup(const QString& group) const
{
    std::vector<ExportDefinition> out;
    for (const ExportDefinition& d : definitions) {
        const QString effective = isKnownGroup(d.group) ? d.group : QStringLiteral("data");
        if (effective == group)
            out.push_back(d);
    }
    return out;
}

// Scans in catalogue order for an exact match and returns a copy, so changing the result leaves
// the catalogue as it was.
std::optional<ExportDefinition> ExportCatalog::byCode(const QString& code) const
{
    for (const ExportDefinition& d : definitions)
        if (d.code == code)
            return d;
    return std::nullopt;
}

} // namespace kv
