/*
 * Shows a dossier's quality report as a score summary, a filter bar and a list of check cards. A
 * LiveQuery fetches the report and LiveResults calls buildPage with it, which stores it in
 * m_report and builds the page. Changing the filter or unfolding a detail fetches nothing:
 * fillList makes the cards again from m_report, m_filter and m_expanded, keeping the scroll
 * position and the keyboard focus. Those members belong to the view, not the page, so they outlast
 * a rerun or a change of theme. A click on a card goes through open, to the duplicates dialog or
 * to another tab.
 */
#include "features/compliance/ui/quality_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/compliance/ui/duplicate_pairs_dialog.h"
#include "kit/controls/buttons.h"
#include "kit/controls/live_results.h"
#include "kit/controls/motion.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/reports.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace quality;

namespace {

constexpr int kRingSize = 84;
constexpr int kRingStroke = 7;
constexpr int kRingMs = 720;
// Delay added per card within a section: the first starts at once, the third after 60 ms.
constexpr int kCardStaggerMs = 30;
constexpr int kSeverityIcon = 22;
constexpr double kTintAlpha = 0.12;
// Lighter under the count's figure, so the tone stays readable on it in the light themes.
constexpr double kCountTintAlpha = 0.05;
// detailPanel adds 0.5 to this, so the panel's background is painted at 0.85.
constexpr double kDetailTintAlpha = 0.35;

QColor tinted(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The score as a ring that fills to its share of the checks.
class ScoreRing : public QWidget {
public:
    // With reduced motion the ring starts at its final share and no animation is made. Otherwise
    // m_shown runs from 0 to the ratio and each step repaints; the caption shows the final score
    // from the start.
    ScoreRing(double ratio, QString caption, QColor colour, QWidget* parent = nullptr)
        : QWidget(parent), m_ratio(ratio), m_caption(std::move(caption)), m_colour(colour)
    {
        setObjectName(u"qualityRing"_s);
        setFixedSize(kRingSize, kRingSize);
        // The figure is painted, not held by a label, so a screen reader gets it from here.
        setAccessibleName(m_caption);
        if (Motion::reduced()) {
            m_shown = m_ratio;
            return;
        }
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(m_ratio);
        animation->setDuration(Motion::of(kRingMs));
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // A fast start that settles slowly: both control points sit early in time (0.2) but near
        // the end in value (0.8 and 1.0). The last point must be (1, 1) for the ring to end on its
        // ratio.
        curve.addCubicBezierSegment({0.2, 0.8}, {0.2, 1.0}, {1.0, 1.0});
        animation->setEasingCurve(curve);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shown = v.toDouble();
            update();
        });
        // The animation frees itself when it ends; being a child of the ring, it also goes with
        // the ring if the page is replaced halfway.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QString caption() const { return m_caption; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the box is drawn in by half the stroke, 3.5 px a
        // side; otherwise the ring's outer edge would be cut off by the widget.
        const QRectF box =
            QRectF(rect()).adjusted(kRingStroke / 2.0, kRingStroke / 2.0, -kRingStroke / 2.0, -kRingStroke / 2.0);
        p.setPen(QPen(tinted(m_colour, kTintAlpha), kRingStroke));
        p.drawEllipse(box);
        p.setPen(QPen(m_colour, kRingStroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 90 * 16 puts the beginning at the top, and the minus sign makes it run clockwise: a
        // share of 0.75 spans -4320, three quarters of the circle.
        p.drawArc(box, 90 * 16, -int(360 * 16 * m_shown));
        QFont font = TextStyles::font(TextStyle::amount);
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        p.setPen(m_colour);
        p.drawText(rect(), Qt::AlignCenter, m_caption);
    }

private:
    double m_ratio;
    double m_shown = 0;
    QString m_caption;
    QColor m_colour;
};

// A card that runs its action on a click anywhere in its row.
class CheckCard : public QFrame {
public:
    // An empty function makes a plain card, with no hand cursor and no reaction to clicks.
    explicit CheckCard(std::function<void()> open, QWidget* parent = nullptr) : QFrame(parent), m_open(std::move(open))
    {
        if (m_open)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Acts on release, and just when the pointer is still over the card, so pressing and
        // dragging off cancels. Labels inside let the mouse events through to the card; a push
        // button keeps its own, so the detail toggle doesn't open the card as well.
        if (m_open && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_open();
        QFrame::mouseReleaseEvent(e);
    }

private:
    std::function<void()> m_open;
};

// Picks the theme's text variant of a severity's tone. A tone other than green or amber falls back
// to the info colour.
QColor countColour(const QString& severity)
{
    switch (severityTone(severity)) {
    case Tone::green:
        return kit::successTone();
    case Tone::amber:
        return kit::warningTone();
    default:
        return kit::infoTone();
    }
}

QPushButton* smallTextButton(const QString& name, const QString& label, const QString& iconName)
{
    auto* button = makeButton(name, ButtonVariant::Text);
    button->setText(label);
    button->setIcon(makeIcon(iconName, PaletteRole::accent));
    button->setFont(TextStyles::font(TextStyle::labelMedium));
    return button;
}

} // namespace

QualityView::QualityView(ApiClient& api, Company company, QString zone, OpenTab openTab, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_zone(std::move(zone)), m_openTab(std::move(openTab))
{
    setObjectName(u"QualityView"_s);
    const DossierToken token = m_company.token();
    // The fetch captures the token by value and the client by reference and doesn't touch the
    // view. The client must therefore outlive the query.
    m_query = new LiveQuery<QualityReport>(
        [&api = m_api, token]() -> QCoro::Task<QualityReport> { co_return co_await api.reports().quality(token); }, {},
        this);
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(14);
    auto* title = styledLabel(QString(), TextStyle::titleLarge, {.wrap = true});
    // The rows follow a change of language by themselves (LiveResults); the title with them.
    AppLocale::instance().code.listen(title,
                                      [title](const QString&) { title->setText(Strings::of(u"quality.title"_s)); });
    QFont semiBold = title->font();
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    title->setObjectName(u"qualityTitle"_s);
    column->addWidget(title);
    // A failed rerun keeps the report on screen; only a first failure offers the retry.
    auto* results = new LiveResults<QualityReport>(
        m_query, [this](const QualityReport& report) { return buildPage(report); }, [this] { m_query->run(); });
    results->setObjectName(u"qualityResults"_s);
    column->addWidget(results, 1);
    // The cards take the palette in their style sheets: a theme chosen while the view is open
    // makes them again in its colours (queued: the theme installs its fonts after its palette).
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, results, [results] { results->remake(); }, Qt::QueuedConnection);
    m_shortcuts = new ShortcutScope(this, {{u"refresh"_s, [this] { m_query->run(); }}});
    // The first load. Later ones come from the refresh shortcut, the rerun button, the retry after
    // a failure, or a change made in the duplicates dialog.
    m_query->run();
}

// Runs while the view's members still exist, since they are destroyed after this body.
QualityView::~QualityView() { m_query->dispose(); }

// Stores the filter before telling the bar, so a call that came back through the bar with the same
// value would stop at the first check. The bar may be missing when no page has been built; the
// choice is kept all the same and buildPage applies it.
void QualityView::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    if (auto* bar = qobject_cast<SegmentedControl*>(m_filterBar.data()))
        bar->setValue(int(filter));
    fillList();
}

void QualityView::toggleDetail(const QString& code)
{
    // remove reports whether the code was there, so one call both folds an open detail and tells a
    // closed one apart. Details are remembered by check code, not by card, because the cards are
    // thrown away at each refill.
    if (!m_expanded.remove(code))
        m_expanded.insert(code);
    fillList();
}

QWidget* QualityView::buildPage(const QualityReport& report)
{
    // Kept because fillRows runs again later, on a filter or detail change, when there is no new
    // report to pass in.
    m_report = report;
    const Lists lists = listsOf(report);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"qualityScroll"_s);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FadeSlideIn(summary(report, int(lists.open.size()))));
    column->addSpacing(12);

    auto* filter = new SegmentedControl;
    filter->setObjectName(u"qualityFilter"_s);
    filter->setGroupLabel(Strings::of(u"quality.title"_s));
    // The counts are those of the whole report, whatever filter is chosen and however many cards
    // the list has room for.
    filter->setSegments({
        {.value = int(Filter::all),
         .label = Strings::of(u"quality.filter.all"_s),
         .count = QString::number(report.checks.size())},
        {.value = int(Filter::open),
         .label = Strings::of(u"quality.filter.open"_s),
         .count = QString::number(lists.open.size())},
        {.value = int(Filter::ok),
         .label = Strings::of(u"quality.filter.ok"_s),
         .count = QString::number(lists.ok.size())},
    });
    filter->setValue(int(m_filter));
    // The bar asks for a change and setFilter carries it out, so the bar's value and the list are
    // updated in one place.
    connect(filter, &SegmentedControl::changeRequested, this,
            [this](const QVariant& value) { setFilter(Filter(value.toInt())); });
    m_filterBar = filter;
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filter);
    filterRow->addStretch(1);
    column->addLayout(filterRow);
    column->addSpacing(16);

    auto* listHolder = new QWidget;
    listHolder->setObjectName(u"qualityList"_s);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(Spacing::gap());
    column->addWidget(listHolder);
    column->addStretch(1);
    // Must come before fillList, which reaches through scroll->widget() to settle the page's
    // layout and would find a null widget there. m_list has to be set by then too, or nothing
    // would be filled.
    scroll->setWidget(page);
    fillList();
    qCDebug(lcUi).noquote()
        << u"quality shown %1/%2 open %3"_s.arg(report.score).arg(report.total).arg(lists.open.size());
    return scroll;
}

