/*
 * Builds the profile dialog and keeps it in step with a few state members: whether it is editing,
 * saving or changing the photo, and the two field errors. Handlers change those members and call
 * refresh(), which derives visibility, enabled states, errors and the detail rows from them and
 * from the client's signed-in user. A change of language or theme enters through applyTexts(),
 * which ends in the same refresh(). The calls to the service run as coroutines that hold the
 * dialog by QPointer, because it may be gone when they resume. A new photo travels through the
 * session's UserPhoto, whose change signal brings it back here.
 */
#include "features/account_security/ui/profile_dialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/account_security/logic/profile_rules.h"
#include "features/help/logic/version_card_entry.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/controls/user_avatar.h"
#include "kit/dialogs/file_dialogs.h"
#include "kit/fields/phone_field.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "session/user_photo.h"
#include "shell/account_menu.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/phone_numbers.h"
#include "util/picked_file.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kProfileWidth = 480;
constexpr int kProfileLabelWidth = 120;
constexpr int kProfileRowIcon = 18;
// Side of the square in the avatar's lower right corner that holds the badge; on the 64-wide
// button it spans 42 to 64 both ways.
constexpr int kPhotoBadge = 22;
constexpr int kProfileFlagWidth = 18;
constexpr int kProfileSaveSpinner = 16;
constexpr int kProfileFadeMs = 220;
constexpr auto kProfileBarTime = std::chrono::seconds(4);

QStringList profilePictureTypes() { return {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s}; }

// Gives no value when the "avatar" entry is absent, is not a string or is an empty string, so an
// answer without a picture clears the shared photo and never stores an empty address.
std::optional<QString> profileAvatarOf(const Json& answer)
{
    const Json* avatar = json::at(answer, "avatar");
    if (!avatar || !avatar->is_string())
        return std::nullopt;
    const QString url = json::fromUtf8(avatar->get<std::string>());
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

QLabel* profileRowIcon(QStringView name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setIconPixmap(label, name, PaletteRole::inkMuted, kProfileRowIcon);
    label->setFixedSize(kProfileRowIcon, kProfileRowIcon);
    return label;
}

// Works on a copy of the label's palette and replaces only WindowText, the role a QLabel draws its
// text with; the other roles stay as they were.
void setProfileColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

// ---- ProfilePhotoButton ----------------------------------------------------------------

namespace {

// Over the avatar (which paints itself whole): the busy veil, the focus ring and the badge.
class ProfilePhotoOverlay : public QWidget {
public:
    // Takes the button's rectangle once and does not follow later resizes, so the button must have
    // its fixed size before the overlay is made. Mouse events pass through to the button beneath.
    explicit ProfilePhotoOverlay(ProfilePhotoButton* button) : QWidget(button), m_button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(button->rect());
    }

protected:
    // Reads the busy, focus and badge state from the button at paint time, so whoever changes one
    // of them has to call update() on this widget. The order is veil, ring, badge: the badge stays
    // fully visible over both.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        if (m_button->isBusy()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::withAlpha(pal.surface(), 0.6));
            p.drawEllipse(QRectF(rect()));
        }
        if (m_button->hasFocus()) {
            p.setPen(QPen(pal.accent(), 2));
            p.setBrush(Qt::NoBrush);
            // A pen 2 wide straddles its path, so the path lies 1 inside the edge and the ring is
            // not cut off.
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        if (!m_button->showsBadge())
            return;
        const QRectF badge(width() - kPhotoBadge, height() - kPhotoBadge, kPhotoBadge, kPhotoBadge);
        p.setPen(QPen(pal.surface(), 2));
        p.setBrush(pal.accent());
        p.drawEllipse(badge.adjusted(1, 1, -1, -1));
        // Insets of 5 on each side leave a 12 by 12 square for the icon inside the 22 by 22 badge.
        drawIcon(p, badge.adjusted(5, 5, -5, -5), u"photo_camera", PaletteRole::onAccent);
    }

private:
    ProfilePhotoButton* m_button;
};

} // namespace

