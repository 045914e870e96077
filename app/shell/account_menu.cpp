/*
 * Draws the round account button, the menu it opens and the popups that open from that menu.
 * AccountMenuButton builds an AccountMenu afresh at each opening, sets its callbacks and hands it
 * to the Navigator as a popup; the menu's entries only call back, and the button acts. Languages
 * and feature submenus are further popups anchored on the entry clicked, and closeAll() closes
 * what is open before a choice takes effect. LanguageMenuButton opens the same LanguageMenu by
 * itself. Labels come from Strings by key, so the account menu and both buttons set theirs again
 * when AppLocale's code changes.
 */
#include "shell/account_menu.h"

#include <algorithm>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/controls/user_avatar.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/icons/language_flag.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "session/session.h"
#include "session/sign_out_work.h"
#include "session/user_photo.h"
#include "shell/sync_status_label.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kIcon = IconSizes::menu;
constexpr int kEntryPadding = Insets::menuItemPadding;
constexpr int kHeaderAvatar = 40;
constexpr int kHeaderMaxWidth = 320;

} // namespace

// Each language under its own name, so a user lost in a foreign interface finds his own.
QString languageOwnName(const QString& code)
{
    if (code == u"fr")
        return u"Fran\u00e7ais"_s;
    if (code == u"nl")
        return u"Nederlands"_s;
    if (code == u"en")
        return u"English"_s;
    if (code == u"de")
        return u"Deutsch"_s;
    // A language without a name listed here still gets a readable entry, its own code: "it" is
    // shown as "it".
    return code;
}

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(u"accountMenuDivider"_s);
    line->setFixedHeight(1);
    // The line is nothing but its background: Qt fills it with the palette's Window colour only
    // when this flag is on.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Palette::current().border());
    line->setPalette(pal);
    return line;
}

void paintPanel(QWidget* w)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::current().border(), 1));
    p.setBrush(Palette::current().surface());
    // The half-pixel inset puts the middle of the 1-pixel pen inside the widget: a panel 200 wide
    // is outlined from 0.5 to 199.5, so the border covers whole pixels and is not cut at the edge.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::menu, Radii::menu);
}

// Puts the shortcut after the translated label: a label "Search" with the caption "Ctrl+K" gives
// "Search (Ctrl+K)", and an empty caption leaves the label alone.
QString labelOf(const QString& key, const QString& keyCaption)
{
    const QString label = Strings::of(key);
    return keyCaption.isEmpty() ? label : label + u" ("_s + keyCaption + u')';
}

// Joins the user's details into one text, such as "7|name|email", so that refreshAvatar() can tell
// by a single comparison whether the avatar must be made again. Nobody signed in gives the empty
// text.
QString userKey(const std::optional<CurrentUser>& u)
{
    return u ? QString::number(u->id) + u'|' + u->name + u'|' + u->email : QString();
}

// The avatar's dot follows the hub's status in the colour of the menu's status line.
void showHubStatus(UserAvatar& avatar, OfflineHub* hub)
{
    if (!hub) {
        avatar.hideSyncStatus();
        return;
    }
    avatar.showSyncStatus(hub, &OfflineHub::statusChanged, [hub] { return SyncStatusLabel::color(hub->status()); });
}

} // namespace

// ---- AccountMenuEntry ------------------------------------------------------------------

