/*
 * Shows a list of conversations beside the thread of the selected one. A ticker runs m_query at
 * intervals, its answers go into m_conversations, and rebuildList then makes the rows anew from
 * that state; typing in the search, a theme change and select lead to the same rebuild. select
 * also replaces the thread widget, which reports back through onChanged so that the list is
 * fetched again. In a narrow pane a bar takes the list's place and opens the same rows in a sheet,
 * and m_sheet and m_sheetRows are set while that sheet is in use. The coroutines hold the pane
 * through a QPointer and look at it again after a wait, because it may be gone by then.
 */
#include "features/messenger/ui/messenger_dossier_pane.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/logic/messenger_stamps.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "features/messenger/ui/messenger_people_picker.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/screen_action.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

namespace {

// Side in pixels of a row's avatar, single or stacked, so the titles beside them start at the same
// place.
constexpr int kRowAvatar = 38;

// One member: their avatar; two or more: the first two stacked, the second at the bottom right
// ringed by the surface so that it stands off the first.
class StackedAvatars : public QWidget {
public:
    StackedAvatars(MessengerAvatarPictures* pictures, const Json& first, const Json& second)
    {
        setFixedSize(kRowAvatar, kRowAvatar);
        auto* back =
            new MessengerAvatar(pictures, {.url = text(first, "avatar"), .name = nameOr(first), .size = 28}, this);
        back->move(0, 0);
        // Made after the back avatar, so Qt stacks it on top. Moved to 38 - 24 = 14, it covers 14
        // to 38 both ways and overlaps the first one, which ends at 28, by 14 pixels.
        m_front =
            new MessengerAvatar(pictures, {.url = text(second, "avatar"), .name = nameOr(second), .size = 24}, this);
        m_front->move(kRowAvatar - 24, kRowAvatar - 24);
    }
    // Static so that membersAvatar can use the same fallback for a single member, where no stack
    // is made.
    static QString nameOr(const Json& member)
    {
        const QString name = text(member, "name");
        return name.isEmpty() ? u"?"_s : name;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::current().surface(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(m_front->geometry()).adjusted(-1, -1, 1, 1));
    }

private:
    MessengerAvatar* m_front;
};

// Picks the picture by the number of members: none gives a "?", one a full-size avatar, and from
// two on the first two are stacked, so a third or fourth member is not drawn. The widget is made
// without a parent and goes to the row through its avatar option.
QWidget* membersAvatar(MessengerAvatarPictures* pictures, const Json& conversation)
{
    const auto members = objects(conversation, "members");
    if (members.empty())
        return new MessengerAvatar(pictures, {.name = u"?"_s, .size = kRowAvatar});
    if (members.size() == 1)
        return new MessengerAvatar(pictures, {.url = text(members.front(), "avatar"),
                                              .name = StackedAvatars::nameOr(members.front()),
                                              .size = kRowAvatar});
    return new StackedAvatars(pictures, members[0], members[1]);
}

} // namespace

