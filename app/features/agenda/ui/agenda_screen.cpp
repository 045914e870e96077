#include "features/agenda/ui/agenda_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

#include "features/agenda/logic/agenda_requests.h"
#include "features/agenda/logic/lost_answer.h"
#include "features/agenda/ui/agenda_day_list.h"
#include "features/agenda/ui/agenda_list_view.h"
#include "features/agenda/ui/agenda_paint.h"
#include "features/agenda/ui/agenda_sidebar.h"
#include "features/agenda/ui/event_editor.h"
#include "features/agenda/ui/month_grid_view.h"
#include "features/agenda/ui/team_schedule_view.h"
#include "features/agenda/ui/time_grid_view.h"
#include "features/workspace/logic/dossier_opener.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/list_menu.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/calendar.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/date_skeleton.h"
#include "util/user_failure.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {

constexpr std::chrono::seconds kDeletedFor{3};
constexpr std::chrono::seconds kRepaintEvery{60};
// From this window width the sidebar shows.
constexpr int kSidebarFrom = 960;
// Below this window width a month cell's click also opens the day's sheet.
constexpr int kDaySheetBelow = 1100;
// The tab of a dossier where a deadline leads.
// The toolbar band: its insets around the controls (the sides narrower on a phone) and its
// 1 px rule at the bottom.
constexpr int kBandV = 8;
constexpr int kBandSide = 14;
constexpr int kBandSidePhone = 6;
constexpr int kBandRule = 1;
// The thin loading bar, and the room it keeps while nothing loads.
constexpr int kLoadingHeight = 2;
// The crossed-out cloud over a failed load's message.
constexpr int kErrorIcon = 40;
// The least the wide row's title keeps before the views give up their words for their icons.
constexpr int kTitleRoom = 240;
// The middle row: its gaps around the title, the deadlines and the views, the smaller one after
// the member filter, and the least its title keeps before the row gives up a control.
constexpr int kMiddleGap = 10;
constexpr int kMiddleMemberGap = 8;
constexpr int kMiddleTitleRoom = 100;

// The toolbar's band: the surface colour with a rule in the line colour along its bottom.
class ToolbarBand : public QWidget {
public:
    explicit ToolbarBand(QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"agendaToolbar"_s);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.fillRect(rect(), pal.surface());
        p.fillRect(QRect(0, height() - kBandRule, width(), kBandRule), pal.border());
    }
};

// A 1 px line in the palette's line colour across its width.
class LineRule : public QWidget {
public:
    explicit LineRule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::current().border()); }
};

