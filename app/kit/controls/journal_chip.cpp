/*
 * Derives a chip's colour and bank brand from the journal's type and account, then measures and
 * paints the chip from that Look. The widget keeps the Look it got at construction and shares the
 * static chipSize and paint with callers that draw chips into cells. Both build the font anew and
 * use the same paddings, so a change to one has to be made in the other.
 */
#include "kit/controls/journal_chip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "kit/controls/bank_badge.h"
#include "kit/controls/kit_style.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

QFont chipFont()
{
    QFont f = kit::font(11, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

} // namespace

JournalChip::Look JournalChip::lookFor(const QString& journalType, const std::optional<QString>& accountNumber,
                                       const std::optional<QString>& accountLabel)
{
    Look look;
    const auto given = [](const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); };
    // Blank account texts count as absent. A brand with a colour settles the look at once; a brand
    // without one keeps its badge but takes the financial colour below.
    if (journalType == u"financial"_s && (given(accountNumber) || given(accountLabel))) {
        look.brand = BankBranding::resolve(accountNumber, accountLabel);
        if (look.brand && !look.brand->colorHex.isEmpty()) {
            look.argb = look.brand->argb();
            return look;
        }
    }
    if (journalType == u"purchase"_s || journalType == u"purchase_credit_note"_s)
        look.argb = 0xFFB45309;
    else if (journalType == u"sale"_s || journalType == u"sale_credit_note"_s)
        look.argb = 0xFF15803D;
    else if (journalType == u"financial"_s)
        look.argb = 0xFF0369A1;
    else
        look.argb = 0xFF7C3AED;
    return look;
}

JournalChip::JournalChip(const QString& label, const QString& journalType, const std::optional<QString>& accountNumber,
                         const std::optional<QString>& accountLabel, QWidget* parent)
    : QWidget(parent), m_label(label), m_look(lookFor(journalType, accountNumber, accountLabel))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // The font's size follows the theme's scale, so the chip may need another size, not just a
        // repaint.
        updateGeometry();
        update();
    });
}

QSize JournalChip::chipSize(const QString& label, const Look& look)
{
    const QFontMetrics fm(chipFont());
    const int hPad = look.brand ? 6 : 8;
    const int badge = look.brand ? 16 + 5 : 0;
    // A label 40 px wide needs 8 + 40 + 8 = 56 px without a brand and 6 + 21 + 40 + 6 = 73 px with
    // one, where 21 is the badge and its gap.
    return {hPad + badge + fm.horizontalAdvance(label) + hPad, 3 + std::max(fm.height(), look.brand ? 16 : 0) + 3};
}

QSize JournalChip::sizeHint() const { return chipSize(m_label, m_look); }

// Has to match the badge drawn by paint for a chip at the origin, as the tooltip is tested against
// it.
QRectF JournalChip::badgeRect() const { return QRectF(6, (height() - 16) / 2.0, 16, 16); }

void JournalChip::paint(QPainter& p, const QPoint& at, const QString& label, const Look& look)
{
    const QColor colour = QColor::fromRgba(look.argb);
    const QRect box(at, chipSize(label, look));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(colour, 0.12));
    p.drawRoundedRect(QRectF(box), Radii::badge, Radii::badge);
    int x = box.left() + 8;
    if (look.brand) {
        BankBadge::paint(p, QRectF(box.left() + 6, box.top() + (box.height() - 16) / 2.0, 16, 16), *look.brand, 4.0);
        x = box.left() + 6 + 16 + 5;
    }
    p.setFont(chipFont());
    p.setPen(colour);
    // QRect::right() is the last pixel inside, hence the + 1: a 56 px chip at 0 leaves 55 + 1 - 8
    // = 48 px for the text and its right padding.
    p.drawText(QRect(x, box.top(), box.right() + 1 - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.restore();
}

void JournalChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QPoint(0, 0), m_label, m_look);
}

bool JournalChip::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && m_look.brand) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (badgeRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), m_look.brand->name, this);
        else
            QToolTip::hideText();
        // Handled off the badge as well, so a branded chip shows no other tooltip.
        return true;
    }
    return QWidget::event(e);
}

} // namespace kv
