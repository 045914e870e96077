/*
 * Builds the widgets the account security pages are put together from and draws their rounded
 * cards. The builder functions return widgets or layouts without a parent, which the caller adds
 * to its own layout. Label styles that depend on the theme are set inside followTheme callbacks,
 * and the card backgrounds read the palette in paintEvent. Clicks travel outward through callbacks
 * and button signals, and a page is closed through its navigator route.
 */
#include "features/account_security/ui/security_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/account_security/logic/session_labels.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include <QKeyEvent>
#include <QMouseEvent>

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kCardRadius = 12;
constexpr int kIconSize = 22;
constexpr int kBadgeRadius = 8;
constexpr int kChevron = 20;
} // namespace

// Names the button and the title after the page: securityScreen gives securityScreenBack and
// securityScreenTitle, so the page's object name has to be set before the call. The widgets get
// their parent once the caller adds the returned layout to its own.
QHBoxLayout* pageHeader(QWidget* page, const QString& titleKey, std::function<void()> back)
{
    auto* top = new QHBoxLayout;
    auto* button = makeButton(page->objectName() + u"Back"_s, ButtonVariant::Text);
    button->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    button->setAccessibleName(Strings::of(u"common.close"_s));
    button->setToolTip(Strings::of(u"common.close"_s));
    // The page is the context object, so the connection ends with it. back is called without a
    // check and must hold a function.
    QObject::connect(button, &QPushButton::clicked, page, [back] { back(); });
    top->addWidget(button);
    auto* title = new QLabel(Strings::of(titleKey));
    title->setObjectName(page->objectName() + u"Title"_s);
    title->setFont(TextStyles::font(TextStyle::titleLarge));
    top->addWidget(title, 1);
    return top;
}

// Does nothing when the page has no navigator or no route, or when the route is of a kind other
// than page.
void closePage(QWidget* page)
{
    if (Navigator* nav = Navigator::of(page))
        if (Route* route = nav->routeOf(page); route && route->kind() == RouteKind::page)
            route->close();
}

// Escape counts as taken even when closePage found no route to close.
bool closePageOnEscape(QWidget* page, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    closePage(page);
    return true;
}

// Starts the title row as icon, heading, stretch; addBadge relies on these positions. Help and
// controls go into the column below in the order they are added.
SecurityCard::SecurityCard(const QString& objectName, QStringView icon, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_column = new QVBoxLayout(this);
    const int inner = Spacing::card();
    m_column->setContentsMargins(inner, inner, inner, inner);
    m_column->setSpacing(Spacing::gap());
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(Spacing::gap());
    m_titleRow->addWidget(new IconMark(icon, PaletteRole::accent, kIconSize));
    auto* heading = styledLabel(title, TextStyle::titleMedium);
    heading->setObjectName(objectName + u"Title"_s);
    m_titleRow->addWidget(heading);
    m_titleRow->addStretch(1);
    m_column->addLayout(m_titleRow);
}

// The ground colour is captured once and stays the same across themes, while the text colour is
// read from the current palette each time the callback runs. The label is returned so that the
// caller can change or hide it, as SecurityScreen does.
QLabel* SecurityCard::addBadge(const QString& text, const QColor& colour)
{
    auto* badge = styledLabel(text, TextStyle::labelSmall);
    badge->setObjectName(objectName() + u"Badge"_s);
    // Otherwise QLabel would guess the format and could render text that looks like markup as rich
    // text.
    badge->setTextFormat(Qt::PlainText);
    followTheme(badge, [badge, colour] {
        applyStyle(badge, {StyleRule(u"QLabel"_s)
                               .background(colour)
                               .color(roleColour(Palette::current(), PaletteRole::onAccent))
                               .radius(kBadgeRadius)
                               .padding(u"1px 8px"_s)});
    });
    // Index 2 is the place after the icon (0) and the heading (1), before the stretch. A second
    // badge goes to the same index and so stands before the first.
    m_titleRow->insertWidget(2, badge);
    return badge;
}

