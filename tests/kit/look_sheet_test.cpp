// Renders every control in its states on one sheet per theme, for a person to look at, when
// KV_SHOT_DIR names a folder: controls-papier.png and controls-encre.png; each state that a
// control is put in shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>

#include "kit/controls/kv_switch.h"
#include "kit/controls/segmented_control.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/month_calendar.h"
#include "kit/fields/select_field.h"
#include "kit/icons/brand_mark.h"
#include "kit/navigation/sidebar.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace kv;

namespace {
// The order matters: sheet() lists its columns in it and keeps each row's images in it, and the
// picture test finds a cell again by int(state). A new state has to go into the enum and that list
// at the same place.
enum class State { normal, hover, focus, disabled, error };
const char* stateName(State s)
{
    switch (s) {
    case State::normal:
        return "normal";
    case State::hover:
        return "hover";
    case State::focus:
        return "focus";
    case State::disabled:
        return "disabled";
    case State::error:
        return "error";
    }
    return "";
}

// Shows `w` alone in an active window, applies the state and grabs it.
QPixmap shot(QWidget* w, State s, QSize size)
{
    // Takes over `w`: the widget becomes a child of the local host and is destroyed with it on
    // return, so a caller must not use the pointer afterwards and needs a new widget for each
    // picture.
    const Palette& pal = Palette::current();
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette hp = host.palette();
    hp.setColor(QPalette::Window, pal.background());
    host.setPalette(hp);
    auto* lay = new QHBoxLayout(&host);
    lay->setContentsMargins(6, 6, 6, 6);
    w->setParent(&host);
    // The fixed size and the 6-pixel margins decide the size of the picture: at a device ratio of
    // 1 a 100 by 36 widget asks for one of 112 by 48.
    w->setFixedSize(size);
    lay->addWidget(w);
    host.show();
    host.activateWindow();
    // A widget has the keyboard only inside the active window, so without this the focus column
    // would look like the normal one.
    QApplication::setActiveWindow(&host);
    // Activation hands focus to the first control: only the focus column keeps it.
    host.setFocusPolicy(Qt::StrongFocus);
    if (s == State::focus)
        w->setFocus(Qt::TabFocusReason);
    else
        host.setFocus();
    // Disabling reaches the children too, so the boxes that hold several controls are disabled as
    // a whole. By now the host has the keyboard, so no focus is pushed elsewhere by it.
    if (s == State::disabled)
        w->setEnabled(false);
    // Lets the queued show, activation and focus events arrive before the picture is taken.
    kvtest::drainEvents();
    if (s == State::hover) {
        // The move goes straight to `w`, 30 pixels from its left edge and at half its height, with
        // no button held. It does not reach the children of a box, which is why makers of
        // composite rows set the hover look themselves.
        const QPointF at(30, w->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        kvtest::drainEvents();
    }
    // The pixmap is complete before the host, and `w` with it, goes out of scope.
    return host.grab();
}

// The sheet, and each row's cells by state (normal, hover, focus, disabled, error).
QImage sheet(QMap<QString, QList<QImage>>* cells = nullptr)
{
    const Palette& pal = Palette::current();
    // Must stay in the order of the enum, because the cells handed out are looked up by the number
    // of their state.
    const QList<State> states = {State::normal, State::hover, State::focus, State::disabled, State::error};
    struct Row {
        QString name;
        // Called once per state, since shot() destroys what it is given. The makers hold `segs`
        // and `items` by reference, which is sound only because they run inside this function.
        std::function<QWidget*(State)> make;
        QSize size;
    };
    QList<Segment> segs = {{0, QStringLiteral("Dense"), {}, {}, {}},
                           {1, QStringLiteral("Normale"), {}, QStringLiteral("12"), {}},
                           {2, QStringLiteral("Large"), {}, {}, {}}};
    QList<SelectItem> items = {
        {1, QStringLiteral("Achats"), {}}, {2, QStringLiteral("Ventes"), {}}, {3, QStringLiteral("Financier"), {}}};
    QList<Row> rows = {
        {QStringLiteral("segmented"),
         [&](State s) {
             auto* w = new SegmentedControl;
             w->setSegments(segs);
             w->setValue(1);
             (void)s;
             return w;
         },
         {270, 36}},
        {QStringLiteral("switch on/off"),
         [&](State s) {
             // An on and an off switch stand side by side in each cell. The box is what shot()
             // focuses and sends the mouse move to, so hover and focus have to be set on each
             // switch here.
             auto* box = new QWidget;
             auto* l = new QHBoxLayout(box);
             l->setContentsMargins(0, 0, 0, 0);
             for (bool on : {true, false}) {
                 auto* sw = new KvSwitch(box);
                 sw->setValue(on);
                 if (s == State::hover)
                     sw->setHoverLook(true);
                 if (s == State::focus)
                     sw->setFocusHighlight(true);
                 // Set here in addition to the disabling of the whole box that shot() does later.
                 if (s == State::disabled)
                     sw->setInteractive(false);
                 l->addWidget(sw);
             }
             return box;
         },
         {100, 36}},
        {QStringLiteral("select"),
         [&](State s) {
             auto* w = new SelectField;
             w->setItems(items);
             // The normal column has no value, so the field is seen empty; the other columns hold
             // item 2, "Ventes". A difference between normal and another column would therefore
             // not prove that the state itself is drawn.
             w->setValue(s == State::normal ? QVariant() : QVariant(2));
             w->setHint(QStringLiteral("Journal"));
             if (s == State::hover)
                 w->setHoverLook(true);
             // shot() does nothing for the error state, so it shows only where a maker sets it; in
             // the other rows that column is drawn without an error.
             if (s == State::error)
                 w->setError(QStringLiteral("Champ obligatoire"));
             if (s == State::disabled)
                 w->setInteractive(false);
             return w;
         },
         {220, 58}},
        {QStringLiteral("period button"),
         [&](State s) {
             auto* w = new DateRangeButton;
             // Empty in the normal column, and the first quarter of 2025 in the others, so one row
             // shows the button both with and without a period.
             if (s != State::normal)
                 w->setRange(DateRange{QDate(2025, 1, 1), QDate(2025, 3, 31)});
             w->setClearable(true);
             if (s == State::hover)
                 w->setHoverLook(true);
             return w;
         },
         {200, 36}},
        {QStringLiteral("pills"),
         [&](State s) {
             auto* box = new QWidget;
             auto* l = new QHBoxLayout(box);
             l->setContentsMargins(0, 0, 0, 0);
             auto* a = new ShortcutPill(QStringLiteral("Ce mois"), box);
             // Unselected in the normal column and selected in the rest, while the second pill
             // keeps its count of 42 throughout.
             a->setSelected(s != State::normal);
             auto* b = new ShortcutPill(QStringLiteral("2024"), box);
             b->setCount(42);
             l->addWidget(a);
             l->addWidget(b);
             return box;
         },
         {220, 36}},
    };
    const int labelW = 120, cellW = 280, pad = 12;
    QList<QList<QPixmap>> shots;
    // The 40 pixels are the strip of column headings. The drawing below starts its rows at the
    // same 40, and the two have to change together.
    int height = 40;
    for (const Row& r : rows) {
        QList<QPixmap> line;
        for (State s : states)
            line << shot(r.make(s), s, r.size);
        // At a device ratio of 1 the five rows are 48, 48, 70, 48 and 48 high; with 12 between
        // them and the 40 on top the rows end at 362.
        height += line.first().height() + pad;
        // The map makes a row's list on the first append, and the cells arrive in state order, so
        // index 1 is hover and index 4 is error.
        if (cells)
            for (const QPixmap& cell : line)
                (*cells)[r.name].append(cell.toImage());
        shots << line;
    }
    // The big pieces: calendar with a range and hover, the two dialogs, the sidebar, the mark.
    auto* cal = new MonthCalendar;
    MonthCalendar::Inputs in;
    // Each look gets days of its own in March 2025: the range runs from the 5th to the 12th, today
    // is the 14th, the focus is on the 18th and the hover on the 20th. The 29th to the 31st cannot
    // be selected.
    in.month = QDate(2025, 3, 1);
    in.today = QDate(2025, 3, 14);
    in.range = std::pair{QDate(2025, 3, 5), QDate(2025, 3, 12)};
    in.hover = QDate(2025, 3, 20);
    in.focused = QDate(2025, 3, 18);
    in.showFocus = true;
    in.selectable = [](QDate d) { return d <= QDate(2025, 3, 28); };
    cal->setInputs(in);
    const QPixmap calShot = shot(cal, State::normal, cal->sizeHint());

    // Pins today for the two dialogs, so their pictures do not change with the day of the run. It
    // is process-wide and is given back only after both have been drawn.
    datedialog::setTodayForTests(QDate(2025, 3, 14));
    DateRangeOptions wide;
    wide.windowWidth = 1200;
    wide.availableWidth = 1100;
    wide.allowClear = true;
    // The range starts in March and ends in April, so it crosses from one month into the next.
    auto* rangeDialog = new DateRangePickerDialog(DateRange{QDate(2025, 3, 5), QDate(2025, 4, 12)}, wide);
    const QPixmap rangeShot = shot(rangeDialog, State::normal, QSize(DateRangePickerDialog::wideWidth, 520));
    DatePickerOptions dopts;
    dopts.fiscalYearStart = QDate(2025, 1, 1);
    auto* dateDialog = new DatePickerDialog(QDate(2025, 3, 1), dopts);
    // February has no 31st, so this text names no real date and committing it leads to the error.
    dateDialog->field()->setText(QStringLiteral("31/02/2025"));
    QFocusEvent leave(QEvent::FocusOut); // leaving the field commits it: shows the error line
    // The event is sent by hand because the dialog is not shown yet and the field never had the
    // keyboard to lose.
    QApplication::sendEvent(dateDialog->field(), &leave);
    // The size hint is read after the failed commit, so the height is that of the dialog as it
    // stands with its error.
    const QPixmap dateShot = shot(dateDialog, State::normal, QSize(380, dateDialog->sizeHint().height()));
    datedialog::setTodayForTests(std::nullopt);

    // Builds a new bar for each picture, since shot() destroys the one it draws.
    auto makeSidebar = [](bool collapsed) {
        auto* bar = new Sidebar;
        QList<SidebarItem> items;
        const QStringList labels = {QStringLiteral("Écritures"), QStringLiteral("Documents"), QStringLiteral("Banque"),
                                    QStringLiteral("TVA"), QStringLiteral("Tiers")};
        for (int i = 0; i < labels.size(); ++i) {
            // Takes consecutive values of the style's icon enum from SP_FileIcon on, one for each
            // label, so the sheet needs no icon files of its own.
            QIcon icon = QApplication::style()->standardIcon(QStyle::StandardPixmap(QStyle::SP_FileIcon + i));
            items.append({QStringLiteral("k%1").arg(i), QStringLiteral("⌘%1").arg(i + 1), icon, labels[i]});
        }
        bar->setItems(items);
        bar->setSelectedIndex(1);
        // The explicit choice wins over the width: at 1400 a bar without a choice would be
        // expanded, yet `collapsed` still folds it.
        bar->setLayoutInputs(collapsed, 1400);
        bar->setFooter(QStringLiteral("Kestravon v1.0.0 · ab12c"), QStringLiteral("BE · 192.0.2.10"));
        // The second entry is selected and the third hovered, so both looks can be compared in one
        // picture. The check covers a bar that has no such entry.
        if (bar->entry(2))
            bar->entry(2)->setHoverLook(true);
        return bar;
    };
    auto* expanded = makeSidebar(false);
    const QPixmap sideShot = shot(expanded, State::normal, QSize(236, 420));
    auto* collapsed = makeSidebar(true);
    const QPixmap sideCollapsedShot = shot(collapsed, State::normal, QSize(76, 420));
    auto* brand = makeSidebar(true);
    brand->brand()->setHoverLook(true);
    const QPixmap brandHover = shot(brand, State::normal, QSize(76, 120));

    auto* mark = new BrandMark(64);
    const QPixmap markShot = shot(mark, State::normal, QSize(64, 64));
    auto* mark2 = new BrandMark(84);
    // Three strokes and then the shine, as in the paint test below: the first stroke whole, the
    // second half drawn, the third absent, and the shine under way at 0.4.
    mark2->setState({1.0, 0.5, 0.0, 0.4});
    const QPixmap markShot2 = shot(mark2, State::normal, QSize(84, 84));

    // 120 for the names, five columns of 280 and 12 at the right make 1532.
    const int width = labelW + cellW * int(states.size()) + pad;
    // The big pieces stand in columns, the calendar under the date dialog; the tallest of these
    // columns sets the height of the band.
    const int bigH =
        std::max({rangeShot.height(), dateShot.height() + calShot.height() + pad, sideShot.height()}) + pad;
    // The last 140 pixels hold the two marks, the larger of which is 84 plus its two margins of 6,
    // so 96 high.
    QImage img(width, height + bigH + 140, QImage::Format_ARGB32);
    img.fill(pal.background());
    QPainter p(&img);
    p.setPen(pal.inkMuted());
    QFont f;
    f.setPixelSize(12);
    p.setFont(f);
    for (int i = 0; i < states.size(); ++i)
        p.drawText(labelW + i * cellW, 24, QString::fromLatin1(stateName(states[i])));
    // Runs through the rows with the same step as the height computed above, so it ends where the
    // band of big pieces begins.
    int y = 40;
    for (int r = 0; r < rows.size(); ++r) {
        p.drawText(8, y + 24, rows[r].name);
        for (int i = 0; i < states.size(); ++i)
            p.drawPixmap(labelW + i * cellW, y, shots[r][i]);
        y += shots[r].first().height() + pad;
    }
    p.drawPixmap(8, y, rangeShot);
    int x = 8 + rangeShot.width() + pad;
    p.drawPixmap(x, y, dateShot);
    p.drawPixmap(x, y + dateShot.height() + pad, calShot);
    // The dialog and the calendar share a column, so the next one starts after the wider of the
    // two.
    x += std::max(dateShot.width(), calShot.width()) + pad;
    p.drawPixmap(x, y, sideShot);
    p.drawPixmap(x + sideShot.width() + pad, y, sideCollapsedShot);
    p.drawPixmap(x + sideShot.width() + pad, y + sideCollapsedShot.height() + pad, brandHover);
    y += bigH;
    p.drawPixmap(8, y, markShot);
    p.drawPixmap(100, y, markShot2);
    // Closes the painter while the image is still local, so the image handed back has no painting
    // under way on it.
    p.end();
    return img;
}
} // namespace

TEST(LookSheet, PicturesOfEveryControlInBothThemes)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    ASSERT_TRUE(QDir().mkpath(dir));
    // The palette belongs to the whole process; it is put back at the end so that later tests do
    // not inherit the last theme or its reduced motion.
    const Palette before = ThemeHub::instance().palette();
    for (const char* theme : {"papier", "encre"}) {
        Palette pal = before;
        pal.roles = ThemeSpec::byId(QString::fromLatin1(theme));
        // Without transitions each control is already at the final look of its state when it is
        // grabbed.
        pal.reduceMotion = true;
        ThemeHub::instance().setPalette(pal);
        QMap<QString, QList<QImage>> cells;
        const QImage img = sheet(&cells);
        // Nothing is drawn at this point, as the row names start at x 8 and the headings lower
        // down, so it shows the bare background of the theme.
        EXPECT_EQ(img.pixelColor(2, 2), pal.background()) << theme;
        // The switches are the same in every cell but for the state they are put in, and the
        // select holds the same value in each of its states but the first: each state shows.
        const auto differ = [&](const QString& row, State a, State b) {
            // A misspelt row name gives an empty list, and a missing cell a null image. Two null
            // images are equal, so the check then fails instead of reading out of range.
            const QList<QImage>& line = cells.value(row);
            EXPECT_NE(line.value(int(a)), line.value(int(b)))
                << theme << ' ' << row.toStdString() << ": " << stateName(a) << " looks like " << stateName(b);
        };
        for (State s : {State::hover, State::focus, State::disabled})
            differ(QStringLiteral("switch on/off"), s, State::normal);
        // Differing from normal is not enough: hover and focus could both change the switch in the
        // same way.
        differ(QStringLiteral("switch on/off"), State::hover, State::focus);
        differ(QStringLiteral("select"), State::hover, State::focus);
        differ(QStringLiteral("select"), State::disabled, State::focus);
        differ(QStringLiteral("select"), State::error, State::focus);
        const QString path = QDir(dir).filePath(QStringLiteral("controls-%1.png").arg(QString::fromLatin1(theme)));
        EXPECT_TRUE(kvtest::savePicture(img, path)) << path.toStdString();
    }
    ThemeHub::instance().setPalette(before);
}