AccountMenuEntry::AccountMenuEntry(QString name, QString label, IconPainter icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon))
{
    // The object name is also the key by which the entry() methods of the menus find this child.
    setObjectName(std::move(name));
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(TextStyles::bodyMedium());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AccountMenuEntry::sizeHint() const
{
    const int label = fontMetrics().horizontalAdvance(text());
    // The three paddings stand before the icon, between icon and label, and after the label. With
    // a padding of 10, an icon of 20 and a label of 100 that makes 150, or 180 with the check
    // mark. paintEvent() lays out by the same sums, so a change here needs one there or labels are
    // cut.
    const int width = kEntryPadding * 3 + kIcon + label + (m_check ? kIcon + kEntryPadding : 0);
    return {std::max(Widths::menuMin, width), RowHeights::menuEntry};
}

void AccountMenuEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    // Keyboard focus is shown like the mouse's hover, so a user moving through the menu by keys
    // sees which entry will answer.
    if (m_hover || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.surfaceAlt());
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    }
    const QRectF iconBox(kEntryPadding, (height() - kIcon) / 2.0, kIcon, kIcon);
    // An entry may come without an icon painter; calling an empty std::function would throw.
    if (m_icon)
        m_icon(p, iconBox, pal.inkMuted());
    int right = width() - kEntryPadding;
    if (m_check) {
        drawIcon(p, QRectF(right - kIcon, (height() - kIcon) / 2.0, kIcon, kIcon), icon::check, PaletteRole::accent);
        right -= kIcon + kEntryPadding;
    }
    const int left = kEntryPadding * 2 + kIcon;
    p.setPen(pal.ink());
    p.setFont(font());
    // The text box never gets a negative width, even when the entry is narrower than its icon and
    // paddings; a label too long for the box ends in an ellipsis.
    const QRect textBox(left, 0, std::max(0, right - left), height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

void AccountMenuEntry::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void AccountMenuEntry::leaveEvent(QEvent* e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void AccountMenuEntry::keyPressEvent(QKeyEvent* e)
{
    // A menu entry answers Enter as menus do, not only the Space of a plain button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        e->accept();
        // Goes through the button's own click, so the entry is seen pressed and the key ends in
        // the same clicked handlers as the mouse.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

// ---- AccountMenu -----------------------------------------------------------------------

AccountMenu::AccountMenu(ApiClient& api, std::optional<FirmRef> firm, std::vector<AccountMenuRow> rows, OfflineHub* hub,
                         QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm))
{
    setObjectName(u"accountMenu"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(Insets::menuPadding, Insets::menuPadding, Insets::menuPadding, Insets::menuPadding);
    m_column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(u"accountMenuHeader"_s);
    header->setMinimumWidth(Widths::menuMin);
    header->setMaximumWidth(kHeaderMaxWidth);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kEntryPadding, 10, kEntryPadding, 10);
    headerRow->setSpacing(12);
    m_avatar = new UserAvatar(m_api.user(), kHeaderAvatar, header);
    headerRow->addWidget(m_avatar, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Names and addresses come from the service: shown as they are, never as markup.
    m_name = new QLabel(header);
    m_name->setObjectName(u"accountMenuName"_s);
    m_name->setTextFormat(Qt::PlainText);
    QFont bold = TextStyles::bodyMedium();
    bold.setBold(true);
    m_name->setFont(bold);
    m_email = new QLabel(header);
    m_email->setObjectName(u"accountMenuEmail"_s);
    m_email->setTextFormat(Qt::PlainText);
    m_email->setFont(TextStyles::bodySmall());
    m_firmLine = new QLabel(header);
    m_firmLine->setObjectName(u"accountMenuFirm"_s);
    m_firmLine->setTextFormat(Qt::PlainText);
    m_firmLine->setFont(TextStyles::bodySmall());
    m_firmLine->setWordWrap(true);
    // Wide enough for the name and the address up to the header's cap; longer ones are cut.
    for (QLabel* l : {m_name, m_email})
        l->setMinimumWidth(0);
    lines->addWidget(m_name);
    lines->addWidget(m_email);
    auto* firmRow = new QHBoxLayout;
    firmRow->setSpacing(6);
    auto* building = new QLabel(header);
    building->setObjectName(u"accountMenuFirmIcon"_s);
    setIconPixmap(building, icon::domain, PaletteRole::inkMuted, 14);
    firmRow->addWidget(building, 0, Qt::AlignTop);
    firmRow->addWidget(m_firmLine, 1);
    lines->addLayout(firmRow);
    if (hub) {
        m_status = new SyncStatusLabel(hub, header);
        lines->addWidget(m_status);
    }
    headerRow->addLayout(lines, 1);
    // Hidden rather than left out, because firmText() goes by the visibility of the line: without
    // a firm it answers the empty text.
    building->setVisible(m_firm.has_value());
    m_firmLine->setVisible(m_firm.has_value());
    m_column->addWidget(header);

    m_column->addWidget(divider(this));
    // Runs twice over the same rows, once for those above the language entry and once for those
    // below. Rows A and C without afterLanguage and B with it come out as A, C, language, B, each
    // group in its given order.
    const auto addRows = [this, &rows](bool afterLanguage) {
        for (const AccountMenuRow& row : rows) {
            if (row.afterLanguage != afterLanguage)
                continue;
            // The entry paints long after the constructor's rows are gone, so its painter holds a
            // copy of the icon name; the click handler holds a copy of the row for the same
            // reason.
            const QString icon = row.icon;
            auto* e = new AccountMenuEntry(
                row.name, QString(),
                [icon](QPainter& p, const QRectF& box, const QColor& colour) { drawIcon(p, box, icon, colour); }, this);
            connect(e, &QAbstractButton::clicked, this, [this, e, row] {
                // A row with a submenu never reaches onRow. The entry goes along with the row
                // because the submenu's popup is anchored on it.
                if (row.submenu) {
                    if (onSubmenu)
                        onSubmenu(e, row);
                } else if (onRow) {
                    onRow(row);
                }
            });
            // Keeps the key and not the translated text: the entry was made with an empty label,
            // and applyTexts() fills it now and after each change of language.
            m_featureEntries.push_back({e, row.labelKey, row.keyCaption});
            m_column->addWidget(e);
        }
    };
    addRows(false);
    // Drawn only when a row stands above the language entry; otherwise this line would lie
    // directly against the one under the header.
    if (std::any_of(rows.begin(), rows.end(), [](const AccountMenuRow& row) { return !row.afterLanguage; }))
        m_column->addWidget(divider(this));
    m_language = new AccountMenuEntry(
        u"language"_s, QString(),
        [](QPainter& p, const QRectF& box, const QColor&) {
            // A flag of three by two, centred in the square icon box: a box 18 wide gives a flag
            // 18 by 12 that starts 6 above the middle. The country is looked up at each painting,
            // so the flag follows the language in use.
            const QRectF flag(box.left(), box.center().y() - box.width() / 3.0, box.width(), box.width() * 2.0 / 3.0);
            LanguageFlag::paintFlag(p, flag, LanguageFlag::countryFor(AppLocale::instance().code.value()));
        },
        this);
    connect(m_language, &QAbstractButton::clicked, this, [this] {
        if (onLanguage)
            onLanguage(m_language);
    });
    m_column->addWidget(m_language);
    addRows(true);
    m_column->addWidget(divider(this));
    m_logout = new AccountMenuEntry(
        u"logout"_s, QString(),
        [](QPainter& p, const QRectF& box, const QColor& colour) { drawIcon(p, box, icon::logout, colour); }, this);
    connect(m_logout, &QAbstractButton::clicked, this, [this] {
        // The callbacks are assigned after the menu is built, so they are tested at the click and
        // may be left unset.
        if (onLogout)
            onLogout();
    });
    m_column->addWidget(m_logout);

    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &AccountMenu::applyTexts);
    // The connection reports later changes only; this call gives the labels their first texts. It
    // has to stay at the end, since applyTexts() uses the language and sign-out entries without a
    // test.
    applyTexts();
}

void AccountMenu::applyTexts()
{
    // The user may be absent; the name and the address are then empty and the address line is
    // hidden.
    const CurrentUser* u = m_api.user() ? &*m_api.user() : nullptr;
    m_name->setText(u ? u->name : QString());
    m_email->setText(u ? u->email : QString());
    m_email->setVisible(u && !u->email.isEmpty());
    if (m_firm) {
        QString line = m_firm->name;
        // The role is added only when there is one: the role "admin" appends a middle dot and the
        // text kept under "team.role.admin".
        if (m_firm->role && !m_firm->role->isEmpty())
            line += u" \u00b7 "_s + Strings::of(u"team.role."_s + *m_firm->role);
        m_firmLine->setText(line);
    }
    m_language->setText(Strings::of(u"app.language"_s));
    m_logout->setText(Strings::of(u"companies.logout"_s));
    for (const FeatureEntry& f : m_featureEntries)
        f.entry->setText(labelOf(f.labelKey, f.keyCaption));
    const Palette& pal = Palette::current();
    QPalette lp = m_name->palette();
    lp.setColor(QPalette::WindowText, pal.ink());
    m_name->setPalette(lp);
    // The same palette copy serves all three labels: the name has already taken it with the strong
    // ink, and the address and the firm get the muted one.
    lp.setColor(QPalette::WindowText, pal.inkMuted());
    m_email->setPalette(lp);
    m_firmLine->setPalette(lp);
    update();
}

AccountMenuEntry* AccountMenu::entry(const QString& name) const { return findChild<AccountMenuEntry*>(name); }

QString AccountMenu::nameText() const { return m_name->text(); }
// Asks whether the label would show once the menu does. Plain isVisible() would be false as long
// as the menu itself is not on screen, and the text would be lost.
QString AccountMenu::emailText() const { return m_email->isVisibleTo(this) ? m_email->text() : QString(); }
QString AccountMenu::firmText() const { return m_firmLine->isVisibleTo(this) ? m_firmLine->text() : QString(); }

void AccountMenu::paintEvent(QPaintEvent*) { paintPanel(this); }

// ---- LanguageMenu ----------------------------------------------------------------------

LanguageMenu::LanguageMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"languageMenu"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::menuPadding, Insets::menuPadding, Insets::menuPadding, Insets::menuPadding);
    column->setSpacing(0);
    // Read once: the check mark stands for the language in use when the list was built, and both
    // places that open the list build a new one each time.
    const QString current = AppLocale::instance().code.value();
    for (const QString& code : AppLocale::offered()) {
        // The language code serves as the entry's name, so entry("nl") finds the Dutch one; the
        // label is in the language itself and needs no translation.
        auto* e = new AccountMenuEntry(
            code, languageOwnName(code),
            [code](QPainter& p, const QRectF& box, const QColor&) {
                const QRectF flag(box.left(), box.center().y() - box.width() / 3.0, box.width(),
                                  box.width() * 2.0 / 3.0);
                LanguageFlag::paintFlag(p, flag, LanguageFlag::countryFor(code));
            },
            this);
        e->setChecked_(code == current);
        connect(e, &QAbstractButton::clicked, this, [this, code] {
            if (onChosen)
                onChosen(code);
        });
        column->addWidget(e);
    }
}

