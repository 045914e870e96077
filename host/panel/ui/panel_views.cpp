/*
 * Builds the panel's home, dossier, preview and settings pages and keeps them in step with the
 * model. Each constructor creates its widgets once, connects their clicks to the model and ends
 * with refresh(), which reads the model's state and rewrites texts, colours and visibility.
 * Control goes one way: a click asks the model to act, and the page shows the outcome on a later
 * refresh. Because refresh() can run often, the costly steps, such as loading a preview, are
 * skipped when their input has not changed. Several widget lists are addressed by position, so
 * their order must match between constructor and refresh().
 */
#include "panel_views.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QStackedWidget>

#include "kit/controls/image_decode.h"
#include "kit/controls/spinner.h"
#include "kit/navigation/ui_trace.h"
#include "panel_controls.h"
#include "panel_rows.h"
#include "panel_style.h"
#include "theme/style_sheet.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

void traceOnce(QString& last, const QString& line)
{
    // The caller keeps the last line, one string for each kind of event, so repeated refreshes log
    // a state once. A state that returns after a different one is logged again.
    if (line == last)
        return;
    last = line;
    qCDebug(kv::lcUi).noquote() << line;
}

namespace {

QString elided(const QLabel* l, const QString& text, int width)
{
    // QLabel does not shorten its text itself. The label's font is used for measuring, so it must
    // be set before this is called.
    return QFontMetrics(l->font()).elidedText(text, Qt::ElideRight, width);
}

QWidget* spinnerPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new Spinner(22, page), 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

QxPreviewKind decodePreview(const QByteArray& bytes)
{
    {
        // The kind is decided by trying to read the bytes, PDF first and an image second. The
        // buffer is declared before the document so that it is destroyed after it, since the
        // document reads from it. A PDF that fails to load, or has no pages, falls through to the
        // image attempt.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        if (document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0)
            return QxPreviewKind::pdf;
    }
    if (decodeImageCapped(bytes))
        return QxPreviewKind::image;
    return QxPreviewKind::none;
}

// ---- Home

QxCabinetView::QxCabinetView(QxPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"panelCabinet"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, style::kGap + 2, 0, 0);
    layout->setSpacing(style::kGap);

    m_tiles = new QWidget(this);
    auto* grid = new QGridLayout(m_tiles);
    grid->setContentsMargins(style::kMargin, 0, style::kMargin, 0);
    grid->setSpacing(style::kGap);
    struct TileSpec {
        const char16_t* symbol;
        QColor tint;
    };
    // The order is a contract: the object names, the click handlers below and the contents set in
    // refresh() all reach the tiles by position.
    const std::vector<TileSpec> specs{{u"document", style::sky()},
                                      {u"tray", style::warn()},
                                      {u"message", style::unread()},
                                      {u"calendar", style::violetSoft()},
                                      {u"drafts", style::muted()}};
    for (int i = 0; i < int(specs.size()); ++i) {
        auto* tile = new QxTile(QString::fromUtf16(specs[i].symbol), specs[i].tint, m_tiles);
        m_tileButtons.append(tile);
        // Three tiles over two need a grid of six columns: the first three span two columns each,
        // the last two span three. Tile 1 starts in column 2 of the first row and tile 4 in column
        // 3 of the second.
        if (i < 3)
            grid->addWidget(tile, 0, i * 2, 1, 2);
        else
            grid->addWidget(tile, 1, (i - 3) * 3, 1, 3);
    }
    m_tileButtons[0]->setObjectName(u"tileDossiers"_s);
    m_tileButtons[1]->setObjectName(u"tileToProcess"_s);
    m_tileButtons[2]->setObjectName(u"tileUnread"_s);
    m_tileButtons[3]->setObjectName(u"tileVat"_s);
    m_tileButtons[4]->setObjectName(u"tileDrafts"_s);
    connect(m_tileButtons[0], &QAbstractButton::clicked, this, [this] {
        // The tile for the whole firm hands the filter in force back to the toggle; when no filter
        // is set the click does nothing.
        if (m_model.state().kpiFilter)
            m_model.toggleKpiFilter(*m_model.state().kpiFilter);
    });
    connect(m_tileButtons[1], &QAbstractButton::clicked, this,
            [this] { m_model.toggleKpiFilter(QxKpiFilter::toProcess); });
    connect(m_tileButtons[2], &QAbstractButton::clicked, this,
            [this] { m_model.toggleKpiFilter(QxKpiFilter::unread); });
    connect(m_tileButtons[3], &QAbstractButton::clicked, this, [this] { m_model.toggleKpiFilter(QxKpiFilter::vat); });
    layout->addWidget(m_tiles);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(style::kMargin, 0, style::kMargin, 0);
    actions->setSpacing(style::kGap);
    // refresh() gives these actions their texts by position, so a new one needs its text at the
    // same place there.
    const std::vector<std::pair<QString, QUrl>> quick{
        {u"plus"_s, link::newDossier()}, {u"person_badge"_s, link::prospect()}, {u"message"_s, link::inbox()}};
    for (const auto& [symbol, url] : quick) {
        auto* action = new QxQuickAction(symbol, m_actions);
        // The address is captured by copy because the list it comes from ends with the
        // constructor.
        connect(action, &QAbstractButton::clicked, this, [this, url] { m_model.openLink(url); });
        m_actionButtons.append(action);
        actions->addWidget(action);
    }
    layout->addWidget(m_actions);

