/*
 * Draws a pop-up menu as one custom-painted widget and turns a click or a key into an answer.
 * showListMenu() builds the panel, opens it as a popup route and waits; choose() closes that route
 * with a value, which resumes the waiting coroutine. Painting, hit testing and tracing share
 * entryRect() and swatchRect(), so a change of layout belongs there and in sizeHint(), which adds
 * up the same heights. Mouse and keyboard share one highlighted index, where -1 means none.
 */
#include "kit/navigation/list_menu.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kMenuHeaderHeight = 44;
constexpr int kMenuHeaderAvatar = 26;
constexpr int kMenuIcon = IconSizes::menu;
constexpr int kMenuTextPad = Insets::menuItemPadding;
constexpr int kMenuIconGap = 12;
constexpr int kMenuDivider = 9; // a divider line with its space
constexpr int kMenuMinWidth = 220;
constexpr int kMenuMaxWidth = 340;
constexpr int kSwatchDisc = 22;
constexpr int kSwatchGap = 8;
} // namespace

ListMenuPanel::ListMenuPanel(std::vector<ListMenuEntry> entries, ListMenuHeading heading, int current, QWidget* parent)
    : QWidget(parent), m_entries(std::move(entries)), m_heading(std::move(heading)), m_highlight(current)
{
    setObjectName(u"listMenu"_s);
    // Without tracking, Qt sends move events only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    // Makes the panel a tab stop, which is what the navigator looks for when the popup has come
    // in; the arrow keys then arrive here.
    setFocusPolicy(Qt::StrongFocus);
    if (m_heading.company) {
        auto* avatar = new CompanyAvatar(*m_heading.company, kMenuHeaderAvatar, 7, this);
        avatar->move(Insets::menuPadding + kMenuTextPad,
                     Insets::menuPadding + (kMenuHeaderHeight - kMenuHeaderAvatar) / 2);
    }
    // Comes after the members are set, because sizeHint() measures both the entries and the
    // heading.
    resize(sizeHint());
}

QStringList ListMenuPanel::values() const
{
    QStringList out;
    for (const auto& e : m_entries) {
        if (e.swatches.empty())
            out << e.value;
        for (const auto& s : e.swatches)
            out << s.value;
    }
    return out;
}

// A heading pushes the first entry down by 53 px: 44 for its line and 9 for the divider under it.
int ListMenuPanel::headerHeight() const { return m_heading.present() ? kMenuHeaderHeight + kMenuDivider : 0; }

// Adds up the heights and dividers of the entries before `index`. With no heading and 40 px
// entries, the first one followed by a divider, entry 1 starts at menuPadding + 49. An index
// outside the list gives a rectangle of height 0, which contains no point.
QRect ListMenuPanel::entryRect(int index) const
{
    int y = Insets::menuPadding + headerHeight();
    for (int i = 0; i < index && i < int(m_entries.size()); ++i)
        y += m_entries[size_t(i)].height + (m_entries[size_t(i)].dividerAfter ? kMenuDivider : 0);
    const int h = index >= 0 && index < int(m_entries.size()) ? m_entries[size_t(index)].height : 0;
    return QRect(Insets::menuPadding, y, width() - 2 * Insets::menuPadding, h);
}

// Discs follow each other every 30 px (22 for the disc, 8 for the gap), so swatch 2 starts 60 px
// after the first one. They are centred on the row's height.
QRect ListMenuPanel::swatchRect(int entry, int swatch) const
{
    if (entry < 0 || entry >= int(m_entries.size()) || swatch < 0
        || swatch >= int(m_entries[size_t(entry)].swatches.size()))
        return {};
    const QRect r = entryRect(entry);
    return QRect(r.left() + kMenuTextPad + swatch * (kSwatchDisc + kSwatchGap), r.center().y() - kSwatchDisc / 2,
                 kSwatchDisc, kSwatchDisc);
}

