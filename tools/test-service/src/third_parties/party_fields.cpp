/*
 * Checks and stores the party fields a request body carries, driven by two tables that pair a JSON
 * key with its own UPDATE statement. checkPartyFields goes first and collects errors without
 * writing; writePartyFields then walks the same tables and runs one statement for each key
 * present. The second repeats none of the first's refusals: on an unchecked body, a number sent
 * for "city" would clear the city. A further plain column needs only a row in a table, while a
 * range or an ownership rule belongs in checkPartyFields.
 */
#include "third_parties/party_fields.h"

#include "core/database.h"
#include "core/http_util.h"

#include <optional>
#include <string>

namespace kvts {

namespace {

// One editable text. Its statement takes the value first and the party's id second, the order in
// which writePartyFields passes them.
struct TextColumn {
    const char* key;
    Sql write;
    bool alwaysHeld; // a NOT NULL column: null or empty keeps what it holds
};

// Every text the sheet edits, each written by its own fixed statement.
constexpr TextColumn kTexts[] = {
    {"code", "UPDATE third_parties SET code = ? WHERE id = ?;", true},
    {"name", "UPDATE third_parties SET name = ? WHERE id = ?;", true},
    {"contact_name", "UPDATE third_parties SET contact_name = ? WHERE id = ?;", false},
    {"category", "UPDATE third_parties SET category = ? WHERE id = ?;", false},
    {"language", "UPDATE third_parties SET language = ? WHERE id = ?;", false},
    {"country", "UPDATE third_parties SET country = ? WHERE id = ?;", true},
    {"currency", "UPDATE third_parties SET currency = ? WHERE id = ?;", true},
    {"enterprise_number", "UPDATE third_parties SET enterprise_number = ? WHERE id = ?;", false},
    {"legal_form_code", "UPDATE third_parties SET legal_form_code = ? WHERE id = ?;", false},
    {"nace_code", "UPDATE third_parties SET nace_code = ? WHERE id = ?;", false},
    {"address", "UPDATE third_parties SET address = ? WHERE id = ?;", false},
    {"house_number", "UPDATE third_parties SET house_number = ? WHERE id = ?;", false},
    {"box", "UPDATE third_parties SET box = ? WHERE id = ?;", false},
    {"address_line_2", "UPDATE third_parties SET address_line_2 = ? WHERE id = ?;", false},
    {"postal_code", "UPDATE third_parties SET postal_code = ? WHERE id = ?;", false},
    {"city", "UPDATE third_parties SET city = ? WHERE id = ?;", false},
    {"phone", "UPDATE third_parties SET phone = ? WHERE id = ?;", false},
    {"fax", "UPDATE third_parties SET fax = ? WHERE id = ?;", false},
    {"email", "UPDATE third_parties SET email = ? WHERE id = ?;", false},
    {"website", "UPDATE third_parties SET website = ? WHERE id = ?;", false},
    {"vat_status", "UPDATE third_parties SET vat_status = ? WHERE id = ?;", true},
    {"vat_number", "UPDATE third_parties SET vat_number = ? WHERE id = ?;", false},
    {"form_281_50_type", "UPDATE third_parties SET form_281_50_type = ? WHERE id = ?;", false},
    {"profession_281_50", "UPDATE third_parties SET profession_281_50 = ? WHERE id = ?;", false},
    {"iban", "UPDATE third_parties SET iban = ? WHERE id = ?;", false},
    {"bic", "UPDATE third_parties SET bic = ? WHERE id = ?;", false},
    {"bank_account", "UPDATE third_parties SET bank_account = ? WHERE id = ?;", false},
    {"notes", "UPDATE third_parties SET notes = ? WHERE id = ?;", false},
};

// As TextColumn, but without a held flag: null clears these columns.
struct NumberColumn {
    const char* key;
    Sql write;
};

// The two ids point at records of other tables, so checkPartyFields looks each up in the dossier
// by its key.
constexpr NumberColumn kNumbers[] = {
    {"payment_terms_days", "UPDATE third_parties SET payment_terms_days = ? WHERE id = ?;"},
    {"default_vat_code_id", "UPDATE third_parties SET default_vat_code_id = ? WHERE id = ?;"},
    {"default_account_id", "UPDATE third_parties SET default_account_id = ? WHERE id = ?;"},
};

// A whole number, none for null; false when the value is of another kind.
bool wholeNumber(const Json& value, std::optional<std::int64_t>& out)
{
    // Emptied first, so a refused value leaves nothing behind in `out`.
    out.reset();
    if (value.is_null())
        return true;
    // The JSON type decides, not the value: 30 passes, while 30.0 and "30" are refused.
    if (!value.is_number_integer())
        return false;
    out = value.get<std::int64_t>();
    return true;
}

} // namespace

void checkPartyFields(Database& db, std::int64_t companyId, const Json& body, FieldErrors& errors)
{
    // Only the errors matter here; writePartyFields reads the texts again.
    for (const TextColumn& column : kTexts)
        stringField(body, column.key, errors);
    // A body may leave the name out, but a name it does send must be a text with something in it.
    if (body.contains("name")) {
        const Json& name = body.at("name");
        if (!name.is_string() || name.get<std::string>().empty())
            errors.add("name", "The name is required.");
    }
    // Null passes and, unlike for the number columns, changes nothing when written.
    if (const auto it = body.find("is_natural_person"); it != body.end() && !it->is_boolean() && !it->is_null())
        errors.add("is_natural_person", "The is_natural_person field must be true or false.");
    for (const NumberColumn& column : kNumbers) {
        const auto it = body.find(column.key);
        if (it == body.end())
            continue;
        std::optional<std::int64_t> value;
        if (!wholeNumber(*it, value)) {
            errors.add(column.key, std::string("The ") + column.key + " field must be a whole number.");
            continue;
        }
        // Null asks to clear the column, so there is no range or owner to check.
        if (!value)
            continue;
        const std::string key = column.key;
        // Both bounds are allowed: 0 and 3650 pass, -1 and 3651 do not.
        if (key == "payment_terms_days" && (*value < 0 || *value > 3650))
            errors.add(column.key, "The payment term must be between 0 and 3650 days.");
        // The dossier is part of the lookup, so another dossier's code is refused just like one
        // that does not exist.
        if (key == "default_vat_code_id"
            && !db.prepare("SELECT 1 FROM vat_codes WHERE id = ? AND company_id = ?;").with(*value, companyId).step())
            errors.add(column.key, "This VAT code does not belong to the dossier.");
        if (key == "default_account_id"
            && !db.prepare("SELECT 1 FROM accounts WHERE id = ? AND company_id = ?;").with(*value, companyId).step())
            errors.add(column.key, "This account does not belong to the dossier.");
    }
}

void writePartyFields(Database& db, std::int64_t partyId, const Json& body)
{
    for (const TextColumn& column : kTexts) {
        const auto it = body.find(column.key);
        if (it == body.end())
            continue;
        // Stays none for null and for an empty text: {"fax": ""} clears the fax, while {"code":
        // ""} is skipped below and the code stays.
        std::optional<std::string> value;
        if (it->is_string() && !it->get<std::string>().empty())
            value = it->get<std::string>();
        if (!value && column.alwaysHeld)
            continue;
        db.prepare(column.write).with(value, partyId).run();
    }
    for (const NumberColumn& column : kNumbers) {
        const auto it = body.find(column.key);
        if (it == body.end())
            continue;
        std::optional<std::int64_t> value;
        // The result can be ignored after checkPartyFields: what is left is a whole number or
        // null, and null empties the column.
        wholeNumber(*it, value);
        db.prepare(column.write).with(value, partyId).run();
    }
    if (const auto it = body.find("is_natural_person"); it != body.end() && it->is_boolean())
        db.prepare("UPDATE third_parties SET is_natural_person = ? WHERE id = ?;").with(it->get<bool>(), partyId).run();
}

} // namespace kvts