TEST(BrandMarkPaint, StrokesAndShine)
{
    // All strokes at 0: only the gradient tile; the centre keeps the gradient's colour.
    QImage empty(128, 128, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the comparisons below are only meaningful when each
    // image starts from the same ones.
    empty.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read or compared; the other blocks in
        // this test do the same.
        QPainter p(&empty);
        BrandMarkPainter::paint(p, QPointF(0, 0), 128, {0, 0, 0, 0});
    }
    QImage full(128, 128, QImage::Format_ARGB32);
    full.fill(Qt::transparent);
    {
        QPainter p(&full);
        BrandMarkPainter::paint(p, QPointF(0, 0), 128, {1, 1, 1, 0});
    }
    EXPECT_NE(empty, full);
    // Corner outside the rounded tile stays transparent.
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);
    // shine at exactly 0 and 1 draws nothing.
    QImage s0(128, 128, QImage::Format_ARGB32), s1(128, 128, QImage::Format_ARGB32);
    s0.fill(Qt::transparent);
    s1.fill(Qt::transparent);
    {
        // s0 is painted with the shine at 1 and s1 with it at 0, strokes alike, so equal images
        // mean that neither end of its run leaves a trace.
        QPainter p0(&s0);
        BrandMarkPainter::paint(p0, QPointF(0, 0), 128, {1, 1, 1, 1});
        QPainter p1(&s1);
        BrandMarkPainter::paint(p1, QPointF(0, 0), 128, {1, 1, 1, 0});
    }
    EXPECT_EQ(s0, s1);
    EXPECT_FALSE(BrandMarkPainter::shouldRepaint({1, 1, 1, 0}, {1, 1, 1, 0}));
    // A change in the shine alone is enough to ask for a new paint.
    EXPECT_TRUE(BrandMarkPainter::shouldRepaint({1, 1, 1, 0}, {1, 1, 1, 0.5}));
}

