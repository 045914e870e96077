/*
 * Shows an import batch as a header with counters and a progress line above a scrolling list with
 * one row per item. Each change of the controller runs sync, which updates the header in place but
 * retires every row and builds new ones, so a pointer to a row must not be kept across a change.
 * What has to outlive the rows is held by the panel under the item's id: which items have entered,
 * their last state key and the fades under way. startStateFades photographs the old rows before
 * they go, and makeStateArea lays the picture over the new ones.
 */
#include "features/imports/ui/import_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "features/documents/logic/duplicate_labels.h"
#include "features/documents/logic/import_files.h"
#include "features/imports/ui/import_machine.h"
#include "features/imports/ui/import_status_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Sizes are in pixels and times in milliseconds. The times go through Motion::of before use, so
// the setting for reduced motion applies to them all.
struct PanelSizes {
    static constexpr int rowsMaxHeight = 264; // beyond, the rows scroll
    // This width and the next are fixed for every row, which lines the state and action columns up
    // down the list.
    static constexpr int stateArea = 200;
    static constexpr int actionArea = 232;
    static constexpr int kindTile = 34;
    static constexpr int badgeGap = 6;
    static constexpr int counterIcon = 14;
    static constexpr int counterGap = 14;    // between counters on one line
    static constexpr int counterLineGap = 2; // between the lines of wrapped counters
    static constexpr int progressHeight = 5;
    static constexpr int progressMs = 500;
    static constexpr int counterMs = 400;
    static constexpr int stateFadeMs = 240;
    static constexpr int entranceStepMs = 60; // each later row of a drop settles this much later
    // Caps the delay: the row of order 3 waits 180 ms, while those from order 20 on all wait 1200
    // ms.
    static constexpr int entranceSteps = 20;
};

// Whether a row carries a duplicate that blocks its validation, or only a possible one.
struct RowDuplicate {
    std::optional<QString> level;
    bool blocking = false;
    bool possible = false;
};

// An item without an import yields no level and both flags false. Once merged or validated, the
// flags stay false but the level is still filled in, as the status badge takes it.
RowDuplicate rowDuplicate(const ImportBatchItem& item)
{
    RowDuplicate out;
    const auto& imp = item.documentImport;
    if (!imp)
        return out;
    out.level = imp->effectiveDuplicateLevel();
    const bool settled = imp->status == u"merged"_s || imp->status == u"validated"_s;
    out.blocking = !settled && imp->hasBlockingDuplicate();
    // Being possible also requires a best candidate, so callers that see this flag may dereference
    // documentImport and bestDuplicate() unchecked.
    out.possible = !settled && out.level == u"possible"_s && imp->bestDuplicate().has_value();
    return out;
}

// Takes the most telling name at hand: the described best candidate, then the name of the other
// file if it is in this batch, then its bare id. For import 42 outside the batch that gives "#42",
// and "#" when no id is known.
QString duplicateName(const DocumentImport& imp, const std::vector<ImportBatchItemPtr>& batch)
{
    if (auto best = imp.bestDuplicate())
        return describeDuplicate(*best);
    if (imp.duplicateOfImportId) {
        for (const auto& other : batch)
            if (other->documentImport && other->documentImport->id == *imp.duplicateOfImportId)
                return other->name;
        return u"#"_s + QString::number(*imp.duplicateOfImportId);
    }
    return u"#"_s;
}

