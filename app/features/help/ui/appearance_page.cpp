/*
 * Shows the appearance choices as a scrolling page of cards, each control writing straight to
 * AppPreferences. The controls are not updated in place: a changed preference, a changed theme or
 * a new width class leads to rebuild(), which makes the whole content again from the stored state
 * and drops the old one. The page itself keeps only what the preferences do not hold: the theme
 * filter, the width class it was built for, the theme and grid mode last shown, from which
 * animations start, and the menu-bar panel's state, asked for asynchronously.
 */
#include "features/help/ui/appearance_page.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/help/logic/appearance_rules.h"
#include "features/help/ui/about_panel.h"
#include "features/help/ui/accent_tile.h"
#include "features/help/ui/appearance_previews.h"
#include "features/help/ui/help_actions.h"
#include "features/help/ui/help_services.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/motion.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/panel_bridge.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
namespace rules = appearance_rules;
namespace previews = appearance_previews;

namespace {

AppPreferences& prefs() { return AppPreferences::instance(); }

// Layout thresholds are measured on the window, not on the widget. A widget that has not been
// placed yet counts its topmost ancestor, possibly itself, as its window, so a width read that
// early may differ from the one after placing.
int windowWidthOf(const QWidget* w) { return w->window() ? w->window()->width() : w->width(); }

// A miniature window painted in one theme's own colours.
void paintThumbnail(QPainter& p, const QRectF& box, const ThemeSpec& theme)
{
    // fromRgba() keeps the alpha of the value, which QColor's constructor from a QRgb would
    // ignore.
    const auto c = [](Argb value) { return QColor::fromRgba(value); };
    // What is drawn depends on the width of the box: the look says whether there is room for the
    // sidebar, the header bar and the dots, and how wide the content is.
    const rules::Thumbnail look = rules::thumbnail(box.width());
    p.save();
    p.translate(box.topLeft());
    p.fillRect(QRectF(0, 0, box.width(), box.height()), c(theme.background));
    double left = 0;
    if (look.sidebar) {
        p.fillRect(QRectF(0, 0, 34, box.height()), c(theme.surface));
        p.fillRect(QRectF(33, 0, 1, box.height()), c(theme.border));
        const std::pair<double, Argb> bars[] = {
            {16, theme.ink}, {20, theme.inkMuted}, {20, theme.accent}, {14, theme.inkMuted}};
        double y = 8;
        for (const auto& [length, colour] : bars) {
            p.setPen(Qt::NoPen);
            p.setBrush(c(colour));
            p.drawRoundedRect(QRectF(6, y, length, 3), 2, 2);
            y += 8;
        }
        left = 34;
    }
    // The content begins 8 after the sidebar: at 42 with one, at 8 without. The bars below are
    // capped with std::min so that they do not run past a content narrower than their usual
    // length.
    const double x = left + 8;
    const double b = look.content;
    p.setPen(QPen(c(theme.border), 1));
    p.setBrush(c(theme.surface));
    p.drawRoundedRect(QRectF(x, 8, b, 14), 3, 3);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(x + 5, 13.5, std::min(28.0, b), 3), c(theme.ink));
    if (look.headerBar)
        p.fillRect(QRectF(x + b - 5 - 18, 13.5, 18, 3), c(theme.inkMuted));
    p.fillRect(QRectF(x, 29, std::min(56.0, b), 3), c(theme.ink));
    p.fillRect(QRectF(x, 37, std::min(40.0, b), 3), c(theme.inkMuted));
    // The accent button is 10 high and stands 6 above the lower edge: in a thumbnail 78 high it
    // covers 62 to 72.
    const double bottom = box.height() - 6 - 10;
    p.setBrush(c(theme.accent));
    p.drawRoundedRect(QRectF(x, bottom, 30, 10), 3, 3);
    if (look.dots) {
        const Argb dots[] = {theme.success, theme.warning, theme.error};
        // Three dots of 8 with two gaps of 4 take 32, so the row ends flush with the content. With
        // x = 42 and b = 100 they start at 110, 122 and 134, and the last one ends at 142, which
        // is x + b.
        double dx = x + b - 3 * 8 - 2 * 4;
        for (const Argb dot : dots) {
            p.setBrush(c(dot));
            p.drawEllipse(QRectF(dx, bottom + 1, 8, 8));
            dx += 12;
        }
    }
    p.restore();
}

// How long a card's frame and the grid editor's fade take to follow a change.
constexpr int kLookMs = 120;

// The frame of a theme card: its border and fill in the theme in force.
struct CardLook {
    QColor border;
    double width = 1;
    QColor fill;

    // Selection wins over hover, so hovering the selected card changes nothing. The colours are
    // read from the palette at the call: a look that is kept, as m_from is, is a snapshot and does
    // not follow a later theme.
    static CardLook of(bool selected, bool hovered)
    {
        const Palette& palette = Palette::current();
        CardLook look;
        look.fill = Qt::transparent;
        if (selected) {
            look.fill = palette.accentSoft();
            look.fill.setAlphaF(palette.roles.dark ? 0.5f : 0.6f);
        } else if (hovered) {
            look.fill = palette.surfaceAlt();
            look.fill.setAlphaF(0.6f);
        }
        look.border = selected ? palette.accent() : hovered ? palette.borderStrong() : palette.border();
        look.width = selected ? 2 : 1;
        return look;
    }
};

