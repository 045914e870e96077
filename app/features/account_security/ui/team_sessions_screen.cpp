/*
 * Shows the sign-ins of a firm's members as a single flat list and lets the user end one session
 * or sign a member out altogether. An answer from the service becomes a vector of lines, the model
 * holds them, and the delegate draws each one and turns clicks back into calls on the screen by
 * row number. Those calls launch coroutines that ask first, run the request with the page marked
 * busy, and then load the list again, so what is shown comes from the service and isn't patched
 * locally. Coroutines here can outlive the page, so they hold a QPointer to it and test that after
 * waiting, before they touch members.
 */
#include "features/account_security/ui/team_sessions_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/account_security/ui/security_parts.h"
#include "features/account_security/ui/security_questions.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/accounts.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTeamPageMaxWidth = 860;
constexpr int kLineIcon = 20;
constexpr int kLineFlag = 16;
// Side of the square that is both drawn and clickable; the icon inside is inset by 4 on each side,
// so it comes out 20 wide.
constexpr int kButton = 28;
constexpr int kTeamEventWidth = 420;

// Paints each line of the team's page; the end button of a line is its right end.
class TeamLineDelegate : public QStyledItemDelegate {
public:
    // The screen is the Qt parent as well as the data source. A view doesn't take ownership of its
    // delegate, so this parent is what deletes it, and m_screen stays valid as long as the
    // delegate is in use.
    explicit TeamLineDelegate(TeamSessionsScreen* screen) : QStyledItemDelegate(screen), m_screen(screen) {}

