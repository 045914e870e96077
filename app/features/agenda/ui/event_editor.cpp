/*
 * Builds the form for creating or changing one agenda event and sends the result to the calendar
 * service. One form object holds the state: the controls write into it, and refresh() then sets
 * the controls from it again. Guest chips, suggestions and time entries are rebuilt from the form
 * rather than patched. save() and remove() run as coroutines, ask the agenda when an answer leaves
 * the outcome open, and end in settle(), which either closes the editor with true or shows the
 * failure and frees the buttons. showAgendaEventEditor() prepares the form, opens the editor as a
 * sheet or a dialog and turns its closing value into a bool.
 */
#include "features/agenda/ui/event_editor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/agenda/logic/agenda_requests.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/calendar.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/date_skeleton.h"
#include "util/user_failure.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {

// Minutes before the event, offered in this order; -1 is the entry for no reminder and becomes an
// empty optional in the form. Each value is also the end of a string key, so a new entry needs its
// own "ag.reminder." text.
const int kReminders[] = {-1, 0, 10, 30, 60, 1440};

QString dateText(QDate day) { return formatSkeleton(agendaui::formattingLocale(), DateSkeleton::yMMMEd, day); }

// A disc of one swatch; the chosen one carries a ring and a tick.
class SwatchButton : public QToolButton {
public:
    SwatchButton(Hue hue, QWidget* parent) : QToolButton(parent), m_hue(hue)
    {
        setFixedSize(28, 28);
        setCheckable(true);
        setObjectName(u"editorSwatch_"_s + hueText(hue).mid(1));
    }
    Hue hue() const { return m_hue; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc is 20 px wide inside the 28 px button. The ring's 2 px pen covers the outermost
        // 2 px, so 2 px stay clear between ring and disc.
        const QRectF disc = QRectF(rect()).adjusted(4, 4, -4, -4);
        if (isChecked()) {
            p.setPen(QPen(Palette::current().ink(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(hueColour(m_hue));
        p.drawEllipse(disc);
        if (isChecked())
            drawIcon(p, disc.adjusted(3, 3, -3, -3), u"check"_s, tone::onTone());
    }

private:
    Hue m_hue;
};

// One known person offered under the guest box: initials on a disc, the name, the address below.
class SuggestionRow : public QAbstractButton {
public:
    SuggestionRow(const Member& member, QWidget* parent) : QAbstractButton(parent), m_member(member)
    {
        setObjectName(u"editorSuggestion_"_s + member.email);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus); // the keyboard stays in the input
        setFixedHeight(40);
        setToolTip(member.email);
    }
    const Member& member() const { return m_member; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            p.fillRect(rect(), pal.surfaceAlt());
        // The disc ends at x = 34 and the text starts at 44. Its width is the row's less 52, which
        // leaves 8 px free at the right, the same as on the left.
        const QRectF disc(8, (height() - 26) / 2.0, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawEllipse(disc);
        QFont f = font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(pal.accent());
        p.drawText(disc, Qt::AlignCenter, attendeeInitials(m_member.name.isEmpty() ? m_member.email : m_member.name));
        const QRectF text(disc.right() + 10, 0, width() - disc.right() - 18, height());
        const bool named = !m_member.name.isEmpty();
        f.setPixelSize(13);
        f.setBold(false);
        p.setFont(f);
        p.setPen(pal.ink());
        const QFontMetrics fm(f);
        // A known name takes the upper half and sits on its lower edge, y 3 to 20 in a 40 px row,
        // with the address below it from 20 to 37. Without a name the address stands alone,
        // centred in the full height.
        p.drawText(named ? text.adjusted(0, 3, 0, -height() / 2.0) : text,
                   named ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(named ? m_member.name : m_member.email, Qt::ElideRight, int(text.width())));
        if (named) {
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(pal.inkMuted());
            p.drawText(text.adjusted(0, height() / 2.0, 0, -3), Qt::AlignLeft | Qt::AlignTop,
                       QFontMetrics(f).elidedText(m_member.email, Qt::ElideRight, int(text.width())));
        }
    }
    // The hover fill depends on underMouse(), so entering and leaving must ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Member m_member;
};

// One guest: the person's initials on a 22 px disc, the label (the known name, else the
// address) and a cross that removes it. The border is green once the service has sent the
// guest an invitation.
class GuestChip : public QAbstractButton {
public:
    GuestChip(QString label, QString initials, bool invited, QWidget* parent)
        : QAbstractButton(parent), m_initials(std::move(initials)), m_invited(invited)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus); // the keyboard stays in the input
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // The width is 56 px of fixed parts plus the label, which counts for at most 240 px. A 100
        // px label gives a 156 px chip; a 400 px one gives 296. paintEvent() lays out the same
        // parts, so a changed constant must keep both in step.
        const int label = std::min(fontMetrics().horizontalAdvance(text()), kMaxLabel);
        return {kInset + kAvatar + kGap + label + kGap + kCross + kCrossInset, kHeight};
    }
    bool invited() const { return m_invited; }

protected:
    // Only the cross removes the guest.
    bool hitButton(const QPoint& pos) const override { return crossBox().adjusted(-4, -4, 4, 4).contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the 1 px border wholly inside the widget, where its
        // outer half is not cut off.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor border = pal.border();
        if (m_invited) {
            border = toneColour(Tone::green);
            border.setAlphaF(0.5);
        }
        p.setPen(QPen(border, 1));
        p.setBrush(pal.surface());
        p.drawRoundedRect(frame, kHeight / 2.0, kHeight / 2.0);
        const QRectF disc(kInset, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawEllipse(disc);
        p.setFont(agendaui::pixelFont(this, 10, QFont::Bold));
        p.setPen(pal.accent());
        p.drawText(disc, Qt::AlignCenter, m_initials);
        p.setFont(font());
        p.setPen(pal.ink());
        // What is left between the disc and the cross, with one gap on each side. In a 156 px chip
        // the cross starts at 137 and the disc ends at 25, so the label gets 137 - 6 - 25 - 6 =
        // 100 px, as sizeHint() counted.
        const QRectF label(disc.right() + kGap, 0, crossBox().left() - kGap - disc.right() - kGap, height());
        agendaui::drawLine(p, label, text());
        drawIcon(p, crossBox(), u"close", underMouse() ? pal.ink() : pal.inkMuted());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    static constexpr int kHeight = 28;
    static constexpr int kInset = 3;
    static constexpr int kAvatar = 22;
    static constexpr int kGap = 6;
    static constexpr int kCross = 14;
    static constexpr int kCrossInset = kInset + 2; // the cross sits a little further in than the disc
    static constexpr int kMaxLabel = 240;
    // Painting and hitButton() both take the cross from here, so the spot that answers a click
    // follows the drawn one. The clickable area is 4 px larger on each side, 22 by 22 px.
    QRectF crossBox() const
    {
        return {double(width() - kCrossInset - kCross), (height() - kCross) / 2.0, kCross, kCross};
    }

    QString m_initials;
    bool m_invited = false;
};

// A frame with rounded corners in the line colour, or in the accent while what it holds has
// the keyboard (the guests' input): around the time range and around the guests.
class LineFrame : public QFrame {
public:
    explicit LineFrame(QWidget* parent) : QFrame(parent) { setAttribute(Qt::WA_StyledBackground, false); }
    void setFocused(bool on)
    {
        m_focused = on;
        update();
    }
    bool focused() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_focused ? pal.accent() : pal.border(), m_focused ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        // Half the pen's width, so that the line is drawn inside the widget both at 1 px and at 2
        // px.
        const double inset = m_focused ? 1 : 0.5;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    }

private:
    bool m_focused = false;
};

} // namespace

// Builds the controls once, top to bottom, and wires each to the form. The api is kept by
// reference and must outlive the editor. Controls that depend on the input may be left out: the
// assignee when there are no members, the delete button for a new event. The code that updates
// them tests the pointer first.
EventEditor::EventEditor(ApiClient& api, QString firm, std::vector<Company> companies, std::vector<Member> members,
                         EventEditorForm form, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_companies(std::move(companies)),
      m_members(std::move(members)), m_form(std::move(form)), m_zone(std::move(zone))
{
    setObjectName(u"agendaEventEditor"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->setSpacing(10);

    auto* head = new QHBoxLayout();
    auto* heading = new QLabel(this);
    words([this, heading] { heading->setText(Strings::of(m_form.isNew ? u"ag.new"_s : u"ag.edit"_s)); });
    heading->setObjectName(u"editorHeading"_s);
    QFont hf = heading->font();
    hf.setPixelSize(18);
    hf.setBold(true);
    heading->setFont(hf);
    head->addWidget(heading, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"editorClose"_s);
    close->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    words([close] { close->setToolTip(Strings::of(u"ag.close"_s)); });
    // Closing without a value is how a cancel is told; showAgendaEventEditor() then returns false.
    connect(close, &QToolButton::clicked, this, [this] { closeWith(std::nullopt); });
    head->addWidget(close);
    outer->addLayout(head);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setMinimumWidth(0);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_title = new QLineEdit(m_form.title, body);
    m_title->setObjectName(u"editorTitle"_s);
    words([this] { m_title->setPlaceholderText(Strings::of(u"ag.f.title"_s)); });
    // textEdited comes only from the user's typing, not from setText(), so a value set by code
    // does not come back as an edit. The location and the guest input rely on the same.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.title = t; });
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            launch(save(), u"save agenda event"_s);
    });
    col->addWidget(m_title);

    auto* kindRow = new QWidget(body);
    auto* kinds = new FlowLayout(6, kindRow);
    for (const char16_t* kind : kEventKinds) {
        const QString k = QString::fromUtf16(kind);
        auto* chip = new QToolButton(body);
        // refresh() finds the chosen chip by comparing this name with the form's kind, so the
        // prefix must stay the same in both places.
        chip->setObjectName(u"editorKind_"_s + k);
        chip->setCheckable(true);
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setIcon(makeIcon(kindIcon(k), PaletteRole::inkMuted));
        words([chip, k] { chip->setText(Strings::of(u"ag.kind."_s + k)); });
        // A click flips a checkable button by itself, even the one already chosen. refresh() then
        // sets the checks from the form, so exactly the chip of the current kind ends up checked.
        connect(chip, &QToolButton::clicked, this, [this, k] {
            m_form.kind = k;
            refresh();
        });
        kinds->addWidget(chip);
        m_kinds.push_back(chip);
    }
    col->addWidget(kindRow);
    // Must come after the loop, since it styles the chips gathered in m_kinds. The rules hold
    // colours read from the palette at that moment, so a theme change has to apply them again.
    styleKinds();
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { styleKinds(); });

    col->addWidget(captioned(u"ag.f.company"_s, body));
    // A firm has hundreds of dossiers: the kit's select searches them by name or code.
    m_company = new SelectField(body);
    m_company->setObjectName(u"editorCompany"_s);
    words([this] {
        // The first choice carries an invalid QVariant, which the change handler below turns into
        // an empty optional: no company.
        QList<SelectItem> choices{{QVariant(), Strings::of(u"ag.f.no_company"_s), {}}};
        for (const Company& c : m_companies) {
            const QString code = c.code.value_or(QString());
            // The third value is the text to search in: the name followed by the code, or the name
            // alone when the company has no code.
            choices.append({c.publicToken, c.name, code.isEmpty() ? c.name : c.name + u' ' + code});
        }
        m_company->setItems(std::move(choices));
    });
    connect(m_company, &SelectField::changeRequested, this, [this](const QVariant& v) {
        m_form.company = v.isValid() ? std::optional(v.toString()) : std::nullopt;
        refresh();
    });
    col->addWidget(m_company);

    if (!m_members.empty()) {
        col->addWidget(captioned(u"ag.f.assignee"_s, body));
        m_assignee = new QComboBox(body);
        m_assignee->setObjectName(u"editorAssignee"_s);
        words([this] {
            const QSignalBlocker block(m_assignee);
            // Emptying the list also drops the selection. The refresh() that follows, at the end
            // of the constructor or after a language change, selects the form's assignee again.
            m_assignee->clear();
            m_assignee->addItem(Strings::of(u"ag.unassigned"_s), QVariant());
            for (const Member& m : m_members)
                m_assignee->addItem(m.me ? m.name + u" ("_s + Strings::of(u"ag.me"_s) + u')' : m.name,
                                    QVariant::fromValue(m.id));
        });
        // activated reports the user's choices only, so setting the index in refresh() does not
        // end up here. The first entry has no valid data and clears the assignee.
        connect(m_assignee, &QComboBox::activated, this, [this](int index) {
            const QVariant v = m_assignee->itemData(index);
            m_form.assignee = v.isValid() ? std::optional<std::int64_t>(v.toLongLong()) : std::nullopt;
        });
        col->addWidget(m_assignee);
    }

    auto* range = new LineFrame(body);
    range->setObjectName(u"editorRange"_s);
    // Wraps when narrow: the dates and the two times do not fit one line of a sheet.
    auto* rangeRow = new FlowLayout(6, range);
    rangeRow->setContentsMargins(6, 6, 6, 6);
    m_date = new QPushButton(range);
    m_date->setObjectName(u"editorDate"_s);
    m_date->setIcon(makeIcon(u"calendar_today", PaletteRole::inkMuted));
    words([this] { m_date->setToolTip(Strings::of(u"ag.f.date"_s)); });
    connect(m_date, &QPushButton::clicked, this, [this] { launch(pickDate(false), u"agenda start date"_s); });
    m_from = new QComboBox(range);
    m_from->setObjectName(u"editorFrom"_s);
    words([this] { m_from->setToolTip(Strings::of(u"ag.f.start"_s)); });
    m_from->setFixedWidth(132);
    connect(m_from, &QComboBox::activated, this, [this](int index) {
        const int m = m_from->itemData(index).toInt();
        // activated also fires when the user picks the entry already shown; setFrom() is called
        // only for a real change.
        if (m != m_form.from) {
            m_form.setFrom(m);
            refresh();
        }
    });
    auto* arrow = new QLabel(u"→"_s, range);
    m_to = new QComboBox(range);
    m_to->setObjectName(u"editorTo"_s);
    words([this] { m_to->setToolTip(Strings::of(u"ag.f.end"_s)); });
    m_to->setFixedWidth(132);
    connect(m_to, &QComboBox::activated, this, [this](int index) {
        const int m = m_to->itemData(index).toInt();
        // The entry already shown is no change: the stored end stays exact.
        if (m != m_form.shownEnd()) {
            m_form.setTo(m);
            refresh();
        }
    });
    m_endDate = new QPushButton(range);
    m_endDate->setObjectName(u"editorEndDate"_s);
    m_endDate->setIcon(makeIcon(u"calendar_today", PaletteRole::inkMuted));
    words([this] { m_endDate->setToolTip(Strings::of(u"ag.f.end_date"_s)); });
    connect(m_endDate, &QPushButton::clicked, this, [this] { launch(pickDate(true), u"agenda end date"_s); });
    rangeRow->addWidget(m_date);
    rangeRow->addWidget(m_from);
    rangeRow->addWidget(arrow);
    rangeRow->addWidget(m_to);
    rangeRow->addWidget(m_endDate);
    col->addWidget(range);
    // Under the range: a small timer and the duration, in muted ink.
    m_durationRow = new QWidget(body);
    auto* durationRow = new QHBoxLayout(m_durationRow);
    durationRow->setContentsMargins(2, 0, 0, 0);
    durationRow->setSpacing(6);
    durationRow->addWidget(new IconMark(icon::timer, PaletteRole::inkMuted, 16, m_durationRow));
    m_duration = new QLabel(m_durationRow);
    m_duration->setObjectName(u"editorDuration"_s);
    setTextTone(m_duration, TextTone::muted);
    durationRow->addWidget(m_duration, 1);
    col->addWidget(m_durationRow);

    auto* switches = new QHBoxLayout();
    m_allDay = new KvSwitch(body);
    m_allDay->setObjectName(u"editorAllDay"_s);
    connect(m_allDay, &KvSwitch::toggleRequested, this, [this](bool on) {
        m_form.allDay = on;
        refresh();
    });
    switches->addWidget(m_allDay);
    switches->addWidget(captioned(u"ag.all_day"_s, body));
    switches->addStretch(1);
    m_done = new KvSwitch(body);
    m_done->setObjectName(u"editorDone"_s);
    connect(m_done, &KvSwitch::toggleRequested, this, [this](bool on) {
        m_form.done = on;
        refresh();
    });
    // Kept as a member because refresh() shows and hides it together with its switch.
    m_doneLabel = captioned(u"ag.done"_s, body);
    switches->addWidget(m_done);
    switches->addWidget(m_doneLabel);
    col->addLayout(switches);

    m_location = new QLineEdit(m_form.location, body);
    m_location->setObjectName(u"editorLocation"_s);
    words([this] { m_location->setPlaceholderText(Strings::of(u"ag.f.location"_s)); });
    connect(m_location, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.location = t; });
    col->addWidget(m_location);

