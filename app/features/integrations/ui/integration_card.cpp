/*
 * Builds one integration's card, its logo and its capability chips. The constructor lays
 * everything out once from the integration and the options, either as a column for the grid or as
 * a row for the list, and both forms share the same header, connection block and controls. Which
 * buttons and which badge appear is decided by rule functions; this code turns those rules into
 * widgets and ties each button to a handler. The logo works on its own: it picks a bundled asset,
 * a downloaded picture or initials, and repaints when a download ends.
 */
#include "features/integrations/ui/integration_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace integrations;

namespace {

// The corner radius as a share of the logo's side, so the shape stays the same at any size: a side
// of 44 gives a radius of 11.88 pixels.
constexpr double kLogoCorner = 0.27;
constexpr int kCardLogo = 44;

// A tone wins over a hue when the rule sets both; with neither, the logo falls back to slate, so a
// colour always comes back.
QColor logoColourOf(const QString& slug)
{
    const LogoColour colour = logoColour(slug);
    return colour.tone ? toneColour(*colour.tone) : hueColour(colour.hue.value_or(Hue::slate));
}

// The first half of a button's object name; controls() appends an underscore and the slug, giving
// "sync_" plus the slug. Changing a word here changes the name by which the button is looked up.
QString controlName(CardControl control)
{
    switch (control) {
    case CardControl::connectClient:
        return u"connectClient"_s;
    case CardControl::activate:
        return u"activate"_s;
    case CardControl::sync:
        return u"sync"_s;
    case CardControl::open:
        return u"open"_s;
    case CardControl::configure:
        return u"configure"_s;
    case CardControl::deactivate:
        return u"deactivate"_s;
    case CardControl::disconnectClient:
        return u"disconnectClient"_s;
    case CardControl::notifyMe:
        return u"notifyMe"_s;
    }
    // Reached only for a value outside the enumerators. Without a default case the compiler can
    // warn when a new control is not handled above.
    return {};
}

} // namespace

BadgeInk badgeInk(StatusBadgeRule::Colour colour)
{
    switch (colour) {
    case StatusBadgeRule::Colour::violet:
        return toneColour(Tone::violet);
    case StatusBadgeRule::Colour::success:
        return PaletteRole::success;
    case StatusBadgeRule::Colour::warning:
        return PaletteRole::warning;
    case StatusBadgeRule::Colour::muted:
        return PaletteRole::inkMuted;
    }
    // An unknown colour gets the same ink as muted.
    return PaletteRole::inkMuted;
}

// ---- IntegrationLogo ----------------------------------------------------------------------------

IntegrationLogo::IntegrationLogo(const Integration& integration, int side, QWidget* parent)
    : QWidget(parent), m_slug(integration.slug), m_initials(integration.initials()), m_side(side)
{
    setObjectName(u"integrationLogo"_s);
    setFixedSize(side, side);
    // A bundled asset comes first; the address is tried only when there is no asset and the text
    // is not empty. An integration with neither never starts a download and shows its letters.
    m_asset = assetLogoName(integration.slug, integration.logoUrl);
    if (!m_asset && integration.logoUrl && !integration.logoUrl->isEmpty())
        loadRemote(*integration.logoUrl);
}

// Fetches the picture in the background. Until it arrives, and after a refused address or a failed
// load, the logo keeps painting letters, so the caller has nothing to wait for or handle.
void IntegrationLogo::loadRemote(const QString& address)
{
    const QUrl url(address);
    if (!RemoteImageLoader::isAllowed(url)) {
        m_remoteFailed = true;
        return;
    }
    // The coroutine holds a QPointer instead of a bare this, because the card may be deleted while
    // the download is still running.
    launch(
        [self = QPointer<IntegrationLogo>(this), url]() -> QCoro::Task<void> {
            std::optional<QImage> image;
            try {
                image = co_await RemoteImageLoader::shared().load(url);
            } catch (const std::exception&) {
                // A failed download is treated like an empty image and ends in the letters; the
                // exception does not leave the coroutine.
                image.reset();
            }
            // Must stay after the co_await and before the first use of a member: the pointer turns
            // null if the widget was destroyed in the meantime.
            if (!self)
                co_return;
            if (image && !image->isNull())
                self->m_remote = QPixmap::fromImage(*image);
            else
                self->m_remoteFailed = true;
            self->update();
        },
        u"integration logo"_s);
}

