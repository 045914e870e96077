#include "features/messenger/ui/messenger_list_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "features/messenger/logic/messenger_avatar_rules.h"
#include "features/messenger/logic/messenger_lists.h"
#include "kit/controls/label_elider.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

QLabel* rowLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MessengerListRow::MessengerListRow(const Content& content, std::function<void()> open, QWidget* parent)
    : QWidget(parent), m_open(std::move(open)), m_selected(content.selected)
{
    const Palette& palette = Palette::current();
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    if (content.avatar) {
        content.avatar->setParent(this);
        row->addWidget(content.avatar);
    } else {
        auto* avatar = rowLabel(u"messengerRowAvatar"_s, messenger::initialsOf(content.initialsOf), this);
        avatar->setFixedSize(38, 38);
        avatar->setAlignment(Qt::AlignCenter);
        setTextColour(avatar, palette.accent());
        row->addWidget(avatar);
    }
    auto* lines = new QVBoxLayout();
    auto* top = new QHBoxLayout();
    auto* title = rowLabel(u"messengerRowTitle"_s, content.title, this);
    QFont f = title->font();
    f.setWeight(content.unread > 0 ? QFont::Bold : QFont::Medium);
    title->setFont(f);
    title->setMinimumWidth(0);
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
    auto* when = rowLabel(u"messengerRowWhen"_s, content.when, this);
    setTextColour(when, palette.inkMuted());
    top->addWidget(when);
    lines->addLayout(top);
    auto* bottom = new QHBoxLayout();
    auto* subtitle = rowLabel(u"messengerRowPreview"_s, content.subtitle, this);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elideToWidth(subtitle);
    setTextColour(subtitle, content.unread > 0 ? palette.ink() : palette.inkMuted());
    bottom->addWidget(subtitle, 1);
    if (content.unread > 0) {
        auto* badge = rowLabel(u"messengerRowBadge"_s, messenger::badgeText(content.unread), this);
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
    if (!m_selected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::current().accentSoft());
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
}

void MessengerListRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
}

QFont scaledMessengerFont(QFont font, double factor)
{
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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MsgPrivateChip::sizeHint() const
{
    const QFontMetrics m(font());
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
    p.drawText(QRect(6 + icon + 3, 0, width() - icon - 9, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

MessengerListColumn makeMessengerListColumn(QWidget* parent, const QString& searchName, const QString& hintKey)
{
    MessengerListColumn out;
    out.column = new QWidget(parent);
    auto* column = new QVBoxLayout(out.column);
    out.search = new QLineEdit(out.column);
    out.search->setObjectName(searchName);
    out.search->setPlaceholderText(Strings::of(hintKey));
    column->addWidget(out.search);
    out.rows = new QVBoxLayout();
    column->addLayout(out.rows);
    column->addStretch(1);
    return out;
}

} // namespace kv
