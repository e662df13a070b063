/*
 * Works out what a list of meetings shows: row heights and the list's place on the page, time and
 * share texts, clashes, the status mark, the hover buttons and the more menu. The functions are
 * independent of each other's results and hold no state, so the caller passes in the meeting's
 * fields and the current time. agendaHoverButtons and agendaJoinAction ask agendaStartAllowed the
 * same question, one to draw the button and the other to act on a click, and have to stay in step.
 */
#include "meetingpresenters/agendalistpresenter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "meetingpresenters/agendatimes.h"

namespace meetingpresenters {

namespace agendalist_local {

constexpr const char* kManualEnd = "手动结束";
constexpr const char* kEarlyStartTip = "最早可提前30分钟召开会议";

// The day number (days since 1970-01-01) of the "yyyy-MM-dd" a text begins
// with; nullopt when it does not begin so.
std::optional<int64_t> civilDay(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Does not check bounds itself; the size test above covers the last position read, 9.
  auto number = [&](size_t at, size_t length) -> std::optional<int64_t> {
    int64_t n = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  // Days from the civil date (proleptic Gregorian calendar).
  const int64_t y = *year - (*month <= 2 ? 1 : 0);
  const int64_t era = y / 400;
  const int64_t yoe = y - era * 400;
  // March is month 0 and February month 11, which puts the leap day at the end of the counted
  // year.
  const int64_t mp = (*month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + *day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace agendalist_local

// ---- rows and the container

double agendaRowHeight(bool isHeader, size_t row) {
  if (!isHeader) return kAgendaMeetingRowHeight;
  return row == 0 ? kAgendaFirstHeaderHeight : kAgendaHeaderHeight;
}

double agendaListHeight(const std::vector<bool>& isHeader) {
  double total = 0;
  // The index is the place in the whole list, so the first header height applies to a header at
  // the very top and not to later ones.
  for (size_t i = 0; i < isHeader.size(); ++i) total += agendaRowHeight(isHeader[i], i);
  return total;
}

AgendaListGeometry agendaListGeometry(bool empty, double totalHeight) {
  AgendaListGeometry g;
  if (empty) return g;
  g.empty = false;
  if (totalHeight <= kAgendaListMaxHeight) {
    g.height = totalHeight;
    // Centres the list on the page, but never higher than the least top. A list of exactly the
    // maximum height still lands here and does not scroll.
    g.top = std::max(kAgendaListMinTop, (kAgendaPageHeight - totalHeight) / 2);
  } else {
    g.height = kAgendaListMaxHeight;
    g.top = kAgendaListMinTop;
    g.scrolls = true;
  }
  return g;
}

// ---- time texts

AgendaTimeText agendaRowTimeText(std::string_view startHourMinute, std::string_view endHourMinute,
                                 int endDaysLater) {
  AgendaTimeText t;
  // An end on a later day names the distance: 22:00-次日01:00 for one day, 22:00-08:00(+2天) for two.
  // The width is chosen by the form of the text and is not measured.
  if (!endHourMinute.empty() && endDaysLater > 0) {
    t.text = std::string(startHourMinute) + "-";
    if (endDaysLater == 1) {
      t.text += "次日" + std::string(endHourMinute);
    } else {
      t.text += std::string(endHourMinute) + "(+" + std::to_string(endDaysLater) + "天)";
    }
    t.width = kAgendaTimeWidthNextDay;
  } else if (!endHourMinute.empty()) {
    t.text = std::string(startHourMinute) + "-" + std::string(endHourMinute);
    t.width = kAgendaTimeWidthWithEnd;
  } else {
    t.text = std::string(startHourMinute) + "-" + agendalist_local::kManualEnd;
    t.width = kAgendaTimeWidthManualEnd;
  }
  return t;
}

int agendaEndDaysLater(std::string_view startTime, std::string_view endTime) {
  const std::optional<int64_t> from = agendalist_local::civilDay(startTime);
  const std::optional<int64_t> to = agendalist_local::civilDay(endTime);
  // An unreadable date, the same day or an end before the start counts as no later day, which
  // agendaRowTimeText shows as a plain end time.
  if (!from || !to || *to <= *from) return 0;
  // Compares dates and not hours, so 23:59 to 00:01 the next day gives 1. The cap is applied
  // before the cast to int.
  return static_cast<int>(std::min<int64_t>(*to - *from, 9999));
}

std::string agendaShareTimeText(std::string_view startMonthDayTime, std::string_view endMonthDayTime) {
  if (endMonthDayTime.empty()) return std::string(startMonthDayTime) + "-" + agendalist_local::kManualEnd;
  return std::string(startMonthDayTime) + "-" + std::string(endMonthDayTime);
}

std::string agendaShareText(std::string_view subject, std::string_view time, std::string_view confId,
                            std::string_view link) {
  std::string out;
  out.append("会议名称 ").append(subject).append("\n");
  out.append("会议时间 ").append(time).append("\n");
  out.append("会议号码 ").append(confId).append("\n");
  out.append("会议链接 ").append(link).append("\n");
  return out;
}

// ---- clashes

std::vector<bool> agendaClashes(const std::vector<AgendaClashInput>& meetings) {
  std::vector<bool> clash(meetings.size(), false);
  // Statuses 3 and 4 and meetings without a start take no part. This test also guards
  // startsWithin, which reads both starts unchecked.
  auto counts = [](const AgendaClashInput& m) { return m.status != 3 && m.status != 4 && m.start.has_value(); };
  // b starts within a's planned span (a meeting without an end has none).
  auto startsWithin = [](const AgendaClashInput& b, const AgendaClashInput& a) {
    // The end is not part of the span: with a from 100 to 200, a start at 200 does not clash and
    // one at 199 does.
    return a.end && *b.start >= *a.start && *b.start < *a.end;
  };
  for (size_t i = 0; i < meetings.size(); ++i) {
    if (!counts(meetings[i])) continue;
    // Looks at each pair once and marks both sides, so the test has to run in both directions. A
    // meeting without an end can still clash by starting inside another one.
    for (size_t j = i + 1; j < meetings.size(); ++j) {
      if (!counts(meetings[j])) continue;
      if (startsWithin(meetings[j], meetings[i]) || startsWithin(meetings[i], meetings[j])) {
        clash[i] = true;
        clash[j] = true;
      }
    }
  }
  return clash;
}

// ---- the status mark

AgendaRowStatus agendaRowStatus(uint32_t status) {
  AgendaRowStatus s;
  if (status == 2) {
    s.showStatus = true;
    s.nameLeading = kAgendaNameLeadingInProgress;
  }
  return s;
}

// ---- the buttons under the pointer

AgendaHoverButtons agendaHoverButtons(bool isVideoMeeting, uint32_t status, bool isOrganizer,
                                      std::optional<int64_t> start, int64_t now) {
  AgendaHoverButtons b;
  b.showJoin = isVideoMeeting;
  b.showMore = true;
  // The limit applies to status 1 alone; in other statuses the button keeps its default state.
  // recheckAt gives the caller the time to ask again.
  if (status == 1 && isVideoMeeting && !agendaStartAllowed(isOrganizer, start, now)) {
    b.joinEnabled = false;
    b.joinToolTip = agendalist_local::kEarlyStartTip;
    b.recheckAt = agendaStartRecheckAt(isOrganizer, start, now);
  }
  return b;
}

AgendaJoinAction agendaJoinAction(uint32_t status, bool isVideoMeeting, bool isOrganizer, std::optional<int64_t> start,
                                  int64_t now) {
  if (!isVideoMeeting) return AgendaJoinAction::kNone;
  if (status == 2) return AgendaJoinAction::kJoin;
  if (status == 1) {
    // Asks again with the time of the click, so the answer does not depend on how old the drawn
    // button is.
    return agendaStartAllowed(isOrganizer, start, now) ? AgendaJoinAction::kConfirmStart : AgendaJoinAction::kNone;
  }
  return AgendaJoinAction::kNone;
}

// ---- the "more" menu

double agendaVersionNumber(std::string_view text) {
  // The leading "digits[.digits]" (after blanks and a sign), as a decimal
  // number; a second dot ends it.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  // Tells a real 0 from a text without digits, though both end as 0; a lone sign or dot counts as
  // no number.
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    any = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    // Each digit after the dot weighs a tenth of the one before, so 5.25 adds 2 * 0.1 and 5 *
    // 0.01. In 5.2.7 the loop stops at the second dot and gives 5.2.
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i] - '0') * scale;
      scale /= 10;
      any = true;
      ++i;
    }
  }
  if (!any) return 0;
  return negative ? -value : value;
}

std::vector<AgendaMenuEntry> agendaMenuEntries(bool isVideoMeeting, bool isOrganizer, uint32_t status,
                                               std::string_view platformVersion) {
  std::vector<AgendaMenuEntry> entries;
  // Offered for every meeting and placed first; a meeting that is not a video meeting gets nothing
  // more.
  entries.push_back({AgendaMenuAction::kCheckAgendaInformation, "查看详情", "checkAgendaInformation"});
  if (!isVideoMeeting) return entries;
  entries.push_back({AgendaMenuAction::kShareMeeting, "复制会议信息", "shareMeeting"});
  // Editing and cancelling are for the organizer and are left out in status 2.
  if (isOrganizer && status != 2) {
    // Both versions go through the same parser, so equal texts give equal numbers and the least
    // version itself passes. An empty version counts as 0. Cancelling does not depend on the
    // version.
    if (agendaVersionNumber(platformVersion) >= agendaVersionNumber(kAgendaEditVersion)) {
      entries.push_back({AgendaMenuAction::kEditMeeting, "编辑会议", "editMeeting"});
    }
    entries.push_back({AgendaMenuAction::kCancelMeeting, "取消会议", "cancelMeeting"});
  }
  return entries;
}

}  // namespace meetingpresenters
