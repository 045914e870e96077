/*
 * Builds the list of attachment sources and offers it to the messenger as a coroutine that yields
 * the chosen source or nothing. A tapped tile passes its string value to the callback, which
 * closes the sheet's route with it; the waiting coroutine then turns that string into the
 * messenger's enum. The strings in the table and those compared after the wait must therefore stay
 * the same.
 */
#include "mobile/ui/attach_sheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "features/messenger/logic/messenger_attach_entry.h"
#include "kit/controls/message_bar.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "mobile/ui/mobile_kit.h"
#include "shell/feature_registry.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::chrono::seconds kDeniedFor{4};

} // namespace

AttachSheet::AttachSheet(std::function<void(QString)> choose, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"mobileAttachSheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    struct Source {
        QString value;
        QStringView icon;
        QString key;
    };
    const Source sources[] = {
        {u"camera"_s, icon::photoCamera, u"mob.attach_camera"_s},
        {u"photos"_s, icon::photoLibrary, u"mob.attach_photos"_s},
        {u"files"_s, icon::attachFile, u"mob.attach_files"_s},
    };
    std::vector<QWidget*> rows;
    for (const Source& source : sources) {
        // Each tile holds its own copies of the callback and the value, since the constructor's
        // parameter and the table are gone by the time of a tap.
        auto* row = new MobileTile({.icon = source.icon.toString(),
                                    .title = Strings::of(source.key),
                                    .subtitle = {},
                                    .toggle = nullptr,
                                    .onTap = [choose, value = source.value] { choose(value); },
                                    .danger = false});
        row->setObjectName(u"mobileAttach_"_s + source.value);
        tracePlace(row, u"phone attach "_s + source.value);
        rows.push_back(row);
    }
    column->addWidget(new MobileCard(std::move(rows), 0, this));
}

void provideAttachSheet(FeatureRegistry& registry)
{
    // The lambda captures nothing, which matters for a coroutine: captures live in the lambda
    // object, not in the coroutine's frame, and could be gone after the wait.
    registry.provide(MessengerAttachEntry{
        .choose = [](QWidget* over) -> QCoro::Task<std::optional<MessengerAttachSource>> {
            // Guarded, because the widget may be destroyed while the sheet is open; the raw `over`
            // is not used after the wait.
            QPointer<QWidget> origin(over);
            QPointer<Navigator> nav(over ? Navigator::of(over) : nullptr);
            if (!nav)
                co_return std::nullopt;
            // Made before the sheet it closes: a tile closes its own route with its value.
            auto shown = std::make_shared<QPointer<QWidget>>();
            auto* sheet = new AttachSheet([nav, shown](QString value) {
                // Both are checked at tap time: the navigator or the sheet may have gone since the
                // tile was made.
                if (!nav || !*shown)
                    return;
                if (Route* route = nav->routeOf(*shown))
                    route->close(QVariant(value));
            });
            *shown = sheet;
            DialogOptions options;
            options.name = u"mobileAttachSheet"_s;
            const std::optional<QVariant> chosen = co_await nav->showSheet(sheet, options);
            // A sheet that ends without a string counts as no choice. A vanished origin does too,
            // since the message below needs it.
            if (!origin || !chosen || chosen->typeId() != QMetaType::QString)
                co_return std::nullopt;
            const QString value = chosen->toString();
            if (value == u"photos"_s)
                co_return MessengerAttachSource::photos;
            // Whatever is neither photos nor files goes on to the refusal below, so a new source
            // in the table needs its own branch before it.
            if (value == u"files"_s)
                co_return MessengerAttachSource::files;
            // No camera interface is among this desktop's libraries: the user hears what the
            // phone says when its camera is not allowed, and the log says why.
            qCInfo(lcUi).noquote() << "phone attach: camera refused, no camera interface on this desktop";
            MessageBar::show(origin, Strings::of(u"mob.attach_denied"_s), kErrorBarColour, kDeniedFor);
            co_return std::nullopt;
        }});
}

} // namespace kv
