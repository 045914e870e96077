/*
 * Lets the user list, add, rename and delete a company's third-party categories in a dialog, and
 * tells the caller whether something may have changed. The panel's requests all pass through
 * run(), which takes a call returning the full list, stores that list and redraws. Renaming and
 * deleting first ask in a second dialog, then hand their call to run(). While a request is pending
 * m_busy turns the add, rename and delete buttons off. The panel's coroutines that go on after an
 * await check first that the panel still exists.
 */
#include "features/third_parties/ui/third_party_categories_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "features/third_parties/logic/third_party_category_rules.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/third_parties.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/screen_action.h"

namespace kv {

namespace {
constexpr int kCategoryListHeight = 320; // the categories' list scrolls past this height
} // namespace

using namespace Qt::StringLiterals;

namespace {

QString catText(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

} // namespace

// Asks for a name and returns it as categoryName() gives it, or nothing when the dialog ends with
// an answer other than Save.
QCoro::Task<std::optional<QString>> askCategoryName(QWidget* over, QString title, QString hint, QString initial)
{
    auto* dialog = new AlertDialog();
    dialog->setObjectName(u"catNameDialog"_s);
    dialog->setTitle(title);
    auto* edit = new QLineEdit(initial, dialog);
    edit->setObjectName(u"catNameField"_s);
    edit->setMaxLength(kCategoryNameLimit);
    edit->setPlaceholderText(hint.isEmpty() ? catText(u"cat.new_hint"_s) : hint);
    dialog->setContent(edit);
    dialog->addAnswer(catText(u"cat.cancel"_s), u"catNameCancel"_s, false, false);
    QPushButton* save = dialog->addAnswer(catText(u"cat.save"_s), u"catNameSave"_s, true, true);
    // Enter clicks Save, so both ways of confirming give the same answer.
    QObject::connect(edit, &QLineEdit::returnPressed, save, &QPushButton::click);
    // The field belongs to the dialog and may be gone once the answer is in, so the text is
    // mirrored outside it. Starting from the initial name matters: the field was filled before the
    // signal was connected, and saving without typing must still return that name.
    auto typed = std::make_shared<QString>(initial);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [typed](const QString& text) { *typed = text; });
    edit->setFocus();
    const QVariant answer = co_await askOver(over, dialog);
    if (answer != QVariant(true))
        co_return std::nullopt;
    co_return categoryName(*typed);
}

QCoro::Task<bool> showThirdPartyCategoriesDialog(QWidget* context, ApiClient& api, DossierToken companyToken)
{
    auto* dialog = new AlertDialog();
    dialog->setObjectName(u"catDialog"_s);
    dialog->setIcon(makeIcon(u"label", PaletteRole::accent));
    dialog->setTitle(catText(u"cat.manage_title"_s));
    auto* panel = new ThirdPartyCategoriesPanel(api, std::move(companyToken), dialog);
    dialog->setContent(panel);
    dialog->addAnswer(catText(u"common.close"_s), u"catClose"_s, false, true);
    QPointer<ThirdPartyCategoriesPanel> watched(panel);
    // The panel goes with the dialog: what it changed is read as it closes.
    auto changed = std::make_shared<bool>(false);
    // settled() is emitted at the end of a request, after the panel has updated its own flag, so
    // the shared copy holds the latest state when the dialog closes.
    QObject::connect(panel, &ThirdPartyCategoriesPanel::settled, panel,
                     [changed, watched] { *changed = watched && watched->changed(); });
    co_await askOver(context, dialog);
    co_return *changed;
}

// Builds the panel, draws it without a list, then starts the first read. The api is held by
// reference and must outlive the panel.
ThirdPartyCategoriesPanel::ThirdPartyCategoriesPanel(ApiClient& api, DossierToken companyToken, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken))
{
    setObjectName(u"catPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* addRow = new QHBoxLayout();
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"catName"_s);
    m_name->setMaxLength(kCategoryNameLimit);
    m_name->setPlaceholderText(catText(u"cat.new_hint"_s));
    // Enter does what the button does, and nothing while the button is off: a second call
    // could otherwise answer last with an older list.
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (m_add->isEnabled())
            launch(add(), u"category add"_s);
    });
    addRow->addWidget(m_name, 1);
    m_add = makeButton(u"catAdd"_s, ButtonVariant::Filled, this);
    m_add->setText(catText(u"cat.add"_s));
    connect(m_add, &QPushButton::clicked, this, [this] { launch(add(), u"category add"_s); });
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(u"catError"_s);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    setTextTone(m_errorLabel, TextTone::error);
    column->addWidget(m_errorLabel);
    auto* scroll = new QScrollArea(this);
    // The dialog is placed while the list is still loading: the list keeps room for its rows
    // rather than the one-row strip an empty list measures.
    scroll->setMinimumHeight(kCategoryListHeight);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // The dialog's greatest width less its inset on both sides: the panel asks for all the room
    // the dialog can give, and no more.
    setMinimumWidth(Widths::dialogMax - 2 * Insets::dialogH);
    redraw();
    // The call carries its own token and a pointer to the api, so it does not refer back to the
    // panel. Passing false marks it as a read, which leaves m_changed as it was.
    Call load = [api = &m_api, token = m_token]() { return api->thirdParties().thirdPartyCategories(token); };
    launch(run(std::move(load), false), u"categories"_s);
}

