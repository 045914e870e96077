/*
 * Shows a company's graph of linked nodes under a toolbar, as a canvas with floating overlays or
 * as a list, with a details panel at the side or in a sheet. A user action changes m_state first;
 * when new data is needed, reload starts load, which requests the answer, has it laid out and
 * hands it to install. There m_scene is replaced, and the canvas, the list and the details panels
 * are given the new graph. Kind filters skip that path and just hide nodes of the scene already
 * loaded. Widgets are brought up to date by refreshChrome, refreshBody, refreshPanel and
 * placeOverlays, which read m_state, m_scene and m_selected, so code that changes these must call
 * the matching refresh.
 */
#include "features/graph/ui/graph_view.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include "features/graph/ui/graph_canvas.h"
#include "features/graph/ui/graph_details_panel.h"
#include "features/graph/ui/graph_list.h"
#include "features/graph/ui/graph_minimap.h"
#include "features/graph/ui/graph_overlays.h"
#include "features/graph/ui/graph_paint.h"
#include "features/graph/ui/party_picker_dialog.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/date_range_picker.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/reports.h"
#include "session/session.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcGraph, "kv.graph")

namespace kv::graph {

namespace {

constexpr int kOverlayInset = 14;
constexpr int kPillTop = 12;
constexpr int kCaptionBottom = 16;
constexpr int kGap = 10;
constexpr int kSearchWidth = 260;
constexpr int kZoomButton = 38;
constexpr int kProgressHeight = 2;
// Zooming in multiplies the scale by this and zooming out by its inverse, so one step each way
// cancels out: 1.0 becomes 1.3 and then 1.0 again, unless zoomCamera limits the result.
constexpr double kZoomStep = 1.3;
// Lowest scale used when a selected node is brought to the centre: a camera at 0.5 goes up to 0.8,
// one at 1.4 stays at 1.4.
constexpr double kCentreMinScale = 0.8;
// The details panel slides in and out over this long.
constexpr int kPanelSlideMs = 280;

// An answer read and laid out on the worker, or what stopped it.
struct PreparedGraph {
    std::shared_ptr<const GraphData> data;
    GraphLayout layout;
    // Set when reading or laying out threw; data and layout must not be used then. Carrying the
    // exception as a value lets load rethrow it on its own side and handle it like a failed
    // request.
    std::exception_ptr failure;
};

QPushButton* chip(const QString& name, QWidget* parent)
{
    QPushButton* button = makeButton(name, ButtonVariant::Outlined, parent);
    setButtonPill(button, true);
    button->setIconSize(QSize(IconSizes::button, IconSizes::button));
    return button;
}

void setChosen(QPushButton* button, bool chosen)
{
    setButtonVariant(button, chosen ? ButtonVariant::Tonal : ButtonVariant::Outlined);
}

// Builds a thin loading bar that starts hidden. It has a fixed height but no layout, so its owner
// must give it position and width, as refreshBody and placeOverlays do. Mouse events pass through
// it to whatever lies below.
QWidget* progressBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(u"graphProgress"_s);
    bar->setFixedHeight(kProgressHeight);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, ThemeHub::instance().palette().accent());
    bar->setPalette(pal);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->hide();
    return bar;
}

// The mark before the title.
class GraphMark : public QWidget {
public:
    explicit GraphMark(QWidget* parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGraphMark(p, QRectF(rect()));
    }
};

// The card behind the camera buttons.
class ZoomCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = ThemeHub::instance().palette();
        p.setPen(QPen(palette.border(), 1));
        p.setBrush(kit::withAlpha(palette.surface(), 0.94));
        // Half a pixel of inset on each side keeps the one-pixel border inside the widget; a
        // stroke centred on the outer edge would be half cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// Builds the widgets in dependency order: the toolbar, then m_body, then the pages that take
