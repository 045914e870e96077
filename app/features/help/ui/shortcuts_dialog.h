#pragma once
// The keyboard shortcuts of the window, grouped by area with their key caps, filtered as the
// user types; its foot opens the help page about them.
#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

#include "features/help/logic/shortcut_groups.h"

class QLineEdit;
class QVBoxLayout;

namespace kv {

class HelpController;
class Navigator;

// The lines of the window's shortcut table that have a key.
std::vector<ShortcutLine> shortcutLinesOf(const QObject* context);

class ShortcutsList : public QWidget {
    Q_OBJECT
public:
    ShortcutsList(std::vector<ShortcutLine> lines, QWidget* parent = nullptr);
    QLineEdit* filter() const { return m_filter; }
    // The groups shown now.
    const std::vector<ShortcutGroup>& shown() const { return m_shown; }

private:
    void refill();

    std::vector<ShortcutLine> m_lines;
    std::vector<ShortcutGroup> m_shown;
    QLineEdit* m_filter = nullptr;
    QVBoxLayout* m_list = nullptr;
};

QCoro::Task<void> showShortcutsDialog(Navigator* navigator, HelpController* help);

} // namespace kv
