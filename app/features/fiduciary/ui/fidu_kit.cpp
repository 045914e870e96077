/*
 * Gives the fiduciary panes their shared parts: titled sections, a loader that fetches and then
 * builds its content, a tabbed view, busy buttons and coroutine helpers for picking, sending and
 * asking. Much of it deals with answers that arrive late: a coroutine that touches a widget after
 * waiting holds it in a QPointer and checks it first, and the loader also numbers its fetches so
 * that an overtaken answer is dropped. Switching tabs deletes the old pane at once and relies on
 * those checks. Keyboard focus is parked on the pane during a save, and loaders that finish wake
 * the object that waits to put it back.
 */
#include "features/fiduciary/ui/fidu_kit.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kSectionIcon = 18;

constexpr char kFocusReturn[] = "fiduFocusReturn";

// isVisibleTo asks whether the control would show if the pane did, so the answer holds even while
// the pane itself is hidden. A null control, such as one deleted meanwhile, gives false.
bool takesKeyboard(const QWidget* control, const QWidget* pane)
{
    return control && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(pane);
}

// The first control of `pane` that Tab stops at.
QWidget* firstField(QWidget* pane)
{
    // The focus chain is a ring through the whole window, so controls outside the pane are
    // skipped, and the walk ends when it comes round to the pane again.
    for (QWidget* w = pane->nextInFocusChain(); w && w != pane; w = w->nextInFocusChain())
        if (pane->isAncestorOf(w) && takesKeyboard(w, pane))
            return w;
    return nullptr;
}

// The keyboard's way back into a pane after a save. It waits on the pane until no loader of
// the pane is loading, since the control it goes back to may be one a loader makes again.
class FocusReturn : public QObject {
public:
    // The pane is the parent, so a pending return dies with its pane.
    FocusReturn(QWidget* pane, QPointer<QWidget> control, FocusPath place)
        : QObject(pane), m_pane(pane), m_control(std::move(control)), m_place(std::move(place))
    {
        setObjectName(QString::fromLatin1(kFocusReturn));
    }

    // Looks at direct children only. A dropped return stays a child until the event loop deletes
    // it, hence the check of m_done.
    static FocusReturn* pendingIn(QWidget* pane)
    {
        for (QObject* child : pane->children())
            if (auto* pending = dynamic_cast<FocusReturn*>(child); pending && !pending->m_done)
                return pending;
        return nullptr;
    }

    // Once the event loop is back: a widget a loader just added shows only then.
    void settleSoon()
    {
        // The timer is bound to this object and does not fire once it is gone. Several may be
        // queued when loaders finish close together; the first to settle sets m_done and the later
        // ones do nothing.
        QTimer::singleShot(0, this, [this] { settle(); });
    }

    // The flag comes first because deleteLater waits for the event loop, and a settle() already
    // queued may run before it.
    void drop()
    {
        m_done = true;
        deleteLater();
    }

private:
    void settle()
    {
        if (m_done || !m_pane)
            return;
        // The keyboard went elsewhere meanwhile (a Tab, a click, a dialog): that stands.
        if (m_pane->window()->focusWidget() != m_pane) {
            drop();
            return;
        }
        const auto loaders = m_pane->findChildren<FiduLoader*>();
        if (std::any_of(loaders.begin(), loaders.end(), [](const FiduLoader* l) { return l->loading(); }))
            return; // the last answer to come settles it
        // Dropped before the focus moves, so a return is used once.
        drop();
        // Three choices in order: the very control that had the keyboard, the same place among the
        // controls now there, then the first field. The second test of focusWidget covers a
        // restore that reports success but leaves the focus on the pane.
        if (takesKeyboard(m_control, m_pane))
            m_control->setFocus(Qt::OtherFocusReason);
        else if (!m_place.restore(m_pane) || m_pane->window()->focusWidget() == m_pane)
            if (QWidget* first = firstField(m_pane))
                first->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> m_pane;
    // Becomes null by itself when the control is deleted, for instance when a loader rebuilds its
    // content.
    QPointer<QWidget> m_control;
    FocusPath m_place;
    bool m_done = false;
};

// A loader that has shown what it fetched lets a keyboard waiting on its pane go back.
void settleFocusAbove(QWidget* loader)
{
    for (QWidget* w = loader->parentWidget(); w; w = w->parentWidget())
        if (FocusReturn* pending = FocusReturn::pendingIn(w)) {
            pending->settleSoon();
            return;
        }
}

} // namespace

