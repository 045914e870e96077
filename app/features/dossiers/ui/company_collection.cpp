/*
 * Shows dossiers as a grid of cards or a list of rows, keeping widgets only for the indices the
 * scroll position brings into view. New content, a resize, a scroll and a theme change all lead to
 * relayout, which works out the visible index range, deletes the widgets outside it, then builds
 * and places the rest in viewport coordinates. That calculation reads the item heights and the
 * scroll bar, so whichever of them may have changed is refreshed first. The list's card is painted
 * on the area itself and the row dividers on the viewport above it.
 */
#include "features/dossiers/ui/company_collection.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "kit/controls/kit_style.h"
#include "kit/controls/small_controls.h"
#include "kit/navigation/ui_trace.h"
#include "theme/palette.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kListPadV = 6; // inside the list's card, above the first row and below the last
constexpr int kListBorder = 1;
constexpr double kListRadius = 12;
constexpr int kDivider = 1;
constexpr int kStaggerMs = 12;
constexpr int kStaggerEvery = 12;
constexpr int kScrollStep = 40;

// The outgoing content, fading out over the incoming one.
class FadeOut : public QWidget {
public:
    FadeOut(const QPixmap& shot, QWidget* parent) : QWidget(parent), m_shot(shot)
    {
        // Lets clicks reach the new cards and rows while the old picture still covers them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setOpacity(double o)
    {
        m_opacity = o;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_shot);
    }

private:
    QPixmap m_shot;
    double m_opacity = 1;
};
} // namespace

CompanyCollection::CompanyCollection(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(u"companyCollection"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    // The viewport must stay unfilled, or it would hide the list's card that event() paints on the
    // area behind it.
    viewport()->setAutoFillBackground(false);
    viewport()->setObjectName(u"collectionViewport"_s);
    verticalScrollBar()->setSingleStep(kScrollStep);
    // Heights come first, because the scroll range and every item position are computed from them.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        measure();
        updateScrollRange();
        relayout();
        update();
        viewport()->update();
    });
    measure();
}

void CompanyCollection::measure()
{
    m_cardHeight = companyCardHeight(this);
    m_rowHeight = companyRowHeight();
}

int CompanyCollection::columns() const
{
    if (m_layout == ListLayout::list)
        return 1;
    return companyGridDelegate(m_cardHeight, kGridSpacing, viewport()->width()).columns;
}

QRect CompanyCollection::itemRect(int index) const
{
    const int w = viewport()->width();
    if (m_layout == ListLayout::list)
        return QRect(0, index * (m_rowHeight + kDivider), w, m_rowHeight);
    const QRectF cell = companyGridDelegate(m_cardHeight, kGridSpacing, w).cell(index, w);
    // Whole pixels, with the spacing kept exact between neighbours.
    const int left = int(std::floor(cell.left()));
    // Both edges are floored and the width is their difference. As the spacing is a whole 14, an
    // edge at 324.67 becomes 324 and the next card's left at 338.67 becomes 338, so the gap stays
    // 14.
    const int right = int(std::floor(cell.right()));
    return QRect(left, int(std::lround(cell.top())), right - left, int(std::lround(cell.height())));
}

// Dividers lie only between rows, so 3 rows of 50 make 152. A grid height is rounded up to keep
// its last fraction of a pixel reachable, and empty content leaves the range at 0.
void CompanyCollection::updateScrollRange()
{
    const int n = count();
    const int w = viewport()->width();
    int content = 0;
    if (n > 0) {
        if (m_layout == ListLayout::list)
            content = n * m_rowHeight + (n - 1) * kDivider;
        else
            content = int(std::ceil(companyGridDelegate(m_cardHeight, kGridSpacing, w).contentHeight(n)));
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, content - viewport()->height()));
}

