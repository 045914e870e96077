#pragma once
// One editor put aside in the dock: its title, its owner (user and dossier) and its draft.
#include <QDateTime>
#include <QString>
#include <QStringView>

#include "models/json_read.h"

namespace kv {

// The kinds of editors that can be docked; any other kind is kept and shown with a generic icon.
namespace SheetKind {
inline QString importReview() { return QStringLiteral("import_review"); }
inline QString invoiceEntry() { return QStringLiteral("invoice_entry"); }
inline QString miscEntry() { return QStringLiteral("misc_entry"); }
inline QString thirdParty() { return QStringLiteral("third_party"); }
inline QString customerInvoice() { return QStringLiteral("customer_invoice"); }
} // namespace SheetKind

// The Material icon of a kind's chip; kinds without one of their own get the sticky note.
QStringView sheetKindIcon(const QString& kind);

struct DockedSheet {
    QString id;
    QString kind;
    QString title;
    QString companyToken; // public token of the sheet's dossier; empty when none
    QString companyCode;  // shown on chips of another dossier; may be empty
    Json data = Json::object();
    QDateTime updatedAt = QDateTime::currentDateTime();
    bool recovered = false; // read back from storage at start-up
    bool dirty = true;
    // The signed-in user who owns the draft: the dock shows and restores only that user's sheets.
    QString userId;

    // Reads one stored sheet; `now` stands in for a missing or unreadable time. A member of the
    // wrong type throws RecordReadError (the caller stops reading there). `recovered` is set.
    static DockedSheet fromJson(const Json& json, const QDateTime& now);
    // Every member, always, in the stored order; `recovered` is not written.
    Json toJson() const;
};

// The local date-time form of "updated_at": milliseconds, no zone designator.
QString dockTimeText(const QDateTime& time);

} // namespace kv
