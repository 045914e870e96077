/*
 * Shows a firm's members or its dossiers as one list whose rows are painted, not built from
 * widgets. A row's boxes are computed once for a given width and kept; painting, hit testing,
 * tooltips and the keyboard all read those same boxes, so what is drawn and what can be pressed
 * agree. A slot is a pressable box of a row, and mouse and keyboard both end in one press that
 * hands the slot, the row and a screen rectangle to the callback given at construction. The list
 * is as tall as its rows and leaves scrolling to the page around it. Boxes mean nothing until a
 * resize has given the list a width. Dossier pictures are loaded after a row is first painted and
 * arrive through a repaint.
 */
#include "features/firm_admin/ui/team_list.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>

#include "features/firm_admin/logic/temp_password_rules.h"
#include "features/firm_admin/ui/team_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/motion.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatar = 40;
constexpr int kThumb = 40;
constexpr int kInner = 8;   // between the pieces of a line
constexpr int kFlowGap = 6; // between badges and chips, across and down
constexpr int kRowPad = 8;  // above and below a member's row
constexpr int kButton = 30; // a row's icon button
constexpr int kButtonIcon = 18;
constexpr int kRowSpinner = 18;
constexpr int kTextButtonPad = 12;
constexpr int kTextButtonHeight = 32;
constexpr int kSlide = 8; // the entrance's rise

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QFont rowNameFont() { return weighted(TextStyles::bodyMedium(), QFont::DemiBold); }

QFont codeFont()
{
    QFont f = TextStyles::amount();
    f.setPixelSize(12);
    return f;
}

QFont noneFont()
{
    QFont f = TextStyles::bodySmall();
    f.setItalic(true);
    return f;
}

// Lays `sizes` out from `left` across at most `width`, wrapping; the boxes and the height used.
std::pair<std::vector<QRect>, int> flowBoxes(const std::vector<QSize>& sizes, int left, int top, int width)
{
    std::vector<QRect> boxes;
    // Worked through: left 48, width 150, boxes of 100x20 and 80x20. The first stands at 48 and
    // moves x to 154; the second would end at 234, past 198, so it drops to top + 26, and the
    // height used is 46.
    int x = left;
    int y = top;
    int line = 0;
    for (const QSize& size : sizes) {
        // The first box of a line stays where it is even when it is wider than the line, so a long
        // label overflows to the right and no empty line is left above it.
        if (x > left && x + size.width() > left + width) {
            x = left;
            y += line + kFlowGap;
            line = 0;
        }
        boxes.emplace_back(QPoint(x, y), size);
        x += size.width() + kFlowGap;
        line = std::max(line, size.height());
    }
    // `line` is the height of the last line, which y does not include yet. An empty list uses no
    // height.
    return {boxes, boxes.empty() ? 0 : y + line - top};
}

// The title falls back to the e-mail, so a member without a name still has a readable row.
QString memberTitle(const FirmMember& member) { return member.name.isEmpty() ? member.email : member.name; }

QSize textButtonSize(const QString& text)
{
    // Padding, icon, a gap of 6, the text, padding: a label 90 px wide gives 24 + 18 + 6 + 90 =
    // 138 by 32. paintSlot places the icon and the label with the same numbers, so the two must
    // change together.
    return {2 * kTextButtonPad + kButtonIcon + 6 + QFontMetrics(TextStyles::labelLarge()).horizontalAdvance(text),
            kTextButtonHeight};
}

// Paints a row from the shape its list laid out.
class TeamRowDelegate : public QStyledItemDelegate {
public:
    // The list is the parent because an item view does not take ownership of its delegate.
    explicit TeamRowDelegate(TeamList* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The height comes from the same shape that paint uses, so a row cannot be given less room
        // than its boxes were laid out for.
        const TeamList::Shape& shape = m_list->shapeOf(index.row());
        return {shape.width, shape.height};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const TeamList::Shape& shape = m_list->shapeOf(row);
        // At 0 the row is skipped altogether, which also means that its picture is not asked for
        // yet.
        const double entered = m_list->entranceOf(row);
        if (entered <= 0)
            return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setOpacity(entered);
        // Moves the origin to the row's corner, since every box of a shape is relative to its row.
        // During the entrance the row also stands lower: at 0.5 it is 4 px down, at 1 it is in
        // place.
        p->translate(option.rect.left(), option.rect.top() + std::lround((1.0 - entered) * kSlide));
        const bool members = m_list->setup().kind == TeamListSetup::Kind::members;
        if (members)
            paintMember(*p, row, shape);
        else
            paintDossier(*p, row, shape);
        // The slots come after the pieces, so that the hover tint and the focus ring of the role
        // lie on top of its badge.
        for (const auto& [slot, box] : shape.slots)
            paintSlot(*p, row, slot, box);
        p->restore();
    }

private:
    void paintMember(QPainter& p, int row, const TeamList::Shape& shape) const
    {
        const Palette& pal = Palette::current();
        // A row number is directly an index into the firm's list; the model neither sorts nor
        // filters, and the callback's row is read the same way.
        const FirmMember& member = m_list->setup().firm->members[std::size_t(row)];
        if (row > 0)
            p.fillRect(QRect(0, 0, shape.width, 1), pal.border());
        paintInitials(p, QRectF(shape.avatar), member.initials(), team::memberSeed(member), !member.isActive);
        text(p, shape.name, memberTitle(member), rowNameFont(), member.isActive ? pal.ink() : pal.inkMuted());
        text(p, shape.email, member.email, TextStyles::bodySmall(), pal.inkMuted());
        text(p, shape.status, m_list->statusText(row), TextStyles::bodySmall(),
             member.isActive ? pal.success() : pal.inkMuted());
        pieces(p, shape);
    }

