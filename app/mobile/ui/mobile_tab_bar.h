#pragma once
// The home's floating tab bar: three items sharing the width on a rounded glass panel, the
// chosen one on a pill of the accent, the messages item with the unread count.
#include <QWidget>

#include <functional>

namespace kv {

class MobileTabBar : public QWidget {
    Q_OBJECT
public:
    explicit MobileTabBar(std::function<void(int)> chosen, QWidget* parent = nullptr);
    void setCurrent(int index);
    void setUnread(std::int64_t unread);
    int current() const { return m_current; }
    std::int64_t unread() const { return m_unread; }
    QRect itemRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> m_chosen;
    int m_current = 0;
    std::int64_t m_unread = 0;
};

} // namespace kv