    m_guestBox = new LineFrame(body);
    m_guestBox->setObjectName(u"editorGuests"_s);
    m_guests = new FlowLayout(6, m_guestBox);
    m_guests->setContentsMargins(8, 6, 8, 6);
    m_guestIcon = new IconMark(icon::groupAdd, PaletteRole::inkMuted, 20, m_guestBox);
    m_guestInput = new QLineEdit(m_guestBox);
    m_guestInput->setObjectName(u"editorAttendeeInput"_s);
    // As wide as its hint, which says how to add a guest: cut, it no longer does.
    keepHintWhole(m_guestInput);
    // The filter lets eventFilter() see the input's focus changes, for the frame around the
    // guests, and a Backspace pressed in the empty input.
    m_guestInput->installEventFilter(this);
    connect(m_guestInput, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_form.attendeeInput = t;
        // A comma, a semicolon or white space at the end closes the address being typed, and the
        // whole text goes to addAttendees(). Separators further inside the text do not trigger
        // this. The pattern is static, so it is compiled once and not at each keystroke.
        static const QRegularExpression separatorAtEnd(u"[,;\\s]$"_s);
        if (separatorAtEnd.match(t).hasMatch()) {
            m_form.addAttendees(t);
            refresh();
        } else {
            // While an address is still being typed only the suggestions can change. A full
            // refresh() would rebuild the guest chips at each keystroke.
            rebuildSuggestions();
        }
    });
    connect(m_guestInput, &QLineEdit::returnPressed, this, [this] {
        m_form.addAttendees(m_guestInput->text());
        refresh();
        m_guestInput->setFocus();
    });
    connect(m_guestInput, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Return as well as when the focus leaves. Return is handled
        // above and keeps the focus, so the hasFocus() test leaves only the second case: an
        // address typed and left behind becomes a guest.
        if (!m_guestInput->text().trimmed().isEmpty() && !m_guestInput->hasFocus()) {
            m_form.addAttendees(m_guestInput->text());
            refresh();
        }
    });
    col->addWidget(m_guestBox);
    m_suggestions = new QFrame(body);
    m_suggestions->setObjectName(u"editorSuggestions"_s);
    m_suggestions->setFrameShape(QFrame::StyledPanel);
    auto* suggestions = new QVBoxLayout(m_suggestions);
    suggestions->setContentsMargins(2, 2, 2, 2);
    suggestions->setSpacing(0);
    col->addWidget(m_suggestions);
    m_notifyRow = new QWidget(body);
    auto* notifyRow = new QHBoxLayout(m_notifyRow);
    notifyRow->setContentsMargins(0, 0, 0, 0);
    m_notify = new KvSwitch(m_notifyRow);
    m_notify->setObjectName(u"editorNotify"_s);
    connect(m_notify, &KvSwitch::toggleRequested, this, [this](bool on) {
        m_form.notify = on;
        refresh();
    });
    // Its text depends on whether a guest is still uninvited, so refresh() words it instead of
    // words().
    m_notifyCaption = new QLabel(m_notifyRow);
    m_notifyCaption->setObjectName(u"editorNotifyCaption"_s);
    m_notifyCaption->setWordWrap(true);
    notifyRow->addWidget(m_notify);
    notifyRow->addWidget(m_notifyCaption, 1);
    col->addWidget(m_notifyRow);

    col->addWidget(captioned(u"ag.f.reminder"_s, body));
    m_reminder = new QComboBox(body);
    m_reminder->setObjectName(u"editorReminder"_s);
    // The entries are added once with their values and without text. The wording step below only
    // replaces texts, so a language change keeps the selected entry.
    for (const int r : kReminders)
        m_reminder->addItem(QString(), r);
    words([this] {
        for (int i = 0; i < m_reminder->count(); ++i) {
            // The value picks the key: 10 gives "ag.reminder.10" and -1 gives "ag.reminder.none".
            const int r = m_reminder->itemData(i).toInt();
            m_reminder->setItemText(
                i, Strings::of(r < 0 ? u"ag.reminder.none"_s : u"ag.reminder."_s + QString::number(r)));
        }
    });
    connect(m_reminder, &QComboBox::activated, this, [this](int index) {
        const int r = m_reminder->itemData(index).toInt();
        m_form.reminderMinutes = r < 0 ? std::nullopt : std::optional<std::int64_t>(r);
    });
    col->addWidget(m_reminder);

    m_notes = new QPlainTextEdit(m_form.notes, body);
    m_notes->setObjectName(u"editorNotes"_s);
    words([this] { m_notes->setPlaceholderText(Strings::of(u"ag.f.notes"_s)); });
    m_notes->setMaximumHeight(110);
    // The initial text was given to the constructor before this connection, so only later changes
    // arrive here. The handler does not call refresh(): no other control depends on the notes.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_form.notes = m_notes->toPlainText(); });
    col->addWidget(m_notes);

    auto* swatches = new QHBoxLayout();
    swatches->addWidget(captioned(u"ag.f.color"_s, body));
    for (const Hue hue : kSwatches) {
        auto* swatch = new SwatchButton(hue, body);
        words([swatch] { swatch->setToolTip(Strings::of(u"ag.f.color"_s)); });
        // The form decides what a tap on a swatch means, and refresh() then corrects the check
        // that the click itself has flipped.
        connect(swatch, &QToolButton::clicked, this, [this, hue] {
            m_form.tapSwatch(hueText(hue));
            refresh();
        });
        swatches->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    swatches->addStretch(1);
    col->addLayout(swatches);
    col->addStretch(1);

    auto* buttons = new QHBoxLayout();
    // Only an event that already exists can be deleted. For a new one there is no button, and
    // setBusy() allows for that.
    if (!m_form.isNew) {
        m_delete = makeButton(u"editorDelete"_s, ButtonVariant::Text, this);
        words([this] { m_delete->setText(Strings::of(u"ag.delete"_s)); });
        m_delete->setIcon(makeIcon(u"delete_outline", PaletteRole::error));
        connect(m_delete, &QPushButton::clicked, this, [this] { launch(remove(), u"delete agenda event"_s); });
        buttons->addWidget(m_delete);
    }
    buttons->addStretch(1);
    m_cancel = makeButton(u"editorCancel"_s, ButtonVariant::Outlined, this);
    words([this] { m_cancel->setText(Strings::of(u"ag.cancel"_s)); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeWith(std::nullopt); });
    buttons->addWidget(m_cancel);
    m_save = makeButton(u"editorSave"_s, ButtonVariant::Filled, this);
    words([this] { m_save->setText(Strings::of(u"ag.save"_s)); });
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), u"save agenda event"_s); });
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    // A language chosen while the editor is open words it again; what was typed stays.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] {
        // Repeats the stored wording steps in the order they were registered. The refresh() after
        // them is needed too: dates, times, the duration and the guests' tooltips are worded
        // there, and the assignee list has just lost its selection.
        for (const auto& say : m_words)
            say();
        refresh();
    });
    // Comes last because refresh() uses nearly all the controls created above without testing
    // them.
    refresh();
}

