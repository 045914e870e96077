/*
 * Shows the events Brevalund reports for one document, or a notice in their place, and opens that
 * widget as a dialog. refresh() puts up a spinner and starts load(), which awaits the service,
 * reads the answer and swaps the spinner for rows or a notice through showBody(). A generation
 * number shared by refresh(), load() and the destructor decides which answer still counts, so
 * several presses in a row end with the newest one on screen. The helpers ahead of the class turn
 * a HistoryRow into widgets and take their colours from the current palette.
 */
#include "features/integrations/ui/partner/brevalund_document_history.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/integrations/logic/partner/history_rows.h"
#include "features/integrations/ui/partner/partner_parts.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/qx_sync.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

namespace {

// Upper bounds only: showBrevalundDocumentHistory shrinks the dialog below them when the navigator
// is small.
constexpr int kHistoryWidth = 720;
constexpr int kHistoryHeight = 640;
// Sides in pixels, both even so that the icon sits centred on whole pixels: (30 - 16) / 2 leaves a
// margin of 7 all round.
constexpr int kBadge = 30;
constexpr int kBadgeIcon = 16;

// Accent leaves the switch by break and shares the final return, so a value outside the three
// cases also comes out in the accent colour.
QColor toneColour(HistoryTone tone)
{
    const Palette& pal = Palette::current();
    switch (tone) {
    case HistoryTone::warning:
        return pal.warning();
    case HistoryTone::muted:
        return pal.inkMuted();
    case HistoryTone::accent:
        break;
    }
    return pal.accent();
}

// Judged by the background's lightness, not by a theme's name, so a palette counts as dark as soon
// as its background is below one half.
bool darkTheme() { return Palette::current().background().lightnessF() < 0.5; }

// Works on its own copy of the colour, so a caller can go on using the opaque one, as HistoryBadge
// does for the icon. The dark theme gets the stronger alpha.
QColor tint(QColor colour)
{
    colour.setAlphaF(darkTheme() ? 0.18 : 0.10);
    return colour;
}

// The round tile of an event's icon.
class HistoryBadge : public QWidget {
public:
    // In the tone's colour of the theme in force when it paints.
    HistoryBadge(QString icon, HistoryTone tone, QWidget* parent)
        : QWidget(parent), m_icon(std::move(icon)), m_tone(tone)
    {
        setFixedSize(kBadge, kBadge);
        // The colour is looked up again in paintEvent, so a repaint is all that a theme change
        // needs here.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor colour = toneColour(m_tone);
        p.setBrush(tint(colour));
        p.drawEllipse(rect());
        const QRect box((kBadge - kBadgeIcon) / 2, (kBadge - kBadgeIcon) / 2, kBadgeIcon, kBadgeIcon);
        makeIcon(m_icon, colour).paint(&p, box);
    }

private:
    QString m_icon;
    HistoryTone m_tone;
};

// The name serves twice, as the object name and in the style selector. The two must stay equal, or
// the rule matches nothing and the pill loses its colours and padding.
QLabel* historyPill(const QString& text, PaletteRole role, const QString& name, QWidget* parent)
{
    auto* pill = new QLabel(text, parent);
    pill->setObjectName(name);
    pill->setTextFormat(Qt::PlainText);
    QFont font = TextStyles::font(TextStyle::labelSmall);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    pill->setFont(font);
    // Captures the role, not a colour, so that running the callback again reads the palette of
    // that moment.
    followTheme(pill, [pill, role, name] {
        const QColor colour = roleColour(Palette::current(), role);
        applyStyle(
            pill,
            {StyleRule(u"QLabel#"_s + name).color(colour).background(tint(colour)).radius(9).padding(u"1px 8px"_s)});
    });
    return pill;
}

// Changes a copy of the label's own font, which keeps its size and weight, and hands the same
// label back so that the call can wrap styledLabel().
QLabel* struck(QLabel* label)
{
    QFont font = label->font();
    font.setStrikeOut(true);
    label->setFont(font);
    return label;
}

// One event: the badge on the left, and beside it the title with its pills, the time, a line for
// each changed value and the reason. The details and the reason are left out when the row has
// none.
QWidget* historyRowWidget(const HistoryRow& row, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(u"historyRow"_s);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    auto* badge = new HistoryBadge(row.icon, row.tone, widget);
    badge->setObjectName(u"historyBadge_"_s + row.icon);
    line->addWidget(badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // A reverted event is marked three ways: muted tone here, a line through the title, and the
    // pill beside it.
    auto* title =
        styledLabel(row.title, TextStyle::bodyMedium,
                    {.tone = row.reverted ? std::optional<TextTone>(TextTone::muted) : std::nullopt, .parent = widget});
    title->setObjectName(u"historyTitle"_s);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setStrikeOut(row.reverted);
    title->setFont(titleFont);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    if (row.reverted)
        head->addWidget(
            historyPill(Strings::of(u"rqhist.reverted"_s), PaletteRole::inkMuted, u"revertedPill"_s, widget));
    // Tested apart from row.reverted: an entry that is itself a revert can have been reverted too,
    // and then carries both pills.
    if (row.revertEntry)
        head->addWidget(
            historyPill(Strings::of(u"rqhist.revert_entry"_s), PaletteRole::warning, u"revertPill"_s, widget));
    column->addLayout(head);
    auto* when = styledLabel(row.when, TextStyle::bodySmall, {.tone = TextTone::muted, .parent = widget});
    when->setObjectName(u"historyWhen"_s);
    column->addWidget(when);
    for (const HistoryDetail& detail : row.details) {
        auto* parts = new QHBoxLayout;
        parts->setContentsMargins(0, 4, 0, 0);
        parts->setSpacing(0);
        parts->addWidget(
            styledLabel(detail.label + u"  "_s, TextStyle::bodySmall, {.tone = TextTone::muted, .parent = widget}));
        // Without an earlier value both the struck text and the arrow go, leaving label and new
        // value. A change from A to B reads as the label, A struck through, an arrow, then B in
        // demibold.
        if (!detail.before.isEmpty()) {
            auto* before =
                struck(styledLabel(detail.before, TextStyle::bodySmall, {.tone = TextTone::muted, .parent = widget}));
            before->setObjectName(u"detailBefore"_s);
            parts->addWidget(before);
            parts->addWidget(
                styledLabel(u"  →  "_s, TextStyle::bodySmall, {.tone = TextTone::muted, .parent = widget}));
        }
        auto* after = styledLabel(detail.after, TextStyle::bodySmall, {.parent = widget});
        after->setObjectName(u"detailAfter"_s);
        QFont afterFont = after->font();
        afterFont.setWeight(QFont::DemiBold);
        after->setFont(afterFont);
        parts->addWidget(after);
        // Takes up the spare width, so that the pieces stay together at the left instead of
        // spreading over the row.
        parts->addStretch(1);
        column->addLayout(parts);
    }
    if (!row.reason.isEmpty()) {
        auto* reason = styledLabel(row.reason, TextStyle::bodySmall, {.parent = widget});
        reason->setObjectName(u"historyReason"_s);
        reason->setWordWrap(true);
        QFont italic = reason->font();
        italic.setItalic(true);
        reason->setFont(italic);
        reason->setContentsMargins(0, 6, 0, 0);
        column->addWidget(reason);
    }
    line->addLayout(column, 1);
    return widget;
}

} // namespace

BrevalundDocumentHistory::BrevalundDocumentHistory(ApiClient& api, DossierToken companyToken, std::int64_t documentId,
                                                   const QString& label, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken)), m_documentId(documentId)
{
    setObjectName(u"brevalundHistory"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* grid = new QVBoxLayout(header);
    grid->setContentsMargins(16, 12, 8, 10);
    grid->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* tile = new QLabel(header);
    tile->setObjectName(u"historyTile"_s);
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    // Icon and background are both set inside the callback, since both depend on the palette.
    followTheme(tile, [tile] {
        setIconPixmap(tile, icon::receipt, PaletteRole::accent, 18);
        applyStyle(tile, {StyleRule(u"QLabel#historyTile"_s).background(tint(Palette::current().accent())).radius(8)});
    });
    row->addWidget(tile);
    auto* title = new ElidedLabel(Strings::of(u"rqhist.title"_s, {{u"name"_s, label}}), header);
    title->setObjectName(u"historyDialogTitle"_s);
    QFont titleFont = TextStyles::font(TextStyle::titleMedium);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title, 1);
    const auto toolButton = [header](const QString& name, QStringView glyph, const QString& tip) {
        auto* button = new QToolButton(header);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(makeIcon(glyph, PaletteRole::inkMuted));
        button->setToolTip(tip);
        return button;
    };
    auto* again = toolButton(u"historyRefresh"_s, icon::refresh, Strings::of(u"common.refresh"_s));
    connect(again, &QToolButton::clicked, this, &BrevalundDocumentHistory::refresh);
    row->addWidget(again);
    auto* close = toolButton(u"historyClose"_s, icon::close, Strings::of(u"common.close"_s));
    // The route is looked up at the click, not here: during construction the widget has not yet
    // been handed to a navigator. Outside one the button does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto* nav = Navigator::of(this))
            if (Route* route = nav->routeOf(this))
                route->close();
    });
    row->addWidget(close);
    grid->addLayout(row);
    auto* subtitle = styledLabel(Strings::of(u"rqhist.subtitle"_s), TextStyle::bodySmall,
                                 {.tone = TextTone::muted, .parent = header});
    subtitle->setWordWrap(true);
    // 40 is the tile's width of 30 plus the row's spacing of 10, which lines the subtitle up under
    // the title.
    subtitle->setContentsMargins(40, 0, 8, 0);
    grid->addWidget(subtitle);
    m_column->addWidget(header);
    m_column->addWidget(new Hairline(this));
    // Has to come last: showBody() appends to m_column, and the body belongs below the header and
    // the hairline.
    refresh();
}

