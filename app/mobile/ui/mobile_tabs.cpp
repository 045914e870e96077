/*
 * Fills the three tabs of the phone home, which share one scrolling column: a fixed top with
 * header and field, and a body made again from the data hub. Typing, hub changes and theme changes
 * lead to a tab's rebuild, as do the chips where there are some. It clears the body through a
 * BodyRemake and adds a spinner, an empty notice or the rows. The top stays, so the field keeps
 * its text and cursor while the list under it changes. Taps on dossiers push a page on the
 * navigator, and taps on conversations open a thread.
 */
#include "mobile/ui/mobile_tabs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "features/workspace/logic/workspace_screens.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "mobile/logic/mobile_search.h"
#include "mobile/ui/mobile_dossier_page.h"
#include "mobile/ui/mobile_home.h"
#include "mobile/ui/mobile_home_parts.h"
#include "mobile/ui/mobile_kit.h"
#include "shell/compliance_door.h"
#include "shell/feature_registry.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace size = mobile_home_size;

// The column has two parts: m_top is filled once by the tab's constructor, m_body is emptied and
// filled at each rebuild. Keep anything that must survive a rebuild in the top.
MobileTabColumn::MobileTabColumn(MobileHome& home, int clearance, QWidget* parent) : QScrollArea(parent), m_home(home)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(u"mobileTabContent"_s);
    content->setAutoFillBackground(false);
    // Neither the viewport nor the content paints a background, so what lies behind the column
    // shows through.
    viewport()->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(size::sideMargin, size::sideMargin, size::sideMargin, 0);
    col->setSpacing(size::gap);
    m_top = new QVBoxLayout;
    m_top->setSpacing(size::gap);
    // The body on a widget of its own: the keyboard's place in it is kept across its remakes.
    m_bodyHolder = new QWidget(content);
    m_bodyHolder->setObjectName(u"mobileTabBody"_s);
    m_body = new QVBoxLayout(m_bodyHolder);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(size::gap);
    col->addLayout(m_top);
    col->addWidget(m_bodyHolder);
    // The stretch keeps a short body at the top. The clearance after it is empty room at the end
    // of the scroll, so the last row can be moved up clear of what floats over the bottom edge.
    col->addStretch(1);
    col->addSpacing(clearance);
    setWidget(content);
    // The rows take the presses first: the filter sees them on their way through the content.
    content->installEventFilter(this);
    viewport()->installEventFilter(this);
}

// Turns a downward drag from the top of the list into onPull. The event goes on to the base class
// in every case, so rows still get their taps. The mouse cast is read only in the press and move
// cases, where the event is a mouse event.
bool MobileTabColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (onPull) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A pull can start only with the list at its top; a drag that begins further down and
            // reaches the top on the way does not count.
            if (verticalScrollBar()->value() == 0)
                m_pullFrom = int(mouse->globalPosition().y());
            break;
        case QEvent::MouseMove:
            // Global positions are compared, so it makes no difference which widget reports the
            // move. From a press at y 200 the pull fires once y reaches 200 plus kPullDistance; an
            // upward drag gives a negative difference and never fires.
            if (m_pullFrom && mouse->globalPosition().y() - *m_pullFrom >= kPullDistance) {
                // Reset before the call, so one drag pulls once however far it goes on, even
                // though two watched widgets may report it.
                m_pullFrom.reset();
                onPull();
            }
            break;
        case QEvent::MouseButtonRelease:
            m_pullFrom.reset();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Lives for the length of one rebuild: the constructor empties the body, the destructor shows what
// was added and puts the focus back. Whether the focus was in the body has to be asked before the
// clearing, because afterwards the focused row is gone.
MobileTabColumn::BodyRemake::BodyRemake(MobileTabColumn& column, QWidget* field)
    : m_column(column), m_field(field), m_inBody(column.m_bodyHolder->isAncestorOf(QApplication::focusWidget()))
{
    // The focus keeper is set up before the rows are cleared, while there is still a place to
    // note.
    m_keep.emplace(column.m_focus, &column, std::initializer_list<QWidget*>{column.m_bodyHolder});
    clearLayout(column.m_body);
}

