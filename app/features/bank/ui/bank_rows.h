#pragma once
// The plain table of the bank register's transactions and the cells it shares with the rest of
// the view: the reconciliation badges, the justification chips, the row styles.
#include <QWidget>

#include <functional>
#include <vector>

#include "features/bank/logic/bank_view_model.h"
#include "util/tone.h"

class QTableWidget;

namespace kv {

class DocSelection;

// What the table needs from its view to build a row.
struct BankRowsContext {
    // The row's actions (book, ignore, restore or the busy mark).
    std::function<QWidget*(const BankTransaction&)> actions;
    DocSelection* selection = nullptr;
    // A chip with a file was clicked.
    std::function<void(const BankLinkChip&)> openLink;
};

// The columns, in order.
enum BankColumn {
    kBankColSelect,
    kBankColDate,
    kBankColJournal,
    kBankColCounterpart,
    kBankColCommunication,
    kBankColAmount,
    kBankColJustification,
    kBankColReconciliation,
    kBankColStatus,
    kBankColActions,
    kBankColumnCount
};

QTableWidget* makeBankTable(QWidget* parent);
// Builds every row from scratch.
void fillBankTable(QTableWidget* table, const std::vector<BankTransaction>& rows, const BankRowsContext& context);

// A badge: rounded, tinted with its tone, an optional icon and the text.
QWidget* makeBankBadge(const QString& text, Tone tone, const QString& icon, QWidget* parent = nullptr);
// The reconciliation cell of one transaction.
QWidget* makeBankReconciliation(const BankTransaction& transaction, QWidget* parent = nullptr);
// The justification cell: the link chips, or the unjustified badge.
QWidget* makeBankJustification(const BankTransaction& transaction, const std::function<void(const BankLinkChip&)>& open,
                               QWidget* parent = nullptr);

} // namespace kv
