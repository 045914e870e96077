#pragma once
// One value among a few segments side by side. Controlled: it shows `value()` as given and asks
// for a change through `changeRequested`; it never selects on its own.
#include <QIcon>
#include <QVariant>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace kv {

struct Segment {
    QVariant value;
    QString label;
    QIcon icon;
    std::optional<QString> count;
    QString tooltip;
};

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    void setSegments(QList<Segment> segments);
    const QList<Segment>& segments() const { return m_segments; }
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    void setGroupLabel(const QString& label);
    int currentIndex() const; // first segment equal to the value, -1 for none
    QRect segmentRect(int index) const;

    // Segments that no longer fit side by side go on to further rows instead of being elided.
    void setWrapping(bool on);
    bool wrapping() const { return m_wrapping; }
    // Segments with an icon show it alone, their label in the tooltip (before the segment's own
    // tip) and to assistive tools: a row too short for the words keeps every choice in view.
    void setIconsOnly(bool on);
    bool iconsOnly() const { return m_iconsOnly; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrapping; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void changeRequested(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    int segmentAt(QPoint p) const;
    int segmentWidth(int index) const;
    // The segments' rectangles in a control `width` wide, row after row when wrapping.
    QList<QRect> layoutSegments(int width) const;
    void rebuildAccessibleChildren();
    void animateTo(int index);

    QList<Segment> m_segments;
    QList<QWidget*> m_proxies; // one announced button per segment
    QVariant m_value;
    int m_hover = -1;
    int m_shownFrom = -1; // the segment the selection fades away from
    double m_progress = 1.0;
    QVariantAnimation* m_anim = nullptr;
    bool m_wrapping = false;
    bool m_iconsOnly = false;
};

} // namespace kv
