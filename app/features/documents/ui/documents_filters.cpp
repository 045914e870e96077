/*
 * Builds the filter controls of the documents tab and keeps them in step with DocumentsState,
 * which holds the filter values. A change in a control goes to the state, and sync() writes the
 * state back into the controls. The desktop bar and the phone sheet each create their own
 * DocumentsFilterControls over the same state. The bar is refreshed through calls to its sync(),
 * while the sheet listens to the state's changed signal itself. Amounts take two steps: the text
 * is stored while typing, and committed when editing ends.
 */
#include "features/documents/ui/documents_filters.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_metrics.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/segmented_control.h"
#include "kit/fields/date_picker_model.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/tour_anchor.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/date_ranges.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
namespace dm = docs_metrics;

namespace {

// Number format and language are read at each call, so a text made earlier keeps the old format
// until it is built again.
QString docsAmount(const Decimal& value)
{
    return formatAmount(value, AppPreferences::instance().current().numberFormat, AppLocale::instance().code.value());
}

// An unknown count gives no text at all, while a known count of zero gives "0"; the two must stay
// distinct.
std::optional<QString> countText(std::optional<std::int64_t> count)
{
    if (!count)
        return std::nullopt;
    return QString::number(*count);
}

// No filter becomes a null variant, which is also the value of the "all" segment. filterOf() is
// the way back.
QVariant filterValue(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// Null and the empty string both mean no filter: "sale" stays "sale", while "" gives none.
std::optional<QString> filterOf(const QVariant& value)
{
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// The control elides a label that gets exactly its natural width (its label room is one pixel
// short of it, and bold glyphs measure a fraction wider than their rounded advance), so each
// segment is given a few pixels more.
void fitSegments(SegmentedControl* control)
{
    constexpr int slack = 4;
    // Must run after the segments are set, since both the size hint and the count depend on them.
    // With five segments and a hint of 400 pixels the control becomes 400 + 4 * 5 = 420 wide.
    control->setFixedWidth(control->sizeHint().width() + slack * static_cast<int>(control->segments().size()));
    control->setFixedHeight(control->sizeHint().height());
}

QString docsDate(QDate date) { return dateFormat().format(date); }

} // namespace

// The kind decides which fields of the item are read; the others are ignored.
QString filterSummaryText(const FilterSummaryItem& item)
{
    using Kind = FilterSummaryItem::Kind;
    switch (item.kind) {
    case Kind::type:
    case Kind::status:
        // An item without a string key shows its own text untranslated.
        return item.key.isEmpty() ? item.text : Strings::of(item.key);
    case Kind::period:
        return item.period ? dates::periodLabel(*item.period, AppLocale::instance().code.value()) : QString();
    case Kind::thirdParty:
        return item.text;
    case Kind::amount:
        // The item's key selects the sentence, so it has to fit the bounds that are set. With 10
        // and 50 the sentence receives "min" and "max"; with only one bound, say 10, it receives
        // "amount" instead. If neither is set, a default Decimal is formatted.
        if (item.min && item.max)
            return Strings::of(item.key, {{u"min"_s, docsAmount(*item.min)}, {u"max"_s, docsAmount(*item.max)}});
        return Strings::of(item.key, {{u"amount"_s, docsAmount(item.max ? *item.max : item.min.value_or(Decimal()))}});
    case Kind::search:
        return Strings::of(item.key, {{u"q"_s, item.text}});
    }
    return {};
}

// ---- the controls ---------------------------------------------------------------------------

DocumentsFilterControls::DocumentsFilterControls(DocumentsState& state, bool sheet, QWidget* owner)
    : QObject(owner), m_state(state)
{
    // The owner is the parent of this object and of the widgets created here, so they go away
    // together. The caller still has to place the widgets in a layout. The state is held by
    // reference and must outlive the owner.
    m_type = new SegmentedControl(owner);
    m_type->setObjectName(u"typeFilter"_s);
    connect(m_type, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        // The state receives a function that edits a single field, so the other filters keep their
        // values. The value is converted first and captured by copy; the "all" segment arrives as
        // null and becomes no filter.
        m_state.setFilter([type = filterOf(value)](DocumentFilters& f) { f.type = type; });
    });
    m_status = new SegmentedControl(owner);
    m_status->setObjectName(u"statusFilter"_s);
    connect(m_status, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        m_state.setFilter([status = filterOf(value)](DocumentFilters& f) { f.status = status; });
    });
    // In the sheet the segments scroll sideways instead of squeezing.
    const auto boxed = [&](SegmentedControl* control) -> QWidget* {
        // Outside the sheet the box is the control itself, so callers can lay out typeBox() and
        // statusBox() without knowing which form they got.
        if (!sheet)
            return control;
        auto* scroll = new QScrollArea(owner);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area must not resize its content: the control keeps the width that
        // fitSegments() gives it, and whatever does not fit is reached by scrolling.
        scroll->setWidgetResizable(false);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setWidget(control);
        scroll->setFixedHeight(control->sizeHint().height() + 12);
        return scroll;
    };
    m_typeBox = boxed(m_type);
    setTourAnchor(m_typeBox, u"tour2.documents.type"_s);
    m_statusBox = boxed(m_status);