// A phone's row of the views and the deadlines: when it is wider than the window it scrolls
// sideways, under a mouse's wheel too, and takes a scroll bar's height more only then.
class SidewaysRow : public QScrollArea {
public:
    explicit SidewaysRow(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }
    // Its height for `room` pixels across.
    void fitTo(int room)
    {
        if (!widget())
            return;
        const bool scrolls = widget()->minimumSizeHint().width() > room;
        setFixedHeight(widget()->sizeHint().height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        QScrollBar* bar = horizontalScrollBar();
        if (bar->maximum() == 0 || event->angleDelta().y() == 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        bar->setValue(bar->value() - event->angleDelta().y() * bar->singleStep() / 40);
        event->accept();
    }
};

// The deadlines' switch with its label: a tap on the label, or anywhere around the switch,
// flips the deadlines as the switch does.
class TapArea : public QWidget {
public:
    TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QToolButton* chevron(const QString& name, QStringView icon, const QString& tipKey, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(makeIcon(icon, PaletteRole::ink));
    b->setToolTip(Strings::of(tipKey));
    b->setAutoRaise(true);
    return b;
}

} // namespace

AgendaScreen::AgendaScreen(ApiClient& api, ScreenScope scope, QString firm, std::vector<Company> companies, Now now,
                           TickerFactory ticker, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(scope), m_firm(std::move(firm)), m_companies(std::move(companies)),
      m_now(std::move(now))
{
    setObjectName(u"AgendaScreen"_s);
    m_state = AgendaState::startingOn(wallNow().date, AgendaView::week);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The title bar: the way back to the dossier list, the title, a refresh.
    auto* titleBar = new QHBoxLayout();
    titleBar->setContentsMargins(12, 8, 12, 8);
    m_back = chevron(u"agendaBack"_s, u"arrow_back", u"dbar.back"_s, this);
    connect(m_back, &QToolButton::clicked, this, [this] { leave(); });
    titleBar->addWidget(m_back);
    auto* heading = new QLabel(Strings::of(u"ag.title"_s), this);
    heading->setObjectName(u"agendaHeading"_s);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    titleBar->addWidget(heading, 1);
    auto* refresh = chevron(u"agendaRefresh"_s, u"refresh", u"ag.refresh"_s, this);
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    titleBar->addWidget(refresh);
    outer->addLayout(titleBar);
    m_keys = new ShortcutScope(this, {{u"close"_s, [this] { leave(); }}});

    // Below the title bar: the sidebar of wide windows, beside a column of the toolbar, the
    // loading bar and the view.
    auto* body = new QHBoxLayout();
    body->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    m_band = new ToolbarBand(this);
    m_bandRows = new QVBoxLayout(m_band);
    m_bandRows->setContentsMargins(kBandSide, kBandV, kBandSide, kBandV + kBandRule);
    m_bandRows->setSpacing(6);
    column->addWidget(m_band);

    auto* bar = new QHBoxLayout();
    m_navRow = bar;
    bar->setSpacing(0);
    m_prev = chevron(u"agendaPrev"_s, u"chevron_left", u"ag.prev"_s, this);
    m_today = makeButton(u"agendaToday"_s, ButtonVariant::Outlined, this);
    m_today->setText(Strings::of(u"ag.today"_s));
    m_next = chevron(u"agendaNext"_s, u"chevron_right", u"ag.next"_s, this);
    connect(m_prev, &QToolButton::clicked, this, [this] { shift(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { shift(1); });
    connect(m_today, &QPushButton::clicked, this, [this] { goToday(); });
    m_title = new ElidedLabel({}, this);
    m_title->setObjectName(u"agendaTitle"_s);
    // Queued: the theme publishes its palette before it installs its fonts. Its fonts change the
    // controls' widths, and with them what the toolbar's rows hold.
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, this,
        [this] {
            measureViews();
            placeControls();
        },
        Qt::QueuedConnection);
    m_new = makeButton(u"agendaNew"_s, ButtonVariant::Filled, this);
    m_new->setText(Strings::of(u"ag.new"_s));
    m_new->setIcon(makeIcon(u"add", PaletteRole::onAccent));
    connect(m_new, &QPushButton::clicked, this, [this] {
        createAt({m_state.selectedDay, 0}, m_state.proposedAssignee());
    });

    m_views = new SegmentedControl(this);
    m_views->setObjectName(u"agendaViews"_s);
    const auto viewSegments = [this] {
        m_views->setSegments({
            {QVariant(int(AgendaView::day)),
             Strings::of(u"ag.view.day"_s),
             makeIcon(u"view_day", PaletteRole::inkMuted),
             {},
             {}},
            {QVariant(int(AgendaView::week)),
             Strings::of(u"ag.view.week"_s),
             makeIcon(u"view_week", PaletteRole::inkMuted),
             {},
             {}},
            {QVariant(int(AgendaView::month)),
             Strings::of(u"ag.view.month"_s),
             makeIcon(u"calendar_view_month", PaletteRole::inkMuted),
             {},
             {}},
            {QVariant(int(AgendaView::team)),
             Strings::of(u"ag.view.team"_s),
             makeIcon(u"groups", PaletteRole::inkMuted),
             {},
             Strings::of(u"ag.view.team_hint"_s)},
            {QVariant(int(AgendaView::list)),
             Strings::of(u"ag.view.list"_s),
             makeIcon(u"view_agenda", PaletteRole::inkMuted),
             {},
             {}},
        });
    };
    viewSegments();
    connect(m_views, &SegmentedControl::changeRequested, this,
            [this](const QVariant& v) { setView(static_cast<AgendaView>(v.toInt())); });
    m_bandRows->addLayout(bar);
    // On a phone the views and the deadlines go on a row of their own that scrolls sideways,
    // the member filter on one below it.
    auto* phoneRow = new SidewaysRow(this);
    phoneRow->setObjectName(u"agendaPhoneRow"_s);
    auto* phoneRowContent = new QWidget(phoneRow);
    m_phoneViewsRow = new QHBoxLayout(phoneRowContent);
    m_phoneViewsRow->setContentsMargins(0, 0, 0, 0);
    m_phoneViewsRow->setSpacing(8);
    m_phoneViewsRow->addStretch(1);
    phoneRow->setWidget(phoneRowContent);
    phoneRowContent->setAutoFillBackground(false); // which the scroll area turned on
    phoneRow->hide();
    m_phoneRow = phoneRow;
    m_bandRows->addWidget(phoneRow);
    m_phoneMemberRow = new QHBoxLayout();
    m_phoneMemberRow->addStretch(1);
    m_bandRows->addLayout(m_phoneMemberRow);
    bar = new QHBoxLayout();
    // Room for the chosen segment's bolder words.
    measureViews();
    bar->addWidget(m_views);
    bar->addStretch(1);

    auto* deadlines = new TapArea([this] { setShowDeadlines(!m_state.showDeadlines); }, this);
    deadlines->setObjectName(u"agendaDeadlinesArea"_s);
    m_deadlinesArea = deadlines;
    deadlines->setToolTip(Strings::of(u"ag.deadlines_hint"_s));
    auto* dl = new QHBoxLayout(deadlines);
    dl->setContentsMargins(6, 0, 6, 0);
    m_deadlines = new KvSwitch(deadlines);
    m_deadlines->setObjectName(u"agendaDeadlines"_s);
    connect(m_deadlines, &KvSwitch::toggleRequested, this, [this](bool on) { setShowDeadlines(on); });
    dl->addWidget(m_deadlines);
    auto* deadlinesLabel = new QLabel(Strings::of(u"ag.deadlines"_s), deadlines);
    dl->addWidget(deadlinesLabel);
    bar->addWidget(deadlines);

    m_member = new QComboBox(this);
    m_member->setObjectName(u"agendaMember"_s);
    m_member->setToolTip(Strings::of(u"ag.filter_member"_s));
    m_member->setFixedWidth(190);
    connect(m_member, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_member->itemData(index);
        setMemberFilter(v.isValid() ? std::optional<std::int64_t>(v.toLongLong()) : std::nullopt);
    });
    bar->addWidget(m_member);
    m_bandRows->addLayout(bar);
    m_filterRow = bar;
    // Where the deadlines and the member filter go when the views leave them no room beside.
    m_filterRowBelow = new QHBoxLayout();
    m_filterRowBelow->addStretch(1);
    m_bandRows->addLayout(m_filterRowBelow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"agendaLoading"_s);
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(kLoadingHeight);
    m_progress->setTextVisible(false);
    // Hidden, it keeps its room: the view does not jump as loads start and end.
    QSizePolicy keepRoom = m_progress->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepRoom);
    column->addWidget(m_progress);

    // In the middle of the view's place: the crossed-out cloud, the failure and the retry.
    m_errorPanel = new QWidget(this);
    m_errorPanel->setObjectName(u"agendaError"_s);
    auto* el = new QVBoxLayout(m_errorPanel);
    el->setContentsMargins(24, 24, 24, 24);
    el->setSpacing(0);
    el->addStretch(1);
    auto* cloud = new IconMark(icon::cloudOff, PaletteRole::inkMuted, kErrorIcon, m_errorPanel);
    cloud->setObjectName(u"agendaErrorIcon"_s);
    el->addWidget(cloud, 0, Qt::AlignHCenter);
    el->addSpacing(12);
    m_errorText = new QLabel(m_errorPanel);
    m_errorText->setObjectName(u"agendaErrorText"_s);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignHCenter);
    m_errorText->setWordWrap(true);
    el->addWidget(m_errorText);
    el->addSpacing(12);
    auto* retry = makeButton(u"agendaRetry"_s, ButtonVariant::Outlined, m_errorPanel);
    retry->setText(Strings::of(u"ag.retry"_s));
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    el->addWidget(retry, 0, Qt::AlignHCenter);
    el->addStretch(1);
    // A failed load shows in the view's place.
    column->addWidget(m_errorPanel, 1);

    m_sidebar = new AgendaSidebar(*this, this);
    body->addWidget(m_sidebar);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(u"agendaViewStack"_s);
    m_grid = new TimeGridView(*this, m_stack);
    // The month: the grid alone, or on a phone the small grid over the selected day's list.
    m_monthPage = new QWidget(m_stack);
    auto* monthColumn = new QVBoxLayout(m_monthPage);
    monthColumn->setContentsMargins(0, 0, 0, 0);
    monthColumn->setSpacing(0);
    m_month = new MonthGridView(*this, m_monthPage);
    monthColumn->addWidget(m_month, 1);
    m_monthRule = new LineRule(m_monthPage);
    m_monthRule->setObjectName(u"agendaMonthRule"_s);
    monthColumn->addWidget(m_monthRule);
    m_monthDay = new AgendaDayList(*this, m_monthPage);
    monthColumn->addWidget(m_monthDay, 1);
    m_listScroll = new QScrollArea(m_stack);
    m_listScroll->setObjectName(u"agendaListScroll"_s);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_list = new AgendaListView(*this, m_listScroll);
    m_listScroll->setWidget(m_list);
    // A phone's week: a card per day rather than seven narrow columns of hours.
    m_weekScroll = new QScrollArea(m_stack);
    m_weekScroll->setWidgetResizable(true);
    m_weekScroll->setFrameShape(QFrame::NoFrame);
    m_weekList = new AgendaListView(*this, m_weekScroll);
    m_weekList->setObjectName(u"agendaWeekList"_s);
    m_weekScroll->setWidget(m_weekList);
    m_teamScroll = new QScrollArea(m_stack);
    m_teamScroll->setWidgetResizable(true);
    m_teamScroll->setFrameShape(QFrame::NoFrame);
    m_team = new TeamScheduleView(*this, m_teamScroll);
    m_teamScroll->setWidget(m_team);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_monthPage);
    m_stack->addWidget(m_listScroll);
    m_stack->addWidget(m_teamScroll);
    m_stack->addWidget(m_weekScroll);
    column->addWidget(m_stack, 1);
    body->addLayout(column, 1);
    outer->addLayout(body, 1);

