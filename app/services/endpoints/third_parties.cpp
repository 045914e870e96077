/*
 * Sends the requests about a dossier's third parties and reads the answers into models: the
 * parties and their categories, logos, activity checks, balances, entries, lettering, sheets and
 * edits. Paths for one party come from partyPath, and the lettering calls share one body builder.
 * Several readers accept more than one answer shape, trying the wrapped record before the bare
 * object. These readers are generic because a body can arrive as an owned Json or as a JsonView,
 * and both must follow the same rules. No state is kept between calls.
 */
#include "services/endpoints/third_parties.h"

#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// With no tail this is the party itself, used to read, update and delete it. Party 42 with
// "/letter" gives "/third-parties/42/letter" below the dossier's path.
QString partyPath(const DossierToken& company, std::int64_t id, const QString& tail = {})
{
    return companyPath(company, u"/third-parties/"_s + seg(id) + tail);
}

// The array is created before the loop so that an empty list goes out as [] instead of a missing
// or null key. Order and duplicates are kept: 3, 3, 8 is sent as [3, 3, 8].
Json lineIdsBody(const std::vector<std::int64_t>& lineIds)
{
    Json body = Json::object();
    body["line_ids"] = Json::array();
    for (const std::int64_t id : lineIds)
        body["line_ids"].push_back(id);
    return body;
}

// Shared by the category read, the rename and the delete, whose answers are all read as a category
// list.
std::vector<ThirdPartyCategory> categories(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) { return ThirdPartyCategory::listFromJson(body); });
}

// The two overloads give the templates one way to name a body: an owned Json by its address, a
// view by value. The pointer refers into the answer and must not outlive it.
const Json* partyHandleOf(const Json& value) { return &value; }
JsonView partyHandleOf(const JsonView& value) { return value; }

// An answer that is no object reads as the empty object.
template <typename V>
ThirdParty checkedPartyOf(const V& answer)
{
    const auto& object = json::objectOrNothing(partyHandleOf(answer));
    // The order matters: first the activity-check result that names a party, then an object under
    // "data", and last the object itself. Reading the bare object first would take a wrapper for
    // the party: {"data": {"id": 5}} has its id one level down.
    if (auto result = ThirdPartyActivityCheckResult::fromJson(object); result.thirdParty)
        return *result.thirdParty;
    if (const auto data = json::at(object, "data"); data && data->is_object())
        return ThirdParty::fromJson(*data);
    return ThirdParty::fromJson(object);
}

} // namespace

// Both forms run the same template, so an owned body and a view cannot come to be read
// differently.
ThirdParty ApiClientThirdParties::checkedParty(const Json& answer) { return checkedPartyOf(answer); }
ThirdParty ApiClientThirdParties::checkedParty(const JsonView& answer) { return checkedPartyOf(answer); }

QCoro::Task<std::vector<ThirdParty>> ApiClientThirdParties::thirdParties(DossierToken company, ThirdPartyQuery filter)
{
    Json query = Json::object();
    // An absent filter is left out, but one that is set to an empty text is still sent.
    if (filter.type)
        query["type"] = u8(*filter.type);
    if (filter.q)
        query["q"] = u8(*filter.q);
    co_return answers::array<ThirdParty>(
        co_await send(request(u"GET"_s, companyPath(company, u"/third-parties"_s), std::nullopt, std::move(query))));
}

QCoro::Task<ThirdParty> ApiClientThirdParties::thirdParty(DossierToken company, std::int64_t id)
{
    co_return answers::record<ThirdParty>(co_await send(request(u"GET"_s, partyPath(company, id))));
}

QCoro::Task<std::vector<ThirdPartyCategory>> ApiClientThirdParties::thirdPartyCategories(DossierToken company)
{
    co_return categories(co_await send(request(u"GET"_s, companyPath(company, u"/third-parties/categories"_s))));
}

QCoro::Task<std::vector<Json>> ApiClientThirdParties::thirdPartyLogos(DossierToken company)
{
    const auto read = [](const HttpResponse& answer) {
        // Each logo is handed on as it came, a value of its own.
        return answers::readBody(answer, [](const auto& body) {
            // The body must carry the rows under "data"; when no list is there, the result is an
            // empty vector.
            const auto data = json::listOrNone(answers::object(body), "data");
            std::vector<Json> rows;
            if (!data)
                return rows;
            for (const auto& row : *data) {
                // A row of another type is reported as a failure of the whole read, not skipped,
                // so a caller does not get a silently shortened list.
                if (!row.is_object())
                    json::fail("data", "a list of objects");
                // The empty fallback cannot occur here, because the row was just found to be an
                // object.
                rows.push_back(answers::mapOrEmpty(row));
            }
            return rows;
        });
    };
    co_return read(co_await send(request(u"GET"_s, companyPath(company, u"/third-party-logos"_s))));
}

