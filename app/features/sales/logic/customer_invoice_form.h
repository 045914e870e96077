#pragma once
// The new customer invoice or credit note: its form, the totals it previews, whether it may be
// issued, the body that issues it and the draft the sheet dock keeps of it. Amounts are read
// and added exactly, each line's VAT rounded to the cent first.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/json_read.h"
#include "models/third_party.h"
#include "util/decimal.h"

namespace kv::invoice {

// The rates offered, in this order.
const std::vector<int>& offeredRates();

struct InvoiceLine {
    QString description;
    QString amount; // as typed
    Decimal vatRate{21};

    // The amount read, 0 when it does not read.
    Decimal net() const;
    // net x rate / 100, to the cent, halves away from zero.
    Decimal vat() const;
};

struct InvoiceTotals {
    Decimal net;
    Decimal vat;
    Decimal gross() const { return net + vat; }
};

struct InvoiceForm {
    std::vector<ThirdParty> customers;
    // The chosen customer's id; a restored draft keeps it until the customers are known.
    std::optional<std::int64_t> customerId;
    bool creditNote = false;
    QDateTime date;
    std::optional<QDateTime> dueDate;
    QString communication;
    QString subject;
    std::vector<InvoiceLine> lines{InvoiceLine{}};

    // A new form dated `now`, due 30 days later.
    static InvoiceForm startingAt(const QDateTime& now);

    // The chosen customer among those loaded, or none.
    const ThirdParty* customer() const;
    InvoiceTotals totals() const;
    bool valid() const;
    // Anything typed (a blank counts) or a customer chosen; the kind, dates and rates never.
    bool dirty() const;
    // The body that issues the document: blank subject and communication and a missing due
    // date leave their keys out.
    Json body() const;
    // What the dock keeps of the form.
    Json dockData() const;
    // Fills the form from a docked draft: texts, dates, kind and lines at once; the customer's
    // id is kept even before the customers are loaded (customers() then resolves it).
    void applyDraft(const Json& data);
    // The loaded customers; a kept id that none of them has is dropped.
    void setCustomers(std::vector<ThirdParty> list);
};

// The dock's title: the catalogue's "Sales invoice · {name}" with the customer's name, or without
// " · {name}" when there is no customer.
QString dockTitle(const QString& customerName);
// One dossier holds at most one new invoice in the dock.
QString dockId(const DossierToken& companyToken);

} // namespace kv::invoice