// A scope guard: create it before the controls are disabled or rebuilt, and let it go when the
// work is over. Parking the focus on the pane also serves as a marker, since finding it still
// there later means that the user has not moved it. With an empty captured path nothing is parked
// and the destructor does nothing.
FiduKeepFocus::FiduKeepFocus(QWidget* pane) : m_pane(pane), m_place(FocusPath::capture(pane))
{
    if (m_place.isEmpty())
        return;
    // Read before the pane takes the focus; afterwards this would give the pane itself.
    m_control = QApplication::focusWidget();
    pane->setFocus(Qt::OtherFocusReason);
}

FiduKeepFocus::~FiduKeepFocus()
{
    if (!m_pane || m_place.isEmpty() || m_pane->window()->focusWidget() != m_pane)
        return;
    // One return per pane: when two saves follow each other, the later one's place replaces the
    // earlier.
    if (FocusReturn* earlier = FocusReturn::pendingIn(m_pane))
        earlier->drop();
    (new FocusReturn(m_pane, m_control, std::move(m_place)))->settleSoon();
}

// The section's layouts take over the action buttons and the body, which from then on are owned
// through the widget tree and deleted with the section.
FiduSection::FiduSection(QStringView icon, const QString& title, const QString& subtitle, QList<QWidget*> actions,
                         QWidget* body, QWidget* parent)
    : FormCard(parent)
{
    auto* column = new QVBoxLayout(this);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconMark(icon, PaletteRole::accent, kSectionIcon), 0, Qt::AlignVCenter);
    auto* heading = weightedLabel(styledLabel(title, TextStyle::titleMedium), QFont::Bold);
    heading->setObjectName(u"fiduSectionTitle"_s);
    heading->setWordWrap(true);
    // The heading takes the spare width, so it wraps when space is short and pushes the actions to
    // the right edge.
    head->addWidget(heading, 1);
    if (!actions.isEmpty()) {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (QWidget* action : actions)
            row->addWidget(action);
        head->addWidget(holder, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addLayout(head);
    if (!subtitle.isEmpty()) {
        auto* sub = styledLabel(subtitle, TextStyle::bodySmall);
        sub->setWordWrap(true);
        setTextTone(sub, TextTone::muted);
        column->addWidget(sub);
    }
    column->addSpacing(Spacing::gap());
    column->addWidget(body);
}

// The label stretches and may wrap, while the value keeps its own width at the right, so amounts
// in rows below each other line up.
FiduKv::FiduKv(const QString& label, const QString& value, bool strong, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(12);
    auto* name = styledLabel(label, TextStyle::bodyMedium);
    name->setWordWrap(true);
    setTextTone(name, TextTone::muted);
    row->addWidget(name, 1);
    m_value = styledLabel(value, TextStyle::amount);
    m_value->setObjectName(u"fiduValue"_s);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (strong)
        weightedLabel(m_value, QFont::Bold);
    if (colour)
        setTextColour(m_value, *colour);
    row->addWidget(m_value);
}

QString FiduKv::value() const { return m_value->text(); }

// The first fetch starts right here in the constructor, so the load and builder functions must be
// usable before the object is handed back.
FiduLoader::FiduLoader(QString name, Load load, Builder builder, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_load(std::move(load)), m_builder(std::move(builder))
{
    setObjectName(m_name);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    reload();
}

// May be called while a fetch is running. If fetch 1 is out and a reload starts fetch 2, the
// answer of 1 finds the generation at 2 and is dropped; only 2 replaces the spinner and ends the
// loading state.
void FiduLoader::reload()
{
    auto* spinner = new Spinner(24);
    show(spinner);
    // A layout can align only a widget it already holds, so this has to follow show().
    m_column->setAlignment(spinner, Qt::AlignHCenter);
    m_loading = true;
    launch(fetch(++m_generation), u"fidu load "_s + m_name);
}

// Clears the column first, so spinner, error and content replace one another and never stand
// together.
void FiduLoader::show(QWidget* content)
{
    clearLayout(m_column);
    m_column->addWidget(content);
}

// Both outcomes are kept in locals until the check after the wait, so neither a result nor an
// error is shown for a loader that is gone or has asked again.
QCoro::Task<void> FiduLoader::fetch(int generation)
{
    // Taken before the wait; afterwards no member may be touched until this pointer has been
    // checked.
    QPointer<FiduLoader> self(this);
    std::optional<QString> failure;
    Json answer;
    try {
        answer = co_await m_load();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Gone, or a later fetch asked meanwhile: its answer is the one to show.
    if (!self || generation != m_generation)
        co_return;
    // Must be cleared before settleFocusAbove(), whose pending return goes on waiting as long as
    // any loader of the pane says it is loading.
    m_loading = false;
    if (failure) {
        show(new ErrorMessage(*failure, [this] { reload(); }));
        settleFocusAbove(this);
        qCDebug(lcUi).noquote() << "fidu failed" << m_name;
        co_return;
    }
    // The builder gets the answer and a function that fetches again. That function holds a plain
    // pointer to this loader, so it must not outlive it; content placed in the loader is deleted
    // with it.
    show(m_builder(answer, [this] { reload(); }));
    settleFocusAbove(this);
    qCDebug(lcUi).noquote() << "fidu loaded" << m_name;
}

// Builds the frame once: title, tab strip and scroll area. The panes come later from showPane(),
// one at a time, which is why the scroll connections are made before the first call to it.
FiduTabbedView::FiduTabbedView(const QString& title, const QString& subtitle, std::vector<FiduTab> tabs,
                               QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs))
{
    setObjectName(u"fiduTabbedView"_s);
    auto* column = new QVBoxLayout(this);
    const int pad = Spacing::page();
    column->setContentsMargins(pad, pad, pad, 0);
    column->setSpacing(Spacing::gap());
    auto* head = new QWidget;
    auto* flow = new FlowLayout(10, head);
    auto* heading = weightedLabel(styledLabel(title, TextStyle::titleLarge), QFont::DemiBold);
    heading->setObjectName(u"fiduViewTitle"_s);
    flow->addWidget(heading);
    flow->addWidget(new StatusBadge(Strings::of(u"fd.beta.badge"_s), PaletteRole::warning,
                                    makeIcon(u"science", PaletteRole::warning)));
    column->addWidget(head);
    auto* sub = styledLabel(subtitle, TextStyle::bodySmall);
    sub->setWordWrap(true);
    setTextTone(sub, TextTone::muted);
    column->addWidget(sub);
    m_segments = new SegmentedControl;
    m_segments->setObjectName(u"fiduTabs"_s);
    QList<Segment> segments;
    for (const FiduTab& tab : m_tabs)
        segments.append(Segment{tab.id, tab.label, makeIcon(tab.icon, PaletteRole::ink), std::nullopt, {}});
    m_segments->setSegments(segments);
    // The strip does not resize its widget, so the tabs need their full size set here, after the
    // segments are known. The strip then takes its height from them.
    m_segments->setFixedSize(m_segments->sizeHint());
    connect(m_segments, &SegmentedControl::changeRequested, this,
            [this](const QVariant& value) { selectTab(value.toString()); });
    // One row that scrolls sideways, without bars, when the tabs are wider than the view: a
    // second row of tabs would push the pane down and read as two groups.
    m_strip = new QScrollArea;
    m_strip->setObjectName(u"fiduTabStrip"_s);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setFocusPolicy(Qt::NoFocus); // the keyboard stops at the tabs, not at their frame
    m_strip->setWidgetResizable(false);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setWidget(m_segments);
    m_strip->setFixedHeight(m_segments->height());
    m_strip->viewport()->installEventFilter(this);
    // The range changes when the view is resized or first laid out, which could leave the selected
    // tab out of sight.
    connect(m_strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { revealSelectedTab(); });
    column->addWidget(m_strip);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"fiduPaneScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A pane grows as its answers arrive: the position kept for its tab is taken back once the
    // pane is tall enough to hold it.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // With 800 kept, a pane that reaches a maximum of 500 goes on waiting, and one that
        // reaches 1200 is moved to 800 and the wait ends.
        if (m_pendingScroll && maximum >= *m_pendingScroll) {
            m_scroll->verticalScrollBar()->setValue(*m_pendingScroll);
            m_pendingScroll.reset();
        }
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Moves made while a pane is being swapped or a position is still awaited are not
        // recorded, otherwise a pane that is short at first would overwrite the kept position with
        // a smaller one.
        if (!m_shownId.isEmpty() && !m_pendingScroll)
            m_scrollPositions.insert(m_shownId, value);
    });
    column->addWidget(m_scroll, 1);
    if (!m_tabs.empty())
        m_tab = m_tabs.front().id;
    showPane();
}

