/*
 * Builds small sample widgets that show what an appearance preference does to bookkeeping content.
 * Plain samples are stacks of labels in a framed box, while the two ledgers are lists of rows
 * handed to a table that paints itself, and the content width is a painted bar. Fonts come from
 * the text styles in force and colours from the current palette. Row heights, grid scale and width
 * share come from the state passed in. What a builder reads is fixed into the widget it returns,
 * so a changed preference is shown by building the sample again.
 */
#include "features/help/ui/appearance_previews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "features/help/logic/appearance_rules.h"
#include "kit/controls/styled_label.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/formats.h"

namespace kv::appearance_previews {

using namespace Qt::StringLiterals;
namespace rules = appearance_rules;

namespace {

// Takes the colour by value, so the palette's own entry stays as it is. `alpha` runs from 0,
// invisible, to 1, opaque.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// The number format comes from the stored preferences and the separators' language from the
// current locale, not from a state passed to a builder. A sample given an edited state therefore
// still writes its figures by the preferences in force.
QString amountText(double value)
{
    return formatAmount(QVariant(value), AppPreferences::instance().current().numberFormat,
                        AppLocale::instance().code.value());
}

// One cell of a sample table.
struct Cell {
    QString text;
    // A share of the row's width, not pixels. With flexes 1, 3, 2, 2, 2 the sum is 10, so in a
    // band 600 wide the second cell gets 180.
    int flex = 1;
    // Has no effect on a pill, which is placed against the right edge in any case.
    bool right = false;
    QFont font;
    std::optional<QColor> colour; // ink when none
    bool pill = false;            // a status: its colour's tint behind it
};

// The grid sample fills this by position, so the order of the fields is part of its use: cells,
// fill, height, strong top line. A new field belongs at the end, with a default.
struct Row {
    std::vector<Cell> cells;
    // None leaves the table's surface colour showing through.
    std::optional<QColor> fill;
    int height = 30;
    // Draws the line above the row in the stronger border colour, as a total row needs to stand
    // apart from the entries.
    bool strongTop = false;
};

// A small table painted in one piece: a few fixed rows need neither a model nor widgets.
class SampleTable : public QWidget {
public:
    // `padding` is kept free on both sides of a cell's text, and `cellLines` adds a vertical line
    // at the right of each cell. The rows can't change after this, which is why the height can be
    // settled here once.
    SampleTable(std::vector<Row> rows, int radius, int padding, bool cellLines, QWidget* parent)
        : QWidget(parent), m_rows(std::move(rows)), m_radius(radius), m_padding(padding), m_cellLines(cellLines)
    {
        // One pixel for the frame at the top and one at the bottom; painting starts at y = 1 to
        // match. Five rows of 24 make a table 122 high.
        int height = 2;
        for (const Row& row : m_rows)
            height += row.height;
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const std::vector<Row>& rows() const { return m_rows; }

protected:
    // The palette is read at each paint, so the surface, lines and default ink follow the theme.
    // Fills and inks stored in the rows keep the colours they were built with.
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the one-pixel outline falls on whole pixels instead of
        // being smeared over two.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(frame, m_radius, m_radius);
        p.fillPath(clip, palette.surface());
        // The clip keeps the first and last rows' fills inside the rounded corners. It is undone
        // before the outline is drawn, or the outer half of that line would be cut off.
        p.save();
        p.setClipPath(clip);
        double y = 1;
        for (const Row& row : m_rows) {
            const QRectF band(1, y, width() - 2, row.height);
            if (row.fill)
                p.fillRect(band, *row.fill);
            // Drawn after the fill, which would otherwise cover it, and at the row's top edge, so
            // a total row's strong line parts it from the row above.
            p.fillRect(QRectF(band.left(), y, band.width(), 1),
                       row.strongTop ? palette.borderStrong() : palette.border());
            // The sum is taken row by row. Columns line up only because the rows of one table are
            // given the same flexes in the same order.
            int flexes = 0;
            for (const Cell& cell : row.cells)
                flexes += cell.flex;
            double x = band.left();
            for (const Cell& cell : row.cells) {
                // Widths stay fractional, so rounding errors don't add up across the row. The
                // lower bound of 1 keeps a row whose flexes sum to 0 from dividing by zero.
                const double w = band.width() * cell.flex / std::max(1, flexes);
                const QRectF box(x + m_padding, y, w - 2 * m_padding, row.height);
                // An empty cell draws no text and no pill, but it still takes its width and gets
                // its cell line, so the columns after it stay in place.
                if (!cell.text.isEmpty()) {
                    const QFontMetrics metrics(cell.font);
                    // Measured in the cell's own font, the one set on the painter below; another
                    // font would cut the text too early or too late.
                    QString shown = metrics.elidedText(cell.text, Qt::ElideRight, int(box.width()));
                    const QColor ink = cell.colour.value_or(palette.ink());
                    if (cell.pill) {
                        // Seven pixels to the left and right of the text and two above and below.
                        // A text 40 wide and 14 high gets a pill 54 by 18, which in a row 30 high
                        // starts 6 below its top.
                        const double pw = metrics.horizontalAdvance(shown) + 14;
                        const double ph = metrics.height() + 4;
                        const QRectF pill(box.right() - pw, y + (row.height - ph) / 2, pw, ph);
                        p.setPen(Qt::NoPen);
                        // The same colour serves as ink and, at 14 %, as the ground behind it, so
                        // a status needs a single colour.
                        p.setBrush(withAlpha(ink, 0.14));
                        p.drawRoundedRect(pill, 5, 5);
                        p.setFont(cell.font);
                        p.setPen(ink);
                        p.drawText(pill, Qt::AlignCenter, shown);
                    } else {
                        p.setFont(cell.font);
                        p.setPen(ink);
                        p.drawText(box, (cell.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
                    }
                }
                if (m_cellLines)
                    p.fillRect(QRectF(x + w - 1, y, 1, row.height), palette.border());
                x += w;
            }
            y += row.height;
        }
        p.restore();
        // The outline comes last so that it lies over the edges of the fills and cell lines.
        p.setPen(QPen(palette.border(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, m_radius, m_radius);
    }

private:
    std::vector<Row> m_rows;
    int m_radius;
    int m_padding;
    bool m_cellLines;
};

// Keeps the style's family and replaces its size, which is how the grid sample can follow its own
// scale. A size of 13.8 becomes 14. Qt refuses a pixel size of 0 or less, hence the floor of 1.
// `bold` means semi-bold here.
QFont scaled(TextStyle style, double size, bool bold = false)
{
    QFont font = TextStyles::font(style);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// A hairline in the middle of a band `height` high.
QWidget* divider(int height, QWidget* parent)
{
    auto* band = new QWidget(parent);
    band->setFixedHeight(height);
    auto* rule = new QVBoxLayout(band);
    // The margins are equal whole numbers, so an odd height centres the line exactly: 9 gives 4 +
    // 1 + 4 and 17 gives 8 + 1 + 8.
    rule->setContentsMargins(0, (height - 1) / 2, 0, (height - 1) / 2);
    auto* hair = new QWidget(band);
    hair->setFixedHeight(1);
    hair->setAttribute(Qt::WA_StyledBackground);
    applyStyle(hair, {StyleRule(u"QWidget"_s).background(Palette::current().border())});
    rule->addWidget(hair);
    return band;
}

// A framed box of the page's samples.
QWidget* box(QWidget* parent, const QString& name)
{
    const Palette& palette = Palette::current();
    auto* frame = new QWidget(parent);
    // The name is also the selector in the style below. It ties border and background to this
    // frame; a bare QWidget rule would put them on the labels inside as well.
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    applyStyle(frame,
               {StyleRule(u"QWidget#"_s + name).background(palette.surface()).border(palette.border()).radius(6)});
    // Callers cast `layout()` back to QVBoxLayout without a check, so this has to stay a vertical
    // box layout.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    return frame;
}

// A sample's box on the raised surface, half see-through.
QWidget* sampleBox(QWidget* parent, const QString& name)
{
    const Palette& palette = Palette::current();
    QWidget* frame = box(parent, name);
    // Uses the same selector as box() with other colours, while the layout, margins and object
    // name made there are kept.
    applyStyle(frame, {StyleRule(u"QWidget#"_s + name)
                           .background(withAlpha(palette.surfaceAlt(), 0.5))
                           .border(palette.border())
                           .radius(6)});
    return frame;
}

} // namespace

// An empty string means that no family of its own can be shown. That covers both "system" and a
// family for which the resolver answers with a substitute.
QString shownFamily(const QString& family, bool mono)
{
    if (family == u"system")
        return {};
    // The resolvers answer the family itself only when this machine has it.
    const QString found = mono ? resolveMonoFamily(family) : resolveUiFamily(family);
    return found == family ? family : QString();
}

QFont fontFor(const QString& family, QFont base, bool mono)
{
    const QString shown = shownFamily(family, mono);
    // Replaces the family alone: size, weight and spacing of `base` stay. With nothing to show,
    // `base` goes back untouched.
    if (!shown.isEmpty())
        base.setFamilies({shown});
    return base;
}

QWidget* fontSpecimen(const QString& family, bool mono, QWidget* parent)
{
    QWidget* frame = sampleBox(parent, mono ? u"monoFontSpecimen"_s : u"uiFontSpecimen"_s);
    auto* column = static_cast<QVBoxLayout*>(frame->layout());
    const double scale = TextStyles::current().scale;
    QFont specimen = fontFor(family, TextStyles::font(TextStyle::bodyMedium), mono);
    // The size is set here and not taken from the body style: at a scale of 1.25 the interface's
    // line is 20 pixels and the fixed-width one 18.75, rounded to 19.
    specimen.setPixelSize(std::max(1, int(std::lround((mono ? 15 : 16) * scale))));
    auto* first = styledLabel(Strings::of(mono ? u"appearance.specimen_mono"_s : u"appearance.specimen"_s), specimen,
                              {.parent = frame});
    first->setObjectName(u"fontSpecimenText"_s);
    column->addWidget(first);
    // The fixed-width picker has a single line. The second one keeps the body style's own size and
    // is muted, so the first stays the one to judge by.
    if (!mono) {
        auto* second = styledLabel(u"AaBbCc 0123456789 \u00e0\u00e9\u00e8\u00ee\u00f6\u00fc"_s,
                                   fontFor(family, TextStyles::font(TextStyle::bodyMedium), false),
                                   {.colour = Palette::current().inkMuted(), .parent = frame});
        second->setObjectName(u"fontSpecimenLetters"_s);
        column->addWidget(second);
    }
    return frame;
}

// Takes no state because the sizes come from the text styles in force. The new scale therefore has
// to be applied there before this is built.
QWidget* fontSizeLines(QWidget* parent)
{
    QWidget* frame = sampleBox(parent, u"fontSizePreview"_s);
    auto* column = static_cast<QVBoxLayout*>(frame->layout());
    column->setSpacing(2);
    column->addWidget(styledLabel(Strings::of(u"appearance.preview_title"_s), TextStyles::font(TextStyle::titleMedium),
                                  {.parent = frame}));
    column->addSpacing(2);
    column->addWidget(
        styledLabel(Strings::of(u"appearance.specimen"_s), TextStyles::font(TextStyle::bodyMedium), {.parent = frame}));
    column->addWidget(styledLabel(Strings::of(u"appearance.specimen_mono"_s), TextStyles::font(TextStyle::amount),
                                  {.parent = frame}));
    column->addWidget(styledLabel(Strings::of(u"appearance.font_size_hint"_s), TextStyles::font(TextStyle::bodySmall),
                                  {.colour = Palette::current().inkMuted(), .parent = frame}));
    return frame;
}

// The state is left unnamed because nothing is read from it: the figure's size comes from the
// amount text style and its format from the stored preferences.
QWidget* amountLines(const AppPreferencesState&, QWidget* parent)
{
    auto* lines = new QWidget(parent);
    lines->setObjectName(u"amountPreview"_s);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Builds one line with the label stretched, so the figures end at the same right edge whatever
    // the label's length. Both fonts are copies, and making them bold doesn't touch the shared
    // styles.
    const auto add = [&](const QString& key, double amount, bool bold) {
        auto* row = new QHBoxLayout;
        QFont text = TextStyles::font(TextStyle::bodyMedium);
        QFont figure = TextStyles::font(TextStyle::amount);
        if (bold) {
            text.setBold(true);
            figure.setBold(true);
        }
        row->addWidget(styledLabel(Strings::of(key), text, {.parent = lines}), 1);
        auto* value = styledLabel(amountText(amount), figure, {.parent = lines});
        value->setObjectName(u"amountPreviewValue"_s);
        row->addWidget(value);
        column->addLayout(row);
    };
    // The three figures are constants that must agree: 12450.20 less 8310.00 is the balance of
    // 4140.20 below. Change one and the balance has to follow.
    add(u"appearance.preview_debit"_s, 12450.20, false);
    add(u"appearance.preview_credit"_s, 8310.00, false);
    column->addWidget(divider(9, lines));
    add(u"ap2.amount_preview_balance"_s, 4140.20, true);
    return lines;
}

QWidget* contrast(QWidget* parent)
{
    const Palette& palette = Palette::current();
    QWidget* frame = box(parent, u"contrastPreview"_s);
    auto* column = static_cast<QVBoxLayout*>(frame->layout());
    column->addWidget(
        styledLabel(Strings::of(u"appearance.specimen"_s), TextStyles::font(TextStyle::bodyMedium), {.parent = frame}));
    column->addWidget(styledLabel(Strings::of(u"ap2.contrast_preview"_s), TextStyles::font(TextStyle::bodySmall),
                                  {.colour = palette.inkMuted(), .parent = frame}));
    column->addWidget(divider(17, frame));
    auto* bars = new QHBoxLayout;
    bars->setSpacing(8);
    auto* muted = new QWidget(frame);
    muted->setObjectName(u"contrastMuted"_s);
    // The muted bar has a fixed width while the outlined one takes the rest of the row, so a
    // filled and an outlined shape stand side by side at the same height.
    muted->setFixedSize(64, 10);
    muted->setAttribute(Qt::WA_StyledBackground);
    applyStyle(muted, {StyleRule(u"QWidget#contrastMuted"_s).background(palette.inkMuted()).radius(3)});
    auto* empty = new QWidget(frame);
    empty->setObjectName(u"contrastOutline"_s);
    empty->setFixedHeight(10);
    empty->setAttribute(Qt::WA_StyledBackground);
    // No background is set: this bar shows the strong border colour alone, against the frame's
    // surface.
    applyStyle(empty, {StyleRule(u"QWidget#contrastOutline"_s).border(palette.borderStrong()).radius(3)});
    bars->addWidget(muted);
    bars->addWidget(empty, 1);
    column->addLayout(bars);
    return frame;
}

// The bar is painted: its inner part is a share of its own width.
class WidthBar : public QWidget {
public:
    // `factor` is the share of the bar to fill, from 0 to 1. Painting uses it as given, so the
    // range has to be kept by the caller.
    WidthBar(double factor, QWidget* parent) : QWidget(parent), m_factor(factor)
    {
        setObjectName(u"contentWidthBar"_s);
        setFixedHeight(14);
    }
    double factor() const { return m_factor; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette.border(), 1));
        p.setBrush(palette.surfaceAlt());
        p.drawRoundedRect(outer, 4, 4);
        // Two pixels stay free at each end, even at a factor of 1. A widget 201 wide has an
        // outline of 200, so a factor of 0.5 fills 98, centred.
        const double inner = (outer.width() - 4) * m_factor;
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(palette.accent(), 0.35));
        p.drawRoundedRect(QRectF(outer.center().x() - inner / 2, outer.top() + 2, inner, outer.height() - 4), 3, 3);
    }

private:
    double m_factor;
};

QWidget* contentWidth(const AppPreferencesState& state, int windowWidth, QWidget* parent)
{
    auto* preview = new QWidget(parent);
    preview->setObjectName(u"contentWidthPreview"_s);
    auto* column = new QVBoxLayout(preview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The share is worked out once from the window width passed in; a resized window needs a new
    // preview.
    column->addWidget(new WidthBar(rules::widthFactor(state.contentMaxWidth, windowWidth), preview));
    column->addWidget(styledLabel(Strings::of(u"ap2.content_width_preview"_s), TextStyles::font(TextStyle::bodySmall),
                                  {.colour = Palette::current().inkMuted(), .parent = preview}));
    return preview;
}

// Row heights come from the given state, fonts from the text styles in force. The two agree when
// the state's font scale is the one already applied.
QWidget* density(const AppPreferencesState& state, bool narrow, QWidget* parent)
{
    const Palette& palette = Palette::current();
    const DensityMetrics metrics = DensityMetrics::of(state.density, state.fontScale);
    const QFont heading = TextStyles::font(TextStyle::labelMedium);
    const QFont body = TextStyles::font(TextStyle::bodyMedium);
    const QFont figure = TextStyles::font(TextStyle::amount);
    QFont status = TextStyles::font(TextStyle::labelSmall);
    status.setWeight(QFont::DemiBold);
    std::vector<Row> rows;
    // Works on its own copy of the cells. Dropping the account takes the flexes from a sum of 10
    // to 9, and the other columns share the freed width: the label goes from 3/10 to 3/9. With
    // `narrow`, the list must not be empty.
    const auto make = [&](std::vector<Cell> cells, std::optional<QColor> fill, double height) {
        if (narrow)
            cells.erase(cells.begin());
        rows.push_back(Row{std::move(cells), fill, int(std::lround(height)), false});
    };
    // These flexes must match those of the lines below, cell by cell. The last heading is empty
    // but holds the status column's place.
    make({{Strings::of(u"appearance.preview_account"_s), 1, false, heading},
          {Strings::of(u"appearance.preview_label"_s), 3, false, heading},
          {Strings::of(u"appearance.preview_debit"_s), 2, true, heading},
          {Strings::of(u"appearance.preview_credit"_s), 2, true, heading},
          {QString(), 2, true, heading}},
         withAlpha(palette.surfaceAlt(), 0.6), metrics.headingRowHeight);
    // The account is shown as written, while `label` and `state` are translation keys looked up
    // when the row is made. Debit and credit are optional so that the unused side is a blank cell
    // and not a zero.
    struct Line {
        const char16_t* account;
        const char16_t* label;
        std::optional<double> debit, credit;
        const char16_t* state;
        QColor colour;
    };
    const Line lines[] = {
        {u"550000", u"appearance.preview_row1", 12450.20, std::nullopt, u"appearance.preview_ok", palette.success()},
        {u"400000", u"appearance.preview_row2", 8310.00, std::nullopt, u"appearance.preview_warning",
         palette.warning()},
        {u"451000", u"appearance.preview_row3", std::nullopt, 1210.00, u"appearance.preview_error", palette.error()},
    };
    for (const Line& l : lines)
        make({{QString::fromUtf16(l.account), 1, false, figure},
              {Strings::of(QString::fromUtf16(l.label)), 3, false, body},
              {l.debit ? amountText(*l.debit) : QString(), 2, true, figure},
              {l.credit ? amountText(*l.credit) : QString(), 2, true, figure},
              {Strings::of(QString::fromUtf16(l.state)), 2, true, status, l.colour, true}},
             std::nullopt, metrics.rowHeightMin);
    // The rows are moved into the table, so `rows` holds nothing usable after this.
    auto* table = new SampleTable(std::move(rows), 6, 12, false, parent);
    table->setObjectName(u"densityPreview"_s);
    return table;
}

QWidget* grid(const AppPreferencesState& state, QWidget* parent)
{
    const Palette& palette = Palette::current();
    // One factor drives the three fonts, while the row height is worked out from the same state by
    // its own rule. Both must be given the same scales, or the text would no longer suit its row.
    const double x = rules::gridScale(state.fontScale, state.gridFontScale);
    const int height = rules::gridRowHeight(state.gridDensity, state.fontScale, state.gridFontScale);
    const QFont body = scaled(TextStyle::bodyMedium, 12 * x);
    const QFont figure = scaled(TextStyle::amount, 12 * x);
    // One pixel smaller than the body before rounding. At a factor of 1.1 the body is 13.2, so 13,
    // and the heading 12.2, so 12.
    const QFont heading = scaled(TextStyle::labelSmall, 12 * x - 1, true);
    QFont boldBody = body;
    boldBody.setBold(true);
    QFont boldFigure = figure;
    boldFigure.setBold(true);
    const QColor strong = withAlpha(palette.surfaceAlt(), 0.7);
    std::vector<Row> rows;
    // The five rows use flexes 2, 2, 4, 2, 2, a sum of 12, so that the vertical lines run straight
    // through the table.
    rows.push_back(Row{{{Strings::of(u"grid.col.date"_s), 2, false, heading},
                        {Strings::of(u"grid.col.number"_s), 2, false, heading},
                        {Strings::of(u"appearance.preview_label"_s), 4, false, heading},
                        {Strings::of(u"appearance.preview_debit"_s), 2, true, heading},
                        {Strings::of(u"appearance.preview_credit"_s), 2, true, heading}},
                       strong,
                       height,
                       false});
    rows.push_back(Row{{{u"02/01/2026"_s, 2, false, figure},
                        {u"VEN-2026-0001"_s, 2, false, figure},
                        {Strings::of(u"appearance.preview_row1"_s), 4, false, body},
                        {amountText(12450.20), 2, true, figure},
                        {QString(), 2, true, figure}},
                       std::nullopt,
                       height,
                       false});
    rows.push_back(Row{{{u"05/01/2026"_s, 2, false, figure},
                        {u"ACH-2026-0007"_s, 2, false, figure},
                        {Strings::of(u"appearance.preview_row2"_s), 4, false, body},
                        {QString(), 2, true, figure},
                        {amountText(8310.00), 2, true, figure}},
                       withAlpha(palette.surfaceAlt(), 0.35),
                       height,
                       false});
    // A negative debit in the error colour, showing how the number format writes a minus sign.
    rows.push_back(Row{{{u"09/01/2026"_s, 2, false, figure},
                        {u"FIN-2026-0012"_s, 2, false, figure},
                        {Strings::of(u"appearance.preview_row3"_s), 4, false, body},
                        {amountText(-1210.00), 2, true, figure, palette.error()},
                        {QString(), 2, true, figure}},
                       std::nullopt,
                       height,
                       false});
    // The totals are constants and must match the rows above: 12450.20 less 1210.00 is 11240.20 in
    // debit, and 8310.00 is the one credit.
    rows.push_back(Row{{{QString(), 2, false, figure},
                        {QString(), 2, false, figure},
                        {Strings::of(u"grid.total"_s), 4, false, boldBody},
                        {amountText(11240.20), 2, true, boldFigure},
                        {amountText(8310.00), 2, true, boldFigure}},
                       strong,
                       height,
                       true});
    auto* table = new SampleTable(std::move(rows), 10, 6, true, parent);
    table->setObjectName(u"gridPreview"_s);
    return table;
}

} // namespace kv::appearance_previews
