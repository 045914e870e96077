/*
 * Lists the firm's dossiers with their conversations and opens the chosen one, beside the list in
 * a wide window or on a page of its own in a phone-sized one. The constructor, the timer and the
 * panes call refresh(); a good answer replaces m_items, and rebuild() makes the rows from these,
 * the search text, the page count and the selection. applyLayout() then decides what is visible at
 * the present width. A failed load leaves m_items alone, so rows already there stay.
 */
#include "features/messenger/ui/messenger_inbox_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/logic/messenger_stamps.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "shell/page_bar.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

// The company and the name are copied into their own members first and moved into m_initial last.
// Members are initialised in the order the class declares them, so m_initial must stay declared
// after both.
MessengerInboxScreen::MessengerInboxScreen(ApiClient& api, Session* session, std::optional<QString> initialCompany,
                                           QString initialName, TickerFactory tickers, QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session), m_initialCompany(initialCompany), m_initialName(initialName),
      m_initial(std::move(initialCompany), std::move(initialName)), m_tickers(std::move(tickers))
{
    setObjectName(u"MessengerInboxScreen"_s);
    m_pictures = new MessengerAvatarPictures(this);
    auto* column = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout();
    auto* leaveButton = makeButton(u"messengerInboxLeave"_s, ButtonVariant::Text, this);
    leaveButton->setIcon(makeIcon(u"arrow_back"_s, PaletteRole::ink));
    leaveButton->setToolTip(Strings::of(u"dbar.back"_s));
    leaveButton->setAccessibleName(Strings::of(u"dbar.back"_s));
    connect(leaveButton, &QPushButton::clicked, this, &MessengerInboxScreen::leave);
    titleRow->addWidget(leaveButton);
    auto* title = new QLabel(Strings::of(u"messenger.title"_s), this);
    title->setObjectName(u"messengerInboxTitle"_s);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    auto* row = new QHBoxLayout();
    m_body = row;
    const MessengerListColumn list =
        makeMessengerListColumn(this, u"messengerInboxSearch"_s, u"messenger.search_dossier"_s);
    m_listColumn = list.column;
    m_search = list.search;
    m_rows = list.rows;
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // A new search begins at the first page again, else a count grown by the more button would
        // carry over to it.
        m_shownRows = kInboxPage;
        rebuild();
    });
    row->addWidget(m_listColumn);
    m_right = new QVBoxLayout();
    m_pick = new QLabel(Strings::of(u"messenger.pick_dossier"_s), this);
    m_pick->setObjectName(u"messengerPickDossier"_s);
    m_pick->setAlignment(Qt::AlignCenter);
    setTextColour(m_pick, Palette::current().inkMuted());
    m_right->addWidget(m_pick, 1);
    row->addLayout(m_right, 1);
    column->addLayout(row, 1);

    // Only the latest answer counts: a slow earlier one never puts back counts already fallen.
    ApiClient* client = &m_api;
    m_query = std::make_unique<LiveQuery<Json>>(
        [client]() -> QCoro::Task<Json> { co_return co_await client->messenger().messengerInbox(); });
    // A state that is still loading is skipped, so the rows stay during a poll. They are built
    // from the new items before the initial dossier is opened; in a wide window open() then
    // rebuilds them to mark the selection.
    connect(m_query.get(), &LiveQueryBase::changed, this, [this] {
        if (m_query->loading())
            return;
        m_loading = false;
        if (m_query->value() && !m_query->error()) {
            m_items = objects(*m_query->value(), "items");
            m_error.clear();
        } else if (m_query->error()) {
            m_error = failureText(m_query->error());
        }
        rebuild();
        if (const auto row = m_initial.takeAfterLoad(m_items))
            open(*row);
    });
    m_ticker = m_tickers ? m_tickers() : qtTickers()();
    connect(m_ticker.get(), &Ticker::tick, this, &MessengerInboxScreen::refresh);
    m_ticker->start(kRefreshEvery);
    // The rows and the hint take their colours in style sheets: a theme chosen while the inbox
    // is open colours them again from the rows already there.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        setTextColour(m_pick, Palette::current().inkMuted());
        rebuild();
    });
    rebuild();
    refresh();
}

