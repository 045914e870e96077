// Stand-ins until the two cards land.
#include <QLabel>

#include "features/bank/ui/bank_cards.h"

namespace kv {

// The label is empty and belongs to the given parent; the state and host arguments go unused.
QWidget* makeCodaFilesCard(CodaFilesState&, BankCardsHost&, QWidget* parent) { return new QLabel(parent); }

QWidget* makeCardStatementsCard(CardStatementsState&, BankCardsHost&, QWidget* parent) { return new QLabel(parent); }

// Finishes without suspending and drops the files.
QCoro::Task<void> exportCodaPeriod(QWidget*, BankCardsHost&, std::vector<CodaFile>) { co_return; }

} // namespace kv