// Choosing the tab already shown keeps its pane and whatever was typed in it. An unknown id makes
// showPane() fall back to the first tab.
void FiduTabbedView::selectTab(const QString& id)
{
    if (id == m_tab && m_pane)
        return;
    m_tab = id;
    showPane();
}

void FiduTabbedView::showPane()
{
    const auto found = std::find_if(m_tabs.begin(), m_tabs.end(), [this](const FiduTab& t) { return t.id == m_tab; });
    const FiduTab* tab = found != m_tabs.end() ? &*found : (m_tabs.empty() ? nullptr : &m_tabs.front());
    // A position still awaited belonged to the pane that is leaving.
    m_pendingScroll.reset();
    // The pane goes at once, not later: an answer it still awaits finds it gone and is dropped.
    if (QWidget* old = m_scroll->takeWidget())
        delete old;
    // Stays empty until the new pane is in the scroll area, so that the bar's moves on the way are
    // not stored under either tab.
    m_shownId.clear();
    if (!tab)
        return;
    // Takes the id of the tab found, not the one asked for, so that the strip and the pane agree
    // after a fallback.
    m_segments->setValue(tab->id);
    revealSelectedTab();
    // Built anew each time the tab is shown; apart from the scroll position, nothing of the
    // earlier pane is carried over here.
    m_pane = tab->build();
    m_scroll->setWidget(m_pane);
    m_shownId = tab->id;
    // 0 stands for a tab never scrolled as well as one left at the top; a new pane starts there
    // anyway.
    const int kept = m_scrollPositions.value(tab->id, 0);
    if (kept > 0) {
        if (m_scroll->verticalScrollBar()->maximum() >= kept)
            m_scroll->verticalScrollBar()->setValue(kept);
        else
            m_pendingScroll = kept;
    }
    qCDebug(lcUi).noquote() << "fidu tab" << tab->id;
}

