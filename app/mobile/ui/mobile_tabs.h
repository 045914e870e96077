#pragma once
// The home's three tabs. Each is a scrolling column that keeps its field and chips and makes
// its statistics and list again whenever the hub (or the firm choice) changes; each keeps its
// filter and text while another tab is shown, and loses them with the home.
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

#include "kit/navigation/focus_path.h"
#include "mobile/logic/mobile_lists.h"

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kv {

class MobileChips;
class MobileCountBadge;
class MobileStat;
class MobileHome;

// A scrolling column with room below for the floating tab bar.
class MobileTabColumn : public QScrollArea {
    Q_OBJECT
public:
    explicit MobileTabColumn(MobileHome& home, int clearance, QWidget* parent = nullptr);

    // How far a drag down from the top of the list pulls before it reloads.
    static constexpr int kPullDistance = 64;

protected:
    // Run when the list is pulled down from its top, even a short one (none: no pull).
    std::function<void()> onPull;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The fixed part above (header, field, chips) and the part made again.
    QVBoxLayout* top() const { return m_top; }
    QVBoxLayout* body() const { return m_body; }

    // One making again of the body, for as long as it lives: it empties the body, and at its end
    // shows what was put in it and gives the keyboard back to the button now in the place of the
    // one that had it, once the hub has answered; to `field` above when the body has none any
    // more (a recent search chosen, the recent searches cleared).
    class BodyRemake {
    public:
        BodyRemake(MobileTabColumn& column, QWidget* field);
        ~BodyRemake();
        BodyRemake(const BodyRemake&) = delete;
        BodyRemake& operator=(const BodyRemake&) = delete;

    private:
        MobileTabColumn& m_column;
        QPointer<QWidget> m_field;
        bool m_inBody = false;
        std::optional<FocusKeep> m_keep;
    };

    MobileHome& m_home;

private:
    QVBoxLayout* m_top = nullptr;
    QWidget* m_bodyHolder = nullptr;
    QVBoxLayout* m_body = nullptr;
    FocusHold m_focus;
    std::optional<int> m_pullFrom; // where a press at the top began
};

class MobileDossiersTab : public MobileTabColumn {
    Q_OBJECT
public:
    MobileDossiersTab(MobileHome& home, std::function<void()> onSearch, QWidget* parent = nullptr);
    void rebuild();

private:
    void openDossier(const QString& token);

    std::function<void()> m_onSearch;
    DossierFilter m_filter = DossierFilter::all;
    QString m_query;
    QWidget* m_header = nullptr;
    std::array<MobileStat*, 3> m_stats{}; // dossiers, unread, documents waiting
    QToolButton* m_messages = nullptr;
    MobileCountBadge* m_messagesBadge = nullptr;
    QLineEdit* m_field = nullptr;
    MobileChips* m_chips = nullptr;
};

class MobileMessagesTab : public MobileTabColumn {
    Q_OBJECT
public:
    explicit MobileMessagesTab(MobileHome& home, QWidget* parent = nullptr);
    void rebuild();

private:
    ConversationFilter m_filter = ConversationFilter::all;
    QString m_query;
    QWidget* m_header = nullptr;
    QLineEdit* m_field = nullptr;
};

class MobileSearchTab : public MobileTabColumn {
    Q_OBJECT
public:
    explicit MobileSearchTab(MobileHome& home, QWidget* parent = nullptr);
    void rebuild();
    QLineEdit* field() const { return m_field; }
    const QStringList& recent() const { return m_recent; }

private:
    void remember(const QString& text);
    void clearRecent();

    QLineEdit* m_field = nullptr;
    QStringList m_recent;
};

} // namespace kv
