/*
 * Runs the dialog that compares a suspected duplicate side by side and turns the user's choice
 * into one answer. Import mode sets an uploaded import against its candidates; document mode sets
 * an existing document against one candidate. The member fields are the only state: a handler
 * changes them and calls rebuild(), which replaces the whole content from them. Service calls set
 * m_busy first, and after each wait check that the dialog still exists. An outcome goes through
 * closeWith() into an answer shared with showResolver(), which waits for the route to close and
 * hands it to the caller.
 */
#include "features/documents/ui/duplicate_resolver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "features/documents/logic/duplicate_labels.h"
#include "features/documents/ui/duplicate_visuals.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/documents.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Upper bound for both sizeHint() and ResolverPlacement::placeIn(). The dialog otherwise takes 96%
// of the area's width, so 1000 px gives 960, while 1200 px would give 1152 and is cut to 1040.
constexpr int kResolverMaxWidth = 1040;
// Fixed, so that the value cells of every row start at the same x. buildBody() indents the column
// headers by the same 138 px, written there as 150 - 12, so the two have to change together.
constexpr int kResolverLabelWidth = 138;

// The button carries only an icon, so the tooltip is its only wording. The object name identifies
// it in the widget tree, and the caller sets the enabled state and connects the click.
QToolButton* resolverIconButton(QStringView icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, PaletteRole::inkMuted));
    button->setIconSize({20, 20});
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The tinted box the differing rows and the error line are drawn on.
class ResolverTintBox : public QWidget {
public:
    // The alpha is a fraction: differing rows use 0.14 with square corners (radius 0) so that they
    // fill the table row edge to edge, the error box 0.10 with a radius of 8.
    ResolverTintBox(QColor colour, double alpha, int radius, QWidget* parent)
        : QWidget(parent), m_colour(colour), m_alpha(alpha), m_radius(radius)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(m_colour, m_alpha));
        p.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    QColor m_colour;
    double m_alpha;
    int m_radius;
};

// The table's frame: a rounded border around the rows.
class ResolverTableFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::current().border(), 1));
        p.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
        // the widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 1
        // and 99 to 100. The rows leave a matching 1 px margin so they don't paint over it.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

// ---- the dialog ----------------------------------------------------------------------------------

