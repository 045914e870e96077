// A dossier's journals, their assignment rules and the numbering series of its imported
// documents.
//
// GET    journals                         every journal of the dossier, by id
// POST   journals {"code", "label", "type", "description", "control_account_id", "iban"} -> 201
// PATCH  journals/{id} {"label", "description", "control_account_id", "iban", "is_default",
//                                         "is_active"} -> the journal (code and type stay)
// DELETE journals/{id}                    to the trash; refused (422 "journal_in_use") while the
//                                         journal holds entries
// GET    journal-rules                    one canned rule for the first sale and the first purchase
//                                         journal (id 700000 + the journal's), then those created;
//                                         rules in the trash are left out
// PATCH  journal-rules/{id} {"match_field", "match_value", "priority", "is_active"} -> the rule
// DELETE journal-rules/{id}               to the trash
// POST   trash/journals/{id}/restore, POST trash/journal_rules/{id}/restore   back from the trash
//                                         (ids 9000-9999 are left to the history routes' fixed trash)
// GET    documents/series                {"data": [...]}: the series of the imported documents
//                                         (plain, Stripe, PayPal, Mollie, credit notes, a series
//                                         with separators), each with the journal its documents go to
//                                         (the first active rule that matches, else the type's
//                                         default or first active journal)
#include "books/accounting_routes.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kvts {

