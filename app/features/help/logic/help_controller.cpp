/*
 * Moves the panel between pages, setting the fields before changed() goes out so that listeners
 * read the new state. The opening methods go through show, which alone adds to the history; back
 * takes from it.
 */
#include "features/help/logic/help_controller.h"

namespace kv {

HelpController::HelpController(QObject* parent) : QObject(parent) {}

void HelpController::show(const std::optional<QString>& path, const std::optional<QString>& anchor)
{
    // Another anchor on the same page adds no entry, and home is kept as an empty one. A closed
    // panel still holds its last page, which must not enter the history.
    if (m_open && path != m_page)
        m_history.push_back(m_page);
    if (!m_open)
        m_history.clear();
    m_open = true;
    m_page = path;
    m_anchor = anchor;
    Q_EMIT changed();
}

void HelpController::openPage(const QString& path, const std::optional<QString>& anchor) { show(path, anchor); }

void HelpController::openHome() { show(std::nullopt, std::nullopt); }

void HelpController::openContext() { show(m_contextPath, std::nullopt); }

void HelpController::toggleContext()
{
    if (m_open)
        close();
    else
        openContext();
}

void HelpController::openHomeInPlace()
{
    m_history.clear();
    m_page.reset();
    m_anchor.reset();
    Q_EMIT changed();
}

void HelpController::back()
{
    if (m_history.empty()) {
        openHomeInPlace();
        return;
    }
    m_page = m_history.back();
    m_history.pop_back();
    m_anchor.reset();
    Q_EMIT changed();
}

void HelpController::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_history.clear();
    Q_EMIT changed();
}

} // namespace kv