DuplicateResolverDialog::DuplicateResolverDialog(ApiClient& api, Company company,
                                                 std::optional<DocumentImport> documentImport,
                                                 std::optional<ImportedDocument> document,
                                                 std::optional<DuplicateCandidate> candidate, Answer answer,
                                                 QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_import(std::move(documentImport)),
      m_document(std::move(document)), m_candidate(std::move(candidate)), m_answer(std::move(answer))
{
    // Setting up the state comes before the first rebuild(), which reads it. Exactly one of the
    // two modes must be filled in by the caller: an import alone, or a document together with its
    // candidate.
    setObjectName(u"duplicateResolver"_s);
    // The dialog itself must be able to hold the focus, since rebuild() gives it back here and
    // keyPressEvent() handles Escape.
    setFocusPolicy(Qt::StrongFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // An import brings its own candidates and merge options, so a dialog opened on a complete
    // import needs no service call before it can show the table.
    if (m_import) {
        m_candidates = m_import->duplicates;
        m_options = m_import->mergeOptions;
    } else if (m_candidate) {
        // Document mode has one candidate for the dialog's whole life: load() returns at once
        // without an import, so nothing replaces this list.
        m_candidates = {*m_candidate};
    }
    rebuild();
    // An import that arrives without candidates asks the service for them. The rebuild() above has
    // already given the dialog content, and load() redraws it with the spinner.
    if (m_import && m_candidates.empty())
        launch(
            [this, guard = QPointer<DuplicateResolverDialog>(this)]() -> QCoro::Task<void> {
                if (guard)
                    co_await load();
            },
            u"duplicates load"_s);
}

QSize DuplicateResolverDialog::sizeHint() const
{
    // Without a parent the size is worked out for an area of 1200 by 900, which gives a width of
    // 1040 and a height of at most 846 (94% of 900).
    QSize area = parentWidget() ? parentWidget()->size() : QSize(1200, 900);
    const int width = std::min(kResolverMaxWidth, area.width() * 96 / 100);
    // The content's height is used from 420 px upwards, but the area's 94% wins over both: in an
    // area 400 px high the result is 376, below the 420 floor.
    const int height = std::min(area.height() * 94 / 100, std::max(420, m_column->sizeHint().height()));
    return {width, height};
}

// The single place that turns m_index into a candidate. It returns a copy, so a coroutine can keep
// it over a wait while the list is replaced. An empty list gives nullopt, and the callers have to
// handle that.
std::optional<DuplicateCandidate> DuplicateResolverDialog::chosen() const
{
    if (m_candidates.empty())
        return std::nullopt;
    // The clamp keeps an index that is too large usable: index 5 in a list of three gives the last
    // one, 2. It needs a non-empty list, since the upper bound would otherwise be -1.
    const int i = std::clamp(m_index, 0, static_cast<int>(m_candidates.size()) - 1);
    return m_candidates[static_cast<std::size_t>(i)];
}

// Both the footer and the merge menu go through here, so the button is offered by the same rules
// that fill the menu. m_options may be empty, after chooseCandidate() for instance. Having no
// candidate counts as having a document here.
std::vector<MergeOption> DuplicateResolverDialog::effectiveOptions() const
{
    return duplicateEffectiveOptions(importMode() ? DuplicateResolverMode::importMode
                                                  : DuplicateResolverMode::documentMode,
                                     m_options, !chosen() || chosen()->isDocument());
}

// The import's own level comes first, then that of the chosen candidate. An empty word means no
// level is known, and buildHeader() then leaves the badge out.
QString DuplicateResolverDialog::levelWord() const
{
    if (m_import && m_import->duplicateLevel && !m_import->duplicateLevel->isEmpty())
        return *m_import->duplicateLevel;
    if (const auto c = chosen())
        return c->level;
    return {};
}

// The one way out for every outcome. The answer has to be stored before the route closes, because
// closing is what wakes showResolver(), which then reads the shared value. nullopt means that the
// user left without deciding or that the outcome is unknown.
void DuplicateResolverDialog::closeWith(std::optional<DuplicateResolution> answer)
{
    *m_answer = std::move(answer);
    // The route's own result is just a marker; the real answer travels through m_answer. The route
    // is missing until showResolver() calls setRoute(), and until then this stores the answer
    // without closing anything.
    if (m_route)
        m_route->close(QVariant(true));
}

// The merge, dismissal or deletion may be done though its answer could not be read: the dialog
// closes with the reason in the window rather than offering it again.
void DuplicateResolverDialog::closeUnsure(std::exception_ptr failure)
{
    m_busy.reset();
    // The message goes to the window, as the dialog is about to disappear, and is shown first
    // while window() still leads there from inside the route.
    MessageBar::show(window(), actionResultOf(failure, ActionKind::write).message, kErrorBarColour,
                     std::chrono::seconds(8));
    closeWith(std::nullopt);
}

// Reverses the direction of a document merge. Only the flag changes: buildBody() exchanges the
// columns, buildFooter() names the other target and merge() exchanges the ids. While a call runs
// the flag stays put, so the screen keeps showing the direction that was sent.
void DuplicateResolverDialog::swap()
{
    if (m_busy)
        return;
    m_swapped = !m_swapped;
    rebuild();
}

// Called by the candidate picker, with the position in m_candidates. A negative index becomes 0,
// and one that is too large is left to the clamp in chosen().
void DuplicateResolverDialog::chooseCandidate(int index)
{
    if (m_busy)
        return;
    m_index = index < 0 ? 0 : index;
    // Another candidate: the service's options were for the old one.
    m_options.clear();
    rebuild();
}

void DuplicateResolverDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted even while a call is running, when it closes nothing. Passing it on would
    // let a parent widget act on it and perhaps close the dialog before the answer is known.
    if (event->key() == Qt::Key_Escape) {
        if (!m_busy)
            closeWith(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DuplicateResolverDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::current().border(), 1));
    p.setBrush(Palette::current().surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// Builds header, body, settings and footer afresh from the fields and puts them in place of the
// old content. Any pointer to a control of the previous content is stale afterwards, so handlers
// call this last and keep what must survive in fields, as with m_keepLines and m_confirmDelete.
void DuplicateResolverDialog::rebuild()
{
    if (m_content) {
        // Out of the tree at once (the control whose click rebuilds may still be running).
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    auto* content = new QWidget(this);
    content->setObjectName(u"resolverContent"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Hairline(content));
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(u"resolverScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* body = buildBody();
    scroll->setWidget(body);
    // A short table gets its full height and a long one scrolls: a body of 300 px asks for 300,
    // one of 900 px for 520. The stretch of 1 then gives the scroll area whatever height is left.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), 520));
    column->addWidget(scroll, 1);
    column->addWidget(new Hairline(content));
    // nullptr means there is nothing to set for this candidate, and the panel is left out
    // altogether.
    if (QWidget* settings = buildSettings())
        column->addWidget(settings);
    column->addWidget(buildFooter());
    m_column->addWidget(content);
    m_content = content;
    // The route doesn't exist yet during the constructor's rebuild. A click outside must not close
    // the dialog, as it would get past the m_busy check that the close button and Escape make.
    if (m_route)
        m_route->setBarrierDismissible(false);
    updateGeometry();
    // The control that had the focus went away with the old content. Taking the focus back lets
    // keyPressEvent() see Escape again without a click into the dialog first.
    if (!m_busy)
        setFocus();
}

// The right-hand button depends on the mode: import mode can ask the service again, document mode
// can swap the two sides. The widget is created without a parent and gets one when rebuild() adds
// it to the column.
QWidget* DuplicateResolverDialog::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(u"resolverHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 14);
    row->setSpacing(12);
    const QString level = levelWord();
    row->addWidget(new DuplicateLevelTile(duplicateToneRole(duplicateLevelColor(level)), header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Document mode has a neutral comparison title whatever the level. In import mode the level
    // "possible" gets a more careful title than the other levels, including an empty one.
    QString titleKey = !importMode()          ? u"documents.duplicates.compare_title"_s
                       : level == u"possible" ? u"imports.duplicate.title_possible"_s
                                              : u"imports.duplicate.title"_s;
    QFont titleFont = TextStyles::titleMedium();
    titleFont.setWeight(QFont::DemiBold);
    titles->addWidget(styledLabel(Strings::of(titleKey), titleFont, {.name = u"resolverTitle"_s, .parent = header}));
    if (const auto c = chosen()) {
        QLabel* line = styledLabel(describeDuplicate(*c), TextStyles::bodySmall(),
                                   {.name = u"resolverSubtitle"_s, .parent = header});
        setTextTone(line, TextTone::muted);
        line->setMinimumWidth(40);
        // Ignored makes the layout disregard the text's own width, so a long description is cut
        // off rather than forcing the dialog wider.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->addWidget(line);
    }
    row->addLayout(titles, 1);
    if (!level.isEmpty()) {
        const PaletteRole role = duplicateToneRole(duplicateLevelColor(level));
        // The text key is built from the level word, so "possible" looks up
        // imports.duplicate.level.possible. A new level from the service needs a string of that
        // form.
        auto* badge = new StatusBadge(Strings::of(u"imports.duplicate.level."_s + level), role,
                                      makeIcon(u"difference", role), false, header);
        badge->setObjectName(u"levelBadge"_s);
        row->addWidget(badge);
    }
    if (importMode()) {
        QToolButton* refresh =
            resolverIconButton(u"refresh", Strings::of(u"imports.duplicate.refresh"_s), u"refresh"_s, header);
        // Disabled during a load as well as during an action, so that two answers can't compete to
        // replace the candidates and no refresh changes the list under a running merge.
        refresh->setEnabled(!m_loading && !m_busy);
        connect(refresh, &QToolButton::clicked, this, [this] {
            launch(
                [guard = QPointer<DuplicateResolverDialog>(this)]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->load();
                },
                u"duplicates refresh"_s);
        });
        row->addWidget(refresh);
    } else {
        QToolButton* swapButton =
            resolverIconButton(u"swap_horiz", Strings::of(u"imports.duplicate.swap"_s), u"swap"_s, header);
        swapButton->setEnabled(!m_busy);
        connect(swapButton, &QToolButton::clicked, this, [this] { swap(); });
        row->addWidget(swapButton);
    }
    QToolButton* close = resolverIconButton(u"close", Strings::of(u"preview.close"_s), u"close"_s, header);
    close->setEnabled(!m_busy);
    connect(close, &QToolButton::clicked, this, [this] {
        if (!m_busy)
            closeWith(std::nullopt);
    });
    row->addWidget(close);
    return header;
}

// Has three outcomes: the spinner while a first load runs, a short text when there is no
// candidate, and otherwise the comparison. The order of the tests matters, since a running first
// load has no candidate either and would show the "none" text.
QWidget* DuplicateResolverDialog::buildBody()
{
    auto* body = new QWidget;
    body->setObjectName(u"resolverBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    const std::optional<DuplicateCandidate> candidate = chosen();
    // The spinner takes over only when there is nothing to show. During a refresh the old
    // candidates stay in m_candidates and their table stays on screen until the new answer
    // arrives.
    if (m_loading && m_candidates.empty()) {
        auto* spinner = new Spinner(26, body);
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        QLabel* text = styledLabel(Strings::of(u"imports.duplicate.loading"_s), TextStyles::bodyMedium(),
                                   {.name = u"loadingText"_s, .parent = body});
        setTextTone(text, TextTone::muted);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return body;
    }
    if (!candidate) {
        column->addStretch(1);
        auto* mark = new QLabel(body);
        setIconPixmap(mark, u"check_circle", PaletteRole::success, 44);
        column->addWidget(mark, 0, Qt::AlignHCenter);
        // Without a candidate there is no table to set an error box above, so the message of a
        // failed load takes the place of the usual text here.
        QLabel* text = styledLabel(m_error ? *m_error : Strings::of(u"imports.duplicate.none"_s),
                                   TextStyles::bodyMedium(), {.name = u"noneText"_s, .parent = body});
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        column->addStretch(1);
        return body;
    }
    DuplicateSide left;
    DuplicateSide right;
    if (importMode()) {
        left = DuplicateSide::fromImport(*m_import);
        right = DuplicateSide::fromCandidate(*candidate);
    } else {
        // The opened document is turned into a candidate so that both columns are made by the same
        // function and their fields can be compared one to one.
        const DuplicateCandidate self = DuplicateCandidate::fromDocument(*m_document);
        left = DuplicateSide::fromCandidate(self, m_document->shortLabel());
        right = DuplicateSide::fromCandidate(*candidate, candidate->shortLabel());
        // Only the two local sides change places; m_document and the candidate list stay as they
        // are. The left column is always the document that is merged away and the right one the
        // target, which matches the ids in merge().
        if (m_swapped)
            std::swap(left, right);
    }
    // Worked out once for the whole table: it decides which rows are tinted and which hint stands
    // below them.
    const QStringList differing = duplicateDifferingFields(left, right);
    // An error shown here leaves the comparison usable below it, so the user can read why an
    // action was refused and try another.
    if (m_error) {
        auto* box = new ResolverTintBox(Palette::current().error(), 0.10, 8, body);
        box->setObjectName(u"errorBox"_s);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        auto* icon = new QLabel(box);
        setIconPixmap(icon, u"error_outline", PaletteRole::error, 18);
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel* text = styledLabel(*m_error, TextStyles::bodySmall(), {.name = u"errorText"_s, .parent = box});
        text->setWordWrap(true);
        setTextTone(text, TextTone::error);
        row->addWidget(text, 1);
        column->addWidget(box);
    }
    auto* headers = new QHBoxLayout;
    headers->setSpacing(12);
    headers->addSpacing(150 - 12);
    headers->addWidget(columnHeader(left, u"column-left"_s, nullptr), 1);
    // Only the right column is given the candidate, which is what brings the picker, the score and
    // the reasons. The pointer leads into this function's local copy and is used during the call
    // only.
    headers->addWidget(columnHeader(right, u"column-right"_s, &*candidate), 1);
    column->addLayout(headers);
    auto* frame = new ResolverTableFrame(body);
    frame->setObjectName(u"compareTable"_s);
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // The rows follow the shared list of compared fields, so a field added there gets a row here;
    // it then also needs a label under imports.duplicate.field.
    const QStringList& fields = duplicateComparedFields();
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            rows->addWidget(new Hairline(frame));
        rows->addWidget(compareRow(fields[i], left, right, differing.contains(fields[i])));
    }
    column->addWidget(frame);
    auto* hint = new QHBoxLayout;
    hint->setSpacing(8);
    auto* hintIcon = new QLabel(body);
    const bool same = differing.isEmpty();
    hintIcon->setPixmap(
        makeIcon(same ? u"check_circle" : u"info_outline", same ? PaletteRole::success : PaletteRole::warning)
            .pixmap(16, 16));
    hint->addWidget(hintIcon);
    QLabel* hintText =
        styledLabel(Strings::of(same ? u"imports.duplicate.identical_hint"_s : u"imports.duplicate.diff_hint"_s),
                    TextStyles::bodySmall(), {.name = u"diffHint"_s, .parent = body});
    setTextTone(hintText, TextTone::muted);
    hint->addWidget(hintText, 1);
    column->addLayout(hint);
    column->addStretch(1);
    return body;
}

// Builds the title, thumbnail and details above one column. A null candidate gives the plain form,
// with a subtitle and neither badges nor reasons.
QWidget* DuplicateResolverDialog::columnHeader(const DuplicateSide& side, const QString& key,
                                               const DuplicateCandidate* candidate)
{
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont bold = TextStyles::bodyMedium();
    bold.setWeight(QFont::Bold);
    column->addWidget(styledLabel(side.title, bold, {.name = u"sideTitle"_s, .parent = box}));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new DuplicateThumbnail(m_api, m_company.token(), side, box), 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    // The picker replaces the subtitle only where there is a choice: the candidate's column, in
    // import mode, with at least two candidates.
    const bool picker = candidate && importMode() && m_candidates.size() > 1;
    if (picker) {
        auto* field = new SelectField(box);
        field->setObjectName(u"candidatePicker"_s);
        QList<SelectItem> items;
        // Each item's value is its position in m_candidates, which is what chooseCandidate()
        // expects back. An invalid value falls back to the first candidate.
        for (std::size_t i = 0; i < m_candidates.size(); ++i)
            items.append(SelectItem{QVariant(static_cast<int>(i)), describeDuplicate(m_candidates[i]), {}});
        field->setItems(items);
        field->setValue(std::clamp(m_index, 0, static_cast<int>(m_candidates.size()) - 1));
        field->setInteractive(!m_busy);
        connect(field, &SelectField::changeRequested, this,
                [this](const QVariant& value) { chooseCandidate(value.isValid() ? value.toInt() : 0); });
        right->addWidget(field);
    } else {
        QFont semi = TextStyles::bodySmall();
        semi.setWeight(QFont::DemiBold);
        QLabel* subtitle = styledLabel(side.subtitle, semi, {.name = u"sideSubtitle"_s, .parent = box});
        subtitle->setWordWrap(true);
        // Room for two lines of text and 2 px to spare: with a line spacing of 16 the limit is 34
        // px. Longer subtitles are cut, so that one side can't push the table down.
        subtitle->setMaximumHeight(QFontMetrics(semi).lineSpacing() * 2 + 2);
        right->addWidget(subtitle);
    }
    if (candidate) {
        auto* badges = new QHBoxLayout;
        badges->setSpacing(6);
        auto* score = new StatusBadge(
            Strings::of(u"imports.duplicate.score"_s, {{u"score"_s, QString::number(candidate->score)}}),
            duplicateToneRole(duplicateLevelColor(candidate->level)), {}, true, box);
        score->setObjectName(u"scoreBadge"_s);
        badges->addWidget(score);
        if (candidate->brevalundDocumentId) {
            auto* pushed = new StatusBadge(Strings::of(u"imports.duplicate.pushed_brevalund"_s), PaletteRole::accent,
                                           makeIcon(u"sync", PaletteRole::accent), false, box);
            pushed->setObjectName(u"pushedBadge"_s);
            badges->addWidget(pushed);
        }
        badges->addStretch(1);
        right->addLayout(badges);
        if (picker) {
            QLabel* count = styledLabel(
                Strings::of(u"imports.duplicate.candidates"_s, {{u"n"_s, QString::number(m_candidates.size())}}),
                TextStyles::labelSmall(), {.name = u"candidateCount"_s, .parent = box});
            setTextTone(count, TextTone::muted);
            right->addWidget(count);
        }
        for (const QString& reason : duplicateReasonLabels(candidate->reasons)) {
            auto* line = new QHBoxLayout;
            line->setSpacing(4);
            auto* check = new QLabel(box);
            setIconPixmap(check, u"check", PaletteRole::inkMuted, 12);
            line->addWidget(check);
            QLabel* text = styledLabel(reason, TextStyles::labelSmall(), {.name = u"reasonLine"_s, .parent = box});
            setTextTone(text, TextTone::muted);
            line->addWidget(text, 1);
            right->addLayout(line);
        }
    }
    right->addStretch(1);
    row->addLayout(right, 1);
    column->addLayout(row);
    return box;
}

// Builds one table row: the field's label and then the value of each side. The row is named after
// its state and field, for instance "diff-gross" or "same-gross", so its name tells whether it was
// marked as different.
QWidget* DuplicateResolverDialog::compareRow(const QString& field, const DuplicateSide& left,
                                             const DuplicateSide& right, bool differs)
{
    QWidget* rowWidget =
        differs ? static_cast<QWidget*>(new ResolverTintBox(Palette::current().warning(), 0.14, 0, nullptr))
                : new QWidget;
    rowWidget->setObjectName((differs ? u"diff-"_s : u"same-"_s) + field);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* labelBox = new QWidget(rowWidget);
    labelBox->setFixedWidth(kResolverLabelWidth);
    auto* labelRow = new QHBoxLayout(labelBox);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(4);
    if (differs) {
        auto* mark = new QLabel(labelBox);
        setIconPixmap(mark, u"difference", PaletteRole::warning, 14);
        labelRow->addWidget(mark);
    }
    QFont labelFont = TextStyles::labelSmall();
    labelFont.setWeight(differs ? QFont::Bold : QFont::Medium);
    QLabel* label = styledLabel(Strings::of(u"imports.duplicate.field."_s + field), labelFont,
                                {.name = u"fieldLabel"_s, .parent = labelBox});
    setTextTone(label, TextTone::muted);
    labelRow->addWidget(label, 1);
    row->addWidget(labelBox);
    // These fields use the amount text style in place of the body style. The names have to match
    // those of duplicateComparedFields(), as the lookup is by exact text.
    static const QStringList amountLike{u"number"_s, u"date"_s, u"due_date"_s, u"communication"_s,
                                        u"net"_s,    u"vat"_s,  u"gross"_s,    u"lines"_s};
    // Captures by reference, which holds because the function is called only below, before
    // compareRow() returns; nothing connected to a signal keeps it.
    auto cell = [&](const DuplicateSide& side, const QString& name) {
        auto* box = new QWidget(rowWidget);
        box->setObjectName(name);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        if (field == u"locked") {
            auto* lock = new QLabel(box);
            lock->setPixmap(makeIcon(side.locked ? u"lock" : u"lock_open",
                                     side.locked ? PaletteRole::accent : PaletteRole::inkMuted)
                                .pixmap(14, 14));
            line->addWidget(lock);
        }
        const QString text = side.display(field);
        QLabel* value = styledLabel(text, amountLike.contains(field) ? TextStyles::amount() : TextStyles::bodyMedium(),
                                    {.name = u"value"_s, .parent = box});
        value->setWordWrap(true);
        // The same two-line limit as for the subtitle, which keeps a long value from stretching
        // its row.
        value->setMaximumHeight(QFontMetrics(value->font()).lineSpacing() * 2 + 2);
        // A lone dash is shown muted so that it doesn't read like a real value. It still counts as
        // a value for the row, whose tint comes from the caller.
        if (text == u"-")
            setTextTone(value, TextTone::muted);
        line->addWidget(value, 1);
        return box;
    };
    row->addWidget(cell(left, u"leftCell"_s), 1);
    row->addWidget(cell(right, u"rightCell"_s), 1);
    return rowWidget;
}

// Offers the extra choices of an import merge and returns nullptr when neither applies. Document
// mode has none: merge() sends only the strategy there.
QWidget* DuplicateResolverDialog::buildSettings()
{
    const std::optional<DuplicateCandidate> candidate = chosen();
    if (!importMode() || !candidate)
        return nullptr;
    const std::vector<MergeOption> options = effectiveOptions();
    const bool dataOption = std::any_of(options.begin(), options.end(),
                                        [](const MergeOption& o) { return o.available && o.touchesData(); });
    // Choosing whose lines to keep makes sense only if some available option touches data and the
    // candidate may have lines. An unknown count is treated as "may have", so no count shows the
    // choice, 3 shows it and 0 hides it.
    const bool linesChoice = dataOption && (!candidate->linesCount || *candidate->linesCount > 0);
    const bool push = candidate->brevalundDocumentId.has_value();
    if (!linesChoice && !push)
        return nullptr;
    auto* panel = new QWidget;
    panel->setObjectName(u"mergeSettings"_s);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);
    if (linesChoice) {
        row->addWidget(
            styledLabel(Strings::of(u"imports.merge.keep_lines"_s), TextStyles::bodySmall(), {.parent = panel}));
        auto* segments = new SegmentedControl(panel);
        segments->setObjectName(u"keepLines"_s);
        segments->setSegments(
            {Segment{u"existing"_s, Strings::of(u"imports.merge.keep_lines.existing"_s), {}, {}, {}},
             Segment{u"imported"_s, Strings::of(u"imports.merge.keep_lines.imported"_s), {}, {}, {}}});
        segments->setValue(m_keepLines);
        segments->setMinimumWidth(segments->sizeHint().width() + 32);
        segments->setEnabled(!m_busy);
        // The choice is stored in m_keepLines and the content redrawn from it, so it survives
        // later rebuilds and is still there when merge() builds the request.
        connect(segments, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
            if (m_busy)
                return;
            m_keepLines = value.toString();
            rebuild();
        });
        row->addWidget(segments);
    }
    if (push) {
        auto* box = new QCheckBox(Strings::of(u"imports.merge.push_brevalund"_s), panel);
        box->setObjectName(u"pushBrevalund"_s);
        box->setIcon(makeIcon(u"sync", PaletteRole::accent));
        box->setChecked(m_pushToBrevalund);
        box->setEnabled(!m_busy);
        // Connected after setChecked(), so that setting the initial state doesn't count as a
        // click. No rebuild is needed, as the box already shows its new state and nothing else on
        // screen depends on it.
        connect(box, &QCheckBox::toggled, this, [this](bool on) { m_pushToBrevalund = on; });
        row->addWidget(box);
    }
    row->addStretch(1);
    return panel;
}

// Lays out the ways to finish. Document mode offers the dismissal and the merge; import mode the
// deletion, "not a duplicate", creating anyway and the merge. While a call runs, the action
// buttons are disabled and the running one has a spinner beside it.
QWidget* DuplicateResolverDialog::buildFooter()
{
    auto* footer = new QWidget;
    footer->setObjectName(u"resolverFooter"_s);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 16);
    row->setSpacing(8);
    const std::optional<DuplicateCandidate> candidate = chosen();
    const bool idle = !m_busy.has_value();
    // The button of the running action loses its icon, because addSpinnerIf() puts a spinner just
    // before it. An empty m_busy equals no action name, so all icons show when the dialog is idle.
    auto busyIcon = [this](const QString& action, QStringView icon, PaletteRole role) {
        return m_busy == action ? QIcon() : makeIcon(icon, role);
    };
    auto addSpinnerIf = [&](const QString& action) {
        if (m_busy == action)
            row->addWidget(new Spinner(14, footer));
    };
    if (!importMode()) {
        // Only two documents can be dismissed as a pair. For any other kind of candidate the
        // button is left out, and dismissPair() makes the same test again.
        if (candidate && candidate->isDocument()) {
            addSpinnerIf(u"dismiss"_s);
            QPushButton* dismiss = makeButton(u"dismiss-pair"_s, ButtonVariant::Text, footer);
            dismiss->setText(Strings::of(u"imports.duplicate.not_duplicate"_s));
            dismiss->setIcon(busyIcon(u"dismiss"_s, u"block", PaletteRole::inkMuted));
            dismiss->setToolTip(Strings::of(u"documents.duplicates.dismiss_tooltip"_s));
            dismiss->setEnabled(idle);
            connect(dismiss, &QPushButton::clicked, this, [this] {
                launch(
                    [guard = QPointer<DuplicateResolverDialog>(this)]() -> QCoro::Task<void> {
                        if (guard)
                            co_await guard->dismissPair();
                    },
                    u"duplicates dismiss"_s);
            });
            traceDuplicatePlace(dismiss, dismiss->objectName());
            row->addWidget(dismiss);
        }
    } else {
        addSpinnerIf(u"delete"_s);
        QPushButton* del = makeButton(u"delete-import"_s, ButtonVariant::Text, footer);
        // The same button serves both steps of the deletion: the first click arms it and changes
        // its text, the second deletes. deleteImport() tells them apart by m_confirmDelete.
        del->setText(Strings::of(m_confirmDelete ? u"imports.delete_confirm"_s : u"imports.duplicate.delete_import"_s));
        del->setIcon(busyIcon(u"delete"_s, u"delete_outline", PaletteRole::error));
        setTextRole(del, PaletteRole::error);
        del->setEnabled(idle);
        connect(del, &QPushButton::clicked, this, [this] {
            launch(
                [guard = QPointer<DuplicateResolverDialog>(this)]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->deleteImport();
                },
                u"duplicates delete"_s);
        });
        traceDuplicatePlace(del, del->objectName());
        row->addWidget(del);
        // Shown only between the two clicks. Once the deletion has been sent it can't be called
        // back, so the button goes as soon as the dialog is busy.
        if (m_confirmDelete && idle) {
            QPushButton* cancel = makeButton(u"cancel-delete"_s, ButtonVariant::Text, footer);
            cancel->setText(Strings::of(u"common.cancel"_s));
            connect(cancel, &QPushButton::clicked, this, [this] {
                m_confirmDelete = false;
                rebuild();
            });
            row->addWidget(cancel);
        }
        QPushButton* notDup = makeButton(u"not-duplicate"_s, ButtonVariant::Text, footer);
        notDup->setText(Strings::of(u"imports.duplicate.not_duplicate"_s));
        // This action makes no service call and closes the dialog at once, so unlike the deletion
        // it needs neither a spinner nor a changing icon.
        notDup->setIcon(makeIcon(u"block", PaletteRole::inkMuted));
        notDup->setEnabled(idle);
        connect(notDup, &QPushButton::clicked, this, [this] { notDuplicate(); });
        row->addWidget(notDup);
    }
    row->addStretch(1);
    if (importMode()) {
        QPushButton* create = makeButton(u"create-anyway"_s, ButtonVariant::Outlined, footer);
        create->setText(Strings::of(u"imports.duplicate.create_anyway"_s));
        create->setIcon(makeIcon(u"add", PaletteRole::accent));
        create->setEnabled(idle);
        // Nothing is created here. The dialog just reports the wish, and the caller acts on
        // createAnyway.
        connect(create, &QPushButton::clicked, this, [this] {
            DuplicateResolution answer;
            answer.createAnyway = true;
            closeWith(answer);
        });
        row->addWidget(create);
    }
    addSpinnerIf(u"merge"_s);
    QString text = Strings::of(u"imports.merge.action"_s);
    if (!importMode()) {
        // Names the document that will remain. Usually that is the candidate; after a swap it is
        // the document the dialog was opened on. This has to agree with the exchange of ids in
        // merge().
        QString ref;
        if (m_swapped && m_document)
            ref = m_document->shortLabel();
        else if (candidate)
            ref = candidate->shortLabel();
        text = Strings::of(u"imports.merge.into_target"_s, {{u"ref"_s, ref}});
    }
    const std::vector<MergeOption> options = effectiveOptions();
    const bool anyAvailable =
        std::any_of(options.begin(), options.end(), [](const MergeOption& o) { return o.available; });
    auto* merge = new PrimaryButton(text, {}, busyIcon(u"merge"_s, u"merge_type", PaletteRole::onAccent), footer);
    merge->setObjectName(u"merge-button"_s);
    // Fixes the order of icon, text and arrow, so that the arrow stays on the right in a
    // right-to-left interface too.
    merge->setLayoutDirection(Qt::LeftToRight);
    // The action is attached only when there is a candidate, an available option and no running
    // call. When all options are unavailable, the tooltip gives the reason instead.
    if (idle && candidate && anyAvailable)
        merge->setAction([this] {
            launch(
                [guard = QPointer<DuplicateResolverDialog>(this)]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->showMergeMenu();
                },
                u"duplicates merge menu"_s);
        });
    if (candidate && !anyAvailable)
        merge->setToolTip(Strings::of(u"imports.merge.no_options"_s));
    // The arrow shows that the button opens a menu. It is added after the button is made, so the
    // text passed to the constructor stays free of it.
    merge->setText(text + u"  ▾"_s);
    traceDuplicatePlace(merge, merge->objectName());
    row->addWidget(merge);
    // Kept for showMergeMenu(), which places the menu by this button. Each rebuild points it at
    // the new footer's button.
    m_mergeButton = merge;
    return footer;
}

// ---- actions -------------------------------------------------------------------------------------

QCoro::Task<void> DuplicateResolverDialog::load()
{
    if (!m_import)
        co_return;
    QPointer<DuplicateResolverDialog> self(this);
    m_loading = true;
    m_error.reset();
    rebuild();
    // The token and id are copied before the wait, so the request doesn't depend on fields of a
    // dialog that may close in the meantime.
    const DossierToken token = m_company.token();
    const std::int64_t id = m_import->id;
    try {
        DuplicatesResponse answer = co_await m_api.documentImports().documentImportDuplicates(token, id);
        // The dialog can be closed during the request. From here on the members may be gone, so
        // the guard is tested before any of them is touched, in the failure path as well.
        if (!self)
            co_return;
        m_candidates = std::move(answer.duplicates);
        // An answer without options leaves the present ones in force rather than wiping them.
        if (!answer.mergeOptions.empty())
            m_options = std::move(answer.mergeOptions);
        // The old index referred to the old list, in which the same position may have held another
        // candidate.
        m_index = 0;
        m_loading = false;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_loading = false;
        // The candidates are left alone when a load fails, so after a failed refresh the earlier
        // table stays and buildBody() adds the error above it.
        m_error = failureText(e);
    }
    rebuild();
}

// Opens the menu of merge options, has a destructive choice confirmed and then runs the merge. The
// order matters: m_busy is set only in merge(), so giving up in the menu or at the question leaves
// the dialog as it was.
QCoro::Task<void> DuplicateResolverDialog::showMergeMenu()
{
    QPointer<DuplicateResolverDialog> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav || m_busy || !chosen())
        co_return;
    // One copy serves both the menu and the lookup after it, so the pick is matched against what
    // the user saw even if m_options has changed since.
    const std::vector<MergeOption> options = effectiveOptions();
    PopupOptions popup;
    popup.name = u"mergeMenu"_s;
    if (m_mergeButton) {
        // The popup wants window coordinates, so the button's corner is mapped from its own.
        // Without a button the whole navigator area serves as the anchor.
        const QPoint topLeft = m_mergeButton->mapTo(m_mergeButton->window(), QPoint(0, 0));
        popup.anchorInWindow = QRect(topLeft, m_mergeButton->size());
    } else {
        popup.anchorInWindow = QRect(QPoint(0, 0), nav->size());
    }
    QWidget* menu = duplicateMergeMenu(options);
    const std::optional<QVariant> picked = co_await nav->showPopup(menu, popup);
    // The guard comes first, then a menu closed without a pick, then a value that isn't text. In
    // each case nothing has been changed and there is nothing to undo.
    if (!self || !picked || !picked->canConvert<QString>())
        co_return;
    const QString strategy = picked->toString();
    const auto it =
        std::find_if(options.begin(), options.end(), [&](const MergeOption& o) { return o.strategy == strategy; });
    // The menu's result is checked again, so that an option that is listed but unavailable never
    // leads to a request.
    if (it == options.end() || !it->available)
        co_return;
    const MergeOption option = *it;
    if (option.isDestructive()) {
        const bool yes = co_await confirmReplace();
        if (!self || !yes)
            co_return;
    }
    co_await merge(option);
}

