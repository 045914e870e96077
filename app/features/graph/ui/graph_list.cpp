/*
 * Shows the graph as a flat list of cards. A model turns the scene into a row order of node
 * indexes, a delegate looks up the node behind each row and paints it, and the view turns a click
 * back into a node index for onTap. Model and delegate share the one scene, so painting always
 * reads the node data itself and not a copy made for the list. The row order is worked out only in
 * setScene, so a change in what is hidden reaches the list only through another call.
 */
#include "features/graph/ui/graph_list.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include "features/graph/logic/graph_panel_model.h"
#include "features/graph/ui/graph_paint.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/party_avatar.h"
#include "kit/icons/icon.h"
#include "theme/palette.h"

using namespace Qt::StringLiterals;

namespace kv::graph {

namespace {
// The delegate takes 3 px off the top and the bottom, which leaves a card 56 px high; its two text
// lines end 46 px below the card's top.
constexpr int kRowHeight = 62;
constexpr int kBottomRoom = 24;
constexpr int kLoadingBar = 2;
} // namespace

// m_rows holds positions in the node vector of m_scene, so the two are replaced together; rows
// kept from another scene would point at the wrong nodes or past the end.
class GraphListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setScene(std::shared_ptr<GraphScene> scene)
    {
        // The full reset runs even when the same scene is passed again, which is how a changed
        // hidden set gets into the rows. Scene and rows must both change between the begin and end
        // calls, since the view may ask for rows as soon as the reset ends.
        beginResetModel();
        m_scene = std::move(scene);
        m_rows = m_scene ? listOrder(m_scene->data(), m_scene->hidden()) : std::vector<int>{};
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A list has no children, so a valid parent reports no rows.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !m_scene)
            return {};
        const GraphNode& node =
            m_scene->data().nodes[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(index.row())])];
        // Only the text roles are answered; colours, icon, amount and date are read from the node
        // by the delegate.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return node.label;
        return {};
    }
    const GraphScene* scene() const { return m_scene.get(); }
    // Gives -1 for a row outside the list, including the row of an invalid index, so callers test
    // the sign before they use the result.
    int nodeAt(int row) const { return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)] : -1; }

private:
    std::shared_ptr<GraphScene> m_scene;
    std::vector<int> m_rows;
};

namespace {

class GraphRowDelegate : public QStyledItemDelegate {
public:
    // The model pointer is borrowed: the list is parent to both objects and hands its own model
    // in.
    explicit GraphRowDelegate(GraphListModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GraphScene* scene = m_model->scene();
        const int n = m_model->nodeAt(index.row());
        if (!scene || n < 0)
            return;
        const GraphNode& node = scene->data().nodes[static_cast<std::size_t>(n)];
        const Palette& palette = ThemeHub::instance().palette();
        const bool dark = darkTheme();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The indent moves only the left edge, so cards of every depth end on the same right edge.
        // The 3 px above and below add up to a 6 px gap between neighbours.
        const QRectF card = QRectF(option.rect).adjusted(listIndent(node.depth), 3, -8, -3);
        p->setPen(Qt::NoPen);
        p->setBrush(option.state & QStyle::State_MouseOver ? kit::mix(palette.surface(), palette.accent(), 0.05)
                                                           : palette.surface());
        p->drawRoundedRect(card, 12, 12);
        p->setBrush(kindColour(node.kind, dark));
        p->drawRoundedRect(QRectF(card.left(), card.top() + 6, 3, card.height() - 12), 1.5, 1.5);
        double x = card.left() + 14;
        if (node.kind == GraphKind::thirdParty) {
            PartyAvatar::paintInitialsAvatar(*p, QRectF(x, card.center().y() - 15, 30, 30), node.label);
            x += 30;
        } else {
            // The 22 px icon sits 4 px into a 30 px slot, the size of the avatar, so labels line
            // up for all kinds at the same depth.
            drawIcon(*p, QRectF(x + 4, card.center().y() - 11, 22, 22), kindIcon(node.kind),
                     kindColour(node.kind, dark));
            x += 30;
        }
        x += 10;
        const QString count = QString::number(scene->data().neighbourCount(node.id));
        const QFont countFont = kit::font(12);
        const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
        // `right` walks leftwards past each trailing item. With the card's right edge at 400 and a
        // count 14 wide, the count starts at 374, the link icon at 358 and the status dot at 342,
        // and the text must end at 334. A third party has no dot, so its text may run to 350.
        double right = card.right() - 12 - countWidth;
        p->setFont(countFont);
        p->setPen(palette.inkMuted());
        p->drawText(QRectF(right, card.top(), countWidth, card.height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= 2 + 14;
        drawIcon(*p, QRectF(right, card.center().y() - 7, 14, 14), u"link", palette.inkMuted());
        right -= 8;
        if (node.kind != GraphKind::thirdParty) {
            right -= 8;
            p->setPen(Qt::NoPen);
            p->setBrush(statusColour(node.status));
            p->drawEllipse(QRectF(right, card.center().y() - 4, 8, 8));
            right -= 8;
        }
        // A deep indent in a narrow view could make the difference negative; the floor keeps the
        // text boxes and the eliding at a usable width.
        const double width = std::max(10.0, right - x);
        // Parts that are absent are never added, so the joined line has no stray separators.
        QStringList info{kindName(node.kind)};
        if (node.amount)
            info << amountText(*node.amount);
        if (const QString date = shortDate(node.date); !date.isEmpty())
            info << date;
        const QFont labelFont = kit::font(13, 600);
        const QFont infoFont = kit::font(12);
        p->setFont(labelFont);
        p->setPen(palette.ink());
        p->drawText(QRectF(x, card.top() + 8, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(labelFont).elidedText(node.label, Qt::ElideRight, width));
        p->setFont(infoFont);
        p->setPen(palette.inkMuted());
        p->drawText(QRectF(x, card.top() + 28, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(infoFont).elidedText(info.join(u" · "_s), Qt::ElideRight, width));
        p->restore();
    }

private:
    GraphListModel* m_model;
};

} // namespace

GraphList::GraphList(QWidget* parent) : QListView(parent)
{
    setObjectName(u"graphList"_s);
    m_model = new GraphListModel(this);
    setModel(m_model);
    setItemDelegate(new GraphRowDelegate(m_model, this));
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Lets the view take one row's size for all rows, which holds because sizeHint is the same
    // constant for each index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The room lies outside the viewport, so it stays in place below the rows and does not scroll
    // with them.
    setViewportMargins(0, 0, 0, kBottomRoom);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // onTap is read at the time of the click, so it may be set or replaced after construction, or
    // left empty.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        const int node = m_model->nodeAt(index.row());
        if (node >= 0 && onTap)
            onTap(node);
    });
}

void GraphList::setScene(std::shared_ptr<GraphScene> scene) { m_model->setScene(std::move(scene)); }

void GraphList::setLoading(bool on)
{
    m_loading = on;
    viewport()->update();
}

int GraphList::nodeAtRow(int row) const { return m_model->nodeAt(row); }
int GraphList::rowCount() const { return m_model->rowCount(); }

void GraphList::paintEvent(QPaintEvent* event)
{
    // The rows are painted first so that the loading bar lies over them. The second painter opens
    // on the viewport, because that is the surface a scroll area's paint event belongs to.
    QListView::paintEvent(event);
    if (!m_loading)
        return;
    QPainter p(viewport());
    p.fillRect(QRect(0, 0, viewport()->width(), kLoadingBar), ThemeHub::instance().palette().accent());
}

} // namespace kv::graph
