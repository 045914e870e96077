/*
 * Turns the service's draft maps into texts and choices for the screens, and the edited draft back
 * into a save body. Fields that are missing or of the wrong type fall back to a default instead of
 * failing the read. Numbers make a round trip: fromDraft() writes them with realText(), the user
 * edits the text, and readEditNumber() reads it for both savable() and body(). savable() therefore
 * has to hold before body() is sent.
 */
#include "features/sales/logic/drafts_rules.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

#include "l10n/strings.h"
#include "util/user_time.h"

namespace kv::drafts {

using namespace Qt::StringLiterals;

namespace {

// A right counts only as a JSON true: a missing value, null, 1 or "true" does not grant it.
bool exactlyTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

// Padded by hand to fixed widths, so 5 March 2024 is 05/03/2024 in any locale.
QString dayText(const QDate& day)
{
    return u"%1/%2/%3"_s.arg(day.day(), 2, 10, QChar(u'0'))
        .arg(day.month(), 2, 10, QChar(u'0'))
        .arg(day.year(), 4, 10, QChar(u'0'));
}

// The calendar day of a date text ("2024-03-05", or the date part of a date-time).
std::optional<QDate> dayOf(const Json* value)
{
    if (json::absent(value) || !value->is_string())
        return std::nullopt;
    // The first ten characters are the day as written, with no zone applied:
    // "2024-03-05T23:30:00Z" stays 5 March here, while dateText() may show the next day.
    const QDate day = QDate::fromString(json::textOf(value).left(10), u"yyyy-MM-dd"_s);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// A number sent as a text is not read either; it gets the fallback.
QString numberText(const Json* value, double fallback)
{
    if (json::absent(value) || !value->is_number())
        return realText(fallback);
    return realText(value->get<double>());
}

// An unreadable text becomes 0 here without a sign of it, which is why savable() comes first.
Json numberOrZero(const QString& text) { return readEditNumber(text).value_or(0.0); }

} // namespace

QString dateText(const Json* value, const QString& zone)
{
    if (json::absent(value) || !value->is_string())
        return {};
    const QString text = json::textOf(value).trimmed();
    static const QRegularExpression dateOnly(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    // A date alone never goes through the zone, which could move it by a day. The pattern lets
    // 2024-02-30 through; the validity check then gives an empty text.
    if (dateOnly.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
        return day.isValid() ? dayText(day) : QString();
    }
    const std::optional<QDateTime> instant = json::parseIsoDate(text);
    if (!instant || !instant->isValid())
        return {};
    // The service's times are UTC; one written without its zone is taken as such.
    QDateTime utc = *instant;
    // Qt marks a text without an offset as local time. Its clock reading is kept and relabelled as
    // UTC, not converted from the machine's zone.
    if (utc.timeSpec() == Qt::LocalTime)
        utc = QDateTime(utc.date(), utc.time(), Qt::UTC);
    // The day is taken after the move to the zone: 23:30 UTC on 5 March is 06/03 in a zone one
    // hour ahead.
    return dayText(UserTime::wallIn(zone, utc).date());
}

QString lockLabel(const Json& lock)
{
    if (json::textOr(lock, "holder_type") == u"shop")
        return Strings::of(u"drafts.locked_by_shop"_s);
    return Strings::of(u"drafts.locked_by"_s, {{u"name"_s, json::textOr(lock, "holder_name")}});
}

QStringList grantedLevels(const Json* levels)
{
    QStringList granted;
    if (!levels || !levels->is_object())
        return granted;
    // Walking this fixed list gives the order, whatever order the map has, and passes over levels
    // not named here.
    for (const char* level : {"view", "edit", "send"})
        if (exactlyTrue(json::at(*levels, level)))
            granted << QString::fromLatin1(level);
    return granted;
}

QString levelsText(const QStringList& levels)
{
    QStringList texts;
    for (const QString& level : levels)
        texts << Strings::of(u"drafts.level."_s + level);
    return texts.join(u", "_s);
}

QString blockedText(const QString& code)
{
    const QString key = u"drafts.blocked."_s + code;
    // A text equal to its key is taken as a code the catalogue does not know.
    const QString text = Strings::of(key);
    return text == key ? code : text;
}

QString realText(double value)
{
    // "inf" and "nan" would not read back through readEditNumber().
    if (!std::isfinite(value))
        return u"0.0"_s;
    // Seventeen digits are enough for any double to read back the same; the loop looks for fewer,
    // so 0.1 is "0.1" and not "0.10000000000000001".
    QString text = QString::number(value, 'g', 17);
    // The shortest form that reads back to the same value.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    // Few digits can bring an exponent, which readEditNumber() refuses: 100 reads back from
    // "1e+02", so it is written again as "100.000000" and trimmed to "100.0".
    if (text.contains(u'e')) {
        text = QString::number(value, 'f', 6);
        while (text.endsWith(u'0') && !text.endsWith(u".0"))
            text.chop(1);
    }
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

std::optional<DraftList> readList(const Json& answer)
{
    const Json* mandate = json::at(answer, "mandate");
    if (!mandate || !mandate->is_object())
        return std::nullopt;
    DraftList list;
    list.mandate = *mandate;
    if (const Json* data = json::at(answer, "data"); data && data->is_array())
        for (const Json& item : *data) {
            // The limit counts the drafts kept, so an item that is not an object takes no place.
            if (static_cast<int>(list.drafts.size()) >= kListLimit)
                break;
            if (item.is_object())
                list.drafts.push_back(item);
        }
    return list;
}

QString selectionKey(const Json& draft) { return u"draft:"_s + json::textOr(draft, "token"); }

DraftOffer offerOf(const Json& draft)
{
    DraftOffer offer;
    offer.canEdit = exactlyTrue(json::at(draft, "can_edit"));
    const Json* reason = json::at(draft, "edit_lock_reason");
    offer.lockReason = json::absent(reason) ? QString() : json::textOf(reason);
    // The general note stands in only when editing is off and the service gave no reason of its
    // own.
    offer.showReadOnly = !offer.canEdit && json::absent(reason);
    offer.canSend = exactlyTrue(json::at(draft, "can_send"));
    const Json* send = json::at(draft, "send");
    if (send && send->is_object()) {
        const QString channel = json::textOf(json::at(*send, "channel"));
        offer.peppol = channel == u"peppol";
        // An empty channel stays none, which keeps sendEnabled() false.
        if (!channel.isEmpty())
            offer.channel = channel;
        if (const Json* blocked = json::at(*send, "blocked"); !json::absent(blocked))
            offer.blockedCode = json::textOf(blocked);
    }
    // A block matters only to someone who may send; without that right the code is dropped.
    if (!offer.canSend)
        offer.blockedCode.clear();
    return offer;
}

// "12,5" gives 12.5, and "12," and ".5" read too; "1.234,56" becomes "1.234.56" and is refused, as
// is "1e3".
std::optional<double> readEditNumber(const QString& text)
{
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return 0.0;
    plain.replace(u',', u'.');
    static const QRegularExpression shape(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!shape.match(plain).hasMatch())
        return std::nullopt;
    // The shape does not bound the size: a number too large for a double fails here.
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

bool lineReadable(const LineEdit& line)
{
    // body() sends no numbers for a text-only line, so there are none to check.
    if (!line.isProduct())
        return true;
    for (const QString* field : {&line.quantity, &line.price, &line.discount, &line.vat})
        if (!readEditNumber(*field))
            return false;
    return true;
}

DraftEdit DraftEdit::fromDraft(const Json& draft)
{
    DraftEdit edit;
    edit.token = json::textOr(draft, "token");
    edit.number = json::textOr(draft, "number");
    if (const Json* customer = json::at(draft, "customer"); customer && customer->is_object()) {
        if (const Json* id = json::at(*customer, "id"); id && id->is_number_integer())
            edit.customerId = id->get<std::int64_t>();
        edit.customerName = json::textOr(*customer, "name");
    }
    edit.date = dayOf(json::at(draft, "date"));
    edit.dueDate = dayOf(json::at(draft, "due_date"));
    const Json* notes = json::at(draft, "notes");
    // Kept as JSON so that body() returns it unchanged; missing or null notes go back as an empty
    // text.
    edit.notes = json::absent(notes) ? Json("") : *notes;
    const Json* updated = json::at(draft, "updated_at");
    // Never parsed, so the service gets its own stamp back exactly; a missing one is sent as null.
    edit.updatedAt = updated ? *updated : Json(nullptr);
    if (const Json* lines = json::at(draft, "lines"); lines && lines->is_array())
        for (const Json& item : *lines) {
            if (!item.is_object())
                continue;
            LineEdit line;
            if (const Json* id = json::at(item, "id"); id && id->is_number_integer())
                line.id = id->get<std::int64_t>();
            const Json* type = json::at(item, "type");
            // A line without a type is an article line.
            line.type = json::absent(type) ? u"product"_s : json::textOf(type);
            if (const Json* text = json::at(item, "text"))
                line.text = *text;
            line.description = json::textOf(json::at(item, "product_name"));
            line.quantity = numberText(json::at(item, "quantity"), 1);
            line.price = numberText(json::at(item, "sale_price"), 0);
            line.discount = numberText(json::at(item, "discount"), 0);
            // A line read without its rate shows 0: only a line added here starts at 21.
            line.vat = numberText(json::at(item, "tax_rate"), 0);
            edit.lines.push_back(std::move(line));
        }
    return edit;
}

bool DraftEdit::savable() const
{
    if (lines.empty())
        return false;
    for (const LineEdit& line : lines)
        if (!lineReadable(line))
            return false;
    return true;
}

Json DraftEdit::body() const
{
    Json body = Json::object();
    const auto ymd = [](const QDate& d) { return json::toUtf8(d.toString(u"yyyy-MM-dd"_s)); };
    // A date that is not set leaves its key out rather than sending null; the customer below does
    // the same.
    if (date)
        body["date"] = ymd(*date);
    if (dueDate)
        body["due_date"] = ymd(*dueDate);
    if (customerId)
        body["customer_id"] = *customerId;
    body["notes"] = notes;
    body["expected_updated_at"] = updatedAt;
    Json items = Json::array();
    for (const LineEdit& line : lines) {
        Json item = Json::object();
        // A line added in the dialog has no id yet, so the key is left out.
        if (line.id)
            item["id"] = *line.id;
        // The keys differ from those fromDraft() reads: product_name goes back as description,
        // sale_price as unit_price and discount as discount_percent.
        if (line.isProduct()) {
            item["description"] = json::toUtf8(line.description.trimmed());
            item["quantity"] = numberOrZero(line.quantity);
            item["unit_price"] = numberOrZero(line.price);
            item["discount_percent"] = numberOrZero(line.discount);
            item["tax_rate"] = numberOrZero(line.vat);
        } else {
            item["type"] = json::toUtf8(line.type);
            item["text"] = line.text;
        }
        items.push_back(std::move(item));
    }
    body["lines"] = std::move(items);
    return body;
}

std::vector<Customer> customersOf(const Json& options)
{
    std::vector<Customer> out;
    const Json* list = json::at(options, "customers");
    if (!list || !list->is_array())
        return out;
    for (const Json& item : *list) {
        if (!item.is_object())
            continue;
        const Json* id = json::at(item, "id");
        // Without a whole-number id the customer could not be put in a save body, so it is not
        // offered.
        if (!id || !id->is_number_integer())
            continue;
        out.push_back({id->get<std::int64_t>(), json::textOf(json::at(item, "name"))});
    }
    return out;
}

MandateCardView mandateCardView(const std::optional<Json>& answer)
{
    MandateCardView view;
    if (!answer || !answer->is_object())
        return view;
    // Only an exact false hides the card; an answer without "linked" still shows it.
    const Json* linked = json::at(*answer, "linked");
    if (linked && linked->is_boolean() && !linked->get<bool>())
        return view;
    view.hidden = false;
    const Json* mandate = json::at(*answer, "mandate");
    // A mandate wins over a request that is also there. One that is not an object shows as active
    // with no levels.
    if (!json::absent(mandate)) {
        const Json* levels = mandate->is_object() ? json::at(*mandate, "levels") : nullptr;
        view.state = Strings::of(u"drafts.mandate.active"_s, {{u"levels"_s, levelsText(grantedLevels(levels))}});
        return view;
    }
    view.offersRequest = true;
    view.state = json::absent(json::at(*answer, "request")) ? Strings::of(u"drafts.mandate.none"_s)
                                                            : Strings::of(u"drafts.mandate.pending"_s);
    return view;
}

} // namespace kv::drafts
