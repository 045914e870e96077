#pragma once
// The document sheet: the details of one document in a dialog of at most 1100 by 700, under a
// header with the journal chip, the title, the status badge and a close button. It always
// shows the record it was opened with; a fresh copy of that same document swapped in by the
// tab (after setting aside or correcting a line) replaces it, a reloaded page does not. It
// rebuilds whenever the tab's state changes (busy marks, accounts).
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "kit/navigation/navigator.h"
#include "models/document.h"

class QScrollArea;
class QVBoxLayout;

namespace kv {

class DocumentActions;
class DocumentDetails;

class DocumentSheet : public QWidget, public DialogPlacement {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1100;
    static constexpr int kMaxHeight = 700;

    DocumentSheet(DocumentActions& actions, ImportedDocument document, QWidget* parent = nullptr);

    const ImportedDocument& document() const { return m_document; }
    DocumentDetails* details() const { return m_details; }
    // At most 1100 by 700, 40 and 24 from the window's edges; the whole window under 720.
    QRect placeIn(const QRect& area) override;
    bool fillsWindow() const { return m_fullWindow; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the body shows besides the record: a change of the tab's state that leaves these
    // alone (a refresh, the search) does not rebuild it, so a half-typed account stays.
    struct Inputs {
        bool busy = false;
        std::optional<QString> running;
        std::vector<std::int64_t> accountIds;
        bool operator==(const Inputs&) const = default;
    };
    Inputs currentInputs() const;
    void onStateChanged();
    void scheduleRebuild();
    void rebuild();

    DocumentActions& m_actions;
    ImportedDocument m_document;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<DocumentDetails> m_details;
    Inputs m_inputs;
    bool m_rebuildPending = false;
    bool m_fullWindow = false;
};

} // namespace kv