    // The heights must follow the vertical steps in paint(). A member line starts 10 below the
    // top, has three texts with gaps of 2 between them and keeps 10 below: 10 + 2 + 2 + 10 gives
    // the 24. For a session or history line it is 6 + 2 + 6 = 14. Change an offset in one place
    // and the other has to change too, or text is cut off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TeamLine& line = m_screen->model()->line(index.row());
        const int text = QFontMetrics(TextStyles::font(TextStyle::bodyMedium)).height();
        const int small = QFontMetrics(TextStyles::font(TextStyle::bodySmall)).height();
        switch (line.kind) {
        case TeamLine::Kind::member:
            return {option.rect.width(), text + 2 * small + 24};
        case TeamLine::Kind::session:
        case TeamLine::Kind::history:
            return {option.rect.width(), text + small + 14};
        case TeamLine::Kind::historyTitle:
            return {option.rect.width(), QFontMetrics(TextStyles::font(TextStyle::titleMedium)).height() + 24};
        // The two one-text kinds, sessionsLabel and noHistory: 4 above the text and 6 below.
        default:
            return {option.rect.width(), small + 10};
        }
    }

    // Shared by paint() and editorEvent() so that the drawn button and its click area agree. Both
    // must pass the row already narrowed by 8 on each side. For a narrowed row with left 8 and
    // width 400, right() is 407, so the button starts at x = 371.
    static QRect buttonRect(const QRect& row)
    {
        return {row.right() - kButton - 8, row.center().y() - kButton / 2, kButton, kButton};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TeamLine& line = m_screen->model()->line(index.row());
        const Palette& palette = Palette::current();
        // The view uses the same painter for its other rows, so the pen, brush, font and
        // antialiasing set here are undone by the restore() at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(8, 0, -8, 0);
        const QFont body = TextStyles::font(TextStyle::bodyMedium);
        const QFont small = TextStyles::font(TextStyle::bodySmall);
        const QColor muted = roleColour(palette, PaletteRole::inkMuted);
        // A member line opens a new group, so it gets a thin rule on top, except in the first row,
        // where there is nothing above to part it from.
        if (line.kind == TeamLine::Kind::member && index.row() > 0)
            p->fillRect(QRect(r.left(), r.top(), r.width(), 1), palette.border());
        int x = r.left();
        int y = r.top() + 6;
        if (line.kind == TeamLine::Kind::session || line.kind == TeamLine::Kind::history) {
            x += line.kind == TeamLine::Kind::session ? 16 : 0;
            const QRectF iconBox(x, r.center().y() - kLineIcon / 2.0, kLineIcon, kLineIcon);
            if (line.alarm)
                drawIcon(*p, iconBox, line.icon, toneColour(Tone::red));
            else
                drawIcon(*p, iconBox, line.icon, PaletteRole::inkMuted);
            x += kLineIcon + 10;
        }
        // Right limit for texts and tags. With the button at x = 371 it is 363, so nothing runs
        // under the button.
        const int right = line.canEnd ? buttonRect(r).left() - 8 : r.right();
        // Draws one text, shortened with an ellipsis if it is too wide, and moves y down to the
        // next line. Returns where the text ends, so that tags can follow it; for a shortened text
        // that is the right limit at most.
        auto textLine = [&](const QString& text, const QFont& font, const QColor& colour, int left) {
            p->setFont(font);
            p->setPen(colour);
            const QFontMetrics m(font);
            p->drawText(QRect(left, y, right - left, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        m.elidedText(text, Qt::ElideRight, right - left));
            const int width = std::min(m.horizontalAdvance(text), right - left);
            y += m.height() + 2;
            return left + width;
        };
        // Draws a row of tags from left to right, centred on a text line that begins at top and is
        // height tall. It takes top as a parameter because textLine has already moved y on by
        // then.
        auto tags = [&](const std::vector<SessionTag>& list, int left, int top, int height) {
            const QFont tagFont = TextStyles::font(TextStyle::labelSmall);
            const QFontMetrics m(tagFont);
            p->setFont(tagFont);
            for (const SessionTag& tag : list) {
                // A tag's own tone wins; without one, a primary tag takes the accent colour and
                // the others the muted ink. The ground is the same colour at 12% opacity.
                const QColor colour =
                    tag.tone ? toneColour(*tag.tone)
                             : roleColour(palette, tag.primary ? PaletteRole::accent : PaletteRole::inkMuted);
                QColor ground = colour;
                ground.setAlphaF(0.12);
                const int w = m.horizontalAdvance(tag.text) + 12;
                // The first tag that doesn't fit ends the row: it and those after it are left out,
                // not shortened.
                if (left + w > right)
                    break;
                const QRectF box(left, top + (height - m.height() - 2) / 2.0, w, m.height() + 2);
                p->setPen(Qt::NoPen);
                p->setBrush(ground);
                p->drawRoundedRect(box, 6, 6);
                p->setPen(colour);
                p->drawText(box, Qt::AlignCenter, tag.text);
                left += w + 6;
            }
        };
        switch (line.kind) {
        case TeamLine::Kind::member: {
            y += 4;
            // Kept before textLine moves y, since the tags belong beside the title and not beside
            // the subtitle.
            const int top = y;
            const int end = textLine(line.title, weighted(body), palette.ink(), x);
            tags(line.tags, end + 8, top, QFontMetrics(body).height());
            textLine(line.subtitle, small, palette.ink(), x);
            textLine(line.detail, small, muted, x);
            break;
        }
        case TeamLine::Kind::sessionsLabel:
        case TeamLine::Kind::noHistory:
            y = r.top() + 4;
            textLine(line.title, small, muted, x);
            break;
        case TeamLine::Kind::historyTitle:
            y = r.top() + 14;
            textLine(line.title, TextStyles::font(TextStyle::titleMedium), palette.ink(), x);
            break;
        // Session and history lines: the title, then a second line with the flag, the subtitle and
        // the badges.
        default: {
            y = r.top() + 6;
            textLine(line.title, body, palette.ink(), x);
            int left = x;
            const int top = y;
            // Without a usable country code the subtitle starts right under the title; with one it
            // moves 22 to the right, 16 for the flag and 6 for the gap.
            if (flagCode(line.country)) {
                CountryFlag flag(line.country.trimmed(), kLineFlag, 3);
                // The flag is a widget that no layout ever sizes, so it needs its size set before
                // grab() renders it to a pixmap.
                flag.resize(flag.sizeHint());
                p->drawPixmap(left, top + 2, flag.grab());
                left += kLineFlag + 6;
            }
            const int end = textLine(line.subtitle, small, muted, left);
            tags(line.badges, end + 8, top, QFontMetrics(small).height());
            break;
        }
        }
        if (line.canEnd) {
            const QRect button = buttonRect(r);
            // Busy only greys the icon here. A click still reaches endAt(), which ignores it while
            // busy.
            const bool enabled = !m_screen->busy();
            drawIcon(*p, QRectF(button).adjusted(4, 4, -4, -4), u"logout", enabled ? palette.ink() : muted);
        }
        p->restore();
    }

    // Acts on release of the left button. The end button is tested first, so on a line that has
    // one it wins over opening the details. The other clicks return false and are left to the
    // view.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const TeamLine& line = m_screen->model()->line(index.row());
        // The same narrowing by 8 as in paint(); without it the click area would sit 8 to the
        // right of the drawn icon.
        if (line.canEnd && buttonRect(option.rect.adjusted(8, 0, -8, 0)).contains(mouse->position().toPoint())) {
            m_screen->endAt(index.row());
            return true;
        }
        if (line.kind == TeamLine::Kind::history) {
            m_screen->openAt(index.row());
            return true;
        }
        return false;
    }

