/*
 * Draws the panel with the sync state, the conflicts, the changes still waiting and the log, and
 * starts the runs, retries, discards and resolutions the user asks for. Signals of the hub, outbox
 * and engine lead to scheduleRebuild(), which gathers them into one rebuild() on a later turn of
 * the event loop. Each build step compares what it would show with what its box shows, and leaves
 * the box alone when they match. Conflict cards are replaced freely, so their choices, busy flag
 * and error live in shared ConflictCardState objects kept by conflict key.
 */
#include "features/sync/ui/sync_panel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "features/sync/logic/sync_panel_rules.h"
#include "features/sync/ui/offline_settings_card.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "offline/prefetch.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/sync_status_label.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace kv {

namespace {

// Used twice per conflict row, as the width of the name label and as the width its text is elided
// to; both must stay equal or names are cut too early or too late.
constexpr int kSyncPanelFieldColumn = 96;
// Each log line gives its time this fixed width, so the texts behind the times start at the same
// x.
constexpr int kSyncPanelLogTimeColumn = 118;
constexpr int kSyncPanelLogTimePx = 12;
constexpr int kSyncPanelSmallIcon = 16;
constexpr int kSyncPanelDot = 8;
constexpr int kSyncPanelSpinner = 14;

// Takes a finished colour, so the pixmap stays as drawn when the theme changes. Its callers sit in
// boxes that are built again on a theme change; elsewhere the overload with a role is the one to
// use.
QLabel* syncPanelIcon(const QString& name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(makeIcon(name, colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// In a role of the theme in force: drawn again when the theme changes.
QLabel* syncPanelIcon(const QString& name, PaletteRole role, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    followTheme(label, [label, name, role, size] { label->setPixmap(makeIcon(name, role).pixmap(size, size)); });
    label->setFixedSize(size, size);
    return label;
}

QToolButton* syncPanelIconButton(const QString& objectName, const QString& icon, const QString& tipKey, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setIcon(makeIcon(icon, PaletteRole::inkMuted));
    b->setIconSize(QSize(IconSizes::menu, IconSizes::menu));
    b->setToolTip(Strings::of(tipKey));
    // The button shows an icon and no text, so the tooltip doubles as the name a screen reader
    // speaks.
    b->setAccessibleName(b->toolTip());
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Takes the items out one by one until takeAt() gives null, and leaves the layout itself in place
// for the next build. It expects a box that has a layout, as those made in the SyncPanel
// constructor do.
void syncPanelEmpty(QWidget* box)
{
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the panel at once (a lookup finds only the new rows), deleted once the
            // event that may have come from one of its buttons is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting a widget's item does not delete
        // the widget, which is why the two are disposed of separately.
        delete item;
    }
}

// The colour is fixed when the dot is made; a new theme reaches it because the log box is then
// filled with new dots.
class SyncPanelDot : public QWidget {
public:
    SyncPanelDot(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour)
    {
        setFixedSize(kSyncPanelDot, kSyncPanelDot);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

// A card whose fill and border take the given colours.
class SyncPanelFrame : public QWidget {
public:
    SyncPanelFrame(QColor fill, QColor border, QWidget* parent) : QWidget(parent), m_fill(fill), m_border(border) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_border, 1));
        p.setBrush(m_fill);
        // The inset of half a pixel keeps the one pixel pen inside the widget and on whole pixels.
        // At a width of 100 the outline runs from 0.5 to 99.5, so the stroke covers 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
    }

private:
    QColor m_fill;
    QColor m_border;
};

} // namespace

// ---- ConflictCell --------------------------------------------------------------------------

ConflictCell::ConflictCell(QString text, QWidget* parent) : QAbstractButton(parent)
{
    setText(std::move(text));
    setCursor(Qt::PointingHandCursor);
    // Lets Tab reach the cell as well as a click, so a side can be chosen from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setFont(TextStyles::bodySmall());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(this->text());
}

// The selection is set from outside by ConflictCard::choose(); a click alone does not change it,
// which keeps the two cells of a field from both looking chosen. The description tells a screen
// reader what is otherwise visible only as colour.
void ConflictCell::setSelected(bool on)
{
    m_selected = on;
    setAccessibleDescription(on ? u"selected"_s : QString());
    update();
}

QSize ConflictCell::sizeHint() const
{
    // Adds the 8 px that paintEvent() leaves free on the left and right, and 6 px above and below.
    // A text 50 px wide in a font 15 px high gives 66 x 27.
    return {fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 12};
}

void ConflictCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    p.setPen(QPen(m_selected ? pal.accent() : pal.border(), 1));
    // With no fill of its own, an unselected cell lets the card's surface show through.
    p.setBrush(m_selected ? pal.accentSoft() : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::badge, Radii::badge);
    p.setPen(pal.ink());
    p.setFont(font());
    const QRect box = rect().adjusted(8, 0, -8, 0);
    // The text is elided anew on each paint, so it follows the width the grid currently gives the
    // cell.
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

// ---- ConflictCard --------------------------------------------------------------------------

ConflictCard::ConflictCard(OfflineHub& hub, SyncConflict conflict, std::shared_ptr<ConflictCardState> state,
                           QWidget* parent)
    : QWidget(parent), m_hub(&hub), m_conflict(std::move(conflict)), m_state(std::move(state))
{
    // The card holds its own copy of the conflict but shares the state with the panel, so a card
    // made later for the same conflict takes up the same choices, busy flag and error. The flag
    // and the error become widgets only in this constructor, so a change to them is seen once the
    // card is made again.
    setObjectName(u"conflictCard"_s);
    auto* column = new QVBoxLayout(this);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(8);

    QFont bold = TextStyles::bodyMedium();
    bold.setBold(true);
    auto* heading =
        styledLabel(conflictHeadingOf(m_conflict), bold, {.wrap = true, .tone = TextTone::ink, .parent = this});
    heading->setObjectName(u"conflictHeading"_s);
    column->addWidget(heading);

    if (!m_conflict.fields.empty()) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(6);
        grid->setColumnMinimumWidth(0, kSyncPanelFieldColumn);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
        QFont head = TextStyles::labelSmall();
        head.setBold(true);
        grid->addWidget(styledLabel(Strings::of(u"offline.conflict_field"_s), head,
                                    {.wrap = true, .tone = TextTone::muted, .parent = this}),
                        0, 0);
        grid->addWidget(styledLabel(Strings::of(u"offline.conflict_server"_s), head,
                                    {.wrap = true, .tone = TextTone::muted, .parent = this}),
                        0, 1);
        grid->addWidget(styledLabel(Strings::of(u"offline.conflict_local"_s), head,
                                    {.wrap = true, .tone = TextTone::muted, .parent = this}),
                        0, 2);
        int row = 1;
        for (const ConflictField& f : m_conflict.fields) {
            auto* label = new QLabel(this);
            // Without this QLabel would guess from the text whether it is markup; a field name is
            // shown as it is written.
            label->setTextFormat(Qt::PlainText);
            label->setFont(TextStyles::bodySmall());
            label->setFixedWidth(kSyncPanelFieldColumn);
            const QString name = conflictFieldLabelOf(m_conflict, f, m_hub->contracts());
            // The name may be cut to the column's width, so the tooltip carries it whole.
            label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, kSyncPanelFieldColumn));
            label->setToolTip(name);
            grid->addWidget(label, row, 0);
            auto* server = new ConflictCell(conflictCellTextOf(f.server), this);
            // serverCell() and localCell() find the cells by these names: the field "total" gives
            // serverCell_total and localCell_total. A changed prefix has to be changed there too,
            // or choose() no longer marks the cells.
            server->setObjectName(u"serverCell_"_s + f.field);
            auto* local = new ConflictCell(conflictCellTextOf(f.client), this);
            local->setObjectName(u"localCell_"_s + f.field);
            // Copied because the click handlers outlive the constructor and hold the field name by
            // value.
            const QString field = f.field;
            // The cells stay open while the card is busy: a choice only matters to the next merge.
            connect(server, &QAbstractButton::clicked, this, [this, field] { choose(field, false); });
            connect(local, &QAbstractButton::clicked, this, [this, field] { choose(field, true); });
            grid->addWidget(server, row, 1);
            grid->addWidget(local, row, 2);
            ++row;
        }
        column->addLayout(grid);
        // Marks the new cells from the choices kept in the shared state. It comes after the cells
        // are made, since choose() looks them up by name and passes over those it does not find.
        // Repeating a choice leaves keepLocal as it was.
        for (const ConflictField& f : m_conflict.fields)
            choose(f.field, m_state->keepLocal.contains(f.field));
    } else {
        column->addWidget(styledLabel(Strings::of(u"offline.conflict_no_fields"_s), TextStyles::bodySmall(),
                                      {.wrap = true, .tone = TextTone::muted, .parent = this}));
    }

    if (!m_state->error.isEmpty()) {
        auto* error = styledLabel(m_state->error, TextStyles::bodySmall(),
                                  {.wrap = true, .tone = TextTone::error, .parent = this});
        error->setObjectName(u"conflictError"_s);
        column->addWidget(error);
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The lambda is called only inside this constructor, so it may capture locals by reference.
    // The click handler it installs lives longer and therefore captures the choice by value. While
    // the state is busy each button starts disabled.
    auto addAction = [&](const QString& name, const QString& key, ButtonVariant look, const QString& choice) {
        QPushButton* b = makeButton(name, look, this);
        b->setText(Strings::of(key));
        b->setEnabled(!m_state->busy);
        connect(b, &QPushButton::clicked, this, [this, choice] {
            // The job gets a guarded pointer and tests it before it calls resolve(), because a
            // rebuild can replace the card.
            launch(
                [self = QPointer<ConflictCard>(this), choice]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->resolve(choice);
                },
                u"conflict resolution"_s);
        });
        actions->addWidget(b);
    };
    // The last argument is the choice passed to the engine as it stands; "merge" additionally
    // makes resolve() put merged data together.
    addAction(u"keepServer"_s, u"offline.keep_server"_s, ButtonVariant::Outlined, u"server"_s);
    addAction(u"keepLocal"_s, u"offline.keep_local"_s, ButtonVariant::Outlined, u"client"_s);
    if (offersMerge(m_conflict))
        addAction(u"merge"_s, u"offline.merge"_s, ButtonVariant::Filled, u"merge"_s);
    if (m_state->busy)
        actions->addWidget(new Spinner(kSyncPanelSpinner, this));
    actions->addStretch(1);
    column->addLayout(actions);
}

