/*
 * Answers the base for every point with the same delay and the text as it reads at that moment.
 */
#include "kit/controls/delayed_tip.h"

namespace kv {

DelayedTip::DelayedTip(QWidget* owner, std::chrono::milliseconds delay, std::function<QString()> text)
    : HoverTip(owner,
               [this, delay](QPoint) -> std::optional<Tip> {
                   return Tip{this->text(), delay};
               },
               Follow::enterOnly),
      m_text(std::move(text))
{
    timer().setInterval(delay);
}

} // namespace kv
