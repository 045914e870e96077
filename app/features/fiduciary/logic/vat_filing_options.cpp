/*
 * Reads the filing options out of a VAT declaration and builds the body that sends them back. The
 * form edits one justification text, while the full list received travels along in the options, so
 * the body can be rebuilt around that one edit. Flags count as set only on a JSON true, and blank
 * texts go back as null.
 */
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
    // The list is kept raw, with any fields this code does not know, because vatFilingOptionsBody
    // sends it back.
    if (justifications && justifications->is_array())
        options.justifications = *justifications;
    // fdList keeps one row per element, so the front row matches the raw list's first element. If
    // that element is no object, its row is empty and so is the text shown.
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
    // The first justification is the one shown: it takes the edited text, or goes when that
    // is emptied; the others go back as received, so that a save deletes none of them.
    Json justifications = options.justifications.is_array() ? options.justifications : Json::array();
    const QString justification = options.justification.trimmed();
    // False for an empty list or a first element that is no object; typed text is then inserted in
    // front and nothing is replaced or removed.
    const bool shownFirst = !justifications.empty() && justifications.front().is_object();
    // With comments "a" and "b" stored, emptying the text leaves only "b", and typing "c" gives
    // "c" and "b". Only "comment" is overwritten, so the first entry's other fields remain.
    if (shownFirst && justification.isEmpty())
        justifications.erase(justifications.begin());
    else if (shownFirst)
        justifications.front()["comment"] = json::toUtf8(justification);
    else if (!justification.isEmpty())
        justifications.insert(justifications.begin(), Json{{"comment", json::toUtf8(justification)}});
    body["justifications"] = std::move(justifications);
    return body;
}

} // namespace kv
