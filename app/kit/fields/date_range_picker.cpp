/*
 * Builds the range dialog, and a button that opens it and reports the choice. One model is shared
 * by the pills, two typed fields and one or two calendars; handlers change it and refresh() writes
 * it back to the widgets. finish() packs the outcome into a map for the route, and
 * showDateRangePickerDetailed() unpacks it, keeping apart a chosen range, a cleared one and a
 * dismissal. Document periods load in the background and are added as further pills. The button
 * does not adopt the chosen range itself: it emits changeRequested, and setRange() has to be
 * called for the new value to show.
 */
#include "kit/fields/date_range_picker.h"

#include "kit/controls/kit_style.h"
#include "kit/fields/month_calendar.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace kv {

namespace {
// A small static ring shown while document periods load.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::current().accent(), 1.5, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and negative spans run clockwise: from the top
        // through 270 degrees, leaving the upper left quarter open.
        p.drawArc(QRectF(1, 1, 10, 10), 90 * 16, -270 * 16);
    }
};

QLabel* heading(const QString& key, QWidget* parent)
{
    auto* l = new QLabel(Strings::of(key), parent);
    l->setFont(kit::font(12, 600));
    setTextTone(l, TextTone::muted);
    return l;
}

// The shortcuts' column (or row, in the narrow dialog) on the dialog's ground, scrolled when
// it holds more than the dialog has room for.
QScrollArea* presetScroller(QWidget* presets, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(presets);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns background filling on for its widget, so it has to be switched off after
    // that call for the dialog's ground to show.
    presets->setAutoFillBackground(false);
    return scroll;
}

void drawCalendarIcon(QPainter& p, QRectF r, const QColor& c)
{
    p.save();
    p.setPen(QPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    // The body starts 2.5 below the top so that the two binding strokes stand out above it.
    const QRectF body = r.adjusted(1, 2.5, -1, -1);
    p.drawRoundedRect(body, 2, 2);
    p.drawLine(QPointF(body.left(), body.top() + 3.5), QPointF(body.right(), body.top() + 3.5));
    p.drawLine(QPointF(r.left() + 4.5, r.top()), QPointF(r.left() + 4.5, r.top() + 4));
    p.drawLine(QPointF(r.right() - 4.5, r.top()), QPointF(r.right() - 4.5, r.top() + 4));
    p.restore();
}
} // namespace

