#pragma once
// One icon standing on its own in a layout: a square of `size` that draws icon `name` in
// `role` of the theme in force, repainted when the theme changes.
#include <QString>
#include <QWidget>

#include "theme/palette_role.h"

namespace kv {

class IconMark : public QWidget {
    Q_OBJECT
public:
    IconMark(QStringView name, PaletteRole role, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name; // one of kit/icons/icon_names.h
    PaletteRole m_role;
};

} // namespace kv
