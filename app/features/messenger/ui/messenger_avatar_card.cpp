/*
 * Shows the user's own messenger picture with buttons to upload or remove it, and keeps
 * availability, address and busy state in line with the service's answers. Once built, the card
 * reads its state from the service on a later turn of the event loop. Uploads and removals store
 * their outcome inside a step that runShown() hands to the shared action runner. State reaches the
 * widgets through applyState(). The coroutines may resume after the card is gone, so they check a
 * QPointer before touching it again.
 */
#include "features/messenger/ui/messenger_avatar_card.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/file_dialogs.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/messenger.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/screen_action.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// An empty text counts as no picture. m_avatar therefore never holds an empty address, and
// has_value() is enough to decide whether there is something to remove.
std::optional<QString> avatarOf(const Json& answer)
{
    const QString url = messenger::text(answer, "avatar");
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

QStringList pictureTypes() { return {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s}; }

void showFailure(QWidget* context, const QString& text)
{
    MessageBar::show(context, text, kErrorBarColour, std::chrono::seconds(4));
}

} // namespace

MessengerAvatarCard::MessengerAvatarCard(ApiClient& api, QString name, FileDialogs* files, QWidget* parent)
    : QWidget(parent), m_api(api), m_files(files)
{
    setObjectName(u"MessengerAvatarCard"_s);
    // Dialogs passed in are only borrowed and must stay alive as long as the card can open them;
    // the card owns just the ones it makes here. Their window is looked up when they ask for it,
    // as the card may be placed in another window after its construction.
    if (!m_files) {
        QPointer<MessengerAvatarCard> self(this);
        m_ownFiles = std::make_unique<QtFileDialogs>([self]() -> QWidget* { return self ? self->window() : nullptr; });
        m_files = m_ownFiles.get();
    }
    m_pictures = new MessengerAvatarPictures(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_view = new MessengerAvatar(m_pictures, {.name = name, .size = kAvatarSize}, this);
    row->addWidget(m_view, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    auto* title = new QLabel(Strings::of(u"messenger.avatar_title"_s), this);
    title->setObjectName(u"messengerAvatarTitle"_s);
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    column->addWidget(title);
    m_help = new QLabel(this);
    m_help->setObjectName(u"messengerAvatarHelp"_s);
    m_help->setTextFormat(Qt::PlainText);
    m_help->setWordWrap(true);
    setTextRole(m_help, PaletteRole::inkMuted);
    column->addWidget(m_help);
    auto* buttons = new QHBoxLayout();
    m_upload = makeButton(u"messengerAvatarUpload"_s, ButtonVariant::Outlined, this);
    m_upload->setText(Strings::of(u"messenger.avatar_upload"_s));
    // Hidden until the service says the picture may be set, the button keeps its room: the card
    // would otherwise grow when the answer comes, moving every row under it (on the phone's
    // settings page, the row under the user's finger).
    QSizePolicy keepRoom = m_upload->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_upload->setSizePolicy(keepRoom);
    connect(m_upload, &QPushButton::clicked, this, &MessengerAvatarCard::pick);
    buttons->addWidget(m_upload);
    m_remove = makeButton(u"messengerAvatarRemove"_s, ButtonVariant::Text, this);
    m_remove->setText(Strings::of(u"messenger.avatar_remove"_s));
    connect(m_remove, &QPushButton::clicked, this, &MessengerAvatarCard::remove);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    // The first pass works on the initial values, not available and busy: the unavailable text
    // shows and both buttons are hidden.
    applyState();

    // Asked once the card stands; an answer after it closed changes nothing.
    QPointer<MessengerAvatarCard> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            launch(self->load(), u"messenger: own avatar"_s);
    });
}

// Defined here and not in the header, where FileDialogs is only declared: destroying the
// unique_ptr needs the complete type.
MessengerAvatarCard::~MessengerAvatarCard() = default;

