#include "app/tavlino_app.h"

#include "app/router/app_redirect.h"
#include "app/router/app_router.h"
#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/l10n/locale_cubit.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_theme.h"
#include "core/theme/motion.h"
#include "core/utils/watch.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "features/inventory/ui/stock_document_page.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// Qt's own catalogue of its controls' texts (the buttons of standard widgets, context menus).
constexpr const char *kStockTextsName = "qtbase";

// A picture of the window as it was, laid over it and faded out, so that a change between the
// English and the Arabic look eases in instead of snapping. It takes no input and removes
// itself when the fade ends.
class ThemeFade final : public QWidget
{
public:
    ThemeFade(QPixmap before, QWidget *over)
        : QWidget(over), m_before(std::move(before)), m_motion(new Motion(TavlinoApp::kThemeFadeMs, this))
    {
        setObjectName(QStringLiteral("themeFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->rect());
        connect(m_motion, &Motion::changed, this, qOverload<>(&QWidget::update));
        connect(m_motion, &Motion::finished, this, &QObject::deleteLater);
        raise();
        show();
        m_motion->forward();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(1.0 - m_motion->value());
        painter.drawPixmap(rect(), m_before);
    }

private:
    QPixmap m_before;
    Motion *m_motion;
};

} // namespace

TavlinoApp::TavlinoApp(AppServices &services, Connectivity &connectivity, QWidget *parent, ShellFactory shell)
    : QWidget(parent),
      m_services(services),
      m_locale(new LocaleCubit(*services.db, *services.api, this)),
      m_session(new SessionCubit(AuthRepository(*services.api), *services.api, *services.secureStore, *services.db, this)),
      m_sync(new SyncCubit(*services.sync, connectivity, *services.clock, this)),
      m_scope(new AppScope(this, &services, m_session, m_sync, m_locale)),
      m_router(buildRouter(*m_scope, this, std::move(shell))),
      m_stockTexts(new QTranslator(this))
{
    setObjectName(QStringLiteral("tavlinoApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router->view());

    // Only the states emitted from now on: the holder's first state is no news.
    connect(m_session, &CubitBase::changed, this, &TavlinoApp::onSession);
    connect(services.api.get(), &ApiClient::reachedServer, m_sync, &SyncCubit::noteReachable);
    watch(m_locale, this, &TavlinoApp::onLocale);
    m_router->go(Paths::of(Paths::kRoot));

    // The saved language first, so that the session's background refresh already asks the
    // server for texts in it.
    Uncaught::detach([](QPointer<TavlinoApp> self) -> QCoro::Task<> {
        co_await self->m_locale->load();
        if (self)
            Uncaught::detach(self->m_session->restore());
    }(this));
}

TavlinoApp::~TavlinoApp()
{
    m_session->close();
    m_sync->close();
    m_locale->close();
}

void TavlinoApp::onSession()
{
    // No filter: every activation (sign-in, refresh, branch or cashier switch, the end of
    // onboarding) syncs at once; a sync already running makes the new one return at once,
    // unless it was begun for another user or store (an older generation): that one is dropped
    // and the new session syncs at once.
    if (const auto *active = std::get_if<SessionActive>(&m_session->state())) {
        const quint64 generation = m_session->generation();
        if (m_syncGeneration != generation)
            m_sync->stop();
        m_syncGeneration = generation;
        m_sync->start();
        // A stock document whose answer a stop cut off: the user learns what the service holds
        // before entering it again. One settling at a time; a later activation tries again when
        // the service could not be asked.
        if (!m_settlingStock) {
            m_settlingStock = true;
            Uncaught::detach([](QPointer<TavlinoApp> self, Session session) -> QCoro::Task<> {
                const auto settled = qScopeGuard([self] {
                    if (self)
                        self->m_settlingStock = false;
                });
                QCoro::Task<> settling =
                    settleStockDocumentInFlight(self->m_router->view(), self->m_services, std::move(session));
                co_await std::move(settling);
            }(this, active->session));
        }
    } else {
        m_syncGeneration.reset();
        m_sync->stop();
    }
}

void TavlinoApp::onLocale()
{
    const QLocale locale = m_locale->state();
    const bool english = locale.language() == QLocale::English;
    // A move between the English and the Arabic look eases in; the first language is no move.
    QWidget *top = window();
    const bool moved = m_english && *m_english != english && top && top->isVisible() && !top->size().isEmpty();
    m_english = english;
    QPixmap before = moved ? top->grab() : QPixmap();
    // Applying a theme re-styles every widget of the window; the entry already applied the
    // default language's before the window showed, so only a real change is applied.
    const ThemeData theme = AppTheme::light(english);
    if (qApp->styleSheet() != theme.styleSheet || QApplication::font() != theme.font)
        AppTheme::apply(english);
    // The holder tells its first state and then the saved one, the same language on every start
    // that keeps the default: Qt's catalogue is read again only for a language it is not in.
    if (m_stockTextsLocale != locale) {
        m_stockTextsLocale = locale;
        QCoreApplication::removeTranslator(m_stockTexts);
        if (m_stockTexts->load(locale, QString::fromLatin1(kStockTextsName), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(m_stockTexts);
    }
    applyLanguage(window(), locale);
    if (moved) {
        for (QWidget *old : top->findChildren<QWidget *>(QStringLiteral("themeFade"), Qt::FindDirectChildrenOnly))
            delete old;
        new ThemeFade(std::move(before), top);
    }
}
