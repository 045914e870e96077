#pragma once
// The help in the window of a signed-in user: the help centre in the shell's panel place while
// the help is open, the help keys and menu rows, the opener of help pages from anywhere.
#include <QPointer>
#include <QWidget>

namespace kv {

class AppShell;
class HelpCentrePanel;
class HelpRuntime;
class Session;

class HelpHost : public QWidget {
    Q_OBJECT
public:
    // `session`: the signed-in user's (none: the shell's). Signed out (the sign-in screen) the
    // help reads and searches the site but offers no tour: there is nobody to record it for.
    enum class For { signedIn, signedOut };
    HelpHost(HelpRuntime& help, QWidget* shell, Session* session = nullptr, For who = For::signedIn);
    ~HelpHost() override;

    HelpCentrePanel* panel() const { return m_panel.data(); }

private:
    void follow();
    void toggle();
    void showAbout();

    HelpRuntime& m_help;
    const For m_for;
    QPointer<AppShell> m_shell;
    QPointer<QWidget> m_slot; // the shell's place for the panel
    QPointer<HelpCentrePanel> m_panel;
    QPointer<HelpCentrePanel> m_leaving; // closed, its deletion pending
};

} // namespace kv
