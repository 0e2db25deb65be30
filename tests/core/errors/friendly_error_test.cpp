/*
 * Checks how a caught failure becomes words. Each error is wrapped in a std::exception_ptr and
 * handed to friendlyError with a set of translations, which must give the exact sentence a user
 * reads in English, Egyptian Arabic or standard Arabic. A second table goes through the
 * application's own error kinds in English. The last test covers errorText, which takes no
 * language and gives a short technical description instead.
 */
#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/errors/friendly_error.h"
#include "core/errors/platform_errors.h"
#include "core/errors/print_errors.h"
#include "core/l10n/app_localizations.h"
#include "core/storage/local_db.h"
#include "core/utils/json.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Wraps an error without throwing it. E is deduced from the argument, so the stored object keeps
// its exact class; taking a base class by value here would slice it and the type could no longer
// be told apart. An int works as well, which the rows with 42 rely on.
template<typename E>
std::exception_ptr fail(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Builds an errors map with traps on both sides of the entry under test. "code" stands first and
// must be skipped, and "name" stands last and must not be used, even when the phone entry is an
// empty list: that case falls back to the server's message, not to "later".
json::object fieldErrors(json::value first)
{
    return json::object{{"code", "duplicate_phone"}, {"phone", std::move(first)}, {"name", json::array{"later"}}};
}

const AppLocalizations &en() { return AppLocalizations::forLocale(QLocale(QLocale::English)); }
// No territory is given here, and the tables expect the Egyptian wording from it. The standard
// wording is asked for through Saudi Arabia below.
const AppLocalizations &ar() { return AppLocalizations::forLocale(QLocale(QLocale::Arabic)); }
const AppLocalizations &arSa() { return AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia)); }

// One failure with the sentence expected in each language. The texts are UTF-8 bytes and have to
// be decoded as such before they are compared. The pointer shares ownership of its exception, so
// one row can be used for all three languages.
struct Case
{
    const char *what;
    std::exception_ptr error;
    const char *english;
    const char *egyptian;
    const char *standard;
};

} // namespace

