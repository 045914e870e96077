/*
 * Builds the side panel for one node in a single pass of the constructor: a header, a divider, and
 * a scrolling body with facts, action buttons, the PDF block for documents and the link tiles.
 * What it shows is read from the shared graph data through node(). Clicks take one of two roads:
 * moves within the graph and closing go out through the onRefocus, onSelect and onClose callbacks,
 * while sheets, entries and PDFs start coroutines that ask the API client with the company's
 * token. Those coroutines can outlast the panel, so what they need after a wait is copied first or
 * reached through a QPointer.
 */
#include "features/graph/ui/graph_details_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "features/graph/logic/graph_camera.h"
#include "features/graph/logic/graph_panel_model.h"
#include "features/graph/ui/graph_paint.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/party_avatar.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/quick_open.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/history.h"
#include "services/endpoints/third_parties.h"
#include "shell/feature_registry.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/link_rules.h"

using namespace Qt::StringLiterals;

namespace kv::graph {

namespace {

// Shared by the party avatar and the kind mark, so the header's texts start at the same place for
// both.
constexpr int kLeadSide = 42;
constexpr int kFactColumn = 130;
// The thumbnail keeps this height from the start, so the body below it does not jump when the
// picture arrives.
constexpr int kThumbHeight = 420;
constexpr int kLinkTileCap = 200;

// A mark painted in place: the kind's icon on its tinted square.
class KindMark : public QWidget {
public:
    KindMark(GraphKind kind, int side, QWidget* parent = nullptr) : QWidget(parent), m_kind(kind)
    {
        // A plain widget without a layout has no size hint of its own, so the fixed size is what
        // holds its place in the header.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The theme is read at each paint, so a repaint is enough to pick up a change between
        // light and dark.
        const QColor colour = kindColour(m_kind, darkTheme());
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(colour, 0.15));
        p.drawRoundedRect(rect(), 12, 12);
        // The icon keeps the proportion 22 to 42 at any side. At a side of 42 it is 22 wide, which
        // leaves a margin of 10 all round.
        const double icon = width() * 22.0 / 42.0;
        drawIcon(p, QRectF(QPointF(width() - icon, height() - icon) / 2, QSizeF(icon, icon)), kindIcon(m_kind), colour);
    }

private:
    GraphKind m_kind;
};

// A status word as a tinted pill with its dot.
class StatusChip : public QWidget {
public:
    // The width is the sum of the left margin 10, the dot 6, the gap 6, the text and the right
    // margin 10, so a text 40 wide makes a chip 72 wide. The text therefore begins at 22, the same
    // number paintEvent draws it at; change the two together.
    StatusChip(QString status, QString text, QWidget* parent = nullptr)
        : QWidget(parent), m_status(std::move(status)), m_text(std::move(text))
    {
        // Kept as a member because the text must be drawn in the font it was measured with, or it
        // would no longer fit the fixed width.
        m_font = kit::font(11, 600);
        const QFontMetrics metrics(m_font);
        setFixedSize(10 + 6 + 6 + metrics.horizontalAdvance(m_text) + 10, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = statusColour(m_status);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(colour, 0.12));
        // A radius of half the height turns the ends into half circles.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setBrush(colour);
        p.drawEllipse(QRectF(10, height() / 2.0 - 3, 6, 6));
        p.setPen(colour);
        p.setFont(m_font);
        p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_status;
    QString m_text;
    QFont m_font;
};

// One link: the link's colour bar, the other node's icon, label and link kind, the amount.
class LinkTile : public QWidget {
public:
    // Copies the label, kind and texts it needs out of the edge and the node, so the tile holds no
    // reference into the graph data.
    LinkTile(const GraphEdge& edge, const GraphNode& other, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), m_tone(linkTone(edge.kind)), m_kind(other.kind), m_onTap(std::move(onTap))
    {
        setObjectName(u"graphLinkTile"_s);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(46);
        m_label = other.label;
        m_edge = edgeText(edge.kind);
        // Without an amount the text stays empty, and paintEvent then leaves its room to the
        // label.
        if (edge.amount)
            m_amount = amountText(*edge.amount);
        // The label is painted and not held by a child widget, so a screen reader gets it from
        // here.
        setAccessibleName(m_label);
    }

protected:
    // The row is laid out from the right: chevron, then amount, then whatever is left for the two
    // lines of text. In a tile 300 wide, right starts at 274 and the chevron sits at 278 to 296.
    // An amount 60 wide takes 214 to 274 and moves right to 206, so the texts get 206 - 41 = 165.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = ThemeHub::instance().palette();
        const bool dark = darkTheme();
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette.surfaceAlt());
            p.drawRoundedRect(rect(), 10, 10);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(linkColour(m_tone, dark));
        // Centred on the height: in a tile 46 high the bar runs from 8 to 38.
        p.drawRoundedRect(QRectF(4, height() / 2.0 - 15, 3, 30), 2, 2);
        drawIcon(p, QRectF(15, height() / 2.0 - 9, 18, 18), kindIcon(m_kind), kindColour(m_kind, dark));
        const QFont labelFont = kit::font(13, 600);
        const QFont kindFont = kit::font(11);
        const QFont amountFont = kit::font(12);
        double right = width() - 4 - 18 - 4;
        drawIcon(p, QRectF(right + 4, height() / 2.0 - 9, 18, 18), u"chevron_right", palette.inkMuted());
        if (!m_amount.isEmpty()) {
            const double w = QFontMetricsF(amountFont).horizontalAdvance(m_amount);
            p.setFont(amountFont);
            p.setPen(palette.inkMuted());
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, m_amount);
            right -= w + 8;
        }
        const double left = 41;
        // The floor of 10 keeps the width positive when a long amount or a narrow tile leaves no
        // room; the texts are then elided to almost nothing.
        const double width = std::max(10.0, right - left);
        p.setFont(labelFont);
        p.setPen(palette.ink());
        p.drawText(QRectF(left, 6, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(m_label, Qt::ElideRight, width));
        p.setFont(kindFont);
        p.setPen(palette.inkMuted());
        p.drawText(QRectF(left, 24, width, 15), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(kindFont).elidedText(m_edge, Qt::ElideRight, width));
    }
    // The hover background depends on underMouse(), which is only looked at while painting, so
    // entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    // The tap counts on release and only inside the tile, so a press that is dragged off before
    // letting go does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    LinkTone m_tone;
    GraphKind m_kind;
    std::function<void()> m_onTap;
    QString m_label;
    QString m_edge;
    QString m_amount;
};

} // namespace