DateRangePickerDialog::DateRangePickerDialog(std::optional<DateRange> initial, DateRangeOptions options,
                                             QWidget* parent)
    : QWidget(parent), m_model(datedialog::today(), initial, AppLocale::instance().code.value())
{
    m_model.firstDate = options.firstDate;
    m_model.lastDate = options.lastDate;
    m_model.vatRegime = options.vatRegime;
    // Decided once, before the layouts are built: the preset layout, the number of calendars and
    // the margins all depend on it and are not rebuilt later.
    m_model.wide = wideFor(options.windowWidth, options.availableWidth);
    datedialog::styleDialog(this);
    const Palette& pal = Palette::current();

    // Right-hand (or only) column: title, fields, calendars, footer.
    auto* main = new QWidget(this);
    auto* col = new QVBoxLayout(main);
    col->addWidget(datedialog::titleLabel(Strings::of(QStringLiteral("dpk.title")), main));
    m_hint = datedialog::hintLabel(main);
    col->addWidget(m_hint);
    col->setSpacing(0);

    auto* presetBox = new QWidget(this);
    if (m_model.wide) {
        auto* v = new QVBoxLayout(presetBox);
        v->setContentsMargins(12, 20, 12, 12);
        v->setSpacing(2);
        v->addWidget(heading(QStringLiteral("dpk.shortcuts"), presetBox));
        v->addSpacing(6);
        // addPill() finds the parent of its pills through this layout, so it has to be set, on
        // presetBox, before the first pill is made.
        m_presets = v;
    } else {
        auto* h = new QHBoxLayout(presetBox);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        m_presets = h;
    }
    for (RangeShortcut s : dates::allRangeShortcuts()) {
        const DateRange r = dates::rangeFor(s, m_model.today, m_model.vatRegime);
        auto* pill = addPill(Strings::of(dates::labelKey(s)), r, std::nullopt);
        // The two lists run in parallel; refresh() compares the chosen range with entry i to light
        // pill i.
        m_presetPills << pill;
        m_presetRanges << r;
    }
    m_bucketHeading = new QWidget(presetBox);
    auto* bh = new QHBoxLayout(m_bucketHeading);
    bh->setContentsMargins(0, m_model.wide ? 12 : 0, 0, m_model.wide ? 4 : 0);
    bh->setSpacing(6);
    if (m_model.wide)
        bh->addWidget(heading(QStringLiteral("dpk.with_documents"), m_bucketHeading));
    else {
        auto* divider = new QWidget(m_bucketHeading);
        divider->setFixedSize(1, 20);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(pal.border().name()));
        bh->addWidget(divider);
    }
    m_progress = new ProgressRing(m_bucketHeading);
    bh->addWidget(m_progress);
    bh->addStretch(1);
    m_presets->addWidget(m_bucketHeading);
    // Hidden until loadBuckets() starts or setBuckets() brings periods; its place after the
    // presets is already taken.
    m_bucketHeading->hide();
    // Must stay the last item: setBuckets() inserts the loaded pills just before it.
    m_presets->addStretch(1);

    if (!m_model.wide) {
        auto* scroll = presetScroller(presetBox, main);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(34);
        col->addSpacing(12);
        col->addWidget(scroll);
    }
    col->addSpacing(m_model.wide ? 14 : 12);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_from = datedialog::makeField(main, QStringLiteral("dpk.from"));
    m_to = datedialog::makeField(main, QStringLiteral("dpk.to"));
    fields->addWidget(m_from.box, 1, Qt::AlignTop);
    fields->addWidget(m_to.box, 1, Qt::AlignTop);
    col->addLayout(fields);
    m_from.edit->installEventFilter(this);
    m_to.edit->installEventFilter(this);
    connect(m_from.edit, &QLineEdit::returnPressed, this, [this] {
        m_model.fromText = m_from.edit->text();
        // Moving the focus also sends a FocusOut, so eventFilter() commits the same text once
        // more, with the same result.
        if (m_model.commitFrom())
            m_to.edit->setFocus();
        refresh();
    });
    connect(m_to.edit, &QLineEdit::returnPressed, this, [this] {
        m_model.toText = m_to.edit->text();
        const bool ok = m_model.commitTo();
        refresh();
        // An empty end field passes as well: with only 10 March as start, range() is 10 to 10
        // March and the dialog closes on it.
        if (ok && m_model.range())
            confirm();
    });
    col->addSpacing(m_model.wide ? 14 : 12);

    auto* calRow = new QHBoxLayout;
    calRow->setSpacing(16);
    calRow->addStretch(1);
    // The calendars share the one model: the handlers of either act on it, so picking a start in
    // one and an end in the other works.
    for (int i = 0; i < m_model.monthsShown(); ++i) {
        auto* cal = new MonthCalendar(main);
        calRow->addWidget(cal);
        m_calendars << cal;
        connect(cal, &MonthCalendar::previousMonth, this, [this] {
            m_model.shiftMonth(-1);
            refresh();
        });
        connect(cal, &MonthCalendar::nextMonth, this, [this] {
            m_model.shiftMonth(1);
            refresh();
        });
        connect(cal, &MonthCalendar::dayTapped, this, [this](QDate d) {
            m_model.select(d);
            refresh();
        });
        connect(cal, &MonthCalendar::hoverChanged, this, [this](QDate d) {
            m_model.hover = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
            refresh();
        });
        cal->keyHandler = [this](QKeyEvent* e) {
            const auto key = datedialog::calendarKey(e);
            if (!key)
                return false;
            // Unlike in the single-date dialog, Enter only places the cursor or chooses a day; it
            // does not confirm.
            m_model.onKey(*key);
            refresh();
            return true;
        };
    }
    calRow->addStretch(1);
    col->addLayout(calRow);
    col->addSpacing(m_model.wide ? 8 : 10);
    col->addStretch(1);

    auto* footer = new QHBoxLayout;
    if (options.allowClear) {
        auto* clearButton = datedialog::textButton(QStringLiteral("dpk.clear"), main);
        clearButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
        connect(clearButton, &QPushButton::clicked, this, &DateRangePickerDialog::clear);
        footer->addWidget(clearButton);
    }
    footer->addStretch(1);
    auto* cancelButton = datedialog::textButton(QStringLiteral("dpk.cancel"), main);
    connect(cancelButton, &QPushButton::clicked, this, &DateRangePickerDialog::cancel);
    footer->addWidget(cancelButton);
    footer->addSpacing(8);
    m_apply = datedialog::primaryButton(QStringLiteral("dpk.apply"), main);
    connect(m_apply, &QPushButton::clicked, this, &DateRangePickerDialog::confirm);
    footer->addWidget(m_apply);
    col->addLayout(footer);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (m_model.wide) {
        // A dossier with documents in many periods lists more of them than the dialog is high:
        // the column scrolls rather than squeezing its headings.
        auto* presetScroll = presetScroller(presetBox, this);
        presetScroll->setObjectName(QStringLiteral("periodShortcuts"));
        presetScroll->setFixedWidth(216);
        outer->addWidget(presetScroll);
        auto* divider = new QWidget(this);
        divider->setFixedWidth(1);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(pal.border().name()));
        outer->addWidget(divider);
        col->setContentsMargins(24, 20, 24, 16);
        setFixedWidth(wideWidth);
    } else {
        col->setContentsMargins(20, 18, 20, 16);
        setFixedWidth(std::max(MonthCalendar::calendarWidth + 40, 448));
    }
    outer->addWidget(main, 1);

    refresh();
    // Comes last, as loading shows the heading and adds pills, and so needs the finished layout.
    if (options.loadBuckets)
        launch(loadBuckets(options.loadBuckets), QStringLiteral("period buckets"));
}

