/*
 * Builds a table widget of bank transactions and fills it from a list, with plain items for text
 * cells and small widgets for the check box, journal, badges and actions. The table is made once,
 * which also attaches a helper that divides its width among the columns. Each fill then rewrites
 * all rows, dims the muted ones, and asks that helper to fit the columns to the new content. The
 * helper also runs by itself whenever the viewport is resized. Clicks leave through the selection
 * and the callbacks of the context, which the cell widgets copy when they are made.
 */
#include "features/bank/ui/bank_rows.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

#include "kit/controls/journal_chip.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/grid/grid_model.h"
#include "kit/icons/icon.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBankBadgeMaxText = 220;
constexpr int kBankChipMaxText = 240;

QString bankRowsLanguage() { return AppLocale::instance().code.value(); }

// A badge the user can click when it leads to a file.
class BankBadge : public QWidget {
public:
    BankBadge(const QString& text, const QColor& colour, const QString& icon, int maxText, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"bankBadge"_s);
        // A QWidget subclass does not paint a style sheet background unless this attribute is set.
        setAttribute(Qt::WA_StyledBackground, true);
        QColor tint = colour;
        tint.setAlphaF(0.12);
        applyStyle(this, {StyleRule(u"QWidget#bankBadge"_s).background(tint).radius(6)});
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(4);
        if (!icon.isEmpty()) {
            auto* glyph = new QLabel(this);
            glyph->setPixmap(makeIcon(icon, colour).pixmap(13, 13));
            row->addWidget(glyph);
        }
        // Cut to the room the row gives it, at most `maxText`, with the whole text as tooltip.
        m_text = new ElidedLabel(text, this);
        m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_text->setMaximumWidth(maxText);
        QFont font = TextStyles::bodySmall();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        m_text->setFont(font);
        QPalette pal = m_text->palette();
        pal.setColor(QPalette::WindowText, colour);
        m_text->setPalette(pal);
        // The label may show a shortened text, so the whole one is kept beside it as a property.
        m_text->setProperty("fullText", text);
        row->addWidget(m_text);
        // Kept for addEye, which draws its icon after construction in the same colour as the text.
        m_colour = colour;
    }
    // The badge is never cut: its whole text keeps its width and the badges beside it give way
    // (a proposal's confidence says more in "Probable" than its entry's reference does whole).
    void keepWhole()
    {
        // The size hint depends on the font, which the constructor has already set. The fixed size
        // policy then stops the row from squeezing the badge around its label.
        m_text->setMinimumWidth(m_text->sizeHint().width());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    void addEye()
    {
        auto* eye = new QLabel(this);
        eye->setObjectName(u"bankChipEye"_s);
        eye->setPixmap(makeIcon(u"visibility", m_colour).pixmap(13, 13));
        // Appends to the end of the row, which puts the eye to the right of the text that the
        // constructor added.
        layout()->addWidget(eye);
    }
    // Empty by default, and a badge without a callback ignores clicks.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (onClick && e->button() == Qt::LeftButton)
            onClick();
        QWidget::mouseReleaseEvent(e);
    }

private:
    QLabel* m_text = nullptr;
    QColor m_colour;
};

QWidget* bankWrapRow(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    // No margins, so the badges start at the cell's edge. The callers close the row with a
    // stretch, which takes up the spare width and keeps the badges packed to the left.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    return box;
}

QTableWidgetItem* bankTextItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Editable is left out of the flags, so the cell can be selected but not typed into.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

QWidget* makeBankBadge(const QString& text, Tone tone, const QString& icon, QWidget* parent)
{
    // For badges that only inform: the result is returned as a plain QWidget, so callers of this
    // function cannot reach the click callback or the eye.
    return new BankBadge(text, toneColour(tone), icon, kBankBadgeMaxText, parent);
}

