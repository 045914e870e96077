// The documents page as a list: the header with the service's sort, the desktop row with its
// badges, lock mark and buttons, and the compact row of narrow windows. A plain click unfolds
// the document's details under its row; the row selection takes clicks with modifiers, and
// every click while it is active.
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>

#include "features/documents/logic/document_row_rules.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_row_parts.h"
#include "features/documents/ui/document_rows.h"
#include "features/documents/ui/duplicate_section.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/party_avatar.h"
#include "kit/controls/press_tracker.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/quick_open.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "session/session.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Sizes of the list's slots, in logical pixels.
constexpr int kListPadH = 16;
constexpr int kHeaderPadV = 6;
constexpr int kRowPadV = 4;
// The header leaves this width free where a row puts its selection box and its lock slot. Changing
// one side alone shifts the headings away from their columns.
constexpr int kLeadSlot = 52; // selection box and lock mark
constexpr int kCheckSize = 18;
constexpr int kLockSlot = 24;
constexpr int kLockIcon = 15;
constexpr int kDateSlot = 90;
// The least width of the type column; typeSlotWidth() widens it for languages with longer names.
constexpr int kTypeSlot = 96;
constexpr int kNumberSlot = 170;
constexpr int kGap = 12;
constexpr int kGrossSlot = 120;
constexpr int kStatusSlot = 128;
// Three buttons of 32 and a chevron of 18 make 96 + 18 = 114. The header reserves this sum, so it
// has to follow any change of those sizes.
constexpr int kTrailSlot = 114; // graph, preview, PDF and chevron
constexpr int kAvatar = 22;
constexpr int kBadgeGap = 8;
constexpr int kWarningGap = 6;
constexpr int kSmallIcon = 16;
constexpr int kSortIcon = 13;
constexpr int kRowButton = 32;
constexpr int kRowButtonIcon = 18;
constexpr int kChevron = 18;
constexpr auto kNumberTipDelay = std::chrono::milliseconds(400);
// Compact row.
constexpr int kPhonePadLeft = 14;
constexpr int kPhonePadTop = 10;
constexpr int kPhonePadRight = 6;
constexpr int kPhonePadBottom = 8;
constexpr int kPhoneCircle = 20;
constexpr int kPhoneCircleGap = 10;
constexpr int kPhoneIcon = 20;
constexpr int kPhoneLineGap = 4;
constexpr int kPhoneBadgesGap = 6;
// The unfolded details keep at least this width in a narrow window and scroll sideways instead of
// being squeezed.
constexpr int kPhoneDetailsMinWidth = 820;

constexpr double kHighlightAlpha = 0.08;
constexpr double kUnsortedAlpha = 0.45;

// The number format and the language are read at the time of the call and the result is a plain
// string, so a row shows a change of either once it is built again.
QString amountText(const JsonNumber& value)
{
    return formatAmount(value.toDecimal(), AppPreferences::instance().current().numberFormat,
                        AppLocale::instance().code.value());
}

