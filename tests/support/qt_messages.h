#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt warning (and worse) printed while it lives, in place of printing them; the
// previous handler is back afterwards. One at a time.
class QtWarnings
{
public:
    QtWarnings() : m_previous(qInstallMessageHandler(&QtWarnings::collect)) { s_current = this; }
    ~QtWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    const QStringList &all() const { return m_messages; }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtDebugMsg || type == QtInfoMsg) {
            if (s_current && s_current->m_previous)
                s_current->m_previous(type, context, message);
            return;
        }
        // The offscreen platform's notes on window calls it cannot carry out: not ours.
        if (message.startsWith(QLatin1String("This plugin does not support")))
            return;
        if (s_current)
            s_current->m_messages << message;
    }

    inline static QtWarnings *s_current = nullptr;
    QtMessageHandler m_previous;
    QStringList m_messages;
};
