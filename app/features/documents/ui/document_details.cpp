/*
 * Builds the unfolded view of one document as a column of sections, all of it during construction.
 * The section methods create widgets owned by the panel and fill them from the stored document and
 * from plain values worked out by the docdetails rules, which decide what is shown, pressable or
 * enabled. Click handlers capture a pointer to the shared DocumentActions and copies of the data
 * they need, not the panel, so the actions object has to outlive the widgets. Nothing here listens
 * to the documents state: a busy document or a running action appears as it stood at build time.
 * Theme changes do reach the colours painted by hand and the warning text.
 */
#include "features/documents/ui/document_details.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/documents/logic/document_details_rules.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/duplicate_section.h"
#include "features/documents/ui/third_party_warning.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/account_picker.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Minimum widths of the columns that do not stretch: 110 + 60 + 16 + 10 = 196 pixels. In a table
// 856 pixels wide, 660 remain for the three text columns, shared 4 : 3 : 4 as 240, 180 and 240,
// unless a text needs more.
constexpr int kDetailsNetWidth = 110;
constexpr int kDetailsVatWidth = 60;
constexpr int kDetailsRecordedGap = 16;
constexpr int kDetailsAccountGap = 10;
constexpr int kDetailsPickerPanelWidth = 460;
constexpr int kDetailsChipSpacing = 6;
constexpr int kDetailsChipHeight = 28;
constexpr int kDetailsChipMaxWidth = 280;
constexpr int kDetailsSmallIcon = 16;

// A label drawn in one fixed colour (amber, violet, green), the same in every theme.
QLabel* detailsColouredLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                             const char* name = nullptr)
{
    // A null name is allowed: fromLatin1 turns it into a null string, so the label simply gets an
    // empty object name.
    QLabel* label = styledLabel(text, font, {.name = QString::fromLatin1(name), .parent = parent});
    // The palette is copied, changed in one role and set back, so the label keeps its other
    // colours.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    setTextColour(label, colour);
    return label;
}

// A small icon drawn as a fixed picture. The pixmap is rendered once, here, so it does not follow
// a later change of theme or screen.
QLabel* detailsIcon(QStringView name, const QIcon& icon, const QString& tooltip, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name.toString());
    // Rendering at the parent's pixel ratio keeps the icon sharp: at a ratio of 2.0 the pixmap
    // holds 32 x 32 device pixels and still covers 16 x 16 logical ones. Without a parent the
    // ratio is 1.0.
    label->setPixmap(
        icon.pixmap(QSize(kDetailsSmallIcon, kDetailsSmallIcon), parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(kDetailsSmallIcon, kDetailsSmallIcon);
    if (!tooltip.isEmpty())
        label->setToolTip(tooltip);
    return label;
}

QPushButton* detailsTextButton(const char* name, const QString& label, const QIcon& icon, QWidget* parent)
{
    QPushButton* button = makeButton(QString::fromLatin1(name), ButtonVariant::Text, parent);
    button->setText(label);
    // A null icon leaves the button with its text alone and its icon size untouched.
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(IconSizes::button, IconSizes::button));
    }
    return button;
}

QString fileIconName(docdetails::FileIcon icon)
{
    // The plain file case breaks out to the final return, which also gives a name to a value
    // outside the enum. With no default branch, the compiler can warn when a new kind of file is
    // not handled.
    switch (icon) {
    case docdetails::FileIcon::pdf:
        return u"picture_as_pdf"_s;
    case docdetails::FileIcon::image:
        return u"image"_s;
    case docdetails::FileIcon::file:
        break;
    }
    return u"insert_drive_file"_s;
}

// The tinted box of the warning about the third party.
class DetailsWarningBox : public QWidget {
public:
    explicit DetailsWarningBox(QWidget* parent) : QWidget(parent)
    {
        // The paint reads the palette afresh each time, so asking for a repaint is all a theme
        // change needs. Naming the box as the receiver ends the connection with it.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // Paints only the background, a 12 % tint of the warning colour over whatever lies behind. The
    // icon and the text are child widgets and appear on top of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(ThemeHub::instance().palette().warning(), 0.12));
        p.drawRoundedRect(QRectF(rect()), Radii::control, Radii::control);
    }
};

} // namespace

// ---- chips ------------------------------------------------------------------------------------

