/*
 * Draws the top bar of the dossier list, with brand, firm chip and action buttons, and the card
 * below it with title, search and layout choice. FirmBar lays itself out again in rebuild whenever
 * its model, the language, a plugged-in widget or the width band changes, while a theme change
 * only recolours what is there. Clicks leave through callbacks that may be unset, and the two
 * menus run as coroutines that check the bar still exists before reporting. CompaniesToolbar
 * builds its widgets once and afterwards refreshes only their texts and colours.
 */
#include "features/dossiers/ui/firm_bar.h"

#include <QAction>
#include <QBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "kit/navigation/list_menu.h"
#include "kit/controls/beta_badge.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/theme_quick_button.h"
#include "kit/icons/brand_logo.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/icons/wordmark.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/appearance_entry.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/demo_widgets.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Header bar.
constexpr int kBarLeft = 24;
constexpr int kBarRight = 20;
constexpr int kBarVertical = 14;
constexpr int kMarkSize = 32;
constexpr int kMarkGap = 12;
constexpr double kWordmarkSize = 18;
constexpr int kBetaGap = 8;
constexpr int kChipGap = 18;
constexpr int kActionsGap = 16;
constexpr int kActionIcon = IconSizes::barAction;
constexpr int kThemeIcon = IconSizes::barAction;
constexpr int kDividerHeight = 22;
constexpr int kDividerSpace = 6;

// Firm chip and switch button.
constexpr int kChipHeight = 30;
constexpr int kChipPadH = 10;
constexpr int kChipLogo = 20;
constexpr int kChipLogoRadius = 5;
constexpr int kChipGapInside = 8;
constexpr int kChipSettings = 14;
constexpr int kSwitchWidth = 30;
// Taller than the 40 pixels a menu entry has by default.
constexpr int kFirmEntryHeight = 48;
// A firm's logo is a small picture; anything larger is not one.
constexpr qint64 kFirmLogoMaxBytes = 512 * 1024;

// Toolbar card.
constexpr int kFirmCardRadius = 16;
constexpr int kCardPad = 16;
constexpr int kFirmRowGap = 12;
// The shadow's reach below the card. The toolbar's margins and its painting both use it, so the
// content stays inside the card when it changes.
constexpr int kShadow = 4;
constexpr int kTile = 36;
constexpr int kTitleSize = 20;
constexpr int kLeadHeight = 44;
constexpr int kButtonGap = 10;

// Text and icon colour for the soft accent tint, worked out from that tint so that the chip and
// the switch button match in each theme.
QColor chipInk()
{
    const Palette& pal = Palette::current();
    return pal.accentTextOn(pal.accentSoft());
}

// The joined half of the chip: the firm switch, an expand mark on the same tint.
class FirmSwitchButton : public QToolButton {
public:
    explicit FirmSwitchButton(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(u"firmSwitch"_s);
        setFixedSize(kSwitchWidth, kChipHeight);
        setCursor(Qt::PointingHandCursor);
        // The fill depends on underMouse(), so the button has to be repainted when the pointer
        // enters or leaves; this attribute asks for that.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Rounded on the right only: its left edge meets the chip.
        const QRectF r = QRectF(rect());
        shape.moveTo(r.left(), r.top());
        shape.lineTo(r.right() - Radii::control, r.top());
        shape.quadTo(r.right(), r.top(), r.right(), r.top() + Radii::control);
        shape.lineTo(r.right(), r.bottom() - Radii::control);
        shape.quadTo(r.right(), r.bottom(), r.right() - Radii::control, r.bottom());
        shape.lineTo(r.left(), r.bottom());
        shape.closeSubpath();
        QColor fill = pal.accentSoft();
        if (underMouse())
            fill = kit::mix(fill, chipInk(), 0.08);
        p.fillPath(shape, fill);
        p.setPen(QPen(kit::withAlpha(chipInk(), 0.25), 1));
        // The seam between the chip and the switch, half a pixel in so that a 1-pixel pen covers
        // one column. At a height of 30 it runs from 6 to 24.
        p.drawLine(QPointF(0.5, 6), QPointF(0.5, height() - 6));
        drawIcon(p, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16), icon::expandMore, chipInk());
    }
};

