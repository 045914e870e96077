/*
 * Shows a dialog in which people of a dossier are ticked, and hands their ids back to the
 * coroutine that opened it. The dialog is built first and the people are fetched from the event
 * loop afterwards; the answer or the failure is stored and the rows are rebuilt from it. Each
 * change of the search text rebuilds them too, so the ticks are kept in m_choice and not in the
 * checkboxes. The open button finishes the dialog with the ids as a QVariant, which pick()
 * unpacks.
 */
#include "features/messenger/ui/messenger_people_picker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "features/messenger/logic/messenger_avatar_rules.h"
#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/messenger.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

namespace {

constexpr int kPickerWidth = 460;
// The most the list grows to, in pixels, before it scrolls.
constexpr int kListMaxHeight = 360;

} // namespace

MessengerPeoplePicker::MessengerPeoplePicker(ApiClient& api, DossierToken company, QWidget* parent)
    : AlertDialog(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"messengerPeoplePicker"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(u"lock"_s, PaletteRole::accent));
    setTitle(Strings::of(u"msgp.pick_title"_s));
    setScrollable(false);
    m_pictures = new MessengerAvatarPictures(this);

    auto* content = new QWidget;
    // 460 - 48 leaves 412 px for the content.
    content->setFixedWidth(kPickerWidth - 48);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* hint = textLabel(Strings::of(u"msgp.pick_hint"_s), {.name = u"messengerPickHint"_s, .parent = content});
    hint->setWordWrap(true);
    setTextColour(hint, Palette::current().inkMuted());
    column->addWidget(hint);
    m_search = new QLineEdit(content);
    m_search->setObjectName(u"messengerPeopleSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"msgp.search_people"_s));
    m_search->addAction(makeIcon(u"search"_s, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // Hidden until people have come; rebuildRows decides from their number whether the field
    // appears.
    m_search->hide();
    connect(m_search, &QLineEdit::textChanged, this, &MessengerPeoplePicker::rebuildRows);
    column->addWidget(m_search);
    m_state = textLabel(QString(), {.name = u"messengerPeopleState"_s, .parent = content});
    m_state->setWordWrap(true);
    column->addWidget(m_state);
    m_spinner = new Spinner(24, content);
    m_spinner->setObjectName(u"messengerPeopleLoading"_s);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(u"messengerPeopleList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_scroll = scroll;
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    // This stretch stays the layout's last item. rebuildRows counts on it: it clears down to one
    // item, inserts people before it and takes count() - 1 as the number of rows.
    m_rows->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll);
    setContent(content);

    // Cancel carries an invalid QVariant. It does not convert to a list of ids, so pick() reports
    // no choice.
    addAnswer(Strings::of(u"messenger.cancel"_s), u"cancel"_s, false, QVariant());
    m_open = makeButton(u"open"_s, ButtonVariant::Filled);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_choice.canOpen())
            return;
        QList<qint64> ids;
        for (const std::int64_t id : m_choice.chosen())
            ids << id;
        // pick() looks for exactly QList<qint64>, so the type put in here and the one read there
        // must change together.
        finish(QVariant::fromValue(ids));
    });
    addAction(m_open);
    // Comes after all the widgets are made, because rebuildRows writes to the button, the spinner
    // and the scroll area alike.
    rebuildRows();

    // The people are asked for once the dialog stands; an answer after it closed is dropped.
    QPointer<MessengerPeoplePicker> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            launch(self->load(), u"messenger: people"_s);
    });
}

// Runs once for each dialog, launched by the constructor. It ends with either m_people or m_error
// set, and loaded() is true from then on.
QCoro::Task<void> MessengerPeoplePicker::load()
{
    QPointer<MessengerPeoplePicker> self(this);
    // The reference and the token are taken into locals, which live in the coroutine's frame, so
    // the request does not lean on members of a dialog that may be destroyed during the wait.
    ApiClient& api = m_api;
    const DossierToken company = m_company;
    try {
        const Json answer = co_await api.messenger().messengerPeople(company);
        // The dialog can be gone after the wait, so both the normal and the failing path check
        // `self` before touching a member.
        if (!self)
            co_return;
        // An empty list still counts as an answer: m_people then has a value, which ends the
        // loading state.
        m_people = objects(answer, "people");
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_error = failureText(e);
    }
    rebuildRows();
}

