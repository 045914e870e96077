/*
 * Asks whether all pending documents should be booked and later shows what came of it. Both
 * dialogs start from the same neutral shell, get their content and answers, and are awaited
 * through the navigator; without a navigator the question counts as refused and the outcome is not
 * shown. The outcome's content is built separately as a plain widget: a line with the counts,
 * followed by a height-capped list if documents were skipped.
 */
#include "features/documents/ui/book_all_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/documents/logic/document_details_rules.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBookAllContentWidth = 520;
constexpr int kBookAllListMaxHeight = 320;

AlertDialog* bookAllDialog(const char* name)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"description", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"documents.book_all"_s));
    return dialog;
}

// As tall as its list, up to the cap; then it scrolls.
class BookAllSkippedScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The vertical size policy set below is Fixed, so this hint decides the height: with no frame,
    // a list 200 high gives 200 and one 500 high gives 320. Without a widget only the frame
    // counts.
    QSize sizeHint() const override
    {
        const int listHeight = widget() ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), std::min(kBookAllListMaxHeight, listHeight + 2 * frameWidth())};
    }
    // The minimum height equals the hint, so a tight layout cannot squeeze the list; the width may
    // shrink freely.
    QSize minimumSizeHint() const override { return {0, std::min(kBookAllListMaxHeight, sizeHint().height())}; }
};

} // namespace

QCoro::Task<bool> confirmBookAll(Navigator* navigator, std::int64_t count)
{
    if (!navigator)
        co_return false;
    AlertDialog* dialog = bookAllDialog("bookAllConfirm");
    dialog->setContentText(Strings::of(u"documents.book_all_confirm"_s, {{u"count"_s, QString::number(count)}}));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"documents.book_all"_s), u"confirm"_s, true, true);
    DialogOptions options;
    options.name = u"bookAllConfirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // No answer at all, or the false carried by the cancel button, both mean no. The type is
    // checked first because QVariant would also turn other values, such as a non-empty text, into
    // true.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QWidget* bookAllResultContent(const BookAllResult& result)
{
    auto* content = new QWidget;
    content->setObjectName(u"bookAllResultContent"_s);
    content->setFixedWidth(kBookAllContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The number booked selects the plural form; the number skipped is only filled into the text.
    column->addWidget(styledLabel(Strings::plural(u"documents.book_all_result"_s, result.booked,
                                                  {{u"booked"_s, QString::number(result.booked)},
                                                   {u"skipped"_s, QString::number(result.skipped)}}),
                                  TextStyles::bodyMedium(),
                                  {.name = u"bookAllCounts"_s, .wrap = true, .parent = content}));
    // The list itself decides, not the skipped count, so a heading never stands above an empty
    // list.
    if (result.skippedDocuments.empty())
        return content;

    QFont titleFont = TextStyles::bodyMedium();
    titleFont.setWeight(QFont::DemiBold);
    column->addWidget(styledLabel(Strings::of(u"documents.book_all_skipped_title"_s), titleFont,
                                  {.name = u"bookAllSkippedTitle"_s, .wrap = true, .parent = content}));
    auto* list = new QWidget;
    list->setObjectName(u"bookAllSkippedList"_s);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 12, 0);
    rows->setSpacing(4);
    bool first = true;
    for (const SkippedDocument& skipped : result.skippedDocuments) {
        // Lines go between rows only: three documents get two.
        if (!first)
            rows->addWidget(new Hairline(list));
        first = false;
        rows->addWidget(styledLabel(docdetails::skippedLine(skipped), TextStyles::bodySmall(),
                                    {.name = u"skippedRow"_s, .wrap = true, .parent = list}));
    }
    auto* scroll = new BookAllSkippedScroll(content);
    scroll->setObjectName(u"bookAllSkippedScroll"_s);
    // The list takes the viewport's width, so long rows wrap; with the horizontal bar off, wider
    // text could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long lists must be seen to scroll.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the list and switches its background fill on, so the call
    // that switches it off must come after this one.
    scroll->setWidget(list);
    // The scroll area fills what it holds with the window colour; the dialog's card shows through.
    list->setAutoFillBackground(false);
    column->addWidget(scroll);
    return content;
}

QCoro::Task<void> showBookAllResult(Navigator* navigator, BookAllResult result)
{
    if (!navigator)
        co_return;
    AlertDialog* dialog = bookAllDialog("bookAllResult");
    // The content is complete before the wait begins; which way the dialog is closed makes no
    // difference.
    dialog->setContent(bookAllResultContent(result));
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, true, true);
    DialogOptions options;
    options.name = u"bookAllResult"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
