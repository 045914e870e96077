/*
 * Builds, places and ends the bar at the bottom of a window. show() dismisses the bar the window
 * still has and makes the next one a direct child of that window, where current() finds it again
 * by object name. The timer, the action button and a following show() all end in dismiss(), which
 * marks the bar before its deferred deletion. An event filter on the window keeps the bar in place
 * when the window is resized.
 */
#include "kit/controls/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/theme.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {
const char* const kBarName = "kvMessageBar";
constexpr int kPadH = 16;
constexpr int kPadV = 10;
} // namespace

MessageBar::MessageBar(QWidget* window, const QString& text, const QColor& colour, std::chrono::milliseconds duration,
                       std::optional<Action> action)
    : QWidget(window), m_colour(colour)
{
    setObjectName(QString::fromLatin1(kBarName));
    setAttribute(Qt::WA_StyledBackground, false);
    // Light text on the bar's colour whatever the theme (the colours are dark by design).
    const QString ink = u"color: #FFFFFF; background: transparent;"_s;
    m_text = new QLabel(text, this);
    // The text may be a service's own words; as plain text, a tag in it is shown as typed and not
    // interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(TextStyles::bodyMedium());
    m_text->setStyleSheet(ink);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadH, kPadV, kPadH / 2, kPadV);
    row->setSpacing(Spacing::gap());
    row->addWidget(m_text, 1);
    if (action) {
        m_action = new QPushButton(action->label, this);
        m_action->setObjectName(u"messageBarAction"_s);
        m_action->setCursor(Qt::PointingHandCursor);
        m_action->setStyleSheet(
            u"QPushButton { color: #FFFFFF; background: transparent; border: none; font-weight: 700; padding: 0 10px; }"
            u"QPushButton:hover { background: rgba(255,255,255,0.14); }"_s);
        auto run = action->run;
        connect(m_action, &QPushButton::clicked, this, [this, run] {
            // Ended first, so current() no longer finds this bar while run() works. The deletion
            // is deferred, which keeps the captured run alive through its call.
            dismiss();
            if (run)
                run();
        });
        row->addWidget(m_action, 0, Qt::AlignVCenter);
    }

    m_timer.setSingleShot(true);
    m_timer.setInterval(duration);
    connect(&m_timer, &QTimer::timeout, this, &MessageBar::dismiss);
    window->installEventFilter(this);
    place();
    // Qualified because the static show() of this class hides the inherited one.
    QWidget::show();
    raise();
    m_timer.start();
}

MessageBar* MessageBar::current(const QWidget* context)
{
    if (!context || !context->window())
        return nullptr;
    // Direct children only: a bar inside a dialog that is itself a child of this window belongs to
    // the dialog.
    const auto bars =
        context->window()->findChildren<MessageBar*>(QString::fromLatin1(kBarName), Qt::FindDirectChildrenOnly);
    // A dismissed bar stays a child until the event loop deletes it, so the mark decides and not
    // its mere presence.
    for (MessageBar* bar : bars)
        if (!bar->property("kvDismissed").toBool())
            return bar;
    return nullptr;
}

void MessageBar::hideCurrent(const QWidget* context)
{
    if (MessageBar* bar = current(context))
        bar->dismiss();
}

MessageBar* MessageBar::show(QWidget* context, const QString& text, const QColor& colour,
                             std::chrono::milliseconds duration, std::optional<Action> action)
{
    if (!context || !context->window())
        return nullptr;
    hideCurrent(context);
    return new MessageBar(context->window(), text, colour, duration, std::move(action));
}

QString MessageBar::text() const { return m_text->text(); }

void MessageBar::dismiss()
{
    if (property("kvDismissed").toBool())
        return;
    setProperty("kvDismissed", true);
    m_timer.stop();
    hide();
    deleteLater();
}

void MessageBar::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    // A window 400 wide gives 400 - 32 = 368, one 1000 wide is capped at 560. One 100 wide gets
    // the floor of 120, so the bar then overhangs by 10 on either side.
    const int width = std::min(kMaxWidth, std::max(120, window->width() - 2 * kMargin));
    // The text wraps, so the height depends on the width chosen above and has to be asked for
    // after it.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radii::control, Radii::control);
    p.fillPath(path, m_colour);
}

bool openLinkOrSayCopied(QWidget* context, const QUrl& url, const QString& shownAddress)
{
    // A false result means the link did not open, also when there is no context to show the notice
    // in.
    if (FileSaver::instance().openUrl(url))
        return true;
    if (context)
        MessageBar::show(context, Strings::of(u"help.link_copied"_s, {{u"url"_s, shownAddress}}), kNeutralBarColour,
                         std::chrono::seconds(4));
    return false;
}

} // namespace kv