void FiduTabbedView::revealSelectedTab()
{
    const int index = m_segments->currentIndex();
    if (index < 0)
        return;
    const QRect shown = m_segments->segmentRect(index);
    // The margin is half the tab plus a gap around its centre, so the whole tab shows. For a tab
    // 100 wide centred at 250, that is 200 to 300 and a gap on each side.
    m_strip->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + Spacing::gap(), 0);
}

bool FiduTabbedView::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel's turns scroll the strip sideways, the only way it goes.
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        // Pixel steps are used as they are when the device gives them; otherwise the angle is
        // halved, so a usual notch of 120 moves 60 pixels. A sideways turn wins over a vertical
        // one.
        const int delta = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                                           : (angle.x() != 0 ? angle.x() : angle.y()) / 2;
        // When all tabs fit, the event is passed on. When they do not, it is taken even at either
        // end of the strip, where the bar simply stays put.
        if (delta == 0 || m_strip->horizontalScrollBar()->maximum() == 0)
            return false;
        m_strip->horizontalScrollBar()->setValue(m_strip->horizontalScrollBar()->value() - delta);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Takes string keys, not finished texts, and shows one line for each under a common title.
FiduNotYet::FiduNotYet(const QStringList& keys, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"fiduNotYet"_s);
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    for (const QString& key : keys) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new IconMark(u"remove", PaletteRole::inkMuted, 14), 0, Qt::AlignTop);
        auto* text = styledLabel(Strings::of(key), TextStyle::bodySmall);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        lines->addLayout(row);
    }
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(new FiduSection(u"hourglass_empty", Strings::of(u"fd.notyet.title"_s),
                                      Strings::of(u"fd.notyet.subtitle"_s), {}, body));
}

