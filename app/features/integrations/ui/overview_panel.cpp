/*
 * Shows the state of one integration of a dossier as figures and tables, and starts its syncs and
 * background jobs. The first show creates a live query, and its changes lead through
 * refreshHeader() to buildOverview(), which makes the whole overview again from the loaded JSON.
 * Its buttons call startAction(), which asks for a confirmation where the request has one, sends
 * the action and starts a ticker; poll() then reads the job's progress until it ends and reloads
 * the query. synchronise() is a separate path with its own flag, m_syncing, and without the
 * progress box. The coroutines hold a QPointer to the panel and test it after a wait before they
 * touch a member, since the panel can be deleted meanwhile.
 */
#include "features/integrations/ui/overview_panel.h"

#include "features/integrations/logic/integration_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/integrations.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace integrations;

namespace {

constexpr auto kPanelBarTime = std::chrono::seconds(5);
constexpr int kKpiWidth = 148;
constexpr int kRowsHeight = 260;
constexpr int kBarHeight = 6;
constexpr auto kPollEvery = std::chrono::seconds(1);

// Callers test the result for null before they read it. It is a pointer, so the object it was
// taken from has to stay alive as long as the result is used.
const Json* at(const Json& object, const char* key) { return json::at(object, key); }
// A missing or absent value reads as an empty string, so callers need only isEmpty() to choose a
// fallback or to leave a part out.
QString textAt(const Json& object, const char* key)
{
    const Json* v = at(object, key);
    return json::absent(v) ? QString() : json::textOf(v);
}
std::int64_t intAt(const Json& object, const char* key) { return integerOf(at(object, key)); }
// The object comes back by value. Callers keep it in a named local before they take pointers from
// it with at(), because a pointer into a temporary would dangle after the statement.
Json mapAt(const Json& object, const char* key) { return mapOf(at(object, key)); }

// The number format and the language are read at the moment of the call, so an amount already on
// screen keeps its old form until the overview is built again.
QString amountOf(const Json* value)
{
    return formatAmount(QVariant(realOf(value)), AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

// One table cell, usually written as a braced list, so the order counts: text, mono, muted, bold,
// colour, widget. Inserting a field in the middle would silently shift the flags of the rows
// below, since they are all bools. When a widget is given it takes the place of the text.
struct Cell {
    Cell() = default;
    Cell(QString t, bool isMono = false, bool isMuted = false, bool isBold = false,
         std::optional<QColor> ink = std::nullopt, QWidget* control = nullptr)
        : text(std::move(t)), mono(isMono), muted(isMuted), bold(isBold), colour(std::move(ink)), widget(control)
    {}
    QString text;
    bool mono = false;
    bool muted = false;
    bool bold = false;
    std::optional<QColor> colour;
    QWidget* widget = nullptr;
};

// Makes the label for a cell, a banner or a figure. The text is plain, so markup in a value from
// the service is shown as characters and not rendered. A colour wins over the muted tone when a
// cell has both.
QLabel* txt(const Cell& c, QWidget* parent)
{
    auto* label = new QLabel(c.text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = TextStyles::font(c.mono ? TextStyle::amount : TextStyle::bodySmall);
    if (c.mono)
        font.setPixelSize(12);
    if (c.bold)
        font.setWeight(QFont::Bold);
    label->setFont(font);
    if (c.colour)
        setTextColour(label, *c.colour);
    else if (c.muted)
        setTextTone(label, TextTone::muted);
    // An explicit minimum replaces the one a label derives from its text. Without it a long name
    // would force its column, and with it the panel, to the full width of the text.
    label->setMinimumWidth(1);
    return label;
}

QWidget* heading(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = TextStyles::font(TextStyle::titleSmall);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setContentsMargins(0, 10, 0, 4);
    return label;
}

// A card for one figure: its name in capitals, the value in bold, and a smaller line under it if
// `sub` is not empty. Without a colour the value takes the normal ink. The card has no parent yet;
// it gets one from the row it is put in.
QWidget* kpi(const QString& name, const QString& value, std::optional<QColor> colour = std::nullopt,
             const QString& sub = {})
{
    auto* card = new QFrame;
    card->setObjectName(u"kpi"_s);
    const Palette& pal = Palette::current();
    applyStyle(card, {StyleRule(u"QFrame#kpi"_s).background(pal.surfaceAlt()).border(pal.border()).radius(Radii::control)});
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto* label = txt({name.toUpper(), false, true}, card);
    label->setFont(TextStyles::font(TextStyle::labelSmall));
    column->addWidget(label);
    auto* v = txt({value}, card);
    QFont font = TextStyles::font(TextStyle::titleMedium);
    font.setWeight(QFont::ExtraBold);
    v->setFont(font);
    v->setObjectName(u"kpiValue"_s);
    setTextColour(v, colour.value_or(pal.ink()));
    column->addWidget(v);
    QLabel* subLabel = nullptr;
    if (!sub.isEmpty()) {
        subLabel = txt({sub, false, true}, card);
        column->addWidget(subLabel);
    }
    // The row lays its cards out by their heights: counted from the lines they hold.
    int height = 16 + QFontMetrics(label->font()).height() + 4 + QFontMetrics(v->font()).height() + 2;
    if (subLabel)
        height += 4 + QFontMetrics(subLabel->font()).height();
    card->setFixedHeight(height);
    return card;
}

// A table column: its header, its share of the spare width, and whether header and cells stand at
// the right edge, as numbers do.
struct Column {
    Column(QString h, int w = 1, bool r = false) : header(std::move(h)), weight(w), right(r) {}
    QString header;
    int weight = 1;
    bool right = false;
};

// A bordered table with a header strip; only the empty text without rows.
QWidget* rowsTable(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows,
                   const QString& emptyText = {}, int maxHeight = kRowsHeight)
{
    // An empty table gives back a bare label instead of a frame, with the general text when the
    // caller names none. Callers can add either result to a layout in the same way.
    if (rows.empty()) {
        auto* empty = txt({emptyText.isEmpty() ? Strings::of(u"ov.empty"_s) : emptyText, false, true}, nullptr);
        empty->setObjectName(u"rowsEmpty"_s);
        return empty;
    }
    const Palette& pal = Palette::current();
    auto* frame = new QFrame;
    frame->setObjectName(u"rows"_s);
    applyStyle(frame, {StyleRule(u"QFrame#rows"_s).border(pal.border()).radius(Radii::control)});
    auto* outer = new QVBoxLayout(frame);
    // One pixel on each side keeps the header strip and the rows from covering the border drawn by
    // the frame.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    // Shared by the header and the rows, so both align a column by the same flag. It walks the
    // columns and not the cells: a short row is filled up with blank cells, and cells beyond the
    // last column are not shown.
    const auto fillRow = [&](QGridLayout* grid, int r, const std::vector<Cell>& cells, QWidget* parent) {
        for (int c = 0; c < int(columns.size()); ++c) {
            const Cell cell = c < int(cells.size()) ? cells[std::size_t(c)] : Cell{};
            QWidget* w = cell.widget ? cell.widget : txt(cell, parent);
            // A control handed in with a cell was made without a parent; from here on the table
            // owns it and it goes when the table goes.
            if (cell.widget)
                cell.widget->setParent(parent);
            grid->addWidget(w, r, c, columns[std::size_t(c)].right ? Qt::AlignRight | Qt::AlignVCenter
                                                                     : Qt::AlignLeft | Qt::AlignVCenter);
        }
    };
    auto* headerStrip = new QWidget(frame);
    headerStrip->setObjectName(u"rowsHeader"_s);
    headerStrip->setAutoFillBackground(true);
    applyStyle(headerStrip, {StyleRule(u"QWidget#rowsHeader"_s).background(pal.surfaceAlt())});
    auto* headerGrid = new QGridLayout(headerStrip);
    headerGrid->setContentsMargins(10, 6, 10, 6);
    std::vector<Cell> headers;
    for (const Column& c : columns)
        headers.push_back({c.header.toUpper(), false, true});
    fillRow(headerGrid, 0, headers, headerStrip);
    outer->addWidget(headerStrip);
    auto* scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setVerticalSpacing(8);
    for (int r = 0; r < int(rows.size()); ++r)
        fillRow(grid, r, rows[std::size_t(r)], body);
    // Header and rows are two separate grids, so nothing but equal stretches makes their columns
    // correspond. With weights 3, 1, 1, 2, 3 the first column asks for 3 of 10 parts of the spare
    // width in both.
    for (int c = 0; c < int(columns.size()); ++c) {
        grid->setColumnStretch(c, columns[std::size_t(c)].weight);
        headerGrid->setColumnStretch(c, columns[std::size_t(c)].weight);
    }
    // Rows that fit stand as they are; more scroll under the header within the height given.
    const int lineHeight = QFontMetrics(TextStyles::font(TextStyle::bodySmall)).height() + 10;
    // The height is estimated from the font before anything is laid out. If the small font is 16
    // high, a row counts as 26, so at the default limit of 260 nine rows stand free (9 * 26 + 8 =
    // 242) and a tenth makes the table scroll (268).
    if (int(rows.size()) * lineHeight + 8 <= maxHeight) {
        // The scroll area has not been given the body yet, so deleting it here leaves the rows
        // alive for the frame.
        delete scroll;
        outer->addWidget(body);
        return frame;
    }
    scroll->setWidget(body);
    scroll->setFixedHeight(maxHeight);
    outer->addWidget(scroll);
    return frame;
}

QWidget* kpiRow(QList<QWidget*> cards) { return new KpiRow(std::move(cards), kKpiWidth, 8); }

// "date time" split at its blanks: the date as the value, the time as the line under it.
std::pair<QString, QString> splitMoment(const QString& text)
{
    // No moment at all shows as a dash, so the card keeps a value line; the empty second part
    // makes kpi() leave out the line under it.
    if (text.isEmpty())
        return {u"-"_s, {}};
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // Takes the first and the last word, so "12/03 14:05" gives "12/03" and "14:05". A text of one
    // word gives a value with no second line.
    return {words.value(0), words.size() > 1 ? words.last() : QString()};
}

// Rounds to whole percents: 2 of 3 gives "67 %". A total below one gives an empty string, which
// avoids the division by zero and makes the card drop its second line.
QString percentOf(std::int64_t part, std::int64_t total)
{
    if (total < 1)
        return {};
    return QString::number(std::llround(double(part) * 100.0 / double(total))) + u" %"_s;
}

// Colours for the state of an entry: the two that call for attention in the warning colour, the
// two settled ones in the success colour. Other words, an empty one included, keep the normal ink,
// so an unknown status does not look like a problem.
QColor impColour(const QString& status)
{
    const Palette& pal = Palette::current();
    if (status == u"unmapped" || status == u"differs")
        return pal.warning();
    if (status == u"applied" || status == u"ok")
        return pal.success();
    return pal.ink();
}

// The progress box, painted: a tick changes what it draws, never its size while its log keeps
// its number of lines, so the overview under it is neither laid out nor painted again.
class ProgressBox : public QFrame {
public:
    explicit ProgressBox(QWidget* parent) : QFrame(parent)
    {
        setObjectName(u"progressBox"_s);
        m_spinner = new Spinner(16, this);
        m_spinner->move(kBoxPad, kBoxPad);
        m_spinner->hide();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Hides QWidget::show() rather than overriding it, as that one is not virtual. A call through
    // a QWidget pointer would make the box visible without taking the new progress, so callers
    // need the real type.
    void show(const JobProgress& progress)
    {
        // Compared before m_progress is overwritten, since the old number of lines is needed. A
        // hidden box counts as resized because the layout has to make room for it again.
        const bool resized = progress.lines.size() != m_progress.lines.size() || isHidden();
        m_progress = progress;
        m_spinner->setVisible(!progress.ended());
        // The layout is asked for a new size only when the number of lines changed; other ticks
        // get by with the repaint below.
        if (resized)
            updateGeometry();
        update();
        QFrame::show();
    }
    const JobProgress& progress() const { return m_progress; }
    QSize sizeHint() const override
    {
        const int line = QFontMetrics(TextStyles::font(TextStyle::bodySmall)).height();
        // Room for two lines of label is kept even when the label needs one, so a longer label on
        // the next tick does not change the height.
        const int head = std::max(18, 2 * QFontMetrics(labelFont()).height());
        return {400, 2 * kBoxPad + head + 6 + kBarHeight + int(m_progress.lines.size()) * (line + 4)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surfaceAlt());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);
        const QColor colour = m_progress.failed() ? pal.error() : pal.accent();
        // The label starts to the right of the place shared by the spinner and the end mark: 12 +
        // 16 + 8 = 36.
        const int left = kBoxPad + 16 + 8;
        // The mark is painted where the spinner stood; show() hides the spinner as soon as the job
        // has ended, so the two do not overlap.
        if (m_progress.ended()) {
            const QIcon mark = makeIcon(m_progress.done() ? icon::checkCircle : icon::errorOutline,
                                        m_progress.done() ? pal.success() : pal.error());
            mark.paint(&p, QRect(kBoxPad, kBoxPad, 18, 18));
        }
        QFont bold = TextStyles::font(TextStyle::bodySmall);
        bold.setWeight(QFont::Bold);
        const QString percent = QString::number(m_progress.percent) + u" %"_s;
        const int percentWidth = QFontMetrics(bold).horizontalAdvance(percent);
        p.setFont(bold);
        p.setPen(colour);
        p.drawText(QRect(width() - kBoxPad - percentWidth, kBoxPad, percentWidth, 18), Qt::AlignRight | Qt::AlignVCenter,
                   percent);
        p.setFont(labelFont());
        p.setPen(pal.ink());
        const int head = std::max(18, 2 * QFontMetrics(labelFont()).height());
        const QRect labelBox(left, kBoxPad, width() - left - kBoxPad - percentWidth - 8, head);
        // Eliding to twice the width cuts the text to about two lines, which the word wrap below
        // then spreads over the box. Eliding to one width would waste the second line.
        const QString label = QFontMetrics(labelFont()).elidedText(m_progress.label, Qt::ElideRight, labelBox.width() * 2);
        p.drawText(labelBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
        int y = kBoxPad + head + 6;
        const QRectF track(kBoxPad, y, width() - 2 * kBoxPad, kBarHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.border());
        p.drawRoundedRect(track, 3, 3);
        p.setBrush(colour);
        // The filled part is a share of the track: in a box 400 wide the track is 376, so 50
        // percent fills 188.
        p.drawRoundedRect(QRectF(track.left(), y, track.width() * m_progress.percent / 100.0, kBarHeight), 3, 3);
        y += kBarHeight + 4;
        const QFont small = TextStyles::font(TextStyle::bodySmall);
        const QFontMetrics fm(small);
        p.setFont(small);
        // The lines are drawn in the order they come, one under another, each cut to the inner
        // width. None is left out here, because sizeHint() made room for the whole list.
        for (const ProgressLine& line : m_progress.lines) {
            p.setPen(line.problem ? pal.warning() : pal.inkMuted());
            p.drawText(QRect(kBoxPad, y, width() - 2 * kBoxPad, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(line.text, Qt::ElideRight, width() - 2 * kBoxPad));
            y += fm.height() + 4;
        }
    }

private:
    static constexpr int kBoxPad = 12;
    static QFont labelFont()
    {
        QFont f = TextStyles::font(TextStyle::bodySmall);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    JobProgress m_progress;
    Spinner* m_spinner = nullptr;
};

} // namespace

// Builds the fixed frame only: header, progress box and an empty area for the overview. Nothing is
// requested here; loading waits for the first show. `api` is kept as a reference and has to
// outlive the panel, and `tickers` may be empty, in which case the Qt tickers are used.
IntegrationOverviewPanel::IntegrationOverviewPanel(ApiClient& api, DossierToken token, QString slug,
                                                   std::function<void()> onChanged, QString zone, TickerFactory tickers,
                                                   QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(token)), m_slug(std::move(slug)),
      m_onChanged(std::move(onChanged)), m_zone(std::move(zone))
{
    setObjectName(u"integrationOverviewPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // Chosen from the slug alone, as no answer from the service exists at this point.
    const QString titleKey = m_slug == u"brevalund" ? u"ov.rq.title"_s : isConnector() ? u"ov.wb.title"_s : u"ov.wa.title"_s;
    auto* title = new QLabel(Strings::of(titleKey), this);
    title->setObjectName(u"overviewTitle"_s);
    QFont font = TextStyles::font(TextStyle::titleMedium);
    font.setWeight(QFont::Bold);
    title->setFont(font);
    header->addWidget(title, 1);
    auto* refresh = makeButton(u"overviewRefresh"_s, ButtonVariant::Text, this);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::ink));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    connect(refresh, &QPushButton::clicked, this, [this] {
        // There is no query until the panel was shown once, so the pointer is tested here as
        // elsewhere.
        if (m_query)
            m_query->run();
    });
    header->addWidget(refresh);
    m_fullSync = makeButton(u"fullSync"_s, ButtonVariant::Outlined, this);
    m_fullSync->setText(Strings::of(u"ov.sync_full"_s));
    m_fullSync->setIcon(makeIcon(icon::sync, PaletteRole::accent));
    connect(m_fullSync, &QPushButton::clicked, this,
            [this] { launchStep([this]() -> QCoro::Task<void> { co_await synchronise(true); }, "full sync"); });
    header->addWidget(m_fullSync);
    m_sync = makeButton(u"sync"_s, ButtonVariant::Filled, this);
    m_sync->setText(Strings::of(u"integrations.sync"_s));
    m_sync->setIcon(makeIcon(icon::sync, PaletteRole::onAccent));
    connect(m_sync, &QPushButton::clicked, this,
            [this] { launchStep([this]() -> QCoro::Task<void> { co_await synchronise(false); }, "sync"); });
    header->addWidget(m_sync);
    column->addLayout(header);

    m_progressBox = new ProgressBox(this);
    m_progressBox->hide();
    column->addWidget(m_progressBox);

    m_overviewHost = new QWidget(this);
    m_overviewHost->setObjectName(u"overviewArea"_s);
    m_overviewColumn = new QVBoxLayout(m_overviewHost);
    m_overviewColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_overviewHost, 1);

    // The ticker is made now but started by startAction() when the service has accepted a job. A
    // factory from the caller allows a ticker that is driven by hand.
    m_poll = (tickers ? tickers : qtTickers())();
    connect(m_poll.get(), &Ticker::tick, this,
            [this] { launchStep([this]() -> QCoro::Task<void> { co_await poll(); }, "progress"); });
    // The figures' cards and tables take their colours as they are made: made again from what
    // is loaded in a theme chosen meanwhile, the keyboard where it was.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // Taken before the rebuild, which removes the widget that has the focus; afterwards the
        // path is looked up among the new widgets.
        const FocusPath place = FocusPath::capture(m_overviewHost);
        refreshHeader();
        place.restore(m_overviewHost);
    });
}

// The ticker is stopped first so that no tick launches a poll on a panel being taken down. The
// query is null if the panel was never shown.
IntegrationOverviewPanel::~IntegrationOverviewPanel()
{
    m_poll->stop();
    if (m_query)
        m_query->dispose();
}

// Decides on the slug alone, so it can be used before anything is loaded. buildOverview() also
// accepts an overview whose own kind says connector.
bool IntegrationOverviewPanel::isConnector() const
{
    return m_slug == u"winbooks" || m_slug == u"exact" || m_slug == u"horus" || m_slug == u"octopus";
}

// A slot cannot await, so the button and ticker slots pass their coroutine through here to be
// started; `what` is the name that goes with it.
void IntegrationOverviewPanel::launchStep(std::function<QCoro::Task<void>()> step, const char* what)
{
    launch([step = std::move(step)]() -> QCoro::Task<void> { co_await step(); }, QString::fromLatin1(what));
}

// Creates the query on the first show, so a panel that stays hidden costs no request. Later shows
// return early and keep what is loaded.
void IntegrationOverviewPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_query)
        return;
    // The token and the slug are copied into the fetch, so a request still out does not read them
    // from the panel.
    const DossierToken company = m_token;
    const QString slug = m_slug;
    m_query = new LiveQuery<Json>(
        [&api = m_api, company, slug]() -> QCoro::Task<Json> {
            co_return co_await api.integrations().integrationOverview(company, slug);
        },
        {}, this);
    connect(m_query, &LiveQueryBase::changed, this, [this] { refreshHeader(); });
    m_query->run();
    refreshHeader();
}

