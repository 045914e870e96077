#pragma once
// The page of a general dialog that stands at the window's right edge: it covers the window,
// holds its panel at the right at the width the panel wants for the window's, and closes its
// route on a press beside the panel (when the veil may dismiss it) or on Escape.
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/navigation/navigator.h"

namespace kv {

class SidePanelPage : public QWidget, public SideSlide {
    Q_OBJECT
public:
    // `widthFor` gives the panel's width for the page's; `slideShare` the share of the panel's
    // width it slides over as it comes in.
    SidePanelPage(QWidget* panel, std::function<int(int)> widthFor, double slideShare, QWidget* parent = nullptr);
    QWidget* panelWidget() const { return m_panel; }
    double slideDistance() const override { return m_slideShare * m_panel->width(); }
    // Ends the route with `result`.
    void close(std::optional<QVariant> result = std::nullopt);

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QWidget* m_panel;
    std::function<int(int)> m_widthFor;
    double m_slideShare;
};

} // namespace kv