    m_rows = new QxRowsView(model, this);
    m_rows->setObjectName(u"panelDossierRows"_s);
    m_rows->onActivate = [this](const QxRow& row) { m_model.openDossier(row.dossier); };
    m_rows->onPin = [this](const QxRow& row) { m_model.togglePin(row.dossier); };
    layout->addWidget(m_rows, 1);
    refresh();
}

void QxCabinetView::refresh()
{
    const QxPanelState& s = m_model.state();
    const QxText text = m_model.text();
    // One set of inputs feeds the counters, the firm's dossiers and the home rows, so the numbers
    // on the tiles and the list below describe the same moment.
    const QxListInputs in = m_model.lists();
    const QList<QxDossier> firm = firmDossiers(in);
    const QxCounters c = counters(in);
    m_tiles->setVisible(s.query.isEmpty());
    // A query hides both blocks to give the list their room. A filter hides only the quick
    // actions: the tiles stay, since the active one is also the way to switch the filter off.
    m_actions->setVisible(s.query.isEmpty() && !s.kpiFilter);
    m_tileButtons[0]->setContent(QString::number(firm.size()), text.t(u"dossiers"_s), {}, false);
    m_tileButtons[1]->setContent(QString::number(c.toProcess), text.t(u"to_process"_s), {},
                                 s.kpiFilter == QxKpiFilter::toProcess);
    m_tileButtons[2]->setContent(QString::number(c.unread), text.t(u"unread"_s), {},
                                 s.kpiFilter == QxKpiFilter::unread);
    m_tileButtons[3]->setContent(QString::number(c.vat), text.t(u"vat"_s), QxText::date(c.vatNext).value_or(QString()),
                                 s.kpiFilter == QxKpiFilter::vat);
    // A missing count shows a dash, which keeps unknown apart from zero. This tile has no click
    // handler and only informs.
    m_tileButtons[4]->setContent(c.drafts ? QString::number(*c.drafts) : u"—"_s, text.t(u"drafts"_s), {}, false);
    m_tileButtons[4]->setToolTip(text.t(u"drafts_help"_s));
    m_actionButtons[0]->setText(text.t(u"new_dossier"_s));
    m_actionButtons[1]->setText(text.t(u"prospect"_s));
    m_actionButtons[2]->setText(text.t(u"messaging"_s));

    QList<QxRow> rows;
    const QList<QxDossier> home = homeRows(in);
    // Appends a header and its dossiers. The offset makes the selection index run on across
    // sections, while the header keeps -1 and is skipped by the selection. Pinned is looked up for
    // each dossier, so search results show their pins too.
    auto add = [&](const QString& title, const QList<QxDossier>& list, int offset) {
        rows.append({.kind = QxRow::Kind::header, .text = title});
        for (int i = 0; i < list.size(); ++i)
            rows.append({.kind = QxRow::Kind::dossier,
                         .index = offset + i,
                         .dossier = list[i],
                         .pinned = s.pins.contains(list[i].id)});
    };
    if (home.isEmpty()) {
        rows.append({.kind = QxRow::Kind::note, .text = text.t(u"no_dossier"_s)});
    } else if (s.kpiFilter || !s.query.isEmpty()) {
        add(text.t(u"results"_s), home, 0);
    } else {
        const QList<QxDossier> pinned = pinnedDossiers(in);
        const QList<QxDossier> recent = recentDossiers(in);
        // The sections rely on the home rows beginning with the pinned dossiers, followed by the
        // recent ones. With 2 pinned, 3 recent and 9 in total, the sections take the indexes 0 to
        // 1, 2 to 4 and 5 to 8, and the last one is the home list from place 5 on. An overlap
        // between pinned and recent would shift the last section.
        const int n = int(pinned.size() + recent.size());
        if (!pinned.isEmpty())
            add(text.t(u"pinned"_s), pinned, 0);
        if (!recent.isEmpty())
            add(text.t(u"recents"_s), recent, int(pinned.size()));
        if (home.size() > n)
            add(text.t(u"all"_s), home.mid(n), n);
    }
    m_rows->show(std::move(rows), s.selection);
}

