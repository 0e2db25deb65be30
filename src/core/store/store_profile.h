#pragma once

#include "core/printing/print_templates.h"

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

class Session;

// One kind of business. The tenant's "business_type" picks the row; the whole application
// adapts its nouns, product-form features and starting templates to it.
struct StoreProfile
{
    QString key;
    QString icon; // Material icon name, rounded style
    QRgb color;
    QString nameAr, nameEn;
    QString descriptionAr, descriptionEn;
    QString itemAr, itemEn;
    QString itemsAr, itemsEn;
    bool colorsAndSizes = false;
    bool serials = false;
    bool expiry = false;
    bool weighed = false;
    bool services = false;
    ReceiptTemplate receiptTemplate = ReceiptTemplate::classic;
    LabelTemplate labelTemplate = LabelTemplate::standard;

    // "Add product" / "إضافة منتج"; callers pass ArabicCheck::isArabic of the current catalogue.
    QString add(bool arabic) const;
    QString edit(bool arabic) const;

    static const QList<StoreProfile> &all();
    // The row of a business type; "retail" for none or an unknown type.
    static const StoreProfile &of(const std::optional<QString> &businessType);
    // The profile of the signed-in store; "retail" when nobody is signed in.
    static const StoreProfile &of(const Session *session);

    static constexpr std::string_view kBusinessType = "business_type";
    // The category icon the hardware row shares with the "services" category.
    static constexpr const char *kServicesIcon = "handyman";
};
