#pragma once
// The painted rows of the agenda's sidebar: the create pill, a switch row (a ticked box in the
// row's colour) and a member row (an avatar, the name, a tick when selected). They are
// controlled: a click only reports itself, and the box or the selection shows what the owner
// sets with setChecked.
#include <QAbstractButton>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace kv {

// What the sidebar's rows share: a hover look, a keyboard focus ring, and the tooltip that the
// create pill and the switch rows show after 600 ms (the label when the row has none of its own).
class AgendaSideButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AgendaSideButton(QWidget* parent);
    void setTip(const QString& tip) { m_tip = tip; }
    QString tip() const { return m_tip.isEmpty() ? text() : m_tip; }

protected:
    // The owner decides what a click changes.
    void nextCheckState() override {}
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool keyFocus() const { return m_keyFocus; }
    // The hover fill and the focus ring around `box`, rounded by `radius`.
    void paintBackdrop(QPainter& p, const QRectF& box, double radius, bool hoverFill = true) const;

private:
    QString m_tip;
    bool m_keyFocus = false;
};

// "Créer": a pill with a slight shadow holding a disc in the brand's gradient with a plus.
class AgendaCreatePill : public AgendaSideButton {
    Q_OBJECT
public:
    explicit AgendaCreatePill(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A switch row: an 18 px box with a 2 px border in the row's colour, filled and ticked while on
// (the change eased over 140 ms unless motion is reduced), then its label.
class AgendaCheckRow : public AgendaSideButton {
    Q_OBJECT
public:
    // `colour` is asked at each paint, so the row follows the theme.
    AgendaCheckRow(std::function<QColor()> colour, QWidget* parent);
    QSize sizeHint() const override;
    // How far the box is filled, 0 (off) to 1 (on).
    double fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<QColor()> m_colour;
    double m_fill = 0;
    QVariantAnimation* m_anim = nullptr;
};

// A member row: an avatar (the name's initial on a tint of the member's colour, or the
// crossed-out person of the unassigned row), the name, and while selected the soft accent
// behind the row with a tick at its end.
class AgendaMemberRow : public AgendaSideButton {
    Q_OBJECT
public:
    // `name` gives the avatar's initial; the label (the text) may add to it.
    AgendaMemberRow(std::optional<std::int64_t> id, const QString& name, QWidget* parent);
    QSize sizeHint() const override;
    std::optional<std::int64_t> memberId() const { return m_id; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour() const;
    std::optional<std::int64_t> m_id;
    QString m_initial;
};

} // namespace kv