QColor between(const QColor& from, const QColor& to, double t)
{
    // A transparent end keeps the other's hue: only its opacity moves.
    const QColor a = from.alpha() == 0 ? QColor(to.red(), to.green(), to.blue(), 0) : from;
    // Qt::transparent is black without opacity, so mixing its channels as they are would darken
    // the colour on its way. With the hue borrowed from the other end, a fade from nothing to
    // alpha 128 has alpha 32 at t = 0.25 and the target's red, green and blue throughout.
    const QColor b = to.alpha() == 0 ? QColor(from.red(), from.green(), from.blue(), 0) : to;
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

// One card of the theme grid: a thumbnail (two for the system's), the name, its kind. Its frame
// follows hover and selection over a short animation; a card made for a new selection starts
// from the look it had before the page was built again.
class ThemeCard : public QAbstractButton {
public:
    ThemeCard(QString id, QString title, QString subtitle, QString badge, bool selected, bool wasSelected,
              QWidget* parent)
        : QAbstractButton(parent), m_id(std::move(id)), m_subtitle(std::move(subtitle)), m_badge(std::move(badge)),
          m_selected(selected)
    {
        // The animation only runs a number from 0 to 1 and asks for repaints; the look itself is
        // worked out in shownLook() at paint time.
        m_look = new QVariantAnimation(this);
        m_look->setStartValue(0.0);
        m_look->setEndValue(1.0);
        m_look->setEasingCurve(Motion::standardCurve());
        connect(m_look, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        // Must be set before follow() starts the animation, as it is the look the blend begins
        // with. It is taken without hover, since a new card has not been entered yet.
        m_from = CardLook::of(wasSelected, false);
        if (wasSelected != selected)
            follow();
        setObjectName(u"themeCard_"_s + m_id);
        setText(title);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The height is the sum of what paintEvent() lays out by hand: margin 6, thumbnail 78, gap
        // 8, title 18, gap 2, subtitle 16, margin 6, together 134. A change to one of these
        // numbers has to be made in both places.
        setFixedHeight(6 + 78 + 8 + 18 + 2 + 16 + 6);
        tracePlace(this, u"appearance theme "_s + m_id);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // A checkable button flips itself before clicked is emitted, so a click on the
            // selected card would leave it unchecked. The state is put back here; a newly chosen
            // theme is shown as selected by the cards of the next rebuild.
            setChecked(m_selected);
            prefs().setThemeId(m_id);
        });
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        // Taken before m_hovered changes: shownLook() blends towards the look of the current
        // state, so asking after the change would return a look that was never on screen and the
        // frame would jump.
        m_from = shownLook();
        m_hovered = true;
        follow();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        // Leaving while the entry animation still runs starts from the half-blended frame then
        // shown, not from the full hover look.
        m_from = shownLook();
        m_hovered = false;
        follow();
    }
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The selected frame's pen is 2 wide and reaches 1 beyond its path, so the path stands 1
        // inside the widget.
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        const CardLook look = shownLook();
        p.setBrush(look.fill);
        p.setPen(QPen(look.border, look.width));
        p.drawRoundedRect(frame, 10, 10);

        const QRectF preview(6, 6, width() - 12, 78);
        QPainterPath clip;
        clip.addRoundedRect(preview, 6, 6);
        p.save();
        p.setClipPath(clip);
        // "system" is handled apart from the themes looked up by id. Its card is split into two
        // thumbnails, and as each gets half the width, rules::thumbnail() may leave out details
        // that a full card shows.
        if (m_id == u"system") {
            const double half = preview.width() / 2;
            paintThumbnail(p, QRectF(preview.left(), preview.top(), half, preview.height()),
                           ThemeSpec::byId(u"papier"_s));
            paintThumbnail(p, QRectF(preview.left() + half, preview.top(), half, preview.height()),
                           ThemeSpec::byId(u"encre"_s));
        } else {
            paintThumbnail(p, preview, ThemeSpec::byId(m_id));
        }
        p.restore();

        // QRectF::bottom() is top plus height, here 84, so the title starts at 92 and the subtitle
        // 20 lower at 112; that one ends at 128, 6 above the card's edge.
        double y = preview.bottom() + 8;
        // `right` is the edge still free for the title and moves left with each mark drawn. On a
        // selected card 240 wide it goes from 234 to 212 after the check mark; a badge 40 wide
        // then covers 172 to 212 and leaves 166, so the title gets 160 and is elided beyond that.
        double right = width() - 6;
        if (m_selected) {
            drawIcon(p, QRectF(right - 16, y + 1, 16, 16), icon::checkCircle, palette.accent());
            right -= 22;
        }
        if (!m_badge.isEmpty()) {
            QFont small = TextStyles::font(TextStyle::labelSmall);
            const int w = QFontMetrics(small).horizontalAdvance(m_badge) + 12;
            const QRectF chip(right - w, y + 1, w, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(palette.surfaceAlt());
            p.drawRoundedRect(chip, 4, 4);
            p.setFont(small);
            p.setPen(palette.inkMuted());
            p.drawText(chip, Qt::AlignCenter, m_badge);
            right = chip.left() - 6;
        }
        QFont title = TextStyles::font(TextStyle::labelLarge);
        title.setWeight(QFont::DemiBold);
        p.setFont(title);
        p.setPen(palette.ink());
        const QRectF titleBox(6, y, right - 6, 18);
        p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(title).elidedText(text(), Qt::ElideRight, int(titleBox.width())));
        y += 20;
        QFont sub = TextStyles::font(TextStyle::bodySmall);
        p.setFont(sub);
        p.setPen(palette.inkMuted());
        p.drawText(QRectF(6, y, width() - 12, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(sub).elidedText(m_subtitle, Qt::ElideRight, width() - 12));
    }

private:
    // From the look shown now to the one of the card's state, at once under reduced motion.
    void follow()
    {
        // start() does nothing on an animation that is already running, so it is stopped first and
        // begins again at 0. When the duration is 0 it stays stopped, and shownLook() then returns
        // the final look.
        m_look->stop();
        if (const int ms = Motion::of(kLookMs); ms > 0) {
            m_look->setDuration(ms);
            m_look->start();
        }
        update();
    }
    CardLook shownLook() const
    {
        const CardLook to = CardLook::of(m_selected, m_hovered);
        // Once the animation is over m_from no longer counts. While it runs, the value is already
        // eased: at 0.25 a frame going from width 1 to 2 is drawn 1.25 wide.
        if (m_look->state() != QAbstractAnimation::Running)
            return to;
        const double t = m_look->currentValue().toDouble();
        return {between(m_from.border, to.border, t), m_from.width + (to.width - m_from.width) * t,
                between(m_from.fill, to.fill, t)};
    }

    QString m_id;
    QString m_subtitle;
    QString m_badge;
    bool m_selected;
    bool m_hovered = false;
    CardLook m_from;
    QVariantAnimation* m_look = nullptr;
};