    // On a phone the new-event button floats over the views' bottom right corner.
    m_fab = makeButton(u"agendaFab"_s, ButtonVariant::Filled, this);
    m_fab->setIcon(makeIcon(u"add", PaletteRole::onAccent));
    m_fab->setIconSize(QSize(24, 24));
    m_fab->setFixedSize(56, 56);
    m_fab->setToolTip(Strings::of(u"ag.new"_s));
    m_fab->hide();
    connect(m_fab, &QPushButton::clicked, this, [this] {
        createAt({m_state.selectedDay, 0}, m_state.proposedAssignee());
    });

    QPointer<AgendaScreen> self(this);
    m_query = new LiveQuery<LoadedAgenda>(
        [self]() -> QCoro::Task<LoadedAgenda> {
            if (!self)
                co_return LoadedAgenda{};
            const DayRange range = self->m_state.range();
            const bool deadlinesToo = self->m_state.showDeadlines;
            ApiClient& api = self->m_api;
            const QString firm = self->m_firm;
            const QString zone = self->zone();
            const WallTime now = self->wallNow();
            Json answer = co_await api.calendar().calendar(firm, range.from, range.to, deadlinesToo);
            LoadedAgenda loaded = readCalendar(std::move(answer), zone, now);
            if (loaded.leftOut > 0)
                qCWarning(lcUi).noquote()
                    << u"agenda: %1 items of the answer could not be read and are left out"_s.arg(loaded.leftOut);
            co_return loaded;
        },
        {}, this);
    connect(m_query, &LiveQueryBase::changed, this, [this] {
        if (m_query->value() && !m_query->error()) {
            m_items = m_query->value()->items;
            m_members = m_query->value()->members;
        }
        rebuild();
    });

    m_ticker = ticker ? ticker() : std::make_unique<QtTicker>();
    connect(m_ticker.get(), &Ticker::tick, this, [this] {
        if (isVisible() && (m_state.view == AgendaView::day || m_state.view == AgendaView::week))
            refreshViews();
    });
    m_ticker->start(kRepaintEvery);