namespace {

// Canned rules have ids of their own range, apart from the rules that were created.
constexpr std::int64_t kCannedRuleIds = 700000;
// Workspace item kinds: created rules, the changes made to canned rules, what the trash holds.
constexpr const char* kCreatedRule = "journal_rule";
// Only the differences from the computed rule are stored under this kind, one record per changed
// rule, found by its rule_id member.
constexpr const char* kCannedRuleState = "journal_rule_canned";
// A trashed journal leaves its table and lives on as a copy of its row, whereas a trashed rule
// stays where it is and only gets a "deleted" mark.
constexpr const char* kTrashedJournal = "trash_journal";

// Anything but an integer number gives nullopt: null, "12" and 12.5 alike. A caller that must tell
// an absent key from a null one has to test contains itself.
std::optional<std::int64_t> journalIdField(const Json& body, const char* key)
{
    const Json& v = jsonMember(body, key);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    return std::nullopt;
}

// The stored changes of a canned rule (its switch, its deletion), or an empty object.
Json cannedState(Database& db, const std::string& token, std::int64_t ruleId, std::int64_t* itemId = nullptr)
{
    for (Json& item : workspace::listItems(db, token, kCannedRuleState))
        if (jsonMember(item, "rule_id") == ruleId) {
            // Written only when a record is found, so a caller that starts from 0 can read 0 as
            // "nothing stored yet".
            if (itemId)
                *itemId = item.at("id").get<std::int64_t>();
            return item;
        }
    return Json::object();
}

// Merges the changes into what is already stored, so earlier ones survive. With {"is_active":
// false} stored, saving {"deleted": true} keeps both, and a later restore brings the rule back
// still switched off.
void saveCannedState(Database& db, const std::string& token, std::int64_t ruleId, const Json& changes)
{
    std::int64_t itemId = 0;
    Json state = cannedState(db, token, ruleId, &itemId);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        state[it.key()] = it.value();
    // Set after the merge, so that the record stays findable by cannedState whatever the changes
    // contain.
    state["rule_id"] = ruleId;
    if (itemId)
        workspace::replaceItem(db, itemId, state);
    else
        workspace::addItem(db, token, kCannedRuleState, state);
}

// The first sale and the first purchase journal (those of the seed), each with one canned rule;
// journals created later bring none.
std::vector<std::int64_t> cannedRuleJournals(Database& db, std::int64_t companyId)
{
    // Grouping by type gives at most one id per type. Sale journals 3 and 9 with purchase journal
    // 4 give 3 and 4. If journal 3 is deleted, 9 becomes the first sale journal and the canned
    // rule's id moves from 700003 to 700009; the changes stored for 700003 apply again once
    // journal 3 is restored.
    auto q = db.prepare(R"sql(
        SELECT MIN(id) FROM journals WHERE company_id = ? AND type IN ('sale', 'purchase')
        GROUP BY type ORDER BY MIN(id);)sql");
    q.with(companyId);
    std::vector<std::int64_t> ids;
    while (q.step())
        ids.push_back(q.integer(0));
    return ids;
}

// Takes the journal id back out of the rule id: 700003 gives 3, which must be one of the first
// journals. An id such as 12 gives -699988 and finds nothing.
bool isCannedRule(Database& db, std::int64_t companyId, std::int64_t ruleId)
{
    const auto ids = cannedRuleJournals(db, companyId);
    return std::find(ids.begin(), ids.end(), ruleId - kCannedRuleIds) != ids.end();
}

// Builds the rule afresh from its journal, then lays the stored changes over it. The journal id
// must come from cannedRuleJournals, directly or through isCannedRule, because the row is read
// without a check that it exists.
Json cannedRuleJson(Database& db, const std::string& token, std::int64_t journalId)
{
    auto q = db.prepare("SELECT type FROM journals WHERE id = ?;");
    q.with(journalId).step();
    const std::string direction = q.text(0) == "sale" ? "sale" : "purchase";
    Json rule = {{"id", kCannedRuleIds + journalId},
                 {"journal", journalJson(db, journalId)},
                 {"direction", direction},
                 {"match_field", "number_series"},
                 {"match_value", direction == "sale" ? "F" : "A"},
                 {"priority", 100},
                 {"is_active", true}};
    const Json state = cannedState(db, token, kCannedRuleIds + journalId);
    // Only the editable members are copied. The stored record also has an id of its own, a rule_id
    // and perhaps a "deleted" mark, and none of these may reach the answer. A stored {"priority":
    // 50} on a sale rule gives number_series "F", priority 50, active.
    for (const char* key : {"match_field", "match_value", "priority", "is_active"})
        if (state.contains(key))
            rule[key] = state.at(key);
    return rule;
}

bool cannedRuleDeleted(Database& db, const std::string& token, std::int64_t ruleId)
{
    // A rule without stored changes gives an empty object here and so counts as not deleted.
    return jsonMember(cannedState(db, token, ruleId), "deleted") == true;
}

// A created rule as the service answers it: with its journal and without its trash mark.
Json createdRuleJson(Database& db, Json rule)
{
    // The journal is looked up at answer time, so the rule shows its current label and code. If it
    // has been deleted since, none is attached here, and seriesJournal passes over a rule that has
    // no journal object.
    if (rule.contains("journal_id") && rule.at("journal_id").is_number_integer()
        && db.prepare("SELECT 1 FROM journals WHERE id = ?;").with(rule.at("journal_id").get<std::int64_t>()).step())
        rule["journal"] = journalJson(db, rule.at("journal_id").get<std::int64_t>());
    // A restored rule still carries the mark with the value false, so it is removed for live rules
    // too.
    rule.erase("deleted");
    return rule;
}

// Every rule of the dossier that is not in the trash, canned ones first.
std::vector<Json> liveRules(Database& db, const DossierContext& dossier)
{
    // The order of this list counts: seriesJournal keeps it between rules of equal priority, so a
    // canned rule wins over a created one there.
    std::vector<Json> rules;
    for (const auto id : cannedRuleJournals(db, dossier.companyId))
        if (!cannedRuleDeleted(db, dossier.token, kCannedRuleIds + id))
            rules.push_back(cannedRuleJson(db, dossier.token, id));
    for (Json& rule : workspace::listItems(db, dossier.token, kCreatedRule))
        if (jsonMember(rule, "deleted") != true)
            rules.push_back(createdRuleJson(db, std::move(rule)));
    return rules;
}

void listJournals(Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res)
{
    // The ids are read to the end first, and journalJson runs its own lookups only afterwards.
    auto q = db.prepare("SELECT id FROM journals WHERE company_id = ? ORDER BY id;");
    q.with(dossier.companyId);
    std::vector<std::int64_t> ids;
    while (q.step())
        ids.push_back(q.integer(0));
    Json list = Json::array();
    for (const auto id : ids)
        list.push_back(journalJson(db, id));
    sendJson(res, 200, list);
}

// Codes are unique within a dossier regardless of case: "ve" clashes with "VE". SQLite's UPPER
// folds ASCII letters only by default, so "é" and "É" count as different. The default exceptId of
// 0 excludes no journal, since createJournal numbers from 1.
bool codeTaken(Database& db, std::int64_t companyId, const std::string& code, std::int64_t exceptId = 0)
{
    return db.prepare("SELECT 1 FROM journals WHERE company_id = ? AND UPPER(code) = UPPER(?) AND id <> ?;")
        .with(companyId, code, exceptId)
        .step();
}

void createJournal(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    // Errors are collected rather than sent one by one, so a single answer names every field at
    // fault.
    FieldErrors errors;
    const auto code = stringField(*body, "code", errors);
    const auto label = stringField(*body, "label", errors);
    const auto type = stringField(*body, "type", errors);
    const auto iban = stringField(*body, "iban", errors);
    const auto description = stringField(*body, "description", errors);
    // The lookup sits in the else branch because it dereferences the code, which is known to be
    // present only there.
    if (!code || code->empty())
        errors.add("code", "The code is required.");
    else if (codeTaken(db, dossier.companyId, *code))
        errors.add("code", "This code is already taken.");
    if (!label || label->empty())
        errors.add("label", "The label is required.");
    // seriesJournal falls back on the first four types by name, so the spelling here and there
    // must agree. It never looks for the last two.
    static const std::vector<std::string> kTypes = {
        "sale", "purchase", "sale_credit_note", "purchase_credit_note", "financial", "miscellaneous"};
    if (!type || std::find(kTypes.begin(), kTypes.end(), *type) == kTypes.end())
        errors.add("type", "Choose a journal type.");
    const auto control = journalIdField(*body, "control_account_id");
    // The control account is optional. When given as an integer it must belong to this dossier;
    // otherwise the journal is created without one.
    if (control && !accountOf(db, *control, dossier.companyId))
        errors.add("control_account_id", "Choose an account of this dossier.");
    // Past this point code, label and type are known to hold values, which the insert below relies
    // on when it dereferences them.
    if (!errors.empty())
        return errors.send(res);
    // A new journal never takes the id of one waiting in the trash (SQLite would reuse the
    // highest id once its row is gone), so a restore always finds its id free.
    std::int64_t id = 1;
    // The highest id is taken over the whole table, not just this dossier, because journals of
    // different dossiers share one id sequence. An empty table gives 1.
    if (auto q = db.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM journals;"); q.step())
        id = q.integer(0);
    // With 12 as the highest id in the table and journal 15 in this dossier's trash, the id goes
    // from 13 to 16.
    for (const Json& item : workspace::listItems(db, dossier.token, kTrashedJournal))
        if (const auto trashed = journalIdField(item, "journal_id"))
            id = std::max(id, *trashed + 1);
    // is_active and is_default are not named, so they take the defaults of the table's columns.
    db.prepare(R"sql(
        INSERT INTO journals (id, company_id, code, label, type, control_account_id, iban, description)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?);)sql")
        .with(id, dossier.companyId, *code, *label, *type, control, iban, description)
        .run();
    sendJson(res, 201, journalJson(db, id));
}

void updateJournal(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    // The route patterns below have a single group of their own, yet the id is capture 2: the
    // first capture comes from the part that onDossier puts in front.
    const std::int64_t id = captureId(req, 2);
    if (!journalOf(db, id, dossier.companyId))
        return sendError(res, 404);
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto label = stringField(*body, "label", errors);
    const auto code = stringField(*body, "code", errors);
    const auto description = stringField(*body, "description", errors);
    const auto iban = stringField(*body, "iban", errors);
    // An absent label leaves the old one in place; a label that is present but null or empty is
    // refused.
    if (body->contains("label") && (!label || label->empty()))
        errors.add("label", "The label is required.");
    // The type is checked here because get<bool> further down throws on a value that is not a
    // boolean.
    for (const char* flag : {"is_active", "is_default"})
        if (body->contains(flag) && !body->at(flag).is_boolean())
            errors.add(flag, std::string("The ") + flag + " field must be true or false.");
    // The journal's own id is excluded, so it may keep its code or change only its case, as from
    // "ve" to "VE".
    if (code && codeTaken(db, dossier.companyId, *code, id))
        errors.add("code", "This code is already taken.");
    const auto control = journalIdField(*body, "control_account_id");
    if (control && !accountOf(db, *control, dossier.companyId))
        errors.add("control_account_id", "Choose an account of this dossier.");
    if (!errors.empty())
        return errors.send(res);
    // All checks come before the first UPDATE, so a refused request changes nothing. Each field
    // has its own statement, and fields absent from the body keep their values.
    if (label)
        db.prepare("UPDATE journals SET label = ? WHERE id = ?;").with(*label, id).run();
    if (code)
        db.prepare("UPDATE journals SET code = ? WHERE id = ?;").with(*code, id).run();
    // For the nullable columns the key's presence decides, not the value, so that sending null
    // clears the column while leaving the key out keeps it.
    if (body->contains("description"))
        db.prepare("UPDATE journals SET description = ? WHERE id = ?;").with(description, id).run();
    if (body->contains("iban"))
        db.prepare("UPDATE journals SET iban = ? WHERE id = ?;").with(iban, id).run();
    if (body->contains("control_account_id"))
        db.prepare("UPDATE journals SET control_account_id = ? WHERE id = ?;").with(control, id).run();
    if (body->contains("is_active"))
        db.prepare("UPDATE journals SET is_active = ? WHERE id = ?;").with(body->at("is_active").get<bool>(), id).run();
    // The comparison (id = ?) yields 1 for this journal and 0 for the others of its type. With
    // sale journals 3, 7 and 8, choosing 7 stores 0, 1, 0; journals of other types are not
    // touched.
    if (body->contains("is_default") && body->at("is_default").get<bool>()) {
        // One default per type.
        db.prepare(R"sql(
            UPDATE journals SET is_default = (id = ?)
            WHERE company_id = ? AND type = (SELECT type FROM journals WHERE id = ?);)sql")
            .with(id, dossier.companyId, id)
            .run();
    } else if (body->contains("is_default")) {
        // No other journal is promoted. Without a default, seriesJournal falls back on the active
        // journal of the type with the lowest id.
        db.prepare("UPDATE journals SET is_default = 0 WHERE id = ?;").with(id).run();
    }
    sendJson(res, 200, journalJson(db, id));
}

void deleteJournal(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const std::int64_t id = captureId(req, 2);
    if (!journalOf(db, id, dossier.companyId))
        return sendError(res, 404);
    // Entries refer to their journal by id, so one entry is enough to refuse; the journal row must
    // outlast them.
    if (db.prepare("SELECT 1 FROM journal_entries WHERE journal_id = ?;").with(id).step())
        return sendError(res, 422, "Ce journal contient des écritures et ne peut pas être supprimé.", "journal_in_use");
    // The row goes to the trash whole, so that a restore brings back the same journal.
    auto q = db.prepare(R"sql(
        SELECT code, label, type, control_account_id, iban, is_active, is_default, description
        FROM journals WHERE id = ?;)sql");
    q.with(id).step();
    // Nullable columns are kept as JSON null so that a restore can write NULL again. The flags
    // become real booleans because restoreJournal compares them with true, and in JSON the number
    // 1 does not equal true.
    Json row = {{"journal_id", id},
                {"code", q.text(0)},
                {"label", q.text(1)},
                {"type", q.text(2)},
                {"control_account_id", q.isNull(3) ? Json(nullptr) : Json(q.integer(3))},
                {"iban", q.isNull(4) ? Json(nullptr) : Json(q.text(4))},
                {"is_active", q.integer(5) != 0},
                {"is_default", q.integer(6) != 0},
                {"description", q.isNull(7) ? Json(nullptr) : Json(q.text(7))}};
    // The copy is stored before the row is deleted, so if storing it throws, the journal is still
    // in its table.
    workspace::addItem(db, dossier.token, kTrashedJournal, row);
    db.prepare("DELETE FROM journals WHERE id = ?;").with(id).run();
    res.status = 204;
}

void restoreJournal(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const std::int64_t id = captureId(req, 2);
    for (const Json& item : workspace::listItems(db, dossier.token, kTrashedJournal)) {
        // The address carries the journal's former id, not the id of the trash record, which is
        // needed only to remove that record at the end.
        if (jsonMember(item, "journal_id") != id)
            continue;
        // Both the code and the id must be free, as a journal created since the deletion may have
        // taken the code. The trash record stays, so the restore can be tried again after a
        // rename.
        if (codeTaken(db, dossier.companyId, memberText(item, "code"))
            || db.prepare("SELECT 1 FROM journals WHERE id = ?;").with(id).step())
            return sendError(res, 409, "Un autre journal porte déjà ce code.", "conflict");
        const Json& control = jsonMember(item, "control_account_id");
        const Json& iban = jsonMember(item, "iban");
        const Json& description = jsonMember(item, "description");
        // The old id is written back explicitly: created rules refer to it through journal_id, and
        // a canned rule's id is derived from it.
        db.prepare(R"sql(
            INSERT INTO journals (id, company_id, code, label, type, control_account_id, iban, is_active, is_default,
                                  description)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);)sql")
            .with(id, dossier.companyId, memberText(item, "code"), memberText(item, "label"), memberText(item, "type"),
                  control.is_number_integer() ? std::optional(control.get<std::int64_t>()) : std::nullopt,
                  iban.is_string() ? std::optional(iban.get<std::string>()) : std::nullopt,
                  jsonMember(item, "is_active") == true, jsonMember(item, "is_default") == true,
                  description.is_string() ? std::optional(description.get<std::string>()) : std::nullopt)
            .run();
        // Removed only after the insert went through, so a failed insert leaves the journal in the
        // trash.
        workspace::removeItem(db, dossier.token, kTrashedJournal, item.at("id").get<std::int64_t>());
        return sendJson(res, 200, Json{{"message", "Restored."}});
    }
    sendError(res, 404);
}

