/*
 * Finds one thing to run among commands, tabs, docked sheets and companies, and paints the key
 * captions beside them. showCommandPalette gathers a PaletteContext from the view below and opens
 * a CommandPalette as a named route. The palette turns that context into m_items (rebuild),
 * narrows them to m_visible, a list of indexes into m_items (refilter), and has PaletteList lay
 * out and paint those rows. Keys and mouse both move the one selection and end in run(), which
 * closes the route first and starts the chosen action afterwards.
 */
#include "shell/command_palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/controls/kit_style.h"
#include "kit/dock/docked_sheet.h"
#include "kit/dock/sheet_dock.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kCaptionPx = 11; // 10.5 in the design, the nearest whole pixel size
constexpr int kQueryHeight = 52;
constexpr int kRowInset = 6;
constexpr int kQueryInset = 10;
// Names the route and also tells whether a palette is already open, so showCommandPalette has to
// use the same value in both places.
const QString kRouteName = u"command_palette"_s;

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QString sectionTitle(PaletteSection section) { return Strings::of(paletteSectionKey(section)); }

} // namespace

// ---- ShortcutKeycaps --------------------------------------------------------------------------

ShortcutKeycaps::ShortcutKeycaps(QString id, QWidget* parent) : QWidget(parent), m_id(std::move(id))
{
    // Clicks on the caption pass to the widget beneath it, so a caption laid on a button does not
    // take the button's clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

QString ShortcutKeycaps::captionFor(const QObject* context, const QString& id)
{
    // The table is looked up through `context`, so the caption follows the rows registered for
    // that widget's surroundings. With no such row, or with its hint not shown, the general
    // display text for the id is used, and an id without one gives an empty string, which callers
    // treat as "draw nothing".
    const Shortcut* row = Shortcuts::first(FeatureRegistry::shortcutRowsOf(context), id);
    if (!row || !ShortcutHints::isShown(id))
        return Shortcuts::display(id).value_or(QString());
    return row->display();
}

QFont ShortcutKeycaps::captionFont()
{
    QFont f = TextStyles::labelSmall();
    f.setPixelSize(kCaptionPx);
    return f;
}

QSize ShortcutKeycaps::sizeHint() const
{
    // An empty caption asks for no room at all, so a layout leaves no gap for a command without a
    // key.
    const QString text = caption();
    if (text.isEmpty())
        return {0, 0};
    const QFontMetrics fm(captionFont());
    // Two pixels more than the measured text, so that the last glyph is not cut at the edge.
    return {fm.horizontalAdvance(text) + 2, fm.height()};
}

void ShortcutKeycaps::paintEvent(QPaintEvent*)
{
    const QString text = caption();
    if (text.isEmpty())
        return;
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(Palette::current().inkMuted());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, text);
}

// ---- CommandPalette ---------------------------------------------------------------------------

