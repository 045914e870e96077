#pragma once
// A row of widgets that wraps onto further rows when the width runs out (filter bars, chips).
// Rows start at the left, or end at the right when the layout is aligned right (setAlignment).
#include <QLayout>
#include <QList>

namespace kv {

class FlowLayout : public QLayout {
public:
    // `spacing` parts the widgets of a row; `lineSpacing` the rows (the same when negative).
    FlowLayout(int spacing, QWidget* parent = nullptr, int lineSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Kept for the last width asked until the layout changes: a page of many flows asks each
    // of them again at every layout pass of the page.
    int heightForWidth(int width) const override;
    void invalidate() override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    static QSize itemSize(const QLayoutItem* item, int room);
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    int m_gap;
    int m_lineGap;
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
};

} // namespace kv
