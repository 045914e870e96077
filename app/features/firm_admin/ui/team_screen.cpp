/*
 * Shows one firm's team and carries out the changes made to it. A live query fetches the firm;
 * rebuild fills one column from its last value with the firm card, the tab row and the chosen
 * tab's list, while a tab switch replaces only the tab row and keeps lists already made. Most
 * changes ask in a dialog or menu first, then hand a Step to run, which marks the row busy, makes
 * the call, fetches the firm again and reports a failure. The screen can be closed during a wait,
 * so coroutines that use it afterwards hold a QPointer and test it first.
 */
#include "features/firm_admin/ui/team_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/firm_admin/ui/firm_settings_screen.h"
#include "features/firm_admin/ui/team_dialogs.h"
#include "features/firm_admin/ui/team_list.h"
#include "features/firm_admin/ui/team_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/navigation/list_menu.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/firm_team.h"
#include "session/session.h"
#include "shell/account_menu.h"
#include "shell/back_keys.h"
#include "shell/demo_widgets.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/enterprise_number.h"
#include "util/formats.h"
#include "util/service_address.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace {

// Caps both the page's column and listWidth, so the choice between wide and narrow rows matches
// the space the list really gets.
constexpr int kTeamMaxWidth = 1100;
constexpr int kRowsFirstShown = 14;
constexpr auto kTeamSnackFor = std::chrono::seconds(4);

// The button has no parent yet; whoever places it in a layout or bar gives it one.
QToolButton* iconButton(const QString& objectName, const QString& icon, const QString& tip, const QIcon& look)
{
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(look);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

QWidget* divider()
{
    auto* line = new Hairline;
    line->setObjectName(u"divider"_s);
    return line;
}

// The two tabs' chips: a label and its count; the chosen one in violet.
class TabChip : public QPushButton {
public:
    // The look is fixed when the chip is made, from the count and the selection of that moment, so
    // a tab switch or a new firm needs new chips.
    TabChip(const QString& label, qsizetype count, bool selected)
    {
        setText(label + u"  "_s + QString::number(count));
        setCheckable(true);
        setChecked(selected);
        setButtonVariant(this, selected ? ButtonVariant::Tonal : ButtonVariant::Text);
    }
};

// The language is read at each call, so a rebuild after a language change writes the date in the
// new one. The zone decides which day an instant near midnight falls on.
QString dayText(const QDateTime& instant, const QString& zone)
{
    const QString language = AppLocale::instance().code.value();
    return UserDateFormat(datePatternFor(language), QLocale(intlTagFor(language)), zone).format(instant);
}

} // namespace

// Goes through the full constructor with empty options, so the default web address is filled in
// there.
TeamScreen::TeamScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent)
    : TeamScreen(api, scope, std::move(firm), Options{}, parent)
{}

TeamScreen::TeamScreen(ApiClient& api, ScreenScope scope, QString firm, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(scope), m_firm(std::move(firm)), m_options(std::move(options))
{
    setObjectName(u"teamScreen"_s);
    // An empty address means the default one. It is passed on later to the temporary password
    // dialog.
    if (m_options.webApp.isEmpty())
        m_options.webApp = defaultWebAppAddress();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* settings = iconButton(u"firmSettings"_s, u"settings"_s, Strings::of(u"companies.firm_settings"_s),
                                makeIcon(u"settings", PaletteRole::ink));
    connect(settings, &QToolButton::clicked, this, [this] { launch(openFirmSettings(), u"team: firm settings"_s); });
    // The refresh handler looks up m_query when it is pressed, which is why the bar can be built
    // before the query exists.
    outer->addWidget(
        firmPageBar(this, Strings::of(u"team.title"_s), m_scope.session(), {settings}, [this] { m_query->run(); }));

    // The fetch captures the client and a copy of the firm's id, not the screen, so it touches no
    // member of a screen that has gone. The client itself must outlive it.
    m_query = new LiveQuery<Firm>(
        [&api = m_api, firm = m_firm]() -> QCoro::Task<Firm> { return api.companies().firm(firm); }, {}, this);
    auto* results = new LiveResults<Firm>(
        m_query,
        [this](const Firm&) -> QWidget* {
            // The builder makes an empty column, stores its parts in the members and lets rebuild
            // fill it. The members must be set first, because rebuild does nothing without a
            // column.
            const CentredColumn page = centredColumn(kTeamMaxWidth, u"teamBody"_s);
            m_scroll = page.scroll;
            m_body = page.body;
            m_column = page.column;
            rebuild();
            return m_scroll;
        },
        [this] { m_query->run(); });
    results->setObjectName(u"teamResults"_s);
    outer->addWidget(results, 1);
    // Texts are looked up while the widgets are built, so a new language shows only once they are
    // made again.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &TeamScreen::rebuild);
    // The rows' toned marks are drawn in the theme's twins: made again with it.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &TeamScreen::rebuild);
    // Started last, when the results view and the signals are already connected.
    m_query->run();
}

// The query is a child of the screen, which QObject would delete only after this body and the
// members are gone. Disposing it here comes before that.
TeamScreen::~TeamScreen()
{
    if (m_query)
        m_query->dispose();
}

void TeamScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::current().background());
}