// Reports "remote" only once a picture has really arrived; during the download the answer is still
// "initials". The asset is tested first here and the picture first in paintEvent, yet the two
// agree, since a download starts only without an asset.
QString IntegrationLogo::shown() const
{
    if (m_asset)
        return *m_asset;
    if (!m_remote.isNull())
        return u"remote"_s;
    return u"initials"_s;
}

void IntegrationLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_side, m_side);
    QPainterPath clip;
    // The clip rounds whatever is painted afterwards, so the backdrop, the picture and the tint
    // need no corners of their own.
    clip.addRoundedRect(box, kLogoCorner * m_side, kLogoCorner * m_side);
    p.setClipPath(clip);
    p.fillRect(box, QColor::fromRgba(tone::kLogoBackdropLight));
    if (!m_remote.isNull()) {
        // Fills the square and crops the excess evenly. At side 44 a picture of 100 by 50 becomes
        // 88 by 44 and is drawn at x = (44 - 88) / 2 = -22, losing 22 pixels left and right.
        const QPixmap scaled = m_remote.scaled(m_side, m_side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap(QPointF((m_side - scaled.width()) / 2.0, (m_side - scaled.height()) / 2.0), scaled);
        return;
    }
    // Letters and colour come as a pair from the asset's monogram. Without an asset, or for an
    // asset without a monogram, the integration's own initials are used with the colour of its
    // slug.
    const std::optional<AssetMonogram> monogram = m_asset ? assetMonogram(*m_asset) : std::nullopt;
    const QColor colour = monogram ? hueColour(monogram->hue) : logoColourOf(m_slug);
    QColor tint = colour;
    // The same colour serves twice: at 14 percent opacity over the light backdrop as the ground,
    // and in full for the letters.
    tint.setAlphaF(0.14);
    p.fillRect(box, tint);
    QFont font = TextStyles::font(TextStyle::labelLarge);
    // The letters scale with the side but never drop below 8 pixels: side 44 gives 14 (14.96 cut
    // off), side 20 would give 6 and is raised to 8.
    font.setPixelSize(std::max(8, int(0.34 * m_side)));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, monogram ? monogram->letters : m_initials);
}

// ---- capability chip ------------------------------------------------------------------------------

QWidget* capabilityChip(const QString& capability, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(u"capabilityChip"_s);
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame selector would
    // also put a border around the icon and the text inside the chip.
    followTheme(chip, [chip] {
        applyStyle(chip,
                   {StyleRule(u"QFrame#capabilityChip"_s).border(Palette::current().border()).radius(Radii::badge)});
    });
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    auto* icon = new QLabel(chip);
    followTheme(icon,
                [icon, capability] { setIconPixmap(icon, capabilityIcon(capability), PaletteRole::inkMuted, 12); });
    row->addWidget(icon);
    row->addWidget(styledLabel(wordText(u"integration.capability."_s, capability), TextStyle::labelSmall,
                               {.tone = TextTone::muted, .parent = chip}));
    return chip;
}

// ---- IntegrationCard ----------------------------------------------------------------------------