void SecurityCard::addHelp(const QString& text)
{
    auto* help = styledLabel(text, TextStyle::bodySmall);
    help->setObjectName(objectName() + u"Help"_s);
    help->setWordWrap(true);
    setTextRole(help, PaletteRole::inkMuted);
    m_column->addWidget(help);
}

void SecurityCard::addControl(QWidget* control, Qt::Alignment alignment)
{
    // An empty alignment is added as left and then taken off again, which leaves the control free
    // to fill the card's width; a given alignment is kept.
    m_column->addWidget(control, 0, alignment ? alignment : Qt::Alignment(Qt::AlignLeft));
    if (!alignment)
        m_column->setAlignment(control, {});
}

void SecurityCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    QPainterPath path;
    // Half a pixel in on each side, the 1 px pen covers whole pixels: at width 100 the outline
    // runs from 0.5 to 99.5 and its stroke fills 0 to 1 and 99 to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    p.fillPath(path, palette.surface());
    p.setPen(QPen(palette.border(), 1));
    p.drawPath(path);
}

// paintEvent draws just the card, so the words come from the child labels; setText and the
// accessible name give the button itself the title as well. A role other than ink colours icon,
// heading and subtitle alike, as the deletion row does with error.
SecurityRow::SecurityRow(const QString& objectName, QStringView icon, const QString& title, const QString& subtitle,
                         PaletteRole role, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setText(title);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    const int inner = Spacing::card();
    row->setContentsMargins(inner, inner / 2, inner, inner / 2);
    row->setSpacing(Spacing::gap());
    row->addWidget(new IconMark(icon, role, kIconSize));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* heading = styledLabel(title, TextStyle::titleSmall);
    if (role != PaletteRole::ink) {
        heading = weightedLabel(heading, QFont::DemiBold);
        setTextRole(heading, role);
    }
    texts->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* under = styledLabel(subtitle, TextStyle::bodySmall);
        under->setWordWrap(true);
        setTextRole(under, role == PaletteRole::ink ? PaletteRole::inkMuted : role);
        texts->addWidget(under);
    }
    row->addLayout(texts, 1);
    row->addWidget(new IconMark(u"chevron_right", PaletteRole::inkMuted, kChevron));
}

// minimumSizeHint returns the same value, so the row does not offer to shrink below what its
// labels ask for.
QSize SecurityRow::sizeHint() const { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

void SecurityRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    // The hover colour is limited to an enabled row; keyboard focus shows in the border colour.
    p.fillPath(path, m_hovered && isEnabled() ? roleColour(palette, PaletteRole::surfaceAlt) : palette.surface());
    p.setPen(QPen(hasFocus() ? palette.accent() : palette.border(), 1));
    p.drawPath(path);
}

void SecurityRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SecurityRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

namespace {
constexpr int kTagRadius = 6;
constexpr int kRowIcon = 20;
constexpr int kSmallFlag = 16;
constexpr int kFlagRadius = 3;
} // namespace

QLabel* sessionTagLabel(const SessionTag& tag)
{
    auto* label = styledLabel(tag.text, TextStyle::labelSmall);
    label->setObjectName(u"sessionTag"_s);
    label->setTextFormat(Qt::PlainText);
    // Tone and primary are captured by value, because the callback can run after the caller's tag
    // is gone. A tone wins over primary; the ground is the same colour at 12 % opacity.
    followTheme(label, [label, tone = tag.tone, primary = tag.primary] {
        const QColor colour =
            tone ? toneColour(*tone)
                 : roleColour(Palette::current(), primary ? PaletteRole::accent : PaletteRole::inkMuted);
        QColor ground = colour;
        ground.setAlphaF(0.12);
        applyStyle(label,
                   {StyleRule(u"QLabel"_s).background(ground).color(colour).radius(kTagRadius).padding(u"1px 6px"_s)});
    });
    return label;
}

