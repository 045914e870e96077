#pragma once
// The quick panel's place on the desktop: the tray icon (both clicks toggle the panel, no menu)
// and the panel window it opens beside it. The controller holds the panel's model, made by the
// factory it is given with the host's services; the panel's root view comes from a factory too,
// so that the model and its views plug in without the controller knowing them. Without those
// factories it holds a model of nothing and shows an empty panel.
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

#include "panel/model/panel_ports.h"
#include "panel_window.h"

class QSystemTrayIcon;
class QWidget;

namespace kv::host {

struct PanelFactories {
    std::function<std::unique_ptr<panel::QxPanelModelPort>(const panel::QxPanelServices&)> model;
    std::function<QWidget*(panel::QxPanelModelPort& model, QWidget* parent)> root;
};

class TrayController : public QObject {
    Q_OBJECT
public:
    // `keepOpen` answers whether a click elsewhere must leave the panel open (the lock's prompt,
    // the panel's save dialog).
    TrayController(const panel::QxPanelServices& services, PanelFactories factories, std::function<bool()> keepOpen,
                   QObject* parent = nullptr);
    ~TrayController() override;

    // Set by the host: bring the main window back and hand it the link; end the program.
    void setOnOpenLink(std::function<void(const QUrl&)> onOpenLink) { m_onOpenLink = std::move(onOpenLink); }
    void setOnQuit(std::function<void()> onQuit) { m_onQuit = std::move(onQuit); }

    void install();
    void uninstall();
    void open();
    void close();
    void toggle();

    bool isInstalled() const { return m_icon != nullptr; }
    bool isOpen() const { return m_panel != nullptr; }
    panel::QxPanelModelPort& model() { return *m_model; }
    QSystemTrayIcon* icon() const { return m_icon; }
    PanelWindow* panel() const { return m_panel; }

Q_SIGNALS:
    void openedChanged(bool open);

private:
    void placePanel();
    void panelDeactivated();

    std::unique_ptr<panel::QxPanelModelPort> m_model;
    PanelFactories m_factories;
    std::function<bool()> m_keepOpen;
    std::function<void(const QUrl&)> m_onOpenLink;
    std::function<void()> m_onQuit;
    QSystemTrayIcon* m_icon = nullptr;
    QPointer<PanelWindow> m_panel;
};

} // namespace kv::host
