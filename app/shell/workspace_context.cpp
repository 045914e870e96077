/*
 * Routes typed events to listeners: a type index picks the ones to call, and their stored function
 * casts the value back.
 */
#include "shell/workspace_context.h"

#include "kit/dock/sheet_dock.h"
#include "offline/offline_hub.h"
#include "session/session.h"

namespace kv {

WorkspaceContext::WorkspaceContext(DossierScope scope, const FeatureRegistry* features, QObject* parent)
    : QObject(parent), m_scope(std::move(scope)), m_features(features)
{}

void WorkspaceContext::deliver(std::type_index event, const void* value)
{
    // Taken first: a listener may begin or stop listening, or close the workspace, meanwhile.
    std::vector<Listener> called;
    for (const Listener& listener : m_listeners)
        if (listener.event == event && listener.receiver)
            called.push_back(listener);
    const QPointer<WorkspaceContext> self(this);
    for (const Listener& listener : called) {
        if (!self)
            return;
        // Checked again, since a listener called earlier in this round may have destroyed this
        // receiver.
        if (listener.receiver)
            listener.call(value);
    }
}

void WorkspaceContext::addListener(std::type_index event, QObject* receiver, std::function<void(const void*)> call)
{
    // Entries of dead receivers go at the next registration; deliver only skips them, so the list
    // stays short here.
    std::erase_if(m_listeners, [](const Listener& listener) { return !listener.receiver; });
    m_listeners.push_back({event, receiver, std::move(call)});
}

} // namespace kv