// Looks for the merge target among the duplicate candidates first, then among the files of the
// batch, and falls back to an id with "#". If both ids are set, the document's wins in that
// fallback.
QString mergedTarget(const DocumentImport& imp, const std::vector<ImportBatchItemPtr>& batch)
{
    for (const DuplicateCandidate& c : imp.duplicates) {
        // The candidate's type decides which id it is compared with, so document 7 is not mistaken
        // for import 7.
        const auto target = c.type == u"document"_s ? imp.mergedIntoDocumentId : imp.mergedIntoImportId;
        if (target && c.id == *target)
            return c.shortLabel();
    }
    if (imp.mergedIntoImportId) {
        for (const auto& other : batch)
            if (other->documentImport && other->documentImport->id == *imp.mergedIntoImportId) {
                const auto& x = other->documentImport->extracted;
                // A document number that was read says more than a file name, so the name is used
                // just when the number is missing or empty.
                if (x && x->number && !x->number->isEmpty())
                    return *x->number;
                return other->name;
            }
    }
    if (imp.mergedIntoDocumentId)
        return u"#"_s + QString::number(*imp.mergedIntoDocumentId);
    if (imp.mergedIntoImportId)
        return u"#"_s + QString::number(*imp.mergedIntoImportId);
    return u"#"_s;
}

QToolButton* panelIconButton(const QString& objectName, QStringView glyph, const QColor& colour, const QString& tooltip,
                             QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(makeIcon(glyph, colour));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// Runs `run` from `from` to `to` over `ms` (on its own curve); false, with `run` stopped, under
// reduced motion, where the caller shows `to` at once.
bool glide(QVariantAnimation* run, double from, double to, int ms)
{
    // Stopped before it is set up again, so the new run starts at its beginning. Callers pass the
    // value now on show as `from`, which lets an interrupted run continue without a jump.
    run->stop();
    ms = Motion::of(ms);
    if (ms <= 0)
        return false;
    run->setDuration(ms);
    run->setStartValue(from);
    run->setEndValue(to);
    run->start();
    return true;
}

// What a row's state area shows, as a key: a change of it cross-fades the area.
QString stateKey(const ImportBatchItem& item)
{
    // All steps share one key, so moving from one step to the next does not fade; the step bar
    // shows that change itself.
    if (item.isRunning())
        return u"step"_s;
    const RowDuplicate dup = rowDuplicate(item);
    // The level counts just when it blocks. An item that turns from "step" to "badge-ready-"
    // fades, and so does one that later gains a blocking level, but a merely possible duplicate
    // changes nothing here.
    return u"badge-"_s + item.phase() + u'-' + (dup.blocking ? dup.level.value_or(QString()) : QString());
}

} // namespace

// Picks the text by phase and returns at the first match, so the order matters within a phase too.
// The batch is needed to name other files that a duplicate or merged item points to.
QString importItemSubtitle(const ImportBatchItem& item, const std::vector<ImportBatchItemPtr>& batch)
{
    const QString phase = item.phase();
    const auto& imp = item.documentImport;
    if (phase == u"error"_s) {
        // The item's own error comes before the one stored with the import, and a general message
        // stands in when neither is there.
        if (item.error)
            return *item.error;
        if (imp && imp->error && !imp->error->isEmpty())
            return *imp->error;
        return Strings::of(u"imports.analysis_failed"_s);
    }
    if (phase == u"duplicate"_s)
        return Strings::of(u"imports.duplicate_of"_s, {{u"name"_s, imp ? duplicateName(*imp, batch) : u"#"_s}});
    if (phase == u"merged"_s)
        return Strings::of(u"imports.merge.merged_into"_s, {{u"ref"_s, imp ? mergedTarget(*imp, batch) : u"#"_s}});
    if (phase == u"ready"_s || phase == u"needs_review"_s) {
        // The check for a best candidate means that duplicateName answers with its description and
        // never reaches its id fallbacks.
        if (imp && imp->bestDuplicate() && rowDuplicate(item).blocking)
            return Strings::of(u"imports.duplicate_of"_s, {{u"name"_s, duplicateName(*imp, batch)}});
        // Values that were not read are left out instead of leaving gaps: with a name and a gross
        // but no number, the line has two parts and one separator. With no parts at all, a hint
        // takes its place.
        QStringList parts;
        if (imp && imp->extracted) {
            const ExtractedDocument& x = *imp->extracted;
            if (x.counterparty.name && !x.counterparty.name->isEmpty())
                parts << *x.counterparty.name;
            if (x.number && !x.number->isEmpty())
                parts << *x.number;
            const Decimal gross = x.totals.gross.toDecimal();
            // A gross of zero counts as not read, and an empty currency is shown as EUR.
            if (!gross.isZero())
                // In the user's number format, like every amount the documents tab shows.
                parts << formatAmount(gross, AppPreferences::instance().current().numberFormat,
                                      AppLocale::instance().code.value())
                             + u' ' + (x.currency.isEmpty() ? u"EUR"_s : x.currency);
        }
        // One warning is enough for a single line; the rest of the list is not shown here.
        if (phase == u"needs_review"_s && imp && !imp->warnings.isEmpty())
            parts << importWarningText(imp->warnings.first());
        return parts.isEmpty() ? Strings::of(u"imports.ready_hint"_s) : parts.join(u" · "_s);
    }
    if (phase == u"validated"_s)
        return Strings::of(imp && imp->brevalundLockedAt ? u"imports.validated_locked_hint"_s
                                                         : u"imports.validated_hint"_s);
    // Phases not handled above are described by their step. The key is put together at run time,
    // so every step needs its own "imports.step." string, and a search for a full key will not
    // find this use.
    return Strings::of(u"imports.step."_s + item.step());
}

