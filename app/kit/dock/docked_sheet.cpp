/*
 * Converts a docked sheet to and from its stored JSON form and picks the icon for its kind.
 * Reading is strict about types but lenient about gaps: id and kind must be texts, other members
 * have a fallback when absent or null, and a wrong type throws. Writing produces only types that
 * the reader accepts, so a written sheet can be read back.
 */
#include "kit/dock/docked_sheet.h"

#include "kit/icons/icon_names.h"

namespace kv {

namespace {

// Optional text member: absent or null gives the fallback, another type stops the reading.
QString optionalText(const Json& obj, const char* key)
{
    const Json* v = json::at(obj, key);
    if (json::absent(v))
        return {};
    if (!v->is_string())
        throw RecordReadError(std::string("DockedSheet: \"") + key + "\" is not a text");
    return json::fromUtf8(v->get<std::string>());
}

// Unlike optionalText(), absent and null are errors here too. An empty text passes.
QString requiredText(const Json& obj, const char* key)
{
    const Json* v = json::at(obj, key);
    if (v == nullptr || !v->is_string())
        throw RecordReadError(std::string("DockedSheet: \"") + key + "\" must be a text");
    return json::fromUtf8(v->get<std::string>());
}

} // namespace

// The first bad member throws, so the caller never receives a half-read sheet.
DockedSheet DockedSheet::fromJson(const Json& obj, const QDateTime& now)
{
    if (!obj.is_object())
        throw RecordReadError("DockedSheet: not an object");
    DockedSheet sheet;
    sheet.id = requiredText(obj, "id");
    sheet.kind = requiredText(obj, "kind");
    sheet.title = optionalText(obj, "title");
    sheet.companyToken = optionalText(obj, "company_token");
    sheet.companyCode = optionalText(obj, "company_code");

    const Json* data = json::at(obj, "data");
    if (json::absent(data))
        sheet.data = Json::object();
    else if (data->is_object())
        sheet.data = *data;
    else
        throw RecordReadError("DockedSheet: \"data\" is not an object");

    // Set first, so that it survives both a missing member and a text that doesn't parse: "abc"
    // leaves `now` in place, while the number 5 throws.
    sheet.updatedAt = now;
    const Json* updated = json::at(obj, "updated_at");
    if (!json::absent(updated)) {
        if (!updated->is_string())
            throw RecordReadError("DockedSheet: \"updated_at\" is not a text");
        if (auto parsed = json::parseIsoDate(json::fromUtf8(updated->get<std::string>())); parsed && parsed->isValid())
            sheet.updatedAt = *parsed;
    }

    // A sheet that doesn't say counts as dirty, so closing its chip asks before the draft is
    // dropped. Only a real boolean is accepted; 0 throws.
    const Json* dirty = json::at(obj, "dirty");
    if (json::absent(dirty))
        sheet.dirty = true;
    else if (dirty->is_boolean())
        sheet.dirty = dirty->get<bool>();
    else
        throw RecordReadError("DockedSheet: \"dirty\" is not a boolean");

    sheet.userId = optionalText(obj, "user_id");
    // Follows from being read here, not from the stored object.
    sheet.recovered = true;
    return sheet;
}

Json DockedSheet::toJson() const
{
    Json out = Json::object();
    out["id"] = json::toUtf8(id);
    out["kind"] = json::toUtf8(kind);
    out["title"] = json::toUtf8(title);
    out["company_token"] = json::toUtf8(companyToken);
    out["company_code"] = json::toUtf8(companyCode);
    // fromJson() rejects data that is not an object, so an array, for instance, is written as an
    // empty object instead.
    out["data"] = data.is_object() ? data : Json::object();
    out["updated_at"] = json::toUtf8(dockTimeText(updatedAt));
    out["dirty"] = dirty;
    out["user_id"] = json::toUtf8(userId);
    return out;
}

QString dockTimeText(const QDateTime& time)
{
    // Converted to local time first, as the text carries no zone: 12:00:00.250 UTC is written as
    // 14:00:00.250 on a machine two hours ahead.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Kinds are compared exactly, including case, so "Invoice_Entry" falls through to the sticky note.
QStringView sheetKindIcon(const QString& kind)
{
    if (kind == SheetKind::importReview())
        return icon::factCheck;
    if (kind == SheetKind::invoiceEntry())
        return icon::receipt;
    if (kind == SheetKind::miscEntry())
        return icon::swapHoriz;
    if (kind == SheetKind::thirdParty())
        return icon::personOutline;
    if (kind == SheetKind::customerInvoice())
        return icon::pointOfSale;
    return icon::stickyNote2;
}

} // namespace kv
