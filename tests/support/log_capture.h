#pragma once
// Keeps the log lines written while it lives, so a test can check what went to the log
// rather than to the screen. One at a time; the previous handler is back afterwards. Lines
// may come from the store's and the network's threads too, hence the lock.
#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kvtest {

class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::keep)) { clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line so far, as "category: text".
    QStringList all() const
    {
        QMutexLocker locker(&mutex());
        return lines();
    }
    bool contains(const QString& part) const
    {
        for (const QString& line : all())
            if (line.contains(part))
                return true;
        return false;
    }
    void clear()
    {
        QMutexLocker locker(&mutex());
        lines().clear();
    }

private:
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        QMutexLocker locker(&mutex());
        lines() << QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ") + text;
    }

    QtMessageHandler m_previous;
};

// A LogCapture with every one of the program's own categories ("kv.") speaking at the debug
// level while it lives, so that what any part of it writes in a debug run is read too. Qt's
// categories stay as they are: their debug lines (the accessibility cache names every label's
// text) are no output of the program's unless someone asks Qt for them.
class AllDebugOutput {
public:
    AllDebugOutput() { QLoggingCategory::setFilterRules(QStringLiteral("kv.*.debug=true\nkv.*.info=true")); }
    ~AllDebugOutput() { QLoggingCategory::setFilterRules(QString()); }
    AllDebugOutput(const AllDebugOutput&) = delete;
    AllDebugOutput& operator=(const AllDebugOutput&) = delete;

    LogCapture log;
};

} // namespace kvtest
