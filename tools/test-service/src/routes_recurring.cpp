// Recurring entry templates of a dossier.
//
// GET    recurring-entries, PATCH / DELETE recurring-entries/{id}, POST recurring-entries[/{id}]/generate
//                                        two canned models (ids 901 and 902), then those created
#include "accounting_routes.h"

#include "http_util.h"
#include "records_json.h"
#include "router.h"
#include "routes.h"
#include "sessions.h"
#include "workspace_items.h"

#include <httplib.h>

#include <string>
#include <vector>

namespace kvts {

namespace {

// Picks the account whose number starts with the prefix and sorts first. Numbers compare as text,
// so for prefix 61 the order is 610, 6100, 611 and 610 wins. An empty result means the chart of
// this company has no such account.
std::optional<std::int64_t> recurringAccountLike(Database& db, std::int64_t companyId, const char* prefix)
{
    auto q = db.prepare(R"sql(
        SELECT id FROM accounts WHERE company_id = ? AND number LIKE ? || '%' ORDER BY number LIMIT 1;)sql");
    if (!q.with(companyId, prefix).step())
        return std::nullopt;
    return q.integer(0);
}

// Merges the editable keys of `changes` into a created item and stores it.
Json recurringChangeItem(Database& db, Json item, const Json& changes, std::initializer_list<const char*> keys)
{
    // Only the listed keys are copied, so anything else in the request, such as id or lines, is
    // ignored. A key left out of the request keeps its old value, while a key sent as null
    // overwrites it with null.
    for (const char* key : keys)
        if (changes.contains(key))
            item[key] = changes.at(key);
    // The id comes from the stored item and not from the request, so the key list passed in must
    // not contain id, or the write could go to another item.
    workspace::replaceItem(db, item.at("id").get<std::int64_t>(), item);
    return item;
}

// Builds the account part of an entry line; the caller adds label, debit and credit to it. The id
// must name an existing account, which holds here because both ids come from recurringAccountLike.
Json recurringAccountBrief(Database& db, std::int64_t accountId)
{
    auto q = db.prepare("SELECT id, number, label FROM accounts WHERE id = ?;");
    q.with(accountId).step();
    return Json{{"account_id", q.integer(0)}, {"account_number", q.text(1)}, {"account_label", q.text(2)}};
}

// Two canned models per dossier (ids 901 and 902): a monthly rent and a quarterly insurance
// premium; the models that were created are workspace items under "recurring_entry".
std::vector<Json> recurringCannedModels(Database& db, std::int64_t companyId)
{
    std::vector<Json> models;
    auto journal = db.prepare(R"sql(
        SELECT id, code FROM journals WHERE company_id = ? AND type = 'miscellaneous' ORDER BY id LIMIT 1;)sql");
    const auto expense = recurringAccountLike(db, companyId, "61");
    const auto bank = recurringAccountLike(db, companyId, "5");
    // All three parts are needed to build a model, so a dossier lacking the journal, the expense
    // account or the bank account gets an empty list. The step call must also come first because
    // it loads the row that the next lines read.
    if (!journal.with(companyId).step() || !expense || !bank)
        return models;
    const std::int64_t journalId = journal.integer(0);
    const std::string code = journal.text(1);
    struct Spec {
        std::int64_t id;
        const char* label;
        const char* frequency;
        double amount;
        const char* next;
    };
    for (const Spec& model : {Spec{901, "Loyer bureau", "monthly", 1200.0, "2025-04-01"},
                              Spec{902, "Assurance incendie", "quarterly", 310.5, "2025-07-01"}}) {
        // Each model is a balanced pair of lines: the rent debits the expense account with 1200
        // and credits the bank account with the same 1200. These amounts are in currency units,
        // not cents.
        Json debit = recurringAccountBrief(db, *expense);
        debit["label"] = model.label;
        debit["debit"] = model.amount;
        debit["credit"] = 0;
        Json credit = recurringAccountBrief(db, *bank);
        credit["label"] = model.label;
        credit["debit"] = 0;
        credit["credit"] = model.amount;
        models.push_back(Json{{"id", model.id},
                              {"journal_id", journalId},
                              {"label", model.label},
                              {"reference", nullptr},
                              {"frequency", model.frequency},
                              {"next_date", model.next},
                              {"end_date", nullptr},
                              {"is_active", true},
                              {"lines", Json::array({debit, credit})},
                              {"generated_count", 3},
                              {"last_generated_on", "2025-03-01"},
                              {"journal", Json{{"id", journalId}, {"code", code}}},
                              {"third_party", nullptr}});
    }
    return models;
}

// Rebuilds the canned models and returns a copy of the matching one. Changing the result therefore
// leaves later calls unaffected.
std::optional<Json> recurringCannedModel(Database& db, std::int64_t companyId, std::int64_t id)
{
    for (Json& model : recurringCannedModels(db, companyId))
        if (model.at("id") == id)
            return model;
    return std::nullopt;
}

// The same six keys are spelled out in the PATCH handler for created items. A new editable key has
// to be added in both places, or the two kinds of model will accept different changes.
constexpr const char* kRecurringModelKeys[] = {"label", "reference", "frequency", "next_date", "end_date", "is_active"};

} // namespace

void registerRecurringRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/recurring-entries",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  Json list = Json::array();
                  for (Json& model : recurringCannedModels(db, dossier.companyId))
                      list.push_back(std::move(model));
                  for (Json& model : workspace::listItems(db, dossier.token, "recurring_entry"))
                      list.push_back(std::move(model));
                  sendJson(res, 200, list);
              });
    // This path has no id, so it cannot match the pattern with digits registered further down. It
    // reports zero generated entries whatever the dossier holds.
    onDossier(router, context, "POST", "/recurring-entries/generate",
              [](Database&, const DossierContext&, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"generated", 0}, {"entries", Json::array()}});
              });
    onDossier(router, context, "PATCH", "/recurring-entries/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The pattern here shows one group, yet the id is capture 2, because a group in
                  // the dossier part of the path comes before it. Another group placed ahead of
                  // the id would shift this index.
                  const std::int64_t id = captureId(req, 2);
                  const auto created = workspace::findItem(db, dossier.token, "recurring_entry", id);
                  // A created item takes precedence; the canned models are built only when the
                  // workspace has no item with this id.
                  auto model = created ? created : recurringCannedModel(db, dossier.companyId, id);
                  if (!model)
                      return sendError(res, 404);
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // Created items are changed in the workspace, so the new values show up in the
                  // next listing.
                  if (created)
                      return sendJson(res, 200,
                                      recurringChangeItem(
                                          db, *created, *body,
                                          {"label", "reference", "frequency", "next_date", "end_date", "is_active"}));
                  // For a canned model the changes go into the answer alone. Nothing is stored,
                  // and the next listing shows the original values.
                  for (const char* key : kRecurringModelKeys)
                      if (body->contains(key))
                          (*model)[key] = body->at(key);
                  sendJson(res, 200, *model);
              });
    onDossier(router, context, "DELETE", "/recurring-entries/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  // The canned lookup runs only if no item was removed. Deleting 901 or 902
                  // answers 204 as well, but those models are rebuilt on each request and stay in
                  // the list.
                  if (!workspace::removeItem(db, dossier.token, "recurring_entry", id)
                      && !recurringCannedModel(db, dossier.companyId, id))
                      return sendError(res, 404);
                  res.status = 204;
              });
    onDossier(router, context, "POST", "/recurring-entries/(\\d+)/generate",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  auto model = workspace::findItem(db, dossier.token, "recurring_entry", id);
                  if (!model)
                      model = recurringCannedModel(db, dossier.companyId, id);
                  if (!model)
                      return sendError(res, 404);
                  // The model is needed only to choose between 404 and success. The answer is the
                  // same for each model found, and no journal entry is written, hence the null id.
                  sendJson(res, 200,
                           Json{{"generated", 1},
                                {"entries", Json::array({Json{{"id", nullptr}, {"reference", "OD 000100"}}})}});
              });
}

} // namespace kvts