DetailsChip::DetailsChip(Look look, QIcon icon, QString label, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_icon(std::move(icon)), m_label(std::move(label))
{
    // Maximum makes sizeHint the upper limit of the width: in a narrow place the chip may shrink
    // towards minimumSizeHint, but it never stretches to fill a line. The height stays fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFont(TextStyles::bodySmall());
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

// Sets how the chip looks and whether Tab reaches it, nothing more. The button underneath still
// emits clicked(), so a handler is connected only for a chip that is pressable, as filesRow and
// linksSection do.
void DetailsChip::setPressable(bool on)
{
    m_pressable = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

// The width is 8 of left padding, a 16 pixel icon, a gap of 6, the text and 10 of right padding. A
// text of 100 pixels gives 140; from 240 pixels of text on, the cap of 280 holds and the paint
// shortens the label. These numbers are repeated in paintEvent and must change together with it.
QSize DetailsChip::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(m_label);
    return {std::min(kDetailsChipMaxWidth, 8 + kDetailsSmallIcon + 6 + text + 10), kDetailsChipHeight};
}

void DetailsChip::changeEvent(QEvent* event)
{
    // The style sheet may give the chip its font after the layout measured it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

// 8 + 16 + 6 + 24 = 54 pixels. After the right padding of 10 the text keeps 14, room for little
// more than an ellipsis.
QSize DetailsChip::minimumSizeHint() const { return {8 + kDetailsSmallIcon + 6 + 24, kDetailsChipHeight}; }

void DetailsChip::paintEvent(QPaintEvent*)
{
    const Palette& pal = ThemeHub::instance().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the box in by half a pixel centres the 1 pixel outline on whole pixels; on the plain
    // rectangle it would be smeared over two and cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_look == Look::link) {
        p.setPen(Qt::NoPen);
        QColor fill = pal.accent();
        // An alpha of 26 out of 255 is about 10 %, so the surface behind a link chip shows
        // through.
        fill.setAlpha(26);
        p.setBrush(fill);
    } else {
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surfaceAlt());
    }
    // Comes after the choice of look because it replaces the pen set there: a pressable chip under
    // the mouse or with the focus gets an accent outline, whether it had a border or none.
    if (m_pressable && (underMouse() || hasFocus()))
        p.setPen(QPen(pal.accent(), 1));
    p.drawRoundedRect(box, Radii::badge, Radii::badge);
    const int iconTop = (height() - kDetailsSmallIcon) / 2;
    m_icon.paint(&p, QRect(8, iconTop, kDetailsSmallIcon, kDetailsSmallIcon));
    p.setPen(pal.ink());
    p.setFont(font());
    // The text starts at 30 and stops 10 before the right edge, so a chip of 140 pixels leaves
    // exactly the 100 that sizeHint counted for its label.
    const QRect textBox(8 + kDetailsSmallIcon + 6, 0, width() - (8 + kDetailsSmallIcon + 6) - 10, height());
    // A label that fits is drawn whole: eliding measures more tightly than the layout did.
    const bool fits = fontMetrics().horizontalAdvance(m_label) <= textBox.width();
    // TextDontClip lets a glyph reach slightly past the measured width without being cut off.
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
               fits ? m_label : fontMetrics().elidedText(m_label, Qt::ElideRight, textBox.width()));
}

// ---- the panel -------------------------------------------------------------------------------