// Takes over the given avatar as a child. Without the badge the button shows the plain arrow and
// refuses focus, but it can still emit clicked, so the receiver has to check for itself whether a
// change is allowed.
ProfilePhotoButton::ProfilePhotoButton(UserAvatar* avatar, bool badge, QWidget* parent)
    : QAbstractButton(parent), m_badge(badge)
{
    setObjectName(u"profilePhoto"_s);
    setFixedSize(kSize, kSize);
    setCursor(badge ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(badge ? Qt::StrongFocus : Qt::NoFocus);
    avatar->setParent(this);
    // The avatar covers the whole button and would otherwise receive the clicks meant for it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->move(0, 0);
    // Made after the avatar is reparented, since later siblings stack on top; the spinner follows
    // for the same reason.
    m_overlay = new ProfilePhotoOverlay(this);
    m_spinner = new Spinner(kSize / 2, this);
    m_spinner->setObjectName(u"profilePhotoSpinner"_s);
    m_spinner->move((kSize - m_spinner->sizeHint().width()) / 2, (kSize - m_spinner->sizeHint().height()) / 2);
    m_spinner->hide();
}

// The spinner is raised after the overlay so that it turns above the veil. The overlay's update()
// makes the veil appear or vanish, because the flag is only read while painting.
void ProfilePhotoButton::setBusy(bool busy)
{
    m_busy = busy;
    m_overlay->raise();
    m_spinner->setVisible(busy);
    m_spinner->raise();
    m_overlay->update();
}

// QAbstractButton leaves this pure virtual, so an override must exist even with nothing to draw.
void ProfilePhotoButton::paintEvent(QPaintEvent*)
{
    // The avatar and the overlay paint it all.
}

// The focus ring belongs to the overlay, which asks for the focus only when it paints; both focus
// handlers therefore repaint it.
void ProfilePhotoButton::focusInEvent(QFocusEvent* e)
{
    QAbstractButton::focusInEvent(e);
    m_overlay->update();
}

void ProfilePhotoButton::focusOutEvent(QFocusEvent* e)
{
    QAbstractButton::focusOutEvent(e);
    m_overlay->update();
}

// ---- ProfileDialog ---------------------------------------------------------------------

ProfileDialog::ProfileDialog(ApiClient& api, ProfileDialogOptions options, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"profileDialog"_s);
    setTone(DialogTone::neutral);
    // From here on m_options.files is set whether or not the caller supplied it, which lets
    // pickPhoto() use it without a check. The dialog owns only the fallback it makes itself.
    if (!m_options.files) {
        QPointer<ProfileDialog> self(this);
        // The window is looked up when a file dialog asks for it, not now, as this widget may not
        // yet be in the window it will be shown in.
        m_ownFiles = std::make_unique<QtFileDialogs>([self]() -> QWidget* { return self ? self->window() : nullptr; });
        m_options.files = m_ownFiles.get();
    }

    auto* content = new QWidget;
    content->setFixedWidth(kProfileWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    m_avatar = new UserAvatar(m_api.user(), ProfilePhotoButton::kSize);
    // The badge is decided once, from the user signed in at construction; refresh() does not
    // revisit it.
    m_photo = new ProfilePhotoButton(m_avatar, !isDemo(), content);
    // A demo user's button still emits clicked, so it is stopped here. pickPhoto() repeats the
    // test because it can also be called directly.
    connect(m_photo, &QAbstractButton::clicked, this, [this] {
        if (isDemo() || m_photoBusy)
            return;
        launch([this]() -> QCoro::Task<void> { co_await pickPhoto(); }, u"profile photo"_s);
    });
    top->addWidget(m_photo, 0, Qt::AlignTop);
    // Reading and editing share one place, so that one can fade out over the other.
    auto* blocks = new QGridLayout;
    blocks->setContentsMargins(0, 0, 0, 0);
    top->addLayout(blocks, 1);

    m_reading = new QWidget(content);
    m_reading->setObjectName(u"profileReading"_s);
    auto* reading = new QVBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(2);
    m_name =
        styledLabel(QString(), TextStyle::bodyMedium, {.name = u"profileName"_s, .wrap = true, .parent = m_reading});
    QFont bold = TextStyles::titleMedium();
    bold.setBold(true);
    m_name->setFont(bold);
    m_email = styledLabel(QString(), TextStyle::bodyMedium,
                          {.name = u"profileEmail"_s, .wrap = true, .selectable = true, .parent = m_reading});
    m_admin =
        styledLabel(QString(), TextStyle::bodyMedium, {.name = u"profileAdmin"_s, .wrap = true, .parent = m_reading});
    m_demo =
        styledLabel(QString(), TextStyle::bodyMedium, {.name = u"profileDemo"_s, .wrap = true, .parent = m_reading});
    for (QLabel* l : {m_name, m_email, m_admin, m_demo})
        reading->addWidget(l);
    reading->addStretch(1);
    blocks->addWidget(m_reading, 0, 0, Qt::AlignTop);

    m_editBlock = new QWidget(content);
    m_editBlock->setObjectName(u"profileEditing"_s);
    auto* editing = new QVBoxLayout(m_editBlock);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(8);
    m_nameField = new FormField(u"profileNameField"_s, m_editBlock);
    m_nameField->edit()->addAction(makeIcon(icon::person, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    editing->addWidget(m_nameField);
    blocks->addWidget(m_editBlock, 0, 0, Qt::AlignTop);
    m_editBlock->hide();
    // Each block has an opacity effect of its own, so the two can move in opposite directions
    // during the fade.
    m_readingFade = new QGraphicsOpacityEffect(m_reading);
    m_reading->setGraphicsEffect(m_readingFade);
    m_editFade = new QGraphicsOpacityEffect(m_editBlock);
    m_editBlock->setGraphicsEffect(m_editFade);
    setFadeOpacity(m_readingFade, 1);
    setFadeOpacity(m_editFade, 1);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(Motion::standardCurve());
    // The value is the opacity of the incoming block and its complement that of the outgoing one:
    // at 0.25 the new block stands at 0.25 and the old one at 0.75. m_shownEditing names the
    // incoming block, so refresh() must switch it before starting the animation.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double in = v.toDouble();
        setFadeOpacity(m_shownEditing ? m_editFade : m_readingFade, in);
        setFadeOpacity(m_shownEditing ? m_readingFade : m_editFade, 1 - in);
    });
    // Only now is the outgoing block hidden; the dialog is then placed again because its content
    // may have changed height.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        showMode();
        placeAgain();
    });
    column->addLayout(top);

    // Beside the title, while reading.
    m_edit = makeButton(u"profileEdit"_s, ButtonVariant::Text);
    m_edit->setIcon(makeIcon(icon::edit, PaletteRole::accent));
    connect(m_edit, &QPushButton::clicked, this, &ProfileDialog::startEdit);

    m_removePhoto = makeButton(u"profileRemovePhoto"_s, ButtonVariant::Text, content);
    connect(m_removePhoto, &QPushButton::clicked, this, [this] {
        if (!m_photoBusy)
            launch([this]() -> QCoro::Task<void> { co_await removePhoto(); }, u"profile photo removal"_s);
    });
    column->addWidget(m_removePhoto, 0, Qt::AlignLeft);

    m_divider = new QFrame(content);
    m_divider->setObjectName(u"profileDivider"_s);
    m_divider->setFixedHeight(1);
    // The line is the widget's own background, filled with the Window colour that applyTexts()
    // sets from the theme.
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);
    m_rows = new QWidget(content);
    m_rows->setObjectName(u"profileRows"_s);
    m_grid = new QGridLayout(m_rows);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(10);
    // Column 0 holds the icon, column 1 the label at its fixed width and column 2 the value, which
    // takes the remaining width.
    m_grid->setColumnMinimumWidth(1, kProfileLabelWidth);
    m_grid->setColumnStretch(2, 1);
    column->addWidget(m_rows);
    // The card is made once and afterwards only shown or hidden. The factory may return null,
    // which leaves the dialog without a card.
    if (m_options.versionCard) {
        m_versionCard = m_options.versionCard(content);
        if (m_versionCard) {
            m_versionCard->setObjectName(u"profileVersionCard"_s);
            column->addWidget(m_versionCard);
        }
    }
    setContent(content);
    setTitleTrailing(m_edit);

    m_security = makeButton(u"profileOpenSecurity"_s, ButtonVariant::Outlined);
    m_security->setIcon(makeIcon(icon::shield, PaletteRole::accent));
    connect(m_security, &QPushButton::clicked, this, [this] {
        // The page opens once the dialog has gone, from the window it was shown in.
        QPointer<QWidget> from(window());
        // The callback and the window are copied out before finish(), so nothing after that call
        // reads a member of the dialog. The window is held by QPointer and the callback is skipped
        // if it has gone.
        auto open = m_options.openSecurity;
        finish(std::nullopt);
        if (open && from)
            open(from);
    });
    addAction(m_security);
    m_close = makeButton(u"profileClose"_s, ButtonVariant::Filled);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(m_close);
    m_cancel = makeButton(u"profileCancel"_s, ButtonVariant::Text);
    // Ignored while a save runs, since the request is already on its way. The typed values need no
    // reset here: startEdit() loads the stored ones again.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_saving)
            return;
        m_editing = false;
        refresh();
    });
    addAction(m_cancel);
    m_save = makeButton(u"profileSave"_s, ButtonVariant::Filled);
    m_saveSpinner = new Spinner(kProfileSaveSpinner, m_save);
    m_saveSpinner->hide();
    connect(m_save, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await save(); }, u"profile save"_s); });
    addAction(m_save);

    // A photo changed elsewhere in the session reaches this dialog through the signal, and so does
    // one changed by the dialog itself.
    if (m_options.session) {
        UserPhoto& photo = UserPhoto::of(*m_options.session);
        connect(&photo.url, &NotifierBase::changed, this, &ProfileDialog::refresh);
    }
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &ProfileDialog::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ProfileDialog::applyTexts);
    // Must stay last: applyTexts() and the refresh() it ends in touch nearly every widget made
    // above. The phone field is the exception, null until the first startEdit() and tested for
    // that.
    applyTexts();
}

