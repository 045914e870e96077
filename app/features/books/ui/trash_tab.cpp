/*
 * Shows the dossier's deleted records from a TrashTabState and passes the user's searches,
 * filters, restores and purges back to it. Its `changed` signal syncs the toolbar, the chips and
 * the busy marks of rows already made, while LiveResults calls buildList() for the list itself.
 * Rows carry their key and restorability as properties, and syncToolbar() finds them by object
 * name. Purging and restoring everything first ask through trashQuestion(). The coroutines hold a
 * QPointer to the tab, since it can be gone before an answer comes.
 */
#include "features/books/ui/trash_tab.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/logic/history_labels.h"
#include "features/books/logic/trash_state.h"
#include "features/books/ui/history_widgets.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "session/session.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A question in the kit's dialog: true only from its confirming button.
QCoro::Task<bool> trashQuestion(QWidget* context, DialogTone tone, QStringView iconName, QString title, QString text,
                                QString confirmLabel, bool confirmOnError, QString name)
{
    // With no navigator the question cannot be asked, and that counts as a no: the callers go on
    // only after a true.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(tone);
    dialog->setIcon(makeIcon(iconName, tone == DialogTone::warning ? PaletteRole::warning : PaletteRole::accent));
    dialog->setTitle(title);
    dialog->setContentText(text);
    auto* cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    cancel->setObjectName(u"cancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    auto* confirm = new QPushButton(confirmLabel);
    confirm->setObjectName(u"confirm"_s);
    setButtonVariant(confirm, ButtonVariant::Filled);
    // The error colours mark the confirming button of the purge questions; restoring everything
    // passes false and keeps the usual filled look.
    if (confirmOnError) {
        const Palette& palette = ThemeHub::instance().palette();
        applyStyle(confirm, {StyleRule(u"QPushButton"_s)
                                 .background(roleColour(palette, PaletteRole::error))
                                 .color(roleColour(palette, PaletteRole::onAccent))
                                 .noBorder()});
    }
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // A dialog closed without an answer gives no value, and the type check keeps another kind of
    // value from being converted to true. So finish(true) confirms, while finish(false) and a
    // dismissal both refuse.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

void trashSnack(QWidget* context, const TrashOutcome& outcome)
{
    const QColor colour = outcome.tone == TrashOutcome::Tone::success   ? kSavedBarColour
                          : outcome.tone == TrashOutcome::Tone::failure ? kErrorBarColour
                                                                        : kNeutralBarColour;
    MessageBar::show(context, outcome.message, colour, kSaveMessageTime);
}

} // namespace

TrashTab::TrashTab(ApiClient& api, Company company, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session), m_company(std::move(company))
{
    setObjectName(u"trashTab"_s);
    // Made before the controls below, whose handlers and results widget use it. As a child of the
    // tab it is destroyed with it.
    m_state = new TrashTabState(api, m_company.token(), {}, this);
    // Worked out once, before any row is made: row() reads it to decide whether a record gets a
    // purge button at all.
    m_canPurge = canPurgeTrash(api.user(), m_company.firmPublicToken);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    // The toolbar stays while answers come and go, so typing in its search is never cut.
    m_toolbar = new QWidget(this);
    auto* bar = new ActionsWrapLayout(m_toolbar, 8);
    bar->setLineAlignment(Qt::AlignLeft);
    m_chips = new QWidget(m_toolbar);
    m_chips->setObjectName(u"trashChips"_s);
    m_chipLayout = new ActionsWrapLayout(m_chips, 6);
    m_chipLayout->setLineAlignment(Qt::AlignLeft);
    bar->addWidget(m_chips);
    m_search = new QLineEdit(m_toolbar);
    m_search->setObjectName(u"trashSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"trash.search_hint"_s));
    m_search->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setFixedWidth(HistoryWidths::trashSearch);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->setSearch(text); });
    bar->addWidget(m_search);
    auto* refresh = refreshButton(u"trashRefresh"_s);
    connect(refresh, &QToolButton::clicked, this, [this] { m_state->refresh(); });
    bar->addWidget(refresh);
    m_restoreAll = makeButton(u"trashRestoreAll"_s, ButtonVariant::Outlined, m_toolbar);
    m_restoreAll->setText(Strings::of(u"trash.restore_all"_s));
    m_restoreAll->setIcon(makeIcon(icon::restore, PaletteRole::accent));
    connect(m_restoreAll, &QPushButton::clicked, this, [this] { launch(restoreAll(), u"trash restore all"_s); });
    bar->addWidget(new RequiresConnection(m_restoreAll, m_toolbar));
    column->addWidget(m_toolbar);
    auto* hint = mutedLabel(Strings::of(u"trash.hint"_s), u"trashHint"_s, TextStyle::bodySmall, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    // Both stay hidden until the query holds a value, so a first load that is still running or has
    // failed shows neither the search nor the hint.
    m_toolbar->setVisible(false);
    hint->setVisible(false);

    auto* results = new LiveResults<TrashList>(
        &m_state->query(), [this](const TrashList& list) { return buildList(list); }, [this] { m_state->refresh(); },
        this);
    column->addWidget(results, 1);
    // Visibility follows whether there is a value, not whether a load is running: as long as the
    // query keeps its value during a refresh, the toolbar stays in place.
    connect(m_state, &TrashTabState::changed, this, [this, hint] {
        const bool shown = m_state->query().value().has_value();
        m_toolbar->setVisible(shown);
        hint->setVisible(shown);
        syncToolbar();
    });
    // Comes last, when the results widget and the handler above are connected, so that they see
    // every change this first load makes.
    m_state->refresh();
}

// Makes the chips again only when what they show differs from last time. Choosing another type
// flips `selected` on two chips and so changes the look; a row turning busy changes nothing here,
// and the buttons stay as they are. With no list the chips are empty and the row is cleared.
void TrashTab::syncChips()
{
    std::vector<TrashChip> chips;
    if (const auto& list = m_state->query().value())
        chips = trashChips(*list, m_state->typeFilter());
    ShownLook look;
    // Whatever a chip displays has to go into the look: a part left out could change without the
    // chips being made again.
    for (const TrashChip& chip : chips)
        look << chip.type << chip.label << std::int64_t(chip.selected);
    if (look.isShownIn(m_chipsShown))
        return;
    // The chip the keyboard is on (the one just chosen with Space) may be made again: the
    // keyboard goes to the chip in its place, not on to the search field.
    const FocusKeep keep(m_chipFocus, m_chips);
    // Must follow the line above: the focused chip has to be noted while it still exists.
    clearLayout(m_chipLayout);
    for (const TrashChip& chip : chips) {
        auto* button =
            makeButton(u"trashChip"_s, chip.selected ? ButtonVariant::Filled : ButtonVariant::Outlined, m_chips);
        button->setText(chip.label);
        button->setProperty("chipType", chip.type.value_or(QString()));
        button->setCheckable(false);
        // The handler needs its own copy, as `chips` ends with this call while the button lives
        // on.
        const std::optional<QString> type = chip.type;
        connect(button, &QPushButton::clicked, this, [this, type] { m_state->chooseType(type); });
        m_chipLayout->addWidget(button);
    }
    // Made last, the chips would be reached by Tab after the list below them.
    stackAsLaidOut(m_chipLayout);
    showAddedNow(m_chipLayout);
}

// Brings the controls in line with the state without making the rows again. It runs on every
// change, and once more after buildList() has made new rows.
void TrashTab::syncToolbar()
{
    syncChips();
    const bool running = m_state->restoringAll();
    // Off while its work runs, a control keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_restoreAll, !running && !m_state->restorableItems().empty());
    m_restoreAll->setIcon(running ? QIcon() : makeIcon(icon::restore, PaletteRole::accent));
    // The busy marks of the rows.
    for (QWidget* row : findChildren<QWidget*>(u"trashRow"_s)) {
        const QString key = row->property("itemKey").toString();
        // The busy record shows its ring and has both its buttons off, while the other rows keep
        // theirs. A run that restores everything turns off the buttons of all rows, but lights no
        // ring by itself.
        const bool busy = m_state->busyKey() == key;
        if (auto* ring = row->findChild<QWidget*>(u"trashBusy"_s))
            ring->setVisible(busy);
        if (auto* restore = row->findChild<QPushButton*>(u"trashRestore"_s))
            setEnabledKeepingFocus(restore, row->property("restorable").toBool() && !busy && !running);
        // The button is missing where the user may not purge, hence the null check.
        if (auto* purge = row->findChild<QToolButton*>(u"trashPurge"_s))
            setEnabledKeepingFocus(purge, !busy && !running);
    }
}

// Gives LiveResults a new widget for each list it shows: the bin with its text when there are no
// records, else a scrolling card with one row per record.
QWidget* TrashTab::buildList(const TrashList& list)
{
    if (list.data.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName(u"trashEmpty"_s);
        auto* column = new QVBoxLayout(empty);
        // With 1 part of the spare height above and 2 below, the content sits over the middle: of
        // 300 spare pixels, 100 go above and 200 below.
        column->addStretch(1);
        auto* bin = new QLabel(empty);
        setIconPixmap(bin, icon::deleteOutline, PaletteRole::inkMuted, 56);
        column->addWidget(bin, 0, Qt::AlignHCenter);
        auto* text = mutedLabel(Strings::of(u"trash.empty"_s), u"trashEmptyText"_s, TextStyle::bodyMedium, empty);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(2);
        return empty;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The rows are made in their parents: a tree made apart and laid in afterwards takes the
    // application's style sheet again at each level it is inserted at.
    auto* host = new QWidget(scroll->viewport());
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 8, 8);
    auto* card = new HistoryCard(host);
    card->setObjectName(u"trashCard"_s);
    for (const TrashItem& item : list.data)
        card->addRow(row(item, card));
    column->addWidget(card);
    column->addStretch(1);
    scroll->setWidget(host);
    // Put off to the event loop because the rows are not yet in the tab: syncToolbar() looks among
    // the tab's children, and the scroll area joins them only after it is returned. The call also
    // sets the purge buttons, which row() leaves enabled whatever is running.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (self)
                self->syncToolbar();
        },
        Qt::QueuedConnection);
    return scroll;
}

