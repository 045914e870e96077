/*
 * Shows a painted menu of entries as a popup and answers with the value of the one picked.
 * showListMenu finds the navigator for its context, hands it a panel and suspends until the
 * popup's route ends; a click, or Return, Enter or Space, goes through choose, which closes that
 * route with the entry's value. Sizing, painting and hit testing rest on the same row arithmetic,
 * so sizeHint, entryRect and headerHeight have to change together. Pointer and arrow keys move one
 * shared highlight index, where -1 stands for no row.
 */
#include "features/dossiers/ui/dossier_list_menu.h"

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
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kHeaderHeight = 44;
constexpr int kHeaderAvatar = 26;
constexpr int kIcon = IconSizes::menu;
constexpr int kTextLeftPad = Insets::menuItemPadding;
constexpr int kMenuIconGap = 12;
constexpr int kMenuDivider = 9; // a divider line with its space
constexpr int kMinWidth = 220;
constexpr int kMaxWidth = 340;
} // namespace

ListMenuPanel::ListMenuPanel(std::vector<ListMenuEntry> entries, std::optional<Company> header, int current,
                             QWidget* parent)
    : QWidget(parent), m_entries(std::move(entries)), m_header(std::move(header)), m_highlight(current)
{
    setObjectName(u"listMenu"_s);
    // Without tracking, move events arrive only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (m_header) {
        auto* avatar = new CompanyAvatar(*m_header, kHeaderAvatar, 7, this);
        avatar->move(Insets::menuPadding + kTextLeftPad, Insets::menuPadding + (kHeaderHeight - kHeaderAvatar) / 2);
    }
    // The size depends on the entries and the header, so it is taken once both members are in
    // place.
    resize(sizeHint());
}

QStringList ListMenuPanel::values() const
{
    QStringList out;
    for (const auto& e : m_entries)
        out << e.value;
    return out;
}

int ListMenuPanel::headerHeight() const { return m_header ? kHeaderHeight + kMenuDivider : 0; }

// Walks the rows above `index` and adds their heights and dividers: with 40-pixel rows and a
// divider after the first, the second row starts 49 pixels below the first. The divider belongs to
// no row. An index past the end gives a rectangle of height 0 below the last row, a negative one
// the same at the first row's top.
QRect ListMenuPanel::entryRect(int index) const
{
    int y = Insets::menuPadding + headerHeight();
    for (int i = 0; i < index && i < int(m_entries.size()); ++i)
        y += m_entries[size_t(i)].height + (m_entries[size_t(i)].dividerAfter ? kMenuDivider : 0);
    const int h = index >= 0 && index < int(m_entries.size()) ? m_entries[size_t(index)].height : 0;
    return QRect(Insets::menuPadding, y, width() - 2 * Insets::menuPadding, h);
}

QSize ListMenuPanel::sizeHint() const
{
    const QFontMetrics fm(TextStyles::bodyMedium());
    int textWidth = 0;
    int height = 2 * Insets::menuPadding + headerHeight();
    for (const auto& e : m_entries) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
        height += e.height + (e.dividerAfter ? kMenuDivider : 0);
    }
    if (m_header) {
        QFont bold = TextStyles::bodyMedium();
        bold.setWeight(QFont::Bold);
        // The width formula below reserves a check mark column at the end, which the header row
        // does not have, so one icon width is taken off the name.
        textWidth = std::max(textWidth, QFontMetrics(bold).horizontalAdvance(m_header->name) - kIcon);
    }
    const int width =
        2 * Insets::menuPadding + kTextLeftPad + kIcon + kMenuIconGap + textWidth + kMenuIconGap + kIcon + kTextLeftPad;
    // Only the width is clamped: texts that would need more than 340 pixels are elided when
    // painted, while the height grows with the entries.
    return {std::clamp(width, kMinWidth, kMaxWidth), height};
}

// The header, the dividers and the outer padding lie in no entry's rectangle, so a position there
// gives -1 and a click on it leaves the menu open.
int ListMenuPanel::entryAt(const QPoint& pos) const
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (entryRect(i).contains(pos))
            return i;
    return -1;
}

