#pragma once
// The pieces the bank view's CODA and card-statement cards are built from: their labels, icon
// buttons and wrapping chip rows, the clickable rows and headers (a tap, and on rows a long
// press), and the frame that rebuilds a card from the event loop.
#include <QFrame>
#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/bank/logic/card_statements_state.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/press_tracker.h"
#include "kit/navigation/focus_path.h"

class QLabel;
class QLayout;
class QToolButton;

namespace kv {
class SegmentedControl;
}

namespace kv {

inline constexpr int kBankCardIcon = 18;
inline constexpr int kBankCardSpinner = 16;

QToolButton* bankCardIconButton(const QString& name, const QString& icon, const QString& tip, QWidget* parent);
// The chips side by side, going on to further lines when the width runs out.
QWidget* bankChipFlow(const std::vector<BankChip>& chips, QWidget* parent);
// In debug runs, logs where each segment of `control` shows ("<name>_<value|all> at x y") each
// time it moves: end-to-end runs click a segment there.
void traceBankSegments(SegmentedControl* control);

// A row or header that runs its tap on the release of the left button, with the click's
// modifiers. With a long-press action, holding the button down for the platform's hold interval
// without moving runs it instead, and that release taps nothing.
class BankClickable : public QWidget {
public:
    using Tap = std::function<void(Qt::KeyboardModifiers)>;
    BankClickable(Tap tap, QWidget* parent);
    // The hold is timed on a ticker of `tickers`.
    void setLongPress(std::function<void()> action, const TickerFactory& tickers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Tap m_tap;
    PressTracker m_press{this};
    QPoint m_tracedAt;
};

// A card's list, as tall as its rows at the width it is given, up to its maximum height; it
// scrolls past that. Wrapped texts ask for more height than they take once laid out wide.
class BankCardList : public QScrollArea {
public:
    explicit BankCardList(QWidget* parent);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

// A card whose contents are rebuilt from the event loop, at most once per turn: a change often
// comes from a click on one of the widgets a rebuild deletes.
class BankCardFrame : public QFrame {
public:
    explicit BankCardFrame(QWidget* parent);

protected:
    virtual void rebuild() = 0;
    void scheduleRebuild();

private:
    bool m_rebuildQueued = false;
    FocusHold m_focus;
};

} // namespace kv
