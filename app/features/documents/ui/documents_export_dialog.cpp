/*
 * Asks for an export format and gives back its code. A dialog is filled with optional summary
 * lines and one clickable row per format; a row finishes it with its code as a string, while
 * cancel finishes it with an empty variant. The shared coroutine shows the dialog and turns
 * whatever is not a string into "no choice". The filtered export and the selected ZIP differ in
 * their formats, their texts and whether the rows can be off.
 */
#include "features/documents/ui/documents_export_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "features/documents/logic/documents_export_rules.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// In pixels, like the sizes below. The fixed width gives the wrapping labels a known line length,
// so their height can be worked out.
constexpr int kExportContentWidth = 440;
constexpr int kExportIconSize = 18;
constexpr int kExportChevronSize = 16;
constexpr int kExportRowGap = 6;
constexpr int kExportRowRadius = 8;
constexpr int kExportRowPadding = 12;

QLabel* exportGlyph(QStringView name, int size, QWidget* parent)
{
    auto* glyph = new QLabel(parent);
    glyph->setFixedSize(size, size);
    setIconPixmap(glyph, name, PaletteRole::inkMuted, size);
    // Lets the mouse through to the row, which is the button; the picture takes no clicks of its
    // own.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    return glyph;
}

// The dialog's content: its text lines, then one row per format; a row closes the dialog with
// its code unless the rows are off.
QWidget* exportChoiceContent(AlertDialog* dialog, const std::vector<docexport::ExportFormat>& formats,
                             const QStringList& lines, bool warnNone, bool rowsEnabled)
{
    // Created without a parent; both makers hand it to the dialog with setContent.
    auto* content = new QWidget;
    content->setObjectName(u"exportChoiceContent"_s);
    content->setFixedWidth(kExportContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const QString& line : lines)
        column->addWidget(
            styledLabel(line, TextStyles::bodyMedium(), {.name = u"exportSummary"_s, .wrap = true, .parent = content}));
    if (warnNone) {
        column->addSpacing(6);
        QLabel* none = styledLabel(Strings::of(u"flt.export_none"_s), TextStyles::bodySmall(),
                                   {.name = u"exportNone"_s, .wrap = true, .parent = content});
        setTextColour(none, roleColour(ThemeHub::instance().palette(), PaletteRole::warning));
        column->addWidget(none);
    }
    // The heading only separates the summary from the rows. The ZIP dialog passes no lines, so its
    // rows start at the top.
    if (!lines.isEmpty()) {
        column->addSpacing(14);
        QFont labelFont = TextStyles::bodyMedium();
        labelFont.setWeight(QFont::DemiBold);
        column->addWidget(styledLabel(Strings::of(u"flt.export_choose"_s), labelFont,
                                      {.name = u"exportChoose"_s, .wrap = true, .parent = content}));
        column->addSpacing(8);
    }
    // The gap goes between rows and not before the first: three formats get two gaps.
    bool first = true;
    for (const docexport::ExportFormat& format : formats) {
        if (!first)
            column->addSpacing(kExportRowGap);
        first = false;
        auto* row = new ExportOptionRow(format, content);
        // A disabled button emits no clicked signal, so rows that are off cannot finish the
        // dialog.
        row->setEnabled(rowsEnabled);
        // The code is captured by value because the loop's reference is gone by the time of the
        // click. It must reach the variant as a QString, the one type runExportChoice accepts.
        QObject::connect(row, &QAbstractButton::clicked, dialog,
                         [dialog, code = format.code] { dialog->finish(QVariant(code)); });
        column->addWidget(row);
    }
    return content;
}

AlertDialog* exportChoiceDialog(const QString& name, const QString& title)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"download", PaletteRole::accent));
    dialog->setTitle(title);
    return dialog;
}

QCoro::Task<std::optional<QString>> runExportChoice(Navigator* navigator, AlertDialog* dialog)
{
    // The empty variant marks cancel: its type is not QString, so it becomes nullopt below.
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"exportCancel"_s, false, QVariant());
    DialogOptions options;
    options.name = dialog->objectName();
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Covers a dialog closed without an answer as well as cancel. The test is on the type, not the
    // content, so an empty string would still count as a choice.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return std::optional<QString>(answer->toString());
}

} // namespace

