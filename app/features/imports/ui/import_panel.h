#pragma once
// The panel of an import batch above the documents list: a header with the batch's title,
// its counters, its overall progress and a close button (inactive while files still move),
// then one row per file with its size, what it is at, its status and its actions.
#include <QWidget>

#include <functional>

#include "features/imports/logic/import_batch_controller.h"

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace kv {

// The text under a row's name: what the item is at, or why it failed.
QString importItemSubtitle(const ImportBatchItem& item);

class ImportPanel : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void(ImportBatchItemPtr)> onReview;
    };
    ImportPanel(ImportBatchController& controller, Callbacks callbacks, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }
    // The row widget of an item, or nullptr.
    QWidget* rowOf(int itemId) const;

private:
    void sync();
    QWidget* makeRow(const ImportBatchItemPtr& item);

    ImportBatchController& m_controller;
    Callbacks m_callbacks;
    QLabel* m_title = nullptr;
    QLabel* m_counts = nullptr;
    QProgressBar* m_progress = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
};

} // namespace kv