void CompanyCollection::setContent(std::vector<Company> companies, ListLayout layout, const QString& key)
{
    // An unchanged key means a refresh in place: the widgets are rebuilt, but without a fade or
    // slide, and the scroll position is kept as far as the new range allows.
    const bool newContent = !m_hasContent || key != m_key;
    // The old content, as it looks now, fades out over the new one.
    QPixmap outgoing;
    // The picture has to be taken before the companies and widgets are replaced below. A motion
    // duration of zero skips the fade.
    if (newContent && m_hasContent && isVisible() && kit::motion(kCrossFadeMs) > 0)
        outgoing = grab();
    const bool layoutChanged = layout != m_layout;
    m_companies = std::move(companies);
    m_layout = layout;
    m_key = key;
    m_hasContent = true;
    // Each widget was given its own company and callbacks bound to an index, so none can be
    // carried over to the new companies.
    clearItems();
    if (layoutChanged) {
        // The list sits in a card: its rows start inside the card's border and padding.
        if (m_layout == ListLayout::list)
            setViewportMargins(kListBorder, kListPadV, kListBorder, kListPadV);
        else
            setViewportMargins(0, 0, 0, 0);
    }
    if (newContent) {
        // Set before the scroll bar moves, since setValue can reach relayout through
        // scrollContentsBy and build cards there. It is cleared after the final relayout, so cards
        // built by later scrolling appear without the slide.
        m_entrance = true;
        verticalScrollBar()->setValue(0);
    }
    updateScrollRange();
    relayout();
    m_entrance = false;
    update();
    viewport()->update();
    if (!outgoing.isNull())
        startCrossFade(outgoing);
}

// The overlay is a child of the area, not of the viewport, so it also covers the list's margins.
// It owns its animation and deletes itself at the end, which empties the guarded m_fade and ends
// isCrossFading().
void CompanyCollection::startCrossFade(const QPixmap& outgoing)
{
    if (m_fade)
        m_fade->deleteLater();
    auto* fade = new FadeOut(outgoing, this);
    fade->show();
    fade->raise();
    m_fade = fade;
    auto* anim = new QVariantAnimation(fade);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(kit::motion(kCrossFadeMs));
    anim->setEasingCurve(kit::standardCurve());
    connect(anim, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant& v) { fade->setOpacity(v.toDouble()); });
    connect(anim, &QVariantAnimation::finished, fade, [fade] { fade->deleteLater(); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void CompanyCollection::setSelected(int index)
{
    if (index == m_selected)
        return;
    const int before = m_selected;
    m_selected = index;
    // Only the two affected items are touched. An index of -1 or one out of view yields no widget
    // and is passed over; build() applies the selection when that item comes into view.
    for (int i : {before, index}) {
        QWidget* w = itemWidget(i);
        if (auto* card = qobject_cast<CompanyCard*>(w))
            card->setSelected(i == m_selected);
        else if (auto* row = qobject_cast<CompanyListRow*>(w))
            row->setSelected(i == m_selected);
    }
}

void CompanyCollection::ensureShown(int index)
{
    if (index < 0 || index >= count())
        return;
    const QRect r = itemRect(index);
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const int bottom = top + viewport()->height();
    if (r.top() < top)
        bar->setValue(r.top());
    else if (r.bottom() + 1 > bottom)
        bar->setValue(r.bottom() + 1 - viewport()->height());
}

QWidget* CompanyCollection::itemWidget(int index) const
{
    const auto it = m_items.find(index);
    if (it == m_items.end())
        return nullptr;
    // A card that slid in stays inside its wrapper, so callers get the card itself and their casts
    // to CompanyCard work.
    if (auto* fade = qobject_cast<FadeSlideIn*>(it->second))
        return fade->child();
    return it->second;
}

QWidget* CompanyCollection::build(int index)
{
    const Company& company = m_companies[size_t(index)];
    const bool selected = index == m_selected;
    // onOpen and onMenu are looked up at the moment of the click, so they may be assigned after
    // the items are built.
    auto tap = [this, index] {
        if (onOpen)
            onOpen(index);
    };
    auto menu = [this, index](QPoint global) {
        if (onMenu)
            onMenu(index, global);
    };
    QWidget* item = nullptr;
    if (m_layout == ListLayout::list) {
        auto* row = new CompanyListRow(company, tap, selected);
        row->setOnMenu(menu);
        item = row;
    } else {
        auto* card = new CompanyCard(company, tap, selected);
        card->setOnMenu(menu);
        item = card;
    }
    QWidget* const shown = item;
    // The delay restarts every 12 cards: index 5 waits 60 ms, index 11 waits 132 ms and index 12
    // starts at once.
    if (m_entrance && m_layout == ListLayout::grid)
        item = new FadeSlideIn(item, (index % kStaggerEvery) * kStaggerMs);
    item->setParent(viewport());
    // Where each dossier shows, for the end-to-end runs that open its menu with a right click.
    tracePlace(shown, u"dossier "_s + company.publicToken);
    return item;
}

void CompanyCollection::clearItems()
{
    for (auto& [index, w] : m_items)
        delete w;
    m_items.clear();
}

void CompanyCollection::relayout()
{
    const int n = count();
    if (n == 0 || viewport()->width() <= 0) {
        clearItems();
        return;
    }
    const int scroll = verticalScrollBar()->value();
    const int top = scroll;
    const int bottom = scroll + viewport()->height();
    int first = 0;
    int last = -1;
    if (m_layout == ListLayout::list) {
        const int stride = m_rowHeight + kDivider;
        // With rows of 50 the stride is 51; scrolled to 120 in a viewport of 400, this gives rows
        // 120 / 51 = 2 to 520 / 51 = 10.
        first = std::max(0, top / stride);
        last = std::min(n - 1, bottom / stride);
    } else {
        const int cols = columns();
        const double stride = m_cardHeight + kGridSpacing;
        // Whole grid rows are taken. With a stride of 164, 3 columns, scroll 400 and height 600,
        // rows 2 to 6 are in view, so indices 6 to 20, cut off at the last company.
        const int firstRow = std::max(0, int(std::floor(top / stride)));
        const int lastRow = int(std::floor(bottom / stride));
        first = std::min(n - 1, firstRow * cols);
        last = std::min(n - 1, (lastRow + 1) * cols - 1);
    }
    // Drop what left the view, build what came in.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->first < first || it->first > last) {
            delete it->second;
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        // The map inserts a null pointer for an index it does not hold, which marks the item as
        // one to build.
        QWidget*& w = m_items[i];
        const bool fresh = w == nullptr;
        if (fresh)
            w = build(i);
        w->setGeometry(itemRect(i).translated(0, -scroll));
        // setParent() in build() leaves the widget hidden, so it must be shown explicitly, and
        // only once it has its place.
        if (fresh)
            w->show();
    }
}

void CompanyCollection::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    relayout();
    if (m_fade)
        m_fade->setGeometry(rect());
}