AccountMenuEntry* LanguageMenu::entry(const QString& code) const { return findChild<AccountMenuEntry*>(code); }

void LanguageMenu::paintEvent(QPaintEvent*) { paintPanel(this); }

// ---- AccountSubmenu --------------------------------------------------------------------

AccountSubmenu::AccountSubmenu(const QString& name, std::vector<AccountMenuRow> rows, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::menuPadding, Insets::menuPadding, Insets::menuPadding, Insets::menuPadding);
    column->setSpacing(0);
    for (AccountMenuRow& row : rows) {
        // Copied before the row is moved into the click handler below. The name and the label are
        // read before that too; after the move the row must not be used again.
        const QString icon = row.icon;
        auto* e = new AccountMenuEntry(
            row.name, labelOf(row.labelKey, row.keyCaption),
            [icon](QPainter& p, const QRectF& box, const QColor& colour) { drawIcon(p, box, icon, colour); }, this);
        connect(e, &QAbstractButton::clicked, this, [this, row = std::move(row)] {
            if (onChosen)
                onChosen(row);
        });
        column->addWidget(e);
    }
}

AccountMenuEntry* AccountSubmenu::entry(const QString& name) const { return findChild<AccountMenuEntry*>(name); }

void AccountSubmenu::paintEvent(QPaintEvent*) { paintPanel(this); }

