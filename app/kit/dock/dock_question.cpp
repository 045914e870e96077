/*
 * Asks a question on a card and returns the chosen button's answer as a string. askDockQuestion()
 * builds a DockQuestion, shows it through the Navigator and waits; a click closes the card's route
 * with that button's answer, which resumes the wait. An empty string means that no answer came, so
 * each button needs a non-empty one. Card and buttons paint themselves and read the current
 * palette at each paint, while the two labels hold colours that applyPalette() must renew when the
 * theme changes.
 */
#include "kit/dock/dock_question.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"

namespace kv {

namespace {
// Sizes of the alert card (logical pixels).
constexpr int kCardPadding = 22;
constexpr int kButtonHeight = 36;
constexpr int kButtonPadding = 14;
constexpr int kButtonIcon = IconSizes::button;
constexpr int kToneIcon = 22;
constexpr int kTitlePx = 17;
constexpr int kBodyPx = 14;
constexpr int kButtonPx = 14;

// Sizes are in pixels, not points, so the text keeps its proportion to the pixel sizes above.
QFont pixelFont(int px, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}
} // namespace

DockQuestionButton::DockQuestionButton(QuestionButton choice, QWidget* parent)
    : QAbstractButton(parent), m_choice(std::move(choice))
{
    // Read from m_choice, because `choice` has already been moved from.
    setText(Strings::of(m_choice.textKey));
    setObjectName(QStringLiteral("dock-question-") + m_choice.answer);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(pixelFont(kButtonPx, QFont::DemiBold));
}

QSize DockQuestionButton::sizeHint() const
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // The 6 is the gap between icon and text; paintEvent() advances by the same amount, so the two
    // must change together. A text 80 wide without an icon gives 80 + 2 * 14 = 108.
    const int icon = m_choice.minimizeIcon ? kButtonIcon + 6 : 0;
    return {textWidth + icon + 2 * kButtonPadding, kButtonHeight};
}

void DockQuestionButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DockQuestionButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DockQuestionButton::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the antialiased edge stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    QColor ink = pal.ink();
    switch (m_choice.style) {
    case QuestionButton::Style::text:
        ink = pal.accentTextOn(pal.surface());
        break;
    case QuestionButton::Style::dangerText:
        ink = discardRed();
        break;
    case QuestionButton::Style::filled:
        fill = pal.accent();
        ink = pal.onAccent();
        break;
    case QuestionButton::Style::filledDanger:
        fill = discardRed();
        ink = QColor(Qt::white);
        break;
    }
    // The text styles have no fill of their own, so hover or focus lays 8% of their ink behind
    // them. The filled styles only turn lighter on hover and show focus by the ring alone.
    if (fill.alpha() == 0 && (m_hover || hasFocus())) {
        fill = ink;
        fill.setAlphaF(0.08);
    } else if (fill.alpha() != 0 && m_hover) {
        fill = fill.lighter(108);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(pal.accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        // The ring sits one pixel further in, hence radius 9 inside 10, which keeps the corners
        // parallel.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
    }
    int x = kButtonPadding;
    if (m_choice.minimizeIcon) {
        drawIcon(p, QRectF(x, (height() - kButtonIcon) / 2.0, kButtonIcon, kButtonIcon), icon::minimize, ink);
        x += kButtonIcon + 6;
    }
    p.setPen(ink);
    p.setFont(font());
    // Starts after the icon, if there is one, and leaves the padding free on the right, which
    // mirrors the sum in sizeHint().
    p.drawText(QRect(x, 0, width() - x - kButtonPadding, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

DockQuestion::DockQuestion(QuestionTone tone, QString title, QString body, std::vector<QuestionButton> buttons,
                           QWidget* parent)
    : QWidget(parent), m_tone(tone)
{
    setObjectName(QStringLiteral("dock-question"));
    // With the width fixed, the word-wrapped labels can only grow downwards.
    setFixedWidth(Widths::dockQuestion);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding - 4);
    column->setSpacing(12);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addSpacing(kToneIcon + 10); // the icon is painted there (no layout spacing next to a spacer)
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText); // the sheet's title comes from the user's input
    m_title->setFont(pixelFont(kTitlePx, QFont::Bold));
    m_title->setWordWrap(true);
    head->addWidget(m_title, 1);
    column->addLayout(head);

    m_body = new QLabel(body, this);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setFont(pixelFont(kBodyPx, QFont::Normal));
    m_body->setWordWrap(true);
    column->addWidget(m_body);

    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->addStretch(1);
    for (QuestionButton& choice : buttons) {
        auto* button = new DockQuestionButton(std::move(choice), this);
        // Copied into the handler as a plain string; `choice` is empty after the move, so the
        // button is asked for it.
        const QString answer = button->choice().answer;
        connect(button, &QAbstractButton::clicked, this, [this, answer] {
            // The route is looked up at the click, because the card is not yet in a navigator
            // while it is being built. Outside one, a click does nothing.
            if (Navigator* nav = Navigator::of(this))
                if (Route* route = nav->routeOf(this))
                    route->close(QVariant(answer));
        });
        row->addWidget(button);
        m_buttons.push_back(button);
    }
    column->addSpacing(4);
    column->addLayout(row);
    // The last button starts with the keyboard focus, so the order of `buttons` decides which
    // answer the space bar gives first.
    if (!m_buttons.empty())
        m_buttons.back()->setFocus();

    applyPalette();
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        applyPalette();
        update();
    });
}

// The first match wins when two buttons share an answer; null when there is none.
DockQuestionButton* DockQuestion::button(const QString& answer) const
{
    for (DockQuestionButton* b : m_buttons)
        if (b->choice().answer == answer)
            return b;
    return nullptr;
}

void DockQuestion::applyPalette()
{
    const Palette& pal = Palette::current();
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, pal.ink());
    m_title->setPalette(title);
    QPalette body = m_body->palette();
    body.setColor(QPalette::WindowText, pal.inkMuted());
    m_body->setPalette(body);
}

void DockQuestion::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
    const QRect titleBox = m_title->geometry();
    const int firstLine = QFontMetrics(m_title->font()).height();
    drawIcon(p, QRectF(kCardPadding, titleBox.top() + (firstLine - kToneIcon) / 2.0, kToneIcon, kToneIcon),
             icon::editNote, m_tone == QuestionTone::warning ? PaletteRole::warning : PaletteRole::accent);
}

QCoro::Task<QString> askDockQuestion(QWidget* over, QuestionTone tone, QString title, QString body,
                                     std::vector<QuestionButton> buttons)
{
    // `over` may be the navigator itself or a widget inside one. It is used only before the wait,
    // so it may be destroyed while the question is open.
    Navigator* nav = qobject_cast<Navigator*>(over);
    if (nav == nullptr && over != nullptr)
        nav = Navigator::of(over);
    if (nav == nullptr)
        co_return QString();
    auto* question = new DockQuestion(tone, std::move(title), std::move(body), std::move(buttons));
    DialogOptions options;
    options.name = QStringLiteral("dock-question");
    const std::optional<QVariant> answer = co_await nav->showDialog(question, options);
    // The route closed without a result, for instance by dismissal; the caller sees the same empty
    // string as when there was no navigator.
    if (!answer)
        co_return QString();
    co_return answer->toString();
}

} // namespace kv