// The rows' one-line texts, cut with an ellipsis (and named whole by their tooltip) when short
// of room; the row's cells take the room they get.
class RowElidedLabel : public ElidedLabel {
public:
    RowElidedLabel(QString text, const QFont& font, QWidget* parent) : ElidedLabel(std::move(text), parent)
    {
        setFont(font);
        // With Ignored, the layout disregards the length of the text and gives the label its share
        // of the row, which keeps columns aligned from row to row. Callers that want the text's
        // own width set another policy afterwards.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
};

void setMuted(QLabel* label) { setTextTone(label, TextTone::muted); }

// A cell that keeps its column's width even when nothing is put into it, so that the cells after
// it stay aligned.
QWidget* fixedSlot(int width, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedWidth(width);
    return w;
}

// Installs the layout on the slot. A widget holds a single layout, so this is called once per
// slot.
QHBoxLayout* slotLayout(QWidget* slot)
{
    auto* l = new QHBoxLayout(slot);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// A badge that answers a click; without an action it ignores clicks (and swallows them, so
// the row does not unfold under a busy document's badge).
class RowBadgeButton : public QWidget {
public:
    RowBadgeButton(QWidget* badge, std::function<void()> action, QWidget* parent)
        : QWidget(parent), m_action(std::move(action))
    {
        // Adding the badge to the layout makes it a child of this button, which is why callers may
        // create it without a parent.
        auto* l = slotLayout(this);
        l->addWidget(badge);
        // The badge lets the mouse through, so presses and releases arrive at this wrapper, where
        // they are handled in one place.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Stays enabled: a disabled widget would hand its clicks on to the row.
        setProperty("clickable", bool(m_action));
        if (m_action)
            setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    bool clickable() const { return bool(m_action); }

protected:
    // Accepting the press is what keeps it from the row below, and it also makes Qt deliver the
    // matching release here. This happens with or without an action.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        // The action runs on release and only inside the button, so a press can be called off by
        // dragging away.
        if (m_action && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            // Called through a copy: the action may rebuild the rows and delete this button
            // together with m_action while it is still running.
            const auto action = m_action;
            action();
        }
    }

private:
    std::function<void()> m_action;
};

// The type column: room for the widest type chip of the interface's language and a gap, so a
// long type ("Note de crédit") never runs into the number beside it.
int typeSlotWidth()
{
    // Measures the chips in the current language. If the widest is 80 pixels, 80 + 12 = 92 stays
    // below the minimum and the column is 96 wide; at 100 it becomes 112. Header and rows both use
    // this function, so they agree as long as both are built in the same language.
    int widest = 0;
    for (const char16_t* type : {u"invoices", u"purchases", u"credit-notes", u"receipts"}) {
        const QString label = Strings::of(u"documents.type."_s + QString::fromUtf16(type));
        widest = std::max(widest, JournalChip::chipSize(label, JournalChip::lookFor(QString(), {}, {})).width());
    }
    return std::max(kTypeSlot, widest + kGap);
}

QWidget* typeChip(const ImportedDocument& d, QWidget* parent)
{
    return new JournalChip(documentTypeLabel(d), d.journalType(), std::nullopt, std::nullopt, parent);
}

// The duplicates badge: opens the document's duplicates unless an action runs on it.
QWidget* duplicatesBadge(DocumentsState& state, DocumentActions& actions, const ImportedDocument& d, bool tooltip,
                         QWidget* parent)
{
    auto* badge = new StatusBadge(Strings::of(u"documents.duplicates.badge"_s), PaletteRole::warning,
                                  makeIcon(icon::difference, PaletteRole::warning));
    // Stays empty while an action runs on this document. The badge is still shown then, but it
    // takes clicks without doing anything.
    std::function<void()> open;
    if (state.busyId() != d.id) {
        // The guard turns null when the actions object is deleted, so a badge that outlives it
        // does nothing on a click. The document is captured by value for the same reason: the row
        // may be gone first.
        QPointer<DocumentActions> guard(&actions);
        open = [guard, d] {
            if (guard)
                runRowAction([guard, d] { return guard->openDuplicatesFromBadge(d); }, u"documents.duplicates"_s);
        };
    }
    auto* button = new RowBadgeButton(badge, std::move(open), parent);
    button->setObjectName(u"duplicatesBadge"_s);
    traceDuplicatesBadge(button, d);
    if (tooltip)
        button->setToolTip(Strings::of(u"documents.duplicates.badge_tooltip"_s));
    return button;
}

QWidget* linksBadge(const ImportedDocument& d, bool tooltip, QWidget* parent)
{
    // A plain badge without a click handler: a click on it goes on to the row and unfolds the
    // document.
    auto* badge = new StatusBadge(Strings::of(u"documents.links_badge"_s), PaletteRole::accent,
                                  makeIcon(icon::link, PaletteRole::accent), false, parent);
    badge->setObjectName(u"linksBadge"_s);
    if (tooltip)
        badge->setToolTip(linksTooltip(d.links));
    return badge;
}

QString userZone(DocumentsState& state) { return Session::zoneOf(state.session()); }

// ---------------------------------------------------------------- list header

class HeaderSortButton : public QAbstractButton {
public:
    // A column heading that shows and changes the sort held by DocumentsState. It keeps no sort of
    // its own: a click calls toggleSort, and the state's changed signal makes the headings
    // repaint, so the one that was active before loses its arrow too.
    HeaderSortButton(DocumentsState& state, QString labelKey, QString sortKey, bool rightAligned, QWidget* parent)
        : QAbstractButton(parent), m_state(state), m_labelKey(std::move(labelKey)), m_sortKey(std::move(sortKey)),
          m_right(rightAligned)
    {
        // The name is built from the sort key, for example sort_date, and is also what the debug
        // trace prints.
        setObjectName(u"sort_"_s + m_sortKey);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setText(Strings::of(m_labelKey).toUpper());
        connect(this, &QAbstractButton::clicked, this, [this] { m_state.toggleSort(m_sortKey); });
        connect(&m_state, &DocumentsState::changed, this, qOverload<>(&QWidget::update));
        // A new language changes the length of the text as well, so the layout has to ask for the
        // size again.
        connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] {
            setText(Strings::of(m_labelKey).toUpper());
            updateGeometry();
        });
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }
    bool active() const { return m_state.sortKey() == m_sortKey; }
    // The icon shown: arrow_upward, arrow_downward or unfold_more.
    QStringView iconName() const
    {
        if (!active())
            return icon::unfoldMore;
        return m_state.ascending() ? icon::arrowUpward : icon::arrowDownward;
    }
    QSize sizeHint() const override
    {
        // Measured with labelFont(), the font the paint uses, and not with the widget's own. For a
        // text of 60 pixels the width is 8 + 60 + 2 + 13 = 83.
        const QFontMetrics fm(labelFont());
        return {kHeaderButtonPad * 2 + fm.horizontalAdvance(text()) + kHeaderIconGap + kSortIcon,
                std::max(fm.height(), kSortIcon) + 4};
    }
    // The heading as drawn: cut with an ellipsis when its column is narrower, and then named
    // whole by the tooltip.
    QString shownText() const
    {
        // The reverse of sizeHint: at a width of 83 there is room for 60 pixels of text and the
        // heading stays whole. In a very narrow column the difference turns negative, so it is
        // held at 0.
        const int room = width() - kHeaderButtonPad * 2 - kHeaderIconGap - kSortIcon;
        return QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, std::max(0, room));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Where the header shows, once it is laid out: end-to-end runs click it there.
        if (!m_traced) {
            m_traced = true;
            const QPoint centre = mapToGlobal(rect().center());
            qCDebug(lcUi).noquote() << "documents header" << objectName() << "at" << centre.x() << centre.y();
        }
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::withAlpha(pal.ink(), 0.05));
            p.drawRoundedRect(QRectF(rect()), Radii::badge, Radii::badge);
        }
        const QColor colour = active() ? pal.accent() : pal.inkMuted();
        // Inactive columns show a pale icon, which hints that they can be sorted without competing
        // with the active one.
        const QColor iconColour = active() ? pal.accent() : kit::withAlpha(pal.inkMuted(), kUnsortedAlpha);
        const QFont font = labelFont();
        const QFontMetrics fm(font);
        const QString shown = shownText();
        const int textWidth = fm.horizontalAdvance(shown);
        const int total = textWidth + kHeaderIconGap + kSortIcon;
        // A right-aligned heading is placed from the right edge: with a width of 100 and 60 pixels
        // of text, the total is 75 and drawing starts at 100 - 4 - 75 = 21.
        int x = m_right ? width() - kHeaderButtonPad - total : kHeaderButtonPad;
        const int iconTop = (height() - kSortIcon) / 2;
        p.setFont(font);
        p.setPen(colour);
        // On the right the icon comes before the text, so the text itself ends near the column's
        // edge, above the right-aligned amounts.
        if (m_right) {
            drawIcon(p, QRectF(x, iconTop, kSortIcon, kSortIcon), iconName(), iconColour);
            x += kSortIcon + kHeaderIconGap;
            // One spare pixel in the box keeps rounding from clipping the last letter.
            p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        } else {
            p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += textWidth + kHeaderIconGap;
            drawIcon(p, QRectF(x, iconTop, kSortIcon, kSortIcon), iconName(), iconColour);
        }
    }
    void enterEvent(QEnterEvent* e) override
    {
        QAbstractButton::enterEvent(e);
        // The hover tint is chosen in paintEvent from underMouse(), so entering and leaving must
        // each ask for a repaint.
        update();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractButton::resizeEvent(e);
        // Whether the heading is cut depends on the width, so the tooltip is decided again at
        // every resize. An empty string removes it when the whole text fits.
        setToolTip(shownText() == text() ? QString() : text());
    }
    void leaveEvent(QEvent* e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    static constexpr int kHeaderButtonPad = 4;
    static constexpr int kHeaderIconGap = 2;
    // The same bold, spaced font as in headerLabel(), so sortable and plain headings look alike;
    // change both together. Measuring, shortening and drawing all go through it.
    static QFont labelFont()
    {
        QFont f = TextStyles::labelSmall();
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return f;
    }
    DocumentsState& m_state;
    QString m_labelKey;
    QString m_sortKey;
    bool m_traced = false;
    bool m_right;
};

