/*
 * Builds the duplicates part of a document's details and runs the operations behind its buttons.
 * The candidate lists live in one DocumentDuplicates per documents state: operations write to it,
 * its changed signal makes the sections rebuild, and clicks on the rebuilt controls start
 * operations again. The operations are coroutines that take the document by value and keep the
 * actions object in a QPointer, because the tab can go away during a wait. A load from the section
 * shows as an entry without a list, while opening through showDocumentDuplicates, merging and
 * dismissing mark the document busy in the shared state and clear the mark once the request ends.
 */
#include "features/documents/ui/duplicate_section.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/duplicate_labels.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/documents_doors.h"
#include "features/documents/ui/duplicate_resolver.h"
#include "features/documents/ui/duplicate_visuals.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/documents.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Puts the candidate rows under the section title instead of under its icon: 16 for the icon plus
// the header's spacing of 6.
constexpr int kDupSectionIndent = 22;

// The chooser's list asks for the whole card, less the card's side paddings, and yields to a
// narrower card: the titles elide, the "Compare" text keeps its width.
class DupChooserContent : public QWidget {
public:
    explicit DupChooserContent(int wish) : m_wish(wish) {}
    // Only the width is replaced; the height still comes from the layout, so the dialog grows with
    // the number of tiles.
    QSize sizeHint() const override { return {m_wish, QWidget::sizeHint().height()}; }

private:
    int m_wish;
};