DocumentDetails::DocumentDetails(DocumentActions& actions, ImportedDocument document, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_document(std::move(document))
{
    // The initialiser list has already moved the argument into m_document, so everything from here
    // on, section methods included, must read the member.
    setObjectName(u"documentDetails"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(linesTable());
    // Sections without content are left out altogether instead of added empty, so the column shows
    // no title without chips and no doubled spacing.
    if (!m_document.files.empty())
        column->addWidget(filesRow());
    if (!m_document.links.empty())
        column->addWidget(linksSection());
    // The duplicates section may come back null, which means there is nothing to place.
    if (QWidget* duplicates = duplicatesSection())
        column->addWidget(duplicates);
    if (m_document.thirdPartyWarning)
        column->addWidget(warningLine());
    for (const QString& trace : m_document.accountantTrace) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(detailsIcon(u"traceIcon", makeIcon(u"how_to_reg", PaletteRole::accent), {}, this));
        row->addWidget(styledLabel(trace, TextStyles::bodySmall(), {.name = u"traceLine"_s, .parent = this}), 1);
        column->addLayout(row);
    }
    column->addWidget(footer());
    // In a taller place (the sheet) the sections stay together at the top.
    column->addStretch(1);
}

// Lays out the table in one grid so the columns line up across lines: headings in row 0, a rule in
// row 1 and the document's lines from row 2. Columns 3 and 5 are gaps that stay empty, which is
// why the cells go to columns 0, 1, 2, 4 and 6.
QWidget* DocumentDetails::linesTable()
{
    auto* table = new QWidget(this);
    table->setObjectName(u"linesTable"_s);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    // Label, net, VAT, gap, recorded account, gap, account: the three texts share what is left
    // in the ratio 4 : 3 : 4.
    grid->setColumnStretch(0, 4);
    grid->setColumnMinimumWidth(1, kDetailsNetWidth);
    grid->setColumnMinimumWidth(2, kDetailsVatWidth);
    grid->setColumnMinimumWidth(3, kDetailsRecordedGap);
    grid->setColumnStretch(4, 3);
    grid->setColumnMinimumWidth(5, kDetailsAccountGap);
    grid->setColumnStretch(6, 4);

    const QFont headFont = TextStyles::labelSmall();
    auto head = [&](const QString& key, int col, Qt::Alignment align) {
        QLabel* label = styledLabel(Strings::of(key), headFont, {.parent = table});
        setTextTone(label, TextTone::muted);
        grid->addWidget(label, 0, col, align | Qt::AlignVCenter);
    };
    head(u"invoice.label"_s, 0, Qt::AlignLeft);
    head(u"documents.net"_s, 1, Qt::AlignRight);
    head(u"documents.vat"_s, 2, Qt::AlignRight);
    head(u"documents.col_shop_account"_s, 4, Qt::AlignLeft);
    head(u"documents.col_account"_s, 6, Qt::AlignLeft);
    grid->addWidget(new Hairline(table), 1, 0, 1, 7);

    // Read once, so every line of the table is formatted in the same way.
    const docdetails::AmountFormat amounts = docdetails::AmountFormat::current();
    const AccountChart& accounts = m_actions.state().accounts();
    int row = 2;
    for (const ImportedDocumentLine& line : m_document.lines) {
        // All decisions about a line, such as whether its account is a text or a picker, are made
        // in this call. The code below only turns the result into widgets.
        const docdetails::LineRow texts = docdetails::lineRow(m_document, line, accounts.accounts(), amounts);

        auto* described = new QWidget(table);
        described->setObjectName(u"lineRow"_s);
        auto* stack = new QVBoxLayout(described);
        // The 8 pixels on the right keep a long wrapped description away from the net amount, as
        // the grid itself has no horizontal spacing.
        stack->setContentsMargins(0, 0, 8, 0);
        stack->setSpacing(1);
        QLabel* description = styledLabel(texts.description, TextStyles::bodyMedium(),
                                          {.name = u"lineDescription"_s, .parent = described});
        description->setWordWrap(true);
        stack->addWidget(description);
        QLabel* qtyPrice =
            styledLabel(texts.qtyPrice, TextStyles::bodySmall(), {.name = u"lineQtyPrice"_s, .parent = described});
        setTextTone(qtyPrice, TextTone::muted);
        stack->addWidget(qtyPrice);
        grid->addWidget(described, row, 0, Qt::AlignTop);

        grid->addWidget(styledLabel(texts.net, TextStyles::amount(), {.name = u"lineNet"_s, .parent = table}), row, 1,
                        Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(
            styledLabel(texts.taxRate, TextStyles::bodySmall(), {.name = u"lineTaxRate"_s, .parent = table}), row, 2,
            Qt::AlignRight | Qt::AlignTop);
        // A missing recorded account stands out in amber, while one that is present keeps the
        // normal text colour. Both carry the same object name, so they can be looked up alike.
        QLabel* recorded = texts.recordedMissing ? detailsColouredLabel(texts.recorded, TextStyles::bodySmall(),
                                                                        toneColour(Tone::amber), table, "lineRecorded")
                                                 : styledLabel(texts.recorded, TextStyles::bodySmall(),
                                                               {.name = u"lineRecorded"_s, .parent = table});
        recorded->setWordWrap(true);
        grid->addWidget(recorded, row, 4, Qt::AlignTop);

        if (texts.accountIsText) {
            QLabel* account =
                styledLabel(texts.accountText, TextStyles::bodySmall(), {.name = u"lineAccount"_s, .parent = table});
            account->setWordWrap(true);
            grid->addWidget(account, row, 6, Qt::AlignTop);
        } else {
            auto* cell = new QWidget(table);
            auto* cellRow = new QHBoxLayout(cell);
            cellRow->setContentsMargins(0, 0, 0, 0);
            cellRow->setSpacing(6);
            // Stays empty when the line has no account to start from, and the picker then opens
            // without a value.
            std::optional<AccountRef> value;
            if (texts.pickerValue)
                value = AccountRef{texts.pickerValue->id, texts.pickerValue->number, texts.pickerValue->label};
            DocumentActions* actions = &m_actions;
            // The choice handler works on copies of the document and the line, because this panel
            // may be rebuilt, and its members gone, while a correction is still under way.
            const ImportedDocument document = m_document;
            auto* picker = new AccountPicker(
                accounts,
                [actions, document, line](const Account& chosen) {
                    // later() receives a function that returns the task, not a task already
                    // started, so correct() is not called until that function runs. The inner
                    // function has its own copies and does not depend on the picker still
                    // existing.
                    actions->later(
                        [actions, document, line, chosen] { return actions->correct(document, line, chosen); });
                },
                value, QString(), kDetailsPickerPanelWidth, cell);
            picker->setObjectName(u"accountPicker"_s);
            picker->setProperty("kvKey", texts.pickerKey);
            cellRow->addWidget(picker, 1);
            // The mark sits beside the picker in the same cell, so it takes its width from the
            // picker and leaves the table's columns alone.
            if (texts.showCorrected)
                cellRow->addWidget(detailsIcon(u"correctedMark", makeIcon(u"edit_note", toneColour(Tone::violet)),
                                               Strings::of(u"documents.corrected"_s), cell));
            grid->addWidget(cell, row, 6, Qt::AlignTop);
        }
        ++row;
    }
    return table;
}

// Makes the frame and returns plain pointers to its parts; the widgets belong to the panel through
// their parents. A caller creates its chips as children of `chips`, adds them to `wrap` and places
// `section`.
DocumentDetails::ChipSection DocumentDetails::chipSection(const QString& objectName, const QString& titleKey)
{
    ChipSection out;
    out.section = new QWidget(this);
    out.section->setObjectName(objectName);
    auto* column = new QVBoxLayout(out.section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* title = styledLabel(Strings::of(titleKey), TextStyles::labelSmall(), {.parent = out.section});
    setTextTone(title, TextTone::muted);
    column->addWidget(title);
    out.chips = new QWidget(out.section);
    out.wrap = new ActionsWrapLayout(out.chips, kDetailsChipSpacing);
    out.wrap->setLineAlignment(Qt::AlignLeft);
    out.wrap->setContentsMargins(0, 0, 0, 0);
    column->addWidget(out.chips);
    return out;
}

QWidget* DocumentDetails::filesRow()
{
    const ChipSection parts = chipSection(u"filesRow"_s, u"documents.duplicates.files"_s);
    QWidget* chips = parts.chips;
    for (const DocumentFile& file : m_document.files) {
        const docdetails::FileChip look = docdetails::fileChip(file);
        auto* chip = new DetailsChip(
            DetailsChip::Look::file,
            makeIcon(fileIconName(look.icon), look.accent ? PaletteRole::accent : PaletteRole::inkMuted), look.label,
            chips);
        chip->setObjectName(u"fileChip"_s);
        chip->setToolTip(look.tooltip);
        chip->setPressable(look.pressable);
        // Only a pressable file gets a handler. One that opens in the preview starts a task
        // through later(); any other is opened by its address at once, with no task to run.
        if (look.pressable) {
            DocumentActions* actions = &m_actions;
            const ImportedDocument document = m_document;
            const bool preview = look.opensPreview;
            // The chip is the receiver too, so the connection ends with it. The lambda takes no
            // arguments and thereby drops the checked flag that clicked() carries.
            connect(chip, &QAbstractButton::clicked, chip, [actions, document, file, preview] {
                if (preview)
                    actions->later([actions, document, file] { return actions->previewFile(document, file); });
                else
                    actions->open(file.fileUrl.value_or(QString()));
            });
        }
        parts.wrap->addWidget(chip);
    }
    return parts.section;
}

QWidget* DocumentDetails::linksSection()
{
    const ChipSection parts = chipSection(u"linksSection"_s, u"documents.links_title"_s);
    QWidget* chips = parts.chips;
    const docdetails::AmountFormat amounts = docdetails::AmountFormat::current();
    for (const DocumentLink& link : m_document.links) {
        const docdetails::LinkChip look = docdetails::linkChip(link, amounts);
        auto* chip = new DetailsChip(DetailsChip::Look::link, makeIcon(u"link", PaletteRole::accent), look.text, chips);
        chip->setObjectName(u"linkChip"_s);
        chip->setToolTip(look.tooltip);
        // The presence of a number to search for decides both the look and the handler, so a link
        // chip that looks pressable has something to do.
        chip->setPressable(look.searchFor.has_value());
        if (look.searchFor) {
            DocumentActions* actions = &m_actions;
            // Copied out because `look` lives for one turn of the loop, while the handler lives as
            // long as the chip.
            const QString number = *look.searchFor;
            connect(chip, &QAbstractButton::clicked, chip, [actions, number] { actions->searchLinked(number); });
        }
        parts.wrap->addWidget(chip);
    }
    return parts.section;
}

QWidget* DocumentDetails::duplicatesSection() { return documentDuplicatesSection(m_actions, m_document, this); }

// Requires m_document.thirdPartyWarning to be set, since it is dereferenced below without a check;
// the constructor calls this method only then.
QWidget* DocumentDetails::warningLine()
{
    auto* box = new DetailsWarningBox(this);
    box->setObjectName(u"warningLine"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(detailsIcon(u"warningIcon", makeIcon(u"warning_amber", PaletteRole::warning), {}, box));
    QFont font = TextStyles::bodySmall();
    font.setWeight(QFont::DemiBold);
    QLabel* text = styledLabel(thirdPartyWarningMessage(*m_document.thirdPartyWarning), font,
                               {.name = u"warningText"_s, .parent = box});
    text->setWordWrap(true);
    // The text gets a resolved colour and not a role, so the same lambda runs now and after each
    // theme change. The box behind it repaints itself.
    auto applyColour = [text] { setTextColour(text, ThemeHub::instance().palette().warning()); };
    applyColour();
    connect(&ThemeHub::instance(), &ThemeHub::changed, text, applyColour);
    row->addWidget(text, 1);
    return box;
}

// The plan holds every decision: which facts and buttons appear, and which buttons are enabled. It
// depends on the document, the id of the busy document and the number format, all read at this
// moment.
QWidget* DocumentDetails::footer()
{
    const docdetails::AmountFormat amounts = docdetails::AmountFormat::current();
    const docdetails::FooterPlan plan = docdetails::footerPlan(m_document, m_actions.state().busyId(), amounts);

    auto* footer = new QWidget(this);
    footer->setObjectName(u"detailsFooter"_s);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(12);
    if (plan.mergedInto) {
        auto* merged = new QHBoxLayout;
        merged->setSpacing(4);
        merged->addWidget(detailsIcon(u"mergedIcon", makeIcon(u"call_merge", PaletteRole::inkMuted), {}, footer));
        QLabel* text =
            styledLabel(*plan.mergedInto, TextStyles::bodySmall(), {.name = u"mergedInto"_s, .parent = footer});
        setTextTone(text, TextTone::muted);
        merged->addWidget(text);
        facts->addLayout(merged);
    }
    if (plan.due)
        facts->addWidget(styledLabel(*plan.due, TextStyles::bodySmall(), {.name = u"dueDate"_s, .parent = footer}));
    if (plan.paid)
        facts->addWidget(detailsColouredLabel(Strings::of(u"documents.paid"_s), TextStyles::bodySmall(),
                                              toneColour(Tone::green), footer, "paid"));
    if (plan.communication) {
        QFont font = TextStyles::amount();
        font.setPixelSize(11);
        QLabel* communication = styledLabel(*plan.communication, font, {.name = u"communication"_s, .parent = footer});
        // Lets the user select the communication with the mouse and copy it, for example into a
        // payment.
        communication->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(communication);
    }
    // The stretch takes the free width, so the totals stay at the right edge however many facts
    // stand before them.
    facts->addStretch(1);
    facts->addWidget(styledLabel(plan.totals, TextStyles::amount(), {.name = u"totals"_s, .parent = footer}));
    column->addLayout(facts);

    auto* buttons = new QWidget(footer);
    buttons->setObjectName(u"detailsActions"_s);
    auto* wrap = new ActionsWrapLayout(buttons, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    DocumentActions* actions = &m_actions;
    // Each handler below captures its own copy of this one, so a button acts on the record it was
    // built for.
    const ImportedDocument document = m_document;

    if (plan.previewPdf) {
        QPushButton* b = detailsTextButton("previewPdf", Strings::of(u"documents.preview_pdf"_s),
                                           makeIcon(u"visibility", PaletteRole::accent), buttons);
        // There are two lambdas, one inside the other: the outer one belongs to the button, the
        // inner one goes to later() with copies of its own and can outlast the button.
        connect(b, &QPushButton::clicked, b,
                [actions, document] { actions->later([actions, document] { return actions->preview(document); }); });
        wrap->addWidget(b);
    }
    if (plan.xml) {
        QPushButton* b = detailsTextButton("xmlButton", Strings::of(u"documents.xml"_s),
                                           makeIcon(u"code", PaletteRole::accent), buttons);
        const QString address = document.xmlUrl.value_or(QString());
        connect(b, &QPushButton::clicked, b, [actions, address] { actions->open(address); });
        wrap->addWidget(b);
    }
    {
        // The blocks without a condition are buttons that are part of every footer; the braces
        // only limit the name `b` to its own button.
        QPushButton* b = detailsTextButton("graphButton", Strings::of(u"graph.see_in_graph"_s),
                                           makeIcon(u"hub", PaletteRole::accent), buttons);
        connect(b, &QPushButton::clicked, b, [actions, document] { actions->openGraph(document); });
        wrap->addWidget(b);
    }
    {
        QPushButton* b = detailsTextButton("historyButton", Strings::of(u"history.shortcut"_s),
                                           makeIcon(u"history", PaletteRole::accent), buttons);
        connect(b, &QPushButton::clicked, b, [actions, document] {
            actions->later([actions, document] { return actions->showHistory(document); });
        });
        wrap->addWidget(b);
    }
    if (plan.siblingHistory) {
        QPushButton* b = detailsTextButton("siblingHistoryButton", Strings::of(u"rqhist.button"_s),
                                           makeIcon(u"receipt_long", PaletteRole::accent), buttons);
        connect(b, &QPushButton::clicked, b, [actions, document] {
            actions->later([actions, document] { return actions->showSiblingHistory(document); });
        });
        wrap->addWidget(b);
    }
    {
        QPushButton* b = detailsTextButton("mailButton", Strings::of(u"mail.send_by_email"_s),
                                           makeIcon(u"outgoing_mail", PaletteRole::accent), buttons);
        connect(b, &QPushButton::clicked, b,
                [actions, document] { actions->later([actions, document] { return actions->sendByMail(document); }); });
        // The wrapper goes into the layout, not the button, which is handed to it.
        wrap->addWidget(new RequiresConnection(b, buttons));
    }
    if (plan.ignoreShown) {
        // One button serves both directions, with text and icon chosen by ignoreRestores.
        QPushButton* b = detailsTextButton(
            "ignoreButton", Strings::of(plan.ignoreRestores ? u"documents.restore"_s : u"documents.ignore"_s),
            makeIcon(plan.ignoreRestores ? u"restore" : u"block", PaletteRole::accent), buttons);
        b->setEnabled(plan.ignoreEnabled);
        // While the action runs on this document, a progress ring stands just before its button.
        if (m_actions.runningAction(m_document.id) == u"ignore"_s)
            wrap->addWidget(new ProgressRing(14, buttons));
        // Fixed at build time together with the label, so a click does what the button says even
        // if the state has changed since.
        const bool restore = plan.ignoreRestores;
        connect(b, &QPushButton::clicked, b, [actions, document, restore] {
            actions->later([actions, document, restore] { return actions->ignore(document, restore); });
        });
        wrap->addWidget(b);
    }
    {
        auto* book =
            new PrimaryButton(Strings::of(u"documents.book"_s), {}, makeIcon(u"check", PaletteRole::onAccent), buttons);
        book->setObjectName(u"bookButton"_s);
        if (m_actions.runningAction(m_document.id) == u"book"_s)
            wrap->addWidget(new ProgressRing(14, buttons));
        // The button is shown either way. When booking is not possible it keeps the empty action
        // it was constructed with.
        if (plan.bookEnabled)
            book->setAction(
                [actions, document] { actions->later([actions, document] { return actions->book(document); }); });
        wrap->addWidget(new RequiresConnection(book, buttons));
    }
    column->addWidget(buttons);
    return footer;
}

} // namespace kv