    void paintDossier(QPainter& p, int row, const TeamList::Shape& shape) const
    {
        const Palette& pal = Palette::current();
        const FirmCompany& company = m_list->setup().firm->companies[std::size_t(row)];
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surface());
        // The half pixel inset puts the 1 px outline on whole pixels inside the card, where
        // antialiasing would otherwise smear it over two.
        p.drawRoundedRect(QRectF(shape.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // pictureOf answers with what has been loaded so far and queues the request when there is
        // nothing, so painting a row is what starts its picture.
        paintPictureTile(p, QRectF(shape.avatar), PictureTile::Kind::dossier, company.initials(), QString(), false,
                         m_list->pictureOf(row));
        text(p, shape.name, company.name, rowNameFont(), pal.ink());
        if (company.code)
            text(p, shape.code, *company.code, codeFont(), pal.inkMuted());
        pieces(p, shape);
    }

    static void text(QPainter& p, const QRect& box, const QString& value, const QFont& font, const QColor& colour)
    {
        // A box squeezed to no width by a narrow list, or left unset, draws nothing.
        if (box.isEmpty())
            return;
        p.setFont(font);
        p.setPen(colour);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(value, Qt::ElideRight, box.width()));
    }

    static void pieces(QPainter& p, const TeamList::Shape& shape)
    {
        for (const TeamList::Piece& piece : shape.pieces) {
            switch (piece.kind) {
            case TeamList::Piece::Kind::badge:
                paintTeamBadge(p, QRectF(piece.box), piece.text, piece.tone, piece.icon, piece.arrow);
                break;
            case TeamList::Piece::Kind::chip:
                paintPersonChip(p, QRectF(piece.box), piece.text, piece.highlighted, piece.icon);
                break;
            case TeamList::Piece::Kind::none:
                text(p, piece.box, piece.text, noneFont(), Palette::current().inkMuted());
                break;
            }
        }
    }

    void paintSlot(QPainter& p, int row, TeamSlot slot, const QRect& box) const
    {
        const Palette& pal = Palette::current();
        const bool hover = m_list->hovered(row, slot);
        const bool focus = m_list->showsCursor(row, slot);
        const TeamListSetup& setup = m_list->setup();
        if (slot == TeamSlot::active) {
            const FirmMember& member = setup.firm->members[std::size_t(row)];
            // The switch is drawn at one end or the other from the member's state; there is no
            // sliding between them here.
            paintSwitch(p, QRectF(box),
                        SwitchLook{.position = member.isActive ? 1.0 : 0.0,
                                   .interactive = true,
                                   .hovered = hover,
                                   .focusGlow = focus});
            return;
        }
        if (slot == TeamSlot::role) {
            // The badge is drawn among the pieces; the slot adds the hover and the keyboard's ring.
            if (hover)
                fillRound(p, box, kit::withAlpha(pal.ink(), 0.06));
            if (focus)
                ring(p, box);
            // The role stops here; its text and arrow were already painted by pieces.
            return;
        }
        if (hover)
            fillRound(p, box, kit::withAlpha(pal.ink(), 0.08));
        if (focus)
            ring(p, box);
        if (slot == TeamSlot::assignMembers) {
            const QString label = Strings::of(u"team.assign_members"_s);
            // The half pixel makes up for QRect's integer centre: a box 32 px high from 0 has its
            // centre at 15, and 15 - 9 + 0.5 = 6.5 stays within half a pixel of the true middle,
            // 7.
            const QRectF icon(box.left() + kTextButtonPad, box.center().y() - kButtonIcon / 2.0 + 0.5, kButtonIcon,
                              kButtonIcon);
            drawIcon(p, icon, u"group_add", pal.accent());
            p.setFont(TextStyles::labelLarge());
            p.setPen(pal.accent());
            p.drawText(QRect(int(icon.right()) + 6, box.top(), box.right() - int(icon.right()) - 6, box.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, label);
            return;
        }
        // Past this point the list must be one of members. Dossier rows offer just assignMembers,
        // which has returned above, so indexing the members by row holds.
        const FirmMember& member = setup.firm->members[std::size_t(row)];
        const QRectF icon(box.center().x() - kButtonIcon / 2.0 + 0.5, box.center().y() - kButtonIcon / 2.0 + 0.5,
                          kButtonIcon, kButtonIcon);
        switch (slot) {
        case TeamSlot::password: {
            QColor colour = pal.inkMuted();
            // A refused key is drawn fainter but stays a slot: it hovers, takes the keyboard's
            // cursor and reaches the callback like its neighbours.
            if (temp_password::keyMenu(member).refused)
                colour.setAlphaF(0.6);
            drawIcon(p, icon, u"key", colour);
            break;
        }
        case TeamSlot::assignCompanies:
            drawIcon(p, icon, u"folder_shared", PaletteRole::inkMuted);
            break;
        case TeamSlot::edit:
            drawIcon(p, icon, u"edit", PaletteRole::inkMuted);
            break;
        case TeamSlot::remove:
            drawIcon(p, icon, u"person_remove", teamToneColour(team::TeamTone::red));
            break;
        default:
            break;
        }
    }

    static void fillRound(QPainter& p, const QRect& box, const QColor& colour)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    }

    static void ring(QPainter& p, const QRect& box)
    {
        p.setPen(QPen(Palette::current().accent(), 2));
        p.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2 px pen inside the slot's box.
        p.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), box.height() / 2.0, box.height() / 2.0);
    }

    TeamList* m_list;
};

} // namespace

// Plain names for the slots; traceCursor puts them at the head of its focus lines.
QString teamSlotName(TeamSlot slot)
{
    switch (slot) {
    case TeamSlot::role:
        return u"role"_s;
    case TeamSlot::active:
        return u"active"_s;
    case TeamSlot::password:
        return u"password"_s;
    case TeamSlot::assignCompanies:
        return u"assignCompanies"_s;
    case TeamSlot::edit:
        return u"edit"_s;
    case TeamSlot::remove:
        return u"remove"_s;
    case TeamSlot::assignMembers:
        return u"assignMembers"_s;
    }
    return {};
}

// ---- model ----------------------------------------------------------------------------------

TeamRowsModel::TeamRowsModel(std::shared_ptr<const Firm> firm, TeamListSetup::Kind kind, QObject* parent)
    : QAbstractListModel(parent), m_firm(std::move(firm)), m_kind(kind)
{}

int TeamRowsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children. Without a firm there are no rows.
    if (parent.isValid() || !m_firm)
        return 0;
    return int(m_kind == TeamListSetup::Kind::members ? m_firm->members.size() : m_firm->companies.size());
}

