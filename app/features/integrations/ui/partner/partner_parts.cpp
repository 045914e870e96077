/*
 * Builds the small widgets the partner screens share and switches a button in and out of its busy
 * look. notice(), kpi() and warningBox() each return a finished widget owned by the given parent,
 * with object names on the parts that are styled or looked up. showBusy() keeps no state of its
 * own: the ring it adds as a child of the button tells the next call what is already there.
 */
#include "features/integrations/ui/partner/partner_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

namespace kv::partner_ui {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNoticeWidth = 480;
constexpr int kNoticeIcon = 36;
constexpr int kBusyRing = 14;

} // namespace

// The equal stretches above and below hold the content at mid-height, and the inner widget is
// there to cap the width at which the message wraps.
QWidget* notice(QStringView icon, const QString& message, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"partnerNotice"_s);
    auto* outer = new QVBoxLayout(box);
    outer->addStretch(1);
    auto* inner = new QWidget(box);
    inner->setMaximumWidth(kNoticeWidth);
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(10);
    auto* mark = new QLabel(inner);
    setIconPixmap(mark, icon, PaletteRole::inkMuted, kNoticeIcon);
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark);
    auto* words = styledLabel(message, TextStyle::bodyMedium, {.tone = TextTone::muted, .parent = inner});
    words->setObjectName(u"noticeText"_s);
    words->setWordWrap(true);
    words->setAlignment(Qt::AlignCenter);
    column->addWidget(words);
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return box;
}

QWidget* kpi(const QString& label, const QString& value, const QString& caption, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"partnerKpi"_s);
    followTheme(card, [card] {
        const Palette& pal = Palette::current();
        applyStyle(
            card,
            {StyleRule(u"QFrame#partnerKpi"_s).background(pal.surface()).border(pal.border()).radius(Radii::control)});
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(styledLabel(label, TextStyle::labelMedium, {.tone = TextTone::muted, .parent = card}));
    auto* shown = styledLabel(value, TextStyle::amount, {.parent = card});
    shown->setObjectName(u"kpiValue"_s);
    // The style's font is enlarged on a copy, and the same copy is measured for the card's height
    // below, so the two agree.
    QFont font = shown->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    shown->setFont(font);
    column->addWidget(shown);
    if (!caption.isEmpty()) {
        auto* below = styledLabel(caption, TextStyle::bodySmall, {.tone = TextTone::muted, .parent = card});
        below->setObjectName(u"kpiCaption"_s);
        column->addWidget(below);
    }
    // Every card of a row keeps a caption's room, so that the row stands level.
    column->addStretch(1);
    // Adds up the layout by hand: 20 is the top and bottom margins of 10 each, and each 4 is the
    // column's spacing. With line heights of 16, 26 and 15 the card is 20 + 16 + 4 + 26 + 4 + 15 =
    // 85 high, caption or not. Changed margins, spacing or fonts must be followed here.
    const int height = 20 + QFontMetrics(TextStyles::font(TextStyle::labelMedium)).height() + 4
                       + QFontMetrics(font).height() + 4
                       + QFontMetrics(TextStyles::font(TextStyle::bodySmall)).height();
    card->setFixedHeight(height);
    return card;
}

// `name` becomes both the object name and part of the style selector, so it must be valid as a
// style sheet id. Selecting by it keeps the border and fill off the labels inside. Both are tints
// of `colour`, at 40% and 8% opacity, worked out once when the box is made.
QWidget* warningBox(const QString& name, const QString& message, const QColor& colour, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    QColor border = colour;
    border.setAlphaF(0.4);
    QColor fill = colour;
    fill.setAlphaF(0.08);
    applyStyle(box, {StyleRule(u"QFrame#"_s + name).background(fill).border(border).radius(Radii::control)});
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* mark = new QLabel(box);
    mark->setPixmap(makeIcon(icon::warningAmber, colour).pixmap(18, 18));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* words = styledLabel(message, TextStyle::bodySmall, {.parent = box});
    words->setObjectName(u"warningText"_s);
    words->setWordWrap(true);
    row->addWidget(words, 1);
    return box;
}

// May be called again with the same state: a second busy call finds the ring and adds no other,
// and a call that ends a state never begun just sets the icon. `icon` is put on the button when
// `busy` is false; while busy a blank one stands in.
void showBusy(QPushButton* button, bool busy, const QIcon& icon)
{
    auto* ring = button->findChild<Spinner*>(u"busyRing"_s, Qt::FindDirectChildrenOnly);
    if (busy && !ring) {
        ring = new Spinner(kBusyRing, button);
        ring->setObjectName(u"busyRing"_s);
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Uses the size hint because a button just made may not have been laid out yet. With a
        // hint 36 high the ring sits at (36 - 14) / 2 = 11 from the top.
        ring->move(10, (button->sizeHint().height() - kBusyRing) / 2);
        // A child added to a widget already on screen stays hidden until it is shown.
        ring->show();
    } else if (!busy && ring) {
        // Deleted at once and not later, so that a busy call right after this one does not find
        // the old ring and skip making a new one.
        delete ring;
    }
    // The ring stands where the icon was: an empty icon of the same size keeps the label in place.
    if (busy) {
        QPixmap blank(button->iconSize());
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
    } else {
        button->setIcon(icon);
    }
    // The button is disabled for as long as the ring shows, so a click cannot start the same work
    // twice.
    button->setEnabled(!busy);
}

} // namespace kv::partner_ui
