#pragma once
// The one read-only view of a journal entry: its journal and number, its facts, its lines with
// their lettering and the totals. It loads nothing; the caller hands it the entry it holds or
// has just read, shows it as a dialog and waits for it to close.
#include "kit/controls/list_paging.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/bookkeeping.h"

class QGridLayout;
class QPushButton;

namespace kv {

class EntryZoomDialog : public WideAlertDialog {
    Q_OBJECT
public:
    explicit EntryZoomDialog(const JournalEntry& entry, QWidget* parent = nullptr);

    // How many of the entry's lines are shown: a page at a time (an entry may hold thousands,
    // the totals always count them all).
    int shownLines() const { return m_shown; }
    QPushButton* showMoreButton() const { return m_more; }

private:
    void showLines();

    std::vector<EntryLine> m_lines;
    ListPaging m_paging;
    int m_shown = 0;
    QGridLayout* m_grid = nullptr;
    QPushButton* m_more = nullptr;
};

} // namespace kv