CommandPalette::CommandPalette(PaletteContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(u"commandPalette"_s);
    setAttribute(Qt::WA_StyledBackground, false);

    m_query = new QLineEdit(this);
    m_query->setObjectName(u"paletteQuery"_s);
    m_query->setClearButtonEnabled(false);
    m_query->setFont(TextStyles::bodyLarge());
    // The query keeps the keyboard the whole time; the filter lets the palette see arrows, Enter
    // and Escape before the line edit does.
    m_query->installEventFilter(this);
    connect(m_query, &QLineEdit::textChanged, this, [this] {
        // Reset before filtering, because refilter() applies m_selected again: a new query starts
        // at its first match, not at the position held in the old result.
        m_selected = 0;
        refilter();
    });

    m_list = new PaletteList(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"paletteScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is created without a parent; from here the scroll area owns it and stretches it to
    // the viewport's width.
    m_scroll->setWidget(m_list);
    // Neither the scroll area nor the list takes focus, so a click on a row leaves the keyboard in
    // the query.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);

    m_empty = new QLabel(this);
    m_empty->setObjectName(u"paletteEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setTextFormat(Qt::PlainText);

    auto* divider = new QWidget(this);
    divider->setObjectName(u"paletteDivider"_s);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground, true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(kQueryInset, 0, kQueryInset, 0);
    queryRow->addWidget(m_query);
    column->addLayout(queryRow);
    column->addWidget(divider);
    column->addWidget(m_scroll, 1);
    // Same stretch as the scroll area. refilter() shows exactly one of the two, so the message
    // fills the place the rows had.
    column->addWidget(m_empty, 1);

    // Everything coloured by the theme is set here, once now and again on each theme change. The
    // search glyph is a pixmap with its colour painted in, so it has to be drawn anew and its
    // action replaced.
    const auto colours = [this, divider] {
        const Palette& pal = Palette::current();
        m_query->setStyleSheet(u"QLineEdit { background: transparent; border: none; color: %1; padding: 0 16px 0 8px;"
                               u" min-height: %2px; max-height: %2px; }"_s.arg(pal.ink().name())
                                   .arg(kQueryHeight));
        divider->setStyleSheet(u"background: %1;"_s.arg(pal.border().name()));
        m_scroll->setStyleSheet(
            u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"_s);
        m_empty->setStyleSheet(u"color: %1; background: transparent;"_s.arg(pal.inkMuted().name()));
        if (m_glass)
            m_query->removeAction(m_glass);
        delete m_glass;
        // 36 device pixels at a ratio of 2 make an 18 by 18 logical glyph, which is the size drawn
        // below.
        QPixmap glass(36, 36);
        glass.setDevicePixelRatio(2);
        glass.fill(Qt::transparent);
        QPainter p(&glass);
        drawIcon(p, QRectF(0, 0, 18, 18), icon::search, PaletteRole::inkMuted);
        // Painting must end before the pixmap is copied into the icon.
        p.end();
        m_glass = m_query->addAction(QIcon(glass), QLineEdit::LeadingPosition);
        update();
    };
    colours();
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, colours);
    // The items hold text already translated, so a change of language needs them built again, not
    // just repainted.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] {
        applyTexts();
        rebuild();
    });
    applyTexts();
    rebuild();
    // Started last, when the palette is already usable with its other sections; the companies join
    // through another rebuild(). Without a loader no request is made.
    if (m_context.loadCompanies)
        launch(loadCompanies(), u"palette dossiers"_s);
}

CommandPalette::~CommandPalette() = default;

void CommandPalette::applyTexts()
{
    m_query->setPlaceholderText(Strings::of(u"palette.hint"_s));
    m_empty->setText(Strings::of(u"palette.empty"_s));
}

QCoro::Task<void> CommandPalette::loadCompanies()
{
    // The palette may be closed while the request runs, so nothing of `this` is touched after the
    // wait until `self` has been checked.
    QPointer<CommandPalette> self(this);
    // A copy held by this coroutine: the loader is itself a coroutine lambda whose captures live
    // in the function object, and the one in m_context goes away with the palette.
    const auto load = m_context.loadCompanies;
    std::vector<Company> companies;
    try {
        companies = co_await load();
    } catch (...) {
        // Without the list the palette simply has no dossier section.
        co_return;
    }
    if (!self)
        co_return;
    m_companies = std::move(companies);
    // Set only after a load that succeeded, even one that returned no companies; a failed load
    // leaves it as it was.
    m_companiesLoaded = true;
    rebuild();
}

