#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

// Icons are glyphs of the built-in round icon font, named as the font names them. Add the
// code points a screen needs here, so every icon is spelt once.
namespace AppIcons {

inline constexpr char16_t checkCircle = 0xE86C;
inline constexpr char16_t error = 0xE000;
inline constexpr char16_t errorOutline = 0xE001;
inline constexpr char16_t arrowForward = 0xE5C8;
inline constexpr char16_t arrowBack = 0xE5C4;
inline constexpr char16_t close = 0xE5CD;
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t keyboard = 0xE312;
inline constexpr char16_t refresh = 0xE5D5;
inline constexpr char16_t openInNew = 0xE89E;
inline constexpr char16_t wifiOff = 0xE648;
inline constexpr char16_t article = 0xEF42;
inline constexpr char16_t chevronLeft = 0xE5CB;
inline constexpr char16_t chevronRight = 0xE5CC;
inline constexpr char16_t inventory = 0xE1A1;
inline constexpr char16_t receipt = 0xE8B0;
inline constexpr char16_t undo = 0xE166;
inline constexpr char16_t print = 0xE8AD;
inline constexpr char16_t inbox = 0xE156;
inline constexpr char16_t people = 0xE7FB;
inline constexpr char16_t settings = 0xE8B8;
inline constexpr char16_t payments = 0xEF63;
inline constexpr char16_t trendingUp = 0xE8E5;
inline constexpr char16_t save = 0xE161;
inline constexpr char16_t add = 0xE145;
inline constexpr char16_t person = 0xE7FD;
inline constexpr char16_t storefront = 0xEA12;
inline constexpr char16_t visibility = 0xE8F4;
inline constexpr char16_t badge = 0xEA67;
inline constexpr char16_t history = 0xE889;
inline constexpr char16_t alternateEmail = 0xE0E6;
inline constexpr char16_t lock = 0xE897;
inline constexpr char16_t lockReset = 0xEADE;
inline constexpr char16_t visibilityOff = 0xE8F5;
inline constexpr char16_t login = 0xEA77;
inline constexpr char16_t phone = 0xE0CD;
inline constexpr char16_t rocketLaunch = 0xEB9B;
inline constexpr char16_t pin = 0xF045;
inline constexpr char16_t radioChecked = 0xE837;
inline constexpr char16_t radioUnchecked = 0xE836;
inline constexpr char16_t qrScanner = 0xF206;
inline constexpr char16_t star = 0xE838;
inline constexpr char16_t apps = 0xE5C3;
inline constexpr char16_t category = 0xE574;
inline constexpr char16_t removeShoppingCart = 0xE928;
inline constexpr char16_t shoppingBasket = 0xE8CB;
inline constexpr char16_t shoppingCart = 0xE8CC;
inline constexpr char16_t searchOff = 0xEA76;
inline constexpr char16_t remove = 0xE15B;
inline constexpr char16_t deleteOutline = 0xE92E;
inline constexpr char16_t priorityHigh = 0xE645;
inline constexpr char16_t scale = 0xEB5F;

// The code point of a glyph stored by its name (a category's icon); 0 for a name not known here.
char16_t named(QStringView name);
inline constexpr char16_t addCircle = 0xE147;
inline constexpr char16_t deleteBin = 0xE872; // "delete" is a C++ keyword
inline constexpr char16_t cancel = 0xE5C9;
inline constexpr char16_t gppBad = 0xF012;
inline constexpr char16_t pointOfSale = 0xF17E;
inline constexpr char16_t lockClock = 0xEF57;
inline constexpr char16_t edit = 0xE3C9;
inline constexpr char16_t cloudDone = 0xE2BF;
inline constexpr char16_t cloudOff = 0xE2C1;
inline constexpr char16_t sync = 0xE627;
inline constexpr char16_t schedule = 0xE8B5;
inline constexpr char16_t pause = 0xE034;
inline constexpr char16_t done = 0xE876;
inline constexpr char16_t supportAgent = 0xF0E2;
inline constexpr char16_t qrCode = 0xEF6B;
inline constexpr char16_t receiptLong = 0xEF6E;
inline constexpr char16_t adminPanelSettings = 0xEF3D;
inline constexpr char16_t logout = 0xE9BA;
inline constexpr char16_t store = 0xE8D1;
inline constexpr char16_t expandMore = 0xE5CF;
inline constexpr char16_t tag = 0xE9EF;
inline constexpr char16_t discount = 0xEBC9;
inline constexpr char16_t notes = 0xE26C;
inline constexpr char16_t localShipping = 0xE558;
inline constexpr char16_t addAPhoto = 0xE439;
inline constexpr char16_t sell = 0xF05B;
inline constexpr char16_t straighten = 0xE41C;
inline constexpr char16_t dashboard = 0xE871;
inline constexpr char16_t calendarMonth = 0xEBCC;
inline constexpr char16_t eventBusy = 0xE615;
inline constexpr char16_t callReceived = 0xE0B5;
inline constexpr char16_t callMade = 0xE0B2;
inline constexpr char16_t addBox = 0xE146;
inline constexpr char16_t requestQuote = 0xF1B6;
inline constexpr char16_t wallet = 0xE850;
inline constexpr char16_t insights = 0xF092;
inline constexpr char16_t autoAwesome = 0xE65F;
inline constexpr char16_t send = 0xE163;
inline constexpr char16_t tableView = 0xF1BE;
inline constexpr char16_t warning = 0xE002;
inline constexpr char16_t savings = 0xE2EB;
inline constexpr char16_t moreVert = 0xE5D4;
inline constexpr char16_t sort = 0xE164;
inline constexpr char16_t uploadFile = 0xE9FC;
inline constexpr char16_t fileDownload = 0xE2C4;
inline constexpr char16_t homeWork = 0xEA09;
inline constexpr char16_t warehouse = 0xEBB8;
inline constexpr char16_t addBusiness = 0xE729;
inline constexpr char16_t cleaningServices = 0xF0FF;

// The icon font at `px` logical pixels.
QFont font(qreal px);

// A glyph as an icon that stays sharp at any size and pixel ratio.
QIcon icon(char16_t glyph, const QColor &color);
// A glyph by the name the font gives it ("restaurant"), for icon names that come as data
// (category icons).
QIcon named(const QString &name, const QColor &color);

QPixmap pixmap(char16_t glyph, int px, const QColor &color, qreal devicePixelRatio = 1.0);

// Arrows and chevrons are named as they point on a left-to-right line: `arrowForward` points
// right. On a right-to-left line the same meaning points left, so the glyph drawn there is
// the other one; every other glyph is drawn as it is. Icons never turn by themselves (see
// `icon`): a widget that shows a glyph with a meaning along the line draws this one, for its
// own direction, and draws it again when its direction changes.
char16_t alongLine(char16_t glyph, Qt::LayoutDirection direction);

} // namespace AppIcons