    m_period = new DateRangeButton(owner);
    m_period->setObjectName(u"periodFilter"_s);
    m_period->setClearable(true);
    m_period->setVatRegime(m_state.company().vatRegime);
    setTourAnchor(m_period, u"tour2.documents.period"_s);
    {
        // The loader holds a pointer to the client and its own copy of the token, taken now, so it
        // does not go through this object or the state when it runs. The client has to live as
        // long as the loader can be called.
        ApiClient* api = &m_state.api();
        const DossierToken token = m_state.token();
        m_period->setBucketLoader([api, token]() -> QCoro::Task<QList<PeriodBucket>> {
            const std::vector<DocumentsPeriodBucket> found = co_await documentsPeriodBuckets(*api, token);
            QList<PeriodBucket> buckets;
            for (const DocumentsPeriodBucket& b : found)
                buckets.append(PeriodBucket{b.year, b.quarter, b.count});
            co_return buckets;
        });
    }
    connect(m_period, &DateRangeButton::changeRequested, this, [this](std::optional<DateRange> range) {
        // A cleared period arrives as none and is stored as such; the next sync() then shows the
        // fiscal year as the button's placeholder.
        m_state.setFilter([range](DocumentFilters& f) { f.period = range; });
    });

    m_thirdParty = new SelectField(owner);
    m_thirdParty->setObjectName(u"thirdPartyFilter"_s);
    m_thirdParty->setFixedWidth(dm::thirdPartySelect);
    connect(m_thirdParty, &SelectField::changeRequested, this, [this](const QVariant& value) {
        // The null check has to come before the conversion: a null variant converts to 0, which
        // would filter on a third party with id 0 instead of showing all of them.
        const std::optional<std::int64_t> id =
            value.isNull() ? std::nullopt : std::optional<std::int64_t>(value.toLongLong());
        m_state.setFilter([id](DocumentFilters& f) { f.thirdPartyId = id; });
    });

    m_amounts = new QWidget(owner);
    m_amounts->setObjectName(u"amountFilters"_s);
    auto* amounts = new QHBoxLayout(m_amounts);
    amounts->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own, the row has just the explicit gaps on either side of the dash.
    amounts->setSpacing(0);
    m_min = makeAmountField(true, m_amounts);
    m_max = makeAmountField(false, m_amounts);
    auto* dash = new QLabel(u"\u2013"_s, m_amounts);
    dash->setFont(TextStyles::bodySmall());
    setTextTone(dash, TextTone::muted);
    amounts->addWidget(m_min);
    amounts->addSpacing(dm::amountDashGap);
    amounts->addWidget(dash);
    amounts->addSpacing(dm::amountDashGap);
    amounts->addWidget(m_max);

    // Comes last because sync() uses every control created above, the two amount fields included.
    sync();
}