// The order matters: select at the end runs rebuildList, which uses the search field, the rows,
// the compact bar and the thread holder, and refresh needs m_query. All of them must exist before
// those two calls.
MessengerDossierPane::MessengerDossierPane(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"MessengerDossierPane"_s);
    setAcceptDrops(true);
    m_pictures = new MessengerAvatarPictures(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const MessengerListColumn list =
        makeMessengerListColumn(this, u"messengerConversationSearch"_s, u"msgp.search_conv"_s);
    m_list = list.column;
    m_list->setObjectName(u"messengerConversationList"_s);
    m_list->setFixedWidth(kPaneListWidth);
    m_search = list.search;
    m_rows = list.rows;
    connect(m_search, &QLineEdit::textChanged, this, &MessengerDossierPane::rebuildList);
    row->addWidget(m_list);
    auto* right = new QVBoxLayout();
    m_compactBar = new QToolButton(this);
    m_compactBar->setObjectName(u"messengerCompactBar"_s);
    m_compactBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_compactBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_compactBar, &QToolButton::clicked, this, &MessengerDossierPane::openSheet);
    right->addWidget(m_compactBar);
    m_threadHolder = new QVBoxLayout();
    right->addLayout(m_threadHolder, 1);
    row->addLayout(right, 1);

    // Only the latest refresh's answer counts: a slow earlier one never brings back an old list.
    ApiClient* client = &m_api;
    // The query captures the client's address and a copy of the token, not the pane, so fetching
    // does not read the pane's members. The ApiClient has to outlive the pane.
    const DossierToken company = m_options.company;
    m_query = std::make_unique<LiveQuery<Json>>([client, company]() -> QCoro::Task<Json> {
        co_return co_await client->messenger().messengerConversations(company);
    });
    // An answer without a value leaves the conversations taken earlier in place, so a refresh that
    // brought nothing does not empty the list; the rows are made again in either case.
    connect(m_query.get(), &LiveQueryBase::changed, this, [this] {
        if (m_query->value())
            m_conversations.take(*m_query->value());
        rebuildList();
    });
    // A factory in the options can supply another clock; without one, qtTickers() returns the
    // default factory and the second pair of brackets calls it.
    m_ticker = m_options.tickers ? m_options.tickers() : qtTickers()();
    connect(m_ticker.get(), &Ticker::tick, this, &MessengerDossierPane::refresh);
    m_ticker->start(kRefreshEvery);
    // The rows take their colours in style sheets: a theme chosen while the pane is open makes
    // them again from the list already there (unread texts kept the former theme's ink).
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &MessengerDossierPane::rebuildList);
    // Opens the group conversation at once, with the list still empty. The refresh after it asks
    // for the first answer now rather than one ticker interval later.
    select(std::nullopt);
    refresh();
}

void MessengerDossierPane::refresh() { m_query->run(); }

// Switches the pane to a conversation by making a new thread view, even when the same one is
// chosen again. An empty id means the group conversation.
void MessengerDossierPane::select(std::optional<std::int64_t> conversation)
{
    m_selected = conversation;
    // deleteLater leaves the old thread alive until control is back in the event loop, so code of
    // its own that is still running can finish. Until then it shares the holder's layout with the
    // new one, while m_thread already points to the new one.
    if (m_thread)
        m_thread->deleteLater();
    MessengerThreadView::Options options;
    options.company = m_options.company;
    // The number is handed on as decimal text, 42 as "42". For the group conversation the option
    // keeps its default.
    if (conversation)
        options.conversation = QString::number(*conversation);
    options.dossierName = m_options.dossierName;
    options.onOpenFiled = m_options.onOpenFiled;
    options.tickers = m_options.tickers;
    options.session = m_options.session;
    // The thread keeps this callback, so it holds the pane weakly and does nothing once the pane
    // is gone. The list is refreshed first, then the pane's own owner is told; that callback is
    // optional, and calling an empty std::function would throw.
    QPointer<MessengerDossierPane> self(this);
    options.onChanged = [self] {
        if (!self)
            return;
        self->refresh();
        if (self->m_options.onChanged)
            self->m_options.onChanged();
    };
    m_thread = new MessengerThreadView(m_api, std::move(options), this);
    m_threadHolder->addWidget(m_thread);
    // Moves the highlight and the compact bar's title to the new choice without waiting for the
    // service.
    rebuildList();
}

