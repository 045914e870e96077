#pragma once
// The signed-in user's profile: the photo (the messenger picture the user's avatars share), the
// name, e-mail and phone, the firms and roles, whether the authenticator is on and the
// interface language; name and phone are edited in place and saved to the profile, after the
// checks of profile_rules.
#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "kit/dialogs/wide_alert_dialog.h"

class QGraphicsOpacityEffect;
class QGridLayout;
class QVariantAnimation;
class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class FileDialogs;
class FormField;
class InternationalPhoneField;
class Session;
class Spinner;
class UserAvatar;

struct ProfileDialogOptions {
    // Whose photo the dialog shows and changes (none: initials only, no photo to change).
    QPointer<Session> session;
    // The dialogs that pick a photo (none: the desktop's own).
    FileDialogs* files = nullptr;
    // Called once the dialog has closed, with a widget of its window, to show the security page.
    std::function<void(QWidget* from)> openSecurity;
    // Makes the version card shown under the rows while reading (none: no card). Left empty,
    // the dialog takes the help's card from the registry of the window it opens in.
    std::function<QWidget*(QWidget* parent)> versionCard;
};

// The 64-wide avatar with its camera badge (not for a demo user) and a spinner while the photo
// changes; a click asks for a new one.
class ProfilePhotoButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 64;
    ProfilePhotoButton(UserAvatar* avatar, bool badge, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    bool showsBadge() const { return m_badge; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_badge;
    bool m_busy = false;
    QWidget* m_overlay;
    Spinner* m_spinner;
};

class ProfileDialog : public WideAlertDialog {
    Q_OBJECT
public:
    ProfileDialog(ApiClient& api, ProfileDialogOptions options, QWidget* parent = nullptr);
    ~ProfileDialog() override;

    bool editing() const { return m_editing; }
    bool saving() const { return m_saving; }
    bool photoBusy() const { return m_photoBusy; }
    // Whether the reading and editing blocks are still passing into each other.
    bool crossFading() const;
    // The text under the phone field: the check's, or the service's refusal.
    const std::optional<QString>& phoneError() const { return m_phoneError; }

    // Enters editing with the stored name, phone and the phone field's country.
    void startEdit();
    // Checks, then saves name and phone; a refusal shows under the phone field.
    QCoro::Task<void> save();
    QCoro::Task<void> pickPhoto();
    QCoro::Task<void> removePhoto();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyTexts();
    void fillRows();
    void setPhotoBusy(bool busy);
    // Shows the block of the mode, fading the other out over it.
    void showMode();
    std::optional<QString> photoUrl() const;
    bool isDemo() const;

    ApiClient& m_api;
    ProfileDialogOptions m_options;
    std::unique_ptr<FileDialogs> m_ownFiles;
    bool m_editing = false;
    bool m_saving = false;
    bool m_photoBusy = false;
    std::optional<QString> m_phone;
    QString m_phoneCountry = QStringLiteral("BE");
    std::optional<QString> m_nameError;
    std::optional<QString> m_phoneError;

    UserAvatar* m_avatar = nullptr;
    ProfilePhotoButton* m_photo = nullptr;
    QPushButton* m_edit = nullptr;
    QWidget* m_reading = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_admin = nullptr;
    QLabel* m_demo = nullptr;
    QWidget* m_editBlock = nullptr;
    bool m_shownEditing = false;
    QGraphicsOpacityEffect* m_readingFade = nullptr;
    QGraphicsOpacityEffect* m_editFade = nullptr;
    QVariantAnimation* m_fade = nullptr;
    QWidget* m_versionCard = nullptr;
    FormField* m_nameField = nullptr;
    InternationalPhoneField* m_phoneField = nullptr;
    QPushButton* m_removePhoto = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_rows = nullptr;
    QGridLayout* m_grid = nullptr;
    QPushButton* m_security = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    Spinner* m_saveSpinner = nullptr;
};

// Opens the dialog over `context`'s window and completes when it closes.
QCoro::Task<void> showProfileDialog(QWidget* context, ApiClient& api, ProfileDialogOptions options);

} // namespace kv