// One line of text cut with an ellipsis to the width it is given.
class DupElidedLabel : public QWidget {
public:
    DupElidedLabel(QString text, QFont font, bool muted, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_muted(muted)
    {
        setFont(font);
        // With the Ignored policy the text's own width puts no demand on the layout, so a long
        // title takes what is left and is elided instead of widening the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The painted text may be cut, so the tooltip and the accessible name carry it whole.
        setToolTip(m_text);
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(m_text), m.height()};
    }
    // Lets the layout shrink the label to 20 pixels, far below the full text width that sizeHint
    // reports.
    QSize minimumSizeHint() const override { return {20, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(m_muted ? Palette::current().inkMuted() : Palette::current().ink());
        // The text is cut at paint time from the current width, so a resize needs no other
        // bookkeeping and m_text stays complete.
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    bool m_muted;
};

// Shared by the chooser's tiles and the section's rows, so a candidate shows the same score and
// the same level colour in both places.
QWidget* dupScoreBadge(const DuplicateCandidate& candidate, QWidget* parent)
{
    auto* badge =
        new StatusBadge(Strings::of(u"imports.duplicate.score"_s, {{u"score"_s, QString::number(candidate.score)}}),
                        duplicateToneRole(duplicateLevelColor(candidate.level)), {}, true, parent);
    badge->setObjectName(u"scoreBadge"_s);
    return badge;
}

QColor dupSuccess() { return Palette::current().success(); }

// The two merges between documents, offered by the section's menu.
std::vector<MergeOption> dupSectionOptions()
{
    return duplicateEffectiveOptions(DuplicateResolverMode::documentMode, {}, true);
}

// The button face of the section's merge menu: merge icon, "into {ref}" and a drop-down arrow.
class DupMergeFace : public QPushButton {
public:
    DupMergeFace(const QString& ref, bool booked, QWidget* parent) : QPushButton(parent), m_booked(booked)
    {
        setObjectName(u"mergeMenuButton"_s);
        setButtonVariant(this, ButtonVariant::Text);
        setText(Strings::of(u"documents.duplicates.merge_into_target"_s, {{u"ref"_s, ref}}) + u" ▾"_s);
        // The muted icon goes with the disabled state that fillDupSection gives the button for a
        // booked candidate.
        setIcon(makeIcon(u"merge_type", booked ? PaletteRole::inkMuted : PaletteRole::accent));
        setToolTip(Strings::of(u"documents.duplicates.merge_into"_s));
        setCursor(Qt::PointingHandCursor);
    }

private:
    bool m_booked;
};

// The choice among several candidates; the chosen one's index, none when closed.
QCoro::Task<std::optional<int>> chooseDocumentDuplicate(QWidget* view, ImportedDocument document,
                                                        std::vector<DuplicateCandidate> candidates)
{
    // Without a view or a navigator there is nowhere to show the dialog, and the caller gets the
    // same empty answer as for a closed one.
    Navigator* nav = view ? Navigator::of(view) : nullptr;
    if (!nav)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"chooseDuplicate"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"description", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"documents.duplicates.choose_title"_s, {{u"ref"_s, document.shortLabel()}}));
    const QMargins padding = dialog->contentPadding();
    // The dialog's maximum width less its own left and right padding, so that content and padding
    // together come to exactly that maximum.
    auto* content = new DupChooserContent(Widths::dialogMax - padding.left() - padding.right());
    // The theme's button height would squeeze a tile's two lines together.
    applyStyle(content, {StyleRule(u"QPushButton#candidateTile"_s).minHeight(52)});
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const DuplicateCandidate& c = candidates[i];
        auto* tile = new QPushButton(content);
        tile->setObjectName(u"candidateTile"_s);
        setButtonVariant(tile, ButtonVariant::Text);
        tile->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);
        QWidget* badge = dupScoreBadge(c, tile);
        // The badge and the labels lie on top of the button; they let the mouse through so that a
        // click anywhere on the tile reaches the tile itself.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new DupElidedLabel(describeDuplicate(c), TextStyles::bodyMedium(), false, tile);
        title->setObjectName(u"candidateTitle"_s);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        const QStringList reasons = duplicateReasonLabels(c.reasons);
        if (!reasons.isEmpty()) {
            auto* sub = new DupElidedLabel(reasons.join(u" · "_s), TextStyles::labelSmall(), true, tile);
            sub->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        auto* compare = new QLabel(Strings::of(u"imports.duplicate.compare"_s), tile);
        compare->setObjectName(u"candidateCompare"_s);
        // A fixed width here makes the elided title and reasons give way first when the card is
        // narrow.
        compare->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        QFont semi = TextStyles::labelLarge();
        semi.setWeight(QFont::DemiBold);
        compare->setFont(semi);
        setTextRole(compare, PaletteRole::accent);
        compare->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(compare);
        // Kept as an int on purpose: it goes into the QVariant as QMetaType::Int, the type tested
        // below to tell a chosen tile from a plain close.
        const int index = static_cast<int>(i);
        QObject::connect(tile, &QPushButton::clicked, dialog, [dialog, index] { dialog->finish(QVariant(index)); });
        traceDuplicatePlace(tile, u"candidate-"_s + QString::number(index));
        column->addWidget(tile);
    }
    dialog->setContent(content);
    // The close button answers with an invalid QVariant, which fails the Int test below and so
    // counts as no choice.
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, QVariant());
    DialogOptions options;
    options.name = u"chooseDuplicate"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    if (!answer || answer->typeId() != QMetaType::Int)
        co_return std::nullopt;
    const int index = answer->toInt();
    // The caller uses the index on its own vector without another check, so a value outside 0 to
    // size - 1 must not leave this function.
    if (index < 0 || index >= static_cast<int>(candidates.size()))
        co_return std::nullopt;
    co_return index;
}

// Common end of a merge, whether it was made from the menu or in the resolver. It drops the lists
// of all documents, not just this one's, so their sections go back to offering a search; then it
// folds the open row and runs the documents query again. The fallback names the target when the
// result carries no label.
void afterDocumentMerge(DocumentActions& actions, const MergeResult& result, const QString& fallback)
{
    const QString label = result.targetLabel();
    actions.snack(Strings::of(u"documents.duplicates.merged_snack"_s, {{u"ref"_s, label.isEmpty() ? fallback : label}}),
                  dupSuccess());
    DocumentDuplicates::of(actions.state()).clear();
    actions.state().setExpandedId(std::nullopt);
    actions.state().documentsQuery().run();
}