// Gives null when the conflict has no such field, so callers test the result.
ConflictCell* ConflictCard::serverCell(const QString& field) const
{
    return findChild<ConflictCell*>(u"serverCell_"_s + field);
}

ConflictCell* ConflictCard::localCell(const QString& field) const
{
    return findChild<ConflictCell*>(u"localCell_"_s + field);
}

// Being in keepLocal is the whole record of a choice: present means the local value, absent the
// server's. Choosing the local side of "total" inserts "total", unmarks the server cell and marks
// the local one. The cells are repainted directly and no rebuild is asked for, so the card and the
// focus in it stay where they are.
void ConflictCard::choose(const QString& field, bool local)
{
    if (local)
        m_state->keepLocal.insert(field);
    else
        m_state->keepLocal.remove(field);
    if (ConflictCell* s = serverCell(field))
        s->setSelected(!local);
    if (ConflictCell* l = localCell(field))
        l->setSelected(local);
    qCDebug(lcUi).noquote() << "sync conflict" << conflictKeyOf(m_conflict) << "field" << field << "keeps"
                            << (local ? "local" : "server");
}

// Marks the shared state busy, waits for the engine and writes the outcome back to that state. As
// the busy flag is shared, a second call returns at once, even from another card for the same
// conflict. A std::exception from the engine ends here as the error text and does not travel on to
// launch().
QCoro::Task<void> ConflictCard::resolve(QString choice)
{
    QPointer<ConflictCard> self(this);
    QPointer<OfflineHub> hub = m_hub;
    // The card may go with the next rebuild: what the resolution needs is held here.
    std::shared_ptr<ConflictCardState> state = m_state;
    SyncConflict conflict = m_conflict;
    if (!hub || state->busy)
        co_return;
    // Set before the notice below, because the rebuild reads it to disable the buttons and show
    // the spinner. The panel only queues that rebuild, so this card still exists when onChanged()
    // returns.
    state->busy = true;
    state->error.clear();
    if (onChanged)
        onChanged();
    // Stays empty for "server" and "client". For "merge" it is computed before the wait, so cells
    // clicked while the engine works do not alter what is sent.
    std::optional<Json> data;
    if (choice == u"merge")
        data = mergedDataOf(conflict, state->keepLocal);
    QString failure;
    try {
        co_await hub->engine().resolveConflict(conflict, choice, data);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // From here on only the local copies are used, as the card itself may be gone after the wait.
    state->busy = false;
    state->error = failure;
    if (failure.isEmpty())
        qCDebug(lcUi).noquote() << "sync conflict" << conflictKeyOf(conflict) << "resolved" << choice;
    else
        qCDebug(lcUi).noquote() << "sync conflict" << conflictKeyOf(conflict) << "failed" << choice << failure;
    if (self && self->onChanged)
        self->onChanged();
}

void ConflictCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Both colours are read from the palette at each paint, so the frame needs no rebuild to
    // follow the theme.
    p.setPen(QPen(kit::withAlpha(Palette::current().error(), 0.35), 1));
    p.setBrush(Palette::current().surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
}

// ---- SyncPanel -----------------------------------------------------------------------------

SyncPanel::SyncPanel(OfflineHub& hub, ApiClient* api, Session* session, std::optional<Company> company,
                     std::optional<FiscalYear> year, QWidget* parent)
    : QWidget(parent), m_hub(&hub), m_api(api), m_session(session), m_company(std::move(company)),
      m_year(std::move(year))
{
    setObjectName(u"syncPanel"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    const int pad = Spacing::card();
    headerRow->setContentsMargins(pad, pad, pad / 2, pad);
    auto* title = styledLabel(Strings::of(u"offline.panel_title"_s), TextStyles::titleMedium(),
                              {.wrap = true, .tone = TextTone::ink, .parent = header});
    title->setObjectName(u"syncPanelTitle"_s);
    headerRow->addWidget(title, 1);
    auto* close = syncPanelIconButton(u"syncPanelClose"_s, u"close"_s, u"common.close"_s, header);
    // The callback is read at the moment of the click, so it can be set after construction, as
    // SyncPanelPage does. With none set the button does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    headerRow->addWidget(close);
    outer->addWidget(header);
    auto* line = new Hairline(this);
    outer->addWidget(line);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"syncPanelScroll"_s);
    // The body is kept at the width of the viewport and there is no horizontal bar, so whatever is
    // added to a section has to wrap or elide to stay readable.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(u"syncPanelBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(Spacing::gap() + 4);
    // Adds an empty section at the end of the column, so the order of these calls is the order on
    // screen. Each box gets its vertical layout here, which syncPanelEmpty() and the build steps
    // count on.
    auto box = [&](const QString& name) {
        auto* w = new QWidget(body);
        w->setObjectName(name);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        column->addWidget(w);
        return w;
    };
    // The state, conflict, pending and log boxes are left empty here and filled by rebuild(). The
    // dossier and local data sections are filled on the spot, as rebuild() does not touch them;
    // without a company the dossier section is not made at all.
    m_stateBox = box(u"syncStateBox"_s);
    if (m_company) {
        auto* section = box(u"syncDossierBox"_s);
        section->layout()->addWidget(sectionTitle(u"folder"_s, m_company->name, std::nullopt, section));
        m_availability = new OfflineAvailabilityTile(&hub, *m_company, m_year, zone(), section);
        section->layout()->addWidget(m_availability);
    }
    m_conflictsBox = box(u"syncConflictsBox"_s);
    m_pendingBox = box(u"syncPendingBox"_s);
    m_logBox = box(u"syncLogBox"_s);
    auto* local = box(u"syncLocalBox"_s);
    local->layout()->addWidget(
        sectionTitle(u"storage"_s, Strings::of(u"offline.local_data_title"_s), std::nullopt, local));
    m_localData = new LocalDataTile(&hub, local);
    local->layout()->addWidget(m_localData);
    m_device = styledLabel(Strings::of(u"offline.device"_s, {{u"name"_s, hub.deviceName()}}), TextStyles::bodySmall(),
                           {.wrap = true, .tone = TextTone::muted, .parent = local});
    m_device->setObjectName(u"syncDevice"_s);
    local->layout()->addWidget(m_device);
    // Takes up the spare height, so that short sections stay at the top instead of spreading over
    // the panel.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Several of these signals can come from one change; they share a slot that queues a single
    // rebuild. The panel is the receiver, so Qt drops the connections when it is destroyed.
    connect(&hub, &OfflineHub::statusChanged, this, &SyncPanel::scheduleRebuild);
    connect(&hub, &OfflineHub::localDataVersionChanged, this, &SyncPanel::scheduleRebuild);
    connect(&hub.outbox(), &Outbox::changed, this, &SyncPanel::scheduleRebuild);
    connect(&hub.engine(), &SyncEngine::conflictsChanged, this, &SyncPanel::scheduleRebuild);
    connect(&hub.engine(), &SyncEngine::runEnded, this, &SyncPanel::scheduleRebuild);
    // The two tiles are not part of rebuild(), so an opened store reaches them by a way of its
    // own.
    connect(&hub, &OfflineHub::storeOpened, this, &SyncPanel::remakeStoreTiles);
    // The sections take their tints, badges and icons from the theme they are made in: a theme
    // chosen while the panel is open makes them again (what they show counts the colours in
    // force), as a change of the engine would.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &SyncPanel::scheduleRebuild);
    // Called directly, so the panel has its content before it is first shown. It has to come after
    // the boxes are made, since it fills them.
    rebuild();
}

// Puts new tiles, built on the same hub, in the place of the old ones. A panel without a company
// has no availability tile, and then only the local data tile is exchanged.
void SyncPanel::remakeStoreTiles()
{
    if (!m_hub)
        return;
    // The tile is taken by reference so that the member ends up pointing at the new one. If the
    // old tile is gone, or its parent has no box layout, the new tile is deleted and the member
    // stays as it is.
    const auto replace = [](QPointer<QWidget>& tile, QWidget* made) {
        auto* column = tile ? qobject_cast<QBoxLayout*>(tile->parentWidget()->layout()) : nullptr;
        if (!column) {
            delete made;
            return;
        }
        // The old tile is still in the layout at this point. With the title at index 0 and the old
        // tile at 1, the new tile goes in at 1 and the old one moves to 2 until it is deleted.
        column->insertWidget(column->indexOf(tile.data()), made);
        // Made last, the tile would be reached by Tab after the panel's last control.
        stackAsLaidOut(column);
        tile->deleteLater();
        tile = made;
    };
    if (m_availability && m_company)
        replace(m_availability,
                new OfflineAvailabilityTile(m_hub, *m_company, m_year, zone(), m_availability->parentWidget()));
    if (m_localData)
        replace(m_localData, new LocalDataTile(m_hub, m_localData->parentWidget()));
}

// The flag is raised by the first call and lowered by rebuild(), so three signals in a row cost
// one rebuild.
void SyncPanel::scheduleRebuild()
{
    // A notification may come from inside a button's own click: the widgets it would delete
    // are replaced once the event loop is back.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With the panel as context the call is dropped if the panel is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Brings the four changing boxes in line with the hub. It may also be called directly, as the
// constructor and retry() do; a call still queued then runs as well and leaves alone each box
// whose content has not changed.
void SyncPanel::rebuild()
{
    // Lowered before the building starts, so a notification that arrives during it queues another
    // rebuild instead of being swallowed.
    m_rebuildQueued = false;
    if (!m_hub)
        return;
    // The panel follows the engine while the user works in it: whoever was tabbing through a
    // conflict card keeps their place when the card is made again.
    QWidget* const boxes[] = {m_stateBox, m_conflictsBox, m_pendingBox, m_logBox};
    // The focus has to be captured before the build steps, which may take away the widget that
    // holds it. Boxes with an empty path are left out, so nothing is restored in them.
    std::vector<std::pair<QWidget*, FocusPath>> focus;
    for (QWidget* box : boxes)
        if (FocusPath path = FocusPath::capture(box); !path.isEmpty())
            focus.emplace_back(box, std::move(path));
    buildState();
    buildConflicts();
    buildPending();
    buildLog();
    for (const auto& [box, path] : focus)
        path.restore(box);
    const SyncSnapshot status = m_hub->status();
    qCDebug(lcUi).noquote() << "sync panel" << (status.online ? "online" : "offline") << "syncing"
                            << (status.syncing ? 1 : 0) << "pending" << status.pending << "conflicts"
                            << m_hub->engine().conflicts().size() << "rejected" << status.rejected;
}

QString SyncPanel::zone() const { return Session::zoneOf(m_session); }

// A missing hub, a record without a name and an empty name all come back as nullopt, so callers
// have one case to handle for a dossier that has no name to show.
std::optional<QString> SyncPanel::dossierName(const QString& token) const
{
    if (!m_hub)
        return std::nullopt;
    const Json record = m_hub->companyMeta(DossierToken{token});
    const std::optional<QString> name = strOrNull_(at(record, "name"));
    return name && !name->isEmpty() ? name : std::nullopt;
}

// No count and a count of zero look the same: there is no badge.
QWidget* SyncPanel::sectionTitle(const QString& icon, const QString& text, std::optional<int> count, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(syncPanelIcon(icon, PaletteRole::inkMuted, kSyncPanelSmallIcon, row));
    QFont bold = TextStyles::bodyMedium();
    bold.setBold(true);
    auto* label = styledLabel(text, bold, {.wrap = true, .tone = TextTone::ink, .parent = row});
    // The label was styled to wrap; a title stays on one line, with the badge next to it and the
    // stretch taking the rest.
    label->setWordWrap(false);
    layout->addWidget(label);
    if (count && *count > 0) {
        auto* badge = new StatusBadge(QString::number(*count), PaletteRole::inkMuted, {}, true, row);
        badge->setObjectName(u"sectionBadge"_s);
        layout->addWidget(badge);
    }
    layout->addStretch(1);
    return row;
}

void SyncPanel::buildState()
{
    const SyncSnapshot status = m_hub->status();
    const PanelStateLook look = panelStateLookOf(status);
    // The notes are worded against the hub's clock before the comparison, so passing time alone
    // makes a new card only once the wording or tone of a note changes.
    const std::vector<PanelNote> notes = panelNotesOf(status, m_hub->now(), zone());
    // Whatever the card shows or depends on has to be added here. A value left out would leave the
    // old card standing when that value is the only one that changed. The syncing flag is in
    // because it decides between the spinner and a working button.
    ShownLook shown;
    shown << look.icon << look.text << std::int64_t(look.tone) << std::int64_t(status.syncing ? 1 : 0);
    for (const PanelNote& note : notes)
        shown << note.text << std::int64_t(note.tone);
    // On a match the present widgets stay, and with them the focus and any press in progress.
    if (shown.isShownIn(m_shownAs[m_stateBox]))
        return;
    syncPanelEmpty(m_stateBox);
    // One tone colour serves the whole card: full strength for icon and text, 0.08 alpha for the
    // fill and 0.28 for the border.
    const QColor colour = SyncStatusLabel::color(look.tone);
    auto* card = new SyncPanelFrame(kit::withAlpha(colour, 0.08), kit::withAlpha(colour, 0.28), m_stateBox);
    card->setObjectName(u"syncStateCard"_s);
    auto* column = new QVBoxLayout(card);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(syncPanelIcon(look.icon, colour, IconSizes::menu, card));
    QFont bold = TextStyles::bodyMedium();
    bold.setBold(true);
    auto* text = styledLabel(look.text, bold, {.wrap = true, .colour = colour, .parent = card});
    text->setObjectName(u"syncStateText"_s);
    row->addWidget(text, 1);
    auto* now = new PrimaryButton(Strings::of(u"offline.sync_now"_s), {}, {}, card);
    now->setObjectName(u"syncNow"_s);
    // During a run the button is disabled and gets no action. Once syncing is false again the
    // comparison above differs, and a button with an action replaces it.
    if (status.syncing) {
        row->addWidget(new Spinner(kSyncPanelSpinner, card));
        now->setEnabled(false);
    } else {
        now->setIcon(makeIcon(u"sync"_s, PaletteRole::onAccent));
        now->setAction([this] {
            launch(
                [self = QPointer<SyncPanel>(this)]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->syncAll();
                },
                u"sync panel run"_s);
        });
    }
    row->addWidget(now);
    column->addLayout(row);
    for (const PanelNote& note : notes) {
        const TextTone tone = note.tone == PanelNote::Tone::Error ? TextTone::error : TextTone::muted;
        auto* line = styledLabel(note.text, TextStyles::bodySmall(), {.wrap = true, .tone = tone, .parent = card});
        // A warning has no tone of its own: the card is made again in a theme chosen meanwhile.
        if (note.tone == PanelNote::Tone::Warning)
            setTextColour(line, Palette::current().warning());
        line->setObjectName(u"syncStateNote"_s);
        column->addWidget(line);
    }
    m_stateBox->layout()->addWidget(card);
}

// Makes the cards again when a conflict, one of its fields, or its busy flag or error has changed.
// The state of each conflict is carried over by key, so a rebuild loses neither the choices nor a
// resolution under way.
void SyncPanel::buildConflicts()
{
    const std::vector<SyncConflict>& conflicts = m_hub->engine().conflicts();
    // A conflict without a stored state is counted as idle and without an error.
    ShownLook shown;
    for (const SyncConflict& c : conflicts) {
        // This includes values no card displays, such as the server data and version. A card
        // resolves the copy it was made with, so leaving them out would let it act on an outdated
        // conflict.
        shown << conflictKeyOf(c) << c.company.text() << c.resource << c.conflictId << c.subjectId << c.label
              << c.clientMutationId << c.serverData << c.serverVersion;
        for (const ConflictField& f : c.fields)
            shown << f.field << f.label << f.server << f.client;
        // The field choices are left out: a card shows them itself as they are made.
        if (auto it = m_cardStates.find(conflictKeyOf(c)); it != m_cardStates.end())
            shown << std::int64_t(it->second->busy ? 1 : 0) << it->second->error;
        else
            shown << std::int64_t(0) << QString();
    }
    if (shown.isShownIn(m_shownAs[m_conflictsBox]))
        return;
    syncPanelEmpty(m_conflictsBox);
    // Collects the states of the conflicts still listed and replaces m_cardStates at the end. A
    // resolution that is running holds its own shared pointer, so its state outlives being dropped
    // here.
    std::map<QString, std::shared_ptr<ConflictCardState>> kept;
    if (!conflicts.empty()) {
        m_conflictsBox->layout()->addWidget(sectionTitle(u"error_outline"_s, Strings::of(u"offline.conflicts_title"_s),
                                                         static_cast<int>(conflicts.size()), m_conflictsBox));
    }
    for (const SyncConflict& conflict : conflicts) {
        const QString key = conflictKeyOf(conflict);
        std::shared_ptr<ConflictCardState> state;
        if (auto it = m_cardStates.find(key); it != m_cardStates.end()) {
            state = it->second;
        } else {
            state = std::make_shared<ConflictCardState>();
            // A conflict met for the first time starts from this set, so the fields in it open on
            // the local side; later rebuilds keep what the user has chosen since.
            state->keepLocal = allConflictFields(conflict);
        }
        kept[key] = state;
        auto* card = new ConflictCard(*m_hub, conflict, state, m_conflictsBox);
        // conflictCard() recognises the card by this property.
        card->setProperty("conflictKey", key);
        QStringList fields;
        for (const ConflictField& f : conflict.fields)
            fields << f.field;
        qCDebug(lcUi).noquote() << "sync conflict" << key << "card" << conflict.resource << "fields"
                                << (fields.isEmpty() ? u"-"_s : fields.join(u',')) << "busy" << (state->busy ? 1 : 0);
        // Goes through the queue and not straight to rebuild(), so a card is not removed in the
        // middle of its own resolve().
        card->onChanged = [this] { scheduleRebuild(); };
        m_conflictsBox->layout()->addWidget(card);
    }
    // A conflict that left the list takes its choices with it.
    m_cardStates = std::move(kept);
    // A hidden box takes neither height nor spacing in the column. The pending and log boxes, in
    // contrast, stay visible and show a text when they are empty.
    m_conflictsBox->setVisible(!conflicts.empty());
}

// Gives null when no visible card has the key. The pointer holds only until the conflicts box is
// next emptied, so it should not be kept across a return to the event loop.
ConflictCard* SyncPanel::conflictCard(const QString& key) const
{
    for (ConflictCard* card : m_conflictsBox->findChildren<ConflictCard*>())
        if (card->property("conflictKey").toString() == key && !card->isHidden())
            return card;
    return nullptr;
}

// Lists the changes the outbox holds for the hub's present user scope. Title and badge are made
// even when the list is empty, followed by a single line of text.
void SyncPanel::buildPending()
{
    const auto listed = pendingListOf(m_hub->outbox().forUser(m_hub->userScope()));
    // Passed to mutationWhenOf() just as in mutationTile(), so the text compared below is the text
    // the tile will show. A change to one of the two places has to be made in the other.
    const std::optional<QString> panelDossier =
        m_company ? std::optional<QString>(m_company->publicToken) : std::nullopt;
    ShownLook shown;
    // Belongs to the look because it decides which tile has the spinner and whether the other
    // retry buttons are enabled.
    shown << m_retrying;
    // A change that is not rejected adds "-" in place of the rejection text, so each change
    // contributes the same number of values.
    for (const auto& change : listed) {
        // The tile's buttons act on this very change.
        shown << QString::number(quintptr(change.get())) << change->clientMutationId << mutationIconOf(*change)
              << mutationLabel(*change)
              << mutationWhenOf(
                     *change, panelDossier, [this](const QString& t) { return dossierName(t); }, zone())
              << (change->isRejected() ? rejectedTextOf(*change) : u"-"_s);
    }
    if (shown.isShownIn(m_shownAs[m_pendingBox]))
        return;
    syncPanelEmpty(m_pendingBox);
    m_pendingBox->layout()->addWidget(sectionTitle(u"pending_actions"_s, Strings::of(u"offline.pending_title"_s),
                                                   pendingBadgeOf(listed), m_pendingBox));
    if (listed.empty()) {
        auto* empty = styledLabel(Strings::of(u"offline.pending_empty"_s), TextStyles::bodySmall(),
                                  {.wrap = true, .tone = TextTone::muted, .parent = m_pendingBox});
        empty->setObjectName(u"pendingEmpty"_s);
        m_pendingBox->layout()->addWidget(empty);
        return;
    }
    for (const auto& change : listed)
        m_pendingBox->layout()->addWidget(mutationTile(change, m_pendingBox));
}

// Offers discarding for each change and retrying for rejected ones only. The click handlers hold
// the shared pointer, so the change lives as long as its buttons, even if the outbox lets go of
// it.
QWidget* SyncPanel::mutationTile(const std::shared_ptr<PendingMutation>& change, QWidget* parent)
{
    const Palette& pal = Palette::current();
    auto* tile = new QWidget(parent);
    tile->setObjectName(u"pendingTile"_s);
    tile->setProperty("clientMutationId", change->clientMutationId);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(syncPanelIcon(mutationIconOf(*change), change->isRejected() ? pal.error() : pal.inkMuted(),
                                 IconSizes::menu, tile),
                   0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* label = styledLabel(mutationLabel(*change), TextStyles::bodyMedium(),
                              {.wrap = true, .tone = TextTone::ink, .parent = tile});
    label->setObjectName(u"pendingLabel"_s);
    lines->addWidget(label);
    const std::optional<QString> panelDossier =
        m_company ? std::optional<QString>(m_company->publicToken) : std::nullopt;
    auto* when = styledLabel(mutationWhenOf(
                                 *change, panelDossier, [this](const QString& t) { return dossierName(t); }, zone()),
                             TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted, .parent = tile});
    when->setObjectName(u"pendingWhen"_s);
    lines->addWidget(when);
    if (change->isRejected()) {
        auto* rejected = styledLabel(rejectedTextOf(*change), TextStyles::bodySmall(),
                                     {.wrap = true, .tone = TextTone::error, .parent = tile});
        rejected->setObjectName(u"pendingRejected"_s);
        lines->addWidget(rejected);
    }
    row->addLayout(lines, 1);
    if (change->isRejected()) {
        // One retry runs at a time. With changes A and B both rejected and A being retried, A
        // shows the spinner and B a disabled button; both get a working button back if they are
        // still rejected when m_retrying is cleared.
        if (m_retrying && *m_retrying == change->clientMutationId) {
            auto* spinner = new Spinner(kSyncPanelSpinner, tile);
            spinner->setObjectName(u"retrySpinner"_s);
            row->addWidget(spinner, 0, Qt::AlignTop);
        } else {
            auto* retry = syncPanelIconButton(u"retry"_s, u"refresh"_s, u"common.retry"_s, tile);
            retry->setEnabled(!m_retrying);
            connect(retry, &QToolButton::clicked, this, [this, change] {
                launch(
                    [self = QPointer<SyncPanel>(this), change]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->retry(change);
                    },
                    u"sync panel retry"_s);
            });
            row->addWidget(retry, 0, Qt::AlignTop);
        }
    }
    auto* discard = syncPanelIconButton(u"discard"_s, u"undo"_s, u"offline.discard"_s, tile);
    connect(discard, &QToolButton::clicked, this, [this, change] {
        launch(
            [self = QPointer<SyncPanel>(this), change]() -> QCoro::Task<void> {
                if (self)
                    co_await self->discard(change);
            },
            u"sync panel discard"_s);
    });
    row->addWidget(discard, 0, Qt::AlignTop);
    return tile;
}

