// The window's expected values, written once for every front-end test: the
// numbers the window starts with and its answers on them, the texts of the
// refusals, and where each control stands. Written here by hand, never read
// from the .ui file or from the operation table they check. Plain C++ (no Qt,
// no test framework); a Qt test turns a text into a QString with Q().
#pragma once

#include <string>
#include <string_view>

namespace bigcalc::expected {

// ---- The stored numbers and the answers on them ---------------------------------

inline constexpr std::string_view kStoredA =
    "999654321098765432109876543210987654321098765432109876543210987654321098765432109876543210";
inline constexpr std::string_view kStoredB =
    "1234567890123456789012345678901234567890123456789012345678901234567890";
inline constexpr std::string_view kStoredC =
    "998877332299887733229988773322998877332299887733229988773322998877332299887733229988773322";
// "Сложить": (A + B) less C.
inline constexpr std::string_view kStoredSum =
    "776988798877698881122337778112233777811223377781122337778112233777811223377781122337778";
// "Целочисленное деление": A mod B in the first answer, A div B in the second.
inline constexpr std::string_view kStoredRemainder =
    "84704850008470485000847048500084704850008470485100812480609961248060";
inline constexpr std::string_view kStoredQuotient = "809720007377480067135";

// ---- Refusals ----------------------------------------------------------------------

inline constexpr std::string_view kSumTooLarge =
    "Сложить: результат не меньше 2^2080 и не помещается в число (допустимы числа меньше "
    "2^2080).";
inline constexpr std::string_view kProductTooLarge =
    "Умножить: произведение не меньше 2^2080 и не помещается в число (допустимы числа меньше "
    "2^2080).";
inline constexpr std::string_view kZeroDivisor = "Целочисленное деление: делитель B равен нулю.";
inline constexpr std::string_view kPowZeroModulus =
    "Возведение в степень: модуль C равен нулю (при показателе B, отличном от нуля).";
inline constexpr std::string_view kMulModZeroModulus = "Умножение по модулю: модуль C равен нулю.";
inline constexpr std::string_view kNegativeDifference =
    "Вычесть: разность отрицательна (A + C меньше B), а числа здесь только неотрицательные.";
// The conversion error of an empty repetition count, as its box shows it.
inline constexpr std::string_view kEmptyConversion = "'' is not a valid integer value.";

// A count of digits with its Russian noun: 1 цифра, 2 цифры, 5 цифр (11..14
// цифр).
inline std::string Digits(std::size_t n) {
    const std::size_t lastTwo = n % 100, last = n % 10;
    const bool teen = lastTwo >= 11 && lastTwo <= 14;
    const char* word = !teen && last == 1                ? "цифра"
                       : !teen && last >= 2 && last <= 4 ? "цифры"
                                                         : "цифр";
    return std::to_string(n) + " " + word;
}

// The refusal of a field's number of 2^2080 or more, `has` saying how many
// digits it has ("628 цифр", "627 цифр (не считая ведущих нулей)"): what the
// field holds, with the leading and last digits of 2^2080 - 1 (627 digits).
inline std::string FieldTooLarge(std::string_view field, std::string_view has) {
    return "Число в поле " + std::string(field) + " слишком велико: в нём " + std::string(has) +
           ", а поле вмещает числа меньше 2^2080 — все числа до 626 цифр и 627-значные до "
           "2^2080 − 1 = 13880048418091422020…26175.";
}

// The same for a field's text of digits, its digits counted without leading
// zeros.
inline std::string FieldTooLargeText(std::string_view field, std::string_view text) {
    std::size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '0') ++zeros;
    std::string has = Digits(text.size() - zeros);
    if (zeros > 0) has += " (не считая ведущих нулей)";
    return FieldTooLarge(field, has);
}

// ---- The layout ----------------------------------------------------------------------

// The window's size at a desktop scale of 1.
inline constexpr int kWindowWidth = 568, kWindowHeight = 313;

// A control's stored place: its parent and its rectangle in the parent.
struct TPlace {
    const char* name;
    const char* parent;
    int x, y, width, height;
};

inline constexpr TPlace kLayout[] = {
    {"GroupBox1", "Form1", 0, 0, 568, 185},
    {"Splitter1", "Form1", 0, 185, 568, 8},
    {"Panel1", "Form1", 0, 193, 568, 120},
    {"Label4", "GroupBox1", 24, 24, 85, 13},
    {"Label1", "GroupBox1", 8, 48, 7, 13},
    {"Edit1", "GroupBox1", 24, 45, 531, 21},
    {"Label2", "GroupBox1", 8, 72, 7, 13},
    {"Edit2", "GroupBox1", 24, 68, 531, 21},
    {"Label3", "GroupBox1", 8, 96, 7, 13},
    {"Edit3", "GroupBox1", 24, 91, 531, 21},
    {"Label5", "GroupBox1", 24, 120, 33, 13},
    {"Edit4", "GroupBox1", 24, 132, 531, 21},
    {"Edit5", "GroupBox1", 24, 155, 531, 21},
    {"GroupBox2", "Panel1", 8, 8, 257, 97},
    {"RadioButton1", "GroupBox2", 8, 20, 113, 17},
    {"RadioButton2", "GroupBox2", 8, 36, 113, 17},
    {"RadioButton3", "GroupBox2", 8, 52, 113, 17},
    {"RadioButton7", "GroupBox2", 104, 21, 145, 17},
    {"RadioButton4", "GroupBox2", 104, 39, 145, 17},
    {"RadioButton5", "GroupBox2", 104, 56, 137, 17},
    {"RadioButton6", "GroupBox2", 8, 76, 113, 17},
    {"Label9", "Panel1", 272, 16, 94, 13},
    {"Edit10", "Panel1", 272, 36, 97, 21},
    {"Label8", "Panel1", 272, 64, 97, 13},
    {"Edit9", "Panel1", 272, 84, 97, 21},
    {"Label7", "Panel1", 376, 16, 85, 13},
    {"Label10", "Panel1", 384, 40, 7, 13},
    {"Edit6", "Panel1", 400, 32, 33, 21},
    {"Label6", "Panel1", 384, 64, 7, 13},
    {"Edit7", "Panel1", 400, 56, 33, 21},
    {"Label11", "Panel1", 384, 88, 7, 13},
    {"Edit8", "Panel1", 400, 80, 33, 21},
    {"Button5", "Panel1", 448, 32, 113, 25},
    {"Button1", "Panel1", 448, 56, 113, 25},
    {"Button2", "Panel1", 448, 80, 113, 25},
};

}  // namespace bigcalc::expected