QVariant TeamRowsModel::data(const QModelIndex& index, int role) const
{
    // The text serves the display and accessibility roles alone. The delegate paints from shapes
    // and does not read it, so a change here does not show on the screen.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    if (m_kind == TeamListSetup::Kind::members) {
        const FirmMember& m = m_firm->members[std::size_t(index.row())];
        return QString(memberTitle(m) + u" · "_s + m.email);
    }
    const FirmCompany& c = m_firm->companies[std::size_t(index.row())];
    // A dossier without a code is given by its name alone, with no dangling separator.
    return c.code ? QString(c.name + u" · "_s + *c.code) : c.name;
}

// ---- view -----------------------------------------------------------------------------------

TeamList::TeamList(TeamListSetup setup, Press press, QWidget* parent)
    : QListView(parent), m_setup(std::move(setup)), m_press(std::move(press))
{
    setObjectName(m_setup.kind == TeamListSetup::Kind::members ? u"memberRows"_s : u"dossierRows"_s);
    // The model shares the firm with the setup, so both count the same rows. The lists are taken
    // as fixed for the life of this widget: m_shapes is sized once, just below.
    m_model = new TeamRowsModel(m_setup.firm, m_setup.kind, this);
    // Before the model: the view lays its rows out as soon as it has one.
    m_shapes.resize(std::size_t(m_model->rowCount()));
    setModel(m_model);
    setItemDelegate(new TeamRowDelegate(this));
    // Heights differ with the number of chips and badges, so the view has to ask for each row's
    // size instead of reusing the first.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No bars of its own: relayout fixes the height to the sum of the rows, so there is nothing to
    // scroll inside the list.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true); // the hover of a row's buttons
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The card or the page shows through between the rows, without the item views' frame.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    applyStyle(this, {StyleRule(u"QListView"_s).transparentBackground().noBorder()});
    // Looks for at least one thing to press. Dossiers need the right to manage and a row; for
    // members the loop stops at the first row whose rules give an enabled role menu, a switch or
    // actions.
    bool any = false;
    const Firm& firm = *m_setup.firm;
    if (m_setup.kind == TeamListSetup::Kind::dossiers)
        any = firm.canManage && rows() > 0;
    for (int row = 0; row < rows() && !any && m_setup.kind == TeamListSetup::Kind::members; ++row) {
        const team::MemberRowRules rules = team::memberRowRules(firm, firm.members[std::size_t(row)], m_setup.busy);
        any = (rules.roleMenu && rules.roleMenuEnabled) || rules.activationSwitch || rules.actions;
    }
    // A read-only list is no stop of the keyboard.
    setFocusPolicy(any ? Qt::StrongFocus : Qt::NoFocus);
    // When the kit gives the fade no time, no animation is made; entranceOf then answers 1 for
    // every row and entering answers false.
    if (m_setup.entrance && Motion::of(Motion::fadeSlideInMs) > 0) {
        m_entrance = new QVariantAnimation(this);
        // The running value is there to cause repaints; entranceOf works out each row's progress
        // from the animation's time instead.
        m_entrance->setStartValue(0.0);
        m_entrance->setEndValue(1.0);
        // The last row that takes part in the entrance. Its delay sets the whole length, so that
        // the animation is still running when that row finishes.
        const int last = std::min(m_setup.rowsFirstShown, rows()) - 1;
        m_entrance->setDuration(Motion::of(Motion::fadeSlideInMs + team::entranceDelayMs(last, m_setup.rowsFirstShown)));
        connect(m_entrance, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
        // One more repaint after the end, when entranceOf answers 1 because the animation no
        // longer runs.
        connect(m_entrance, &QVariantAnimation::finished, viewport(), qOverload<>(&QWidget::update));
    }
}

TeamList::~TeamList() = default;

// Zero as long as there is no model.
int TeamList::rows() const { return m_model ? m_model->rowCount() : 0; }

// The width is the base view's wish; the height is the sum of the rows found by the last relayout,
// not an estimate by the view.
QSize TeamList::sizeHint() const { return {QListView::sizeHint().width(), m_height}; }

const TeamList::Shape& TeamList::shapeOf(int row) const
{
    // Until the list is placed its width means nothing: no row is laid out for it.
    if (m_laidOutWidth < 0)
        return m_unplaced;
    // Laid out on demand and kept, from a const method, because painting, size hints and hit tests
    // all come through here. The reference stays good as m_shapes is not resized later, but its
    // contents are replaced when the width changes.
    const int width = std::max(1, viewport()->width());
    Shape& shape = m_shapes[std::size_t(row)];
    // The width is the one thing compared. Whatever else a shape depends on, such as the rules,
    // the texts or the fonts, does not cause a new layout by itself.
    if (shape.width != width)
        shape = m_setup.kind == TeamListSetup::Kind::members ? memberShape(row, width) : dossierShape(row, width);
    return shape;
}

TeamList::Shape TeamList::memberShape(int row, int width) const
{
    // Builds one member row in coordinates relative to the row's corner. y walks down as lines are
    // added and ends as the row's height. The order in which slots are appended is the order in
    // which the keyboard visits them.
    const Firm& firm = *m_setup.firm;
    const FirmMember& member = firm.members[std::size_t(row)];
    const team::MemberRowRules rules = team::memberRowRules(firm, member, m_setup.busy);
    Shape s;
    s.width = width;
    const QFontMetrics nameMetrics(rowNameFont());
    const QFontMetrics small(TextStyles::bodySmall());
    const int top = kRowPad;

    // The role badge, the source and the temporary password, in that order.
    const team::RoleLook look = team::roleLook(member.role);
    // The arrow follows roleMenu alone, whereas the slot added at the end also needs
    // roleMenuEnabled, so a badge can show its arrow while it cannot be pressed.
    Piece role{.kind = Piece::Kind::badge,
               .text = Strings::of(look.labelKey),
               .tone = look.tone,
               .icon = look.icon,
               .arrow = rules.roleMenu};
    std::vector<Piece> extras;
    extras.push_back(Piece{.kind = Piece::Kind::badge, .text = Strings::of(rules.sourceKey), .tone = rules.sourceTone});
    if (rules.tempPassword != team::TempPasswordBadge::none) {
        const bool expired = rules.tempPassword == team::TempPasswordBadge::expired;
        Piece tp{.kind = Piece::Kind::badge,
                 .text = Strings::of(expired ? u"mpw.badge_expired"_s : u"mpw.badge_pending"_s),
                 .tone = expired ? team::TeamTone::red : team::TeamTone::amber,
                 .icon = u"key"_s};
        // An expired password's tip repeats the badge's text; a pending one tells when it expires,
        // in the setup's zone. viewportEvent shows the tip.
        tp.tip = expired
                     ? tp.text
                     : Strings::of(u"mpw.badge_pending_tip"_s,
                                   {{u"date"_s, temp_password::expiryText(member.tempPasswordExpiresAt, m_setup.zone)}});
        extras.push_back(tp);
    }
    std::vector<Piece> chips;
    for (const team::Chip& chip : team::memberChips(member))
        chips.push_back(Piece{.kind = Piece::Kind::chip,
                              .text = chip.label,
                              .icon = chip.highlighted ? u"all_inclusive"_s : u"folder"_s,
                              .highlighted = chip.highlighted});
    // With no chips one muted line takes their place, so the flow below has at least one piece to
    // lay out.
    if (chips.empty())
        chips.push_back(Piece{.kind = Piece::Kind::none, .text = Strings::of(u"team.no_companies"_s)});
    const auto sizeOf = [this](const Piece& piece) { return pieceSize(piece); };
    // Takes the list by value, writes the boxes into that copy and appends it to the shape; the
    // caller's pieces stay without boxes. The height comes back so that the caller can move y on.
    const auto place = [&](std::vector<Piece> list, int left, int y, int across) {
        std::vector<QSize> sizes;
        for (const Piece& piece : list)
            sizes.push_back(sizeOf(piece));
        auto [boxes, height] = flowBoxes(sizes, left, y, across);
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].box = boxes[i];
            s.pieces.push_back(list[i]);
        }
        return height;
    };

    // The buttons of the actions cell, right-aligned from `right`.
    std::vector<TeamSlot> buttons;
    // While the spinner stands in the actions cell no buttons are made, so they can be neither
    // pressed nor reached by the keyboard.
    if (rules.actions && !rules.spinner) {
        if (rules.keyButton)
            buttons.push_back(TeamSlot::password);
        if (rules.assignButton)
            buttons.push_back(TeamSlot::assignCompanies);
        buttons.push_back(TeamSlot::edit);
        buttons.push_back(TeamSlot::remove);
    }
    const int namesHeight = nameMetrics.height() + small.height();
    const QSize switchBox = switchSize();
    // The first line is as tall as the tallest of the avatar, the two lines of text and the
    // switch, and everything on it is set around one centre.
    const int lineHeight = std::max({kAvatar, namesHeight, switchBox.height()});
    const auto placeStatus = [&](int left, int centre) {
        int x = left;
        // Without the switch the text moves to the left edge. With it, the active slot is appended
        // here, which must happen before placeActions for the keyboard to meet the switch before
        // the buttons.
        if (rules.activationSwitch) {
            s.slots.emplace_back(TeamSlot::active, QRect(QPoint(x, centre - switchBox.height() / 2), switchBox));
            x += switchBox.width() + 4;
        }
        // Two pixels over the measured width leave the text some room before it is elided.
        s.status = QRect(x, centre - small.height() / 2, small.horizontalAdvance(statusText(row)) + 2, small.height());
        return s.status.right();
    };
    const auto placeActions = [&](int right, int centre) {
        if (rules.spinner) {
            s.spinner = QRect(right - kRowSpinner, centre - kRowSpinner / 2, kRowSpinner, kRowSpinner);
            return;
        }
        // Four buttons take 4 * 30 + 3 * 2 = 126 px: with right at 600 they start at 474, 506, 538
        // and 570, and the last ends at the edge. With no buttons the loop does nothing.
        int x = right - int(buttons.size()) * kButton - (int(buttons.size()) - 1) * 2;
        for (TeamSlot slot : buttons) {
            s.slots.emplace_back(slot, QRect(x, centre - kButton / 2, kButton, kButton));
            x += kButton + 2;
        }
    };
    const int centre = top + lineHeight / 2;
    s.avatar = QRect(0, centre - kAvatar / 2, kAvatar, kAvatar);
    const int namesLeft = kAvatar + kInner;
    const QSize roleSize = sizeOf(role);
    std::size_t roleIndex = 0;
    int y = top + lineHeight;
    if (m_setup.wide) {
        // Columns are measured from the right edge: actions, state, role; the names get what is
        // left. The actions column is taken off just for a row whose rules give actions.
        const int actionsLeft = rules.actions ? width - kTeamActionsColumn : width;
        const int statusLeft = actionsLeft - kTeamStatusColumn;
        const int roleLeft = statusLeft - kTeamRoleColumn;
        const int namesRight = roleLeft - kInner;
        // Clamped at 0, because a narrow list can leave the names a negative width; a box of no
        // width is then not painted.
        s.name = QRect(namesLeft, centre - namesHeight / 2, std::max(0, namesRight - namesLeft), nameMetrics.height());
        s.email = QRect(namesLeft, s.name.bottom() + 1, s.name.width(), small.height());
        role.box = QRect(QPoint(roleLeft, centre - roleSize.height() / 2), roleSize);
        // Remembers where the role's badge lands in the pieces, since the role's slot takes its
        // box from there.
        roleIndex = s.pieces.size();
        s.pieces.push_back(role);
        // The state before the actions, to keep the slots in reading order.
        placeStatus(statusLeft, centre);
        if (rules.actions)
            placeActions(width, centre);
        y += kInner / 2;
        // The badges and the dossiers start under the name, not under the avatar, and wrap across
        // the rest of the row.
        y += place(extras, namesLeft, y, width - namesLeft) + kFlowGap;
        y += place(chips, namesLeft, y, width - namesLeft);
    } else {
        // Compact: the state at the line's end, then the badges, the dossiers and the buttons.
        const int statusWidth =
            (rules.activationSwitch ? switchBox.width() + 4 : 0) + small.horizontalAdvance(statusText(row)) + 2;
        const int statusLeft = width - statusWidth;
        s.name = QRect(namesLeft, centre - namesHeight / 2, std::max(0, statusLeft - kInner - namesLeft),
                       nameMetrics.height());
        s.email = QRect(namesLeft, s.name.bottom() + 1, s.name.width(), small.height());
        placeStatus(statusLeft, centre);
        y += kInner / 2;
        std::vector<Piece> badges{role};
        badges.insert(badges.end(), extras.begin(), extras.end());
        // The role is the first badge placed, so it gets this index. Its box is written to the
        // copy inside place, not to `role`, which is why the slot goes through the index.
        roleIndex = s.pieces.size();
        y += place(badges, 0, y, width) + kFlowGap;
        y += place(chips, 0, y, width);
        // The buttons, or the spinner in their place, take a line of their own at the bottom,
        // still aligned to the right; the line's 30 px are reserved for both, so the row does not
        // change height when it becomes busy.
        if (rules.actions) {
            y += kFlowGap;
            placeActions(width, y + kButton / 2);
            y += kButton;
        }
    }
    // The role's slot stands over its badge, first in the keyboard's order.
    if (rules.roleMenu && rules.roleMenuEnabled)
        s.slots.insert(s.slots.begin(), {TeamSlot::role, s.pieces[roleIndex].box});
    s.height = y + kRowPad;
    return s;
}

