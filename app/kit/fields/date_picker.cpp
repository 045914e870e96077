/*
 * Runs the single-date dialog and hands its result to a waiting coroutine. Pills, the text field
 * and the calendar each change one shared model, and refresh() then copies that model back into
 * the widgets, so a handler that changes the model has to end in a refresh to be seen. Apply, or
 * Enter on a settled choice, goes through confirm() to finish(), which announces the date and
 * closes the route. The closed route wakes showDatePickerDetailed(), which unpacks the date from a
 * QVariant; cancelling closes it with nothing instead.
 */
#include "kit/fields/date_picker.h"

#include "kit/controls/kit_style.h"
#include "kit/fields/month_calendar.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace kv {

DatePickerDialog::DatePickerDialog(std::optional<QDate> initial, DatePickerOptions options, QWidget* parent)
    : QWidget(parent), m_model(datedialog::today(), initial, AppLocale::instance().code.value())
{
    // The bounds and the fiscal start must be in the model before shortcuts() is read below: it
    // leaves out days beyond the bounds, and the fiscal pill when no start is given.
    m_model.firstDate = options.firstDate;
    m_model.lastDate = options.lastDate;
    m_model.fiscalYearStart = options.fiscalYearStart;
    if (m_model.selected)
        m_model.cursor.reset();
    datedialog::styleDialog(this);
    setFixedWidth(380);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(0);
    col->addWidget(datedialog::titleLabel(
        options.title.isEmpty() ? Strings::of(QStringLiteral("dpk.date_title")) : options.title, this));
    m_hint = datedialog::hintLabel(this);
    col->addWidget(m_hint);
    col->addSpacing(12);

    // Presets wrap over lines of 340 points, 6 apart.
    auto* pills = new QWidget(this);
    auto* pillCol = new QVBoxLayout(pills);
    pillCol->setContentsMargins(0, 0, 0, 0);
    pillCol->setSpacing(6);
    QHBoxLayout* row = nullptr;
    int used = 0;
    for (const auto& [shortcut, day] : m_model.shortcuts()) {
        auto* pill = new ShortcutPill(Strings::of(dates::labelKey(shortcut)), pills);
        const int w = pill->sizeHint().width();
        // `used` counts 6 points after each pill already placed. With pills 100 wide, the third
        // gives 212 + 6 + 100 = 318 and stays, while the fourth gives 318 + 6 + 100 = 424 and
        // starts a new line.
        if (!row || used + 6 + w > 340) {
            row = new QHBoxLayout;
            row->setSpacing(6);
            row->addStretch(1);
            pillCol->addLayout(row);
            used = 0;
        }
        row->insertWidget(row->count() - 1, pill);
        used += w + 6;
        // The click handler needs its own copy, since `day` is only a reference into the list that
        // this loop walks.
        const QDate pillDay = day;
        connect(pill, &QAbstractButton::clicked, this, [this, pillDay] {
            m_model.select(pillDay);
            refresh();
        });
        // Both lists grow together, so refresh() can match pill i with day i.
        m_pills << pill;
        m_pillDays << day;
    }
    col->addWidget(pills);
    col->addSpacing(12);

    m_field = datedialog::makeField(this, QString());
    col->addWidget(m_field.box);
    m_field.edit->installEventFilter(this);
    connect(m_field.edit, &QLineEdit::returnPressed, this, [this] {
        // An empty field commits without an error but leaves nothing selected, so Enter then keeps
        // the dialog open.
        commitField();
        if (m_model.error.isEmpty() && m_model.selected)
            confirm();
    });
    col->addSpacing(12);

    m_calendar = new MonthCalendar(this);
    col->addWidget(m_calendar, 0, Qt::AlignHCenter);
    connect(m_calendar, &MonthCalendar::previousMonth, this, [this] {
        m_model.month = m_model.month.addMonths(-1);
        m_model.direction = -1;
        refresh();
    });
    connect(m_calendar, &MonthCalendar::nextMonth, this, [this] {
        m_model.month = m_model.month.addMonths(1);
        m_model.direction = 1;
        refresh();
    });
    connect(m_calendar, &MonthCalendar::dayTapped, this, [this](QDate d) {
        m_model.select(d);
        refresh();
    });
    connect(m_calendar, &MonthCalendar::hoverChanged, this, [this](QDate d) {
        m_model.hover = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
        refresh();
    });
    m_calendar->keyHandler = [this](QKeyEvent* e) {
        const auto key = datedialog::calendarKey(e);
        if (!key)
            return false;
        bool confirmNow = false;
        // Read before onKey(), which may itself place the cursor. With no cursor yet, `before` is
        // invalid, so the Enter that only places it still reaches refresh().
        const QDate before = m_model.cursor.value_or(QDate());
        m_model.onKey(*key, &confirmNow);
        // Enter on a cursor day that cannot be chosen does nothing.
        if (*key == CalendarKey::activate && before.isValid() && !m_model.enabled(before))
            return true;
        refresh();
        if (confirmNow)
            confirm();
        return true;
    };

    col->addSpacing(10);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancelButton = datedialog::textButton(QStringLiteral("dpk.cancel"), this);
    footer->addWidget(cancelButton);
    footer->addSpacing(8);
    m_apply = datedialog::primaryButton(QStringLiteral("dpk.apply"), this);
    footer->addWidget(m_apply);
    col->addLayout(footer);
    connect(cancelButton, &QPushButton::clicked, this, &DatePickerDialog::cancel);
    connect(m_apply, &QPushButton::clicked, this, &DatePickerDialog::confirm);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { datedialog::styleDialog(this); });
    refresh();
}