ExportOptionRow::ExportOptionRow(const docexport::ExportFormat& format, QWidget* parent)
    : QAbstractButton(parent), m_format(format.code)
{
    // The code is part of the name, so each format's row can be found on its own.
    setObjectName(u"exportFormat_"_s + format.code);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // The button's own text is not painted, since paintEvent draws only the box. It is kept as the
    // one source for the accessible name and the title label.
    setText(Strings::of(format.titleKey));
    setAccessibleName(text());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kExportRowPadding, 10, kExportRowPadding, 10);
    row->setSpacing(12);
    row->addWidget(exportGlyph(format.icon, kExportIconSize, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont titleFont = TextStyles::bodyMedium();
    titleFont.setWeight(QFont::DemiBold);
    QLabel* title = styledLabel(text(), titleFont, {.name = u"exportFormatTitle"_s, .wrap = true, .parent = this});
    QLabel* hint = styledLabel(Strings::of(format.hintKey), TextStyles::bodySmall(),
                               {.name = u"exportFormatHint"_s, .wrap = true, .parent = this});
    setTextTone(hint, TextTone::muted);
    for (QLabel* label : {title, hint}) {
        // The labels cover most of the row; this way hover and clicks on them belong to the
        // button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    // The stretch gives the texts all spare width and so keeps the chevron at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(exportGlyph(u"chevron_right", kExportChevronSize, this), 0, Qt::AlignVCenter);
}

void ExportOptionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = ThemeHub::instance().palette();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kExportRowRadius, kExportRowRadius);
    // Hover and keyboard focus share the soft fill, but only focus also changes the border below.
    // A disabled row gets no fill even under the pointer.
    if (isEnabled() && (underMouse() || hasFocus()))
        painter.fillPath(box, roleColour(palette, PaletteRole::accentSoft));
    painter.setPen(QPen(roleColour(palette, hasFocus() ? PaletteRole::accent : PaletteRole::border), 1));
    painter.drawPath(box);
}

AlertDialog* makeFilteredExportDialog(std::int64_t count, const QString& summary)
{
    AlertDialog* dialog = exportChoiceDialog(u"documentsExport"_s, Strings::of(u"flt.export_title"_s));
    // The count is used twice: as a number to pick the plural form, and as text for the
    // placeholder. The summary fills the "period" slot.
    const QString line =
        Strings::plural(u"flt.export_summary"_s, count, {{u"count"_s, QString::number(count)}, {u"period"_s, summary}});
    // The last two arguments are opposites: a count of 0 shows the warning and turns the rows off,
    // a count of 12 hides it and leaves them on.
    QWidget* content = exportChoiceContent(dialog, docexport::filteredFormats(), {line}, count == 0, count != 0);
    if (count == 0) {
        // Drawn at half strength: there is nothing to export.
        for (auto* row : content->findChildren<ExportOptionRow*>()) {
            // One effect per row, because an effect can be installed on just one widget at a time
            // and sharing it would fade only the last row. The row owns its effect.
            auto* fade = new QGraphicsOpacityEffect(row);
            fade->setOpacity(0.5);
            row->setGraphicsEffect(fade);
        }
    }
    dialog->setContent(content);
    return dialog;
}

AlertDialog* makeSelectedZipDialog()
{
    AlertDialog* dialog = exportChoiceDialog(u"selectedZipExport"_s, Strings::of(u"documents.export_choose"_s));
    // No summary, no warning and rows always on: this dialog is not given a count, so it has no
    // empty case.
    dialog->setContent(exportChoiceContent(dialog, docexport::selectedZipFormats(), {}, false, true));
    return dialog;
}

QCoro::Task<std::optional<QString>> chooseFilteredExportFormat(Navigator* navigator, std::int64_t count,
                                                               QString summary)
{
    // Checked before the dialog is made: it has no parent yet, and without a navigator nothing
    // would take it over.
    if (!navigator)
        co_return std::nullopt;
    // Built from the count and summary as they were at the call; later changes of the filter do
    // not reach an open dialog.
    AlertDialog* dialog = makeFilteredExportDialog(count, summary);
    const std::optional<QString> chosen = co_await runExportChoice(navigator, dialog);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> chooseSelectedZipFormat(Navigator* navigator)
{
    // The caller gets the same nullopt as for a cancelled dialog and cannot tell the two apart.
    if (!navigator)
        co_return std::nullopt;
    AlertDialog* dialog = makeSelectedZipDialog();
    const std::optional<QString> chosen = co_await runExportChoice(navigator, dialog);
    co_return chosen;
}

} // namespace kv
