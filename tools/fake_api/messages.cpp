/*
 * Puts a response's message and field errors into Arabic when the request does not ask for English
 * first. inLanguageOf is the way in: it asks wantsEnglish, parses the body, and passes the texts
 * through arabicValue to arabic, which looks them up in one table. Plain entries match the whole
 * text, while entries with a placeholder match as patterns and carry the captured part over. Text
 * the table lacks passes through, so a new message without an entry stays in English.
 */
#include "messages.h"

#include <QHash>
#include <QRegularExpression>

namespace FakeApi::Messages {

namespace {

// The English side is the lookup key: it must equal the text a route sends character for
// character, full stop included, or the entry is not found.
struct Words
{
    const char *english;
    const char *arabic;
};

// Every message a route answers with; "%1" stands for a part taken from the request.
constexpr Words kWords[] = {
    {"These credentials do not match our records.", "بيانات الدخول هذه لا تطابق سجلاتنا."},
    {"The password must be at least 8 characters.", "يجب ألا تقل كلمة المرور عن 8 أحرف."},
    {"The password confirmation does not match.", "تأكيد كلمة المرور غير مطابق."},
    {"The email field is required.", "حقل البريد الإلكتروني مطلوب."},
    {"The name field is required.", "حقل الاسم مطلوب."},
    {"The %1 field is required.", "الحقل %1 مطلوب."},
    {"The email has already been taken.", "هذا البريد الإلكتروني مستخدم بالفعل."},
    {"This user cannot take over this device.", "لا يمكن لهذا المستخدم استلام هذا الجهاز."},
    {"The PIN is incorrect.", "الرقم السري غير صحيح."},
    {"The PIN must be 4 to 6 digits.", "يجب أن يكون الرقم السري من 4 إلى 6 أرقام."},
    {"The PIN confirmation does not match.", "تأكيد الرقم السري غير مطابق."},
    {"The current password is incorrect.", "كلمة المرور الحالية غير صحيحة."},
    {"Signed out.", "تم تسجيل الخروج."},
    {"Password changed.", "تم تغيير كلمة المرور."},
    {"If that address has an account, a reset code is on its way.",
     "إذا كان لهذا العنوان حساب، فإن رمز إعادة التعيين في طريقه إليه."},
    {"The code is invalid or has expired.", "الرمز غير صحيح أو انتهت صلاحيته."},
    {"Your password has been reset.", "تمت إعادة تعيين كلمة المرور."},
    {"Unauthenticated.", "يجب تسجيل الدخول."},
    {"Not found.", "غير موجود."},
    {"Method not allowed.", "هذه العملية غير مسموح بها."},
    {"The invoice needs a uuid.", "الفاتورة تحتاج إلى معرّف uuid."},
    {"The invoice type is required.", "نوع الفاتورة مطلوب."},
    {"The warehouse does not exist.", "المخزن غير موجود."},
    {"The invoice needs at least one item.", "الفاتورة تحتاج إلى صنف واحد على الأقل."},
    {"The payments must be a list.", "يجب أن تكون المدفوعات قائمة."},
    {"An item names a product that does not exist.", "أحد البنود يذكر صنفاً غير موجود."},
    {"Every item needs a positive quantity and a price.", "كل بند يحتاج إلى كمية موجبة وسعر."},
    {"The page and page size must be whole numbers from 1.", "يجب أن تكون الصفحة وحجمها أعداداً صحيحة من 1."},
    {"The page must be a whole number from 1.", "يجب أن تكون الصفحة عدداً صحيحاً من 1."},
    {"The list cannot be sorted by %1.", "لا يمكن ترتيب القائمة حسب %1."},
    {"The code %1 has already been taken.", "الكود %1 مستخدم بالفعل."},
    {"The rows must be a list.", "يجب أن تكون الصفوف قائمة."},
    {"The operations must be a list.", "يجب أن تكون العمليات قائمة."},
    {"At most %1 operations per push.", "%1 عملية على الأكثر في كل دفعة."},
    {"Unknown entity.", "نوع بيانات غير معروف."},
    {"Saved.", "تم الحفظ."},
    {"The cash box holds only %1.", "الخزنة فيها %1 بس."},
    {"The cash box holds less than the amount.", "الخزنة فيها أقل من المبلغ."},
    {"Deleted.", "تم الحذف."},
    {"The document needs a uuid.", "المستند يحتاج إلى معرّف uuid."},
    {"The type must be transfer or adjustment.", "يجب أن يكون النوع تحويلاً أو تسوية."},
    {"Choose a warehouse.", "اختر المخزن."},
    {"Choose the warehouse to transfer to.", "اختر المخزن المحوَّل إليه."},
    {"The two warehouses must differ.", "يجب أن يختلف المخزنان."},
    {"Add at least one product.", "أضف صنفاً واحداً على الأقل."},
    {"Every item needs a valid quantity.", "كل بند يحتاج إلى كمية صحيحة."},
    {"Another contact already has the mobile number %1.", "فيه جهة تعامل تانية بنفس رقم الموبايل %1."},
};

constexpr QLatin1StringView kPart("%1");

// A template as a whole-text pattern whose "%1" takes any text.
QRegularExpression patternOf(const QString &english)
{
    // Needs a template that holds the placeholder. The text around it is escaped, so a full stop
    // matches only a full stop: "At most 50 operations per push." captures "50". The part must
    // have at least one character.
    const qsizetype at = english.indexOf(kPart);
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(english.left(at)) + QStringLiteral("(.+)")
                              + QRegularExpression::escape(english.mid(at + kPart.size())) + QLatin1Char('$'));
}

// Goes into lists, since a field's errors may be several texts; numbers, null and objects come
// back as they are.
json::value arabicValue(const json::value &value)
{
    if (value.is_string())
        return jstr(arabic(qstr(value.as_string())));
    if (value.is_array()) {
        json::array out;
        for (const json::value &item : value.as_array())
            out.push_back(arabicValue(item));
        return out;
    }
    return value;
}

} // namespace

