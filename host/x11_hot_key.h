#pragma once
// The panel's hot key, Ctrl+Alt+Space, grabbed on the X11 root window (with the NumLock and
// CapsLock variants, which X counts as modifiers too) and heard through a native event filter.
// A grab another client holds already is refused by the server: one log line,
// "QX panneau : raccourci indisponible (<code>)", and no hot key; the tray and
// `kestravon --toggle-panel` still work. Outside X11 (Wayland) there is no grab at all.
#include <QAbstractNativeEventFilter>

#include <functional>

#include "panel/model/panel_ports.h"

namespace kv::host {

class X11HotKey : public panel::QxPanelHotKey, public QAbstractNativeEventFilter {
public:
    // `wanted`: "qx.panel.enabled" and "qx.panel.hotkey" both read true.
    X11HotKey(std::function<bool()> wanted, std::function<void()> onPress);
    ~X11HotKey() override;

    void apply() override;
    bool hotKeyAvailable() const override { return m_grabbed; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void release();

    std::function<bool()> m_wanted;
    std::function<void()> m_onPress;
    bool m_filtering = false;
    bool m_grabbed = false;
    unsigned char m_keycode = 0;
};

} // namespace kv::host