QWidget* makeBankReconciliation(const BankTransaction& t, QWidget* parent)
{
    QWidget* box = bankWrapRow(parent);
    box->setObjectName(u"bankReconciliation"_s);
    auto* row = box->layout();
    // The states are tested in the order used by bankReconciliationBadges for the grid: booked,
    // ignored, no proposal, proposal. The two must change together, or the same line would read
    // differently in the table and in the grid.
    if (t.isBooked()) {
        row->addWidget(makeBankBadge(Strings::of(u"bank.booked_as"_s, {{u"ref"_s, bankBookedReference(t)}}),
                                     Tone::green, u"check"_s, box));
        if (t.bookedAccount)
            row->addWidget(makeBankBadge(t.bookedAccount->toString(), Tone::slate, {}, box));
    } else if (t.isIgnored()) {
        row->addWidget(makeBankBadge(Strings::of(u"bank.ignored_badge"_s), Tone::slate, u"visibility_off"_s, box));
    } else if (!t.matchedEntry) {
        auto* none = new QLabel(Strings::of(u"bank.no_proposal"_s), box);
        none->setTextFormat(Qt::PlainText);
        none->setFont(TextStyles::bodySmall());
        setTextTone(none, TextTone::muted);
        row->addWidget(none);
    } else {
        QString text = t.matchedEntry->shortReference();
        if (t.matchedEntry->thirdPartyName && !t.matchedEntry->thirdPartyName->isEmpty())
            text += u" · "_s + *t.matchedEntry->thirdPartyName;
        row->addWidget(makeBankBadge(text, Tone::violet, u"receipt"_s, box));
        const bool high = t.matchConfidence == u"high"_s;
        // Built directly and not through makeBankBadge, because keepWhole is needed and that
        // function returns a QWidget. Any confidence other than "high" is amber.
        auto* confidence = new BankBadge(bankConfidenceLabel(t.matchConfidence),
                                         toneColour(high ? Tone::green : Tone::amber), {}, kBankBadgeMaxText, box);
        confidence->setObjectName(u"bankConfidence"_s);
        confidence->keepWhole();
        row->addWidget(confidence);
        // Set on the surrounding box, and only for a proposal, since the other states have no
        // match to explain.
        box->setToolTip(bankReasonLabel(t.matchReason));
    }
    // The cast holds because bankWrapRow installs a QHBoxLayout; addStretch does not exist on the
    // QLayout base class.
    static_cast<QHBoxLayout*>(row)->addStretch();
    return box;
}

QWidget* makeBankJustification(const BankTransaction& t, const std::function<void(const BankLinkChip&)>& open,
                               QWidget* parent)
{
    QWidget* box = bankWrapRow(parent);
    box->setObjectName(u"bankJustification"_s);
    auto* row = static_cast<QHBoxLayout*>(box->layout());
    if (t.links.empty()) {
        row->addWidget(makeBankBadge(Strings::of(u"bank.unjustified"_s), Tone::slate, {}, box));
    } else {
        for (const BankTransactionLink& link : t.links) {
            // The chip is worked out once per link and gives the badge its text, tone, icon and
            // tooltip. Without a file address it stays a passive label: no eye, no hand cursor, no
            // callback.
            const BankLinkChip chip = bankLinkChip(link, bankRowsLanguage());
            auto* badge = new BankBadge(chip.text, toneColour(chip.tone), chip.icon, kBankChipMaxText, box);
            badge->setObjectName(u"bankLinkChip"_s);
            badge->setToolTip(chip.tooltip);
            if (!chip.fileUrl.isEmpty()) {
                badge->addEye();
                badge->setCursor(Qt::PointingHandCursor);
                // Both are captured by value: the click comes long after this function and its
                // loop have ended. An empty callback is allowed and makes the click do nothing.
                badge->onClick = [open, chip] {
                    if (open)
                        open(chip);
                };
            }
            row->addWidget(badge);
        }
    }
    row->addStretch();
    return box;
}

namespace {

// The columns that give up width when the table is narrower than its columns, with the width
// each wants and the least it keeps; the others fit their content, the actions first of all.
struct FlexibleColumn {
    int column;
    double wanted;
    double minimum;
};
// The wanted widths add up to 980 and the minimums to 440. fit() passes them on in this order and
// reads the results back by the same index, so a new entry here needs no change there.
constexpr FlexibleColumn kFlexibleColumns[] = {
    {kBankColCounterpart, 220, 90},
    {kBankColCommunication, 220, 90},
    // A justification is mostly one short badge; the reconciliation holds a proposal's chip and
    // its confidence, which need the room more.
    {kBankColJustification, 180, 110},
    {kBankColReconciliation, 360, 150},
};

// Keeps the row actions in view: the other columns take the width of their content, and the
// flexible ones share what is left, down to their minimum, before anything scrolls sideways.
class BankColumnFit : public QObject {
public:
    // Made a child of the table, so it is deleted with it and fillBankTable can find it again
    // among the table's children.
    explicit BankColumnFit(QTableWidget* table) : QObject(table), m_table(table)
    {
        // Watches the viewport and not the table, because the columns share the viewport's width,
        // which also changes when the vertical scroll bar comes or goes.
        table->viewport()->installEventFilter(this);
    }