ProfileDialog::~ProfileDialog() = default;

// With nobody signed in this is false, so code that needs a user has to test for one separately.
bool ProfileDialog::isDemo() const { return m_api.user() && m_api.user()->isDemo; }

std::optional<QString> ProfileDialog::photoUrl() const
{
    return m_options.session ? UserPhoto::of(*m_options.session).url.value() : std::nullopt;
}

void ProfileDialog::changeEvent(QEvent* event)
{
    WideAlertDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

// Sets the fixed captions and the theme's colours, and only assigns values, so running it
// repeatedly does no harm. The closing refresh() is needed because the rows and the name error are
// translated there.
void ProfileDialog::applyTexts()
{
    updateTitle(Strings::of(u"pf.title"_s));
    m_edit->setText(Strings::of(u"pf.edit"_s));
    m_photo->setToolTip(Strings::of(u"pf.photo_change"_s));
    m_photo->setAccessibleName(Strings::of(u"pf.photo_change"_s));
    m_removePhoto->setText(Strings::of(u"pf.photo_remove"_s));
    m_nameField->setLabel(Strings::of(u"pf.display_name"_s));
    if (m_phoneField)
        m_phoneField->setLabel(Strings::of(u"pf.phone"_s));
    m_admin->setText(Strings::of(u"pf.platform_admin"_s));
    m_demo->setText(Strings::of(u"pf.demo"_s));
    m_security->setText(Strings::of(u"pf.open_security"_s));
    m_close->setText(Strings::of(u"common.close"_s));
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    const Palette& pal = Palette::current();
    setProfileColour(m_name, pal.ink());
    setProfileColour(m_email, pal.inkMuted());
    setProfileColour(m_admin, pal.accent());
    setProfileColour(m_demo, pal.accent());
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, pal.border());
    m_divider->setPalette(line);
    refresh();
}