// Compares finished texts, not entries: the dossier name is part of the line, so a name that
// becomes known later redraws the log although its entries are the same.
void SyncPanel::buildLog()
{
    const std::vector<SyncLogEntry> entries = panelLogOf(m_hub->engine().log());
    ShownLook shown;
    for (const SyncLogEntry& entry : entries)
        shown << dateTimeFormat(zone()).format(entry.at) << std::int64_t(logToneOf(entry))
              << logTextOf(entry, [this](const QString& t) { return dossierName(t); });
    if (shown.isShownIn(m_shownAs[m_logBox]))
        return;
    syncPanelEmpty(m_logBox);
    m_logBox->layout()->addWidget(
        sectionTitle(u"history"_s, Strings::of(u"offline.log_title"_s), std::nullopt, m_logBox));
    if (entries.empty()) {
        auto* empty = styledLabel(Strings::of(u"offline.log_empty"_s), TextStyles::bodySmall(),
                                  {.wrap = true, .tone = TextTone::muted, .parent = m_logBox});
        empty->setObjectName(u"logEmpty"_s);
        m_logBox->layout()->addWidget(empty);
        return;
    }
    for (const SyncLogEntry& entry : entries)
        m_logBox->layout()->addWidget(logTile(entry, m_logBox));
}

QWidget* SyncPanel::logTile(const SyncLogEntry& entry, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(u"logTile"_s);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addWidget(new SyncPanelDot(SyncStatusLabel::color(logToneOf(entry)), tile), 0, Qt::AlignVCenter);
    QFont amount = TextStyles::amount();
    amount.setPixelSize(kSyncPanelLogTimePx);
    auto* at = styledLabel(dateTimeFormat(zone()).format(entry.at), amount,
                           {.wrap = true, .tone = TextTone::muted, .parent = tile});
    // The time has a column of fixed width, and wrapping is turned off again so that it cannot
    // break into two lines there.
    at->setWordWrap(false);
    at->setFixedWidth(kSyncPanelLogTimeColumn);
    row->addWidget(at);
    auto* text = styledLabel(logTextOf(entry, [this](const QString& t) { return dossierName(t); }),
                             TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::ink, .parent = tile});
    text->setObjectName(u"logText"_s);
    row->addWidget(text, 1);
    return tile;
}

