/*
 * Shows a dossier's cloud archive on a stack of four pages: loading, failure, the mirrored files,
 * and the archive with its tree, filters and rows. Loading fetches the tree and the filter values,
 * then a page of documents, then starts a mirror update in the background; if the tree cannot be
 * fetched, the files already mirrored on this computer are offered instead. A change of filter is
 * stored in a member and leads to a reload from page one, and rebuild() then draws the screen from
 * the members. A request counter drops answers that a newer request has overtaken. Work that waits
 * holds a guarded pointer, because the view may be closed meanwhile.
 */
#include "features/sync/ui/cloud_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/sync/logic/cloud_rules.h"
#include "features/sync/ui/cloud_sync_dialog.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/press_tracker.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/document_selection_bar.h"
#include "kit/selection/selection_check.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/cloud.h"
#include "services/endpoints/history.h"
#include "shell/session_parts.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// One amber for the search marks, the draft badge and the limit note. It is computed once and does
// not follow a later change of theme.
const QColor kCloudAmber = toneColour(Tone::amber);

QIcon cloudIcon(const QString& name, PaletteRole role)
{
    // An older icon font may lack a newer name: the folder stands in.
    return makeIcon(iconCodepoint(name) ? QStringView(name) : QStringView(u"folder"), role);
}

// A missing key reads as an empty string, so callers test for empty text and need no separate
// check for absence.
QString cloudText(const Json& obj, const char* key)
{
    const Json* v = json::at(obj, key);
    return v ? json::textOf(v) : QString();
}

// A line of text whose search matches are marked (amber at 28 %, semi-bold), cut at the width.
class CloudHighlightedLine : public QWidget {
public:
    CloudHighlightedLine(QString text, QStringList tokens, bool bold, bool small, QWidget* parent = nullptr)
        : QWidget(parent), m_text(std::move(text)), m_spans(cloud::highlightSpans(m_text, tokens))
    {
        QFont f = font();
        // Small text is two pixels smaller but never under 10: 13 becomes 11, and 11 becomes 10
        // rather than 9. A font set in points has no pixel size and reports -1, in which case 12
        // is used.
        if (small)
            f.setPixelSize(std::max(10, f.pixelSize() > 0 ? f.pixelSize() - 2 : 12));
        if (bold)
            f.setWeight(QFont::DemiBold);
        setFont(f);
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_muted = small;
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height() + 2}; }
    // A minimum width of zero lets the layout squeeze the line, which paintEvent() then cuts with
    // an ellipsis. Otherwise a long title would force the whole row wider.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 2}; }
    const QString& text() const { return m_text; }

protected:
    // Paints the spans from left to right, each starting where the one before ended. Every span is
    // measured in its own weight, because semi-bold text is wider than the rest.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto& palette = Palette::current();
        const QColor ink = roleColour(palette, m_muted ? PaletteRole::inkMuted : PaletteRole::ink);
        QColor mark = kCloudAmber;
        mark.setAlphaF(0.28);
        int x = 0;
        const int available = width();
        for (const auto& span : m_spans) {
            QString part = m_text.mid(span.start, span.length);
            QFont f = font();
            if (span.marked)
                f.setWeight(QFont::DemiBold);
            p.setFont(f);
            const QFontMetrics fm(f);
            int w = fm.horizontalAdvance(part);
            // At a width of 100, a span of 60 fits; a second one of 70 would end at 130, so it is
            // elided into the remaining 40 and the loop stops. Later spans are not drawn.
            const bool cut = x + w > available;
            if (cut) {
                part = fm.elidedText(part, Qt::ElideRight, std::max(0, available - x));
                w = fm.horizontalAdvance(part);
            }
            const QRect box(x, 0, w, height());
            // The mark is filled before the text is drawn, or it would tint the letters as well.
            if (span.marked)
                p.fillRect(box, mark);
            p.setPen(ink);
            p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, part);
            x += w;
            if (cut)
                break;
        }
    }

private:
    // Must stay declared before m_spans: members are initialised in declaration order, and the
    // spans are computed from m_text after the argument has been moved into it.
    QString m_text;
    std::vector<cloud::TextSpan> m_spans;
    bool m_muted = false;
};