// Asks before a merge that replaces data and gives true only for an explicit yes. After the wait
// it uses its own locals only, because the resolver may have gone meanwhile; the caller checks for
// that.
QCoro::Task<bool> DuplicateResolverDialog::confirmReplace()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return false;
    const std::optional<DuplicateCandidate> candidate = chosen();
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"confirmReplace"_s);
    dialog->setTone(DialogTone::warning);
    dialog->setIcon(makeIcon(u"warning_amber", PaletteRole::warning));
    dialog->setTitle(Strings::of(u"imports.merge.confirm_replace_title"_s));
    dialog->setContentText(
        Strings::of(u"imports.merge.confirm_replace"_s, {{u"ref"_s, candidate ? candidate->shortLabel() : QString()}}));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    QPushButton* yes =
        dialog->addAnswer(Strings::of(u"imports.merge.confirm_replace_action"_s), u"confirm"_s, true, true);
    applyStyle(
        yes,
        {StyleRule(u"QPushButton"_s).background(Palette::current().error()).borderColor(Palette::current().error())});
    DialogOptions options;
    options.name = u"confirmReplace"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // Closing the question without an answer, or with a value that isn't a bool, counts as no.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Sends the merge and closes with its result. The option is taken by value because the coroutine
// goes on using it after its first wait. In document mode the candidate has to be a document, as
// its id is used as a document id.
QCoro::Task<void> DuplicateResolverDialog::merge(MergeOption option)
{
    const std::optional<DuplicateCandidate> candidate = chosen();
    if (!candidate || (!importMode() && !candidate->isDocument()))
        co_return;
    QPointer<DuplicateResolverDialog> self(this);
    // Set before rebuild() so that the new content is drawn disabled, with the spinner at the
    // merge button. This is what stops a second click while the request runs.
    m_busy = u"merge"_s;
    m_error.reset();
    rebuild();
    const DossierToken token = m_company.token();
    try {
        MergeResult result;
        if (importMode()) {
            const ImportMerge body = importMergeFor(*candidate, option, m_keepLines, m_pushToBrevalund);
            const std::int64_t importId = m_import->id;
            result = co_await m_api.documentImports().mergeDocumentImport(token, importId, body);
        } else {
            // The opened document goes into the candidate: with ids 12 and 40, 12 is merged into
            // 40. After a swap it is 40 into 12.
            std::int64_t source = m_document->id;
            std::int64_t target = candidate->id;
            if (m_swapped)
                std::swap(source, target);
            const QString strategy = option.strategy;
            result = co_await m_api.documents().mergeDocumentInto(token, source, target, strategy);
        }
        if (!self)
            co_return;
        DuplicateResolution answer;
        answer.result = std::move(result);
        closeWith(answer);
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        m_busy.reset();
        m_error = e.message;
        // A refusal may bring the options that are possible now. They replace the old ones, so the
        // next menu doesn't offer the same dead end; an empty list changes nothing.
        std::vector<MergeOption> offered = e.mergeOptions();
        if (!offered.empty())
            m_options = std::move(offered);
        rebuild();
    } catch (const std::exception&) {
        if (self)
            closeUnsure(std::current_exception());
    }
}

