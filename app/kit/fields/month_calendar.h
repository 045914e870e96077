#pragma once
// The month grid shared by the date and date-range dialogs, and the preset pill. Both are drawn
// by hand; the dialogs own every date and feed them in.
#include <QAbstractButton>
#include <QDate>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace kv {

class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int cell = 36;
    static constexpr int calendarWidth = 7 * cell + 22; // 274

    explicit MonthCalendar(QWidget* parent = nullptr);

    struct Inputs {
        QDate month; // first day
        QDate today;
        std::optional<std::pair<QDate, QDate>> range; // ordered
        std::optional<QDate> hover;
        std::optional<QDate> focused;
        bool showFocus = false;
        bool suppressHover = false;
        std::function<bool(QDate)> selectable;
        bool showPrevious = true;
        bool showNext = true;
        QString language = QStringLiteral("fr");
    };
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_in; }
    // The 42 dates of the grid, from the Monday on or before the first of the month.
    static QList<QDate> gridDays(QDate month);
    QRect dayRect(QDate day) const; // empty when not in the grid
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;

    // Keys are the dialog's business; it installs its handler here.
    std::function<bool(QKeyEvent*)> keyHandler;

    QSize sizeHint() const override;

    static constexpr int kSlideMs = 160;
    // While a month change animates: the side the new month comes from (+1 later, -1 earlier).
    int slideDirection() const { return m_slideDirection; }
    bool isSliding() const;

Q_SIGNALS:
    void previousMonth();
    void nextMonth();
    void dayTapped(QDate day);
    void hoverChanged(QDate day); // an invalid date when the pointer leaves

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    QDate dayAt(QPoint p) const;
    bool enabledDay(QDate d) const;
    void rebuildAccessible();
    void paintMonth(QPainter& p);

    Inputs m_in;
    QDate m_proxiesFor;
    QList<QWidget*> m_proxies;
    std::optional<QDate> m_hoverShown; // the disc fading in
    double m_hoverFade = 1.0;
    QVariantAnimation* m_fade = nullptr;
    // The month shown before a change, drawn leaving while the new one comes in.
    QPixmap m_leaving;
    int m_slideDirection = 0;
    double m_slide = 1.0;
    QVariantAnimation* m_slideAnimation = nullptr;
};

// A preset pill: a label, an optional count, selected or not. It reports clicks only; the
// dialog decides what is selected.
class ShortcutPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShortcutPill(const QString& label, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return isChecked(); }
    void setCount(std::optional<int> count);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {} // the owner sets the state
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::optional<int> m_count;
};

} // namespace kv