void updateRule(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const std::int64_t id = captureId(req, 2);
    // Created rules are looked up first, and the canned ones are considered only if none has this
    // id. A rule in the trash answers 404 like an unknown one, so it must be restored before it
    // can be edited.
    const auto created = workspace::findItem(db, dossier.token, kCreatedRule, id);
    const bool canned = !created && isCannedRule(db, dossier.companyId, id);
    if ((created && jsonMember(*created, "deleted") == true) || (canned && cannedRuleDeleted(db, dossier.token, id))
        || (!created && !canned))
        return sendError(res, 404);
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    if (body->contains("is_active") && !body->at("is_active").is_boolean()) {
        FieldErrors errors;
        errors.add("is_active", "The is_active field must be true or false.");
        return errors.send(res);
    }
    // Only these four members can be changed; others in the body are ignored. A request therefore
    // cannot move a rule to another journal or direction, nor set its trash mark.
    Json changes = Json::object();
    for (const char* key : {"match_field", "match_value", "priority", "is_active"})
        if (body->contains(key))
            changes[key] = body->at(key);
    // A canned rule has no record of its own to replace: its changes are merged into the stored
    // ones and the answer is computed again from its journal.
    if (canned) {
        saveCannedState(db, dossier.token, id, changes);
        return sendJson(res, 200, cannedRuleJson(db, dossier.token, id - kCannedRuleIds));
    }
    // The 404 test above leaves only canned or created rules, so here the created one is present.
    Json rule = *created;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        rule[it.key()] = it.value();
    workspace::replaceItem(db, id, rule);
    sendJson(res, 200, createdRuleJson(db, rule));
}

