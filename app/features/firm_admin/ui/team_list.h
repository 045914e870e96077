#pragma once
// The firm team's two lists, drawn row by row: its members (initials, name and e-mail, role,
// switch and state, badges, dossiers and the row's buttons) and its dossiers (picture, name
// and code, people, the assignment button). The rows are painted as they come into sight and
// no widget is made per row, so a firm of hundreds of members costs what its screenful does.
// The keyboard reaches the row's buttons with Tab in the order the page always had (role,
// switch, key, dossiers, edit, remove), the arrows move between rows, Space or Enter presses.
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/firm_admin/logic/team_rules.h"
#include "models/firm.h"

class QVariantAnimation;

namespace kv {

class Spinner;

// The members' columns in the wide layout, which the page's header lines up with.
inline constexpr int kTeamRoleColumn = 150;
inline constexpr int kTeamStatusColumn = 140;
inline constexpr int kTeamActionsColumn = 180;

// A pressable place of a row, named as the page's buttons are.
enum class TeamSlot { role, active, password, assignCompanies, edit, remove, assignMembers };
QString teamSlotName(TeamSlot slot);

struct TeamListSetup {
    enum class Kind { members, dossiers } kind = Kind::members;
    std::shared_ptr<const Firm> firm;
    team::BusyMarker busy;
    bool wide = true;
    // The user's zone, for the temporary password's expiry in its tooltip.
    QString zone;
    // The rows first on screen slide in once, each a little after the one above.
    bool entrance = false;
    int rowsFirstShown = 14;
};

// The rows' count and texts for the view (and what assistive tools read of a row).
class TeamRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    TeamRowsModel(std::shared_ptr<const Firm> firm, TeamListSetup::Kind kind, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const Firm> m_firm;
    TeamListSetup::Kind m_kind;
};

class TeamList : public QListView {
    Q_OBJECT
public:
    // A row's slot pressed, by click or key: the row (an index into the firm's members or
    // dossiers) and where the slot stands on screen, for a menu to open beside it.
    using Press = std::function<void(TeamSlot slot, int row, QRect globalBox)>;
    TeamList(TeamListSetup setup, Press press, QWidget* parent = nullptr);
    ~TeamList() override;

    const TeamListSetup& setup() const { return m_setup; }
    int rows() const;
    // The slots a row offers, in the keyboard's order; none when the page is read-only.
    std::vector<TeamSlot> slotsOf(int row) const;
    // Where a row's slot stands, in the viewport's coordinates; empty when the row has none.
    QRect slotRect(int row, TeamSlot slot) const;
    // The state a member's row shows ("team.active" or "team.inactive", in the language shown).
    QString statusText(int row) const;
    int rowOfMember(std::int64_t id) const;
    // The slot the keyboard is on while the list has the focus.
    std::optional<std::pair<int, TeamSlot>> cursor() const;
    void setCursor(int row, TeamSlot slot);
    // While the rows first shown still slide in.
    bool entering() const;

    // The rows' whole height: the page scrolls, not the list.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The look of one row, laid out for a width; the delegate paints it, the view presses it.
    struct Piece {
        enum class Kind { badge, chip, none };
        Kind kind = Kind::badge;
        QRect box{};
        QString text{};
        team::TeamTone tone = team::TeamTone::slate;
        QString icon{};
        bool arrow = false;
        bool highlighted = false;
        QString tip{};
    };
    struct Shape {
        int width = -1;
        int height = 0;
        QRect avatar;
        QRect name;
        QRect email;
        QRect code;
        QRect status;
        QRect card; // a dossier's card
        QRect spinner;
        std::vector<Piece> pieces;
        std::vector<std::pair<TeamSlot, QRect>> slots;
    };
    const Shape& shapeOf(int row) const;
    double entranceOf(int row) const;
    bool hovered(int row, TeamSlot slot) const;
    bool showsCursor(int row, TeamSlot slot) const;
    QImage pictureOf(int row) const;

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QSize pieceSize(const Piece& piece) const;
    Shape memberShape(int row, int width) const;
    Shape dossierShape(int row, int width) const;
    std::optional<std::pair<int, TeamSlot>> slotAt(QPoint viewportPoint) const;
    QString tipOf(int row, TeamSlot slot) const;
    bool slotEnabled(int row, TeamSlot slot) const;
    void press(int row, TeamSlot slot);
    void moveCursor(int row, TeamSlot slot);
    void traceCursor() const;
    void relayout();
    void placeSpinner();
    void askPicture(int row);

    TeamListSetup m_setup;
    Press m_press;
    TeamRowsModel* m_model = nullptr;
    mutable std::vector<Shape> m_shapes;
    const Shape m_unplaced;
    std::optional<std::pair<int, TeamSlot>> m_cursor;
    std::optional<std::pair<int, TeamSlot>> m_hover;
    std::optional<std::pair<int, TeamSlot>> m_pressed;
    int m_height = 0;
    int m_laidOutWidth = -1;
    QVariantAnimation* m_entrance = nullptr;
    bool m_entranceStarted = false;
    QPointer<Spinner> m_spinner;
    QHash<QString, QImage> m_pictures;
    QSet<QString> m_asked;
    mutable QHash<QString, QSize> m_sizes;
};

} // namespace kv