    // A language chosen while the agenda is open words what stays for its life again; the
    // views, the title and the member filter are made again from what is loaded.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this,
            [this, viewSegments, heading, refresh, retry, deadlines, deadlinesLabel] {
                m_back->setToolTip(Strings::of(u"dbar.back"_s));
                heading->setText(Strings::of(u"ag.title"_s));
                refresh->setToolTip(Strings::of(u"ag.refresh"_s));
                m_prev->setToolTip(Strings::of(u"ag.prev"_s));
                m_next->setToolTip(Strings::of(u"ag.next"_s));
                m_today->setText(Strings::of(u"ag.today"_s));
                m_new->setText(Strings::of(u"ag.new"_s));
                m_fab->setToolTip(Strings::of(u"ag.new"_s));
                retry->setText(Strings::of(u"ag.retry"_s));
                deadlines->setToolTip(Strings::of(u"ag.deadlines_hint"_s));
                deadlinesLabel->setText(Strings::of(u"ag.deadlines"_s));
                m_member->setToolTip(Strings::of(u"ag.filter_member"_s));
                viewSegments();
                // The views' room measured again with their words in this language.
                measureViews();
                rebuild();
            });
    rebuild();
}

AgendaScreen::~AgendaScreen()
{
    if (m_query)
        m_query->dispose();
}

QString AgendaScreen::zone() const { return Session::zoneOf(m_scope.session()); }

WallTime AgendaScreen::wallNow() const { return wallTimeOf(zone(), nowFrom(m_now)); }

bool AgendaScreen::loading() const { return m_query && m_query->loading(); }

void AgendaScreen::load()
{
    if (m_query)
        m_query->run();
    rebuild();
}

void AgendaScreen::leave()
{
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this); route && route->kind() == RouteKind::page)
            route->close();
}

void AgendaScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AgendaScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Over the dossier list the page offers the way back.
    const Navigator* nav = Navigator::of(this);
    m_back->setVisible(nav && nav->depth() > 1);
    if (m_viewChosen)
        return;
    m_viewChosen = true;
    // A phone-sized window opens on today alone; the choice stays whatever the window does later.
    m_state.view = Responsive::isPhone(this) ? AgendaView::day : AgendaView::week;
    m_state.anchor = m_state.selectedDay;
    load();
}

void AgendaScreen::shift(int step)
{
    m_state.shift(step);
    load();
}

void AgendaScreen::goToday()
{
    m_state.goToday(wallNow().date);
    load();
}

void AgendaScreen::setView(AgendaView view)
{
    if (m_state.view == AgendaView::day || m_state.view == AgendaView::week)
        m_gridScroll = m_grid->scrollOffset();
    // The day and the week grid share one scroll position; another view gives it back on return.
    m_gridShown = m_gridShown && (view == AgendaView::day || view == AgendaView::week);
    m_state.setView(view);
    load();
}

void AgendaScreen::setMemberFilter(std::optional<std::int64_t> filter)
{
    m_state.memberFilter = filter;
    rebuild();
}

void AgendaScreen::goToDay(QDate day)
{
    m_state.goTo(day);
    load();
}

void AgendaScreen::toggleKind(const QString& kind)
{
    if (!m_state.hiddenKinds.remove(kind))
        m_state.hiddenKinds.insert(kind);
    rebuild();
}

void AgendaScreen::shiftMiniMonth(int step)
{
    m_state.shiftMiniMonth(step);
    rebuild();
}

bool AgendaScreen::wide() const { return window() && window()->width() >= kSidebarFrom; }

bool AgendaScreen::phone() const { return Responsive::isPhone(this); }

void AgendaScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
    // Across 720 px the week and the month change form.
    if (phone() != m_phoneShown) {
        m_phoneShown = phone();
        refreshViews();
    }
}

// The views' widths with their words (and room for the chosen segment's bolder words) and
// with their icons alone, and the new-event button's with its words and with its plus alone,
// which the rows are fitted with.
void AgendaScreen::measureViews()
{
    const QString newText = Strings::of(u"ag.new"_s);
    m_new->setText(newText);
    m_newWithWords = m_new->sizeHint().width();
    m_new->setText({});
    m_newPlusWidth = m_new->sizeHint().width();
    m_new->setText(newText);
    const bool iconsOnly = m_views->iconsOnly();
    m_views->setMinimumWidth(0);
    m_views->setIconsOnly(true);
    m_viewsIconsWidth = m_views->sizeHint().width();
    m_views->setIconsOnly(false);
    m_viewsWithWords = m_views->sizeHint().width();
    m_views->setMinimumWidth(m_viewsWithWords + 48);
    m_views->setIconsOnly(iconsOnly);
}

