/*
 * Collects the window's shortcut rows, shows them as a filterable list and runs that list inside a
 * dialog. The rows are read once, when the dialog is built; after that each change of the filter
 * text regroups the stored lines and rebuilds the list's widgets from nothing. The dialog is a
 * coroutine: it waits for an answer and opens the help page only after the dialog has finished.
 */
#include "features/help/ui/shortcuts_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/help/logic/help_controller.h"
#include "kit/controls/buttons.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_table.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The colours are read from the palette inside the theme callback, not captured, so a change of
// theme restyles a key cap that is already on screen.
QLabel* keycap(const QString& text, QWidget* parent)
{
    auto* cap = new QLabel(text, parent);
    cap->setObjectName(u"shortcutKeycap"_s);
    cap->setTextFormat(Qt::PlainText);
    QFont font = TextStyles::labelMedium();
    font.setBold(true);
    cap->setFont(font);
    followTheme(cap, [cap] {
        const Palette& palette = Palette::current();
        applyStyle(cap, {StyleRule(u"QLabel"_s)
                             .background(palette.surfaceAlt())
                             .border(palette.borderStrong())
                             .radius(6)
                             .padding(u"3px 8px"_s)
                             .color(palette.ink())});
    });
    return cap;
}

} // namespace

// A row is left out when its key is 0 or when its hint is not to be shown; the others keep the
// order of the registry's table.
std::vector<ShortcutLine> shortcutLinesOf(const QObject* context)
{
    std::vector<ShortcutLine> lines;
    for (const Shortcut& row : FeatureRegistry::shortcutRowsOf(context))
        if (row.key != 0 && ShortcutHints::isShown(row.id))
            lines.push_back({row.group, row.keycaps(), row.label()});
    return lines;
}

ShortcutsList::ShortcutsList(std::vector<ShortcutLine> lines, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines))
{
    setObjectName(u"shortcutsList"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"shortcuts-filter"_s);
    m_filter->setPlaceholderText(Strings::of(u"shortcuts.filter_hint"_s));
    m_filter->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_filter->setClearButtonEnabled(true);
    column->addWidget(m_filter);

    auto* note =
        new QLabel(Strings::of(u"shortcuts.platform_mac"_s) + u' ' + Strings::of(u"shortcuts.typing_hint"_s), this);
    note->setObjectName(u"shortcutsNote"_s);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(TextStyles::bodySmall());
    setTextRole(note, PaletteRole::inkMuted);
    column->addWidget(note);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"shortcutsScroll"_s);
    // The body takes the width of the viewport, so with the horizontal bar off long labels wrap
    // instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, Spacing::gap(), 0);
    m_list->setSpacing(0);
    scroll->setWidget(body);
    scroll->setMinimumHeight(320);
    column->addWidget(scroll, 1);
    setFixedWidth(560);

    // Connected once m_list exists, because refill() works on it. The filter starts empty and
    // sends no signal for that, hence the direct call that fills the list the first time.
    connect(m_filter, &QLineEdit::textChanged, this, &ShortcutsList::refill);
    refill();
}

void ShortcutsList::refill()
{
    // takeAt() hands the item over to the caller but not its widget, so both are deleted, the
    // widget first while the item can still name it. Deleting a row also deletes its label and key
    // caps. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Grouping starts from the full m_lines each time, so shortening or clearing the filter brings
    // lines back. The result is stored because shown() returns it.
    m_shown = shortcutGroups(m_lines, m_filter->text(), [](const QString& key) { return Strings::of(key); });
    // m_list was created on the scroll area's body, so this is the parent the new widgets need.
    QWidget* body = m_list->parentWidget();
    if (m_shown.empty()) {
        auto* empty = new QLabel(Strings::of(u"palette.empty"_s), body);
        empty->setObjectName(u"shortcutsEmpty"_s);
        empty->setTextFormat(Qt::PlainText);
        empty->setContentsMargins(16, 16, 16, 16);
        setTextRole(empty, PaletteRole::inkMuted);
        // With no groups the loop below adds nothing, and this message stands alone above the
        // stretch.
        m_list->addWidget(empty);
    }
    for (const ShortcutGroup& group : m_shown) {
        auto* heading = new QLabel(group.heading, body);
        heading->setObjectName(u"shortcutsGroup"_s);
        heading->setTextFormat(Qt::PlainText);
        QFont font = TextStyles::labelMedium();
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        heading->setFont(font);
        heading->setContentsMargins(0, 12, 0, 6);
        setTextRole(heading, PaletteRole::inkMuted);
        m_list->addWidget(heading);
        for (const ShortcutLine& line : group.lines) {
            auto* row = new QWidget(body);
            row->setObjectName(u"shortcutsRow"_s);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 4, 0, 4);
            layout->setSpacing(6);
            auto* label = new QLabel(line.label, row);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setFont(TextStyles::bodyMedium());
            layout->addWidget(label, 1);
            for (const QString& cap : line.caps)
                layout->addWidget(keycap(cap, row));
            m_list->addWidget(row);
        }
    }
    // Takes the spare height, so a short result stays at the top. It is a layout item like the
    // rows, so the next refill removes it and stretches do not pile up.
    m_list->addStretch(1);
}

QCoro::Task<void> showShortcutsDialog(Navigator* navigator, HelpController* help)
{
    // The controller may be destroyed while the dialog is open, so it is held by a guarded pointer
    // and tested again after the wait. The navigator is used without a test and must not be null.
    QPointer<HelpController> controller(help);
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"shortcutsDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon::keyboard, PaletteRole::ink));
    dialog->setTitle(Strings::of(u"shortcuts.title"_s));
    auto* list = new ShortcutsList(shortcutLinesOf(navigator), dialog);
    dialog->setContent(list);
    auto* learn = makeButton(u"shortcuts-learn-more"_s, ButtonVariant::Text, dialog);
    learn->setText(Strings::of(u"help.learn_more"_s));
    learn->setIcon(makeIcon(icon::menuBook, PaletteRole::accent));
    // The button only ends the dialog with the answer "learn"; the page is opened below, once the
    // wait is over.
    QObject::connect(learn, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QVariant(u"learn"_s)); });
    dialog->addAction(learn);
    dialog->addAnswer(Strings::of(u"common.close"_s), u"shortcutsClose"_s, false, QVariant());
    list->filter()->setFocus();
    const std::optional<QVariant> answer =
        co_await navigator->showDialog(dialog, DialogOptions{true, u"shortcuts"_s, false});
    // Closing answers with an empty QVariant, whose text is empty, so it fails this comparison
    // just as a missing answer fails the first test.
    if (answer && answer->toString() == u"learn" && controller)
        controller->openPage(u"getting-started/keyboard-shortcuts"_s);
}

} // namespace kv