// The rounded group that holds the firm's actions and the agenda button.
class ActionGroup : public QWidget {
public:
    explicit ActionGroup(QWidget* parent) : QWidget(parent) { setObjectName(u"firmActions"_s); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surfaceAlt());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// The square tile with the folder at the start of the toolbar's title row.
class FolderTile : public QWidget {
public:
    explicit FolderTile(QWidget* parent) : QWidget(parent) { setFixedSize(kTile, kTile); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // 8 pixels of room on each side leave a 20-pixel icon in the 36-pixel tile.
        drawIcon(p, QRectF(8, 8, kTile - 16, kTile - 16), icon::folder, pal.accentTextOn(pal.accentSoft()));
    }
};

// Turns the value of a chosen menu entry back into its action, the reverse of the firmActionValue
// call that filled the entry.
dossiers::FirmAction actionOf(const QString& value) { return dossiers::firmActionOfValue(value); }

QStringView iconOf(dossiers::FirmAction action)
{
    switch (action) {
    case dossiers::FirmAction::team:
        return icon::group;
    case dossiers::FirmAction::transfers:
        return icon::swapHoriz;
    case dossiers::FirmAction::firmIntegrations:
        return icon::power;
    case dossiers::FirmAction::compliance:
        return icon::verifiedUser;
    case dossiers::FirmAction::fidu:
        return icon::businessCenter;
    }
    // Reached only by a value outside the listed cases. The switch has no default, so compilers
    // can warn when a new action lacks an icon.
    return icon::verifiedUser;
}

QString textKeyOf(dossiers::FirmAction action)
{
    switch (action) {
    case dossiers::FirmAction::team:
        return u"companies.team"_s;
    case dossiers::FirmAction::transfers:
        return u"tr.button"_s;
    case dossiers::FirmAction::firmIntegrations:
        return u"fi.button"_s;
    case dossiers::FirmAction::compliance:
        return u"cp.dash.button"_s;
    case dossiers::FirmAction::fidu:
        return u"fd.firm.button"_s;
    }
    return {};
}

// Screen coordinates, as showListMenu expects for its anchor; it maps them back into the window
// itself.
QRect globalRectOf(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

} // namespace

// ---- FirmChip ------------------------------------------------------------------------

FirmChip::FirmChip(FirmRef firm, bool joined, QWidget* parent)
    : QWidget(parent), m_firm(std::move(firm)), m_joined(joined)
{
    setObjectName(u"firmChip"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kChipHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(Strings::of(u"companies.firm_settings"_s));
    setAccessibleName(m_firm.name);
    // The tooltip is stored as finished text, so it has to be looked up again when the language
    // changes.
    AppLocale::instance().code.listen(
        this, [this](const QString&) { setToolTip(Strings::of(u"companies.firm_settings"_s)); });
    // QWidget::update has several overloads; this picks the one without arguments.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    if (m_firm.logoUrl && !m_firm.logoUrl->isEmpty())
        loadLogo();
}

// Must be called only with a logo address present, since it reads the optional directly. The chip
// may be gone when the picture arrives, because a rebuild of the bar replaces it, so the coroutine
// holds a guarded pointer and tests it first. After a failed load or a null image m_logo stays
// null and the painted building icon remains.
void FirmChip::loadLogo()
{
    QPointer<FirmChip> self(this);
    const QUrl url(*m_firm.logoUrl);
    launch(
        [self, url]() -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(url, kFirmLogoMaxBytes);
            if (self && image && !image->isNull()) {
                self->m_logo = *image;
                self->update();
            }
        },
        u"firm logo"_s);
}

QSize FirmChip::sizeHint() const
{
    QFont bold = TextStyles::labelLarge();
    bold.setWeight(QFont::Bold);
    // Rounding up and adding a pixel keeps the name from being elided by a fraction: a text of
    // 80.2 pixels counts as 82, which with the 70 pixels of fixed parts makes the chip 152 wide.
    const int text = int(std::ceil(QFontMetricsF(bold).horizontalAdvance(m_firm.name))) + 1;
    return {kChipPadH + kChipLogo + kChipGapInside + text + kChipGapInside + kChipSettings + kChipPadH, kChipHeight};
}

// Keeps 40 pixels for the name, 110 in all, so in a tight bar the chip can shrink and elide the
// name rather than push its neighbours.
QSize FirmChip::minimumSizeHint() const
{
    return {kChipPadH + kChipLogo + kChipGapInside + 40 + kChipGapInside + kChipSettings + kChipPadH, kChipHeight};
}

void FirmChip::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    // Beside a switch button the right edge is left square so that the two halves meet without a
    // notch; a chip on its own is rounded at all four corners.
    if (m_joined) {
        shape.moveTo(r.right(), r.top());
        shape.lineTo(r.left() + Radii::control, r.top());
        shape.quadTo(r.left(), r.top(), r.left(), r.top() + Radii::control);
        shape.lineTo(r.left(), r.bottom() - Radii::control);
        shape.quadTo(r.left(), r.bottom(), r.left() + Radii::control, r.bottom());
        shape.lineTo(r.right(), r.bottom());
        shape.closeSubpath();
    } else {
        shape.addRoundedRect(r, Radii::control, Radii::control);
    }
    QColor fill = pal.accentSoft();
    if (m_hover)
        fill = kit::mix(fill, chipInk(), 0.08);
    p.fillPath(shape, fill);