// Runs on each return path of a rebuild, so early returns with a spinner or a notice need no code
// of their own for this.
MobileTabColumn::BodyRemake::~BodyRemake()
{
    // The new rows are shown before the keeper is released, since a widget that is still hidden
    // cannot take the focus. Swapping the two lines would lose the keyboard's place.
    showAddedNow(m_column.m_body);
    m_keep.reset();
    // While the hub answers, the body shows its spinner: the place waits for the rows to come back.
    if (m_inBody && !QApplication::focusWidget() && m_field && !m_column.m_home.data().loading())
        m_field->setFocus(Qt::OtherFocusReason);
}

namespace {

QToolButton* headerButton(QStringView icon, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(makeIcon(icon, PaletteRole::ink));
    b->setIconSize({22, 22});
    b->setToolTip(tip);
    // The button has only an icon, so the tip also serves as its name for screen readers.
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    return b;
}

void addCentred(QVBoxLayout* body, QWidget* w) { body->addWidget(w, 0, Qt::AlignHCenter); }

} // namespace

// ---- dossiers ------------------------------------------------------------------------------

MobileDossiersTab::MobileDossiersTab(MobileHome& home, std::function<void()> onSearch, QWidget* parent)
    : MobileTabColumn(home, size::tabBarClearance, parent), m_onSearch(std::move(onSearch))
{
    setObjectName(u"mobileDossiersTab"_s);
    m_field = mobileSearchField(Strings::of(u"mob.dossiers_filter_hint"_s), icon::search.toString(), false);
    m_field->setObjectName(u"mobileDossiersFilter"_s);
    // Connected before the header, badge and tiles exist, which rebuild needs; so the constructor
    // must not change the field's text before its end.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        rebuild();
    });
    m_chips = new MobileChips(
        {Strings::of(u"mob.filter_all"_s), Strings::of(u"mob.filter_unread"_s), Strings::of(u"mob.filter_documents"_s)},
        0, [this](int i) {
            m_home.selectionClick();
            // The chip's index is cast straight to the filter, so the order of the labels must
            // follow the order of DossierFilter: index 0 is all.
            m_filter = DossierFilter(i);
            rebuild();
        });
    m_chips->setObjectName(u"mobileDossiersChips"_s);
    for (int i = 0; i < 3; ++i)
        tracePlace(m_chips->chip(i), u"phone dossiers chip %1"_s.arg(i));
    tracePlace(m_field, u"phone dossiers filter"_s);

    auto* search = headerButton(icon::search, Strings::of(u"mob.tab_search"_s), nullptr);
    search->setObjectName(u"mobileDossiersSearch"_s);
    connect(search, &QToolButton::clicked, this, [this] {
        if (m_onSearch)
            m_onSearch();
    });
    std::vector<QWidget*> actions{search};
    // The compliance bell, when the compliance feature is there; its foot opens the firm's dashboard.
    if (const auto* compliance = FeatureRegistry::find<ComplianceEntry>(&home); compliance && home.deps().api) {
        ComplianceBellHost host;
        host.iconSize = 22;
        host.session = home.deps().scope.session();
        host.sessions = home.deps().scope.sessions;
        host.offline = home.deps().scope.offline;
        // The bell's host keeps this callback, so it holds a guarded pointer and does nothing once
        // the tab is gone.
        QPointer<MobileDossiersTab> self(this);
        host.openAlerts = [self] {
            if (!self)
                return;
            ScreenArguments arguments;
            arguments.sessions = self->m_home.deps().scope.sessions;
            arguments.offline = self->m_home.deps().scope.offline;
            // The screen is made before the navigator is looked up. The push gets it when there is
            // a navigator; otherwise it is deleted here, as nothing else would own it.
            auto* screen = FeatureRegistry::screenOrPlaceholder(self, screen_names::complianceAlerts,
                                                                *self->m_home.deps().api, arguments);
            if (auto* nav = Navigator::of(self))
                launch(nav->pushPage(screen, u"complianceAlerts"_s), u"phone compliance dashboard"_s);
            else
                delete screen;
        };
        // The feature may answer with no bell; the header then simply has one action fewer.
        if (QWidget* bell = compliance->bell(*home.deps().api, std::move(host), nullptr)) {
            bell->setObjectName(u"mobileDossiersBell"_s);
            actions.push_back(bell);
        }
    }
    m_messages = headerButton(icon::chatBubbleOutline, Strings::of(u"mob.tab_messages"_s), nullptr);
    m_messages->setObjectName(u"mobileDossiersMessages"_s);
    // Only asks for the tab through the home's requestedTab value; the switch itself is not made
    // here.
    connect(m_messages, &QToolButton::clicked, this, [this] { m_home.requestedTab.set(MobileHome::messages); });
    // The unread total rides on the button's top right corner.
    m_messagesBadge = new MobileCountBadge(0, mobileUnreadColour(), true, m_messages);
    m_messagesBadge->setObjectName(u"mobileDossiersMessagesBadge"_s);
    // The badge lies on top of the button, so without this it would swallow clicks on that corner.
    m_messagesBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    actions.push_back(m_messages);
    m_header = home.makeHeader(Strings::of(u"mob.tab_dossiers"_s), {}, actions);
    top()->addWidget(m_header);
    auto* statsRow = new QWidget;
    statsRow->setObjectName(u"mobileDossiersStats"_s);
    auto* stats = new QHBoxLayout(statsRow);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(size::gap);
    // Made without figures; the first rebuild fills them. Their order is fixed by the indexes used
    // there: dossiers, unread, documents.
    m_stats = {new MobileStat(icon::folder.toString(), {}, {}, mobileSkyColour()),
               new MobileStat(icon::forum.toString(), {}, {}, mobileUnreadColour()),
               new MobileStat(icon::description.toString(), {}, {}, mobileDocumentsColour())};
    for (MobileStat* stat : m_stats)
        stats->addWidget(stat);
    top()->addWidget(statsRow);
    top()->addWidget(m_field);
    top()->addWidget(m_chips);

    // A pull here refreshes the whole hub, while the messages tab asks for its inbox only.
    onPull = [this] { launch(m_home.data().refresh(), u"phone dossiers pulled"_s); };
    connect(&home.data(), &MobileData::changed, this, &MobileDossiersTab::rebuild);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &MobileDossiersTab::rebuild);
    connect(&home.firm().token, &NotifierBase::changed, this, &MobileDossiersTab::rebuild);
    // Has to stay last: rebuild uses the header, the badge, the tiles and the field made above.
    rebuild();
}

