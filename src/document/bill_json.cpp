// SPDX-License-Identifier: MIT
#include "document/bill_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp1252.h"
#include "platform/crt.h"

namespace wyn {

namespace {

using json = Json;

// The bill's strings are Windows-1252 and become UTF-8 here, as JSON text must be.
json Text(std::string_view cp1252) { return Cp1252ToUtf8(cp1252); }

// A COLORREF becomes [r, g, b], each 0 to 255.
json Color(COLORREF c) { return json::array({GetRValue(c), GetGValue(c), GetBValue(c)}); }

// An empty optional becomes null; a set one becomes its value converted to bool.
template <class T> json OptionalBool(const std::optional<T>& v) {
  return v ? json(static_cast<bool>(*v)) : json(nullptr);
}

} // namespace

// NaN and infinities have no JSON number, hence the strings. For example, 3.0f prints "3" and
// parses as an integer, and 12.5f prints "12.5" and parses as a double.
json MoneyJson(float value) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  // Parsing the "%.9g" text keeps its value exactly and prints integers
  // without a fraction, as "%.9g" does.
  return json::parse(FormatC("%.9g", static_cast<double>(value)));
}

std::string MoneyJsonText(float value) {
  // The "%.9g" text (to_chars with a precision prints as printf does) is an
  // integer, which Json reads as one and prints without its sign when it is
  // zero, or a number Json reads as a double and prints its own way (not
  // always in the fewest digits), done here without reading the text.
  if (std::isfinite(value)) {
    char digits[32];
    // 32 bytes hold any nine-digit general form with its sign, point and exponent.
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::general, 9).ptr;
    const std::string_view text(digits, static_cast<size_t>(end - digits));
    if (text == "-0")
      return "0";
    // Text with neither a point nor an exponent, such as "42" or "-7", is an integer and is
    // returned as it stands.
    if (text.find_first_of(".e") == std::string_view::npos)
      return std::string(text);
    // Other text is read back into a double, whose Json dump is what MoneyJson's parse-then-dump
    // gives; 0.1f, for example, goes through as "0.100000001".
    double number = 0;
    const auto [parsed, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A parse that fails or stops short falls through to MoneyJson, as non-finite values do.
    if (ec == std::errc() && parsed == text.data() + text.size())
      return json(number).dump();
  }
  return MoneyJson(value).dump();
}

// Json keeps insertion order, so members print in this order; BillJsonText writes the same order
// by hand.
json TotalsJson(const BillTotals& t) {
  return {{"cheapMinutes", t.nCheapMinutes},
          {"peakMinutes", t.nPeakMinutes},
          {"internetMinutes", t.nInternetMinutes},
          {"vattableCharges", MoneyJson(t.fVattableCharges)},
          {"nonVattableCharges", MoneyJson(t.fNonVattableCharges)},
          {"connectionCharges", MoneyJson(t.fConnectionCharges)},
          {"surcharge", MoneyJson(t.fSurcharge)},
          {"subtotal", MoneyJson(t.fSubtotal)},
          {"vat", MoneyJson(t.fVat)},
          {"total", MoneyJson(t.fTotal)}};
}

