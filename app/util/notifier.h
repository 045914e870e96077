#pragma once
// Shared state: a value and a signal that fires only when the value really changes.
//
// Templates cannot carry Q_OBJECT, so the signal lives on a small non-template base
// and listeners read the new value back from the notifier.
#include <QObject>

#include <utility>

namespace kv {

class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

template <typename T>
class Notifier : public NotifierBase {
public:
    explicit Notifier(T initial = T{}, QObject* parent = nullptr) : NotifierBase(parent), m_value(std::move(initial)) {}

    const T& value() const { return m_value; }

    // Emits changed() only when the new value differs from the current one.
    void set(T value)
    {
        if (m_value == value)
            return;
        m_value = std::move(value);
        Q_EMIT changed();
    }

    // Calls `fn` with the current value now and after every change, while `context` lives.
    template <typename Fn>
    QMetaObject::Connection listen(QObject* context, Fn&& fn)
    {
        fn(m_value);
        return connect(this, &NotifierBase::changed, context, [this, fn = std::forward<Fn>(fn)]() { fn(m_value); });
    }

private:
    T m_value;
};

} // namespace kv
