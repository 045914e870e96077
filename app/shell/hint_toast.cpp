/*
 * Shows the current hint held by the `HelpHints` singleton as a card on its parent. The notifier
 * holds the state: the timer and both buttons only empty its value through `clearHint`, and the
 * change signal brings control to `applyHint`, which shows or hides the card. A language change
 * runs `applyHint` too, so the text is looked up again, while a theme change only recolours. Texts
 * must be set before `reposition`, since the card's size and so its place follow from them.
 */
#include "shell/hint_toast.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/navigation/help_link.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/help_hints.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLeft = 16;   // from the shell's left edge
constexpr int kBottom = 52; // from the shell's bottom edge, clear of the dock and banner
// Both the label's maximum width and the cap on its minimum: a 200 wide text gets a minimum of 201
// and stays on one line, a 500 wide one gets 360 and wraps.
constexpr int kTextMax = 360;
constexpr int kToastIconSize = 16;
constexpr QRgb kLightButton = 0xFFA78BFA; // the button on the inverted card of light themes

// The card's colours: dark themes keep the surface, light themes invert it.
struct ToastColours {
    QColor card, text, button, close;
};

ToastColours coloursNow()
{
    const Palette& p = Palette::current();
    if (p.roles.dark)
        return {p.surfaceAlt(), p.ink(), p.accent(), p.inkMuted()};
    return {p.ink(), p.background(), QColor::fromRgba(kLightButton), kit::withAlpha(p.background(), 0.8)};
}

// Draws an "i" in a ring. `colour` is invalid until `applyColours` sets it, which the constructor
// does before the card can show.
class InfoIcon : public QWidget {
public:
    explicit InfoIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kToastIconSize, kToastIconSize); }
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset keeps the 1.5 wide ring inside the widget. At size 16 the box runs from 1 to
        // 15, the stem from 7.3 to about 11.9, and the dot sits at about 4.8.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(colour, 1.5));
        p.drawEllipse(r);
        p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.45),
                   QPointF(r.center().x(), r.bottom() - r.height() * 0.22));
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.27), 1.1, 1.1);
    }
};

QString cssColour(const QColor& c)
{
    // Qt style sheets read a whole-number alpha on the scale 0 to 255, so 80 percent is written as
    // 204.
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

HintToast::HintToast(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"hintToast"_s);
    m_timer.setSingleShot(true);
    m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kShowFor));
    connect(&m_timer, &QTimer::timeout, this, &HintToast::clearHint);

    m_icon = new InfoIcon(this);
    m_text = new QLabel(this);
    m_text->setObjectName(u"hintText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(kTextMax);
    QFont font = TextStyles::bodySmall();
    font.setWeight(QFont::DemiBold);
    m_text->setFont(font);

    m_learnMore = new QPushButton(this);
    m_learnMore->setObjectName(u"hintLearnMore"_s);
    setButtonVariant(m_learnMore, ButtonVariant::Text);
    m_learnMore->setCursor(Qt::PointingHandCursor);
    // The help opens the hint's page; the hint goes either way.
    connect(m_learnMore, &QPushButton::clicked, this, [this] {
        // The page must be read before `clearHint`, which empties it together with the key.
        const QString page = HelpHints::instance().current.value().page;
        clearHint();
        if (!page.isEmpty())
            openHelpPage(page);
    });

    m_close = new QPushButton(QString(QChar(0x00D7)), this);
    m_close->setObjectName(u"hintClose"_s);
    setButtonVariant(m_close, ButtonVariant::Text);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &HintToast::clearHint);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::card(), Spacing::card() / 2, Spacing::card() / 2, Spacing::card() / 2);
    row->setSpacing(Spacing::gap());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_learnMore, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 77));
    setGraphicsEffect(shadow);

    connect(&HelpHints::instance().current, &NotifierBase::changed, this, &HintToast::applyHint);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &HintToast::applyHint);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &HintToast::applyColours);
    applyColours();
    // Hidden explicitly, so that showing the parent does not bring up an empty card. The direct
    // `applyHint` call then picks up a hint set before this widget existed.
    hide();
    applyHint();
}

void HintToast::clearHint()
{
    const HelpHint now = HelpHints::instance().current.value();
    HelpHints::instance().current.set(HelpHint{QString(), QString(), now.sequence});
}

void HintToast::applyHint()
{
    const HelpHint hint = HelpHints::instance().current.value();
    if (sender() == &HelpHints::instance().current)
        m_timer.stop();
    // An empty key means no hint. The timer stops here too, so a card closed by hand leaves no
    // timeout behind to cut the next hint short.
    if (hint.key.isEmpty()) {
        m_timer.stop();
        hide();
        return;
    }
    // A new hint gets the full 9 seconds. A language change 5 seconds in finds the timer running
    // and leaves it alone, so the hint still goes after the remaining 4. The constructor's call
    // has no sender and starts the idle timer.
    if (sender() == &HelpHints::instance().current || !m_timer.isActive())
        m_timer.start();
    const QString text = Strings::of(hint.key);
    m_text->setText(text);
    // Wrap only past the card's text width, not at whatever the layout first offers.
    m_text->setMinimumWidth(std::min(kTextMax, m_text->fontMetrics().horizontalAdvance(text) + 1));
    m_learnMore->setText(Strings::of(u"help.learn_more"_s));
    show();
    reposition();
}

void HintToast::reposition()
{
    adjustSize();
    // Measured from the shell's height at the time of the call: in a shell 800 high, a card 48
    // high lands at y = 700. Without a parent the card is not moved.
    if (QWidget* shell = parentWidget())
        move(kLeft, shell->height() - kBottom - height());
    raise();
}

void HintToast::applyColours()
{
    const ToastColours c = coloursNow();
    // The cast holds because the constructor puts nothing but an `InfoIcon` in `m_icon`; the field
    // is a plain `QWidget` as the class is local to this source.
    static_cast<InfoIcon*>(m_icon)->colour = c.text;
    // A style sheet, not the palette: the application's sheet colours every label with `ink`,
    // which would vanish on the inverted card of light themes.
    m_text->setStyleSheet(u"color: %1;"_s.arg(cssColour(c.text)));
    m_learnMore->setStyleSheet(u"color: %1;"_s.arg(cssColour(c.button)));
    m_close->setStyleSheet(u"color: %1;"_s.arg(cssColour(c.close)));
    update();
}

void HintToast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The corners outside the rounded path stay unpainted, so the shell shows through them.
    card.addRoundedRect(QRectF(rect()), Radii::menu, Radii::menu);
    p.fillPath(card, coloursNow().card);
}

} // namespace kv
