/*
 * Shows the zone in force on a button and runs the change as a chain of coroutines: the button
 * launches pick(), which awaits the picker dialog and hands a chosen zone to save(), which awaits
 * the service. The tile keeps no copy of the zone; showState() reads it from the session each
 * time. The tile can be destroyed during either wait, so both coroutines check a QPointer to it
 * before they touch a member again.
 */
#include "features/compliance/ui/time_zone_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/compliance/logic/time_zone_filter.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/cloud.h"
#include "session/session.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPickerWidth = 400;
constexpr int kPickerHeight = 420;
constexpr int kSavingSize = 18;
constexpr auto kZoneMessage = std::chrono::seconds(6);

} // namespace

TimeZonePicker::TimeZonePicker(QString current, QWidget* parent) : QWidget(parent), m_current(std::move(current))
{
    setObjectName(u"timeZonePicker"_s);
    setFixedSize(kPickerWidth, kPickerHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit;
    m_search->setObjectName(u"timeZoneSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"timezone.search"_s));
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    column->addWidget(m_search);
    m_list = new QListWidget;
    m_list->setObjectName(u"timeZoneList"_s);
    m_list->setUniformItemSizes(true);
    column->addWidget(m_list, 1);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& query) { fill(query); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Q_EMIT picked(item->text()); });
    // With itemActivated alone, a single click would not pick on platforms that activate by double
    // click.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Q_EMIT picked(item->text()); });
    // Down from the field walks the list; Enter there takes the line under the cursor.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // The zone in force is the current row while it is still listed, so Enter prefers it to
        // the first match. Once the query filters it out, Enter takes row 0, and on an empty list
        // it does nothing.
        if (QListWidgetItem* item = m_list->currentItem() ? m_list->currentItem() : m_list->item(0))
            Q_EMIT picked(item->text());
    });
    // The field starts empty and sends no textChanged, so the first fill is called directly.
    fill({});
    m_search->setFocus();
}

QStringList TimeZonePicker::shown() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

// Rebuilds the list on each change of the query. clear() deletes the items, so no item pointer may
// be kept across a call, and a row the user had moved to is forgotten.
void TimeZonePicker::fill(const QString& query)
{
    m_list->clear();
    for (const QString& zone : zonesMatching(UserTime::available(), query)) {
        auto* item = new QListWidgetItem(zone, m_list);
        if (zone == m_current) {
            item->setSelected(true);
            m_list->setCurrentItem(item);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    // The loop makes only the zone in force current, so this is null when the query hides it, and
    // the list is not scrolled.
    if (QListWidgetItem* current = m_list->currentItem())
        m_list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

// `current` is taken by value because the coroutine can outlive the caller's string, and `context`
// is used only before the wait, as it may be gone afterwards.
QCoro::Task<std::optional<QString>> pickTimeZone(QWidget* context, QString current)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"timeZoneDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"schedule", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"timezone.title"_s));
    auto* picker = new TimeZonePicker(std::move(current));
    QObject::connect(picker, &TimeZonePicker::picked, dialog, [dialog](const QString& zone) { dialog->finish(zone); });
    dialog->setContent(picker);
    // The close button answers with an invalid QVariant, which the type check below tells apart
    // from a picked QString.
    dialog->addAnswer(Strings::of(u"common.close"_s), u"timeZoneClose"_s, false, QVariant());
    DialogOptions options;
    options.name = u"timeZoneDialog"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

TimeZoneTile::TimeZoneTile(ApiClient& api, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    setObjectName(u"timeZoneTile"_s);
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel;
    setIconPixmap(icon, u"schedule", PaletteRole::inkMuted, 22);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(Strings::of(u"timezone.title"_s));
    title->setFont(TextStyles::font(TextStyle::bodyLarge));
    texts->addWidget(title);
    auto* subtitle = new QLabel(Strings::of(u"timezone.subtitle"_s));
    subtitle->setFont(TextStyles::font(TextStyle::bodySmall));
    subtitle->setWordWrap(true);
    setTextRole(subtitle, PaletteRole::inkMuted);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    m_spinner = new Spinner(kSavingSize);
    m_spinner->setObjectName(u"timeZoneSaving"_s);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_button = makeButton(u"timeZoneButton"_s, ButtonVariant::Text);
    connect(m_button, &QPushButton::clicked, this, [this] { launch(pick(), u"time zone"_s); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // The passed value is ignored because showState() reads the zone from the session itself.
    if (session)
        session->userTime().zone.listen(this, [this](const QString&) { showState(); });
    showState();
}

// Spinner and button are never shown together, so the button cannot start a second choice during a
// save.
void TimeZoneTile::showState()
{
    m_spinner->setVisible(m_saving);
    m_button->setVisible(!m_saving);
    m_button->setText(Session::zoneOf(m_session));
}

QCoro::Task<void> TimeZoneTile::pick()
{
    QPointer<TimeZoneTile> self(this);
    const std::optional<QString> zone = co_await pickTimeZone(this, Session::zoneOf(m_session));
    if (!self || !zone)
        co_return;
    co_await save(*zone);
}

// Can be called without the picker. m_saving is set before the request and cleared after success
// and refusal alike; only a destroyed tile skips that.
QCoro::Task<void> TimeZoneTile::save(QString zone)
{
    QPointer<TimeZoneTile> self(this);
    m_saving = true;
    showState();
    std::optional<QString> failure;
    try {
        // Applied on the device only once the service took it (the client does that part).
        co_await m_api.cloud().saveUserTimezone(zone);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    qCDebug(lcUi).noquote() << "time zone" << (failure ? "refused" : "saved") << zone;
    // A failure with an empty text is still a failure: the optional is set, and the generic
    // message stands in for the missing words.
    if (failure)
        MessageBar::show(this, failure->isEmpty() ? Strings::of(u"error.generic"_s) : *failure, kErrorBarColour,
                         kZoneMessage);
    m_saving = false;
    // Brings the button back with the zone the session holds now, whichever way the request ended.
    showState();
}

} // namespace kv