// Common end of a dismissal from the row or the resolver. Unlike a merge it removes one candidate
// from one list and leaves the row unfolded, so the remaining candidates can still be settled.
void afterDuplicateDismissed(DocumentActions& actions, const ImportedDocument& document,
                             const DuplicateCandidate& candidate)
{
    DocumentDuplicates::of(actions.state()).removeCandidate(document.id, candidate);
    actions.snack(Strings::of(u"documents.duplicates.dismissed_snack"_s, {{u"ref"_s, candidate.shortLabel()}}),
                  dupSuccess());
    actions.state().documentsQuery().run();
}

// Runs an operation of the section from a click, once the click has been handled.
template <typename F>
void dupLater(DocumentActions& actions, F operation)
{
    // The operation's first steps can already change the lists or the busy mark and thereby
    // rebuild the section that holds the clicked button, so it must not run inside the click
    // handler.
    actions.later(std::move(operation));
}

// The section's content for the lists as they are now.
void fillDupSection(QWidget* section, DocumentActions& actions, const ImportedDocument& document)
{
    // Lays out one of three states taken from the entry: no entry gives a search button, an entry
    // without a list a spinner, and a loaded list a refresh button with one row per candidate. It
    // expects a fresh widget without a layout, which is why a change leads to a new widget instead
    // of a second call on the old one.
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel(section);
    setIconPixmap(icon, u"difference", PaletteRole::inkMuted, 16);
    header->addWidget(icon);
    auto* title = new QLabel(Strings::of(u"documents.duplicates.section"_s), section);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyles::labelSmall());
    setTextTone(title, TextTone::muted);
    header->addWidget(title);
    DocumentDuplicates& lists = DocumentDuplicates::of(actions.state());
    DocumentActions* act = &actions;
    // The pointer leads into the map and is used only during this call; the click handlers capture
    // copies of the document and the candidate instead.
    const auto* entry = lists.entry(document.id);
    if (!entry) {
        QPushButton* search = makeButton(u"duplicatesSearch"_s, ButtonVariant::Text, section);
        search->setText(Strings::of(u"documents.duplicates.search"_s));
        search->setIcon(makeIcon(u"search", PaletteRole::accent));
        // The document is copied into the handler because the reference given to this function
        // need not last until the click. With the section as context, the connection ends when the
        // section is rebuilt.
        QObject::connect(search, &QPushButton::clicked, section, [act, document] {
            dupLater(*act, [act, document] { return loadDocumentDuplicates(*act, document); });
        });
        header->addWidget(search);
    } else if (!entry->has_value()) {
        auto* spinner = new Spinner(14, section);
        spinner->setObjectName(u"duplicatesLoading"_s);
        header->addWidget(spinner);
    } else {
        // An empty list means searched and nothing found. The refresh button below is still added,
        // so the search can be repeated.
        if ((*entry)->empty()) {
            auto* none = new QLabel(Strings::of(u"documents.duplicates.none"_s), section);
            none->setObjectName(u"duplicatesNone"_s);
            none->setTextFormat(Qt::PlainText);
            none->setFont(TextStyles::bodySmall());
            setTextTone(none, TextTone::muted);
            header->addWidget(none);
        }
        auto* refresh = new QToolButton(section);
        refresh->setObjectName(u"duplicatesRefresh"_s);
        refresh->setIcon(makeIcon(u"refresh", PaletteRole::inkMuted));
        refresh->setAutoRaise(true);
        refresh->setToolTip(Strings::of(u"common.refresh"_s));
        QObject::connect(refresh, &QToolButton::clicked, section, [act, document] {
            dupLater(*act, [act, document] { return loadDocumentDuplicates(*act, document); });
        });
        header->addWidget(refresh);
    }
    header->addStretch(1);
    column->addLayout(header);
    if (!entry || !entry->has_value())
        return;
    // Read once for all rows; the buttons do not follow the mark themselves but get their new
    // state when documentDuplicatesSection rebuilds the content.
    const bool busy = actions.state().busyId() == document.id;
    // The first star follows the entry pointer, the second opens the optional; the return above
    // has ruled out null and loading.
    for (const DuplicateCandidate& c : **entry) {
        auto* rowWidget = new QWidget(section);
        rowWidget->setObjectName(u"duplicateRow"_s);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(kDupSectionIndent, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(dupScoreBadge(c, rowWidget));
        auto* text = new DupElidedLabel(describeDuplicate(c), TextStyles::bodySmall(), false, rowWidget);
        text->setObjectName(u"duplicateText"_s);
        // Stretch 2 against 1 for the reasons: if 300 pixels are left for both, the description
        // gets 200 and the reasons 100. Without reasons the description takes it all.
        row->addWidget(text, 2);
        const QStringList reasons = duplicateReasonLabels(c.reasons);
        if (!reasons.isEmpty()) {
            auto* why = new DupElidedLabel(reasons.join(u" · "_s), TextStyles::labelSmall(), true, rowWidget);
            why->setObjectName(u"duplicateReasons"_s);
            row->addWidget(why, 1);
        }
        QPushButton* compare = makeButton(u"duplicateCompare"_s, ButtonVariant::Text, rowWidget);
        compare->setText(Strings::of(u"imports.duplicate.compare"_s));
        // Compare is offered for imports as well as documents, and it stays enabled while the
        // document is busy.
        QObject::connect(compare, &QPushButton::clicked, rowWidget, [act, document, c] {
            dupLater(*act, [act, document, c] { return compareDocumentDuplicate(*act, document, c); });
        });
        row->addWidget(compare);
        // Merges and dismissals run between documents only: the paths take document ids.
        if (c.isDocument()) {
            QPushButton* dismiss = makeButton(u"duplicateDismiss"_s, ButtonVariant::Text, rowWidget);
            dismiss->setText(Strings::of(u"imports.duplicate.not_duplicate"_s));
            dismiss->setIcon(makeIcon(u"block", PaletteRole::inkMuted));
            dismiss->setToolTip(Strings::of(u"documents.duplicates.dismiss_tooltip"_s));
            dismiss->setEnabled(!busy);
            QObject::connect(dismiss, &QPushButton::clicked, rowWidget, [act, document, c] {
                dupLater(*act, [act, document, c] { return dismissDocumentDuplicatePair(*act, document, c); });
            });
            row->addWidget(new RequiresConnection(dismiss, rowWidget));
            auto* face = new DupMergeFace(c.shortLabel(), c.booked, rowWidget);
            // A booked candidate cannot be picked as the merge target; its button is shown but
            // disabled, while dismissing it remains possible.
            face->setEnabled(!busy && !c.booked);
            // Guarded because the handler needs the button both to find the navigator and to place
            // the menu.
            QPointer<QPushButton> anchor(face);
            QObject::connect(face, &QPushButton::clicked, rowWidget, [act, document, c, anchor] {
                Navigator* nav = anchor ? Navigator::of(anchor) : nullptr;
                if (!nav)
                    return;
                PopupOptions popup;
                popup.name = u"mergeMenu"_s;
                // The button's rectangle in the coordinates of its window, since the popup is
                // placed against the window and not against the row.
                popup.anchorInWindow = QRect(anchor->mapTo(anchor->window(), QPoint(0, 0)), anchor->size());
                QWidget* menu = duplicateMergeMenu(dupSectionOptions());
                // The menu stays open across event loop turns in which this row may be rebuilt and
                // deleted. The coroutine therefore carries its own copies of the document and the
                // candidate and guarded pointers to the navigator and the actions, and nothing of
                // the row.
                launch(
                    [nav = QPointer<Navigator>(nav), menu, popup, act = QPointer<DocumentActions>(act), document,
                     c]() -> QCoro::Task<void> {
                        if (!nav)
                            co_return;
                        const std::optional<QVariant> picked = co_await nav->showPopup(menu, popup);
                        // Closing the menu without a pick ends here; a pick arrives as the
                        // strategy string that the menu entry closed its route with.
                        if (!act || !picked || !picked->canConvert<QString>())
                            co_return;
                        co_await mergeDocumentDuplicate(*act, document, c, picked->toString());
                    },
                    u"duplicates merge menu"_s);
            });
            row->addWidget(new RequiresConnection(face, rowWidget));
        }
        column->addWidget(rowWidget);
    }
}

} // namespace