// BillJsonText repeats these members one by one in the same order. A member added, moved or
// changed here needs the same change there, or the two stop matching byte for byte.
json BillJson(const std::string& path, const OpenResult& result, const CBill& bill) {
  json j;
  j["path"] = FileNameToUtf8(path);
  j["textLoaded"] = OptionalBool(result.textLoaded);
  j["archiveLoaded"] = OptionalBool(result.archiveLoaded);
  j["archiveError"] = result.archiveCause == ArchiveCause::none
                          ? json(nullptr)
                          : json(ArchiveCauseName(result.archiveCause));
  j["month"] = bill.m_timeMonth.GetTime();
  j["monthYearText"] = Text(bill.GetMonthYearText());
  j["daysInMonth"] = bill.GetDaysInMonth();
  j["forumsDownloaded"] = Text(bill.m_strForumsDownloaded);
  j["internetDownloaded"] = Text(bill.m_strInternetDownloaded);
  json address = json::array();
  for (const std::string& line : bill.m_strAddress)
    address.push_back(Text(line));
  j["address"] = std::move(address);
  j["nickname"] = Text(bill.m_strNickname);
  j["vattableCharges"] = MoneyJson(bill.m_fVattableCharges);
  j["nonVattableCharges"] = MoneyJson(bill.m_fNonVattableCharges);
  j["usageCharge"] = MoneyJson(bill.m_fUsageCharge);
  j["internetCharges"] = MoneyJson(bill.m_fInternetCharges);
  j["surcharge"] = MoneyJson(bill.m_fSurcharge);
  j["vat"] = MoneyJson(bill.m_fVat);
  j["hasInternetTotal"] = bill.m_bHasInternetTotal;
  j["hasInternetLines"] = bill.m_bHasInternetLines;

  json lines = json::array();
  for (const CBillLine& line : bill.Lines()) {
    lines.push_back({{"time", line.m_time.GetTime()},
                     {"span", line.m_span.GetTotalSeconds()},
                     {"kind", line.m_nKind},
                     {"cost", MoneyJson(line.m_fCost)},
                     {"text", Text(line.m_strText)}});
  }
  j["lines"] = std::move(lines);

  json days = json::array();
  // The loop reads perDay[1] through perDay[daysInMonth], so days has one entry per day of the
  // month, in order.
  const auto perDay = bill.GetAllDayMinutes();
  for (int d = 1; d <= bill.GetDaysInMonth(); ++d) {
    days.push_back({{"cheap", perDay[d].nCheap},
                    {"peak", perDay[d].nPeak},
                    {"internet", perDay[d].nInternet}});
  }
  j["days"] = std::move(days);

  BillTotals t;
  // The totals are computed from the bill on each call.
  bill.ComputeTotals(t);
  j["totals"] = TotalsJson(t);
  return j;
}

namespace {

// JSON text laid out as Json::dump(2) lays it out (two spaces a level, ": "
// after a key, empty objects and arrays as {} and []), written as it goes:
// a bill of thousands of lines is text of a megabyte, and building the
// document first costs many times what writing it does.
class CJsonText {
public:
  // The writer keeps a stack in m_levels, one flag per open object or array, set once it has a
  // member. Every Begin needs its End, and each Key must be followed by exactly one value. The
  // reserve is only a size guess, and the text grows past it when needed.
  explicit CJsonText(size_t expectedBytes) { m_text.reserve(expectedBytes); }
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The member's name, before its value.
  void Key(std::string_view key) {
    // Key starts the member's line through BeforeValue like any value. The flag set afterwards
    // keeps the value that follows on that line.
    BeforeValue();
    AppendString(key);
    m_text += ": ";
    m_bAfterKey = true;
  }
  void String(std::string_view utf8) {
    BeforeValue();
    AppendString(utf8);
  }
  void Cp1252(std::string_view text) { String(Cp1252ToUtf8(text)); }
  void Int(long long value) {
    BeforeValue();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_text.append(digits, end);
  }
  void Bool(bool value) {
    BeforeValue();
    m_text += value ? "true" : "false";
  }
  void Null() {
    BeforeValue();
    m_text += "null";
  }
  void OptionalBool(const std::optional<bool>& value) {
    if (value)
      Bool(*value);
    else
      Null();
  }
  void Money(float value) {
    BeforeValue();
    m_text += MoneyJsonText(value);
  }