// ---- counter ----------------------------------------------------------------------------------

ImportCounter::ImportCounter(QStringView icon, std::function<QColor()> colour, QString labelKey, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_colour(std::move(colour)), m_labelKey(std::move(labelKey))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_glyph = new QLabel(this);
    m_number = new QLabel(this);
    m_number->setObjectName(u"importCounterNumber"_s);
    QFont amount = TextStyles::amount();
    amount.setWeight(QFont::Bold);
    m_number->setFont(amount);
    m_label = new QLabel(Strings::of(m_labelKey), this);
    m_label->setFont(TextStyles::bodySmall());
    setTextTone(m_label, TextTone::muted);
    line->addWidget(m_glyph);
    line->addWidget(m_number);
    line->addWidget(m_label);
    m_run = new QVariantAnimation(this);
    m_run->setEasingCurve(Motion::standardCurve());
    // m_shown is the fractional value that moves during a run, while m_count is the number it
    // moves towards.
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        refresh();
    });
    // The icon is a pixmap with its colour painted in, so a new theme means making it again.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ImportCounter::refresh);
    refresh();
}

// Rounds to the nearest whole number, so a run from 2 to 5 that has reached 3.4 reads 3.
int ImportCounter::shown() const { return int(std::lround(m_shown)); }

void ImportCounter::setCount(int count)
{
    // The panel sets the count on every sync; without this check, each one would start a run under
    // way over again.
    if (count == m_count)
        return;
    m_count = count;
    if (!glide(m_run, m_shown, count, PanelSizes::counterMs)) {
        m_shown = count;
        refresh();
    }
}

void ImportCounter::refresh()
{
    // The colour follows the target and not the number on show: a counter leaving zero takes its
    // colour at once, while the digits are still rolling.
    const QColor colour = m_count > 0 ? m_colour() : ThemeHub::instance().palette().inkMuted();
    m_glyph->setPixmap(makeIcon(m_icon, colour).pixmap(PanelSizes::counterIcon, PanelSizes::counterIcon));
    m_number->setText(QString::number(shown()));
    setTextColour(m_number, colour);
}

// ---- progress line ----------------------------------------------------------------------------