ShortcutPill* DateRangePickerDialog::addPill(const QString& label, const DateRange& range, std::optional<int> count)
{
    auto* pill = new ShortcutPill(label, m_presets->parentWidget());
    pill->setCount(count);
    connect(pill, &QAbstractButton::clicked, this, [this, range] {
        m_model.applyRange(range);
        refresh();
    });
    m_presets->addWidget(pill);
    return pill;
}

// The loader is taken by value so that it lives in the coroutine's frame; the constructor's
// options are gone by the time a slow load ends.
QCoro::Task<void> DateRangePickerDialog::loadBuckets(BucketLoader loader)
{
    QPointer<DateRangePickerDialog> self(this);
    m_loading = true;
    m_bucketHeading->show();
    QList<PeriodBucket> buckets;
    try {
        buckets = co_await loader();
    } catch (...) {
        // No periods then: the section simply goes away.
        buckets.clear();
    }
    // The dialog may have been closed and destroyed during the wait, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    // Cleared first, because setBuckets() decides from it whether the ring and the heading stay
    // visible.
    m_loading = false;
    setBuckets(buckets);
}

void DateRangePickerDialog::setBuckets(QList<PeriodBucket> buckets)
{
    m_progress->setVisible(m_loading);
    m_bucketHeading->setVisible(m_loading || !buckets.isEmpty());
    // The loaded periods follow the heading, before the final stretch.
    for (const PeriodBucket& b : buckets) {
        // The cap counts the pills already present; further periods are dropped in the order
        // received.
        if (m_bucketPills.size() >= kMaxBucketPills)
            break;
        const DateRange r = dates::bucketRange(b);
        auto* pill = addPill(dates::bucketLabel(b, m_model.language), r, static_cast<int>(b.count));
        auto* box = static_cast<QBoxLayout*>(m_presets);
        // addPill() appended the pill behind the stretch. Once it is taken out, count() - 1 is the
        // stretch's index: in the narrow dialog ten presets, the heading and the stretch make 12
        // items, so the first period goes in at index 11.
        box->removeWidget(pill);
        box->insertWidget(box->count() - 1, pill);
        if (m_model.wide && b.quarter)
            pill->setContentsMargins(12, 0, 0, 0);
        m_bucketPills << pill;
        m_bucketRanges << r;
    }
    refresh();
}

