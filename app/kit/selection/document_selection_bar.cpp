/*
 * Shows a strip of batch actions whose height follows a DocSelection. A change of the selection,
 * the language, the filter total or the extra actions goes through rebuild, which refreshes texts
 * and enabled states, hands the items to the box and ends in applyHeight. applyHeight either jumps
 * to the target height or runs the slide, and both ways go through resizeStrip, which sets the
 * strip's height and scrolls the rows below by the same amount. The box is laid out at its full
 * height from the top of the strip, so a strip still sliding shows only its upper part.
 */
#include "kit/selection/document_selection_bar.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/controls/requires_connection.h"
#include "kit/icons/icon.h"
#include "kit/selection/scroll_room.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The bar's own measures: its box keeps 10 below it, 4 left, top and bottom and 8 right
// inside; items sit 6 apart and lines 4 apart.
constexpr int kBarBottomMargin = 10;
const QMargins kBarPadding{4, 4, 8, 4};
constexpr int kBarItemGap = 6;
constexpr int kBarLineGap = 4;
constexpr int kBarCloseIcon = 18;

} // namespace

// The tinted box of the bar; lays its visible children out in lines, each vertically centred.
class SelectionBarBox : public QWidget {
public:
    explicit SelectionBarBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"document-selection-bar"_s);
        // The colours are read from the current palette at each paint, so a repaint is all a theme
        // change needs.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }

    // Arranges at once, since new items or texts do not have to change the box's size and then no
    // resize event would come. The pointers are raw and not owned: once an item is deleted, a new
    // list must be set before the next arrange, which setExtraActions does through its closing
    // rebuild.
    void setItems(QList<QWidget*> items)
    {
        m_items = std::move(items);
        arrange(width(), false);
    }

    // Runs the same line breaking as the real layout, so the measure cannot drift from it; with
    // measureOnly set no item is moved, which is what lets a const method cast its constness away.
    int heightFor(int width) const { return const_cast<SelectionBarBox*>(this)->arrange(width, true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit::withAlpha(pal.accent(), 0.30), 1));
        painter.setBrush(kit::withAlpha(pal.accent(), 0.10));
        // A 1 pixel pen is centred on its path, so the half pixel inset puts the border on whole
        // pixels inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);
    }
    void resizeEvent(QResizeEvent*) override { arrange(width(), false); }

private:
    int arrange(int width, bool measureOnly)
    {
        const int inner = std::max(0, width - kBarPadding.left() - kBarPadding.right());
        QList<QList<QWidget*>> lines;
        int lineWidth = 0;
        for (QWidget* item : m_items) {
            // isHidden looks at the item's own state, not at whether its parents are on screen, so
            // the lines can be measured while the box itself is still hidden.
            if (!item || item->isHidden())
                continue;
            const int w = item->sizeHint().width();
            // An item starts a new line when it no longer fits with its gap. In a box 312 wide,
            // inner is 300: items of 120 and 100 make 226, and a third of 90 would make 322, so it
            // goes to the next line. An item wider than inner still gets a line, and its width is
            // cut to inner when placed.
            if (lines.isEmpty() || (!lines.last().isEmpty() && lineWidth + kBarItemGap + w > inner)) {
                lines.append(QList<QWidget*>());
                lineWidth = 0;
            }
            lineWidth += (lines.last().isEmpty() ? 0 : kBarItemGap) + w;
            lines.last().append(item);
        }
        int y = kBarPadding.top();
        for (qsizetype l = 0; l < lines.size(); ++l) {
            int height = 0;
            for (QWidget* item : lines[l])
                height = std::max(height, item->sizeHint().height());
            int x = kBarPadding.left();
            for (QWidget* item : lines[l]) {
                const QSize s = item->sizeHint();
                if (!measureOnly)
                    item->setGeometry(x, y + (height - s.height()) / 2, std::min(s.width(), inner), s.height());
                x += s.width() + kBarItemGap;
            }
            y += height + (l + 1 < lines.size() ? kBarLineGap : 0);
        }
        return y + kBarPadding.bottom();
    }

    QList<QWidget*> m_items;
};