// Fills one layout with the group row, the private section and its rows, for the pane's list and
// the sheet alike. The owner is the parent of the new widgets, and inSheet decides whether a click
// also closes the sheet. The layout is emptied first, so nothing may keep a pointer to a row
// across a call.
void MessengerDossierPane::fillList(QVBoxLayout* rows, QWidget* owner, bool inSheet)
{
    const Palette& palette = Palette::current();
    clearLayout(rows);
    // Inside the compact layout's sheet, a choice closes the sheet: a row after selecting, a new
    // private conversation before it starts.
    const auto chooseRow = [this, inSheet](std::optional<std::int64_t> id) {
        return [this, inSheet, id] {
            select(id);
            if (inSheet)
                closeSheet();
        };
    };
    const auto startPrivate = [this, inSheet] {
        if (inSheet)
            closeSheet();
        newPrivate();
    };
    const MessengerStamps stamps(Session::zoneOf(m_options.session), QLocale());
    // Taken once, so that the times in one list are all worded against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Makes one row and adds it at the end of the layout. The row pointer may be null, which gives
    // no time and an unread count of 0; a last_message that is not an object, such as a JSON null,
    // also leaves the time empty.
    const auto addRow = [&](const QString& name, const QString& title, const QString& subtitle, const Json* row,
                            QWidget* avatar, const QString& chip, bool selected, std::function<void()> open) {
        const Json* last = row ? json::at(*row, "last_message") : nullptr;
        auto* line = new MessengerListRow(
            {.title = title,
             .when = last && last->is_object() ? stamps.when(text(*last, "created_at"), now) : QString(),
             .subtitle = subtitle,
             .unread = row ? unreadOf(*row) : 0,
             .selected = selected,
             .avatar = avatar,
             .chip = chip},
            std::move(open), owner);
        line->setObjectName(name);
        rows->addWidget(line);
    };
    // The group row is made even when there is no group record: the avatar then has just the
    // dossier's name, and msgp.group_sub stands in for the preview, as it also does when the last
    // message gives an empty one. The search does not filter this row.
    const Json* group = m_conversations.group();
    const QString groupPreview = group ? lastMessagePreview(*group) : QString();
    addRow(u"messengerGroupRow"_s, Strings::of(u"msgp.group"_s),
           groupPreview.isEmpty() ? Strings::of(u"msgp.group_sub"_s) : groupPreview, group,
           new MessengerAvatar(
               m_pictures,
               {.url = group ? text(*group, "avatar") : QString(), .name = m_options.dossierName, .size = kRowAvatar}),
           QString(), !m_selected, chooseRow(std::nullopt));
    auto* sectionRow = new QWidget(owner);
    auto* sectionLine = new QHBoxLayout(sectionRow);
    sectionLine->setContentsMargins(8, 8, 4, 0);
    auto* section = new QLabel(Strings::of(u"msgp.private_section"_s).toUpper(), sectionRow);
    section->setTextFormat(Qt::PlainText);
    setTextColour(section, palette.inkMuted());
    sectionLine->addWidget(section, 1);
    if (m_conversations.privateEnabled()) {
        auto* add = new QToolButton(sectionRow);
        add->setObjectName(u"messengerNewPrivateIcon"_s);
        add->setIcon(makeIcon(u"add"_s, PaletteRole::accent));
        add->setToolTip(Strings::of(u"msgp.new_private"_s));
        add->setAutoRaise(true);
        connect(add, &QToolButton::clicked, this, startPrivate);
        sectionLine->addWidget(add);
    }
    rows->addWidget(sectionRow);
    const auto filtered = m_conversations.filtered(m_search->text());
    // An empty result has two causes with different wording: without a search there are no private
    // conversations to list, with one there is no match.
    if (filtered.empty()) {
        auto* none = new QLabel(
            Strings::of(m_search->text().isEmpty() ? u"msgp.no_private"_s : u"messenger.search_empty"_s), owner);
        none->setObjectName(u"messengerNoPrivate"_s);
        none->setTextFormat(Qt::PlainText);
        setTextColour(none, palette.inkMuted());
        rows->addWidget(none);
    }
    for (const Json* c : filtered) {
        const auto id = tolerantId(json::at(*c, "id"));
        QString subtitle = lastMessagePreview(*c);
        // A conversation without a preview shows its members' roles, joined by commas.
        if (subtitle.isEmpty())
            subtitle = PaneConversations::memberRoles(*c).join(u", "_s);
        // The test for an id comes first because two empty optionals compare equal: while the
        // group is selected, a record without a usable id would otherwise be highlighted along
        // with the group row.
        addRow(u"messengerPrivateRow"_s, text(*c, "title"), subtitle, c, membersAvatar(m_pictures, *c),
               Strings::of(u"msgp.private"_s), id && id == m_selected, chooseRow(id));
    }
    if (m_conversations.privateEnabled()) {
        auto* add = makeButton(u"messengerNewPrivate"_s, ButtonVariant::Outlined, owner);
        add->setText(Strings::of(u"msgp.new_private"_s));
        add->setIcon(makeIcon(u"lock"_s, PaletteRole::accent));
        connect(add, &QPushButton::clicked, this, startPrivate);
        rows->addWidget(add);
        // The sheet has a button of its own with the same text, so just the one in the pane's list
        // is recorded under this name.
        if (!inSheet)
            tracePlace(add, u"messenger new private"_s);
    }
}