void AgendaScreen::placeControls()
{
    // From 960 px the sidebar holds the new-event button, the deadlines and the team: the
    // toolbar keeps the navigation, the title and the views.
    const bool sidebar = wide();
    const bool onPhone = phone();
    m_sidebar->setVisible(sidebar);
    m_new->setVisible(!sidebar && !onPhone);
    m_fab->setVisible(onPhone);
    if (m_fab->isVisibleTo(this)) {
        m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
        m_fab->raise();
    }
    const bool member = !sidebar && m_member->count() >= 4; // the whole team, two members, nobody
    const Band band = onPhone ? Band::phone : sidebar ? Band::wide : Band::middle;
    const MiddleFit fit = band == Band::middle ? middleFit(member) : MiddleFit::twoRows;
    const Arrangement arrangement{band, fit != MiddleFit::twoRows, member};
    if (arrangement != m_arranged)
        arrangeBand(arrangement);
    else
        styleTitle();
    // A plus alone says what it does in its tooltip.
    const bool plus = fit == MiddleFit::plusOneRow;
    m_new->setText(plus ? QString() : Strings::of(u"ag.new"_s));
    m_new->setToolTip(plus ? Strings::of(u"ag.new"_s) : QString());
    // A widget goes to `row` at `at`, out of whichever row held it.
    const auto place = [this](QHBoxLayout* row, int at, QWidget* widget) {
        if (row->indexOf(widget) >= 0)
            return;
        for (QHBoxLayout* other : {m_navRow, m_filterRow, m_filterRowBelow, m_phoneViewsRow, m_phoneMemberRow})
            other->removeWidget(widget);
        row->insertWidget(at, widget);
    };
    if (!sidebar) {
        m_views->setIconsOnly(false);
        m_views->setMinimumWidth(m_viewsWithWords + 48);
    }
    if (onPhone) {
        // First the navigation and the title; below, the views and the deadlines, scrolling
        // sideways when they do not fit; then the member filter.
        place(m_phoneViewsRow, 0, m_views);
        place(m_phoneViewsRow, 1, m_deadlinesArea);
        place(m_phoneMemberRow, 0, m_member);
    } else if (sidebar) {
        // One row: the views end the navigation's row, with their words while the title keeps
        // room beside them.
        place(m_navRow, m_navRow->count(), m_views);
        const QMargins inside = m_bandRows->contentsMargins();
        const int lead = m_today->sizeHint().width() + m_prev->sizeHint().width() + m_next->sizeHint().width() + 2 * 8;
        const int room = width() - m_sidebar->width() - inside.left() - inside.right() - lead;
        const bool words = room - m_viewsWithWords >= kTitleRoom;
        m_views->setIconsOnly(!words);
        m_views->setMinimumWidth(words ? m_viewsWithWords : m_viewsIconsWidth);
    } else if (arrangement.oneRow) {
        // The one row arrangeBand laid out: the views give up their words first, then the
        // new-event button, when the row would leave the title too little room with them.
        const bool icons = fit != MiddleFit::wordsOneRow;
        m_views->setIconsOnly(icons);
        m_views->setMinimumWidth(icons ? m_viewsIconsWidth : m_viewsWithWords + 48);
    } else {
        place(m_filterRow, 0, m_views);
        // Beside the views while they fit, else on a row below.
        const QMargins inside = m_bandRows->contentsMargins();
        const int gaps = std::max(0, m_filterRow->spacing()) * (member ? 2 : 1);
        const int beside =
            m_views->minimumWidth() + m_deadlinesArea->sizeHint().width() + (member ? m_member->width() : 0) + gaps;
        QHBoxLayout* const row = beside <= width() - inside.left() - inside.right() ? m_filterRow : m_filterRowBelow;
        const int at = row == m_filterRow ? 2 : 0; // after the views and their stretch
        place(row, at, m_deadlinesArea);
        place(row, at + 1, m_member);
    }
    // Moving between rows may have hidden them.
    m_views->setVisible(true);
    m_deadlinesArea->setVisible(!sidebar);
    m_member->setVisible(member);
    m_phoneRow->setVisible(onPhone);
    if (onPhone) {
        const QMargins inside = m_bandRows->contentsMargins();
        static_cast<SidewaysRow*>(m_phoneRow)->fitTo(width() - inside.left() - inside.right());
    }
}

// Whether a window between the phone's and the sidebar's widths holds every control on one row:
// the navigation, the title with room to read, the member filter, the deadlines, the views (with
// their words, else their icons) and the new-event button (with its words, else its plus).
AgendaScreen::MiddleFit AgendaScreen::middleFit(bool member) const
{
    const int room = width() - 2 * kBandSide;
    const int fixed = m_prev->sizeHint().width() + m_today->sizeHint().width() + m_next->sizeHint().width() + kMiddleGap
                      + kMiddleTitleRoom + (member ? m_member->width() + kMiddleMemberGap : 0)
                      + m_deadlinesArea->sizeHint().width() + kMiddleGap + kMiddleGap + m_newWithWords;
    if (fixed + m_viewsWithWords + 48 <= room)
        return MiddleFit::wordsOneRow;
    if (fixed + m_viewsIconsWidth <= room)
        return MiddleFit::iconsOneRow;
    if (fixed - m_newWithWords + m_newPlusWidth + m_viewsIconsWidth <= room)
        return MiddleFit::plusOneRow;
    return MiddleFit::twoRows;
}