// The node is an index into data->nodes and must be in range, since node() does not check it. The
// shared pointer keeps the nodes and edges alive as long as the panel, so the references taken
// from them below hold. Members are set before header() runs, which already reads the node.
GraphDetailsPanel::GraphDetailsPanel(ApiClient& api, Company company, std::shared_ptr<const GraphData> data, int node,
                                     QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_data(std::move(data)), m_node(node)
{
    setObjectName(u"graphDetailsPanel"_s);
    // paintEvent fills the background itself, so the style sheet is not asked to draw one.
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    auto* divider = new QWidget(this);
    divider->setObjectName(u"graphPanelDivider"_s);
    divider->setFixedHeight(1);
    // A plain widget paints its palette's window colour only with this on; without it the line
    // would be invisible.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, ThemeHub::instance().palette().border());
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, which is what makes the long values wrap. With
    // the horizontal bar off, anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(u"graphPanelBody"_s);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(18, 16, 18, 16);
    list->setSpacing(0);

    // Written with this-> because the constructor's parameter node hides the method of the same
    // name.
    const GraphNode& n = this->node();
    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->setVerticalSpacing(6);
    int row = 0;
    for (const Fact& fact : nodeFacts(n, &amountText)) {
        QLabel* name = styledLabel(Strings::of(fact.labelKey), TextStyle::bodySmall);
        setTextColour(name, ThemeHub::instance().palette().inkMuted());
        name->setFixedWidth(kFactColumn);
        QLabel* value = styledLabel(fact.value, TextStyle::bodyMedium);
        // The name is taken from what follows the first dot of the label key: a key like
        // graph.amount would give graphFact_amount.
        value->setObjectName(u"graphFact_"_s + fact.labelKey.section(u'.', 1));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        facts->addWidget(name, row, 0, Qt::AlignTop);
        facts->addWidget(value, row, 1);
        ++row;
    }
    list->addLayout(facts);
    list->addSpacing(12);

    auto* actionsBox = new QWidget(body);
    auto* actions = new FlowLayout(8, actionsBox, 8);
    actions->setContentsMargins(0, 0, 0, 0);
    QPointer<GraphDetailsPanel> self(this);
    // Buttons appear in the order nodeActions returns. Each case must set button, because it is
    // added to the layout after the switch; a new action needs its own case here.
    for (NodeAction action : nodeActions(n)) {
        QPushButton* button = nullptr;
        switch (action) {
        case NodeAction::openSheet:
            button = makeButton(u"graphOpenSheet"_s, ButtonVariant::Filled, actionsBox);
            button->setText(Strings::of(u"graph.open_sheet"_s));
            button->setIcon(makeIcon(icon::badge, PaletteRole::onAccent));
            connect(button, &QPushButton::clicked, this, [this] { launch(openSheet(), u"graph sheet"_s); });
            break;
        // Shares its name and text with openEntry below but takes the entry's id from the node's
        // metadata, whereas there the node is itself the entry and its refId is used. Both copy
        // the id into the click handler.
        case NodeAction::openBooking: {
            button = makeButton(u"graphOpenEntry"_s, ButtonVariant::Tonal, actionsBox);
            button->setText(Strings::of(u"graph.open_entry"_s));
            button->setIcon(makeIcon(u"menu_book", PaletteRole::accent));
            const std::int64_t entry = *n.metaInteger("journal_entry_id");
            connect(button, &QPushButton::clicked, this, [this, entry] { launch(openEntry(entry), u"graph entry"_s); });
            break;
        }
        case NodeAction::openEntry:
            button = makeButton(u"graphOpenEntry"_s, ButtonVariant::Filled, actionsBox);
            button->setText(Strings::of(u"graph.open_entry"_s));
            button->setIcon(makeIcon(icon::openInNew, PaletteRole::onAccent));
            connect(button, &QPushButton::clicked, this,
                    [this, id = n.refId] { launch(openEntry(id), u"graph entry"_s); });
            break;
        case NodeAction::centreHere:
            button = makeButton(u"graphCentreHere"_s, ButtonVariant::Outlined, actionsBox);
            button->setText(Strings::of(u"graph.center_here"_s));
            button->setIcon(makeIcon(icon::centerFocusStrong, PaletteRole::ink));
            connect(button, &QPushButton::clicked, this, [this] {
                // Looked up at the click, so the owner can set the callback after construction,
                // and leaving it unset makes the button do nothing.
                if (onRefocus)
                    onRefocus(m_node);
            });
            break;
        }
        actions->addWidget(button);
    }
    list->addWidget(actionsBox);

    // Only documents get this block, so for other kinds m_thumbnail stays null and no thumbnail is
    // loaded.
    if (n.kind == GraphKind::document) {
        list->addSpacing(14);
        list->addWidget(pdfPreview());
    }

    list->addSpacing(18);
    // Each link holds two indexes: edge into m_data->edges and other into m_data->nodes. The
    // heading counts this same list, so its number matches the tiles below it.
    const std::vector<NodeLink> links = nodeLinks(*m_data, m_node, kLinkTileCap);
    QLabel* heading = styledLabel(Strings::of(u"graph.connections"_s, {{u"n"_s, QString::number(links.size())}}),
                                  TextStyle::titleSmall);
    heading->setObjectName(u"graphConnections"_s);
    weightedLabel(heading, QFont::Bold);
    list->addWidget(heading);
    list->addSpacing(6);
    for (const NodeLink& link : links)
        list->addWidget(linkTile(m_data->edges[static_cast<std::size_t>(link.edge)], link.other));
    // Takes up the spare height, so a short panel keeps its rows together at the top.
    list->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QString GraphDetailsPanel::title() const
{
    // The lambda tells typeLabelKey whether a key has a text: a lookup that gives back the key
    // itself counts as missing. header() uses the same test, so the panel and the preview's title
    // name the type alike.
    const QString type = Strings::of(typeLabelKey(node(), [](const QString& key) { return Strings::of(key) != key; }));
    return type + u' ' + node().label;
}

// The box paints no background of its own. paintEvent finds it by its object name and draws the
// colour wash behind it, so a renamed box would lose the wash without any error.
QWidget* GraphDetailsPanel::header()
{
    const GraphNode& n = node();
    auto* box = new QWidget(this);
    box->setObjectName(u"graphPanelHeader"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(18, 16, 10, 14);
    row->setSpacing(12);
    if (n.kind == GraphKind::thirdParty)
        row->addWidget(new PartyAvatar(n.label, QString::number(n.refId), kLeadSide, box), 0, Qt::AlignTop);
    else
        row->addWidget(new KindMark(n.kind, kLeadSide, box), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString typeKey = typeLabelKey(n, [](const QString& key) { return Strings::of(key) != key; });
    QLabel* type = styledLabel(Strings::of(typeKey).toUpper(), TextStyle::labelSmall);
    type->setObjectName(u"graphPanelType"_s);
    QFont typeFont = type->font();
    typeFont.setWeight(QFont::Bold);
    typeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    type->setFont(typeFont);
    setTextColour(type, kindColour(n.kind, darkTheme()));
    texts->addWidget(type);
    QLabel* label = styledLabel(n.label, TextStyle::titleMedium);
    label->setObjectName(u"graphPanelLabel"_s);
    weightedLabel(label, QFont::Bold);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(label);
    if (!n.sublabel.isEmpty()) {
        QLabel* sub = styledLabel(n.sublabel, TextStyle::bodySmall);
        setTextColour(sub, ThemeHub::instance().palette().inkMuted());
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    // The chip is left out when the status has no text to show. The raw status goes along with the
    // text because the chip picks its colour by it.
    if (const QString status = statusText(n.status); !status.isEmpty()) {
        texts->addSpacing(4);
        auto* chip = new StatusChip(n.status, status, box);
        chip->setObjectName(u"graphStatusChip"_s);
        texts->addWidget(chip);
    }
    row->addLayout(texts, 1);
    QPushButton* close = makeButton(u"graphClosePanel"_s, ButtonVariant::Text, box);
    close->setIcon(makeIcon(u"close", PaletteRole::ink));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(Strings::of(u"graph.close_panel"_s));
    connect(close, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return box;
}

// Returns one of two blocks. Without a PDF address it is a single row saying so, and the early
// return leaves m_thumbnail null; otherwise it is the thumbnail, an optional note and the two
// buttons.
QWidget* GraphDetailsPanel::pdfPreview()
{
    const GraphNode& n = node();
    const Palette& palette = ThemeHub::instance().palette();
    auto* box = new QWidget(this);
    box->setObjectName(u"graphPdf"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!n.pdfUrl()) {
        auto* none = new QWidget(box);
        auto* row = new QHBoxLayout(none);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(10);
        auto* icon = new QLabel(none);
        setIconPixmap(icon, icon::pictureAsPdf, PaletteRole::inkMuted, 22);
        row->addWidget(icon);
        QLabel* text = styledLabel(Strings::of(u"graph.no_pdf"_s), TextStyle::bodyMedium);
        text->setObjectName(u"graphNoPdf"_s);
        row->addWidget(text, 1);
        none->setAutoFillBackground(true);
        QPalette pal = none->palette();
        pal.setColor(QPalette::Window, palette.surfaceAlt());
        none->setPalette(pal);
        column->addWidget(none);
        return box;
    }
    auto* thumb = new QLabel(box);
    thumb->setObjectName(u"graphThumbnail"_s);
    thumb->setFixedHeight(kThumbHeight);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setCursor(Qt::PointingHandCursor);
    // Stands in until loadThumbnail replaces it, and remains when the node has no thumbnail
    // address or the load fails.
    setIconPixmap(thumb, icon::pictureAsPdf, PaletteRole::inkMuted, 40);
    thumb->setAutoFillBackground(true);
    QPalette pal = thumb->palette();
    pal.setColor(QPalette::Window, palette.surfaceAlt());
    thumb->setPalette(pal);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
    thumb->installEventFilter(this);
    // Set before the load is launched, because loadThumbnail gives up when this pointer is null.
    m_thumbnail = thumb;
    column->addWidget(thumb);
    if (const auto url = n.thumbnailUrl())
        launch(loadThumbnail(*url), u"graph thumbnail"_s);
    const Json* generated = json::at(n.meta, "pdf_generated");
    // The type is tested before the value is read, so a missing key, a null or a string counts as
    // not generated and raises no error.
    if (generated && generated->is_boolean() && generated->get<bool>()) {
        column->addSpacing(6);
        QLabel* note = styledLabel(Strings::of(u"graph.pdf_generated"_s), TextStyle::bodySmall);
        setTextColour(note, palette.inkMuted());
        column->addWidget(note);
    }
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* preview = makeButton(u"graphPreview"_s, ButtonVariant::Outlined, box);
    preview->setText(Strings::of(u"graph.preview"_s));
    preview->setIcon(makeIcon(icon::openInFull, PaletteRole::ink));
    connect(preview, &QPushButton::clicked, this, [this] { launch(enlarge(), u"graph preview"_s); });
    QPushButton* browser = makeButton(u"graphOpenTab"_s, ButtonVariant::Outlined, box);
    browser->setText(Strings::of(u"graph.open_tab"_s));
    browser->setIcon(makeIcon(icon::openInNew, PaletteRole::ink));
    connect(browser, &QPushButton::clicked, this, [this] { launch(openInBrowser(), u"graph open tab"_s); });
    buttons->addWidget(preview, 1);
    buttons->addWidget(browser, 1);
    column->addLayout(buttons);
    return box;
}

// The tile is made with the panel as parent, and adding it to the body's layout moves it under the
// body. The handler copies the target's id, as onSelect takes an id, unlike onRefocus, which takes
// an index.
QWidget* GraphDetailsPanel::linkTile(const GraphEdge& edge, int other)
{
    const GraphNode& target = m_data->nodes[static_cast<std::size_t>(other)];
    return new LinkTile(
        edge, target,
        [this, id = target.id] {
            if (onSelect)
                onSelect(id);
        },
        this);
}

QCoro::Task<void> GraphDetailsPanel::loadThumbnail(QString url)
{
    // The panel can be deleted while the picture loads. After the wait, members are reached only
    // through this pointer, once it has been tested.
    QPointer<GraphDetailsPanel> self(this);
    // No token goes with it: the loader asks the address alone, within its size cap.
    const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(QUrl(url));
    if (!self || !self->m_thumbnail || !image || image->isNull())
        co_return;
    // The panel's width once laid out; before that, the width it is made for.
    const int width = std::max(self->m_thumbnail->width(), static_cast<int>(kPanelWidth) - 36);
    // Leaves 8 free on each side, so the picture has 420 - 16 = 404 in height. It keeps its
    // proportions, and one smaller than the room is enlarged to fit: with width to spare, 150 by
    // 202 becomes 300 by 404.
    const QSize room(width - 16, kThumbHeight - 16);
    self->m_thumbnail->setPixmap(
        QPixmap::fromImage(image->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Opens the sheet of the party whose id is the node's refId. When no ThirdPartySheet is
// registered, show is empty and is passed on as such.
QCoro::Task<void> GraphDetailsPanel::openSheet()
{
    QPointer<GraphDetailsPanel> self(this);
    const ThirdPartySheet* sheet = FeatureRegistry::find<ThirdPartySheet>(this);
    ApiClientThirdParties* parties = &m_api.thirdParties();
    const DossierToken token = m_company.token();
    const std::int64_t id = node().refId;
    // Captures copies and the client's pointer but not the panel, so a later call does not depend
    // on the panel still being there. The API client itself has to outlive it.
    ReadRecord<ThirdParty> read = [parties, token, id] { return parties->thirdParty(token, id); };
    ShowThirdPartySheet show = sheet ? sheet->opener(m_api) : nullptr;
    const Company company = m_company;
    co_await openThirdPartyById(this, company, std::move(read), std::move(show));
}

// Serves both entry actions, which differ only in where the id comes from. When no EntryZoom is
// registered, an empty function is passed on.
QCoro::Task<void> GraphDetailsPanel::openEntry(std::int64_t entryId)
{
    const EntryZoom* provided = FeatureRegistry::find<EntryZoom>(this);
    MakeEntryZoom zoom = provided ? provided->make : MakeEntryZoom();
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    ReadRecord<JournalEntry> read = [api, token, entryId]() { return api->bookkeeping().entry(token, entryId); };
    co_await openEntryById(this, token, std::move(read), std::move(zoom));
}

QCoro::Task<void> GraphDetailsPanel::openInBrowser()
{
    const std::optional<QString> pdf = node().pdfUrl();
    if (!pdf)
        co_return;
    QPointer<GraphDetailsPanel> self(this);
    QString address;
    try {
        address = co_await m_api.previewUrl(m_company.token(), *pdf);
    } catch (const std::exception&) {
        // Without an address nothing opens, and nothing is said.
        co_return;
    }
    // The panel may have been closed while the address was on its way; stopping here keeps a
    // browser page from opening after that.
    if (!self)
        co_return;
    const QUrl url(address);
    // Only an address a browser may take: a file or any other scheme opens nothing.
    if (classifyLink(url) != LinkKind::web)
        co_return;
    FileSaver::instance().openUrl(url);
}

// Reached from the preview button and from a click on the thumbnail. Title and subtitle are put
// together from the node before the wait.
QCoro::Task<void> GraphDetailsPanel::enlarge()
{
    const std::optional<QString> pdf = node().pdfUrl();
    if (!pdf)
        co_return;
    const GraphNode& n = node();
    QStringList subtitle;
    if (!n.sublabel.isEmpty())
        subtitle << n.sublabel;
    if (n.amount)
        subtitle << amountText(*n.amount);
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    const QString address = *pdf;
    // The preview receives a function and not a finished address, so the address is asked for when
    // the preview calls it. Like the readers above, it holds copies and not the panel.
    PreviewUrlResolver resolve = [api, token, address]() { return api->previewUrl(token, address); };
    // The parts present are joined with a dot: a sublabel A12 and an amount shown as 50 give "A12
    // · 50". With neither, no subtitle is passed at all.
    const std::optional<QString> sub = subtitle.isEmpty() ? std::nullopt : std::optional(subtitle.join(u" · "_s));
    co_await showDocumentPreview(this, api->history(), title(), address, std::move(resolve), sub);
}

bool GraphDetailsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_thumbnail && event->type() == QEvent::MouseButtonRelease) {
        launch(enlarge(), u"graph preview"_s);
        // The release is used up here and does not go on to the label.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GraphDetailsPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Palette& palette = ThemeHub::instance().palette();
    // The surface goes down first, because the wash starts translucent and blends with what lies
    // under it.
    p.fillRect(rect(), palette.surface());
    // The header's wash of the kind's colour.
    QWidget* head = findChild<QWidget*>(u"graphPanelHeader"_s);
    if (!head)
        return;
    // The header is a direct child of the panel, so its geometry is already in the coordinates
    // painted in.
    const QRectF band = head->geometry();
    QLinearGradient wash(band.topLeft(), band.bottomRight());
    // The tint runs from the top left corner and fades into the surface at the bottom right. It is
    // twice as strong in the dark theme, 0.18 against 0.09.
    wash.setColorAt(0, kit::withAlpha(kindColour(node().kind, darkTheme()), palette.roles.dark ? 0.18 : 0.09));
    wash.setColorAt(1, palette.surface());
    p.fillRect(band, wash);
}

} // namespace kv::graph