QLabel* headerLabel(const QString& key, QWidget* parent)
{
    QFont f = TextStyles::labelSmall();
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    // A column narrower than its heading cuts it, and names it whole in the tooltip.
    auto* l = new ElidedLabel(Strings::of(key).toUpper(), parent);
    l->setFont(f);
    setMuted(l);
    // The label is the receiver, so the connection ends with it. The lambda keeps the key and not
    // the text, as the text must be looked up again in the new language.
    QObject::connect(&AppLocale::instance().code, &NotifierBase::changed, l,
                     [l, key] { l->setFullText(Strings::of(key).toUpper()); });
    return l;
}

// ---------------------------------------------------------------- rows

// The clickable line of a row: a plain click unfolds, the selection takes the others, a long
// press without moving enters the selection mode. A double click counts as two clicks.
class DocRowLine : public QWidget {
public:
    // Takes the mouse for a whole row and turns it into changes of DocumentsState. It does not
    // unfold anything itself: DocumentRowWidget hears the state's change and adds or removes the
    // details.
    DocRowLine(DocumentsState& state, std::int64_t id, bool highlighted, QWidget* parent)
        : QWidget(parent), m_state(state), m_id(id), m_highlighted(highlighted)
    {
        setObjectName(u"documentRowLine"_s);
        setAttribute(Qt::WA_Hover);
        // A long press starts the selection mode with this document. The action belongs to
        // m_press, a member of this line, and therefore cannot run after the line is gone.
        m_press.setHoldAction([this] { m_state.selection().enter(documentKey(m_id)); });
    }
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Palette& pal = Palette::current();
        // The two tints are independent and add up: a highlighted row under the mouse gets both.
        if (m_highlighted)
            p.fillRect(rect(), kit::withAlpha(pal.accent(), kHighlightAlpha));
        if (underMouse())
            p.fillRect(rect(), kit::withAlpha(pal.ink(), 0.03));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A press the tracker does not take goes to the base class, which leaves it unaccepted, so
        // it can travel on to the parent.
        if (!m_press.press(e))
            return QWidget::mousePressEvent(e);
        e->accept();
    }
    // Qt sends a double click in place of the second press. Without passing it on, the tracker
    // would see a second release with no press before it.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override { m_press.move(e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The tracker decides whether press and release together were a click; anything else ends
        // here without touching the state.
        const bool click = m_press.release(e);
        e->accept();
        if (!click)
            return;
        // The state announces the change and the view may rebuild its rows on it: nothing of
        // this row is touched after the call.
        DocumentsState& state = m_state;
        const std::int64_t id = m_id;
        // The selection is asked first. When it returns true the click was its own, and the row
        // must not unfold as well.
        if (state.selection().handleRowTap(documentKey(id), e->modifiers()))
            return;
        // The state holds one unfolded id for the whole list. With 7 unfolded, a click on 7 clears
        // it, while a click on 9 sets 9, which folds row 7 at the same time.
        state.setExpandedId(state.expandedId() == id ? std::nullopt : std::optional<std::int64_t>(id));
    }
    void enterEvent(QEnterEvent* e) override
    {
        QWidget::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QWidget::leaveEvent(e);
        // A pointer that has left the row no longer counts as a long press on it.
        m_press.cancelHold();
        update();
    }