bool wantsEnglish(const Request &request)
{
    const std::optional<QByteArray> header = request.header("Accept-Language");
    if (!header || header->trimmed().isEmpty())
        return true;
    // The first choice decides: "en", "en-GB", "en;q=0.8, ar" are English.
    const QByteArray first = header->split(',').first().split(';').first().trimmed().toLower();
    // Quality values are not weighed, only the position counts: "ar;q=0.1, en" is answered in
    // Arabic. The dash keeps other codes that begin with "en" from passing as English, and "*"
    // accepts any language.
    return first == "en" || first.startsWith("en-") || first == "*";
}

QString arabic(const QString &english)
{
    // The first match in table order wins, so a plain entry must stand before a template that also
    // fits it. "The email field is required." has its own wording; placed after "The %1 field is
    // required." it would never be reached, and the English word "email" would land in the Arabic
    // sentence.
    for (const Words &words : kWords) {
        const QString from = QString::fromUtf8(words.english);
        const QString to = QString::fromUtf8(words.arabic);
        if (!from.contains(kPart)) {
            if (from == english)
                return to;
            continue;
        }
        // Each template is compiled once per thread and kept under its English text; being
        // thread-local, the cache needs no lock.
        static thread_local QHash<QString, QRegularExpression> patterns;
        auto found = patterns.find(from);
        if (found == patterns.end())
            found = patterns.insert(from, patternOf(from));
        // The captured part goes in untranslated, which suits codes, amounts and phone numbers.
        const QRegularExpressionMatch match = found->match(english);
        if (match.hasMatch())
            return QString(to).replace(kPart, match.captured(1));
    }
    return english;
}

Response inLanguageOf(const Request &request, Response response)
{
    // Only a response marked as carrying the server's own words is touched.
    if (!response.ownWords || wantsEnglish(request))
        return response;
    std::error_code failed;
    // Parsing with an error code does not throw on a body that is not JSON; such a body, or one
    // that is not an object, goes out unchanged.
    json::value body = json::parse(json::string_view(response.body.constData(), std::size_t(response.body.size())), failed);
    if (failed || !body.is_object())
        return response;
    json::object &envelope = body.as_object();
    if (const json::value *message = envelope.if_contains("message"))
        envelope["message"] = arabicValue(*message);
    // Only the texts are translated. The field names are keys the client looks up and stay as they
    // are.
    if (json::value *errors = envelope.if_contains("errors"); errors && errors->is_object())
        for (auto &field : errors->as_object())
            field.value() = arabicValue(field.value());
    response.body = toBytes(body);
    return response;
}

} // namespace FakeApi::Messages