// One document of the page. A click goes to the selection first and opens the document when
// the selection does not take it; a long press without moving starts the selection with it.
class CloudDocumentRow : public QFrame {
public:
    // Reads everything it shows from `document` here and keeps no reference to it. `key` has to be
    // the one the view passes to setVisibleKeys(), or the row and the selection would not agree.
    CloudDocumentRow(const Json& document, const QStringList& tokens, DocSelection& selection, QString key,
                     std::function<void()> onOpen, QWidget* parent = nullptr)
        : QFrame(parent), m_selection(&selection), m_key(std::move(key)), m_onOpen(std::move(onOpen))
    {
        setObjectName(u"cloudRow"_s);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_press.setHoldAction([this] {
            if (m_selection)
                m_selection->enter(m_key);
        });
        // Whether the row is tinted is decided in paintEvent(), so each change of the selection
        // needs a repaint.
        connect(&selection, &DocSelection::changed, this, qOverload<>(&QWidget::update));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        auto* check = new SelectionCheck(selection, m_key, SelectionCheck::kDefaultIconSize, this);
        check->setObjectName(u"cloudRowCheck"_s);
        row->addWidget(check, 0, Qt::AlignTop);
        const QString category = cloudText(document, "category");
        auto* icon = new QLabel;
        icon->setPixmap(cloudIcon(cloud::categoryIcon(category), PaletteRole::inkMuted).pixmap(20, 20));
        row->addWidget(icon, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* titleLine = new QHBoxLayout;
        const QString title = cloudText(document, "title");
        auto* titleText = new CloudHighlightedLine(title, tokens, true, false);
        titleText->setObjectName(u"cloudRowTitle"_s);
        titleLine->addWidget(titleText, 1);
        if (json::bool_(json::at(document, "is_draft"))) {
            auto* draft = new StatusBadge(Strings::of(u"cloud.draft"_s), kCloudAmber);
            draft->setObjectName(u"cloudRowDraft"_s);
            titleLine->addWidget(draft);
        }
        column->addLayout(titleLine);
        // The category always opens this line; the date follows if the document has one, and the
        // third party if it is not empty. Joining a list avoids stray separators when a part is
        // missing.
        QStringList meta{Strings::of(cloud::categoryLabelKey(category))};
        if (json::at(document, "date"))
            meta << cloud::dateOnly(cloudText(document, "date"));
        if (const QString party = cloudText(document, "third_party"); !party.isEmpty())
            meta << party;
        column->addWidget(new CloudHighlightedLine(meta.join(u" · "_s), tokens, false, true));
        if (const QString snippet = cloudText(document, "snippet"); !snippet.isEmpty())
            column->addWidget(new CloudHighlightedLine(snippet, tokens, false, true));
        row->addLayout(column, 1);

        // Only a numeric amount gets a label. A missing one, a null or a text leaves the right
        // side of the row empty instead of showing a zero.
        if (const Json* amount = json::at(document, "amount"); amount && amount->is_number()) {
            auto* money = new QLabel(formatAmount(json::num_(amount).toDecimal(),
                                                  AppPreferences::instance().state.value().numberFormat,
                                                  AppLocale::instance().code.value())
                                     + u" €"_s);
            // Keeps QLabel from guessing whether the string is rich text.
            money->setTextFormat(Qt::PlainText);
            money->setFont(TextStyles::amount());
            money->setObjectName(u"cloudRowAmount"_s);
            row->addWidget(money, 0, Qt::AlignVCenter);
        }
    }

    const QString& key() const { return m_key; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The tint goes under the frame's own painting. The inner block also ends this painter
        // before QFrame::paintEvent() opens its own, as a widget takes only one active painter at
        // a time.
        if (m_selection && m_selection->contains(m_key)) {
            QPainter p(this);
            p.fillRect(rect(), kit::withAlpha(Palette::current().accent(), 0.08));
        }
        QFrame::paintEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A press that the tracker does not take is left to the base class. One it takes is
        // accepted here, so that the moves and the release come to this row too.
        if (!m_press.press(e))
            return QFrame::mousePressEvent(e);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_press.move(e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The tracker decides whether the release still counts as a click. The event is accepted
        // before tap(), which may lead to this row being destroyed and therefore comes last.
        const bool click = m_press.release(e);
        e->accept();
        if (click)
            tap(e->modifiers());
    }
    void leaveEvent(QEvent* e) override
    {
        // Once the pointer has left the row, a pending long press must not start the selection any
        // more.
        m_press.cancelHold();
        QFrame::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // The keyboard takes the same path as the mouse, modifiers included, so a key press also
        // goes to the selection before it opens the document.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            tap(e->modifiers());
        else
            QFrame::keyPressEvent(e);
    }

private:
    void tap(Qt::KeyboardModifiers modifiers)
    {
        // The selection announces its change and the view may rebuild on it: nothing of this row
        // is touched after either call.
        const std::function<void()> onOpen = m_onOpen;
        // True means that the selection has used the tap. When it is false, the copy on the stack
        // can still be called even if the row, and m_onOpen with it, no longer exists.
        if (m_selection && m_selection->handleRowTap(m_key, modifiers))
            return;
        if (onOpen)
            onOpen();
    }

    // Guarded, because the row does not own the selection and tests it before each use.
    QPointer<DocSelection> m_selection;
    QString m_key;
    std::function<void()> m_onOpen;
    PressTracker m_press{this};
};

// A choice chip of the compact form: one category, or every document.
class CloudCategoryChip : public QAbstractButton {
public:
    CloudCategoryChip(const QString& text, bool selected, QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(u"cloudChip"_s);
        setText(text);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        // The chip takes the focus with the Tab key but not with a click, so the focus ring is
        // drawn for keyboard users only.
        setFocusPolicy(Qt::TabFocus);
        setFont(TextStyles::labelSmall());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The colours are read at each paint, so a change of theme needs nothing more than a
        // repaint.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        // Measured in the weight of the selected look, so that choosing a chip never cuts it.
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const QFontMetrics fm(bold);
        // A text 60 wide and 16 high gives 60 + 20 + 2 = 82 by 16 + 10 = 26: padding on both
        // sides, plus two pixels across for the border.
        return {fm.horizontalAdvance(text()) + 2 * kPadding + 2, fm.height() + 2 * kPaddingV};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts a one-pixel line on the centre of its pixels, which keeps it
        // sharp under antialiasing and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(isChecked() ? pal.accentSoft() : pal.border(), 1));
        p.setBrush(isChecked() ? pal.accentSoft() : pal.surface());
        p.drawRoundedRect(box, Radii::control, Radii::control);
        // The ring is drawn over the filled chip with no brush, so the background stays; it sits
        // another half pixel inside to leave room for its thicker line.
        if (hasFocus()) {
            p.setPen(QPen(pal.accent(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);
        }
        QFont f = font();
        if (isChecked())
            f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(isChecked() ? pal.accentTextOn(pal.accentSoft()) : pal.ink());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr int kPadding = 10;
    static constexpr int kPaddingV = 5;
};

} // namespace

CloudView::CloudView(ApiClient& api, Company company, QString initialSearch, QWidget* parent)
    : CloudView(api, std::move(company), std::move(initialSearch), Options{}, parent)
{}

// Builds the four pages and their connections, then starts the first load. The steps keep this
// order because rebuild() and loadAll() use the widgets, the selection and the shortcut scope.
CloudView::CloudView(ApiClient& api, Company company, QString initialSearch, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_options(std::move(options))
{
    setObjectName(u"cloudView"_s);
    // The options may supply their own source of timers; without one the Qt timers are used.
    m_searchTimer = m_options.debounces ? m_options.debounces() : qtDebounces()();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The pages are found by position: rebuild() selects 0 to 3, and applyCompact() and
    // applyShortcuts() compare with 3 to know that the archive is showing. New pages belong at the
    // end.
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    // 0: loading
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new Spinner(28), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    m_stack->addWidget(loading);

    // 1: failure with a retry
    auto* failure = new QWidget;
    auto* failureLayout = new QVBoxLayout(failure);
    failureLayout->addStretch();
    m_errorText = textLabel({}, {.wrap = true});
    m_errorText->setObjectName(u"cloudError"_s);
    m_errorText->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(m_errorText);
    // Has no text yet; like the other lasting texts it gets its wording from the language listener
    // at the end of this constructor.
    auto* retry = new QPushButton;
    retry->setObjectName(u"cloudRetry"_s);
    setButtonVariant(retry, ButtonVariant::Outlined);
    connect(retry, &QPushButton::clicked, this, [this] { launch(loadAll(), u"cloud archive"_s); });
    failureLayout->addWidget(retry, 0, Qt::AlignCenter);
    failureLayout->addStretch();
    m_stack->addWidget(failure);

    // 2: the mirrored files
    auto* offline = new QWidget;
    auto* offlineLayout = new QVBoxLayout(offline);
    offlineLayout->setContentsMargins(24, 24, 24, 24);
    auto* offlineTitle = textLabel({}, {.wrap = true});
    QFont big = offlineTitle->font();
    big.setPixelSize(22);
    big.setBold(true);
    offlineTitle->setFont(big);
    offlineLayout->addWidget(offlineTitle);
    auto* offlineSubtitle = textLabel({}, {.wrap = true});
    offlineLayout->addWidget(offlineSubtitle);
    m_offlineList = new QListWidget;
    m_offlineList->setObjectName(u"cloudOfflineList"_s);
    m_offlineList->setFrameShape(QFrame::NoFrame);
    m_offlineList->setSpacing(4);
    m_offlineList->setIconSize(QSize(22, 22));
    connect(m_offlineList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Each item carries its index in m_localFiles, written by rebuildOffline(). The range
        // check keeps an index that no longer fits from reading past the end.
        const int at = item->data(Qt::UserRole).toInt();
        if (at >= 0 && at < static_cast<int>(m_localFiles.size()))
            launch(openLocal(m_localFiles[static_cast<std::size_t>(at)]), u"mirrored file"_s);
    });
    connect(m_offlineList, &QListWidget::itemClicked, m_offlineList, &QListWidget::itemActivated);
    connect(m_offlineList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(m_localFiles.size())) {
            const auto& f = m_localFiles[static_cast<std::size_t>(row)];
            qCDebug(lcUi).noquote() << u"cloud offline current %1.%2"_s.arg(f.id).arg(f.extension);
        }
    });
    offlineLayout->addWidget(m_offlineList, 1);
    m_stack->addWidget(offline);

    // 3: the archive
    m_selection = new DocSelection(this);
    connect(m_selection, &DocSelection::changed, this, [this] { applyShortcuts(); });
    auto* archive = new QWidget;
    auto* archiveLayout = new QHBoxLayout(archive);
    archiveLayout->setContentsMargins(0, 0, 0, 0);
    archiveLayout->setSpacing(0);
    m_treePanel = new QWidget;
    m_treePanel->setFixedWidth(250);
    auto* treeLayout = new QVBoxLayout(m_treePanel);
    m_treeList = new QListWidget;
    m_treeList->setObjectName(u"cloudTree"_s);
    m_treeList->setFrameShape(QFrame::NoFrame);
    // A long category name gives up its middle, never its count, and the panel never scrolls sideways.
    m_treeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_treeList->setTextElideMode(Qt::ElideMiddle);
    connect(m_treeList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // rebuildTree() stores three values on a row: the category, the year, and whether the row
        // stands for a year. An invalid category is the row for all documents and becomes an empty
        // filter.
        const QVariant category = item->data(Qt::UserRole);
        const QVariant year = item->data(Qt::UserRole + 1);
        const bool isYear = item->data(Qt::UserRole + 2).toBool();
        select(category.isValid() ? std::optional<QString>(category.toString()) : std::nullopt,
               isYear && year.isValid() ? std::optional<int>(year.toInt()) : std::nullopt);
    });
    // Return on a row chooses it as a click does.
    connect(m_treeList, &QListWidget::itemActivated, m_treeList, &QListWidget::itemClicked);
    treeLayout->addWidget(m_treeList, 1);
    treeLayout->addWidget(new Hairline);
    auto* settings = new QPushButton(cloudIcon(u"sync"_s, PaletteRole::accent), QString());
    settings->setObjectName(u"cloudSyncSettings"_s);
    setButtonVariant(settings, ButtonVariant::Text);
    connect(settings, &QPushButton::clicked, this, [this] { openSyncSettings(); });
    treeLayout->addWidget(settings, 0, Qt::AlignLeft);
    m_limitLabel = textLabel({}, {.wrap = true});
    m_limitLabel->setObjectName(u"cloudLimitNote"_s);
    setTextColour(m_limitLabel, kCloudAmber);
    // Stays hidden until a mirror update reports that the size limit was reached; rebuildTree()
    // then shows the note.
    m_limitLabel->hide();
    treeLayout->addWidget(m_limitLabel);
    archiveLayout->addWidget(m_treePanel);
    m_treeDivider = new Hairline(Qt::Vertical);
    archiveLayout->addWidget(m_treeDivider);

    auto* listColumn = new QWidget;
    auto* listLayout = new QVBoxLayout(listColumn);
    // The compact form's category chips, in one line that scrolls sideways.
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setObjectName(u"cloudChips"_s);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chips = new QWidget;
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setSpacing(6);
    chipsScroll->setWidget(m_chips);
    chipsScroll->hide();
    m_chipsBar = chipsScroll;
    listLayout->addWidget(chipsScroll);
    // Empty in the wide form; applyCompact() moves the search field into it when the window gets
    // narrow.
    m_searchLine = new QHBoxLayout;
    listLayout->addLayout(m_searchLine);
    m_toolbar = new QHBoxLayout;
    auto* toolbar = m_toolbar;
    m_search = new QLineEdit;
    m_search->setObjectName(u"cloudSearch"_s);
    m_search->setFixedWidth(380);
    m_search->addAction(cloudIcon(u"search"_s, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // Setting the text in code does not emit textEdited, so this causes no extra request: the
    // first loadItems() reads the field itself.
    m_search->setText(initialSearch);
    connect(m_search, &QLineEdit::textEdited, this, [this] { onSearch(); });
    toolbar->addWidget(m_search);
    m_partySelect = new QComboBox;
    m_partySelect->setObjectName(u"cloudParty"_s);
    m_partySelect->setMaximumWidth(240);
    connect(m_partySelect, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is "all" and carries no data, so it clears the filter; any other entry carries
        // its value as data. The tag list follows the same pattern.
        m_party = index > 0 ? std::optional<QString>(m_partySelect->itemData(index).toString()) : std::nullopt;
        reloadFirstPage();
    });
    toolbar->addWidget(m_partySelect);
    m_tagSelect = new QComboBox;
    m_tagSelect->setObjectName(u"cloudTag"_s);
    connect(m_tagSelect, &QComboBox::activated, this, [this](int index) {
        m_tag = index > 0 ? std::optional<QString>(m_tagSelect->itemData(index).toString()) : std::nullopt;
        reloadFirstPage();
    });
    toolbar->addWidget(m_tagSelect);
    m_count = textLabel({}, {.wrap = true});
    m_count->setObjectName(u"cloudCount"_s);
    m_count->setWordWrap(false);
    toolbar->addWidget(m_count);
    toolbar->addStretch();
    listLayout->addLayout(toolbar);
    // The selected rows' keys go to the service's batches as they are.
    m_selectionBar = new DocumentSelectionBar(
        *m_selection, documentBatchOpener(this, m_api, m_options.session, m_company, m_selection));
    m_selectionBar->setObjectName(u"cloudSelectionBar"_s);
    listLayout->addWidget(m_selectionBar);
    listLayout->addWidget(new Hairline);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rows->setObjectName(u"cloudRows"_s);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    listLayout->addWidget(scroll, 1);
    m_selectionBar->keepRowsInPlace({scroll});
    m_pager = new QWidget;
    auto* pagerLayout = new QHBoxLayout(m_pager);
    pagerLayout->addStretch();
    m_previous = new QToolButton;
    m_previous->setObjectName(u"cloudPrevious"_s);
    m_previous->setIcon(cloudIcon(u"chevron_left"_s, PaletteRole::ink));
    // The page number moves at once and loadItems() reads it. If clicks come faster than answers,
    // the request counter there keeps only the last one.
    connect(m_previous, &QToolButton::clicked, this, [this] {
        --m_page;
        launch(loadItems(), u"cloud page"_s);
    });
    pagerLayout->addWidget(m_previous);
    m_pageText = textLabel({}, {.wrap = true});
    m_pageText->setObjectName(u"cloudPage"_s);
    m_pageText->setWordWrap(false);
    pagerLayout->addWidget(m_pageText);
    m_next = new QToolButton;
    m_next->setObjectName(u"cloudNext"_s);
    m_next->setIcon(cloudIcon(u"chevron_right"_s, PaletteRole::ink));
    connect(m_next, &QToolButton::clicked, this, [this] {
        ++m_page;
        launch(loadItems(), u"cloud page"_s);
    });
    pagerLayout->addWidget(m_next);
    pagerLayout->addStretch();
    listLayout->addWidget(m_pager);
    archiveLayout->addWidget(listColumn, 1);
    m_stack->addWidget(archive);
    // Starts without any handlers; applyShortcuts() fills it according to the page and the
    // selection.
    m_shortcuts = new ShortcutScope(this, {});

    // What stays for the view's life follows the language itself; the lists, chips and counts
    // are made again from what the service answered.
    AppLocale::instance().code.listen(this, [this, retry, offlineTitle, offlineSubtitle, settings](const QString&) {
        retry->setText(Strings::of(u"common.retry"_s));
        offlineTitle->setText(Strings::of(u"cloud.offline_title"_s));
        offlineSubtitle->setText(Strings::of(u"cloud.offline_subtitle"_s));
        settings->setText(Strings::of(u"cloud.sync.title"_s));
        m_search->setPlaceholderText(Strings::of(u"cloud.search_hint"_s));
        m_previous->setToolTip(Strings::of(u"cloud.previous"_s));
        m_next->setToolTip(Strings::of(u"cloud.next"_s));
    });
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] {
        // While loading, only the spinner is visible, and the end of the load rebuilds in the new
        // language anyway.
        if (!m_loading)
            rebuild();
    });