TeamList::Shape TeamList::dossierShape(int row, int width) const
{
    // Builds one dossier card. `right` is the edge still free for text: it moves left past the
    // button or the spinner, and the name, the code and the chips all stay within it.
    const Firm& firm = *m_setup.firm;
    const FirmCompany& company = firm.companies[std::size_t(row)];
    Shape s;
    s.width = width;
    const int padX = Spacing::card();
    const int padY = Spacing::gap();
    const int left = padX + kThumb + kInner;
    int right = width - padX;
    const bool busy = m_setup.busy == team::BusyMarker::dossier(company.publicToken);
    if (firm.canManage) {
        // While this dossier is busy the spinner stands in for the button, and the row has no slot
        // until it is done.
        if (busy) {
            s.spinner = QRect(right - 16, padY + 4, 16, 16);
            right = s.spinner.left() - kInner;
        } else {
            const QSize button = textButtonSize(Strings::of(u"team.assign_members"_s));
            const QRect box(QPoint(right - button.width(), padY), button);
            s.slots.emplace_back(TeamSlot::assignMembers, box);
            right = box.left() - kInner;
        }
    }
    s.avatar = QRect(padX, padY, kThumb, kThumb);
    const QFontMetrics nameMetrics(rowNameFont());
    const QFontMetrics codeMetrics(codeFont());
    // Zero stands for no code; the name then need not give up any room for it.
    const int codeWidth = company.code ? codeMetrics.horizontalAdvance(*company.code) + 2 : 0;
    // The name gives way first. With 300 px free and a code of 60, the name may take 300 - 60 - 8
    // = 232: a name of 180 gets 182, one of 400 gets 232 and is elided.
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(company.name) + 2,
                                   std::max(0, right - left - (codeWidth ? codeWidth + kInner : 0)));
    s.name = QRect(left, padY, nameWidth, nameMetrics.height());
    if (company.code)
        s.code = QRect(s.name.right() + kInner, padY, std::max(0, std::min(codeWidth, right - s.name.right() - kInner)),
                       nameMetrics.height());
    std::vector<QSize> sizes;
    std::vector<Piece> people;
    for (const team::Chip& chip : team::dossierChips(firm, company)) {
        people.push_back(
            Piece{.kind = Piece::Kind::chip, .text = chip.label, .icon = u"person"_s, .highlighted = chip.highlighted});
        sizes.push_back(pieceSize(people.back()));
    }
    if (people.empty()) {
        const QString none = Strings::of(u"team.no_members"_s);
        people.push_back(Piece{.kind = Piece::Kind::none, .text = none});
        sizes.push_back(pieceSize(people.back()));
    }
    const int chipsTop = s.name.bottom() + 1 + Spacing::tight;
    // At least 1 px across, so that a very narrow card still flows, with one chip to a line.
    auto [boxes, height] = flowBoxes(sizes, left, chipsTop, std::max(1, right - left));
    for (std::size_t i = 0; i < people.size(); ++i) {
        people[i].box = boxes[i];
        s.pieces.push_back(people[i]);
    }
    // The card is as tall as its tallest column: the thumb's 40, the name with its chips, or the
    // button's 32. If the chips end 66 px below the top padding, the content is 66.
    const int content = std::max({kThumb, chipsTop + height - padY, s.slots.empty() ? 0 : kTextButtonHeight});
    s.card = QRect(0, 0, width, padY + content + padY);
    // The space between two cards belongs to the card above.
    s.height = s.card.height() + Spacing::gap();
    return s;
}

