/*
 * Builds the card for scale barcodes: a help line above a row with the prefix field and the weight
 * or price choice. The caller makes the prefix field and reads it itself, while a change of mode
 * goes out through the callback. The texts are set once, so another language needs a new card.
 */
#include "features/settings/ui/store/scale_settings.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_field.h"
#include "core/widgets/context.h"
#include "core/widgets/field_row.h"
#include "core/widgets/section_card.h"
#include "core/widgets/segmented_choice.h"
#include "features/settings/data/store_profile_form.h"
#include "features/settings/ui/store/texts.h"

#include <QLabel>
#include <QVBoxLayout>

ScaleSettings::ScaleSettings(AppField *prefix, const QString &mode, std::function<void(const QString &)> onMode,
                             const AppLocalizations &l10n, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scaleSettings"));
    const SettingsStoreTexts texts(l10n);
    m_help = new QLabel(texts.scaleHelp());
    m_help->setWordWrap(true);
    m_help->setFont(AppText::font(12));
    m_help->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    // The values of the choices are the form's own mode keys, so the callback receives text that
    // can be stored as it is.
    m_mode = new SegmentedChoice({{QString::fromLatin1(StoreProfileForm::kWeightMode), texts.labelWeight(), AppIcons::scale},
                                  {QString::fromLatin1(StoreProfileForm::kPriceMode), texts.labelPrice(), AppIcons::payments}},
                                 mode);
    m_mode->setObjectName(QStringLiteral("scaleMode"));
    // The callback moves into the connection and lasts as long as the card; an empty one is
    // allowed.
    connect(m_mode, &SegmentedChoice::chosen, this, [onMode = std::move(onMode)](const QString &value) {
        if (onMode)
            onMode(value);
    });
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_help);
    column->addWidget(new FieldRow({prefix, m_mode}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SectionCard(texts.scaleBarcodes(), body));
}