// ---- LanguageMenuButton ------------------------------------------------------------------

LanguageMenuButton::LanguageMenuButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(u"languageMenuButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the button when the mouse enters or leaves; paintEvent() relies on it for
    // the highlight it draws from underMouse().
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &LanguageMenuButton::open);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    AppLocale::instance().code.listen(this, [this](const QString&) {
        const QString label = Strings::of(u"app.language"_s);
        setToolTip(label);
        setAccessibleName(label);
        update();
    });
}

void LanguageMenuButton::open()
{
    Navigator* nav = Navigator::of(this);
    // Without a navigator there is nowhere to show a popup, and a click while the list is open
    // must not stack a second one on it.
    if (!nav || isMenuOpen())
        return;
    auto* languages = new LanguageMenu;
    languages->onChosen = [this](const QString& code) {
        if (m_route)
            m_route->close(std::nullopt);
        AppLocale::instance().set(code, true);
    };
    PopupOptions options;
    QWidget* window = nav->window();
    // The button's place is given in the coordinates of the navigator's window, not of its parent,
    // because options.anchorInWindow is read against that window.
    options.anchorInWindow = QRect(mapTo(window, QPoint(0, 0)), size());
    options.name = u"languageMenu"_s;
    m_menu = languages;
    m_route = nav->openPopup(languages, options);
    connect(m_route, &Route::finished, this, [this] {
        // Forgets the finished route, so that a later choice does not close it again; the repaint
        // takes the open state's highlight away.
        m_route = nullptr;
        update();
    });
    update();
}

void LanguageMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    if (underMouse() || hasFocus() || isMenuOpen()) {
        p.setPen(Qt::NoPen);
        // Focus and an open list take precedence over the mouse: the accent tint is used for them,
        // and the plainer one for hover alone.
        p.setBrush(hasFocus() || isMenuOpen() ? pal.accentSoft() : pal.surfaceAlt());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const double h = kFlag * 2.0 / 3.0;
    const QRectF flag((width() - kFlag) / 2.0, (height() - h) / 2.0, kFlag, h);
    LanguageFlag::paintFlag(p, flag, LanguageFlag::countryFor(AppLocale::instance().code.value()));
}

// ---- AccountMenuButton ------------------------------------------------------------------

AccountMenuButton::AccountMenuButton(ApiClient& api, std::optional<FirmRef> firm, int size, QWidget* parent)
    : QAbstractButton(parent), m_api(api), m_firm(std::move(firm)), m_size(size)
{
    setObjectName(u"accountMenuButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Has to come before refreshAvatar(), which centres the avatar by the button's width and
    // height.
    setFixedSize(sizeHint());
    refreshAvatar();
    connect(this, &QAbstractButton::clicked, this, &AccountMenuButton::toggle);
    connect(&m_api.loggedIn(), &NotifierBase::changed, this, &AccountMenuButton::refreshAvatar);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    auto applyTexts = [this] {
        const QString label = Strings::of(u"hdr.account"_s);
        setToolTip(label);
        setAccessibleName(label + u". "_s + Strings::of(u"hdr.account_hint"_s));
    };
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, applyTexts);
    applyTexts();
}

QSize AccountMenuButton::sizeHint() const
{
    // Room for the ring and the round hover highlight around the avatar.
    const int side = m_size + 2 * (kRing + 2);
    return {side, side};
}

// Makes the avatar again only when the user's key has changed, so the frequent calls (each
// showing, each opening of the menu, a sign-in) cost nothing and do not reload the picture.
void AccountMenuButton::refreshAvatar()
{
    const QString key = userKey(m_api.user());
    if (m_avatar && key == m_avatarKey)
        return;
    m_avatarKey = key;
    delete m_avatar;
    m_avatar = new UserAvatar(m_api.user(), m_size, this);
    // The avatar covers the middle of the button; without this it would take the clicks meant for
    // the button.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A new avatar knows neither hub nor photo, so both are given to it again here and by
    // showPhoto() below.
    showHubStatus(*m_avatar, m_hub);
    // The circle stays centred; the status dot reaches past it into the ring's room.
    m_avatar->move((width() - m_size) / 2, (height() - m_size) / 2);
    m_avatar->show();
    showPhoto();
}

