/*
 * Translates between three forms of one write: a method with its path under /companies/, a routed
 * change (resource, op, ids, action), and the request that carries such a change out.
 * classifyWrite() goes from request to change and requestForChange() goes back, and both read the
 * same table for the plain collections, so a row edited there alters both directions. Settings,
 * entries, documents, their lines and bank transactions have rules of their own, written out in
 * each function. An empty optional means the write has no place in this scheme. A separate walk
 * over JSON data finds negative record ids. Nothing here keeps state between calls.
 */
#include "sync/sync_routing.h"

#include <array>
#include <charconv>
#include <vector>

namespace kvts {

namespace {

// A collection whose writes follow the plain pattern: POST on the collection, PATCH or PUT and
// DELETE on one record. The flags say which of these are routed; a write whose flag is false is
// classified as nothing.
struct GenericResource {
    const char* name;
    const char* segment;
    bool create;
    bool update;
    bool remove;
};

// The array size has to match the rows: with a larger one, the extra rows would hold null names,
// which the comparisons with std::string cannot take.
constexpr std::array<GenericResource, 9> kGenericResources = {{
    {"accounts", "accounts", true, true, false},
    {"journals", "journals", true, true, true},
    {"vat_codes", "vat-codes", false, true, false},
    {"journal_rules", "journal-rules", true, true, true},
    {"bank_rules", "bank-rules", true, true, true},
    {"recurring_entries", "recurring-entries", true, true, true},
    {"analytic_codes", "analytic-codes", true, true, true},
    {"third_parties", "third-parties", true, true, true},
    {"fixed_assets", "fixed-assets", true, false, false},
}};

// The whole text must be a number that fits 64 bits: "12" gives 12, while "12a", "+12" and "" give
// nothing. A minus sign is accepted, so "-3" gives -3, which negativeValue() relies on.
std::optional<std::int64_t> routedId(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Empty pieces are dropped, so "/entries//invoice/" gives "entries" and "invoice", and a trailing
// slash changes nothing.
std::vector<std::string> segmentsOf(const std::string& rest)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= rest.size()) {
        std::size_t slash = rest.find('/', from);
        if (slash == std::string::npos)
            slash = rest.size();
        if (slash > from)
            parts.push_back(rest.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

bool restoring(const Json& body)
{
    if (!body.is_object())
        return false;
    const auto it = body.find("restore");
    // Accepts true and the number 1; the string "1" does not count.
    return it != body.end() && (*it == true || (it->is_number() && *it == 1));
}

std::optional<std::int64_t> negativeValue(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>() < 0 ? std::optional(value.get<std::int64_t>()) : std::nullopt;
    // Fractions above -1 are not taken as ids: -0.5 passes, -2.0 counts as -2.
    if (value.is_number_float())
        return value.get<double>() <= -1 ? std::optional(static_cast<std::int64_t>(value.get<double>())) : std::nullopt;
    if (value.is_string()) {
        const auto id = routedId(value.get<std::string>());
        return id && *id < 0 ? id : std::nullopt;
    }
    return std::nullopt;
}

bool namesRecord(const std::string& key)
{
    // The length test keeps a bare "_id" out; "account_id" matches, "account_ids" does not.
    return key == "id" || (key.size() > 3 && key.compare(key.size() - 3, 3, "_id") == 0);
}

// Depth-first, stopping at the first hit, and gives its dotted path with array positions counted
// from 0, such as "lines.0.account_id". Only values under a key that names a record are tested, so
// a bare -1 inside an array is passed over.
std::optional<std::string> negativeIdAt(const Json& value, const std::string& where)
{
    const auto inside = [&](const std::string& key) { return where.empty() ? key : where + "." + key; };
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (namesRecord(key) && negativeValue(member))
                return inside(key);
            if (auto found = negativeIdAt(member, inside(key)))
                return found;
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto found = negativeIdAt(value[i], inside(std::to_string(i))))
                return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<RoutedWrite> classifyWrite(const std::string& method, const std::string& path, const Json& body)
{
    static const std::string prefix = "/companies/";
    // A null body stands for a request without one; arrays and scalars are never routed.
    if (path.rfind(prefix, 0) != 0 || (!body.is_null() && !body.is_object()))
        return std::nullopt;
    const std::size_t tokenEnd = path.find('/', prefix.size());
    RoutedWrite route;
    route.company =
        path.substr(prefix.size(), tokenEnd == std::string::npos ? std::string::npos : tokenEnd - prefix.size());
    if (route.company.empty())
        return std::nullopt;
    const auto parts = segmentsOf(tokenEnd == std::string::npos ? std::string() : path.substr(tokenEnd));
    const bool edit = method == "PATCH" || method == "PUT";

    // Nothing after the token means the dossier itself, whose record needs no id.
    if (parts.empty()) {
        if (!edit)
            return std::nullopt;
        route.resource = "company_settings";
        route.op = "update";
        return route;
    }
    if (parts[0] == "entries") {
        if (method != "POST" || parts.size() > 2 || (parts.size() == 2 && parts[1] != "invoice"))
            return std::nullopt;
        route.resource = "entries";
        route.op = "create";
        route.action = parts.size() == 2 ? "invoice" : "entry";
        return route;
    }
    if (parts[0] == "documents" || parts[0] == "bank-transactions") {
        const auto id = parts.size() >= 2 ? routedId(parts[1]) : std::nullopt;
        if (!id)
            return std::nullopt;
        if (parts[0] == "documents" && parts.size() == 4 && parts[2] == "lines" && edit) {
            const auto line = routedId(parts[3]);
            if (!line)
                return std::nullopt;
            // The change's id is the line's, and the document's goes to parentId;
            // requestForChange() needs both to rebuild the path.
            route.resource = "document_lines";
            route.op = "update";
            route.id = line;
            route.parentId = id;
            return route;
        }
        if (parts.size() != 3 || method != "POST" || (parts[2] != "ignore" && parts[2] != "book"))
            return std::nullopt;
        route.resource = parts[0] == "documents" ? "documents" : "bank_transactions";
        route.op = "action";
        route.id = id;
        // Ignoring and restoring share one path, so only the body tells them apart: {"restore":
        // true} on ".../ignore" becomes "restore".
        route.action = parts[2] == "book" ? "book" : restoring(body) ? "restore" : "ignore";
        return route;
    }
    for (const auto& row : kGenericResources) {
        if (parts[0] != row.segment)
            continue;
        route.resource = row.name;
        if (parts.size() == 1 && method == "POST" && row.create) {
            route.op = "create";
            return route;
        }
        // A POST on a collection that takes no creation, such as vat-codes, also ends here, having
        // one segment instead of two.
        if (parts.size() != 2)
            return std::nullopt;
        route.id = routedId(parts[1]);
        if (!route.id)
            return std::nullopt;
        if (edit && row.update) {
            route.op = "update";
            return route;
        }
        if (method == "DELETE" && row.remove) {
            route.op = "delete";
            return route;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The inverse of classifyWrite(), with updates always sent as PATCH even if they came in as PUT.
// It yields only method and path.
std::optional<WriteRequest> requestForChange(const RoutedWrite& change)
{
    const std::string dossier = "/companies/" + change.company;
    // Dereferences without a check, so each branch must test its ids before calling it.
    const auto idText = [](std::optional<std::int64_t> id) { return std::to_string(*id); };
    if (change.resource == "company_settings")
        return change.op == "update" ? std::optional(WriteRequest{"PATCH", dossier}) : std::nullopt;
    if (change.resource == "entries") {
        if (change.op != "create")
            return std::nullopt;
        return WriteRequest{"POST", dossier + (change.action == "invoice" ? "/entries/invoice" : "/entries")};
    }
    if (change.resource == "document_lines") {
        if (change.op != "update" || !change.id || !change.parentId)
            return std::nullopt;
        return WriteRequest{"PATCH", dossier + "/documents/" + idText(change.parentId) + "/lines/" + idText(change.id)};
    }
    if (change.resource == "documents" || change.resource == "bank_transactions") {
        if (change.op != "action" || !change.id)
            return std::nullopt;
        // "restore" goes to the ignore path too, so the flag that makes it a restore has to travel
        // in the body.
        const std::string verb = change.action == "book" ? "book" : "ignore";
        return WriteRequest{"POST",
                            dossier + "/" + segmentOfResource(change.resource) + "/" + idText(change.id) + "/" + verb};
    }
    for (const auto& row : kGenericResources) {
        if (change.resource != row.name)
            continue;
        const std::string collection = dossier + "/" + row.segment;
        if (change.op == "create" && row.create)
            return WriteRequest{"POST", collection};
        // Tested after creation, which has no id yet; updates and deletions cannot be addressed
        // without one.
        if (!change.id)
            return std::nullopt;
        if (change.op == "update" && row.update)
            return WriteRequest{"PATCH", collection + "/" + idText(change.id)};
        if (change.op == "delete" && row.remove)
            return WriteRequest{"DELETE", collection + "/" + idText(change.id)};
        return std::nullopt;
    }
    return std::nullopt;
}

std::string segmentOfResource(const std::string& resource)
{
    for (const auto& row : kGenericResources)
        if (resource == row.name)
            return row.segment;
    // Names outside the table just swap underscores for hyphens, as in "bank_transactions" to
    // "bank-transactions". Unknown names are converted as well, not refused.
    std::string segment = resource;
    for (char& c : segment)
        if (c == '_')
            c = '-';
    return segment;
}

// Stricter than segmentOfResource(): a segment it does not know, "entries" included, gives
// nothing.
std::optional<std::string> resourceOfSegment(const std::string& segment)
{
    for (const auto& row : kGenericResources)
        if (segment == row.segment)
            return std::string(row.name);
    if (segment == "documents" || segment == "bank-transactions")
        return segment == "documents" ? std::string("documents") : std::string("bank_transactions");
    return std::nullopt;
}

std::optional<std::string> negativeIdIn(const Json& data) { return negativeIdAt(data, std::string()); }

} // namespace kvts
