/*
 * Lays out one journal entry as a dialog: a title row, a line of facts, a scrolling grid of lines
 * and a totals row under it. The constructor builds all of it and sums every line once, so the
 * totals do not depend on how many rows are displayed. Rows are created in steps: the paging says
 * how many lines may show, and showLines() appends the missing ones and moves the button below
 * them. The grid, the copied lines and the button must therefore exist before showLines() first
 * runs.
 */
#include "features/third_parties/ui/entry_zoom_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/styled_label.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kZoomWidth = 680;
constexpr int kZoomAmountColumn = 110;
constexpr int kZoomLetteringColumn = 80;

QString zoomAmount(const Decimal& value)
{
    // The number format and language are read at the moment of the call, so rows added later by
    // the button use the preferences in force then, while rows already there keep their text.
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value(), true);
}

} // namespace

EntryZoomDialog::EntryZoomDialog(const JournalEntry& entry, QWidget* parent) : WideAlertDialog(parent)
{
    setObjectName(u"entryZoom"_s);
    setTone(DialogTone::neutral);

    // Created without a parent: it belongs to nobody until setContent() receives it at the end of
    // the constructor.
    auto* content = new QWidget;
    content->setFixedWidth(kZoomWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new JournalChip(entry.journal.code, entry.journal.type));
    auto* number = styledLabel(entry.journal.code + u' ' + entry.formattedNumber(), TextStyle::amount,
                               {.align = Qt::AlignLeft | Qt::AlignVCenter});
    // The label's own font is adjusted rather than a new one built, so the family its text style
    // chose is kept.
    QFont numberFont = number->font();
    numberFont.setPixelSize(15);
    numberFont.setWeight(QFont::DemiBold);
    number->setFont(numberFont);
    number->setObjectName(u"entryZoomNumber"_s);
    title->addWidget(number);
    auto* label = styledLabel(entry.label, TextStyle::titleSmall, {.align = Qt::AlignLeft | Qt::AlignVCenter});
    elideToWidth(label);
    // The stretch gives the label the room left by the chip and the number; being elided, a long
    // text shortens instead of widening the fixed 680 pixel content.
    title->addWidget(label, 1);
    column->addLayout(title);

    const DateFormat dates = dateFormat();
    // The entry date is always the first fact. The others join only when present and not empty, so
    // the separator never stands beside a blank.
    QStringList facts{dates.format(entry.entryDate)};
    if (entry.dueDate)
        facts << Strings::of(u"invoice.due_date"_s) + u' ' + dates.format(*entry.dueDate);
    if (entry.reference && !entry.reference->isEmpty())
        facts << *entry.reference;
    if (entry.thirdPartyName && !entry.thirdPartyName->isEmpty())
        facts << *entry.thirdPartyName;
    auto* factLine =
        styledLabel(facts.join(u"  ·  "_s), TextStyle::bodySmall, {.align = Qt::AlignLeft | Qt::AlignVCenter});
    factLine->setObjectName(u"entryZoomFacts"_s);
    column->addWidget(factLine);

    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Only the text column stretches. The amount and lettering columns keep to their minimum
    // widths unless their content needs more, which is what lets the totals row below line up with
    // them.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, kZoomAmountColumn);
    grid->setColumnMinimumWidth(3, kZoomAmountColumn);
    grid->setColumnMinimumWidth(4, kZoomLetteringColumn);
    const QStringList headings{Strings::of(u"tp_entries.zoom_account"_s), Strings::of(u"invoice.label"_s),
                               Strings::of(u"invoice.side_debit"_s), Strings::of(u"invoice.side_credit"_s),
                               Strings::of(u"tp_entries.col_lettering"_s)};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(
            weightedLabel(styledLabel(headings[c], TextStyle::labelMedium, {.align = c >= 2 ? right : Qt::AlignLeft}),
                          QFont::Bold),
            0, c);
    m_grid = grid;
    // Copied, because the button adds rows long after the constructor returned, when the caller's
    // entry may be gone.
    m_lines = entry.lines;
    Decimal debit;
    Decimal credit;
    // Summed over all the lines here and not in showLines(), which sees only a page at a time.
    for (const EntryLine& line : m_lines) {
        debit += line.debit.toDecimal();
        credit += line.credit.toDecimal();
    }
    m_more = makeShowMoreButton(u"entryZoomMore"_s, table);
    connect(m_more, &QPushButton::clicked, this, [this] {
        // The paging has to advance first: showLines() reads the new limit from it and would
        // otherwise find nothing to add.
        m_paging.more();
        showLines();
    });
    showLines();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"entryZoomLines"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(table);
    // Only the lines scroll, beyond 360 pixels of height; the title, the facts and the totals lie
    // outside the area and stay in view.
    scroll->setMaximumHeight(360);
    column->addWidget(scroll);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(12);
    totals->addWidget(weightedLabel(styledLabel(Strings::of(u"invoice.totals"_s), TextStyle::bodyMedium,
                                                {.align = Qt::AlignLeft | Qt::AlignVCenter}),
                                    QFont::Bold),
                      1);
    auto* debitTotal =
        weightedLabel(styledLabel(formatAmount(debit, AppPreferences::instance().state.value().numberFormat,
                                               AppLocale::instance().code.value()),
                                  TextStyle::amount, {.align = right}),
                      QFont::Bold);
    debitTotal->setObjectName(u"entryZoomDebit"_s);
    // The same width as the minimum of the grid's debit column, and the row's spacing of 12 equals
    // the grid's, so each total sits under its amounts.
    debitTotal->setFixedWidth(kZoomAmountColumn);
    auto* creditTotal =
        weightedLabel(styledLabel(formatAmount(credit, AppPreferences::instance().state.value().numberFormat,
                                               AppLocale::instance().code.value()),
                                  TextStyle::amount, {.align = right}),
                      QFont::Bold);
    creditTotal->setObjectName(u"entryZoomCredit"_s);
    creditTotal->setFixedWidth(kZoomAmountColumn);
    totals->addWidget(debitTotal);
    totals->addWidget(creditTotal);
    // The lines narrow by the scroll bar's width once they overflow: the totals keep under
    // their columns.
    auto* trailing = new QSpacerItem(kZoomLetteringColumn + 12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The spacer stands in for the lettering column plus the gap before it: 80 + 12 = 92 pixels.
    // The layout owns it from here; the handler below only keeps a pointer to resize it.
    totals->addSpacerItem(trailing);
    QScrollBar* bar = scroll->verticalScrollBar();
    // A maximum above 0 means the lines overflow and the bar takes its width from them. With a bar
    // 14 pixels wide the spacer grows from 92 to 106, and it goes back to 92 when the range
    // returns to 0.
    connect(bar, &QScrollBar::rangeChanged, this, [trailing, totals, bar](int, int max) {
        trailing->changeSize(kZoomLetteringColumn + 12 + (max > 0 ? bar->sizeHint().width() : 0), 0,
                             QSizePolicy::Fixed, QSizePolicy::Minimum);
        // Changing a spacer's size does not make its layout recompute; without this the totals
        // would stay where they were.
        totals->invalidate();
    });
    column->addLayout(totals);

    setContent(content);
    addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, QVariant());
}