QCoro::Task<void> MessengerAvatarCard::load()
{
    QPointer<MessengerAvatarCard> self(this);
    ApiClient& api = m_api;
    // Unavailable until the service answers (or while its answer cannot be read): the card says
    // when it will be.
    ActionStep step = [&]() -> QCoro::Task<void> {
        const Json answer = co_await api.messenger().messengerAvatar();
        if (!self)
            co_return;
        const Json* available = json::at(answer, "available");
        // Only a JSON true counts; a missing field or a value of another type leaves the card
        // unavailable.
        m_available = available && available->is_boolean() && available->get<bool>();
        m_avatar = avatarOf(answer);
    };
    // The step refers to this coroutine's locals, which stay alive because load() is suspended
    // until the action ends. The result is not looked at: after a failed read, availability and
    // address keep their former values.
    co_await runAction(this, nullptr, std::move(step), ActionKind::read);
    if (self)
        setBusy(false);
}

void MessengerAvatarCard::pick()
{
    QPointer<MessengerAvatarCard> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            FileDialogs* files = self->m_files;
            const QString title = Strings::of(u"messenger.avatar_upload"_s);
            const QStringList types = pictureTypes();
            const auto chosen = co_await files->openFiles(title, types, false, QString());
            // A cancelled dialog ends here, before runShown(), so the card never turns busy for
            // it.
            if (!self || !chosen || chosen->isEmpty())
                co_return;
            const QString path = chosen->front();
            ApiClient& api = self->m_api;
            PickedFile file;
            file.name = QFileInfo(path).fileName();
            file.path = path;
            ActionStep step = [&]() -> QCoro::Task<void> {
                const Json answer = co_await api.messenger().messengerUploadAvatar(file);
                // The address comes from the service's answer, not from the local file. An answer
                // without one clears the picture, and the initials show.
                if (self)
                    self->m_avatar = avatarOf(answer);
            };
            co_await self->runShown(std::move(step));
        },
        u"messenger: upload avatar"_s);
}

void MessengerAvatarCard::remove()
{
    QPointer<MessengerAvatarCard> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            ApiClient& api = self->m_api;
            ActionStep step = [&]() -> QCoro::Task<void> {
                co_await api.messenger().messengerDeleteAvatar();
                // Reached only when the call returned normally; if it throws, the address is kept
                // and the picture stays.
                if (self)
                    self->m_avatar.reset();
            };
            co_await self->runShown(std::move(step));
        },
        u"messenger: remove avatar"_s);
}

// Nothing is redrawn here after a success: the step only stores the new address, which reaches the
// widgets with the next setBusy() call.
QCoro::Task<void> MessengerAvatarCard::runShown(ActionStep step)
{
    QPointer<MessengerAvatarCard> self(this);
    // The switch is handed over to the runner and may be turned after the card closed, hence its
    // own check.
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setBusy(on);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self || outcome.done())
        co_return;
    showFailure(self, outcome.message);
    // The service may have changed the picture before its answer went astray: shown as it is.
    if (outcome.unsure())
        co_await self->load();
}

void MessengerAvatarCard::setBusy(bool busy)
{
    // Applied even when the flag stays the same. load() relies on this: after an unsure outcome it
    // may find the card no longer busy, and the address it has just read must still be shown.
    m_busy = busy;
    applyState();
}

void MessengerAvatarCard::applyState()
{
    // No address becomes an empty one, which brings up the initials. The avatar ignores an address
    // it already has, so a mere change of the busy state does not load the picture again.
    m_view->setUrl(m_avatar.value_or(QString()));
    m_help->setText(Strings::of(m_available ? u"messenger.avatar_help"_s : u"messenger.avatar_unavailable"_s));
    m_upload->setVisible(m_available);
    // Needs both: a known picture alone does not offer removal while the service says the feature
    // is unavailable.
    m_remove->setVisible(m_available && m_avatar.has_value());
    // Off while the picture goes, each keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_upload, !m_busy);
    setEnabledKeepingFocus(m_remove, !m_busy);
    const auto said = [](bool yes) { return yes ? u"yes"_s : u"no"_s; };
    // An available card at rest without a picture logs "messenger avatar card available yes
    // picture no busy no".
    qCDebug(lcUi).noquote() << u"messenger avatar card available %1 picture %2 busy %3"_s.arg(
        said(m_available), said(m_avatar.has_value()), said(m_busy));
}

} // namespace kv