// The part under the title is made when there is a subtitle, a flag or a badge; a bare title and
// its tags take one line.
EntryRow::EntryRow(const QString& objectName, Content content, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, Spacing::tight, 0, Spacing::tight);
    m_row->setSpacing(Spacing::gap());
    QWidget* icon = nullptr;
    if (content.alarm) {
        // The fixed warning red, whatever the theme.
        auto* red = new QLabel;
        red->setObjectName(u"alarmIcon"_s);
        red->setPixmap(makeIcon(content.icon, toneColour(Tone::red)).pixmap(kRowIcon, kRowIcon));
        icon = red;
    } else {
        icon = new IconMark(content.icon, PaletteRole::inkMuted, kRowIcon);
    }
    m_row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(Spacing::tight * 2);
    auto* title = styledLabel(content.title, TextStyle::bodyMedium);
    title->setObjectName(u"entryTitle"_s);
    title->setTextFormat(Qt::PlainText);
    titleRow->addWidget(title);
    for (const SessionTag& tag : content.tags)
        titleRow->addWidget(sessionTagLabel(tag));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (!content.subtitle.isEmpty() || flagCode(content.country) || !content.badges.empty()) {
        auto* under = new QHBoxLayout;
        under->setSpacing(Spacing::tight * 2);
        if (flagCode(content.country))
            under->addWidget(new CountryFlag(content.country.trimmed(), kSmallFlag, kFlagRadius));
        // Made even for an empty subtitle: its stretch takes up the rest of the line and keeps the
        // flag at the left.
        auto* subtitle = styledLabel(content.subtitle, TextStyle::bodySmall);
        subtitle->setObjectName(u"entrySubtitle"_s);
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        setTextRole(subtitle, PaletteRole::inkMuted);
        under->addWidget(subtitle, 1);
        texts->addLayout(under);
        // The warnings on a line of their own, so the summary keeps its width.
        if (!content.badges.empty()) {
            auto* badges = new QHBoxLayout;
            badges->setSpacing(Spacing::tight * 2);
            for (const SessionTag& badge : content.badges)
                badges->addWidget(sessionTagLabel(badge));
            badges->addStretch(1);
            texts->addLayout(badges);
        }
    }
    m_row->addLayout(texts, 1);
}

void EntryRow::addTrailing(QWidget* control) { m_row->addWidget(control, 0, Qt::AlignVCenter); }

void EntryRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row, after dragging off it, does nothing. The base handler still runs
    // on the row after onClick, so a handler that removes the row has to defer the deletion, for
    // example with deleteLater.
    if (onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onClick();
    QWidget::mouseReleaseEvent(event);
}

QToolButton* iconButton(const QString& objectName, QStringView icon, const QString& tip, PaletteRole role)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(makeIcon(icon, role));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

// The copy callback may deliver another form than the one shown: the authenticator dialog shows
// the grouped key and copies the ungrouped one. An empty callback leaves the button out.
QWidget* secretBlock(const QString& objectName, const QString& text, std::function<void()> copy)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(TextStyles::mono(0));
    label->setWordWrap(true);
    followTheme(label, [label] {
        applyStyle(label, {StyleRule(u"QLabel"_s)
                               .background(roleColour(Palette::current(), PaletteRole::surfaceAlt))
                               .radius(kBadgeRadius)
                               .padding(Spacing::card() / 2)});
    });
    row->addWidget(label, 1);
    if (copy) {
        auto* button = new QToolButton;
        button->setObjectName(objectName + u"Copy"_s);
        button->setIcon(makeIcon(u"content_copy", PaletteRole::accent));
        button->setToolTip(Strings::of(u"common.copy"_s));
        button->setAutoRaise(true);
        QObject::connect(button, &QToolButton::clicked, box, [copy] { copy(); });
        row->addWidget(button);
    }
    return box;
}

} // namespace kv