void MessengerInboxScreen::refresh() { m_query->run(); }

// row may belong to the click handler of a list row, which rebuild() clears away. All that is
// needed from it is therefore read before rebuild() runs.
void MessengerInboxScreen::open(const Json& row)
{
    const DossierToken company{text(row, "company")};
    if (Responsive::isPhone(this)) {
        openOnPage(company, text(row, "name"));
        return;
    }
    // Choosing the dossier already open keeps its pane and the state in it; another one replaces
    // it. The old pane is deleted from the event loop, not during this call.
    const bool same = m_selected == company.text() && m_pane;
    m_selected = company.text();
    if (!same) {
        if (m_pane)
            m_pane->deleteLater();
        m_pane = makePane(company, text(row, "name"), this);
        m_right->addWidget(m_pane, 1);
    }
    rebuild();
}

// A pane on a pushed page has that page as its parent, so it may outlive the inbox; hence the
// guarded pointer in onChanged.
MessengerDossierPane* MessengerInboxScreen::makePane(const DossierToken& company, const QString& name, QWidget* parent)
{
    // The pane tells the inbox of every change in its conversation, also from a page pushed
    // over it, so the counts follow reading and sending without waiting for the timer.
    QPointer<MessengerInboxScreen> self(this);
    return new MessengerDossierPane(m_api,
                                    {.company = company,
                                     .dossierName = name,
                                     .onChanged =
                                         [self] {
                                             if (self)
                                                 self->refresh();
                                         },
                                     .tickers = m_tickers,
                                     .session = m_session},
                                    parent);
}

void MessengerInboxScreen::openOnPage(const DossierToken& company, const QString& name)
{
    Navigator* nav = Navigator::of(this);
    // The page below is made without a parent, so this return has to come first or nothing would
    // delete it.
    if (!nav)
        return;
    auto* page = new QWidget;
    page->setObjectName(u"messengerInboxDossierPage"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makePageBar(page, name, m_session).bar);
    column->addWidget(makePane(company, name, page), 1);
    nav->open(RouteKind::page, page, {.name = u"messengerInboxDossier"_s});
}