// Adds the rows of the lines the paging now shows after those already there, the button under
// them telling how many are left.
void EntryZoomDialog::showLines()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const int upTo = m_paging.shown(int(m_lines.size()));
    // The button occupies the row the next line needs. Removing it from the layout does not delete
    // it, and on the first call, when it is not in the grid yet, this does nothing.
    m_grid->removeWidget(m_more);
    // m_shown carries over between calls, so existing rows are never rebuilt. With 50 rows present
    // and a limit of 100, the loop starts at index 50, which goes in grid row 51, and ends with
    // m_shown at 100.
    for (; m_shown < upTo; ++m_shown) {
        const EntryLine& line = m_lines[std::size_t(m_shown)];
        const int row = m_shown + 1; // under the headings
        m_grid->addWidget(
            styledLabel(line.account.number, TextStyle::amount, {.align = Qt::AlignLeft | Qt::AlignVCenter}), row, 0);
        // A line with no label of its own, or an empty one, shows the label of its account.
        const QString text = line.label && !line.label->isEmpty() ? *line.label : line.account.label;
        auto* lineLabel = styledLabel(text, TextStyle::bodySmall, {.align = Qt::AlignLeft | Qt::AlignVCenter});
        elideToWidth(lineLabel);
        m_grid->addWidget(lineLabel, row, 1);
        m_grid->addWidget(styledLabel(zoomAmount(line.debit.toDecimal()), TextStyle::amount, {.align = right}), row, 2);
        m_grid->addWidget(styledLabel(zoomAmount(line.credit.toDecimal()), TextStyle::amount, {.align = right}), row,
                          3);
        auto* lettering =
            styledLabel(line.reconciliationCode.value_or(QString()), TextStyle::labelMedium, {.align = right});
        setTextColour(lettering, toneColour(Tone::violet));
        m_grid->addWidget(lettering, row, 4);
    }
    // The first free row after the lines, across all five columns so that the button's text does
    // not widen the account column. With 50 lines shown it is row 51, where the next call puts its
    // first new line.
    m_grid->addWidget(m_more, m_shown + 1, 0, 1, 5, Qt::AlignLeft);
    // The count left reaches 0 once every line is shown.
    showRowsLeft(m_more, int(m_lines.size()) - m_shown);
}

} // namespace kv