// Runs a wording step now and keeps it for a change of language. The steps hold plain pointers to
// controls, so a control worded this way must live as long as the editor. Guest chips and
// suggestion rows, which come and go, are worded in their rebuild functions instead.
void EventEditor::words(std::function<void()> say)
{
    say();
    m_words.push_back(std::move(say));
}

QLabel* EventEditor::captioned(const QString& key, QWidget* parent)
{
    QLabel* label = textLabel(QString(), {.parent = parent});
    words([label, key] { label->setText(Strings::of(key)); });
    return label;
}

void EventEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_form.isNew || m_titleFocused)
        return;
    // Set before the timer runs, so showing the editor again later does not pull the keyboard back
    // to the title.
    m_titleFocused = true;
    // A new event starts with its title. Given before the editor is in the window, the focus
    // would be lost there and the navigator would give it to the first button (the close).
    QTimer::singleShot(0, m_title, [title = QPointer<QLineEdit>(m_title)] {
        if (title)
            title->setFocus(Qt::OtherFocusReason);
    });
}

void EventEditor::mousePressEvent(QMouseEvent* event)
{
    // A press that no control takes arrives here. It need not move the focus out of the guest
    // input, in which case editingFinished does not come, so an address still in the input is
    // added here.
    if (!m_guestInput->text().trimmed().isEmpty()) {
        m_form.addAttendees(m_guestInput->text());
        refresh();
    }
    QWidget::mousePressEvent(event);
}