QWidget* QualityView::summary(const QualityReport& report, int open)
{
    // One tone, worked out from score and total, colours the ring's track, its arc and its figure.
    const QColor colour = toneColour(scoreTone(report.score, report.total));
    auto* card = new QFrame;
    card->setObjectName(u"qualitySummary"_s);
    setTourAnchor(card, u"tour2.quality.summary"_s);
    const Palette& palette = Palette::current();
    applyStyle(
        card,
        {StyleRule(u"QFrame#qualitySummary"_s).background(palette.surface()).border(palette.border()).radius(12)});
    auto* row = new QHBoxLayout(card);
    const int pad = Spacing::card();
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(20);
    // The ring gets the share as a ratio for the arc and the plain numbers as its caption: 7 of 10
    // checks reads "7/10".
    row->addWidget(new ScoreRing(scoreRatio(report.score, report.total),
                                 QString::number(report.score) + u'/' + QString::number(report.total), colour));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = styledLabel(Strings::of(u"quality.score_title"_s), TextStyle::titleMedium, {.wrap = true});
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    texts->addWidget(styledLabel(
        Strings::plural(u"quality.summary_score"_s, report.score,
                        {{u"score"_s, QString::number(report.score)}, {u"total"_s, QString::number(report.total)}}),
        TextStyle::bodyMedium, {.wrap = true}));
    // With no open check the line says that all is well instead of using a plural form for zero.
    auto* openLine =
        styledLabel(open > 0 ? Strings::plural(u"quality.open_points"_s, open, {{u"n"_s, QString::number(open)}})
                             : Strings::of(u"quality.all_ok"_s),
                    TextStyle::bodyMedium, {.wrap = true, .colour = Palette::current().inkMuted()});
    openLine->setObjectName(u"qualityOpenLine"_s);
    texts->addWidget(openLine);
    // A report without a check time leaves this line out. The time is shown in the zone given to
    // the view.
    if (report.checkedAt) {
        auto* checked = styledLabel(
            Strings::of(u"quality.last_check"_s, {{u"date"_s, dateTimeFormat(m_zone).format(*report.checkedAt)}}),
            TextStyle::bodySmall, {.wrap = true, .colour = Palette::current().inkMuted()});
        checked->setObjectName(u"qualityLastCheck"_s);
        texts->addWidget(checked);
    }
    row->addLayout(texts, 1);
    auto* rerun = makeButton(u"qualityRerun"_s, ButtonVariant::Tonal);
    rerun->setText(Strings::of(u"quality.rerun"_s));
    rerun->setIcon(makeIcon(u"refresh", PaletteRole::accent));
    connect(rerun, &QPushButton::clicked, this, [this] { m_query->run(); });
    row->addWidget(rerun, 0, Qt::AlignTop);
    return card;
}

