#pragma once
// The time labels of the messenger, all in the user's time zone: a message's day (today,
// yesterday or its date) and hour, and the short label of a list row (the hour today, else
// day and month).
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kv::messenger {

class MessengerStamps {
public:
    MessengerStamps(QString zone, QLocale locale) : m_zone(std::move(zone)), m_locale(std::move(locale)) {}

    // Empty for a text that is no date and time.
    QString day(const QString& value, const QDateTime& now) const;
    QString time(const QString& value) const;
    QString stamp(const QString& value, const QDateTime& now) const;
    // A list row's label: "HH:mm" on the day of `now`, "dd/MM" before.
    QString when(const QString& value, const QDateTime& now) const;

private:
    QString m_zone;
    QLocale m_locale;
};

} // namespace kv::messenger
