/*
 * Shows a company's recurring entry templates as a list of expandable rows, with actions to
 * create, switch on or off, generate from and delete them. reload() fetches the list into
 * m_templates, rebuild() picks the page to show, and updateRows() remakes just the rows whose
 * rowLook() bytes have changed. Toggle, delete and generate share one course: take a ticket from
 * m_state, applyMarks(), await the service, check that the panel still exists, end the ticket,
 * mark again, then show the failure or reload. What is running lives in m_state and not in the
 * widgets, so rows can be replaced at any moment and marked again afterwards.
 */
#include "features/books/ui/recurring_entries_dialog.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/ui/entries_actions.h"
#include "features/books/ui/recurring_template_editor.h"
#include "features/books/ui/trash_snack.h"
#include "kit/controls/buttons.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/history.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Taken once and kept, so a due date has the same amber under each theme, while recurringRole()
// looks its colours up at the time of the call.
const QColor kRecurringDueAmber = toneColour(Tone::amber);
constexpr int kRecurringUnfoldMs = 240;
constexpr double kRecurringInactiveOpacity = 0.55;

// Reads the palette current at the call. Passed inside a lambda to a ToneLabel, it can be asked
// again later; called directly, it gives a colour fixed at that moment.
QColor recurringRole(PaletteRole role) { return roleColour(ThemeHub::instance().palette(), role); }

// Follows the number format and language in force at the call, which is why rowLook() compares the
// formatted text: a changed format then remakes the row. The detail lines pass blankIfZero for
// their debit and credit, the totals do not.
QString recurringAmount(const Decimal& value, bool blankIfZero = false)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value(), blankIfZero);
}

