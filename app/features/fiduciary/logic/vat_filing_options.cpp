#include "features/fiduciary/logic/vat_filing_options.h"

#include "features/fiduciary/logic/fidu_readers.h"

namespace kv {

namespace {

bool exactlyTrue(const Json& map, const char* key)
{
    const Json* v = json::at(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

QString textOrEmpty(const Json& map, const char* key)
{
    const Json* v = json::at(map, key);
    return json::absent(v) ? QString() : json::textOf(v);
}

Json textOrNull(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(json::toUtf8(trimmed));
}

} // namespace

VatFilingOptions readVatFilingOptions(const Json& declaration)
{
    const Json map = fdMap(declaration);
    VatFilingOptions options;
    options.restitution = exactlyTrue(map, "restitution");
    options.paymentForms = exactlyTrue(map, "payment_forms");
    options.nilClientListing = exactlyTrue(map, "client_listing_nihil");
    options.replacedReference = textOrEmpty(map, "replaced_reference");
    options.comment = textOrEmpty(map, "comment");
    const Json* justifications = json::at(map, "justifications");
    const std::vector<Json> rows = justifications ? fdList(*justifications) : std::vector<Json>{};
    if (!rows.empty())
        options.justification = textOrEmpty(rows.front(), "comment");
    return options;
}

Json vatFilingOptionsBody(const VatFilingOptions& options)
{
    // Built key by key: the service reads them in this order.
    Json body = Json::object();
    body["restitution"] = options.restitution;
    body["payment_forms"] = options.paymentForms;
    body["client_listing_nihil"] = options.nilClientListing;
    body["replaced_reference"] = textOrNull(options.replacedReference);
    body["comment"] = textOrNull(options.comment);
    body["justifications"] = Json::array();
    const QString justification = options.justification.trimmed();
    if (!justification.isEmpty())
        body["justifications"].push_back(Json{{"comment", json::toUtf8(justification)}});
    return body;
}

} // namespace kv
