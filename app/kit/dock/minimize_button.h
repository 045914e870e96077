#pragma once
// The title-bar button every dockable editor shows: puts the editor into the dock.
#include <QAbstractButton>
#include <QString>

#include <functional>

namespace kv {

class MinimizeButton : public QAbstractButton {
    Q_OBJECT
public:
    // `shortcutLabel` is the display text of the "minimize" shortcut; empty leaves it out.
    MinimizeButton(std::function<void()> onPressed, QString shortcutLabel = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static constexpr int kIconSize = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void retranslate();
    QString m_shortcutLabel;
    bool m_hover = false;
};

} // namespace kv