// Empties the grid and builds the rows anew on each refresh, so language, colours and user data
// are read afresh. No pointer to a widget in these rows should be kept across a refresh.
void ProfileDialog::fillRows()
{
    clearLayout(m_grid);
    const Palette& pal = Palette::current();
    const CurrentUser* user = m_api.user() ? &*m_api.user() : nullptr;
    int row = 0;
    // The captured counter advances only when a row is really added, so skipped rows leave no gap
    // in the grid.
    const auto addRow = [&](QStringView icon, const QString& labelKey, QWidget* value) {
        m_grid->addWidget(profileRowIcon(icon, m_rows), row, 0, Qt::AlignTop);
        auto* label = styledLabel(Strings::of(labelKey), TextStyle::bodyMedium, {.wrap = true, .parent = m_rows});
        label->setFixedWidth(kProfileLabelWidth);
        setProfileColour(label, pal.inkMuted());
        m_grid->addWidget(label, row, 1, Qt::AlignTop);
        m_grid->addWidget(value, row, 2);
        ++row;
    };
    // While editing, the phone field takes the place of this row.
    if (!m_editing) {
        auto* value = new QWidget(m_rows);
        auto* line = new QHBoxLayout(value);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        if (!user || !user->phone) {
            line->addWidget(styledLabel(Strings::of(u"pf.phone_none"_s), TextStyle::bodyMedium,
                                        {.name = u"profilePhone"_s, .wrap = true, .parent = value}));
        } else {
            // The stored country, or an empty string, goes both to the detection and to the
            // formatting. When no country is found only the flag is left out; the number still
            // shows.
            const QString preferred = user->phoneCountry.value_or(QString());
            if (const auto country = phone::detectDialCountry(*user->phone, preferred)) {
                auto* flag = new PhoneCountryFlag(country->code, kProfileFlagWidth, value);
                flag->setObjectName(u"profilePhoneFlag"_s);
                line->addWidget(flag, 0, Qt::AlignVCenter);
            }
            line->addWidget(styledLabel(profile_rules::formatPhone(*user->phone, preferred), TextStyle::bodyMedium,
                                        {.name = u"profilePhone"_s, .wrap = true, .selectable = true, .parent = value}),
                            1);
        }
        addRow(QStringView(u"phone"), u"pf.phone"_s, value);
    }
    if (user && !user->firms.empty()) {
        // One line per firm, the role joined by a middle dot. A role of "owner" is looked up as
        // team.role.owner; a firm without a role shows its name alone.
        QStringList lines;
        for (const FirmRef& firm : user->firms) {
            QString text = firm.name;
            if (firm.role && !firm.role->isEmpty())
                text += u" \u00b7 "_s + Strings::of(u"team.role."_s + *firm.role);
            lines << text;
        }
        addRow(icon::domain, u"pf.firms"_s,
               styledLabel(lines.join(u'\n'), TextStyle::bodyMedium,
                           {.name = u"profileFirms"_s, .wrap = true, .selectable = true, .parent = m_rows}));
    }
    // Having no signed-in user counts as the authenticator being off.
    const bool totp = user && user->totpEnabled;
    addRow(totp ? icon::verifiedUser : QStringView(u"gpp_maybe"), u"security.title"_s,
           styledLabel(Strings::of(totp ? u"pf.totp_on"_s : u"pf.totp_off"_s), TextStyle::bodyMedium,
                       {.name = u"profileTotp"_s, .wrap = true, .parent = m_rows}));
    addRow(icon::language, u"pf.language"_s,
           styledLabel(languageOwnName(AppLocale::instance().code.value()), TextStyle::bodyMedium,
                       {.name = u"profileLanguage"_s, .wrap = true, .parent = m_rows}));
}