// ---- Dossier

QxDossierView::QxDossierView(QxPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    // Two headers are built and refresh() shows one of them: the full one while the search field
    // is empty, the compact one while typing. Below them a stack holds four pages: the shortcuts,
    // the hits, a message and a spinner.
    setObjectName(u"panelDossier"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(style::kMargin, 12, style::kMargin, 10);
    header->setSpacing(10);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(10);
    m_avatar = new QxAvatar(48, m_header);
    identity->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = style::label(m_header, style::kTitlePx + 1, QFont::DemiBold, style::ink());
    m_name->setObjectName(u"panelDossierName"_s);
    m_subtitle = style::label(m_header, style::kSmallPx + 1, QFont::Normal, style::muted());
    names->addWidget(m_name);
    names->addWidget(m_subtitle);
    identity->addLayout(names, 1);
    m_pin = new QxSymbolButton(u"pin"_s, style::muted(), false, m_header);
    m_pin->setObjectName(u"panelPin"_s);
    connect(m_pin, &QAbstractButton::clicked, this, [this] {
        // The dossier is read at the time of the click, because this view outlives a single
        // dossier and there may be none open.
        if (m_model.state().openDossier)
            m_model.togglePin(*m_model.state().openDossier);
    });
    identity->addWidget(m_pin, 0, Qt::AlignTop);
    header->addLayout(identity);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(6);
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(1);
        auto* name = style::label(m_header, style::kSmallPx, QFont::Normal, style::muted());
        auto* value = style::label(m_header, style::kTextPx + 1, QFont::Medium, style::ink());
        cell->addWidget(name);
        cell->addWidget(value);
        // Fills two columns row by row, so fact 3 stands in the second row on the right. refresh()
        // writes the labels and values in the same order.
        facts->addLayout(cell, i / 2, i % 2);
        m_factLabels.append(name);
        m_factValues.append(value);
    }
    facts->setColumnStretch(0, 1);
    facts->setColumnStretch(1, 1);
    header->addLayout(facts);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        auto* chip = style::label(m_header, style::kSmallPx, QFont::Normal, style::muted());
        chip->setTextFormat(Qt::RichText); // our own counts and catalogue words, escaped below
        applyStyle(chip,
                   {StyleRule().color(style::muted()).background(style::field()).radius(10).padding(u"3px 8px"_s)});
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    header->addLayout(chips);
    m_vatLine = style::label(m_header, style::kSmallPx + 1, QFont::Medium, style::violetSoft());
    m_vatLine->setObjectName(u"panelVatLine"_s);
    header->addWidget(m_vatLine);
    layout->addWidget(m_header);

    m_compact = new QWidget(this);
    auto* compact = new QHBoxLayout(m_compact);
    compact->setContentsMargins(style::kMargin, 8, style::kMargin, 8);
    compact->setSpacing(8);
    m_compactAvatar = new QxAvatar(22, m_compact);
    m_compactName = style::label(m_compact, style::kTextPx, QFont::Medium, style::ink());
    m_compactVat = style::label(m_compact, style::kSmallPx, QFont::Normal, style::muted());
    compact->addWidget(m_compactAvatar);
    compact->addWidget(m_compactName, 1);
    compact->addWidget(m_compactVat);
    layout->addWidget(m_compact);

    layout->addWidget(style::divider(this));

    m_content = new QStackedWidget(this);
    m_shortcuts = new QWidget(m_content);
    auto* shortcuts = new QVBoxLayout(m_shortcuts);
    shortcuts->setContentsMargins(style::kMargin, 12, style::kMargin, 12);
    shortcuts->setSpacing(10);
    m_typeHint = style::label(m_shortcuts, style::kSmallPx + 1, QFont::Normal, style::muted(), true);
    shortcuts->addWidget(m_typeHint);
    m_shortcutGrid = new QGridLayout;
    m_shortcutGrid->setSpacing(style::kGap);
    shortcuts->addLayout(m_shortcutGrid);
    shortcuts->addStretch();
    const QStringList symbols{u"document"_s, u"bank"_s, u"calendar"_s, u"message"_s, u"cloud"_s, u"drafts"_s};
    for (int i = 0; i < symbols.size(); ++i) {
        auto* action = new QxQuickAction(symbols[i], m_shortcuts);
        m_shortcutButtons.append(action);
        connect(action, &QAbstractButton::clicked, this, [this, i] {
            const auto& d = m_model.state().openDossier;
            if (!d)
                return;
            // Matched by position to the symbols above. Place 3 is a filler that keeps the later
            // tabs aligned: that shortcut leads to the conversation and never reads its entry.
            static const QStringList tabs{u"documents"_s, u"bank"_s, u"vat"_s, QString(), u"cloud"_s, u"drafts"_s};
            const auto url = i == 3 ? link::conversation(d->id) : link::dossier(d->id, tabs[i]);
            // Either link can be absent for a dossier, in which case the click does nothing.
            if (url)
                m_model.openLink(*url);
        });
    }
    m_content->addWidget(m_shortcuts);
    m_rows = new QxRowsView(model, m_content);
    m_rows->setObjectName(u"panelHitRows"_s);
    m_rows->onActivate = [this](const QxRow& row) {
        // The selection moves first, so the state already points at the clicked hit when it is
        // activated.
        m_model.select(row.index);
        m_model.activate(row.hit);
    };
    m_content->addWidget(m_rows);
    m_message = style::label(m_content, style::kTextPx, QFont::Normal, style::muted(), true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(u"panelSearchMessage"_s);
    m_content->addWidget(m_message);
    m_spinnerPage = spinnerPage(m_content);
    m_content->addWidget(m_spinnerPage);
    layout->addWidget(m_content, 1);
    refresh();
}

void QxDossierView::refresh()
{
    const QxPanelState& s = m_model.state();
    // With no dossier open the widgets keep their last contents. The constructor's own call may
    // end here as well.
    if (!s.openDossier)
        return;
    const QxDossier& d = *s.openDossier;
    const QxText text = m_model.text();
    const bool typing = !s.query.isEmpty();
    m_header->setVisible(!typing);
    m_compact->setVisible(typing);
    // Widths for eliding are fixed numbers because the first refresh runs before the layout has
    // given the labels a size. Of the panel's 460 px, margins, avatar and gaps take 96, which
    // leaves 364 for the names and the pin.
    const int wordsWidth = 300;

    m_avatar->setDossier(d.initials(), d.logoUrl);
    m_name->setText(elided(m_name, d.name, wordsWidth));
    QStringList sub;
    for (const auto& part : {d.legalForm, d.city, d.code})
        if (part && !part->isEmpty())
            sub.append(*part);
    m_subtitle->setText(elided(m_subtitle, sub.join(u" · "_s), wordsWidth));
    const bool pinned = s.pins.contains(d.id);
    m_pin->setLook(u"pin"_s, pinned ? style::sky() : style::muted());
    m_pin->setToolTip(text.t(pinned ? u"unpin"_s : u"pin"_s));

    const QString dash = u"—"_s;
    const QStringList labels{text.t(u"vat_label"_s), text.t(u"regime_label"_s), text.t(u"collab"_s),
                             text.t(u"mandate_label"_s)};
    // An absent mandate shows an ellipsis rather than the dash of an empty fact. A present one is
    // turned into a catalogue key by appending its value, so a new value needs its own word there.
    // Only the first collaborator is shown.
    const QStringList values{d.vatNumber.value_or(dash), text.regime(d.vatRegime).value_or(dash),
                             d.collaborators.isEmpty() ? text.t(u"no_collab"_s) : d.collaborators.first(),
                             s.mandate ? text.t(u"mandate."_s + *s.mandate) : u"…"_s};
    for (int i = 0; i < 4; ++i) {
        m_factLabels[i]->setText(labels[i]);
        // Half of the width inside the margins, less the gap between columns, is 210 px, so 190
        // keeps a long value inside its own column.
        m_factValues[i]->setText(elided(m_factValues[i], values[i], 190));
    }
    // An absent mandate compares unequal to the text, so it gets the ordinary ink.
    style::tint(m_factValues[3], s.mandate == u"active"_s ? style::ok() : style::ink());

    struct Chip {
        std::optional<qint64> count;
        QString label;
        QColor colour;
    };
    // The lookup is guarded because value() gives 0 for a missing key, which would show a count
    // that nobody supplied.
    const std::optional<qint64> drafts =
        s.draftCounts.contains(d.id) ? std::optional<qint64>(s.draftCounts.value(d.id)) : std::nullopt;
    const std::vector<Chip> chips{{d.toProcess, text.t(u"to_process"_s), style::warn()},
                                  {d.bankPending, text.t(u"group.bank"_s), style::ok()},
                                  {d.unread, text.t(u"group.message"_s), style::unread()},
                                  {drafts, text.t(u"drafts"_s), style::muted()}};
    for (int i = 0; i < 4; ++i) {
        // Only a missing count hides a chip; a count of 0 is still shown.
        m_chips[i]->setVisible(bool(chips[i].count));
        // The three values go in through a single arg() call, which replaces them in one pass, so
        // a percent sign in a label is not taken for a placeholder. The label is escaped because
        // the chip renders rich text.
        if (chips[i].count)
            m_chips[i]->setText(u"<b style=\"color:%1\">%2</b>&nbsp;%3"_s.arg(
                chips[i].colour.name(), QString::number(*chips[i].count), chips[i].label.toHtmlEscaped()));
    }
    m_vatLine->setVisible(bool(d.vatDue));
    if (d.vatDue) {
        const QString today = QxText::isoToday();
        // Compares texts, not dates: with year, month and day in that order and padded with zeros,
        // alphabetical order is date order. A deadline that falls today is not overdue.
        const bool overdue = *d.vatDue != today && *d.vatDue < today;
        // A date that cannot be formatted is shown as it came, so the deadline does not vanish
        // from the line.
        const QString shown = QxText::date(d.vatDue).value_or(*d.vatDue);
        const QString due = text.t(overdue ? u"overdue"_s : u"due_on"_s, {{u"date"_s, shown}});
        m_vatLine->setText(text.t(u"vat_label"_s) + u' ' + d.vatPeriod.value_or(QString()) + u" · "_s + due);
        style::tint(m_vatLine, overdue ? style::error() : style::violetSoft());
    }
    m_compactAvatar->setDossier(d.initials(), d.logoUrl);
    m_compactName->setText(elided(m_compactName, d.name, 260));
    m_compactVat->setText(d.vatNumber.value_or(QString()));

    if (!typing) {
        m_typeHint->setText(text.t(u"type_hint"_s));
        const QStringList titles{text.t(u"tab.documents"_s), text.t(u"tab.bank"_s),  text.t(u"tab.vat"_s),
                                 text.t(u"messaging"_s),     text.t(u"tab.cloud"_s), text.t(u"drafts"_s)};
        // One flag for each shortcut in button order. Messaging and the cloud need a linked
        // dossier, and drafts need an active mandate.
        const std::vector<bool> shown{true, true, true, d.linked, d.linked, s.mandate == u"active"_s};
        int place = 0;
        for (int i = 0; i < 6; ++i) {
            QxQuickAction* action = m_shortcutButtons[i];
            action->setText(titles[i]);
            // The buttons are taken out and placed again so the visible ones close up without
            // holes. For an unlinked dossier with an active mandate, buttons 0, 1 and 2 take the
            // first three places and button 5 the fourth, in row 1, column 1. Taking a button out
            // of the grid does not delete it.
            m_shortcutGrid->removeWidget(action);
            action->setVisible(shown[i]);
            if (shown[i]) {
                m_shortcutGrid->addWidget(action, place / 2, place % 2);
                ++place;
            }
        }
        m_content->setCurrentWidget(m_shortcuts);
        // Without a query the rest is skipped, so hits or errors left in the state cannot cover
        // the shortcuts.
        return;
    }
    // The order of these branches sets what wins. Hits come first, so results already found stay
    // on screen while the search goes on. The spinner shows only when there is nothing yet, and
    // the empty result only once the search has ended without failing.
    if (!s.hits.isEmpty()) {
        QList<QxRow> rows;
        std::optional<QxHit::Group> group;
        for (int i = 0; i < s.hits.size(); ++i) {
            const QxHit& hit = s.hits[i];
            // A header is added whenever the group changes, the first hit included, since the
            // optional starts empty. Hits must therefore arrive sorted by group, or a group would
            // get its header twice. Two bank hits and a cloud hit give header, 0, 1, header, 2.
            if (group != hit.group) {
                group = hit.group;
                rows.append({.kind = QxRow::Kind::header, .text = text.groupTitle(hit.group)});
            }
            // The index is the hit's place in the state's list, not its list row, so it can be
            // compared with the selection and passed to select().
            rows.append({.kind = QxRow::Kind::hit, .index = i, .hit = hit});
        }
        m_rows->show(std::move(rows), s.selection);
        m_content->setCurrentWidget(m_rows);
        traceOnce(m_traced, u"panel hits %1 %2 %3"_s.arg(s.query, QString::number(s.hits.size()),
                                                         s.searching ? u"searching"_s : u"done"_s));
    } else if (s.searching) {
        m_content->setCurrentWidget(m_spinnerPage);
    } else if (s.searchFailed) {
        m_message->setText(text.t(u"search_error"_s));
        style::tint(m_message, style::error());
        m_content->setCurrentWidget(m_message);
    } else {
        m_message->setText(text.t(u"no_result"_s));
        style::tint(m_message, style::muted());
        m_content->setCurrentWidget(m_message);
    }
}

// ---- Preview

QxPreviewView::QxPreviewView(QxPanelModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_document(new QPdfDocument(this))
{
    // A stack holds the four outcomes: spinner, message, PDF and image. The saved line and the two
    // buttons stand outside it, so they remain in place whichever page is shown.
    setObjectName(u"panelPreview"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kMargin, 10, style::kMargin, 10);
    layout->setSpacing(10);
    m_content = new QStackedWidget(this);
    m_spinnerPage = spinnerPage(m_content);
    m_content->addWidget(m_spinnerPage);
    m_failed = style::label(m_content, style::kTextPx, QFont::Normal, style::muted(), true);
    m_failed->setAlignment(Qt::AlignCenter);
    m_failed->setObjectName(u"panelNoPreview"_s);
    m_content->addWidget(m_failed);
    m_pdfView = new QPdfView(m_content);
    m_pdfView->setObjectName(u"panelPdf"_s);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setFrameShape(QFrame::NoFrame);
    m_pdfView->setDocument(m_document);
    m_content->addWidget(m_pdfView);
    m_image = new QLabel(m_content);
    m_image->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_image);
    layout->addWidget(m_content, 1);

    m_saved = style::label(this, style::kSmallPx + 1, QFont::Medium, style::ok());
    m_saved->setObjectName(u"panelSaved"_s);
    layout->addWidget(m_saved);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(style::kGap);
    m_download = new QxCapsuleButton(false, this);
    m_download->setObjectName(u"panelDownload"_s);
    m_download->setSymbol(u"download"_s);
    m_openApp = new QxCapsuleButton(true, this);
    m_openApp->setObjectName(u"panelOpenInApp"_s);
    m_openApp->setSymbol(u"external"_s);
    buttons->addWidget(m_download, 1);
    buttons->addWidget(m_openApp, 1);
    layout->addLayout(buttons);
    connect(m_download, &QAbstractButton::clicked, this, [this] { m_model.downloadPreview(); });
    connect(m_openApp, &QAbstractButton::clicked, this, [this] { m_model.openPreviewInApp(); });
    refresh();
}

QxPreviewView::~QxPreviewView()
{
    // The document is a child of this widget and is deleted after the members, so it would outlive
    // the buffer it reads from. Detaching the view and closing the document here ends that use
    // before the buffer goes.
    m_pdfView->setDocument(nullptr);
    m_document->close();
}

bool QxPreviewView::showsPdf() const
{
    // The page alone is not enough: it can be current while the document failed to load or has
    // been closed.
    return m_content->currentWidget() == m_pdfView && m_document->status() == QPdfDocument::Status::Ready;
}

void QxPreviewView::refresh()
{
    const QxPanelState& s = m_model.state();
    const QxText text = m_model.text();
    m_download->setText(text.t(u"download"_s));
    m_openApp->setText(text.t(u"open_app"_s));
    // Without bytes there is nothing to save; opening in the application stays possible.
    m_download->setEnabled(bool(s.previewData));
    m_saved->setVisible(bool(s.savedPath));
    if (s.savedPath) {
        m_saved->setText(text.t(u"saved"_s, {{u"name"_s, *s.savedPath}}));
        traceOnce(m_tracedSave, u"panel saved "_s + *s.savedPath);
    }
    // Leaves before kind and bytes are looked at, so what belongs to an earlier preview is not
    // shown during a load. The document already held is left untouched.
    if (s.previewLoading) {
        m_content->setCurrentWidget(m_spinnerPage);
        return;
    }
    const QByteArray bytes = s.previewData.value_or(QByteArray());
    if (s.previewKind == QxPreviewKind::pdf) {
        // Loading again would throw the reader back to the start, so it happens only for different
        // bytes. The test for the buffer covers the first load, when empty bytes would equal the
        // still empty record of what was shown.
        if (bytes != m_shownBytes || !m_buffer) {
            // The order matters: the document lets go of the old buffer before it is replaced, and
            // the new one is filled and opened before loading. The buffer is a member because the
            // document goes on reading from it after this call.
            m_document->close();
            m_buffer = std::make_unique<QBuffer>();
            m_buffer->setData(bytes);
            m_buffer->open(QIODevice::ReadOnly);
            m_document->load(m_buffer.get());
            m_shownBytes = bytes;
        }
        m_content->setCurrentWidget(m_pdfView);
        traceOnce(m_traced, u"panel preview pdf %1"_s.arg(bytes.size()));
        return;
    }
    if (s.previewKind == QxPreviewKind::image) {
        // Decoding and smooth scaling are costly, so they run only when the bytes change.
        if (bytes != m_shownBytes) {
            m_shownBytes = bytes;
            const auto image = decodeImageCapped(bytes);
            // The width is 460 less both margins, which is 432. An image of 1600 by 800 becomes
            // 432 by 216. Small images are enlarged as well: 100 by 100 becomes 420 by 420.
            const QSize room(style::kWidth - 2 * style::kMargin, 420);
            // When decoding fails an empty pixmap is set, which clears the image shown before.
            m_image->setPixmap(
                image ? QPixmap::fromImage(image->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation))
                      : QPixmap());
        }
        m_content->setCurrentWidget(m_image);
        return;
    }
    // Reached when the kind is neither PDF nor image, including when no bytes have arrived and no
    // load is running.
    m_failed->setText(text.t(u"no_preview"_s));
    m_content->setCurrentWidget(m_failed);
}