    const QColor ink = chipInk();
    const QRectF logo(kChipPadH, (height() - kChipLogo) / 2.0, kChipLogo, kChipLogo);
    if (!m_logo.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(logo, kChipLogoRadius, kChipLogoRadius);
        p.save();
        p.setClipPath(clip);
        // Scaled in device pixels to stay sharp, and by expanding, so the shorter side fills the
        // square. A 100 x 50 logo at ratio 2 becomes 80 x 40 device pixels, shown as 40 x 20;
        // centred on the 20-pixel square, it loses 10 pixels on each side to the clip.
        const QImage scaled = m_logo.scaled(logo.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                            Qt::SmoothTransformation);
        // Back to logical units, which the painter works in; drawing with the device size would
        // show the logo too large on dense screens.
        const QSizeF shown = QSizeF(scaled.size()) / devicePixelRatioF();
        p.drawImage(QRectF(logo.center().x() - shown.width() / 2, logo.center().y() - shown.height() / 2, shown.width(),
                           shown.height()),
                    scaled);
        p.restore();
    } else {
        drawIcon(p, logo, icon::domain, ink);
    }
    QFont bold = TextStyles::labelLarge();
    bold.setWeight(QFont::Bold);
    p.setFont(bold);
    p.setPen(ink);
    const int textLeft = int(logo.right()) + kChipGapInside;
    const int settingsLeft = width() - kChipPadH - kChipSettings;
    // The name gets what the fixed parts leave, the width minus 70, matching sizeHint. The lower
    // bound of 0 covers a chip squeezed below that.
    const QRect text(textLeft, 0, std::max(0, settingsLeft - kChipGapInside - textLeft), height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(bold).elidedText(m_firm.name, Qt::ElideRight, text.width()));
    drawIcon(p, QRectF(settingsLeft, (height() - kChipSettings) / 2.0, kChipSettings, kChipSettings), icon::settings,
             kit::withAlpha(ink, 0.8));
}

void FirmChip::mouseReleaseEvent(QMouseEvent* e)
{
    // The release has to land inside the chip, so pressing and then dragging off it cancels the
    // tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

void FirmChip::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void FirmChip::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

// ---- FirmBar -------------------------------------------------------------------------

FirmBar::FirmBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"firmBar"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kBarLeft, kBarVertical, kBarRight, kBarVertical);
    m_row->setSpacing(0);
    // Made before the first rebuild, which uses m_theme without a null check and moves the same
    // button from one row to the next.
    auto* theme = new ThemeQuickButton(kThemeIcon, this);
    m_theme = theme;
    connect(theme, &ThemeQuickButton::appearanceSettingsRequested, this, [this] {
        if (const auto* appearance = FeatureRegistry::find<AppearanceEntry>(this); appearance && appearance->show)
            appearance->show(this);
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &FirmBar::recolour);
    // The texts are looked up while the row is built, so a new language needs a full rebuild; a
    // new theme gets by with recolour.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &FirmBar::rebuild);
    rebuild();
}