void traceDuplicatesBadge(QWidget* badge, const ImportedDocument& document)
{
    traceDuplicatePlace(badge, u"badge "_s + QString::number(document.id) + u' ' + document.status);
}

// ---- the lists ------------------------------------------------------------------------------------

DocumentDuplicates& DocumentDuplicates::of(DocumentsState& state)
{
    // The object name is the key of the lookup, so it must match the name set below; otherwise
    // each call would make a new, empty store. As a child of the state the store is deleted
    // together with it.
    if (auto* found = state.findChild<DocumentDuplicates*>(u"documentDuplicates"_s, Qt::FindDirectChildrenOnly))
        return *found;
    auto* made = new DocumentDuplicates(&state);
    made->setObjectName(u"documentDuplicates"_s);
    return *made;
}

// The result has two levels: the pointer tells whether there is an entry, the optional whether its
// list has arrived. Map nodes do not move, so adding other documents keeps the pointer valid, but
// forget and clear can leave it dangling.
const std::optional<std::vector<DuplicateCandidate>>* DocumentDuplicates::entry(std::int64_t documentId) const
{
    const auto it = m_lists.find(documentId);
    return it == m_lists.end() ? nullptr : &it->second;
}

// Replaces a list that is already there, so a refresh shows the spinner instead of the old
// candidates, and a failed refresh does not bring them back.
void DocumentDuplicates::setLoading(std::int64_t documentId)
{
    m_lists[documentId] = std::nullopt;
    Q_EMIT changed();
}