QSize ListMenuPanel::sizeHint() const
{
    const QFontMetrics fm(TextStyles::bodyMedium());
    int textWidth = 0;
    int height = 2 * Insets::menuPadding + headerHeight();
    for (const auto& e : m_entries) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
        // The discs also use the columns of the icon and the check mark, so part of that room is
        // taken off what the row asks of the text column. Eight swatches need 240 px, less one
        // icon and two gaps of 12.
        if (!e.swatches.empty())
            textWidth =
                std::max(textWidth, int(e.swatches.size()) * (kSwatchDisc + kSwatchGap) - kMenuIcon - 2 * kMenuIconGap);
        height += e.height + (e.dividerAfter ? kMenuDivider : 0);
    }
    if (m_heading.present()) {
        QFont bold = TextStyles::bodyMedium();
        bold.setWeight(QFont::Bold);
        textWidth = std::max(textWidth, QFontMetrics(bold).horizontalAdvance(m_heading.text) - kMenuIcon);
    }
    const int width = 2 * Insets::menuPadding + kMenuTextPad + kMenuIcon + kMenuIconGap + textWidth + kMenuIconGap
                      + kMenuIcon + kMenuTextPad;
    // A text too long for 340 px does not widen the menu further; paintEvent() cuts it with an
    // ellipsis.
    return {std::clamp(width, kMenuMinWidth, kMenuMaxWidth), height};
}

// The divider under an entry lies outside its rectangle, so a point on a divider, in the padding
// or on the heading answers -1.
int ListMenuPanel::entryAt(const QPoint& pos) const
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (entryRect(i).contains(pos))
            return i;
    return -1;
}

// Each disc's target grows by 4 px on every side, so neighbouring targets meet without a gap: 30
// px wide, every 30 px. A negative entry or one without swatches answers -1, but an entry past the
// end must not be passed in.
int ListMenuPanel::swatchAt(int entry, const QPoint& pos) const
{
    for (int s = 0; entry >= 0 && s < int(m_entries[size_t(entry)].swatches.size()); ++s)
        if (swatchRect(entry, s).adjusted(-kSwatchGap / 2, -4, kSwatchGap / 2, 4).contains(pos))
            return s;
    return -1;
}

// The route may be unset or already gone, and then nothing happens. Otherwise the code waiting for
// the menu can run before this call returns.
void ListMenuPanel::choose(const QString& value)
{
    if (m_route)
        m_route->close(QVariant(value));
}