// Works through the user's request in order: open a store that waits for its key, look for a
// connection when offline, sync, then download the panel's dossier. The hub is tested again after
// each wait before it is used, since it may have been destroyed meanwhile.
QCoro::Task<void> SyncPanel::syncAll()
{
    QPointer<SyncPanel> self(this);
    QPointer<OfflineHub> hub = m_hub;
    // The download below belongs to the run even when the panel closes meanwhile.
    const std::optional<Company> company = m_company;
    const std::optional<FiscalYear> year = m_year;
    if (!hub)
        co_return;
    // The person's own try opens a store that waited for the keyring, should it give the key now.
    if (hub->store().waitsForKey()) {
        // The outcome is not needed, because the run goes on either way.
        const bool opened = co_await hub->openWaitingStore();
        (void)opened;
        if (!hub)
            co_return;
    }
    // syncNow() is called whether or not the probe finds a connection; the probe only gives the
    // engine the chance to notice that it is back.
    if (!hub->engine().online()) {
        const bool reached = co_await hub->engine().probe();
        (void)reached;
        if (!hub)
            co_return;
    }
    co_await hub->engine().syncNow(true);
    if (self)
        self->scheduleRebuild();
    // The download is left out without a dossier, when the engine is offline after the run, and
    // when the prefetcher is already at work on this dossier, which would otherwise be fetched
    // twice at the same time.
    if (!hub || !company || !hub->engine().online() || hub->prefetcher().isRunning(company->token()))
        co_return;
    co_await downloadCompanyForOffline(*hub, *company, year, true);
    if (self)
        self->scheduleRebuild();
}