// Drops all rows and makes them anew from m_people, m_error, m_choice and the search text. It
// keeps no row between calls, so nothing outside should hold on to one.
void MessengerPeoplePicker::rebuildRows()
{
    const Palette& palette = Palette::current();
    // takeAt hands over the layout item but not the widget in it, so the two are disposed of
    // separately.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        discardWidget(item->widget());
        delete item;
    }
    m_search->setVisible(m_people && PeopleChoice::showsSearch(m_people->size()));
    QString state;
    if (!m_error.isEmpty())
        state = m_error;
    else if (m_people->empty())
        state = Strings::of(u"msgp.no_people"_s);
    m_state->setText(state);
    m_state->setVisible(!state.isEmpty());
    // The spinner turns only while there is neither a list nor an error.
    m_spinner->setVisible(!m_people && m_error.isEmpty());
    setTextColour(m_state, m_error.isEmpty() ? palette.inkMuted() : palette.error());
    if (m_people) {
        int at = 0;
        // The typed text filters only while the search field is visible; otherwise the filter is
        // empty.
        for (const Json* person : peopleVisible(*m_people, m_search->isVisible() ? m_search->text() : QString())) {
            // A person without a readable id cannot be chosen, so no row is made. `at` does not
            // move for them: if the second of three is skipped, the others stand at 0 and 1.
            const auto id = tolerantId(json::at(*person, "id"));
            if (!id)
                continue;
            // Made without a parent; inserting it into m_rows below gives it one.
            auto* row = new QWidget;
            row->setObjectName(u"messengerPerson-"_s + QString::number(*id));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 4, 4, 4);
            line->addWidget(new MessengerAvatar(m_pictures,
                                                {.url = text(*person, "avatar"),
                                                 .name = text(*person, "name"),
                                                 .initials = text(*person, "initials"),
                                                 .size = 36},
                                                row));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            auto* name = textLabel(text(*person, "name"), {.name = u"messengerPersonName"_s, .parent = row});
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(name);
            auto* facts = new FlowLayout(6);
            const auto small = [&](const QString& objectName, const QString& value, const QColor& colour, bool italic) {
                auto* label = textLabel(value, {.name = objectName, .parent = row});
                QFont f = scaledMessengerFont(label->font(), 0.85);
                f.setItalic(italic);
                label->setFont(f);
                setTextColour(label, colour);
                facts->addWidget(label);
            };
            for (const QString& role : personRoles(*person))
                small(u"messengerPersonRole"_s, role, palette.accent(), false);
            if (const QString job = text(*person, "job_title"); !job.isEmpty())
                small(u"messengerPersonJob"_s, job, palette.inkMuted(), false);
            const Json* inGroup = json::at(*person, "in_group");
            // Only an explicit false earns the mark. A missing, null or non-boolean value shows
            // nothing.
            if (inGroup && inGroup->is_boolean() && !inGroup->get<bool>())
                small(u"messengerPersonOutside"_s, Strings::of(u"msgp.outside_group"_s), palette.inkMuted(), true);
            texts->addLayout(facts);
            line->addLayout(texts, 1);
            auto* tick = new QCheckBox(row);
            tick->setObjectName(u"messengerPersonTick"_s);
            // Set before the signal is connected, so restoring a tick after a rebuild is not
            // recorded as a new choice.
            tick->setChecked(m_choice.isChosen(*id));
            const std::int64_t chosenId = *id;
            // A tick updates the choice and the button without rebuilding, so the row under the
            // pointer stays. The id is captured by value because the handler outlives this pass of
            // the loop.
            connect(tick, &QCheckBox::toggled, this, [this, chosenId](bool on) {
                m_choice.set(chosenId, on);
                m_open->setText(m_choice.openLabel());
                m_open->setEnabled(m_choice.canOpen());
            });
            line->addWidget(tick);
            m_rows->insertWidget(at++, row);
        }
    }
    // People found later are made last: Tab reaches them where they stand.
    stackAsLaidOut(m_rows);
    m_open->setText(m_choice.openLabel());
    m_open->setEnabled(m_choice.canOpen());
    // Shrink-wrapped: as tall as its people, scrolling only past a long list.
    m_scroll->widget()->adjustSize();
    // Measured after the rows are in. A wanted height of 200 px is used as it is, one of 900 is
    // held to 360 and scrolls.
    const int wanted = m_scroll->widget()->sizeHint().height();
    m_scroll->setFixedHeight(std::min(wanted, kListMaxHeight));
    // The stretch counts as one item, so more than one means at least one person is shown.
    m_scroll->setVisible(m_rows->count() > 1);
    placeAgain();
    if (m_people)
        qCDebug(lcUi).noquote() << "messenger people shown" << m_rows->count() - 1;
}

// Navigator and client are held by reference across the wait, so both must outlive the returned
// task.
QCoro::Task<std::optional<std::vector<std::int64_t>>> MessengerPeoplePicker::pick(Navigator& navigator, ApiClient& api,
                                                                                  DossierToken company)
{
    auto* picker = new MessengerPeoplePicker(api, std::move(company));
    DialogOptions options;
    options.name = u"messengerPeoplePicker"_s;
    const std::optional<QVariant> answer = co_await navigator.showDialog(picker, options);
    // No answer at all and an answer without ids, as from Cancel, both come back as nullopt.
    if (!answer || !answer->canConvert<QList<qint64>>())
        co_return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const qint64 id : answer->value<QList<qint64>>())
        ids.push_back(id);
    co_return ids;
}

} // namespace kv