TEST(SidebarRules, CollapseRuleAndIconPop)
{
    // Without a choice the width decides, and 1100 is the first expanded one. A choice wins either
    // way: expanded even at 800, collapsed even at 1600.
    EXPECT_TRUE(Sidebar::isCollapsed(std::nullopt, 1099));
    EXPECT_FALSE(Sidebar::isCollapsed(std::nullopt, 1100));
    EXPECT_FALSE(Sidebar::isCollapsed(false, 800));
    EXPECT_TRUE(Sidebar::isCollapsed(true, 1600));
    // The pop starts and ends at the natural size; in between, the first entry shrinks to 0.78 at
    // 0.35 and overshoots to 1.12 at 0.7.
    EXPECT_DOUBLE_EQ(Sidebar::popScale(0.0, 0), 1.0);
    EXPECT_NEAR(Sidebar::popScale(0.35, 0), 0.78, 1e-9);
    EXPECT_NEAR(Sidebar::popScale(0.7, 0), 1.12, 1e-9);
    EXPECT_DOUBLE_EQ(Sidebar::popScale(1.0, 3), 1.0);
    // Later entries start later.
    EXPECT_GT(Sidebar::popScale(0.2, 5), Sidebar::popScale(0.2, 0));

    Sidebar bar;
    QSignalSpy spy(&bar, &Sidebar::collapsedChoiceRequested);
    bar.setLayoutInputs(std::nullopt, 1400);
    EXPECT_TRUE(bar.expanded());
    EXPECT_DOUBLE_EQ(bar.flipValue(), 1.0); // the first build never animates
    // Emitted directly, without a real click. The bar answers with a request that carries the
    // wanted state, here true for collapsed.
    Q_EMIT bar.brand()->clicked();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.last().at(0).toBool()); // expanded asks to collapse
}