// The deltas are ignored because relayout places every item from the scroll bar's absolute value.
// The viewport is repainted since the dividers move too.
void CompanyCollection::scrollContentsBy(int, int)
{
    relayout();
    viewport()->update();
}

bool CompanyCollection::event(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // The list's card, as tall as its rows when they do not fill the area.
        if (m_layout == ListLayout::list && count() > 0) {
            const Palette& pal = Palette::current();
            const int content = count() * m_rowHeight + (count() - 1) * kDivider + 2 * (kListPadV + kListBorder);
            // The half-pixel inset centres the 1-wide border on whole pixels. Once the rows
            // overflow, the card stops at the area's height and they scroll in front of it.
            const QRectF card = QRectF(0, 0, width(), std::min(height(), content)).adjusted(0.5, 0.5, -0.5, -0.5);
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(pal.border(), kListBorder));
            p.setBrush(pal.surface());
            p.drawRoundedRect(card, kListRadius, kListRadius);
        }
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool CompanyCollection::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        return true; // cards and rows report their own secondary clicks
    return QAbstractScrollArea::viewportEvent(event);
}

void CompanyCollection::paintEvent(QPaintEvent*)
{
    // The viewport: the dividers between the rows of the list.
    if (m_layout != ListLayout::list || count() < 2)
        return;
    QPainter p(viewport());
    const QColor line = Palette::current().border();
    const int scroll = verticalScrollBar()->value();
    const int stride = m_rowHeight + kDivider;
    const int first = std::max(0, scroll / stride);
    // The last row has no divider below it, so the highest index is count() - 2. With rows of 50,
    // row 0 covers 0 to 49, its divider is at 51 - 1 = 50 and row 1 starts at 51.
    const int last = std::min(count() - 2, (scroll + viewport()->height()) / stride);
    for (int i = first; i <= last; ++i)
        p.fillRect(QRect(0, (i + 1) * stride - kDivider - scroll, viewport()->width(), kDivider), line);
}

} // namespace kv
