#include "kit/controls/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kv {

SecretClipboard::SecretClipboard(QString secret, DebounceFactory timers)
    : QObject(QGuiApplication::clipboard()), m_secret(std::move(secret))
{
    m_timer = timers ? timers() : qtDebounces()();
}

SecretClipboard::~SecretClipboard() = default;

void SecretClipboard::copy(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (!m_copied.contains(text))
        m_copied.append(text);
    m_timer->start(kHold, [this] { expire(); });
}

void SecretClipboard::expire()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_copied.contains(clipboard->text(QClipboard::Clipboard)))
        clipboard->clear(QClipboard::Clipboard);
    m_copied.clear();
    if (m_viewClosed)
        deleteLater();
}

void SecretClipboard::viewClosed()
{
    m_viewClosed = true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
        const QString selected = clipboard->text(QClipboard::Selection);
        if (!selected.isEmpty() && !m_secret.isEmpty() && (selected.contains(m_secret) || m_secret.contains(selected)))
            clipboard->clear(QClipboard::Selection);
    }
    if (!m_timer->pending())
        deleteLater();
}

} // namespace kv