QSize TeamList::pieceSize(const Piece& piece) const
{
    // The same few labels stand on hundreds of rows (a full-access member on every dossier):
    // each is measured once.
    const QString key =
        QString::number(int(piece.kind)) + piece.icon + (piece.arrow ? u"\u25be"_s : QString()) + u'\x1f' + piece.text;
    if (const auto known = m_sizes.constFind(key); known != m_sizes.cend())
        return *known;
    QSize size;
    switch (piece.kind) {
    case Piece::Kind::badge:
        size = teamBadgeSize(piece.text, piece.icon, piece.arrow);
        break;
    case Piece::Kind::chip:
        size = personChipSize(piece.text);
        break;
    case Piece::Kind::none: {
        const QFontMetrics metrics(noneFont());
        size = QSize(metrics.horizontalAdvance(piece.text) + 2, metrics.height());
        break;
    }
    }
    // Kept as long as the list lives, on the understanding that the fonts do not change under it.
    m_sizes.insert(key, size);
    return size;
}

// The slots of a row in the keyboard's order. A row outside the list, or one that offers nothing,
// gives an empty list, so callers need not check the range first.
std::vector<TeamSlot> TeamList::slotsOf(int row) const
{
    std::vector<TeamSlot> out;
    if (row < 0 || row >= rows())
        return out;
    for (const auto& [slot, box] : shapeOf(row).slots)
        out.push_back(slot);
    return out;
}

QRect TeamList::slotRect(int row, TeamSlot slot) const
{
    if (row < 0 || row >= rows())
        return {};
    // Shapes are relative to their row, so the row's place in the viewport is added. A slot the
    // row does not offer gives a null rectangle.
    const QRect at = visualRect(m_model->index(row));
    for (const auto& [s, box] : shapeOf(row).slots)
        if (s == slot)
            return box.translated(at.topLeft());
    return {};
}

