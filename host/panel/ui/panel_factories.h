#pragma once
// What the tray controller calls: the panel's one model, made over the host's services, and
// the root widget of each opening of the panel's window, made over that model.
#include <QWidget>

#include <memory>

#include "panel_model.h"

namespace kv::panel {

// With the real decoders (QtPdf from memory, the kit's capped image decoder), the
// application's always-save preference, the save dialog over `dialogParent` (the panel's
// window, looked up when the dialog opens) and the file manager's reveal.
std::unique_ptr<QxPanelModel> makePanelModel(const QxPanelServices& services,
                                             std::function<QWidget*()> dialogParent = {});
// The 460 x 640 widget that fills the panel's window.
QWidget* makePanelRoot(QxPanelModel& model, QWidget* parent = nullptr);

} // namespace kv::panel