// Refills the list without losing the user's place. The order matters: scroll value and focus are
// read while the old cards still exist, the rows are replaced, the layouts are settled, then the
// scroll value and last the focus are put back.
void QualityView::fillList()
{
    // Without a page there is nothing to refill; the filter or detail just stored takes effect
    // when buildPage calls this.
    if (!m_list)
        return;
    // The list is made again under the user: whoever unfolded a detail far down keeps the page
    // where it was and the keyboard on the same control. The keyboard waits on the list's
    // holder meanwhile; left to Qt it would run through every control being put away and end
    // in the sidebar, the page following it.
    QWidget* holder = m_list->parentWidget();
    auto* scroll = m_scroll.data();
    const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
    const FocusPath focus = FocusPath::capture(holder);
    if (!focus.isEmpty())
        holder->setFocus(Qt::OtherFocusReason);
    fillRows();
    if (scroll) {
        // The cards' wrappers pass their new heights on as posted requests: settled here first,
        // so that the page has its length before its place is put back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // From the inside out: the page's height depends on the height of the list holder within
        // it.
        holder->layout()->activate();
        scroll->widget()->layout()->activate();
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(scrolled);
        // A keeper left from an earlier refill still holds that older position and could move the
        // bar to it later, so it goes first.
        delete m_scrollKeeper.data();
        // setValue stops at the bar's maximum. If the place was 900 and the page so far allows
        // 600, the bar stands at 600, and the keeper waits for a range that reaches 900 before it
        // sets the value again.
        if (bar->value() != scrolled) {
            auto* keeper = new QObject(this);
            m_scrollKeeper = keeper;
            // The keeper is the connection's context object, so deleting it also ends the
            // connection.
            connect(bar, &QScrollBar::rangeChanged, keeper, [bar, scrolled, keeper](int, int most) {
                if (most < scrolled)
                    return;
                bar->setValue(scrolled);
                // Deleted later because this lambda belongs to the keeper's own connection and is
                // still running.
                keeper->deleteLater();
            });
        }
    }
    if (!focus.isEmpty())
        focus.restore(holder);
}