// Brings the list, an open sheet and the compact bar in line with m_conversations, m_selected and
// the search text. The focus must be captured before fillList empties the layout and restored
// after the new rows exist.
void MessengerDossierPane::rebuildList()
{
    // The keyboard stays on the row it was on when the list is made again.
    const FocusPath focus = FocusPath::capture(m_list);
    fillList(m_rows, m_list, false);
    focus.restore(m_list);
    // m_sheetRows is a nested layout, so parentWidget gives the sheet's inner widget, the same
    // owner openSheet passed for the first filling.
    if (m_sheetRows)
        fillList(m_sheetRows, m_sheetRows->parentWidget(), true);
    const QString shown = m_selected ? m_conversations.selectedTitle(m_selected) : Strings::of(u"msgp.group"_s);
    // Counts unread messages outside the shown conversation, as those cannot be seen while the
    // list is hidden. The bar reads title, badge in brackets, then the msgp.conversations label;
    // at 0 the brackets are left out.
    const std::int64_t others = m_conversations.othersUnread(m_selected);
    m_compactBar->setText(shown + (others > 0 ? u"  ("_s + badgeText(others) + u")"_s : QString()) + u"   "_s
                          + Strings::of(u"msgp.conversations"_s));
    m_compactBar->setIcon(makeIcon(m_selected ? u"lock"_s : u"groups"_s, PaletteRole::accent));
    // An answer can change whether there are private conversations to offer, so the layout is
    // decided again here and not just on resizing.
    applyLayout();
}