void DateRangePickerDialog::refresh()
{
    m_hint->setText(Strings::of(m_model.hintKey()));
    if (!m_from.edit->hasFocus() || m_from.edit->text() != m_model.fromText) {
        // While there is an error the typed text stays in place, so it can be corrected.
        if (m_model.fromError.isEmpty())
            m_from.edit->setText(m_model.fromText);
    }
    if (!m_to.edit->hasFocus() || m_to.edit->text() != m_model.toText) {
        if (m_model.toError.isEmpty())
            m_to.edit->setText(m_model.toText);
    }
    datedialog::showError(m_from, m_model.fromError);
    datedialog::showError(m_to, m_model.toError);
    const auto range = m_model.range();
    // Several pills light up together when their ranges coincide.
    for (int i = 0; i < m_presetPills.size(); ++i)
        m_presetPills[i]->setSelected(dates::sameRange(range, m_presetRanges[i]));
    for (int i = 0; i < m_bucketPills.size(); ++i)
        m_bucketPills[i]->setSelected(dates::sameRange(range, m_bucketRanges[i]));
    m_apply->setEnabled(range.has_value());
    bool calendarFocus = false;
    // Arrow keys can carry the cursor from one month into the other while the focus stays put, so
    // focus on any calendar shows the cursor in all.
    for (auto* c : m_calendars)
        calendarFocus = calendarFocus || c->hasFocus();
    const auto drawn = m_model.drawnRange();
    for (int i = 0; i < m_calendars.size(); ++i) {
        MonthCalendar::Inputs in;
        in.month = m_model.month.addMonths(i);
        in.today = m_model.today;
        if (drawn)
            in.range = std::pair{drawn->start, drawn->end};
        in.hover = m_model.hover;
        in.focused = m_model.cursor;
        in.showFocus = calendarFocus;
        // While the end is being picked, the hovered day already shows as the end of the drawn
        // range.
        in.suppressHover = m_model.pickingEnd();
        in.selectable = [this](QDate d) { return m_model.enabled(d); };
        // Two calendars share one pair of arrows, previous on the first and next on the last; a
        // single one carries both.
        in.showPrevious = i == 0;
        in.showNext = i == m_calendars.size() - 1;
        in.language = m_model.language;
        m_calendars[i]->setInputs(std::move(in));
    }
}

// Leaving a field commits it, so a typed date counts without Enter.
bool DateRangePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_from.edit) {
            m_model.fromText = m_from.edit->text();
            m_model.commitFrom();
            refresh();
        } else if (watched == m_to.edit) {
            m_model.toText = m_to.edit->text();
            m_model.commitTo();
            refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateRangePickerDialog::finish(std::optional<DateRangeSelection> s)
{
    if (m_done)
        return;
    // Set before the signal, so that a slot calling back into the dialog cannot finish it twice.
    m_done = true;
    Q_EMIT finished(s);
    // Without a route the signal is the only report of the outcome.
    if (!m_route)
        return;
    if (!s) {
        m_route->close(std::nullopt);
        return;
    }
    QVariantMap result;
    // A choice of March 2025 travels as cleared = false with start and end; clearing travels as
    // cleared = true without them, and cancelling sends no map at all.
    result.insert(QStringLiteral("cleared"), s->cleared);
    if (s->range) {
        result.insert(QStringLiteral("start"), s->range->start);
        result.insert(QStringLiteral("end"), s->range->end);
    }
    m_route->close(std::optional<QVariant>(result));
}

void DateRangePickerDialog::confirm()
{
    const auto r = m_model.range();
    if (r)
        finish(DateRangeSelection{r, false});
}

void DateRangePickerDialog::cancel() { finish(std::nullopt); }
void DateRangePickerDialog::clear() { finish(DateRangeSelection{std::nullopt, true}); }

QCoro::Task<std::optional<DateRangeSelection>> showDateRangePickerDetailed(QWidget* context,
                                                                           std::optional<DateRange> initial,
                                                                           DateRangeOptions options)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    // The dialog keeps 24 points of margin on each side.
    options.windowWidth = nav->window()->width();
    // Both widths are overwritten here, whatever the caller put in; the constructor passes them to
    // wideFor(). A navigator 1000 wide leaves 952.
    options.availableWidth = nav->width() - 48;
    auto* dialog = new DateRangePickerDialog(initial, std::move(options));
    DialogOptions dialogOptions{true, QStringLiteral("date_range_picker")};
    Route* route = nav->open(RouteKind::dialog, dialog, dialogOptions);
    dialog->setRoute(route);
    const std::optional<QVariant> result = co_await RouteAwaiter(route);
    if (!result)
        co_return std::nullopt;
    const QVariantMap map = result->toMap();
    DateRangeSelection s;
    s.cleared = map.value(QStringLiteral("cleared")).toBool();
    // A missing start is how a cleared choice arrives, and leaves the range empty.
    if (map.contains(QStringLiteral("start")))
        s.range = DateRange{map.value(QStringLiteral("start")).toDate(), map.value(QStringLiteral("end")).toDate()};
    co_return s;
}

QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget* context, std::optional<DateRange> initial,
                                                          std::optional<QString> vatRegime,
                                                          std::optional<QDate> firstDate, std::optional<QDate> lastDate)
{
    DateRangeOptions options;
    options.vatRegime = std::move(vatRegime);
    options.firstDate = firstDate;
    options.lastDate = lastDate;
    const auto selection = co_await showDateRangePickerDetailed(context, initial, std::move(options));
    // Cleared and dismissed look the same here; showDateRangePickerDetailed() tells them apart.
    if (!selection || !selection->range)
        co_return std::nullopt;
    co_return *selection->range;
}

// ---- button ----

DateRangeButton::DateRangeButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, mouseMoveEvent() would come only while a button is held, and the tooltip
    // could not change over the clear cross.
    setMouseTracking(true);
    kit::setAccessible(this, QAccessible::Button, QString());
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        updateGeometry();
        update();
    });
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &DateRangeButton::refreshTexts);
    refreshTexts();
}

void DateRangeButton::setRange(std::optional<DateRange> range)
{
    // Only shows the range: no changeRequested is emitted, so an owner may call this from its
    // handler for that signal without a loop.
    m_range = range;
    refreshTexts();
}

void DateRangeButton::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    refreshTexts();
}

void DateRangeButton::setClearable(bool clearable)
{
    m_clearable = clearable;
    update();
}

void DateRangeButton::setBounds(std::optional<QDate> first, std::optional<QDate> last)
{
    // Read when the next dialog opens; one already open keeps its bounds.
    m_first = first;
    m_last = last;
}

void DateRangeButton::setTooltipText(const QString& tooltip)
{
    m_tooltip = tooltip;
    refreshTexts();
}

void DateRangeButton::setHoverLook(bool on)
{
    m_hovered = on;
    update();
}

QString DateRangeButton::label() const
{
    const QString lang = AppLocale::instance().code.value();
    if (m_range)
        return dates::periodLabel(*m_range, lang);
    if (!m_placeholder.isEmpty())
        return m_placeholder;
    return Strings::of(QStringLiteral("dpk.placeholder"));
}

void DateRangeButton::refreshTexts()
{
    const QString lang = AppLocale::instance().code.value();
    QString tip = m_tooltip;
    // The label may be just a period's name, so the default tooltip spells out its dates.
    if (tip.isEmpty())
        tip = m_range ? dates::fmtRange(*m_range, lang) : label();
    setToolTip(tip);
    setAccessibleName(label());
    updateGeometry();
    update();
}

QRect DateRangeButton::clearButtonRect() const
{
    // An empty rectangle contains no point, so without a cross the click test fails and the whole
    // button opens the dialog.
    if (!m_clearable || !m_range)
        return {};
    const int h = kit::controlHeight();
    return QRect(width() - (h - 8), 0, h - 8, h);
}

QRect DateRangeButton::labelRect() const
{
    const QRect clear = clearButtonRect();
    // The text starts after margin 10, icon 15 and gap 8, which make 33. With a clear area from x
    // = 172, it ends at 172 - 1 - 6 = 165, the 1 being the divider, and is 132 wide; without one
    // it stops 10 short of the edge.
    const int right = clear.isEmpty() ? width() - 10 : clear.left() - 1 - 6;
    return QRect(33, 0, right - 33, kit::controlHeight());
}