// Fills both time selects again from the form. The end entries and their durations depend on the
// start, so changing the start means rebuilding the end list too.
void EventEditor::rebuildTimes()
{
    const QSignalBlocker fromBlock(m_from);
    const QSignalBlocker toBlock(m_to);
    // A clock in front of each time, as the field shows it.
    const QIcon clock = makeIcon(icon::schedule, PaletteRole::inkMuted);
    m_from->clear();
    for (const int m : EventEditorForm::startEntries())
        m_from->addItem(clock, agendaui::hm(m), m);
    // findData() gives -1 for a time that is not among the entries. The select then has no current
    // entry and shows the placeholder set below.
    m_from->setCurrentIndex(m_from->findData(m_form.from));
    m_to->clear();
    // The duration behind an end time is the plain difference from the start, so it is shown only
    // when the event starts and ends on one day. With a start of 540 the entry 630 reads as its
    // time and the text for 90 minutes.
    const bool single = m_form.sameDay();
    for (const int m : m_form.endEntries())
        m_to->addItem(clock,
                      single ? agendaui::hm(m) + u"  ("_s + durationText(m - m_form.from) + u')' : agendaui::hm(m), m);
    m_to->setCurrentIndex(m_to->findData(m_form.shownEnd()));
    // With no end to offer the select is disabled, and its placeholder stays empty as well.
    m_to->setEnabled(m_to->count() > 0);
    // A time off the quarter hours (an event made elsewhere at 14:37) is among no entry: the
    // select shows it as it is stored, and saves it so, rather than standing empty.
    m_from->setPlaceholderText(agendaui::hm(m_form.from));
    m_to->setPlaceholderText(m_to->count() > 0 ? agendaui::hm(m_form.to) : QString());
}

