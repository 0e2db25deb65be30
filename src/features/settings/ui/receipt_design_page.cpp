#include "features/settings/ui/receipt_design_page.h"

#include "core/auth/session_cubit.h"
#include "core/theme/app_icons.h"
#include "core/utils/clock.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "features/settings/data/receipt_settings.h"
#include "features/settings/data/settings_saver.h"
#include "features/settings/ui/print/texts.h"
#include "features/settings/ui/receipt_designer.h"
#include "features/settings/ui/store/store_page_frame.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

ReceiptDesignPage::ReceiptDesignPage(ApiClient &api, SessionCubit &sessions, std::shared_ptr<Clock> clock,
                                     QWidget *parent)
    : QWidget(parent), m_api(api), m_sessions(sessions), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("receiptDesignPage"));
    if (const std::optional<Session> session = sessions.session())
        m_options = ReceiptOptions::of(*session);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    build();
}

ReceiptDesignPage::~ReceiptDesignPage()
{
    // The designer's typing delay runs on the clock this page holds, and members go before
    // the children: the children go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void ReceiptDesignPage::build()
{
    // A designer made again takes its fields from the options: what was typed goes there first.
    if (m_designer)
        m_designer->flush();
    m_language = l10nOf(this).language();
    const SettingsPrintTexts texts(l10nOf(this));
    // Made inside the page, so the designer speaks the page's language from its first build.
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    m_designer = new ReceiptDesigner(
        m_options,
        [this](const ReceiptOptions &options) {
            m_options = options;
            if (m_designer)
                m_designer->setOptions(options);
        },
        kDesignerHeight, m_clock.get(), content);
    column->addWidget(m_designer);
    column->addStretch(1);

    AsyncButton::Params save;
    save.label = texts.save();
    save.icon = AppIcons::save;
    save.onPressed = [this] { return this->save(); };
    m_save = new AsyncButton(std::move(save));
    ScriptName::set(m_save, QStringLiteral("receiptDesignSave"));
    replaceStorePageFrame(m_root, m_frame,
                          storePageFrame(texts.receiptDesignTitle(), AppIcons::receiptLong, content, kMaxWidth, m_save));
}

QCoro::Task<> ReceiptDesignPage::save()
{
    // Typing still inside its delay is part of what the owner sees on screen.
    if (m_designer)
        m_designer->flush();
    const QPointer<ReceiptDesignPage> self(this);
    co_await saveStoreSettings(this, m_api, m_sessions, receiptSettings(m_options));
    if (Layers::isClosed(self))
        co_return;
    toast(this, SettingsPrintTexts(l10nOf(this)).saved());
}