// ---- Settings

QxSettingsView::QxSettingsView(QxPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"panelSettings"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kMargin + 2, 14, style::kMargin + 2, 14);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* back = new QxSymbolButton(u"chevron_left"_s, style::ink(), true, this);
    back->setObjectName(u"panelSettingsBack"_s);
    connect(back, &QAbstractButton::clicked, this, [this] { m_model.setShowSettings(false); });
    header->addWidget(back);
    m_title = style::label(this, style::kTitlePx, QFont::DemiBold, style::ink());
    header->addWidget(m_title, 1);
    layout->addLayout(header);

    // Row order is shared with the object names, the four handlers below and the titles and values
    // in refresh(); a row inserted in the middle has to be inserted in each of them.
    const QStringList symbols{u"command"_s, u"fingerprint"_s, u"power"_s, u"drive"_s};
    for (int i = 0; i < symbols.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setFixedWidth(22);
        icon->setPixmap(style::symbol(symbols[i], style::sky(), style::kSymbol));
        row->addWidget(icon);
        auto* title = style::label(this, style::kTextPx + 1, QFont::Normal, style::ink());
        row->addWidget(title, 1);
        auto* toggle = new QxSwitch(this);
        row->addWidget(toggle);
        layout->addLayout(row);
        m_rowTitles.append(title);
        m_switches.append(toggle);
        // The explanation belongs to the shortcut's switch and must be added now, before the next
        // row, to stand directly beneath it.
        if (i == 0) {
            m_hotKeyHelp = style::label(this, style::kSmallPx, QFont::Normal, style::muted(), true);
            m_hotKeyHelp->setObjectName(u"panelHotKeyHelp"_s);
            layout->addWidget(m_hotKeyHelp);
        }
    }
    m_switches[0]->setObjectName(u"panelHotKeySwitch"_s);
    m_switches[1]->setObjectName(u"panelProtectSwitch"_s);
    m_switches[2]->setObjectName(u"panelLoginSwitch"_s);
    m_switches[3]->setObjectName(u"panelOfflineSwitch"_s);
    // A click asks the model; the switch then shows what the model says, never its own guess.
    connect(m_switches[0], &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setHotKey(on);
        refresh();
    });
    connect(m_switches[1], &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setProtection(on);
        refresh();
    });
    connect(m_switches[2], &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setLogin(on);
        refresh();
    });
    connect(m_switches[3], &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setOffline(on);
        refresh();
    });
    m_offlineHelp = style::label(this, style::kSmallPx, QFont::Normal, style::muted(), true);
    layout->addWidget(m_offlineHelp);
    m_offlineStatus = style::label(this, style::kSmallPx, QFont::Medium, style::sky());
    m_offlineStatus->setObjectName(u"panelOfflineStatus"_s);
    layout->addWidget(m_offlineStatus);
    layout->addStretch();
    m_quit = new QxCapsuleButton(false, this);
    m_quit->setObjectName(u"panelQuit"_s);
    m_quit->setSymbol(u"power"_s);
    m_quit->setInk(style::error());
    connect(m_quit, &QAbstractButton::clicked, this, [this] { m_model.quit(); });
    layout->addWidget(m_quit, 0, Qt::AlignHCenter);
    refresh();
}

void QxSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The numbers are requested each time the page appears, since this widget can be built long
    // before it is seen and the stored counts may have moved on.
    m_model.refreshStats();
}

void QxSettingsView::refresh()
{
    const QxPanelState& s = m_model.state();
    const QxText text = m_model.text();
    m_title->setText(text.t(u"settings"_s));
    const QStringList titles{text.t(u"set.hotkey"_s), text.t(u"set.touchid"_s), text.t(u"set.login"_s),
                             text.t(u"set.offline"_s)};
    const std::vector<bool> values{s.hotKeyOn, s.protectionOn, s.loginOn, s.offlineOn};
    for (int i = 0; i < 4; ++i) {
        m_rowTitles[i]->setText(titles[i]);
        // Setting the state from code does not emit clicked, so this does not send the value back
        // to the model. It also puts a switch back when the model did not accept the change.
        m_switches[i]->setChecked(values[i]);
    }
    // The explanation is needed only when the shortcut cannot be had; the text is set either way.
    m_hotKeyHelp->setVisible(!m_model.hotKeyAvailable());
    m_hotKeyHelp->setText(text.t(u"set.hotkey_unavailable"_s));
    m_offlineHelp->setText(text.t(u"set.offline_help"_s));
    m_offlineStatus->setVisible(s.offlineOn);
    const QxOfflineStats& stats = s.offlineStats;
    traceOnce(m_traced,
              u"panel offline %1 records %2 files %3 pending %4 running %5"_s.arg(
                  s.offlineOn ? u"on"_s : u"off"_s, QString::number(stats.items), QString::number(stats.files),
                  QString::number(stats.pendingFiles), QString::number(int(stats.running))));
    // While a sync is running the counts are still moving, so a plain notice replaces them. The
    // line is hidden altogether when offline use is off, whatever the counts say.
    m_offlineStatus->setText(stats.running
                                 ? text.t(u"set.syncing"_s)
                                 : text.t(u"set.offline_stats"_s, {{u"records"_s, QString::number(stats.items)},
                                                                   {u"files"_s, QString::number(stats.files)},
                                                                   {u"size"_s, text.dataSize(stats.bytes)}}));
    m_quit->setText(text.t(u"quit"_s));
}

} // namespace kv::panel