// Resize events come in streams while an edge is dragged, so the page is made again only when the
// width crosses the limit between the two row layouts.
void TeamScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = team::wideMembersList(listWidth());
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

// The tab must be 0 or 1, as it indexes m_lists. Before the firm has arrived the choice is only
// remembered, and the first rebuild then opens on it.
void TeamScreen::setTab(int tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    if (m_column && m_query->value() && m_tabRow)
        showTab();
}

// Worked out from the screen's own width, so it can be asked before a list exists. If the page
// margin were 24, a 1000 pixel screen would give 952, and a 1300 pixel one 1252, cut to 1100.
int TeamScreen::listWidth() const { return std::min(width() - 2 * Spacing::page(), kTeamMaxWidth); }

QString TeamScreen::zone() const { return Session::zoneOf(m_scope.session()); }

// Messages are dropped while the screen is hidden, for instance when an action ends after another
// page has covered it. Errors take the neutral bar and successes the green one.
void TeamScreen::snack(const QString& message, bool error)
{
    if (!isVisible())
        return;
    MessageBar::show(this, message, error ? kNeutralBarColour : toneColour(Tone::green), kTeamSnackFor);
}

// ---- content -----------------------------------------------------------------------------

void TeamScreen::rebuild()
{
    // Language, theme and resize signals can arrive before the first answer, when there is no
    // column or no firm to show.
    if (!m_column || !m_query->value())
        return;
    const Firm& firm = *m_query->value();
    clearLayout(m_column);
    // Both lists went with the cleared column. Emptying the two slots makes showTab build the
    // other tab's list afresh, from the new firm, when it is next opened.
    m_lists = {};
    // The lists and their press handlers share this copy. Their row numbers stay right for it even
    // after the query has taken in a newer firm with other rows.
    m_shown = std::make_shared<const Firm>(firm);
    m_wide = team::wideMembersList(listWidth());
    m_column->addWidget(firmCard(firm));
    m_tabRow = tabRow(firm);
    m_column->addWidget(m_tabRow);
    if (!firm.canManage) {
        auto* hint = new QWidget;
        hint->setObjectName(u"readonlyHint"_s);
        auto* line = new QHBoxLayout(hint);
        line->setContentsMargins(0, 0, 0, 0);
        auto* lock = new QLabel;
        setIconPixmap(lock, u"lock", PaletteRole::inkMuted, 16);
        line->addWidget(lock);
        line->addWidget(styledLabel(Strings::of(u"team.readonly_hint"_s), TextStyles::bodySmall(),
                                    {.wrap = true, .tone = TextTone::muted}),
                        1);
        m_column->addWidget(hint);
    }
    // Only the chosen tab's list is made here; the other waits until someone opens it.
    m_lists[std::size_t(m_tab)] = m_tab == 0 ? membersList(firm) : companiesList(firm);
    m_column->addWidget(m_lists[std::size_t(m_tab)]);
    // This stretch must stay the last item, since showTab inserts a list just before it.
    m_column->addStretch(1);
    // The entrance is spent only on rows someone saw: a firm answered before the page showed
    // (or made again as it first took its width) keeps it for the rows then shown.
    if (isVisible())
        m_entered = true;
    qCDebug(lcUi).noquote() << "team shown" << firm.members.size() << "members" << firm.companies.size() << "dossiers";
    Q_EMIT rebuilt();
}

// Relies on setTab having checked that the column, the firm and a tab row are there, and on m_tab
// already being the new tab.
void TeamScreen::showTab()
{
    const Firm& firm = *m_query->value();
    // The tab row is made again (its chips, the add button), the lists are not: making a few
    // hundred rows again at each switch cost many times what a list view takes to show them.
    QWidget* row = tabRow(firm);
    // replaceWidget gives back the old layout item, which the caller owns and deletes here. The
    // old row widget is not deleted with it and needs its own discard.
    delete m_column->replaceWidget(m_tabRow, row);
    discardWidget(m_tabRow);
    m_tabRow = row;
    QPointer<QWidget>& shown = m_lists[std::size_t(m_tab)];
    // The first visit since the last rebuild makes the list; later visits find it hidden in the
    // column and only show it again.
    if (!shown) {
        shown = m_tab == 0 ? membersList(firm) : companiesList(firm);
        // Before the closing stretch.
        m_column->insertWidget(m_column->count() - 1, shown);
    }
    // The tab row made again would be reached by Tab after the lists.
    stackAsLaidOut(m_column);
    // The other index is 1 - m_tab, so 0 gives 1 and 1 gives 0. Its slot is empty if that tab has
    // not been opened since the last rebuild.
    if (QWidget* other = m_lists[std::size_t(1 - m_tab)])
        other->hide();
    shown->show();
    Q_EMIT rebuilt();
}