// Updates the lasting widgets first, then makes the body again. The body shows the first case that
// fits: loading, an error with nothing to show, no match, or the cards.
void MobileDossiersTab::rebuild()
{
    MobileData& data = m_home.data();
    const auto firms = data.firms();
    const auto firm = MobileFirm::current(firms, m_home.firm().token.value());

    // The header's actions stay; its subtitle and the statistics follow the hub and the firm.
    MobileHome::setHeaderSubtitle(m_header, firm ? firm->name : QString());
    // The cap is applied in 64 bits before the narrowing to int: 7 stays 7, and 250 becomes 100.
    m_messagesBadge->setCount(int(std::min<std::int64_t>(data.unreadTotal(), 100)));
    m_messagesBadge->adjustSize();
    // Aligned to the button's right edge, after adjustSize because the width changes with the
    // count. The size hint is used because the button may not have been laid out yet: a hint of 34
    // and a badge of 18 put it at x 16.
    m_messagesBadge->move(m_messages->sizeHint().width() - m_messagesBadge->width(), 0);

    // The tiles stay and take the new figures: made again, they would be shown only after the
    // layout had closed their room, and the field and chips below would jump up and back.
    m_stats[0]->set(QString::number(data.companies().size()), Strings::of(u"mob.stat_dossiers"_s));
    m_stats[1]->set(QString::number(data.unreadTotal()), Strings::of(u"mob.stat_unread"_s));
    m_stats[2]->set(QString::number(data.pendingDocumentsTotal()), Strings::of(u"mob.stat_documents"_s));

    // Empties the body here and finishes at whichever return comes next. It must stay a named
    // local: a temporary would end at once, before any row was added.
    const BodyRemake remake(*this, m_field);
    if (data.loading()) {
        addCentred(body(), new Spinner(32));
        return;
    }
    // An error takes over the body only when there are no dossiers at all; if some are known they
    // stay on view in spite of it.
    if (data.error() && data.companies().empty()) {
        qCDebug(lcUi).noquote() << "phone dossiers shown 0 typed" << m_query.size();
        body()->addWidget(mobileEmpty(icon::cloudOff.toString(), *data.error()));
        return;
    }
    const auto visible = visibleDossiers(data, firm, firms, m_filter, m_query);
    // How many letters the list answers (never which): a run typing a name knows when it is all in.
    qCDebug(lcUi).noquote() << "phone dossiers shown" << visible.size() << "typed" << m_query.size();
    if (visible.empty()) {
        // Tells an account without dossiers from a list narrowed to nothing by typing or by a
        // chip.
        const bool narrowed = !m_query.isEmpty() || m_filter != DossierFilter::all;
        body()->addWidget(mobileEmpty(icon::folderOpen.toString(),
                                      Strings::of(narrowed ? u"mob.dossiers_none_match"_s : u"mob.dossiers_empty"_s)));
        return;
    }
    for (const Company* c : visible) {
        auto* card = mobileDossierCard(*c, data.glance(c->publicToken));
        // The tap keeps a copy of the token, not the pointer, because the hub's list may have
        // changed by the time of the tap.
        const QString token = c->publicToken;
        card->onTap = [this, token] { openDossier(token); };
        tracePlace(card, u"phone dossier "_s + token);
        body()->addWidget(card);
    }
}