void ListMenuPanel::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // The half pixel puts the 1 px outline on whole pixels instead of blurring it over two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::menu, Radii::menu);

    const QFont body = TextStyles::bodyMedium();
    if (m_heading.present()) {
        QFont bold = body;
        bold.setWeight(QFont::Bold);
        p.setFont(bold);
        p.setPen(pal.ink());
        const int left =
            Insets::menuPadding + kMenuTextPad + (m_heading.company ? kMenuHeaderAvatar + kMenuIconGap : 0);
        const QRect text(left, Insets::menuPadding, width() - left - Insets::menuPadding - kMenuTextPad,
                         kMenuHeaderHeight);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(bold).elidedText(m_heading.text, Qt::ElideRight, text.width()));
        const int y = Insets::menuPadding + kMenuHeaderHeight + kMenuDivider / 2;
        p.setPen(QPen(pal.border(), 1));
        p.drawLine(QPointF(Insets::menuPadding, y + 0.5), QPointF(width() - Insets::menuPadding, y + 0.5));
    }
    p.setFont(body);
    const QFontMetrics fm(body);
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ListMenuEntry& e = m_entries[size_t(i)];
        const QRect r = entryRect(i);
        if (!e.swatches.empty()) {
            for (int s = 0; s < int(e.swatches.size()); ++s) {
                const QRectF disc = swatchRect(i, s);
                // When a swatch is both the current colour and under the keyboard, the accent ring
                // wins over the ink one.
                const bool keyed = i == m_highlight && s == m_swatch;
                if (e.swatches[size_t(s)].checked || keyed) {
                    p.setPen(QPen(keyed ? pal.accent() : pal.ink(), 2));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(disc.adjusted(-3, -3, 3, 3));
                }
                p.setPen(Qt::NoPen);
                p.setBrush(e.swatches[size_t(s)].colour);
                p.drawEllipse(disc);
            }
        } else {
            if (i == m_highlight) {
                p.setPen(Qt::NoPen);
                p.setBrush(kit::withAlpha(pal.ink(), 0.06));
                p.drawRoundedRect(QRectF(r), 8, 8);
            }
            int x = r.left() + kMenuTextPad;
            const PaletteRole role = e.destructive ? PaletteRole::error : PaletteRole::inkMuted;
            if (!e.icon.isEmpty()) {
                drawIcon(p, QRectF(x, r.center().y() - kMenuIcon / 2.0 + 0.5, kMenuIcon, kMenuIcon), e.icon, role);
                x += kMenuIcon + kMenuIconGap;
            }
            // Room for the check mark is kept free only on checked entries, so a long text is cut
            // before it reaches the mark.
            const int right = r.right() - kMenuTextPad - (e.checked ? kMenuIcon + kMenuIconGap : 0);
            p.setPen(e.destructive ? pal.error() : pal.ink());
            p.drawText(QRect(x, r.top(), right - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(e.text, Qt::ElideRight, right - x));
            if (e.checked)
                drawIcon(p,
                         QRectF(r.right() - kMenuTextPad - kMenuIcon, r.center().y() - kMenuIcon / 2.0 + 0.5, kMenuIcon,
                                kMenuIcon),
                         icon::check, PaletteRole::accent);
        }
        if (e.dividerAfter) {
            const int y = r.bottom() + 1 + kMenuDivider / 2;
            p.setPen(QPen(pal.border(), 1));
            p.drawLine(QPointF(Insets::menuPadding, y + 0.5), QPointF(width() - Insets::menuPadding, y + 0.5));
        }
    }
    tracePlaces();
}

// Where each entry and swatch shows on screen, for the end-to-end runs; said again when the
// panel has moved (it may slide in after its first paint).
void ListMenuPanel::tracePlaces()
{
    // Leaves early so that a normal run does not map and compare every place at each paint.
    if (!lcUi().isDebugEnabled() || m_traceName.isEmpty())
        return;
    const auto say = [&](const QString& what, const QRect& r) {
        const QPoint at = mapToGlobal(r.center());
        if (m_traced.value(what, QPoint(-1, -1)) == at)
            return;
        m_traced.insert(what, at);
        qCDebug(lcUi).noquote() << what << "at" << at.x() << at.y();
    };
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ListMenuEntry& e = m_entries[size_t(i)];
        if (e.swatches.empty())
            say(m_traceName + u" entry "_s + e.value, entryRect(i));
        for (int s = 0; s < int(e.swatches.size()); ++s)
            say(m_traceName + u" swatch "_s + e.swatches[size_t(s)].value, swatchRect(i, s));
    }
}

void ListMenuPanel::mouseMoveEvent(QMouseEvent* e)
{
    const int i = entryAt(e->position().toPoint());
    const int s = i >= 0 ? swatchAt(i, e->position().toPoint()) : -1;
    // On a swatch row the last swatch stays selected while the pointer is between or beside the
    // discs, so the ring does not flicker off; a plain move within the same entry repaints
    // nothing.
    if (i != m_highlight || (s >= 0 && s != m_swatch)) {
        m_highlight = i;
        if (s >= 0)
            m_swatch = s;
        update();
    }
}

// The choice is made on release. A release on a divider, on the heading or beside the discs of a
// swatch row leaves the menu open.
void ListMenuPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int i = entryAt(e->position().toPoint());
    if (i < 0)
        return;
    const ListMenuEntry& entry = m_entries[size_t(i)];
    if (entry.swatches.empty()) {
        choose(entry.value);
    } else if (const int s = swatchAt(i, e->position().toPoint()); s >= 0) {
        choose(entry.swatches[size_t(s)].value);
    }
}

