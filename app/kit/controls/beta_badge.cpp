/*
 * Paints a small outlined label whose visibility follows a boolean notifier, and opens an
 * explanatory dialog when it is clicked. Texts are looked up again on a language change, and
 * colours and fonts are read at paint time, so a repaint is enough after a theme change apart from
 * the size. The dialog is a coroutine that waits for the user's answer and opens a mail link only
 * if the feedback button was pressed.
 */
#include "kit/controls/beta_badge.h"

#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "kit/controls/buttons.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/link_rules.h"
#include "util/notifier.h"
#include "util/remote_app_config.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr double kLabelPx = 10.5; // drawn at 11, the nearest whole pixel size
constexpr int kPadH = 6;
constexpr int kPadV = 2;
constexpr int kContentMaxWidth = 380;
constexpr int kGap = 10;
constexpr int kMailIcon = 16;

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A small envelope in the button's text colour.
QIcon mailIcon(const QColor& colour)
{
    // The pixmap is 32 pixels square for 16 logical ones, so the coordinates below are in the
    // 16-unit box.
    const qreal dpr = 2;
    QPixmap pixmap(int(kMailIcon * dpr), int(kMailIcon * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The body spans 1.5 to 14.5 across and 3.5 to 12.5 down, which leaves room for the pen's half
    // width inside the pixmap. The flap runs from (2, 4) through (8, 8.5) to (14, 4).
    const QRectF body(1.5, 3.5, kMailIcon - 3, kMailIcon - 7);
    p.drawRoundedRect(body, 1.5, 1.5);
    p.drawPolyline(QPolygonF{body.topLeft() + QPointF(0.5, 0.5), QPointF(body.center().x(), body.center().y() + 0.5),
                             body.topRight() + QPointF(-0.5, 0.5)});
    return QIcon(pixmap);
}

} // namespace

BetaBadge::BetaBadge(QMargins padding, QWidget* parent, Notifier<bool>* switchOn) : QWidget(parent), m_padding(padding)
{
    setObjectName(u"betaBadge"_s);
    setCursor(Qt::PointingHandCursor);
    // The tip gets a function instead of a string, so the text is looked up when the function is
    // called, not fixed here.
    m_tip = new DelayedTip(this, std::chrono::milliseconds(kTipDelayMs), [] { return Strings::of(u"beta.text"_s); });
    Notifier<bool>& on = switchOn ? *switchOn : RemoteAppConfig::instance().betaBadge;
    // Hidden takes no space in a layout.
    on.listen(this, [this](bool visible) { setVisible(visible); });
    // A translated label can have another width, so applyTexts asks the layout for a new size as
    // well as repainting.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &BetaBadge::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        updateGeometry();
        update();
    });
    applyTexts();
}

QString BetaBadge::text() const { return Strings::of(u"beta.badge"_s); }

void BetaBadge::applyTexts()
{
    // The spoken name joins the label and the explanation, since the hover tip is a visual aid.
    kit::setAccessible(this, int(QAccessible::Button), text() + u". "_s + Strings::of(u"beta.text"_s));
    updateGeometry();
    update();
}

QFont BetaBadge::labelFont() const
{
    QFont f = TextStyles::labelSmall();
    f.setPixelSize(int(std::lround(kLabelPx)));
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QSize BetaBadge::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const int w = fm.horizontalAdvance(text()) + 2 * kPadH + 2;
    // Uses the unrounded 10.5: 12.6 rounds up to 13, plus 4 of padding makes 17, before the outer
    // margins.
    const int h = int(std::ceil(kLabelPx * 1.2)) + 2 * kPadV;
    return {w + m_padding.left() + m_padding.right(), h + m_padding.top() + m_padding.bottom()};
}

void BetaBadge::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels instead of smearing it over
    // two.
    const QRectF box = QRectF(rect()).marginsRemoved(m_padding.toMarginsF()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, Radii::badge, Radii::badge);
    p.fillPath(path, alpha(pal.accent(), 0.08));
    p.setPen(QPen(alpha(pal.accent(), 0.35), 1));
    p.drawPath(path);
    p.setFont(labelFont());
    p.setPen(pal.accent());
    p.drawText(box, Qt::AlignCenter, text());
}

void BetaBadge::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the badge cancels the click, as with a normal button. Other buttons fall
    // through to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        launch(showBetaInfo(this), u"beta info"_s);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> showBetaInfo(QWidget* context)
{
    // The badge can be destroyed while the dialog is open; this pointer then becomes null instead
    // of dangling.
    QPointer<QWidget> caller(context);
    // Read once, so the address shown in the dialog is also the one the mail link uses, even if
    // the configuration changes while the dialog is open.
    const QString address = RemoteAppConfig::instance().feedbackEmail();
    // Without a navigator the task ends quietly, before the dialog has been allocated.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // The reference is used only before the wait below, while the buttons are being built.
    const Palette& pal = Palette::current();

    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"betaDialog"_s);
    dialog->setTitle(Strings::of(u"beta.title"_s));
    auto* content = new QWidget;
    content->setMaximumWidth(kContentMaxWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    // Our own text: a rich-text paragraph only for its line height, the text itself escaped.
    auto* note = new QLabel(content);
    note->setTextFormat(Qt::RichText);
    note->setWordWrap(true);
    note->setFont(TextStyles::bodyMedium());
    note->setText(u"<p style=\"line-height:145%\">"_s + Strings::of(u"beta.text"_s).toHtmlEscaped() + u"</p>"_s);
    column->addWidget(note);
    auto* mail = new QLabel(address, content);
    mail->setObjectName(u"betaAddress"_s);
    // The address comes from the configuration, so it is shown literally and never read as markup.
    mail->setTextFormat(Qt::PlainText);
    mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mail->setFont(TextStyles::bodySmall());
    setTextTone(mail, TextTone::muted);
    column->addWidget(mail);
    dialog->setContent(content);

    auto* close = new QPushButton(Strings::of(u"beta.close"_s));
    close->setObjectName(u"betaClose"_s);
    setButtonVariant(close, ButtonVariant::Text);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    dialog->addAction(close);
    auto* send = new QPushButton(mailIcon(pal.onAccent()), Strings::of(u"beta.feedback"_s));
    send->setObjectName(u"betaFeedback"_s);
    setButtonVariant(send, ButtonVariant::Filled);
    send->setIconSize(QSize(kMailIcon, kMailIcon));
    QObject::connect(send, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QVariant(true)); });
    dialog->addAction(send);

    DialogOptions options;
    options.name = u"beta_info"_s;
    // The coroutine is suspended here until the dialog ends. Only the feedback button finishes
    // with true, so closing it in another way returns without opening a link.
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    if (!answer || !answer->toBool())
        co_return;
    const QUrl link = mailLink(address, Strings::of(u"beta.mail_subject"_s));
    if (!link.isValid())
        co_return;
    openLinkOrSayCopied(caller, link, address);
}

} // namespace kv