// The cards in columns that follow the grid's width.
class ThemeGrid : public QWidget {
public:
    // `before`: the theme chosen when the grid was last built.
    ThemeGrid(AppearancePage::Filter filter, const QString& before, QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"themeGrid"_s);
        const QString current = prefs().current().themeId;
        // The system's choice is neither light nor dark, so its card appears only without a
        // filter. The cards are children of the grid without a layout: resizeEvent() places them.
        if (filter == AppearancePage::Filter::all)
            m_cards << new ThemeCard(u"system"_s, Strings::of(u"appearance.follow_system"_s),
                                     Strings::of(u"appearance.follow_system_detail"_s), {}, current == u"system",
                                     before == u"system", this);
        for (const ThemeSpec& theme : themeCatalogue()) {
            if ((filter == AppearancePage::Filter::light && theme.dark)
                || (filter == AppearancePage::Filter::dark && !theme.dark))
                continue;
            m_cards << new ThemeCard(theme.id, theme.label(), Strings::of(u"appearance.theme."_s + theme.id),
                                     Strings::of(theme.dark ? u"appearance.dark"_s : u"appearance.light"_s),
                                     current == theme.id, before == theme.id, this);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    int columns() const { return rules::themeColumns(width(), windowWidthOf(this)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // An empty grid has no first card to measure, and the row formula would give it a negative
        // height.
        if (m_cards.isEmpty())
            return 0;
        const int cols = rules::themeColumns(width, windowWidthOf(this));
        // Rounds up, so that a partly filled row counts: 10 cards in 3 columns give (10 + 2) / 3 =
        // 4 rows, and with cards 134 high 4 * 134 + 3 * 10 = 566.
        const int rows = (int(m_cards.size()) + cols - 1) / cols;
        return rows * m_cards.front()->height() + (rows - 1) * 10;
    }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int cols = columns();
        const double cardWidth = rules::themeCardWidth(width(), cols);
        for (int i = 0; i < m_cards.size(); ++i) {
            const int row = i / cols;
            const int col = i % cols;
            QWidget* card = m_cards[i];
            // The position is cut to whole pixels only after the multiplication, so the lost
            // fractions do not add up across a row: with cards 200.67 wide, column 2 starts at
            // 421, not at 420.
            card->setGeometry(int(col * (cardWidth + 10)), row * (card->height() + 10), int(cardWidth), card->height());
        }
        // The cards are placed by hand, so a grid that is too low would cut off its last rows. The
        // minimum height therefore follows whenever a new width changes the number of rows.
        setMinimumHeight(heightForWidth(width()));
    }

private:
    QList<QWidget*> m_cards;
};

QPushButton* resetButton(double scale, bool narrow, std::function<void()> reset, QWidget* parent)
{
    auto* button = makeButton(u"reset"_s, narrow ? ButtonVariant::Text : ButtonVariant::Text, parent);
    button->setIcon(makeIcon(u"restart_alt", PaletteRole::accent));
    if (narrow)
        button->setToolTip(Strings::of(u"appearance.reset"_s));
    else
        button->setText(Strings::of(u"appearance.reset"_s));
    button->setEnabled(scale != 1.0);
    QObject::connect(button, &QPushButton::clicked, button, std::move(reset));
    return button;
}

QWidget* scaleEditor(const QString& name, double value, double min, double max, void (AppPreferences::*set)(double),
                     QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* small = styledLabel(u"A"_s, TextStyles::font(TextStyle::bodySmall), {.wrap = true, .parent = row});
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(name);
    // QSlider counts in integers, so a position is a step of 0.05: 0.85 to 1.3 makes 9 steps and
    // 1.0 stands at position 3. The results are rounded because a floating-point division may land
    // just below the whole number, and cutting it off would lose a step.
    const int steps = int(std::lround((max - min) / 0.05));
    slider->setRange(0, steps);
    slider->setValue(int(std::lround((value - min) / 0.05)));
    auto* large = styledLabel(u"A"_s, TextStyles::font(TextStyle::bodyLarge), {.wrap = true, .parent = row});
    auto* badge =
        styledLabel(rules::percent(value), TextStyles::font(TextStyle::amount), {.wrap = true, .parent = row});
    badge->setObjectName(name + u"Value"_s);
    badge->setFixedWidth(56);
    badge->setAlignment(Qt::AlignCenter);
    // Connected after setValue(), so that filling in the stored value does not write it back as if
    // the user had moved the slider. The member pointer decides which of the scales is written;
    // the badge gets its new percentage from the next rebuild.
    QObject::connect(slider, &QSlider::valueChanged, row,
                     [min, set](int position) { (prefs().*set)(min + position * 0.05); });
    line->addWidget(small);
    line->addWidget(slider, 1);
    line->addWidget(large);
    line->addSpacing(4);
    line->addWidget(badge);
    return row;
}

// Segment values are ints inside a QVariant: a caller puts an enum in as an int and casts it back
// in `choose`. The order of the segments is thus free, but the numbers have to match the enum or
// the rule that reads them.
SegmentedControl* segmented(const QString& name, QList<Segment> segments, const QVariant& value,
                            std::function<void(const QVariant&)> choose, QWidget* parent)
{
    auto* control = new SegmentedControl(parent);
    control->setObjectName(name);
    control->setSegments(std::move(segments));
    control->setValue(value);
    QObject::connect(control, &SegmentedControl::changeRequested, control, std::move(choose));
    return control;
}

KvSwitch* toggle(const QString& name, bool on, std::function<void(bool)> set, QWidget* parent)
{
    auto* control = new KvSwitch(parent);
    control->setObjectName(name);
    control->setValue(on);
    // The control is both sender and context, so the connection ends with it when the page is
    // rebuilt.
    QObject::connect(control, &KvSwitch::toggleRequested, control, std::move(set));
    return control;
}

SelectField* select(const QString& name, const QStringList& values, const std::function<QString(const QString&)>& label,
                    const QString& value, std::function<void(const QString&)> choose, QWidget* parent)
{
    auto* field = new SelectField(parent);
    field->setObjectName(name);
    QList<SelectItem> items;
    for (const QString& v : values)
        items.append(SelectItem{v, label(v), {}});
    field->setItems(items);
    field->setValue(value);
    QObject::connect(field, &SelectField::changeRequested, field, [choose = std::move(choose)](const QVariant& picked) {
        // An invalid QVariant turns into an empty string, which would be stored as if it were a
        // choice, so it is dropped.
        if (picked.isValid())
            choose(picked.toString());
    });
    return field;
}

// An editor with its sample under it.
QWidget* withBelow(QWidget* top, QWidget* below, int gap)
{
    // Made without a parent, as are many of the widgets passed to it: adding them to a layout
    // gives them one, and section() does the same for this widget when it takes it as a body.
    auto* both = new QWidget;
    auto* column = new QVBoxLayout(both);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    column->addWidget(top);
    column->addWidget(below);
    return both;
}

// On stacked windows a segmented control too wide for its card scrolls sideways, without a bar.
QWidget* sideways(QWidget* control, bool stack)
{
    if (!stack)
        return control;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(control->objectName() + u"Scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The control keeps its own width instead of being squeezed to the viewport, which is what
    // leaves something to scroll. adjustSize() then gives it that width, and the area is fixed to
    // the control's height, as no bar takes up room.
    scroll->setWidgetResizable(false);
    scroll->setWidget(control);
    control->adjustSize();
    scroll->setFixedHeight(control->sizeHint().height());
    // Left unfilled, so that the card's surface shows around the control.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return scroll;
}

// The grid mode's density, its text size and its sample; drawn faded and out of reach while
// the grid mode is off, the fade following a switch from `wasOn`.
QWidget* gridEditor(const AppPreferencesState& state, bool narrow, bool wasOn)
{
    auto* editor = new QWidget;
    editor->setObjectName(u"gridEditor"_s);
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QList<Segment> densities;
    for (const auto& [d, name] :
         {std::pair{GridDensity::compact, u"compact"_s}, std::pair{GridDensity::normal, u"normal"_s}})
        densities.append({QVariant(int(d)), Strings::of(u"appearance.grid_density."_s + name), {}, {}, {}});
    auto* density = segmented(
        u"gridDensity"_s, densities, QVariant(int(state.gridDensity)),
        [](const QVariant& v) { prefs().setGridDensity(GridDensity(v.toInt())); }, editor);
    auto* scale =
        scaleEditor(u"gridFontScale"_s, state.gridFontScale, 0.85, 1.3, &AppPreferences::setGridFontScale, editor);
    auto* reset = new QToolButton(scale);
    reset->setObjectName(u"gridFontReset"_s);
    reset->setIcon(makeIcon(u"restart_alt", PaletteRole::accent));
    reset->setToolTip(Strings::of(u"appearance.reset"_s));
    reset->setAutoRaise(true);
    reset->setEnabled(state.gridFontScale != 1.0);
    QObject::connect(reset, &QToolButton::clicked, reset, [] { prefs().setGridFontScale(1.0); });
    // Added through the row's own layout, so the reset button comes after the percentage.
    scale->layout()->addWidget(reset);
    // In a wide window the slider shares its line with a label that takes the stretch, so it gets
    // a fixed width. It is found by the name scaleEditor() gave it; the badge's name ends in Value
    // and does not match.
    if (!narrow)
        if (auto* slider = scale->findChild<QSlider*>(u"gridFontScale"_s))
            slider->setFixedWidth(220);
    const QFont label = TextStyles::font(TextStyle::bodyMedium);
    if (narrow) {
        column->addWidget(
            styledLabel(Strings::of(u"appearance.grid_density"_s), label, {.wrap = true, .parent = editor}));
        column->addWidget(density);
        column->addWidget(styledLabel(Strings::of(u"appearance.grid_font"_s), label, {.wrap = true, .parent = editor}));
        column->addWidget(scale);
    } else {
        auto* densityRow = new QHBoxLayout;
        densityRow->addWidget(
            styledLabel(Strings::of(u"appearance.grid_density"_s), label, {.wrap = true, .parent = editor}), 1);
        densityRow->addWidget(density);
        column->addLayout(densityRow);
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(styledLabel(Strings::of(u"appearance.grid_font"_s), label, {.wrap = true, .parent = editor}),
                           1);
        fontRow->addWidget(scale);
        column->addLayout(fontRow);
    }
    column->addWidget(styledLabel(Strings::of(u"appearance.grid_font_hint"_s), TextStyles::font(TextStyle::bodySmall),
                                  {.wrap = true, .colour = Palette::current().inkMuted(), .parent = editor}));
    column->addWidget(previews::grid(state, editor));
    column->addWidget(styledLabel(Strings::of(u"appearance.grid_preview_hint"_s),
                                  TextStyles::font(TextStyle::bodySmall),
                                  {.wrap = true, .colour = Palette::current().inkMuted(), .parent = editor}));
    // Disabling the editor disables the controls inside it too. The switch for the grid mode is
    // not among them: it sits in the card's header and can still turn the mode back on.
    editor->setEnabled(state.gridMode);
    const double off = 0.55;
    const double to = state.gridMode ? 1.0 : off;
    auto* faded = new QGraphicsOpacityEffect(editor);
    editor->setGraphicsEffect(faded);
    setFadeOpacity(faded, to);
    // Fades only if the mode changed since the last build: switched off, the editor goes from 1.0
    // to 0.55 within kLookMs. After a rebuild for another reason it has its final opacity from the
    // start, set just above.
    if (const int ms = Motion::of(kLookMs); ms > 0 && wasOn != state.gridMode) {
        auto* fade = new QVariantAnimation(editor);
        fade->setObjectName(u"gridEditorFade"_s);
        fade->setStartValue(wasOn ? 1.0 : off);
        fade->setEndValue(to);
        fade->setDuration(ms);
        fade->setEasingCurve(Motion::standardCurve());
        QObject::connect(fade, &QVariantAnimation::valueChanged, faded,
                         [faded](const QVariant& v) { setFadeOpacity(faded, v.toDouble()); });
        // Puts the editor back to its old opacity before the first step, so that the final one set
        // above does not flash up. The fade is the editor's child and goes with it if the page is
        // rebuilt midway.
        setFadeOpacity(faded, wasOn ? 1.0 : off);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return editor;
}

// Two sections side by side when their place offers 760 points, else one above the other:
// measured on the place itself, not the window.
class SectionPair : public QWidget {
public:
    SectionPair(QWidget* first, QWidget* second, int gap) : m_first(first), m_second(second)
    {
        setObjectName(u"sectionPair"_s);
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(gap);
        // Starts stacked, in agreement with m_side; the first resize that offers enough width puts
        // the two side by side.
        arrange(false);
    }
    bool sideBySide() const { return m_side; }
    // As narrow as one of the two: standing side by side must not keep the place from
    // shrinking below the width at which they stack.
    QSize minimumSizeHint() const override
    {
        const int one = std::max(m_first->minimumSizeHint().width(), m_second->minimumSizeHint().width());
        return QSize(one, QWidget::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const bool side = rules::paired(width());
        // The widgets are moved only when the threshold is crossed, not at every resize.
        if (side != m_side)
            arrange(side);
    }

private:
    void arrange(bool side)
    {
        m_side = side;
        // removeWidget() only takes the widget out of the layout: it stays a child of the pair and
        // can be added again at once. The second one goes to row 0, column 1 side by side and to
        // row 1, column 0 when stacked, where column 1 also loses its stretch so that it claims no
        // width.
        m_grid->removeWidget(m_first);
        m_grid->removeWidget(m_second);
        m_grid->addWidget(m_first, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_second, side ? 0 : 1, side ? 1 : 0, Qt::AlignTop);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, side ? 1 : 0);
    }

    QWidget* m_first;
    QWidget* m_second;
    QGridLayout* m_grid;
    bool m_side = false;
};

} // namespace

// `help` may be null, in which case rebuild() leaves out the about section. The constructor itself
// only sets up the scroll area and its listeners; the sections come from rebuild().
AppearancePage::AppearancePage(HelpRuntime* help, QWidget* parent) : QWidget(parent), m_help(help)
{
    setObjectName(u"appearancePage"_s);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"appearanceScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll);
    launch(askPanel(), u"menu-bar panel state"_s);
    // Every change, made here or elsewhere (the quick theme button, a pull, a reset), shows at once.
    prefs().state.listen(this, [this](const AppPreferencesState&) {
        // The rebuild deletes the very control whose handler may have written the preference, so
        // it is queued and runs once that handler has returned. The pointer is checked again when
        // the queued call is delivered.
        QPointer<AppearancePage> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->rebuild();
            },
            Qt::QueuedConnection);
    });
    // A theme may also come without a change of these choices (the desktop's light or dark
    // followed): the cards and samples take their colours as they are made, so they are made
    // again (queued: the theme installs its fonts after its palette).
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &AppearancePage::rebuild, Qt::QueuedConnection);
}

void AppearancePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = windowWidthOf(this);
    // Three classes: 0 narrow, 1 stacked, 2 wide. Resizing within a class needs no rebuild,
    // because ThemeGrid and SectionPair adapt on their own. rebuild() stores the class by the same
    // rule; if the two differed, each resize would build the page again.
    const int widthClass = rules::narrow(w) ? 0 : rules::stacked(w) ? 1 : 2;
    if (widthClass != m_builtFor)
        rebuild();
}

// Takes over `trailing` and `body`, which come without a parent and get the card as theirs through
// its layout; either may be null. An inline trailing widget, such as a switch, stays in the header
// at any width, while another one moves below the texts when the window is stacked.
QWidget* AppearancePage::section(const QString& icon, const QString& titleKey, const QString& hintKey,
                                 QWidget* trailing, QWidget* body, bool inlineTrailing)
{
    const Palette& palette = Palette::current();
    auto* card = new QWidget;
    // A style sheet's name allows no dots.
    card->setObjectName(u"section_"_s + QString(titleKey).replace(u'.', u'_'));
    card->setAttribute(Qt::WA_StyledBackground);
    // The rule names this one card, as a plain QWidget selector would match its child widgets as
    // well and frame each of them. The key appearance.theme gives the selector
    // QWidget#section_appearance_theme.
    applyStyle(card, {StyleRule(u"QWidget#"_s + card->objectName())
                          .background(palette.surface())
                          .border(palette.border())
                          .radius(12)});
    auto* column = new QVBoxLayout(card);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(Spacing::gap());
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AccentTile(icon, 34, 10, 18, card), 0, inlineTrailing ? Qt::AlignVCenter : Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledLabel(Strings::of(titleKey), TextStyles::font(TextStyle::titleSmall), {.wrap = true, .parent = card}));
    texts->addWidget(styledLabel(Strings::of(hintKey), TextStyles::font(TextStyle::bodySmall),
                                 {.wrap = true, .colour = Palette::current().inkMuted(), .parent = card}));
    header->addLayout(texts, 1);
    // Measured on the page, since the card has just been made and is not in a window yet.
    const bool stack = trailing && !inlineTrailing && rules::stacked(windowWidthOf(this));
    if (trailing && !stack)
        header->addWidget(trailing, 0, inlineTrailing ? Qt::AlignVCenter : Qt::AlignTop);
    column->addLayout(header);
    // Without an alignment a segmented control is stretched across the card; another widget, such
    // as a reset button, keeps its own size at the left.
    if (stack)
        column->addWidget(trailing, 0, qobject_cast<SegmentedControl*>(trailing) ? Qt::Alignment() : Qt::AlignLeft);
    if (body)
        column->addWidget(body);
    return card;
}