// Runs one request and shows its outcome. `change` tells a write from a read: it selects the
// action kind and decides whether success sets m_changed. On failure the earlier list stays and
// only the message is new.
QCoro::Task<void> ThirdPartyCategoriesPanel::run(Call call, bool change)
{
    QPointer<ThirdPartyCategoriesPanel> self(this);
    m_error.clear();
    std::optional<std::vector<ThirdPartyCategory>> list;
    // Only switching on redraws here, to turn the buttons off. The redraw for switching off is
    // left to the end of run(), when the new list or the message is in place, so the rows are not
    // rebuilt twice.
    BusySwitch busy = [this](bool on) {
        m_busy = on;
        if (on)
            redraw();
    };
    ActionStep step = [&]() -> QCoro::Task<void> { list = co_await call(); };
    const ActionResult outcome =
        co_await runAction(this, std::move(busy), std::move(step), change ? ActionKind::write : ActionKind::read);
    if (!self)
        co_return;
    if (list) {
        m_categories = std::move(*list);
        // Once set, the flag stays set: a later read, or a change that fails, does not undo what
        // an earlier change reported.
        m_changed = m_changed || change;
    } else {
        m_error = outcome.message;
    }
    if (change && outcome.unsure()) {
        // The change may have been made: the list is read again and the form the sheet opened
        // from will take it.
        m_changed = true;
        // The message is saved because the nested run() clears m_error at its start. That nested
        // call is a read, so it cannot come back into this branch, and its settled() already
        // reports m_changed as true.
        const QString why = outcome.message;
        Call reread = [api = &m_api, token = m_token]() { return api->thirdParties().thirdPartyCategories(token); };
        co_await run(std::move(reread), false);
        // The second request was another wait in which the panel may have been destroyed, so the
        // pointer is tested again.
        if (!self)
            co_return;
        // The reason for the failed change is put back over whatever the read left, and the redraw
        // shows it next to the fresh list.
        m_error = why;
        redraw();
        co_return;
    }
    redraw();
    Q_EMIT settled();
}

QCoro::Task<void> ThirdPartyCategoriesPanel::add()
{
    const std::optional<QString> name = categoryName(m_name->text());
    // A text that categoryName() turns down sends nothing, and neither does a press while another
    // request is pending; the field keeps its text in both cases.
    if (!name || m_busy)
        co_return;
    m_name->clear();
    Call call = [api = &m_api, token = m_token, n = *name]() {
        return api->dossierRecords().createThirdPartyCategory(token, n);
    };
    co_await run(std::move(call), true);
}

// The category is taken by value because the list it came from can be replaced while the dialog is
// open.
QCoro::Task<void> ThirdPartyCategoriesPanel::rename(ThirdPartyCategory category)
{
    QPointer<ThirdPartyCategoriesPanel> self(this);
    const std::optional<QString> name =
        co_await askCategoryName(this, catText(u"cat.rename"_s), catText(u"cat.rename_hint"_s), category.name);
    // Cancelling, a refused name and an unchanged name all end here without a request.
    if (!self || !name || *name == category.name)
        co_return;
    Call call = [api = &m_api, token = m_token, from = category.name, to = *name]() {
        return api->thirdParties().renameThirdPartyCategory(token, from, to);
    };
    co_await run(std::move(call), true);
}

// Deletes after a confirmation that states how many parties use the category: 3 customers and 2
// suppliers are shown as 5.
QCoro::Task<void> ThirdPartyCategoriesPanel::remove(ThirdPartyCategory category)
{
    QPointer<ThirdPartyCategoriesPanel> self(this);
    auto* confirm = new AlertDialog();
    confirm->setObjectName(u"catDeleteConfirm"_s);
    confirm->setContentText(
        catText(u"cat.delete_confirm"_s,
                {{u"name"_s, category.name}, {u"n"_s, QString::number(category.customers + category.suppliers)}}));
    confirm->addAnswer(catText(u"cat.cancel"_s), u"catDeleteCancel"_s, false, false);
    confirm->addAnswer(catText(u"cat.delete"_s), u"catDeleteYes"_s, true, true);
    const QVariant answer = co_await askOver(this, confirm);
    if (!self || answer != QVariant(true))
        co_return;
    Call call = [api = &m_api, token = m_token, name = category.name]() {
        return api->thirdParties().deleteThirdPartyCategory(token, name);
    };
    co_await run(std::move(call), true);
}