// Tells the service that the two documents are not duplicates of each other. It always sends the
// opened document first and the candidate second, whichever way the columns are swapped.
QCoro::Task<void> DuplicateResolverDialog::dismissPair()
{
    const std::optional<DuplicateCandidate> candidate = chosen();
    if (importMode() || !candidate || !candidate->isDocument() || m_busy)
        co_return;
    QPointer<DuplicateResolverDialog> self(this);
    m_busy = u"dismiss"_s;
    m_error.reset();
    rebuild();
    const DossierToken token = m_company.token();
    const std::int64_t documentId = m_document->id;
    const std::int64_t otherId = candidate->id;
    try {
        co_await m_api.documents().dismissDocumentDuplicate(token, documentId, otherId);
        if (!self)
            co_return;
        DuplicateResolution answer;
        answer.dismissed = true;
        closeWith(answer);
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        m_busy.reset();
        m_error = e.message;
        rebuild();
    } catch (const std::exception&) {
        if (self)
            closeUnsure(std::current_exception());
    }
}

// Needs two calls to delete. The first sets m_confirmDelete and redraws the footer with the
// question and a cancel button; the second sends the request. A call while another action runs is
// ignored.
QCoro::Task<void> DuplicateResolverDialog::deleteImport()
{
    if (!importMode() || m_busy)
        co_return;
    if (!m_confirmDelete) {
        m_confirmDelete = true;
        rebuild();
        co_return;
    }
    QPointer<DuplicateResolverDialog> self(this);
    m_busy = u"delete"_s;
    m_error.reset();
    rebuild();
    const DossierToken token = m_company.token();
    const std::int64_t id = m_import->id;
    try {
        co_await m_api.documentImports().deleteDocumentImport(token, id);
        if (!self)
            co_return;
        DuplicateResolution answer;
        answer.deleted = true;
        closeWith(answer);
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        m_busy.reset();
        // Disarmed after a refusal, so that trying again takes both clicks once more.
        m_confirmDelete = false;
        m_error = e.message;
        rebuild();
    } catch (const std::exception&) {
        if (self)
            closeUnsure(std::current_exception());
    }
}