    void fit()
    {
        QHeaderView* header = m_table->horizontalHeader();
        double fixed = 0;
        for (int c = 0; c < kBankColumnCount; ++c) {
            // Hidden columns take no room and must not count towards the fixed width.
            if (isFlexible(c) || m_table->isColumnHidden(c))
                continue;
            // The check box column keeps the width it was given in makeBankTable but still counts
            // towards the sum.
            if (c != kBankColSelect)
                m_table->resizeColumnToContents(c);
            fixed += header->sectionSize(c);
        }
        std::vector<double> wanted;
        std::vector<double> minimums;
        double sum = 0;
        for (const FlexibleColumn& f : kFlexibleColumns) {
            wanted.push_back(f.wanted);
            minimums.push_back(f.minimum);
            sum += f.wanted;
        }
        const double available = m_table->viewport()->width();
        // The last argument is the width by which the columns overshoot. With 400 for the fixed
        // columns and a viewport of 1200, 400 + 980 - 1200 = 180 has to come off the flexible
        // ones. Below 400 + 440 = 840 even the minimums no longer fit.
        const std::vector<double> widths = shrinkWidths(wanted, minimums, fixed + sum - available);
        // Rounding down keeps the columns together from exceeding their share. Rounding up could
        // add a pixel or two, enough to bring up a horizontal scroll bar.
        for (std::size_t i = 0; i < widths.size(); ++i)
            m_table->setColumnWidth(kFlexibleColumns[i].column, int(std::floor(widths[i])));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport already has its new size when the resize event is delivered, so fit() can
        // read it at once. Returning false lets the event go on to the viewport itself.
        if (event->type() == QEvent::Resize && watched == m_table->viewport())
            fit();
        return false;
    }

private:
    static bool isFlexible(int column)
    {
        for (const FlexibleColumn& f : kFlexibleColumns)
            if (f.column == column)
                return true;
        return false;
    }

    QTableWidget* m_table;
};

} // namespace

QTableWidget* makeBankTable(QWidget* parent)
{
    auto* table = new QTableWidget(0, kBankColumnCount, parent);
    // The labels are placed by position and must follow the kBankCol constants. The first column,
    // for the check box, and the last, for the actions, have no heading.
    table->setHorizontalHeaderLabels({QString(), Strings::of(u"bank.col_date"_s), Strings::of(u"bank.col_journal"_s),
                                      Strings::of(u"bank.col_counterpart"_s), Strings::of(u"bank.col_communication"_s),
                                      Strings::of(u"bank.col_amount"_s), Strings::of(u"bank.justification"_s),
                                      Strings::of(u"bank.reconciliation"_s), Strings::of(u"bank.col_status"_s),
                                      QString()});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This is the table's own current line. The ticked rows are kept apart, in the selection of
    // the context, and several of them can be ticked.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows walk the lines; Tab goes on to the next control. A table that moved its cursor
    // on Tab went round its rows and their controls for good: the keyboard never left it.
    table->setTabKeyNavigation(false);
    table->setShowGrid(false);
    table->setWordWrap(false);
    // A stretched last section would give the actions column all the spare width and undo the
    // widths that the fit works out.
    table->horizontalHeader()->setStretchLastSection(false);
    table->setColumnWidth(kBankColSelect, 32);
    // Starting widths, in force until the first resize or fill runs the fit.
    for (const FlexibleColumn& f : kFlexibleColumns)
        table->setColumnWidth(f.column, int(f.wanted));
    // No pointer needs to be kept, as the table owns the helper.
    new BankColumnFit(table);
    return table;
}