// The band's first row and its insets for one layout. Wide: today, previous and next, the title
// and the views; middle on one row: previous, today and next, the title, the member filter, the
// deadlines, the views and the new-event button; middle on two rows: the first row ends with the
// title and the new-event button, the rest goes below; phone: the navigation and a smaller title.
void AgendaScreen::arrangeBand(const Arrangement& arrangement)
{
    m_arranged = arrangement;
    const Band band = arrangement.band;
    const int side = band == Band::phone ? kBandSidePhone : kBandSide;
    m_bandRows->setContentsMargins(side, kBandV, side, kBandV + kBandRule);
    while (QLayoutItem* item = m_navRow->takeAt(0)) {
        if (QWidget* w = item->widget(); w == m_views || w == m_deadlinesArea || w == m_member)
            w->hide(); // placed again below or by the caller
        delete item;   // a widget's item or a gap; the widgets stay
    }
    if (band == Band::wide) {
        m_navRow->addWidget(m_today);
        m_navRow->addSpacing(8);
        m_navRow->addWidget(m_prev);
        m_navRow->addWidget(m_next);
        m_navRow->addSpacing(8);
    } else {
        m_navRow->addWidget(m_prev);
        m_navRow->addWidget(m_today);
        m_navRow->addWidget(m_next);
        m_navRow->addSpacing(band == Band::phone ? 4 : kMiddleGap);
    }
    m_navRow->addWidget(m_title, 1);
    if (band == Band::middle) {
        if (arrangement.oneRow) {
            for (QHBoxLayout* other : {m_filterRow, m_filterRowBelow, m_phoneViewsRow, m_phoneMemberRow})
                for (QWidget* w : {static_cast<QWidget*>(m_views), m_deadlinesArea, static_cast<QWidget*>(m_member)})
                    other->removeWidget(w);
            if (arrangement.member) {
                m_navRow->addWidget(m_member);
                m_navRow->addSpacing(kMiddleMemberGap);
            }
            m_navRow->addWidget(m_deadlinesArea);
            m_navRow->addSpacing(kMiddleGap);
            m_navRow->addWidget(m_views);
        }
        m_navRow->addSpacing(kMiddleGap);
        m_navRow->addWidget(m_new);
    }
    // Leading the wide row, today is a roomier pill.
    setButtonPill(m_today, band == Band::wide);
    styleTitle();
}

// The title's size and weight for the layout shown; a new theme's fonts replace them, so they
// are set again after each.
void AgendaScreen::styleTitle()
{
    const Band band = m_arranged.band;
    const int size = band == Band::wide ? 21 : band == Band::middle ? 18 : 16;
    const QFont::Weight weight = band == Band::wide ? QFont::Medium : QFont::Bold;
    if (m_title->font().pixelSize() == size && m_title->font().weight() == weight)
        return;
    QFont tf = m_title->font();
    tf.setPixelSize(size);
    tf.setWeight(weight);
    m_title->setFont(tf);
}

void AgendaScreen::setShowDeadlines(bool on)
{
    m_state.showDeadlines = on;
    load();
}

void AgendaScreen::rebuild()
{
    m_title->setFullText(m_state.title(agendaui::formattingLocale()));
    m_views->setValue(int(m_state.view));
    m_deadlines->setValue(m_state.showDeadlines);
    m_progress->setVisible(loading());
    const bool failed = m_query && m_query->error() && !loading();
    m_errorPanel->setVisible(failed);
    m_stack->setVisible(!failed);
    if (failed) {
        const QString text = failureText(m_query->error());
        m_errorText->setText(text.isEmpty() ? Strings::of(u"ag.error"_s) : text);
    }
    const auto members = readMembers(m_members);
    {
        const QSignalBlocker block(m_member);
        m_member->clear();
        // A person in front of whichever choice the field shows.
        const QIcon person = makeIcon(icon::person, PaletteRole::inkMuted);
        m_member->addItem(person, Strings::of(u"ag.all_team"_s), QVariant());
        for (const Member& m : members)
            m_member->addItem(person, m.me ? m.name + u" ("_s + Strings::of(u"ag.me"_s) + u')' : m.name,
                              QVariant::fromValue(m.id));
        m_member->addItem(person, Strings::of(u"ag.unassigned"_s), QVariant::fromValue<qlonglong>(kUnassigned));
        const int index = m_state.memberFilter ? m_member->findData(QVariant::fromValue(*m_state.memberFilter)) : 0;
        m_member->setCurrentIndex(std::max(index, 0));
    }
    placeControls();
    m_sidebar->refresh(m_items, members, wallNow().date);
    refreshViews();
    if (m_daySheet)
        m_daySheet->setContent(m_state, m_items, m_daySheet->dayList()->day());
    traceShown();
}

// What the screen shows, for the end-to-end runs: the view and its days, the events and
// deadlines its filters let through (done ones counted apart), and whether a load is running.
void AgendaScreen::traceShown()
{
    if (!lcUi().isDebugEnabled())
        return;
    static const char* const views[] = {"day", "week", "month", "team", "list"};
    const DayRange range = m_state.range();
    int events = 0;
    int deadlines = 0;
    int done = 0;
    for (const AgendaItem& item : m_items) {
        if (!m_state.matchesMember(item) || m_state.hiddenKinds.contains(item.kind()))
            continue;
        bool shown = false;
        for (QDate d = range.from; d <= range.to && !shown; d = d.addDays(1))
            shown = item.coversDay(d);
        if (!shown)
            continue;
        ++(item.isDeadline() ? deadlines : events);
        done += item.done() && !item.isDeadline() ? 1 : 0;
    }
    const QString member = !m_state.memberFilter ? u"all"_s : QString::number(*m_state.memberFilter);
    const QString line = u"agenda shown %1 %2 %3 events %4 done %5 deadlines %6 member %7 %8"_s.arg(
        QString::fromLatin1(views[int(m_state.view)]), range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate),
        QString::number(events), QString::number(done), QString::number(deadlines), member,
        loading() ? u"loading"_s : u"ready"_s);
    if (line == m_lastTrace)
        return;
    m_lastTrace = line;
    qCDebug(lcUi).noquote() << line;
}