private:
    DocumentsState& m_state;
    std::int64_t m_id;
    bool m_highlighted;
    PressTracker m_press{this};
};

// A sideways scrolling area as tall as its content (the details of a compact row keep their
// desktop width).
class PhoneSideScroll : public QScrollArea {
public:
    PhoneSideScroll(QWidget* content, QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(u"phoneDetailsScroll"_s);
        setFrameShape(QFrame::NoFrame);
        // The content grows with a wide area but never below its minimum width; in a window
        // narrower than 820 the horizontal scroll bar appears.
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        content->setMinimumWidth(kPhoneDetailsMinWidth);
        // From here on the scroll area owns the content.
        setWidget(content);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // The content is measured at the width it will really have: in an area of 400 pixels that
        // is 820, and in one of 1000 it is 1000. Using the narrow width would make wrapped texts
        // count as taller than they are.
        const QWidget* w = widget();
        const int h = w ? (w->hasHeightForWidth() ? w->heightForWidth(std::max(kPhoneDetailsMinWidth, width()))
                                                  : w->sizeHint().height())
                        : 0;
        // The scroll bar's height is added whether or not the bar is showing, so that it does not
        // cover the last lines when it appears.
        return {kPhoneDetailsMinWidth, h + horizontalScrollBar()->sizeHint().height()};
    }
    // A minimum width of 0 lets the area become narrower than its content and scroll, while the
    // height may not fall below the full one.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

// One document of the list: its line and, while unfolded, its details. It follows the
// unfolded row of the state by itself.
class DocumentRowWidget : public QWidget {
public:
    DocumentRowWidget(DocumentsState& state, DocumentActions& actions, const ImportedDocument& d, bool highlighted,
                      bool phone, QWidget* parent)
        : QWidget(parent), m_state(state), m_actions(&actions), m_document(d), m_phone(phone)
    {
        setObjectName(phone ? u"documentPhoneRow"_s : u"documentRow"_s);
        setProperty("documentId", QVariant::fromValue<qlonglong>(d.id));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        // The line has to exist before the build methods run, as they put their layout and their
        // cells into it.
        m_line = new DocRowLine(state, d.id, highlighted, this);
        m_layout->addWidget(m_line);
        if (phone)
            buildPhoneLine();
        else
            buildDesktopLine();
        // Called once by hand, because a row may be built while its document is already unfolded,
        // and no signal would come for that.
        sync();
        connect(&state, &DocumentsState::changed, this, [this] { sync(); });
        if (phone)
            connect(&state.selection(), &DocSelection::changed, this, [this] { syncCircle(); });
    }

    // Derived from the state at each call; the row stores no flag that could disagree with it.
    bool unfolded() const { return m_state.expandedId() == m_document.id; }
    QWidget* details() const { return m_details; }

private:
    // Brings the details in line with the state. It runs on every change of the state, so it
    // compares what should be shown with what is there and returns when they match; the details
    // are then neither rebuilt nor lose what the user was doing in them.
    void sync()
    {
        const bool open = unfolded();
        // Comes before the early return, so the arrow is repainted on each change.
        if (m_chevronGlyph)
            m_chevronGlyph->update();
        if (open == (m_details != nullptr))
            return;
        if (!open) {
            // Out of the row at once; deleted later, as a click inside it may be what folds it.
            m_details->hide();
            m_layout->removeWidget(m_details);
            // Detached from the row, the details no longer belong to it, and deleteLater() removes
            // them once control is back in the event loop.
            m_details->setParent(nullptr);
            m_details->deleteLater();
            m_details = nullptr;
            return;
        }
        // Without the actions object there is nobody to build the details, so the row stays as it
        // is.
        if (!m_actions)
            return;
        // Requested without a parent, since their place depends on the kind of row: the scroll
        // area takes them in a compact row, the row itself otherwise.
        QWidget* details = m_actions->details(m_document, nullptr);
        if (m_phone)
            details = new PhoneSideScroll(details, this);
        details->setParent(this);
        m_details = details;
        m_layout->addWidget(m_details);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_details->show();
    }