// m_retrying is both the lock and what the tiles show. A call made while it is set returns at
// once, and it is cleared after success and failure alike, so a failed retry does not leave the
// buttons disabled.
QCoro::Task<void> SyncPanel::retry(std::shared_ptr<PendingMutation> change)
{
    QPointer<SyncPanel> self(this);
    QPointer<OfflineHub> hub = m_hub;
    if (!hub || m_retrying)
        co_return;
    m_retrying = change->clientMutationId;
    // Done at once, so the spinner appears before the engine starts. The clicked button is taken
    // out by this, but syncPanelEmpty() puts off its deletion until the event is over.
    rebuild();
    // Kept so that the panel can be put in order first; it is rethrown at the end and so reaches
    // the job given to launch().
    std::exception_ptr failure;
    try {
        co_await hub->engine().retry(change);
    } catch (...) {
        failure = std::current_exception();
    }
    // The panel may have been closed during the wait. Then there is nothing to reset, but a
    // failure is still passed on.
    if (self) {
        self->m_retrying.reset();
        self->scheduleRebuild();
    }
    // The engine publishes what went wrong in its last error; the log line is enough here.
    if (failure)
        std::rethrow_exception(failure);
}

// Asks first and discards only on a clear yes. Without a navigator around the panel the question
// cannot be put, so nothing is discarded.
QCoro::Task<void> SyncPanel::discard(std::shared_ptr<PendingMutation> change)
{
    QPointer<SyncPanel> self(this);
    QPointer<OfflineHub> hub = m_hub;
    Navigator* nav = Navigator::of(this);
    if (!hub || !nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"discardConfirm"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"delete_outline"_s, DialogIcon::foregroundFor(DialogTone::danger)));
    dialog->setTitle(Strings::of(u"offline.discard_title"_s));
    dialog->setContentText(Strings::of(u"offline.discard_body"_s, {{u"label"_s, mutationLabel(*change)}}));
    dialog->addAnswer(Strings::of(u"common.close"_s), u"no"_s, false, QVariant(false));
    dialog->addAnswer(Strings::of(u"offline.discard"_s), u"yes"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"discard-change"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // A dialog that ends without an answer counts as no. The hub is tested here because the dialog
    // can stay open for any length of time.
    if (!answer || !answer->toBool() || !hub)
        co_return;
    // The result is not examined; the rebuild queued below shows what the outbox holds afterwards.
    const SyncEngine::DiscardResult result = co_await hub->engine().discard(change);
    (void)result;
    if (self)
        self->scheduleRebuild();
}

