// form_texts.h - the Persian texts of the start form and the custom settings form.
//
// Each text is shown exactly as written here (the asterisks belong to the
// texts). The help texts of the settings rows are lists of paragraphs; the
// form puts an empty line between two paragraphs.
#pragma once

namespace zarvo::setup::texts {

// Label1 of the start form
inline constexpr char kStartLabel1[] = "نصب سرویس زاروو کالرآیدی اورول تامسک";
// Label2: the service's title
inline constexpr char kStartLabel2[] = "سرویس زارووکالرآیدی اورول تامسک";
// Label5: the maker's web site
inline constexpr char kStartLabel5[] = "وبسایت اورول تامسک";
// The two install options: installation with the default settings, and installation with custom
// settings.
inline constexpr char kStartRbtnDefault[] = "نصب با تنظیمات پیش فرض";
inline constexpr char kStartRbtnCustom[] = "نصب با تنظیمات سفارشی";
// Tells the user that this option is not recommended for most ordinary users. The asterisks at
// both ends are part of the displayed text.
inline constexpr char kStartLabNotice[] =
    "**برای اغلب کاربران معمولی استفاده از این گزینه توصیه نمیشود**";
// Btn_Install with the default option (and Btn_Setup)
inline constexpr char kStartBtnInstall[] = "نصب سرویس";
// Btn_Install with the custom option
inline constexpr char kStartBtnContinue[] = "ادامه نصب";
// The settings form's warning strip (Lab_Warning) shows this text. It says that changing values
// without enough knowledge stops the caller-ID service from working and from reaching the user's
// program. The compiler joins the two literals into one string.
inline constexpr char kSettingsLabWarning[] =
    "**تغییر مقادیر موجود بدون اطلاعات کافی باعث از کار افتادن سرویس کالرآیدی و عدم ارتباط آن با "
    "برنامه شما میشود**";
// Caption of Btn_Back in the settings form's footer.
inline constexpr char kSettingsBtnBack[] = "بازگشت";
// The words "port test", for the test button inside the Port row's box.
inline constexpr char kSettingsTestPortHint[] = "تست پورت";

// Label3 of the start form: eight lines, each followed by an empty line.
inline constexpr const char* kStartLabel3Lines[] = {
    "این سرویس برای ایجاد ارتباط مبتنی بر",
    "پروتکل Restful طراحی شده است.",
    "قبل از نصب از اتصال دستگاه به سیستم",
    "خود اطمینان حاصل فرمائید.",
    "همچنین اطمینان حاصل فرمائید که برای ویندوزهای 64 بیتی",
    "حتماً از نسخه 64 بیت سرویس استفاده میکنید.",
    "در صورت بروز هرگونه خطا در نصب لطفاً فقط با پشتیبانی",
    "شرکتی که دستگاه را از آن تهیه کردهاید تماس حاصل فرمائید.",
};

// Help texts of the settings rows, by value name.
inline constexpr const char* kHelpPort[] = {
    "شماره پورت سرویس کالرآیدی. مقداری بین 1 تا 65535. با فشردن دکمه تست پورت مطمئن شوید که پورت "
    "از قبل اشغال نیست.",
    "چنانچه خالی رها کنید مقدار پیش فرض 13647 اعمال میگردد. مثال: 13694",
};
// Two paragraphs, so RowHeight gives this row 90 px and HelpRect a help area 56 px high (90 − 34).
// The second paragraph gives example addresses and notes that some addresses need no port number.
inline constexpr const char* kHelpCallLogBaseURL[] = {
    "آدرس پایه سرور و یا هاست برای ارسال لاگ تماس. حتما با http و یا https شروع شود. آدرس API را "
    "هم میتوانید همینجا در ادامه بنویسید.",
    "مثال: http://127.0.0.1:4800 و یا https://example.com/Orvelle/Tamsk/CallLog     **بعضی آدرسها "
    "نیازی به شماره پورت ندارند**",
};
// Tells the user to leave this box empty when the API path is already written into the base URL
// above. It also says that sending uses POST.
inline constexpr const char* kHelpCallLogResource[] = {
    "آدرس API جهت ارسال لاگ تماس.  اگر آدرس API را در قسمت بالا وارد کرده اید. اینجا را خالی رها "
    "کنید. ارسال با متد POST انجام میشود.",
    "مثال : Orvelle/Tamsk/CallLog",
};
// One paragraph, so the row is 70 px high with a 36 px help area. It states that an empty box
// means a 5-second connection wait.
inline constexpr const char* kHelpCallLogTimeout[] = {
    "حداکثر مدت انتظار برای اتصال به API  جهت ارسال لاگ تماس بر حسب ثانیه. چنانچه خالی رها کنید "
    "مقدار پیش فرض 5 ثانیه اعمال میگردد.",
};
// Same shape as the call-log base URL text: two paragraphs and a 90 px row, with the example paths
// pointing at the status API.
inline constexpr const char* kHelpStatusBaseURL[] = {
    "آدرس پایه سرور و یا هاست برای ارسال وضعیت کلی. حتما با http و یا https شروع شود. آدرس API را "
    "هم میتوانید اینجا در ادامه بنویسید.",
    "مثال: http://127.0.0.1:4800 و یا https://example.com/Orvelle/Tamsk/Status     **بعضی آدرسها "
    "نیازی به شماره پورت ندارند**",
};
// Like the call-log resource text: empty when the base URL already holds the API path, and sent
// with POST.
inline constexpr const char* kHelpStatusResource[] = {
    "آدرس API جهت ارسال وضعیت کلی.  اگر آدرس API را در قسمت بالا وارد کرده اید. اینجا را خالی رها "
    "کنید. ارسال با متد POSTانجام میشود.",
    "مثال : Orvelle/Tamsk/Status",
};
// The interval is in seconds. The text states that an empty box means 1 second between status
// sends.
inline constexpr const char* kHelpStatusInterval[] = {
    "مدت زمان انتظار برای هربار ارسال به API وضعیت کلی بر حسب ثانیه. چنانچه خالی رها کنید، مقدار 1 "
    "ثانیه اعمال میگردد.",
};
// One of the two three-paragraph texts, so RowHeight returns 120 and the help area is 86 px high.
// It says to fill this in only when a login is needed, and that the user name is the device's
// serial number.
inline constexpr const char* kHelpStatusLoginBaseURL[] = {
    "آدرس پایه سرور و یا هاست برای لاگین قبل از ارسال وضعیت کلی.فقط در صورتیکه نیاز به لاگین دارید "
    "این قسمت را پر کنید.",
    "نام کاربری شماره سریال دستگاه است. حتما با http و یا https شروع شود. آدرس API را هم میتوانید "
    "همینجا یکجا بنویسید.",
    "مثال: http://127.0.0.1:4800 و یا http://127.0.0.1/Orvelle/Tamsk/StatusLogin       **بعضی "
    "آدرسها نیازی به شماره پورت ندارند**",
};
// Empty when the login API path is already part of the login base URL above.
inline constexpr const char* kHelpStatusLoginResource[] = {
    "آدرس API جهت لاگین قبل از ارسال وضعیت کلی.  اگر آدرس API را در قسمت بالا وارد کرده اید. اینجا "
    "را خالی رها کنید",
    "مثال : Orvelle/Tamsk/StatusLogin",
};
// The login method must be GET or POST, or empty when there is no login. The row's Method check
// enforces this when the box is left.
inline constexpr const char* kHelpStatusLoginMethod[] = {
    "متد ارتباط با API لاگین قبل از ارسال وضعیت کلی. مقدار باید یا GET باشد و یا POST. چنانچه "
    "لاگین ندارید این قسمت را خالی رها کنید.",
};
// The password row's box is Masked in the row table. The text repeats that the user name is the
// device serial number.
inline constexpr const char* kHelpStatusLoginPassword[] = {
    "پسورد لاگین قبل از ارسال وضعیت کلی. نام کاربری شماره سریال دستگاه خواهد بود. چنانچه لاگین "
    "ندارید این قسمت را خالی رها کنید.",
};
// Two paragraphs and a 90 px row, like the other base-URL texts, with call-history example paths.
inline constexpr const char* kHelpCallHistoryBaseURL[] = {
    "آدرس پایه سرور و یا هاست برای ارسال تاریخچه تماس. حتما با http و یا https شروع شود.آدرس API "
    "را هم میتوانید اینجا در ادامه بنویسید.",
    "مثال: http://127.0.0.1:4800 و یا http://127.0.0.1/Orvelle/Tamsk/CallHistory       **بعضی "
    "آدرسها نیازی به شماره پورت ندارند**",
};
inline constexpr const char* kHelpCallHistoryResource[] = {
    "آدرس API جهت ارسال تاریخچه تماس.  اگر آدرس API را در قسمت بالا وارد کرده اید. اینجا را خالی "
    "رها کنید. ارسال با متد POST انجام میشود.",
    "مثال : Orvelle/Tamsk/CallHistory",
};
// Seconds between call-history sends. The text states that an empty box means 60.
inline constexpr const char* kHelpCallHistoryInterval[] = {
    "مدت زمان انتظار برای هربار ارسال به API تاریخچه تماس بر حسب ثانیه. چنانچه خالی رها کنید، "
    "مقدار 60 ثانیه اعمال میگردد.",
};
// The most call-history entries sent per request. The text states that an empty box means 200.
inline constexpr const char* kHelpCallHistoryCount[] = {
    "حداکثر تعداد لاگ تاریخچه تماس جهت ارسال به API تاریخچه تماس. چنانچه خالی رها کنید، مقدار 200 "
    "اعمال میگردد.",
};
// This row's box carries Btn__CallHistoryFilePath, which fills it from the save dialog. An empty
// box means no history is kept on this machine.
inline constexpr const char* kHelpCallHistoryFilePath[] = {
    "چنانچه تمایل دارید تاریخچه تماس روی همین سیستم ذخیره شود. آدرس محل ذخیره شدن را انتخاب کنید، "
    "در غیر اینصورت خالی رها کنید.",
};
// The second three-paragraph text: a 120 px row, with the serial number as the login user name.
inline constexpr const char* kHelpCallHistoryLoginBaseURL[] = {
    "آدرس پایه سرور و یا هاست برای لاگین قبل از ارسال تاریخچه تماس.فقط در صورتیکه نیاز به لاگین "
    "دارید این قسمت را پر کنید.",
    "نام کاربری شماره سریال دستگاه است. حتما با http و یا https شروع شود. آدرس API را هم میتوانید "
    "همینجا یکجا بنویسید.",
    "مثال: http://127.0.0.1:4800 و یا http://127.0.0.1/Orvelle/Tamsk/CallHistoryLogin   **بعضی "
    "آدرسها نیازی به شماره پورت ندارند**",
};
inline constexpr const char* kHelpCallHistoryLoginResource[] = {
    "آدرس API جهت لاگین قبل از ارسال تاریخچه تماس.  اگر آدرس API را در قسمت بالا وارد کرده اید. "
    "اینجا را خالی رها کنید.",
    "مثال : Orvelle/Tamsk/CallHistoryLogin",
};
// GET or POST, checked when the box is left. Empty means no login before sending call history.
inline constexpr const char* kHelpCallHistoryLoginMethod[] = {
    "متد ارتباط با API لاگین قبل از ارسال تاریخچه تماس. مقدار باید یا GET باشد و یا POST. چنانچه "
    "لاگین ندارید این قسمت را خالی رها کنید.",
};
// Masked password for the call-history login. Empty when no login is used.
inline constexpr const char* kHelpCallHistoryPassword[] = {
    "پسورد لاگین قبل از ارسال تاریخچه تماس. نام کاربری شماره سریال دستگاه خواهد بود. چنانچه لاگین "
    "ندارید این قسمت را خالی رها کنید.",
};

}  // namespace zarvo::setup::texts