    rebuild();
    launch(loadAll(), u"cloud archive"_s);
}

// Cancels a search still waiting for its delay, so that it does not fire for a view that is going
// away.
CloudView::~CloudView()
{
    if (m_searchTimer)
        m_searchTimer->cancel();
}

// Document 42 becomes "cloud:42". The rows and the list of visible keys both come through here,
// which keeps them comparable.
QString CloudView::rowKey(std::int64_t id) { return u"cloud:"_s + QString::number(id); }

void CloudView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyCompact();
}

void CloudView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window it is shown in decides the form.
    applyCompact();
}

// Switches between the tree beside the list and the chips above it. Resizing calls this again and
// again, so it returns at once unless the form really changes; otherwise each step would rebuild
// every row.
void CloudView::applyCompact()
{
    const bool compact = Responsive::useCompactLists(this);
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_treePanel->setVisible(!compact);
    m_treeDivider->setVisible(!compact);
    m_chipsBar->setVisible(compact);
    // The search takes a line of its own and the whole width in the compact form.
    if (compact) {
        m_toolbar->removeWidget(m_search);
        m_searchLine->addWidget(m_search);
        // Undoes the fixed width of 380, which had set both the minimum and the maximum; both must
        // be released before the field can fill its line.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_searchLine->removeWidget(m_search);
        m_toolbar->insertWidget(0, m_search);
        m_search->setFixedWidth(380);
    }
    qCDebug(lcUi).noquote() << u"cloud compact %1"_s.arg(compact ? 1 : 0);
    // The rows too: their selection boxes take no room in the compact form while nothing is selected.
    if (m_stack->currentIndex() == 3) {
        rebuildChips();
        rebuildList();
    }
}