// A hidden panel drops the message, for instance when a sync ends after the user went to another
// tab.
void IntegrationOverviewPanel::say(const QString& text, bool failure)
{
    if (!isVisible())
        return;
    MessageBar::show(this, text, failure ? kErrorBarColour : kNeutralBarColour, kPanelBarTime);
}

// Brings the sync buttons and the whole overview in line with the current state. Everything in the
// overview area is thrown away and made again, so no pointer to a widget in it may be kept across
// a call. It runs on each change of the query or the theme and around each sync or action.
void IntegrationOverviewPanel::refreshHeader()
{
    m_sync->setEnabled(!m_syncing);
    m_fullSync->setEnabled(!m_syncing);
    m_sync->setText(m_syncing ? QString() : Strings::of(u"integrations.sync"_s));
    m_sync->setIcon(m_syncing ? QIcon() : makeIcon(icon::sync, PaletteRole::onAccent));
    // Before the first show there is nothing to build; the buttons above are set all the same.
    if (!m_query)
        return;
    clearLayout(m_overviewColumn);
    // The value is looked at before the error, so a reload that fails while a value is held leaves
    // the figures standing. The error, with its way to try again, appears only when there is no
    // value.
    if (!m_query->value()) {
        if (m_query->error()) {
            auto* failure = new ErrorMessage(failureText(m_query->error()), [this] { m_query->run(); }, m_overviewHost);
            failure->setObjectName(u"overviewError"_s);
            m_overviewColumn->addWidget(failure);
        } else {
            m_overviewColumn->addWidget(new Spinner(24, m_overviewHost), 0, Qt::AlignHCenter);
        }
        return;
    }
    auto* strip = new QProgressBar(m_overviewHost);
    strip->setObjectName(u"overviewLoading"_s);
    strip->setFixedHeight(2);
    strip->setTextVisible(false);
    // An equal minimum and maximum puts the bar in its busy mode, which moves without a
    // percentage. It is visible only during a reload over figures already shown.
    strip->setRange(0, 0);
    strip->setVisible(m_query->loading());
    m_overviewColumn->addWidget(strip);
    m_overviewColumn->addWidget(buildOverview(*m_query->value()));
}