void MobileDossiersTab::openDossier(const QString& token)
{
    // Looks the dossier up again at the moment of the tap, so the page gets the hub's present
    // data. If the token is no longer in the list, nothing opens.
    for (const Company& c : m_home.data().companies())
        if (c.publicToken == token) {
            auto* page = new MobileDossierPage(m_home, c);
            if (auto* nav = Navigator::of(this))
                launch(nav->pushPage(page, u"mobileDossier"_s), u"phone dossier page"_s);
            else
                delete page;
            return;
        }
}

// ---- messages ------------------------------------------------------------------------------

MobileMessagesTab::MobileMessagesTab(MobileHome& home, QWidget* parent)
    : MobileTabColumn(home, size::tabBarClearance, parent)
{
    setObjectName(u"mobileMessagesTab"_s);
    m_field = mobileSearchField(Strings::of(u"mob.messages_search_hint"_s), icon::search.toString(), false);
    m_field->setObjectName(u"mobileMessagesFilter"_s);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        rebuild();
    });
    auto* chips =
        new MobileChips({Strings::of(u"mob.filter_all"_s), Strings::of(u"mob.filter_unread"_s)}, 0, [this](int i) {
            // As with the dossiers, the chip's index becomes the filter, so the labels must keep
            // the order of ConversationFilter.
            m_filter = ConversationFilter(i);
            rebuild();
        });
    chips->setObjectName(u"mobileMessagesChips"_s);
    tracePlace(m_field, u"phone messages filter"_s);
    m_header = home.makeHeader(Strings::of(u"mob.tab_messages"_s), {}, {});
    top()->addWidget(m_header);
    top()->addWidget(m_field);
    top()->addWidget(chips);
    onPull = [this] { launch(m_home.data().refreshInbox(), u"phone messages pulled"_s); };
    connect(&home.data(), &MobileData::changed, this, &MobileMessagesTab::rebuild);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &MobileMessagesTab::rebuild);
    rebuild();
}

void MobileMessagesTab::rebuild()
{
    MobileData& data = m_home.data();
    // From one unread message on, the subtitle gives the number; at zero it falls back to a fixed
    // line.
    MobileHome::setHeaderSubtitle(
        m_header, data.unreadTotal() < 1
                      ? Strings::of(u"mob.messages_subtitle"_s)
                      : Strings::of(u"mob.unread_total"_s, {{u"n"_s, QString::number(data.unreadTotal())}}));

    const BodyRemake remake(*this, m_field);
    // Comes before the loading test, so an account without the messenger sees the notice and never
    // a spinner.
    if (!data.inboxEnabled()) {
        body()->addWidget(mobileEmpty(icon::forum.toString(), Strings::of(u"mob.messenger_disabled"_s)));
        return;
    }
    // The spinner shows only while there is nothing to list. During a later refresh the known
    // conversations stay, unlike in the dossiers tab, where loading replaces the cards.
    if (data.loading() && data.conversations().empty()) {
        addCentred(body(), new Spinner(32));
        return;
    }
    const auto visible = visibleConversations(data, m_filter, m_query);
    qCDebug(lcUi).noquote() << "phone conversations shown" << visible.size();
    if (visible.empty()) {
        body()->addWidget(mobileEmpty(
            icon::forum.toString(),
            Strings::of(m_query.trimmed().isEmpty() ? u"mob.messages_empty"_s : u"mob.dossiers_none_match"_s)));
        return;
    }
    const QString language = AppLocale::instance().code.value();
    for (const MobileConversation* c : visible) {
        // The time stamp is worked out from the home's present time and zone, and stays as it is
        // until the next rebuild.
        auto* tile = mobileConversationTile(*c, mobileStamp(c->at(), m_home.now(), m_home.zone(), language));
        const QString token = c->company, name = c->name;
        // Guarded, so that a tap coming after the hub has been destroyed hands on a null pointer
        // and not a dangling one.
        QPointer<MobileData> hub(&data);
        ApiClient* api = m_home.deps().api;
        tile->onTap = [this, api, hub, token, name] {
            launch(openMobileThread(this, api, hub, token, name), u"phone conversation"_s);
        };
        tracePlace(tile, u"phone conversation "_s + token);
        body()->addWidget(tile);
    }
}

