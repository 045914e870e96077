#pragma once
// What the tray shows until the quick panel's own model and views are given to it: a model that
// holds nothing and answers nothing, and an empty dark panel with the program's name.
#include <QWidget>

#include <functional>
#include <memory>

#include "panel/model/panel_ports.h"

namespace kv::host {

class EmptyPanelModel : public panel::QxPanelModelPort {
public:
    void panelOpened() override {}
    void panelClosed() override {}
    void escape() override
    {
        if (m_onClose)
            m_onClose();
    }
    void load(bool) override {}
    void clearSensitive() override {}
    void lockChanged() override {}
    bool locked() const override { return false; }
    void sessionEnded() override {}
    void sessionStarted() override {}
    void setHostActions(std::function<void(const QUrl&)>, std::function<void()> onClose, std::function<void()>) override
    {
        m_onClose = std::move(onClose);
    }

private:
    std::function<void()> m_onClose;
};

// The empty panel's root view: the program's name and the way back to its window.
QWidget* makeEmptyPanel(QWidget* parent, std::function<void()> openApplication);

} // namespace kv::host