// Empties the guest layout and fills it again: icon, one chip for each guest, then the input. The
// icon and the input are the same widgets throughout; only the chips are made anew.
void EventEditor::rebuildGuests()
{
    while (QLayoutItem* item = m_guests->takeAt(0)) {
        // takeAt() removes the item from the layout but leaves its widget alive. The input must
        // survive with its text and cursor, and the icon is used again, so both are spared here.
        if (QWidget* w = item->widget(); w && w != m_guestInput && w != m_guestIcon) {
            w->hide(); // gone from the next frame, not only once the deferred delete runs
            // The deletion has to be deferred: a click on a chip's cross leads through refresh()
            // to this loop, while that same chip is still sending its clicked signal.
            w->deleteLater();
        }
        // After takeAt() the layout no longer owns the item, so it is freed here; that does not
        // delete the widget.
        delete item;
    }
    m_guests->addWidget(m_guestIcon);
    // Names by address, so that a guest who is a known person is shown by name. Others are shown
    // by their address, which also gives the initials.
    QHash<QString, QString> known;
    for (const Member& m : knownPeople(m_members))
        known.insert(m.email, m.name);
    for (const QString& address : m_form.attendees) {
        const QString name = known.value(address);
        const bool invited = m_form.invitedAt.contains(address);
        auto* chip = new GuestChip(name.isEmpty() ? address : name, attendeeInitials(name.isEmpty() ? address : name),
                                   invited, m_guestBox);
        chip->setObjectName(u"editorGuest_"_s + address);
        QString tip = address;
        if (const auto it = m_form.invitedAt.constFind(address); it != m_form.invitedAt.constEnd()) {
            // A stored time that does not parse leaves the tooltip with the address alone; the
            // chip keeps its green border, which depends only on the entry being there. The moment
            // is converted to the editor's zone and not to the machine's.
            if (const auto when = json::parseIsoDate(*it)) {
                const WallTime wall = wallTimeOf(m_zone, *when);
                const QLocale locale = agendaui::formattingLocale();
                tip += u'\n'
                       + Strings::of(
                           u"ag.invited_on"_s,
                           {{u"date"_s, formatSkeleton(locale, DateSkeleton::yMd, wall.date) + u' '
                                            + formatSkeleton(locale, DateSkeleton::Hm, wall.date, wall.minute)}});
            }
        }
        chip->setToolTip(tip);
        // The address is copied into the handler, which must not depend on the form's list:
        // removeAttendee() changes that list while the handler runs.
        connect(chip, &QAbstractButton::clicked, this, [this, address] {
            m_form.removeAttendee(address);
            refresh();
        });
        m_guests->addWidget(chip);
    }
    // Added last, so that typing goes on behind the final chip.
    m_guests->addWidget(m_guestInput);
}