// The colour is handed over as a function and not as a value, so the label can ask for it again. A
// width of 0 leaves the label to its layout; a positive one fixes the column so that rows line up.
ToneLabel* recurringMuted(const QString& text, TextStyle style, int width = 0, Qt::Alignment align = Qt::AlignLeft,
                          QWidget* parent = nullptr)
{
    auto* label = new ToneLabel([] { return recurringRole(PaletteRole::inkMuted); }, parent);
    // Labels and subtitles come from the entries, and QLabel's default mode would render text that
    // looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(TextStyles::font(style));
    label->setAlignment(align | Qt::AlignVCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// The clickable header of a row: a click outside its controls expands or collapses the row.
class RecurringRowHeader : public QWidget {
public:
    RecurringRowHeader(std::function<void()> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Labels inside the header ignore mouse events, so a click on them arrives here, while a
    // button that accepts the click keeps it. The rect test drops a press that was dragged out of
    // the header before its release.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The callback rebuilds the list and may retire this very header, so the call stays the
        // last thing done here.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QToolButton* recurringIconButton(const QString& objectName, const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(makeIcon(icon, PaletteRole::ink));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    return button;
}

} // namespace

// Builds the tools row and the four stacked pages once; later changes go through rebuild() and
// applyMarks(). The two tool buttons start coroutines through launch(), and these look after the
// panel's lifetime themselves.
RecurringEntriesPanel::RecurringEntriesPanel(ApiClient& api, Company company, OfflineHub* offline, Now now,
                                             QWidget* parent)
    : QWidget(parent), m_api(api), m_offline(offline), m_company(std::move(company)), m_now(std::move(now))
{
    setObjectName(u"recurringEntriesPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    tools->addStretch(1);
    m_generateAllSpinner = new Spinner(16);
    m_generateAllSpinner->hide();
    tools->addWidget(m_generateAllSpinner);
    m_generateAll =
        new QPushButton(makeIcon(u"play_arrow", PaletteRole::ink), Strings::of(u"recurring.generate_all"_s));
    m_generateAll->setObjectName(u"recurringGenerateAll"_s);
    setButtonVariant(m_generateAll, ButtonVariant::Outlined);
    connect(m_generateAll, &QPushButton::clicked, this,
            [this] { launch(generate(std::nullopt), u"recurring generate all"_s); });
    tools->addWidget(m_generateAll);
    m_new = new QPushButton(makeIcon(u"add", PaletteRole::onAccent), Strings::of(u"recurring.new"_s));
    m_new->setObjectName(u"recurringNew"_s);
    setButtonVariant(m_new, ButtonVariant::Filled);
    connect(m_new, &QPushButton::clicked, this, [this] { launch(create(), u"recurring create"_s); });
    tools->addWidget(m_new);
    column->addLayout(tools);

    auto* area = new QWidget;
    // A fixed size for all four pages, so the dialog does not change size when the spinner gives
    // way to a list, a message or a failure.
    area->setFixedSize(900, 480);
    // The order in which pages are added matters: spinner 0, failure 1, empty message 2, list 3.
    // rebuild() selects the list by its index, so a page inserted before it means changing that
    // number too.
    m_stack = new QStackedLayout(area);
    m_spinnerPage = new QWidget;
    auto* spinnerBox = new QVBoxLayout(m_spinnerPage);
    spinnerBox->addWidget(new Spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);
    m_failurePage = new QWidget;
    // Installs itself as the page's layout; rebuild() reaches it again through
    // m_failurePage->layout() to add the error message.
    new QVBoxLayout(m_failurePage);
    m_stack->addWidget(m_failurePage);
    m_empty = recurringMuted(Strings::of(u"recurring.empty"_s), TextStyle::bodyMedium, 0, Qt::AlignCenter);
    m_empty->setObjectName(u"recurringEmpty"_s);
    m_empty->setWordWrap(true);
    m_stack->addWidget(m_empty);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"recurringList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    m_listPage = new QWidget;
    m_rows = new QVBoxLayout(m_listPage);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(m_listPage);
    m_stack->addWidget(scroll);
    column->addWidget(area);

    rebuild();
    // The coroutine runs up to its first wait inside this call, so the spinner page is already
    // current when the constructor returns.
    launch(reload(), u"recurring load"_s);
}

// Null while no list is loaded or when the id is no longer in it. The pointer looks into
// m_templates, which reload() replaces, so callers take what they need from it before a co_await
// and do not use it after one.
const RecurringEntry* RecurringEntriesPanel::templateOf(std::int64_t id) const
{
    if (!m_templates)
        return nullptr;
    for (const RecurringEntry& entry : *m_templates)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// Fetches the list and shows the outcome. The caught error is carried out of the try as text, so
// success and failure pass the same checks before a member is touched.
QCoro::Task<void> RecurringEntriesPanel::reload()
{
    QPointer<RecurringEntriesPanel> self(this);
    // Numbers the request so that just the newest one may write its answer. With requests 4 and 5
    // running, the answer to 4 finds m_fetch at 5 and returns; m_loading stays true and the
    // spinner stays up until 5 answers.
    const std::uint64_t fetch = ++m_fetch;
    m_loading = true;
    m_failure.clear();
    rebuild();
    std::optional<std::vector<RecurringEntry>> list;
    QString failure;
    try {
        std::vector<RecurringEntry> read = co_await m_api.bookkeeping().recurringEntries(m_company.token(), m_now);
        list = std::move(read);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The order of the tests matters: m_fetch belongs to the panel, so it can be read only once
    // self is known to be alive.
    if (!self || fetch != m_fetch)
        co_return;
    m_loading = false;
    if (list)
        m_templates = std::move(list);
    else {
        // A failed load drops the previous list as well. An unset m_templates is what sends
        // rebuild() to the failure page, whereas a loaded but empty list leads to the empty
        // message.
        m_templates.reset();
        m_failure = failure;
    }
    if (m_templates)
        qCDebug(lcUi).noquote() << "recurring shown" << m_templates->size();
    else
        qCDebug(lcUi).noquote() << "recurring failed";
    rebuild();
}

// Chooses the page from m_loading and m_templates: loading gives the spinner, no list the failure,
// a list of 0 entries the empty message, and 1 or more the rows. It can be called after any change
// of state, since it keeps what still fits.
void RecurringEntriesPanel::rebuild()
{
    const bool listed = m_templates && !m_templates->empty();
    if (m_loading) {
        // The rows stay behind the spinner, so that the answer finds them (and the list's scroll
        // place) as they were; the keyboard among them lets go rather than jump to the next
        // control of the dialog, and comes back to its place with the answer.
        if (m_stack->currentWidget() != m_spinnerPage) {
            // Captured just on the way into the spinner page. A second reload() started while it
            // shows would find the keyboard already let go, and would overwrite the remembered
            // place with nothing.
            m_loadingFocus = m_focus.capture(m_listPage);
            if (m_loadingFocus.stillOnIt())
                QApplication::focusWidget()->clearFocus();
        }
        m_stack->setCurrentWidget(m_spinnerPage);
    } else if (!listed) {
        // With no rows left to show, the remembered keyboard place is dropped along with them, so
        // a later list does not try to return to it.
        for (ShownRow& gone : m_shown) {
            discardWidget(gone.divider);
            discardWidget(gone.row);
        }
        m_shown.clear();
        m_loadingFocus = {};
        if (!m_templates) {
            // Clears the message of an earlier failure, so repeated retries do not pile up.
            // deleteLater() leaves the old widget alive until control is back in the event loop,
            // in case one of its own events is still being handled.
            const auto old = m_failurePage->findChildren<ErrorMessage*>(Qt::FindDirectChildrenOnly);
            for (ErrorMessage* e : old)
                e->deleteLater();
            auto* error = new ErrorMessage(
                m_failure, [this] { launch(reload(), u"recurring retry"_s); }, m_failurePage);
            error->setObjectName(u"recurringFailure"_s);
            m_failurePage->layout()->addWidget(error);
            m_stack->setCurrentWidget(m_failurePage);
        } else {
            m_stack->setCurrentWidget(m_empty);
        }
    } else {
        // Index 3 is the scroll area, added last in the constructor. The stack holds that area and
        // not m_listPage, which sits inside it.
        m_stack->setCurrentIndex(3);
        // After a load the place was noted before the spinner came up. After a plain rebuild, such
        // as a row being expanded, nothing was noted and the place is taken now, before
        // updateRows() can replace the row.
        const FocusPath place = m_loadingFocus.isEmpty() ? m_focus.capture(m_listPage) : m_loadingFocus;
        m_loadingFocus = {};
        // The control holding the keyboard lets go before its row may be put away: hidden with
        // it, it would hand the keyboard to the next control of the dialog.
        if (place.stillOnIt())
            QApplication::focusWidget()->clearFocus();
        updateRows();
        // First the exact place; if nothing holds the keyboard after that, for instance because
        // the row was deleted, a place near it is tried.
        m_focus.restore(place, m_listPage);
        if (!QApplication::focusWidget())
            place.restoreNear(m_listPage);
    }
    // Comes last because rows made anew start with their spinner hidden and their buttons enabled,
    // whatever is running. This brings them in line with m_state.
    applyMarks();
}

// Matches old rows to the new list by id. Going from 1, 2, 3 to 3, 1, 4 takes rows 3 and 1 out of
// the old list, makes row 4, and leaves row 2 behind to be discarded; the layout is then filled
// again as 3, 1, 4. It needs m_templates to be set, which rebuild() has checked.
void RecurringEntriesPanel::updateRows()
{
    // Rows whose look is unchanged stay; the others are made anew in the list, in their place.
    // A row made again may hold the click that changed it (its header, its switch): it is put
    // away now and deleted once that event is over.
    std::vector<ShownRow> old = std::move(m_shown);
    m_shown.clear();
    for (const RecurringEntry& entry : *m_templates) {
        ShownRow shown{.id = entry.id};
        const auto was = std::find_if(old.begin(), old.end(), [&](const ShownRow& r) { return r.id == entry.id; });
        if (was != old.end()) {
            shown = std::move(*was);
            // What remains in old after the loop is exactly what the new list no longer contains.
            old.erase(was);
        }
        QByteArray look = rowLook(entry);
        if (!shown.row || shown.look != look) {
            discardWidget(shown.row);
            shown.row = row(entry, m_listPage);
            shown.look = std::move(look);
        }
        // The divider depends on nothing in the entry, so it is made once per id and survives when
        // its row is remade.
        if (!shown.divider) {
            auto* divider = new QFrame(m_listPage);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            shown.divider = divider;
        }
        m_shown.push_back(std::move(shown));
    }
    for (ShownRow& gone : old) {
        discardWidget(gone.divider);
        discardWidget(gone.row);
    }
    // Laid again in the order of the list: the kept widgets keep their parent and take no style
    // again. The first row has no divider above it.
    while (QLayoutItem* item = m_rows->takeAt(0))
        delete item;
    // The loop above deleted the layout's items and not the widgets in them, so the dividers and
    // rows are still children of m_listPage and can be added again.
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        m_shown[i].divider->setVisible(i > 0);
        m_rows->addWidget(m_shown[i].divider);
        m_rows->addWidget(m_shown[i].row);
    }
    // The stretch went out with the other items, so it has to be put back, after the last row, to
    // keep a short list at the top.
    m_rows->addStretch(1);
    stackAsLaidOut(m_rows);
    showAddedNow(m_rows);
}

// Gathers what row() and details() draw from the entry and reduces it to bytes that updateRows()
// compares. A value newly drawn in a row has to be added here as well, or a change in it leaves
// the old row on screen. Running requests are left out on purpose of this comparison: applyMarks()
// sets them on kept rows.
QByteArray RecurringEntriesPanel::rowLook(const RecurringEntry& entry) const
{
    ShownLook look;
    const RecurringJournalLook journal = recurringJournalLook(entry, m_company.journals);
    const bool expanded = m_state.expandedId() == entry.id;
    // The due flag counts separately from the date text. When the day arrives the next date still
    // reads the same, yet the row must be remade to turn amber and bold.
    look << journal.code << journal.type << entry.label << recurringSubtitle(entry)
         << recurringFrequencyText(entry.frequency) << dateFormat().format(entry.nextDate)
         << std::int64_t(recurringIsDue(entry, nowFrom(m_now))) << recurringAmount(entry.total())
         << Strings::of(u"recurring.generated_count"_s, {{u"n"_s, QString::number(entry.generatedCount)}})
         << std::int64_t(entry.isActive) << std::int64_t(expanded);
    // Line details count just while they are visible, so a change in a folded row's lines does not
    // remake it unless something in its header changes too.
    if (expanded) {
        for (const RecurringLine& l : entry.lines)
            look << recurringLineAccount(l) << l.accountLabel.value_or(QString()) << l.label.value_or(QString())
                 << recurringAmount(l.debit.toDecimal(), true) << recurringAmount(l.credit.toDecimal(), true);
        look << (entry.lastGeneratedOn ? dateFormat().format(*entry.lastGeneratedOn) : QString())
             << (entry.endDate ? dateFormat().format(*entry.endDate) : QString());
    }
    QByteArray bytes;
    // Called for the bytes it leaves in the array; its answer is not needed here.
    look.isShownIn(bytes);
    return bytes;
}

// Makes the widgets of one entry, header first and details below when expanded. The handlers
// capture the id and not the entry, because the entry is replaced by the next reload while a row
// of unchanged look lives on.
QWidget* RecurringEntriesPanel::row(const RecurringEntry& entry, QWidget* parent)
{
    // Every part is made in its parent: a tree made apart and laid in afterwards takes the
    // application's style sheet again at each level it is inserted at.
    const std::int64_t id = entry.id;
    auto* box = new QWidget(parent);
    box->setObjectName(u"recurringRow"_s);
    // The property, with the object names given below, is how applyMarks() finds a row's template
    // and its controls. Renaming one here without the other leaves that control unmarked.
    box->setProperty("templateId", QVariant::fromValue<qlonglong>(id));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new RecurringRowHeader(
        [this, id] {
            m_state.toggleExpanded(id);
            // The animation is asked for only when the click opened the row. Clicking row 7 while
            // it is open folds it, expandedId() is then no longer 7, and nothing is left to
            // unfold.
            m_unfolding = m_state.expandedId() == id ? std::optional(id) : std::nullopt;
            rebuild();
        },
        box);
    header->setObjectName(u"recurringHeader"_s);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(12, 8, 8, 8);
    line->setSpacing(10);

    const RecurringJournalLook look = recurringJournalLook(entry, m_company.journals);
    auto* chip = new JournalChip(look.code, look.type, std::nullopt, std::nullopt, header);
    chip->setObjectName(u"recurringJournal"_s);
    line->addWidget(chip);

    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto* title =
        styledLabel(entry.label, TextStyle::titleSmall, {.align = Qt::AlignLeft | Qt::AlignVCenter, .parent = header});
    title->setObjectName(u"recurringLabel"_s);
    title->setMinimumWidth(40);
    // Ignored means the text's own width claims no room, so a long label is cut to the space left
    // over and cannot push the fixed-width columns out of line.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labels->addWidget(title);
    const QString subtitle = recurringSubtitle(entry);
    if (!subtitle.isEmpty()) {
        auto* sub = recurringMuted(subtitle, TextStyle::bodySmall, 0, Qt::AlignLeft, header);
        sub->setObjectName(u"recurringSubtitle"_s);
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        labels->addWidget(sub);
    }
    line->addLayout(labels, 4);

    auto* frequency = styledLabel(recurringFrequencyText(entry.frequency), TextStyle::bodySmall,
                                  {.align = Qt::AlignLeft | Qt::AlignVCenter, .width = 90, .parent = header});
    frequency->setObjectName(u"recurringFrequency"_s);
    line->addWidget(frequency);

    auto* next = new QVBoxLayout;
    next->setSpacing(0);
    next->addWidget(
        recurringMuted(Strings::of(u"recurring.next_date"_s), TextStyle::labelSmall, 130, Qt::AlignLeft, header));
    // Worked out once for this widget and captured by value below. It need not be watched, since
    // rowLook() holds the same flag and has the row remade when it changes.
    const bool due = recurringIsDue(entry, nowFrom(m_now));
    // A due date is amber and bold; the tone label keeps its colour through theme changes,
    // which a plain palette would lose to the theme's own text colour.
    auto* date = new ToneLabel([due] { return due ? kRecurringDueAmber : recurringRole(PaletteRole::ink); }, header);
    date->setText(dateFormat().format(entry.nextDate));
    date->setTextFormat(Qt::PlainText);
    QFont dateFont = TextStyles::font(TextStyle::amount);
    dateFont.setBold(due);
    date->setFont(dateFont);
    date->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    date->setFixedWidth(130);
    date->setObjectName(u"recurringNextDate"_s);
    date->setProperty("due", due);
    next->addWidget(date);
    line->addLayout(next);

    auto* total = styledLabel(recurringAmount(entry.total()), TextStyle::amount,
                              {.align = Qt::AlignRight | Qt::AlignVCenter, .width = 100, .parent = header});
    total->setObjectName(u"recurringTotal"_s);
    line->addWidget(total);

    auto* count =
        styledLabel(Strings::of(u"recurring.generated_count"_s, {{u"n"_s, QString::number(entry.generatedCount)}}),
                    TextStyle::bodySmall, {.align = Qt::AlignRight | Qt::AlignVCenter, .width = 70, .parent = header});
    count->setObjectName(u"recurringCount"_s);
    line->addWidget(count);

    auto* toggle = new KvSwitch(header);
    toggle->setObjectName(u"recurringSwitch"_s);
    toggle->setValue(entry.isActive);
    // The value carried by the signal is unused: toggle() takes the opposite of the state in
    // m_templates. The explicit this-> is needed because the plain name means the local switch
    // here.
    connect(toggle, &KvSwitch::toggleRequested, this,
            [this, id](bool) { launch(this->toggle(id), u"recurring toggle"_s); });
    line->addWidget(toggle);

    auto* generateOne =
        recurringIconButton(u"recurringGenerate"_s, u"play_arrow"_s, Strings::of(u"recurring.generate_one"_s), header);
    connect(generateOne, &QToolButton::clicked, this,
            [this, id] { launch(generate(id), u"recurring generate one"_s); });
    line->addWidget(generateOne);
    // Takes the generate button's place while a request for this row runs; applyMarks() shows one
    // and hides the other.
    auto* spinner = new Spinner(16, header);
    spinner->setObjectName(u"recurringRowSpinner"_s);
    spinner->hide();
    line->addWidget(spinner);

    auto* del = recurringIconButton(u"recurringDelete"_s, u"delete_outline"_s, Strings::of(u"common.delete"_s), header);
    connect(del, &QToolButton::clicked, this, [this, id] { launch(remove(id), u"recurring delete"_s); });
    line->addWidget(del);

    const bool expanded = m_state.expandedId() == id;
    auto* mark = new QLabel(header);
    mark->setObjectName(u"recurringExpand"_s);
    setIconPixmap(mark, expanded ? u"expand_less" : u"expand_more", PaletteRole::inkMuted, 20);
    line->addWidget(mark);

    if (!entry.isActive) {
        // The effect is set on the header alone, so an inactive template's opened details stay at
        // full strength. The switch and the delete button are dimmed but still work.
        auto* dim = new QGraphicsOpacityEffect(header);
        dim->setOpacity(kRecurringInactiveOpacity);
        header->setGraphicsEffect(dim);
    }
    column->addWidget(header);
    if (expanded) {
        QWidget* shown = details(entry, box);
        column->addWidget(shown);
        // Only the row the user just opened unfolds; a rebuild after a reload shows it at once.
        if (m_unfolding == id) {
            // Spent before use, so if the row is remade later, say because its total changed, its
            // details appear without moving.
            m_unfolding.reset();
            Motion::unfold(shown, kRecurringUnfoldMs);
        }
    }
    return box;
}

// Shows the entry's lines and, below them, its dates. Each line has a layout of its own, and the
// columns align because the account number and amounts are fixed while the two texts share the
// rest equally. In a box 800 wide the margins leave 648; less 280 of fixed columns and 40 of gaps,
// each text gets 164.
QWidget* RecurringEntriesPanel::details(const RecurringEntry& entry, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"recurringDetails"_s);
    // A plain child widget does not paint its own background unless asked to, so without this the
    // Window colour set below would not show.
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, recurringRole(PaletteRole::background));
    box->setPalette(pal);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(96, 6, 56, 10);
    column->setSpacing(4);
    for (const RecurringLine& l : entry.lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(styledLabel(recurringLineAccount(l), TextStyle::amount,
                                    {.align = Qt::AlignLeft | Qt::AlignVCenter, .width = 80, .parent = box}));
        auto* account = styledLabel(l.accountLabel.value_or(QString()), TextStyle::bodySmall,
                                    {.align = Qt::AlignLeft | Qt::AlignVCenter, .parent = box});
        account->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(account, 3);
        auto* label = recurringMuted(l.label.value_or(QString()), TextStyle::bodySmall, 0, Qt::AlignLeft, box);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label, 3);
        // Zero is left blank on both sides, so a line shows an amount just in the column it
        // belongs to.
        line->addWidget(styledLabel(recurringAmount(l.debit.toDecimal(), true), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .width = 100, .parent = box}));
        line->addWidget(styledLabel(recurringAmount(l.credit.toDecimal(), true), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .width = 100, .parent = box}));
        column->addLayout(line);
    }
    if (entry.lastGeneratedOn || entry.endDate) {
        auto* line = new QHBoxLayout;
        if (entry.lastGeneratedOn)
            line->addWidget(recurringMuted(
                Strings::of(u"recurring.last_generated"_s, {{u"date"_s, dateFormat().format(*entry.lastGeneratedOn)}}),
                TextStyle::bodySmall, 0, Qt::AlignLeft, box));
        // Stands between the two dates even when the first is absent, which keeps the end date at
        // the right edge.
        line->addStretch(1);
        if (entry.endDate)
            line->addWidget(recurringMuted(
                Strings::of(u"recurring.end_date_value"_s, {{u"date"_s, dateFormat().format(*entry.endDate)}}),
                TextStyle::bodySmall, 0, Qt::AlignLeft, box));
        column->addLayout(line);
    }
    return box;
}