// The tip of a collapsed entry lives on the window; when the entries are rebuilt under the
// pointer (the list of tabs changed) it goes with its entry instead of staying on screen.
TEST(SidebarRules, AHoveredEntrysTipGoesWithItsEntry)
{
    QWidget window;
    window.resize(900, 600);
    auto* bar = new Sidebar(&window);
    bar->setLayoutInputs(true, 900);
    bar->setItems({SidebarItem{QStringLiteral("documents"), {}, {}, QStringLiteral("Documents")},
                   SidebarItem{QStringLiteral("bank"), {}, {}, QStringLiteral("Bank")}});
    bar->setGeometry(0, 0, Sidebar::collapsedWidth, 600);
    window.show();
    kvtest::drainEvents();
    ASSERT_FALSE(bar->expanded());
    bar->entry(0)->setHoverLook(true);
    ASSERT_TRUE(bar->entry(0)->tipShown());
    // Runs pending deferred deletions first, so a tip already on its way out is not counted. Only
    // direct children of the window are searched, which leaves out labels inside the bar.
    auto tips = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->text() == QStringLiteral("Documents"))
                ++n;
        return n;
    };
    EXPECT_EQ(tips(), 1);
    // The new list no longer has the hovered entry, and no leave event is sent, so the tip has to
    // go because its entry does.
    bar->setItems({SidebarItem{QStringLiteral("bank"), {}, {}, QStringLiteral("Bank")}});
    EXPECT_EQ(tips(), 0);
}