// A replaced button is not deleted here. If it sat in the current actions widget it stays a child
// of it, and goes when rebuild discards that widget.
void FirmBar::setAccountButton(QWidget* button)
{
    m_account = button;
    rebuild();
}

// Takes the place of the former bell, which is deleted once control returns to the event loop;
// passing the same one again keeps it. Null removes the bell from the bar. setInbox follows the
// same rule.
void FirmBar::setBell(QWidget* bell)
{
    if (m_bell && m_bell != bell)
        m_bell->deleteLater();
    m_bell = bell;
    rebuild();
}

void FirmBar::setInbox(QWidget* inbox)
{
    if (m_inbox && m_inbox != inbox)
        m_inbox->deleteLater();
    m_inbox = inbox;
    rebuild();
}

// The layout bands are judged by the whole window rather than the bar. While the bar has no parent
// it is its own window, and its own width is used.
int FirmBar::windowWidth() const
{
    const QWidget* w = window();
    return w && w != this ? w->width() : width();
}

void FirmBar::setModel(FirmBarModel model)
{
    m_model = std::move(model);
    rebuild();
}

void FirmBar::resizeEvent(QResizeEvent*)
{
    const int w = windowWidth();
    const bool narrow = w < kActionsMenuBelow;
    const bool wide = w >= kWordmarkFrom;
    // Rebuilds only when a limit is crossed, so dragging within one band keeps the widgets.
    // rebuild stores both flags before it touches the layout, so a resize it causes finds them
    // already up to date.
    if (narrow != m_narrow || wide != m_wide)
        rebuild();
}

QToolButton* FirmBar::iconButton(const QString& name, QStringView glyph, const QString& tipKey,
                                 std::function<void()> run)
{
    // Made without a parent; the layout it is added to gives it one. An unset `run` leaves a
    // button that does nothing when clicked.
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(makeIcon(glyph, PaletteRole::ink));
    b->setIconSize(QSize(kActionIcon, kActionIcon));
    b->setToolTip(Strings::of(tipKey));
    b->setAccessibleName(Strings::of(tipKey));
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, [run = std::move(run)] {
        if (run)
            run();
    });
    return b;
}

