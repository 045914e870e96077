#pragma once
// The panel of an import batch above the documents list: a header with the import machine, the
// batch's title, its counters, its overall progress and a close button (inactive while files
// still move), then one row per file with its kind, size, what it is at, its status or
// analysis step, its duplicate marks and its actions.
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>

#include "features/imports/logic/import_batch_controller.h"
#include "features/imports/logic/import_machine_state.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace kv {

class ImportMachine;

// The text under a row's name: what the item is at, or why it failed. `batch` gives the names
// of the files that a duplicate or a merge points to.
QString importItemSubtitle(const ImportBatchItem& item, const std::vector<ImportBatchItemPtr>& batch = {});

// A count that runs from its previous value to the new one, with its icon and label.
class ImportCounter : public QWidget {
    Q_OBJECT
public:
    ImportCounter(QStringView icon, std::function<QColor()> colour, QString labelKey, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    // What it shows now (mid-animation, a number between the old and the new count).
    int shown() const;

private:
    void refresh();
    QStringView m_icon;
    std::function<QColor()> m_colour;
    QString m_labelKey;
    int m_count = 0;
    double m_shown = 0;
    QLabel* m_glyph = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_label = nullptr;
    QVariantAnimation* m_run = nullptr;
};

// The batch's overall progress: a thin rounded bar that slides to each new value.
class ImportProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ImportProgressLine(QWidget* parent = nullptr);
    void setProgress(double value);
    double shown() const { return m_shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_target = 0;
    double m_shown = 0;
    QVariantAnimation* m_run = nullptr;
};

// How a row's state area looked before its content changed, fading out over the new content:
// the picture is opaque (taken with what lies behind the area), so the new content shows
// through it exactly as much as the old one fades. It follows the panel's fade of that row,
// which outlives the rebuilds of the row.
class ImportStateFade : public QWidget {
    Q_OBJECT
public:
    ImportStateFade(QPixmap before, QVariantAnimation* run, QWidget* area);
    double opacity() const;
    const QPixmap& before() const { return m_before; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_before;
    QPointer<QVariantAnimation> m_run;
};

class ImportPanel : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void(ImportBatchItemPtr)> onReview;
        std::function<void(ImportBatchItemPtr)> onCompare;
    };
    ImportPanel(ImportBatchController& controller, Callbacks callbacks, QWidget* parent = nullptr,
                AnimationClock machineClock = realAnimationClock());

    QLabel* title() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }
    ImportMachine* machine() const { return m_machine; }
    ImportCounter* counter(int index) const { return m_counters[index]; }
    ImportProgressLine* progress() const { return m_progress; }
    // The row widget of an item, or nullptr.
    QWidget* rowOf(int itemId) const;
    // The running cross-fade of an item's state area (the old look's opacity), or nullptr.
    QVariantAnimation* stateFade(int itemId) const;

private:
    void sync();
    QWidget* makeRow(const ImportBatchItemPtr& item);
    QWidget* makeStateArea(const ImportBatchItemPtr& item, QWidget* row);
    // Starts fading the state areas whose content is about to change, from how they look now.
    void startStateFades();
    void endStateFade(int itemId);
    QWidget* makeActions(const ImportBatchItemPtr& item, QWidget* row);

    ImportBatchController& m_controller;
    Callbacks m_callbacks;
    ImportMachine* m_machine = nullptr;
    QLabel* m_title = nullptr;
    ImportCounter* m_counters[3] = {};
    ImportProgressLine* m_progress = nullptr;
    QToolButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
    QSet<int> m_entered;                // rows that made their entrance
    std::map<int, QString> m_stateKeys; // per row, what its state area last showed
    struct StateFade {
        QPixmap before;
        QVariantAnimation* run = nullptr;
    };
    std::map<int, StateFade> m_stateFades; // per row, its state area's cross-fade under way
};

} // namespace kv