void ThirdPartyCategoriesPanel::redraw()
{
    // The rows are made again at each step of a call: the keyboard keeps its place in them.
    // While the call runs their buttons refuse it, and the place is held for the answer's rows;
    // a row deleted hands it to the same button of the row taking its place, or of the row now
    // last. The old button lets go first, or hiding it would hand the keyboard to the name field.
    QWidget* rowsBox = m_rows->parentWidget();
    QWidget* focused = QApplication::focusWidget();
    FocusPath place = m_focus.capture(rowsBox);
    if (!place.isEmpty() && focused && rowsBox->isAncestorOf(focused))
        focused->clearFocus();
    // restore() takes `place` by move, so a copy is kept for the second attempt below, made only
    // when no widget has the focus after the first.
    const FocusPath nearby = place;
    fillRows();
    m_focus.restore(std::move(place), rowsBox);
    if (!nearby.isEmpty() && !QApplication::focusWidget())
        nearby.restoreNear(rowsBox);
}

void ThirdPartyCategoriesPanel::fillRows()
{
    m_add->setEnabled(!m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    clearLayout(m_rows);
    // No list yet is different from an empty one: before the first answer the area stays blank,
    // and the "empty" text appears only for a list that was read and has no entries.
    if (!m_categories) {
        m_rows->addStretch(1);
        return;
    }
    if (m_categories->empty()) {
        auto* empty = new QLabel(catText(u"cat.empty"_s), this);
        empty->setObjectName(u"catEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        m_rows->addWidget(empty);
    }
    // The paging decides how many of the categories get a row, and m_shown keeps that number for
    // the count of rows left at the end.
    m_shown = m_paging.shown(int(m_categories->size()));
    for (int i = 0; i < m_shown; ++i) {
        const ThirdPartyCategory& category = (*m_categories)[std::size_t(i)];
        auto* row = new QWidget(this);
        row->setObjectName(u"catRow"_s);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        auto* name = new QLabel(category.name, row);
        // Names are free text, so they are shown literally: one containing "<b>" appears as typed
        // and is not read as markup.
        name->setTextFormat(Qt::PlainText);
        name->setFont(TextStyles::labelLarge());
        texts->addWidget(name);
        auto* count = new QLabel(catText(u"cat.count"_s, {{u"c"_s, QString::number(category.customers)},
                                                          {u"s"_s, QString::number(category.suppliers)}}),
                                 row);
        setTextTone(count, TextTone::muted);
        texts->addWidget(count);
        layout->addLayout(texts, 1);
        auto* edit = new QToolButton(row);
        edit->setObjectName(u"catRename"_s);
        edit->setIcon(makeIcon(u"edit", PaletteRole::ink));
        edit->setToolTip(catText(u"cat.rename"_s));
        edit->setEnabled(!m_busy);
        // The handler copies the category. The reference above points into m_categories, which the
        // next answer replaces, while the button may be pressed long after this loop.
        connect(edit, &QToolButton::clicked, this,
                [this, category] { launch(rename(category), u"category rename"_s); });
        layout->addWidget(edit);
        auto* bin = new QToolButton(row);
        bin->setObjectName(u"catDelete"_s);
        bin->setIcon(makeIcon(u"delete_outline", toneColour(Tone::red)));
        bin->setToolTip(catText(u"cat.delete"_s));
        bin->setEnabled(!m_busy);
        connect(bin, &QToolButton::clicked, this, [this, category] { launch(remove(category), u"category delete"_s); });
        layout->addWidget(bin);
        m_rows->addWidget(row);
    }
    QPushButton* more = makeShowMoreButton(u"catMore"_s, this);
    // Showing more needs no request: the full list is already here, so raising the paging and
    // redrawing is enough.
    connect(more, &QPushButton::clicked, this, [this] {
        m_paging.more();
        redraw();
    });
    m_rows->addWidget(more, 0, Qt::AlignLeft);
    // The button is told how many categories have no row yet: with 120 in the list and 50 shown,
    // that is 70.
    showRowsLeft(more, int(m_categories->size()) - m_shown);
    m_rows->addStretch(1);
}

} // namespace kv