// ---- search --------------------------------------------------------------------------------

MobileSearchTab::MobileSearchTab(MobileHome& home, QWidget* parent)
    : MobileTabColumn(home, size::searchClearance, parent)
{
    setObjectName(u"mobileSearchTab"_s);
    top()->addWidget(home.makeHeader(Strings::of(u"mob.tab_search"_s), Strings::of(u"mob.search_subtitle"_s), {}));
    m_field = mobileSearchField(Strings::of(u"mob.search_hint"_s), icon::search.toString(), true);
    m_field->setObjectName(u"mobileSearchField"_s);
    // The field's clear button is reached through its action; if the field has none, only the tip
    // is left out.
    if (auto* clear = m_field->findChild<QAction*>())
        clear->setToolTip(Strings::of(u"mob.clear"_s));
    top()->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, &MobileSearchTab::rebuild);
    // Typing alone is not remembered, or each prefix of a word would fill the list. Return stores
    // the text, and so does pressing a dossier or a conversation among the results.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { remember(m_field->text()); });
    connect(&home.data(), &MobileData::changed, this, &MobileSearchTab::rebuild);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &MobileSearchTab::rebuild);
    // Without preferences the recent searches last only as long as the tab. They are loaded before
    // the first rebuild, which shows them under the empty field.
    if (home.deps().prefs)
        m_recent = RecentSearches::load(*home.deps().prefs);
    rebuild();
}

void MobileSearchTab::remember(const QString& text)
{
    const QStringList next = RecentSearches::remember(m_recent, text);
    // An unchanged list needs neither a rebuild nor a write to the preferences.
    if (next == m_recent)
        return;
    m_recent = next;
    // The recent searches show only under an empty field: results being touched stay.
    if (m_field->text().trimmed().isEmpty())
        rebuild();
    if (m_home.deps().prefs)
        RecentSearches::store(*m_home.deps().prefs, m_recent);
}

void MobileSearchTab::clearRecent()
{
    m_recent.clear();
    rebuild();
    if (m_home.deps().prefs)
        RecentSearches::clear(*m_home.deps().prefs);
}

namespace {

// A title "Files" with 3 results reads "FILES · 3". The upper case is applied after translation.
QLabel* sectionTitle(const QString& key, std::size_t count)
{
    QLabel* l = weightedLabel(
        styledLabel(Strings::of(key).toUpper() + u" · "_s + QString::number(count), TextStyle::labelSmall),
        QFont::Bold);
    setTextTone(l, TextTone::muted);
    return l;
}

} // namespace