// Empties the row and fills it again from m_model and the current window width. The theme button
// and the plugged-in account button, bell and inbox survive; the rest is replaced, so a pointer to
// any other widget of the bar must not be kept across a call.
void FirmBar::rebuild()
{
    const int w = windowWidth();
    m_narrow = w < kActionsMenuBelow;
    m_wide = w >= kWordmarkFrom;
    // The theme button moves into the new row; everything else is built afresh.
    if (m_theme && m_actions && m_theme->parentWidget() == m_actions)
        m_theme->setParent(this);
    // Like the theme button, these are moved out before the old actions widget is discarded, since
    // deleting a widget deletes its children. On the first run there is no actions widget yet and
    // nothing moves.
    if (m_account && m_actions && m_account->parentWidget() == m_actions)
        m_account->setParent(this);
    if (m_bell && m_actions && m_bell->parentWidget() == m_actions)
        m_bell->setParent(this);
    if (m_inbox && m_actions && m_inbox->parentWidget() == m_actions)
        m_inbox->setParent(this);
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so a rebuild reached from a click on one of these
            // does not destroy the sender during its signal. Hiding at once keeps the old row from
            // showing through until then.
            widget->hide();
            widget->deleteLater();
        }
        // A layout item does not own its widget, so it is freed separately; spacers have no widget
        // and end here.
        delete item;
    }
    // The old buttons still exist at this point but are about to go. recolour and the menu
    // coroutines test these pointers, so none may go on pointing at the discarded row.
    m_actionButtons.clear();
    m_chip = nullptr;
    m_switch = nullptr;
    m_actionsMenu = nullptr;
    m_agenda = nullptr;
    const Palette& pal = Palette::current();

    m_row->addWidget(new BrandLogo(kMarkSize), 0, Qt::AlignVCenter);
    if (m_wide) {
        m_row->addSpacing(kMarkGap);
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* nameRow = new QHBoxLayout;
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(kBetaGap);
        nameRow->addWidget(new Wordmark(kWordmarkSize), 0, Qt::AlignVCenter);
        nameRow->addWidget(new BetaBadge, 0, Qt::AlignVCenter);
        nameRow->addStretch(1);
        stack->addLayout(nameRow);
        auto* tagline = new QLabel(Strings::of(u"app.tagline"_s));
        tagline->setObjectName(u"tagline"_s);
        tagline->setTextFormat(Qt::PlainText);
        tagline->setFont(TextStyles::bodySmall());
        QPalette lp = tagline->palette();
        lp.setColor(QPalette::WindowText, pal.inkMuted());
        tagline->setPalette(lp);
        stack->addWidget(tagline);
        m_row->addWidget(column, 0, Qt::AlignVCenter);
    } else {
        // A narrow window keeps only the badge beside the logo.
        m_row->addSpacing(kBetaGap);
        m_row->addWidget(new BetaBadge, 0, Qt::AlignVCenter);
    }
    if (m_model.firm) {
        m_row->addSpacing(kChipGap);
        auto* holder = new QWidget;
        auto* chipRow = new QHBoxLayout(holder);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(0);
        // With several firms the chip is drawn joined and gets the switch button at its right;
        // with one firm it stands alone, fully rounded.
        const bool several = m_model.severalFirms();
        m_chip = new FirmChip(*m_model.firm, several);
        m_chip->setOnTap([this] {
            if (onFirmSettings)
                onFirmSettings();
        });
        // This makes the holder the chip's parent, which openFirmSwitch relies on to hang its menu
        // from chip and switch together. The stretch lets the chip take the spare width while the
        // switch keeps its own.
        chipRow->addWidget(m_chip, 1);
        if (several) {
            auto* sw = new FirmSwitchButton(holder);
            sw->setToolTip(Strings::of(u"companies.firm_switch"_s));
            sw->setAccessibleName(Strings::of(u"companies.firm_switch"_s));
            connect(sw, &QToolButton::clicked, this, [this] { launch(openFirmSwitch(), u"firm switch"_s); });
            m_switch = sw;
            chipRow->addWidget(sw);
        }
        holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_row->addWidget(holder, 0, Qt::AlignVCenter);
    }
    m_row->addWidget(new DemoBadge(m_model.demo), 0, Qt::AlignVCenter);
    // The items above give way first: the actions keep their room.
    m_row->addStretch(1);
    m_row->addSpacing(kActionsGap);

    auto* actions = new QWidget;
    m_actions = actions;
    actions->setObjectName(u"barActions"_s);
    setTourAnchor(actions, u"tour2.companies_bar"_s);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    if (m_model.firm) {
        auto* group = new ActionGroup(actions);
        auto* groupRow = new QHBoxLayout(group);
        groupRow->setContentsMargins(4, 2, 4, 2);
        groupRow->setSpacing(2);
        if (m_narrow) {
            m_actionsMenu = iconButton(u"firmActionsMenu"_s, icon::moreHoriz, u"hdr.firm_actions"_s,
                                       [this] { launch(openActionsMenu(), u"firm actions"_s); });
            groupRow->addWidget(m_actionsMenu);
        } else {
            for (dossiers::FirmAction action : dossiers::firmActions(m_model.demo, m_model.canManage)) {
                // The transfers button may come from a factory. When that is unset or returns
                // null, the plain icon button below is used, which reports through onFirmAction; a
                // click on a factory button is not connected to that callback here.
                QToolButton* b = action == dossiers::FirmAction::transfers && makeTransfersButton
                                     ? makeTransfersButton(*m_model.firm)
                                     : nullptr;
                if (b) {
                    // The name carries the action's value: recolour reads it back to find the
                    // button's icon, so it has to match the one given to plain buttons.
                    b->setObjectName(dossiers::firmActionValue(action));
                    b->setIconSize(QSize(kActionIcon, kActionIcon));
                    b->setCursor(Qt::PointingHandCursor);
                } else {
                    b = iconButton(dossiers::firmActionValue(action), iconOf(action), textKeyOf(action),
                                   [this, action] {
                                       if (onFirmAction)
                                           onFirmAction(action);
                                   });
                }
                m_actionButtons << b;
                groupRow->addWidget(b);
            }
        }
        m_agenda = iconButton(u"agenda"_s, icon::calendarToday, u"ag.button"_s, [this] {
            if (onAgenda)
                onAgenda();
        });
        groupRow->addWidget(m_agenda);
        actionRow->addWidget(group);
        actionRow->addWidget(new BarDivider(kDividerHeight, kDividerSpace, actions));
    }
    m_theme->setParent(actions);
    actionRow->addWidget(m_theme);
    // Changing a widget's parent hides it, so each of the carried-over widgets has to be shown
    // again after the move.
    m_theme->show();
    if (m_inbox) {
        m_inbox->setParent(actions);
        actionRow->addWidget(m_inbox, 0, Qt::AlignVCenter);
        m_inbox->show();
    }
    if (m_bell) {
        m_bell->setParent(actions);
        actionRow->addWidget(m_bell, 0, Qt::AlignVCenter);
        m_bell->show();
    }
    if (m_account) {
        m_account->setParent(actions);
        actionRow->addWidget(m_account, 0, Qt::AlignVCenter);
        m_account->show();
    }
    m_row->addWidget(actions, 0, Qt::AlignVCenter);
    update();
}

