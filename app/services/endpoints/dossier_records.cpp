/*
 * Turns each creation call into one POST below the dossier's path and reads the created data out
 * of the answer. create builds every request, and record passes the answer through strictObject to
 * the model's fromJson. Recurring entries, categories and invoices read their answers with lambdas
 * of their own. Calls share no state and need no order among themselves.
 */
#include "services/endpoints/dossier_records.h"

#include "services/api_client.h"
#include "services/record_answers.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The tail is appended as it stands, so it must bring its own leading slash.
HttpRequest create(const DossierToken& company, const QString& tail, Json body)
{
    return requests::request(u"POST"_s, u"/companies/"_s + seg(company) + tail, std::move(body));
}

// R cannot be deduced from the argument, so callers name it. The inner lambda is generic to accept
// whichever body type readBody hands over.
template <typename R>
R record(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return R::fromJson(answers::strictObject(body)); });
}

} // namespace

QCoro::Task<FixedAsset> ApiClientDossierRecords::createFixedAsset(DossierToken company, Json fields)
{
    co_return record<FixedAsset>(co_await send(create(company, u"/fixed-assets"_s, std::move(fields))));
}

QCoro::Task<JournalRule> ApiClientDossierRecords::createJournalRule(DossierToken company, Json fields)
{
    co_return record<JournalRule>(co_await send(create(company, u"/journal-rules"_s, std::move(fields))));
}

QCoro::Task<RecurringEntry> ApiClientDossierRecords::createRecurringEntry(DossierToken company, Json fields)
{
    // Takes the same steps as record, so a change to the reading rules there has to be repeated
    // here.
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(
            r, [](const auto& body) { return RecurringEntry::fromJson(answers::strictObject(body)); });
    };
    co_return read(co_await send(create(company, u"/recurring-entries"_s, std::move(fields))));
}

QCoro::Task<VatDeclaration> ApiClientDossierRecords::createVatDeclaration(DossierToken company, int year, int period)
{
    Json body = Json::object();
    body["year"] = year;
    body["period"] = period;
    co_return record<VatDeclaration>(co_await send(create(company, u"/vat-declarations"_s, std::move(body))));
}

QCoro::Task<ThirdParty> ApiClientDossierRecords::createThirdParty(DossierToken company, Json fields)
{
    co_return record<ThirdParty>(co_await send(create(company, u"/third-parties"_s, std::move(fields))));
}

QCoro::Task<std::vector<ThirdPartyCategory>> ApiClientDossierRecords::createThirdPartyCategory(DossierToken company,
                                                                                               QString name)
{
    Json body = Json::object();
    body["name"] = name.toStdString();
    const auto read = [](const HttpResponse& r) {
        // The body goes to the model whole, without the strictObject step, because the result is a
        // list and not one record.
        return answers::readBody(r, [](const auto& body) { return ThirdPartyCategory::listFromJson(body); });
    };
    co_return read(co_await send(create(company, u"/third-parties/categories"_s, std::move(body))));
}

QCoro::Task<std::optional<QString>> ApiClientDossierRecords::createCustomerInvoice(DossierToken company, Json fields)
{
    HttpRequest r = create(company, u"/customer-invoices"_s, std::move(fields));
    // Numbering, the PDF and a possible sending all happen before the answer.
    r.receiveTimeout = std::chrono::seconds(120);
    // A missing number, or one sent as 42 instead of "42", yields nullopt and not an error. The
    // return type is spelled out because a text and nullopt would otherwise deduce two different
    // types.
    const auto read = [](const HttpResponse& a) -> std::optional<QString> {
        return answers::readBody(a, [](const auto& body) -> std::optional<QString> {
            const auto number = json::at(body, "number");
            if (number && number->is_string())
                return json::textOf(number);
            return std::nullopt;
        });
    };
    co_return read(co_await send(std::move(r)));
}

} // namespace kv