// Makes the number of a load still under way stale from the first moment of destruction, before
// the base class clears the QPointer that load() holds.
BrevalundDocumentHistory::~BrevalundDocumentHistory() { ++m_generation; }

// May be called while an earlier request is still out; that one is not cancelled, its answer is
// dropped. With requests 1 and 2 pending, answer 1 finds m_generation at 2 and returns, and the
// spinner stays until answer 2 arrives.
void BrevalundDocumentHistory::refresh()
{
    const std::uint64_t generation = ++m_generation;
    m_loading = true;
    auto* waiting = new QWidget;
    auto* centre = new QVBoxLayout(waiting);
    auto* ring = new Spinner(28, waiting);
    ring->setObjectName(u"historyLoading"_s);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    // The spinner goes up before the launch because a QCoro task runs at once up to its first
    // suspension; in the other order it could cover a body that load() had already shown.
    showBody(waiting);
    launch(load(generation), u"document history"_s);
}

// Takes a body without a parent; the layout gives it to this widget. The old one leaves the layout
// at once but is deleted only from the event loop. The stretch lets the body fill the height under
// the header.
void BrevalundDocumentHistory::showBody(QWidget* body)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    m_column->addWidget(body, 1);
}

QCoro::Task<void> BrevalundDocumentHistory::load(std::uint64_t generation)
{
    // The widget can be closed during the await, so what the request needs is copied into the
    // coroutine first, and members are touched again only after self has been checked.
    QPointer<BrevalundDocumentHistory> self(this);
    ApiClientQxSync* sync = &m_api.qxSync();
    const DossierToken token = m_token;
    const std::int64_t id = m_documentId;
    // Still empty after the try when the call threw or when readHistory() could not read the
    // answer; both end in the unavailable notice.
    std::optional<HistoryAnswer> answer;
    try {
        const Json read = co_await sync->brevalundDocumentHistory(token, id);
        answer = readHistory(read);
    } catch (const std::exception&) {
        // Whatever went wrong, the notice says Brevalund did not answer: the service's words are
        // about its own link, not for the reader.
    }
    // self is tested first, since m_generation may only be read while the widget lives. A stale
    // load leaves m_loading alone, as it now belongs to the newer request.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (!answer || answer->form == HistoryForm::unavailable) {
        showBody(partner_ui::notice(icon::cloudOff, Strings::of(u"rqhist.unavailable"_s)));
        co_return;
    }
    if (answer->form == HistoryForm::notLinked) {
        showBody(partner_ui::notice(icon::linkOff, Strings::of(u"rqhist.not_linked"_s)));
        co_return;
    }
    if (answer->form == HistoryForm::empty) {
        showBody(partner_ui::notice(icon::history, Strings::of(u"rqhist.empty"_s)));
        co_return;
    }
    // What remains is an answer with rows to list.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"historyRows"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the viewport's width, which the wrapping titles and reasons need in
    // order to break there.
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    bool first = true;
    // The hairline goes ahead of each row but the first, so three rows get two lines and none
    // trails at the end.
    for (const HistoryRow& row : answer->rows) {
        if (!first)
            rows->addWidget(new Hairline(list));
        first = false;
        rows->addWidget(historyRowWidget(row, list));
    }
    // Keeps a few rows at the top at their natural height instead of stretching them over the
    // viewport.
    rows->addStretch(1);
    scroll->setWidget(list);
    showBody(scroll);
}

// Paints the dialog's own rounded surface; the corners outside the path are left unpainted.
void BrevalundDocumentHistory::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radii::dialog, Radii::dialog);
    p.fillPath(path, Palette::current().surface());
}

QCoro::Task<void> partner::showBrevalundDocumentHistory(QWidget* context, ApiClient& api, DossierToken dossier,
                                                        std::int64_t documentId, QString label)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // The constructor already sends the first request, so loading begins before the dialog is on
    // screen.
    auto* content = new BrevalundDocumentHistory(api, dossier, documentId, label);
    const QSize room = navigator->size() - QSize(2 * Insets::dialogH, 2 * Insets::dialogV);
    // The room left inside the insets, held between a floor and the maximum: 1400 by 900 gives 720
    // by 640, 600 by 500 stays as it is, and 300 by 200 is raised to 320 by 240. sizeHint()
    // returns size(), so this fixed size is also what a layout is told.
    content->setFixedSize(std::min(kHistoryWidth, std::max(room.width(), 320)),
                          std::min(kHistoryHeight, std::max(room.height(), 240)));
    DialogOptions options;
    options.name = u"brevalund-history"_s;
    co_await navigator->showDialog(content, options);
}

} // namespace kv
