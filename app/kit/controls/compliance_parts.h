#pragma once
// The pieces every compliance screen is built of, and that other views reuse for a dossier's
// official status: the toned status pill, the titled card of rows, the row with its icon tile,
// the empty state with its floating illustration. They hold no data and ask the service
// nothing; a row reports its tap and an empty state its action, nothing else.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/compliance_words.h"

class QLabel;
class QPainter;
class QPushButton;
class QSvgRenderer;
class QVariantAnimation;
class QVBoxLayout;

namespace kv {

struct Palette;

// The colour of a tone in `palette`: success, warning, error, accent, muted ink.
QColor cpToneColor(CpTone tone, const Palette& palette);
QColor cpToneColor(CpTone tone);

// A status word as a rounded pill: a dot and the label in the tone's colour on a tint of it
// (the surface variant for a neutral tone). One line, cut with an ellipsis when short of room.
class CpPill : public QWidget {
    Q_OBJECT
public:
    CpPill(QString label, CpTone tone, bool small = false, QWidget* parent = nullptr);
    const QString& label() const { return m_label; }
    CpTone tone() const { return m_tone; }
    // The fill of a tone's pill in `palette`: the tone at 16 % in a dark theme, 9 % in a light one.
    static QColor background(CpTone tone, const Palette& palette);
    // The same pill drawn where no widget stands (a list's painted rows), and its width and height.
    static void paint(QPainter& painter, const QRect& box, const QString& label, CpTone tone, bool small);
    static QSize sizeFor(const QString& label, bool small);
    // What `paint` does in two halves, for a list that paints the same rows again and keeps the
    // first: the label elided as it shows in `box`, and the pill with that label in `font`
    // (labelFont).
    static QString fittedLabel(const QRect& box, const QString& label, bool small);
    static void paintFitted(QPainter& painter, const QRect& box, const QString& fitted, CpTone tone, const QFont& font);
    static QFont labelFont(bool small);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    CpTone m_tone;
    bool m_small;
};

// A card of rows under an optional title, a divider between two rows where their text starts.
class CpGroup : public QWidget {
    Q_OBJECT
public:
    explicit CpGroup(const QString& title = {}, QWidget* parent = nullptr);
    void addRow(QWidget* row);
    // Removes and deletes every row.
    void clearRows();
    int rowCount() const;
    int dividerCount() const;
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title = nullptr;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_rows = nullptr;
    int m_rowCount = 0;
};

// The 30 x 30 tile a row's icon stands on; it holds `content` instead of the icon when given
// (a mark drawn by its owner).
class CpIconTile : public QWidget {
    Q_OBJECT
public:
    explicit CpIconTile(QString icon, QWidget* content = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
};

// A row: an icon on a tile (or a leading widget of its own), the label with an optional
// trailing widget, an optional sub text over as many lines as it needs, and an optional widget
// below. With a tap action the whole row presses and runs it; without one it is inert.
class CpRow : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        QString icon;
        QString label;
        QString sub;
        QWidget* trailing = nullptr;
        QWidget* leading = nullptr;
        QWidget* below = nullptr;
        std::function<void()> onTap;
    };
    explicit CpRow(Parts parts, QWidget* parent = nullptr);

    QLabel* labelWidget() const { return m_label; }
    // None when the sub text is empty.
    QLabel* subLabel() const { return m_sub; }
    bool tappable() const { return bool(m_onTap); }
    bool pressed() const { return m_pressed; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QLabel* m_sub = nullptr;
    std::function<void()> m_onTap;
    bool m_pressed = false;
    bool m_hover = false;
};

// A square illustration that comes in with a slight overshoot and then floats gently; under
// reduced motion it stands still at full size. It follows the motion choice while shown.
class CpFloatingArt : public QWidget {
    Q_OBJECT
public:
    CpFloatingArt(const QByteArray& svg, int size, QWidget* parent = nullptr);
    ~CpFloatingArt() override;
    double entrance() const { return m_in; }
    double floatValue() const { return m_float; }
    bool floating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followMotion();

    QSvgRenderer* m_svg = nullptr;
    int m_size;
    double m_in = 0;
    double m_float = 0;
    QVariantAnimation* m_inAnim = nullptr;
    QVariantAnimation* m_floatAnim = nullptr;
    std::optional<bool> m_lastReduced;
};

// An illustration, a title and a message centred in the room, at most 440 wide, scrolling when
// it does not fit; an optional text button under them.
class CpEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString label;
        std::function<void()> run;
    };
    CpEmptyState(const QByteArray& svg, const QString& title, const QString& message, std::optional<Action> action = {},
                 bool compact = false, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    // None without an action.
    QPushButton* actionButton() const { return m_action; }
    CpFloatingArt* art() const { return m_art; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_action = nullptr;
    CpFloatingArt* m_art = nullptr;
};

} // namespace kv
