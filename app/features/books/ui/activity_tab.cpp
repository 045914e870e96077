/*
 * Shows a dossier's activity as a filter bar above a live list of one-line entries. The controls
 * write their choice to ActivityTabState, which owns the query; LiveResults calls buildList with
 * the items, and buildList calls row for each of them. In the other direction, the state's changed
 * signal runs syncControls, which sets the controls from the state. The state is thus the one
 * source for the filters, and the widgets just mirror it.
 */
#include "features/books/ui/activity_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/logic/activity_state.h"
#include "features/books/ui/history_widgets.h"
#include "kit/controls/live_results.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "session/session.h"
#include "theme/metrics.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

ActivityTab::ActivityTab(ApiClient& api, Company company, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session), m_company(std::move(company))
{
    setObjectName(u"activityTab"_s);
    // Reads m_company, not the parameter, which was moved from in the initialiser list. The state
    // is a child of the tab and is deleted with it.
    m_state = new ActivityTabState(api, m_company.token(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    auto* toolbar = new QWidget;
    auto* bar = new ActionsWrapLayout(toolbar, 8);
    bar->setLineAlignment(Qt::AlignLeft);
    m_user = new FilterDropdown(Strings::of(u"history.filter_user"_s), HistoryWidths::activityUserFilter);
    m_user->setObjectName(u"activityUserFilter"_s);
    // Passing this as the context ends the connection with the tab, so the lambda cannot run on a
    // deleted one.
    connect(m_user, &FilterDropdown::changed, this, [this](std::optional<QVariant> v) {
        // No value means no user is chosen, and clears the filter in the state.
        m_state->setUser(v ? std::optional<std::int64_t>(v->toLongLong()) : std::nullopt);
    });
    bar->addWidget(m_user);
    m_period = new PeriodButton;
    m_period->setObjectName(u"activityPeriod"_s);
    m_period->setVatRegime(m_company.vatRegime);
    connect(m_period, &PeriodButton::changed, this, [this](std::optional<DateRange> range) {
        m_state->setPeriod(range);
        // Sets the button to the chosen range directly, without relying on the state's signal to
        // come back through syncControls.
        m_period->setRange(range);
    });
    bar->addWidget(m_period);
    auto* refresh = refreshButton(u"activityRefresh"_s);
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->refresh(); });
    bar->addWidget(refresh);
    column->addWidget(toolbar);

    // The list builder runs later, when there are results to show, so it captures the tab and not
    // any items. The second function lets the results area ask for a new read.
    auto* results = new LiveResults<std::vector<ActivityItem>>(
        &m_state->query(), [this](const std::vector<ActivityItem>& items) { return buildList(items); },
        [this] { m_state->refresh(); });
    column->addWidget(results, 1);
    // Connected before the first refresh, so a change signalled during that call already reaches
    // the controls.
    connect(m_state, &ActivityTabState::changed, this, &ActivityTab::syncControls);
    m_state->refresh();
    // Started without being waited for: the tab is usable while the names load, and syncControls
    // fills the dropdown from whatever users the state holds.
    launch(m_state->loadUsers(), u"activity users"_s);
}

void ActivityTab::syncControls()
{
    FilterDropdown::Options users;
    for (const HistoryUser& user : m_state->users())
        users.emplace_back(QVariant::fromValue<qlonglong>(user.id), user.name);
    // The options go in before the current value, so that the chosen user is already among them
    // when it is selected.
    m_user->setOptions(users);
    // The id is wrapped as a qlonglong, like those in the options, so the two compare as the same
    // type. An invalid QVariant stands for no chosen user.
    m_user->setCurrent(m_state->userFilter() ? QVariant::fromValue<qlonglong>(*m_state->userFilter()) : QVariant());
    m_period->setRange(m_state->period());
}

