#pragma once
// Waiting for a dialog's answer without a nested event loop: the dialog is opened and the wait
// ends at its end or its going away, at a gate. Awaiting a dialog's finished signal itself never
// resumed with Qt's print dialog.
#include <QDialog>
#include <QPointer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>

#include "util/async.h"

namespace kv {

// Opens `dialog` and completes when it is done: whether it was accepted (false when it went
// away unanswered).
inline QCoro::Task<bool> openUntilAnswered(QDialog* dialog)
{
    auto gate = std::make_shared<Gate>();
    auto accepted = std::make_shared<bool>(false);
    Gate* g = gate.get();
    QObject::connect(dialog, &QDialog::finished, g, [g, accepted](int result) {
        *accepted = result == QDialog::Accepted;
        g->open();
    });
    QObject::connect(dialog, &QObject::destroyed, g, [g] { g->open(); });
    dialog->open();
    if (!gate->isOpen())
        co_await qCoro(g, &Gate::opened);
    co_return *accepted;
}

} // namespace kv
