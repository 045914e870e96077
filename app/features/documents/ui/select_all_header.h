#pragma once
// The header cell of a grid's selection column: a ticked box when every displayed row is
// selected, an empty one when nothing is, a box with a dash otherwise (rows picked on other
// pages count). A click selects every displayed row, or unselects them when all were.
#include <QPointer>
#include <QWidget>

namespace kv {

class DocSelection;

class SelectAllHeader : public QWidget {
    Q_OBJECT
public:
    enum class Mark { empty, partial, all };
    static constexpr int kIconSize = 16;

    explicit SelectAllHeader(DocSelection& selection, QWidget* parent = nullptr);
    Mark mark() const;

    QSize sizeHint() const override { return {kIconSize, kIconSize}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    QPointer<DocSelection> m_selection;
    bool m_pressed = false;
};

} // namespace kv