// Puts the running requests held in m_state onto the existing widgets without making any. It works
// from the state alone, so calling it twice does no harm, and it has to follow each begin or end
// of a ticket for the change to be seen.
void RecurringEntriesPanel::applyMarks()
{
    // A row's switch is inert while its request runs: the keyboard on it waits for it rather
    // than go to the next control, and comes back when the row answers again.
    const FocusKeep keep(m_focus, m_listPage);
    const bool all = m_state.generatingAll();
    setEnabledKeepingFocus(m_generateAll, !all);
    // The icon gives way to the spinner beside the button while a run for all templates is on, and
    // comes back when it ends.
    m_generateAll->setIcon(all ? QIcon() : makeIcon(u"play_arrow", PaletteRole::ink));
    m_generateAllSpinner->setVisible(all);
    for (QWidget* box : m_listPage->findChildren<QWidget*>(u"recurringRow"_s)) {
        const std::int64_t id = box->property("templateId").toLongLong();
        const RecurringEntry* entry = templateOf(id);
        const bool working = m_state.isWorking(id);
        if (auto* toggle = box->findChild<KvSwitch*>(u"recurringSwitch"_s))
            toggle->setInteractive(!working);
        if (auto* button = box->findChild<QToolButton*>(u"recurringGenerate"_s)) {
            // Generating needs an active template that is still in the list. While its request
            // runs the button is also hidden, in favour of the spinner.
            button->setEnabled(!working && entry && entry->isActive);
            button->setVisible(!working);
        }
        if (auto* spinner = box->findChild<Spinner*>(u"recurringRowSpinner"_s))
            spinner->setVisible(working);
        if (auto* del = box->findChild<QToolButton*>(u"recurringDelete"_s))
            del->setEnabled(!working);
    }
    Q_EMIT stateChanged();
}