// Builds one record's line: type, texts, busy ring and buttons. The two properties are what
// syncToolbar() later knows the row by, so it needs no list of items.
QWidget* TrashTab::row(const TrashItem& item, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"trashRow"_s);
    row->setProperty("itemKey", trashItemKey(item));
    row->setProperty("restorable", item.restorable);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 8, 8);
    line->setSpacing(10);

    auto* typeBox = new QWidget(row);
    typeBox->setFixedWidth(HistoryWidths::trashType);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    auto* badge = new StatusBadge(resourceLabel(item.type), PaletteRole::inkMuted, {}, false, typeBox);
    badge->setObjectName(u"trashType"_s);
    typeLayout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(typeBox);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new ElidedLabel(item.label, row);
    label->setObjectName(u"trashLabel"_s);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    texts->addWidget(label);
    const QString zone = Session::zoneOf(m_session);
    if (const QString details = trashItemDetails(item, zone, AppLocale::instance().code.value()); !details.isEmpty())
        texts->addWidget(mutedLabel(details, u"trashDetails"_s, TextStyle::bodySmall, row));
    // A record that cannot be restored still gets its row, with its button off and, if one was
    // given, the reason shown.
    if (!item.restorable && item.blockedReason) {
        auto* reason = new ToneLabel(kit::warningTone, row);
        reason->setObjectName(u"trashBlocked"_s);
        reason->setTextFormat(Qt::PlainText);
        reason->setFont(TextStyles::font(TextStyle::bodySmall));
        reason->setText(*item.blockedReason);
        texts->addWidget(reason);
    }
    line->addLayout(texts, 1);

    auto* ring = new ProgressRing(14, row);
    ring->setObjectName(u"trashBusy"_s);
    ring->setVisible(m_state->busyKey() == trashItemKey(item));
    line->addWidget(ring);

    auto* restore = makeButton(u"trashRestore"_s, ButtonVariant::Outlined, row);
    restore->setText(Strings::of(u"trash.restore"_s));
    restore->setIcon(makeIcon(icon::restore, PaletteRole::accent));
    restore->setToolTip(trashRestoreTooltip(item));
    // The same rule as in syncToolbar(), so a row made during a restore starts with the right
    // state.
    restore->setEnabled(item.restorable && m_state->busyKey() != trashItemKey(item) && !m_state->restoringAll());
    // `this->` is needed, as the local button named `restore` hides the method. The item is
    // captured by value because the list it came from may be replaced while the row is still
    // shown.
    connect(restore, &QPushButton::clicked, this, [this, item] { launch(this->restore(item), u"trash restore"_s); });
    line->addWidget(new RequiresConnection(restore, row));

    if (m_canPurge) {
        auto* purge = new QToolButton(row);
        purge->setObjectName(u"trashPurge"_s);
        purge->setAutoRaise(true);
        purge->setIcon(makeIcon(icon::deleteForever, PaletteRole::error));
        purge->setToolTip(Strings::of(u"trash.purge"_s));
        connect(purge, &QToolButton::clicked, this, [this, item] { launch(this->purge(item), u"trash purge"_s); });
        line->addWidget(new RequiresConnection(purge, row));
    }
    return row;
}

