#include "features/agenda/ui/agenda_paint.h"

#include "l10n/app_locale.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"
#include "util/formats.h"

namespace kv::agendaui {

using namespace Qt::StringLiterals;

QColor itemColour(const agenda::AgendaItem& item, const Palette& palette)
{
    const agenda::ItemTint tint = item.tint();
    switch (tint.role) {
    case agenda::ItemTint::Role::own:
        return opaqueColour(tint.rgb);
    case agenda::ItemTint::Role::success:
        return palette.success();
    case agenda::ItemTint::Role::warning:
        return palette.warning();
    case agenda::ItemTint::Role::error:
        return palette.error();
    case agenda::ItemTint::Role::accent:
        break;
    }
    return palette.accent();
}

QLocale formattingLocale() { return QLocale(intlTagFor(AppLocale::instance().code.value())); }

QString hm(int minuteOfDay)
{
    return u"%1:%2"_s.arg(minuteOfDay / 60, 2, 10, QLatin1Char('0')).arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

QLinearGradient todayGradient(const QRectF& box)
{
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, QColor::fromRgb(brand::kSky));
    g.setColorAt(1, QColor::fromRgb(brand::kViolet));
    return g;
}

bool isDark(const Palette& palette) { return palette.background().lightnessF() < 0.5; }

void paintChip(QPainter& p, const QRectF& box, const agenda::AgendaItem& item, const Palette& palette, bool dark)
{
    const QColor colour = itemColour(item, palette);
    QColor fill = colour;
    fill.setAlphaF(dark ? 0.28 : 0.14);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 5, 5);
    p.setBrush(colour);
    p.drawRect(QRectF(box.left(), box.top(), 3, box.height()));
    QFont f = p.font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    f.setStrikeOut(item.done());
    p.setFont(f);
    p.setPen(palette.ink());
    const QString text = item.allDay() ? item.title() : hm(item.start().minute) + u' ' + item.title();
    const QRectF textBox = box.adjusted(6, 0, -3, 0);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text, Qt::ElideRight, int(textBox.width())));
    p.restore();
}

QString chipTip(const agenda::AgendaItem& item)
{
    QStringList lines{item.title()};
    if (const auto name = item.companyName())
        lines << *name;
    if (!item.allDay())
        lines << hm(item.start().minute);
    return lines.join(u'\n');
}

} // namespace kv::agendaui