void DocumentDuplicates::setList(std::int64_t documentId, std::vector<DuplicateCandidate> list)
{
    m_lists[documentId] = std::move(list);
    Q_EMIT changed();
}

void DocumentDuplicates::forget(std::int64_t documentId)
{
    // Emits only when an entry was really removed, which spares the sections a needless rebuild.
    if (m_lists.erase(documentId))
        Q_EMIT changed();
}

void DocumentDuplicates::removeCandidate(std::int64_t documentId, const DuplicateCandidate& candidate)
{
    const auto it = m_lists.find(documentId);
    // With no entry or a list still loading there is nothing to remove from, and no signal is
    // sent.
    if (it == m_lists.end() || !it->second)
        return;
    auto& list = *it->second;
    // Both type and id have to match, because an import and a document may carry the same number:
    // removing document 7 must keep import 7.
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [&](const DuplicateCandidate& c) { return c.type == candidate.type && c.id == candidate.id; }),
        list.end());
    // When the last candidate goes, the empty list stays as an entry, so the section says that
    // there are none instead of offering a first search again.
    Q_EMIT changed();
}

void DocumentDuplicates::clear()
{
    m_lists.clear();
    Q_EMIT changed();
}

// ---- the section ----------------------------------------------------------------------------------

QWidget* documentDuplicatesSection(DocumentActions& actions, const ImportedDocument& document, QWidget* parent)
{
    // A merged document has no duplicates left to settle.
    if (document.isMerged())
        return nullptr;
    // The holder stays in place for the life of the details; only the content widget inside it is
    // exchanged, so the surrounding layout does not notice a rebuild.
    auto* holder = new QWidget(parent);
    holder->setObjectName(u"duplicatesSection"_s);
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    // The build function is kept by the connections below and can run long after this call, hence
    // a guarded pointer instead of the reference.
    QPointer<DocumentActions> act(&actions);
    auto build = [holder, act, document] {
        if (!act)
            return;
        // On the first build the layout is empty, takeAt returns null and there is nothing to
        // remove.
        if (QLayoutItem* old = holder->layout()->takeAt(0)) {
            if (QWidget* w = old->widget()) {
                // Out of the tree at once (the control whose click rebuilds may still be running).
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            // Deleting the layout item does not delete its widget, which is handled separately
            // above.
            delete old;
        }
        auto* content = new QWidget(holder);
        content->setObjectName(u"duplicatesContent"_s);
        fillDupSection(content, *act, document);
        holder->layout()->addWidget(content);
    };
    build();
    // The signal names no document, so a change to one list rebuilds all the sections connected to
    // it. The holder as context ends the connection when the details are closed.
    QObject::connect(&DocumentDuplicates::of(actions.state()), &DocumentDuplicates::changed, holder, build);
    // The dismiss buttons and merge menus follow this document's busy mark.
    auto busy = std::make_shared<bool>(actions.state().busyId() == document.id);
    DocumentsState* state = &actions.state();
    // The state's signal can fire for other reasons, so the last seen mark is kept and a rebuild
    // follows only when it flips. If the busy id goes from none to 7 and back, the section of
    // document 7 rebuilds twice and that of document 8 not at all.
    QObject::connect(state, &DocumentsState::changed, holder, [state, busy, build, id = document.id] {
        const bool now = state->busyId() == id;
        if (now != *busy) {
            *busy = now;
            build();
        }
    });
    return holder;
}

// ---- operations -------------------------------------------------------------------------------

namespace {

// A refusal leaves the pair as it was; an answer that could not be read may follow a merge or a
// dismissal done, so the list is read again rather than offering the pair once more.
void duplicateActionFailed(DocumentActions& actions, const ActionResult& outcome)
{
    // A clear refusal gets the neutral bar; an outcome that is not known gets the error colour.
    actions.snack(outcome.message, outcome.unsure() ? kErrorBarColour : kNeutralBarColour);
    if (outcome.unsure())
        actions.state().reload();
}

} // namespace

// Serves both the first search and the refresh of a section. It uses the loading entry and not the
// busy mark, so the rest of the document stays usable meanwhile.
QCoro::Task<void> loadDocumentDuplicates(DocumentActions& actions, ImportedDocument document)
{
    QPointer<DocumentActions> self(&actions);
    DocumentDuplicates& lists = DocumentDuplicates::of(actions.state());
    QPointer<DocumentDuplicates> guard(&lists);
    // Set before the request, so that the spinner shows during the wait.
    lists.setLoading(document.id);
    const DossierToken token = actions.state().token();
    try {
        std::vector<DuplicateCandidate> found =
            co_await actions.state().api().documents().documentDuplicates(token, document.id);
        // After the wait the actions, the view or the store may be gone, and none of them may be
        // touched before this test.
        if (!self || !self->view() || !guard)
            co_return;
        guard->setList(document.id, std::move(found));
    } catch (const std::exception& e) {
        if (!self || !self->view() || !guard)
            co_return;
        // Removing the loading entry brings back the search button; otherwise the spinner would
        // keep turning after a failure.
        guard->forget(document.id);
        self->snack(failureText(e), kNeutralBarColour);
    }
}

// The way in from a row's badge: it loads the list, unfolds the document and leads on to the
// resolver, through the chooser if there are several candidates. A failed load shows a message and
// leaves the stored lists as they were.
QCoro::Task<void> showDocumentDuplicates(DocumentActions& actions, ImportedDocument document)
{
    QPointer<DocumentActions> self(&actions);
    // The busy mark rebuilds the row, and with it the badge whose click started this.
    co_await yieldToEventLoop();
    if (!self || !self->view())
        co_return;
    DocumentsState& state = actions.state();
    state.setBusyId(document.id);
    std::vector<DuplicateCandidate> found;
    const DossierToken token = state.token();
    try {
        std::vector<DuplicateCandidate> answer =
            co_await state.api().documents().documentDuplicates(token, document.id);
        found = std::move(answer);
    } catch (const std::exception& e) {
        if (self && self->view()) {
            self->snack(failureText(e), kNeutralBarColour);
            // The mark has to be cleared on this path too, or the document would stay busy.
            self->state().setBusyId(std::nullopt);
        }
        co_return;
    }
    if (!self || !self->view())
        co_return;
    self->state().setBusyId(std::nullopt);
    // Stored before the row is unfolded, so that its section finds the list and does not start
    // with a search button. It is a copy, since the steps below still need the candidates.
    DocumentDuplicates::of(self->state()).setList(document.id, found);
    self->state().setExpandedId(document.id);
    // The empty list has been stored and the row unfolded by now, so the section shows the same
    // result as the message.
    if (found.empty()) {
        self->snack(Strings::of(u"documents.duplicates.none"_s), kNeutralBarColour);
        co_return;
    }
    std::optional<DuplicateCandidate> candidate;
    if (found.size() == 1) {
        candidate = found.front();
    } else {
        const std::optional<int> index = co_await chooseDocumentDuplicate(self->view(), document, found);
        // The index refers to the local vector that was given to the chooser, so changes to the
        // stored list while the dialog was open cannot shift it.
        if (index)
            candidate = found[static_cast<std::size_t>(*index)];
    }
    if (!candidate || !self || !self->view())
        co_return;
    co_await compareDocumentDuplicate(*self, document, *candidate);
}

QCoro::Task<void> compareDocumentDuplicate(DocumentActions& actions, ImportedDocument document,
                                           DuplicateCandidate candidate)
{
    QPointer<DocumentActions> self(&actions);
    if (!actions.view())
        co_return;
    const std::optional<DuplicateResolution> answer = co_await showDocumentDuplicateResolver(
        actions.view(), actions.state().api(), actions.state().company(), document, candidate);
    // No answer means the resolver was closed without a decision, and then nothing is reloaded or
    // announced.
    if (!self || !self->view() || !answer)
        co_return;
    // A dismissal is looked at first; a merge result counts only without one, and an answer with
    // neither changes nothing.
    if (answer->dismissed)
        afterDuplicateDismissed(*self, document, candidate);
    else if (answer->result)
        afterDocumentMerge(*self, *answer->result, candidate.shortLabel());
}

// Merges the document into the candidate with the strategy picked in the menu. The busy mark
// covers the request and disables the section's dismiss and merge buttons, so the same pair cannot
// be sent twice from there.
QCoro::Task<void> mergeDocumentDuplicate(DocumentActions& actions, ImportedDocument document,
                                         DuplicateCandidate candidate, QString strategy)
{
    // A candidate import cannot be merged through a document path: its id names no document.
    if (!candidate.isDocument())
        co_return;
    QPointer<DocumentActions> self(&actions);
    actions.state().setBusyId(document.id);
    const DossierToken token = actions.state().token();
    try {
        MergeResult result =
            co_await actions.state().api().documents().mergeDocumentInto(token, document.id, candidate.id, strategy);
        if (self && self->view())
            afterDocumentMerge(*self, result, candidate.shortLabel());
    } catch (const std::exception&) {
        // The exception is turned into a result inside the handler, since std::current_exception
        // returns it only while it is being handled.
        if (self && self->view())
            duplicateActionFailed(*self, actionResultOf(std::current_exception(), ActionKind::write));
    } catch (...) {
        // Anything not derived from std::exception goes on to the caller, but the mark is cleared
        // first because the code after the try block is not reached.
        if (self && self->view())
            self->state().setBusyId(std::nullopt);
        throw;
    }
    // Reached after success and after a reported failure alike, so the buttons come back in both
    // cases.
    if (self && self->view())
        self->state().setBusyId(std::nullopt);
}

// Declares the pair distinct, with the same busy mark and error paths as a merge. Imports are
// turned away because the request takes two document ids.
QCoro::Task<void> dismissDocumentDuplicatePair(DocumentActions& actions, ImportedDocument document,
                                               DuplicateCandidate candidate)
{
    if (!candidate.isDocument())
        co_return;
    QPointer<DocumentActions> self(&actions);
    actions.state().setBusyId(document.id);
    const DossierToken token = actions.state().token();
    try {
        co_await actions.state().api().documents().dismissDocumentDuplicate(token, document.id, candidate.id);
        // The candidate leaves the list once the service has accepted, so after a refusal it is
        // still there to try again.
        if (self && self->view())
            afterDuplicateDismissed(*self, document, candidate);
    } catch (const std::exception&) {
        if (self && self->view())
            duplicateActionFailed(*self, actionResultOf(std::current_exception(), ActionKind::write));
    } catch (...) {
        if (self && self->view())
            self->state().setBusyId(std::nullopt);
        throw;
    }
    if (self && self->view())
        self->state().setBusyId(std::nullopt);
}

} // namespace kv