// Builds a new widget tree at each call and returns it without a parent; no row is kept or updated
// in place.
QWidget* ActivityTab::buildList(const std::vector<ActivityItem>& items)
{
    if (items.empty()) {
        auto* empty = mutedLabel(Strings::of(u"activity.empty"_s), u"activityEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the view, so the rows' stretching labels get shorter in
    // a narrow window instead of being cut off.
    scroll->setWidgetResizable(true);
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 8, 8);
    auto* card = new HistoryCard;
    card->setObjectName(u"activityCard"_s);
    for (const ActivityItem& item : items)
        card->addRow(row(item));
    column->addWidget(card);
    // Takes up the spare height, so a card with few rows stays at the top at its own height.
    column->addStretch(1);
    // The scroll area takes ownership of the host. Its layout has to be set before this call, or
    // the content would not show.
    scroll->setWidget(host);
    return scroll;
}

// Rows are separate layouts that know nothing of one another, so the time, user and device columns
// line up through fixed widths. The middle part takes the space left over.
QWidget* ActivityTab::row(const ActivityItem& item)
{
    // The session is handed over as a pointer and not dereferenced here. The zone is asked for
    // anew for each row, so a rebuilt list uses the current one.
    const QString zone = Session::zoneOf(m_session);
    const ActivityRowText text = activityRowText(item, zone);
    auto* row = new QWidget;
    row->setObjectName(u"activityRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);

    auto* time = mutedLabel(text.time, u"activityTime"_s);
    QFont amount = TextStyles::font(TextStyle::amount);
    amount.setPixelSize(12);
    time->setFont(amount);
    time->setFixedWidth(HistoryWidths::activityTime);
    line->addWidget(time);

    // The box has the fixed width, not the name, so the icon and the name share it and a long name
    // is shortened within the column.
    auto* userBox = new QWidget;
    userBox->setFixedWidth(HistoryWidths::activityUser);
    auto* userRow = new QHBoxLayout(userBox);
    userRow->setContentsMargins(0, 0, 0, 0);
    userRow->setSpacing(4);
    auto* person = new QLabel;
    setIconPixmap(person, icon::person, PaletteRole::inkMuted, 16);
    userRow->addWidget(person);
    auto* user = new ElidedLabel(text.user);
    user->setObjectName(u"activityUser"_s);
    QFont bold = user->font();
    bold.setBold(true);
    user->setFont(bold);
    userRow->addWidget(user, 1);
    line->addWidget(userBox);

    auto* whatBox = new QWidget;
    auto* whatRow = new QHBoxLayout(whatBox);
    whatRow->setContentsMargins(0, 0, 0, 0);
    whatRow->setSpacing(0);
    auto* what = new ElidedLabel(text.action);
    what->setObjectName(u"activityWhat"_s);
    // Lets the action take the width of its text, while the subject beside it has the stretch and
    // fills the rest.
    what->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    whatRow->addWidget(what);
    if (!text.subject.isEmpty()) {
        // The row has no spacing, so the two leading spaces make the gap after the action.
        auto* subject = new ElidedLabel(u"  "_s + text.subject);
        subject->setObjectName(u"activitySubject"_s);
        setTextColour(subject, mutedInk());
        whatRow->addWidget(subject, 1);
    } else {
        // Without a subject nothing else would take the free width, and this stretch keeps the
        // action at the left.
        whatRow->addStretch(1);
    }
    line->addWidget(whatBox, 1);

    // The badge has no reserved column: when present, it takes its width from the action and
    // subject. An offline one gets the warning tone and an icon, any other a muted ink and no
    // icon.
    if (!text.badge.isEmpty()) {
        auto* badge = new StatusBadge(
            text.badge, text.offlineBadge ? BadgeInk(kit::warningTone()) : BadgeInk(PaletteRole::inkMuted),
            text.offlineBadge ? makeIcon(icon::cloudSync, kit::warningTone()) : QIcon());
        badge->setObjectName(u"activityOrigin"_s);
        line->addWidget(badge);
    }

    // Added even when there is no device, because leaving it out would let the middle part run to
    // the edge and move a badge out of line with other rows.
    auto* deviceBox = new QWidget;
    deviceBox->setObjectName(u"activityDevice"_s);
    deviceBox->setFixedWidth(HistoryWidths::activityDevice);
    auto* deviceRow = new QHBoxLayout(deviceBox);
    deviceRow->setContentsMargins(0, 0, 0, 0);
    deviceRow->setSpacing(4);
    if (!text.device.isEmpty()) {
        auto* devices = new QLabel;
        setIconPixmap(devices, icon::devices, PaletteRole::inkMuted, 14);
        deviceRow->addWidget(devices);
        auto* device = new ElidedLabel(text.device);
        device->setObjectName(u"activityDeviceName"_s);
        device->setFont(TextStyles::font(TextStyle::bodySmall));
        deviceRow->addWidget(device, 1);
    }
    line->addWidget(deviceBox);
    return row;
}

} // namespace kv
