#pragma once
// The bar above a list while rows are selected: close, the count, select or unselect the
// displayed rows, select the whole server filter when the view offers it, gather the selected
// rows into a ZIP archive or a print file, then the view's own actions. While nothing is
// selected and the selection mode is off it is an empty strip; its height slides between the
// two (not under reduced motion). The documents, bank, cloud archive and sales drafts views
// each give it their own selection and dossier.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace kv {

class DocSelection;
class SelectionBarBox;

class DocumentSelectionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 240;

    // Opens the batch of `action` ("zip" or "print") for the keys, in selection order.
    using BatchOpener = std::function<void(const QString& action, const QStringList& keys)>;

    // `opener` opens the batch dialog (the caller's, which knows the dossier and its session).
    DocumentSelectionBar(DocSelection& selection, BatchOpener opener, QWidget* parent = nullptr);
    ~DocumentSelectionBar() override;

    // The number of rows of the view's server filter and how to select them all; the button
    // that does it is offered only with both.
    void setFilterTotal(std::optional<std::int64_t> total);
    void setOnSelectFilter(std::function<void()> action);
    // Appended after the bar's own items, in order; the bar takes them over and drops the
    // former ones.
    void setExtraActions(QList<QWidget*> actions);
    void setBatchOpener(BatchOpener opener);
    // The rows laid out under the bar (the tallest scroll area shown among `rows` and inside
    // them): as the bar opens or closes they are scrolled by what it takes or gives back, so
    // that the row under the pointer stays under it and the next click lands where aimed.
    void keepRowsInPlace(QList<QWidget*> rows);

    // The height while a selection is under way, for the width it has now.
    int activeHeight() const;
    QWidget* box() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void applyHeight(bool animate);
    void resizeStrip(int height);
    void openBatch(const QString& action);

    QPointer<DocSelection> m_selection;
    std::optional<std::int64_t> m_filterTotal;
    std::function<void()> m_onSelectFilter;
    BatchOpener m_opener;

    SelectionBarBox* m_box = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_toggleVisible = nullptr;
    QPushButton* m_selectFilter = nullptr;
    QPushButton* m_zip = nullptr;
    QPushButton* m_print = nullptr;
    QList<QPointer<QWidget>> m_extras;
    QList<QPointer<QWidget>> m_rowsBelow;
    // What a list scrolled by whole rows still owes of the bar's moves, in pixels.
    int m_scrollOwed = 0;
    // A list too short to scroll gets room below its rows while the bar is open, then its own
    // minimum height back.
    QPointer<QWidget> m_slackFor;
    int m_slackKeptMinimum = 0;

    QVariantAnimation* m_slide = nullptr;
    int m_height = 0;
    std::optional<bool> m_wasActive;
};

} // namespace kv
