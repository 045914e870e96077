#pragma once
// Counts how often a widget and everything inside it take the application's style sheet again
// (a polish or a style change): a row a view leaves as it was takes it no second time, while a
// tree made apart and laid in afterwards, or taken out of its parent, takes it at every step.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace kvtest {

class RestyleCount : public QObject {
public:
    // Watches `widget` and the widgets inside it now.
    explicit RestyleCount(QWidget* widget)
    {
        if (!widget)
            return;
        watch(widget);
        for (QWidget* inner : widget->findChildren<QWidget*>())
            watch(inner);
    }
    ~RestyleCount() override
    {
        for (const QPointer<QWidget>& w : m_watched)
            if (w)
                w->removeEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_count += event->type() == QEvent::StyleChange || event->type() == QEvent::Polish;
        return false;
    }

private:
    void watch(QWidget* w)
    {
        w->installEventFilter(this);
        m_watched.emplace_back(w);
    }

    std::vector<QPointer<QWidget>> m_watched;
    int m_count = 0;
};

} // namespace kvtest