// Repaints the bar for a new theme without rebuilding it. Button icons are made anew, each
// action's glyph being found through the button's object name, and null pointers, such as the
// actions menu in a wide window, are passed over.
void FirmBar::recolour()
{
    const auto refresh = [](QToolButton* b, QStringView glyph) {
        if (b)
            b->setIcon(makeIcon(glyph, PaletteRole::ink));
    };
    for (QToolButton* b : m_actionButtons)
        refresh(b, iconOf(dossiers::firmActionOfValue(b->objectName())));
    refresh(m_actionsMenu, icon::moreHoriz);
    refresh(m_agenda, icon::calendarToday);
    // The wordmark, the tagline and the chip paint from the palette in force.
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->update();
    // The tagline holds its colour in its own palette, so a repaint alone would keep the old one.
    // It exists only while the wordmark is shown.
    if (QLabel* tagline = findChild<QLabel*>(u"tagline"_s)) {
        QPalette lp = tagline->palette();
        lp.setColor(QPalette::WindowText, Palette::current().inkMuted());
        tagline->setPalette(lp);
    }
    update();
}

// Offers the model's firms, with the active one checked and highlighted. The menu may stay open
// for long, and the bar can be rebuilt or destroyed meanwhile, so what it needs from the model is
// copied beforehand and the bar is tested afterwards. Picking the active firm is reported like any
// other choice.
QCoro::Task<void> FirmBar::openFirmSwitch()
{
    if (!m_switch || !m_model.firm)
        co_return;
    std::vector<ListMenuEntry> entries;
    int current = -1;
    for (const FirmRef& f : m_model.firms) {
        const bool active = f.publicToken == m_model.firm->publicToken;
        if (active)
            current = int(entries.size());
        // The index was taken before this push, so it is the entry's own position: with the second
        // of three firms active, current is 1. If no token matches it stays -1 and nothing is
        // highlighted.
        entries.push_back(ListMenuEntry{f.publicToken, f.name, icon::domain, active, false, kFirmEntryHeight});
    }
    QPointer<FirmBar> self(this);
    const QRect anchor = globalRectOf(m_chip ? static_cast<QWidget*>(m_chip->parentWidget()) : m_switch.data());
    const std::optional<QString> chosen =
        co_await showListMenu(this, anchor, std::move(entries), std::nullopt, current, u"firmSwitch"_s);
    if (self && chosen && self->onSwitchFirm)
        self->onSwitchFirm(*chosen);
}