// Does nothing when no navigator is found or a sheet is already open, so a second click on the bar
// does not stack another one.
void MessengerDossierPane::openSheet()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_sheet)
        return;
    auto* content = new QWidget;
    content->setObjectName(u"messengerConversationSheet"_s);
    // Three quarters of the window, but at least 200 pixels: a window 800 high gives 600, one 240
    // high would give 180 and gets 200.
    content->setFixedHeight(std::max(200, window()->height() * 3 / 4));
    auto* column = new QVBoxLayout(content);
    auto* search = new QLineEdit(content);
    search->setObjectName(u"messengerSheetSearch"_s);
    search->setPlaceholderText(Strings::of(u"msgp.search_conv"_s));
    search->addAction(makeIcon(u"search"_s, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    search->setText(m_search->text());
    // One query for the pane and its sheet: typing in either rebuilds both.
    connect(search, &QLineEdit::textChanged, m_search, &QLineEdit::setText);
    column->addWidget(search);
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* holder = new QVBoxLayout(inner);
    holder->setContentsMargins(0, 0, 0, 0);
    // The rows have a layout of their own inside the holder. Clearing it on a rebuild leaves the
    // stretch that keeps the rows at the top, and the search field above keeps its text and cursor
    // while the user types.
    m_sheetRows = new QVBoxLayout();
    holder->addLayout(m_sheetRows);
    holder->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    m_sheet = content;
    fillList(m_sheetRows, inner, true);
    DialogOptions options;
    options.name = u"messengerConversationSheet"_s;
    options.scrollControlled = true;
    QPointer<MessengerDossierPane> self(this);
    // Waits for the sheet to end, then clears both pointers, so rebuildList stops filling its rows
    // and openSheet can open a new one.
    launch(
        [self, navigator, content, options]() -> QCoro::Task<void> {
            co_await navigator->showSheet(content, options);
            if (self) {
                self->m_sheetRows = nullptr;
                self->m_sheet = nullptr;
            }
        },
        u"messenger: conversations sheet"_s);
}

// Closes the sheet after a choice made in it. The pointers are cleared before the navigator is
// asked, so a rebuild during the closing no longer fills the sheet's rows.
void MessengerDossierPane::closeSheet()
{
    if (!m_sheet)
        return;
    QWidget* sheet = m_sheet;
    m_sheetRows = nullptr;
    m_sheet = nullptr;
    Navigator* navigator = Navigator::of(sheet);
    const Route* route = navigator ? navigator->routeOf(sheet) : nullptr;
    // Without a route there is nothing of the sheet's to close, and a pop would take away some
    // other page.
    if (!route)
        return;
    // First removes what lies above the sheet, so that the pop after it closes the sheet itself.
    navigator->popUntil(route);
    navigator->pop();
}

void MessengerDossierPane::newPrivate()
{
    QPointer<MessengerDossierPane> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            Navigator* navigator = self ? Navigator::of(self) : nullptr;
            if (!navigator)
                co_return;
            ApiClient& api = self->m_api;
            // Copied before the first wait, then compared with the pane's token after the waits:
            // an answer that belongs to another dossier is dropped and not shown in this one.
            const DossierToken company = self->m_options.company;
            const auto ids = co_await MessengerPeoplePicker::pick(*navigator, api, company);
            // Closing the picker or choosing nobody ends here without a message.
            if (!self || !ids || ids->empty() || self->m_options.company != company)
                co_return;
            const std::vector<std::int64_t> people = *ids;
            // The step captures this coroutine's locals by reference; they live in its frame,
            // which is kept while it waits for runAction below.
            ActionStep step = [&]() -> QCoro::Task<void> {
                const Json answer = co_await api.messenger().messengerOpenPrivate(company, people);
                if (!self || self->m_options.company != company)
                    co_return;
                const Json* conversation = json::at(answer, "conversation");
                // An answer without a conversation or a usable id falls back to the group
                // conversation. The refresh is needed because the list still holds the former
                // answer, without the new conversation.
                self->select(conversation ? tolerantId(json::at(*conversation, "id")) : std::nullopt);
                self->refresh();
            };
            QObject* guard = self.data();
            const ActionResult outcome = co_await runAction(guard, nullptr, std::move(step));
            if (!self || outcome.done())
                co_return;
            // A refusal with the code read_only gets its own wording; other failures show the
            // message runAction produced.
            const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
            const bool readOnly = refusal && refusal->code == u"read_only"_s;
            MessageBar::show(self, readOnly ? Strings::of(u"msgp.read_only"_s) : outcome.message, kErrorBarColour,
                             std::chrono::seconds(4));
            // The conversation may have been opened before its answer went astray: the list shows it.
            if (outcome.unsure())
                self->refresh();
        },
        u"messenger: private conversation"_s);
}

void MessengerDossierPane::applyLayout()
{
    // Without private conversations to offer, the conversation alone.
    const bool single = !m_conversations.privateEnabled() && m_conversations.privates().empty();
    const bool wide = paneIsWide(width());
    m_list->setVisible(!single && wide);
    m_compactBar->setVisible(!single && !wide);
}

void MessengerDossierPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

// Qt sends the later leave and drop events just to a widget that accepted the entering drag, so a
// drag without URLs is left unaccepted and shows no invitation.
void MessengerDossierPane::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    if (m_thread)
        m_thread->setDropHovering(true);
}

void MessengerDossierPane::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (m_thread)
        m_thread->setDropHovering(false);
    QWidget::dragLeaveEvent(event);
}

// Qt sends no leave event after a drop, so the hovering state has to be ended here as well.
void MessengerDossierPane::dropEvent(QDropEvent* event)
{
    if (m_thread)
        m_thread->setDropHovering(false);
    // Local files only: an address dragged from a browser is no file to send.
    std::vector<PickedFile> files;
    // A dropped /tmp/a.pdf becomes the name a.pdf with the path /tmp/a.pdf.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back({.name = QFileInfo(url.toLocalFile()).fileName(), .path = url.toLocalFile()});
    if (m_thread && !files.empty())
        m_thread->addDropped(std::move(files));
    event->acceptProposedAction();
}

} // namespace kv
