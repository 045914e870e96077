#pragma once
// The workspace bar's fiscal-year button: shows the current year and opens a menu of the
// dossier's years. It keeps no year of its own: the workspace hands it the years and the
// current one, and rebuilds it after a change.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "kit/navigation/navigator.h"
#include "models/company.h"

class QVariantAnimation;

namespace kv {

namespace fiscalyears {
// "01/01/2025": day and month on two digits, the year in full.
QString menuDate(const QDateTime& date);
// What the button reads: the code alone in the compact form, else the words for the fiscal
// year with the code.
QString buttonLabel(const FiscalYear& year, bool compact);
// The button's spoken label: the selector's name, the label and, for a closed year, the
// closed text.
QString spokenLabel(const std::optional<FiscalYear>& current, bool compact);
} // namespace fiscalyears

// One year of the selector's menu.
class FiscalYearMenuItem : public QAbstractButton {
    Q_OBJECT
public:
    FiscalYearMenuItem(FiscalYear year, bool current, QWidget* parent = nullptr);
    const FiscalYear& year() const { return m_year; }
    bool isCurrent() const { return m_current; }
    QString rangeText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    FiscalYear m_year;
    bool m_current;
    bool m_hovered = false;
};

// The menu: one item per year, in the order given.
class FiscalYearMenu : public QWidget {
    Q_OBJECT
public:
    FiscalYearMenu(const std::vector<FiscalYear>& years, const std::optional<FiscalYear>& current,
                   QWidget* parent = nullptr);
    QList<FiscalYearMenuItem*> items() const { return m_items; }

Q_SIGNALS:
    void chosen(const kv::FiscalYear& year);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QList<FiscalYearMenuItem*> m_items;
};

class FiscalYearSelector : public QAbstractButton {
    Q_OBJECT
public:
    explicit FiscalYearSelector(QWidget* parent = nullptr);
    ~FiscalYearSelector() override;

    void setYears(std::vector<FiscalYear> years, std::optional<FiscalYear> current);
    // The short form: the year's code alone (narrow workspace bars).
    void setCompact(bool compact);
    // Called with the chosen year, only when its id differs from the current one's.
    void setOnChanged(std::function<void(const FiscalYear&)> onChanged);

    const std::vector<FiscalYear>& years() const { return m_years; }
    const std::optional<FiscalYear>& current() const { return m_current; }
    bool isCompact() const { return m_compact; }
    bool isMenuOpen() const { return m_menuRoute != nullptr; }
    FiscalYearMenu* menu() const { return m_menu; }

    // The text on the button.
    QString labelText() const;
    // Reports a choice as the menu does: closes the menu and calls back unless it is the current year.
    void choose(const FiscalYear& year);
    // A tap: closes the menu when it is open, opens it otherwise.
    void toggleMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void openMenu();
    void closeMenu();
    void refresh();
    void animateLook();
    void turnArrow(bool open);

    std::vector<FiscalYear> m_years;
    std::optional<FiscalYear> m_current;
    bool m_compact = false;
    std::function<void(const FiscalYear&)> m_onChanged;

    bool m_hovered = false;
    bool m_focused = false;
    double m_look = 0; // 0 resting .. 1 highlighted (hovered, open or focused)
    double m_turn = 0; // 0 .. 1 half a turn of the arrow
    double m_lookFrom = 0;
    QVariantAnimation* m_lookAnim = nullptr;
    QVariantAnimation* m_arrowAnim = nullptr;
    QPointer<Route> m_menuRoute;
    QPointer<FiscalYearMenu> m_menu;
};

} // namespace kv