QString DateRangeButton::shownLabel() const
{
    return QFontMetrics(kit::font(14, 500)).elidedText(label(), Qt::ElideRight, labelRect().width());
}

QSize DateRangeButton::sizeHint() const
{
    const int h = kit::controlHeight();
    int w = 10 + 15 + 8 + QFontMetrics(kit::font(14, 500)).horizontalAdvance(label()) + 12;
    // Room for the divider and the clear area. The hint leaves the label a little more than its
    // text needs, 2 points without the cross and 6 with it, so at this width it is not elided.
    if (m_clearable && m_range)
        w += 1 + (h - 8);
    return {w, h};
}

void DateRangeButton::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = kit::controlHeight();
    // At normal scale the half-point inset puts the 1-point outline on whole pixels instead of
    // across two.
    const QRectF box = QRectF(0, 0, width(), h).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = pal.border();
    if (m_hovered && isEnabled())
        border = pal.borderStrong();
    // Focus or an open dialog wins over hover, so this test comes second.
    if (hasFocus() || m_open)
        border = pal.accent();
    p.setPen(QPen(border, hasFocus() ? 1.5 : 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(box, Radii::control, Radii::control);
    QColor ink = m_range ? pal.ink() : pal.inkMuted();
    if (!isEnabled())
        ink = kit::withAlpha(ink, 0.5);
    drawCalendarIcon(p, QRectF(10, (h - 15) / 2.0, 15, 15), ink);
    const QRect clear = clearButtonRect();
    p.setFont(kit::font(14, 500));
    p.setPen(ink);
    p.drawText(labelRect(), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
    if (!clear.isEmpty()) {
        p.setPen(QPen(pal.border(), 1));
        p.drawLine(QPointF(clear.left() - 0.5, 1), QPointF(clear.left() - 0.5, h - 1));
        p.setPen(QPen(pal.inkMuted(), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(clear).center();
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
    }
}

void DateRangeButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Tested first, since the clear area lies inside the button; a click there asks for no range
    // and opens nothing.
    if (clearButtonRect().contains(e->position().toPoint())) {
        Q_EMIT changeRequested(std::nullopt);
        return;
    }
    openDialog();
}

void DateRangeButton::mouseMoveEvent(QMouseEvent* e)
{
    const bool overClear = clearButtonRect().contains(e->position().toPoint());
    // The part for the rest of the button repeats the rule of refreshTexts(), and the two have to
    // agree.
    setToolTip(overClear ? Strings::of(QStringLiteral("dpk.clear_tooltip"))
                         : (m_tooltip.isEmpty()
                                ? (m_range ? dates::fmtRange(*m_range, AppLocale::instance().code.value()) : label())
                                : m_tooltip));
}

void DateRangeButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        openDialog();
        return;
    }
    e->ignore();
}

void DateRangeButton::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void DateRangeButton::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void DateRangeButton::openDialog()
{
    // Blocks a second dialog while one is open; runDialog() sets and clears the flag.
    if (m_open)
        return;
    launch(runDialog(), QStringLiteral("period dialog"));
}

QCoro::Task<void> DateRangeButton::runDialog()
{
    QPointer<DateRangeButton> self(this);
    m_open = true;
    update();
    DateRangeOptions options;
    // Clearing is offered only when there is a range to clear.
    options.allowClear = m_clearable && m_range.has_value();
    options.firstDate = m_first;
    options.lastDate = m_last;
    options.vatRegime = m_vatRegime;
    options.loadBuckets = m_loader;
    const std::optional<DateRange> initial = m_range;
    const auto selection = co_await showDateRangePickerDetailed(this, initial, std::move(options));
    // The button can be destroyed while its dialog is open; after the wait `this` may be used only
    // if `self` still holds.
    if (!self)
        co_return;
    m_open = false;
    update();
    // A dismissal changes nothing and emits nothing.
    if (!selection)
        co_return;
    if (selection->cleared)
        Q_EMIT changeRequested(std::nullopt);
    else
        Q_EMIT changeRequested(selection->range);
}

} // namespace kv