// Offers known people who match what is being typed, given the guests already chosen. Runs at each
// edit of the guest input and in each refresh(). The rows are deleted later for the same reason as
// the chips: a clicked row is still sending its signal when it is replaced.
void EventEditor::rebuildSuggestions()
{
    const std::vector<Member> offered = attendeeSuggestions(m_members, m_form.attendees, m_form.attendeeInput);
    QLayout* rows = m_suggestions->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const Member& member : offered) {
        auto* row = new SuggestionRow(member, m_suggestions);
        connect(row, &QAbstractButton::clicked, this, [this, address = member.email] {
            // The address goes in lower case and the input empties; the keyboard stays there.
            m_form.attendeeInput.clear();
            // The typed fragment is cleared before the full address is added, so what was typed to
            // find the person does not stay behind in the input.
            m_form.addAttendees(address);
            refresh();
            m_guestInput->setFocus();
        });
        rows->addWidget(row);
    }
    // With nobody to offer the whole panel is hidden, so no empty frame stands under the guests.
    m_suggestions->setVisible(!offered.empty());
}

void EventEditor::styleKinds()
{
    // The application's tool buttons show no checked state: the chosen kind takes the soft
    // accent, as a chosen segment does.
    const Palette& pal = Palette::current();
    for (QToolButton* chip : m_kinds)
        applyStyle(chip, {StyleRule(u"QToolButton"_s).radius(8).padding(u"4px 8px"_s),
                          StyleRule(u"QToolButton:checked"_s).background(pal.accentSoft()).color(pal.accent())});
}

