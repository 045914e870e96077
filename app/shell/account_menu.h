#pragma once
// The signed-in user's round avatar at the right end of the top bars, and the account menu
// it opens: who is signed in and for which firm, the interface language and signing out.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/company.h"
#include "shell/feature_registry.h"

class QLabel;
class QVBoxLayout;

namespace kv {

class ApiClient;
class OfflineHub;
class Route;
class SyncStatusLabel;
class UserAvatar;

// A language under its own name ("Fran\u00e7ais", "Nederlands"); an unknown code as it is.
QString languageOwnName(const QString& code);

// One row of the account menu: an 18-size icon painted before the label.
class AccountMenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    AccountMenuEntry(QString name, QString label, IconPainter icon, QWidget* parent = nullptr);

    void setChecked_(bool on)
    {
        m_check = on;
        update();
    }
    bool showsCheck() const { return m_check; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    IconPainter m_icon;
    bool m_check = false;
    bool m_hover = false;
};

// The menu's content, shown in a popup route of the navigator.
class AccountMenu : public QWidget {
    Q_OBJECT
public:
    // `rows`: what the features add, shown after the user's own rows. With the offline layer's
    // `hub` the header ends with the synchronisation's status line.
    AccountMenu(ApiClient& api, std::optional<FirmRef> firm, std::vector<AccountMenuRow> rows = {},
                OfflineHub* hub = nullptr, QWidget* parent = nullptr);

    // The entry named `name` ("language", "logout"), or nullptr.
    AccountMenuEntry* entry(const QString& name) const;
    QString nameText() const;
    QString emailText() const;
    QString firmText() const;
    QLabel* nameLabel() const { return m_name; }
    UserAvatar* avatar() const { return m_avatar; }
    QLabel* emailLabel() const { return m_email; }
    // None without the offline layer.
    SyncStatusLabel* statusLine() const { return m_status; }

    std::function<void()> onLogout;
    std::function<void(AccountMenuEntry*)> onLanguage;
    std::function<void(const AccountMenuRow&)> onRow;
    // A row with a submenu was chosen: the submenu opens beside `anchor`.
    std::function<void(AccountMenuEntry* anchor, const AccountMenuRow&)> onSubmenu;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyTexts();

    struct FeatureEntry {
        AccountMenuEntry* entry;
        QString labelKey;
        QString keyCaption;
    };
    std::vector<FeatureEntry> m_featureEntries;

    ApiClient& m_api;
    std::optional<FirmRef> m_firm;
    QVBoxLayout* m_column = nullptr;
    UserAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_firmLine = nullptr;
    SyncStatusLabel* m_status = nullptr;
    AccountMenuEntry* m_language = nullptr;
    AccountMenuEntry* m_logout = nullptr;
};

// The language submenu: one entry per offered language, the current one checked.
class LanguageMenu : public QWidget {
    Q_OBJECT
public:
    explicit LanguageMenu(QWidget* parent = nullptr);
    AccountMenuEntry* entry(const QString& code) const;
    std::function<void(QString)> onChosen;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The submenu of a feature's row (the help's): one entry per row, each with its own icon.
class AccountSubmenu : public QWidget {
    Q_OBJECT
public:
    AccountSubmenu(const QString& name, std::vector<AccountMenuRow> rows, QWidget* parent = nullptr);
    AccountMenuEntry* entry(const QString& name) const;
    std::function<void(const AccountMenuRow&)> onChosen;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The flag of the interface language; a click lists the offered languages under it. For the
// screens where nobody is signed in yet (the account menu holds the same list).
class LanguageMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 32;
    static constexpr int kFlag = 22;

    explicit LanguageMenuButton(QWidget* parent = nullptr);

    bool isMenuOpen() const { return !m_route.isNull(); }
    LanguageMenu* menu() const { return m_menu.data(); }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void open();

    QPointer<Route> m_route;
    QPointer<LanguageMenu> m_menu;
};

class AccountMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kRing = 2;
    static constexpr int kMenuGap = 6;

    AccountMenuButton(ApiClient& api, std::optional<FirmRef> firm = std::nullopt, int size = 32,
                      QWidget* parent = nullptr);

    void setFirm(std::optional<FirmRef> firm) { m_firm = std::move(firm); }
    const std::optional<FirmRef>& firm() const { return m_firm; }
    // The dossier and fiscal year the features' rows open their pages for (none: the dossier list).
    void setDossier(std::optional<Company> company, std::optional<FiscalYear> fiscalYear)
    {
        m_where.company = std::move(company);
        m_where.fiscalYear = std::move(fiscalYear);
    }
    const AccountMenuContext& dossier() const { return m_where; }
    // The offline layer whose status the avatar's dot and the menu's status line show (none: no
    // dot, no status line); the features' rows open with it.
    void setOfflineHub(OfflineHub* hub);
    // The signed-in user's session, which the features' rows open with.
    void setSession(Session* session);
    UserAvatar* avatar() const { return m_avatar; }

    // Closes the menu when it is open, else opens it.
    void toggle();
    bool isMenuOpen() const { return !m_route.isNull(); }
    AccountMenu* menu() const { return m_menu.data(); }
    LanguageMenu* languageMenu() const { return m_languages.data(); }
    AccountSubmenu* submenu() const { return m_submenu.data(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refreshAvatar();
    void showPhoto();
    // Where the button shows on screen, for the traces that drive the program from outside.
    void tracePlace() const;
    void openLanguages(AccountMenuEntry* anchor);
    void openSubmenu(AccountMenuEntry* anchor, const AccountMenuRow& row);
    void closeAll();
    QRect anchorOf(const QWidget* w) const;

    ApiClient& m_api;
    std::optional<FirmRef> m_firm;
    AccountMenuContext m_where;
    int m_size;
    QPointer<OfflineHub> m_hub;
    UserAvatar* m_avatar = nullptr;
    QString m_avatarKey;
    QPointer<Route> m_route;
    QPointer<AccountMenu> m_menu;
    QPointer<Route> m_languageRoute;
    QPointer<LanguageMenu> m_languages;
    QPointer<Route> m_submenuRoute;
    QPointer<AccountSubmenu> m_submenu;
};

} // namespace kv
