#pragma once
// Keeps the log lines written while it lives, so a test can check what went to the log
// rather than to the screen. One at a time; the previous handler is back afterwards.
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kvtest {

class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::keep)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line so far, as "category: text".
    QStringList all() const { return lines(); }
    bool contains(const QString& part) const
    {
        for (const QString& line : lines())
            if (line.contains(part))
                return true;
        return false;
    }
    void clear() { lines().clear(); }

private:
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        lines() << QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ") + text;
    }

    QtMessageHandler m_previous;
};

} // namespace kvtest