void CommandPalette::rebuild()
{
    // Collects the sources from scratch each time. `available` is the set taken when the palette
    // opened, so a later rebuild does not ask the dispatcher again.
    PaletteSources sources;
    sources.available = m_context.available;
    QSet<QString> listed;
    for (const Shortcut& row : FeatureRegistry::shortcutRowsOf(m_context.registryHolder)) {
        // Every row's id is noted, also of rows kept out of the palette, so a feature command with
        // the same id cannot bring such a row back in below.
        listed.insert(row.id);
        if (row.inPalette)
            sources.table.push_back({row.id, row.label(), row.icon});
    }
    // The workspace tabs, in sidebar order, with their palette glyph.
    for (const TabSpec& tab : m_context.tabs)
        sources.views.push_back(
            {tab.shortcutId(), Strings::of(tab.labelKey), tab.paletteIcon.isEmpty() ? tab.icon : tab.paletteIcon});
    // The features' commands without a key follow the table's, offered like them while a
    // handler answers.
    for (const CommandSpec& command : m_context.commands) {
        if (command.inPalette && !listed.contains(command.id))
            sources.table.push_back({command.id, Strings::of(command.labelKey), command.icon});
    }
    if (SheetDock* dock = m_context.dock) {
        for (const DockedSheet& sheet : dock->sheets()) {
            // The company code is added only to sheets of another company; a sheet of the current
            // one goes without.
            std::optional<QString> code;
            if (dock->isOtherCompany(sheet))
                code = sheet.companyCode;
            sources.sheets.push_back({sheet.id, sheet.kind, sheet.title, code});
        }
        sources.currentCompanyToken = dock->currentCompanyToken();
    }
    for (const Company& c : m_companies)
        sources.companies.push_back({c.publicToken, c.name, c.code, c.vatNumber});
    // m_visible still indexes the old items at this point, so refilter() has to follow before
    // anything reads a row.
    m_items = buildPaletteItems(sources);
    refilter();
}

void CommandPalette::refilter()
{
    // Stores positions in m_items, not copies: a result of {4, 7} means that row 0 shows
    // m_items[4] and row 1 shows m_items[7]. The section titles are handed over as well, in the
    // current language.
    m_visible = filterPalette(m_items, m_query->text(), sectionTitle);
    const bool empty = m_visible.empty();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    // The slots must match m_visible before the selection is applied, since setSelectedIndex()
    // asks the list for the row's rectangle.
    m_list->relayout();
    // The selection is kept as a position, not as an item: when a rebuild adds rows above it, the
    // same position may stand for another item.
    setSelectedIndex(m_selected);
}

// Takes a position among the visible rows and gives null outside them. The pointer leads into
// m_items, so it holds only until the next rebuild().
const PaletteItem* CommandPalette::visibleItem(int index) const
{
    if (index < 0 || index >= int(m_visible.size()))
        return nullptr;
    return &m_items[size_t(m_visible[size_t(index)])];
}

// m_selected may lie past the end after the rows have shrunk, so readers take the clamped value
// from here.
int CommandPalette::selectedIndex() const { return paletteClamp(m_selected, int(m_visible.size())); }

void CommandPalette::setSelectedIndex(int index)
{
    m_selected = index;
    const int shown = selectedIndex();
    if (!m_visible.empty()) {
        const QRect r = m_list->rowRect(shown);
        // The title of a section's first row comes into view with it.
        const int above = (shown == 0 || visibleItem(shown - 1)->section != visibleItem(shown)->section)
                              ? PaletteList::kSectionHeight
                              : 0;
        // The point sits half a title above the row and the margin is the other half plus 4, so
        // the view reaches to r.top() - above - 4. With a title 28 high, a row at 100 brings 68
        // into view; without a title, 96.
        m_scroll->ensureVisible(r.center().x(), r.top() - above / 2, 0, above / 2 + 4);
        // Runs second so that the row's lower edge has the last word when the view is too low for
        // both; it leaves 10 pixels below the row.
        m_scroll->ensureVisible(r.center().x(), r.bottom(), 0, kRowInset + 4);
    }
    m_list->update();
}