IntegrationCard::IntegrationCard(Integration integration, Options options, CardHandlers handlers, QWidget* parent)
    : QFrame(parent), m_integration(std::move(integration)), m_options(std::move(options)),
      m_handlers(std::move(handlers))
{
    // From here on only the members may be read, as the constructor's parameters have been moved
    // from. The class offers no way to change integration or options later, so a new state, such
    // as busy, takes a new card.
    setObjectName(u"integrationCard_"_s + m_integration.slug);
    setCursor(Qt::PointingHandCursor);
    const int inner = Spacing::card() + 4;
    // The list shows the full description. The grid prefers the fitted text handed in and takes
    // the full one when none was given.
    const QString description = m_options.list ? m_integration.description
                                               : m_options.description.value_or(m_integration.description);

    auto* descriptionLabel =
        styledLabel(description, TextStyle::bodyMedium, {.colour = Palette::current().inkMuted(), .parent = this});
    descriptionLabel->setObjectName(u"description"_s);
    descriptionLabel->setWordWrap(true);

    // Stays null without capabilities, so that neither layout reserves room for an empty row; the
    // same holds for the interest badge below.
    QWidget* chips = nullptr;
    if (!m_integration.capabilities.isEmpty()) {
        chips = new QWidget(this);
        auto* flow = new FlowLayout(6, chips, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& capability : m_integration.capabilities)
            flow->addWidget(capabilityChip(capability, chips));
    }
    QWidget* interest = nullptr;
    if (m_integration.isComingSoon() && m_options.interested) {
        interest = new StatusBadge(Strings::of(u"integrations.interest_registered"_s), PaletteRole::accent,
                                   makeIcon(icon::notificationsActive, PaletteRole::accent), false, this);
        interest->setObjectName(u"interestBadge"_s);
    }

    if (!m_options.list) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(inner, inner, inner, inner);
        column->setSpacing(0);
        column->addWidget(header());
        column->addSpacing(12);
        // Caps the label at the permitted number of lines, rounded up, with 2 pixels to spare.
        // With a line height of 18.4 and a limit of three lines, that would be ceil(55.2) + 2 =
        // 58.
        descriptionLabel->setMaximumHeight(
            int(std::ceil(measureLineHeight(descriptionLabel->font()) * kMaxDescriptionLines)) + 2);
        column->addWidget(descriptionLabel);
        column->addSpacing(10);
        if (chips)
            column->addWidget(chips);
        // Takes up the spare height, so the connection block, badge and buttons sit at the bottom
        // and line up across cards of equal height.
        column->addStretch(1);
        // connectionBlock() dereferences the optional connection without a test of its own, so it
        // may be called only behind this check.
        if (isConnected(m_integration)) {
            column->addWidget(connectionBlock());
            column->addSpacing(10);
        }
        if (interest) {
            column->addWidget(interest, 0, Qt::AlignLeft);
            column->addSpacing(8);
        }
        column->addWidget(controls());
        // The list form below installs its own layout, and a widget can hold only one.
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(20);
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header());
    column->addWidget(descriptionLabel);
    if (chips)
        column->addWidget(chips);
    if (isConnected(m_integration))
        column->addWidget(connectionBlock());
    if (interest)
        column->addWidget(interest, 0, Qt::AlignLeft);
    // With room to spare, text and controls share the width at about 5 to 3: of 800 free pixels,
    // roughly 500 and 300. In the narrow form the controls go under the text, inside the same
    // column.
    if (m_options.wide) {
        row->addWidget(left, 5);
        row->addWidget(controls(), 3, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        column->addSpacing(2);
        column->addWidget(controls());
        row->addWidget(left, 1);
    }
}

