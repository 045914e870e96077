/*
 * Turns the service's answers into plain records and the records into the texts a row shows.
 * RequestList holds the current listing: beginLoad() gives a load its number, applyLoad() accepts
 * the answer only under the latest number, and remove() takes out a decided request in between.
 * The reading is lenient about single values but throws when the list itself has the wrong type.
 */
#include "features/firm_admin/logic/link_request_rules.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/formats.h"
#include "util/user_time.h"

namespace kv::link_requests {

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace {

// A missing value reads as empty text, which is why the line builders test for emptiness.
QString textAt(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    return absent(v) ? QString() : textOf(v);
}

} // namespace

Listing readListing(const Json& answer)
{
    // An answer that is not an object gives no requests and no right to decide, without an
    // exception.
    Listing out;
    if (!answer.is_object())
        return out;
    if (const Json* list = at(answer, "requests"); !absent(list)) {
        if (!list->is_array())
            throw RecordReadError("link requests: \"requests\" is not a list");
        for (const Json& item : *list) {
            if (!item.is_object())
                continue;
            Request r;
            r.token = textAt(item, "token");
            if (const Json* invited = at(item, "invited_at"); !absent(invited))
                r.invitedAt = textOf(invited);
            if (const Json* shop = at(item, "shop"); shop && shop->is_object()) {
                r.shopName = textAt(*shop, "name");
                r.city = textAt(*shop, "city");
                r.country = textAt(*shop, "country");
                r.vat = textAt(*shop, "vat");
            }
            out.requests.push_back(std::move(r));
        }
    }
    const Json* manage = at(answer, "can_manage");
    // The type is checked first, since get<bool>() throws on anything else; a 1 or a "true" leaves
    // the right off.
    out.canManage = manage && manage->is_boolean() && manage->get<bool>();
    return out;
}

QString dateText(const QString& invitedAt, const QString& zone)
{
    const std::optional<QDateTime> instant = parseIsoDate(invitedAt);
    if (!instant || !instant->isValid())
        return {};
    // The language is read at each call, so a date made after a language switch follows the new
    // one.
    const QString language = AppLocale::instance().code.value();
    return UserDateFormat(datePatternFor(language), QLocale(intlTagFor(language)), zone).format(*instant);
}

QString detailLine(const Request& request, const QString& zone)
{
    // City and country form one part of their own, joined with single spaces around the dot, while
    // the parts are set apart by double ones: "Gent · BE  ·  " and then the VAT text. A city of
    // only spaces is skipped.
    QStringList parts;
    QStringList place;
    if (!request.city.trimmed().isEmpty())
        place << request.city;
    if (!request.country.trimmed().isEmpty())
        place << request.country;
    if (!place.isEmpty())
        parts << place.join(u" · "_s);
    if (!request.vat.isEmpty())
        parts << Strings::of(u"lr.vat"_s, {{u"vat"_s, request.vat}});
    // A day the service wrote unreadably is left out, not said as "Requested on" and nothing.
    if (const QString day = request.invitedAt ? dateText(*request.invitedAt, zone) : QString(); !day.isEmpty())
        parts << Strings::of(u"lr.requested_on"_s, {{u"date"_s, day}});
    return parts.join(u"  ·  "_s);
}

QString subtitle(qsizetype count)
{
    // Zero takes the plural text too, with 0 as its count.
    if (count == 1)
        return Strings::of(u"lr.subtitle_one"_s);
    return Strings::of(u"lr.subtitle_many"_s, {{u"count"_s, QString::number(count)}});
}

DecisionOutcome decisionOutcome(const Json& answer, bool accept, const QString& shopName)
{
    DecisionOutcome out;
    // The service's own message wins unless it is blank; otherwise a standard text names the shop.
    const QString message = answer.is_object() ? textAt(answer, "message").trimmed() : QString();
    out.message = !message.isEmpty()
                      ? message
                      : Strings::of(accept ? u"lr.accepted"_s : u"lr.rejected"_s, {{u"shop"_s, shopName}});
    // Whether the link exists is told by `linked`, not by the message: an accept whose result is
    // missing or different leaves it false, and so does every refusal.
    out.linked = accept && answer.is_object() && textAt(answer, "result") == u"accepted"_s;
    return out;
}

bool RequestList::applyLoad(std::uint64_t generation, Listing listing)
{
    // If load 1 is still out when load 2 begins, the number held is 2: the answer to 1 is dropped,
    // whichever arrives first.
    if (generation != m_generation)
        return false;
    m_listing = std::move(listing);
    return true;
}

void RequestList::remove(const QString& token)
{
    // An unknown token changes nothing. The load number stays as it is, so an answer still on its
    // way will replace the whole list, this removal included; beginLoad() is what overtakes it.
    std::erase_if(m_listing.requests, [&](const Request& r) { return r.token == token; });
}

} // namespace kv::link_requests