    // Shows the circle only while the selection is active; hidden, it takes no room and the texts
    // move left. The repaint is needed too, as the selected documents can change while the mode
    // stays on. Desktop rows have no circle and leave at the check.
    void syncCircle()
    {
        if (!m_circle)
            return;
        const bool active = m_state.selection().active();
        m_circle->setVisible(active);
        m_circle->update();
    }

    QWidget* chevron(int size)
    {
        auto* glyph = new ChevronGlyph(this, size, m_line);
        glyph->setObjectName(u"chevron"_s);
        // Remembered so that sync() can repaint it. A row has one chevron, made by whichever line
        // is built.
        m_chevronGlyph = glyph;
        return glyph;
    }

    // The chevron reads whether its row is unfolded at every paint.
    class ChevronGlyph : public QWidget {
    public:
        // Keeps a plain pointer to the row, which holds because the glyph lies inside that row and
        // is deleted with it. It lets the mouse through, so a click on the arrow is a click on the
        // line.
        ChevronGlyph(const DocumentRowWidget* row, int size, QWidget* parent) : QWidget(parent), m_row(row)
        {
            setFixedSize(size, size);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        bool pointsUp() const { return m_row->unfolded(); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            drawIcon(p, QRectF(rect()), pointsUp() ? icon::expandLess : icon::expandMore, PaletteRole::inkMuted);
        }

    private:
        const DocumentRowWidget* m_row;
    };

    QAbstractButton* previewButton(int box, int iconSize)
    {
        // The handler holds a guarded pointer and its own copy of the document, so it does not
        // reach back into the row. Both kinds of row make this button only for a document with a
        // PDF address.
        QPointer<DocumentActions> guard = m_actions;
        const ImportedDocument d = m_document;
        auto* b = makeRowIconButton(
            icon::visibility, box, iconSize, u"documents.preview"_s,
            [guard, d] {
                if (guard)
                    runRowAction([guard, d] { return guard->preview(d); }, u"documents.preview"_s);
            },
            m_line);
        b->setObjectName(u"previewButton"_s);
        return b;
    }