// Deleting or restoring a rule sets or clears its trash mark; `deleted` tells which.
bool markRule(Database& db, const DossierContext& dossier, std::int64_t id, bool deleted)
{
    if (auto created = workspace::findItem(db, dossier.token, kCreatedRule, id)) {
        // A rule already in the wanted state gives false, which both routes turn into a 404:
        // deleting twice fails the second time, and so does restoring a live rule.
        if ((jsonMember(*created, "deleted") == true) == deleted)
            return false;
        (*created)["deleted"] = deleted;
        workspace::replaceItem(db, id, *created);
        return true;
    }
    if (!isCannedRule(db, dossier.companyId, id) || cannedRuleDeleted(db, dossier.token, id) == deleted)
        return false;
    // Only the mark is passed, so the edits made to the rule before its deletion are still there
    // after a restore.
    saveCannedState(db, dossier.token, id, Json{{"deleted", deleted}});
    return true;
}

// The journal the documents of a series go to: the first active rule that matches it, else the
// default (or first) active journal of its type.
Json seriesJournal(Database& db, const DossierContext& dossier, const std::vector<Json>& rules, const Json& series)
{
    // These point into the caller's rules, which must stay unchanged while the list is in use;
    // sorting pointers avoids copying each rule with its journal.
    std::vector<const Json*> ordered;
    for (const Json& r : rules)
        if (jsonMember(r, "is_active") == true)
            ordered.push_back(&r);
    // The lowest number goes first, and equal priorities keep the order of liveRules. A canned
    // rule at 100 and created ones at 100 and 50 are tried as 50, canned, then the other created
    // one.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Json* a, const Json* b) {
        return jsonMember(*a, "priority").get<std::int64_t>() < jsonMember(*b, "priority").get<std::int64_t>();
    });
    const std::string provider = memberText(series, "payment_provider");
    for (const Json* r : ordered) {
        // Only the direction is compared, not the credit note flag, so a sale rule on the series
        // "NC" also applies to sale credit notes.
        if (memberText(*r, "direction") != memberText(series, "direction"))
            continue;
        const std::string field = memberText(*r, "match_field");
        const std::string value = memberText(*r, "match_value");
        // Values are compared exactly, including case, spaces and slashes. The "F" series paid
        // through stripe matches both a number_series rule on "F" and a payment_provider rule on
        // "stripe"; the one with the lower priority number decides. A series without a provider
        // never matches a provider rule, even one with an empty value.
        const bool matches = (field == "payment_provider" && !provider.empty() && value == provider)
                             || (field == "number_series" && value == memberText(series, "number_series"));
        if (matches && jsonMember(*r, "journal").is_object())
            return jsonMember(*r, "journal");
    }
    // No rule matched, so the type is derived from the series: a purchase series gives "purchase",
    // or "purchase_credit_note" if it holds credit notes.
    std::string type = memberText(series, "direction");
    if (jsonMember(series, "is_credit_note") == true)
        type = type == "purchase" ? "purchase_credit_note" : "sale_credit_note";
    // Descending order puts the default (1) ahead of the rest (0), and the id settles the
    // remainder. An inactive default is skipped in favour of an active journal.
    auto q = db.prepare(R"sql(
        SELECT id FROM journals WHERE company_id = ? AND type = ? AND is_active = 1
        ORDER BY is_default DESC, id LIMIT 1;)sql");
    if (!q.with(dossier.companyId, type).step())
        return nullptr;
    return journalJson(db, q.integer(0));
}