// Fills the background and draws a line down the left edge only, the other sides having no border.
void SyncPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::current().surface());
    p.setPen(Palette::current().border());
    p.drawLine(rect().topLeft(), rect().bottomLeft());
}

// ---- SyncPanelPage -------------------------------------------------------------------------

SyncPanelPage::SyncPanelPage(SyncPanel* panel, QWidget* parent)
    : SidePanelPage(panel, &SyncPanel::widthFor, kSlide, parent), m_panel(panel)
{
    setObjectName(u"syncPanelPage"_s);
    // The panel does not know the page around it; this callback is what lets its close button
    // close the page.
    m_panel->onClose = [this] { close(); };
}

// Finishes when the page is closed. The navigator is looked up before panel and page are made, so
// a context without one returns early and leaves no widget without an owner.
QCoro::Task<void> showSyncPanel(QWidget* context, OfflineHub& hub, ApiClient* api, Session* session,
                                std::optional<Company> company, std::optional<FiscalYear> year)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto* panel = new SyncPanel(hub, api, session, std::move(company), std::move(year));
    auto* page = new SyncPanelPage(panel);
    DialogOptions options;
    options.name = u"sync_panel"_s;
    options.barrierDismissible = true;
    // The closing value is ignored, since the panel carries out its actions itself while it is
    // open.
    const std::optional<QVariant> closed = co_await nav->showGeneralDialog(page, options);
    (void)closed;
}

} // namespace kv
