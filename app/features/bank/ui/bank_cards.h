#pragma once
// The two cards of the bank view that sit between its selection bar and its transactions: the
// CODA files and the payment-card statements. Each card is a widget reading its state object
// (held by the bank view's model) and acting through the host, which is the bank view.
#include <QDate>
#include <QString>

#include <optional>

#include "features/bank/logic/card_statements_state.h"
#include "features/bank/logic/coda_files_state.h"
#include "local_export/export_values.h"
#include "util/clock.h"

class QWidget;

namespace kv {

class ApiClient;
class DocSelection;
class OfflineHub;
class Session;

// What the cards need from the bank view that shows them.
class BankCardsHost {
public:
    virtual ~BankCardsHost() = default;
    virtual ApiClient& api() = 0;
    // The dossier's public token and its VAT regime (for the export dialog's period buckets).
    virtual DossierToken companyToken() const = 0;
    virtual QString vatRegime() const = 0;
    // The view's multi-selection; the cards toggle their rows' keys in it.
    virtual DocSelection& selection() = 0;
    // The period the user chose in the view's filters, none when none was chosen.
    virtual std::optional<BankDateSpan> chosenRange() const = 0;
    // Rebuilds the selection's visible keys (CODA files, card statements, transactions); each
    // card calls it every time it is built.
    virtual void refreshSelectable() = 0;
    // The view's message bar: green, or red when `error`; nothing once the view is gone.
    virtual void showSnack(const QString& text, bool error) = 0;
    // What the rows time a long press on: Qt's timers, a test's clock.
    virtual TickerFactory holdTickers() const { return qtTickers(); }
    // The offline layer of this run, which makes exports on the device (none: online only).
    virtual OfflineHub* offlineHub() const { return nullptr; }
    // The signed-in user's session, where the export dialog keeps its period (none: a view
    // shown alone, which remembers nothing).
    virtual Session* session() const { return nullptr; }
};

// The CODA files card ("bankCodaCard"). The host and the state outlive the card.
QWidget* makeCodaFilesCard(CodaFilesState& state, BankCardsHost& host, QWidget* parent);
// The card-statements card ("bankCardStatementsCard").
QWidget* makeCardStatementsCard(CardStatementsState& state, BankCardsHost& host, QWidget* parent);

// The CODA export dialog for `files` (does nothing without files): the period ZIP from the service
// or the device, or the statements export in PDF, XLSX or CSV. The view's "export" shortcut runs it.
QCoro::Task<void> exportCodaPeriod(QWidget* context, BankCardsHost& host, std::vector<CodaFile> files);

} // namespace kv