// Replaces the whole set of handlers each time, so a shortcut that no longer applies disappears.
// Select all needs rows on the archive page, and close needs an active selection.
void CloudView::applyShortcuts()
{
    ShortcutHandlers handlers;
    // The handlers are kept by the shortcut scope, so they capture a guarded pointer and check it
    // when they are called.
    QPointer<CloudView> self(this);
    const bool archive = !m_loading && !m_offline && m_stack->currentIndex() == 3;
    if (archive && !m_items.empty())
        handlers[u"select_all"_s] = [self] {
            if (self)
                self->m_selection->selectAll(self->m_selection->visibleKeys());
        };
    if (archive && m_selection->active())
        handlers[u"close"_s] = [self] {
            if (self)
                self->m_selection->clear();
        };
    m_shortcuts->setHandlers(std::move(handlers));
}

std::optional<std::int64_t> CloudView::userId() const
{
    if (const auto& user = m_api.user())
        return user->id;
    return std::nullopt;
}

// Fetches the tree and the filter values, then the documents, then starts the mirror update. The
// constructor and the retry button both use it, so it resets the error and shows the spinner
// first.
QCoro::Task<void> CloudView::loadAll()
{
    QPointer<CloudView> self(this);
    m_loading = true;
    m_error.clear();
    rebuild();
    std::optional<QString> failure;
    try {
        const Json answer = co_await m_api.cloud().cloudTree(m_company.token());
        // Checked inside the try block already, because the lines that follow write to members.
        if (!self)
            co_return;
        m_offline = false;
        const Json* tree = json::at(answer, "tree");
        // Anything but an array becomes an empty one, so rebuildTree() can walk m_tree without
        // testing its type.
        m_tree = tree && tree->is_array() ? *tree : Json::array();
        const Json* facets = json::at(answer, "facets");
        m_parties = facets ? json::stringList_(json::at(*facets, "third_parties")) : QStringList();
        m_tags = facets ? json::stringList_(json::at(*facets, "tags")) : QStringList();
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = Strings::of(u"cloud.failed"_s);
    }
    if (!self)
        co_return;
    // Dealt with here rather than in the handlers above, because C++ does not allow co_await
    // inside a catch block.
    if (failure) {
        const QString text = *failure;
        co_await fallbackOffline(text);
        co_return;
    }
    // m_loading is still true at this point: loadItems() clears it, so the spinner stays until the
    // first page of documents is there and the archive does not appear half filled.
    co_await loadItems();
    if (!self)
        co_return;
    // Launched and not awaited, so the archive can be used while files are being downloaded.
    launch(backgroundSync(), u"cloud mirror"_s);
}