// m_body as parent, and only then the refresh calls that touch them all. m_state is initialised
// from m_options, so m_options has to stay declared before m_state in the class; members are
// initialised in declaration order, whatever the order written here.
GraphView::GraphView(ApiClient& api, Company company, GraphViewOptions options, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_options(std::move(options)),
      m_state(m_options.focus, m_options.fiscalYear ? std::optional(
                                   DateSpan{m_options.fiscalYear->startsOn.date(), m_options.fiscalYear->endsOn.date()})
                                                    : std::nullopt)
{
    setObjectName(u"GraphView"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_motion = new GraphMotion(m_options.clock, this);
    // Connected before the canvas area is built, hence the two checks: the minimap and the tilt
    // button are created later, in makeCanvasArea. The icon is renewed on each frame so that it
    // follows the motion's own tilt state.
    connect(m_motion, &GraphMotion::frame, this, [this] {
        if (m_minimap)
            m_minimap->update();
        if (m_tiltButton)
            m_tiltButton->setIcon(
                makeIcon(icon::viewInAr, m_motion->tiltOn() ? PaletteRole::accent : PaletteRole::ink));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    m_body = new QStackedWidget(this);
    m_body->setObjectName(u"graphBody"_s);

    m_spinnerPage = new QWidget(m_body);
    auto* spinnerColumn = new QVBoxLayout(m_spinnerPage);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(new Spinner(28, m_spinnerPage), 0, Qt::AlignHCenter);
    spinnerColumn->addStretch(1);
    m_body->addWidget(m_spinnerPage);

    QLabel* errorTitle = nullptr;
    QPushButton* retry = nullptr;
    m_errorPage = makeMessagePage(u"graphError"_s, u"hub"_s, &errorTitle, &m_errorText, &retry);
    errorTitle->setText(Strings::of(u"graph.error"_s));
    retry->setText(Strings::of(u"graph.retry"_s));
    // Replaces the object name that makeMessagePage derived from the page name.
    retry->setObjectName(u"graphRetry"_s);
    connect(retry, &QPushButton::clicked, this, &GraphView::reload);
    m_body->addWidget(m_errorPage);

    QLabel* emptyTitle = nullptr;
    QLabel* emptyHint = nullptr;
    m_emptyPage = makeMessagePage(u"graphEmpty"_s, u"hub"_s, &emptyTitle, &emptyHint, nullptr);
    emptyTitle->setText(Strings::of(u"graph.empty"_s));
    emptyHint->setText(Strings::of(u"graph.empty_hint"_s));
    m_emptyProgress = progressBar(m_emptyPage);
    m_body->addWidget(m_emptyPage);

    m_body->addWidget(makeCanvasArea());
    m_list = new GraphList(m_body);
    // In the list one tap opens the sheet straight away; the tap counting in tapNode and the
    // selection are not involved.
    m_list->onTap = [this](int node) { launch(openSheet(node), u"graph sheet"_s); };
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);

    refreshChrome();
    refreshBody();
    // The first load waits for the event loop, so the constructor has finished before any of it
    // runs. With this view as context, the timer does nothing if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { launch(load(), u"graph load"_s); });
}

GraphView::~GraphView() = default;

// Builds a centred page of icon, title and text, and hands the labels back through title and text,
// which must not be null, for the caller to fill. action may be null, and then the page has no
// button. The labels are created without a parent and get the page as theirs when the layout takes
// them in.
QWidget* GraphView::makeMessagePage(const QString& name, const QString& icon, QLabel** title, QLabel** text,
                                    QPushButton** action)
{
    auto* page = new QWidget(m_body);
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new IconMark(icon, PaletteRole::inkMuted, 44, page), 0, Qt::AlignHCenter);
    *title = styledLabel(QString(), TextStyle::titleMedium);
    (*title)->setAlignment(Qt::AlignHCenter);
    column->addWidget(*title);
    *text = styledLabel(QString(), TextStyle::bodySmall);
    (*text)->setObjectName(name + u"Text"_s);
    (*text)->setAlignment(Qt::AlignHCenter);
    (*text)->setWordWrap(true);
    setTextColour(*text, ThemeHub::instance().palette().inkMuted());
    column->addWidget(*text);
    if (action) {
        *action = makeButton(name + u"Action"_s, ButtonVariant::Filled, page);
        column->addSpacing(8);
        column->addWidget(*action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

// Creates the controls and connects them, but leaves their changing state (visible, enabled,
// chosen, and several texts) to refreshChrome, which therefore has to run once before the bar is
// shown.
QWidget* GraphView::makeToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"graphToolbar"_s);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, ThemeHub::instance().palette().surface());
    bar->setPalette(pal);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(kGap);
    if (m_options.standalone) {
        QPushButton* close = makeButton(u"graphClose"_s, ButtonVariant::Text, bar);
        close->setIcon(makeIcon(u"close", PaletteRole::ink));
        close->setToolTip(Strings::of(u"graph.close"_s));
        connect(close, &QPushButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->pop();
        });
        top->addWidget(close);
    }
    m_back = makeButton(u"graphBack"_s, ButtonVariant::Text, bar);
    m_back->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    m_back->setToolTip(Strings::of(u"graph.back"_s));
    connect(m_back, &QPushButton::clicked, this, [this] {
        // back() reports whether there was an earlier state to return to; without one, no request
        // is sent.
        if (m_state.back())
            reload();
    });
    top->addWidget(m_back);
    top->addWidget(new GraphMark(bar));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    QLabel* title = styledLabel(Strings::of(u"graph.title"_s), TextStyle::titleMedium);
    weightedLabel(title, QFont::Bold);
    titles->addWidget(title);
    m_subtitle = styledLabel(QString(), TextStyle::bodySmall);
    m_subtitle->setObjectName(u"graphSubtitle"_s);
    setTextColour(m_subtitle, ThemeHub::instance().palette().inkMuted());
    titles->addWidget(m_subtitle);
    top->addLayout(titles, 1);

    auto* searchBox = new QWidget(bar);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(4);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(u"graphSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"graph.search"_s));
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setMaxLength(200);
    searchRow->addWidget(m_search, 1);
    m_searchCounter = styledLabel(QString(), TextStyle::bodySmall);
    m_searchCounter->setObjectName(u"graphSearchCounter"_s);
    searchRow->addWidget(m_searchCounter);
    searchBox->setFixedWidth(kSearchWidth);
    // textEdited comes from typing alone, not from setText, so filling the field from code starts
    // no search. Typing searches afresh, while Return passes true to move on to the next hit.
    connect(m_search, &QLineEdit::textEdited, this, [this] { runSearch(false); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runSearch(true); });
    top->addWidget(searchBox);

    m_listToggle = makeButton(u"graphListToggle"_s, ButtonVariant::Text, bar);
    connect(m_listToggle, &QPushButton::clicked, this, [this] {
        // The first click turns the width-based default into a fixed choice. On a narrow view with
        // no choice yet, listMode() is true, so the click stores false and the canvas appears; the
        // next click stores true.
        m_listChoice = !listMode();
        // Forgetting the viewport makes placeOverlays treat the coming layout as the first one,
        // which schedules a fit. Without this the graph would come back under the old camera.
        if (!*m_listChoice)
            m_viewport = QSize();
        refreshChrome();
        refreshBody();
    });
    top->addWidget(m_listToggle);
    m_reload = makeButton(u"graphReload"_s, ButtonVariant::Text, bar);
    m_reload->setIcon(makeIcon(u"refresh", PaletteRole::ink));
    m_reload->setToolTip(Strings::of(u"graph.reload"_s));
    connect(m_reload, &QPushButton::clicked, this, &GraphView::reload);
    top->addWidget(m_reload);
    column->addLayout(top);

    auto* chips = new QWidget(bar);
    auto* flow = new FlowLayout(6, chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    m_overviewChip = chip(u"graphOverview"_s, chips);
    m_overviewChip->setText(Strings::of(u"graph.overview"_s));
    m_overviewChip->setIcon(makeIcon(icon::zoomOutMap, PaletteRole::ink));
    connect(m_overviewChip, &QPushButton::clicked, this, [this] {
        if (m_state.overview())
            reload();
    });
    flow->addWidget(m_overviewChip);
    m_partyChip = chip(u"graphPartyChip"_s, chips);
    m_partyChip->setIcon(makeIcon(icon::people, PaletteRole::ink));
    connect(m_partyChip, &QPushButton::clicked, this, [this] { launch(pickParty(), u"graph party"_s); });
    flow->addWidget(m_partyChip);
    // The chip exists only when a fiscal year was given, so other code has to test m_yearChip
    // before using it.
    if (m_options.fiscalYear) {
        m_yearChip = chip(u"graphPeriodYear"_s, chips);
        m_yearChip->setText(Strings::of(u"graph.period.fiscal_year"_s) + u' ' + m_options.fiscalYear->code);
        connect(m_yearChip, &QPushButton::clicked, this,
                [this] { launch(pickPeriod(GraphPeriod::fiscalYear), u"graph period"_s); });
        flow->addWidget(m_yearChip);
    }
    m_lastChip = chip(u"graphPeriodLast3"_s, chips);
    m_lastChip->setText(Strings::of(u"graph.period.last_3_months"_s));
    connect(m_lastChip, &QPushButton::clicked, this,
            [this] { launch(pickPeriod(GraphPeriod::last3Months), u"graph period"_s); });
    flow->addWidget(m_lastChip);
    m_customChip = chip(u"graphPeriodCustom"_s, chips);
    connect(m_customChip, &QPushButton::clicked, this,
            [this] { launch(pickPeriod(GraphPeriod::custom), u"graph period"_s); });
    flow->addWidget(m_customChip);
    m_openOnlyChip = chip(u"graphOpenOnly"_s, chips);
    m_openOnlyChip->setText(Strings::of(u"graph.open_only"_s));
    m_openOnlyChip->setToolTip(Strings::of(u"graph.open_only_hint"_s));
    m_openOnlyChip->setCheckable(true);
    // setOpenOnly returns whether the change needs a new answer from the server. If not, the
    // loaded scene is filtered again on the spot.
    connect(m_openOnlyChip, &QPushButton::clicked, this, [this](bool on) {
        if (m_state.setOpenOnly(on))
            reload();
        else
            applyFilters();
        refreshChrome();
    });
    flow->addWidget(m_openOnlyChip);
    // One chip for each kind, stored under the enum's numeric value; refreshChrome finds it by the
    // same index, so m_kindChips must have room for the largest value in kAllKinds. Toggling a
    // kind filters the loaded scene without a request.
    for (GraphKind kind : kAllKinds) {
        QPushButton* k = chip(u"graphKind_"_s + kindWord(kind), chips);
        k->setText(kindLabel(kind));
        k->setIcon(makeIcon(kindIcon(kind), kindColour(kind, darkTheme())));
        k->setCheckable(true);
        connect(k, &QPushButton::clicked, this, [this, kind] {
            m_state.toggleKind(kind);
            applyFilters();
            refreshChrome();
        });
        m_kindChips[static_cast<std::size_t>(kind)] = k;
        flow->addWidget(k);
    }
    column->addWidget(chips);
    return bar;
}

// The canvas and its overlays are siblings inside m_canvasArea with no layout between them;
// placeOverlays sets their geometry and stacking by hand. An overlay added here needs a place
// there too, or it stays in the top left corner.
QWidget* GraphView::makeCanvasArea()
{
    m_canvasArea = new QWidget(m_body);
    m_canvasArea->setObjectName(u"graphCanvasArea"_s);
    m_canvas = new GraphCanvas(m_motion, m_canvasArea);
    m_canvas->setAnimate(!Motion::reduced());
    connect(m_canvas, &GraphCanvas::nodeTapped, this, &GraphView::tapNode);
    connect(m_canvas, &GraphCanvas::backgroundTapped, this, [this] { select(std::nullopt); });
    // A camera move still running would keep overwriting the position the user is dragging or
    // pinching to, so it ends when the gesture begins.
    connect(m_canvas, &GraphCanvas::gestureStarted, this, [this] { m_motion->stopCamera(); });
    m_progress = progressBar(m_canvasArea);
    m_pill = new GraphPill(m_canvasArea);
    m_pill->hide();
    m_legend = new GraphLegend(m_canvasArea);
    m_minimap = new GraphMinimap(m_canvas, m_canvasArea);
    m_minimap->onNavigate = [this](QPointF world) { centreOnWorld(world); };

    m_zoomCard = new ZoomCard(m_canvasArea);
    m_zoomCard->setObjectName(u"graphZoomCard"_s);
    auto* buttons = new QVBoxLayout(m_zoomCard);
    buttons->setContentsMargins(2, 4, 2, 4);
    buttons->setSpacing(0);
    // Adds one button to the card and returns it; the action is copied into the connection, so the
    // lambda passed in may be a temporary. Only the tilt button is kept, because its icon and
    // tooltip change later.
    const auto add = [&](const QString& name, const QString& tip, QStringView icon, auto action) {
        QPushButton* b = makeButton(name, ButtonVariant::Text, m_zoomCard);
        b->setFixedSize(kZoomButton, kZoomButton);
        b->setIcon(makeIcon(icon, PaletteRole::ink));
        b->setIconSize(QSize(19, 19));
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        return b;
    };
    add(u"graphZoomIn"_s, Strings::of(u"graph.zoom_in"_s), u"add", [this] { zoom(kZoomStep); });
    add(u"graphZoomOut"_s, Strings::of(u"graph.zoom_out"_s), u"remove", [this] { zoom(1 / kZoomStep); });
    add(u"graphFit"_s, Strings::of(u"graph.fit"_s), icon::fitScreen, [this] { fit(true); });
    m_tiltButton = add(u"graphTilt"_s, QString(), icon::viewInAr, [this] {
        m_motion->toggleTilt(Motion::reduced());
        refreshChrome();
    });
    m_zoomCard->adjustSize();

    m_caption = styledLabel(QString(), TextStyle::bodySmall);
    // styledLabel was called without a parent, and no layout takes the caption in, so it is
    // attached to the area by hand.
    m_caption->setParent(m_canvasArea);
    m_caption->setObjectName(u"graphCaption"_s);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextColour(m_caption, ThemeHub::instance().palette().inkMuted());
    // Installed last on purpose: a resize of the area leads to placeOverlays, which checks the
    // area for null but uses the canvas, pill, legend, zoom card, minimap and caption without a
    // check.
    m_canvasArea->installEventFilter(this);
    return m_canvasArea;
}

bool GraphView::phone() const { return width() < Responsive::phoneBreakpoint; }

// An explicit choice wins over the width; until the toggle has been used, narrow views show the
// list and wide ones the canvas.
bool GraphView::listMode() const { return m_listChoice ? *m_listChoice : phone(); }

// True when the side panel should be showing, which is not the same as m_panel existing:
// refreshPanel brings the two into line. The selected id must occur in the current scene, because
// a reload may have dropped it, and narrow views use a sheet instead.
bool GraphView::panelOpen() const
{
    return m_selected && m_scene && m_scene->data().indexOf(*m_selected) >= 0 && !phone();
}

// The day as the session's time zone sees it, so periods don't shift with the machine's zone. At
// 23:30 UTC on 31 March, a session two hours ahead gets 1 April. An invalid zone falls back to the
// date of the clock as it stands.
QDate GraphView::today() const
{
    const QTimeZone zone(Session::zoneOf(m_options.session).toUtf8());
    const QDateTime now = m_options.now ? m_options.now() : QDateTime::currentDateTime();
    return zone.isValid() ? now.toTimeZone(zone).date() : now.date();
}

void GraphView::reload() { launch(load(), u"graph load"_s); }

// Runs one request from start to finish. Each suspension may outlast the view or be overtaken by a
// newer load, so after each co_await both are checked before anything is touched. An overtaken
// load leaves silently and the newer one updates the widgets.
QCoro::Task<void> GraphView::load()
{
    // The coroutine can resume after the view has been destroyed; the QPointer turns null then,
    // whereas this would dangle. Past the first co_await, members are reached through self.
    QPointer<GraphView> self(this);
    // The number identifies this load; isCurrent and endLoad compare it with the latest one
    // started.
    const int load = m_state.beginLoad();
    // Both run before the request goes out, so the buttons are disabled and the spinner or
    // progress bar shows while waiting.
    refreshChrome();
    refreshBody();
    const GraphFilter filter = m_state.request(today());
    ApiClientReports* reports = &m_api.reports();
    const DossierToken token = m_company.token();
    std::optional<QString> failure;
    try {
        Json answer = co_await reports->companyGraph(token, filter);
        if (!self || !self->m_state.isCurrent(load))
            co_return;
        // Where the nodes start: where they were, around the new focus (known once read).
        QHash<QString, QPointF> previous;
        // Positions are kept by id, not by index, since the same node may stand at another index
        // in the new answer.
        if (self->m_scene)
            previous = self->m_scene->layout().byId(self->m_scene->data());
        const bool hadScene = self->m_scene != nullptr;
        // Reading and laying out run away from the interface: 2,000 nodes would stall it for seconds.
        auto work = [answer = std::move(answer), previous = std::move(previous), hadScene]() -> PreparedGraph {
            PreparedGraph prepared;
            // Nothing may escape from here: the exception is stored in the result, so the worker
            // path and the inline path report failure in the same way.
            try {
                auto data = std::make_shared<const GraphData>(GraphData::fromJson(answer));
                const std::optional<QString> focus = data->focus;
                QHash<QString, QPointF> start = previous;
                std::optional<QPointF> spawn;
                // Moves the old positions so that the new focus lies at the origin. With the focus
                // at (120, -40), a neighbour at (150, -10) starts at (30, 30). A focus that was
                // not in the old scene yields (0, 0), and nothing moves.
                if (hadScene) {
                    const QPointF centre = focus ? start.value(*focus) : QPointF();
                    for (QPointF& p : start)
                        p -= centre;
                    if (focus)
                        spawn = QPointF(0, 0);
                }
                prepared.layout = GraphLayout::compute(*data, spawn, focus, start);
                prepared.data = std::move(data);
            } catch (...) {
                prepared.failure = std::current_exception();
            }
            return prepared;
        };
        PreparedGraph prepared;
        // Either way the same work runs on data it owns, without touching a widget. With the
        // option off it runs inline and there is no second suspension.
        if (self->m_options.layoutInBackground) {
            QFuture<PreparedGraph> running = QtConcurrent::run(std::move(work));
            prepared = co_await running;
        } else {
            prepared = work();
        }
        // The layout takes time as well, so another load may have begun since the check after the
        // request.
        if (!self || !self->m_state.isCurrent(load))
            co_return;
        // Sends a failure from reading or layout into the catch blocks below, where failed
        // requests end up too.
        if (prepared.failure)
            std::rethrow_exception(prepared.failure);
        self->install(std::move(prepared.data), std::move(prepared.layout));
    } catch (const std::exception& e) {
        qCWarning(lcGraph) << "graph load failed:" << e.what();
        failure = failureText(e);
    } catch (...) {
        qCWarning(lcGraph) << "graph load failed";
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // endLoad takes the failure text, or none on success, and returns false when this load no
    // longer counts; then neither the widgets nor loadSettled may report it. install has already
    // run on success, so refreshBody sees the new scene.
    if (self->m_state.endLoad(load, failure)) {
        self->refreshChrome();
        self->refreshBody();
        Q_EMIT self->loadSettled();
    }
}

// Puts a new graph in place of the old one: lines up the camera, swaps the scene, selects the
// focus, filters, and starts the settling motion. The camera step needs the old scene and must
// come before the swap. load calls this only for its current answer.
void GraphView::install(std::shared_ptr<const GraphData> data, GraphLayout layout)
{
    const std::optional<QString> focus = data->focus;
    auto scene = std::make_shared<GraphScene>(data, std::move(layout), focus);
    if (m_scene && focus) {
        const int before = m_scene->data().indexOf(*focus);
        const int after = scene->data().indexOf(*focus);
        // The focus needs an index in each scene, as its place may differ; if it is missing from
        // either, there is no common point to hold still and the camera stays as it was.
        if (before >= 0 && after >= 0) {
            // Keep the focus where it stands on screen while the new picture settles.
            const FrameInput frame{
                .settle = m_motion->settle(), .tilt = m_motion->tilt(), .camera = m_motion->camera()};
            // How far the focus would jump in world units: where it is drawn now, even halfway
            // through a motion, minus where the new layout starts it.
            const QPointF drift = m_scene->pos(before, frame)
                                  - (scene->layout().startPositions[static_cast<std::size_t>(after)] + scene->origin());
            // Multiplying by the scale turns the world distance into a screen distance. A drift of
            // (50, 0) at scale 0.8 moves the translation by (40, 0), which cancels the jump.
            Camera camera = m_motion->camera();
            camera.translation += drift * camera.scale;
            m_motion->setCamera(camera);
        }
    }
    m_scene = std::move(scene);
    // A new graph selects its focus, or nothing if it has none; the earlier selection is not
    // carried over.
    m_selected = focus;
    m_scene->setSelected(focus);
    m_canvas->setScene(m_scene);
    applyFilters();
    m_motion->startSettle(Motion::reduced());
    // The first graph appears already fitted, later ones glide into the fit. The flag is copied
    // for the timer because the member changes on the next line.
    const bool animate = m_installedOnce;
    m_installedOnce = true;
    // The fit waits one turn of the event loop, so refreshPanel below and the refreshBody call in
    // load come first. fit depends on their results: the viewport size, and whether the panel
    // takes up part of it.
    QTimer::singleShot(0, this, [self = QPointer<GraphView>(this), animate] {
        if (self)
            self->fit(animate);
    });
    refreshPanel();
    qCDebug(lcUi).noquote() << "graph shown" << m_scene->data().nodes.size() << "nodes" << m_scene->data().edges.size()
                            << "links focus" << m_scene->focus().value_or(u"none"_s);
}

// Works out which nodes are hidden and passes that on to the list, canvas and minimap, without a
// request or a new layout. Does nothing before the first scene. A selected node that becomes
// hidden is deselected, so no panel stays open for a node that can't be seen.
void GraphView::applyFilters()
{
    if (!m_scene)
        return;
    m_scene->setHidden(m_state.hiddenFor(m_scene->data(), m_scene->focus()));
    m_list->setScene(m_scene);
    if (m_selected && m_scene->hidden().contains(*m_selected))
        select(std::nullopt);
    m_canvas->update();
    if (m_minimap)
        m_minimap->update();
}

// Selects a node by id, or clears the selection when id is empty, and opens, swaps or closes the
// panel to match. Centring is optional, as a node tapped on the canvas is already in view, while
// one found by search or from the panel may not be.
void GraphView::select(std::optional<QString> id, bool centre)
{
    m_selected = id;
    if (m_scene)
        m_scene->setSelected(id);
    refreshPanel();
    m_canvas->update();
    if (m_minimap)
        m_minimap->update();
    if (centre && id && m_scene) {
        const int node = m_scene->data().indexOf(*id);
        // Aims at the place where the node comes to rest, not at where it is now, so the camera
        // ends up right even if the graph is still settling.
        if (node >= 0)
            centreOnWorld(m_scene->finalWorld(node), std::max(m_motion->camera().scale, kCentreMinScale));
    }
}

// Makes a node of the current scene the new focus and loads around it. The index must come from
// m_scene; only negative values are turned away here. If m_state.refocus returns false, nothing is
// loaded.
void GraphView::refocus(int node)
{
    if (!m_scene || node < 0)
        return;
    if (m_state.refocus(m_scene->data().nodes[static_cast<std::size_t>(node)]))
        reload();
}

void GraphView::tapNode(int node)
{
    if (!m_scene || node < 0)
        return;
    const QString id = m_scene->data().nodes[static_cast<std::size_t>(node)].id;
    const QDateTime at = m_options.now ? m_options.now() : QDateTime::currentDateTime();
    // The state compares this tap with the one before, by id and time, and decides whether it
    // means refocus. Taking the time from m_options.now, where given, lets the caller control that
    // clock.
    if (m_state.tap(id, at) == TapOutcome::refocus) {
        refocus(node);
        return;
    }
    select(id);
    // panelOpen() is false on narrow views, so selecting alone would show no details there.
    if (phone())
        launch(openSheet(node), u"graph sheet"_s);
}

double GraphView::freeWidth() const { return panelOpen() ? m_viewport.width() - kPanelReserve : m_viewport.width(); }

void GraphView::animateCamera(const Camera& target, bool animate)
{
    // The scene is told the final translation before the camera starts to move. Camera changes
    // made through fit, centring and zoom come through here, so reduced motion is respected in one
    // place.
    if (m_scene)
        m_scene->setCameraRest(target.translation);
    m_motion->moveCamera(target, animate && !Motion::reduced());
}

// Brings the visible nodes into the space the panel leaves free. Without a scene, a known viewport
// or a target from fitCamera, the camera is left alone.
void GraphView::fit(bool animate)
{
    if (!m_scene || m_viewport.isEmpty())
        return;
    const std::optional<Camera> target =
        fitCamera(m_scene->visibleBounds(), QSizeF(m_viewport), panelOpen(), m_scene->visibleCount());
    if (target)
        animateCamera(*target, animate);
}

// Centres a world point in the free part of the canvas; without a scale, the current zoom is kept,
// as when the minimap is clicked.
void GraphView::centreOnWorld(QPointF world, std::optional<double> scale)
{
    if (m_viewport.isEmpty())
        return;
    animateCamera(centreCamera(world, scale.value_or(m_motion->camera().scale), QSizeF(m_viewport), panelOpen()), true);
}

void GraphView::zoom(double factor)
{
    if (m_viewport.isEmpty())
        return;
    animateCamera(zoomCamera(m_motion->camera(), factor, QSizeF(m_viewport)), true);
}

// Fiscal year and last three months apply at once, while custom first asks for dates. Closing that
// dialog without a choice leaves the period and the graph as they were.
QCoro::Task<void> GraphView::pickPeriod(GraphPeriod period)
{
    QPointer<GraphView> self(this);
    std::optional<DateSpan> custom;
    if (period == GraphPeriod::custom) {
        // The picker opens on the last custom range, or on the range now in force if none was
        // chosen yet.
        const DateSpan now = m_state.customRange().value_or(m_state.range(today()));
        const std::optional<QString> regime = m_company.vatRegime;
        std::optional<DateRange> initial = DateRange{now.from, now.to};
        const std::optional<DateRange> chosen = co_await showDateRangePicker(this, initial, regime);
        if (!self || !chosen)
            co_return;
        custom = DateSpan{chosen->start, chosen->end};
    }
    self->m_state.pickPeriod(period, custom);
    self->reload();
}

// Asks for a party and loads only if pickParty reports a change; a cancelled dialog changes
// nothing.
QCoro::Task<void> GraphView::pickParty()
{
    QPointer<GraphView> self(this);
    const std::optional<ThirdParty> party = co_await showPartyPicker(this, m_api, m_company.token());
    if (!self || !party)
        co_return;
    if (self->m_state.pickParty(party->id))
        self->reload();
}

// Shows a node's details in a sheet and acts on the user's choice after it has closed. Selecting a
// linked node inside it leads to another call for that node, so the user can walk along links
// sheet by sheet. Without a scene or a navigator it does nothing.
QCoro::Task<void> GraphView::openSheet(int node)
{
    Navigator* nav = Navigator::of(this);
    if (!m_scene || !nav)
        co_return;
    QPointer<GraphView> self(this);
    // Holding the scene keeps its data alive and its indices meaningful while the sheet is open,
    // even if a reload replaces m_scene in the meantime.
    const std::shared_ptr<GraphScene> scene = m_scene;
    auto* panel = new GraphDetailsPanel(m_api, m_company, scene->sharedData(), node);
    panel->setMinimumHeight(static_cast<int>(window()->height() * 0.86));
    QPointer<GraphDetailsPanel> sheet(panel);
    // The callbacks write to these two by reference. They live in the coroutine frame, which stays
    // in place while showSheet is awaited, so they must not be moved into a narrower scope.
    std::optional<int> refocusOn;
    std::optional<QString> selectNext;
    panel->onClose = [nav, sheet] {
        if (sheet && nav)
            nav->pop();
    };
    panel->onRefocus = [nav, sheet, &refocusOn](int n) {
        refocusOn = n;
        if (sheet && nav)
            nav->pop();
    };
    panel->onSelect = [nav, sheet, &selectNext](QString id) {
        selectNext = id;
        if (sheet && nav)
            nav->pop();
    };
    DialogOptions options{.name = u"graphSheet"_s, .scrollControlled = true};
    (void)co_await nav->showSheet(panel, options);
    if (!self)
        co_return;
    if (refocusOn) {
        // The sheet showed the graph of its own time; a newer one has other indices.
        if (self->m_scene == scene)
            self->refocus(*refocusOn);
        co_return;
    }
    if (selectNext && scene->data().indexOf(*selectNext) >= 0) {
        // Centres only if the user has explicitly switched to the canvas (a stored choice of
        // false). With the list showing, by choice or by default, the node is selected but the
        // camera stays put.
        if (self->m_scene == scene)
            self->select(*selectNext, self->m_listChoice.value_or(false) == false && self->m_listChoice.has_value());
        co_await self->openSheet(scene->data().indexOf(*selectNext));
    }
}

// Finds nodes matching the search text, then selects and centres the hit. Before the first graph
// there is no data to pass, and the state gets a null pointer and an empty set of hidden nodes.
void GraphView::runSearch(bool next)
{
    const QString text = m_search->text();
    const std::optional<QString> hit = m_state.runSearch(text, next, m_scene ? &m_scene->data() : nullptr,
                                                         m_scene ? m_scene->hidden() : QSet<QString>(), &amountText);
    // Three cases: no value means there is nothing to report, so the counter is cleared; an empty
    // text means no match and shows the "none" wording; anything else is shown as it is.
    const std::optional<QString> counter = m_state.searchCounter(text);
    if (!counter)
        m_searchCounter->clear();
    else
        m_searchCounter->setText(counter->isEmpty() ? Strings::of(u"graph.search_none"_s) : *counter);
    if (hit)
        select(*hit, true);
}

// Sets the toolbar and the tilt button from the current state. It can be called at any time after
// construction and as often as needed, because setText, setChecked and setEnabled don't emit
// clicked and so start no load.
void GraphView::refreshChrome()
{
    const bool loading = m_state.loading();
    const bool focusMode = m_state.focus().has_value();
    m_back->setVisible(!m_state.history().empty());
    m_back->setEnabled(!loading);
    m_overviewChip->setVisible(focusMode);
    m_overviewChip->setEnabled(!loading);
    m_partyChip->setEnabled(!loading);
    // The focus node comes from the loaded scene, as the state holds only its id; until a graph
    // with that focus has arrived there is no label, and the general texts are used.
    const GraphNode* focusNode = m_scene && m_scene->focus() ? m_scene->data().node(*m_scene->focus()) : nullptr;
    m_subtitle->setText(focusNode ? Strings::of(u"graph.focus_on"_s, {{u"name"_s, focusNode->label}})
                                  : Strings::of(u"graph.subtitle"_s));
    const bool partyFocus = focusMode && m_state.focus()->startsWith(u"third_party:"_s) && focusNode;
    m_partyChip->setText(partyFocus ? focusNode->label : Strings::of(u"graph.pick_party"_s));
    const std::optional<GraphPeriod> chosen = m_state.chosenPeriod();
    if (m_yearChip)
        setChosen(m_yearChip, chosen == GraphPeriod::fiscalYear);
    setChosen(m_lastChip, chosen == GraphPeriod::last3Months);
    setChosen(m_customChip, chosen == GraphPeriod::custom);
    if (m_state.period() == GraphPeriod::custom && m_state.customRange())
        m_customChip->setText(chipDate(m_state.customRange()->from) + u" → "_s + chipDate(m_state.customRange()->to));
    else
        m_customChip->setText(Strings::of(u"graph.period.custom"_s));
    m_openOnlyChip->setChecked(m_state.openOnly());
    setChosen(m_openOnlyChip, m_state.openOnly());
    for (GraphKind kind : kAllKinds) {
        QPushButton* k = m_kindChips[static_cast<std::size_t>(kind)];
        k->setChecked(m_state.showsKind(kind));
        setChosen(k, m_state.showsKind(kind));
    }
    // Depends on the width, which is why resizeEvent calls this method.
    m_listToggle->setVisible(phone());
    m_listToggle->setIcon(makeIcon(listMode() ? u"hub" : u"list", PaletteRole::ink));
    m_listToggle->setToolTip(Strings::of(listMode() ? u"graph.canvas_mode"_s : u"graph.list_mode"_s));
    m_reload->setEnabled(!loading);
    if (m_tiltButton) {
        m_tiltButton->setToolTip(Strings::of(m_motion->tiltOn() ? u"graph.flat"_s : u"graph.depth_3d"_s));
        m_tiltButton->setIcon(makeIcon(icon::viewInAr, m_motion->tiltOn() ? PaletteRole::accent : PaletteRole::ink));
    }
}

// Picks the page to show, in order: error or spinner without a scene, then the empty page, the
// list, and last the canvas. Once a graph is loaded it stays up during a reload with a thin
// progress bar, and a failed reload leaves it up, since the error page is for views without a
// scene.
void GraphView::refreshBody()
{
    const bool loading = m_state.loading();
    if (!m_scene) {
        if (m_state.error()) {
            m_errorText->setText(*m_state.error());
            m_body->setCurrentWidget(m_errorPage);
        } else {
            m_body->setCurrentWidget(m_spinnerPage);
        }
        return;
    }
    if (m_scene->data().nodes.empty()) {
        m_body->setCurrentWidget(m_emptyPage);
        // The empty page has a layout that doesn't include this bar, so its width is set by hand
        // at each refresh.
        m_emptyProgress->setGeometry(0, 0, m_emptyPage->width(), kProgressHeight);
        m_emptyProgress->setVisible(loading);
        return;
    }
    if (listMode()) {
        m_list->setLoading(loading);
        m_body->setCurrentWidget(m_list);
        return;
    }
    m_body->setCurrentWidget(m_canvasArea);
    m_progress->setVisible(loading);
    const GraphData& data = m_scene->data();
    m_pill->setVisible(data.truncated);
    if (data.truncated)
        m_pill->setText(Strings::of(u"graph.truncated"_s, {{u"n"_s, QString::number(data.limit)}}));
    m_caption->setText(Strings::of(u"graph.counts"_s, {{u"nodes"_s, QString::number(data.nodes.size())},
                                                       {u"edges"_s, QString::number(data.edges.size())}})
                       + u"  ·  "_s + Strings::of(u"graph.hint_desktop"_s));
    m_caption->adjustSize();
    // Comes after the texts are set, because the pill and caption are centred by their own widths.
    placeOverlays();
}

// Makes m_panel match panelOpen(). Opening and closing slide; changing to another node swaps the
// panel in place without a slide, which is why wasOpen is read before anything is replaced.
void GraphView::refreshPanel()
{
    const bool open = panelOpen();
    const int node = open ? m_scene->data().indexOf(*m_selected) : -1;
    const bool wasOpen = m_panel != nullptr;
    // Compares addresses, not ids: after a reload the same node is a new object, so the panel is
    // rebuilt on the new data. The test of open comes first because node is -1 when the panel
    // should be closed.
    if (m_panel && (!open || &m_panel->node() != &m_scene->data().nodes[static_cast<std::size_t>(node)])) {
        if (open) {
            // Another node: the panel stays where it is, made fresh for that node.
            m_panel->hide();
            // This may be running inside one of the panel's own callbacks, for instance onSelect,
            // so deleting it at once would destroy an object still in use.
            m_panel->deleteLater();
        } else {
            // Only one panel can be sliding out; an earlier one is removed before its place is
            // taken.
            dropLeavingPanel();
            m_leavingPanel = m_panel;
        }
        m_panel = nullptr;
    }
    if (open && !m_panel) {
        dropLeavingPanel();
        auto* panel = new GraphDetailsPanel(m_api, m_company, m_scene->sharedData(), node, m_canvasArea);
        panel->onRefocus = [this](int n) { refocus(n); };
        panel->onSelect = [this](QString id) { select(id, true); };
        panel->onClose = [this] { select(std::nullopt); };
        m_panel = panel;
        panel->show();
    }
    if (m_panel && !wasOpen)
        slidePanel(true);
    else if (!m_panel && wasOpen)
        slidePanel(false);
    placeOverlays();
}

// Moves m_panelIn towards 1 (fully in) or 0 (fully out), with placeOverlays turning it into a
// position on each step. It starts from the present value, so a panel closed at 0.4 on its way in
// goes back from 0.4 instead of jumping.
void GraphView::slidePanel(bool in)
{
    if (m_panelSlide)
        m_panelSlide->stop();
    const double target = in ? 1.0 : 0.0;
    const int ms = Motion::of(kPanelSlideMs);
    // With a duration of zero the end state is set directly; refreshPanel calls placeOverlays
    // right after, which puts the panel there.
    if (ms == 0) {
        m_panelIn = target;
        if (!in)
            dropLeavingPanel();
        return;
    }
    auto* slide = new QVariantAnimation(this);
    slide->setStartValue(m_panelIn);
    slide->setEndValue(target);
    slide->setDuration(ms);
    slide->setEasingCurve(Motion::standardCurve());
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_panelIn = value.toDouble();
        placeOverlays();
    });
    // The leaving panel has to exist until the slide ends, or there would be nothing to see moving
    // out.
    connect(slide, &QVariantAnimation::finished, this, [this, in] {
        if (!in)
            dropLeavingPanel();
    });
    m_panelSlide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void GraphView::dropLeavingPanel()
{
    if (!m_leavingPanel)
        return;
    m_leavingPanel->hide();
    m_leavingPanel->deleteLater();
    m_leavingPanel = nullptr;
}

// Lays out everything in the canvas area by hand. It is called on resize, on each step of the
// panel slide and after text changes, so it should stay cheap and give the same result when
// repeated.
void GraphView::placeOverlays()
{
    if (!m_canvasArea)
        return;
    const QSize area = m_canvasArea->size();
    m_canvas->setGeometry(0, 0, area.width(), area.height());
    // Counts only the current panel, not the leaving one, so the pill, caption, zoom card and
    // minimap take their new places as soon as the panel opens or closes, while the panel itself
    // slides.
    const int panelWidth = m_panel ? static_cast<int>(kPanelWidth) : 0;
    const int free = area.width() - panelWidth;
    m_progress->setGeometry(0, 0, area.width(), kProgressHeight);
    m_pill->resize(m_pill->sizeHint());
    // Centred in the free width: a pill 200 wide in 1000 free pixels starts at x = 400.
    m_pill->move((free - m_pill->width()) / 2, kPillTop);
    m_legend->resize(m_legend->sizeHint());
    m_legend->move(kOverlayInset, area.height() - kOverlayInset - m_legend->height());
    const int right = area.width() - kOverlayInset - panelWidth;
    m_zoomCard->move(right - m_zoomCard->width(), area.height() - kOverlayInset - m_zoomCard->height());
    m_minimap->setVisible(!phone());
    // Sits above the zoom card, so the card must be placed first.
    m_minimap->move(right - m_minimap->width(), m_zoomCard->y() - kGap - m_minimap->height());
    m_caption->move((free - m_caption->width()) / 2, area.height() - kCaptionBottom - m_caption->height());
    // Off the right edge by its width and 10 more when slid out (its shadow goes too).
    const int slidX = area.width() - static_cast<int>(kPanelWidth)
                      + static_cast<int>(std::lround((1 - m_panelIn) * (kPanelWidth + 10)));
    // Both panels share one x position. At m_panelIn 1 it is the area's width minus the panel's;
    // at 0.5 it lies further right by half of the panel width plus 10.
    for (GraphDetailsPanel* panel : {m_panel.data(), m_leavingPanel.data()})
        if (panel)
            panel->setGeometry(slidX, 0, static_cast<int>(kPanelWidth), area.height());
    // Raising in this order sets the stacking: canvas at the bottom, then the overlays, then the
    // leaving panel, with the current panel on top.
    for (QWidget* overlay :
         std::initializer_list<QWidget*>{m_progress, m_pill, m_legend, m_zoomCard, m_minimap, m_caption})
        overlay->raise();
    for (GraphDetailsPanel* panel : {m_leavingPanel.data(), m_panel.data()})
        if (panel)
            panel->raise();

    // The first layout of the canvas area, and every return from the list, fits the graph.
    if (area != m_viewport && area.width() > 0 && area.height() > 0) {
        // An empty viewport marks a first layout or a return from the list, and only that
        // schedules a fit; an ordinary resize records the new size and leaves the user's camera
        // alone.
        const bool wasEmpty = m_viewport.isEmpty();
        m_viewport = area;
        if (wasEmpty)
            QTimer::singleShot(0, this, [self = QPointer<GraphView>(this)] {
                if (self)
                    self->fit(false);
            });
    }
}

// Only observes: the resize still goes on to the area itself, as the base class result is
// returned.
bool GraphView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvasArea && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

// A new width may cross the phone breakpoint, which changes the list toggle, the default mode and
// the minimap, so the toolbar and the body are both refreshed.
void GraphView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshChrome();
    refreshBody();
}

void GraphView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshBody();
}

void GraphView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is used up only while there is a selection to clear. Otherwise it goes to the
        // base class, so a surrounding widget can still react to it.
        if (m_selected) {
            select(std::nullopt);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace kv::graph