// Makes one of the two bounds; the flag is captured by the handlers, so each field reads and
// writes its own bound in the state. Nothing is parsed here: the field passes its raw text on, and
// the state handles it on commit.
QLineEdit* DocumentsFilterControls::makeAmountField(bool minimum, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(minimum ? u"amountMin"_s : u"amountMax"_s);
    field->setFixedWidth(dm::amountField);
    field->setFixedHeight(ControlMetrics::height());
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(TextStyles::amount());
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setText(m_state.amountText(minimum));
    if (minimum)
        field->addAction(makeIcon(u"euro", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // textEdited fires for the user's typing but not for setText(), so the text that sync() writes
    // back is not reported as an edit.
    connect(field, &QLineEdit::textEdited, this,
            [this, minimum](const QString& text) { m_state.setAmountText(minimum, text); });
    // Enter and leaving the field commit (leaving is seen through editingFinished too).
    connect(field, &QLineEdit::editingFinished, this, [this, minimum] { m_state.commitAmount(minimum); });
    return field;
}

// Brings the controls to the state's current values and can be called as often as needed. Within
// each control the choices are set before the value, so that the value refers to a choice already
// there.
void DocumentsFilterControls::sync()
{
    const auto counts = m_state.lastCounts();
    const auto pendingImports = m_state.pendingImportCount();
    // Segments are built afresh on each call because both their counts and the language of their
    // labels may have changed.
    const auto segment = [](const std::optional<QString>& value, const QString& labelKey,
                            std::optional<std::int64_t> count) {
        Segment s;
        s.value = filterValue(value);
        s.label = Strings::of(labelKey);
        s.count = countText(count);
        return s;
    };
    QList<Segment> types;
    types.append(segment(std::nullopt, u"common.all"_s, typeSegmentCount(counts, std::nullopt)));
    // The label lookup is dereferenced without a check, so typeLabelKey() must know each type in
    // this list; a type added here needs its label there first. The statuses below depend on
    // statusLabelKey() in the same way.
    for (const QString& type : {u"sale"_s, u"purchase"_s, u"credit"_s, u"receipts"_s})
        types.append(segment(type, *typeLabelKey(type), typeSegmentCount(counts, type)));
    m_type->setSegments(types);
    m_type->setGroupLabel(Strings::of(u"flt.type"_s));
    m_type->setValue(filterValue(m_state.filters().type));
    fitSegments(m_type);

    QList<Segment> statuses;
    // Unlike the type counts, the status counts also take the number of pending imports.
    statuses.append(segment(std::nullopt, u"common.all"_s, statusSegmentCount(counts, pendingImports, std::nullopt)));
    for (const QString& status : {u"to_validate"_s, u"pending"_s, u"booked"_s, u"ignored"_s})
        statuses.append(segment(status, *statusLabelKey(status), statusSegmentCount(counts, pendingImports, status)));
    m_status->setSegments(statuses);
    m_status->setGroupLabel(Strings::of(u"flt.status"_s));
    m_status->setValue(filterValue(m_state.filters().status));
    fitSegments(m_status);

    const FiscalYear& year = m_state.fiscalYear();
    m_period->setRange(m_state.filters().period);
    m_period->setPlaceholder(Strings::of(u"flt.fiscal_year"_s, {{u"code"_s, year.code}}));
    // Without a chosen period the button shows only the year's code, so the tooltip spells out its
    // first and last day, such as 1 January and 31 December. With a period the empty text removes
    // the tooltip.
    m_period->setTooltipText(m_state.filters().period
                                 ? QString()
                                 : docsDate(year.startsOn.date()) + u" \u2013 "_s + docsDate(year.endsOn.date()));

    // Sorts a copy, so the state's own list keeps its order. Names compare in lower case, which
    // puts "alpha" before "Beta"; names that differ only in case stay in the order the state gave
    // them.
    std::vector<ThirdParty> parties = m_state.thirdParties();
    std::stable_sort(parties.begin(), parties.end(),
                     [](const ThirdParty& a, const ThirdParty& b) { return a.name.toLower() < b.name.toLower(); });
    QList<SelectItem> items;
    // The null value marks the "all" entry, and the change handler turns it back into no filter.
    items.append(SelectItem{QVariant(), Strings::of(u"flt.all_third_parties"_s), {}});
    bool known = false;
    for (const ThirdParty& p : parties) {
        items.append(SelectItem{QVariant::fromValue<qlonglong>(p.id), p.name, {}});
        // Comparing an empty filter with an id gives false, so this flag can become true only when
        // a third party is chosen. The dereference of the filter further down relies on that.
        known = known || (m_state.filters().thirdPartyId == p.id);
    }
    if (m_thirdParty->items().size() != items.size())
        m_thirdParty->setItems(items);
    m_thirdParty->setHint(Strings::of(u"flt.all_third_parties"_s));
    // An id that is not among the loaded third parties is shown as "all", but the filter in the
    // state is left as it is.
    m_thirdParty->setValue(known ? QVariant::fromValue<qlonglong>(*m_state.filters().thirdPartyId) : QVariant());

    for (const bool minimum : {true, false}) {
        QLineEdit* field = minimum ? m_min : m_max;
        field->setToolTip(Strings::of(u"flt.amount"_s));
        field->setPlaceholderText(Strings::of(minimum ? u"flt.amount_min"_s : u"flt.amount_max"_s));
        // A field being typed in is left alone, otherwise a sync caused by another change would
        // replace half-entered text. Equal text is not written again either, since setText() moves
        // the cursor and drops the undo history.
        if (!field->hasFocus() && field->text() != m_state.amountText(minimum))
            field->setText(m_state.amountText(minimum));
    }
}

// ---- the active line ------------------------------------------------------------------------------

DocumentsActiveLine::DocumentsActiveLine(DocumentsState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"activeFilters"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(this);
    setIconPixmap(icon, u"filter_list", PaletteRole::inkMuted, dm::filterIcon);
    row->addWidget(icon);
    m_count = new QLabel(this);
    m_count->setObjectName(u"activeFiltersCount"_s);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(TextStyles::bodySmall());
    setTextTone(m_count, TextTone::muted);
    row->addWidget(m_count);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"activeFiltersSummary"_s);
    // The summary contains names and search words entered by people. As plain text, a search for
    // "<b>x</b>" appears exactly as typed instead of turning bold.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(TextStyles::bodySmall());
    // The label's own width hint is ignored, so a long summary cannot widen the line; it takes the
    // room left between the count and the reset button.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_summary, 1);
    m_reset = makeButton(u"resetFilters"_s, ButtonVariant::Text, this);
    m_reset->setCursor(Qt::PointingHandCursor);
    connect(m_reset, &QPushButton::clicked, this, [this] { m_state.resetFilters(); });
    row->addWidget(m_reset);
    sync();
}

void DocumentsActiveLine::sync()
{
    const int count = m_state.activeFilterCount();
    // Only exactly one filter uses the singular sentence; other counts, zero included, go through
    // the one with a number.
    m_count->setText(count == 1 ? Strings::of(u"flt.active_one"_s)
                                : Strings::of(u"flt.active_many"_s, {{u"count"_s, QString::number(count)}}));
    QStringList labels;
    for (const FilterSummaryItem& item : m_state.activeFilterSummary(true, false))
        labels.append(filterSummaryText(item));
    const QString text = labels.join(u" \u00B7 "_s);
    // The tooltip keeps the full text, because the label may show a shortened one.
    m_summary->setToolTip(text);
    // The cut is made for the label's width at the time of the call. A width of zero would leave
    // nothing readable, so in that case the full text is set instead.
    m_summary->setText(m_summary->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, m_summary->width())));
    if (m_summary->width() <= 0)
        m_summary->setText(text);
    m_reset->setText(Strings::of(u"flt.reset"_s));
}