// The value is copied into the variant before close runs, so a reference into m_entries is fine
// here. With no route set, or once it is gone, the call does nothing.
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
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::menu, Radii::menu);

    const QFont body = TextStyles::bodyMedium();
    if (m_header) {
        QFont bold = body;
        bold.setWeight(QFont::Bold);
        p.setFont(bold);
        p.setPen(pal.ink());
        const int left = Insets::menuPadding + kTextLeftPad + kHeaderAvatar + kMenuIconGap;
        const QRect text(left, Insets::menuPadding, width() - left - Insets::menuPadding - kTextLeftPad, kHeaderHeight);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(bold).elidedText(m_header->name, Qt::ElideRight, text.width()));
        const int y = Insets::menuPadding + kHeaderHeight + kMenuDivider / 2;
        p.setPen(QPen(pal.border(), 1));
        p.drawLine(QPointF(Insets::menuPadding, y + 0.5), QPointF(width() - Insets::menuPadding, y + 0.5));
    }
    p.setFont(body);
    const QFontMetrics fm(body);
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ListMenuEntry& e = m_entries[size_t(i)];
        const QRect r = entryRect(i);
        if (i == m_highlight) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::withAlpha(pal.ink(), 0.06));
            p.drawRoundedRect(QRectF(r), 8, 8);
        }
        // An entry without an icon does not advance x, so its text starts in the icon column
        // instead of lining up with the texts beside icons.
        int x = r.left() + kTextLeftPad;
        if (!e.icon.isEmpty()) {
            drawIcon(p, QRectF(x, r.center().y() - kIcon / 2.0 + 0.5, kIcon, kIcon), e.icon, PaletteRole::inkMuted);
            x += kIcon + kMenuIconGap;
        }
        const int right = r.right() - kTextLeftPad - (e.checked ? kIcon + kMenuIconGap : 0);
        p.setPen(pal.ink());
        p.drawText(QRect(x, r.top(), right - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(e.text, Qt::ElideRight, right - x));
        if (e.checked)
            drawIcon(p, QRectF(r.right() - kTextLeftPad - kIcon, r.center().y() - kIcon / 2.0 + 0.5, kIcon, kIcon),
                     icon::check, PaletteRole::accent);
        if (e.dividerAfter) {
            // QRect::bottom() is the row's last pixel, so the divider space starts one below it; 9
            // / 2 = 4 then puts the line on the middle one of its nine pixels.
            const int y = r.bottom() + 1 + kMenuDivider / 2;
            p.setPen(QPen(pal.border(), 1));
            p.drawLine(QPointF(Insets::menuPadding, y + 0.5), QPointF(width() - Insets::menuPadding, y + 0.5));
        }
    }
}

void ListMenuPanel::mouseMoveEvent(QMouseEvent* e)
{
    const int i = entryAt(e->position().toPoint());
    if (i != m_highlight) {
        m_highlight = i;
        update();
    }
}

void ListMenuPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // Other buttons are ignored, so letting go of the right button over a row chooses nothing.
    if (e->button() != Qt::LeftButton)
        return;
    const int i = entryAt(e->position().toPoint());
    if (i >= 0)
        choose(m_entries[size_t(i)].value);
}

void ListMenuPanel::leaveEvent(QEvent*)
{
    // This also drops a highlight set with the arrow keys; the next arrow press starts again from
    // an end of the list.
    m_highlight = -1;
    update();
}

void ListMenuPanel::keyPressEvent(QKeyEvent* e)
{
    const int count = int(m_entries.size());
    switch (e->key()) {
    case Qt::Key_Down:
        // From no highlight, Down goes to the first row and Up to the last. At either end the
        // highlight stays put rather than wrapping round.
        if (count > 0)
            m_highlight = m_highlight < 0 ? 0 : std::min(count - 1, m_highlight + 1);
        update();
        return;
    case Qt::Key_Up:
        if (count > 0)
            m_highlight = m_highlight < 0 ? count - 1 : std::max(0, m_highlight - 1);
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlight >= 0 && m_highlight < count)
            choose(m_entries[size_t(m_highlight)].value);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

QCoro::Task<std::optional<QString>> showListMenu(QWidget* context, QRect anchorGlobal,
                                                 std::vector<ListMenuEntry> entries, std::optional<Company> header,
                                                 int current, QString name)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    QWidget* window = nav->window();
    // Only the corner is mapped into window coordinates; the size is the same in both systems.
    const QRect anchor(window->mapFromGlobal(anchorGlobal.topLeft()), anchorGlobal.size());
    auto* panel = new ListMenuPanel(std::move(entries), std::move(header), current);
    PopupOptions options;
    options.anchorInWindow = anchor;
    options.name = std::move(name);
    Route* route = nav->openPopup(panel, options);
    // The route exists only once the popup is open, and choose needs it to close the menu, so it
    // is set before waiting.
    panel->setRoute(route);
    const std::optional<QVariant> result = co_await RouteAwaiter(route);
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return result->toString();
}

} // namespace kv