    // Builds the cells from left to right. Their widths, gaps and stretch factors repeat those of
    // makeDocumentListHeader, so a column changed here must be changed there as well.
    void buildDesktopLine()
    {
        const ImportedDocument& d = m_document;
        auto* row = new QHBoxLayout(m_line);
        row->setContentsMargins(kListPadH, kRowPadV, kListPadH, kRowPadV);
        row->setSpacing(0);

        // 1-2. Selection box and lock mark.
        row->addWidget(makeRowSelectionCheck(m_state.selection(), documentKey(d.id), kCheckSize, m_line));
        // The slot is added even when there is no mark, otherwise the date and everything after it
        // would move left in unlocked rows.
        auto* lockSlot = fixedSlot(kLockSlot, m_line);
        lockSlot->setObjectName(u"lockSlot"_s);
        const LockMark lock = lockMark(d, m_state.fiscalYear());
        if (lock.kind != LockMarkKind::none) {
            const QStringView name = lock.kind == LockMarkKind::periodClosed ? icon::lock
                                     : lock.kind == LockMarkKind::firmLocked ? icon::lockPerson
                                                                             : icon::lockOpen;
            const bool accent = lock.accent;
            // The colour is passed as a function that reads the current palette, so it is not
            // fixed to the theme in use when the row is built.
            auto* glyph = makeRowGlyph(
                name, [accent] { return accent ? Palette::current().accent() : Palette::current().inkMuted(); },
                kLockIcon, lockSlot);
            glyph->setObjectName(u"lockMark"_s);
            glyph->setToolTip(lockMarkTooltip(lock));
            slotLayout(lockSlot)->addWidget(glyph, 0, Qt::AlignCenter);
        }
        row->addWidget(lockSlot);

        // 3. Date.
        auto* date = styledLabel(documentDateText(d.documentDate), TextStyles::amount(), {.parent = m_line});
        date->setFixedWidth(kDateSlot);
        row->addWidget(date);

        // 4. Type chip.
        auto* typeSlot = fixedSlot(typeSlotWidth(), m_line);
        slotLayout(typeSlot)->addWidget(typeChip(d, typeSlot), 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(typeSlot);

        // 5. Number, with its full text after 400 ms.
        auto* number = new RowElidedLabel(d.number.value_or(QString()), TextStyles::amount(), m_line);
        number->setObjectName(u"number"_s);
        number->setFixedWidth(kNumberSlot);
        // Overrides the Ignored policy of RowElidedLabel, since this column has a fixed width and
        // no share of the free room.
        number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        setMuted(number);
        // A missing number and an empty one are treated alike: the cell stays blank and gets no
        // tip.
        if (d.number && !d.number->isEmpty()) {
            const QString full = *d.number;
            new DelayedTip(number, kNumberTipDelay, [full] { return full; });
        }
        row->addWidget(number);
        row->addSpacing(kGap);

        // 7. Third party and badges.
        auto* party = new QWidget(m_line);
        party->setObjectName(u"thirdPartyCell"_s);
        // Ignored makes the cell's width come from the stretch alone. With 500 pixels left, the
        // factors 3 and 2 give the party 300 and the subject 200, in each row and in the header.
        party->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* pl = slotLayout(party);
        const QString name = d.thirdPartyName.value_or(QString());
        if (!name.isEmpty()) {
            pl->addWidget(new PartyAvatar(
                name, d.thirdPartyId ? std::optional<QString>(QString::number(*d.thirdPartyId)) : std::nullopt, kAvatar,
                party));
            pl->addSpacing(kBadgeGap);
        }
        // Stays empty for a party without an id: the name is still shown, but there is no party to
        // open.
        std::function<void()> openParty;
        if (d.thirdPartyId) {
            QPointer<DocumentActions> guard = m_actions;
            const std::int64_t partyId = *d.thirdPartyId;
            openParty = [guard, partyId] {
                if (guard)
                    guard->openThirdParty(partyId);
            };
        }
        auto* nameLabel = new RowElidedLabel(name, TextStyles::bodyMedium(), nullptr);
        // Preferred instead of Ignored, so the label asks for the width of its text and the badges
        // can stand right behind it.
        nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* link = new QuickLink(nameLabel, std::move(openParty), Strings::of(u"ent.open_party"_s), party);
        link->setObjectName(u"thirdPartyLink"_s);
        link->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The badges follow the name; a long name gives way to them with an ellipsis.
        pl->addWidget(link);
        if (d.thirdPartyWarning) {
            pl->addSpacing(kWarningGap);
            pl->addWidget(makeThirdPartyWarningMark(*d.thirdPartyWarning, kSmallIcon, party));
        }
        if (showsDuplicatesBadge(d)) {
            pl->addSpacing(kBadgeGap);
            // Dereferencing m_actions is sound at this point, as the line is built within the
            // constructor, which has just received the object by reference.
            pl->addWidget(duplicatesBadge(m_state, *m_actions, d, true, party));
        }
        if (d.accountingSoftware) {
            const SoftwareBadge sb = softwareBadge(*d.accountingSoftware, userZone(m_state));
            // A tone supplied by the badge rules wins; without one the accent role is used. The
            // icon takes its colour from the same ink, so it matches the label.
            const BadgeInk ink = sb.tone ? BadgeInk(toneColour(*sb.tone)) : BadgeInk(PaletteRole::accent);
            auto* badge = new StatusBadge(
                sb.label, ink, makeIcon(sb.applied ? icon::sync : icon::menuBook, ink.colour()), false, party);
            badge->setObjectName(u"softwareBadge"_s);
            badge->setToolTip(sb.tooltip());
            pl->addSpacing(kBadgeGap);
            pl->addWidget(badge);
        }
        if (!d.accountantSends.empty()) {
            auto* sends = makeRowGlyph(
                icon::forwardToInbox, [] { return toneColour(Tone::green); }, kSmallIcon, party);
            sends->setObjectName(u"accountantSends"_s);
            sends->setToolTip(accountantSendsTooltip(d.accountantSends, userZone(m_state)));
            pl->addSpacing(kBadgeGap);
            pl->addWidget(sends);
        }
        if (!d.links.empty()) {
            pl->addSpacing(kBadgeGap);
            pl->addWidget(linksBadge(d, true, party));
        }
        // Takes the room left over, so name and badges stay together at the left of the cell.
        pl->addStretch(1);
        row->addWidget(party, 3);
        row->addSpacing(kGap);

        // 9. Subject.
        auto* subject = new RowElidedLabel(rowSubject(d), TextStyles::bodySmall(), m_line);
        subject->setObjectName(u"subject"_s);
        setMuted(subject);
        row->addWidget(subject, 2);

        // 10. Gross amount.
        auto* gross = styledLabel(amountText(d.amountGross), TextStyles::amount(), {.parent = m_line});
        gross->setObjectName(u"gross"_s);
        gross->setFixedWidth(kGrossSlot);
        gross->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(gross);
        row->addSpacing(kGap);

        // 12. Status badge.
        auto* statusSlot = fixedSlot(kStatusSlot, m_line);
        slotLayout(statusSlot)
            ->addWidget(DocumentActions::statusBadge(d.status, statusSlot), 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(statusSlot);

        // 13-15. Graph, preview and PDF, chevron.
        QPointer<DocumentActions> guard = m_actions;
        // The handlers need a copy of their own, because `d` is only a reference to the member of
        // this row.
        const ImportedDocument copy = d;
        auto* graph = makeRowIconButton(
            icon::hub, kRowButton, kRowButtonIcon, u"graph.see_in_graph"_s,
            [guard, copy] {
                if (guard)
                    guard->openGraph(copy);
            },
            m_line, Palette::current().inkMuted());
        graph->setObjectName(u"graphButton"_s);
        row->addWidget(graph);
        if (d.pdfUrl) {
            row->addWidget(previewButton(kRowButton, kRowButtonIcon));
            const QString url = *d.pdfUrl;
            auto* pdf = makeRowIconButton(
                icon::pictureAsPdf, kRowButton, kRowButtonIcon, u"documents.pdf"_s,
                [guard, url] {
                    if (guard)
                        guard->open(url);
                },
                m_line);
            pdf->setObjectName(u"pdfButton"_s);
            row->addWidget(pdf);
        } else {
            // Stands in for the two missing buttons, 2 x 32 = 64 pixels, so that the graph button
            // and the chevron keep their places in rows without a PDF.
            row->addSpacing(2 * kRowButton);
        }
        row->addWidget(chevron(kChevron));
    }

    // Builds three parts side by side: the selection circle, a column with the texts and badges,
    // and the preview button above the chevron. Only the middle part stretches, so long names and
    // subjects are shortened there.
    void buildPhoneLine()
    {
        const ImportedDocument& d = m_document;
        auto* row = new QHBoxLayout(m_line);
        row->setContentsMargins(kPhonePadLeft, kPhonePadTop, kPhonePadRight, kPhonePadBottom);
        row->setSpacing(0);

        // The selection circle, while the selection is active.
        const QString key = documentKey(d.id);
        DocSelection* selection = &m_state.selection();
        m_circle = new PhoneCircle(selection, key, m_line);
        row->addWidget(m_circle, 0, Qt::AlignTop);
        // Sets the first visibility, since the row may be built while the selection is already
        // active. Later changes arrive through the signal connected in the constructor.
        syncCircle();

        auto* main = new QVBoxLayout;
        main->setContentsMargins(0, 0, 0, 0);
        main->setSpacing(0);

        auto* top = new QHBoxLayout;
        top->setSpacing(0);
        auto* date = styledLabel(documentDateText(d.documentDate), TextStyles::amount(), {.parent = m_line});
        setMuted(date);
        top->addWidget(date);
        top->addSpacing(kBadgeGap);
        top->addWidget(typeChip(d, m_line));
        top->addStretch(1);
        QFont grossFont = TextStyles::amount();
        grossFont.setWeight(QFont::DemiBold);
        auto* gross = styledLabel(amountText(d.amountGross), grossFont, {.parent = m_line});
        gross->setObjectName(u"gross"_s);
        top->addWidget(gross);
        main->addLayout(top);
        main->addSpacing(kPhoneLineGap);

        auto* partyLine = new QHBoxLayout;
        partyLine->setSpacing(0);
        QFont nameFont = TextStyles::bodyMedium();
        nameFont.setWeight(QFont::DemiBold);
        auto* name = new RowElidedLabel(d.thirdPartyName.value_or(QString()), nameFont, m_line);
        name->setObjectName(u"thirdPartyName"_s);
        // The name takes the width of its text, so the warning mark follows it directly and the
        // stretch after them fills the line.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        partyLine->addWidget(name);
        if (d.thirdPartyWarning) {
            partyLine->addSpacing(kWarningGap);
            partyLine->addWidget(makeThirdPartyWarningMark(*d.thirdPartyWarning, kSmallIcon, m_line));
        }
        partyLine->addStretch(1);
        main->addLayout(partyLine);

        // Only the parts that exist are joined, so no separator is left hanging: F12 and Chairs
        // give "F12 · Chairs", a number alone gives "F12", and with neither the line is left out.
        QStringList parts;
        if (d.number && !d.number->isEmpty())
            parts << *d.number;
        if (const QString subject = rowSubject(d); !subject.isEmpty())
            parts << subject;
        if (!parts.isEmpty()) {
            auto* info = new RowElidedLabel(parts.join(u" \u00B7 "_s), TextStyles::bodySmall(), m_line);
            info->setObjectName(u"numberAndSubject"_s);
            setMuted(info);
            main->addWidget(info);
        }
        main->addSpacing(kPhoneBadgesGap);

        auto* badges = new QWidget(m_line);
        badges->setObjectName(u"phoneBadges"_s);
        // The badges wrap onto further lines when the window is too narrow for all of them.
        auto* wrap = new ActionsWrapLayout(badges, kPhoneBadgesGap);
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->setLineAlignment(Qt::AlignLeft);
        wrap->addWidget(DocumentActions::statusBadge(d.status, badges));
        if (d.isCreatedByFirm()) {
            auto* firm = new StatusBadge(
                Strings::of(u"imports.created_by_firm"_s), PaletteRole::accent,
                makeIcon(d.accountantLocked ? icon::lock : icon::lockOpen, PaletteRole::accent), false, badges);
            firm->setObjectName(u"createdByFirmBadge"_s);
            wrap->addWidget(firm);
        }
        // The badges come without tooltips here, unlike in the desktop row.
        if (showsDuplicatesBadge(d))
            wrap->addWidget(duplicatesBadge(m_state, *m_actions, d, false, badges));
        if (!d.links.empty())
            wrap->addWidget(linksBadge(d, false, badges));
        main->addWidget(badges);
        row->addLayout(main, 1);

        auto* trail = new QVBoxLayout;
        trail->setSpacing(0);
        if (d.pdfUrl)
            trail->addWidget(previewButton(kRowButton, kPhoneIcon), 0, Qt::AlignHCenter);
        trail->addWidget(chevron(kPhoneIcon), 0, Qt::AlignHCenter);
        trail->addStretch(1);
        row->addLayout(trail);
    }

    // The compact row's leading circle: filled with a check when selected.
    class PhoneCircle : public QWidget {
    public:
        PhoneCircle(DocSelection* selection, QString key, QWidget* parent)
            : QWidget(parent), m_selection(selection), m_key(std::move(key))
        {
            setObjectName(u"selectionCircle"_s);
            // The gap to the text is part of the widget, 20 + 10 = 30 pixels, so hiding the circle
            // removes the gap along with it. The paint uses only the left 20.
            setFixedSize(kPhoneCircle + kPhoneCircleGap, kPhoneCircle);
            // A tap on the circle goes to the line below, where the selection handles it like a
            // tap anywhere else on the row.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Looked up at each paint and not stored, so a repaint is enough after the selection
        // changes.
        bool checked() const { return m_selection->contains(m_key); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            const QRectF box(0, 0, kPhoneCircle, kPhoneCircle);
            if (checked())
                drawIcon(p, box, icon::checkCircle, PaletteRole::accent);
            else
                drawIcon(p, box, icon::radioButtonUnchecked, PaletteRole::inkMuted);
        }

    private:
        DocSelection* m_selection;
        QString m_key;
    };

    DocumentsState& m_state;
    // A guarded pointer, as the actions object may be deleted while rows still exist; the state is
    // a plain reference and must outlive them.
    QPointer<DocumentActions> m_actions;
    // The row's own copy. It does not change after construction, so an updated document needs a
    // new row.
    ImportedDocument m_document;
    bool m_phone;
    QVBoxLayout* m_layout = nullptr;
    DocRowLine* m_line = nullptr;
    // Null while the row is folded; sync() relies on this to tell whether the details are present.
    QWidget* m_details = nullptr;
    QWidget* m_circle = nullptr;
    QPointer<QWidget> m_chevronGlyph;
};

} // namespace

// Lays out the headings over the columns of buildDesktopLine: same side padding, same widths, gaps
// and stretch factors, with empty spaces where a row has its lead and its buttons.
QWidget* makeDocumentListHeader(DocumentsState& state, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(u"documentListHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kListPadH, kHeaderPadV, kListPadH, kHeaderPadV);
    row->setSpacing(0);
    const auto sortable = [&](int width, int stretch, const QString& labelKey, const QString& sortKey, bool right) {
        auto* slot = new QWidget(header);
        // A width above 0 makes a fixed column. With 0 the column lives on its stretch factor, and
        // Ignored keeps the length of the heading from widening it beyond the cells below.
        if (width > 0)
            slot->setFixedWidth(width);
        else
            slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* button = new HeaderSortButton(state, labelKey, sortKey, right, slot);
        slotLayout(slot)->addWidget(button, 0, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        row->addWidget(slot, stretch);
    };
    // The counterpart for columns without a sort, with the same rule for the width.
    const auto plain = [&](int width, int stretch, const QString& labelKey) {
        auto* l = headerLabel(labelKey, header);
        if (width > 0)
            l->setFixedWidth(width);
        else
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(l, stretch);
    };
    row->addSpacing(kLeadSlot);
    sortable(kDateSlot, 0, u"grid.col.date"_s, u"date"_s, false);
    plain(typeSlotWidth(), 0, u"grid.col.type"_s);
    sortable(kNumberSlot, 0, u"grid.col.number"_s, u"number"_s, false);
    row->addSpacing(kGap);
    sortable(0, 3, u"grid.col.third_party"_s, u"third_party"_s, false);
    row->addSpacing(kGap);
    plain(0, 2, u"grid.col.subject"_s);
    // The heading is the gross amount, but the key handed to the state is "total"; label keys and
    // sort keys are separate names.
    sortable(kGrossSlot, 0, u"grid.col.gross"_s, u"total"_s, true);
    row->addSpacing(kGap);
    sortable(kStatusSlot, 0, u"grid.col.status"_s, u"status"_s, false);
    row->addSpacing(kTrailSlot);
    return header;
}

QWidget* makeDocumentRow(DocumentsState& state, DocumentActions& actions, const ImportedDocument& document,
                         bool highlighted, QWidget* parent)
{
    // The last two flags are `highlighted` and `phone`, in that order.
    return new DocumentRowWidget(state, actions, document, highlighted, false, parent);
}

QWidget* makeDocumentPhoneRow(DocumentsState& state, DocumentActions& actions, const ImportedDocument& document,
                              QWidget* parent)
{
    // A compact row is never highlighted, so the flag is fixed to false here.
    return new DocumentRowWidget(state, actions, document, false, true, parent);
}

} // namespace kv
