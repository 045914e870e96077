#pragma once
// The strip at the bottom of the shell while a demo session runs: what the mode is, a way
// out, and (outside store copies) a way to create a real account.
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;
class QPushButton;

namespace kv {

class ApiClient;
class Navigator;
class Session;

class DemoBanner : public QWidget {
    Q_OBJECT
public:
    DemoBanner(ApiClient& api, std::function<Navigator*()> navigator, QWidget* parent = nullptr);

    // The signed-in user's session (none while signed out): the banner shows while it is the
    // demo's.
    void setSession(Session* session);

    bool isLeaving() const { return m_leaving; }
    QPushButton* exitButton() const { return m_exit; }
    QPushButton* signupButton() const { return m_signup; }

    // The product's sign-up page in the current interface language.
    static QUrl signupUrl();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Leaves the demo: closes every route, ends the demo session, then the root view shows
    // the login screen or the user's own dossiers. Ignored while already leaving.
    void leave();

Q_SIGNALS:
    void leavingChanged(bool leaving);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTexts();
    bool active() const;
    void applyActive();
    // Ends any animation at the height the demo state asks for.
    void settle();
    void applyColours();
    void elide();
    void setLeaving(bool leaving);

    ApiClient& m_api;
    QPointer<Session> m_session;
    // What the banner was last told: shown for a demo, or not.
    bool m_active = false;
    std::function<Navigator*()> m_navigator;
    QWidget* m_content = nullptr;
    QVariantAnimation* m_heightAnimation = nullptr;
    QWidget* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_signup = nullptr;
    bool m_leaving = false;
};

} // namespace kv