// Empties the list and fills it from m_report for the current filter: a single line when nothing
// matches, otherwise the cards, followed by a count of those left out.
void QualityView::fillRows()
{
    // Out of the tree at once (a button of one of them may be the one being pressed): a card
    // of the list before never answers for one of the list now.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const Lists lists = listsOf(m_report);
    const std::vector<QualityCheck> shown = lists.shown(m_filter);
    // Reached when the chosen filter matches no check, or when the report holds none at all.
    if (shown.empty()) {
        auto* empty = styledLabel(Strings::of(u"quality.filter_empty"_s), TextStyle::bodyMedium,
                                  {.wrap = true, .colour = Palette::current().inkMuted()});
        empty->setObjectName(u"qualityFilterEmpty"_s);
        m_list->addWidget(empty);
        return;
    }
    // A card per check up to the bound, the open ones first; the rest are counted on a line.
    std::size_t room = kMostCards;
    const auto section = [this, &room](const QString& key, const std::vector<QualityCheck>& checks, bool headed) {
        if (checks.empty() || room == 0)
            return;
        if (headed) {
            auto* heading = styledLabel(Strings::of(key), TextStyle::labelMedium, {.wrap = true});
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            m_list->addWidget(heading);
        }
        // Counted per section, so the cards of the second one don't wait for those of the first to
        // appear.
        int i = 0;
        for (const QualityCheck& check : checks) {
            if (room == 0)
                break;
            --room;
            m_list->addWidget(new FadeSlideIn(tile(check), kCardStaggerMs * i++));
        }
    };
    if (m_filter == Filter::all) {
        section(u"quality.section_open"_s, lists.open, true);
        if (!lists.open.empty() && !lists.ok.empty())
            m_list->addSpacing(Spacing::gap());
        section(u"quality.section_ok"_s, lists.ok, true);
    } else {
        // A filtered list is all of one kind and takes no heading, so the key is left empty and
        // isn't looked up.
        section({}, shown, false);
    }
    // The check keeps the unsigned subtraction below from wrapping round. Three checks over the
    // bound give a line that counts 3.
    if (shown.size() > kMostCards) {
        const auto rest = qint64(shown.size() - kMostCards);
        auto* more = styledLabel(Strings::plural(u"quality.more_checks"_s, rest, {{u"n"_s, QString::number(rest)}}),
                                 TextStyle::bodySmall, {.wrap = true, .colour = Palette::current().inkMuted()});
        more->setObjectName(u"qualityMoreChecks"_s);
        m_list->addWidget(more);
    }
}

