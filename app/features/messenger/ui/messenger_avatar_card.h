#pragma once
// The signed-in user's own picture in the messenger, the one clients see beside the user's
// messages: shown, replaced by a picked photo or removed. Offered once the firm is linked to
// the sibling product; until the service says so the card only says when it will be.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class FileDialogs;
class MessengerAvatar;
class MessengerAvatarPictures;

class MessengerAvatarCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 52;

    // `files`: the dialogs that pick the photo (none: the desktop's own).
    MessengerAvatarCard(ApiClient& api, QString name, FileDialogs* files = nullptr, QWidget* parent = nullptr);
    ~MessengerAvatarCard() override;

    bool available() const { return m_available; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& avatar() const { return m_avatar; }
    MessengerAvatar* avatarView() const { return m_view; }

    void pick();
    void remove();

private:
    QCoro::Task<void> load();
    // Runs an upload or a removal: busy meanwhile, every failure said beside the card.
    QCoro::Task<void> runShown(std::function<QCoro::Task<void>()> step);
    void setBusy(bool busy);
    void applyState();

    ApiClient& m_api;
    std::unique_ptr<FileDialogs> m_ownFiles;
    FileDialogs* m_files;
    std::optional<QString> m_avatar;
    bool m_available = false;
    bool m_busy = true;
    MessengerAvatarPictures* m_pictures = nullptr;
    MessengerAvatar* m_view = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace kv