// Builds the complete content beside the one still shown and exchanges the two at the end. The
// controls take their values from the stored state, so a change made elsewhere appears in the same
// way as one made here.
void AppearancePage::rebuild()
{
    const AppPreferencesState& state = prefs().current();
    const int windowWidth = windowWidthOf(this);
    const bool narrow = rules::narrow(windowWidth);
    const bool stack = rules::stacked(windowWidth);
    m_builtFor = narrow ? 0 : stack ? 1 : 2;
    // What the last build showed: the controls that changed since move from it to the new look.
    const QString shownTheme = m_shownTheme.value_or(state.themeId);
    const bool shownGridMode = m_shownGridMode.value_or(state.gridMode);
    // Recorded at once, so a further rebuild finds no difference and shows the final look. If
    // papier was shown and encre is now chosen, papier's card is made as selected before but not
    // now and fades out, while encre's fades in. On the first build both values come from the
    // state, and nothing moves.
    m_shownTheme = state.themeId;
    m_shownGridMode = state.gridMode;
    const Palette& palette = Palette::current();
    // The page fills its own background with the palette's Window colour, so the theme's ground is
    // set there. The local `palette` hides the widget's method of that name, hence the `this->`.
    QPalette ground = this->palette();
    ground.setColor(QPalette::Window, palette.background());
    setPalette(ground);

    // Read while the old content is still in place, so that the new one can be scrolled to the
    // same point.
    const int scrollAt = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto* content = new QWidget;
    content->setObjectName(u"appearanceContent"_s);
    content->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(content);
    const int page = Spacing::page();
    outer->setContentsMargins(page, page, page, page);
    auto* columnWidget = new QWidget(content);
    columnWidget->setObjectName(u"appearanceColumn"_s);
    // An empty limit means that the column may take the full width between the margins.
    if (const auto limit = rules::columnWidth(state.contentMaxWidth))
        columnWidget->setMaximumWidth(*limit);
    outer->addWidget(columnWidget);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(page);

    // The bar: close, the title, reset everything.
    auto* bar = new QHBoxLayout;
    auto* close = new QToolButton(columnWidget);
    close->setObjectName(u"appearanceClose"_s);
    close->setIcon(makeIcon(icon::close, PaletteRole::ink));
    close->setToolTip(Strings::of(u"common.close"_s));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &AppearancePage::closeRequested);
    bar->addWidget(close);
    auto* titleIcon = new QLabel(columnWidget);
    setIconPixmap(titleIcon, icon::palette, PaletteRole::accent, 20);
    bar->addWidget(titleIcon);
    auto* title = styledLabel(Strings::of(u"appearance.title"_s), TextStyles::font(TextStyle::titleLarge),
                              {.wrap = true, .parent = columnWidget});
    title->setWordWrap(false);
    bar->addWidget(title, 1);
    auto* resetAll = makeButton(u"appearanceResetAll"_s, ButtonVariant::Text, columnWidget);
    resetAll->setIcon(makeIcon(u"restart_alt", PaletteRole::accent));
    if (narrow)
        resetAll->setToolTip(Strings::of(u"appearance.reset_all"_s));
    else
        resetAll->setText(Strings::of(u"appearance.reset_all"_s));
    connect(resetAll, &QPushButton::clicked, this, [] { prefs().resetAll(); });
    bar->addWidget(resetAll);
    column->addLayout(bar);
    column->addWidget(styledLabel(Strings::of(u"appearance.subtitle"_s), TextStyles::font(TextStyle::bodySmall),
                                  {.wrap = true, .colour = Palette::current().inkMuted(), .parent = columnWidget}));
    // The signed-in user's time zone (none signed out: there is nobody's to set).
    if (Session* session = AppShell::sessionOf(this))
        if (const auto* zone = FeatureRegistry::find<TimeZoneTileEntry>(this); zone && zone->make)
            column->addWidget(zone->make(*session, columnWidget));

    // Theme.
    QList<Segment> filters = {{QVariant(0), Strings::of(u"appearance.filter.all"_s), {}, {}, {}},
                              {QVariant(1),
                               Strings::of(u"appearance.filter.light"_s),
                               narrow ? QIcon() : makeIcon(u"light_mode", PaletteRole::ink),
                               {},
                               {}},
                              {QVariant(2),
                               Strings::of(u"appearance.filter.dark"_s),
                               narrow ? QIcon() : makeIcon(u"dark_mode", PaletteRole::ink),
                               {},
                               {}}};
    QPointer<AppearancePage> self(this);
    // The values 0, 1 and 2 are cast directly to Filter in the handler, so they have to stay in
    // step with that enum.
    auto* filter = segmented(
        u"themeFilter"_s, filters, QVariant(int(m_filter)),
        [self](const QVariant& v) {
            if (!self)
                return;
            // The filter is not a preference: nothing is stored and no listener hears of it, so
            // the handler asks for the rebuild itself. As a member it survives the rebuilds that
            // other changes cause.
            self->m_filter = Filter(v.toInt());
            self->rebuild();
        },
        nullptr);
    column->addWidget(section(u"palette"_s, u"appearance.theme"_s, u"appearance.theme_hint"_s, filter,
                              new ThemeGrid(m_filter, shownTheme, nullptr), false));

    // Fonts.
    const auto fontLabel = [](const QString& family) {
        return family == u"system" ? Strings::of(u"appearance.font_system"_s) : family;
    };
    // Each family written in itself, the choice's specimen under the select.
    const auto fontPicker = [&](const QString& name, const QStringList& families, const QString& value, bool mono,
                                std::function<void(const QString&)> choose) {
        // `value` serves twice, as the selected item and as the family of the specimen below, so
        // both show the stored choice. `mono` is captured by value because the item function stays
        // with the field after this lambda has returned.
        SelectField* field = select(name, families, fontLabel, value, std::move(choose), nullptr);
        field->setItemFamily([mono](const QVariant& family) { return previews::shownFamily(family.toString(), mono); });
        return withBelow(field, previews::fontSpecimen(value, mono), 10);
    };
    column->addWidget(
        new SectionPair(section(u"text_fields"_s, u"appearance.ui_font"_s, u"appearance.ui_font_hint"_s, nullptr,
                                fontPicker(u"uiFont"_s, AppPreferences::uiFontFamilies(), state.uiFontFamily, false,
                                           [](const QString& f) { prefs().setUiFontFamily(f); }),
                                false),
                        section(u"code"_s, u"appearance.mono_font"_s, u"appearance.mono_font_hint"_s, nullptr,
                                fontPicker(u"monoFont"_s, AppPreferences::monoFontFamilies(), state.monoFontFamily,
                                           true, [](const QString& f) { prefs().setMonoFontFamily(f); }),
                                false),
                        page));

    // Sizes.
    column->addWidget(section(
        u"format_size"_s, u"appearance.font_size"_s, u"appearance.font_size_hint"_s,
        resetButton(
            state.fontScale, narrow, [] { prefs().setFontScale(1.0); }, nullptr),
        withBelow(scaleEditor(u"fontScale"_s, state.fontScale, 0.85, 1.3, &AppPreferences::setFontScale, nullptr),
                  previews::fontSizeLines(), 8),
        narrow));
    // The amounts start at 0.9 instead of 0.85, so this slider has 8 steps and 1.0 stands at
    // position 2.
    column->addWidget(section(u"euro"_s, u"ap2.amount_size"_s, u"ap2.amount_size_hint"_s,
                              resetButton(
                                  state.amountFontScale, narrow, [] { prefs().setAmountFontScale(1.0); }, nullptr),
                              withBelow(scaleEditor(u"amountScale"_s, state.amountFontScale, 0.9, 1.3,
                                                    &AppPreferences::setAmountFontScale, nullptr),
                                        previews::amountLines(state), Spacing::gap()),
                              narrow));

    // Density and contrast.
    QList<Segment> densities;
    for (const auto& [d, name] : {std::pair{Density::compact, u"compact"_s}, std::pair{Density::normal, u"normal"_s},
                                  std::pair{Density::comfortable, u"comfortable"_s}})
        densities.append({QVariant(int(d)), Strings::of(u"appearance.density."_s + name), {}, {}, {}});
    auto* density = segmented(
        u"density"_s, densities, QVariant(int(state.density)),
        [](const QVariant& v) { prefs().setDensity(Density(v.toInt())); }, nullptr);
    // Each segment's stand-in, in order, says where a click chooses it.
    const QList<QWidget*> densitySegments = density->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Has to keep the order of the segments above, as the names are matched by index. The loop's
    // bound covers a control with fewer or more direct children than the three densities.
    const Density densityOrder[] = {Density::compact, Density::normal, Density::comfortable};
    for (int i = 0; i < std::min<int>(int(densitySegments.size()), 3); ++i)
        tracePlace(densitySegments[i], u"appearance density "_s + nameOf(densityOrder[i]));
    column->addWidget(section(u"density_medium"_s, u"appearance.density"_s, u"appearance.density_hint"_s, density,
                              previews::density(state, narrow), false));
    column->addWidget(
        section(u"contrast"_s, u"ap2.contrast"_s, u"ap2.contrast_hint"_s,
                toggle(
                    u"highContrast"_s, state.highContrast, [](bool on) { prefs().setHighContrast(on); }, nullptr),
                previews::contrast(), true));
    // Null until the host has confirmed that it supports the panel and told its state; the page is
    // then built without the section.
    if (QWidget* menuBar = menuBarSection())
        column->addWidget(menuBar);
    // The folder tile comes from the registry; without an entry, or with one that cannot make a
    // widget, the whole card is left out.
    if (const auto* folder = FeatureRegistry::find<SaveFolderEntry>(this); folder && folder->make)
        column->addWidget(section(u"folder"_s, u"sync.choose_title"_s, u"sync.choose_message"_s, nullptr,
                                  folder->make(nullptr), false));

    // Grid, performance, motion, sidebar.
    column->addWidget(section(u"grid_on"_s, u"appearance.grid"_s, u"appearance.grid_hint"_s,
                              toggle(
                                  u"gridMode"_s, state.gridMode, [](bool on) { prefs().setGridMode(on); }, nullptr),
                              gridEditor(state, narrow, shownGridMode), true));
    // This switch does not go through a setter of its own: performanceOn() derives its position
    // from the state, and setPerformance() applies the choice to the preferences.
    column->addWidget(section(u"speed"_s, u"appearance.performance"_s, u"appearance.performance_hint"_s,
                              toggle(
                                  u"performance"_s, rules::performanceOn(state),
                                  [](bool on) { rules::setPerformance(prefs(), on); }, nullptr),
                              nullptr, true));
    QWidget* motion =
        section(u"animation"_s, u"appearance.motion"_s, u"appearance.motion_hint"_s,
                toggle(
                    u"reduceMotion"_s, state.reduceMotion, [](bool on) { prefs().setReduceMotion(on); }, nullptr),
                nullptr, true);
    // The numbers are the choices that sidebarChoice() returns and chooseSidebar() takes back, so
    // all three have to agree on them.
    QList<Segment> sidebar = {{QVariant(0), Strings::of(u"appearance.sidebar_auto"_s), {}, {}, {}},
                              {QVariant(1), Strings::of(u"appearance.sidebar_collapsed"_s), {}, {}, {}},
                              {QVariant(2), Strings::of(u"appearance.sidebar_expanded"_s), {}, {}, {}}};
    column->addWidget(new SectionPair(
        motion,
        section(u"view_sidebar"_s, u"appearance.sidebar"_s, u"appearance.sidebar_hint"_s,
                sideways(segmented(
                             u"sidebar"_s, sidebar, QVariant(rules::sidebarChoice(state)),
                             [](const QVariant& v) { rules::chooseSidebar(prefs(), v.toInt()); }, nullptr),
                         stack),
                nullptr, false),
        page));

    // Width and numbers.
    QList<Segment> widths;
    for (const auto& [w, name] :
         {std::pair{ContentWidth::unlimited, u"unlimited"_s}, std::pair{ContentWidth::w1200, u"w1200"_s},
          std::pair{ContentWidth::w1440, u"w1440"_s}})
        widths.append({QVariant(int(w)), Strings::of(u"ap2.content_width."_s + name), {}, {}, {}});
    QWidget* width =
        section(u"width_normal"_s, u"ap2.content_width"_s, u"ap2.content_width_hint"_s,
                segmented(
                    u"contentWidth"_s, widths, QVariant(int(state.contentMaxWidth)),
                    [](const QVariant& v) { prefs().setContentMaxWidth(ContentWidth(v.toInt())); }, nullptr),
                previews::contentWidth(state, windowWidth), false);
    QList<Segment> formats;
    for (const auto& [f, name] :
         {std::pair{NumberFormatStyle::language, u"language"_s}, std::pair{NumberFormatStyle::belgian, u"belgian"_s},
          std::pair{NumberFormatStyle::continental, u"continental"_s}, std::pair{NumberFormatStyle::anglo, u"anglo"_s}})
        formats.append({QVariant(int(f)), Strings::of(u"ap2.number_format."_s + name), {}, {}, {}});
    const QString language = AppLocale::instance().code.value();
    // Formatted with the stored style and the current language, as a rebuild shows them. The two
    // amounts bring out the grouping of thousands, the decimal sign and the minus. The label gets
    // its parent when it is added to the column below.
    auto* sample = styledLabel(Strings::of(u"ap2.number_format_preview"_s) + u"  "_s
                                   + formatAmount(QVariant(1234567.89), state.numberFormat, language) + u"   "_s
                                   + formatAmount(QVariant(-250.50), state.numberFormat, language),
                               TextStyles::font(TextStyle::amount), {.wrap = true});
    sample->setObjectName(u"numberFormatPreview"_s);
    auto* numbers = new QWidget;
    auto* numbersColumn = new QVBoxLayout(numbers);
    numbersColumn->setContentsMargins(0, 0, 0, 0);
    numbersColumn->setSpacing(10);
    numbersColumn->addWidget(
        sideways(segmented(
                     u"numberFormat"_s, formats, QVariant(int(state.numberFormat)),
                     [](const QVariant& v) { prefs().setNumberFormat(NumberFormatStyle(v.toInt())); }, nullptr),
                 stack));
    numbersColumn->addWidget(sample);
    column->addWidget(new SectionPair(
        width, section(u"pin"_s, u"ap2.number_format"_s, u"ap2.number_format_hint"_s, nullptr, numbers, false), page));

    // Blur and the first tab.
    column->addWidget(section(u"blur_on"_s, u"appearance.modal_blur"_s, u"appearance.modal_blur_hint"_s,
                              toggle(
                                  u"modalBlur"_s, state.modalBlur, [](bool on) { prefs().setModalBlur(on); }, nullptr),
                              nullptr, true));
    const auto tabLabel = [](const QString& tab) { return Strings::of(u"nav."_s + tab); };
    column->addWidget(section(u"home"_s, u"appearance.home_tab"_s, u"appearance.home_tab_hint"_s,
                              select(
                                  u"homeTab"_s, AppPreferences::homeTabs(), tabLabel, state.homeTab,
                                  [](const QString& tab) { prefs().setHomeTab(tab); }, nullptr),
                              nullptr, false));

    // About.
    if (m_help)
        column->addWidget(section(u"info_outline"_s, u"appearance.about"_s, u"appearance.about_hint"_s, nullptr,
                                  new AboutPanel(*m_help, Session::zoneOf(AppShell::sessionOf(this)), nullptr), false));
    // Takes up the spare height when the page is taller than its content, so that the sections
    // keep their own heights at the top.
    column->addStretch(1);

    qCDebug(lcUi).noquote() << "appearance shows theme" << state.themeId << "density" << nameOf(state.density);
    // takeWidget() hands the old content back to the caller, so it is deleted here together with
    // its controls, connections and running animations. On the first build it returns null, and
    // deleting that does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // Set last, because the position refers to the new content; the scroll bar holds it within its
    // range if the page has become shorter.
    m_scroll->verticalScrollBar()->setValue(scrollAt);
}