// Duplicates are tested first, since they open a dialog here rather than a tab. The dialog's
// coroutine is launched without waiting for it. A check with no target tab, or a view given no
// handler, does nothing.
void QualityView::open(const QualityCheck& check)
{
    if (opensDuplicates(check.code)) {
        launch(showDuplicatePairs(), u"quality duplicate pairs"_s);
        return;
    }
    if (const std::optional<QString> tab = tabOf(check.code); tab && m_openTab)
        m_openTab(*tab);
}

// Builds one card: severity icon, title with hint and buttons, count, and the detail panel below
// when unfolded. Whether the check leads anywhere is decided once, in opens, and governs the
// card's click, its action button and its chevron together.
QWidget* QualityView::tile(const QualityCheck& check)
{
    const QColor colour = toneColour(severityTone(check.severity));
    const std::optional<QString> action = actionOf(check.code);
    const bool opens = opensDuplicates(check.code) || tabOf(check.code).has_value();
    const bool detailed = hasDetail(check.detail);
    std::function<void()> openIt;
    // The check is captured by value: the one passed in belongs to a list local to fillRows, which
    // is gone by the time anyone clicks.
    if (opens)
        openIt = [this, check] { open(check); };
    auto* card = new CheckCard(openIt);
    card->setObjectName(u"qualityCheck_"_s + check.code);
    const Palette& palette = Palette::current();
    // The rule names this one card. QLabel is a QFrame too, so a rule for plain QFrame would also
    // put the border and background on the labels inside.
    applyStyle(card, {StyleRule(u"QFrame#qualityCheck_"_s + check.code)
                          .background(palette.surface())
                          .border(palette.border())
                          .radius(12)});
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    const int pad = Spacing::card();
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(0);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(makeIcon(severityIcon(check.severity), colour).pixmap(kSeverityIcon, kSeverityIcon));
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    // This 14 is repeated in detailPanel's left margin; changing one alone puts the details out of
    // line with the title.
    row->addSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = styledLabel(titleOf(check), TextStyle::bodyMedium, {.wrap = true});
    QFont semiBold = title->font();
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    texts->addWidget(title);
    auto* hint =
        styledLabel(hintOf(check), TextStyle::bodySmall, {.wrap = true, .colour = Palette::current().inkMuted()});
    hint->setObjectName(u"qualityHint"_s);
    texts->addWidget(hint);
    // The button row is made when there is a detail to unfold or an action that leads somewhere;
    // an action name without a target shows no button.
    if (detailed || (action && opens)) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        if (detailed) {
            // Read when the card is made. Toggling doesn't alter this card: it refills the list,
            // and the new card gets the other label and icon.
            const bool unfolded = m_expanded.contains(check.code);
            auto* toggle = smallTextButton(u"qualityDetailToggle"_s,
                                           Strings::of(unfolded ? u"quality.detail.hide"_s : u"quality.detail.show"_s),
                                           unfolded ? u"expand_less"_s : u"expand_more"_s);
            const QString code = check.code;
            connect(toggle, &QPushButton::clicked, this, [this, code] { toggleDetail(code); });
            buttons->addWidget(toggle);
        }
        if (action && opens) {
            auto* go =
                smallTextButton(u"qualityAction"_s, Strings::of(u"quality.action."_s + *action), u"open_in_new"_s);
            connect(go, &QPushButton::clicked, this, [this, check] { open(check); });
            buttons->addWidget(go);
        }
        buttons->addStretch(1);
        texts->addLayout(buttons);
    }
    row->addLayout(texts, 1);
    row->addSpacing(12);
    auto* count = new QLabel(QString::number(check.count));
    count->setObjectName(u"qualityCount"_s);
    QFont amount = TextStyles::font(TextStyle::amount);
    amount.setBold(true);
    count->setFont(amount);
    // The figure in the theme's readable form of the tone, on the fixed tone's tint.
    applyStyle(count, {StyleRule()
                           .color(countColour(check.severity))
                           .background(tinted(colour, kCountTintAlpha))
                           .radius(8)
                           .padding(u"2px 8px"_s)});
    row->addWidget(count, 0, Qt::AlignTop);
    if (opens) {
        row->addSpacing(8);
        auto* chevron = new QLabel;
        setIconPixmap(chevron, u"chevron_right", PaletteRole::inkMuted, 18);
        row->addWidget(chevron, 0, Qt::AlignTop);
    }
    outer->addWidget(body);
    // Placed under the whole row but within the card's frame. A code remembered as unfolded has no
    // effect once its check comes back without a detail.
    if (detailed && m_expanded.contains(check.code))
        outer->addWidget(detailPanel(check));
    return card;
}

