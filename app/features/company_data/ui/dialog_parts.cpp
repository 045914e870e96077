/*
 * Supplies the column, text lines and Close action that the feature's dialogs are built from. The
 * two label builders return a new, named label that the caller still has to place in a layout,
 * while the Close button is already added to its dialog.
 */
#include "features/company_data/ui/dialog_parts.h"

#include <QPushButton>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/status_parts.h"
#include "kit/dialogs/alert_dialog.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

DialogColumn::DialogColumn(int width, QWidget* parent) : QWidget(parent), m_width(width)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The width is the one asked for, whatever the content would like; the height still comes from the
// layout.
QSize DialogColumn::sizeHint() const { return {m_width, QWidget::sizeHint().height()}; }

ToneLabel* dialogText(QWidget* parent, const QString& name, const QString& text, bool muted, const QFont& font)
{
    // The palette is read inside the function, at each call, so no colour is stored here.
    auto* label = new ToneLabel(muted ? std::function<QColor()>([] { return Palette::current().inkMuted(); })
                                      : std::function<QColor()>([] { return Palette::current().ink(); }),
                                parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

ToneLabel* outcomeLabel(QWidget* parent, const QString& name, bool success)
{
    auto* label = new ToneLabel(success ? &kit::successTone : &kit::errorTone, parent);
    label->setObjectName(name);
    QFont font = TextStyles::bodySmall();
    if (success)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // setText() does not undo this: a caller that bypasses showText() has to show the label
    // itself.
    label->hide();
    return label;
}

QPushButton* addCloseAction(AlertDialog* dialog)
{
    auto* close = new QPushButton;
    close->setObjectName(QStringLiteral("close"));
    setButtonVariant(close, ButtonVariant::Text);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QVariant()); });
    dialog->addAction(close);
    return close;
}

} // namespace kv