QWidget* IntegrationCard::header()
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IntegrationLogo(m_integration, kCardLogo, box), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* name = new ElidedLabel(m_integration.name, box);
    name->setObjectName(u"name"_s);
    QFont bold = TextStyles::font(TextStyle::titleSmall);
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    titles->addWidget(name);
    auto* category = new QHBoxLayout;
    category->setSpacing(4);
    auto* categoryIconLabel = new QLabel(box);
    setIconPixmap(categoryIconLabel, categoryIcon(m_integration.category), PaletteRole::inkMuted, 12);
    category->addWidget(categoryIconLabel);
    auto* categoryLabel = new ElidedLabel(wordText(u"integration.category."_s, m_integration.category), box);
    categoryLabel->setFont(TextStyles::font(TextStyle::labelSmall));
    setTextColour(categoryLabel, Palette::current().inkMuted());
    category->addWidget(categoryLabel, 1);
    titles->addLayout(category);
    row->addLayout(titles, 1);
    // While an action runs, the spinner takes the badge's place, so the status is not shown until
    // the card is rebuilt.
    if (m_options.busy) {
        auto* spinner = new Spinner(16, box);
        spinner->setObjectName(u"busy"_s);
        row->addWidget(spinner, 0, Qt::AlignTop);
    } else {
        const StatusBadgeRule rule = statusBadgeOf(m_integration);
        // One ink colours both the badge and its icon, so the two cannot differ.
        const BadgeInk ink = badgeInk(rule.colour);
        auto* badge = new StatusBadge(Strings::of(rule.labelKey), ink, makeIcon(rule.icon, ink.colour()), false, box);
        badge->setObjectName(u"statusBadge"_s);
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    return box;
}