// The returned function holds copies of ids and guarded pointers, nothing of the palette or of
// `item`, because it runs after the palette has closed and may have been deleted.
std::function<void()> CommandPalette::actionOf(const PaletteItem& item) const
{
    switch (item.target) {
    case PaletteTarget::action: {
        QPointer<ShortcutDispatcher> dispatcher = m_context.dispatcher;
        const QString id = item.targetId;
        return [dispatcher, id] {
            if (dispatcher)
                dispatcher->dispatch(id);
        };
    }
    case PaletteTarget::sheet: {
        // The dock goes with the session; an action chosen after a sign-out does nothing.
        QPointer<SheetDock> dock = m_context.dock;
        const QString id = item.targetId;
        return [dock, id] {
            if (!dock)
                return;
            QObject* context = dock->navigatorContext();
            if (!context)
                return;
            // The sheet is looked up again by id when the action runs; if it has left the dock by
            // then, nothing happens.
            for (const DockedSheet& sheet : dock->sheets())
                if (sheet.id == id) {
                    launch(dock->restore(context, sheet), u"restore sheet"_s);
                    return;
                }
        };
    }
    case PaletteTarget::company: {
        QPointer<SheetDock> dock = m_context.dock;
        const QString token = item.targetId;
        return [dock, token] {
            if (dock)
                dock->openCompany(token);
        };
    }
    }
    return {};
}

void CommandPalette::run(int visibleIndex)
{
    if (m_visible.empty())
        return;
    const PaletteItem* item = visibleItem(paletteClamp(visibleIndex, int(m_visible.size())));
    // Taken before the route closes, since `item` points into this palette's own list.
    std::function<void()> action = actionOf(*item);
    // Closing with true marks a choice, while Escape closes with no value.
    if (Navigator* navigator = Navigator::of(this))
        if (Route* route = navigator->routeOf(this))
            route->close(QVariant(true));
    // Queued behind the repaint the closing just asked for, so the view below is back on screen
    // (and answers its shortcuts again) before the action runs.
    if (action)
        QTimer::singleShot(0, qApp, action);
}

// Returns true for a key the palette has used up, which then goes no further. Called from the
// query's event filter and from keyPressEvent(), so the keys work wherever the focus is.
bool CommandPalette::handleKey(QKeyEvent* event)
{
    const int count = int(m_visible.size());
    switch (event->key()) {
    case Qt::Key_Down:
        setSelectedIndex(paletteStep(m_selected, count, 1));
        return true;
    case Qt::Key_Up:
        setSelectedIndex(paletteStep(m_selected, count, -1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no matches Enter does nothing but still counts as handled.
        if (count > 0)
            run(selectedIndex());
        return true;
    case Qt::Key_Escape:
        if (Navigator* navigator = Navigator::of(this))
            if (Route* route = navigator->routeOf(this))
                route->close(std::nullopt);
        return true;
    default:
        return false;
    }
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_query && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CommandPalette::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event))
        return;
    // Anything else is typing: it goes to the query.
    if (!event->text().isEmpty()) {
        m_query->setFocus();
        QApplication::sendEvent(m_query, event);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CommandPalette::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_query->setFocus(Qt::OtherFocusReason);
}

// Fits the card into `area`: at most the maximum size, less when the margins would not fit, and
// never below 1 pixel, so a tiny window still gives a valid rectangle.
QRect CommandPalette::placeIn(const QRect& area)
{
    const int w = std::max(1, std::min(kMaxWidth, area.width() - 2 * kMargin));
    const int h = std::max(1, std::min(kMaxHeight, area.height() - 2 * kMargin));
    const int freeX = std::max(0, area.width() - w);
    const int freeY = std::max(0, area.height() - 2 * kMargin - h);
    // The alignment runs from -1 (top) to 1 (bottom) over the free height. With freeY at 200, -1
    // adds 0, -0.5 adds 50 and 0 adds 100.
    const int y = area.top() + kMargin + int(freeY * (1.0 + kVerticalAlignment) / 2.0);
    return QRect(area.left() + freeX / 2, y, w, h);
}

void CommandPalette::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it is neither blurred nor
    // cut at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::dialog, Radii::dialog);
    p.fillPath(card, pal.surface());
    p.setPen(QPen(pal.border(), 1));
    p.drawPath(card);
}

// ---- PaletteList ------------------------------------------------------------------------------

