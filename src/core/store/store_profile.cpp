/*
 * Describes kinds of business as rows of a fixed table and picks the row for a given type or
 * session. The table is built on the first call of all(), and lookups hand out references into it,
 * which stay valid for the rest of the run. The session lookup only extracts the type from the
 * tenant and leaves the choice, with its fallback to retail, to the lookup by type.
 */
#include "core/store/store_profile.h"

#include "core/auth/session.h"

QString StoreProfile::add(bool arabic) const
{
    // Lower-casing fits the English noun into the phrase: "Style" gives "Add style". The Arabic
    // noun is joined as it stands.
    return arabic ? QStringLiteral("إضافة ") + itemAr : QStringLiteral("Add ") + itemEn.toLower();
}

QString StoreProfile::edit(bool arabic) const
{
    return arabic ? QStringLiteral("تعديل ") + itemAr : QStringLiteral("Edit ") + itemEn.toLower();
}

namespace {

// The texts are all plain char pointers, and English comes before Arabic here while the struct
// declares Arabic first; a swapped pair would compile and show the wrong language. Feature flags
// are not passed: they start false and buildTable sets them on the added row.
StoreProfile row(const char *key, const char *icon, QRgb color, const char *nameEn, const char *nameAr,
                 const char *descEn, const char *descAr, const char *itemEn, const char *itemsEn,
                 const char *itemAr, const char *itemsAr, ReceiptTemplate receipt, LabelTemplate label)
{
    StoreProfile p;
    p.key = QString::fromUtf8(key);
    p.icon = QString::fromUtf8(icon);
    // Laid out as 0xAARRGGBB: 0xFFDB2777 is opaque, with red 0xDB, green 0x27 and blue 0x77.
    p.color = color;
    p.nameEn = QString::fromUtf8(nameEn);
    p.nameAr = QString::fromUtf8(nameAr);
    p.descriptionEn = QString::fromUtf8(descEn);
    p.descriptionAr = QString::fromUtf8(descAr);
    p.itemEn = QString::fromUtf8(itemEn);
    p.itemsEn = QString::fromUtf8(itemsEn);
    p.itemAr = QString::fromUtf8(itemAr);
    p.itemsAr = QString::fromUtf8(itemsAr);
    p.receiptTemplate = receipt;
    p.labelTemplate = label;
    return p;
}

QList<StoreProfile> buildTable()
{
    using R = ReceiptTemplate;
    using L = LabelTemplate;
    QList<StoreProfile> t;
    // The reference is used only until the next row is added, since growing the list can move its
    // rows and leave older references dangling.
    auto &clothing = t.emplace_back(row("clothing", "checkroom", 0xFFDB2777, "Clothing & shoes", "ملابس وأحذية",
        "Styles with colours & sizes, a quantity for each, a barcode sticker per piece",
        "موديلات بألوان ومقاسات وكمية لكل واحد، وملصق باركود لكل قطعة",
        "Style", "Styles", "موديل", "الموديلات", R::elegant, L::standard));
    clothing.colorsAndSizes = true;
    // Must stay the second row: of() falls back to index 1.
    auto &retail = t.emplace_back(row("retail", "storefront", 0xFF2563EB, "General store", "محل تجاري عام",
        "Mixed goods and services, simple and fast", "منتجات متنوعة وخدمات، بسيط وسريع",
        "Product", "Products", "منتج", "المنتجات", R::classic, L::standard));
    retail.weighed = retail.services = true;
    auto &electronics = t.emplace_back(row("electronics", "devices", 0xFF7C3AED, "Phones & computers", "موبايلات وكمبيوتر",
        "Serial / IMEI per device, repair services, warranty", "سيريال / IMEI لكل جهاز، خدمات الصيانة، ضمان",
        "Product", "Products", "منتج", "المنتجات", R::classic, L::standard));
    electronics.serials = electronics.services = true;
    auto &grocery = t.emplace_back(row("grocery", "shopping_basket", 0xFF16A34A, "Supermarket / grocery", "سوبر ماركت / بقالة",
        "Weighed goods, expiry dates, packs and credit customers", "موازين، تواريخ صلاحية، تعبئات وعملاء آجل",
        "Item", "Items", "صنف", "الأصناف", R::compact, L::price));
    grocery.expiry = grocery.weighed = true;
    auto &pharmacy = t.emplace_back(row("pharmacy", "local_pharmacy", 0xFF0891B2, "Pharmacy", "صيدلية ومستحضرات",
        "Batches with expiry dates and early warnings", "تشغيلات بتواريخ صلاحية وتنبيه قبل الانتهاء",
        "Medicine", "Medicines", "دواء", "الأدوية", R::compact, L::standard));
    pharmacy.expiry = true;
    auto &cosmetics = t.emplace_back(row("cosmetics", "spa", 0xFFE11D48, "Cosmetics & perfume", "مستحضرات تجميل وعطور",
        "Brands, sizes and expiry dates", "ماركات وأحجام وتواريخ صلاحية",
        "Product", "Products", "منتج", "المنتجات", R::elegant, L::standard));
    cosmetics.colorsAndSizes = cosmetics.expiry = true;
    auto &hardware = t.emplace_back(row("hardware", StoreProfile::kServicesIcon, 0xFFD97706, "Hardware & home", "أدوات منزلية وعِدد",
        "Many items in different units, with suppliers", "أصناف كتير بوحدات مختلفة وموردين",
        "Item", "Items", "صنف", "الأصناف", R::classic, L::standard));
    hardware.weighed = true;
    auto &bookstore = t.emplace_back(row("bookstore", "menu_book", 0xFF0D9488, "Bookstore & stationery", "مكتبة وأدوات مكتبية",
        "Books, stationery, copy and print services", "كتب وأدوات مكتبية وخدمات تصوير وطباعة",
        "Item", "Items", "صنف", "الأصناف", R::classic, L::standard));
    bookstore.services = true;
    auto &restaurant = t.emplace_back(row("restaurant", "restaurant", 0xFFEA580C, "Restaurant & café", "مطعم وكافيه",
        "Meals, drinks and ingredients", "وجبات ومشروبات وخامات",
        "Dish", "Dishes", "وجبة", "الوجبات", R::compact, L::standard));
    restaurant.services = true;
    // Same flags and templates as retail, but a stored "other" matches this row and so keeps its
    // own names, icon and colour.
    auto &other = t.emplace_back(row("other", "category", 0xFF64748B, "Something else", "نشاط تاني",
        "General settings that fit any business", "إعدادات عامة تناسب أي نشاط",
        "Product", "Products", "منتج", "المنتجات", R::classic, L::standard));
    other.weighed = other.services = true;
    return t;
}

} // namespace

const QList<StoreProfile> &StoreProfile::all()
{
    static const QList<StoreProfile> table = buildTable();
    return table;
}

const StoreProfile &StoreProfile::of(const std::optional<QString> &businessType)
{
    const QList<StoreProfile> &table = all();
    // The match is exact and case-sensitive: "grocery" finds its row, while "Grocery" runs through
    // the table and ends at the fallback.
    if (businessType)
        for (const StoreProfile &p : table)
            if (p.key == *businessType)
                return p;
    return table[1]; // retail
}

const StoreProfile &StoreProfile::of(const Session *session)
{
    if (!session)
        return of(std::nullopt);
    // Kept in a local because the type pointer leads into it and is still read on the return line.
    const json::object tenant = session->tenant();
    const json::value *type = Json::find(tenant, kBusinessType);
    // A missing type, or one that is not a string, such as a number, becomes nullopt and so gives
    // retail; get_string runs only once is_string has confirmed the kind.
    return of(type && type->is_string() ? std::optional<QString>(Json::qstr(type->get_string())) : std::nullopt);
}