void AccountMenuButton::showPhoto()
{
    if (!m_avatar)
        return;
    const std::optional<QString> url =
        m_where.session ? UserPhoto::of(*m_where.session).url.value() : std::optional<QString>();
    // An empty address is passed on as well: it is what removes the photo of a session that ended
    // or has none.
    m_avatar->setPhotoUrl(url ? QUrl(*url) : QUrl());
}

void AccountMenuButton::setSession(Session* session)
{
    m_where.session = session;
    // Called before the test for a session, so that setting none takes the previous user's photo
    // off at once.
    showPhoto();
    if (!session)
        return;
    // The photo belongs to the session: it goes with it, whatever ends it.
    UserPhoto& photo = UserPhoto::of(*session);
    // Setting the same session twice must not connect twice, hence the unique connection.
    connect(&photo.url, &NotifierBase::changed, this, &AccountMenuButton::showPhoto, Qt::UniqueConnection);
    // Asked once the bar has been drawn; a second button of the same user asks nothing.
    QPointer<Session> asked(session);
    QTimer::singleShot(0, this, [this, asked] {
        // By the time the timer fires the session may be gone or replaced by another; the request
        // is then not sent.
        if (asked && asked == m_where.session)
            launch(UserPhoto::of(*asked).load(m_api, *asked), u"user photo"_s);
    });
}

void AccountMenuButton::setOfflineHub(OfflineHub* hub)
{
    m_hub = hub;
    m_where.offline = hub;
    if (m_avatar)
        showHubStatus(*m_avatar, hub);
}

void AccountMenuButton::showEvent(QShowEvent* e)
{
    // The button listens to the client's loggedIn only, so a name or an address that changed
    // without it is noticed here, and again when the menu opens.
    refreshAvatar();
    QAbstractButton::showEvent(e);
    tracePlace();
}

void AccountMenuButton::moveEvent(QMoveEvent* e)
{
    QAbstractButton::moveEvent(e);
    tracePlace();
}

void AccountMenuButton::resizeEvent(QResizeEvent* e)
{
    QAbstractButton::resizeEvent(e);
    tracePlace();
}

void AccountMenuButton::tracePlace() const
{
    // The place is worked out only for the debug log, and only once the button is visible, when
    // its position on the screen means something.
    if (!isVisible() || !lcUi().isDebugEnabled())
        return;
    QString where = u"-"_s;
    // Names the nearest ancestor that has an object name, which tells several account buttons
    // apart in the log; "-" stands when there is none.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) {
            where = w->objectName();
            break;
        }
    const QPoint centre = mapToGlobal(rect().center());
    qCDebug(lcUi).noquote() << "account button" << where << "at" << centre.x() << centre.y();
}

void AccountMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(hasFocus() ? pal.accentSoft() : pal.surfaceAlt());
        p.drawEllipse(outer);
    }
    if (isMenuOpen()) {
        p.setPen(QPen(pal.accent(), kRing));
        p.setBrush(Qt::NoBrush);
        // Puts the ring right around the avatar. With a side of 40, an avatar of 32 and a ring of
        // 2 the inset is 4 - 1 = 3: the pen covers pixels 2 to 4, and the avatar begins at 4.
        const qreal inset = (width() - m_size) / 2.0 - kRing / 2.0;
        p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
}

