#pragma once
// What the drafts screens read of the client's sales drafts (maps of the service, not records):
// their dates, lock and mandate labels, what the draft dialog offers, and the edit dialog's
// lines with the body a save sends.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "util/decimal.h"

namespace kv::drafts {

// The most drafts the list shows (the first page of the service).
inline constexpr int kListLimit = 100;

// A service date as dd/MM/yyyy: a date alone shows its own day, an instant the day it is in
// `zone`; empty when absent or unreadable.
QString dateText(const Json* value, const QString& zone);
// The label of a draft's edit lock.
QString lockLabel(const Json& lock);
// The levels a mandate's "levels" grants ("view", "edit", "send", in this order; only exactly
// true counts), and their labels joined by ", ".
QStringList grantedLevels(const Json* levels);
QString levelsText(const QStringList& levels);
// The text of a "blocked" code: the catalogue's when it knows the code, else the code.
QString blockedText(const QString& code);
// A number as the draft screens write it: the shortest text that reads back, with a decimal
// part (2 gives "2.0", 0.5 "0.5").
QString realText(double value);

// The list answer: none when it carries no mandate (the mandate is lost); else the mandate
// and at most kListLimit drafts (objects only), in the service's order.
struct DraftList {
    Json mandate = Json::object();
    std::vector<Json> drafts;
};
std::optional<DraftList> readList(const Json& answer);
QString selectionKey(const Json& draft);

// What the draft dialog shows and offers for one draft.
struct DraftOffer {
    bool canEdit = false;
    bool showReadOnly = false; // "drafts.read_only"
    QString lockReason;        // as the service words it
    bool canSend = false;
    bool peppol = false;            // the send button's channel
    QString blockedCode;            // set when sending is blocked for now
    std::optional<QString> channel; // none: no channel to send over (the button stays off)
    bool sendEnabled(bool busy) const { return canSend && !busy && blockedCode.isEmpty() && channel.has_value(); }
};
DraftOffer offerOf(const Json& draft);

// One line of the edit dialog, its numbers as typed.
struct LineEdit {
    std::optional<std::int64_t> id;
    QString type = QStringLiteral("product");
    Json text; // a text-only line's text, kept as sent
    QString description;
    QString quantity = QStringLiteral("1.0");
    QString price = QStringLiteral("0.0");
    QString discount = QStringLiteral("0.0");
    QString vat = QStringLiteral("21.0");

    bool isProduct() const { return type == u"product"; }
};

// A typed number of the edit dialog: trimmed, "," read as "."; empty is 0; none when it does
// not read (the field is marked and Save waits).
std::optional<double> readEditNumber(const QString& text);
bool lineReadable(const LineEdit& line);

struct DraftEdit {
    QString token;
    QString number;
    std::optional<std::int64_t> customerId;
    QString customerName;
    std::optional<QDate> date;
    std::optional<QDate> dueDate;
    Json notes;     // sent back as loaded
    Json updatedAt; // sent back as "expected_updated_at"
    std::vector<LineEdit> lines;

    static DraftEdit fromDraft(const Json& draft);
    // Save needs a line of any kind, and every article line's numbers readable.
    bool savable() const;
    Json body() const;
};

// The customers the options answer offers (id and name), in its order.
struct Customer {
    std::int64_t id = 0;
    QString name;
};
std::vector<Customer> customersOf(const Json& options);

// The state text of the mandate card and whether it offers the request.
struct MandateCardView {
    bool hidden = true;
    QString state;
    bool offersRequest = false;
};
MandateCardView mandateCardView(const std::optional<Json>& answer);

} // namespace kv::drafts
