#include "features/messenger/ui/messenger_picture_viewer.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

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

} // namespace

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
    auto* picture = new QLabel(content);
    picture->setObjectName(u"messengerPictureLarge"_s);
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumSize(200, 160);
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
    QPointer<QLabel> target(picture);
    const QSize window = context->window()->size();
    launch(
        [target, url, window]() -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(QUrl(url), kViewerBytes);
            if (!target || !image || image->isNull())
                co_return;
            // Fitted inside the room the window leaves, small pictures brought up to it.
            const QSize room(std::clamp(window.width() - 200, 200, 900), std::clamp(window.height() - 260, 160, 700));
            const QImage fitted = image->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            target->setPixmap(QPixmap::fromImage(fitted));
        },
        u"messenger: large picture"_s);
    DialogOptions options;
    options.name = u"messengerPictureViewer"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