// Runs as a coroutine of the page, which may be closed during the waits, so members are touched
// only after the pointer has been checked.
QCoro::Task<void> AppearancePage::askPanel()
{
    QPointer<AppearancePage> self(this);
    QxPanelBridge& bridge = QxPanelBridge::instance();
    // Both asked at once; the section shows only once both answered.
    QCoro::Task<std::optional<bool>> supported = bridge.isSupported();
    QCoro::Task<std::optional<bool>> enabled = bridge.isEnabled();
    const std::optional<bool> isSupported = co_await std::move(supported);
    const std::optional<bool> isEnabled = co_await std::move(enabled);
    if (!self)
        co_return;
    // No answer counts as not supported. A missing answer about the state is kept as missing,
    // which hides the section just the same.
    m_panelSupported = isSupported == true;
    m_panelEnabled = isEnabled;
    // Without a section to show the page would look the same, so it is not built again.
    if (m_panelSupported && m_panelEnabled)
        rebuild();
}

QCoro::Task<void> AppearancePage::switchPanel(bool on)
{
    QPointer<AppearancePage> self(this);
    const std::optional<bool> answer = co_await QxPanelBridge::instance().setEnabled(on);
    // No answer leaves the switch where it was; an answer is what the host now does.
    if (!self || !answer)
        co_return;
    // The answer is kept, not the request: if `on` was true and the host answers false, the switch
    // is rebuilt as off.
    m_panelEnabled = answer;
    rebuild();
}

