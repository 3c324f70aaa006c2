// date_time_picture.cpp - writing and reading dates and times with Windows format pictures.
//
// A picture is first split into elements (a run of one letter, or literal
// text); writing walks the elements, and reading walks the same elements
// over the text, so both always agree on the layout.
#include "platform/date_time_picture.h"

#include <cstdio>
#include <vector>

#include "common/text/text.h"

namespace zarvo::platform {
namespace {

// The element kinds a picture letter can stand for; Literal also covers every character that is
// not one of the nine picture letters.
enum class Kind { Literal, Day, Month, Year, Hour12, Hour24, Minute, Second, Designator, Era };

struct Element {
  Kind kind = Kind::Literal;
  int count = 0;        // letters in the run
  std::string literal;  // for Kind::Literal
};

Kind KindOf(char c) {
  switch (c) {
    case 'd': return Kind::Day;
    case 'M': return Kind::Month;
    case 'y': return Kind::Year;
    case 'h': return Kind::Hour12;
    case 'H': return Kind::Hour24;
    case 'm': return Kind::Minute;
    case 's': return Kind::Second;
    case 't': return Kind::Designator;
    case 'g': return Kind::Era;
    default: return Kind::Literal;
  }
}

std::vector<Element> Split(std::string_view picture) {
  std::vector<Element> elements;
  auto add_literal = [&](std::string_view text) {
    // Adjacent literal pieces are merged into one element, so "dd'/'MM" and "dd/MM" split into the
    // same three elements, and ReadLiteral sees a whole separator at once.
    if (!elements.empty() && elements.back().kind == Kind::Literal)
      elements.back().literal += text;
    else
      elements.push_back({Kind::Literal, 0, std::string(text)});
  };
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '\'') {
      // Quoted text; '' inside or outside quotes is one quote.
      ++i;
      // A quote followed at once by another quote outside quoted text yields a single quote
      // character; a quote not closed before the end of the picture takes the rest of the picture
      // as quoted text.
      if (i < picture.size() && picture[i] == '\'') {
        add_literal("'");
        ++i;
        continue;
      }
      std::string text;
      while (i < picture.size()) {
        if (picture[i] == '\'') {
          // Inside quoted text a doubled quote is one quote character, and the first lone quote
          // ends the quoted text.
          if (i + 1 < picture.size() && picture[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += picture[i++];
      }
      add_literal(text);
      continue;
    }
    const Kind kind = KindOf(c);
    if (kind == Kind::Literal) {
      add_literal(std::string_view(&picture[i], 1));
      ++i;
      continue;
    }
    // Counts the run of the same letter, so "MMMMM" has count 5 and is handled like MMMM by every
    // count test below.
    int count = 0;
    while (i < picture.size() && picture[i] == c) {
      ++count;
      ++i;
    }
    elements.push_back({kind, count, {}});
  }
  return elements;
}

std::string Number(int value, int min_digits) {
  char buf[16];
  // Pads with zeros to at least `min_digits`, so 7 with 2 gives "07"; a wider value is never cut,
  // so 2024 with 2 stays "2024".
  std::snprintf(buf, sizeof buf, "%0*d", min_digits, value);
  return buf;
}

// 0 = Sunday; 30 December 1899 (serial 0) was a Saturday.
int DayOfWeek(const time::LocalDateTime& t) {
  const int64_t serial = time::DaySerial(t);
  // Serial 0 gives (0 + 6) % 7 = 6, Saturday; the extra "+ 7) % 7" keeps days before 1899
  // (negative serials) in 0..6.
  return static_cast<int>(((serial + 6) % 7 + 7) % 7);
}

// An empty word (a name the format leaves blank) never matches.
bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word) {
  return !word.empty() && text::StartsWithIgnoreAsciiCase(text.substr(pos), word);
}

bool ReadNumber(std::string_view text, size_t& pos, int max_digits, int& value) {
  int digits = 0;
  value = 0;
  // `max_digits` bounds each field, so "yyyyMMdd" reads "20240512" as 2024, 05 and 12; fewer
  // digits are also accepted, so "5/3/2024" reads against "dd/MM/yyyy".
  while (pos < text.size() && digits < max_digits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0;
}

// Matches the longest of `names` at `pos`; its index, or -1.
template <size_t N>
int ReadName(std::string_view text, size_t& pos, const std::array<std::string, N>& names) {
  int best = -1;
  size_t best_length = 0;
  for (size_t i = 0; i < N; ++i)
    if (names[i].size() > best_length && StartsWithNoCase(text, pos, names[i])) {
      best = static_cast<int>(i);
      best_length = names[i].size();
    }
  // With no match `best_length` stays 0, so `pos` is left where it was and -1 is returned.
  pos += best_length;
  return best;
}

bool ReadLiteral(std::string_view text, size_t& pos, std::string_view literal) {
  for (const char c : literal) {
    if (c == ' ') {
      // A blank in the picture takes any run of blanks.
      if (pos >= text.size() || text[pos] != ' ') return false;
      while (pos < text.size() && text[pos] == ' ') ++pos;
      continue;
    }
    // Every other picture character must match the text exactly, with case.
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
  }
  return true;
}

struct Parsed {
  time::LocalDateTime t{};
  // -1 means no 12-hour field was read; the caller turns `hour12` and `pm` into `t.hour` only
  // after the whole time picture is read, since the designator may come before or after the hour.
  int hour12 = -1;
  int pm = -1;  // -1 unknown, 0 am, 1 pm
};

bool ReadElements(const std::vector<Element>& elements, const RegionalPictures& names,
                  std::string_view text, size_t& pos, Parsed& out) {
  for (const Element& e : elements) {
    int value = 0;
    switch (e.kind) {
      case Kind::Literal:
        if (!ReadLiteral(text, pos, e.literal)) return false;
        break;
      case Kind::Day:
        if (e.count >= 3) {
          // A day name is only matched and skipped; it sets no field, so the day number has to
          // come from a d or dd element.
          if (ReadName(text, pos, e.count == 3 ? names.short_day_names : names.day_names) < 0)
            return false;
        } else {
          if (!ReadNumber(text, pos, 2, value)) return false;
          out.t.day = value;
        }
        break;
      case Kind::Month:
        if (e.count >= 3) {
          const int index =
              ReadName(text, pos, e.count == 3 ? names.short_month_names : names.month_names);
          if (index < 0) return false;
          out.t.month = index + 1;
        } else {
          if (!ReadNumber(text, pos, 2, value)) return false;
          out.t.month = value;
        }
        break;
      case Kind::Year:
        // One or two y letters read at most two digits, three or more read up to four; "y" and
        // "yy" both map 24 to 2024.
        if (!ReadNumber(text, pos, e.count <= 2 ? 2 : 4, value)) return false;
        out.t.year = e.count <= 2 ? 2000 + value : value;
        break;
      case Kind::Hour12:
        if (!ReadNumber(text, pos, 2, value)) return false;
        out.hour12 = value;
        break;
      case Kind::Hour24:
        if (!ReadNumber(text, pos, 2, value)) return false;
        out.t.hour = value;
        break;
      case Kind::Minute:
        if (!ReadNumber(text, pos, 2, value)) return false;
        out.t.minute = value;
        break;
      case Kind::Second:
        if (!ReadNumber(text, pos, 2, value)) return false;
        out.t.second = value;
        break;
      case Kind::Designator: {
        // When both designators are empty the element matches nothing and consumes nothing,
        // mirroring the writer, which writes nothing for it.
        if (names.am.empty() && names.pm.empty()) break;
        // With a single t only the first letter of each designator is compared, as
        // FormatWithPicture writes it.
        const std::string am = e.count == 1 ? names.am.substr(0, 1) : names.am;
        const std::string pm = e.count == 1 ? names.pm.substr(0, 1) : names.pm;
        // The longer one first, so "PM" is not taken for a shorter prefix.
        if (am.size() >= pm.size() && StartsWithNoCase(text, pos, am)) {
          pos += am.size();
          out.pm = 0;
        } else if (StartsWithNoCase(text, pos, pm)) {
          pos += pm.size();
          out.pm = 1;
        } else if (StartsWithNoCase(text, pos, am)) {
          pos += am.size();
          out.pm = 0;
        } else {
          return false;
        }
        break;
      }
      // An era is written as nothing, so there is nothing to read.
      case Kind::Era: break;
    }
  }
  return true;
}

}  // namespace

std::string FormatWithPicture(std::string_view picture, const time::LocalDateTime& t,
                              const RegionalPictures& names) {
  std::string out;
  for (const Element& e : Split(picture)) {
    // One letter writes the number without padding and two or more pad to two digits: day 5 is "5"
    // under d and "05" under dd.
    const int digits = e.count >= 2 ? 2 : 1;
    switch (e.kind) {
      case Kind::Literal: out += e.literal; break;
      case Kind::Day:
        if (e.count >= 3) {
          const int dow = DayOfWeek(t);
          out += e.count == 3 ? names.short_day_names[dow] : names.day_names[dow];
        } else {
          out += Number(t.day, digits);
        }
        break;
      case Kind::Month:
        if (e.count >= 3)
          out +=
              e.count == 3 ? names.short_month_names[t.month - 1] : names.month_names[t.month - 1];
        else
          out += Number(t.month, digits);
        break;
      case Kind::Year:
        // Two or fewer y letters write the year modulo 100 (2005 under "y" gives "5", under "yy"
        // "05"); longer runs write four digits.
        out += e.count <= 2 ? Number(t.year % 100, digits) : Number(t.year, 4);
        break;
      // Maps 0 to 12 and 13 to 1, so midnight is 12 AM and noon 12 PM.
      case Kind::Hour12: out += Number(t.hour % 12 == 0 ? 12 : t.hour % 12, digits); break;
      case Kind::Hour24: out += Number(t.hour, digits); break;
      case Kind::Minute: out += Number(t.minute, digits); break;
      case Kind::Second: out += Number(t.second, digits); break;
      case Kind::Designator: {
        const std::string& d = t.hour < 12 ? names.am : names.pm;
        out += e.count == 1 ? d.substr(0, 1) : d;
        break;
      }
      case Kind::Era: break;
    }
  }
  return out;
}

std::string LocaleDateTimeTextWith(const RegionalPictures& pictures, const time::LocalDateTime& t) {
  const std::string date = FormatWithPicture(pictures.short_date, t, pictures);
  // The parser treats a missing time as midnight, so leaving it out still reads back as the same
  // moment.
  if (time::IsMidnight(t)) return date;
  return date + " " + FormatWithPicture(pictures.long_time, t, pictures);
}

std::optional<time::LocalDateTime> ParseLocaleDateTimeWith(const RegionalPictures& pictures,
                                                           std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  Parsed parsed;
  parsed.t = time::LocalDateTime{};
  if (!ReadElements(Split(pictures.short_date), pictures, text, pos, parsed)) return std::nullopt;
  // The time fields are zeroed after the date, so a date alone reads back as midnight.
  parsed.t.hour = parsed.t.minute = parsed.t.second = parsed.t.millisecond = 0;
  size_t after_date = pos;
  while (after_date < text.size() && text[after_date] == ' ') ++after_date;
  if (after_date < text.size()) {
    // "05/03/2024" followed directly by "12:00" with no blank between them is rejected.
    if (after_date == pos) return std::nullopt;  // the time must follow a blank
    pos = after_date;
    if (!ReadElements(Split(pictures.long_time), pictures, text, pos, parsed)) return std::nullopt;
    if (parsed.hour12 >= 0) {
      if (parsed.hour12 < 1 || parsed.hour12 > 12) return std::nullopt;
      // 12 with PM gives 0 + 12 = 12, 12 with AM gives 0, and 3 with PM gives 15; an hour with no
      // designator read counts as AM.
      parsed.t.hour = parsed.hour12 % 12 + (parsed.pm == 1 ? 12 : 0);
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
  } else {
    pos = after_date;
  }
  // Leftover text is rejected; fields out of range are left to time::IsValid to refuse.
  if (pos != text.size() || !time::IsValid(parsed.t)) return std::nullopt;
  return parsed.t;
}

}  // namespace zarvo::platform