void listSeries(Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res)
{
    // The comparison counts as 1 or 0 in SQLite, so its sum is the number of pending documents.
    // Over no rows SUM gives NULL, which COALESCE turns into 0.
    auto counts = db.prepare(R"sql(
        SELECT COUNT(*), COALESCE(SUM(status = 'pending'), 0) FROM documents
        WHERE company_id = ? AND direction = ? AND is_credit_note = ?;)sql");
    // One prepared statement serves all four counts, so it has to be reset before new values are
    // bound. The numbers are returned by value and survive the next reset.
    auto countOf = [&](const char* direction, bool creditNote) {
        counts.reset();
        counts.with(dossier.companyId, direction, creditNote).step();
        return std::pair(counts.integer(0), counts.integer(1));
    };
    const auto sales = countOf("sale", false);
    const auto purchases = countOf("purchase", false);
    const auto saleNotes = countOf("sale", true);
    const auto purchaseNotes = countOf("purchase", true);
    struct Series {
        const char* direction;
        bool creditNote;
        const char* numberSeries;
        const char* provider;
        std::int64_t documents;
        std::int64_t pending;
        const char* sample;
    };
    // The plain "F", "A", "NC" and "NCA" series show counts from the database; the others carry
    // fixed ones. Separators and mixed case are part of the series name, so a rule must repeat
    // them exactly.
    const Series all[] = {
        {"sale", false, "F", nullptr, sales.first, sales.second, "F-2025-0001"},
        {"sale", false, "F", "stripe", 14, 3, "F-2025-0042"},
        {"sale", false, "WEB", "paypal", 6, 0, "WEB-2025-0007"},
        {"sale", false, "web-2025/B", "mollie", 4, 1, "web-2025/B-0004"},
        {"purchase", false, "A", nullptr, purchases.first, purchases.second, "A-2025-0001"},
        {"purchase", false, "ach / 2025-b", nullptr, 3, 1, "ach / 2025-b 003"},
        {"sale", true, "NC", nullptr, saleNotes.first, saleNotes.second, "NC-2025-0001"},
        {"purchase", true, "NCA", nullptr, purchaseNotes.first, purchaseNotes.second, nullptr},
    };
    // Loaded once and shared by all series, so every row of the answer is decided by the same
    // rules.
    const auto rules = liveRules(db, dossier);
    Json data = Json::array();
    for (const Series& s : all) {
        Json series = {{"direction", s.direction},
                       {"is_credit_note", s.creditNote},
                       {"number_series", s.numberSeries},
                       {"payment_provider", s.provider ? Json(s.provider) : Json(nullptr)},
                       {"documents", s.documents},
                       {"pending", s.pending},
                       {"sample_number", s.sample ? Json(s.sample) : Json(nullptr)}};
        // Called once the other members are filled in, because seriesJournal reads the direction,
        // the series, the provider and the credit note flag from this object.
        series["journal"] = seriesJournal(db, dossier, rules, series);
        data.push_back(std::move(series));
    }
    sendJson(res, 200, Json{{"data", data}});
}

} // namespace

void registerJournalRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/journals", listJournals);
    onDossier(router, context, "POST", "/journals", createJournal);
    onDossier(router, context, "PATCH", "/journals/(\\d+)", updateJournal);
    onDossier(router, context, "DELETE", "/journals/(\\d+)", deleteJournal);
    // Ids 9000 to 9999 are the history stand-in's fixed trash records: its own route restores them.
    onDossier(router, context, "POST", "/trash/journals/(?!9\\d{3}/)(\\d+)/restore", restoreJournal);

    // Inactive rules are listed too, so that they can be switched on again; only seriesJournal
    // leaves them out.
    onDossier(router, context, "GET", "/journal-rules",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  Json list = Json::array();
                  for (Json& rule : liveRules(db, dossier))
                      list.push_back(std::move(rule));
                  sendJson(res, 200, list);
              });
    onDossier(router, context, "PATCH", "/journal-rules/(\\d+)", updateRule);
    onDossier(router, context, "DELETE", "/journal-rules/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!markRule(db, dossier, captureId(req, 2), true))
                      return sendError(res, 404);
                  res.status = 204;
              });
    // The lookahead includes the slash, so it turns away exactly the four-digit ids that start
    // with 9: 9123 does not match, while 912, 91234 and the canned 700003 do.
    onDossier(router, context, "POST", "/trash/journal_rules/(?!9\\d{3}/)(\\d+)/restore",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!markRule(db, dossier, captureId(req, 2), false))
                      return sendError(res, 404);
                  sendJson(res, 200, Json{{"message", "Restored."}});
              });

    onDossier(router, context, "GET", "/documents/series", listSeries);
}

} // namespace kvts