ImportProgressLine::ImportProgressLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"importPanelProgress"_s);
    setFixedHeight(PanelSizes::progressHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_run = new QVariantAnimation(this);
    m_run->setEasingCurve(Motion::standardCurve());
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

QSize ImportProgressLine::sizeHint() const { return {120, PanelSizes::progressHeight}; }

void ImportProgressLine::setProgress(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    // Compared with the target, not with the value on show, so that setting the same progress
    // again leaves a running glide alone.
    if (value == m_target)
        return;
    m_target = value;
    if (!glide(m_run, m_shown, value, PanelSizes::progressMs)) {
        m_shown = value;
        update();
    }
}

void ImportProgressLine::paintEvent(QPaintEvent*)
{
    const Palette& pal = ThemeHub::instance().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(track, pal.border());
    if (m_shown <= 0)
        return;
    QPainterPath done;
    done.addRoundedRect(QRectF(0, 0, std::max(double(height()), width() * m_shown), height()), r, r);
    p.fillPath(done.intersected(track), pal.accent());
}

// ---- state fade -------------------------------------------------------------------------------

ImportStateFade::ImportStateFade(QPixmap before, QVariantAnimation* run, QWidget* area)
    : QWidget(area), m_before(std::move(before)), m_run(run)
{
    setObjectName(u"importStateFade"_s);
    // Only a picture: the controls beneath keep their clicks and tooltips.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No layout places this widget, so it takes the area's size here and follows later resizes
    // through the event filter.
    setGeometry(area->rect());
    area->installEventFilter(this);
    connect(run, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Reached when the run ends by itself and also when endStateFade stops it. The deletion is
    // deferred because this runs inside a signal the object is still handling.
    connect(run, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State now) {
        if (now == QAbstractAnimation::Stopped) {
            hide();
            deleteLater();
        }
    });
    raise();
}

// Without a run the picture is fully transparent.
double ImportStateFade::opacity() const { return m_run ? m_run->currentValue().toDouble() : 0.0; }

bool ImportStateFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only watched, not consumed, so the area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ImportStateFade::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(opacity());
    p.drawPixmap(0, 0, m_before);
}

// ---- panel ------------------------------------------------------------------------------------