  // The text is moved out, so the writer holds nothing useful after this call.
  std::string Take() { return std::move(m_text); }

private:
  void Open(char bracket) {
    BeforeValue();
    m_text += bracket;
    m_levels.push_back(false);
  }
  void Close(char bracket) {
    // For example, an empty array gets no newline and prints "[]". One with members closes on its
    // own line, indented to the enclosing level, which is the size left after pop_back.
    const bool bHadMembers = m_levels.back();
    m_levels.pop_back();
    if (bHadMembers) {
      m_text += '\n';
      m_text.append(2 * m_levels.size(), ' ');
    }
    m_text += bracket;
  }
  // A value after a key follows it on its line; any other one starts a line
  // of its own inside its object or array.
  void BeforeValue() {
    if (m_bAfterKey) {
      m_bAfterKey = false;
      return;
    }
    // A top-level value gets no separator or indent, so the document starts at its first
    // character.
    if (m_levels.empty())
      return;
    // For example, the second member one level deep is preceded by ",\n" and two spaces, and the
    // first by "\n" and two spaces.
    m_text += m_levels.back() ? ",\n" : "\n";
    m_levels.back() = true;
    m_text.append(2 * m_levels.size(), ' ');
  }
  // Escaped as Json escapes UTF-8: the short forms, other controls as
  // \u00xx, everything else as it is.
  void AppendString(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    m_text += '"';
    size_t plain = 0; // start of the characters not yet written
    for (size_t i = 0; i < utf8.size(); ++i) {
      const char c = utf8[i];
      // Bytes from 0x20 up, except the quote and the backslash, are left in the pending run. The
      // unsigned cast means every byte of a multibyte UTF-8 character counts as one of them.
      if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\')
        continue;
      // The pending run is copied before the escape, and the run restarts after this character.
      m_text.append(utf8.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
      case '"':
        m_text += "\\\"";
        break;
      case '\\':
        m_text += "\\\\";
        break;
      case '\b':
        m_text += "\\b";
        break;
      case '\f':
        m_text += "\\f";
        break;
      case '\n':
        m_text += "\\n";
        break;
      case '\r':
        m_text += "\\r";
        break;
      case '\t':
        m_text += "\\t";
        break;
      default:
        m_text += "\\u00";
        m_text += kHex[(c >> 4) & 0xF];
        m_text += kHex[c & 0xF];
      }
    }
    m_text.append(utf8.data() + plain, utf8.size() - plain);
    m_text += '"';
  }

  std::string m_text;
  std::vector<bool> m_levels; // per open object or array: has a member
  bool m_bAfterKey = false;
};

} // namespace