// Looks for this dossier's mirrored files after the tree could not be fetched. If there are some,
// they are shown and the failure text is dropped; if not, the text goes on the failure page.
QCoro::Task<void> CloudView::fallbackOffline(QString failure)
{
    QPointer<CloudView> self(this);
    std::vector<LocalCloudFile> files;
    if (const auto user = userId()) {
        try {
            // An unreadable mirror counts as an empty one, so the user sees the original failure
            // and not a second one about the disk.
            files = cloudmirror::localFiles(*user, m_company.publicToken, m_options.mirrorRoot);
        } catch (...) {
        }
    }
    co_await yieldToEventLoop();
    if (!self)
        co_return;
    m_loading = false;
    if (!files.empty()) {
        // loadAll() has cleared m_error before, so rebuild() passes over the failure page and
        // reaches the offline one.
        m_offline = true;
        m_localFiles = std::move(files);
    } else {
        m_error = failure;
    }
    rebuild();
}

// Fetches the page m_page under the current filters and redraws. Filters and page are read before
// the wait, so the request is consistent even if the user changes them meanwhile.
QCoro::Task<void> CloudView::loadItems()
{
    QPointer<CloudView> self(this);
    // Each call takes a new number and compares it after the wait. If requests 4 and 5 are both
    // under way and the answer to 4 comes last, 4 is no longer m_requests and the answer is
    // ignored.
    const int request = ++m_requests;
    CloudFilter filter;
    filter.category = m_category;
    filter.year = m_year;
    filter.thirdParty = m_party;
    filter.tag = m_tag;
    filter.search = m_search->text().trimmed();
    const int page = m_page;
    try {
        const Json answer = co_await m_api.cloud().cloudItems(m_company.token(), filter, page);
        if (!self || request != m_requests)
            co_return;
        m_items.clear();
        // Only objects are kept, so the row code can look up keys without checking each entry
        // again.
        if (const Json* items = json::at(answer, "items"); items && items->is_array())
            for (const Json& item : *items)
                if (item.is_object())
                    m_items.push_back(item);
        m_tokens = json::stringList_(json::at(answer, "tokens"));
        m_total = json::int_(json::at(answer, "total"));
        const Json* took = json::at(answer, "took_ms");
        // Stays empty unless the service gave a number, and rebuildList() then leaves the duration
        // out instead of showing 0 ms.
        m_took = took && took->is_number() ? std::optional<std::int64_t>(json::int_(took)) : std::nullopt;
        m_loading = false;
        m_error.clear();
    } catch (const std::exception& e) {
        // A failure that has been overtaken is dropped as well, or it would replace the result of
        // a newer request with an old error.
        if (!self || request != m_requests)
            co_return;
        m_loading = false;
        m_error = failureText(e);
    }
    if (self)
        rebuild();
}