// Brings the controls in line with the form, and is called after a change to it that other
// controls depend on. It writes to the controls only and leaves the form's values as they are.
void EventEditor::refresh()
{
    for (QToolButton* chip : m_kinds)
        chip->setChecked(chip->objectName() == u"editorKind_"_s + m_form.kind);
    if (m_company)
        m_company->setValue(m_form.company ? QVariant(*m_form.company) : QVariant());
    if (m_assignee) {
        // An assignee who is not among the members is shown as the first entry, unassigned. The
        // form still holds the stored id until the user picks an entry.
        const int index = m_form.assignee ? m_assignee->findData(QVariant::fromValue(*m_form.assignee)) : 0;
        m_assignee->setCurrentIndex(index >= 0 ? index : 0);
    }
    m_date->setText(dateText(m_form.date));
    m_endDate->setText(dateText(m_form.endDate));
    rebuildTimes();
    m_from->setVisible(!m_form.allDay);
    m_to->setVisible(!m_form.allDay);
    const int duration = m_form.shownDuration();
    // The row is hidden for an all-day event and when the shown duration is not above zero.
    m_durationRow->setVisible(!m_form.allDay && duration > 0);
    m_duration->setText(Strings::of(u"ag.duration"_s, {{u"d"_s, durationText(duration)}}));
    m_allDay->setValue(m_form.allDay);
    // The done switch is offered for tasks only. Changing to another kind hides it but does not
    // change the form's value, so it is back as it was when the kind returns to task.
    const bool task = m_form.kind == u"task";
    m_done->setVisible(task);
    m_doneLabel->setVisible(task);
    m_done->setValue(m_form.done);
    // setText() moves the cursor to the end, even for an equal text, so it is called only when the
    // form's text differs from the input's.
    if (m_guestInput->text() != m_form.attendeeInput)
        m_guestInput->setText(m_form.attendeeInput);
    m_guestInput->setPlaceholderText(
        Strings::of(m_form.attendees.isEmpty() ? u"ag.f.attendees_hint"_s : u"ag.f.attendees_more"_s));
    rebuildGuests();
    rebuildSuggestions();
    m_notifyRow->setVisible(!m_form.attendees.isEmpty());
    m_notify->setValue(m_form.notify);
    m_notifyCaption->setText(Strings::of(m_form.hasUninvited() ? u"ag.notify_new"_s : u"ag.notify_update"_s));
    // A stored reminder outside the list, such as 15 minutes, gives -1 and the select shows no
    // entry. The form keeps the 15 unless the user chooses another. The cast matches the int
    // values the entries were given.
    const int reminder = m_reminder->findData(m_form.reminderMinutes ? int(*m_form.reminderMinutes) : -1);
    m_reminder->setCurrentIndex(reminder);
    // The cast relies on m_swatches holding nothing but the SwatchButtons made in the constructor.
    for (QToolButton* s : m_swatches)
        s->setChecked(m_form.colour == hueText(static_cast<SwatchButton*>(s)->hue()));
    setBusy(m_busy);
    // For the end-to-end runs: the times the editor shows after each change.
    qCDebug(lcUi).noquote() << "agenda editor" << m_form.kind << "from" << agendaui::hm(m_form.from) << "to"
                            << agendaui::hm(m_form.shownEnd()) << "guests" << m_form.attendees.size();
}

// Blocks the buttons that send or cancel while a request runs. The fields and the close cross stay
// usable, so the form may change and the editor may go away during a request; save() and remove()
// allow for both.
void EventEditor::setBusy(bool on)
{
    m_busy = on;
    // Off while the service answers, the button pressed from the keyboard keeps its place for
    // when the answer is in, rather than the keyboard going to the editor's next control.
    if (m_delete)
        setEnabledKeepingFocus(m_delete, !on);
    setEnabledKeepingFocus(m_cancel, !on);
    setEnabledKeepingFocus(m_save, !on);
}

// Closes the route that shows the editor and hands it the result. An editor that is not on a
// navigator's route stays as it is.
void EventEditor::closeWith(std::optional<QVariant> result)
{
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this))
            route->close(std::move(result));
}

// The common end of save() and remove(): a null failure means the work was done. With
// `unconfirmed` the message says that the outcome is not known, in place of the failure's own
// text.
void EventEditor::settle(std::exception_ptr failure, bool unconfirmed)
{
    if (failure) {
        // Everything typed stays; the buttons answer again for a second try.
        setBusy(false);
        MessageBar::show(this, unconfirmed ? Strings::of(u"ag.save_unconfirmed"_s) : failureText(failure),
                         kErrorBarColour, agendaui::kFailureFor);
        return;
    }
    // Sent before the route closes, while the editor is still in place. The busy state is not
    // lifted on success, so the buttons cannot send anything more while the editor closes.
    Q_EMIT finished();
    closeWith(QVariant(true));
}

