/*
 * Shows a list of text buttons, one per choice, and turns the pressed one into its class string.
 * The constructor makes each button finish the dialog with its own cls, while pick() shows the
 * dialog, suspends until it is answered and unwraps the result.
 */
#include "features/messenger/ui/messenger_class_choice.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

using namespace Qt::StringLiterals;

namespace kv {

using namespace messenger;

MessengerClassChoice::MessengerClassChoice(const std::vector<ClassChoice>& choices, QWidget* parent)
    : AlertDialog(parent)
{
    setObjectName(u"messengerClassChoice"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(u"folder"_s, PaletteRole::accent));
    setTitle(Strings::of(u"messenger.filing_pick"_s));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const Palette& palette = Palette::current();
    for (const ClassChoice& choice : choices) {
        auto* entry = makeButton(u"messengerClass-"_s + choice.cls, ButtonVariant::Text, content);
        entry->setText(choice.text);
        // A list reads from the left; the kit's text buttons centre their label in their own weight.
        applyStyle(entry, {StyleRule()
                               .set(u"text-align", u"left"_s)
                               .fontWeight(choice.bold ? 700 : 400)
                               .color(choice.danger ? palette.error() : palette.ink())});
        const QString cls = choice.cls;
        // The lambda holds its own copy of cls, since choice refers into the caller's vector and
        // the click comes after the constructor has returned.
        connect(entry, &QPushButton::clicked, this, [this, cls] { finish(QVariant(cls)); });
        column->addWidget(entry);
    }
    setContent(content);
    addAnswer(Strings::of(u"messenger.cancel"_s), u"cancel"_s, false, QVariant());
}

// The choices are taken by value so that they live in the coroutine's frame; navigator is only a
// reference and must stay alive until the dialog is answered.
QCoro::Task<std::optional<QString>> MessengerClassChoice::pick(Navigator& navigator, std::vector<ClassChoice> choices)
{
    auto* dialog = new MessengerClassChoice(choices);
    DialogOptions options;
    options.name = u"messengerClassChoice"_s;
    const std::optional<QVariant> answer = co_await navigator.showDialog(dialog, options);
    // Cancel answers with an invalid QVariant, which is not a QString and so gives nullopt.
    // Testing the type, not the text, lets a choice with an empty cls still count as picked.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace kv
