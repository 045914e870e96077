/*
 * Declares a dialog that reports its outcome once, through a signal and through the route it was
 * given, together with coroutines that open it and wait. The public calls confirm() and cancel()
 * both end in the private finish().
 */
#pragma once
// The single-date dialog: presets, a typed date, and a month calendar with a keyboard cursor.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/fields/date_dialog_parts.h"
#include "kit/fields/date_picker_model.h"
#include "kit/navigation/navigator.h"

namespace kv {

class MonthCalendar;
class ShortcutPill;

struct DateSelection {
    QDate date;
};

struct DatePickerOptions {
    std::optional<QDate> firstDate, lastDate, fiscalYearStart;
    QString title;
};

class DatePickerDialog : public QWidget {
    Q_OBJECT
public:
    DatePickerDialog(std::optional<QDate> initial, DatePickerOptions options, QWidget* parent = nullptr);

    DatePickerModel& model() { return m_model; }
    MonthCalendar* calendar() const { return m_calendar; }
    QLineEdit* field() const { return m_field.edit; }
    QLabel* fieldError() const { return m_field.error; }
    QPushButton* applyButton() const { return m_apply; }
    QList<ShortcutPill*> pills() const { return m_pills; }
    // Without a route the outcome is only signalled; showDatePickerDetailed() sets it right after
    // opening the dialog.
    void setRoute(Route* route) { m_route = route; }

    // Does nothing while no day is selected.
    void confirm();
    void cancel();

Q_SIGNALS:
    void finished(std::optional<QDate> date); // nullopt = cancelled

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void commitField();
    void finish(std::optional<QDate> d);

    DatePickerModel m_model;
    QLabel* m_hint = nullptr;
    datedialog::TypedField m_field;
    MonthCalendar* m_calendar = nullptr;
    QList<ShortcutPill*> m_pills;
    // Parallel to m_pills: entry i is the day that pill i selects.
    QList<QDate> m_pillDays;
    QPushButton* m_apply = nullptr;
    // Not owned; turns null by itself when the route is destroyed.
    QPointer<Route> m_route;
    // Once set, later confirm() and cancel() calls have no effect.
    bool m_done = false;
};

// Opens the dialog on the navigator of `context`; nothing when dismissed or cancelled.
QCoro::Task<std::optional<DateSelection>> showDatePickerDetailed(QWidget* context, std::optional<QDate> initial,
                                                                 DatePickerOptions options = {});
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, std::optional<QDate> initial,
                                                 DatePickerOptions options = {});

} // namespace kv