QWidget* TeamScreen::firmCard(const Firm& firm)
{
    // Goes by the whole window's width, while the rows below go by listWidth, so the card and the
    // list can change shape at different widths.
    const bool compact = team::compactFirmCard(window() ? window()->width() : width());
    auto* card = new TeamCard;
    card->setObjectName(u"firmCard"_s);
    auto* column = new QVBoxLayout(card);
    const int pad = compact ? Spacing::gap() : Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    auto* top = new QHBoxLayout;
    top->addWidget(new PictureTile(firm, compact ? 56 : 72), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    // On one line where the card has the room: a wrapping label in a row asks only for its
    // narrowest width, and the name broke in two beside empty space.
    auto* name = styledLabel(firm.name, compact ? TextStyles::titleMedium() : TextStyles::titleLarge(),
                             {.wrap = compact, .tone = TextTone::ink});
    name->setObjectName(u"firmName"_s);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    nameRow->addWidget(name);
    if (firm.isLinkedToBrevalund())
        nameRow->addWidget(new TeamBadge(Strings::of(u"team.linked_brevalund"_s), team::TeamTone::sky, u"link"_s));
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto* counters = new QHBoxLayout;
    // Counted from the members themselves, so the figure agrees with the rows in the list. An
    // inactive member still counts in the total beside it.
    const auto active =
        std::count_if(firm.members.begin(), firm.members.end(), [](const FirmMember& m) { return m.isActive; });
    // Adds an icon, its text and a gap to the counters row; green is kept for the count of active
    // members.
    auto counter = [&](const QString& icon, const QString& text, const QString& objectName, bool green) {
        auto* l = styledLabel(text, TextStyles::bodySmall(),
                              {.wrap = true, .tone = green ? TextTone::success : TextTone::muted});
        l->setObjectName(objectName);
        auto* ic = new QLabel;
        ic->setPixmap(makeIcon(icon, green ? PaletteRole::success : PaletteRole::inkMuted).pixmap(14, 14));
        counters->addWidget(ic);
        counters->addWidget(l);
        counters->addSpacing(Spacing::gap());
    };
    counter(u"group"_s, team::countLabel(qsizetype(firm.members.size()), u"tv.members_one"_s, u"team.members_count"_s),
            u"membersCount"_s, false);
    counter(u"check_circle"_s, team::countLabel(active, u"tv.active_one"_s, u"tv.active_count"_s), u"activeCount"_s,
            true);
    counter(u"folder"_s,
            team::countLabel(qsizetype(firm.companies.size()), u"tv.companies_one"_s, u"team.companies_count"_s),
            u"companiesCount"_s, false);
    counters->addStretch(1);
    texts->addLayout(counters);
    top->addLayout(texts, 1);
    column->addLayout(top);

    const std::vector<team::FirmDetail> details = team::firmDetails(firm);
    // With no details to show, the divider is left out as well, so the card does not end in a
    // stray line.
    if (!details.empty()) {
        column->addWidget(divider());
        auto* row = new QWidget;
        row->setObjectName(u"firmDetails"_s);
        auto* flow = new FlowLayout(Spacing::gap() * 2, row);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const team::FirmDetail& d : details) {
            auto* cell = new QWidget;
            // The name is the part of the label key after its first dot: a key such as team.email
            // would give detail_email.
            cell->setObjectName(u"detail_"_s + d.labelKey.section(u'.', 1));
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 0, 0, 0);
            cellColumn->setSpacing(2);
            cellColumn->addWidget(styledLabel(Strings::of(d.labelKey), TextStyles::labelSmall(),
                                              {.wrap = true, .tone = TextTone::muted}));
            auto* valueRow = new QHBoxLayout;
            using K = team::FirmDetail::Kind;
            if (d.kind == K::enterpriseNumber || d.kind == K::vatNumber) {
                // The firm's country code helps to read the number, but the flag follows the
                // country of the parsed result. The display form is shown, and the compact form is
                // what the button copies.
                const EnterpriseNumber number = EnterpriseNumber::parse(d.value, firm.countryCode);
                valueRow->addWidget(new CountryFlag(number.country, 18));
                valueRow->addWidget(
                    styledLabel(number.display(), TextStyles::amount(), {.wrap = true, .tone = TextTone::ink}));
                auto* copy = iconButton(u"copy"_s, u"content_copy"_s, Strings::of(u"tv.copy_number"_s),
                                        makeIcon(u"content_copy", PaletteRole::inkMuted));
                // Taken as a copy of its own, because the parsed number is gone by the time
                // someone clicks.
                const QString compactNumber = number.compact();
                connect(copy, &QToolButton::clicked, this, [this, compactNumber] {
                    QApplication::clipboard()->setText(compactNumber);
                    snack(Strings::of(u"tv.number_copied"_s));
                });
                valueRow->addWidget(copy);
            } else if (d.kind == K::country) {
                // The value serves twice, as the code for the flag and as the text beside it.
                valueRow->addWidget(new CountryFlag(d.value, 18));
                valueRow->addWidget(
                    styledLabel(d.value, TextStyles::bodyMedium(), {.wrap = true, .tone = TextTone::ink}));
            } else {
                // Every other kind of detail lands here as plain text that can be selected with
                // the mouse, since it has no copy button.
                auto* mail = styledLabel(d.value, TextStyles::bodyMedium(), {.tone = TextTone::ink});
                mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
                valueRow->addWidget(mail);
            }
            valueRow->addStretch(1);
            cellColumn->addLayout(valueRow);
            flow->addWidget(cell);
        }
        column->addWidget(row);
    }
    if (firm.syncedAt) {
        auto* synced = styledLabel(Strings::of(u"team.synced"_s, {{u"date"_s, dayText(*firm.syncedAt, zone())}}),
                                   TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted});
        synced->setObjectName(u"synced"_s);
        column->addWidget(synced);
    }
    return card;
}