// Turns the check's detail into up to three parts, in this order: an error line, the facts joined
// on one line, and the samples under a heading with their number. A part with no content is left
// out.
QWidget* QualityView::detailPanel(const QualityCheck& check)
{
    const DetailLines lines = detailLines(check.detail, Formats::current());
    auto* panel = new QFrame;
    panel->setObjectName(u"qualityDetail"_s);
    applyStyle(panel, {StyleRule(u"QFrame#qualityDetail"_s)
                           .background(tinted(Palette::current().surfaceAlt(), kDetailTintAlpha + 0.5))
                           .noBorder()});
    auto* column = new QVBoxLayout(panel);
    const int pad = Spacing::card();
    // Lined up with the card's title, past the severity icon and its gap.
    column->setContentsMargins(pad + kSeverityIcon + 14, 8, pad, pad);
    column->setSpacing(4);
    if (lines.error)
        column->addWidget(
            styledLabel(*lines.error, TextStyle::bodySmall, {.wrap = true, .colour = Palette::current().inkMuted()}));
    if (!lines.facts.isEmpty())
        column->addWidget(styledLabel(lines.facts.join(u" · "_s), TextStyle::bodySmall,
                                      {.wrap = true, .colour = Palette::current().inkMuted()}));
    if (!lines.samples.isEmpty()) {
        auto* heading = styledLabel(Strings::plural(u"quality.detail.sample"_s, qint64(lines.samples.size()),
                                                    {{u"n"_s, QString::number(lines.samples.size())}}),
                                    TextStyle::bodySmall, {.wrap = true, .colour = Palette::current().inkMuted()});
        QFont semiBold = heading->font();
        semiBold.setWeight(QFont::DemiBold);
        heading->setFont(semiBold);
        column->addWidget(heading);
        for (const QString& sample : lines.samples) {
            auto* line =
                styledLabel(sample, TextStyle::bodySmall, {.wrap = true, .colour = Palette::current().inkMuted()});
            line->setObjectName(u"qualitySample"_s);
            // The amount face keeps figures in columns from one sample to the next.
            QFont tabular = TextStyles::font(TextStyle::amount);
            // Takes the amount face at the small text's size. Both are matched in pixels, so this
            // relies on the text styles setting pixel sizes.
            tabular.setPixelSize(TextStyles::font(TextStyle::bodySmall).pixelSize());
            line->setFont(tabular);
            // Room for two lines and 2 px to spare: at a line spacing of 16 that is 34 px. A
            // longer sample is cut there, so one value can't stretch the card.
            line->setMaximumHeight(2 * line->fontMetrics().lineSpacing() + 2);
            column->addWidget(line);
        }
    }
    return panel;
}

// Waits for the duplicates dialog and fetches the report again when it answers true; no answer, or
// false, leaves the page as it is.
QCoro::Task<void> QualityView::showDuplicatePairs()
{
    // The view may be destroyed while the dialog is open. The pointer is tested after the wait,
    // before m_query is touched.
    QPointer<QualityView> self(this);
    const std::optional<bool> changed = co_await showDuplicatePairsDialog(this, m_api, m_company);
    if (self && changed && *changed)
        m_query->run();
}

} // namespace kv