// Brings the widgets in line with the current state and may be called at any time, also in the
// middle of a fade. Code that changes a state member calls this afterwards instead of setting
// widgets one by one.
void ProfileDialog::refresh()
{
    const CurrentUser* user = m_api.user() ? &*m_api.user() : nullptr;
    const bool demo = isDemo();
    m_name->setText(user ? user->name : QString());
    m_email->setText(user ? user->email : QString());
    m_email->setVisible(user && !user->email.isEmpty());
    m_admin->setVisible(user && user->isPlatformAdmin);
    m_demo->setVisible(demo);
    const std::optional<QString> photo = photoUrl();
    m_avatar->setPhotoUrl(photo ? QUrl(*photo) : QUrl());
    m_photo->setBusy(m_photoBusy);

    // m_editing is the mode wanted and m_shownEditing the one on screen; a difference starts the
    // change exactly once, as the second is brought level at once.
    if (m_editing != m_shownEditing) {
        m_shownEditing = m_editing;
        if (const int ms = Motion::of(kProfileFadeMs); ms > 0) {
            // Both show while one passes into the other.
            m_reading->show();
            m_editBlock->show();
            m_fade->stop();
            // Both blocks stand at full opacity after showMode(), so the starting values are set
            // before the animation runs; otherwise the incoming block could appear fully for a
            // moment.
            setFadeOpacity(m_editing ? m_editFade : m_readingFade, 0);
            setFadeOpacity(m_editing ? m_readingFade : m_editFade, 1);
            m_fade->setDuration(ms);
            m_fade->start();
        } else {
            // With a duration of 0 the blocks switch at once. Stopping an animation before its end
            // emits no finished(), so showMode() is called directly.
            m_fade->stop();
            showMode();
        }
    } else if (!crossFading()) {
        showMode();
    }
    if (m_versionCard)
        m_versionCard->setVisible(!m_editing);
    // A demo user gets neither editing nor photo removal; removal also needs a photo to remove.
    m_edit->setVisible(!m_editing && !demo);
    m_removePhoto->setVisible(!m_editing && photo && !demo);
    // Off while their call runs, the buttons keep the keyboard they had for when it ends.
    setEnabledKeepingFocus(m_removePhoto, !m_photoBusy);
    // The name error is kept as a text key and translated here, so it follows a change of
    // language.
    m_nameField->setError(m_nameError ? Strings::of(*m_nameError) : QString());
    if (m_phoneField)
        m_phoneField->setError(m_phoneError);

    m_security->setVisible(!m_editing);
    m_close->setVisible(!m_editing);
    m_cancel->setVisible(m_editing);
    m_save->setVisible(m_editing);
    setEnabledKeepingFocus(m_cancel, !m_saving);
    setEnabledKeepingFocus(m_save, !m_saving);
    // The caption gives way to the spinner, centred in the button: in a button 100 wide it starts
    // at (100 - 16) / 2 = 42.
    m_save->setText(m_saving ? QString() : Strings::of(u"common.save"_s));
    m_saveSpinner->setVisible(m_saving);
    m_saveSpinner->move((m_save->width() - kProfileSaveSpinner) / 2, (m_save->height() - kProfileSaveSpinner) / 2);
    fillRows();
    placeAgain();
}