private:
    static QFont weighted(QFont font)
    {
        font.setWeight(QFont::DemiBold);
        return font;
    }
    TeamSessionsScreen* m_screen;
};

} // namespace

// Replaces everything with a model reset, so row numbers and indexes taken before it no longer
// mean the same line. Code that waits must carry ids or copies, not rows.
void TeamLinesModel::setLines(std::vector<TeamLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

// A flat list: a valid parent is one of the lines, and lines have no children.
int TeamLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

// The delegate paints straight from the lines, so this serves what the painting can't: text for
// assistive tools, joined as "title · subtitle", and the tooltip. The tooltip applies to the whole
// line, not just to its button.
QVariant TeamLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TeamLine& line = m_lines[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return line.subtitle.isEmpty() ? line.title : line.title + u" · "_s + line.subtitle;
    if (role == Qt::ToolTipRole && line.canEnd)
        return Strings::of(line.kind == TeamLine::Kind::member ? u"ss.team.sign_out"_s : u"ss.team.revoke"_s);
    return {};
}

// Builds the page with the list hidden, so only the state text shows until a first load succeeds.
// The firm is kept because each request names it.
TeamSessionsScreen::TeamSessionsScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(scope), m_firm(std::move(firm))
{
    setObjectName(u"teamSessionsScreen"_s);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    const int margin = Spacing::page();
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(Spacing::gap());
    QHBoxLayout* header = pageHeader(this, u"ss.team.title"_s, [this] { leave(); });
    QToolButton* refresh = iconButton(u"teamSessionsRefresh"_s, u"refresh", Strings::of(u"common.retry"_s));
    connect(refresh, &QToolButton::clicked, this, &TeamSessionsScreen::reload);
    header->addWidget(refresh);
    outer->addLayout(header);
    auto* help = styledLabel(Strings::of(u"ss.team.open_help"_s), TextStyle::bodySmall);
    help->setWordWrap(true);
    setTextRole(help, PaletteRole::inkMuted);
    outer->addWidget(help);
    m_state = styledLabel(QString(), TextStyle::bodyMedium);
    m_state->setObjectName(u"teamSessionsState"_s);
    // The label also shows failure texts, and plain text keeps characters such as "<" in them from
    // being read as markup.
    m_state->setTextFormat(Qt::PlainText);
    m_state->setAlignment(Qt::AlignHCenter);
    m_state->setWordWrap(true);
    outer->addWidget(m_state);
    m_model = new TeamLinesModel(this);
    m_list = new QListView;
    m_list->setObjectName(u"teamSessionsList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TeamLineDelegate(this));
    // Line heights differ by kind, so the view has to ask sizeHint() for each line rather than
    // reuse the first height.
    m_list->setUniformItemSizes(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMaximumWidth(kTeamPageMaxWidth);
    m_list->setMouseTracking(true);
    m_list->hide();
    // As wide as the window lets it up to its maximum, centred.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    // The factor of 100 against 1 gives the list nearly all the width until it reaches its
    // maximum. With 1000 available it stops at 860, and the stretches share the rest, about 70 on
    // each side.
    centre->addWidget(m_list, 100);
    centre->addStretch(1);
    outer->addLayout(centre, 1);
    QPointer<TeamSessionsScreen> self(this);
    // Queued, so the first load starts from the event loop, after the constructor has returned.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->reload();
        },
        Qt::QueuedConnection);
}

void TeamSessionsScreen::reload() { launch(load(), u"team sessions"_s); }

// Fetches the team's sessions and swaps the lines in only on success. Calls may overlap, through
// the refresh button or after an action; the newest one wins.
QCoro::Task<void> TeamSessionsScreen::load()
{
    QPointer<TeamSessionsScreen> self(this);
    // Each call takes the next number. If calls 1 and 2 are both waiting, the answer to 1 finds
    // m_generation at 2 and is dropped, its failure included, even if it arrives last.
    const int generation = ++m_generation;
    if (!m_loaded)
        m_state->setText(Strings::of(u"ss.team.loading"_s));
    Json answer;
    QString failure;
    try {
        answer = co_await m_api.security().teamSessions(m_firm);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // self comes first because m_generation is a member and can't be read once the page is gone.
    if (!self || generation != m_generation)
        co_return;
    if (!failure.isEmpty()) {
        // A failed reload keeps the page as it was.
        if (!m_loaded)
            m_state->setText(failure);
        co_return;
    }
    m_model->setLines(teamLines(answer));
    m_loaded = true;
    m_state->hide();
    m_list->show();
}

// The end buttons are painted, not widgets, so they can't be disabled; the viewport is repainted
// for the delegate to pick the new colour.
void TeamSessionsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_list->viewport()->update();
}

// Takes a row from the delegate and checks it again, as well as busy, so a call with a bad row
// does nothing. The coroutines get ids and a name by value and so don't depend on the model while
// they wait.
void TeamSessionsScreen::endAt(int row)
{
    if (m_busy || row < 0 || row >= m_model->rowCount())
        return;
    const TeamLine& line = m_model->line(row);
    if (!line.canEnd)
        return;
    if (line.kind == TeamLine::Kind::member)
        launch(signOutMember(line.memberId, line.memberName), u"sign out a member"_s);
    else
        launch(revoke(line.sessionId), u"end a team session"_s);
}

// Works while busy too, since it only shows details. showEvent() takes the event by value, so a
// reload behind the open dialog doesn't affect what it shows.
void TeamSessionsScreen::openAt(int row)
{
    if (row < 0 || row >= m_model->rowCount() || !m_model->line(row).event)
        return;
    launch(showEvent(*m_model->line(row).event), u"team sign-in details"_s);
}

// Ends one session after a confirmation; a refusal ends it here with nothing sent. The page isn't
// marked busy while the question is open, only through the switch given to runAction().
QCoro::Task<void> TeamSessionsScreen::revoke(std::int64_t session)
{
    QPointer<TeamSessionsScreen> self(this);
    const QString name = u"teamRevokeQuestion"_s;
    const QString title = Strings::of(u"ss.team.revoke"_s);
    const QString text = Strings::of(u"ss.team.revoke_help"_s);
    const QString icon = u"logout"_s;
    // The title is passed twice: as the question's heading and as the label of the confirming
    // button.
    const bool yes = co_await confirmSecurityAction(this, name, title, text, title, icon);
    if (!self || !yes)
        co_return;
    // Tests self on each call, because the switch may be turned off after the page has gone.
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setBusy(on);
    };
    ActionStep step = [this, session]() -> QCoro::Task<void> {
        co_await m_api.security().revokeTeamSession(m_firm, session);
    };
    const ActionResult result = co_await runAction(this, busy, step);
    if (!self)
        co_return;
    if (!result.done()) {
        securityFailed(this, result.message);
        co_return;
    }
    securityDone(this, Strings::plural(u"ss.team.done"_s, 1, {{u"count"_s, u"1"_s}}));
    // Fetches the list again instead of removing the line, so the page shows what the service now
    // holds.
    co_await load();
}