// The animation has to exist before the first rebuild, which reaches it through applyHeight. The
// selection is not owned and is held in a QPointer, so the handlers test it before use.
DocumentSelectionBar::DocumentSelectionBar(DocSelection& selection, BatchOpener opener, QWidget* parent)
    : QWidget(parent), m_selection(&selection), m_opener(std::move(opener))
{
    setObjectName(u"document-selection-strip"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_box = new SelectionBarBox(this);

    m_close = new QToolButton(m_box);
    m_close->setObjectName(u"batch-clear"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(makeIcon(u"close", PaletteRole::ink));
    m_close->setIconSize(QSize(kBarCloseIcon, kBarCloseIcon));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_selection)
            m_selection->clear();
    });

    m_count = new QLabel(m_box);
    m_count->setObjectName(u"batch-count"_s);
    m_count->setTextFormat(Qt::PlainText);
    QFont countFont = TextStyles::bodyMedium();
    countFont.setWeight(QFont::DemiBold);
    m_count->setFont(countFont);

    m_toggleVisible = makeButton(u"batch-toggle-visible"_s, ButtonVariant::Text, m_box);
    connect(m_toggleVisible, &QPushButton::clicked, this, [this] {
        if (m_selection)
            m_selection->toggleAllVisible();
    });

    m_selectFilter = makeButton(u"batch-select-filter"_s, ButtonVariant::Text, m_box);
    connect(m_selectFilter, &QPushButton::clicked, this, [this] {
        if (m_onSelectFilter)
            m_onSelectFilter();
    });

    m_zip = makeButton(u"batch-zip"_s, ButtonVariant::Outlined);
    m_zip->setIcon(makeIcon(u"archive", PaletteRole::accent));
    m_zip->setIconSize(QSize(IconSizes::button, IconSizes::button));
    connect(m_zip, &QPushButton::clicked, this, [this] { openBatch(u"zip"_s); });
    // The box lays out this wrapper, not the button. rebuild finds the wrapper again as the
    // button's parentWidget(), so the button must stay its direct child.
    auto* zipGuard = new RequiresConnection(m_zip, m_box);

    m_print = makeButton(u"batch-print"_s, ButtonVariant::Filled);
    m_print->setIcon(makeIcon(u"print", PaletteRole::onAccent));
    m_print->setIconSize(QSize(IconSizes::button, IconSizes::button));
    connect(m_print, &QPushButton::clicked, this, [this] { openBatch(u"print"_s); });
    auto* printGuard = new RequiresConnection(m_print, m_box);

    m_box->setItems({m_close, m_count, m_toggleVisible, m_selectFilter, zipGuard, printGuard});

    m_slide = new QVariantAnimation(this);
    m_slide->setEasingCurve(Motion::standardCurve());
    // Each step of the slide resizes the strip, and so scrolls the rows below by that step alone.
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { resizeStrip(value.toInt()); });

    connect(&selection, &DocSelection::changed, this, &DocumentSelectionBar::rebuild);
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
    rebuild();
}

DocumentSelectionBar::~DocumentSelectionBar() = default;

// An empty total withdraws the button that selects the whole filter.
void DocumentSelectionBar::setFilterTotal(std::optional<std::int64_t> total)
{
    m_filterTotal = total;
    rebuild();
}

void DocumentSelectionBar::setOnSelectFilter(std::function<void()> action)
{
    m_onSelectFilter = std::move(action);
    rebuild();
}