QString TeamList::statusText(int row) const
{
    // The same call gives the text for measuring in memberShape and for painting, so the box fits
    // what is drawn in it.
    if (m_setup.kind != TeamListSetup::Kind::members || row < 0 || row >= rows())
        return {};
    return Strings::of(m_setup.firm->members[std::size_t(row)].isActive ? u"team.active"_s : u"team.inactive"_s);
}

// Finds a member's row by id; -1 when the id is not in the list or the list shows dossiers.
int TeamList::rowOfMember(std::int64_t id) const
{
    if (m_setup.kind != TeamListSetup::Kind::members)
        return -1;
    for (int row = 0; row < rows(); ++row)
        if (m_setup.firm->members[std::size_t(row)].id == id)
            return row;
    return -1;
}

// The position is remembered while the focus is elsewhere, but told just while the list has it.
std::optional<std::pair<int, TeamSlot>> TeamList::cursor() const { return hasFocus() ? m_cursor : std::nullopt; }

void TeamList::setCursor(int row, TeamSlot slot)
{
    // A slot the row does not offer is ignored, and the cursor stays where it was.
    const std::vector<TeamSlot> offered = slotsOf(row);
    if (std::find(offered.begin(), offered.end(), slot) == offered.end())
        return;
    // Stored before the focus is asked for: focusInEvent returns to m_cursor when the reason is
    // not a Tab, so it has to find the new place there.
    m_cursor = {row, slot};
    if (hasFocus())
        moveCursor(row, slot);
    else
        setFocus(Qt::OtherFocusReason); // its arrival shows the cursor
}

// Counts as entering from construction until the animation ends, the time before the first show
// included.
bool TeamList::entering() const
{
    if (!m_entrance)
        return false;
    return !m_entranceStarted || m_entrance->state() == QAbstractAnimation::Running;
}

double TeamList::entranceOf(int row) const
{
    // Rows past the first ones shown take no part in the entrance and are drawn in full at once.
    if (!m_entrance || row >= m_setup.rowsFirstShown)
        return 1.0;
    // Before the first show the answer is 0, and paint then leaves the row out.
    if (!m_entranceStarted)
        return 0.0;
    if (m_entrance->state() != QAbstractAnimation::Running)
        return 1.0;
    // Each row takes the fade's time and its own stagger, all starting together, as the
    // widget rows' fades did.
    const int duration = Motion::of(Motion::fadeSlideInMs + team::entranceDelayMs(row, m_setup.rowsFirstShown));
    if (duration <= 0)
        return 1.0;
    // Say the fade is 200 ms and this row's delay 60: it runs over 260 ms, so at 130 ms t is 0.5.
    // From 260 ms on the clamp holds it at 1 while later rows finish.
    const double t = std::clamp(double(m_entrance->currentTime()) / duration, 0.0, 1.0);
    return Motion::standardCurve().valueForProgress(t);
}

bool TeamList::hovered(int row, TeamSlot slot) const
{
    // The slot is checked again because a new layout can take it away while the pointer rests and
    // m_hover still names it.
    return m_hover && m_hover->first == row && m_hover->second == slot && slotEnabled(row, slot);
}

bool TeamList::showsCursor(int row, TeamSlot slot) const
{
    return hasFocus() && m_cursor && m_cursor->first == row && m_cursor->second == slot;
}

QImage TeamList::pictureOf(int row) const
{
    if (m_setup.kind != TeamListSetup::Kind::dossiers)
        return {};
    const FirmCompany& company = m_setup.firm->companies[std::size_t(row)];
    // A null image means not loaded, and the caller paints the tile without a picture.
    const QImage picture = m_pictures.value(company.publicToken);
    if (picture.isNull() && !m_asked.contains(company.publicToken)) {
        // Asked for once the row is drawn, answered after the paint.
        QPointer<TeamList> self(const_cast<TeamList*>(this));
        QMetaObject::invokeMethod(
            self,
            [self, row] {
                if (self)
                    self->askPicture(row);
            },
            Qt::QueuedConnection);
    }
    return picture;
}

void TeamList::askPicture(int row)
{
    if (row < 0 || row >= rows())
        return;
    const FirmCompany& company = m_setup.firm->companies[std::size_t(row)];
    const QString token = company.publicToken;
    if (m_asked.contains(token))
        return;
    // Marked before the address is looked at, so a dossier with no address, a disallowed one or a
    // failed load is not tried again at every paint.
    m_asked.insert(token);
    // The icon goes before the logo; the logo is used when there is no icon address.
    const std::optional<QString> url = company.iconUrl ? company.iconUrl : company.logoUrl;
    if (!url || !RemoteImageLoader::isAllowed(QUrl(*url)))
        return;
    // The coroutine gets its values as parameters, which are copied into its frame. Captures would
    // live in the lambda object, which is gone by the time the load completes.
    launch(
        [](QPointer<TeamList> self, QUrl address, QString token) -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(address);
            // The list may have been destroyed during the wait, so it is checked before use. A
            // load that gave nothing leaves the tile as it was.
            if (self && image && !image->isNull()) {
                self->m_pictures.insert(token, *image);
                self->viewport()->update();
            }
        }(QPointer<TeamList>(this), QUrl(*url), token),
        u"team picture"_s);
}

std::optional<std::pair<int, TeamSlot>> TeamList::slotAt(QPoint point) const
{
    // Takes a point of the viewport. A point on a row but beside its slots gives nothing, the same
    // as a point outside the rows.
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    const QRect at = visualRect(index);
    for (const auto& [slot, box] : shapeOf(index.row()).slots)
        if (box.translated(at.topLeft()).contains(point))
            return std::pair{index.row(), slot};
    return std::nullopt;
}

// A slot is enabled exactly when the row's shape offers it; there is no separate disabled state to
// keep in step.
bool TeamList::slotEnabled(int row, TeamSlot slot) const
{
    const std::vector<TeamSlot> offered = slotsOf(row);
    return std::find(offered.begin(), offered.end(), slot) != offered.end();
}

