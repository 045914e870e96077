#pragma once
// What the dossier list shows above its dossiers: the header bar across the window (the
// product's mark, the active firm as a chip with firm switching, the firm-level actions and the
// application-wide buttons) and the toolbar card (title and counter, the lead-code and
// new-dossier buttons, the search field and the grid/list toggle).
//
// Both only show what they are given and report what the user asks for; the list screen owns
// the state and carries the actions out.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "models/company.h"
#include "util/appearance.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QAction;

namespace kv {

class LayoutToggle;
class PrimaryButton;

// ---- Firm chip -------------------------------------------------------------------------

// The active firm as a tinted chip: its logo (a building when there is none or it fails), its
// name in bold and a small settings mark. A tap opens the firm's settings.
class FirmChip : public QWidget {
    Q_OBJECT
public:
    explicit FirmChip(FirmRef firm, bool joined, QWidget* parent = nullptr);
    const FirmRef& firm() const { return m_firm; }
    // Joined to the switch button: the right corners are square.
    bool isJoined() const { return m_joined; }
    bool showsLogo() const { return !m_logo.isNull(); }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void loadLogo();

    FirmRef m_firm;
    bool m_joined;
    bool m_hover = false;
    QImage m_logo;
    std::function<void()> m_onTap;
};

// ---- Header bar ----------------------------------------------------------------------

struct FirmBarModel {
    std::optional<FirmRef> firm; // the active firm
    std::vector<FirmRef> firms;  // every firm of the signed-in user, in order
    bool demo = false;
    bool canManage = false;

    bool severalFirms() const { return firms.size() >= 2; }
};

class FirmBar : public QWidget {
    Q_OBJECT
public:
    // Below this window width the firm actions fold into one menu button.
    static constexpr int kActionsMenuBelow = 980;
    // From this window width on the wordmark and the tagline show beside the mark.
    static constexpr int kWordmarkFrom = 1200;

    explicit FirmBar(QWidget* parent = nullptr);

    void setModel(FirmBarModel model);
    // The signed-in user's account button, last in the row; kept across rebuilds.
    void setAccountButton(QWidget* button);
    QWidget* accountButton() const { return m_account.data(); }
    // The notification bell, before the account button; kept across rebuilds (none: no bell).
    void setBell(QWidget* bell);
    QWidget* bell() const { return m_bell.data(); }
    // The messenger's inbox button, before the bell; kept across rebuilds (none: no button).
    void setInbox(QWidget* inbox);
    QWidget* inbox() const { return m_inbox.data(); }
    const FirmBarModel& model() const { return m_model; }

    FirmChip* chip() const { return m_chip; }
    QToolButton* switchButton() const { return m_switch; }
    QToolButton* actionsMenuButton() const { return m_actionsMenu; }
    QToolButton* agendaButton() const { return m_agenda; }
    // The firm action buttons, named by their menu value ("team", "transfers", ...).
    QList<QToolButton*> actionButtons() const { return m_actionButtons; }
    bool actionsAsMenu() const { return m_narrow; }
    bool showsWordmark() const { return m_wide; }

    // What the bar asks for.
    std::function<void(dossiers::FirmAction)> onFirmAction;
    std::function<void()> onAgenda;
    std::function<void()> onFirmSettings;
    std::function<void(QString firmToken)> onSwitchFirm;
    // The transfers button of a feature that counts the firm's waiting requests; none (or an
    // answer of none) keeps the plain action button.
    std::function<QToolButton*(const FirmRef& firm)> makeTransfersButton;

    // The switch button's menu: every firm by name, the active one checked.
    QCoro::Task<void> openFirmSwitch();
    // The firm actions folded into one menu (narrow windows).
    QCoro::Task<void> openActionsMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void recolour();
    int windowWidth() const;
    QToolButton* iconButton(const QString& name, QStringView glyph, const QString& tipKey, std::function<void()> run);

    FirmBarModel m_model;
    bool m_narrow = false;
    bool m_wide = false;
    QHBoxLayout* m_row = nullptr;
    QPointer<FirmChip> m_chip;
    QPointer<QToolButton> m_switch;
    QPointer<QToolButton> m_actionsMenu;
    QPointer<QToolButton> m_agenda;
    QList<QToolButton*> m_actionButtons;
    // Kept across rebuilds: its menu may be open while the theme it sets changes the bar.
    QPointer<QToolButton> m_theme;
    QPointer<QWidget> m_actions;
    QPointer<QWidget> m_account;
    QPointer<QWidget> m_bell;
    QPointer<QWidget> m_inbox;
};

// ---- Toolbar card -------------------------------------------------------------------

class CompaniesToolbar : public QWidget {
    Q_OBJECT
public:
    explicit CompaniesToolbar(ListLayout layout, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    LayoutToggle* layoutToggle() const { return m_toggle; }
    QPushButton* leadButton() const { return m_lead; }
    PrimaryButton* newButton() const { return m_new; }
    QLabel* counter() const { return m_counter; }

    void setCounter(const QString& text);
    void setLeadEnabled(bool enabled);
    void setLayoutShown(ListLayout layout);

    std::function<void()> onNewCompany;
    std::function<void()> onLeadCode;
    std::function<void(ListLayout)> onLayoutChosen;
    std::function<void(const QString&)> onSearchChanged;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();
    void applyColours();

    QWidget* m_tile = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_lead = nullptr;
    PrimaryButton* m_new = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchIcon = nullptr;
    QAction* m_clear = nullptr;
    LayoutToggle* m_toggle = nullptr;
};

} // namespace kv