void RecurringEntriesPanel::snack(const QString& message, bool error)
{
    MessageBar::show(this, message, error ? kErrorBarColour : kSavedBarColour, kSaveMessageTime);
}

// Asks the service for the opposite state and lets the reload bring the row up to date; the entry
// in m_templates is not altered here, so after a failure it still says what it said before.
QCoro::Task<void> RecurringEntriesPanel::toggle(std::int64_t id)
{
    const RecurringEntry* entry = templateOf(id);
    if (!entry)
        co_return;
    // Read before the wait, as a reload finishing meanwhile may replace the list that entry points
    // into.
    const bool wanted = !entry->isActive;
    QPointer<RecurringEntriesPanel> self(this);
    const auto ticket = m_state.beginTemplate(id);
    applyMarks();
    std::optional<QString> failure;
    try {
        const Json body{{"is_active", wanted}};
        co_await m_api.bookkeeping().updateRecurringEntry(m_company.token(), id, body);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    // The ticket must end before the marks are set again, or the row would still be shown as
    // working.
    m_state.end(ticket);
    applyMarks();
    if (failure) {
        snack(*failure, true);
        co_return;
    }
    co_await reload();
}

// Answers false when there is no navigator to show the question. The label is taken by value
// because the dialog can stay open while a reload replaces the entry it came from.
QCoro::Task<bool> RecurringEntriesPanel::confirmDelete(QString label)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"recurringDeleteConfirm"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"delete_outline", PaletteRole::error));
    dialog->setTitle(Strings::of(u"recurring.delete_title"_s));
    dialog->setContentText(Strings::of(u"recurring.delete_body"_s, {{u"label"_s, label}}));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    QPushButton* confirm = dialog->addAnswer(Strings::of(u"common.delete"_s), u"confirm"_s, true, true);
    applyStyle(confirm, {StyleRule(u"QPushButton"_s).background(toneColour(Tone::red)).color(tone::onTone())});
    DialogOptions options;
    options.name = u"recurring-delete"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Only a boolean true counts as consent: a dialog closed without an answer, or an answer of
    // another type, deletes nothing.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Asks first and takes its ticket only after the yes, so a cancelled question leaves no row marked
