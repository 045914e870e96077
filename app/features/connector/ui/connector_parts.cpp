/*
 * Builds the small widgets and helpers that the connector's screens share, each from the palette
 * and string tables. A logical role is first mapped to a palette role, and both the pills and the
 * plain colours go through that one mapping. The snack and the question depend on the widget they
 * are given: without a context or a navigator they do nothing or answer no. The logo and the tile
 * paint themselves from values set in their constructors, while the page frame places a bar above
 * a body it is handed.
 */
#include "features/connector/ui/connector_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "shell/account_menu.h"
#include "shell/demo_widgets.h"
#include "shell/page_bar.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/partner_branding.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::connector;

namespace {

constexpr std::chrono::seconds kSnackTime{5};
constexpr int kQuestionWidth = 460;

} // namespace

// The muted role breaks out of the switch to the last return, which also catches a value outside
// the enum. There is no default case, so a compiler that checks enum switches can point here when
// a role is added.
PaletteRole paletteRoleOf(Role role)
{
    switch (role) {
    case Role::ink:
        return PaletteRole::ink;
    case Role::accent:
        return PaletteRole::accent;
    case Role::success:
        return PaletteRole::success;
    case Role::warning:
        return PaletteRole::warning;
    case Role::error:
        return PaletteRole::error;
    case Role::muted:
        break;
    }
    return PaletteRole::inkMuted;
}

// The palette is read at the call, so a colour that a caller keeps does not follow a later change
// of theme.
QColor roleColour(Role role) { return kv::roleColour(Palette::current(), paletteRoleOf(role)); }

StatusBadge* statusPill(const AccountStatus& status)
{
    const PaletteRole role = paletteRoleOf(status.role);
    // An empty icon name gives a null QIcon. The badge has no parent yet; it belongs to the caller
    // until a layout takes it.
    return new StatusBadge(Strings::of(status.labelKey), role,
                           status.icon.isEmpty() ? QIcon() : makeIcon(status.icon, role));
}

void connectorSnack(QWidget* context, const QString& text, bool error)
{
    if (context)
        MessageBar::show(context, text, error ? kErrorBarColour : kNeutralBarColour, kSnackTime);
}

// The strings come by value so that they live in the coroutine's frame while the dialog is open.
// The context is a bare pointer and is used only before the wait, so it may go while the question
// stands.
QCoro::Task<bool> askConnectorQuestion(QWidget* context, QString name, QString title, QString text, QString confirm,
                                       QString icon)
{
    // Without a navigator nothing can be asked, and the answer is the same as a refusal, so a
    // caller about to delete something does not go on.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon, PaletteRole::accent));
    dialog->setTitle(title);
    auto* body = textLabel(text, {.wrap = true, .tone = TextTone::ink});
    body->setMaximumWidth(kQuestionWidth);
    dialog->setContent(body);
    dialog->addAnswer(Strings::of(u"wav.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(confirm, u"confirm"_s, true, true);
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // A dialog closed without an answer gives an empty optional, which counts as no.
    co_return answer && answer->toBool();
}

PartnerLogo::PartnerLogo(const QString& slug, int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    // A slug without a brand still gets a tile: its first two letters in capitals, in muted ink,
    // so "abcd" shows "AB".
    const std::optional<PartnerBrand> brand = PartnerBranding::of(slug);
    m_initials = brand ? brand->initials : slug.left(2).toUpper();
    m_colour = brand ? QColor(brand->colorHex) : Palette::current().inkMuted();
    setFixedSize(size, size);
}

void PartnerLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = m_colour;
    tint.setAlphaF(0.14);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath path;
    // Corners and text scale with the tile: at size 44 the radius is 11.88 and the text int(14.96)
    // = 14 pixels. The lower bound of 1 matters for tiny tiles, as a font refuses a pixel size of
    // 0.
    path.addRoundedRect(box, 0.27 * m_size, 0.27 * m_size);
    p.fillPath(path, tint);
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(0.34 * m_size)));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    p.setFont(font);
    p.setPen(m_colour);
    p.drawText(box, Qt::AlignCenter, m_initials);
}

CounterTile::CounterTile(QColor colour, bool wasCurrent, bool current, QWidget* parent)
    : QPushButton(parent), m_colour(std::move(colour)), m_currentness(wasCurrent ? 1.0 : 0.0)
{
    setCheckable(true);
    setChecked(current);
    const double target = current ? 1.0 : 0.0;
    const int ms = Motion::of(kChangeMs);
    // Exact comparison works here because both values can only be 0.0 or 1.0 at this point.
    // Nothing is animated when the look stays the same or motion has no duration.
    if (m_currentness == target || ms == 0) {
        m_currentness = target;
        return;
    }
    // The animation is a child of the tile, so a tile replaced in the middle of the change takes
    // it along; one that runs to its end deletes itself.
    auto* change = new QVariantAnimation(this);
    change->setStartValue(m_currentness);
    change->setEndValue(target);
    change->setDuration(ms);
    change->setEasingCurve(QEasingCurve::InOutQuad);
    connect(change, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_currentness = value.toDouble();
        update();
    });
    change->start(QAbstractAnimation::DeleteWhenStopped);
}

void CounterTile::paintEvent(QPaintEvent*)
{
    // The base class does not paint, so a text or icon set on the button itself would not appear;
    // what the tile says has to come from widgets placed in it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    // An invalid colour is resolved at each paint, so the ink follows the theme.
    const QColor colour = m_colour.isValid() ? m_colour : pal.ink();
    // The colour at 10 % over the raised surface when current; the raised surface otherwise.
    const QColor background = kit::mix(pal.surfaceAlt(), kit::mix(pal.surfaceAlt(), colour, 0.10), m_currentness);
    // The border grows from 1.0 to 1.5 with the change. Qt centres a stroke on its outline, so the
    // box is inset by half of it, 0.75 at the full 1.5.
    const double line = 1.0 + 0.5 * m_currentness;
    QColor edge = kit::mix(pal.border(), colour, m_currentness);
    if (hasFocus())
        edge = pal.accent();
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setPen(QPen(edge, hasFocus() ? 2.0 : line));
    p.setBrush(background);
    p.drawRoundedRect(box, 10, 10);
}

ConnectorPage::ConnectorPage(const QString& objectName, const QString& title, Session* session, QWidget* body,
                             std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The button stays even without a refresh to run, as the page always showed it.
    const PageBar bar = makePageBar(
        this, title, session, {},
        [refresh] {
            if (refresh)
                refresh();
        },
        u"wav.refresh"_s);
    m_bar = bar.row;
    // The index in the bar's row where the next extra button goes; addBarAction() moves it on.
    m_actionsAt = bar.actionsAt;
    m_refresh = bar.refresh;
    outer->addWidget(bar.bar);
    // The layout makes the page the parent of the body, and the stretch gives the body all height
    // the bar leaves.
    outer->addWidget(body, 1);
}

// The index grows after each insertion, so buttons stand in the order they were added: from 3, the
// first goes to 3 and the second to 4.
void ConnectorPage::addBarAction(QWidget* action) { m_bar->insertWidget(m_actionsAt++, action); }

} // namespace kv