ImportPanel::ImportPanel(ImportBatchController& controller, Callbacks callbacks, QWidget* parent,
                         AnimationClock machineClock)
    : QWidget(parent), m_controller(controller), m_callbacks(std::move(callbacks))
{
    setObjectName(u"importPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_machine = new ImportMachine(controller, std::move(machineClock), this);
    header->addWidget(m_machine, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(u"importPanelTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    // The Ignored policy lets the label be narrower than its text; otherwise a long title would
    // force the panel wider instead of being elided.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = TextStyles::titleSmall();
    bold.setWeight(QFont::DemiBold);
    m_title->setFont(bold);
    elideToWidth(m_title);
    titles->addWidget(m_title);

    // The counters wrap onto a second line when the header is narrow.
    auto* counterRow = new QWidget(this);
    counterRow->setObjectName(u"importPanelCounters"_s);
    auto* counters = new FlowLayout(PanelSizes::counterGap, counterRow, PanelSizes::counterLineGap);
    // sync fills the counters by index: 0 is done, 1 running, 2 errors. The colours are functions
    // so that a change of theme gives the new palette's colour.
    m_counters[0] = new ImportCounter(
        icon::checkCircle, [] { return ThemeHub::instance().palette().success(); }, u"imports.count_done"_s, this);
    m_counters[1] = new ImportCounter(
        icon::autorenew, [] { return ThemeHub::instance().palette().accent(); }, u"imports.count_running"_s, this);
    m_counters[2] = new ImportCounter(
        icon::error, [] { return ThemeHub::instance().palette().error(); }, u"imports.count_errors"_s, this);
    m_counters[0]->setObjectName(u"importCounterDone"_s);
    m_counters[1]->setObjectName(u"importCounterRunning"_s);
    m_counters[2]->setObjectName(u"importCounterErrors"_s);
    for (auto* c : m_counters)
        counters->addWidget(c);
    titles->addWidget(counterRow);
    m_progress = new ImportProgressLine(this);
    titles->addWidget(m_progress);
    header->addLayout(titles, 1);

    m_close = new QToolButton(this);
    m_close->setObjectName(u"importPanelClose"_s);
    m_close->setIcon(makeIcon(icon::close, PaletteRole::ink));
    m_close->setAutoRaise(true);
    // The button is disabled while busy, but that is as of the last sync; the controller is asked
    // again at the click.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_controller.isBusy() && m_callbacks.onClose)
            m_callbacks.onClose();
    });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new Hairline(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"importPanelRows"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the viewport's width, so together with the hidden horizontal bar long texts
    // are elided instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(m_scroll);
    m_rows->setAutoFillBackground(false);
    m_rowColumn = new QVBoxLayout(m_rows);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(0);
    m_scroll->setWidget(m_rows);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    // The signal reports later changes only, so the batch as it stands is shown by a first call.
    connect(&m_controller, &ImportBatchController::changed, this, &ImportPanel::sync);
    sync();
}

QWidget* ImportPanel::rowOf(int itemId) const
{
    // A row may sit in its entrance wrapper.
    return m_rows->findChild<QWidget*>(u"importRow:"_s + QString::number(itemId));
}

// Gives nullptr when the item has no fade under way.
QVariantAnimation* ImportPanel::stateFade(int itemId) const
{
    const auto fade = m_stateFades.find(itemId);
    return fade == m_stateFades.end() ? nullptr : fade->second.run;
}

// Must run while the old rows are still in place, since it finds them by name and takes their
// picture. An item seen for the first time just has its key recorded.
void ImportPanel::startStateFades()
{
    const int ms = Motion::of(PanelSizes::stateFadeMs);
    for (const auto& item : m_controller.items()) {
        const QString key = stateKey(*item);
        const auto known = m_stateKeys.find(item->id);
        const bool changed = known != m_stateKeys.end() && known->second != key;
        // Recorded even if no fade follows, as under reduced motion, so that an old change is not
        // animated on a later sync.
        m_stateKeys[item->id] = key;
        if (!changed || ms <= 0)
            continue;
        QWidget* row = rowOf(item->id);
        QWidget* area = row ? row->findChild<QWidget*>(u"importRowState"_s) : nullptr;
        // A row not drawn yet has no look to fade from; a fade under way goes on over it.
        if (!area || !area->isVisible() || area->width() <= 0 || area->height() <= 0)
            continue;
        // Taken from the window, so that the picture holds the ground behind the area and any
        // fade still running over it: the old look is then opaque, and the cross-fade exact.
        QWidget* top = area->window();
        // Taken before the previous fade is ended, as ending it would hide the overlay that
        // belongs in the picture.
        QPixmap before = top->grab(QRect(area->mapTo(top, QPoint(0, 0)), area->size()));
        endStateFade(item->id);
        auto* run = new QVariantAnimation(this);
        run->setDuration(ms);
        run->setStartValue(1.0);
        run->setEndValue(0.0);
        run->setEasingCurve(Motion::standardCurve());
        // The callback holds the id alone and looks the fade up again when it fires.
        const int id = item->id;
        connect(run, &QVariantAnimation::finished, this, [this, id] { endStateFade(id); });
        // makeStateArea finds the picture and the run here when sync builds the new row a moment
        // later.
        m_stateFades[id] = StateFade{std::move(before), run};
        run->start();
    }
}

// Called when a run finishes, when a newer fade replaces it and when its item has left the batch.
// An unknown id is ignored.
void ImportPanel::endStateFade(int itemId)
{
    const auto fade = m_stateFades.find(itemId);
    if (fade == m_stateFades.end())
        return;
    QVariantAnimation* run = fade->second.run;
    // The entry goes first, so a call that comes back here while the run stops finds nothing to
    // do.
    m_stateFades.erase(fade);
    // Stopping it takes its pictures off the rows.
    run->stop();
    // Deferred, because this may be running inside the run's own finished signal.
    run->deleteLater();
}

void ImportPanel::sync()
{
    const int count = int(m_controller.items().size());
    const bool busy = m_controller.isBusy();
    setElidedText(m_title, Strings::plural(busy ? u"imports.panel_title"_s : u"imports.panel_done_title"_s, count,
                                           {{u"count"_s, QString::number(count)}}));
    m_counters[0]->setCount(m_controller.doneCount());
    m_counters[1]->setCount(m_controller.runningCount());
    m_counters[2]->setCount(m_controller.errorCount());
    m_progress->setProgress(m_controller.progress());
    m_close->setEnabled(!busy);
    m_close->setToolTip(Strings::of(busy ? u"imports.close_busy"_s : u"imports.close_panel"_s));

    // Has to come before the loop below, which takes the old rows away.
    startStateFades();
    // takeAt hands the layout item over to the caller, hence the delete; the widget is not part of
    // it and is retired separately. The stretch at the end has no widget.
    while (QLayoutItem* old = m_rowColumn->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            // Out of the list at once: until it is deleted, a retired row must not be found
            // in place of the new one under the same name.
            w->hide();
            w->setParent(nullptr);
            // Not deleted on the spot, since a sync may be set off from a button inside the very
            // row that is being retired.
            w->deleteLater();
        }
        delete old;
    }
    QStringList phases;
    QSet<int> present;
    bool first = true;
    for (const auto& item : m_controller.items()) {
        // Puts a line between rows but not above the first.
        if (!first)
            m_rowColumn->addWidget(new Hairline(m_rows));
        first = false;
        present.insert(item->id);
        QWidget* row = makeRow(item);
        if (!m_entered.contains(item->id)) {
            // Each row enters once; the later rows of one drop settle a little later.
            m_entered.insert(item->id);
            // The delay grows with the item's order up to the cap.
            const int extra = Motion::of(std::min(item->order, PanelSizes::entranceSteps) * PanelSizes::entranceStepMs);
            auto* entrance = new FadeSlideIn(row, extra, m_rows);
            entrance->setObjectName(u"importEntrance:"_s + QString::number(item->id));
            m_rowColumn->addWidget(entrance);
        } else {
            m_rowColumn->addWidget(row);
        }
        // A running file also names its step, so a reader of the log can follow the analysis.
        phases << item->name + u'=' + item->phase() + (item->isRunning() ? u'/' + item->step() : QString());
    }
    // Ids that have left the batch are dropped from all three stores, or they would pile up as
    // files come and go. An id that came back would enter like a new one.
    m_entered.intersect(present);
    std::erase_if(m_stateKeys, [&](const auto& entry) { return !present.contains(entry.first); });
    for (auto fade = m_stateFades.begin(); fade != m_stateFades.end();) {
        // The iterator moves on before the call, because endStateFade erases the entry it pointed
        // to.
        const int id = (fade++)->first;
        if (!present.contains(id))
            endStateFade(id);
    }
    m_rowColumn->addStretch(1);
    // As tall as its rows, up to the cap beyond which they scroll.
    // (Summed from the rows themselves: freshly added ones are shown only later, and a layout
    // counts hidden widgets as empty.)
    int natural = 0;
    // The separators count as well; the stretch has no widget and is passed over.
    for (int i = 0; i < m_rowColumn->count(); ++i)
        if (QWidget* w = m_rowColumn->itemAt(i)->widget())
            natural += w->sizeHint().height();
    // A list of 180 pixels gets exactly that height, while one of 310 is held at 264 and scrolls.
    m_scroll->setFixedHeight(std::min(natural, PanelSizes::rowsMaxHeight));
    // Progress is logged in whole thousandths, rounded: 0.4567 appears as 457.
    qCDebug(lcUi).noquote() << "imports panel" << count << "done" << m_controller.doneCount() << "running"
                            << m_controller.runningCount() << "errors" << m_controller.errorCount() << "progress"
                            << int(std::clamp(m_controller.progress(), 0.0, 1.0) * 1000 + 0.5) << "rows"
                            << phases.join(u',');
}

QWidget* ImportPanel::makeRow(const ImportBatchItemPtr& item)
{
    auto* row = new QWidget(m_rows);
    row->setObjectName(u"importRow:"_s + QString::number(item->id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    line->addWidget(new ImportKindTile(item->kind(), PanelSizes::kindTile, row), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(row);
    name->setObjectName(u"importRowName"_s);
    // File names come from outside, and a label left to detect the format itself could render one
    // that looks like markup as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont medium = TextStyles::bodyMedium();
    medium.setWeight(QFont::Medium);
    name->setFont(medium);
    name->setText(item->name);
    elideToWidth(name);
    QStringList under;
    // A size of zero or less is taken as unknown and left out, so the line begins with the
    // subtitle.
    if (item->size > 0)
        under << formatFileSize(item->size);
    under << importItemSubtitle(*item, m_controller.items());
    auto* subtitle = new QLabel(under.join(u" · "_s), row);
    subtitle->setObjectName(u"importRowSubtitle"_s);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitle->setFont(TextStyles::bodySmall());
    elideToWidth(subtitle);
    setTextTone(subtitle, item->phase() == u"error"_s ? TextTone::error : TextTone::muted);
    texts->addWidget(name);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    // The whole height of the row: the old look of a state area that fades out over the new
    // one stands where the old one stood.
    line->addWidget(makeStateArea(item, row));
    line->addWidget(makeActions(item, row), 0, Qt::AlignVCenter);
    return row;
}

// Builds either the step bar or the badges, then lays a fade under way on top. The branches have
// to match stateKey: a new look that its key does not reflect would appear without a cross-fade.
QWidget* ImportPanel::makeStateArea(const ImportBatchItemPtr& item, QWidget* row)
{
    auto* area = new QWidget(row);
    area->setObjectName(u"importRowState"_s);
    area->setFixedWidth(PanelSizes::stateArea);
    const QString phase = item->phase();
    const RowDuplicate dup = rowDuplicate(*item);
    if (item->isRunning()) {
        auto* line = new QHBoxLayout(area);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new ImportStepBar(item->step(), area), 0, Qt::AlignVCenter);
    } else {
        // The badges end at the right and wrap onto a second line when they do not fit,
        // centred in the row's height.
        auto* column = new QVBoxLayout(area);
        column->setContentsMargins(0, 0, 0, 0);
        auto* badges = new QWidget(area);
        auto* line = new FlowLayout(PanelSizes::badgeGap, badges);
        line->setAlignment(Qt::AlignRight);
        column->addStretch(1);
        column->addWidget(badges);
        column->addStretch(1);
        if (dup.possible) {
            auto* warning = new QLabel(badges);
            warning->setObjectName(u"importPossibleDuplicate"_s);
            const QColor colour = ThemeHub::instance().palette().warning();
            warning->setPixmap(makeIcon(icon::warningAmber, colour).pixmap(16, 16));
            // Both dereferences rely on dup.possible, which is set only when the import and a best
            // candidate exist.
            warning->setToolTip(Strings::of(u"imports.duplicate.possible_tooltip"_s,
                                            {{u"label"_s, describeDuplicate(*item->documentImport->bestDuplicate())}}));
            line->addWidget(warning);
        }
        // In the duplicate phase the status badge is given the level itself, so a separate badge
        // is added for other phases only.
        if (dup.blocking && phase != u"duplicate"_s)
            line->addWidget(makeDuplicateBadge(dup.level.value_or(QString()), badges));
        line->addWidget(makeImportStatusBadge(phase, dup.level, badges));
    }
    // Each rebuild during a fade makes a new overlay on the same picture and run, so the fade
    // carries on where it was instead of starting over. It is created after the badges or the step
    // bar and so lies above them.
    const auto fade = m_stateFades.find(item->id);
    if (fade != m_stateFades.end())
        new ImportStateFade(fade->second.before, fade->second.run, area);
    return area;
}

// The buttons depend on the item as it was when the row was built, while each click checks
// item->removing afresh, as a removal may have begun since.
QWidget* ImportPanel::makeActions(const ImportBatchItemPtr& item, QWidget* row)
{
    auto* area = new QWidget(row);
    area->setObjectName(u"importRowActions"_s);
    area->setFixedWidth(PanelSizes::actionArea);
    auto* line = new QHBoxLayout(area);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addStretch(1);
    const QString phase = item->phase();
    const RowDuplicate dup = rowDuplicate(*item);
    const bool idle = !item->removing;
    // The click handlers below hold this guarded pointer, which turns null if the controller is
    // destroyed before the row.
    QPointer<ImportBatchController> controller(&m_controller);
    auto compare = [this, item] {
        if (!item->removing && m_callbacks.onCompare)
            m_callbacks.onCompare(item);
    };
    // In the duplicate phase comparing is the main thing to do and gets a labelled button. With
    // any other phase it is a small icon in the level's colour, which leaves room for the review
    // button.
    if (dup.blocking && phase == u"duplicate"_s) {
        auto* button = makeButton(u"importRowCompare"_s, ButtonVariant::Tonal, area);
        button->setText(Strings::of(u"imports.duplicate.compare"_s));
        button->setEnabled(idle);
        connect(button, &QPushButton::clicked, this, compare);
        line->addWidget(button);
    } else if (dup.blocking || dup.possible) {
        auto* button = panelIconButton(u"importRowCompareIcon"_s, icon::difference,
                                       duplicateLevelColour(dup.level.value_or(QString())),
                                       Strings::of(u"imports.duplicate.compare"_s), area);
        button->setEnabled(idle);
        connect(button, &QToolButton::clicked, this, compare);
        line->addWidget(button);
    }
    // The callback is tested here and not again at the click, so it must stay set for as long as
    // the row lives.
    if (item->canReview() && m_callbacks.onReview) {
        auto* review = makeButton(u"importRowReview"_s, ButtonVariant::Tonal, area);
        review->setText(Strings::of(u"imports.review"_s));
        review->setEnabled(idle);
        connect(review, &QPushButton::clicked, this, [this, item] {
            if (!item->removing)
                m_callbacks.onReview(item);
        });
        line->addWidget(review);
        tracePlace(review, u"importPanel place review "_s + item->name);
    }
    if (phase == u"error"_s) {
        auto* retry = makeButton(u"importRowRetry"_s, ButtonVariant::Text, area);
        retry->setText(Strings::of(u"common.retry"_s));
        retry->setIcon(makeIcon(icon::refresh, PaletteRole::accent));
        retry->setEnabled(idle);
        // The handler keeps its own copy of the item pointer, so it does not depend on the row
        // that made it.
        connect(retry, &QPushButton::clicked, this, [controller, item] {
            if (controller && !item->removing)
                launch(controller->retry(item), u"imports: retry"_s);
        });
        line->addWidget(retry);
    }
    // The lock appears for validated items alone, even if the import carries the lock time in
    // another phase.
    if (phase == u"validated"_s && item->documentImport && item->documentImport->brevalundLockedAt) {
        auto* lock = new QLabel(area);
        lock->setObjectName(u"importRowLocked"_s);
        setIconPixmap(lock, icon::lock, PaletteRole::accent, 16);
        lock->setToolTip(Strings::of(u"imports.locked_tooltip"_s));
        line->addWidget(lock);
    }
    if (!item->isRunning()) {
        // Validated and merged items are offered as "hide" with a cross, others as "remove" with a
        // bin. Only icon and wording differ: both call the controller's remove. A running item
        // gets no such button.
        const bool hide = phase == u"validated"_s || phase == u"merged"_s;
        auto* remove = panelIconButton(u"importRowRemove"_s, hide ? icon::close : icon::deleteOutline,
                                       ThemeHub::instance().palette().inkMuted(),
                                       Strings::of(hide ? u"imports.hide"_s : u"imports.remove"_s), area);
        remove->setEnabled(idle);
        connect(remove, &QToolButton::clicked, this, [controller, item] {
            if (controller && !item->removing)
                launch(controller->remove(item), u"imports: remove"_s);
        });
        line->addWidget(remove);
    }
    return area;
}

} // namespace kv