// ---- the bar ---------------------------------------------------------------------------------------

DocumentsFilterBar::DocumentsFilterBar(DocumentsState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"documentsFilterBar"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dm::filterItemGap);
    // The wrapping layout needs a widget of its own inside the column; that widget also owns the
    // controls.
    auto* holder = new QWidget(this);
    auto* flow = new FlowLayout(dm::filterItemGap, holder);
    m_controls = new DocumentsFilterControls(state, false, holder);
    flow->addWidget(m_controls->typeBox());
    flow->addWidget(m_controls->statusBox());
    flow->addWidget(m_controls->periodButton());
    flow->addWidget(m_controls->thirdPartySelect());
    flow->addWidget(m_controls->amountFields());
    column->addWidget(holder);
    m_line = new DocumentsActiveLine(state, this);
    column->addWidget(m_line);
    sync();
}

void DocumentsFilterBar::sync()
{
    m_controls->sync();
    // The line takes no room while no filter is active. Its visibility is decided here and not in
    // the line's own sync().
    m_line->setVisible(m_state.activeFilterCount() > 0);
    m_line->sync();
}

// ---- the phone sheet -------------------------------------------------------------------------------

namespace {

class DocumentsFiltersSheet : public QWidget {
public:
    DocumentsFiltersSheet(DocumentsState& state) : m_state(state)
    {
        setObjectName(u"documentsFiltersSheet"_s);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(dm::sheetMargin, dm::sheetMargin, dm::sheetMargin, dm::sheetMargin);
        column->setSpacing(0);
        auto* top = new QHBoxLayout;
        m_title = new QLabel(this);
        m_title->setTextFormat(Qt::PlainText);
        QFont bold = TextStyles::titleMedium();
        bold.setBold(true);
        m_title->setFont(bold);
        top->addWidget(m_title, 1);
        m_reset = makeButton(u"sheetReset"_s, ButtonVariant::Text, this);
        connect(m_reset, &QPushButton::clicked, this, [this] { m_state.resetFilters(); });
        top->addWidget(m_reset);
        column->addLayout(top);

        m_controls = new DocumentsFilterControls(state, true, this);
        // Adds a label with its gaps and then the control to the column. Left alignment keeps the
        // control at its own width instead of stretching it across the sheet. The order of the
        // calls below is the order on screen.
        const auto section = [&](const QString& key, QWidget* control) {
            auto* label = new QLabel(Strings::of(key), this);
            label->setTextFormat(Qt::PlainText);
            label->setFont(TextStyles::labelLarge());
            column->addSpacing(dm::sheetLabelAbove);
            column->addWidget(label);
            column->addSpacing(dm::sheetLabelBelow);
            column->addWidget(control, 0, Qt::AlignLeft);
        };
        section(u"flt.type"_s, m_controls->typeBox());
        section(u"flt.status"_s, m_controls->statusBox());
        section(u"flt.period"_s, m_controls->periodButton());
        section(u"flt.third_party"_s, m_controls->thirdPartySelect());
        section(u"flt.amount"_s, m_controls->amountFields());
        column->addSpacing(dm::sheetCloseGap);
        // The route is not known yet at this point; the callback reads it when the button is
        // pressed, by which time setRoute() has been called.
        m_close = new PrimaryButton(Strings::of(u"flt.close"_s), [this] {
            if (m_route)
                m_route->close();
        });
        m_close->setObjectName(u"sheetClose"_s);
        column->addWidget(m_close);
        // The sheet shows every change the list behind it receives.
        connect(&state, &DocumentsState::changed, this, [this] { sync(); });
        sync();
    }
    // The route comes into being when the navigator opens the sheet, so it can only be handed over
    // after construction.
    void setRoute(Route* route) { m_route = route; }
    void sync()
    {
        m_title->setText(Strings::of(u"flt.filters"_s));
        m_reset->setText(Strings::of(u"flt.reset"_s));
        m_reset->setVisible(m_state.activeFilterCount() > 0);
        m_controls->sync();
    }

private:
    // Held by reference, so the state must exist for as long as the sheet is open.
    DocumentsState& m_state;
    QLabel* m_title = nullptr;
    QPushButton* m_reset = nullptr;
    DocumentsFilterControls* m_controls = nullptr;
    PrimaryButton* m_close = nullptr;
    // Becomes null by itself when the route is destroyed, after which the close button does
    // nothing.
    QPointer<Route> m_route;
};

} // namespace

void openDocumentsFiltersSheet(QWidget* context, DocumentsState& state)
{
    // Without a context or a navigator nothing opens. The check comes before the sheet is created,
    // so no widget without a parent is left behind.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        return;
    auto* sheet = new DocumentsFiltersSheet(state);
    DialogOptions options;
    options.name = u"documentsFilters"_s;
    options.scrollControlled = true;
    sheet->setRoute(nav->open(RouteKind::sheet, sheet, options));
}

} // namespace kv