// Texts that come from the server are the same in all three columns, since they are passed on and
// not translated. The other rows differ by language, so a missing or swapped translation shows up
// as a mismatch in its own column.
TEST(FriendlyError, EveryRuleInEveryLanguage)
{
    // Sentences kept apart from the table, most of them because several rows expect the same one.
    // The general text, for example, is the answer for six different failures, from an unknown
    // worker message to no error at all.
    const char *offlineEn = "Working offline. Everything will upload when the internet is back.";
    const char *offlineAr = "بتشتغل أوفلاين، هنرفع كل حاجة أول ما النت يرجع";
    const char *offlineSa = "أنت تعمل دون اتصال، وسنرفع كل شيء فور عودة الإنترنت";
    const char *unreachableEn = "Can't reach the printer. Check it is on and on the same network.";
    const char *unreachableAr = "مش قادرين نوصل للطابعة. اتأكد إنها شغالة ومتوصلة بنفس الشبكة.";
    const char *unreachableSa = "تعذّر الوصول إلى الطابعة. تأكد من أنها تعمل ومتصلة بالشبكة نفسها.";
    const char *generalEn = "Something went wrong, try again";
    const char *generalAr = "حصلت مشكلة، جرّب تاني";
    const char *generalSa = "حدثت مشكلة، حاول مرة أخرى";
    const char *fileEn = "Couldn't read or write the file.";
    const char *fileAr = "مش قادرين نقرا أو نكتب الملف. اتأكد من المكان والصلاحيات.";
    const char *fileSa = "تعذّرت قراءة الملف أو الكتابة فيه. تأكد من المكان والصلاحيات.";
    const char *formatEn = "The data isn't in the expected format.";
    const char *formatAr = "البيانات دي مش بالشكل المتوقع.";
    const char *formatSa = "البيانات ليست بالشكل المتوقع.";

    const Case cases[] = {
        // 1. Offline: whatever the message says.
        {"status 0", fail(ApiException(QStringLiteral("Connection refused"), 0)), offlineEn, offlineAr, offlineSa},
        // 2. 422: the first field error, taken from the first entry that is not "code".
        {"422 first error", fail(ApiException(QStringLiteral("The given data was invalid."), 422,
                                               fieldErrors(json::array{"Phone already used", "x"}))),
         "Phone already used", "Phone already used", "Phone already used"},
        {"422 text error", fail(ApiException(QStringLiteral("Invalid"), 422, fieldErrors("Bad phone"))),
         "Bad phone", "Bad phone", "Bad phone"},
        // 3. ... else the server's own message, which it wrote in the interface language.
        {"422 empty first list", fail(ApiException(QStringLiteral("رسالة الخادم"), 422, fieldErrors(json::array{}))),
         "رسالة الخادم", "رسالة الخادم", "رسالة الخادم"},
        {"500 without a body", fail(ApiException(QStringLiteral("HTTP 500"), 500)), "HTTP 500", "HTTP 500", "HTTP 500"},
        // A success status whose body could not be read is named as such, never "HTTP 200".
        {"unreadable 200", fail(ApiException::unreadableReply(200)),
         "The server sent a reply that could not be read. Try again in a moment.",
         "السيرفر بعت رد مش مفهوم. جرّب تاني كمان شوية.", "أرسل الخادم رداً تعذّرت قراءته. حاول مرة أخرى بعد قليل."},
        {"401", fail(ApiException(QStringLiteral("Unauthenticated."), 401)), "Unauthenticated.", "Unauthenticated.",
         "Unauthenticated."},
        // 4. The application's own kinds.
        {"paper out without a name", fail(AppException(AppError::printerPaperOut)),
         "Printer \"\" is out of paper. Load a new roll and press Retry.",
         "الورق خلص في الطابعة \"\". حط رول جديد ودوس إعادة.", "نفد الورق في الطابعة \"\". ضع لفة جديدة واضغط إعادة."},
        {"not found with a name", fail(AppException(AppError::printerNotFound, QStringLiteral("Kitchen"))),
         "Printer \"Kitchen\" is not installed on this PC.",
         "الطابعة \"Kitchen\" مش موجودة على الجهاز ده. اتأكد إنها متوصلة ومتسطبة.",
         "الطابعة \"Kitchen\" غير موجودة على هذا الجهاز. تأكد من توصيلها وتثبيتها."},
        {"unsynced sales", fail(AppException(AppError::unsyncedSales, QStringLiteral("3"))),
         "This device still has 3 sale(s) that were not sent to the old store. Connect to the internet and let "
         "them sync before signing in to a different store.",
         "الجهاز ده لسه فيه 3 عملية بيع ماتبعتتش للمتجر القديم. اتصل بالإنترنت واستنى المزامنة قبل ما تدخل على متجر تاني.",
         "لا يزال على هذا الجهاز 3 عملية بيع لم تُرسل إلى المتجر السابق. اتصل بالإنترنت وانتظر المزامنة قبل الدخول إلى "
         "متجر آخر."},
        // 5. A worker's text: a refused job without the name it may carry.
        {"worker app failure", fail(WorkerError(QStringLiteral("Exception: AppException(printerRefused: Kitchen)"))),
         "Printer \"\" refused the job. Check it is on and has paper.", "الطابعة \"\" رفضت الطباعة. اتأكد إنها شغالة وفيها ورق.",
         "رفضت الطابعة \"\" الطباعة. تأكد من أنها تعمل وفيها ورق."},
        {"worker other failure", fail(WorkerError(QStringLiteral("std::bad_alloc"))), generalEn, generalAr, generalSa},
        // 6. Sockets and HTTP below the REST client: printers.
        {"socket", fail(SocketError(QStringLiteral("Connection refused"))), unreachableEn, unreachableAr, unreachableSa},
        {"failed redirect", fail(RedirectError(QStringLiteral("too many redirects"))), unreachableEn, unreachableAr,
         unreachableSa},
        // 7.
        {"time-out", fail(TimeoutError(QStringLiteral("8 s"))), "That took too long. Try again.",
         "العملية خدت وقت أطول من اللازم. جرّب تاني.", "استغرقت العملية وقتاً أطول من اللازم. حاول مرة أخرى."},
        // 8. Ours and the standard library's.
        {"access denied", fail(FileAccessDeniedError(QStringLiteral("C:/x.pdf"))), fileEn, fileAr, fileSa},
        {"std filesystem", fail(std::filesystem::filesystem_error("open", std::make_error_code(std::errc::no_such_file_or_directory))),
         fileEn, fileAr, fileSa},
        // 9.
        {"spreadsheet", fail(SpreadsheetFormatError(QStringLiteral("no sheet"))), formatEn, formatAr, formatSa},
        {"json", fail(Json::FormatError("unexpected end")), formatEn, formatAr, formatSa},
        // A receipt page too tall for the raster format says that nothing was printed.
        {"page too long", fail(PageTooLongError(2, 70000)),
         "This page is too long for the printer (more than 8 m of paper). Nothing was printed.",
         "الصفحة دي أطول من اللي الطابعة تقدر تطبعه (أكتر من 8 متر ورق). ماتطبعش حاجة.",
         "هذه الصفحة أطول مما تستطيع الطابعة طباعته (أكثر من 8 أمتار من الورق). لم يُطبع شيء."},
        // 10. Only a code that speaks of permission gets the permission text.
        {"channel permission", fail(PlatformChannelError(QStringLiteral("PermissionDenied"), QStringLiteral("no"))),
         "Windows blocked this action. Check permissions.", "الجهاز رفض العملية دي. شغّل البرنامج كمسؤول أو راجع الصلاحيات.",
         "رفض الجهاز هذه العملية. شغّل البرنامج كمسؤول أو راجع الصلاحيات."},
        {"channel other", fail(PlatformChannelError(QStringLiteral("NoBackendAvailable"), QStringLiteral("no"))),
         generalEn, generalAr, generalSa},
        // The local database names its folder, kept whole inside either script, and the remedy.
        {"database read-only", fail(LocalDbError("attempt to write a readonly database", LocalDbError::Kind::readOnly,
                                                 QStringLiteral("/home/shop/Tavlino"))),
         "The program cannot save in its data folder \u2066/home/shop/Tavlino\u2069. Nothing was lost. Allow this user "
         "to change that folder, then try again.",
         "البرنامج مش قادر يحفظ في فولدر البيانات بتاعه \u2066/home/shop/Tavlino\u2069. مفيش حاجة ضاعت. خلّي المستخدم ده "
         "يقدر يعدّل في الفولدر ده وجرّب تاني.",
         "لا يستطيع البرنامج الحفظ في مجلد بياناته \u2066/home/shop/Tavlino\u2069. لم يُفقد شيء. اسمح لهذا المستخدم "
         "بالتعديل في هذا المجلد ثم حاول مرة أخرى."},
        {"database full", fail(LocalDbError("database or disk is full", LocalDbError::Kind::full, QStringLiteral("D:\\Shop"))),
         "The disk that holds the program's data folder \u2066D:\\Shop\u2069 is full. Nothing was lost. Free some space on "
         "it, then try again.",
         "الديسك اللي عليه فولدر بيانات البرنامج \u2066D:\\Shop\u2069 مليان. مفيش حاجة ضاعت. فضّي شوية مساحة عليه وجرّب تاني.",
         "القرص الذي يحمل مجلد بيانات البرنامج \u2066D:\\Shop\u2069 ممتلئ. لم يُفقد شيء. أفرغ بعض المساحة عليه ثم حاول "
         "مرة أخرى."},
        {"database locked", fail(LocalDbError("database is locked", LocalDbError::Kind::locked, QStringLiteral("/srv/t"))),
         "Another program is holding the program's data in \u2066/srv/t\u2069. Nothing was lost. Close it (or the other "
         "Tavlino window), then try again.",
         "فيه برنامج تاني ماسك بيانات البرنامج في \u2066/srv/t\u2069. مفيش حاجة ضاعت. اقفله (أو نافذة تافلينو التانية) "
         "وجرّب تاني.",
         "يحتجز برنامج آخر بيانات البرنامج في \u2066/srv/t\u2069. لم يُفقد شيء. أغلقه (أو نافذة تافلينو الأخرى) ثم حاول "
         "مرة أخرى."},
        {"database other", fail(LocalDbError("malformed")), generalEn, generalAr, generalSa},
        // 11.
        {"anything else", fail(std::runtime_error("boom")), generalEn, generalAr, generalSa},
        {"not an exception class", fail(42), generalEn, generalAr, generalSa},
        {"no error at all", std::exception_ptr(), generalEn, generalAr, generalSa},
    };
    // The checks are not fatal, so one wrong sentence does not hide the rows after it, and c.what
    // names the row in the output.
    for (const Case &c : cases) {
        EXPECT_EQ(friendlyError(en(), c.error), QString::fromUtf8(c.english)) << c.what;
        EXPECT_EQ(friendlyError(ar(), c.error), QString::fromUtf8(c.egyptian)) << c.what;
        EXPECT_EQ(friendlyError(arSa(), c.error), QString::fromUtf8(c.standard)) << c.what;
    }
}

