#include "core/widgets/can.h"

#include "core/auth/session_cubit.h"
#include "core/widgets/app_scope.h"

#include <QVBoxLayout>

Can::Can(QStringList permissions, QWidget *child, QWidget *parent)
    : QWidget(parent), m_permissions(std::move(permissions)), m_child(child)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child)
        box->addWidget(child);
    followHolder<SessionCubit>(this, &AppScope::sessionCubit, [this](SessionCubit *session) {
        if (isVisible())
            m_shown = true;
        m_session = session;
        refresh();
    });
}

void Can::refresh()
{
    const auto *active = m_session ? std::get_if<SessionActive>(&m_session->state()) : nullptr;
    m_allowed = active && active->session.canAny(m_permissions);
    if (m_child)
        m_child->setVisible(m_allowed);
    // Not in the application's tree yet: stay an empty box until shown, then look again.
    if (!m_session && !m_shown)
        return;
    // Hidden, so a layout leaves no room (and no spacing) for it. A widget without a parent
    // is never shown here: that would open it as a window of its own.
    if (!m_allowed)
        hide();
    else if (parentWidget())
        show();
}