// Reads m_tab for the chosen chip and for the add button, so m_tab must be set before this is
// called. The button belongs to the members tab alone and only to those who can manage the firm,
// which is one reason a switch makes the row again.
QWidget* TeamScreen::tabRow(const Firm& firm)
{
    auto* row = new QWidget;
    row->setObjectName(u"tabRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* members = new TabChip(Strings::of(u"team.tab_members"_s), qsizetype(firm.members.size()), m_tab == 0);
    members->setObjectName(u"tabMembers"_s);
    auto* companies = new TabChip(Strings::of(u"team.tab_companies"_s), qsizetype(firm.companies.size()), m_tab == 1);
    companies->setObjectName(u"tabCompanies"_s);
    connect(members, &QPushButton::clicked, this, [this] { setTab(0); });
    connect(companies, &QPushButton::clicked, this, [this] { setTab(1); });
    line->addWidget(members);
    line->addWidget(companies);
    line->addStretch(1);
    if (m_tab == 0 && firm.canManage) {
        auto* add = new PrimaryButton(
            Strings::of(u"team.add_member"_s), [this] { launch(addMember(), u"team: add member"_s); },
            makeIcon(u"person_add", PaletteRole::onAccent));
        add->setObjectName(u"addMember"_s);
        // Off while an action is running. It is not updated in place: run rebuilds the page when
        // an action begins and when it ends, and this is read again each time.
        add->setEnabled(m_busy.idle());
        line->addWidget(add);
    }
    return row;
}

QWidget* TeamScreen::membersList(const Firm& firm)
{
    auto* holder = new QWidget;
    holder->setObjectName(u"membersList"_s);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(styledLabel(Strings::of(u"team.manager_hint"_s), TextStyles::bodySmall(),
                                  {.wrap = true, .tone = TextTone::muted}));
    // An empty firm gets the hint and a centred line, without the card and its column headings.
    if (firm.members.empty()) {
        auto* empty = styledLabel(Strings::of(u"tv.empty_members"_s), TextStyles::bodyMedium(),
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return holder;
    }
    auto* card = new TeamCard;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(Spacing::card(), Spacing::gap(), Spacing::card(), Spacing::gap());
    rows->setSpacing(0);
    // Narrow rows have no columns to head, so the headings exist only in the wide layout.
    if (m_wide) {
        auto* header = new QWidget;
        header->setObjectName(u"membersHeader"_s);
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(0, 0, 0, Spacing::tight);
        h->setSpacing(0);
        // A width of 0 marks the column that takes the remaining space; the others are fixed. The
        // fixed widths are constants declared outside this file's code, and the headings must keep
        // to them to stand over the rows' cells.
        auto col = [&](const QString& key, int width, Qt::Alignment align = Qt::AlignLeft) {
            auto* l = styledLabel(Strings::of(key).toUpper(), TextStyles::labelSmall(),
                                  {.wrap = true, .tone = TextTone::muted});
            l->setAlignment(align);
            if (width > 0)
                l->setFixedWidth(width);
            h->addWidget(l, width > 0 ? 0 : 1);
        };
        col(u"tv.col_member"_s, 0);
        col(u"tv.col_role"_s, kTeamRoleColumn);
        col(u"tv.col_status"_s, kTeamStatusColumn);
        // Without the right to manage there is no actions column, so its heading is left out too.
        if (firm.canManage)
            col(u"tv.col_actions"_s, kTeamActionsColumn, Qt::AlignRight);
        rows->addWidget(header);
        rows->addWidget(divider());
    }
    rows->addWidget(teamList(TeamListSetup::Kind::members));
    column->addWidget(card);
    return holder;
}

TeamList* TeamScreen::teamList(TeamListSetup::Kind kind)
{
    // The list receives the busy mark, the width mode and the zone as they are now. A change in
    // one of them reaches the rows only through a new list, which is why run and resizeEvent call
    // rebuild.
    TeamListSetup setup{.kind = kind,
                      .firm = m_shown,
                      .busy = m_busy.current(),
                      .wide = m_wide,
                      .zone = zone(),
                      .entrance = !m_entered,
                      .rowsFirstShown = kRowsFirstShown};
    // The list keeps the firm it shows; a press acts on that firm's member or dossier.
    TeamList::Press press = [this, firm = m_shown, kind](TeamSlot slot, int row, QRect at) {
        // A press on a dossier row has one meaning, whatever its slot: choose the people of that
        // dossier.
        if (kind == TeamListSetup::Kind::dossiers) {
            const FirmCompany company = firm->companies[std::size_t(row)];
            launch(assignMembers(company), u"team: dossier members"_s);
            return;
        }
        // Copied out of the firm before the action starts. The action waits on dialogs and the
        // network, and the rebuild in run meanwhile replaces the list that owns this handler.
        const FirmMember member = firm->members[std::size_t(row)];
        switch (slot) {
        case TeamSlot::role:
            launch(openRoleMenu(member, at), u"team: role menu"_s);
            break;
        case TeamSlot::active:
            // The member's state as shown is turned round: a press on an active member asks for
            // inactive.
            launch(toggleMember(member, !member.isActive), u"team: switch member"_s);
            break;
        case TeamSlot::password:
            launch(openPasswordMenu(member, at), u"team: password menu"_s);
            break;
        case TeamSlot::assignCompanies:
            launch(assignCompanies(member), u"team: assign dossiers"_s);
            break;
        case TeamSlot::edit:
            launch(editMember(member), u"team: edit member"_s);
            break;
        case TeamSlot::remove:
            launch(removeMember(member), u"team: remove member"_s);
            break;
        // Belongs to dossier rows, which were dealt with above; named here so that the switch
        // covers the slot.
        case TeamSlot::assignMembers:
            break;
        }
    };
    return new TeamList(std::move(setup), std::move(press));
}

// The dossiers list needs no hint and no headings, so the rows go straight under the tab row, or
// one centred line when there are none.
QWidget* TeamScreen::companiesList(const Firm& firm)
{
    auto* holder = new QWidget;
    holder->setObjectName(u"companiesList"_s);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    if (firm.companies.empty()) {
        auto* empty = styledLabel(Strings::of(u"team.empty_companies"_s), TextStyles::bodyMedium(),
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return holder;
    }
    column->addWidget(teamList(TeamListSetup::Kind::dossiers));
    return holder;
}

// ---- running actions ---------------------------------------------------------------------

QCoro::Task<void> TeamScreen::showError(std::exception_ptr failure)
{
    QPointer<TeamScreen> self(this);
    std::optional<int> status;
    QString message;
    // Rethrowing is the way to see what an exception_ptr holds. The service's own exception comes
    // first, as it brings a status and a message; other failures leave the status empty, and the
    // rule below then decides without one.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        status = e.statusCode;
        message = e.message;
    } catch (const std::exception& e) {
        message = failureText(e);
    }
    // The status alone decides between a dialog that must be closed and a passing message. The
    // dialog ends the coroutine, so one failure is never shown twice.
    if (team::errorShownFor(status) == team::ErrorShown::dialog) {
        co_await showTeamNotice(this, Strings::of(u"team.cannot"_s), message, u"teamCannot"_s);
        co_return;
    }
    if (self)
        self->snack(message, true);
}

// The common path of every change to the team. It answers true only if the step finished without
// an exception and the screen is still there. The step is taken by value, so it and its captures
// live in this coroutine until the call is over.
QCoro::Task<bool> TeamScreen::run(team::BusyMarker marker, Step step)
{
    QPointer<TeamScreen> self(this);
    m_busy.begin(marker);
    // The first rebuild is what shows the busy mark, since lists take the mark only when they are
    // made.
    rebuild();
    std::exception_ptr failure;
    bool apiRefusal = false;
    try {
        // Failures are stored, not handled on the spot: C++ does not allow co_await inside a catch
        // block, and showError has to be awaited.
        co_await step();
    } catch (const ApiException&) {
        failure = std::current_exception();
        apiRefusal = true;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // The step may have outlasted the screen. From here on members are used, so nothing may come
    // before this test.
    if (!self)
        co_return false;
    // A refusal changed nothing; anything else (an answer the records cannot read) may have.
    if (!failure || !apiRefusal)
        m_query->run();
    // The new fetch has been started but not waited for, so this rebuild may still show the firm
    // as it was, without the busy mark. The new values follow when the query answers.
    m_busy.end();
    rebuild();
    // Reported only after the busy mark is cleared, so the page is usable again behind an open
    // error dialog.
    if (failure) {
        co_await showError(failure);
        co_return false;
    }
    co_return true;
}

// The one change made without a question first, as a second press undoes it. There is no message
// on success either: the row itself shows the new state.
QCoro::Task<void> TeamScreen::toggleMember(FirmMember member, bool active)
{
    QPointer<TeamScreen> self(this);
    const QString firm = m_firm;
    Step step = [&api = m_api, firm, id = member.id, active]() -> QCoro::Task<void> {
        // Only the changed field is sent, so the member's other details are not written back from
        // a copy that may be old.
        Json body = Json{{"is_active", active}};
        (void)co_await api.firmTeam().updateFirmMember(firm, id, body);
    };
    (void)co_await run(team::BusyMarker::member(member.id), step);
}

QCoro::Task<void> TeamScreen::openRoleMenu(FirmMember member, QRect at)
{
    QPointer<TeamScreen> self(this);
    // The entries name their icons by view: the looks stay alive until the menu has answered.
    std::vector<team::RoleLook> looks;
    // Filled completely before the entries are made: a vector that grew later would move the looks
    // that the entries' icons point into.
    for (const QString& r : team::firmRoles())
        looks.push_back(team::roleLook(r));
    std::vector<ListMenuEntry> entries;
    for (qsizetype i = 0; i < team::firmRoles().size(); ++i) {
        const QString& r = team::firmRoles().at(i);
        ListMenuEntry e;
        e.value = r;
        e.text = Strings::of(looks[size_t(i)].labelKey);
        e.icon = looks[size_t(i)].icon;
        // Ticks the role the member has now. A role outside firmRoles leaves the menu with no
        // tick.
        e.checked = r == member.role;
        entries.push_back(e);
    }
    const std::optional<QString> chosen = co_await showListMenu(
        this, at, std::move(entries), ListMenuHeading::of(Strings::of(u"tv.role_change"_s)), -1, u"roleMenu"_s);
    // Closing the menu without a choice gives no value, and nothing changes.
    if (!self || !chosen)
        co_return;
    co_await changeRole(member, *chosen);
}

QCoro::Task<void> TeamScreen::changeRole(FirmMember member, QString role)
{
    // Choosing the role the member already has ends here, with no question and no request.
    if (role == member.role)
        co_return;
    QPointer<TeamScreen> self(this);
    const team::RoleLook to = team::roleLook(role);
    TeamQuestion q;
    q.icon = to.icon;
    q.title = Strings::of(u"tv.role_confirm_title"_s, {{u"name"_s, member.name}});
    // The question names both roles, the old one from the member as the row showed it and the new
    // one from the choice.
    q.body = Strings::of(u"tv.role_confirm_body"_s, {{u"name"_s, member.name},
                                                     {u"from"_s, Strings::of(team::roleLook(member.role).labelKey)},
                                                     {u"to"_s, Strings::of(to.labelKey)}});
    q.action = Strings::of(u"tv.role_confirm_action"_s);
    q.name = u"roleConfirm"_s;
    const bool yes = co_await askTeamQuestion(this, q);
    if (!self || !yes)
        co_return;
    const QString firm = m_firm;
    // The success message sits inside the step, after the call. An exception from the call skips
    // it, and run reports the failure instead. The message needs the screen, hence the test of
    // self.
    Step step = [self, &api = m_api, firm, member, role]() -> QCoro::Task<void> {
        Json body = Json{{"role", toUtf8(role)}};
        (void)co_await api.firmTeam().updateFirmMember(firm, member.id, body);
        if (self)
            self->snack(Strings::of(u"tv.role_changed"_s, {{u"name"_s, member.name},
                                                           {u"role"_s, Strings::of(team::roleLook(role).labelKey)}}));
    };
    (void)co_await run(team::BusyMarker::member(member.id), step);
}

// The form starts from the firm the query holds now, not from the copy the list was made with, so
// it sees a newer answer if one has come in.
QCoro::Task<void> TeamScreen::editMember(FirmMember member)
{
    QPointer<TeamScreen> self(this);
    if (!m_query->value())
        co_return;
    // Passing a member asks for an edit; addMember calls the same form with nullopt. No body means
    // there is nothing to send.
    const std::optional<Json> body = co_await askMember(this, *m_query->value(), member);
    if (!self || !body)
        co_return;
    const QString firm = m_firm;
    Step step = [self, &api = m_api, firm, id = member.id, fields = *body]() -> QCoro::Task<void> {
        (void)co_await api.firmTeam().updateFirmMember(firm, id, fields);
        if (self)
            self->snack(Strings::of(u"team.saved"_s));
    };
    (void)co_await run(team::BusyMarker::member(member.id), step);
}

QCoro::Task<void> TeamScreen::removeMember(FirmMember member)
{
    QPointer<TeamScreen> self(this);
    TeamQuestion q;
    // A member without a name is named by the email address, so the question never asks about a
    // blank.
    q.body = Strings::of(u"team.remove_confirm"_s, {{u"name"_s, member.name.isEmpty() ? member.email : member.name}});
    q.action = Strings::of(u"team.remove"_s);
    q.name = u"removeConfirm"_s;
    // Nothing is sent until the question is answered with yes; a screen closed in the meantime
    // counts as no.
    const bool yes = co_await askTeamQuestion(this, q);
    if (!self || !yes)
        co_return;
    const QString firm = m_firm;
    Step step = [self, &api = m_api, firm, id = member.id]() -> QCoro::Task<void> {
        co_await api.firmTeam().removeFirmMember(firm, id);
        if (self)
            self->snack(Strings::of(u"team.member_removed"_s));
    };
    (void)co_await run(team::BusyMarker::member(member.id), step);
}

QCoro::Task<void> TeamScreen::assignCompanies(FirmMember member)
{
    QPointer<TeamScreen> self(this);
    if (!m_query->value())
        co_return;
    const std::optional<MemberCompaniesChoice> choice = co_await askMemberCompanies(this, *m_query->value(), member);
    if (!self || !choice)
        co_return;
    const QString firm = m_firm;
    // The chosen dossiers and the role travel in one call, so they succeed or fail together as far
    // as this screen is concerned.
    Step step = [self, &api = m_api, firm, id = member.id, choice = *choice]() -> QCoro::Task<void> {
        (void)co_await api.firmTeam().setFirmMemberCompanies(firm, id, choice.tokens, choice.role);
        if (self)
            self->snack(Strings::of(u"team.saved"_s));
    };
    (void)co_await run(team::BusyMarker::member(member.id), step);
}

// Shares the form and the path of editMember, but there is no member id yet, so the busy mark is
// the one for adding and no row carries it.
QCoro::Task<void> TeamScreen::addMember()
{
    QPointer<TeamScreen> self(this);
    if (!m_query->value())
        co_return;
    const std::optional<Json> body = co_await askMember(this, *m_query->value(), std::nullopt);
    if (!self || !body)
        co_return;
    const QString firm = m_firm;
    Step step = [self, &api = m_api, firm, fields = *body]() -> QCoro::Task<void> {
        const ApiClientFirmTeam::AddedMember added = co_await api.firmTeam().addFirmMember(firm, fields);
        // The call reports whether it created the member or attached an existing one, and the
        // message says which.
        if (self)
            self->snack(Strings::of(added.created ? u"team.member_added"_s : u"team.member_attached"_s));
    };
    (void)co_await run(team::BusyMarker::adding(), step);
}

QCoro::Task<void> TeamScreen::openPasswordMenu(FirmMember member, QRect at)
{
    QPointer<TeamScreen> self(this);
    const temp_password::KeyMenu menu = temp_password::keyMenu(member);
    std::vector<ListMenuEntry> entries;
    ListMenuEntry show;
    show.value = u"show"_s;
    // The line break puts a hint under the title in the same entry, which is why these entries are
    // given a height of their own.
    show.text = Strings::of(u"mpw.generate_show"_s) + u"\n"_s + Strings::of(u"mpw.generate_show_hint"_s);
    show.height = 52;
    ListMenuEntry email;
    email.value = u"email"_s;
    email.text = Strings::of(u"mpw.generate_email"_s) + u"\n"_s + Strings::of(u"mpw.generate_email_hint"_s);
    email.height = 52;
    // When a password may not be generated for this member, the menu opens without entries and its
    // heading gives the reason in place of the usual title.
    if (!menu.refused) {
        entries.push_back(show);
        entries.push_back(email);
    }
    ListMenuHeading heading = ListMenuHeading::of(menu.refused ? menu.reasonText : Strings::of(u"mpw.menu"_s));
    const std::optional<QString> chosen =
        co_await showListMenu(this, at, std::move(entries), heading, -1, u"passwordMenu"_s);
    // A refused menu ends here whatever it returns, so no password is requested from it.
    if (!self || !chosen || menu.refused)
        co_return;
    co_await generatePassword(member,
                              *chosen == u"email"_s ? temp_password::Delivery::email : temp_password::Delivery::show);
}

QCoro::Task<void> TeamScreen::generatePassword(FirmMember member, temp_password::Delivery delivery)
{
    QPointer<TeamScreen> self(this);
    // Picks the wording and the icon throughout the question, so that it says whether the password
    // will be mailed or shown.
    const bool byMail = delivery == temp_password::Delivery::email;
    TeamQuestion q;
    q.tone = DialogTone::warning;
    q.icon = u"key"_s;
    q.title = Strings::of(byMail ? u"mpw.confirm_email_title"_s : u"mpw.confirm_show_title"_s);
    q.body = Strings::of(byMail ? u"mpw.confirm_email_body"_s : u"mpw.confirm_show_body"_s,
                         {{u"name"_s, member.name}, {u"email"_s, member.email}});
    q.note = Strings::of(u"mpw.confirm_effects"_s, {{u"name"_s, member.name}});
    q.action = Strings::of(byMail ? u"mpw.confirm_email_action"_s : u"mpw.confirm_show_action"_s);
    q.actionIcon = byMail ? u"forward_to_inbox"_s : u"password"_s;
    q.name = u"passwordConfirm"_s;
    q.width = 460;
    const bool yes = co_await askTeamQuestion(this, q);
    if (!self || !yes)
        co_return;
    // A step returns nothing, so the generated password comes back through this holder, shared by
    // the step and this coroutine. It stays empty if the call throws.
    auto answer = std::make_shared<std::optional<GeneratedMemberPassword>>();
    const QString firm = m_firm;
    Step step = [&api = m_api, firm, id = member.id, delivery, answer]() -> QCoro::Task<void> {
        const GeneratedMemberPassword generated =
            co_await api.firmTeam().generateFirmMemberPassword(firm, id, temp_password::deliveryValue(delivery));
        *answer = generated;
    };
    const bool done = co_await run(team::BusyMarker::member(member.id), step);
    // A failure has already been reported by run, so there is nothing more to say here.
    if (!self || !done || !*answer)
        co_return;
    // Decided from the way asked for and from what the service answered. If no dialog is called
    // for, a short message with the address is enough; otherwise the dialog is also told whether
    // the mail failed.
    const temp_password::Shown shown = temp_password::shownFor(delivery, **answer);
    if (!shown.dialog) {
        snack(Strings::of(u"mpw.email_sent"_s, {{u"email"_s, member.email}}));
        co_return;
    }
    // An answer without a password becomes an empty string here, so the dialog must work from the
    // other fields as well.
    TemporaryPasswordView view{.member = member,
                               .password = (*answer)->password.value_or(QString()),
                               .expiresAt = (*answer)->expiresAt,
                               .emailFailed = shown.emailFailed,
                               .webApp = m_options.webApp,
                               .zone = zone(),
                               .timers = m_options.clipboardTimers};
    // The view has its own copy by now. Emptying the holder keeps a second one from staying in it
    // for as long as the dialog is open, so nothing below may read the answer.
    answer->reset();
    co_await showTemporaryPassword(this, std::move(view));
}

QCoro::Task<void> TeamScreen::assignMembers(FirmCompany company)
{
    QPointer<TeamScreen> self(this);
    if (!m_query->value())
        co_return;
    const std::optional<Json> list = co_await askCompanyMembers(this, *m_query->value(), company);
    if (!self || !list)
        co_return;
    std::vector<ApiClientFirmTeam::CompanyMember> members;
    // The dialog's JSON is turned into typed pairs before the step is made. Each entry must have a
    // whole number as user_id and a text as role, because at and get throw on anything else.
    for (const Json& e : *list)
        members.push_back({e.at("user_id").get<std::int64_t>(), fromUtf8(e.at("role").get<std::string>())});
    const QString firm = m_firm;
    // The whole list for the dossier is sent at once. The dossier is known by its public token,
    // which also marks its row as busy.
    Step step = [self, &api = m_api, firm, token = company.publicToken, members]() -> QCoro::Task<void> {
        (void)co_await api.firmTeam().setFirmCompanyMembers(firm, DossierToken{token}, members);
        if (self)
            self->snack(Strings::of(u"team.saved"_s));
    };
    (void)co_await run(team::BusyMarker::dossier(company.publicToken), step);
}

QCoro::Task<void> TeamScreen::openFirmSettings()
{
    // Without a navigator above the screen there is nowhere to open the settings, and the press
    // does nothing.
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<TeamScreen> self(this);
    (void)co_await nav->pushPage(new FirmSettingsScreen(m_api, m_scope, m_firm), u"firmSettings"_s);
    // Reached when the settings page has closed. The firm is fetched again whatever the page
    // returned, since its details may have changed there.
    if (self)
        self->m_query->run();
}

} // namespace kv