void AgendaScreen::refreshViews()
{
    m_phoneShown = phone();
    const WallTime now = wallNow();
    switch (m_state.view) {
    case AgendaView::day:
    case AgendaView::week: {
        if (m_state.view == AgendaView::week && phone()) {
            m_weekList->setContent({.state = m_state,
                                    .items = m_items,
                                    .loading = loading(),
                                    .form = AgendaListView::Form::week,
                                    .today = now.date});
            m_stack->setCurrentWidget(m_weekScroll);
            break;
        }
        std::vector<QDate> days;
        if (m_state.view == AgendaView::day)
            days.push_back(m_state.anchor);
        else
            for (int i = 0; i < 7; ++i)
                days.push_back(m_state.range().from.addDays(i));
        m_grid->setContent({days, m_state, m_items, now.date, now});
        m_stack->setCurrentWidget(m_grid);
        if (!m_gridShown) {
            m_gridShown = true;
            m_grid->setScrollOffset(m_gridScroll);
        }
        break;
    }
    case AgendaView::month: {
        const bool compact = phone();
        m_month->setContent({m_state, m_items, now.date, compact});
        m_month->setMinimumHeight(compact ? m_month->minimumSizeHint().height() : 0);
        m_month->setMaximumHeight(compact ? m_month->minimumSizeHint().height() : QWIDGETSIZE_MAX);
        m_monthRule->setVisible(compact);
        m_monthDay->setVisible(compact);
        if (compact)
            m_monthDay->setContent(m_state, m_items, m_state.selectedDay);
        m_stack->setCurrentWidget(m_monthPage);
        break;
    }
    case AgendaView::team:
        m_team->setContent({m_state, m_items, readMembers(m_members), now.date});
        m_stack->setCurrentWidget(m_teamScroll);
        break;
    case AgendaView::list:
        m_list->setContent({m_state, m_items, loading()});
        m_stack->setCurrentWidget(m_listScroll);
        break;
    }
}

// ---- actions ---------------------------------------------------------------------------

void AgendaScreen::openItem(const AgendaItem& item)
{
    if (item.isDeadline()) {
        if (const auto token = item.companyToken())
            launch(openDossier(*token, deadlineTab(item)), u"agenda deadline dossier"_s);
        return;
    }
    launch(edit(item, {m_state.selectedDay, 0}, std::nullopt, std::nullopt), u"agenda edit"_s);
}

void AgendaScreen::createAt(const WallTime& at, std::optional<std::int64_t> assignee)
{
    launch(edit(std::nullopt, at, assignee, std::nullopt), u"agenda new event"_s);
}

void AgendaScreen::showDay(QDate day)
{
    if (m_state.view == AgendaView::day || m_state.view == AgendaView::week)
        m_gridScroll = m_grid->scrollOffset();
    m_state.view = AgendaView::day;
    m_state.goTo(day);
    load();
}

void AgendaScreen::selectDay(QDate day)
{
    m_state.selectedDay = day;
    rebuild();
    // The full month grid in a window too narrow for a cell to show its day whole: the day's
    // list comes up in a sheet.
    if (m_state.view != AgendaView::month || phone() || !window() || window()->width() >= kDaySheetBelow)
        return;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        return;
    if (const Route* open = m_daySheet ? nav->routeOf(m_daySheet) : nullptr; open && !open->isDone())
        return;
    m_daySheet = new AgendaDaySheet(*this, window()->height());
    m_daySheet->setContent(m_state, m_items, day);
    DialogOptions options;
    options.name = u"agendaDaySheet"_s;
    options.scrollControlled = true;
    nav->open(RouteKind::sheet, m_daySheet, options);
    qCDebug(lcUi).noquote() << u"agenda day sheet %1"_s.arg(day.toString(Qt::ISODate));
}

void AgendaScreen::toggleDone(const AgendaItem& item) { launch(runItemAction(item, u"done"_s), u"agenda done"_s); }

QCoro::Task<void> AgendaScreen::edit(std::optional<AgendaItem> item, WallTime at, std::optional<std::int64_t> assignee,
                                     std::optional<QString> kind)
{
    QPointer<AgendaScreen> self(this);
    EventEditorRequest request{.firm = m_firm,
                               .companies = m_companies,
                               .initialStart = at,
                               .event = std::move(item),
                               .initialAssignee = assignee ? assignee : m_state.proposedAssignee(),
                               .initialCompany = std::nullopt,
                               .initialKind = std::move(kind),
                               .members = readMembers(m_members),
                               .zone = zone()};
    const bool saved = co_await showAgendaEventEditor(this, m_api, std::move(request));
    if (self && saved)
        self->load();
}

QCoro::Task<void> AgendaScreen::createFor(QWidget* context, ApiClient& api, ScreenScope scope, QString firm,
                                          std::vector<Company> companies, Company company)
{
    const QString zone = Session::zoneOf(scope.session());
    EventEditorRequest request{.firm = std::move(firm),
                               .companies = std::move(companies),
                               .initialStart = wallTimeOf(zone, QDateTime::currentDateTimeUtc()),
                               .event = std::nullopt,
                               .initialAssignee = std::nullopt,
                               .initialCompany = company.publicToken,
                               .initialKind = std::nullopt,
                               .members = {},
                               .zone = zone};
    const bool saved = co_await showAgendaEventEditor(context, api, std::move(request));
    (void)saved;
}

QCoro::Task<void> AgendaScreen::openDossier(QString token, std::optional<QString> tab)
{
    // The dossier opens in the scope the agenda was opened in: the same session, dock and offline
    // copy as a dossier opened from the list.
    const auto* opener = FeatureRegistry::find<DossierOpener>(this);
    if (!opener)
        co_return;
    DossierOpening opening{.dossier = DossierToken{std::move(token)}, .tab = std::move(tab), .search = std::nullopt};
    co_await opener->open(this, m_api, m_scope, std::move(opening));
}

void AgendaScreen::itemMenu(const AgendaItem& item, QPoint globalPos)
{
    launch(showItemMenu(item, globalPos), u"agenda menu"_s);
}