QWidget* AppearancePage::menuBarSection()
{
    // Also ensures that there is a value before m_panelEnabled is dereferenced for the switch.
    if (!m_panelSupported || !m_panelEnabled)
        return nullptr;
    QPointer<AppearancePage> self(this);
    return section(u"dashboard"_s, u"appearance.menubar"_s, u"appearance.menubar_hint"_s,
                   toggle(
                       u"menuBarPanel"_s, *m_panelEnabled,
                       [self](bool on) {
                           // The coroutine is started on the page and not on the switch, which a
                           // rebuild may delete while the host is still being asked.
                           if (self)
                               launch(self->switchPanel(on), u"menu-bar panel switch"_s);
                       },
                       nullptr),
                   nullptr, true);
}

// Opens the page in the navigator of the window that `context` belongs to and does nothing if
// there is none. The route name is what recognises a page already open, anywhere among the routes,
// so the name compared here and the one given to pushPage() must be the same.
void showAppearanceSettings(QWidget* context)
{
    Navigator* navigator = help_actions::windowNavigator(context);
    if (!navigator)
        return;
    // One page at a time.
    for (Route* route : navigator->routes())
        if (route->name() == u"appearance")
            return;
    auto* page = new AppearancePage(HelpServices::of(context), nullptr);
    // The handler keeps only a weak pointer, so a close request that comes after the navigator is
    // gone has no effect.
    QPointer<Navigator> held(navigator);
    QObject::connect(page, &AppearancePage::closeRequested, page, [held] {
        if (held)
            held->pop();
    });
    launch(navigator->pushPage(page, u"appearance"_s), u"appearance page"_s);
}

} // namespace kv
