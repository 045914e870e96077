/*
 * Builds the shared pieces of the history screens: muted labels, the refresh button, the bordered
 * card and two filter controls. Neither filter stores what the user picks; it emits changed and
 * shows the new value once its owner hands it back through setCurrent() or setRange().
 * FilterDropdown redraws its field from the options and the current value together, so its two
 * setters may be called in either order. PeriodButton asks for its range in a coroutine that can
 * outlast the widget and checks for that before it emits.
 */
#include "features/books/ui/history_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

QToolButton* refreshButton(const QString& objectName)
{
    // Made without a parent, so the caller has to lay it out or give it one.
    auto* refresh = new QToolButton;
    refresh->setObjectName(objectName);
    refresh->setAutoRaise(true);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    return refresh;
}

// Reads the palette at the moment of the call. mutedLabel() hands the function itself to its
// ToneLabel, not a colour settled when the label is made.
QColor mutedInk() { return roleColour(ThemeHub::instance().palette(), PaletteRole::inkMuted); }

ToneLabel* mutedLabel(const QString& text, const QString& objectName, TextStyle style, QWidget* parent)
{
    auto* label = new ToneLabel(mutedInk, parent);
    label->setWordWrap(false);
    // Names and texts from the data show as typed: one holding "<b>" is not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(style));
    label->setText(text);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

PaletteRole actionRole(ActionTone tone)
{
    switch (tone) {
    case ActionTone::success:
        return PaletteRole::success;
    case ActionTone::error:
        return PaletteRole::error;
    case ActionTone::warning:
        return PaletteRole::warning;
    case ActionTone::muted:
        return PaletteRole::inkMuted;
    // Leaves the switch for the return below, which also covers a value outside the enum. With no
    // default label, a compiler can warn about a tone added later and left out here.
    case ActionTone::accent:
        break;
    }
    return PaletteRole::accent;
}

// ---- card -------------------------------------------------------------------------------------

HistoryCard::HistoryCard(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    // One pixel free on each side keeps the rows, which paint over the card, off the border drawn
    // in paintEvent().
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
}

void HistoryCard::addRow(QWidget* row)
{
    // The rule goes in above a row once another row is there: three rows get two rules, and none
    // stands under the last.
    if (m_rows > 0)
        m_layout->addWidget(new Hairline(this));
    m_layout->addWidget(row);
    ++m_rows;
}

void HistoryCard::paintEvent(QPaintEvent*)
{
    const Palette& palette = ThemeHub::instance().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen one pixel wide is centred on its path. Inset by half a pixel, the line of a card 100
    // wide covers 0 to 1 and 99 to 100 instead of being cut at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
    p.fillPath(path, roleColour(palette, PaletteRole::surface));
    p.setPen(QPen(roleColour(palette, PaletteRole::border), 1));
    p.drawPath(path);
}

// ---- filter select ----------------------------------------------------------------------------

FilterDropdown::FilterDropdown(QString allLabel, int width, QWidget* parent)
    : QWidget(parent), m_field(new CompactSelect(this)), m_allLabel(std::move(allLabel))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setFixedWidth(width);
    m_field->setSearchThreshold(6);
    connect(m_field, &SelectField::changeRequested, this, [this](const QVariant& value) {
        const std::optional<QVariant> before = shown();
        const std::optional<QVariant> wanted = value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
        // Compared with the entry on show, not with m_current: a current value missing from the
        // options counts as the all-entry.
        if (before == wanted)
            return;
        Q_EMIT changed(wanted);
    });
    rebuild();
}

void FilterDropdown::setOptions(Options options)
{
    m_options = std::move(options);
    rebuild();
}

void FilterDropdown::setCurrent(const QVariant& value)
{
    // Kept even when no option matches yet; it shows as soon as setOptions() brings its entry.
    m_current = value;
    rebuild();
}

std::optional<QVariant> FilterDropdown::shown() const
{
    if (!m_current.isValid())
        return std::nullopt;
    for (const auto& [value, label] : m_options)
        if (value == m_current)
            return value;
    return std::nullopt;
}

void FilterDropdown::rebuild()
{
    QList<SelectItem> items;
    // An invalid QVariant marks the all-entry; the handler in the constructor turns it back into
    // nullopt.
    items.append(SelectItem{QVariant(), m_allLabel, {}});
    for (const auto& [value, label] : m_options)
        items.append(SelectItem{value, label, {}});
    m_field->setItems(items);
    const std::optional<QVariant> current = shown();
    // shown() gives nothing for a value without an option, so the field is not set to an entry it
    // lacks.
    m_field->setValue(current.value_or(QVariant()));
}

// ---- period button ----------------------------------------------------------------------------

QString periodButtonText(const std::optional<DateRange>& range)
{
    if (!range)
        return Strings::of(u"history.filter_period"_s);
    const QString language = AppLocale::instance().code.value();
    const DateFormat format(datePatternFor(language), QLocale(intlTagFor(language)));
    // Both ends are written even when they fall on the same day, which then stands on either side
    // of the arrow.
    return format.format(range->start) + u" → "_s + format.format(range->end);
}

PeriodButton::PeriodButton(QWidget* parent)
    : QWidget(parent), m_button(makeButton(u"periodButton"_s, ButtonVariant::Outlined, this)),
      m_clear(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_button->setIcon(makeIcon(icon::dateRange, PaletteRole::inkMuted));
    layout->addWidget(m_button);
    m_clear->setObjectName(u"periodClear"_s);
    m_clear->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(Strings::of(u"history.filter_clear"_s));
    layout->addWidget(m_clear);
    connect(m_button, &QPushButton::clicked, this, [this] { launch(pick(), u"history period"_s); });
    connect(m_clear, &QToolButton::clicked, this, [this] { Q_EMIT changed(std::nullopt); });
    setRange(std::nullopt);
}

void PeriodButton::setRange(std::optional<DateRange> range)
{
    m_range = range;
    m_button->setText(periodButtonText(range));
    m_clear->setVisible(range.has_value());
}

QCoro::Task<void> PeriodButton::pick()
{
    QPointer<PeriodButton> self(this);
    DateRangeOptions options;
    options.allowClear = m_range.has_value();
    options.firstDate = QDate(2000, 1, 1);
    // The last day offered is the end of the next calendar year, whatever today's month.
    options.lastDate = QDate(QDate::currentDate().year() + 1, 12, 31);
    if (!m_vatRegime.isEmpty())
        options.vatRegime = m_vatRegime;
    options.windowWidth = window()->width();
    options.availableWidth = window()->width();
    // A copy in the coroutine's frame: a setRange() while the picker is open does not alter what
    // it was opened with.
    const std::optional<DateRange> initial = m_range;
    const std::optional<DateRangeSelection> chosen = co_await showDateRangePickerDetailed(this, initial, options);
    // Without an answer nothing is emitted and the range stays; self comes first, as emitting
    // needs a living widget.
    if (!self || !chosen)
        co_return;
    if (chosen->cleared)
        Q_EMIT changed(std::nullopt);
    else if (chosen->range)
        Q_EMIT changed(chosen->range);
}

} // namespace kv