// Creates the buttons in the order in which the rules list them and records each one in m_controls
// for control() to find.
QWidget* IntegrationCard::controls()
{
    auto* box = new QWidget(this);
    auto* flow = new FlowLayout(8, box, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    const bool fileImport = m_integration.isFileImport();
    for (const CardControlRule& rule : cardControls(m_integration, m_options.interested)) {
        QString label;
        QString iconName;
        std::function<void()> run;
        ButtonVariant variant = rule.primary ? ButtonVariant::Filled : ButtonVariant::Outlined;
        switch (rule.control) {
        case CardControl::connectClient:
            label = u"disc.int.connect_client"_s, iconName = u"person_add"_s, run = m_handlers.connectClient;
            break;
        case CardControl::activate:
            label = u"integrations.activate"_s, iconName = u"power"_s, run = m_handlers.activate;
            break;
        case CardControl::sync:
            // A file import differs only in wording and icon; the same sync handler runs in both
            // cases.
            label = fileImport ? u"integrations.import"_s : u"integrations.sync"_s;
            iconName = fileImport ? u"upload_file"_s : u"sync"_s;
            run = m_handlers.sync;
            break;
        case CardControl::open:
            label = u"integrations.open"_s, iconName = u"open_in_new"_s, run = m_handlers.open;
            break;
        case CardControl::configure:
            label = u"integrations.configure"_s, iconName = u"tune"_s, run = m_handlers.configure;
            break;
        case CardControl::deactivate:
            label = u"integrations.deactivate"_s, iconName = u"link_off"_s, run = m_handlers.deactivate;
            // Overrides the variant derived from the rule: ending a connection is a plain text
            // button, even if the rule were primary.
            variant = ButtonVariant::Text;
            break;
        case CardControl::disconnectClient:
            label = u"disc.int.disconnect"_s, iconName = u"link_off"_s, run = m_handlers.disconnectClient;
            variant = ButtonVariant::Text;
            break;
        case CardControl::notifyMe:
            label = u"integrations.notify_me"_s, iconName = u"notifications_none"_s, run = m_handlers.notifyMe;
            break;
        }
        // Named after its integration too: the keyboard and the journeys find it among the cards.
        auto* button = makeButton(controlName(rule.control) + u'_' + m_integration.slug, variant, box);
        button->setText(Strings::of(label));
        // The two controls that end a connection show icon and text in the error colour, which
        // takes precedence over the primary ink.
        const bool danger = rule.control == CardControl::deactivate || rule.control == CardControl::disconnectClient;
        const QColor ink = danger ? Palette::current().error()
                           : rule.primary ? Palette::current().onAccent()
                                          : Palette::current().accent();
        button->setIcon(makeIcon(iconName, ink));
        if (danger)
            setTextColour(button, Palette::current().error());
        // A busy card disables its buttons except those whose rule allows them to work meanwhile.
        button->setEnabled(!m_options.busy || rule.enabledWhileBusy);
        // Calling an empty std::function throws, so a button without a handler stays unconnected:
        // it is shown, but a click does nothing.
        if (run)
            connect(button, &QPushButton::clicked, this, [run] { run(); });
        flow->addWidget(button);
        m_controls.emplace_back(rule.control, button);
    }
    return box;
}

// Needs a connection to be present; both callers test isConnected() first.
QWidget* IntegrationCard::connectionBlock()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const IntegrationConnection& connection = *m_integration.connection;
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* historyIcon = new QLabel(box);
    setIconPixmap(historyIcon, icon::history, PaletteRole::inkMuted, 13);
    line->addWidget(historyIcon);
    const QString when = connection.lastSyncAt
                             ? Strings::of(u"integrations.last_sync"_s,
                                           {{u"date"_s, dateTimeFormat(m_options.zone).format(*connection.lastSyncAt)}})
                             : Strings::of(u"integrations.never_synced"_s);
    auto* whenLabel = new ElidedLabel(when, box);
    whenLabel->setObjectName(u"lastSync"_s);
    whenLabel->setFont(TextStyles::font(TextStyle::bodySmall));
    setTextColour(whenLabel, Palette::current().inkMuted());
    line->addWidget(whenLabel, 1);
    column->addLayout(line);
    // The line is left out when the last result yields no text. An error status changes only its
    // colour, not its wording.
    if (const auto summary = summaryText(connection.lastResult)) {
        auto* summaryLabel = new ElidedLabel(*summary, box);
        summaryLabel->setObjectName(u"summary"_s);
        summaryLabel->setFont(TextStyles::font(TextStyle::bodySmall));
        setTextColour(summaryLabel,
                      connection.status == u"error" ? Palette::current().error() : Palette::current().inkMuted());
        column->addWidget(summaryLabel);
    }
    // Consent appears in the list form only, and only with a recorded date; a missing name is
    // replaced by an empty text.
    if (m_options.list && connection.consent && connection.consent->givenAt) {
        auto* consentLine = new QHBoxLayout;
        consentLine->setSpacing(6);
        auto* shield = new QLabel(box);
        setIconPixmap(shield, icon::shield, PaletteRole::inkMuted, 12);
        consentLine->addWidget(shield);
        // The zone decides which day is printed: a consent given at 23:30 UTC falls on the next
        // day for a user one hour ahead.
        const UserDateFormat day(dateFormat().pattern(), QLocale(intlTagFor(AppLocale::instance().code.value())), m_options.zone);
        auto* consentLabel = new ElidedLabel(
            Strings::of(u"disc.int.consent_recorded"_s, {{u"date"_s, day.format(*connection.consent->givenAt)},
                                                         {u"by"_s, connection.consent->by.value_or(QString())}}),
            box);
        consentLabel->setObjectName(u"consent"_s);
        consentLabel->setFont(TextStyles::font(TextStyle::bodySmall));
        setTextColour(consentLabel, Palette::current().inkMuted());
        consentLine->addWidget(consentLabel, 1);
        column->addLayout(consentLine);
    }
    return box;
}

// Null when the rules offered no such control for this integration, or when its button has since
// been deleted; callers have to test for it.
QPushButton* IntegrationCard::control(CardControl control) const
{
    for (const auto& [kind, button] : m_controls)
        if (kind == control)
            return button;
    return nullptr;
}

// Opens the details on release, and only if the pointer is still inside the card, so dragging out
// cancels the click. An enabled button accepts its own mouse events, so pressing it does not open
// the details as well.
void IntegrationCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_handlers.details)
        m_handlers.details();
    QFrame::mouseReleaseEvent(event);
}

void IntegrationCard::paintEvent(QPaintEvent*)
{
    if (m_options.list)
        return; // the list's panel draws the frame around its rows
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // A 1 pixel pen is centred on its path. The half pixel inset keeps the whole outline inside
    // the widget: at width 200 it runs from 0.5 to 199.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
}

} // namespace kv
