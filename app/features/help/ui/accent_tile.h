#pragma once
// An icon on the accent's tint in a rounded square: the mark of a tour step, the tour's offer
// and each appearance section.
#include <QWidget>

namespace kv {

class AccentTile : public QWidget {
public:
    AccentTile(QString icon, int size, double radius, int iconSize, QWidget* parent = nullptr);
    void setIcon(const QString& icon);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    double m_radius;
    int m_iconSize;
};

} // namespace kv
