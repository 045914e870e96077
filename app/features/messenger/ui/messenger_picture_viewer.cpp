/*
 * Builds the dialog in showMessengerPicture, which starts the image load beside it instead of
 * waiting, so the view may be on screen before it has an image. MessengerPictureView keeps its
 * geometry in m_panZoom: the input handlers turn events into zoom, pan or reset calls on it, and
 * paintEvent draws the image into the rectangle it reports. m_dragFrom holds the last pointer
 * position during a drag and is empty otherwise. State changes come before changed() or update(),
 * since the cursor and the repaint are worked out from it.
 */
#include "features/messenger/ui/messenger_picture_viewer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/controls/message_bar.h"
#include "kit/controls/remote_image.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr qint64 kViewerBytes = 8 * 1024 * 1024;
// One notch of a mouse wheel (120) zooms by a quarter; a key press by a half.
constexpr double kWheelStep = 1.25;
constexpr double kKeyStep = 1.5;

} // namespace

MessengerPictureView::MessengerPictureView(QSize room, QWidget* parent) : QWidget(parent), m_room(room)
{
    setObjectName(u"messengerPictureLarge"_s);
    // A plain QWidget takes no keyboard focus; without this, keyPressEvent would not get the zoom
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MessengerPictureView::setImage(QImage image)
{
    m_image = std::move(image);
    m_panZoom.setSizes(QSizeF(m_image.size()), QSizeF(size()));
    changed();
}

void MessengerPictureView::changed()
{
    setCursor(m_panZoom.zoomed() ? (m_dragFrom ? Qt::ClosedHandCursor : Qt::OpenHandCursor) : Qt::ArrowCursor);
    update();
}

void MessengerPictureView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.drawImage(m_panZoom.pictureRect(), m_image);
}

void MessengerPictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Also runs before an image has arrived, passing the 0 by 0 size of a null QImage, so setSizes
    // has to accept an empty picture.
    m_panZoom.setSizes(QSizeF(m_image.size()), QSizeF(size()));
    update();
}

void MessengerPictureView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll, or a wheel turned before the image is there, goes to the base
    // class, which ignores it so that a parent can use it.
    if (delta == 0 || m_image.isNull()) {
        QWidget::wheelEvent(event);
        return;
    }
    // The exponent makes steps multiply: a delta of 120 gives 1.25, 240 gives 1.5625 and -120
    // gives 0.8, so a notch back undoes a notch forward, and finer devices get a fraction of a
    // step.
    m_panZoom.zoomAt(event->position(), std::pow(kWheelStep, delta / 120.0));
    changed();
    event->accept();
}

void MessengerPictureView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_panZoom.zoomed()) {
        m_dragFrom = event->position();
        changed();
    }
    QWidget::mousePressEvent(event);
}

void MessengerPictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom) {
        // Pans by the step since the last event, which is why m_dragFrom moves along: x going 10,
        // 14, 20 pans by 4, then 6. With a fixed start the second step would be 10.
        m_panZoom.panBy(event->position() - *m_dragFrom);
        m_dragFrom = event->position();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void MessengerPictureView::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go of another button in mid-drag leaves the drag running.
    if (event->button() == Qt::LeftButton && m_dragFrom) {
        m_dragFrom.reset();
        changed();
    }
    QWidget::mouseReleaseEvent(event);
}

void MessengerPictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Fitted: a closer look at that point; zoomed: fitted again.
    if (m_panZoom.zoomed())
        m_panZoom.reset();
    else
        m_panZoom.zoomAt(event->position(), 2.0);
    changed();
}

void MessengerPictureView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        m_panZoom.zoomAt(centre, kKeyStep);
        break;
    case Qt::Key_Minus:
        // The reciprocal rather than 0.5: 1.5 times 1/1.5 is 1, while 0.5 would leave 0.75.
        m_panZoom.zoomAt(centre, 1 / kKeyStep);
        break;
    case Qt::Key_0:
        m_panZoom.reset();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns without changed(): the base class ignores the key, so it travels on to the
        // parents.
        return;
    }
    changed();
}

QCoro::Task<void> showMessengerPicture(QWidget* context, QString name, QString url)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"messengerPictureViewer"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setTitle(name);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // A 1000 by 700 window gives a room of 800 by 440, a 1600 by 1200 one is capped at 900 by 700,
    // and a tiny one still gets 200 by 160, the view's own minimum size.
    const QSize window = context->window()->size();
    // Fitted inside the room the window leaves.
    const QSize room(std::clamp(window.width() - 200, 200, 900), std::clamp(window.height() - 260, 160, 700));
    auto* picture = new MessengerPictureView(room, content);
    column->addWidget(picture);
    dialog->setContent(content);
    auto* open = new QToolButton;
    open->setObjectName(u"messengerPictureOpen"_s);
    open->setIcon(makeIcon(u"open_in_new"_s, PaletteRole::accent));
    open->setToolTip(Strings::of(u"messenger.open"_s));
    QPointer<QToolButton> opener(open);
    // Opened outside, the dialog stays.
    QObject::connect(open, &QToolButton::clicked, open, [opener, url] {
        if (opener)
            openLinkOrSayCopied(opener, QUrl(url), url);
    });
    dialog->addAction(open);
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, QVariant());
    // The view can be destroyed while the load is under way; the guarded pointer then reads null
    // and the image is dropped. An absent or null image leaves the view blank.
    QPointer<MessengerPictureView> target(picture);
    launch(
        [target, url]() -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(QUrl(url), kViewerBytes);
            if (!target || !image || image->isNull())
                co_return;
            target->setImage(*image);
        },
        u"messenger: large picture"_s);
    DialogOptions options;
    options.name = u"messengerPictureViewer"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