void IntegrationOverviewPanel::showProgress(Json progress)
{
    m_progress = std::move(progress);
    refreshProgress();
}

void IntegrationOverviewPanel::refreshProgress()
{
    if (!m_progress) {
        m_progressBox->hide();
        return;
    }
    // The cast holds because the constructor puts a ProgressBox in this member. It is needed to
    // reach the show() that takes the progress.
    static_cast<ProgressBox*>(m_progressBox)->show(readProgress(*m_progress));
}

// Runs one job from confirmation to the start of polling. The request is taken by value, so it
// stays in the coroutine even if the button that held it is removed by a rebuild during a wait.
QCoro::Task<void> IntegrationOverviewPanel::startAction(ActionRequest request)
{
    QPointer<IntegrationOverviewPanel> self(this);
    // A request without a title starts at once. With one, the job needs an explicit yes, and
    // without a navigator to show the dialog it does not start.
    if (request.confirmTitle) {
        Navigator* navigator = Navigator::of(this);
        if (!navigator)
            co_return;
        auto* dialog = new AlertDialog;
        dialog->setObjectName(u"overviewConfirm"_s);
        dialog->setTone(DialogTone::neutral);
        dialog->setIcon(makeIcon(icon::helpOutline, PaletteRole::accent));
        dialog->setTitle(*request.confirmTitle);
        dialog->setContentText(request.confirmBody.value_or(QString()));
        dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
        dialog->addAnswer(request.confirmOk.value_or(QString()), u"confirm"_s, true, true);
        DialogOptions options;
        options.name = u"overview-confirm"_s;
        const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
        // No answer, as when the dialog is closed without a choice, counts the same as cancel.
        if (!answer || !answer->toBool())
            co_return;
    }
    if (!self)
        co_return;
    // State and screen change before the request goes out, so the click has a visible effect at
    // once and the job shows as queued while the service is still deciding.
    m_running = true;
    m_progress = queuedProgress();
    refreshProgress();
    refreshHeader();
    // Copies in the coroutine's own frame: the call can go on using them after the panel and its
    // members are gone.
    const DossierToken company = m_token;
    const QString slug = m_slug;
    ApiClient* api = &m_api;
    std::optional<QString> refusal;
    try {
        (void)co_await api->integrations().integrationAction(company, slug, request.action, request.documentId);
    } catch (const std::exception& e) {
        refusal = failureText(e);
    }
    if (!self)
        co_return; // a job accepted after the panel went is not followed
    // A refused job takes back what was shown above: no running flag, no progress box, no polling.
    // The query and m_onChanged are left alone, and the reason goes into the message bar.
    if (refusal) {
        m_running = false;
        m_progress.reset();
        m_follow.stop();
        m_poll->stop();
        refreshProgress();
        refreshHeader();
        say(*refusal, true);
        co_return;
    }
    // The order matters: the ticker is halted while m_follow is set up anew and started last, so
    // the first tick already finds the new round.
    m_poll->stop();
    m_follow.start();
    m_poll->start(kPollEvery);
}