// The former actions are deleted before the new ones are adopted, so `actions` must not hold a
// widget given in an earlier call. The QPointers skip those that were destroyed elsewhere in the
// meantime.
void DocumentSelectionBar::setExtraActions(QList<QWidget*> actions)
{
    for (const QPointer<QWidget>& former : std::as_const(m_extras)) {
        // The view takes back the keyboard of an action that goes (the selection it served was
        // cleared): with the focus on nothing the window's shortcuts stop answering.
        if (former && former->hasFocus() && parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        delete former.data();
    }
    m_extras.clear();
    for (QWidget* action : actions) {
        // A widget given a parent already on screen stays hidden until shown, and the box
        // lays out only shown items: without this the actions never appear.
        action->setParent(m_box);
        action->show();
        m_extras.append(action);
    }
    rebuild();
}

void DocumentSelectionBar::setBatchOpener(BatchOpener opener) { m_opener = std::move(opener); }

QWidget* DocumentSelectionBar::box() const { return m_box; }

// What the box needs plus the margin under it: one line of items 32 high gives 4 + 32 + 4 + 10 =
// 50.
int DocumentSelectionBar::activeHeight() const { return m_box->heightFor(width()) + kBarBottomMargin; }

// Both hints give the height of the current step of the slide, not the one it is heading for.
QSize DocumentSelectionBar::sizeHint() const { return {QWidget::sizeHint().width(), m_height}; }

QSize DocumentSelectionBar::minimumSizeHint() const { return {0, m_height}; }

// Brings the whole bar in line with the selection; it can be called at any time and does nothing
// once the selection is destroyed. Texts and visibility come before setItems, because the line
// breaking reads the size hints and skips hidden items.
void DocumentSelectionBar::rebuild()
{
    if (!m_selection)
        return;
    const DocSelection& s = *m_selection;
    const bool allVisible = s.allVisibleSelected();
    const bool something = s.count() > 0;

    m_close->setToolTip(Strings::of(u"batch.clear"_s));
    m_close->setAccessibleName(m_close->toolTip());
    m_count->setText(Strings::plural(u"batch.count"_s, s.count(), {{u"n"_s, QString::number(s.count())}}));
    m_toggleVisible->setText(Strings::of(allVisible ? u"batch.unselect_all"_s : u"batch.select_all"_s));
    m_toggleVisible->setEnabled(!s.visibleKeys().isEmpty());
    // Offered only when every displayed row is selected and the filter holds more than those: with
    // 50 rows displayed and selected, a total of 120 shows the button and a total of 50 does not.
    const bool offerFilter = m_filterTotal && m_onSelectFilter && allVisible && s.visibleKeys().size() < *m_filterTotal;
    if (m_filterTotal)
        m_selectFilter->setText(Strings::of(u"batch.select_filter"_s, {{u"n"_s, QString::number(*m_filterTotal)}}));
    m_selectFilter->setVisible(offerFilter);
    m_zip->setText(Strings::of(u"batch.export_zip"_s));
    m_zip->setEnabled(something);
    m_print->setText(Strings::of(u"batch.print"_s));
    m_print->setEnabled(something);
    for (QWidget* item : {static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_count),
                          static_cast<QWidget*>(m_toggleVisible), static_cast<QWidget*>(m_selectFilter)})
        item->adjustSize();

    QList<QWidget*> items{
        m_close, m_count, m_toggleVisible, m_selectFilter, m_zip->parentWidget(), m_print->parentWidget()};
    for (const QPointer<QWidget>& extra : std::as_const(m_extras))
        if (extra)
            items.append(extra.data());
    m_box->setItems(items);
    // m_wasActive is still empty on the first call, made by the constructor, so a bar created over
    // a running selection opens without sliding.
    applyHeight(m_wasActive.has_value());
}

// Moves the strip to the height that suits the selection: the full height while it is active, 0
// otherwise. It slides only when `animate` is set and the active state has just changed; a mere
// change of height, such as items wrapping onto a second line, is applied at once.
void DocumentSelectionBar::applyHeight(bool animate)
{
    const bool active = m_selection && m_selection->active();
    const int target = active ? activeHeight() : 0;
    m_box->setGeometry(0, 0, width(), m_box->heightFor(width()));
    // A closing bar stays visible while the strip still has some height, or its content would
    // vanish at the start of the slide.
    m_box->setVisible(active || m_height > 0);
    const bool switching = m_wasActive != active;
    m_wasActive = active;
    // Ticking more rows during the slide comes back here with the same target; the slide goes on
    // instead of being cut short by a jump.
    if (m_slide->state() == QAbstractAnimation::Running && m_slide->endValue().toInt() == target)
        return;
    m_slide->stop();
    const int duration = animate && switching ? Motion::of(kSlideMs) : 0;
    if (duration <= 0 || m_height == target) {
        resizeStrip(target);
        m_box->setVisible(active);
        return;
    }
    m_slide->setDuration(duration);
    // Starts from the present height, so a bar reopened while closing at 30 of 50 goes from 30
    // back to 50 without a jump.
    m_slide->setStartValue(m_height);
    m_slide->setEndValue(target);
    if (!active)
        connect(
            m_slide, &QVariantAnimation::finished, m_box,
            [this] {
                // A closing slide stopped halfway does not emit finished, so this connection can
                // stay until a later slide ends. The state is asked again here so that a bar
                // reopened in between is not hidden.
                if (m_selection && !m_selection->active())
                    m_box->hide();
            },
            Qt::SingleShotConnection);
    m_slide->start();
}