// Like revoke(), but for a member's sessions at once, with the member's name in the question and
// the number of ended sessions in the message.
QCoro::Task<void> TeamSessionsScreen::signOutMember(std::int64_t member, QString name)
{
    QPointer<TeamSessionsScreen> self(this);
    const StringArgs who{{u"name"_s, name}};
    const QString title = Strings::of(u"ss.team.sign_out_title"_s, who);
    const QString help = Strings::of(u"ss.team.sign_out_help"_s, who);
    const QString question = u"teamSignOutQuestion"_s;
    const QString label = Strings::of(u"ss.team.sign_out"_s);
    const QString icon = u"logout"_s;
    const bool yes = co_await confirmSecurityAction(this, question, title, help, label, icon);
    if (!self || !yes)
        co_return;
    // Filled in by the step through a reference. That holds because this coroutine's frame, where
    // the number lives, stays suspended until runAction() is finished.
    std::int64_t ended = 0;
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setBusy(on);
    };
    ActionStep step = [this, member, &ended]() -> QCoro::Task<void> {
        ended = co_await m_api.security().signOutTeamMember(m_firm, member);
    };
    const ActionResult result = co_await runAction(this, busy, step);
    if (!self)
        co_return;
    if (!result.done()) {
        securityFailed(this, result.message);
        co_return;
    }
    // The number goes in twice: as a value to choose the plural form and as text to fill in. With
    // 3 ended sessions, the form for 3 is chosen and "3" is put in it.
    securityDone(this, Strings::plural(u"ss.team.done"_s, ended, {{u"count"_s, QString::number(ended)}}));
    co_await load();
}