// One round of following a job, launched by each tick. It ends quietly if the ticket, the panel or
// the answer does not allow more; otherwise it shows the progress and, at the end of the job,
// closes it.
QCoro::Task<void> IntegrationOverviewPanel::poll()
{
    // A tick while the last request is still out asks nothing: answers never cross.
    const std::optional<std::uint64_t> ticket = m_follow.tick();
    if (!ticket)
        co_return;
    QPointer<IntegrationOverviewPanel> self(this);
    const DossierToken company = m_token;
    const QString slug = m_slug;
    ApiClient* api = &m_api;
    std::optional<Json> answer;
    try {
        Json got = co_await api->integrations().integrationProgress(company, slug);
        answer = std::move(got);
    } catch (const std::exception&) {
        answer.reset(); // silent: the next tick asks again
    }
    if (!self)
        co_return;
    // An answer that is not an object is read as an empty one. A failed request differs from that:
    // it leaves `read` without a value.
    const Json shown = answer && answer->is_object() ? *answer : Json::object();
    const std::optional<JobProgress> read = answer ? std::optional<JobProgress>(readProgress(shown)) : std::nullopt;
    // m_follow decides with the ticket whether this answer still counts. The lines below
    // dereference `read`, so they rely on a failed request being turned down here.
    if (!m_follow.answer(*ticket, read))
        co_return;
    showProgress(shown);
    if (!read->ended())
        co_return;
    // The job is closed before anything is announced, so the rebuild at the end offers the actions
    // by the new state. m_progress is kept on purpose: the box goes on showing the result with its
    // mark until another action replaces it.
    m_poll->stop();
    m_running = false;
    if (read->done())
        say(read->label.isEmpty() ? Strings::of(u"ov.job_done"_s) : read->label, false);
    else
        say(read->error.isEmpty() ? Strings::of(u"ov.job_failed"_s) : read->error, true);
    // The owner hears of the end of a failed job too, and the figures are loaded again, since a
    // job that broke off may have done part of its work.
    if (m_onChanged)
        m_onChanged();
    if (m_query)
        m_query->run();
    refreshHeader();
}