// Brings the dossier's mirror up to date without showing progress. Without a user there is no
// mirror and it ends at once.
QCoro::Task<void> CloudView::backgroundSync()
{
    const auto user = userId();
    if (!user)
        co_return;
    QPointer<CloudView> self(this);
    cloudmirror::Options options;
    options.root = m_options.mirrorRoot;
    try {
        const CloudSyncReport report = co_await cloudmirror::syncCompany(m_api, *user, m_company.publicToken, options);
        // After the wait the view may be gone, so members are used only behind `self`; the log
        // line below needs nothing but the report. The note reaches the screen through
        // rebuildTree().
        if (self && report.limitReached) {
            m_limitNote = Strings::of(u"cloud.sync.limit"_s);
            rebuild();
        }
        qCDebug(lcUi).noquote()
            << u"cloud mirror synced downloaded=%1 failed=%2"_s.arg(report.downloaded).arg(report.failed);
    } catch (...) {
        // A mirror that could not be brought up to date changes nothing on screen.
    }
}

// An empty category means every document, and an empty year means all years. Both are replaced
// together, so a year never stays behind from the category chosen before.
void CloudView::select(std::optional<QString> category, std::optional<int> year)
{
    m_category = std::move(category);
    m_year = year;
    reloadFirstPage();
}

void CloudView::reloadFirstPage()
{
    // Another filter may have fewer pages: someone on page 7 could otherwise ask for a page that
    // the new result does not have.
    m_page = 1;
    launch(loadItems(), u"cloud page"_s);
}

void CloudView::onSearch()
{
    QPointer<CloudView> self(this);
    // The request is put off by 120 ms instead of being sent with each keystroke. The text is read
    // only when the delay ends, so the search uses what the field holds at that moment.
    m_searchTimer->start(std::chrono::milliseconds(120), [self] {
        if (self)
            self->reloadFirstPage();
    });
}

void CloudView::openSyncSettings()
{
    // Passes on this view's mirror folder, so that the dialog measures, updates and empties the
    // same one.
    launch(showCloudSyncDialog(this, m_api, m_company, m_options.mirrorRoot), u"mirroring settings"_s);
}