// Gives a widget's rectangle in the coordinates of the window that shows the popups, for this
// button as well as for a menu entry; without a navigator the widget's own top-level window stands
// in.
QRect AccountMenuButton::anchorOf(const QWidget* w) const
{
    Navigator* nav = Navigator::of(this);
    QWidget* window = nav ? nav->window() : this->window();
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

void AccountMenuButton::toggle()
{
    // A second click on the button closes the menu together with any popup opened from it.
    if (isMenuOpen()) {
        closeAll();
        return;
    }
    Navigator* nav = Navigator::of(this);
    if (!nav)
        return;
    // Brings the button up to date with the user the menu is about to show.
    refreshAvatar();
    const FeatureRegistry* features = FeatureRegistry::of(this);
    auto* menu = new AccountMenu(
        m_api, m_firm, features ? features->offeredAccountMenuRows(m_where) : std::vector<AccountMenuRow>{}, m_hub);
    // The menu has a new avatar of its own, so it needs the photo the button already shows;
    // without one it keeps its own default.
    if (m_where.session)
        if (const std::optional<QString> photo = UserPhoto::of(*m_where.session).url.value())
            menu->avatar()->setPhotoUrl(QUrl(*photo));
    menu->onRow = [this](const AccountMenuRow& row) {
        closeAll();
        if (row.open)
            row.open(this, m_api, m_where);
    };
    menu->onLogout = [this] {
        closeAll();
        // The client clears its sign-in even when the service cannot be reached; the root
        // view then shows the sign-in screen by itself.
        launch(signOut(m_api, m_where.session), u"sign-out"_s);
    };
    menu->onLanguage = [this](AccountMenuEntry* anchor) { openLanguages(anchor); };
    menu->onSubmenu = [this](AccountMenuEntry* anchor, const AccountMenuRow& row) { openSubmenu(anchor, row); };
    PopupOptions options;
    // Only the bottom edge moves: a button 40 high with a gap of 4 gives an anchor 44 high, which
    // keeps the popup below it at a distance.
    options.anchorInWindow = anchorOf(this).adjusted(0, 0, 0, kMenuGap);
    options.name = u"accountMenu"_s;
    m_menu = menu;
    m_route = nav->openPopup(menu, options);
    connect(m_route, &Route::finished, this, [this] {
        m_route = nullptr;
        update();
    });
    update();
}

// Opens the language list as a further popup on the clicked entry and leaves the account menu open
// behind it. A list already open is kept, and choosing a language closes both before the language
// changes.
void AccountMenuButton::openLanguages(AccountMenuEntry* anchor)
{
    Navigator* nav = Navigator::of(this);
    if (!nav || m_languageRoute)
        return;
    auto* languages = new LanguageMenu;
    languages->onChosen = [this](const QString& code) {
        closeAll();
        AppLocale::instance().set(code, true);
    };
    PopupOptions options;
    options.anchorInWindow = anchorOf(anchor);
    options.name = u"languageMenu"_s;
    m_languages = languages;
    m_languageRoute = nav->openPopup(languages, options);
}

void AccountMenuButton::openSubmenu(AccountMenuEntry* anchor, const AccountMenuRow& row)
{
    Navigator* nav = Navigator::of(this);
    if (!nav || m_submenuRoute)
        return;
    // The rows are asked for at the opening, so they fit the session and hub of that moment. The
    // caller must pass a row that has a submenu, as AccountMenu does. A row named "help" gives a
    // popup named "helpMenu".
    auto* submenu = new AccountSubmenu(row.name + u"Menu"_s, row.submenu(m_where));
    submenu->onChosen = [this](const AccountMenuRow& chosen) {
        closeAll();
        if (chosen.open)
            chosen.open(this, m_api, m_where);
    };
    PopupOptions options;
    options.anchorInWindow = anchorOf(anchor);
    options.name = submenu->objectName();
    m_submenu = submenu;
    m_submenuRoute = nav->openPopup(submenu, options);
}

// Closes the popups opened from the menu before the menu they are anchored on. Each route is
// tested, since usually just one or two are open, and the final repaint removes the ring.
void AccountMenuButton::closeAll()
{
    if (m_submenuRoute)
        m_submenuRoute->close();
    if (m_languageRoute)
        m_languageRoute->close();
    if (m_route)
        m_route->close();
    update();
}

} // namespace kv