bool EventEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only moves the accent of the frame; the event goes on to the input. The cast holds because
    // the constructor creates m_guestBox as a LineFrame.
    if (watched == m_guestInput && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        static_cast<LineFrame*>(m_guestBox)->setFocused(event->type() == QEvent::FocusIn);
    if (watched == m_guestInput && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // In an empty input Backspace takes away the last guest. With text in it, or with no
        // guests, the key does its usual work.
        if (key->key() == Qt::Key_Backspace && m_guestInput->text().isEmpty() && !m_form.attendees.isEmpty()) {
            m_form.attendeeInput.clear();
            m_form.removeLastAttendee();
            refresh();
            // Handled here, so the input does not get the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Asks for the start day, or for the end day when `end` is true, beginning at the one the form
// holds. The form's own functions take the answer, so rules that tie the two days together belong
// there.
QCoro::Task<void> EventEditor::pickDate(bool end)
{
    QPointer<EventEditor> self(this);
    const std::optional<QDate> picked = co_await showDatePicker(this, end ? m_form.endDate : m_form.date);
    // The editor may have been closed while the picker was open, so `self` is tested before any
    // member is used. An empty answer changes nothing.
    if (!self || !picked)
        co_return;
    if (end)
        m_form.pickEndDate(*picked);
    else
        m_form.pickStartDate(*picked);
    refresh();
}

// Sends the form as a new event or as a change to an existing one. When a create ends without a
// clear answer the event may or may not exist, so the agenda is read before the user is told, and
// the unclear create is remembered for the next press if that reading fails too.
QCoro::Task<void> EventEditor::save()
{
    if (m_busy || !m_form.canSave())
        co_return;
    setBusy(true);
    QPointer<EventEditor> self(this);
    // The body is fixed at this point. What is typed while the request runs stays in the form but
    // is not part of this save.
    Json body = m_form.saveBody(m_zone);
    // The firm is copied into the coroutine, which can outlive the editor and its members.
    const QString firm = m_firm;
    ApiClient& api = m_api;
    // A new event is made once: an earlier press whose answer was lost is looked for first, and
    // once found it is the event the later presses change.
    std::optional<std::int64_t> id = m_form.isNew || !m_form.eventId ? m_made : m_form.eventId;
    const std::optional<UnconfirmedCreate> earlier = id ? std::nullopt : m_unconfirmed;
    // Keeps a copy of the body, since the original is moved into the request, and the days on
    // which to look for the event. The larger of the two dates is the end, so the range cannot run
    // backwards.
    const UnconfirmedCreate sent{body, m_form.date, std::max(m_form.date, m_form.endDate)};
    bool created = false;
    // co_await is not allowed inside a catch block, so the exception is kept and the follow-up
    // request is made after it.
    std::exception_ptr failure;
    try {
        if (earlier) {
            // Looks on the days of the earlier attempt and not on those of the form, which the
            // user may have changed since. If this request fails, m_unconfirmed stays set and
            // `created` is still false, so nothing is created and the failure goes to settle().
            const Json listed = co_await api.calendar().calendar(firm, earlier->from, earlier->to, false);
            // Closed meanwhile: nothing more is sent.
            if (!self)
                co_return;
            // When found, the event is updated with the present form. When not, `id` stays empty
            // and the code below creates it: the listing has shown that the earlier attempt left
            // nothing.
            id = eventMadeBy(earlier->body, listed);
            m_unconfirmed.reset();
            m_made = id;
        }
        if (id) {
            const std::int64_t target = *id;
            const Json changed = co_await api.calendar().updateCalendarEvent(firm, target, std::move(body));
            (void)changed;
        } else {
            // Set before the request, because a create that throws may still have reached the
            // service. After an update it stays false, and a failure there is reported directly.
            created = true;
            const Json made = co_await api.calendar().createCalendarEvent(firm, std::move(body));
            (void)made;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only a failed create with an open outcome goes further. An update, a success, or a refusal
    // the service did answer ends here.
    if (!created || !failure || !leavesOutcomeOpen(failure)) {
        self->settle(failure);
        co_return;
    }
    // No answer says whether the event was made: the agenda of its days tells, before the form
    // is offered again.
    self->m_unconfirmed = sent;
    // Becomes true once the agenda has been read, whether or not it holds the event. It then
    // decides between the failure's own message and the one for an unknown outcome.
    bool settled = false;
    try {
        const Json listed = co_await api.calendar().calendar(firm, sent.from, sent.to, false);
        if (!self)
            co_return;
        self->m_unconfirmed.reset();
        settled = true;
        // Found: the create did work, so the failure is dropped and the editor closes as after a
        // normal save. Not found: the first failure is reported, and the next press creates the
        // event afresh.
        if (const std::optional<std::int64_t> made = eventMadeBy(sent.body, listed)) {
            self->m_made = made;
            failure = nullptr;
        }
    } catch (...) {
        // Still unknown: the next save looks again before it creates anything.
    }
    if (self)
        self->settle(failure, !settled);
}

// Deletes the event the form was opened for; without an event id it does nothing. As in save(), an
// unclear answer is checked against the agenda before it is reported.
QCoro::Task<void> EventEditor::remove()
{
    if (m_busy || !m_form.eventId)
        co_return;
    setBusy(true);
    QPointer<EventEditor> self(this);
    const std::int64_t id = *m_form.eventId;
    const QString firm = m_firm;
    ApiClient& api = m_api;
    // The days the event stood on as it was loaded, whatever the form shows now.
    const QDate from = m_form.loaded ? m_form.loaded->date : m_form.date;
    // The later of the two days, so a range whose end lies before its start still covers the start
    // day.
    const QDate to = std::max(from, m_form.loaded ? m_form.loaded->endDate : m_form.endDate);
    std::exception_ptr failure;
    try {
        co_await api.calendar().deleteCalendarEvent(firm, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Any other failure is a clear answer and is shown as it is, without a second request.
    if (failure && (leavesOutcomeOpen(failure) || isNotFound(failure))) {
        // No answer, or none such (the network layer may have sent the delete again after the
        // first one was done): gone from the agenda, the delete was done.
        try {
            const Json listed = co_await api.calendar().calendar(firm, from, to, false);
            // Only a listing without the event turns the failure into a success. If the event is
            // still there, or the listing itself fails, the delete's own failure is shown.
            if (!listsEvent(listed, id))
                failure = nullptr;
        } catch (...) {
        }
    }
    if (self)
        self->settle(failure);
}

// Opens the editor for the event in the request, or for a new one made from the initial values,
// and waits until it closes. Without a navigator around `context` it returns false before any
// widget is made.
QCoro::Task<bool> showAgendaEventEditor(QWidget* context, ApiClient& api, EventEditorRequest request)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return false;
    EventEditorForm form = request.event ? EventEditorForm::forEvent(*request.event, request.initialCompany)
                                         : EventEditorForm::forNew({.start = request.initialStart,
                                                                    .assignee = request.initialAssignee,
                                                                    .company = request.initialCompany,
                                                                    .kind = request.initialKind});
    auto* editor = new EventEditor(api, request.firm, std::move(request.companies), std::move(request.members),
                                   std::move(form), request.zone);
    // A phone gets the editor as a sheet, other layouts as a dialog; both are awaited in the same
    // way and give the same kind of result.
    const bool phone = Responsive::isPhone(context);
    DialogOptions options;
    options.name = u"agendaEventEditor"_s;
    options.scrollControlled = true;
    const std::optional<QVariant> result =
        phone ? co_await nav->showSheet(editor, options) : co_await nav->showDialog(editor, options);
    // True only when settle() closed the editor after a save or a delete that worked. Cancelling
    // or closing it gives no value and so false.
    co_return result && result->toBool();
}

} // namespace kv