bool ProfileDialog::crossFading() const { return m_fade->state() == QAbstractAnimation::Running; }

// Settles on one block without a fade. Both opacities return to 1 because a finished fade leaves
// the outgoing block at 0, where it would stay invisible the next time it is shown directly.
void ProfileDialog::showMode()
{
    m_reading->setVisible(!m_shownEditing);
    m_editBlock->setVisible(m_shownEditing);
    setFadeOpacity(m_readingFade, 1);
    setFadeOpacity(m_editFade, 1);
}

// Does nothing without a user or for a demo user. Errors and values left from an earlier,
// cancelled edit are replaced, so each edit starts from what is stored.
void ProfileDialog::startEdit()
{
    const CurrentUser* user = m_api.user() ? &*m_api.user() : nullptr;
    if (!user || user->isDemo)
        return;
    m_nameField->edit()->setText(user->name);
    m_phone = user->phone;
    m_phoneCountry = profile_rules::startCountry(*user);
    m_nameError.reset();
    m_phoneError.reset();
    // The phone field starts from the stored number each time.
    if (m_phoneField)
        discardWidget(m_phoneField);
    m_phoneField =
        new InternationalPhoneField(m_phone, m_phoneCountry, Strings::of(u"pf.phone"_s), std::nullopt, m_editBlock);
    m_phoneField->setObjectName(u"profilePhoneField"_s);
    m_editBlock->layout()->addWidget(m_phoneField);
    // The field reports number and country together, and these members are what save() sends. The
    // first change after an error clears it in the member as well as in the field; if the member
    // kept it, the next refresh() would show it again.
    connect(m_phoneField, &InternationalPhoneField::changed, this,
            [this](std::optional<QString> number, QString country) {
                m_phone = std::move(number);
                m_phoneCountry = std::move(country);
                if (m_phoneError) {
                    m_phoneError.reset();
                    m_phoneField->setError(std::nullopt);
                }
            });
    m_editing = true;
    refresh();
    // Focus comes after refresh() has made the block visible, and selecting the whole name lets
    // typing replace it.
    m_nameField->edit()->setFocus();
    m_nameField->edit()->selectAll();
}

