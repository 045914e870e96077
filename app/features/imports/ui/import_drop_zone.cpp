#include "features/imports/ui/import_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

#include "features/imports/logic/import_drop_rules.h"
#include "kit/controls/message_bar.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

ImportDropZone::ImportDropZone(QWidget* target, std::function<void(const QStringList&)> onFiles)
    : QObject(target), m_target(target), m_onFiles(std::move(onFiles))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    m_overlay = new QWidget(target);
    m_overlay->setObjectName(u"importDropOverlay"_s);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_overlay);
    column->addStretch(1);
    auto* tile = new QLabel(m_overlay);
    tile->setObjectName(u"importDropTile"_s);
    tile->setFixedSize(72, 72);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(makeIcon(icon::download, QColor(Qt::white)).pixmap(36, 36));
    tile->setStyleSheet(u"#importDropTile { border-radius: 20px; background: qlineargradient(x1: 0, y1: 0, x2: 1, "
                        "y2: 1, stop: 0 #38BDF8, stop: 1 #7C3AED); }"_s);
    column->addWidget(tile, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* title = new QLabel(Strings::of(u"imports.drop_title"_s), m_overlay);
    title->setObjectName(u"importDropTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    // Theme fonts may be sized in pixels, where the point size reads -1.
    if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() * 8 / 5);
    else
        big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    auto* subtitle = new QLabel(Strings::of(u"imports.drop_subtitle"_s), m_overlay);
    subtitle->setObjectName(u"importDropSubtitle"_s);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(6);
    column->addWidget(subtitle);
    column->addStretch(1);
    m_overlay->hide();
}

void ImportDropZone::showOverlay(bool shown)
{
    if (!m_target)
        return;
    if (shown) {
        // Coloured from the palette in force when the drag starts, so a change of theme shows.
        const Palette& pal = ThemeHub::instance().palette();
        QColor veil = pal.background();
        veil.setAlphaF(0.88);
        m_overlay->setStyleSheet(
            u"#importDropOverlay { background: %1; border: 2px dashed %2; border-radius: 16px; }"
            " #importDropTitle { color: %3; } #importDropSubtitle { color: %4; }"_s.arg(
                veil.name(QColor::HexArgb), pal.accent().name(), pal.ink().name(), pal.inkMuted().name()));
        m_overlay->setGeometry(m_target->rect().adjusted(14, 14, -14, -14));
        m_overlay->raise();
    }
    m_overlay->setVisible(shown);
}

bool ImportDropZone::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!e->mimeData()->hasUrls())
            return false;
        e->acceptProposedAction();
        showOverlay(true);
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!e->mimeData()->hasUrls())
            return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        showOverlay(false);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        showOverlay(false);
        if (!e->mimeData()->hasUrls())
            return false;
        e->acceptProposedAction();
        const DroppedFiles split = splitDroppedUrls(e->mimeData()->urls());
        qCDebug(lcUi).noquote() << "imports drop accepted" << split.accepted.size() << "refused" << split.refused;
        if (split.refused > 0)
            MessageBar::show(
                m_target, Strings::of(u"imports.unsupported_files"_s, {{u"count"_s, QString::number(split.refused)}}),
                QColor(0xB4, 0x53, 0x09), std::chrono::seconds(6));
        if (!split.accepted.isEmpty() && m_onFiles)
            m_onFiles(split.accepted);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kv