// Shows one sign-in event in a dialog with a single answer, whose result isn't used. If the page
// is under no navigator, nothing opens.
QCoro::Task<void> TeamSessionsScreen::showEvent(Json event)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"teamEventDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"devices", PaletteRole::accent));
    // The title's key is built from the event's own word: "login" would look up
    // "da.history.login". The field is read only if the event is a JSON object.
    const Json* word = event.is_object() ? json::at(event, "event") : nullptr;
    dialog->setTitle(Strings::of(u"da.history."_s + (word ? json::textOf(word) : QString())));
    auto* details = styledLabel(sessionDetails(event), TextStyle::bodySmall);
    details->setObjectName(u"teamEventDetails"_s);
    details->setTextFormat(Qt::PlainText);
    details->setWordWrap(true);
    // The fixed width gives the wrapped text a definite line length, so the dialog grows in height
    // and not in width.
    details->setFixedWidth(kTeamEventWidth);
    dialog->setContent(details);
    dialog->addAnswer(Strings::of(u"common.close"_s), u"teamEventClose"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"teamEventDialog"_s;
    (void)co_await nav->showDialog(dialog, options);
}

// Keys that don't close the page go on to the base class, which lets them pass to the parent
// widget.
void TeamSessionsScreen::keyPressEvent(QKeyEvent* event)
{
    if (!closePageOnEscape(this, event))
        QWidget::keyPressEvent(event);
}

void TeamSessionsScreen::leave() { closePage(this); }

} // namespace kv
