#pragma once
// The rows of the panel's lists (dossiers on the home view, hits in a dossier) through a model
// and a view that paint only the rows on screen, whatever the length the service gives.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

#include "panel_values.h"

namespace kv::panel {

class QxPanelModel;

struct QxRow {
    enum class Kind { header, dossier, hit, note };
    Kind kind = Kind::note;
    QString text;      // a header's or a note's words
    int index = -1;    // the row's place among the rows the selection moves over
    QxDossier dossier; // for Kind::dossier
    QxHit hit;         // for Kind::hit
    bool pinned = false;
    bool operator==(const QxRow&) const = default;
};

class QxRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // Replaces the rows only when they differ, so a change elsewhere keeps the view's scroll.
    void setRows(QList<QxRow> rows);
    const QxRow& row(int i) const { return m_rows.at(i); }
    // The list row of a selection index, or -1.
    int rowOfIndex(int index) const;

private:
    QList<QxRow> m_rows;
};

class QxRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QxRowDelegate(const QxPanelModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where a dossier row's pin stands.
    static QRect pinArea(const QRect& row);
    void setSelection(int index) { m_selection = index; }

private:
    const QxPanelModel& m_model;
    int m_selection = 0;
};

class QxRowsView : public QListView {
    Q_OBJECT
public:
    explicit QxRowsView(const QxPanelModel& model, QWidget* parent = nullptr);
    QxRowsModel* rows() const { return m_rows; }
    // Rows, and the selection, kept in the middle of the view.
    void show(QList<QxRow> rows, int selection);
    std::function<void(const QxRow&)> onActivate;
    std::function<void(const QxRow&)> onPin;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QxRowsModel* m_rows;
    QxRowDelegate* m_delegate;
    int m_selection = -1;
};

} // namespace kv::panel