PaletteList::PaletteList(CommandPalette* palette) : QWidget(nullptr), m_palette(palette)
{
    setObjectName(u"paletteList"_s);
    // Moves arrive without a pressed button, which is what lets the selection follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

// Stacks the slots from top to bottom and puts a title before a row whenever its section differs
// from the row before. Items of one section must therefore stand together, or its title would
// repeat. Three short rows in sections A, A, B take 6 + 2 * kSectionHeight + 3 * kRowHeight + 6
// pixels.
void PaletteList::relayout()
{
    m_slots.clear();
    int y = kRowInset;
    std::optional<PaletteSection> last;
    for (int i = 0; i < int(m_palette->visible().size()); ++i) {
        const PaletteItem* item = m_palette->visibleItem(i);
        if (!last || *last != item->section) {
            // A title slot carries the index of the first row under it; painting reads the section
            // from that item.
            m_slots.push_back({y, kSectionHeight, true, i});
            y += kSectionHeight;
            last = item->section;
        }
        const int h = item->subtitle ? kTallRowHeight : kRowHeight;
        m_slots.push_back({y, h, false, i});
        y += h;
    }
    m_height = y + kRowInset;
    setMinimumHeight(m_height);
    updateGeometry();
    update();
}

QSize PaletteList::sizeHint() const { return {CommandPalette::kMaxWidth, m_height}; }

QRect PaletteList::rowRect(int visibleIndex) const
{
    for (const Slot& s : m_slots)
        if (!s.sectionTitle && s.visibleIndex == visibleIndex)
            return QRect(0, s.top, width(), s.height);
    return {};
}

// The row at a height in the list, or -1 over titles and the space around the rows. The lower edge
// belongs to the next slot: top 40 with height 36 answers for 40 to 75.
int PaletteList::rowAt(const QPoint& pos) const
{
    for (const Slot& s : m_slots)
        if (!s.sectionTitle && pos.y() >= s.top && pos.y() < s.top + s.height)
            return s.visibleIndex;
    return -1;
}

void PaletteList::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    // Moving within the selected row changes nothing, so it neither scrolls nor repaints; over a
    // title the last row stays selected.
    if (row >= 0 && row != m_palette->selectedIndex()) {
        m_palette->setSelectedIndex(row);
    }
}

void PaletteList::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    // Must stay the last step: run() closes the palette, and this list goes with it.
    if (event->button() == Qt::LeftButton && row >= 0)
        m_palette->run(row);
}

