#pragma once
// The building blocks of the fiduciary panes: the titled section card, the label and value
// row, the loader that fetches a pane's answer (spinner, failure with retry, then the body) and
// the compact select.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/navigation/focus_path.h"
#include "models/json_read.h"
#include "util/picked_file.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class SegmentedControl;
class SelectField;

// One tab of a fiduciary view: its id, translated label, icon and the pane it makes.
struct FiduTab {
    QString id;
    QString label;
    QString icon;
    std::function<QWidget*()> build;
};

// The frame of a fiduciary view: the title with its beta badge, the subtitle, one segment per
// tab and the chosen tab's pane in a scrolling area. Only that pane exists: leaving a tab
// destroys its pane with whatever it held or awaited, and coming back makes it afresh; the
// scroll position of each tab is kept for as long as the view lives.
class FiduTabbedView : public QWidget {
    Q_OBJECT
public:
    FiduTabbedView(const QString& title, const QString& subtitle, std::vector<FiduTab> tabs, QWidget* parent = nullptr);
    // An id no tab has shows the first tab (the id is kept).
    void selectTab(const QString& id);
    QString currentTab() const { return m_tab; }
    QWidget* pane() const { return m_pane; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The one row of tabs, scrolling sideways when they do not fit.
    QScrollArea* tabStrip() const { return m_strip; }
    SegmentedControl* segments() const { return m_segments; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPane();
    void revealSelectedTab();

    std::vector<FiduTab> m_tabs;
    QString m_tab;
    QString m_shownId;
    QPointer<QWidget> m_pane;
    QScrollArea* m_scroll = nullptr;
    QScrollArea* m_strip = nullptr;
    SegmentedControl* m_segments = nullptr;
    QHash<QString, int> m_scrollPositions;
    std::optional<int> m_pendingScroll;
};

// The card of what is not delivered yet: one muted line per key.
class FiduNotYet : public QWidget {
    Q_OBJECT
public:
    explicit FiduNotYet(const QStringList& keys, QWidget* parent = nullptr);
};

// A card: the icon and bold title with the actions at the other end, the subtitle below in
// small muted text, then the body.
class FiduSection : public FormCard {
    Q_OBJECT
public:
    FiduSection(QStringView icon, const QString& title, const QString& subtitle, QList<QWidget*> actions, QWidget* body,
                QWidget* parent = nullptr);
};

// One label on the left in muted text, its value on the right in the amount style.
class FiduKv : public QWidget {
    Q_OBJECT
public:
    FiduKv(const QString& label, const QString& value, bool strong = false, std::optional<QColor> colour = std::nullopt,
           QWidget* parent = nullptr);
    QString value() const;

private:
    QLabel* m_value = nullptr;
};

// Fetches once when made, and again on its reload; only the last fetch's answer is shown, and
// none once the loader has gone.
class FiduLoader : public QWidget {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<Json>()>;
    using Builder = std::function<QWidget*(const Json& answer, std::function<void()> reload)>;
    FiduLoader(QString name, Load load, Builder builder, QWidget* parent = nullptr);

    void reload();
    bool loading() const { return m_loading; }

private:
    QCoro::Task<void> fetch(int generation);
    void show(QWidget* content);

    QString m_name;
    Load m_load;
    Builder m_builder;
    int m_generation = 0;
    bool m_loading = false;
    QVBoxLayout* m_column = nullptr;
};

// Keeps the keyboard in `pane` across one of its saves, from when it is made to when it goes
// (the save's end, whichever way). A button turned off while its answer comes, or made again
// when the pane reloads after it, hands the keyboard on to the next control of the window, the
// screen's back button among them, where a held Space closes the screen. Meanwhile the keyboard
// waits on the pane itself; then it goes back to the control it was on (the one standing at its
// place once the pane's loaders have shown their answers), or to the pane's first field when
// that control is gone. Nothing moves when the keyboard was elsewhere, or went elsewhere since.
class FiduKeepFocus {
public:
    explicit FiduKeepFocus(QWidget* pane);
    ~FiduKeepFocus();
    FiduKeepFocus(const FiduKeepFocus&) = delete;
    FiduKeepFocus& operator=(const FiduKeepFocus&) = delete;

private:
    QPointer<QWidget> m_pane;
    QPointer<QWidget> m_control;
    FocusPath m_place;
};

// A button of a pane: its catalogue label and a small icon in the variant's colour.
QPushButton* fiduButton(const QString& name, const QString& labelKey, QStringView icon, ButtonVariant variant);

// Marks `button` busy: disabled, its icon giving way to a small turning spinner; and back.
void setFiduBusy(QPushButton* button, bool busy);

// The red note under a form whose typed values do not all read; hidden until shown.
QLabel* fiduRefusal(const QString& name, const QString& key);
// A column without margins in `holder`.
QVBoxLayout* fiduColumn(QWidget* holder);

// One file the user picks, or none when cancelled or when the pick failed (the failure told on
// `pane` while it is there).
QCoro::Task<std::optional<PickedFile>> fiduPick(QWidget* pane, QString title, QStringList extensions);
// A pane's sections one below the other.
QVBoxLayout* fiduPaneColumn(QWidget* pane);
// Sends a picked file from its path. One the host handed over as bytes goes from a private copy
// made for this send alone and removed once the send ended, whichever way.
QCoro::Task<Json> sendPickedFile(PickedFile file, std::function<QCoro::Task<Json>(QString path)> send);

// A pane's request: its answer while `pane` is still there; none when the pane went, or when the
// request failed, which is then told with fiduError.
QCoro::Task<std::optional<Json>> fiduAsk(QWidget* pane, std::function<QCoro::Task<Json>()> request);

// The kit's select, only as wide as its content; reports the value picked.
SelectField* fiduSelect(const QString& name, QList<std::pair<QVariant, QString>> items, const QVariant& value,
                        std::function<void(const QVariant&)> onChanged);

} // namespace kv