// Replaces the rows to hold in place. The pixels owed belonged to the former list, so they are
// dropped.
void DocumentSelectionBar::keepRowsInPlace(QList<QWidget*> rows)
{
    m_rowsBelow.clear();
    for (QWidget* widget : rows)
        m_rowsBelow.append(widget);
    m_scrollOwed = 0;
}

namespace {

// Looks at the given widgets and everything inside them, skipping destroyed and invisible ones. On
// equal heights the first found is kept; null when there is none.
QAbstractScrollArea* tallestScrollArea(const QList<QPointer<QWidget>>& rows)
{
    QAbstractScrollArea* best = nullptr;
    const auto consider = [&best](QAbstractScrollArea* area) {
        if (area && area->isVisible() && (!best || area->height() > best->height()))
            best = area;
    };
    for (const QPointer<QWidget>& widget : rows) {
        if (!widget)
            continue;
        consider(qobject_cast<QAbstractScrollArea*>(widget.data()));
        const auto inside = widget->findChildren<QAbstractScrollArea*>();
        for (QAbstractScrollArea* area : inside)
            consider(area);
    }
    return best;
}

} // namespace

// The single place where the strip's height changes. Going from 20 to 32 pushes the rows down by
// 12, and scrolling their list by 12 keeps them where they were on screen; closing does the same
// with a negative delta.
void DocumentSelectionBar::resizeStrip(int height)
{
    const int delta = height - m_height;
    m_height = height;
    setFixedHeight(height);
    // The height is already recorded here, so a bar that is not on screen still has the right one,
    // just without any scrolling.
    if (delta == 0 || m_rowsBelow.isEmpty() || !isVisible())
        return;
    QAbstractScrollArea* list = tallestScrollArea(m_rowsBelow);
    if (!list)
        return;
    // Lay the rows out at their new height now, so that the scroll range already counts
    // what the bar took or gave back.
    const auto layOut = [this] {
        if (QWidget* parent = parentWidget(); parent && parent->layout())
            parent->layout()->activate();
    };
    layOut();
    QScrollBar* scroll = list->verticalScrollBar();
    // Rows that fit their list could not scroll: its content grows by what the bar takes
    // beyond the scroll range, and gets its own minimum height back once the bar has closed.
    if (auto* area = qobject_cast<QScrollArea*>(list); area && area->widget()) {
        QWidget* content = area->widget();
        // The former minimum is recorded only at the first growth of this content. At later steps
        // growForScroll returns a minimum that was itself enlarged, and keeping that one would
        // leave the room behind after closing.
        if (delta > 0)
            if (const std::optional<int> former = growForScroll(area, scroll->value() + delta);
                former && m_slackFor != content) {
                m_slackFor = content;
                m_slackKeptMinimum = *former;
            }
        // Forgetting the content here lets the next opening record its minimum height afresh.
        if (height == 0 && m_slackFor == content) {
            content->setMinimumHeight(m_slackKeptMinimum);
            m_slackFor = nullptr;
        }
    }
    auto* items = qobject_cast<QAbstractItemView*>(list);
    if (!items || items->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        scroll->setValue(scroll->value() + delta);
        return;
    }
    // A list scrolled by whole rows moves once the bar's steps add up to a row.
    const int row = std::max(1, items->sizeHintForRow(0));
    m_scrollOwed += delta;
    // With rows 24 high and steps of 10, the debt goes 10, 20, 30: the third step scrolls one row
    // and leaves 6 owed. Division rounds towards zero, so closing works alike: -30 scrolls one row
    // back and leaves -6.
    const int rows = m_scrollOwed / row;
    m_scrollOwed -= rows * row;
    scroll->setValue(scroll->value() + rows);
}

void DocumentSelectionBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Anchored at the top: the box keeps its full height and the strip shows what fits.
    const int full = m_box->heightFor(width());
    m_box->setGeometry(0, 0, width(), full);
    // Only a new width can change how the items wrap. The slide itself alters the height at each
    // step, and reacting to that would bring applyHeight back in from its own resizing.
    if (event->oldSize().width() != width())
        applyHeight(false);
}

// Does nothing without a selected row or without an opener. The keys are taken at the time of the
// click.
void DocumentSelectionBar::openBatch(const QString& action)
{
    if (!m_selection || m_selection->count() == 0)
        return;
    if (m_opener)
        m_opener(action, m_selection->selectedKeys());
}

} // namespace kv
