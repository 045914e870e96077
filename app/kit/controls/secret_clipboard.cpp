/*
 * Takes a copied secret back off the clipboard after a time. copy() records the text and restarts
 * one timer, which ends in expire(); viewClosed() compares the selection with the shown forms. The
 * later of the two deletes the object.
 */
#include "kit/controls/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace kv {

SecretClipboard::SecretClipboard(QString secret, DebounceFactory timers)
    : SecretClipboard(QStringList{std::move(secret)}, std::move(timers))
{}

SecretClipboard::SecretClipboard(QStringList shown, DebounceFactory timers)
    : QObject(QGuiApplication::clipboard()), m_shown(std::move(shown))
{
    // An empty form is contained in any selection and would make foreign text count as ours.
    m_shown.removeAll(QString());
    m_timer = timers ? timers() : qtDebounces()();
}

SecretClipboard::~SecretClipboard() = default;

void SecretClipboard::copy(const QString& text)
{
    // The hint tells the desktop's clipboard managers to keep the secret out of their history.
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // Texts copied within one hold are all remembered: after A, then B, finding either one clears
    // the clipboard.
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
        // Matches both ways: of a shown "1234 5678", the selections "34 5" and "key 1234 5678"
        // both count.
        const bool ours = std::any_of(m_shown.cbegin(), m_shown.cend(), [&selected](const QString& form) {
            return selected.contains(form) || form.contains(selected);
        });
        if (!selected.isEmpty() && ours)
            clipboard->clear(QClipboard::Selection);
    }
    if (!m_timer->pending())
        deleteLater();
}

} // namespace kv
