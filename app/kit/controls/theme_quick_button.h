#pragma once
// The tool-bar button that switches the colour theme in two clicks: a sun or a moon after the
// kind of theme in force, and a pop-up menu with "follow the system", the light themes, the
// dark themes and a link to the full appearance settings.
#include <QToolButton>

#include <QWidgetAction>
#include <optional>

#include "theme/theme_catalogue.h"

class QMenu;

namespace kv {

// One row of the theme menu: leading picture, text, and a check mark when it is the stored choice.
class ThemeMenuRow : public QWidget {
    Q_OBJECT
public:
    enum class Lead { swatch, automatic, tune, none };
    ThemeMenuRow(QString value, QString text, Lead lead, const ThemeSpec* swatchOf, bool checked, bool header,
                 QWidget* parent = nullptr);

    const QString& value() const { return m_value; }
    bool checked() const { return m_checked; }
    bool isHeader() const { return m_header; }
    QString text() const { return m_text; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(const QString& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QString m_value;
    QString m_text;
    Lead m_lead;
    std::optional<ThemeSpec> m_swatch;
    bool m_checked;
    bool m_header;
    bool m_hover = false;
};

class ThemeQuickButton : public QToolButton {
    Q_OBJECT
public:
    explicit ThemeQuickButton(int iconSize = 20, QWidget* parent = nullptr);

    // Builds the menu for the stored choice (the button shows it below itself).
    QMenu* buildMenu();
    void showMenu();
    QMenu* openMenu() const { return m_menu; }

    // A menu value: a theme id, "system", or "_more".
    void choose(const QString& value);

    // Paints the swatch of a theme: a 22 x 22 circle split on the diagonal, background then accent.
    static void paintSwatch(QPainter& p, const QRectF& box, const ThemeSpec& roles);

Q_SIGNALS:
    // The full appearance settings were asked for.
    void appearanceSettingsRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void retranslate();

    int m_iconSize;
    QMenu* m_menu = nullptr;
};

} // namespace kv
