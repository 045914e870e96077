/*
 * Shows the saver's current folder as text, with one button that reveals it and one that changes
 * it. Clicks go to the FileSaver, and apply() reads the folder back from it whenever the folder,
 * the language or the theme signals a change. apply() stores the full caption in m_text, and
 * elide() derives the visible text from that, again each time the event filter sees the label
 * resized.
 */
#include "features/exports/ui/sync_folder_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "kit/controls/kit_style.h"
#include "kit/dialogs/alert_dialog.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/file_names.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {
constexpr int kLabelGap = 10;
} // namespace

SyncFolderControls::SyncFolderControls(Form form, QWidget* parent)
    : SyncFolderControls(form, FileSaver::instance(), parent)
{}

// The saver is held by reference, so it must outlive this widget.
SyncFolderControls::SyncFolderControls(Form form, FileSaver& saver, QWidget* parent)
    : QWidget(parent), m_saver(saver), m_form(form)
{
    m_folder = new QLabel(this);
    m_folder->setObjectName(u"syncFolderText"_s);
    m_folder->setTextFormat(Qt::PlainText);
    if (m_form == Form::labelled) {
        // With an ignored width hint, a long folder name cannot push the buttons out of the row;
        // the label takes what the layout leaves it, down to the minimum below.
        m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_folder->setMinimumWidth(40);
    }
    m_folder->installEventFilter(this);

    m_reveal = new QPushButton(QIcon::fromTheme(u"folder-open"_s), QString(), this);
    m_reveal->setObjectName(u"syncFolderReveal"_s);
    m_reveal->setCursor(Qt::PointingHandCursor);
    connect(m_reveal, &QPushButton::clicked, this, [this] { launch(m_saver.revealFolder(), u"reveal folder"_s); });

    m_change = new QPushButton(QIcon::fromTheme(u"folder-new"_s), QString(), this);
    m_change->setObjectName(u"syncFolderChange"_s);
    m_change->setCursor(Qt::PointingHandCursor);
    connect(m_change, &QPushButton::clicked, this, [this] {
        // The coroutine captures the saver and not the widget, so nothing after the wait touches a
        // widget that may be gone by then. The new caption arrives through the folder's change
        // signal.
        FileSaver* saver = &m_saver;
        launch(
            [saver]() -> QCoro::Task<void> {
                try {
                    co_await saver->changeSyncFolder();
                } catch (...) {
                    // A failed change leaves the folder as it was.
                }
            },
            u"change folder"_s);
    });

    if (m_form == Form::labelled) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kLabelGap);
        row->addWidget(m_folder, 1);
        row->addWidget(m_reveal);
        row->addWidget(m_change);
    } else {
        auto* wrap = new ActionsWrapLayout(this, 8);
        wrap->setLineAlignment(Qt::AlignLeft);
        wrap->addWidget(m_folder);
        wrap->addWidget(m_reveal);
        wrap->addWidget(m_change);
    }

    connect(&m_saver.folder, &NotifierBase::changed, this, &SyncFolderControls::apply);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &SyncFolderControls::apply);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &SyncFolderControls::apply);
    // The signals cover later changes only; this call fills in the first texts.
    apply();
}

void SyncFolderControls::elide()
{
    // The plain form wraps its items instead: its label keeps the whole text.
    const int width = m_form == Form::labelled ? m_folder->width() : 0;
    // A width of 0 stands for the plain form and for a label not laid out yet; both get the full
    // text. Cutting starts from m_text, so a label that grows again regains its lost characters.
    m_folder->setText(width > 0 ? QFontMetrics(m_folder->font()).elidedText(m_text, Qt::ElideRight, width) : m_text);
}

bool SyncFolderControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_folder && event->type() == QEvent::Resize)
        elide();
    return QWidget::eventFilter(watched, event);
}

void SyncFolderControls::apply()
{
    const std::optional<QString>& path = m_saver.folder.value();
    const auto label = folderLabel(path);
    QString text;
    if (label)
        text = label->container ? Strings::of(u"sync.container"_s) : label->name;
    if (m_form == Form::labelled && label)
        text = Strings::of(u"exports.folder_current"_s, {{u"folder"_s, text}});
    // m_text must be set before elide(), which reads it.
    m_text = text;
    elide();
    m_folder->setToolTip(path.value_or(QString()));
    setTextTone(m_folder, TextTone::muted);
    // The label depends on folderLabel() giving a result, the reveal button on a path being held.
    // The change button stays usable without either.
    m_folder->setVisible(label.has_value());
    m_reveal->setText(Strings::of(u"sync.reveal"_s));
    m_reveal->setEnabled(path.has_value());
    m_change->setText(Strings::of(u"sync.change"_s));
}

} // namespace kv
