#pragma once
// The appearance settings: one page over everything, on which each control sets its appearance
// preference at once (no save step); the whole application, this page included, takes the new
// look as it is set. Opened by the "preferences" command, the theme button's "more" row and the
// account and language menus.
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kv {

class HelpRuntime;

class AppearancePage : public QWidget {
    Q_OBJECT
public:
    enum class Filter { all, light, dark };

    explicit AppearancePage(HelpRuntime* help, QWidget* parent = nullptr);

    Filter filter() const { return m_filter; }
    // What the host said of the menu-bar panel: shown only once supported and its state known.
    bool panelSupported() const { return m_panelSupported; }
    std::optional<bool> panelEnabled() const { return m_panelEnabled; }

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QCoro::Task<void> askPanel();
    QCoro::Task<void> switchPanel(bool on);
    QWidget* menuBarSection();
    QWidget* section(const QString& icon, const QString& titleKey, const QString& hintKey, QWidget* trailing,
                     QWidget* body, bool inlineTrailing);

    HelpRuntime* m_help;
    Filter m_filter = Filter::all;
    QScrollArea* m_scroll;
    QWidget* m_column = nullptr;
    int m_builtFor = -1;                 // the window width class the page was built for
    std::optional<QString> m_shownTheme; // the theme chosen at the last build
    std::optional<bool> m_shownGridMode; // the grid mode at the last build
    bool m_panelSupported = false;
    std::optional<bool> m_panelEnabled;
};

// Pushes the page on the window's root navigator.
void showAppearanceSettings(QWidget* context);

} // namespace kv