// Takes the item by value, so the coroutine keeps its own copy while it waits. The outcome is
// shown only if the tab still exists, as closing it does not stop the coroutine.
QCoro::Task<void> TrashTab::restore(TrashItem item)
{
    QPointer<TrashTab> self(this);
    const TrashOutcome outcome = co_await m_state->restore(item);
    if (self)
        trashSnack(this, outcome);
}

// Asks two questions in a row, and both need a yes before the record is purged for good. The tab
// may be closed while either is open, so it is checked after each one, before `this` is used
// again.
QCoro::Task<void> TrashTab::purge(TrashItem item)
{
    QPointer<TrashTab> self(this);
    const StringArgs label{{u"label"_s, item.label}};
    const QString firstText = Strings::of(u"trash.purge_confirm"_s, label);
    const bool first =
        co_await trashQuestion(this, DialogTone::neutral, icon::helpOutline, Strings::of(u"trash.purge"_s), firstText,
                               Strings::of(u"common.continue"_s), true, u"trashPurgeConfirm"_s);
    if (!first || !self)
        co_return;
    const QString finalText = Strings::of(u"trash.purge_final_body"_s, label);
    const bool second =
        co_await trashQuestion(this, DialogTone::neutral, icon::helpOutline, Strings::of(u"trash.purge_final_title"_s),
                               finalText, Strings::of(u"trash.purge"_s), true, u"trashPurgeFinal"_s);
    if (!second || !self)
        co_return;
    const TrashOutcome outcome = co_await m_state->purge(item);
    if (self)
        trashSnack(this, outcome);
}

QCoro::Task<void> TrashTab::restoreAll()
{
    QPointer<TrashTab> self(this);
    // Read before the question, so the count in the text and the records restored are the same
    // ones. If it says 3, those 3 are sent, even if the list has been refreshed in the meantime.
    std::vector<TrashItem> items = m_state->restorableItems();
    // With nothing to restore, no question is asked.
    if (items.empty())
        co_return;
    const StringArgs count{{u"count"_s, QString::number(items.size())}};
    const QString text = Strings::of(u"trash.restore_all_confirm"_s, count);
    const bool confirmed =
        co_await trashQuestion(this, DialogTone::warning, icon::undo, Strings::of(u"trash.restore_all"_s), text,
                               Strings::of(u"trash.restore_all"_s), false, u"trashRestoreAllConfirm"_s);
    if (!confirmed || !self)
        co_return;
    const TrashOutcome outcome = co_await m_state->restoreAll(std::move(items));
    if (self)
        trashSnack(this, outcome);
}

} // namespace kv
