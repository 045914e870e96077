#pragma once
// The small pieces the history, trash and activity tabs and the history dialog share: their
// fixed column widths, plain and muted labels, the surface card of a list, the filter select
// with its all-entry and the period button with its clear button.
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/books/logic/history_labels.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/status_parts.h"
#include "theme/palette_role.h"
#include "theme/theme.h"
#include "util/date_ranges.h"

class QVBoxLayout;

namespace kv {

class SelectField;

// The fixed widths of these views, in points.
struct HistoryWidths {
    static constexpr int search = 240;
    static constexpr int userFilter = 215;
    static constexpr int typeFilter = 215;
    static constexpr int actionFilter = 150;
    static constexpr int revertContent = 460;
    static constexpr int dialogWidth = 760;
    static constexpr int dialogHeight = 640;
    static constexpr int actionBadge = 96;
    static constexpr int changeIndent = 110;
    static constexpr int changeLabel = 170;
    static constexpr int trashType = 150;
    static constexpr int trashSearch = 220;
    static constexpr int activityUserFilter = 220;
    static constexpr int activityTime = 128;
    static constexpr int activityUser = 170;
    static constexpr int activityDevice = 170;
};

// The toolbar's refresh button of the history, trash and activity tabs.
QToolButton* refreshButton(const QString& objectName);
// A plain-text label in the muted ink, in `style`.
ToneLabel* mutedLabel(const QString& text, const QString& objectName = {}, TextStyle style = TextStyle::bodyMedium,
                      QWidget* parent = nullptr);
// The palette role of an action badge.
PaletteRole actionRole(ActionTone tone);
QColor mutedInk();

// The rounded surface card that holds a list's rows, each row followed by a thin rule. A row made
// in the card is laid in without taking the style sheet again.
class HistoryCard : public QWidget {
    Q_OBJECT
public:
    explicit HistoryCard(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* m_layout;
    int m_rows = 0;
};

// The filter select: its first entry has no value and shows `allLabel`, then one entry per
// option. Shows the current value when it is an option, else the all-entry; choosing an entry
// other than the shown one reports its value (none for the all-entry).
class FilterDropdown : public QWidget {
    Q_OBJECT
public:
    using Options = std::vector<std::pair<QVariant, QString>>;
    FilterDropdown(QString allLabel, int width, QWidget* parent = nullptr);
    void setOptions(Options options);
    void setCurrent(const QVariant& value);
    // The value shown: none for the all-entry.
    std::optional<QVariant> shown() const;
    SelectField* field() const { return m_field; }

Q_SIGNALS:
    void changed(std::optional<QVariant> value);

private:
    void rebuild();
    SelectField* m_field;
    QString m_allLabel;
    Options m_options;
    QVariant m_current;
};

// The period filter: an outlined button ("history.filter_period", or the chosen days) that opens
// the range picker, and, while a range is set, a clear button. Controlled.
class PeriodButton : public QWidget {
    Q_OBJECT
public:
    explicit PeriodButton(QWidget* parent = nullptr);
    void setRange(std::optional<DateRange> range);
    void setVatRegime(QString regime) { m_vatRegime = std::move(regime); }
    QPushButton* button() const { return m_button; }
    QToolButton* clearButton() const { return m_clear; }
    // The picker's answer as if the user had chosen it (the button's click opens the picker).
    void applySelection(const std::optional<DateRange>& range) { Q_EMIT changed(range); }

Q_SIGNALS:
    void changed(std::optional<kv::DateRange> range);

private:
    QCoro::Task<void> pick();
    QPushButton* m_button;
    QToolButton* m_clear;
    std::optional<DateRange> m_range;
    QString m_vatRegime;
};

// The text of the period button: "history.filter_period" or the first and last days.
QString periodButtonText(const std::optional<DateRange>& range);

} // namespace kv