QCoro::Task<void> FirmBar::openActionsMenu()
{
    if (!m_actionsMenu)
        co_return;
    std::vector<ListMenuEntry> entries;
    for (dossiers::FirmAction action : dossiers::firmActions(m_model.demo, m_model.canManage))
        entries.push_back(
            ListMenuEntry{dossiers::firmActionValue(action), Strings::of(textKeyOf(action)), iconOf(action)});
    QPointer<FirmBar> self(this);
    const std::optional<QString> chosen = co_await showListMenu(this, globalRectOf(m_actionsMenu), std::move(entries),
                                                                std::nullopt, -1, u"firmActions"_s);
    if (self && chosen && self->onFirmAction)
        self->onFirmAction(actionOf(*chosen));
}

void FirmBar::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.fillRect(rect(), pal.surface());
    // The closing line takes the bar's last row of pixels, drawn over the fill.
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border());
}

// ---- CompaniesToolbar ------------------------------------------------------------------

CompaniesToolbar::CompaniesToolbar(ListLayout layout, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"companiesToolbar"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    // The margins add the shadow's room to the padding: 18 pixels at the sides, 16 on top and 20
    // below.
    column->setContentsMargins(kCardPad + kShadow / 2, kCardPad, kCardPad + kShadow / 2, kCardPad + kShadow);
    column->setSpacing(kFirmRowGap);

    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    m_tile = new FolderTile(this);
    first->addWidget(m_tile);
    m_title = new QLabel(this);
    m_title->setObjectName(u"title"_s);
    m_title->setTextFormat(Qt::PlainText);
    QFont title = TextStyles::titleLarge();
    // The title follows the text scale: 20 at a scale of 1.15 gives 23 pixels. The lower bound is
    // there because setPixelSize needs a size above 0.
    title.setPixelSize(std::max(1, int(std::lround(kTitleSize * TextStyles::current().scale))));
    title.setWeight(QFont::ExtraBold);
    m_title->setFont(title);
    first->addWidget(m_title);
    m_counter = new QLabel(this);
    m_counter->setObjectName(u"counter"_s);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setFont(TextStyles::labelMedium());
    m_counter->setAlignment(Qt::AlignCenter);
    first->addWidget(m_counter, 0, Qt::AlignVCenter);
    first->addStretch(1);
    m_lead = new QPushButton(this);
    m_lead->setObjectName(u"leadButton"_s);
    m_lead->setMinimumHeight(kLeadHeight);
    m_lead->setCursor(Qt::PointingHandCursor);
    connect(m_lead, &QPushButton::clicked, this, [this] {
        if (onLeadCode)
            onLeadCode();
    });
    first->addWidget(m_lead);
    first->addSpacing(kButtonGap);
    // Made without a parent, like the layout toggle below; adding the row to the column gives it
    // this toolbar as parent.
    m_new = new PrimaryButton(QString(), [this] {
        if (onNewCompany)
            onNewCompany();
    });
    m_new->setObjectName(u"newCompany"_s);
    setTourAnchor(m_new, u"tour2.new_company"_s);
    m_new->setMinimumHeight(kLeadHeight);
    m_new->setCursor(Qt::PointingHandCursor);
    first->addWidget(m_new);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"search"_s);
    // The field's built-in clear button stays off because an action of its own takes that place,
    // with a translated text and a themed icon.
    m_search->setClearButtonEnabled(false);
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(u"clearSearch"_s);
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        // Clearing reports the empty text once, like any other edit of the field.
        m_search->clear();
    });
    // textChanged also fires for text set by code, so the clear action's visibility and the
    // callback follow such changes too.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        if (onSearchChanged)
            onSearchChanged(text);
    });
    second->addWidget(m_search, 1);
    m_toggle = new LayoutToggle(layout, [this](ListLayout chosen) {
        if (onLayoutChosen)
            onLayoutChosen(chosen);
    });
    m_toggle->setObjectName(u"layoutToggle"_s);
    setTourAnchor(m_toggle, u"tour2.layout"_s);
    second->addWidget(m_toggle, 0, Qt::AlignVCenter);
    column->addLayout(second);

    // Both functions use the child widgets without null checks, so they run only after the last
    // one has been made.
    applyTexts();
    applyColours();
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &CompaniesToolbar::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &CompaniesToolbar::applyColours);
}

