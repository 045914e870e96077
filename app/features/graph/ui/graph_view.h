#pragma once
// The relationship graph of one dossier: the workspace's graph tab (the overview of a period)
// and the page opened on one node (its neighbourhood). A toolbar of focus, period, open-only and
// kind filters, a node search and a party picker above the canvas (with its legend, minimap,
// camera buttons and details panel) or, on a narrow window or by choice, the list.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/graph/logic/graph_scene.h"
#include "features/graph/logic/graph_view_state.h"
#include "features/graph/ui/graph_motion.h"
#include "models/company.h"
#include "util/clock.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

namespace kv {
class ApiClient;
class Session;
} // namespace kv

namespace kv::graph {

class GraphCanvas;
class GraphDetailsPanel;
class GraphList;
class GraphMinimap;
class GraphLegend;
class GraphPill;

struct GraphViewOptions {
    std::optional<FiscalYear> fiscalYear;
    std::optional<QString> focus;
    // The page opened on a node: its toolbar has a close button.
    bool standalone = false;
    // The signed-in user's; none in a test that shows the view alone.
    Session* session = nullptr;
    GraphClock clock = GraphClock::system();
    // The time of a tap, for the double-tap rule.
    Now now;
    // Whether the layout may run on a worker thread (false: on the interface thread).
    bool layoutInBackground = true;
};

class GraphView : public QWidget {
    Q_OBJECT
public:
    GraphView(ApiClient& api, Company company, GraphViewOptions options, QWidget* parent = nullptr);
    ~GraphView() override;

    const GraphViewState& state() const { return m_state; }
    GraphScene* scene() const { return m_scene.get(); }
    GraphCanvas* canvas() const { return m_canvas; }
    GraphList* list() const { return m_list; }
    GraphMotion* motion() const { return m_motion; }
    const std::optional<QString>& selected() const { return m_selected; }
    // The session it was opened with (its zone, its sheets' dock).
    Session* session() const { return m_options.session; }
    bool panelOpen() const;
    bool listMode() const;

    // What the toolbar, the canvas and the panel ask for; public for tests.
    void reload();
    void refocus(int node);
    void select(std::optional<QString> id, bool centre = false);
    void fit(bool animate);
    void zoom(double factor);
    void centreOnWorld(QPointF world, std::optional<double> scale = std::nullopt);
    void tapNode(int node);

Q_SIGNALS:
    // A load ended (installed, failed or overtaken and dropped).
    void loadSettled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeToolbar();
    QWidget* makeCanvasArea();
    QWidget* makeMessagePage(const QString& name, const QString& icon, QLabel** title, QLabel** text,
                             QPushButton** action);
    QCoro::Task<void> load();
    QCoro::Task<void> pickPeriod(GraphPeriod period);
    QCoro::Task<void> pickParty();
    QCoro::Task<void> openSheet(int node);
    void install(std::shared_ptr<const GraphData> data, GraphLayout layout);
    void applyFilters();
    void refreshChrome();
    void refreshBody();
    void refreshPanel();
    void slidePanel(bool in);
    void dropLeavingPanel();
    void placeOverlays();
    void runSearch(bool next);
    void animateCamera(const Camera& target, bool animate);
    bool phone() const;
    QDate today() const;
    double freeWidth() const;

    ApiClient& m_api;
    Company m_company;
    GraphViewOptions m_options;
    GraphViewState m_state;
    std::shared_ptr<GraphScene> m_scene;
    GraphMotion* m_motion = nullptr;
    std::optional<QString> m_selected;
    std::optional<bool> m_listChoice;
    bool m_installedOnce = false;
    bool m_fitPending = false;
    QSize m_viewport;

    // Toolbar.
    QPushButton* m_back = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_overviewChip = nullptr;
    QPushButton* m_partyChip = nullptr;
    QPushButton* m_yearChip = nullptr;
    QPushButton* m_lastChip = nullptr;
    QPushButton* m_customChip = nullptr;
    QPushButton* m_openOnlyChip = nullptr;
    std::array<QPushButton*, 4> m_kindChips{};
    QLineEdit* m_search = nullptr;
    QLabel* m_searchCounter = nullptr;
    QPushButton* m_listToggle = nullptr;
    QPushButton* m_reload = nullptr;

    // Body.
    QStackedWidget* m_body = nullptr;
    QWidget* m_spinnerPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_canvasArea = nullptr;
    GraphCanvas* m_canvas = nullptr;
    GraphList* m_list = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_emptyProgress = nullptr;
    GraphPill* m_pill = nullptr;
    GraphLegend* m_legend = nullptr;
    GraphMinimap* m_minimap = nullptr;
    QWidget* m_zoomCard = nullptr;
    QPushButton* m_tiltButton = nullptr;
    QLabel* m_caption = nullptr;
    QPointer<GraphDetailsPanel> m_panel;
    // A closed panel on its way out, deleted once it has slid off.
    QPointer<GraphDetailsPanel> m_leavingPanel;
    // How far the panel has slid in: 0 off the right edge, 1 in its place.
    double m_panelIn = 0;
    QPointer<QVariantAnimation> m_panelSlide;
};

} // namespace kv::graph
