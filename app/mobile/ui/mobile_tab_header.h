#pragma once
// What every tab of the phone home starts with: the account button (who is signed in, how many
// accounts this device keeps; a tap opens the account panel), the beta mark, the tab's actions
// in a glass group, then the tab's title and an optional one-line subtitle.
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace kv {

class MobileCountBadge;
class MobileInitialsAvatar;
struct MobileHomeEnv;

class MobileAccountButton : public QWidget {
    Q_OBJECT
public:
    MobileAccountButton(const MobileHomeEnv& env, QWidget* parent = nullptr);
    QString initials() const;
    // The number the badge shows; 0 when it shows none.
    int badgeCount() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    const MobileHomeEnv& m_env;
    MobileInitialsAvatar* m_avatar = nullptr;
    MobileCountBadge* m_badge = nullptr;
};

class MobileTabHeader : public QWidget {
    Q_OBJECT
public:
    // `env` outlives the header (it is the home's).
    MobileTabHeader(const MobileHomeEnv& env, const QString& title, std::optional<QString> subtitle,
                    std::vector<QWidget*> actions, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // None or empty: no subtitle line.
    void setSubtitle(std::optional<QString> subtitle);
    MobileAccountButton* accountButton() const { return m_account; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    MobileAccountButton* m_account = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

// The header of a tab, as the tabs make it.
inline MobileTabHeader* makeMobileTabHeader(const MobileHomeEnv& env, const QString& title,
                                            std::optional<QString> subtitle, std::vector<QWidget*> actions,
                                            QWidget* parent)
{
    return new MobileTabHeader(env, title, std::move(subtitle), std::move(actions), parent);
}

} // namespace kv
