/*
 * Puts a secret on the clipboard and clears it later if it is still there: copy() remembers the
 * text and hands a delayed clear to m_later, and the destructor clears the selection against the
 * remembered texts.
 */
#include "features/account_security/ui/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace kv {

namespace {

void clearIfOurs(QClipboard::Mode mode, const QStringList& ours)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return;
    // A part of the secret selected in the dialog is as much of it as the whole.
    const QString held = clipboard->text(mode).trimmed();
    // Shorter pieces stay, as they could match by chance: for the secret ABCDEFGH a held CDEF is
    // cleared, CDE is not.
    constexpr int kShortestPart = 4;
    if (held.size() >= kShortestPart
        && std::any_of(ours.cbegin(), ours.cend(), [&held](const QString& our) { return our.contains(held); }))
        clipboard->clear(mode);
}

} // namespace

SecretClipboard::SecretClipboard(QStringList shown, QObject* parent, Later later)
    : QObject(parent), m_ours(std::move(shown)), m_later(std::move(later))
{
    if (!m_later)
        m_later = [](std::chrono::milliseconds delay, std::function<void()> fire) {
            QTimer::singleShot(delay, QGuiApplication::instance(), std::move(fire));
        };
}

SecretClipboard::~SecretClipboard() { clearIfOurs(QClipboard::Selection, m_ours); }

void SecretClipboard::copy(const QString& text)
{
    if (!m_ours.contains(text))
        m_ours.append(text);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
    // Captures a copy of the text, not this, so it can fire after the object is gone.
    m_later(kKeepFor, [ours = QStringList{text}] { clearIfOurs(QClipboard::Clipboard, ours); });
}

} // namespace kv