void ListMenuPanel::leaveEvent(QEvent*)
{
    // With the highlight gone, the next Down starts at the first entry and the next Up at the
    // last.
    m_highlight = -1;
    update();
}

void ListMenuPanel::moveHighlight(int step)
{
    const int count = int(m_entries.size());
    if (count == 0)
        return;
    const int from = m_highlight;
    // The ends stop the highlight instead of wrapping: in a list of five, Down on index 4 stays on
    // 4.
    m_highlight = m_highlight < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(m_highlight + step, 0, count - 1);
    // Pressing against the end of the list leaves the highlight where it was, and then the swatch
    // the user had reached is kept.
    if (m_highlight != from && !m_entries[size_t(m_highlight)].swatches.empty()) {
        // A swatch row is entered on its current colour.
        const auto& swatches = m_entries[size_t(m_highlight)].swatches;
        const auto current = std::find_if(swatches.begin(), swatches.end(), [](const auto& s) { return s.checked; });
        m_swatch = current == swatches.end() ? 0 : int(current - swatches.begin());
    }
    update();
}

void ListMenuPanel::keyPressEvent(QKeyEvent* e)
{
    const int count = int(m_entries.size());
    const bool onSwatches = m_highlight >= 0 && m_highlight < count && !m_entries[size_t(m_highlight)].swatches.empty();
    switch (e->key()) {
    case Qt::Key_Down:
        moveHighlight(1);
        return;
    case Qt::Key_Up:
        moveHighlight(-1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (onSwatches) {
            const int n = int(m_entries[size_t(m_highlight)].swatches.size());
            m_swatch = std::clamp(m_swatch + (e->key() == Qt::Key_Right ? 1 : -1), 0, n - 1);
            update();
            return;
        }
        // Off a swatch row the key is left to the base class, which ignores it so that it travels
        // up to the parent widgets.
        QWidget::keyPressEvent(e);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (onSwatches)
            choose(m_entries[size_t(m_highlight)].swatches[size_t(m_swatch)].value);
        else if (m_highlight >= 0 && m_highlight < count)
            choose(m_entries[size_t(m_highlight)].value);
        // Consumed even when nothing is highlighted, so the key does not go on to the route's
        // layer.
        return;
    default:
        // Escape takes this way: the base class ignores it and the route's layer closes the menu.
        QWidget::keyPressEvent(e);
    }
}

QCoro::Task<std::optional<QString>> showListMenu(QWidget* context, QRect anchorGlobal,
                                                 std::vector<ListMenuEntry> entries, ListMenuHeading heading,
                                                 int current, QString name)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    // A menu without a navigator answers as a dismissed one does, so callers need a single test.
    if (!nav)
        co_return std::nullopt;
    QWidget* window = nav->window();
    // Only the corner has to be mapped, since the size is the same in both coordinate systems.
    const QRect anchor(window->mapFromGlobal(anchorGlobal.topLeft()), anchorGlobal.size());
    auto* panel = new ListMenuPanel(std::move(entries), std::move(heading), current);
    // Set before openPopup(), which already paints the panel once for its opening picture and so
    // traces its places. The name is copied here and moved into the options afterwards.
    panel->setTraceName(name);
    PopupOptions options;
    options.anchorInWindow = anchor;
    options.name = std::move(name);
    Route* route = nav->openPopup(panel, options);
    // The route exists only once the popup is open. No event is handled in between, so a click
    // cannot arrive before the panel knows its route.
    panel->setRoute(route);
    // `context` and `window` may be gone once this resumes, so nothing below may use them.
    const std::optional<QVariant> result = co_await RouteAwaiter(route);
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return result->toString();
}

} // namespace kv
