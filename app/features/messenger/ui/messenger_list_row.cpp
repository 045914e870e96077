/*
 * Draws one row of a messenger list and builds the searchable column that holds such rows. A row
 * is laid out once from its Content and has no setters, so a new unread count, preview or
 * selection needs a new row. Click, Enter and Space all end in the same open callback, while the
 * arrows only move the focus. The focus handlers repaint the row, because its outline is drawn
 * from the focus state at paint time.
 */
#include "features/messenger/ui/messenger_list_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/messenger/logic/messenger_avatar_rules.h"
#include "features/messenger/logic/messenger_lists.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

} // namespace

// The row takes over content.avatar when one is given; otherwise it draws the initials itself. The
// callback may be empty, and each place that calls it checks for that.
MessengerListRow::MessengerListRow(const Content& content, std::function<void()> open, QWidget* parent)
    : QWidget(parent), m_open(std::move(open)), m_selected(content.selected)
{
    const Palette& palette = Palette::current();
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches every row: Tab and the arrows go from row to row, Enter opens.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(content.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    if (content.avatar) {
        content.avatar->setParent(this);
        row->addWidget(content.avatar);
    } else {
        auto* avatar =
            textLabel(messenger::initialsOf(content.initialsOf), {.name = u"messengerRowAvatar"_s, .parent = this});
        avatar->setFixedSize(38, 38);
        avatar->setAlignment(Qt::AlignCenter);
        setTextColour(avatar, palette.accent());
        row->addWidget(avatar);
    }
    auto* lines = new QVBoxLayout();
    auto* top = new QHBoxLayout();
    auto* title = textLabel(content.title, {.name = u"messengerRowTitle"_s, .parent = this});
    QFont f = title->font();
    // Unread messages show in three places that go by the same test, unread > 0: the bold title,
    // the darker preview and the badge. At 0 no badge is created at all.
    f.setWeight(content.unread > 0 ? QFont::Bold : QFont::Medium);
    title->setFont(f);
    title->setMinimumWidth(0);
    // Ignored drops the text's own width from the layout, so a long title cannot widen the row.
    // With stretch 1 it gets what the chip and the time leave over.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A long name or message is cut with "…" at the row's width and named whole in its tooltip,
    // never cut in the middle of a word by the row's edge.
    elideToWidth(title);
    top->addWidget(title, 1);
    if (!content.chip.isEmpty()) {
        auto* chip = new MsgPrivateChip(content.chip, this);
        chip->setObjectName(u"messengerPrivateChip"_s);
        top->addWidget(chip);
    }
    auto* when = textLabel(content.when, {.name = u"messengerRowWhen"_s, .parent = this});
    setTextColour(when, palette.inkMuted());
    top->addWidget(when);
    lines->addLayout(top);
    auto* bottom = new QHBoxLayout();
    auto* subtitle = textLabel(content.subtitle, {.name = u"messengerRowPreview"_s, .parent = this});
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elideToWidth(subtitle);
    setTextColour(subtitle, content.unread > 0 ? palette.ink() : palette.inkMuted());
    bottom->addWidget(subtitle, 1);
    if (content.unread > 0) {
        auto* badge = textLabel(messenger::badgeText(content.unread), {.name = u"messengerRowBadge"_s, .parent = this});
        QFont b = badge->font();
        b.setBold(true);
        badge->setFont(b);
        setTextColour(badge, palette.accent());
        bottom->addWidget(badge);
    }
    lines->addLayout(bottom);
    row->addLayout(lines, 1);
}

void MessengerListRow::paintEvent(QPaintEvent*)
{
    // A row neither selected nor focused paints no ground of its own. Selection gives the fill and
    // focus the outline, so a row can show both.
    if (!m_selected && !hasFocus())
        return;
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(hasFocus() ? QPen(palette.accent(), 1.5) : Qt::NoPen);
    p.setBrush(m_selected ? QBrush(palette.accentSoft()) : Qt::NoBrush);
    // The outline is centred on the rectangle's edge, so a 1.5 px pen reaches 0.75 px outside it.
    // The inset of 2 and 1 px keeps it within the widget: a 300 x 50 row draws its rectangle at
    // 296 x 48.
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
}

void MessengerListRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_open)
            m_open();
        return;
    // The arrows follow the tab order and know nothing of the list's ends: Up on the first row
    // moves to whatever takes focus before it.
    case Qt::Key_Down:
        focusNextChild();
        return;
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MessengerListRow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // However the keyboard came (a click, Tab, an arrow, a rebuild giving it back), the row it
    // is on shows in the list.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(this, 0, 0);
            break;
        }
    update();
}

void MessengerListRow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void MessengerListRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row does not open it, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
}

QFont scaledMessengerFont(QFont font, double factor)
{
    // pixelSize() is -1 for a font set in points, which picks the second branch. 13 px at 0.8
    // gives 10.4, rounded to 10; the floor of 1 keeps a tiny result valid for setPixelSize. A font
    // with neither size comes back unchanged.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

MsgPrivateChip::MsgPrivateChip(QString label, QWidget* parent) : QWidget(parent), m_label(std::move(label))
{
    QFont f = scaledMessengerFont(font(), 0.8);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // Fixed both ways: the chip keeps the size of its hint, and the title beside it gives way.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MsgPrivateChip::sizeHint() const
{
    const QFontMetrics m(font());
    // Left margin 6, lock 10, gap 3, label, right margin 6: a 40 px label makes a chip 65 px wide.
    // paintEvent repeats these numbers, so change both together.
    return {6 + 10 + 3 + m.horizontalAdvance(m_label) + 6, m.height() + 4};
}

void MsgPrivateChip::paintEvent(QPaintEvent*)
{
    const QColor teal = toneColour(Tone::teal);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground = teal;
    ground.setAlphaF(0.13);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const int icon = 10;
    makeIcon(u"lock"_s, teal).paint(&p, QRect(6, (height() - icon) / 2, icon, icon));
    p.setPen(teal);
    // The label starts at 6 + 10 + 3 = 19 and its box runs to the right edge: 46 px in a 65 px
    // chip, the 40 px label plus the right margin.
    p.drawText(QRect(6 + icon + 3, 0, width() - icon - 9, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// Connecting the search field and filling `rows` are left to the caller, as is placing the column
// in a layout.
MessengerListColumn makeMessengerListColumn(QWidget* parent, const QString& searchName, const QString& hintKey)
{
    MessengerListColumn out;
    out.column = new QWidget(parent);
    auto* column = new QVBoxLayout(out.column);
    out.search = new QLineEdit(out.column);
    out.search->setObjectName(searchName);
    out.search->setPlaceholderText(Strings::of(hintKey));
    column->addWidget(out.search);
    // The rows scroll under the search field: a list of a hundred rows and its "show more"
    // stay within reach whatever the window's height.
    auto* scroll = new QScrollArea(out.column);
    scroll->setObjectName(searchName + u"Scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows narrow with the window and their texts are
    // cut instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from the search field to the first row
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    auto* holder = new QVBoxLayout(inner);
    holder->setContentsMargins(0, 0, 0, 0);
    out.rows = new QVBoxLayout();
    holder->addLayout(out.rows);
    // The stretch keeps a short list at the top. It sits in the outer layout, so `rows` holds
    // nothing but what the caller puts there.
    holder->addStretch(1);
    // The content already has its layout here, as QScrollArea requires. setWidget turns the
    // background fill on, so switching it off has to come after.
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false); // the scroll area asks its widget to fill; the column's ground shows
    column->addWidget(scroll, 1);
    return out;
}

} // namespace kv