QString TeamList::tipOf(int row, TeamSlot slot) const
{
    // Dossier rows have one button, and it carries its own label.
    if (m_setup.kind == TeamListSetup::Kind::dossiers)
        return {};
    const FirmMember& member = m_setup.firm->members[std::size_t(row)];
    switch (slot) {
    case TeamSlot::role:
        return Strings::of(u"tv.role_change"_s);
    case TeamSlot::active:
        return Strings::of(member.isActive ? u"tv.deactivate"_s : u"tv.activate"_s);
    case TeamSlot::password:
        return temp_password::keyMenu(member).tooltip;
    case TeamSlot::assignCompanies:
        return Strings::of(u"team.assign_companies"_s);
    case TeamSlot::edit:
        return Strings::of(u"tv.edit"_s);
    case TeamSlot::remove:
        return Strings::of(u"team.remove"_s);
    case TeamSlot::assignMembers:
        break;
    }
    return {};
}

void TeamList::press(int row, TeamSlot slot)
{
    // Checked once more, since the layout may have changed between the gesture and this call.
    if (!slotEnabled(row, slot) || !m_press)
        return;
    const QRect box = slotRect(row, slot);
    // The callback gets the slot's box in screen coordinates, together with the row that indexes
    // the firm's list.
    m_press(slot, row, QRect(viewport()->mapToGlobal(box.topLeft()), box.size()));
}

void TeamList::moveCursor(int row, TeamSlot slot)
{
    // Moves the cursor without checking that the slot is offered; callers pass one taken from
    // slotsOf or tested with slotEnabled.
    m_cursor = {row, slot};
    // The page scrolls, not the list: the page brings the slot into sight.
    const QRect box = slotRect(row, slot);
    // Climbs to the nearest scroll area around the list; without one the cursor still moves, and
    // nothing scrolls.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
            const QPoint centre = viewport()->mapTo(scroll->widget(), box.center());
            // The margins count from the slot's centre: for a 30 px button 15 + 8 = 23 px to each
            // side and 15 + 24 = 39 above and below, so the slot comes into view with some air
            // around it.
            scroll->ensureVisible(centre.x(), centre.y(), box.width() / 2 + 8, box.height() / 2 + 24);
            break;
        }
    viewport()->update();
    traceCursor();
}

void TeamList::traceCursor() const
{
    // Leaves before building any text unless debug logging is on.
    if (!m_cursor || !lcUi().isDebugEnabled())
        return;
    // As the focus lines of real widgets read: the slot, the cell and the row, then the class.
    const auto [row, slot] = *m_cursor;
    // For the edit button of the member with id 7 the line reads "edit/actions/member_7/" and then
    // the class name; the role and the switch have no "actions/" part.
    QString names = teamSlotName(slot) + u'/';
    if (m_setup.kind == TeamListSetup::Kind::members) {
        if (slot != TeamSlot::role && slot != TeamSlot::active)
            names += u"actions/"_s;
        names += u"member_"_s + QString::number(m_setup.firm->members[std::size_t(row)].id) + u'/';
    } else {
        names += u"company_"_s + m_setup.firm->companies[std::size_t(row)].publicToken + u'/';
    }
    qCDebug(lcUi).noquote() << "focus" << names + QString::fromLatin1(metaObject()->className());
}

// Walks Tab and Shift+Tab through the slots as if each were a widget: along the row first, then to
// the nearest row in that direction that offers something, and out of the list when none is left.
bool TeamList::focusNextPrevChild(bool next)
{
    if (hasFocus() && m_cursor) {
        auto [row, slot] = *m_cursor;
        std::vector<TeamSlot> offered = slotsOf(row);
        auto at = std::find(offered.begin(), offered.end(), slot);
        // -1 when the row no longer offers the slot under the cursor; both steps inside the row
        // are then passed over and the search goes on in the next or previous row.
        const int place = at == offered.end() ? -1 : int(at - offered.begin());
        if (next && place >= 0 && place + 1 < int(offered.size())) {
            moveCursor(row, offered[std::size_t(place + 1)]);
            return true;
        }
        if (!next && place > 0) {
            moveCursor(row, offered[std::size_t(place - 1)]);
            return true;
        }
        for (int r = next ? row + 1 : row - 1; r >= 0 && r < rows(); r += next ? 1 : -1) {
            offered = slotsOf(r);
            if (!offered.empty()) {
                // Going forward a row is entered at its first slot, going back at its last, so
                // that Shift+Tab retraces the path of Tab.
                moveCursor(r, next ? offered.front() : offered.back());
                return true;
            }
        }
    }
    m_cursor.reset();
    viewport()->update();
    // Past the last slot (or before the first) the keyboard leaves the list, skipping the
    // item view's own walk through its rows.
    return QWidget::focusNextPrevChild(next);
}

void TeamList::focusInEvent(QFocusEvent* event)
{
    // Calls the scroll area's handler and passes over the item view's own, which would make a row
    // current; this list keeps its place in m_cursor instead.
    QAbstractScrollArea::focusInEvent(event);
    // Arriving backwards, the keyboard starts at the last slot of the last row that has any.
    if (event->reason() == Qt::BacktabFocusReason) {
        for (int row = rows() - 1; row >= 0; --row)
            if (const std::vector<TeamSlot> offered = slotsOf(row); !offered.empty()) {
                moveCursor(row, offered.back());
                return;
            }
    }
    // A click, setCursor or the window becoming active again returns to the remembered slot if it
    // is still offered. Tab skips this and starts at the first slot below.
    if (m_cursor && slotEnabled(m_cursor->first, m_cursor->second) && event->reason() != Qt::TabFocusReason) {
        moveCursor(m_cursor->first, m_cursor->second);
        return;
    }
    for (int row = 0; row < rows(); ++row)
        if (const std::vector<TeamSlot> offered = slotsOf(row); !offered.empty()) {
            moveCursor(row, offered.front());
            return;
        }
}

void TeamList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The cursor is kept for the next arrival; the repaint just takes its ring away.
    viewport()->update();
}

