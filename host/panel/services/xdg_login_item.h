#pragma once
// Opening the program at login, the freedesktop way: a desktop entry in the user's autostart
// folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). On means the entry is there and
// not marked Hidden=true; switching off removes it.
#include <QString>

#include "panel/model/panel_ports.h"

namespace kv::panel {

class XdgLoginItem : public QxLoginItem {
public:
    // `program`: the path the entry starts. `autostartFolder` empty: the user's.
    explicit XdgLoginItem(QString program, QString autostartFolder = {});

    void set(bool on) override;
    bool enabled() const override;

    QString entryPath() const;
    // The entry's text for `program`.
    static QByteArray entryText(const QString& program);

private:
    QString m_program;
    QString m_folder;
};

} // namespace kv::panel
