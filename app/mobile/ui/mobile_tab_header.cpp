/*
 * Builds the top of a tab: a row with the account button, the beta mark and the actions, then the
 * title and subtitle. The account button reads the account store and the API client through the
 * shared environment, and fills itself again whenever the store reports a change. A click or a key
 * press on it ends in the environment's openAccountPanel callback, when one is set. The
 * environment is held by reference, so it must live longer than the button.
 */
#include "mobile/ui/mobile_tab_header.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "kit/controls/beta_badge.h"
#include "kit/controls/label_elider.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "mobile/logic/account_store.h"
#include "mobile/ui/home_entry.h"
#include "mobile/ui/mobile_kit.h"
#include "services/api_client.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// Shared by the account button's glass and the actions' glass, so the two match in one row.
constexpr int kButtonRadius = 24;
constexpr int kAvatarDiameter = 34;
constexpr int kChevron = 16;
constexpr int kTitleSize = 30;
} // namespace

MobileAccountButton::MobileAccountButton(const MobileHomeEnv& env, QWidget* parent) : QWidget(parent), m_env(env)
{
    setObjectName(u"mobileAccountButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(4, 4, 8, 4);
    row->setSpacing(4);
    m_avatar = new MobileInitialsAvatar(QString(), kAvatarDiameter, std::nullopt, content);
    row->addWidget(m_avatar);
    auto* chevron = new QLabel(content);
    setIconPixmap(chevron, u"expand_more", PaletteRole::inkMuted, kChevron);
    row->addWidget(chevron);
    m_badge = new MobileCountBadge(0, Palette::current().accent(), true, content);
    row->addWidget(m_badge);
    auto* glass = new MobileGlass(content, kButtonRadius, 10, std::nullopt, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(glass);
    setAccessibleName(Strings::of(u"mob.panel_open"_s));
    tracePlace(this, u"phone account button"_s);
    connect(&m_env.accounts, &AccountStore::changed, this, &MobileAccountButton::refresh);
    // The signal only tells of later changes, so the first fill is done here, once the avatar and
    // badge exist.
    refresh();
}

QString MobileAccountButton::initials() const { return m_avatar->text(); }
int MobileAccountButton::badgeCount() const { return m_badge->count(); }

// The initials come from the active saved account, else from the signed-in user, else a middle dot
// stands in. The avatar's key is the signed-in user's email even when the initials came from the
// store, and is absent when nobody is signed in.
void MobileAccountButton::refresh()
{
    const AccountStore& store = m_env.accounts;
    const std::optional<CurrentUser>& user = m_env.api.user();
    QString text = u"\u00b7"_s;
    if (const std::optional<SavedAccount> active = store.active())
        text = active->initials();
    else if (user)
        text = SavedAccount::fromUser(*user).initials();
    const std::optional<QString> key = user ? std::optional<QString>(user->email) : std::nullopt;
    m_avatar->setText(text, key);
    const std::size_t others = store.others().size();
    // The badge counts the accounts in total, so the active one is added to the others: one other
    // shows 2, three others show 4. With no others it gets 0, which shows no badge.
    m_badge->setCount(others > 0 ? int(others) + 1 : 0);
}

void MobileAccountButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be inside the button, so sliding off before letting go cancels the
    // tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_env.openAccountPanel)
        m_env.openAccountPanel(this);
    QWidget::mouseReleaseEvent(event);
}

void MobileAccountButton::keyPressEvent(QKeyEvent* event)
{
    // Gives the keyboard the same action as a tap. Other keys, and these two when no callback is
    // set, go on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && m_env.openAccountPanel) {
        m_env.openAccountPanel(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

MobileTabHeader::MobileTabHeader(const MobileHomeEnv& env, const QString& title, std::optional<QString> subtitle,
                                 std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"mobileTabHeader"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_account = new MobileAccountButton(env, this);
    row->addWidget(m_account);
    row->addWidget(new BetaBadge({}, this));
    row->addStretch();
    // Without actions no glass is made, so no empty pill is left at the right end of the row.
    if (!actions.empty()) {
        auto* group = new QWidget;
        auto* line = new QHBoxLayout(group);
        line->setContentsMargins(6, 2, 6, 2);
        // Adding an action to the layout makes the group its parent, so callers may pass widgets
        // without one.
        for (QWidget* action : actions)
            line->addWidget(action);
        row->addWidget(new MobileGlass(group, kButtonRadius, 10, std::nullopt, this));
    }
    column->addLayout(row);
    m_title = new QLabel(title, this);
    m_title->setObjectName(u"mobileTabTitle"_s);
    // Names are shown letter for letter: a title with angle brackets is not read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setPixelSize(kTitleSize);
    font.setWeight(QFont::ExtraBold);
    m_title->setFont(font);
    setTextRole(m_title, PaletteRole::ink);
    column->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(u"mobileTabSubtitle"_s);
    m_subtitle->setTextFormat(Qt::PlainText);
    setTextRole(m_subtitle, PaletteRole::inkMuted);
    // The firm's name, from the service: one line, cut with an ellipsis when too long.
    elideToWidth(m_subtitle);
    column->addWidget(m_subtitle);
    setSubtitle(std::move(subtitle));
}

void MobileTabHeader::setTitle(const QString& title) { m_title->setText(title); }

void MobileTabHeader::setSubtitle(std::optional<QString> subtitle)
{
    // None and the empty string become the same case here; hiding the label also takes its line
    // out of the layout.
    const QString text = subtitle.value_or(QString());
    setElidedText(m_subtitle, text);
    m_subtitle->setVisible(!text.isEmpty());
}

} // namespace kv