// Every kind gets the same detail, P1, which shows where each sentence uses it. The printer
// sentences that name a device put it in quotes, and unsyncedSales puts it where the number of
// sales goes, hence "P1 sale(s)". Kinds such as drawerNotSet and printerUnreachable have no place
// for it and must leave it out.
TEST(FriendlyError, EachAppErrorKindHasItsOwnText)
{
    struct Kind { AppError kind; const char *english; };
    // The loop walks this list and not the enum, so a new AppError value is not covered here until
    // it gets a row of its own.
    const Kind kinds[] = {
        {AppError::printerNotSelected, "No printer selected. Choose one in Settings → Printing."},
        {AppError::printerNotFound, "Printer \"P1\" is not installed on this PC."},
        {AppError::printerRefused, "Printer \"P1\" refused the job. Check it is on and has paper."},
        {AppError::printerUnreachable, "Can't reach the printer. Check it is on and on the same network."},
        {AppError::bluetoothOff, "Can't reach the Bluetooth printer. Check Bluetooth is on and the printer is near."},
        {AppError::drawerNotSet, "Cash drawer is off. Turn it on in Settings → Printing."},
        {AppError::printerOffline, "Printer \"P1\" is disconnected or off. Check the cable and power, then retry."},
        {AppError::printerPaperOut, "Printer \"P1\" is out of paper. Load a new roll and press Retry."},
        {AppError::printerJammed, "Printer \"P1\" has a problem (paper jam or cover open). Fix it and press Retry."},
        {AppError::unsyncedSales, "This device still has P1 sale(s) that were not sent to the old store. Connect to the "
                                  "internet and let them sync before signing in to a different store."},
    };
    // The kind's name is printed on a mismatch, since the sentences alone may not tell which row
    // failed.
    for (const Kind &k : kinds)
        EXPECT_EQ(friendlyError(en(), fail(AppException(k.kind, QStringLiteral("P1")))), QString::fromUtf8(k.english))
            << appErrorName(k.kind).toStdString();
}

// The whole text is compared, not a part of it, so anything added to the description makes the
// test fail.
TEST(ErrorText, NamesTheFailureWithoutItsPayload)
{
    // The errors map holds a token on purpose: the status and the message may appear, but nothing
    // from the map.
    EXPECT_EQ(errorText(fail(ApiException(QStringLiteral("Server Error"), 500,
                                          json::object{{"token", "secret-token"}}))),
              QStringLiteral("ApiException(500): Server Error"));
    // Unlike friendlyError, this keeps the kind's code name and the detail, in the same form as
    // AppException::toString.
    EXPECT_EQ(errorText(fail(AppException(AppError::printerJammed, QStringLiteral("Bar")))),
              QStringLiteral("AppException(printerJammed: Bar)"));
    // Here the message stands alone, without the class name or brackets that the two exceptions
    // above get.
    EXPECT_EQ(errorText(fail(TimeoutError(QStringLiteral("8 s")))), QStringLiteral("8 s"));
    // An int has no what() to read, so a fixed text takes its place.
    EXPECT_EQ(errorText(fail(42)), QStringLiteral("unknown error"));
}
