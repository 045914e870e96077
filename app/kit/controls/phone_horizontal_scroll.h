#pragma once
// Wide content on a narrow window: while lists take their compact form and the room is narrower
// than the content's minimum width, the content is laid out at that width (and as high as the
// room) in a view that scrolls only sideways, its bar always shown; otherwise the content fills
// the room as it would without it.
#include <QWidget>

class QScrollArea;

namespace kv {

class NarrowFormWatch;

class PhoneHorizontalScroll : public QWidget {
    Q_OBJECT
public:
    // Takes `child`; a `minWidth` of 0 never scrolls.
    PhoneHorizontalScroll(int minWidth, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // Whether the content stands at its minimum width and scrolls sideways now.
    bool scrolls() const;
    QScrollArea* scroller() const { return m_scroll; }

private:
    void apply(bool scrolls);

    int m_minWidth = 0;
    int m_childMinWidth = 0;
    QWidget* m_child = nullptr;
    QScrollArea* m_scroll = nullptr;
    NarrowFormWatch* m_form = nullptr;
};

} // namespace kv
