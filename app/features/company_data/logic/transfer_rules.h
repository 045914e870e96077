#pragma once
// The dossier transfers without their widgets: which transfers wait for an answer, the texts
// of a request card and of a history line, and which confirmation an accept earns.
//
// Dates: "requested_at" and "completed_at" are instants, shown as the day they fall on in the
// user's zone. "effective_on" is the day the dossier moves; sent without a time it is a
// calendar date and is shown as sent: moving it through a zone would show the day before to
// everyone west of the machine's midnight.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

#include "models/json_read.h"

namespace kv::transfers {

// The transfer objects of an answer, in its order (other entries skipped).
std::vector<Json> itemsOf(const Json& answer);
// Only the JSON value true lets the user answer requests and claim codes.
bool canManage(const Json& answer);

// Incoming and still pending: a request for the firm to answer. Everything else is history.
bool isPending(const Json& item);
int pendingCount(const Json& answer);

// The button's tooltip: "Transfers", or "Transfers · Pending (2)".
QString buttonTooltip(int pending);

// The day a date value falls on, in `zone` for an instant; none for no value or one that does
// not read as an ISO 8601 date or date-time.
std::optional<QDate> dayOf(const Json* value, const QString& zone);
// That day in the interface's date pattern, or the empty text.
QString dateText(const Json* value, const QString& zone);

// Whether the dossier arrives after `today` (the user's today, in their zone): then an accept
// only schedules the transfer. No date or an unreadable one means at once.
bool arrivesLater(const Json& item, QDate today, const QString& zone);
// The notice after an accept: "tr.accepted_later" or "tr.accepted".
QString acceptedTextKey(const Json& item, QDate today, const QString& zone);

// Lines of a request card, top to bottom (the name aside).
QString vatLine(const Json& item); // empty when "shop_vat" is null or absent
QString fromLine(const Json& item);
QString requestedLine(const Json& item, const QString& zone);
QString plannedLine(const Json& item, const QString& zone);
QString messengerLine(const Json& item);

// A history line: "Received from {firm}" or "Left for {firm}", the status, and the day it
// happened (or was asked).
bool isIncoming(const Json& item);
QString historyFirmLine(const Json& item);
QString statusText(const Json& item); // the catalogue's fallback for a status it does not know
QString historyDate(const Json& item, const QString& zone);

QString text(const Json& item, std::string_view key);

} // namespace kv::transfers