void TeamList::keyPressEvent(QKeyEvent* event)
{
    // Combinations with Ctrl, Alt or Meta are left to the page as shortcuts. Shift is not among
    // them, so Shift with an arrow moves the cursor as well.
    if (!m_cursor || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    auto [row, slot] = *m_cursor;
    const std::vector<TeamSlot> offered = slotsOf(row);
    const auto place = std::find(offered.begin(), offered.end(), slot);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press(row, slot);
        return;
    case Qt::Key_Left:
        // At either end of the row the key does nothing, but it is still used up here and does not
        // move anything on the page.
        if (place != offered.end() && place != offered.begin())
            moveCursor(row, *(place - 1));
        return;
    case Qt::Key_Right:
        if (place != offered.end() && place + 1 != offered.end())
            moveCursor(row, *(place + 1));
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The same button on the nearest row that has it, else that row's first.
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        // Rows without slots are passed over. From the remove button, Down to a row that has just
        // a switch lands on the switch, and the next Down then looks for switches.
        for (int r = row + step; r >= 0 && r < rows(); r += step) {
            const std::vector<TeamSlot> there = slotsOf(r);
            if (there.empty())
                continue;
            const bool same = std::find(there.begin(), there.end(), slot) != there.end();
            moveCursor(r, same ? slot : there.front());
            return;
        }
        return;
    }
    default:
        // Escape and the page's other keys go on to the page.
        event->ignore();
    }
}

bool TeamList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        // A slot's tip wins over that of a piece under it. Beside the slots, the pieces are
        // searched for one with a tip, as the temporary password's badge has.
        if (const auto at = slotAt(help->pos()))
            tip = tipOf(at->first, at->second);
        else if (const QModelIndex index = indexAt(help->pos()); index.isValid()) {
            const QPoint inRow = help->pos() - visualRect(index).topLeft();
            for (const Piece& piece : shapeOf(index.row()).pieces)
                if (piece.box.contains(inRow) && !piece.tip.isEmpty())
                    tip = piece.tip;
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled here, so that the item view does not look for a tip in the model as well.
        return true;
    }
    case QEvent::Leave:
        // No move event comes once the pointer is outside, so the hover has to be cleared here or
        // it would stay painted.
        if (m_hover) {
            m_hover.reset();
            viewport()->update();
        }
        viewport()->unsetCursor();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void TeamList::mousePressEvent(QMouseEvent* event)
{
    // Nothing is triggered yet: the slot is remembered, and the release decides. Another button,
    // or a press beside the slots, leaves nothing remembered.
    m_pressed.reset();
    if (event->button() == Qt::LeftButton)
        m_pressed = slotAt(event->position().toPoint());
    if (m_pressed && focusPolicy() != Qt::NoFocus) {
        // The cursor follows the mouse, so the keys carry on from the slot that was pressed.
        m_cursor = m_pressed;
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void TeamList::mouseMoveEvent(QMouseEvent* event)
{
    const auto at = slotAt(event->position().toPoint());
    // Repaints when the pointer enters or leaves a slot, not at every move within one.
    if (at != m_hover) {
        m_hover = at;
        viewport()->update();
        if (at)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }
    event->accept();
}

void TeamList::mouseReleaseEvent(QMouseEvent* event)
{
    const auto at = slotAt(event->position().toPoint());
    const auto pressed = m_pressed;
    // Cleared, and the event accepted, before press runs, so this handler reads nothing of the
    // list once the callback has been called.
    m_pressed.reset();
    event->accept();
    // The press and the release must fall on the same slot of the same row; sliding off before
    // letting go cancels it.
    if (event->button() == Qt::LeftButton && at && at == pressed)
        press(at->first, at->second);
}

// A double click presses once: the first release clears m_pressed, this event does not set it
// again, and so the second release finds nothing to match.
void TeamList::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void TeamList::wheelEvent(QWheelEvent* event)
{
    // The page around scrolls.
    event->ignore();
}

void TeamList::resizeEvent(QResizeEvent* event)
{
    // Just the width is compared afterwards. relayout fixes the height and so brings on another
    // resize, which ends here because the width is the same.
    QListView::resizeEvent(event);
    // The first width its layout gives it, and every change of it.
    if (viewport()->width() != m_laidOutWidth)
        relayout();
}

void TeamList::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (m_entrance && !m_entranceStarted) {
        // Hiding the list and showing it again does not replay the entrance.
        m_entranceStarted = true; // once, on the first show
        m_entrance->start();
    }
}

void TeamList::relayout()
{
    // Set first: shapeOf gives the placeholder shape while this is negative, and a resize caused
    // by the fixed height below must already find the new width here.
    m_laidOutWidth = viewport()->width();
    int height = 0;
    // Lays out every row, not just those in sight, because the list's height is their sum.
    for (int row = 0; row < rows(); ++row)
        height += shapeOf(row).height;
    if (height != m_height) {
        m_height = height;
        setFixedHeight(height);
        updateGeometry();
    }
    // Makes the view ask for the rows' sizes again. It goes before placeSpinner, which needs the
    // rows' new places.
    doItemsLayout();
    placeSpinner();
}

void TeamList::placeSpinner()
{
    // Finds the row named by the busy marker. A marker of the other kind, or one whose member or
    // dossier is not in the list, leaves -1.
    int busyRow = -1;
    if (m_setup.kind == TeamListSetup::Kind::members && m_setup.busy.kind == team::BusyMarker::Kind::member)
        busyRow = rowOfMember(m_setup.busy.memberId);
    if (m_setup.kind == TeamListSetup::Kind::dossiers && m_setup.busy.kind == team::BusyMarker::Kind::dossier)
        for (int row = 0; row < rows(); ++row)
            if (m_setup.firm->companies[std::size_t(row)].publicToken == m_setup.busy.dossierToken)
                busyRow = row;
    // The shape has the last word: a busy row that was laid out without a spinner box, as a
    // dossier is when the firm cannot be managed, shows none.
    if (busyRow < 0 || shapeOf(busyRow).spinner.isEmpty()) {
        if (m_spinner)
            m_spinner->hide();
        return;
    }
    const QRect box = shapeOf(busyRow).spinner;
    if (!m_spinner) {
        // Made the first time it is needed and then reused, as a child of the viewport. Its size
        // comes from the first box, which is the same on every row of a kind: 18 px for members,
        // 16 for dossiers.
        m_spinner = new Spinner(box.width(), viewport());
        m_spinner->setObjectName(u"rowBusy"_s);
    }
    // Unlike the painted parts, this is a real widget and does not move with its row, so each
    // relayout has to put it in place again.
    m_spinner->setGeometry(box.translated(visualRect(m_model->index(busyRow)).topLeft()));
    m_spinner->show();
}

} // namespace kv