// An empty field gives the recent searches and the help text; otherwise the hub is searched and up
// to three sections follow. Everything is taken from the field and the hub at this moment, so any
// signal can call it without arguments.
void MobileSearchTab::rebuild()
{
    const BodyRemake remake(*this, m_field);
    // Spaces alone count as empty, so they show the recent searches and start no search.
    const QString text = m_field->text().trimmed();
    if (text.isEmpty()) {
        if (!m_recent.isEmpty()) {
            auto* head = new QWidget;
            head->setObjectName(u"mobileRecentHeader"_s);
            auto* row = new QHBoxLayout(head);
            row->setContentsMargins(0, 0, 0, 0);
            QLabel* title =
                weightedLabel(styledLabel(Strings::of(u"mob.recent"_s).toUpper(), TextStyle::labelSmall), QFont::Bold);
            setTextTone(title, TextTone::muted);
            row->addWidget(title, 1);
            auto* clear = makeButton(u"mobileRecentClear"_s, ButtonVariant::Text);
            clear->setText(Strings::of(u"mob.clear"_s));
            connect(clear, &QPushButton::clicked, this, [this] { clearRecent(); });
            row->addWidget(clear);
            body()->addWidget(head);
            auto* chipsBox = new QWidget;
            chipsBox->setObjectName(u"mobileRecentChips"_s);
            auto* chips = new FlowLayout(8, chipsBox, 8);
            for (const QString& r : m_recent) {
                auto* chip = makeButton(u"mobileRecentChip"_s, ButtonVariant::Outlined);
                chip->setText(r);
                chip->setIcon(makeIcon(icon::history, PaletteRole::inkMuted));
                setButtonPill(chip, true);
                connect(chip, &QPushButton::clicked, this, [this, r] {
                    // Setting the text emits textChanged, which runs the search; no separate call
                    // is needed.
                    m_field->setText(r);
                    m_field->setCursorPosition(int(r.size()));
                });
                chips->addWidget(chip);
            }
            body()->addWidget(chipsBox);
        }
        // The help stands below the recent searches too, not only when there are none.
        body()->addWidget(mobileEmpty(icon::search.toString(), Strings::of(u"mob.search_help"_s)));
        return;
    }
    MobileData& data = m_home.data();
    const MobileSearchResults r = MobileSearchResults::run(data, text);
    qCDebug(lcUi).noquote() << "phone search shown" << r.dossiers.size() << r.conversations.size()
                            << r.contacts.size() << "typed" << text.size();
    if (r.isEmpty()) {
        body()->addWidget(
            mobileEmpty(icon::searchOff.toString(), Strings::of(u"mob.search_empty"_s, {{u"q"_s, text}})));
        return;
    }
    QPointer<MobileData> hub(&data);
    ApiClient* api = m_home.deps().api;
    // A section without results is left out together with its title, so a title never shows a
    // count of 0.
    if (!r.dossiers.empty()) {
        body()->addWidget(sectionTitle(u"mob.search_dossiers"_s, r.dossiers.size()));
        for (const Company* c : r.dossiers) {
            auto* card = mobileDossierCard(*c, data.glance(c->publicToken));
            // The whole record is copied, so the page can open even if the hub has dropped or
            // replaced the dossier since the search. The dossiers tab looks it up again by its
            // token instead.
            const Company company = *c;
            // Uses the field's text at the time of the press. This does not rebuild the results,
            // since the field is not empty while they show, so the pressed card stays for its tap.
            card->onPressed = [this] { remember(m_field->text()); };
            card->onTap = [this, company] {
                auto* page = new MobileDossierPage(m_home, company);
                if (auto* nav = Navigator::of(this))
                    launch(nav->pushPage(page, u"mobileDossier"_s), u"phone dossier page"_s);
                else
                    delete page;
            };
            tracePlace(card, u"phone search dossier "_s + company.publicToken);
            body()->addWidget(card);
        }
    }
    if (!r.conversations.empty()) {
        body()->addWidget(sectionTitle(u"mob.search_conversations"_s, r.conversations.size()));
        const QString language = AppLocale::instance().code.value();
        for (const MobileConversation* c : r.conversations) {
            auto* tile = mobileConversationTile(*c, mobileStamp(c->at(), m_home.now(), m_home.zone(), language));
            const QString token = c->company, name = c->name;
            tile->onPressed = [this] { remember(m_field->text()); };
            tile->onTap = [this, api, hub, token, name] {
                launch(openMobileThread(this, api, hub, token, name), u"phone conversation"_s);
            };
            body()->addWidget(tile);
        }
    }
    if (!r.contacts.empty()) {
        body()->addWidget(sectionTitle(u"mob.search_contacts"_s, r.contacts.size()));
        // Contacts get no press or tap handler here, so touching one neither opens a page nor
        // remembers the search.
        for (const MobileContact* c : r.contacts)
            body()->addWidget(mobileContactTile(*c));
    }
}

} // namespace kv