void fillBankTable(QTableWidget* table, const std::vector<BankTransaction>& rows, const BankRowsContext& context)
{
    const QString language = bankRowsLanguage();
    const NumberFormatStyle style = AppPreferences::instance().current().numberFormat;
    const DateFormat dates = dateFormat();
    // Rows are reused between fills. A row that had no journal before holds a text item there, and
    // without clearing it that item would remain beneath the chip of its new transaction. Headers
    // and column widths are kept.
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const BankTransaction& t = rows[static_cast<std::size_t>(r)];
        const QString key = bankTransactionKey(t.id);

        auto* check = new QCheckBox;
        check->setObjectName(u"bankRowCheck"_s);
        check->setChecked(context.selection && context.selection->contains(key));
        // The pointer and the key are copied into the handler, because the context is a reference
        // that may be gone by the time of a click. The selection itself must live as long as the
        // check boxes do.
        DocSelection* selection = context.selection;
        QObject::connect(check, &QCheckBox::clicked, check, [selection, key] {
            if (selection)
                selection->handleCheck(key, QGuiApplication::keyboardModifiers());
        });
        // The table takes ownership of the widget, which is why it was created without a parent.
        table->setCellWidget(r, kBankColSelect, check);

        table->setItem(r, kBankColDate, bankTextItem(t.valueDate ? dates.format(*t.valueDate) : QString()));
        if (t.journal) {
            const QString iban = t.accountIban.value_or(t.journal->iban.value_or(QString()));
            table->setCellWidget(r, kBankColJournal,
                                 new JournalChip(t.journal->code, u"financial"_s,
                                                 iban.isEmpty() ? std::nullopt : std::optional<QString>(iban),
                                                 t.journal->label));
        } else {
            auto* item = bankTextItem(Strings::of(u"bank.no_journal"_s));
            item->setForeground(toneColour(Tone::amber));
            table->setItem(r, kBankColJournal, item);
        }
        table->setItem(r, kBankColCounterpart, bankTextItem(t.counterpartName.value_or(QString())));
        // An empty communication is no communication: the description stands in.
        QString communication = t.communication.value_or(QString());
        if (communication.isEmpty())
            communication = t.description.value_or(QString());
        // Added after the fallback above. Done earlier, the marker would make an empty
        // communication look filled, and the description would not be used.
        if (t.codaFileId)
            communication += u"  CODA"_s;
        table->setItem(r, kBankColCommunication, bankTextItem(communication));
        const Decimal amount = t.amount.toDecimal();
        auto* amountItem = bankTextItem(formatAmount(amount, style, language));
        amountItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The sign alone decides: a zero amount is green.
        amountItem->setForeground(toneColour(amount.sign() < 0 ? Tone::red : Tone::green));
        QFont semi = amountItem->font();
        semi.setWeight(QFont::DemiBold);
        amountItem->setFont(semi);
        table->setItem(r, kBankColAmount, amountItem);
        table->setCellWidget(r, kBankColJustification, makeBankJustification(t, context.openLink));
        table->setCellWidget(r, kBankColReconciliation, makeBankReconciliation(t));
        table->setItem(r, kBankColStatus, bankTextItem(bankStatusText(t.status)));
        // Without an actions callback the column stays empty.
        if (context.actions)
            table->setCellWidget(r, kBankColActions, context.actions(t));

        // Comes last in the row so that it overrides the colours set above, including the red or
        // green of the amount. Columns filled with a widget have no item and are skipped by the
        // null test, so chips and badges keep their colours.
        if (bankRowStyle(t) == BankRowStyle::muted) {
            for (int c = 0; c < kBankColumnCount; ++c)
                if (QTableWidgetItem* item = table->item(r, c))
                    item->setForeground(table->palette().color(QPalette::PlaceholderText));
        }
    }
    table->resizeRowsToContents();
    // The helper is declared without Q_OBJECT, so qobject_cast and findChild cannot pick it out by
    // type and dynamic_cast does. The call is needed because new content alone need not resize the
    // viewport, and the content-sized columns would keep the widths of the previous rows.
    for (QObject* child : table->children())
        if (auto* fit = dynamic_cast<BankColumnFit*>(child))
            fit->fit();
}

} // namespace kv