void DatePickerDialog::refresh()
{
    m_hint->setText(Strings::of(m_model.hintKey()));
    // setText() moves the text cursor to the end and drops the undo history, so a field that
    // already agrees is left alone.
    if (m_field.edit->text() != m_model.text)
        m_field.edit->setText(m_model.text);
    datedialog::showError(m_field, m_model.error);
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setSelected(m_model.selected && *m_model.selected == m_pillDays[i]);
    m_apply->setEnabled(m_model.selected.has_value());
    MonthCalendar::Inputs in;
    in.month = m_model.month;
    in.today = m_model.today;
    if (m_model.selected)
        in.range = std::pair{*m_model.selected, *m_model.selected};
    in.hover = m_model.hover;
    in.focused = m_model.cursor;
    in.showFocus = m_calendar->hasFocus();
    in.selectable = [this](QDate d) { return m_model.enabled(d); };
    in.language = m_model.language;
    m_calendar->setInputs(std::move(in));
}

void DatePickerDialog::commitField()
{
    m_model.text = m_field.edit->text();
    m_model.commit();
    refresh();
    // An error keeps the typed text in the field.
    if (!m_model.error.isEmpty())
        m_field.edit->setText(m_model.text);
}

// Leaving the field commits the typed text as Enter does, but does not confirm. The event is
// passed on in either case, so the line edit still handles it.
bool DatePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field.edit && event->type() == QEvent::FocusOut)
        commitField();
    if (watched == m_field.edit && event->type() == QEvent::KeyPress) {
        m_model.text = m_field.edit->text();
    }
    return QWidget::eventFilter(watched, event);
}

void DatePickerDialog::finish(std::optional<QDate> d)
{
    if (m_done)
        return;
    // Set before the signal goes out, so a slot that calls confirm() or cancel() again cannot
    // finish twice.
    m_done = true;
    Q_EMIT finished(d);
    // Tested after the signal, as the QPointer turns null if a slot destroyed the route; it is
    // also null when no route was set.
    if (m_route)
        m_route->close(d ? std::optional<QVariant>(QVariant(*d)) : std::nullopt);
}

void DatePickerDialog::confirm()
{
    if (m_model.selected)
        finish(*m_model.selected);
}

void DatePickerDialog::cancel() { finish(std::nullopt); }

QCoro::Task<std::optional<DateSelection>> showDatePickerDetailed(QWidget* context, std::optional<QDate> initial,
                                                                 DatePickerOptions options)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    auto* dialog = new DatePickerDialog(initial, std::move(options));
    Route* route = nav->open(RouteKind::dialog, dialog, DialogOptions{true, QStringLiteral("date_picker")});
    dialog->setRoute(route);
    // Suspends until the route closes. finish() closes it with a QDate or with nothing, and both
    // no result and one that is not a date count as no choice.
    const std::optional<QVariant> result = co_await RouteAwaiter(route);
    if (!result || !result->canConvert<QDate>())
        co_return std::nullopt;
    co_return DateSelection{result->toDate()};
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, std::optional<QDate> initial,
                                                 DatePickerOptions options)
{
    const auto selection = co_await showDatePickerDetailed(context, initial, std::move(options));
    if (!selection)
        co_return std::nullopt;
    co_return selection->date;
}

} // namespace kv