// Previews a document or, for a type without a preview, fetches it to be saved. `document` is a
// copy, because m_items may be refilled while this waits.
QCoro::Task<void> CloudView::open(Json document)
{
    QPointer<CloudView> self(this);
    const std::int64_t id = json::int_(json::at(document, "id"));
    const QString title = cloudText(document, "title");
    const QString extension = cloudText(document, "extension").toLower();
    const DossierToken token = m_company.token();
    ApiClient* api = &m_api;
    std::optional<QString> failure;
    try {
        // The extension was put in lower case before, so "PDF" matches "pdf". Every type outside
        // this list goes to the save branch.
        static const QStringList kPreviewed{u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s};
        if (kPreviewed.contains(extension)) {
            const QString url = co_await m_api.cloud().cloudFileUrl(token, id);
            if (!self)
                co_return;
            const QString party = cloudText(document, "third_party");
            // Lets the preview ask for the file's address again. It captures the client, the token
            // and the id but not the view, so it does not depend on the view still being open.
            PreviewUrlResolver again = [api, token, id]() { return api->cloud().cloudFileUrl(token, id); };
            const std::optional<QString> subtitle = party.isEmpty() ? std::nullopt : std::optional<QString>(party);
            qCDebug(lcUi).noquote() << u"cloud preview %1"_s.arg(id);
            co_await showDocumentPreview(self, m_api.history(), title, url, std::move(again), subtitle);
        } else {
            const QByteArray bytes = co_await m_api.cloud().cloudFileBytes(token, id);
            if (!self)
                co_return;
            co_await saveFileWithFeedback(self, title, bytes);
        }
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The view is checked once more, since the failure may have come after it was closed; in that
    // case there is nowhere to show the message.
    if (self && failure)
        MessageBar::show(self, *failure, kErrorBarColour, std::chrono::seconds(4));
}

// Opens a file from the mirror without asking the service. It takes the entry by value, because
// m_localFiles can be replaced while a preview is open. A file that cannot be read ends the call
// without a message.
QCoro::Task<void> CloudView::openLocal(LocalCloudFile file)
{
    QPointer<CloudView> self(this);
    const auto bytes = cloudmirror::readLocal(file.path, m_options.mirrorRoot);
    if (!bytes || !self)
        co_return;
    qCDebug(lcUi).noquote() << u"cloud local open %1.%2"_s.arg(file.id).arg(file.extension);
    if (file.extension == u"pdf"_s) {
        // File 42 is handed over as "42.pdf", while the readable name is passed separately.
        const QString fileName = QString::number(file.id) + u".pdf"_s;
        co_await showDocumentPreviewBytes(self, *bytes, fileName, file.name);
    } else {
        co_await saveFileWithFeedback(self, file.name, *bytes);
    }
}

// Chooses the page from the state and fills it. The order of the tests matters: loading hides
// everything else, and a failure comes before the offline files.
void CloudView::rebuild()
{
    if (m_loading) {
        m_stack->setCurrentIndex(0);
    } else if (!m_error.isEmpty() && m_items.empty() && m_tree.empty()) {
        m_errorText->setText(m_error);
        m_stack->setCurrentIndex(1);
        qCDebug(lcUi).noquote() << u"cloud error"_s;
    } else if (m_offline) {
        rebuildOffline();
        m_stack->setCurrentIndex(2);
    } else {
        rebuildTree();
        rebuildChips();
        rebuildList();
        m_stack->setCurrentIndex(3);
    }
    // Comes last because applyShortcuts() looks at the stack's current page, which has only just
    // been set.
    applyShortcuts();
}

// Clears the chips before looking at the form, so that none are left over in the wide one, where
// the tree does their work.
void CloudView::rebuildChips()
{
    clearLayout(m_chipsLayout);
    if (!m_compact)
        return;
    QPointer<CloudView> self(this);
    int chipHeight = 0;
    const auto addChip = [&](const QString& label, bool selected, std::optional<QString> category) {
        auto* chip = new CloudCategoryChip(label, selected, m_chips);
        chipHeight = std::max(chipHeight, chip->sizeHint().height());
        chip->setProperty("category", category ? QVariant(*category) : QVariant());
        // A chip chooses its category (or every document) and forgets the year; the view
        // rebuilds its chips on the next turn, never under the chip's own click.
        connect(chip, &QAbstractButton::clicked, this, [self, category] {
            // Checked at the click and again when the timer fires, because the view can be closed
            // between the two.
            if (self)
                QTimer::singleShot(0, self, [self, category] {
                    if (self)
                        self->select(category, std::nullopt);
                });
        });
        m_chipsLayout->addWidget(chip);
        // Shown now, not on the layout's next turn, so the row is measured with its chips.
        chip->show();
    };
    addChip(Strings::of(u"cloud.all"_s), !m_category, std::nullopt);
    for (const auto& c : cloud::categories()) {
        const QString code = QString::fromLatin1(c.code);
        addChip(Strings::of(cloud::categoryLabelKey(code)), m_category == code, code);
    }
    m_chipsLayout->addStretch();
    // The height of the tallest chip plus that of the scroll bar: chips of 26 and a bar of 14 give
    // 40. Without that room, the bar would cover part of the chips when it appears.
    m_chipsBar->setFixedHeight(chipHeight
                               + static_cast<QScrollArea*>(m_chipsBar)->horizontalScrollBar()->sizeHint().height());
}

void CloudView::rebuildTree()
{
    m_treeList->clear();
    // The row for all documents has no count of its own in the tree, so it is added up: categories
    // with 12, 5 and 3 documents give 20.
    std::int64_t all = 0;
    for (const Json& entry : m_tree)
        all += json::int_(json::at(entry, "count"));
    const auto addRow = [this](const QString& icon, const QString& label, std::int64_t count, bool selected,
                               QVariant category, QVariant year, bool isYear) {
        auto* item = new QListWidgetItem(label + u"  "_s + QString::number(count));
        if (!icon.isEmpty())
            item->setIcon(cloudIcon(icon, selected ? PaletteRole::accent : PaletteRole::inkMuted));
        // These are the roles that the click handler in the constructor reads back; both places
        // must change together.
        item->setData(Qt::UserRole, category);
        item->setData(Qt::UserRole + 1, year);
        item->setData(Qt::UserRole + 2, isYear);
        if (selected) {
            QFont f = item->font();
            f.setWeight(QFont::DemiBold);
            item->setFont(f);
            item->setForeground(roleColour(Palette::current(), PaletteRole::accent));
        }
        m_treeList->addItem(item);
    };
    addRow(u"cloud"_s, Strings::of(u"cloud.all"_s), all, !m_category, QVariant(), QVariant(), false);
    // Walks the application's own categories and looks each one up in the tree, so the order is
    // fixed and a category missing from the answer still gets a row, with the count 0.
    for (const auto& c : cloud::categories()) {
        const QString code = QString::fromLatin1(c.code);
        const Json* entry = nullptr;
        for (const Json& e : m_tree)
            if (cloudText(e, "category") == code)
                entry = &e;
        const std::int64_t count = entry ? json::int_(json::at(*entry, "count")) : 0;
        // The category row is marked only while no year is chosen; with a year, the mark moves to
        // that year's row below it.
        addRow(QString::fromLatin1(c.icon), Strings::of(cloud::categoryLabelKey(code)), count,
               m_category == code && !m_year, code, QVariant(), false);
        // Only the chosen category opens to show its years, which keeps the tree short.
        if (m_category != code || !entry)
            continue;
        if (const Json* years = json::at(*entry, "years"); years && years->is_array())
            for (const Json& y : *years) {
                const Json* year = json::at(y, "year");
                // An entry without a year is labelled "-" and carries an invalid value, so it is
                // never marked as the selected year.
                const QVariant yearValue = year ? QVariant(static_cast<int>(json::int_(year))) : QVariant();
                const bool selected = year && m_year == static_cast<int>(json::int_(year));
                addRow({}, u"    "_s + (year ? QString::number(json::int_(year)) : u"-"_s),
                       json::int_(json::at(y, "count")), selected, code, yearValue, true);
            }
    }
    m_limitLabel->setText(m_limitNote);
    m_limitLabel->setVisible(!m_limitNote.isEmpty());
}

// Refills the two filter lists, the count, the rows and the pager from the last answer. It sends
// no request itself and can be called for a change of language or width.
void CloudView::rebuildList()
{
    const auto fillSelect = [](QComboBox* select, const QString& allKey, const QStringList& values,
                               const std::optional<QString>& current) {
        // Clearing and setting the index do not emit activated, the signal that starts a reload,
        // so filling a list here cannot cause another request.
        select->clear();
        select->addItem(Strings::of(allKey));
        for (const QString& v : values)
            select->addItem(v, v);
        select->setCurrentIndex(current ? std::max(0, select->findData(*current)) : 0);
        select->setVisible(!values.isEmpty());
    };
    fillSelect(m_partySelect, u"cloud.all_parties"_s, m_parties, m_party);
    fillSelect(m_tagSelect, u"cloud.all_tags"_s, m_tags, m_tag);

    QString count = Strings::plural(u"cloud.count"_s, m_total, {{u"n"_s, QString::number(m_total)}});
    // The duration is added for a search only: 12 documents found in 35 ms end in " · 35 ms",
    // while plain browsing shows the count alone.
    if (m_took && !m_search->text().isEmpty())
        count += u" · "_s + QString::number(*m_took) + u" ms"_s;
    m_count->setText(count);

    QStringList keys;
    for (const Json& document : m_items)
        keys << rowKey(json::int_(json::at(document, "id")));
    // "Select all" takes its keys from this list, so it has to match the page being built. It is
    // also set for an empty page, which leaves nothing to select.
    m_selection->setVisibleKeys(keys);
    clearLayout(m_rowsLayout);
    if (m_items.empty()) {
        // With an empty search field the text speaks of an empty archive, otherwise of a search
        // without result.
        auto* empty = textLabel(Strings::of(m_search->text().isEmpty() ? u"cloud.empty"_s : u"cloud.no_result"_s),
                                {.wrap = true});
        empty->setObjectName(u"cloudEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_rowsLayout->addWidget(empty);
    } else {
        bool first = true;
        for (const Json& document : m_items) {
            QPointer<CloudView> self(this);
            // The line goes in before each row but the first, so three rows get two lines and none
            // hangs below the last.
            if (!first)
                m_rowsLayout->addWidget(new Hairline);
            first = false;
            // The callback holds its own copy of the document and a guarded view, so it stays
            // valid after m_items has been refilled and the row removed.
            auto* row = new CloudDocumentRow(document, m_tokens, *m_selection,
                                             rowKey(json::int_(json::at(document, "id"))), [self, document] {
                                                 if (self)
                                                     launch(self->open(document), u"cloud document"_s);
                                             });
            m_rowsLayout->addWidget(row);
        }
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading over the
    // column.
    m_rowsLayout->addStretch();

    m_pager->setVisible(cloud::showsPager(m_total));
    m_pageText->setText(QString::number(m_page) + u" / "_s + QString::number(cloud::pageCount(m_total)));
    m_previous->setEnabled(m_page > 1);
    // There is a next page while the pages so far cover less than the total. If a page held 50,
    // then for 120 documents page 2 covers 100 and the button is on, and page 3 covers 150 and it
    // is off. The cast makes the product 64 bits wide before it is computed.
    m_next->setEnabled(static_cast<std::int64_t>(m_page) * cloud::kPageSize < m_total);
    qCDebug(lcUi).noquote() << u"cloud items %1 total %2 page %3"_s.arg(m_items.size()).arg(m_total).arg(m_page);
}

// Lists the mirrored files with the name on one line and the category, with the year if known, on
// the next.
void CloudView::rebuildOffline()
{
    m_offlineList->clear();
    for (std::size_t i = 0; i < m_localFiles.size(); ++i) {
        const auto& f = m_localFiles[i];
        QString second = Strings::of(cloud::categoryLabelKey(f.category));
        if (f.year)
            second += u" · "_s + QString::number(*f.year);
        auto* item = new QListWidgetItem(cloudIcon(cloud::categoryIcon(f.category), PaletteRole::inkMuted),
                                         f.name + u'\n' + second);
        // The item holds a position and not the file, so this list must be rebuilt whenever
        // m_localFiles changes.
        item->setData(Qt::UserRole, static_cast<int>(i));
        m_offlineList->addItem(item);
    }
    qCDebug(lcUi).noquote() << u"cloud offline %1"_s.arg(m_localFiles.size());
}

} // namespace kv