// Makes no service call: it returns an updated copy of the import and leaves m_import as it was.
// The caller has to take over updatedImport for the decision to have an effect.
void DuplicateResolverDialog::notDuplicate()
{
    if (!importMode() || m_busy)
        return;
    DocumentImport::Changes changes;
    changes.mergeOptions = m_options;
    // The dialog's present candidates and options go into the copy first, so that what a refresh
    // brought isn't lost. Only then is the chosen candidate taken out: with three listed and the
    // second chosen, the first and third stay.
    DocumentImport updated = m_import->copyWith(m_candidates, changes);
    if (const auto c = chosen())
        updated = updated.withoutDuplicate(*c);
    DuplicateResolution answer;
    answer.updatedImport = std::move(updated);
    closeWith(answer);
}

// ---- the two doors -------------------------------------------------------------------------------

namespace {

// Centres the dialog at its wanted size inside the overlay.
class ResolverPlacement : public QWidget, public DialogPlacement {
public:
    explicit ResolverPlacement(DuplicateResolverDialog* dialog) : m_dialog(dialog)
    {
        setObjectName(u"duplicateResolverRoute"_s);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Adding the dialog to the layout makes it a child of this widget, so the two are
        // destroyed together and the plain pointer stays valid for placeIn().
        column->addWidget(dialog);
    }
    QRect placeIn(const QRect& area) override
    {
        const int width = std::min(kResolverMaxWidth, area.width() * 96 / 100);
        // The dialog takes 80% of the area's height, or more if its content or the 480 floor asks
        // for it, but at most 94%. With 800 px and a small content that is 640; with 500 px the
        // floor of 480 is cut to 470.
        const int wanted = std::max(m_dialog->minimumSizeHint().height(), 480);
        const int height = std::min(area.height() * 94 / 100, std::max(wanted, area.height() * 80 / 100));
        // Half of the space left over goes on each side: an area 1000 px wide gives a width of 960
        // and an offset of 20.
        return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    }

private:
    DuplicateResolverDialog* m_dialog;
};

// Shared by both doors: opens the dialog on the navigator of the given widget and waits until it
// closes. Without a widget or a navigator it returns nullopt at once, which the caller can't tell
// from a cancelled dialog.
QCoro::Task<std::optional<DuplicateResolution>> showResolver(QWidget* context, ApiClient& api, Company company,
                                                             std::optional<DocumentImport> documentImport,
                                                             std::optional<ImportedDocument> document,
                                                             std::optional<DuplicateCandidate> candidate)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    // Owned jointly by this coroutine and the dialog, since the dialog may be destroyed with its
    // route before the value is read below. It starts empty, so a route closed by anything other
    // than closeWith() reads as no decision.
    auto answer = std::make_shared<std::optional<DuplicateResolution>>();
    auto* dialog = new DuplicateResolverDialog(api, std::move(company), std::move(documentImport), std::move(document),
                                               std::move(candidate), answer);
    auto* holder = new ResolverPlacement(dialog);
    DialogOptions options;
    options.name = u"duplicateResolver"_s;
    options.barrierDismissible = false;
    Route* route = nav->open(RouteKind::dialog, holder, options);
    // The route exists only after open(), so it can't be given to the constructor. It has to be
    // set before the user can act, or closeWith() would have nothing to close.
    dialog->setRoute(route);
    // The constructor's rebuild() asked for the focus before the dialog was in any window, so it
    // is asked for again now that it is on screen.
    dialog->setFocus();
    RouteAwaiter closed(route);
    co_await closed;
    co_return *answer;
}

} // namespace

// The door for import mode: passing only the import is what selects that mode. The answer can be a
// merge result, a deletion, an updated import or the wish to create anyway.
QCoro::Task<std::optional<DuplicateResolution>> showDuplicateResolver(QWidget* context, ApiClient& api, Company company,
                                                                      DocumentImport documentImport)
{
    std::optional<DuplicateResolution> answer =
        co_await showResolver(context, api, std::move(company), std::move(documentImport), std::nullopt, std::nullopt);
    co_return answer;
}

// The door for document mode, for one known pair. The answer can be a merge result or a dismissal;
// deleting, updating and creating anyway belong to imports.
QCoro::Task<std::optional<DuplicateResolution>> showDocumentDuplicateResolver(QWidget* context, ApiClient& api,
                                                                              Company company,
                                                                              ImportedDocument document,
                                                                              DuplicateCandidate candidate)
{
    std::optional<DuplicateResolution> answer = co_await showResolver(context, api, std::move(company), std::nullopt,
                                                                      std::move(document), std::move(candidate));
    co_return answer;
}

} // namespace kv