QCoro::Task<ThirdParty> ApiClientThirdParties::checkThirdPartyActivity(DossierToken company, std::int64_t id)
{
    HttpRequest r = request(u"POST"_s, partyPath(company, id, u"/activity-check"_s));
    // The activity check gets 60 seconds of its own. Its answer goes through checkedParty, so the
    // caller receives the party whichever of the accepted shapes was sent.
    r.receiveTimeout = 60s;
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) { return checkedParty(body); });
    };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<ThirdPartyActivityHistory> ApiClientThirdParties::thirdPartyActivityHistory(DossierToken company,
                                                                                        std::int64_t id)
{
    // Used both as the limit sent and as the cut below: if 75 checks came back, the first 60 would
    // be kept in the order received.
    constexpr std::size_t asked = 60;
    Json query = Json::object();
    query["limit"] = asked;
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) {
            // A body that is not an object is read as if it were an empty one, so the model
            // decides what a history without fields looks like.
            return ThirdPartyActivityHistory::fromJson(json::objectOrNothing(partyHandleOf(body)));
        });
    };
    ThirdPartyActivityHistory history = read(co_await send(
        request(u"GET"_s, partyPath(company, id, u"/activity-history"_s), std::nullopt, std::move(query))));
    // The activity tab gives each check a row: no more than were asked for.
    if (history.data.size() > asked)
        history.data.resize(asked);
    co_return history;
}

// The type is a path segment here and in agedBalance, not a query parameter, so it goes through
// seg like the ids.
QCoro::Task<std::vector<ThirdPartyBalance>> ApiClientThirdParties::thirdPartyBalance(DossierToken company, QString type)
{
    co_return answers::array<ThirdPartyBalance>(
        co_await send(request(u"GET"_s, companyPath(company, u"/third-party-balance/"_s + seg(type)))));
}

QCoro::Task<AgedBalance> ApiClientThirdParties::agedBalance(DossierToken company, QString type, std::optional<QDate> to)
{
    Json query = Json::object();
    // Without a date no "to" is sent, and the choice of the closing day stays with the service.
    if (to)
        query["to"] = to->toString(Qt::ISODate).toStdString();
    co_return answers::record<AgedBalance>(co_await send(
        request(u"GET"_s, companyPath(company, u"/aged-balance/"_s + seg(type)), std::nullopt, std::move(query))));
}

QCoro::Task<ThirdPartyEntries> ApiClientThirdParties::thirdPartyEntries(DossierToken company, std::int64_t id,
                                                                        std::optional<std::int64_t> fiscalYearId,
                                                                        QString lettered)
{
    Json query = Json::object();
    // The lettering filter is sent in every case, whatever its text, while the fiscal year is
    // added only when given.
    query["lettered"] = u8(lettered);
    if (fiscalYearId)
        query["fiscal_year_id"] = *fiscalYearId;
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) { return ThirdPartyEntries::fromJson(body); });
    };
    co_return read(
        co_await send(request(u"GET"_s, partyPath(company, id, u"/entries"_s), std::nullopt, std::move(query))));
}

QCoro::Task<ThirdPartyEntryLine> ApiClientThirdParties::remindLine(DossierToken company, std::int64_t id,
                                                                   std::int64_t lineId)
{
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) {
            // Accepts the line wrapped under "line" or as the body itself. A "line" that is null
            // or not an object falls through to the body, which must then be an object.
            if (const auto line = json::at(body, "line"); line && line->is_object())
                return ThirdPartyEntryLine::fromJson(*line);
            return ThirdPartyEntryLine::fromJson(answers::object(body));
        });
    };
    co_return read(
        co_await send(request(u"POST"_s, partyPath(company, id, u"/entries/"_s + seg(lineId) + u"/remind"_s))));
}

// Sends the chosen line ids under the party's path. unletterLines sends the same body to the
// opposite route, and both read a LetterResult, so a change to lineIdsBody affects the two
// together.
QCoro::Task<LetterResult> ApiClientThirdParties::letterLines(DossierToken company, std::int64_t id,
                                                             std::vector<std::int64_t> lineIds)
{
    co_return answers::record<LetterResult>(
        co_await send(request(u"POST"_s, partyPath(company, id, u"/letter"_s), lineIdsBody(lineIds))));
}

QCoro::Task<LetterResult> ApiClientThirdParties::unletterLines(DossierToken company, std::int64_t id,
                                                               std::vector<std::int64_t> lineIds)
{
    co_return answers::record<LetterResult>(
        co_await send(request(u"POST"_s, partyPath(company, id, u"/unletter"_s), lineIdsBody(lineIds))));
}

QCoro::Task<LetterResult> ApiClientThirdParties::letterAuto(DossierToken company, std::int64_t id)
{
    // No line ids are sent: which lines are matched is left to the service. It gets 120 seconds,
    // where the two calls with chosen lines keep the default.
    HttpRequest r = request(u"POST"_s, partyPath(company, id, u"/letter-auto"_s));
    r.receiveTimeout = 120s;
    co_return answers::record<LetterResult>(co_await send(std::move(r)));
}