// Runs at the start and on a language change. The counter is left out: its text comes ready-made
// through setCounter, so the caller has to supply it again in the new language.
void CompaniesToolbar::applyTexts()
{
    m_title->setText(Strings::of(u"dossiers.title"_s));
    m_lead->setText(Strings::of(u"lead.button"_s));
    m_lead->setToolTip(Strings::of(u"lead.button"_s));
    m_new->setText(Strings::of(u"companies.new"_s));
    m_new->setToolTip(Shortcuts::tip(Strings::of(u"companies.new"_s), u"create"_s));
    m_search->setPlaceholderText(Shortcuts::tip(Strings::of(u"companies.search_hint"_s), u"find"_s));
    m_clear->setToolTip(Strings::of(u"fcat.search_clear"_s));
    m_clear->setText(Strings::of(u"fcat.search_clear"_s));
}

// Icons, style rules and the title's palette hold colours of the theme in force when they were
// made, so they are all set again here. The selectors name the object names given in the
// constructor; renaming a widget there without its rule here would lose the style.
void CompaniesToolbar::applyColours()
{
    const Palette& pal = Palette::current();
    m_searchIcon->setIcon(makeIcon(icon::search, PaletteRole::inkMuted));
    m_clear->setIcon(makeIcon(icon::clear, PaletteRole::inkMuted));
    m_lead->setIcon(makeIcon(icon::qrCode, PaletteRole::ink));
    m_lead->setIconSize(QSize(18, 18));
    applyStyle(m_lead, {StyleRule(u"QPushButton#leadButton"_s).radius(12).padding(u"0 16px"_s)});
    m_new->setIcon(makeIcon(icon::add, PaletteRole::onAccent));
    applyStyle(m_new, {StyleRule(u"QPushButton#newCompany"_s).radius(12).padding(u"0 16px"_s)});
    applyStyle(m_counter, {StyleRule(u"QLabel#counter"_s)
                               .background(pal.surfaceAlt())
                               .color(pal.inkMuted())
                               .radius(10)
                               .padding(u"2px 9px"_s)});
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, pal.ink());
    m_title->setPalette(tp);
    update();
}

void CompaniesToolbar::setCounter(const QString& text) { m_counter->setText(text); }

void CompaniesToolbar::setLeadEnabled(bool enabled) { m_lead->setEnabled(enabled); }

void CompaniesToolbar::setLayoutShown(ListLayout layout) { m_toggle->setCurrent(layout); }

void CompaniesToolbar::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset by 2 pixels at the sides and 4.5 at the bottom, which leaves just enough
    // room for the widest shadow outline.
    const QRectF card = QRectF(rect()).adjusted(kShadow / 2.0, 0.5, -kShadow / 2.0, -kShadow - 0.5);
    // A soft shadow: a few widening, fading outlines below the card.
    for (int i = 1; i <= kShadow; ++i) {
        p.setPen(Qt::NoPen);
        // For i from 1 to 4 the strength is 10, 8, 6 and 4 out of 255. The shapes overlap, so the
        // shadow is strongest next to the card and fades outwards.
        p.setBrush(tone::shade((10 - 2 * i + 2) / 255.0));
        // Each step widens the shape by half a pixel per side and lowers it by one: the fourth
        // reaches 2 pixels to the sides and 4 below, with the radius grown from 16 to 18.
        p.drawRoundedRect(card.adjusted(-i / 2.0, i / 2.0, i / 2.0, i), kFirmCardRadius + i / 2.0,
                          kFirmCardRadius + i / 2.0);
    }
    // The card comes last and covers the shadow shapes beneath it, so just their rims remain in
    // view.
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(card, kFirmCardRadius, kFirmCardRadius);
}

} // namespace kv