void MessengerInboxScreen::rebuild()
{
    const Palette& palette = Palette::current();
    const auto visible = inboxVisible(m_items, m_search->text());
    const MessengerStamps stamps(Session::zoneOf(m_session), QLocale());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each poll's answer comes here: the rows stay while they would show the same.
    const auto shown = std::min<std::size_t>(visible.size(), static_cast<std::size_t>(m_shownRows));
    const auto page = std::span(visible).first(shown);
    ShownLook look;
    look << std::int64_t(m_loading ? 1 : 0) << m_error << std::int64_t(m_items.empty() ? 1 : 0)
         << std::int64_t(visible.size()) << std::int64_t(shown);
    // The time text goes in beside the record because it depends on `now` and can change while the
    // record doesn't. The selection is added because it isn't part of the record either.
    for (const Json* row : page) {
        const Json* last = json::at(*row, "last_message");
        look << *row << (last && last->is_object() ? stamps.when(text(*last, "created_at"), now) : QString())
             << std::int64_t(m_selected == text(*row, "company") ? 1 : 0);
    }
    if (look.isShownIn(m_shownAs)) {
        // Needed even with unchanged rows: selecting a dossier that is not among the rows shown
        // alters none of them, yet the pane and the hint must switch.
        applyLayout();
        return;
    }
    // A poll or a choice makes the rows again: the keyboard stays on the row it was on.
    const FocusPath focus = FocusPath::capture(m_listColumn);
    clearLayout(m_rows);
    const auto message = [&](const QString& value) {
        auto* label = new QLabel(value, m_listColumn);
        label->setObjectName(u"messengerInboxMessage"_s);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        setTextColour(label, palette.inkMuted());
        m_rows->addWidget(label);
    };
    // At most one message: loading before the first answer, an error when there are no items to
    // show, or the empty text, which a search without matches gets as well. With items at hand an
    // error gives way to them.
    if (m_loading)
        message(QStringLiteral("…"));
    else if (!m_error.isEmpty() && m_items.empty())
        message(m_error);
    else if (visible.empty())
        message(Strings::of(u"messenger.inbox_empty"_s));
    for (const Json* row : page) {
        const QString company = text(*row, "company");
        const Json* last = json::at(*row, "last_message");
        // Copied for the click handler, since the pointers in visible go stale once the next
        // answer replaces m_items.
        const Json copy = *row;
        auto* line = new MessengerListRow(
            {.title = text(*row, "name"),
             .when = last && last->is_object() ? stamps.when(text(*last, "created_at"), now) : QString(),
             .subtitle = lastMessagePreview(*row),
             .initialsOf = {},
             .unread = unreadOf(*row),
             .selected = m_selected == company,
             .avatar = new MessengerAvatar(
                 m_pictures, {.url = text(*row, "icon_url").isEmpty() ? text(*row, "logo_url") : text(*row, "icon_url"),
                              .name = text(*row, "name"),
                              .initials = {},
                              .size = 40}),
             .chip = {}},
            [this, copy] { open(copy); }, m_listColumn);
        line->setObjectName(u"messengerInboxRow-"_s + company);
        m_rows->addWidget(line);
        tracePlace(line, u"messenger inbox row "_s + company);
    }
    if (shown < visible.size()) {
        auto* more = makeButton(u"messengerInboxMore"_s, ButtonVariant::Text, m_listColumn);
        // The last page may be short, so the label counts what will really be added: 15 if 15
        // remain and kInboxPage is larger.
        const auto next = std::min<std::size_t>(visible.size() - shown, kInboxPage);
        more->setText(Strings::plural(u"messenger.inbox_more"_s, qint64(next), {{u"n"_s, QString::number(next)}}));
        connect(more, &QPushButton::clicked, this, [this] {
            // Read before the count grows. Rows take the layout's places from 0, so with 30 shown
            // the button stood at place 30, and after rebuild() that place holds the first new
            // row.
            const int firstNew = m_shownRows;
            m_shownRows += kInboxPage;
            rebuild();
            // The keyboard goes on to the first row of the new page, where the button stood.
            if (QLayoutItem* item = m_rows->itemAt(firstNew); item && item->widget())
                item->widget()->setFocus(Qt::OtherFocusReason);
        });
        m_rows->addWidget(more, 0, Qt::AlignHCenter);
        tracePlace(more, u"messenger inbox more"_s);
    }
    focus.restore(m_listColumn);
    applyLayout();
}

void MessengerInboxScreen::applyLayout()
{
    const bool wide = !Responsive::isPhone(this);
    const bool chosen = m_selected && inboxChosen(m_items, m_selected, m_initialCompany, m_initialName);
    // A selection that inboxChosen() doesn't accept loses its pane. deleteLater() leaves the pane
    // alive for the moment, so the setVisible() call below still hides it at once.
    if (m_selected && !chosen && m_pane)
        m_pane->deleteLater();
    m_listColumn->setFixedWidth(wide ? kInboxListWidth : QWIDGETSIZE_MAX);
    m_listColumn->setMaximumWidth(wide ? kInboxListWidth : QWIDGETSIZE_MAX);
    // setFixedWidth() sets minimum and maximum alike, so in a narrow window the minimum has to go
    // back to 0 or the column would demand the largest possible width.
    m_listColumn->setMinimumWidth(wide ? kInboxListWidth : 0);
    // The side holds nothing in a narrow window: the list takes the whole width.
    m_body->setStretchFactor(m_listColumn, wide ? 0 : 1);
    m_body->setStretchFactor(m_right, wide ? 1 : 0);
    // Narrow: the list alone over the whole width; a dossier opens on a page of its own.
    m_pick->setVisible(wide && !chosen);
    if (m_pane)
        m_pane->setVisible(wide && chosen);
}

void MessengerInboxScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MessengerInboxScreen::leave()
{
    // Closes the screen only when it stands on a page route; on another kind of route, or without
    // a navigator, nothing happens.
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this); route && route->kind() == RouteKind::page)
            route->close();
}

void MessengerInboxScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rows are not made again: crossing the phone width resizes the list and hides or brings
    // back the pane of a chosen dossier, which stays alive while hidden.
    applyLayout();
}

} // namespace kv
