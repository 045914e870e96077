#pragma once
// The small scene beside the import panel's title: a card waits on a belt for each running
// file, each finished file is fed into a machine that chews it and stamps its outcome, and the
// machine hums while files run. It only shows the batch; its pace lives in ImportMachineState.
#include <QPointer>
#include <QWidget>

#include "features/imports/logic/import_machine_state.h"

namespace kv {

class ImportMachine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 196;
    static constexpr int kHeight = 60;

    explicit ImportMachine(ImportBatchController& controller, AnimationClock clock = realAnimationClock(),
                           QWidget* parent = nullptr);

    // Follows another batch, whose results are all fed anew.
    void setController(ImportBatchController& controller);
    ImportMachineState& state() { return *m_state; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void follow();
    void paintMachine(QPainter& p, double opening);
    void paintMiniCard(QPainter& p, const QString& kind, double opacity);
    void paintStamp(QPainter& p, const QString& status);

    QPointer<ImportBatchController> m_controller;
    QMetaObject::Connection m_listening;
    ImportMachineState* m_state = nullptr;
};

} // namespace kv