// The button has no parent yet, so the caller must place it in a layout. On a filled button the
// icon takes the colour meant for the accent background. The icon size set here is also the size
// of the spinner in setFiduBusy().
QPushButton* fiduButton(const QString& name, const QString& labelKey, QStringView icon, ButtonVariant variant)
{
    auto* button = makeButton(name, variant);
    button->setText(Strings::of(labelKey));
    button->setIcon(makeIcon(icon, variant == ButtonVariant::Filled ? PaletteRole::onAccent : PaletteRole::accent));
    button->setIconSize(QSize(16, 16));
    return button;
}

namespace {

// The button property that keeps its own icon while the spinner stands in for it.
constexpr char kIdleIcon[] = "fiduIdleIcon";

// The spinner that stands where a busy button's icon was, following the button's size.
class ButtonSpinner : public Spinner {
public:
    // A child of the button, so it is deleted with it, and setFiduBusy() can find it among the
    // direct children.
    explicit ButtonSpinner(QPushButton* button) : Spinner(button->iconSize().width(), button), m_button(button)
    {
        setObjectName(u"fiduButtonSpinner"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        button->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The button's size can change while it is busy, and the spot depends on its width, so it
        // is worked out again each time.
        if (watched == m_button && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return Spinner::eventFilter(watched, event);
    }

private:
    // Where the style draws the icon: the icon, a gap and the text, centred together.
    void place()
    {
        QStyleOptionButton option;
        option.initFrom(m_button);
        option.text = m_button->text();
        option.icon = m_button->icon();
        option.iconSize = m_button->iconSize();
        const QRect contents = m_button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, m_button);
        const QSize icon = m_button->iconSize();
        // Icon 16, gap 4 and text 80 make 100; in contents 200 wide that start at 10, the spinner
        // goes to 10 + 50 = 60. A label wider than the contents starts at their left edge instead
        // of before it.
        const int label = icon.width() + 4 + m_button->fontMetrics().horizontalAdvance(m_button->text());
        const int left = contents.x() + std::max(0, (contents.width() - label) / 2);
        setGeometry(left, contents.center().y() - icon.height() / 2, icon.width(), icon.height());
        raise();
    }

    QPushButton* m_button;
};

} // namespace

// The spinner's presence is the busy state, so there is no flag to keep in step. A repeated call
// with the same value changes no icon, otherwise a second busy call would save the clear icon as
// the button's own. A null button is ignored, which lets callers pass one that is already gone.
void setFiduBusy(QPushButton* button, bool busy)
{
    if (!button)
        return;
    button->setEnabled(!busy);
    auto* spinner = button->findChild<ButtonSpinner*>(QString(), Qt::FindDirectChildrenOnly);
    if (busy == (spinner != nullptr))
        return;
    if (busy) {
        // A clear icon of the same size keeps the label where it was under the spinner.
        button->setProperty(kIdleIcon, QVariant::fromValue(button->icon()));
        QPixmap clear(button->iconSize());
        clear.fill(Qt::transparent);
        button->setIcon(QIcon(clear));
        (new ButtonSpinner(button))->show();
        return;
    }
    // The saved icon goes back before the property is emptied. The spinner is deleted at once, not
    // later, so a busy call that follows straight away finds none and makes a new one.
    button->setIcon(button->property(kIdleIcon).value<QIcon>());
    button->setProperty(kIdleIcon, QVariant());
    delete spinner;
}

// Returned hidden and without a parent: the caller places it and shows it when the refusal
// applies.
QLabel* fiduRefusal(const QString& name, const QString& key)
{
    auto* note =
        styledLabel(Strings::of(key), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
    note->setObjectName(name);
    setTextColour(note, toneColour(Tone::red));
    note->hide();
    return note;
}

QVBoxLayout* fiduColumn(QWidget* holder)
{
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

// No value can mean a cancelled choice, a failure or a pane that has gone; only the failure is
// reported, and only if the pane is still there. Callers need just stop on no value.
QCoro::Task<std::optional<PickedFile>> fiduPick(QWidget* pane, QString title, QStringList extensions)
{
    QPointer<QWidget> self(pane);
    std::optional<std::vector<PickedFile>> picked;
    try {
        picked = co_await FileSaver::instance().pickFiles(title, extensions, false);
    } catch (...) {
        if (self)
            fiduError(self, std::current_exception());
        co_return std::nullopt;
    }
    if (!self || !picked || picked->empty())
        co_return std::nullopt;
    co_return std::optional<PickedFile>(picked->front());
}

// Unlike fiduColumn(), it leaves the page's gap above, below and between the sections.
QVBoxLayout* fiduPaneColumn(QWidget* pane)
{
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, Spacing::gap(), 0, Spacing::gap());
    column->setSpacing(Spacing::gap());
    return column;
}

// Runs a request for a pane and shows its error there. The request is taken by value so that it,
// and whatever a lambda captured, lives in this coroutine until the answer comes. No value means
// that the caller should stop: either the error has been shown or the pane is gone.
QCoro::Task<std::optional<Json>> fiduAsk(QWidget* pane, std::function<QCoro::Task<Json>()> request)
{
    QPointer<QWidget> self(pane);
    std::exception_ptr failure;
    Json answer;
    try {
        answer = co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure, so an error for a pane that has gone is dropped without a
    // message.
    if (!self)
        co_return std::nullopt;
    if (failure) {
        fiduError(self, failure);
        co_return std::nullopt;
    }
    co_return std::optional<Json>(std::move(answer));
}

// A picked file comes with a path or only with its bytes; the latter are written to a temporary
// file first, since the sender wants a path. A failure to write it goes straight to the caller.
QCoro::Task<Json> sendPickedFile(PickedFile file, std::function<QCoro::Task<Json>(QString path)> send)
{
    // Set only for a file written here, so a file that the user picked by path is never removed.
    QString copy;
    if (file.path.isEmpty()) {
        QString written = co_await FileSaver::instance().writeTempFile(file.name, file.bytes);
        copy = written;
        file.path = written;
    }
    std::exception_ptr failure;
    Json answer;
    try {
        Json sent = co_await send(file.path);
        answer = std::move(sent);
    } catch (...) {
        // Held back rather than let through, so that the temporary copy is removed after a failed
        // sending too. The same exception then goes on to the caller.
        failure = std::current_exception();
    }
    if (!copy.isEmpty())
        QFile::remove(copy);
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

// The field only asks for a change; the handler below accepts it by setting the value before
// telling the caller, who therefore finds the field up to date. The callback may be empty.
SelectField* fiduSelect(const QString& name, QList<std::pair<QVariant, QString>> items, const QVariant& value,
                        std::function<void(const QVariant&)> onChanged)
{
    auto* field = new SelectField;
    field->setObjectName(name);
    QList<SelectItem> entries;
    for (auto& [v, label] : items)
        entries.append(SelectItem{v, label, {}});
    field->setItems(entries);
    field->setValue(value);
    field->setSearchThreshold(6);
    field->setInteractive(true);
    field->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The field is also the connection's context, so the handler and its plain pointer to the
    // field end with the field.
    QObject::connect(field, &SelectField::changeRequested, field, [field, onChanged](const QVariant& picked) {
        field->setValue(picked);
        if (onChanged)
            onChanged(picked);
    });
    return field;
}

} // namespace kv
