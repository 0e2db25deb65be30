#include "fake_server.h"
#include "routes.h"

#include <map>

namespace FakeApi {

namespace {

// What a new store of each kind is offered to start its catalogue with. Each list holds one
// name the demo store already has and one name twice, as the real service's lists can; the
// client must cope with both.
const std::map<QString, std::vector<const char *>> &starterCategories()
{
    static const std::map<QString, std::vector<const char *>> lists{
        {QStringLiteral("retail"), {"مشروبات", "منتجات ورقية", "أدوات منزلية", "هدايا", "أدوات منزلية"}},
        {QStringLiteral("grocery"), {"مشروبات", "معلبات", "توابل", "زيوت وسمن", "معلبات"}},
        {QStringLiteral("pharmacy"), {"عناية شخصية", "أدوية", "فيتامينات", "مستلزمات طبية", "أدوية"}},
        {QStringLiteral("clothing"), {"ملابس", "رجالي", "حريمي", "أطفال", "أحذية", "أطفال"}},
        {QStringLiteral("electronics"), {"Services", "موبايلات", "إكسسوارات", "شواحن", "إكسسوارات"}},
        {QStringLiteral("cosmetics"), {"عناية شخصية", "مكياج", "عطور", "عناية بالشعر", "عطور"}},
        {QStringLiteral("hardware"), {"منظفات", "عدد يدوية", "كهرباء", "سباكة", "كهرباء"}},
        {QStringLiteral("bookstore"), {"أدوات مكتبية", "كتب", "كشاكيل", "ألوان", "كتب"}},
        {QStringLiteral("restaurant"), {"مشروبات", "وجبات", "ساندوتشات", "حلويات", "وجبات"}},
    };
    return lists;
}

Response onboardingStarter(const Request &request, State &)
{
    const QString type = request.queryValue(QStringLiteral("type")).value_or(QString());
    const auto &lists = starterCategories();
    auto found = lists.find(type);
    // A kind the list does not know gets the general store's start.
    if (found == lists.end())
        found = lists.find(QStringLiteral("retail"));
    json::array items;
    for (const char *name : found->second)
        items.push_back(json::object{{"category", name}});
    return Response::ok(json::value(std::move(items)));
}

} // namespace

void installOnboardingRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/onboarding/starter"), onboardingStarter);
}

} // namespace FakeApi
