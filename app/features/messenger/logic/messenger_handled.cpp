/*
 * Keeps the marks in memory, writes them to the device on each toggle and to the service after a
 * delay. load must have run once before flush can reach the service, because it brings the save
 * function. Both are coroutines, and a load may overlap toggles and other loads; generation
 * numbers and the toggle log settle which state wins.
 */
#include "features/messenger/logic/messenger_handled.h"

#include <QPointer>

#include "util/async.h"
#include "util/preferences.h"

namespace kv::messenger {

MessengerHandled::MessengerHandled(Preferences* prefs, DebounceFactory debounce, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_saveTimer(debounce ? debounce() : qtDebounces()())
{}

void MessengerHandled::saveLocal()
{
    if (m_prefs)
        m_prefs->setValue(kMarksKey, m_marks.toTextList());
}

QCoro::Task<void> MessengerHandled::load(Fetch fetch, Save save)
{
    // The object may be destroyed during the wait, so members are touched after it only once this
    // pointer has been tested.
    QPointer<MessengerHandled> self(this);
    m_save = std::move(save);
    // A second load must not read the device's copy again, as the marks in memory may come from a
    // newer answer.
    if (!m_localLoaded) {
        m_localLoaded = true;
        if (m_prefs) {
            if (const auto stored = m_prefs->value(kMarksKey))
                m_marks = HandledSet::parse(*stored);
            if (const auto hide = m_prefs->value(kHideKey); hide && hide->is_boolean())
                m_hide = hide->get<bool>();
        }
        Q_EMIT changed();
    }
    if (!fetch)
        co_return;
    const std::int64_t generation = ++m_fetchGeneration;
    // Each fetch replays from its own starting point. If 3 toggles are logged when it starts and 5
    // when it answers, entries 3 and 4 are applied over the answer.
    const std::size_t replayFrom = m_toggles.size();
    ++m_fetchesOut;
    std::optional<Json> answer;
    try {
        Json got = co_await fetch();
        answer.emplace(std::move(got));
    } catch (...) {
        // The marks on the device stay.
    }
    if (!self)
        co_return;
    --m_fetchesOut;
    const Json* list = answer ? json::at(*answer, "messenger_handled") : nullptr;
    // An older fetch answering after a newer one was applied would bring back a stale copy.
    if (list && list->is_array() && generation > m_appliedGeneration) {
        m_appliedGeneration = generation;
        HandledSet marks = HandledSet::parse(*list);
        for (std::size_t i = replayFrom; i < m_toggles.size(); ++i) {
            if (m_toggles[i].second)
                marks.add(m_toggles[i].first);
            else
                marks.remove(m_toggles[i].first);
        }
        m_marks = std::move(marks);
        saveLocal();
        Q_EMIT changed();
    }
    // Clearing earlier would shift the indexes that other running fetches hold in replayFrom.
    if (m_fetchesOut == 0)
        m_toggles.clear();
}

void MessengerHandled::toggle(std::int64_t id)
{
    const bool mark = !m_marks.contains(id);
    if (mark)
        m_marks.add(id);
    else
        m_marks.remove(id);
    // The resulting state is logged, not the flip, so replaying it gives the same mark whatever
    // the answer contains.
    if (m_fetchesOut > 0)
        m_toggles.emplace_back(id, mark);
    Q_EMIT changed();
    saveLocal();
    m_saveTimer->start(kSaveDelay, [self = QPointer<MessengerHandled>(this)] {
        if (self)
            launch(self->flush(), QStringLiteral("messenger: handled marks"));
    });
}

QCoro::Task<void> MessengerHandled::flush()
{
    m_saveTimer->cancel();
    if (!m_save)
        co_return;
    // The copy lives in the coroutine's frame, so a load that replaces m_save during the wait does
    // not destroy the function being run.
    const Save save = m_save;
    Json preferences = Json::object();
    preferences["messenger_handled"] = m_marks.toJson();
    try {
        co_await save(std::move(preferences));
    } catch (...) {
        // Not repeated: the next toggle sends the whole set again.
    }
}

void MessengerHandled::setHideHandled(bool hide)
{
    if (hide == m_hide)
        return;
    m_hide = hide;
    Q_EMIT changed();
    if (m_prefs)
        m_prefs->setValue(kHideKey, hide);
}

} // namespace kv::messenger