std::string BillJsonText(const std::string& path, const OpenResult& result, const CBill& bill) {
  // Member by member as BillJson builds it.
  // A line takes about 130 bytes.
  CJsonText j(4096 + 160 * static_cast<size_t>(bill.GetLineCount()));
  j.BeginObject();
  j.Key("path");
  j.String(FileNameToUtf8(path));
  j.Key("textLoaded");
  j.OptionalBool(result.textLoaded);
  j.Key("archiveLoaded");
  j.OptionalBool(result.archiveLoaded);
  j.Key("archiveError");
  if (result.archiveCause == ArchiveCause::none)
    j.Null();
  else
    j.String(ArchiveCauseName(result.archiveCause));
  j.Key("month");
  j.Int(bill.m_timeMonth.GetTime());
  j.Key("monthYearText");
  j.Cp1252(bill.GetMonthYearText());
  j.Key("daysInMonth");
  j.Int(bill.GetDaysInMonth());
  j.Key("forumsDownloaded");
  j.Cp1252(bill.m_strForumsDownloaded);
  j.Key("internetDownloaded");
  j.Cp1252(bill.m_strInternetDownloaded);
  j.Key("address");
  // An empty address gives "[]", because EndArray sees no member, as dump(2) prints it.
  j.BeginArray();
  for (const std::string& line : bill.m_strAddress)
    j.Cp1252(line);
  j.EndArray();
  j.Key("nickname");
  j.Cp1252(bill.m_strNickname);
  j.Key("vattableCharges");
  j.Money(bill.m_fVattableCharges);
  j.Key("nonVattableCharges");
  j.Money(bill.m_fNonVattableCharges);
  j.Key("usageCharge");
  j.Money(bill.m_fUsageCharge);
  j.Key("internetCharges");
  j.Money(bill.m_fInternetCharges);
  j.Key("surcharge");
  j.Money(bill.m_fSurcharge);
  j.Key("vat");
  j.Money(bill.m_fVat);
  j.Key("hasInternetTotal");
  j.Bool(bill.m_bHasInternetTotal);
  j.Key("hasInternetLines");
  j.Bool(bill.m_bHasInternetLines);

  j.Key("lines");
  j.BeginArray();
  for (const CBillLine& line : bill.Lines()) {
    j.BeginObject();
    j.Key("time");
    j.Int(line.m_time.GetTime());
    j.Key("span");
    j.Int(line.m_span.GetTotalSeconds());
    j.Key("kind");
    j.Int(line.m_nKind);
    j.Key("cost");
    j.Money(line.m_fCost);
    j.Key("text");
    j.Cp1252(line.m_strText);
    j.EndObject();
  }
  j.EndArray();

  j.Key("days");
  j.BeginArray();
  const auto perDay = bill.GetAllDayMinutes();
  for (int d = 1; d <= bill.GetDaysInMonth(); ++d) {
    j.BeginObject();
    j.Key("cheap");
    j.Int(perDay[d].nCheap);
    j.Key("peak");
    j.Int(perDay[d].nPeak);
    j.Key("internet");
    j.Int(perDay[d].nInternet);
    j.EndObject();
  }
  j.EndArray();

  BillTotals t;
  bill.ComputeTotals(t);
  j.Key("totals");
  j.BeginObject();
  j.Key("cheapMinutes");
  j.Int(t.nCheapMinutes);
  j.Key("peakMinutes");
  j.Int(t.nPeakMinutes);
  j.Key("internetMinutes");
  j.Int(t.nInternetMinutes);
  j.Key("vattableCharges");
  j.Money(t.fVattableCharges);
  j.Key("nonVattableCharges");
  j.Money(t.fNonVattableCharges);
  j.Key("connectionCharges");
  j.Money(t.fConnectionCharges);
  j.Key("surcharge");
  j.Money(t.fSurcharge);
  j.Key("subtotal");
  j.Money(t.fSubtotal);
  j.Key("vat");
  j.Money(t.fVat);
  j.Key("total");
  j.Money(t.fTotal);
  j.EndObject();
  j.EndObject();
  std::string text = j.Take();
  // The newline after the outer object's brace is the only text following it.
  text += '\n';
  return text;
}

json SettingsJson(const CBillSettings& s) {
  json j;
  j["path"] = FileNameToUtf8(s.m_strPath);
  j["readme"] = s.m_nReadme;
  j["colors"] = {{"background", Color(s.m_clrBackground)}, {"axis", Color(s.m_clrAxis)},
                 {"xLabel", Color(s.m_clrXLabel)},         {"yLabel", Color(s.m_clrYLabel)},
                 {"peak", Color(s.m_clrPeak)},             {"cheap", Color(s.m_clrCheap)},
                 {"zanIP", Color(s.m_clrZanIP)},           {"average", Color(s.m_clrAverage)}};
  j["markAverage"] = s.m_nMarkAverage;
  j["autoEnable"] = s.m_bAutoEnable;
  j["autoInform"] = s.m_bAutoInform;
  j["autoCollect"] = s.m_bAutoCollect;
  j["autoLast"] = s.m_timeAutoLast.GetTime();
  j["zanIPEnable"] = s.m_bZanIPEnable;
  j["zanIPShowGetInfo"] = s.m_bZanIPShowGetInfo;
  j["zanIPStart"] = s.m_timeZanIPStart.GetTime();
  return j;
}

} // namespace wyn
