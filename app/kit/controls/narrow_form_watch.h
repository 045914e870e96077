#pragma once
// Tells a view when it crosses from its wide form to its narrow form or back. The view names
// what narrow means to it (a phone-sized window, compact lists, its own width); on every resize
// and every show of the view the watch asks again and, only when the answer differs from the
// last one, hands the new answer to the view.
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace kv {

class NarrowFormWatch : public QObject {
    Q_OBJECT
public:
    using Narrow = std::function<bool(const QWidget*)>;
    using Changed = std::function<void(bool narrow)>;
    struct Options {
        // The form the view is in before the first answer; none: asked when the watch is made.
        std::optional<bool> start;
        // Off: a resize counts only once the view is shown (before it the view has no window
        // of its own size yet); the show asks all the same.
        bool whileHidden = true;
    };

    // Owned by `view`, which it watches.
    NarrowFormWatch(QWidget* view, Narrow narrow, Changed changed, Options options);
    NarrowFormWatch(QWidget* view, Narrow narrow, Changed changed)
        : NarrowFormWatch(view, std::move(narrow), std::move(changed), Options{})
    {
    }

    // The form as last told (or as it started).
    bool narrow() const { return m_narrow; }
    // Asks now, and tells the view when the form changed.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_view = nullptr;
    Narrow m_ask;
    Changed m_changed;
    bool m_whileHidden = true;
    bool m_narrow = false;
};

} // namespace kv