QCoro::Task<void> AgendaScreen::showItemMenu(AgendaItem item, QPoint globalPos)
{
    std::vector<ListMenuEntry> entries;
    const auto add = [&](QStringView icon, const QString& key, const QString& value) {
        entries.push_back(ListMenuEntry{value, Strings::of(key), icon});
    };
    if (item.isDeadline()) {
        add(u"event_note", u"ag.obligations"_s, u"company"_s);
    } else {
        add(u"edit", u"ag.edit"_s, u"edit"_s);
        add(u"content_copy", u"ag.duplicate"_s, u"duplicate"_s);
        if (item.done())
            add(u"radio_button_unchecked", u"ag.undone"_s, u"done"_s);
        else
            add(u"check_circle_outline", u"ag.mark_done"_s, u"done"_s);
        ListMenuEntry swatches;
        swatches.height = 36;
        const QString current = json::strOrNull_(json::at(item.data(), "color")).value_or(QString());
        for (const Hue hue : kSwatches) {
            const QString text = hueText(hue);
            swatches.swatches.push_back({u"color:"_s + text, hueColour(hue), text == current});
        }
        entries.push_back(std::move(swatches));
        if (item.companyToken())
            add(u"folder_open", u"cm.open"_s, u"company"_s);
        entries.back().dividerAfter = true;
        add(u"delete_outline", u"ag.delete"_s, u"delete"_s);
        entries.back().destructive = true;
    }
    QPointer<AgendaScreen> self(this);
    const QRect anchor(globalPos, QSize(1, 1));
    ListMenuHeading heading = ListMenuHeading::of(item.title());
    const QString name = u"agendaItemMenu"_s;
    const std::optional<QString> chosen =
        co_await showListMenu(this, anchor, std::move(entries), std::move(heading), -1, name);
    if (self && chosen)
        co_await self->runItemAction(std::move(item), *chosen);
}

QCoro::Task<void> AgendaScreen::runItemAction(AgendaItem item, QString action)
{
    QPointer<AgendaScreen> self(this);
    if (action == u"edit") {
        co_await edit(item, {m_state.selectedDay, 0}, std::nullopt, std::nullopt);
        co_return;
    }
    if (action == u"company") {
        if (const auto token = item.companyToken()) {
            // Named first: g++ 12 destroys a value made by a conditional inside the awaited call twice.
            std::optional<QString> tab = item.isDeadline() ? std::optional(deadlineTab(item)) : std::nullopt;
            co_await openDossier(*token, std::move(tab));
        }
        co_return;
    }
    const auto id = item.id();
    if (action != u"duplicate" && !id)
        co_return;
    const QString firm = m_firm;
    ApiClient& api = m_api;
    std::exception_ptr failure;
    try {
        if (action == u"duplicate") {
            Json body = duplicateBody(item, zone());
            const Json made = co_await api.calendar().createCalendarEvent(firm, std::move(body));
            (void)made;
        } else if (action == u"done") {
            Json body = toggleDoneBody(item);
            const Json changed = co_await api.calendar().updateCalendarEvent(firm, *id, std::move(body));
            (void)changed;
        } else if (action.startsWith(u"color:")) {
            Json body = colourBody(action.mid(6));
            const Json changed = co_await api.calendar().updateCalendarEvent(firm, *id, std::move(body));
            (void)changed;
        } else if (action == u"delete") {
            co_await api.calendar().deleteCalendarEvent(firm, *id);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A delete the network layer sent again after the first was done is told there is none.
    if (failure && (leavesOutcomeOpen(failure) || (action == u"delete" && isNotFound(failure)))) {
        // The service may have done it (a copy made, an event deleted): the agenda is read again
        // so what it shows, and what the menu offers next, is what the service holds.
        MessageBar::show(this, Strings::of(u"ag.action_unconfirmed"_s), kErrorBarColour, agendaui::kFailureFor);
        load();
        co_return;
    }
    if (failure) {
        MessageBar::show(this, failureText(failure), kErrorBarColour, agendaui::kFailureFor);
        co_return;
    }
    load();
    if (action == u"delete")
        MessageBar::show(this, Strings::of(u"ag.deleted"_s), kNeutralBarColour, kDeletedFor);
}

void AgendaScreen::slotMenu(const WallTime& slot, QPoint globalPos)
{
    launch(showSlotMenu(slot, globalPos), u"agenda slot menu"_s);
}

QCoro::Task<void> AgendaScreen::showSlotMenu(WallTime slot, QPoint globalPos)
{
    const QLocale locale = agendaui::formattingLocale();
    ListMenuHeading heading = ListMenuHeading::of(formatSkeleton(locale, DateSkeleton::MMMEd, slot.date) + u' '
                                                  + formatSkeleton(locale, DateSkeleton::Hm, slot.date, slot.minute));
    std::vector<ListMenuEntry> entries;
    for (const char16_t* kind : kEventKinds) {
        const QString k = QString::fromUtf16(kind);
        entries.push_back(ListMenuEntry{k, Strings::of(u"ag.kind."_s + k), kindIcon(k)});
    }
    QPointer<AgendaScreen> self(this);
    const QRect anchor(globalPos, QSize(1, 1));
    const QString name = u"agendaSlotMenu"_s;
    const std::optional<QString> chosen =
        co_await showListMenu(this, anchor, std::move(entries), std::move(heading), -1, name);
    if (self && chosen)
        co_await self->edit(std::nullopt, slot, self->m_state.proposedAssignee(), *chosen);
}

} // namespace kv