void PaletteList::paintEvent(QPaintEvent* event)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int selected = m_palette->selectedIndex();
    const QFont titleFont = kit::font(11, 700);
    const QFont labelFont = TextStyles::bodyMedium();
    const QFont subtitleFont = TextStyles::bodySmall();
    const QFont capsFont = ShortcutKeycaps::captionFont();

    for (const Slot& s : m_slots) {
        const QRect r(0, s.top, width(), s.height);
        // Only slots touching the area to repaint are drawn, which keeps scrolling and hovering
        // cheap in a long list.
        if (!r.intersects(event->rect()))
            continue;
        // Not null here: refilter() renews m_visible and the slots together.
        const PaletteItem* item = m_palette->visibleItem(s.visibleIndex);
        if (s.sectionTitle) {
            p.setFont(titleFont);
            p.setPen(pal.inkMuted());
            p.drawText(r.adjusted(kPad + 4, 8, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       sectionTitle(item->section));
            continue;
        }
        const bool isSelected = s.visibleIndex == selected;
        const QRectF tile = QRectF(r).adjusted(kRowInset, 1, -kRowInset, -1);
        if (isSelected) {
            QPainterPath path;
            path.addRoundedRect(tile, 8, 8);
            // The tint is stronger on a dark theme, 18% against 10%, so that the selected row
            // stands out on both.
            p.fillPath(path, alpha(pal.accent(), pal.roles.dark ? 0.18 : 0.10));
        }
        const QRectF iconBox(kPad + 4, r.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
        // Sheets take their glyph from their kind and companies a folder; other items use their
        // own icon, or the bolt when they have none.
        const QStringView iconName = item->target == PaletteTarget::sheet     ? sheetKindIcon(item->iconKey)
                                     : item->target == PaletteTarget::company ? icon::folder
                                     : !item->icon.isEmpty()                  ? QStringView(item->icon)
                                                                              : icon::bolt;
        drawIcon(p, iconBox, iconName, isSelected ? PaletteRole::accent : PaletteRole::inkMuted);

        // The row is filled from the right: the key caption takes its width first, and the label
        // is elided to what is left between it and the icon.
        int right = r.right() - kPad - 4;
        if (item->actionId) {
            const QString caps = ShortcutKeycaps::captionFor(this, *item->actionId);
            if (!caps.isEmpty()) {
                p.setFont(capsFont);
                p.setPen(pal.inkMuted());
                const int w = QFontMetrics(capsFont).horizontalAdvance(caps);
                p.drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, caps);
                right -= w + kPad;
            }
        }
        const int left = int(iconBox.right()) + kPad;
        const int textWidth = std::max(0, right - left);
        const QFontMetrics lm(labelFont);
        if (item->subtitle) {
            const QFontMetrics sm(subtitleFont);
            const int block = lm.height() + 2 + sm.height();
            // QRect::center() rounds down, and the 1 makes up for it. In a row from 0 to 39 the
            // centre is 19; a block of 32 starts at 19 - 16 + 1 = 4, leaving 4 pixels above and 4
            // below.
            const int top = r.center().y() - block / 2 + 1;
            p.setFont(labelFont);
            p.setPen(pal.ink());
            p.drawText(QRect(left, top, textWidth, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       lm.elidedText(item->label, Qt::ElideRight, textWidth));
            p.setFont(subtitleFont);
            p.setPen(pal.inkMuted());
            p.drawText(QRect(left, top + lm.height() + 2, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(*item->subtitle, Qt::ElideRight, textWidth));
        } else {
            p.setFont(labelFont);
            p.setPen(pal.ink());
            p.drawText(QRect(left, r.top(), textWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       lm.elidedText(item->label, Qt::ElideRight, textWidth));
        }
    }
}

// ---- opening ----------------------------------------------------------------------------------

QCoro::Task<void> showCommandPalette(QWidget* context, ApiClient* api, ShortcutDispatcher* dispatcher, SheetDock* dock)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // One palette at a time: the shortcut pressed again while it is open does nothing.
    for (const Route* route : navigator->routes())
        if (route->name() == kRouteName)
            co_return;
    // Without a dispatcher from the caller the shared one is used.
    ShortcutDispatcher& keys = dispatcher ? *dispatcher : ShortcutDispatcher::instance();
    PaletteContext palette;
    // Asked before the dialog opens, so the answer describes the view the user came from and not
    // the palette covering it.
    const QStringList available = keys.available(context);
    palette.available = QSet<QString>(available.begin(), available.end());
    palette.dispatcher = &keys;
    palette.registryHolder = context;
    if (const FeatureRegistry* features = FeatureRegistry::of(context)) {
        for (const CommandSpec& command : features->commands())
            if (!command.key)
                palette.commands.push_back(command);
        for (const TabSpec& tab : features->tabs())
            if (tab.key)
                palette.tabs.push_back(tab);
        // Stable, so tabs with equal order keep their registered sequence: orders 20, 10, 20
        // become 10, first 20, second 20.
        std::stable_sort(palette.tabs.begin(), palette.tabs.end(),
                         [](const TabSpec& a, const TabSpec& b) { return a.order < b.order; });
    }
    palette.dock = dock;
    // Without an API client the loader stays empty, and the palette then opens with no company
    // section.
    if (api) {
        QPointer<ApiClient> client(api);
        palette.loadCompanies = [client]() -> QCoro::Task<std::vector<Company>> {
            // The client may be gone by the time the loader runs; that counts as an empty list,
            // not as an error.
            if (!client)
                co_return std::vector<Company>{};
            ApiClientCompanies& companies = client->companies();
            std::vector<Company> list = co_await companies.companies();
            co_return list;
        };
    }
    auto* content = new CommandPalette(std::move(palette));
    DialogOptions options;
    options.name = kRouteName;
    // The dialog's result is not needed: run() has already scheduled the chosen action by itself.
    co_await navigator->showDialog(content, options);
}

} // namespace kv
