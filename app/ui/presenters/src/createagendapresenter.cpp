#include "meetingpresenters/createagendapresenter.h"

namespace meetingpresenters {

bool createAgendaStartIsNearNow(int64_t start, int64_t now) {
  const auto shifted = static_cast<uint32_t>(start - now + kCreateAgendaNearNowSeconds);
  return shifted <= static_cast<uint32_t>(2 * kCreateAgendaNearNowSeconds);
}

int64_t createAgendaNormalStart(int64_t start, int64_t now) {
  return createAgendaStartIsNearNow(start, now) ? start + kCreateAgendaNearNowShiftSeconds : start;
}

std::string createAgendaDurationText(bool manualEnd, uint32_t hours, uint32_t minutes) {
  if (manualEnd) return "手动结束";
  if (minutes != 0 && hours != 0) return std::to_string(hours) + "小时 " + std::to_string(minutes) + "分钟";
  if (minutes != 0) return std::to_string(minutes) + "分钟";
  return std::to_string(hours) + "小时";
}

bool createAgendaDurationAccepted(uint32_t hours, uint32_t minutes) { return hours != 0 || minutes != 0; }

CreateAgendaBriefHeights createAgendaBriefHeights(int h) {
  if (h < 20) return CreateAgendaBriefHeights{};
  if (h < 160) return CreateAgendaBriefHeights{h + 8, h - 20 < 45 ? 370 : h - 20 + 370 - 45, h};
  return CreateAgendaBriefHeights{168, 465, h};
}

std::optional<int> createAgendaBriefScrollY(int h, int visibleHeight) {
  if (h < 160 || h <= visibleHeight) return std::nullopt;
  return -(h - visibleHeight);
}

std::string createAgendaBriefCounterText(uint64_t length) {
  return std::to_string(length) + "/" + std::to_string(kCreateAgendaBriefMaxLength);
}

std::string createAgendaParticipantsButtonText(int64_t count) { return "添加 (" + std::to_string(count) + ")"; }

std::string createAgendaRoomsText(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out = i == 0 ? names[i] : out + "," + names[i];
  return out;
}

std::string createAgendaDefaultSubject(const std::string& userName) { return userName + "的会议"; }

CreateAgendaConfirmRefusal createAgendaConfirmCheck(const CreateAgendaConfirmFacts& f) {
  if (!f.networkEnabled) return CreateAgendaConfirmRefusal::kNoNetwork;
  if (f.listRefreshing) return CreateAgendaConfirmRefusal::kListRefreshing;
  if (f.subjectEmpty) return CreateAgendaConfirmRefusal::kNoSubject;
  if (f.connectingBanner) return CreateAgendaConfirmRefusal::kConnecting;
  if (f.startEarlierThanNow) return CreateAgendaConfirmRefusal::kStartInPast;
  return CreateAgendaConfirmRefusal::kNone;
}

std::string createAgendaConfirmMessage(CreateAgendaConfirmRefusal refusal) {
  switch (refusal) {
    case CreateAgendaConfirmRefusal::kNoNetwork:
      return "网络异常，请检查网络设置。";
    case CreateAgendaConfirmRefusal::kListRefreshing:
      return "正在连接中，请稍后再试";
    case CreateAgendaConfirmRefusal::kNoSubject:
      return "请输入会议名称";
    case CreateAgendaConfirmRefusal::kConnecting:
      return "正在连接服务器，请稍候再试 ";
    case CreateAgendaConfirmRefusal::kStartInPast:
      return "开始时间早于当前时间，请重新选择";
    case CreateAgendaConfirmRefusal::kNone:
      break;
  }
  return {};
}

std::string createAgendaBookingFailureText(bool networkEnabled, const std::optional<std::string>& errorText) {
  if (!networkEnabled) return "网络异常，请检查网络设置。";
  if (errorText && !errorText->empty()) return *errorText;
  return "预约失败，请稍候再试";
}

const std::vector<std::string>& createAgendaPickerHours() {
  static const std::vector<std::string> hours = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 24; ++i) out.push_back(i < 10 ? "0" + std::to_string(i) : std::to_string(i));
    return out;
  }();
  return hours;
}

const std::vector<std::string>& createAgendaPickerMinutes() {
  static const std::vector<std::string> minutes{"00", "15", "30", "45"};
  return minutes;
}

std::optional<int> createAgendaPickerMinuteRow(int64_t minutes) {
  switch (minutes) {
    case 0:
      return 0;
    case 15:
      return 1;
    case 30:
      return 2;
    case 45:
      return 3;
    default:
      return std::nullopt;
  }
}

int createAgendaPickerMinutesOfRow(int64_t row) { return row >= 1 && row <= 3 ? static_cast<int>(15 * row) : 0; }

}  // namespace meetingpresenters