// Unlike thirdPartyEntries, this needs a fiscal year: both the year and the mode are part of every
// request.
QCoro::Task<ThirdPartyTotals> ApiClientThirdParties::thirdPartyTotals(DossierToken company, std::int64_t id,
                                                                      std::int64_t fiscalYearId, QString mode)
{
    Json query = Json::object();
    query["fiscal_year_id"] = fiscalYearId;
    query["mode"] = u8(mode);
    co_return answers::record<ThirdPartyTotals>(
        co_await send(request(u"GET"_s, partyPath(company, id, u"/totals"_s), std::nullopt, std::move(query))));
}

// ---- writes --------------------------------------------------------------------------------

QCoro::Task<SheetResponse> ApiClientThirdParties::thirdPartySheet(DossierToken company, std::int64_t id)
{
    // A plain read in spite of its place among the writes; applyThirdPartySheet is the call that
    // changes the party.
    co_return answers::record<SheetResponse>(co_await send(request(u"GET"_s, partyPath(company, id, u"/sheet"_s))));
}

QCoro::Task<ThirdParty> ApiClientThirdParties::applyThirdPartySheet(DossierToken company, std::int64_t id,
                                                                    QString identifier, bool refresh)
{
    Json body = Json::object();
    body["identifier"] = u8(identifier);
    // Sent only when true, so the body holds either true or no key at all.
    if (refresh)
        body["refresh"] = true;
    // Overwriting is fixed here and not offered as a parameter: every caller of this method asks
    // for existing values to be replaced.
    body["overwrite"] = true;
    HttpRequest r = request(u"POST"_s, partyPath(company, id, u"/apply-sheet"_s), std::move(body));
    r.receiveTimeout = 40s;
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) {
            // The same idea as in checkedPartyOf, with other keys: "third_party" is tried before
            // "data", and the bare object comes last. Here a body that is not an object goes to
            // answers::object and is not replaced by an empty one.
            if (const auto party = json::at(body, "third_party"); party && party->is_object())
                return ThirdParty::fromJson(*party);
            if (const auto data = json::at(body, "data"); data && data->is_object())
                return ThirdParty::fromJson(*data);
            return ThirdParty::fromJson(answers::object(body));
        });
    };
    co_return read(co_await send(std::move(r)));
}

// The fields go out as the whole PATCH body, unchecked and unchanged, so the caller controls which
// keys the request names. The returned party is read from the answer, not put together from the
// fields.
QCoro::Task<ThirdParty> ApiClientThirdParties::updateThirdParty(DossierToken company, std::int64_t id, Json fields)
{
    co_return answers::record<ThirdParty>(
        co_await send(request(u"PATCH"_s, partyPath(company, id), std::move(fields))));
}

QCoro::Task<void> ApiClientThirdParties::deleteThirdParty(DossierToken company, std::int64_t id)
{
    // The answer is dropped; returning normally is the sign of success, and a failure reaches the
    // caller as the exception from send.
    co_await send(request(u"DELETE"_s, partyPath(company, id)));
}

QCoro::Task<PeppolCheckAllResult> ApiClientThirdParties::thirdPartiesPeppolCheckAll(DossierToken company)
{
    Json body = Json::object();
    // Each call asks for stale parties only, with a limit of 8, so one call need not cover a
    // dossier that has more of them.
    body["only_stale"] = true;
    body["limit"] = 8;
    HttpRequest r = request(u"POST"_s, companyPath(company, u"/third-parties/peppol/check-all"_s), std::move(body));
    // Both timeouts are raised to 300 seconds, the longest wait in this group; the other slow
    // calls raise the receive timeout alone.
    r.sendTimeout = 300s;
    r.receiveTimeout = 300s;
    co_return answers::record<PeppolCheckAllResult>(co_await send(std::move(r)));
}

QCoro::Task<std::vector<ThirdPartyCategory>> ApiClientThirdParties::renameThirdPartyCategory(DossierToken company,
                                                                                             QString from, QString to)
{
    Json body = Json::object();
    // Both names travel in the body as given, with no comparison or trimming here. The answer is
    // read as the category list, so no second read is needed to show the result.
    body["from"] = u8(from);
    body["to"] = u8(to);
    co_return categories(co_await send(
        request(u"POST"_s, companyPath(company, u"/third-parties/categories/rename"_s), std::move(body))));
}

QCoro::Task<std::vector<ThirdPartyCategory>> ApiClientThirdParties::deleteThirdPartyCategory(DossierToken company,
                                                                                             QString name)
{
    Json body = Json::object();
    // The deletion is a POST with the name in the body, so a category name containing a slash or a
    // space needs no path escaping.
    body["name"] = u8(name);
    co_return categories(co_await send(
        request(u"POST"_s, companyPath(company, u"/third-parties/categories/delete"_s), std::move(body))));
}

} // namespace kv