// as working. The entry is not used after the question, since it may be gone by then; the id is
// enough.
QCoro::Task<void> RecurringEntriesPanel::remove(std::int64_t id)
{
    const RecurringEntry* entry = templateOf(id);
    if (!entry)
        co_return;
    QPointer<RecurringEntriesPanel> self(this);
    const bool confirmed = co_await confirmDelete(entry->label);
    if (!self || !confirmed)
        co_return;
    const auto ticket = m_state.beginTemplate(id);
    applyMarks();
    std::optional<QString> failure;
    try {
        co_await m_api.bookkeeping().deleteRecurringEntry(m_company.token(), id);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    m_state.end(ticket);
    applyMarks();
    if (failure) {
        snack(*failure, true);
        co_return;
    }
    // Offered before the reload, so the undo neither waits for the new list nor depends on its
    // arriving.
    offerUndo(id);
    co_await reload();
}

// Both callbacks may run after the panel has closed, so neither captures it directly. The reload
// goes through a QPointer and is skipped when the panel is gone, while the restore works from its
// own copies of the token, id and resource name.
void RecurringEntriesPanel::offerUndo(std::int64_t id)
{
    QPointer<RecurringEntriesPanel> self(this);
    ApiClient* api = &m_api;
    QPointer<OfflineHub> offline = m_offline;
    const DossierToken token = m_company.token();
    const QString resource = u"recurring_entries"_s;
    showTrashSnack(
        this,
        [self] {
            if (self)
                launch(self->reload(), u"recurring reload after restore"_s);
        },
        [api, offline, token, id, resource]() {
            UndoStep restore = [api, token, id, resource]() {
                return api->history().restoreTrash(token, resource, id);
            };
            return undoDeletion(offline.data(), token, id, resource, std::move(restore));
        });
}

// With an id it generates for that template, without one for all. A run for all is refused while
// another is on; a single one takes its ticket without such a test.
QCoro::Task<void> RecurringEntriesPanel::generate(std::optional<std::int64_t> id)
{
    QPointer<RecurringEntriesPanel> self(this);
    RecurringEntriesState::Ticket ticket = 0;
    if (id) {
        ticket = m_state.beginTemplate(*id);
    } else {
        const auto all = m_state.beginGenerateAll();
        if (!all)
            co_return; // one runs already
        ticket = *all;
    }
    applyMarks();
    std::optional<GenerateResult> result;
    QString failure;
    try {
        GenerateResult answer = co_await m_api.bookkeeping().generateRecurringEntries(m_company.token(), id);
        result = std::move(answer);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    m_state.end(ticket);
    // An unset result means the call threw, and failure then holds the text to show.
    if (!result) {
        applyMarks();
        snack(failure, true);
        co_return;
    }
    // Noted before the reload, because the dialog's close button reads generated() and the user
    // may press it while the list is still loading.
    m_state.noteGenerated(result->generated);
    qCDebug(lcUi).noquote() << "recurring generated" << result->generated;
    applyMarks();
    snack(recurringGeneratedMessage(*result), false);
    co_await reload();
}

// Takes no ticket, since the request to create belongs to the editor and no row here stands for it
// yet.
QCoro::Task<void> RecurringEntriesPanel::create()
{
    QPointer<RecurringEntriesPanel> self(this);
    const std::optional<bool> created = co_await showRecurringTemplateEditor(this, m_api, m_company, m_now);
    // An optional compared with true covers both other cases: an editor closed without an answer
    // and one that answered false leave the list as it is.
    if (!self || created != true)
        co_return;
    co_await reload();
}

// Opens the panel in a dialog and waits for it to close. Without a navigator nothing is built and
// the answer is false.
QCoro::Task<bool> showRecurringEntriesDialog(QWidget* context, ApiClient& api, Company company, OfflineHub* offline,
                                             Now now)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"recurringEntriesDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setTitle(Strings::of(u"recurring.title"_s));
    // Made without a parent and handed to the dialog as its content. Its constructor already
    // starts the load, so the request is under way before the dialog is shown.
    auto* panel = new RecurringEntriesPanel(api, std::move(company), offline, std::move(now));
    dialog->setContent(panel);
    auto* close = new QPushButton(Strings::of(u"common.close"_s));
    close->setObjectName(u"recurringClose"_s);
    setButtonVariant(close, ButtonVariant::Text);
    // The dialog is the connection's context, so the lambda and its two bare pointers are dropped
    // with it. The state is read at the click, and so includes what was generated while the dialog
    // was open.
    QObject::connect(close, &QPushButton::clicked, dialog,
                     [dialog, panel] { dialog->finish(panel->state().generated()); });
    dialog->addAction(close);
    DialogOptions options;
    options.name = u"recurring-entries"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    const bool generated = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    qCDebug(lcUi).noquote() << "recurring closed" << (answer ? (generated ? "generated" : "nothing") : "dismissed");
    co_return generated;
}

// For callers that have no time source of their own to pass: it hands on a default-constructed
// one.
QCoro::Task<bool> showRecurringEntriesDialog(QWidget* context, ApiClient& api, Company company, OfflineHub* offline)
{
    co_return co_await showRecurringEntriesDialog(context, api, std::move(company), offline, Now{});
}

} // namespace kv
