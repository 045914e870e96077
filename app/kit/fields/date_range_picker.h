#pragma once
// The period dialog (presets, document periods, two typed dates and month calendars with a
// hover range) and the period button that opens it.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/fields/date_dialog_parts.h"
#include "kit/fields/date_picker_model.h"
#include "kit/navigation/navigator.h"

class QBoxLayout;
class QProgressBar;

namespace kv {

class MonthCalendar;
class ShortcutPill;

struct DateRangeSelection {
    std::optional<DateRange> range;
    bool cleared = false;
};

using BucketLoader = std::function<QCoro::Task<QList<PeriodBucket>>()>;

struct DateRangeOptions {
    bool allowClear = false;
    std::optional<QDate> firstDate, lastDate;
    std::optional<QString> vatRegime;
    BucketLoader loadBuckets;
    // Two calendars need this much room; the owner passes the room it offers.
    int availableWidth = 0;
    int windowWidth = 0;
};

class DateRangePickerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 265 + 2 * 274 + 16 + 8; // 837
    // The loaded periods the dialog offers at most (years with their quarters): a loader's
    // list of any length makes a bounded row of pills.
    static constexpr int kMaxBucketPills = 48;
    static bool wideFor(int windowWidth, int availableWidth)
    {
        return windowWidth >= 900 && availableWidth >= wideWidth;
    }

    DateRangePickerDialog(std::optional<DateRange> initial, DateRangeOptions options, QWidget* parent = nullptr);

    RangePickerModel& model() { return m_model; }
    QList<MonthCalendar*> calendars() const { return m_calendars; }
    QLineEdit* fromField() const { return m_from.edit; }
    QLineEdit* toField() const { return m_to.edit; }
    QLabel* fromError() const { return m_from.error; }
    QLabel* toError() const { return m_to.error; }
    QPushButton* applyButton() const { return m_apply; }
    QList<ShortcutPill*> presetPills() const { return m_presetPills; }
    QList<ShortcutPill*> bucketPills() const { return m_bucketPills; }
    bool loadingBuckets() const { return m_loading; }
    void setRoute(Route* route) { m_route = route; }

    void confirm();
    void cancel();
    void clear();

Q_SIGNALS:
    void finished(std::optional<DateRangeSelection> selection);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setBuckets(QList<PeriodBucket> buckets);
    QCoro::Task<void> loadBuckets(BucketLoader loader);
    void finish(std::optional<DateRangeSelection> s);
    ShortcutPill* addPill(const QString& label, const DateRange& range, std::optional<int> count);

    RangePickerModel m_model;
    QLabel* m_hint = nullptr;
    datedialog::TypedField m_from, m_to;
    QList<MonthCalendar*> m_calendars;
    QBoxLayout* m_presets = nullptr;
    QList<ShortcutPill*> m_presetPills, m_bucketPills;
    QList<DateRange> m_presetRanges, m_bucketRanges;
    QWidget* m_bucketHeading = nullptr;
    QWidget* m_progress = nullptr;
    QPushButton* m_apply = nullptr;
    bool m_loading = false;
    QPointer<Route> m_route;
    bool m_done = false;
};

QCoro::Task<std::optional<DateRangeSelection>> showDateRangePickerDetailed(QWidget* context,
                                                                           std::optional<DateRange> initial,
                                                                           DateRangeOptions options = {});
QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget* context, std::optional<DateRange> initial,
                                                          std::optional<QString> vatRegime = std::nullopt,
                                                          std::optional<QDate> firstDate = std::nullopt,
                                                          std::optional<QDate> lastDate = std::nullopt);

// The compact period button of filter bars. Controlled: shows `range()`, reports a wanted
// change (nothing = cleared) through `changeRequested`.
class DateRangeButton : public QWidget {
    Q_OBJECT
public:
    explicit DateRangeButton(QWidget* parent = nullptr);
    void setRange(std::optional<DateRange> range);
    std::optional<DateRange> range() const { return m_range; }
    void setPlaceholder(const QString& placeholder);
    void setClearable(bool clearable);
    void setVatRegime(std::optional<QString> regime) { m_vatRegime = std::move(regime); }
    void setBounds(std::optional<QDate> first, std::optional<QDate> last);
    void setBucketLoader(BucketLoader loader) { m_loader = std::move(loader); }
    void setTooltipText(const QString& tooltip);
    void setHoverLook(bool on);
    QString label() const;
    // The label as drawn at the button's width (cut with an ellipsis when it has no room).
    QString shownLabel() const;
    QRect clearButtonRect() const; // empty when not shown
    QSize sizeHint() const override;
    // A period is read whole: layouts never squeeze the button below its label.
    QSize minimumSizeHint() const override { return sizeHint(); }

public Q_SLOTS:
    void openDialog();

Q_SIGNALS:
    void changeRequested(std::optional<kv::DateRange> range);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    QRect labelRect() const;
    QCoro::Task<void> runDialog();
    void refreshTexts();

    std::optional<DateRange> m_range;
    QString m_placeholder, m_tooltip;
    bool m_clearable = false;
    bool m_hovered = false;
    bool m_open = false;
    std::optional<QString> m_vatRegime;
    std::optional<QDate> m_first, m_last;
    BucketLoader m_loader;
};

} // namespace kv