// Runs a sync and awaits its result in a single request, without ticker or progress box. `full` is
// passed on to the service and changes nothing else here.
QCoro::Task<void> IntegrationOverviewPanel::synchronise(bool full)
{
    // Both sync buttons share this flag, so a second click on either one, full or not, is ignored
    // while a sync is out.
    if (m_syncing)
        co_return;
    QPointer<IntegrationOverviewPanel> self(this);
    m_syncing = true;
    refreshHeader();
    const DossierToken company = m_token;
    const QString slug = m_slug;
    ApiClient* api = &m_api;
    std::optional<IntegrationSyncResult> result;
    std::optional<QString> failure;
    try {
        IntegrationSyncResult got = co_await api->integrations().syncIntegration(company, slug, std::nullopt, full);
        result = std::move(got);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    m_syncing = false;
    if (result) {
        // A request can succeed and still report a sync that went wrong. Such a run is shown as a
        // failure, but it reloads the figures like a good one; a request that threw shows its
        // message and reloads nothing.
        const bool ok = result->run.status != u"error";
        QString text;
        // The run's own message comes first if it has text, then the one of the summary, then a
        // general text for success or failure.
        if (result->run.message && !result->run.message->isEmpty())
            text = *result->run.message;
        else if (result->summary.message)
            text = *result->summary.message;
        else
            text = Strings::of(ok ? u"integrations.sync_done"_s : u"integrations.sync_error"_s);
        say(text, !ok);
        if (m_onChanged)
            m_onChanged();
        if (m_query)
            m_query->run();
    } else if (failure) {
        say(*failure, true);
    }
    refreshHeader();
}

// ---- the overviews ------------------------------------------------------------------------------

QWidget* IntegrationOverviewPanel::buildOverview(const Json& o)
{
    const Palette& pal = Palette::current();
    // Read once for the whole build. A button's enabled state is therefore fixed until the next
    // refreshHeader(), which is why startAction() and poll() call it when a job begins or ends.
    const bool busy = isBusy();
    auto* view = new QWidget;
    view->setObjectName(u"overview"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto button = [&](const QString& name, const QString& label, QStringView iconName, bool filled, bool enabled,
                            ActionRequest request) {
        auto* b = makeButton(name, filled ? ButtonVariant::Filled : ButtonVariant::Outlined, view);
        b->setText(label);
        b->setIcon(makeIcon(iconName, filled ? PaletteRole::onAccent : PaletteRole::accent));
        b->setEnabled(enabled);
        // The request is captured by value because the button is clicked long after this function
        // returned and its locals are gone.
        connect(b, &QPushButton::clicked, this, [this, request] {
            launchStep([this, request]() -> QCoro::Task<void> { co_await startAction(request); }, "overview action");
        });
        return b;
    };
    // The fields are, in order, the action, the document, and the title, body and confirming word
    // of the dialog. It is built once because two of the layouts offer the same import.
    const ActionRequest importRequest{u"import"_s, std::nullopt, Strings::of(u"ov.import_accountant"_s),
                                      Strings::of(u"ov.import_accountant_confirm"_s),
                                      Strings::of(u"ov.import_accountant"_s)};
    const QString authError = textAt(o, "auth_error");
    if (!authError.isEmpty()) {
        auto* banner = txt({Strings::of(u"ov.auth_error"_s) + u" · "_s + authError, false, false, false, pal.error()}, view);
        banner->setObjectName(u"authError"_s);
        column->addWidget(banner);
    }
    // Only a JSON true counts. A missing key, a number or a text means not connected, which turns
    // the dossier figure to the warning colour and disables the job buttons.
    const bool connected = at(o, "connected") && at(o, "connected")->is_boolean() && at(o, "connected")->get<bool>();

    if (m_slug == u"brevalund") {
        const Json company = mapAt(o, "company");
        if (!(at(company, "linked") && at(company, "linked")->is_boolean() && at(company, "linked")->get<bool>()))
            column->addWidget(txt({Strings::of(u"ov.rq.not_linked"_s), false, false, false, pal.warning()}, view));
        // The moment is split because a card has one large line: the date goes there and the time
        // under it.
        const auto [syncDate, syncTime] = splitMoment(dateTimeText(at(company, "synced_at"), m_zone));
        const Json documents = mapAt(o, "documents");
        const std::int64_t total = intAt(documents, "total");
        const Json bank = mapAt(o, "bank");
        column->addWidget(kpiRow({kpi(Strings::of(u"ov.rq.last_sync"_s), syncDate, std::nullopt, syncTime),
                                  kpi(Strings::of(u"ov.rq.documents"_s), QString::number(total), std::nullopt,
                                      dateTimeText(at(documents, "last_synced_at"), m_zone)),
                                  kpi(Strings::of(u"ov.rq.booked"_s), QString::number(intAt(documents, "booked")),
                                      pal.success(), percentOf(intAt(documents, "booked"), total)),
                                  kpi(Strings::of(u"ov.rq.bank"_s), QString::number(intAt(bank, "transactions")))}));
        column->addWidget(heading(Strings::of(u"ov.rq.by_type"_s), view));
        std::vector<std::vector<Cell>> rows;
        // The vector returned by objectsOf() lives as long as the loop, so the references to its
        // elements stay valid without a local of its own.
        for (const Json& t : objectsOf(at(documents, "by_type")))
            rows.push_back({{textAt(t, "type"), false, false, true},
                            {QString::number(intAt(t, "n")), true},
                            {QString::number(intAt(t, "booked")), true, false, false, pal.success()},
                            {amountOf(at(t, "amount")), true},
                            {dateTimeText(at(t, "last_synced_at"), m_zone), false, true}});
        column->addWidget(rowsTable({{Strings::of(u"ov.type"_s), 3},
                                     {Strings::of(u"ov.documents"_s), 1, true},
                                     {Strings::of(u"ov.rq.booked"_s), 1, true},
                                     {Strings::of(u"ov.amount"_s), 2, true},
                                     {Strings::of(u"ov.rq.last_sync"_s), 3, true}},
                                    rows));
        return view;
    }

    // The kind in the answer lets a connector whose slug isConnector() does not know get this
    // layout as well.
    if (isConnector() || textAt(o, "kind") == u"connector") {
        const Json counts = mapAt(o, "counts");
        const Json import = mapAt(o, "import");
        const bool importSupported =
            at(o, "import_supported") && at(o, "import_supported")->is_boolean() && at(o, "import_supported")->get<bool>();
        // The name is preferred, then the plain folder value; if both are empty the card shows a
        // dash.
        QString folder = textAt(o, "folder_name");
        if (folder.isEmpty())
            folder = textAt(o, "folder");
        QList<QWidget*> cards{
            kpi(Strings::of(u"ov.dossier"_s), folder.isEmpty() ? u"-"_s : folder, connected ? pal.success() : pal.warning(),
                textAt(o, "user")),
            kpi(Strings::of(u"ov.sent"_s), QString::number(intAt(counts, "sent")), std::nullopt,
                Strings::of(u"ov.st.booked"_s) + u" "_s + QString::number(intAt(counts, "booked"))),
            kpi(Strings::of(u"ov.missing"_s), QString::number(intAt(counts, "pending")),
                intAt(counts, "pending") < 1 ? pal.success() : pal.warning())};
        const std::int64_t toImport = intAt(import, "to_import");
        // The import figure belongs to the same condition as the actions below, so a connector
        // without import shows neither.
        if (importSupported)
            cards.append(kpi(Strings::of(u"ov.wb.to_import"_s), QString::number(toImport),
                             toImport < 1 ? pal.success() : pal.warning(), dateTimeText(at(import, "at"), m_zone)));
        column->addWidget(kpiRow(cards));
        if (importSupported) {
            column->addWidget(heading(Strings::of(u"ov.actions"_s), view));
            auto* actions = new QWidget(view);
            auto* flow = new FlowLayout(8, actions, 8);
            flow->setContentsMargins(0, 0, 0, 0);
            // No confirmation title is given, so the scan starts with the click. The import next
            // to it does carry one and asks first.
            flow->addWidget(button(u"scan"_s, Strings::of(u"ov.scan"_s), icon::search, false, !busy && connected,
                                   {u"scan"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
            // The count is written on the button and also decides whether it works: with nothing
            // to import it reads "(0)" and stays disabled, even when connected and idle.
            flow->addWidget(button(u"import"_s, Strings::of(u"ov.import_accountant"_s) + u" ("_s + QString::number(toImport) + u")"_s,
                                   icon::download, true, !busy && connected && toImport > 0, importRequest));
            column->addWidget(actions);
        }
        column->addWidget(heading(Strings::of(u"ov.wb.history"_s), view));
        std::vector<std::vector<Cell>> rows;
        const std::vector<Json> history = objectsOf(at(o, "history"));
        // Only the first 60 entries become rows, in the order received. A row is several widgets
        // made anew at each rebuild, so the limit bounds the cost of every refresh.
        for (std::size_t i = 0; i < std::min<std::size_t>(60, history.size()); ++i) {
            const Json& h = history[i];
            const QString status = textAt(h, "status");
            // The journal column falls back to the remote number, so an entry without a journal
            // can still be traced on the other side.
            QString journal = textAt(h, "journal");
            if (journal.isEmpty())
                journal = textAt(h, "remote_number");
            rows.push_back({{textAt(h, "number"), true},
                            {textAt(h, "type"), false, true},
                            {dateText(at(h, "date")), false, true},
                            {amountOf(at(h, "amount")), true},
                            {journal, false, true},
                            {status, false, false, true,
                             status == u"booked" ? std::optional<QColor>(pal.success())
                             : status == u"error" ? std::optional<QColor>(pal.error())
                                                  : std::nullopt}});
        }
        column->addWidget(rowsTable({{Strings::of(u"ov.number"_s), 3},
                                     {Strings::of(u"ov.type"_s), 2},
                                     {Strings::of(u"ov.date"_s), 2},
                                     {Strings::of(u"ov.amount"_s), 2, true},
                                     {Strings::of(u"ov.journal"_s), 3},
                                     {Strings::of(u"ov.status"_s), 2}},
                                    rows));
        return view;
    }

    // WinAuditor: the dossier's documents against the accountant's.
    const Json compare = mapAt(o, "compare");
    const Json types = mapAt(compare, "types");
    // The overall figures are not in the answer but summed over the types: totals of 40 and 10
    // with 30 and 5 present give 50 and 35, shown as "70 %". The sum of the missing also feeds the
    // send button and the heading of the missing items.
    std::int64_t total = 0, present = 0, sent = 0, missing = 0;
    for (auto it = types.begin(); it != types.end(); ++it) {
        total += intAt(*it, "total");
        present += intAt(*it, "present");
        sent += intAt(*it, "sent");
        missing += intAt(*it, "missing");
    }
    const std::vector<Json> onlyAtAccountant = objectsOf(at(o, "only_at_accountant"));
    // Counts the full list, while the table further down stops at 150 rows; with 200 entries the
    // heading and the button say 200.
    const auto onlyCount = std::int64_t(onlyAtAccountant.size());
    // The reverse of the other flags: sending is on unless the answer holds an explicit false. A
    // missing key or a value that is not a boolean leaves it on.
    const bool sendEnabled = !(at(o, "send_enabled") && at(o, "send_enabled")->is_boolean() && !at(o, "send_enabled")->get<bool>());
    const Json ledger = mapAt(o, "ledger");
    const Json imputations = mapAt(o, "imputations");
    // The comparison names the year it was made for; without one the year of the ledger stands in,
    // and without either the card shows a dash.
    QString exercice = textAt(compare, "exercice");
    if (exercice.isEmpty())
        exercice = textAt(ledger, "year");
    const QString since = textAt(compare, "since");
    const auto [compareDate, compareTime] = splitMoment(dateTimeText(at(compare, "at"), m_zone));
    const auto [ledgerDate, ledgerTime] = splitMoment(dateTimeText(at(ledger, "at"), m_zone));
    const auto [impDate, impTime] = splitMoment(dateTimeText(at(imputations, "last"), m_zone));
    const QString dossierId = textAt(o, "dossier_id");
    column->addWidget(kpiRow({
        kpi(Strings::of(u"ov.dossier"_s), dossierId.isEmpty() ? u"-"_s : dossierId, connected ? pal.success() : pal.warning(),
            textAt(o, "dossier_name")),
        kpi(Strings::of(u"ov.exercice"_s), exercice.isEmpty() ? u"-"_s : exercice, std::nullopt,
            since.isEmpty() ? QString() : Strings::of(u"ov.since"_s) + u" "_s + dateText(at(compare, "since"))),
        kpi(Strings::of(u"ov.quota"_s),
            QString::number(intAt(o, "requests_today_global")) + u" / "_s + QString::number(intAt(o, "quota_per_day")),
            std::nullopt, Strings::of(u"ov.this_dossier"_s) + u" "_s + QString::number(intAt(o, "requests_today"))),
        kpi(Strings::of(u"ov.last_compare"_s), compareDate, std::nullopt, compareTime),
        kpi(Strings::of(u"ov.last_ledger"_s), ledgerDate, std::nullopt, ledgerTime),
        kpi(Strings::of(u"ov.last_imputations"_s), impDate, std::nullopt, impTime),
    }));
    column->addWidget(heading(Strings::of(u"ov.compare"_s), view));
    column->addWidget(kpiRow({kpi(Strings::of(u"ov.total"_s), QString::number(total)),
                              kpi(Strings::of(u"ov.present"_s), QString::number(present), pal.success(), percentOf(present, total)),
                              kpi(Strings::of(u"ov.sent"_s), QString::number(sent)),
                              kpi(Strings::of(u"ov.missing"_s), QString::number(missing),
                                  missing < 1 ? pal.success() : pal.warning())}));
    {
        std::vector<std::vector<Cell>> rows;
        for (auto it = types.begin(); it != types.end(); ++it) {
            const Json& t = *it;
            // A type without a label goes by its key in the object, so its row is not left
            // nameless.
            QString name = textAt(t, "label");
            if (name.isEmpty())
                name = json::fromUtf8(it.key());
            // The inbox comes in more than one shape. An object with a name shows that name;
            // another value that is present shows as text with the braces taken out; an absent one
            // leaves the dash.
            const Json* inbox = at(t, "inbox");
            QString inboxText = u"-"_s;
            if (inbox && inbox->is_object() && !textAt(*inbox, "name").isEmpty())
                inboxText = textAt(*inbox, "name");
            else if (!json::absent(inbox))
                inboxText = json::textOf(inbox).remove(u'{').remove(u'}');
            rows.push_back({{name, false, false, true},
                            {inboxText, false, true},
                            {QString::number(intAt(t, "total")), true},
                            {QString::number(intAt(t, "present")), true, false, false, pal.success()},
                            {QString::number(intAt(t, "sent")), true},
                            {QString::number(intAt(t, "missing")), true, false, false,
                             intAt(t, "missing") >= 1 ? std::optional<QColor>(pal.warning()) : std::nullopt}});
        }
        column->addWidget(rowsTable({{Strings::of(u"ov.type"_s), 3},
                                     {Strings::of(u"ov.inbox"_s), 3},
                                     {Strings::of(u"ov.total"_s), 1, true},
                                     {Strings::of(u"ov.present"_s), 1, true},
                                     {Strings::of(u"ov.sent"_s), 1, true},
                                     {Strings::of(u"ov.missing"_s), 1, true}},
                                    rows));
    }
    column->addWidget(heading(Strings::of(u"ov.actions"_s), view));
    if (!sendEnabled)
        column->addWidget(txt({Strings::of(u"ov.send_disabled"_s), false, false, false, pal.warning()}, view));
    auto* actions = new QWidget(view);
    auto* flow = new FlowLayout(8, actions, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Comparing asks for no confirmation, unlike sending and importing.
    flow->addWidget(button(u"compare"_s, Strings::of(u"ov.compare_now"_s), icon::balance, false, !busy && connected,
                           {u"compare"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // Needs four things together: no job running, a connection, something missing, and sending not
    // switched off. The same switch also governs the button on each missing item below.
    flow->addWidget(button(u"sendMissing"_s, Strings::of(u"ov.send_missing"_s) + u" ("_s + QString::number(missing) + u")"_s,
                           icon::send, true, !busy && connected && missing != 0 && sendEnabled,
                           {u"send"_s, std::nullopt, Strings::of(u"ov.send_missing"_s),
                            Strings::of(u"ov.send_missing_confirm"_s), Strings::of(u"ov.send_missing"_s)}));
    flow->addWidget(button(u"import"_s, Strings::of(u"ov.import_accountant"_s) + u" ("_s + QString::number(onlyCount) + u")"_s,
                           icon::download, false, !busy && connected && onlyCount > 0, importRequest));
    column->addWidget(actions);

    column->addWidget(heading(Strings::of(u"ov.missing_items"_s, {{u"n"_s, QString::number(missing)}}), view));
    {
        std::vector<std::vector<Cell>> rows;
        const std::vector<Json> items = objectsOf(at(o, "missing_items"));
        // At most 150 items get a row. The heading above takes its number from the sums per type,
        // so it can be higher than the number of rows.
        for (std::size_t i = 0; i < std::min<std::size_t>(150, items.size()); ++i) {
            const Json& m = items[i];
            const std::int64_t id = intAt(m, "id");
            // Made without a parent; the table takes it over through the last cell of its row.
            auto* sendOne = makeButton(u"sendOne"_s, ButtonVariant::Text);
            sendOne->setText(Strings::of(u"ov.send_one"_s));
            sendOne->setIcon(makeIcon(icon::send, PaletteRole::accent));
            // An item whose id is 0 cannot be named to the service, so its button stays disabled
            // while the row is still listed.
            sendOne->setEnabled(!busy && connected && sendEnabled && id != 0);
            // The only request here that carries a document id. The number is put into the
            // question, so the user sees which document the answer is for.
            const ActionRequest request{u"send_one"_s, id, Strings::of(u"ov.send_one"_s),
                                        Strings::of(u"ov.send_one_confirm"_s, {{u"n"_s, textAt(m, "number")}}),
                                        Strings::of(u"ov.send_one"_s)};
            connect(sendOne, &QPushButton::clicked, this, [this, request] {
                launchStep([this, request]() -> QCoro::Task<void> { co_await startAction(request); }, "send one");
            });
            rows.push_back({{textAt(m, "number"), true},
                            {dateText(at(m, "date")), false, true},
                            {textAt(m, "party")},
                            {textAt(m, "type_label"), false, true},
                            {amountOf(at(m, "amount")), true},
                            {QString(), false, false, false, std::nullopt, sendOne}});
        }
        column->addWidget(rowsTable({{Strings::of(u"ov.number"_s), 3},
                                     {Strings::of(u"ov.date"_s), 2},
                                     {Strings::of(u"ov.party"_s), 4},
                                     {Strings::of(u"ov.type"_s), 2},
                                     {Strings::of(u"ov.amount"_s), 2, true},
                                     {QString(), 2, true}},
                                    rows, Strings::of(u"integrations.winauditor_missing_none"_s)));
    }
    column->addWidget(heading(Strings::of(u"ov.only_accountant"_s, {{u"n"_s, QString::number(onlyCount)}}), view));
    column->addWidget(txt({Strings::of(u"ov.only_accountant_hint"_s), false, true}, view));
    {
        std::vector<std::vector<Cell>> rows;
        for (std::size_t i = 0; i < std::min<std::size_t>(150, onlyAtAccountant.size()); ++i) {
            const Json& b = onlyAtAccountant[i];
            // The supplier's number, if there is one, follows the document's own in the same cell,
            // as in "A12 · 7781". The comment is joined to the party in the same way.
            QString number = textAt(b, "number");
            if (!textAt(b, "supplier_number").isEmpty())
                number += u" · "_s + textAt(b, "supplier_number");
            QString party = textAt(b, "party");
            if (!textAt(b, "comment").isEmpty())
                party += u" · "_s + textAt(b, "comment");
            rows.push_back({{textAt(b, "journal"), true, true},
                            {number, true},
                            {dateText(at(b, "date")), false, true},
                            {party},
                            {amountOf(at(b, "amount")), true}});
        }
        column->addWidget(rowsTable({{Strings::of(u"ov.journal"_s), 1},
                                     {Strings::of(u"ov.number"_s), 2},
                                     {Strings::of(u"ov.date"_s), 2},
                                     {Strings::of(u"ov.party"_s), 4},
                                     {Strings::of(u"ov.amount"_s), 2, true}},
                                    rows));
    }
    column->addWidget(heading(Strings::of(u"ov.imputations"_s), view));
    {
        const Json byStatus = mapAt(imputations, "by_status");
        QList<QWidget*> cards;
        // The fixed list sets the order of the cards and which statuses appear; a status outside
        // it gets no card. One that is listed but not in the answer is skipped, and if no card is
        // left the row is not added.
        for (const char* status : {"matched", "ok", "applied", "differs", "unmapped", "no_lines"})
            if (at(byStatus, status))
                cards.append(kpi(Strings::of(u"ov.imp."_s + QLatin1String(status)),
                                 QString::number(intAt(byStatus, status)), impColour(QLatin1String(status))));
        if (!cards.isEmpty())
            column->addWidget(kpiRow(cards));
        const std::vector<Json> accounts = objectsOf(at(imputations, "accounts"));
        // One line is shown in either case, so an empty list reads as good news and not as a gap.
        // The table follows only when there are accounts.
        column->addWidget(accounts.empty()
                              ? txt({Strings::of(u"ov.accounts_all_mapped"_s), false, false, false, pal.success()}, view)
                              : txt({Strings::of(u"ov.accounts_unmapped"_s), false, false, false, pal.warning()}, view));
        if (!accounts.empty()) {
            std::vector<std::vector<Cell>> rows;
            for (std::size_t i = 0; i < std::min<std::size_t>(80, accounts.size()); ++i) {
                const Json& a = accounts[i];
                // An account without a code here is still to be mapped: the cell says so in the
                // warning colour, where a code appears in the success colour.
                const QString rq = textAt(a, "rq");
                rows.push_back({{textAt(a, "account"), true, false, true},
                                {textAt(a, "label")},
                                {QString::number(intAt(a, "n")), true},
                                {rq.isEmpty() ? Strings::of(u"ov.to_map"_s) : rq, true, false, false,
                                 rq.isEmpty() ? pal.warning() : pal.success()}});
            }
            column->addWidget(rowsTable({{Strings::of(u"ov.account"_s), 2},
                                         {Strings::of(u"ov.label"_s), 5},
                                         {Strings::of(u"ov.documents"_s), 1, true},
                                         {Strings::of(u"ov.brevalund_code"_s), 2, true}},
                                        rows));
        }
    }
    column->addWidget(heading(Strings::of(u"ov.links"_s), view));
    {
        std::vector<std::vector<Cell>> rows;
        for (const Json& link : objectsOf(at(o, "recent_links"))) {
            QString account = textAt(link, "account");
            if (!textAt(link, "account_label").isEmpty())
                account += u" · "_s + textAt(link, "account_label");
            const QString status = textAt(link, "status");
            const QString by = textAt(link, "match_by");
            // Rows that were applied show that moment; the others show the moment of the link
            // itself. The text is read here only for the test, and the raw value is what gets
            // formatted.
            const QString applied = textAt(link, "applied_at");
            // A missing status is looked up under the word "null" for its text, but impColour()
            // gets the empty string and so gives the plain ink. The two halves of the reference
            // are trimmed after joining, so a missing one leaves no blank at the edge.
            rows.push_back({{textAt(link, "number"), true, false, true},
                            {QString(textAt(link, "journal") + u" "_s + textAt(link, "wa_number")).trimmed(), true},
                            {account},
                            {wordText(u"ov.imp."_s, status.isEmpty() ? u"null"_s : status), false, false, false,
                             impColour(status)},
                            {by.isEmpty() ? Strings::of(u"ov.by_other"_s) : wordText(u"ov.by_"_s, by), false, true},
                            {dateTimeText(applied.isEmpty() ? at(link, "at") : at(link, "applied_at"), m_zone), false,
                             true}});
        }
        // The empty braces keep the general text for an empty table; they are there to reach the
        // last argument, a limit of 280 instead of the default 260.
        column->addWidget(rowsTable({{Strings::of(u"ov.number"_s), 3},
                                     {Strings::of(u"ov.accountant_ref"_s), 3},
                                     {Strings::of(u"ov.account"_s), 3},
                                     {Strings::of(u"ov.status"_s), 2},
                                     {Strings::of(u"ov.matched_by"_s), 2},
                                     {Strings::of(u"ov.date"_s), 2}},
                                    rows, {}, 280));
    }
    return view;
}

} // namespace kv
