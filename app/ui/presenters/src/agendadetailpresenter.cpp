/*
 * Prepares what a meeting's detail page shows: time texts, the state of its buttons and badge, and
 * the content and height of each row. The time functions read platform texts such as
 * 2024-05-06T09:30:00+08:00 and show the text's own wall clock; seconds since 1970 serve for
 * comparing with now. For the rows, the agendaDetailMeasure functions first store sizes and fold
 * flags in AgendaDetailRowState, agendaDetailToggleFold flips the flags, and agendaDetailRowHeight
 * and agendaDetailCell then read the same state, so a row's height and content agree. Row numbers
 * and button tags both rest on the order given by agendaDetailRows.
 */
#include "meetingpresenters/agendadetailpresenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "meetingpresenters/agendacalendarpresenter.h"
#include "meetingpresenters/agendatimes.h"

namespace meetingpresenters {

namespace agendadetail_local {

// Sunday comes first, to match the index agendaDetailWeekday computes.
constexpr const char* kWeekdayTexts[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

// Digits at [pos, pos + n) as a number; nullopt when one is not a digit.
std::optional<int> digitsAt(std::string_view text, size_t pos, size_t n) {
  if (pos + n > text.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Days since 1970-01-01 of a Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Counts days from March 1, so the leap day comes last in its year. For 2000-03-01 era is 5 and
  // doe 0, which gives 730485 - 719468 = 11017.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "yyyy-MM-dd" at the start of the text: days since 1970.
std::optional<int64_t> dayOf(std::string_view text) {
  // digitsAt checks the bounds itself, so a short text ends as nullopt. Text after the tenth byte
  // is not looked at, which lets callers pass a full time.
  const auto y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
  if (!y || !m || !d || text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (*m < 1 || *m > 12 || *d < 1 || *d > agendaCalendarDaysInMonth(*y, *m)) return std::nullopt;
  return daysFromCivil(*y, *m, *d);
}

// Characters [pos, pos + n) counted in code points (the texts are UTF-8).
std::string utf8Sub(std::string_view text, size_t pos, size_t n) {
  size_t index = 0, begin = std::string_view::npos, end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Continuation bytes belong to the character before them and do not advance index, so a cut
    // never falls inside a character. Position 1 and length 2 of 会议ab run from byte 3 to byte 7:
    // 议a.
    if ((c & 0xC0) == 0x80) continue;
    if (index == pos) begin = i;
    if (index == pos + n) {
      end = i;
      break;
    }
    ++index;
  }
  // begin is unset when pos is at or past the end. When just the end lies beyond the text, the
  // rest of the text is returned.
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, end - begin));
}

size_t utf8Length(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Stops at the first character that is not a digit and drops leading zeros, so 05 gives 5; a text
// with no leading digit gives 0. agendaDetailMonthDay passes at most two characters, so v stays
// small.
long leadingNumber(const std::string& text) {
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string hourMinuteOfSeconds(int64_t secondsOfDay) {
  // Wraps into one day, so a time pushed before midnight shows the evening before: -900 becomes
  // 85500, which is 23:45.
  int64_t s = secondsOfDay % 86400;
  if (s < 0) s += 86400;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
  return buf;
}

// "MM-dd HH:mm" of a platform text (its own wall clock).
std::string shortTimeOf(std::string_view text) {
  // A text that parses has 20 or 25 bytes, so the cuts below stay in range.
  if (!agendaDetailParseTime(text)) return {};
  return std::string(text.substr(5, 5)) + " " + std::string(text.substr(11, 5));
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace agendadetail_local

// ---- times

std::optional<int64_t> agendaDetailTimeOffset(std::string_view text) {
  // A time ending in Z has 20 bytes and one ending in an offset such as +08:00 has 25. Just the
  // length and the ending are checked here; agendaDetailParseTime checks the rest.
  if (text.size() == 20 && text[19] == 'Z') return 0;
  if (text.size() != 25) return std::nullopt;
  const char sign = text[19];
  if ((sign != '+' && sign != '-') || text[22] != ':') return std::nullopt;
  const auto h = agendadetail_local::digitsAt(text, 20, 2), m = agendadetail_local::digitsAt(text, 23, 2);
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  // In seconds: +08:00 gives 28800 and -05:30 gives -19800.
  const int64_t offset = *h * 3600 + *m * 60;
  return sign == '+' ? offset : -offset;
}

std::optional<int64_t> agendaDetailParseTime(std::string_view text) {
  namespace l = agendadetail_local;
  // Comes first because it also settles the length, which the reads at 10, 13 and 16 need.
  const auto offset = agendaDetailTimeOffset(text);
  if (!offset) return std::nullopt;
  const auto day = l::dayOf(text);
  if (!day || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  const auto h = l::digitsAt(text, 11, 2), mi = l::digitsAt(text, 14, 2), s = l::digitsAt(text, 17, 2);
  if (!h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  // Subtracting the offset turns the wall clock into UTC: 1970-01-01T08:00:00+08:00 gives 28800 -
  // 28800 = 0.
  return *day * 86400 + *h * 3600 + *mi * 60 + *s - *offset;
}

std::string agendaDetailMonthDay(std::string_view text) {
  namespace l = agendadetail_local;
  // Position 8 needs at least ten characters; a shorter text is shown as it came. From 2024-05-06
  // the result is 5月6日.
  if (l::utf8Length(text) <= 9) return std::string(text);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld月%ld日", l::leadingNumber(l::utf8Sub(text, 5, 2)),
                l::leadingNumber(l::utf8Sub(text, 8, 2)));
  return buf;
}

std::string agendaDetailHourMinute(std::string_view text) {
  namespace l = agendadetail_local;
  // Cuts HH:mm out by position, with no parsing and no change of time zone; a text too short for
  // it gives an empty string.
  return l::utf8Length(text) >= 16 ? l::utf8Sub(text, 11, 5) : std::string();
}

std::optional<std::string> agendaDetailWeekday(std::string_view text) {
  namespace l = agendadetail_local;
  if (l::utf8Length(text) <= 15) return std::nullopt;
  const auto day = l::dayOf(text);
  if (!day) return std::nullopt;
  // 1970-01-01 was a Thursday.
  int64_t w = (*day + 4) % 7;
  // The remainder is negative for days before 1970: day -5 gives -1, then 6, a Saturday.
  if (w < 0) w += 7;
  return std::string(l::kWeekdayTexts[w]);
}

AgendaDetailTimeTexts agendaDetailTimeTexts(std::string_view start, std::string_view end) {
  AgendaDetailTimeTexts out;
  const std::string startDay = agendaDetailMonthDay(start);
  const std::string weekday = agendaDetailWeekday(start).value_or("");
  // An open end is handled before the end's day is read. The day and the time stay separate texts
  // here, as they do for an end on the same day.
  if (end.empty()) {
    out.dateText = startDay + " " + weekday;
    out.timeText = agendaDetailHourMinute(start) + "-手动结束";
    return out;
  }
  const std::string endDay = agendaDetailMonthDay(end);
  if (endDay == startDay) {
    out.dateText = startDay + " " + weekday;
    out.timeText = agendaDetailHourMinute(start) + "-" + agendaDetailHourMinute(end);
    return out;
  }
  // With different days both go into one text, such as 5月6日 23:00-5月7日 01:00, and dateText and
  // timeText are left alone.
  out.combined = true;
  out.dateAndTimeText =
      startDay + " " + agendaDetailHourMinute(start) + "-" + endDay + " " + agendaDetailHourMinute(end);
  return out;
}

std::string agendaDetailShareTime(std::string_view start, std::string_view end) {
  namespace l = agendadetail_local;
  std::string text = l::shortTimeOf(start);
  text += end.empty() ? std::string("-手动结束") : "-" + l::shortTimeOf(end);
  return text;
}

// ---- the buttons and the badge

std::string agendaDetailEarlyStartTitle(std::string_view startTime) {
  const auto start = agendaDetailParseTime(startTime);
  const auto offset = agendaDetailTimeOffset(startTime);
  if (!start || !offset) return {};
  // Adding the offset back turns the UTC value into the wall clock of the text;
  // hourMinuteOfSeconds wraps it when the early start falls on the day before.
  return agendadetail_local::hourMinuteOfSeconds(*start + *offset - kAgendaEarlyStartSeconds) + "提前召开";
}

AgendaDetailButtonState agendaDetailButtons(const AgendaDetailButtonInput& in) {
  AgendaDetailButtonState out;
  out.badgeRunning = in.isRealInMeeting;
  out.badgeText = in.isRealInMeeting ? "进行中" : "未开始";
  // Leaves before the rules for the agenda button, whose title and image keep their defaults.
  if (!in.isVideoMeeting) {
    out.touchAgendaButton = false;
    out.conferenceRoomViewShown = true;
    out.shareAndEditHidden = true;
    return out;
  }
  // Set ahead of the branches below, so status 4 hides the button whatever title they give it.
  out.agendaButtonHidden = in.status == 4;
  // Being in this meeting outranks role, status and time.
  if (in.isInThisMeeting) {
    out.agendaButtonTitle = "返回会议";
    out.agendaButtonImage = AgendaDetailButtonImage::kBack;
    return out;
  }
  const bool runningOrEnded = in.isRealInMeeting || in.status == 3;
  out.agendaButtonImage = AgendaDetailButtonImage::kJoin;
  // The organizer is not held to the early start limit, so this branch comes before the start time
  // is parsed.
  if (in.isOrganizer) {
    if (runningOrEnded) {
      out.agendaButtonTitle = "加入会议";
    } else {
      out.organizerButtonViewShown = true;
      out.organizerButtonTitle = "马上召开";
      out.agendaButtonTitle = "马上召开";
    }
    return out;
  }
  if (runningOrEnded) {
    out.agendaButtonTitle = "加入会议";
    return out;
  }
  const std::optional<int64_t> start = agendaDetailParseTime(in.startTime);
  if (!agendaStartAllowed(false, start, in.now)) {
    // Too early, or a start that cannot be read: nobody but the organizer
    // may start it.
    out.agendaButtonEnabled = false;
    out.agendaButtonTitle = start ? agendaDetailEarlyStartTitle(in.startTime) : std::string("马上召开");
    // Lets the caller work the state out again at that moment, as nothing here runs by itself.
    out.recheckAt = agendaStartRecheckAt(false, start, in.now);
    return out;
  }
  // Reading start here relies on agendaStartAllowed having refused a missing one. At the exact
  // start second the title is still 马上召开; a second later it is 加入会议.
  out.agendaButtonTitle = in.now > *start ? "加入会议" : "马上召开";
  return out;
}

// ---- the rows

std::vector<AgendaDetailRow> agendaDetailRows(bool isVideoMeeting) {
  using R = AgendaDetailRow;
  // The position in the list is the row number. Tags 2 and 6 in agendaDetailToggleFold and copy
  // tags 0 and 4 in agendaDetailCell follow the video list, tag 1 the other list, so a change of
  // order has to be made there too.
  if (!isVideoMeeting) return {R::kOrganizer, R::kParticipants, R::kPlace};
  return {R::kNumber, R::kOrganizer, R::kParticipants, R::kPlace, R::kPassword, R::kLink, R::kSummary};
}

std::optional<AgendaDetailRow> agendaDetailRowAt(bool isVideoMeeting, int row) {
  const std::vector<AgendaDetailRow> rows = agendaDetailRows(isVideoMeeting);
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return std::nullopt;
  return rows[static_cast<size_t>(row)];
}

std::string agendaDetailRowTitle(AgendaDetailRow row, bool isVideoMeeting, bool isEnableAudience) {
  switch (row) {
    case AgendaDetailRow::kNumber:
      return "会议号码";
    case AgendaDetailRow::kOrganizer:
      return "发起方";
    case AgendaDetailRow::kParticipants:
      return isVideoMeeting && isEnableAudience ? "互动方" : "与会方";
    case AgendaDetailRow::kPlace:
      return "会议地址";
    case AgendaDetailRow::kPassword:
      return "会议密码";
    case AgendaDetailRow::kLink:
      return "会议链接";
    case AgendaDetailRow::kSummary:
      return "会议概要";
  }
  return {};
}

std::string agendaDetailJoinNames(const std::vector<std::string>& names) {
  return agendadetail_local::joined(names, "、");
}

std::string agendaDetailJoinRooms(const std::vector<std::string>& names) {
  return agendadetail_local::joined(names, ",");
}

void agendaDetailMeasureMembers(AgendaDetailRowState& state, const std::vector<std::string>& names,
                                const AgendaDetailMeasure& measure) {
  state.allMeetingMemberName = agendaDetailJoinNames(names);
  state.memberCount = names.size();
  // The count text, the button flag and the height stay as they were; agendaDetailCell tests
  // memberCount before it uses them.
  if (names.empty()) return;
  state.allMeetingMemberCountName = state.allMeetingMemberName + " 共" + std::to_string(names.size()) + "人";
  // Rounded up so that a fraction of a point still counts. A text exactly as wide as the fold
  // width already gets the button.
  const double width = std::ceil(measure.width(state.allMeetingMemberCountName));
  if (width < kAgendaDetailFoldWidth) {
    state.isDisplayCheckButton = false;
    return;
  }
  state.isDisplayCheckButton = true;
  // Measured with the button's word at the end, so the wrapped text leaves room for it. The height
  // is read just when isDisplayCheckButton is set, which is why the short case leaves it alone.
  state.allMeetingMemberNameHeight =
      std::ceil(measure.height(state.allMeetingMemberCountName + " 查看", kAgendaDetailFoldWidth));
}

void agendaDetailMeasureBrief(AgendaDetailRowState& state, const std::string& brief,
                              const AgendaDetailMeasure& measure) {
  if (brief.empty()) return;
  state.meetingBriefHeight = std::ceil(measure.height(brief, kAgendaDetailFoldWidth));
  // A brief exactly as high as the folded height needs no button.
  state.isDisplayBriefButton = state.meetingBriefHeight > kAgendaDetailBriefFoldHeight;
}

bool agendaDetailToggleFold(AgendaDetailRowState& state, bool isVideoMeeting, int tag) {
  // The tag is the row number that agendaDetailCell put in foldButtonTag. True tells the caller
  // that a flag was flipped, so the heights may have changed.
  if ((isVideoMeeting && tag == 2) || (!isVideoMeeting && tag == 1)) {
    state.isDisplayMeetingMemberName = !state.isDisplayMeetingMemberName;
    return true;
  }
  if (isVideoMeeting && tag == 6) {
    state.isDisplayBrief = !state.isDisplayBrief;
    return true;
  }
  return false;
}

double agendaDetailRowHeight(const AgendaDetailRowState& state, bool isVideoMeeting, int row) {
  const std::optional<AgendaDetailRow> kind = agendaDetailRowAt(isVideoMeeting, row);
  if (!kind) return 40;
  switch (*kind) {
    case AgendaDetailRow::kParticipants:
      // The measured height counts when the list is both foldable and opened; a folded or short
      // list takes the plain row.
      return state.isDisplayCheckButton && state.isDisplayMeetingMemberName ? state.allMeetingMemberNameHeight + 23
                                                                            : 40;
    // A link 54 high gives 76 + 18 = 94, and one of 36 or less gives 76. The 36 is also the least
    // detailHeight in agendaDetailCell.
    case AgendaDetailRow::kLink:
      // Two lines' room below the title, more for a link of more lines.
      return 76 + std::max(0.0, state.linkHeight - 36);
    case AgendaDetailRow::kSummary:
      // An opened brief comes before the folded case, because isDisplayBriefButton stays set while
      // it is open.
      if (state.isDisplayBrief) return state.meetingBriefHeight + 23;
      if (state.isDisplayBriefButton) return 113;
      return state.meetingBriefHeight >= kAgendaDetailLineHeight ? state.meetingBriefHeight + 23 : 40;
    default:
      return 40;
  }
}

AgendaDetailCellState agendaDetailCell(const AgendaDetailRowState& state, const AgendaDetailCellInput& in, int row) {
  AgendaDetailCellState cell;
  cell.foldButtonTag = row;
  const std::optional<AgendaDetailRow> kind = agendaDetailRowAt(in.isVideoMeeting, row);
  if (!kind) return cell;
  cell.title = agendaDetailRowTitle(*kind, in.isVideoMeeting, in.isEnableAudience);
  switch (*kind) {
    case AgendaDetailRow::kNumber:
      cell.detail = in.meetingE164;
      cell.copyButtonShown = true;
      cell.copyButtonTag = 0;
      cell.copyButtonLeading = 60;
      break;
    case AgendaDetailRow::kOrganizer:
      cell.detail = in.organizer;
      break;
    case AgendaDetailRow::kParticipants:
      // No members is tested first, since the measured fields are not filled for an empty list.
      if (state.memberCount == 0) {
        cell.detail = "无";
      } else if (!state.isDisplayCheckButton) {
        cell.detail = state.allMeetingMemberCountName;
      } else {
        cell.foldButtonShown = true;
        if (state.isDisplayMeetingMemberName) {
          cell.foldButtonTitle = "收起";
          cell.detail = state.allMeetingMemberCountName;
          cell.detailHeight = state.allMeetingMemberNameHeight;
        } else {
          cell.foldButtonTitle = "查看";
          // Folded, the single detail text gives way to two labels, the names and the count, so
          // the count stays apart from the list of names.
          cell.detailShown = false;
          cell.memberLabelsShown = true;
          cell.memberName = state.allMeetingMemberName;
          cell.memberCount = "等" + std::to_string(state.memberCount) + "人";
        }
      }
      break;
    case AgendaDetailRow::kPlace:
      cell.detail = in.rooms.empty() ? std::string("无") : in.rooms;
      break;
    case AgendaDetailRow::kPassword:
      if (!in.hasPassword) {
        cell.detail = "无";
        break;
      }
      // The password itself is not put into the cell, just its width, which also places the copy
      // button: a width of 60 gives 60 + 34 = 94.
      cell.passwordShown = true;
      cell.passwordWidth = in.passwordWidth;
      cell.copyButtonShown = true;
      cell.copyButtonTag = 4;
      cell.copyButtonLeading = in.passwordWidth + 16 + 14 + 4;
      break;
    case AgendaDetailRow::kLink:
      if (in.shareConfLinkString.empty()) {
        cell.detail = "无";
      } else {
        cell.detail = in.shareConfLinkString;
        cell.detailHeight = std::max(36.0, state.linkHeight);
        cell.linkButtonShown = true;
      }
      break;
    case AgendaDetailRow::kSummary:
      if (in.brief.empty()) {
        cell.detail = "无";
        break;
      }
      cell.detail = in.brief;
      if (state.isDisplayBriefButton) {
        cell.foldButtonShown = true;
        if (state.isDisplayBrief) {
          cell.foldButtonTitle = "收起";
          cell.detailHeight = state.meetingBriefHeight;
        } else {
          cell.foldButtonTitle = "展开";
          cell.detailHeight = kAgendaDetailBriefFoldHeight;
          cell.foldButtonBottom = 10;
        }
      } else if (state.meetingBriefHeight >= kAgendaDetailLineHeight) {
        // A brief lower than one line keeps the default height, as agendaDetailRowHeight keeps 40
        // for it.
        cell.detailHeight = state.meetingBriefHeight;
      }
      break;
  }
  return cell;
}

}  // namespace meetingpresenters