// Returns at once outside editing or while an earlier save still runs, so a second click sends
// nothing. Invalid input ends here with the errors shown and no call made; a refusal by the
// service leaves the dialog in editing.
QCoro::Task<void> ProfileDialog::save()
{
    if (!m_editing || m_saving)
        co_return;
    const QString name = m_nameField->text().trimmed();
    const profile_rules::ProfileCheck check = profile_rules::check(name, m_phone);
    m_nameError = check.nameError;
    // Unlike the name error this holds finished text, because the same member also carries the
    // service's message.
    m_phoneError = check.phoneError ? std::optional<QString>(Strings::of(*check.phoneError)) : std::nullopt;
    if (!check.passes()) {
        refresh();
        co_return;
    }
    QPointer<ProfileDialog> self(this);
    ApiClient& api = m_api;
    // Copies are taken before the first suspension, so the step works on the values that were
    // checked and does not reach through the dialog.
    const std::optional<QString> phone = m_phone;
    // The country goes along only with a number. When the phone is empty both are sent as absent,
    // even though m_phoneCountry still holds a code such as BE.
    const std::optional<QString> country = phone ? std::optional<QString>(m_phoneCountry) : std::nullopt;
    // May be called after the dialog has been destroyed and then does nothing.
    BusySwitch busy = [self](bool on) {
        if (!self)
            return;
        self->m_saving = on;
        self->refresh();
    };
    ActionStep step = [&api, name, phone, country]() -> QCoro::Task<void> {
        // The answer becomes the client's signed-in user, which the menu and this dialog read.
        (void)co_await api.updateProfile(name, phone, country);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    // The dialog may have been closed during the call; no member may be touched before this test.
    if (!self)
        co_return;
    if (outcome.done()) {
        m_editing = false;
        refresh();
        MessageBar::show(this, Strings::of(u"pf.saved"_s), kSavedBarColour, kProfileBarTime);
        co_return;
    }
    // Refused or unreadable: the words under the phone field, the typed values kept.
    m_phoneError = outcome.message;
    refresh();
}

void ProfileDialog::setPhotoBusy(bool busy)
{
    m_photoBusy = busy;
    refresh();
}

// Needs a session, because the result is stored in that session's UserPhoto. A closed picker, an
// empty choice and a picker that throws all end quietly, with nothing uploaded.
QCoro::Task<void> ProfileDialog::pickPhoto()
{
    if (isDemo() || m_photoBusy || !m_options.session)
        co_return;
    QPointer<ProfileDialog> self(this);
    QPointer<Session> session = m_options.session;
    FileDialogs* files = m_options.files;
    std::optional<QStringList> chosen;
    try {
        auto asking = files->openFiles(Strings::of(u"pf.photo_change"_s), profilePictureTypes(), false, QString());
        chosen = co_await std::move(asking);
    } catch (const std::exception&) {
        chosen.reset();
    }
    // The user can take any time in the picker, so the dialog and the session are tested again
    // before either is used.
    if (!self || !session || !chosen || chosen->isEmpty())
        co_return;
    PickedFile file;
    file.path = chosen->front();
    file.name = QFileInfo(file.path).fileName();
    ApiClient& api = m_api;
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setPhotoBusy(on);
    };
    ActionStep step = [&api, file, session]() -> QCoro::Task<void> {
        // The step captures the client, the file and the session but not the dialog, so the upload
        // can finish without it. The session is tested once more after the wait.
        const Json answer = co_await api.messenger().messengerUploadAvatar(file);
        // Every avatar of the user follows at once, the dialog gone or not.
        if (session)
            UserPhoto::of(*session).set(profileAvatarOf(answer));
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    // Only a failure is announced; on success the new picture itself is the sign.
    if (self && !outcome.done())
        MessageBar::show(self, outcome.message, kErrorBarColour, kProfileBarTime);
}

// Follows the same course as pickPhoto() without the picker. Storing no value in UserPhoto signals
// the change, after which refresh() clears the avatar's address and hides the remove button.
QCoro::Task<void> ProfileDialog::removePhoto()
{
    if (isDemo() || m_photoBusy || !m_options.session)
        co_return;
    QPointer<ProfileDialog> self(this);
    QPointer<Session> session = m_options.session;
    ApiClient& api = m_api;
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setPhotoBusy(on);
    };
    ActionStep step = [&api, session]() -> QCoro::Task<void> {
        co_await api.messenger().messengerDeleteAvatar();
        if (session)
            UserPhoto::of(*session).set(std::nullopt);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (self && !outcome.done())
        MessageBar::show(self, outcome.message, kErrorBarColour, kProfileBarTime);
}

// Completes at once, without showing anything, when the context has no navigator.
QCoro::Task<void> showProfileDialog(QWidget* context, ApiClient& api, ProfileDialogOptions options)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // A factory passed by the caller wins over the registered card. The registry is searched from
    // the context, as the dialog does not exist yet.
    if (!options.versionCard)
        if (const auto* card = FeatureRegistry::find<VersionCardEntry>(context); card && card->make) {
            const QString zone = Session::zoneOf(options.session.data());
            // The card's function and the zone are copied into the lambda, so it does not depend
            // on the registry entry or the session afterwards. This has to happen before the
            // options are moved into the dialog.
            options.versionCard = [make = card->make, zone](QWidget* parent) { return make(zone, parent); };
        }
    auto* dialog = new ProfileDialog(api, std::move(options));
    DialogOptions shown;
    shown.name = u"profile"_s;
    co_await navigator->showDialog(dialog, shown);
}

} // namespace kv
